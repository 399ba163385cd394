// The 8253/8254 timer: channel 0 drives IRQ 0 (18.2065 Hz with the BIOS's
// divisor of 65536), channel 2 drives the speaker.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/scheduler.h"

namespace pc {

class Pit {
public:
    // Channel 0's output edge: the machine raises IRQ 0 there.
    Pit(Scheduler& scheduler, std::function<void()> channel0Edge);

    void start();  // channel 0 running from now, as after the BIOS's set-up

    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // Divisors as programmed; 0 stands for 65536.
    uint32_t channel0Divisor() const { return divisorOf(0); }
    uint32_t channel2Divisor() const { return divisorOf(2); }
    // Called whenever channel 2's divisor is reloaded (the speaker listens).
    void onChannel2Reload(std::function<void()> listener) { channel2Listener_ = std::move(listener); }

private:
    struct Channel {
        uint16_t reload = 0;     // 0 means 65536
        uint8_t access = 3;      // 1 low byte, 2 high byte, 3 low then high
        bool writeHigh = false;  // next byte of a low/high pair is the high one
        bool readHigh = false;
        uint16_t latched = 0;
        bool haveLatch = false;
        uint8_t mode = 3;
        Clocks loadedAt = 0;
    };
    uint32_t divisorOf(int ch) const { return channels_[ch].reload == 0 ? 65536u : channels_[ch].reload; }
    void reloaded(int ch);
    void scheduleTick();
    uint16_t currentCount(int ch) const;

    Scheduler& scheduler_;
    std::function<void()> edge_;
    std::function<void()> channel2Listener_;
    Channel channels_[3];
    Scheduler::EventId tickEvent_ = 0;
    Clocks nextTick_ = 0;
};

}  // namespace pc
