// The keyboard and its controller as port 60h shows them: scan codes of set 1
// (make codes, break codes with bit 7 set, E0h and E1h prefixes as bytes of
// their own), one byte at a time, each announced by IRQ 1.
//
// The controller offers the next byte only a short while after the previous
// one was read from port 60h. A handler reads the port first and sends the
// end of interrupt last, so the following IRQ 1 waits in the PIC until the
// handler is done, as on a PC.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "pc/scheduler.h"

namespace pc {

// Keys of the 101-key keyboard that send E0h before their code (the grey
// cursor block, right Ctrl and Alt, keypad Enter and slash).
enum class KeyPrefix : uint8_t { None, E0 };

class Keyboard {
public:
    // Time between reading one byte at port 60h and the next byte's IRQ.
    static constexpr Clocks ByteGapClocks = PitClocksPerSecond / 2000;  // 0.5 ms

    Keyboard(Scheduler& scheduler, std::function<void()> raiseIrq);

    // ---- what the user does (front ends, tests) ---------------------------
    // The make code of a key, with its prefix when it is a grey key.
    void press(uint8_t makeCode, KeyPrefix prefix = KeyPrefix::None);
    void release(uint8_t makeCode, KeyPrefix prefix = KeyPrefix::None);
    void tap(uint8_t makeCode, KeyPrefix prefix = KeyPrefix::None) {
        press(makeCode, prefix);
        release(makeCode, prefix);
    }
    // Raw bytes exactly as the keyboard sends them (Pause's E1 sequence,
    // the fake shifts around grey keys).
    void queueScanCode(uint8_t byte);
    void queueScanCodes(std::span<const uint8_t> bytes);

    // Bytes not yet offered at port 60h.
    size_t queuedBytes() const { return queue_.size(); }
    // True while a byte waits at port 60h or in the queue.
    bool busy() const { return !queue_.empty() || outputFull_; }

    // ---- the port side ----------------------------------------------------
    uint8_t readData();                         // port 60h
    uint8_t status() const;                     // port 64h: bit 0 output buffer full
    void acknowledgePulse() { ++acknowledgements_; }  // port 61h bit 7 raised
    uint64_t acknowledgements() const { return acknowledgements_; }

private:
    void offerSoon();
    void offerNext();

    Scheduler& scheduler_;
    std::function<void()> raiseIrq_;
    std::deque<uint8_t> queue_;
    uint8_t data_ = 0;
    bool outputFull_ = false;     // a byte was offered and not yet read
    bool offerPending_ = false;   // an event will offer the next byte
    uint64_t acknowledgements_ = 0;
};

}  // namespace pc
