// What kelva costs the PC while it is resident and idle: host time per
// timer tick of a booted machine with kelva's four handlers in the chain
// (the timer handler's shift-only test and the key feeder on every tick,
// no pop-up), against the same machine without kelva, in one run. Compare
// the two time columns: kelva's ratio is the first over the second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "host/programs.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// Drive C: with the distribution disk in C:\KELVA.
struct BenchDrive {
    fs::path folder;
    BenchDrive() {
        char pattern[] = "/tmp/lexavo-bench-XXXXXX";
        folder = mkdtemp(pattern);
        fs::create_directories(folder / "kelva");
        for (const auto& file : fs::directory_iterator(LEXAVO_DISK_DIR))
            fs::copy_file(file.path(), folder / "kelva" / file.path().filename());
    }
    ~BenchDrive() { fs::remove_all(folder); }
};

void idleTicks(benchmark::State& state, bool withKelva) {
    BenchDrive drive;
    pc::MachineConfig config;
    config.drives.c = drive.folder;
    pc::Machine machine(config);
    host::registerPrograms(machine.dos);
    machine.boot();
    if (withKelva) {
        const pc::ProcessResult result = machine.runProgram("C:\\KELVA\\KELVA.EXE", " c:\\kelva");
        if (result.type != pc::ExitType::Resident) {
            state.SkipWithError("kelva did not stay resident");
            return;
        }
    }
    pc::Cpu& cpu = machine.board.cpu;
    state.SetLabel(cpu.routineNameAt(cpu.vector(0x08)));
    cpu.regs.ss = 0x9000;
    cpu.regs.sp = 0xFFFE;
    cpu.sti();
    const pc::Memory& memory = machine.board.memory;
    auto tickCount = [&] { return memory.readDword(pc::FarPtr(0x0040, 0x006C)); };
    uint64_t waits = 0;
    // One iteration is one tick of the BIOS clock, however many other
    // events the machine waits for in between.
    for (auto _ : state) {
        const uint32_t tick = tickCount();
        while (tickCount() == tick) {
            machine.board.idle();
            ++waits;
        }
    }
    state.counters["waits_per_tick"] = double(waits) / double(state.iterations());
}

void IdleTickWithoutKelva(benchmark::State& state) { idleTicks(state, false); }
void IdleTickWithKelvaResident(benchmark::State& state) { idleTicks(state, true); }
BENCHMARK(IdleTickWithoutKelva);
BENCHMARK(IdleTickWithKelvaResident);

}  // namespace
