// Translations with kelva resident in wp, under the headless front end's
// script runner, in virtual time:
//   - words replaced through the translation hotkey (capture, word list,
//     chooser, the keys fed back), against typing the same words alone in
//     the same run: the difference per word is what one whole translation
//     costs, in host time and in virtual ticks;
//   - a 1,000-word document translated word by word in document
//     translation: host time against the virtual time the walk takes;
//   - spell checking: words with a typing slip typed with Space and the
//     Suggested Spelling window left with Space, with the typo index and
//     without it (the folded index and the word list alone), and correctly
//     spelled words: the difference per word is what the window costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "host/script.h"
#include "host/script_runner.h"
#include "host/session.h"
#include "pc/machine.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Drive C: with the distribution disk in C:\KELVA, an AUTOEXEC.BAT that
// starts kelva and wp, and the document wp opens.
struct BenchDrive {
    fs::path folder;
    // options follow kelva's directory on its line; without typos the
    // drive has no typo index.
    explicit BenchDrive(const std::string& document, const std::string& options = "", bool typos = true) {
        folder = lexavo::testing::makeScratchFolder("translation-bench");
        fs::create_directories(folder / "kelva");
        for (const auto& file : fs::directory_iterator(LEXAVO_DISK_DIR))
            if (typos || file.path().extension() != ".tdx")
                fs::copy_file(file.path(), folder / "kelva" / file.path().filename());
        std::ofstream(folder / "autoexec.bat", std::ios::binary)
            << "@echo off\r\nc:\\kelva\\kelva c:\\kelva" << options << "\r\nwp c:\\doc.txt\r\n";
        std::ofstream(folder / "doc.txt", std::ios::binary) << document;
    }
    ~BenchDrive() { fs::remove_all(folder); }
};

struct Run {
    bool ok = false;
    double virtualSeconds = 0;
    uint32_t ticks = 0;
    std::string document;
};

Run runScript(const std::string& document, const std::string& script, const std::string& options = "",
              bool typos = true) {
    BenchDrive drive(document, options, typos);
    host::Session session(host::SessionOptions{.drives = {.c = drive.folder}});
    const host::ParsedScript parsed = host::parseScript(script);
    std::ostringstream report;
    host::ScriptRunner runner(session, parsed.commands, report);
    Run run;
    run.ok = parsed.errors.empty() && runner.run() == 0;
    pc::Machine& machine = session.machine();
    run.virtualSeconds = double(machine.board.now()) / double(pc::PitClocksPerSecond);
    run.ticks = machine.board.memory.readDword(pc::FarPtr(0x0040, 0x006C));
    std::ifstream in(drive.folder / "doc.txt", std::ios::binary);
    run.document.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

constexpr int HotkeyWords = 40;

void wordsInWp(benchmark::State& state, bool translate) {
    std::string script = "settle\n";
    for (int i = 0; i < HotkeyWords; ++i) {
        script += "type  casa\nsettle\n";
        if (translate) script += "key ctrl+lshift\nsettle\nkey Enter\nsettle\nkey 1\nsettle\n";
    }
    script += "key F2\nsettle\nexpect Saved\n";
    Run run;
    for (auto _ : state) run = runScript("", script);
    const std::string expected = translate ? " house" : " casa";
    std::string wanted;
    for (int i = 0; i < HotkeyWords; ++i) wanted += expected;
    if (!run.ok || run.document != wanted) state.SkipWithError("the words did not come out as expected");
    state.counters["words"] = HotkeyWords;
    state.counters["virtual_s"] = run.virtualSeconds;
    state.counters["ticks"] = run.ticks;
}

void TypeWordsAlone(benchmark::State& state) { wordsInWp(state, false); }
void TranslateWordsByHotkey(benchmark::State& state) { wordsInWp(state, true); }
BENCHMARK(TypeWordsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(TranslateWordsByHotkey)->Unit(benchmark::kMillisecond);

// Words of one translation of the same length, so no line of the paragraph
// rewraps while the walk goes on.
void DocumentOfAThousandWords(benchmark::State& state) {
    const char* words[] = {"sol", "mar", "dia", "azul", "verde", "janela"};
    const char* english[] = {"sun", "sea", "day", "blue", "green", "window"};
    std::mt19937 random(7);
    std::string document, expected;
    constexpr int Words = 1000, ParagraphWords = 25;
    for (int i = 0; i < Words; ++i) {
        const size_t k = random() % 6;
        document += words[k];
        expected += english[k];
        const char* gap = (i + 1) % ParagraphWords == 0 ? "\r\n" : " ";
        document += gap;
        expected += gap;
    }
    std::string script = "settle\nkey alt+rshift\nsettle\nkey 4\nsettle\nkey Esc\nsettle\n";
    // One Enter a word takes its first translation; after the last word the
    // walk has ended and wp has the keyboard again (its status row shows),
    // so F2 saves. An Esc there would reach wp, which asks whether to save,
    // and F2 would answer nothing.
    for (int i = 0; i < Words; ++i) script += "key Enter\nsettle\n";
    script += "expect Esc Leave\nkey F2\nsettle\nexpect Saved\n";
    Run run;
    for (auto _ : state) run = runScript(document, script);
    if (!run.ok || run.document != expected) state.SkipWithError("the document did not come out translated");
    state.counters["words"] = Words;
    state.counters["virtual_s"] = run.virtualSeconds;
    state.counters["ticks"] = run.ticks;
}
BENCHMARK(DocumentOfAThousandWords)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each word typed with its Space and checked; a window that opens is left
// with Space, which types nothing.
void spellChecked(benchmark::State& state, bool slips, bool typos) {
    const char* slipped[] = {"issso", "ccomo", "csaa", "palavar", "qeu", "mesq", "fease", "tmepo", "porqeu", "cidadde"};
    const char* right[] = {"isso", "como", "casa", "palavra", "que", "mesa", "frase", "tempo", "porque", "cidade"};
    constexpr int Words = 40;
    std::string script = "settle\n", expected;
    for (int i = 0; i < Words; ++i) {
        const char* word = (slips ? slipped : right)[i % 10];
        script += std::string("type ") + word + " \nsettle\n";
        if (slips) script += "expect Suggested Spelling\nkey Space\nsettle\n";
        expected += std::string(word) + " ";
    }
    script += "key F2\nsettle\nexpect Saved\n";
    Run run;
    for (auto _ : state) run = runScript("", script, " spell=on sound=off", typos);
    if (!run.ok || run.document != expected) state.SkipWithError("the words did not come out as typed");
    state.counters["words"] = Words;
    state.counters["virtual_s"] = run.virtualSeconds;
    state.counters["ticks"] = run.ticks;
}

void SpellCheckKnownWords(benchmark::State& state) { spellChecked(state, false, true); }
void SpellCheckSlipsWithTypoIndex(benchmark::State& state) { spellChecked(state, true, true); }
void SpellCheckSlipsWithoutTypoIndex(benchmark::State& state) { spellChecked(state, true, false); }
BENCHMARK(SpellCheckKnownWords)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SpellCheckSlipsWithTypoIndex)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SpellCheckSlipsWithoutTypoIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
