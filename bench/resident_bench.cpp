// What kelva costs the PC while it is resident and idle: host time per
// timer tick of a booted machine with kelva's four handlers in the chain
// (the timer handler's shift-only test and the key feeder on every tick,
// no pop-up), against the same machine without kelva, in one run. Compare
// the two time columns: kelva's ratio is the first over the second. And a
// document translated word by word through the hotkeys, host time against
// virtual time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "host/programs.h"
#include "host/script.h"
#include "host/script_runner.h"
#include "host/session.h"
#include "pc/machine.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Drive C: with the distribution disk in C:\KELVA.
struct BenchDrive {
    fs::path folder;
    BenchDrive() {
        folder = lexavo::testing::makeScratchFolder("resident-bench");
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

namespace {

// A document translated word by word through the real keys:
// the setup window's document translation switched on with Alt + Right
// Shift, 4 and Esc, then for every word the pop-up the key feeder cues,
// Enter on the word (and 1 where it has several translations), typed back by the
// feeder, under the headless front end in virtual time. Host time against
// the virtual time the same work takes on the PC's clock. The document is
// paragraphs of 20 words, each wrapped by wp over two lines; "casa" becomes
// "house", so wp rewraps under the walk, and past the screen's last row it
// scrolls: 100 lines, over four screens of text.
// file_as_expected is 1 when the saved file is every word translated and
// nothing else changed.
void DocumentTranslationThroughTheHotkeys(benchmark::State& state) {
    const int words = int(state.range(0));
    BenchDrive drive;
    fs::create_directories(drive.folder / "textos");
    std::string text;
    for (int i = 0; i < words; ++i) text += std::string(i % 2 ? "gato" : "casa") + (i % 20 == 19 ? "\r\n" : " ");
    std::ofstream(drive.folder / "textos" / "doc.txt", std::ios::binary) << text;
    std::ofstream(drive.folder / "autoexec.bat", std::ios::binary)
        << "@echo off\r\nc:\\kelva\\kelva c:\\kelva\r\nwp c:\\textos\\doc.txt\r\n";
    std::string script = "settle\nkey alt+rshift\nsettle\nkey 4\nsettle\nkey esc\nsettle\n";
    // "gato" has one translation, which document translation takes at once;
    // "casa" has several, chosen with 1.
    for (int i = 0; i < words; ++i) script += i % 2 ? "key Enter\nsettle\n" : "key Enter\nsettle\nkey 1\nsettle\n";
    script += "key F2\nsettle\n";
    const host::ParsedScript parsed = host::parseScript(script);
    double virtualSeconds = 0;
    for (auto _ : state) {
        host::Session session({.drives = {.c = drive.folder}});
        std::ostringstream out;
        host::ScriptRunner runner(session, parsed.commands, out);
        runner.run();
        virtualSeconds = double(session.machine().board.now()) / double(pc::PitClocksPerSecond);
    }
    std::ifstream saved(drive.folder / "textos" / "doc.txt", std::ios::binary);
    const std::string after{std::istreambuf_iterator<char>(saved), {}};
    int translated = 0;
    for (size_t at = 0; (at = after.find("house", at)) != std::string::npos; ++at) ++translated;
    for (size_t at = 0; (at = after.find("cat", at)) != std::string::npos; ++at) ++translated;
    std::string expected = text;
    for (size_t at = 0; (at = expected.find("casa", at)) != std::string::npos;) expected.replace(at, 4, "house");
    for (size_t at = 0; (at = expected.find("gato", at)) != std::string::npos;) expected.replace(at, 4, "cat");
    state.counters["words_translated"] = translated;
    // wp keeps the last line's end as it likes; the words are what count.
    auto body = [](std::string t) {
        while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
        return t;
    };
    state.counters["file_as_expected"] = body(after) == body(expected) ? 1 : 0;
    state.counters["virtual_seconds"] = virtualSeconds;
    state.counters["virtual_per_host_second"] =
        benchmark::Counter(virtualSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DocumentTranslationThroughTheHotkeys)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
