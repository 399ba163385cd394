#include "textmode/speaker.h"

#include "pc/cpu.h"

namespace lexavo::textmode {

namespace {

constexpr uint16_t TimerControlPort = 0x43, Channel2Port = 0x42, SystemControlPort = 0x61;
constexpr uint8_t Channel2SquareWave = 0xB6;   // channel 2, low then high byte, mode 3
constexpr uint16_t MiddleCDivisor = 0x11CA;     // 1 193 182 / 4554: about 262 Hz
constexpr uint8_t GateAndSpeaker = 0x03;

// One turn of the count-down loop on the PCs this program was made for
// takes about a microsecond: one PIT clock.
constexpr uint64_t ClocksPerCount = 1;

// The busy count-down, as time on the machine's clock: the tone lasts as
// long as the loop would, so the front end can sound it.
void countDown(Cpu& cpu, int16_t count) {
    if (count > 0) cpu.spendClocks(uint64_t(count) * ClocksPerCount);
}

}  // namespace

void beep(Cpu& cpu, int16_t count) {
    const uint8_t kept = cpu.in(SystemControlPort);
    cpu.out(SystemControlPort, uint8_t(kept | GateAndSpeaker));
    cpu.out(TimerControlPort, Channel2SquareWave);
    cpu.out(Channel2Port, uint8_t(MiddleCDivisor));
    cpu.out(Channel2Port, uint8_t(MiddleCDivisor >> 8));
    countDown(cpu, count);
    countDown(cpu, count);
    cpu.out(SystemControlPort, kept);
}

}  // namespace lexavo::textmode
