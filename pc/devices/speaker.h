// System control port B (61h) and the speaker behind it.
//
// Bit 0 gates timer channel 2, bit 1 lets its square wave reach the cone:
// the speaker sounds at 1 193 182 / divisor Hz while both are set. Bit 7 is
// the keyboard acknowledge that handlers pulse after taking a scan code.
// Every change of what is heard is recorded with its virtual time, and
// passed to the front end's sink when one is attached.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pc/scheduler.h"

namespace pc {

struct ToneEvent {
    Clocks at = 0;
    bool on = false;
    uint32_t divisor = 0;       // channel 2's divisor while on (1..65536)
    double frequencyHertz = 0;  // 1 193 182 / divisor while on, 0 when off
    friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

// Where a front end plays the tone. Called at the virtual time of the
// change, from inside whatever the machine is running.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void toneChanged(const ToneEvent& event) = 0;
};

class Speaker {
public:
    static constexpr uint8_t TimerGateBit = 0x01;
    static constexpr uint8_t SpeakerDataBit = 0x02;
    static constexpr uint8_t KeyboardAcknowledgeBit = 0x80;

    // `channel2Divisor` reads the timer's current divisor; `acknowledge` is
    // called when bit 7 goes from 0 to 1.
    Speaker(const Scheduler& scheduler, std::function<uint32_t()> channel2Divisor,
            std::function<void()> acknowledge);

    uint8_t readPort();
    void writePort(uint8_t value);
    // The timer's channel 2 was given a new divisor.
    void divisorChanged();

    bool sounding() const { return sounding_; }
    // The most recent changes, oldest first; at most RecordedEventLimit are
    // kept, so a long interactive session does not grow without end.
    static constexpr size_t RecordedEventLimit = 4096;
    const std::vector<ToneEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    void setSink(ToneSink* sink) { sink_ = sink; }

private:
    void update();
    void record(ToneEvent event);

    const Scheduler& scheduler_;
    std::function<uint32_t()> channel2Divisor_;
    std::function<void()> acknowledge_;
    ToneSink* sink_ = nullptr;
    std::vector<ToneEvent> events_;
    uint8_t written_ = 0;
    bool refreshToggle_ = false;
    bool sounding_ = false;
    uint32_t soundingDivisor_ = 0;
};

}  // namespace pc
