// The virtual PC at rest and the keyboard service: how many timer ticks a
// booted, idle machine runs through the BIOS's INT 8 and INT 1Ch per host
// second, and what one store-and-read through INT 16h costs.
#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "pc/machine.h"

namespace {

void bootForBench(pc::Machine& machine) {
    machine.boot();
    pc::Cpu& cpu = machine.board.cpu;
    cpu.regs.ss = 0x2000;
    cpu.regs.sp = 0xFFFE;
    cpu.regs.cs = 0x1000;
    cpu.sti();
}

void IdleMachineTimerTicks(benchmark::State& state) {
    pc::Machine machine;
    bootForBench(machine);
    pc::Cpu& cpu = machine.board.cpu;
    // A tick hook where the BIOS's default IRET would be: it counts the
    // ticks that went all the way through the chain. It belongs to no
    // program, so it needs no memory block of one.
    uint64_t ticks = 0;
    const pc::FarPtr hook(0x3000, 0x0100);
    cpu.registerRoutine(hook, pc::RoutineOwner{}, pc::RoutineKind::Interrupt, [&ticks](pc::Cpu&) { ++ticks; },
                        "bench tick counter");
    cpu.setVector(0x1C, hook);
    const uint64_t allocationsBefore = allocationCount();
    for (auto _ : state) machine.board.idle();
    const uint64_t allocated = allocationCount() - allocationsBefore;
    state.counters["ticks_per_second"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["allocations_per_tick"] = double(allocated) / double(ticks);
    state.counters["ticks_per_idle"] = double(ticks) / double(state.iterations());
}
BENCHMARK(IdleMachineTimerTicks);

void KeyboardServiceRoundTrip(benchmark::State& state) {
    pc::Machine machine;
    bootForBench(machine);
    pc::Cpu& cpu = machine.board.cpu;
    for (auto _ : state) {
        cpu.regs.ax = 0x0500;
        cpu.regs.cx = 0x1E61;
        cpu.interrupt(0x16);
        cpu.regs.ax = 0x0000;
        cpu.interrupt(0x16);
        benchmark::DoNotOptimize(cpu.regs.ax);
    }
    state.counters["round_trips_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(KeyboardServiceRoundTrip);

}  // namespace
