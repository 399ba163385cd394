// Typing into wp: what one typed key costs (the key read through INT 16h,
// the edit, the layout and the whole screen drawn again) in a document of
// 2 KB and of 40 KB, the cursor in the middle of the text. The two rows are
// measured in the same run; their ratio says whether the cost grows with
// the document.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/wp/wp.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// Paragraphs of words, CR LF between them, about `bytes` long.
std::string documentText(size_t bytes) {
    static const char* words[] = {"a", "casa", "de", "campo", "fica", "perto", "do", "rio", "onde", "as",
                                  "crian\x87" "as", "brincam", "todas", "tardes", "com", "o", "c\x84o"};
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += words[i * 7 % std::size(words)];
        text += i % 60 == 59 ? "\r\n" : " ";
    }
    return text;
}

// Keys go in as the machine waits for one: each wait is one iteration.
class Typist : public pc::HostLink {
public:
    Typist(benchmark::State& state, pc::Cpu& cpu) : state_(state), cpu_(cpu) {}
    void waiting(pc::Board&, pc::Clocks) override {
        if (!started_) {
            // Into the middle of the text before the clock starts.
            started_ = true;
            for (int i = 0; i < pageDowns_; ++i) store(0x5100);
        } else if (leaving_ || !state_.KeepRunning()) {
            // Esc, then N: leave without saving.
            store(leaving_ ? 0x316E : 0x011B);
            leaving_ = true;
        } else {
            // Letters and now and then a blank, so lines wrap as they grow.
            ++typed_;
            store(uint16_t(0x1E00 | (typed_ % 6 == 0 ? ' ' : 'a' + typed_ % 26)));
        }
    }
    int pageDowns_ = 0;

private:
    void store(uint16_t key) {
        const pc::Registers saved = cpu_.regs;
        cpu_.regs.ax = 0x0500;
        cpu_.regs.cx = key;
        cpu_.interrupt(0x16);
        cpu_.regs = saved;
    }

    benchmark::State& state_;
    pc::Cpu& cpu_;
    bool started_ = false;
    bool leaving_ = false;
    uint64_t typed_ = 0;
};

void BM_WpTypedKey(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("lexavo-wp-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "wp.exe", std::ios::binary) << pc::Dos::programFileText("wp");
    std::ofstream(folder / "text.txt", std::ios::binary) << documentText(size_t(state.range(0)));
    {
        pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, folder}});
        machine.boot();
        machine.dos.registerProgram(pc::ProgramSpec{"wp", apps::wordProcessorMain});
        Typist typist(state, machine.board.cpu);
        // A screen of 23 lines holds about 1,500 bytes: to the middle.
        typist.pageDowns_ = int(state.range(0) / 2 / 1500);
        machine.board.setHost(&typist);
        const pc::ProcessResult result = machine.runProgram("c:\\wp.exe", " text.txt");
        if (result.loadError != pc::DosError::None) state.SkipWithError("wp.exe did not load");
        state.counters["document_bytes"] = double(state.range(0));
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_WpTypedKey)->Arg(2048)->Arg(40960);

}  // namespace
