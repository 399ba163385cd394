/*
 * Turns writes to port 61h and timer reloads into a list of tone changes. Both paths meet in
 * update(), which compares the new state with the last one recorded and passes on real changes
 * only. record() stores the event before the sink hears of it.
 */
#include "pc/devices/speaker.h"

namespace pc {

Speaker::Speaker(const Scheduler& scheduler, std::function<uint32_t()> channel2Divisor,
                 std::function<void()> acknowledge)
    : scheduler_(scheduler), channel2Divisor_(std::move(channel2Divisor)), acknowledge_(std::move(acknowledge)) {}

uint8_t Speaker::readPort() {
    // Bit 4 follows the memory refresh; programs that time with it only
    // need to see it change.
    constexpr uint8_t RefreshBit = 0x10;
    refreshToggle_ = !refreshToggle_;
    return uint8_t((written_ & 0x8F) | (refreshToggle_ ? RefreshBit : 0));
}

void Speaker::writePort(uint8_t value) {
    const bool acknowledgeRaised = (value & KeyboardAcknowledgeBit) && !(written_ & KeyboardAcknowledgeBit);
    written_ = value;
    if (acknowledgeRaised && acknowledge_) acknowledge_();
    update();
}

void Speaker::divisorChanged() { update(); }

void Speaker::update() {
    constexpr uint8_t Both = TimerGateBit | SpeakerDataBit;
    const bool on = (written_ & Both) == Both;
    const uint32_t divisor = on ? channel2Divisor_() : 0;
    // While silent the divisor counts as 0, so reloading channel 2 with the speaker off records
    // nothing.
    if (on == sounding_ && divisor == soundingDivisor_) return;
    sounding_ = on;
    soundingDivisor_ = divisor;
    record(ToneEvent{scheduler_.now(), on, divisor, on ? double(PitClocksPerSecond) / divisor : 0.0});
}

void Speaker::record(ToneEvent event) {
    // Dropping 2048 events at once, not one per change, keeps the cost of shifting the vector low.
    if (events_.size() >= RecordedEventLimit)
        events_.erase(events_.begin(), events_.begin() + RecordedEventLimit / 2);
    events_.push_back(event);
    if (sink_) sink_->toneChanged(event);
}

}  // namespace pc
