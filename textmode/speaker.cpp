#include "textmode/speaker.h"

#include "pc/cpu.h"

namespace lexavo::textmode {

namespace {

constexpr uint16_t TimerControlPort = 0x43, Channel2Port = 0x42, SystemControlPort = 0x61;
constexpr uint8_t Channel2SquareWave = 0xB6;   // channel 2, low then high byte, mode 3
constexpr uint16_t MiddleCDivisor = 0x11CA;     // 1 193 182 / 4554: about 262 Hz
constexpr uint8_t GateAndSpeaker = 0x03;

// The loop counter is volatile so the count-down is really run, as the
// delay's length depends on it.
void countDown(int16_t count) {
    volatile int16_t left = count;
    while (left > 0) left = int16_t(left - 1);
}

}  // namespace

void beep(Cpu& cpu, int16_t count) {
    const uint8_t kept = cpu.in(SystemControlPort);
    cpu.out(SystemControlPort, uint8_t(kept | GateAndSpeaker));
    cpu.out(TimerControlPort, Channel2SquareWave);
    cpu.out(Channel2Port, uint8_t(MiddleCDivisor));
    cpu.out(Channel2Port, uint8_t(MiddleCDivisor >> 8));
    countDown(count);
    countDown(count);
    cpu.out(SystemControlPort, kept);
}

}  // namespace lexavo::textmode
