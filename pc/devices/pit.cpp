/*
 * Works out the timer's counters from virtual time instead of counting: a channel keeps the time
 * of its last load, and a read derives the count from the clocks passed since. Divisor writes end
 * in reloaded(), which restarts the channel from now. Channel 0 alone keeps a scheduler event,
 * booked first by start() or a divisor write and booked again at each tick.
 */
#include "pc/devices/pit.h"

namespace pc {

Pit::Pit(Scheduler& scheduler, std::function<void()> channel0Edge)
    : scheduler_(scheduler), edge_(std::move(channel0Edge)) {}

void Pit::start() {
    channels_[0].loadedAt = scheduler_.now();
    nextTick_ = scheduler_.now() + divisorOf(0);
    scheduleTick();
}

void Pit::scheduleTick() {
    tickEvent_ = scheduler_.at(nextTick_, [this] {
        // Adding to the planned time, not to now(), keeps a late event from shifting later ticks.
        // The next event is booked before edge_ runs, so tickEvent_ already names it if the
        // callback reloads channel 0 and has to cancel it.
        nextTick_ += divisorOf(0);
        scheduleTick();
        edge_();
    });
}

uint16_t Pit::currentCount(int ch) const {
    const uint32_t divisor = divisorOf(ch);
    const uint64_t elapsed = scheduler_.now() - channels_[ch].loadedAt;
    // Runs from the divisor down to 1: divisor 1000 with 2300 clocks elapsed gives 1000 - 300 =
    // 700. A full count of 65536 reads as 0 in 16 bits.
    return uint16_t(divisor - elapsed % divisor);
}

void Pit::reloaded(int ch) {
    channels_[ch].loadedAt = scheduler_.now();
    if (ch == 0) {
        scheduler_.cancel(tickEvent_);
        nextTick_ = scheduler_.now() + divisorOf(0);
        scheduleTick();
    } else if (ch == 2 && channel2Listener_) {
        channel2Listener_();
    }
}

uint8_t Pit::in(uint16_t port) {
    const int ch = port - 0x40;
    if (ch < 0 || ch > 2) return 0xFF;
    Channel& c = channels_[ch];
    const uint16_t value = c.haveLatch ? c.latched : currentCount(ch);
    uint8_t byte;
    if (c.access == 1) byte = uint8_t(value);
    else if (c.access == 2) byte = uint8_t(value >> 8);
    else {
        byte = c.readHigh ? uint8_t(value >> 8) : uint8_t(value);
        // The latch outlives the low byte, so both halves come from the same count.
        if (c.readHigh) c.haveLatch = false;
        c.readHigh = !c.readHigh;
        return byte;
    }
    c.haveLatch = false;
    return byte;
}

void Pit::out(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        const int ch = value >> 6;
        if (ch == 3) return;  // read-back: not modelled
        Channel& c = channels_[ch];
        const uint8_t access = (value >> 4) & 3;
        if (access == 0) {  // counter latch
            c.latched = currentCount(ch);
            c.haveLatch = true;
            c.readHigh = false;
            return;
        }
        c.access = access;
        c.mode = (value >> 1) & 7;
        c.writeHigh = false;
        c.readHigh = false;
        return;
    }
    const int ch = port - 0x40;
    if (ch < 0 || ch > 2) return;
    Channel& c = channels_[ch];
    if (c.access == 1) {
        c.reload = value;
        reloaded(ch);
    } else if (c.access == 2) {
        c.reload = uint16_t(value << 8);
        reloaded(ch);
    } else if (!c.writeHigh) {
        c.reload = uint16_t((c.reload & 0xFF00) | value);
        c.writeHigh = true;
    } else {
        c.reload = uint16_t((c.reload & 0x00FF) | value << 8);
        c.writeHigh = false;
        reloaded(ch);
    }
}

}  // namespace pc
