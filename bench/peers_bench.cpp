// The host tools against their peers, as the commands a user runs (start-up
// included), each row timed in the same run:
// - `unknownwords` on the shipped poreng against hunspell -d pt_PT -l
//   (Debian's hunspell-pt-pt) on the same 50,000 words of Portuguese text,
//   in words per second and the share of words each rejects; with empty
//   input for the start-up alone, and the check alone in process. The text
//   is made here with a fixed seed: words of the Portuguese source and its
//   forms, one in ten misspelled (a letter dropped, doubled, changed or two
//   swapped, or an accent taken off).
// - `mkdict` on poreng (with its forms) and gereng against dictfmt +
//   dictzip (Debian's dictfmt and dictzip) on the same source.
// A peer's rows are skipped when it is not installed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mkdict.h"
#include "tools/unknown_words.h"

namespace lexavo::tools {
namespace {

namespace fs = std::filesystem;

const fs::path portugueseData = fs::path(LEXAVO_DATA_DIR) / "por-eng";

// Files of this run, under a folder named for the process that goes with it.
const fs::path& scratchFolder() {
    struct Folder {
        fs::path path = fs::temp_directory_path() / ("lexavo-peers-" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}
const fs::path shippedStem = fs::path(LEXAVO_LANGUAGES_DIR) / "kelva" / "poreng";
constexpr size_t TextWords = 50000;

// Drops the accent of one accented letter of a UTF-8 word, if it has one.
bool stripAccent(std::string& word) {
    static const std::pair<const char*, char> plain[] = {
        {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"é", 'e'}, {"ê", 'e'}, {"í", 'i'},
        {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ú", 'u'}, {"ç", 'c'},
    };
    for (const auto& [accented, letter] : plain)
        if (const size_t at = word.find(accented); at != std::string::npos) {
            word.replace(at, 2, 1, letter);
            return true;
        }
    return false;
}

std::string misspelled(std::string word, std::mt19937& random) {
    const bool ascii = std::all_of(word.begin(), word.end(), [](char c) { return uint8_t(c) < 0x80; });
    const size_t kind = random() % 5;
    if (kind == 4 || !ascii) {
        if (stripAccent(word)) return word;
        if (!ascii) return word + "x";
    }
    const size_t at = random() % word.size();
    switch (kind) {
    case 0: if (word.size() > 2) word.erase(at, 1); else word += 'q'; break;
    case 1: word.insert(at, 1, word[at]); break;
    case 2: word[at] = char('a' + (word[at] - 'a' + 1 + random() % 25) % 26); break;
    default:
        if (at + 1 < word.size()) std::swap(word[at], word[at + 1]);
        else word.insert(0, "x");
    }
    return word;
}

struct Text {
    std::string utf8;
    fs::path file;
};

const Text& portugueseText() {
    static const Text text = [] {
        std::vector<std::string> words;
        auto take = [&](const std::string& candidate) {
            if (candidate.empty() || candidate.find_first_of(" -'0123456789.,;()") != std::string::npos) return;
            if (candidate.size() > 30) return;
            words.push_back(candidate);
        };
        for (const SourceEntry& entry : readSource(portugueseData / "poreng.txt")) take(entry.headword);
        const size_t headwords = words.size();
        for (const FormEntry& form : readForms(portugueseData / "poreng.frm")) take(form.form);
        std::mt19937 random(20240601);
        Text t;
        for (size_t i = 0; i < TextWords; ++i) {
            // Half from the headwords, half from the inflected forms.
            const size_t pick = random() % 2 == 0 ? random() % headwords : headwords + random() % (words.size() - headwords);
            std::string word = words[pick];
            if (random() % 10 == 0) word = misspelled(word, random);
            t.utf8 += word;
            t.utf8 += i % 12 == 11 ? '\n' : ' ';
        }
        t.file = scratchFolder() / "text50k.txt";
        std::ofstream(t.file, std::ios::binary) << t.utf8;
        return t;
    }();
    return text;
}

size_t lineCount(const fs::path& file) {
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// Runs a shell command once per iteration, timed by the wall clock (the
// benchmark's own process only waits); for the spell checkers the rejected
// words printed by the last run are counted.
void runCommand(benchmark::State& state, const std::string& command, size_t words) {
    const fs::path out = scratchFolder() / "out.txt";
    for (auto _ : state)
        if (std::system((command + " > " + out.string()).c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    const size_t rejected = lineCount(out);
    fs::remove(out);
    if (words == 0) return;
    state.counters["words/s"] = benchmark::Counter(double(words) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rejected%"] = 100.0 * double(rejected) / double(words);
}

void BM_UnknownWordsCommand(benchmark::State& state) {
    const Text& text = portugueseText();
    const bool empty = state.range(0) == 0;
    runCommand(state,
               std::string(LEXAVO_TOOLS_EXE) + " unknownwords " + shippedStem.string() + ".sbs " + shippedStem.string() +
                   " < " + (empty ? std::string("/dev/null") : text.file.string()),
               empty ? 0 : TextWords);
}
BENCHMARK(BM_UnknownWordsCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_HunspellCommand(benchmark::State& state) {
    if (std::system("command -v hunspell > /dev/null && test -f /usr/share/hunspell/pt_PT.dic") != 0) {
        state.SkipWithError("hunspell with pt_PT is not installed");
        return;
    }
    const Text& text = portugueseText();
    const bool empty = state.range(0) == 0;
    runCommand(state, "hunspell -i UTF-8 -d pt_PT -l < " + (empty ? std::string("/dev/null") : text.file.string()),
               empty ? 0 : TextWords);
}
BENCHMARK(BM_HunspellCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The check alone: splitting, converting and searching, the dictionary
// already in memory.
void BM_UnknownWordsInProcess(benchmark::State& state) {
    const Text& text = portugueseText();
    const DictionaryImage image = loadDictionary(withExtension(shippedStem, ".sbs"), shippedStem);
    const CodePage codePage(860);
    UnknownWordsCount count;
    for (auto _ : state) count = unknownWords(image, codePage, text.utf8, [](std::string_view) {});
    state.counters["words/s"] = benchmark::Counter(double(count.words) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rejected%"] = 100.0 * double(count.unknown) / double(count.words);
}
BENCHMARK(BM_UnknownWordsInProcess)->Unit(benchmark::kMillisecond);

// ---- mkdict against dictfmt + dictzip -------------------------------------------

// The same source in dictfmt's -c5 form: a line of underscores before each
// headword, its translations on the lines after it; each form of the forms
// file an entry of its own that names its base word. Made once, untimed.
fs::path c5Source(const char* pair, const char* stem, bool withForms) {
    const fs::path file = scratchFolder() / (std::string(stem) + ".c5");
    if (fs::exists(file)) return file;
    std::ofstream out(file, std::ios::binary);
    const fs::path data = fs::path(LEXAVO_DATA_DIR) / pair;
    for (const SourceEntry& entry : readSource(data / (std::string(stem) + ".txt"))) {
        out << "_____\n" << entry.headword << '\n';
        for (const std::string& translation : entry.translations) out << "  " << translation << '\n';
    }
    if (withForms)
        for (const FormEntry& form : readForms(data / (std::string(stem) + ".frm")))
            out << "_____\n" << form.form << "\n  " << form.bases.front() << '\n';
    return file;
}

void BM_MkdictCommand(benchmark::State& state, const char* pair, const char* stem, bool withForms) {
    const fs::path data = fs::path(LEXAVO_DATA_DIR) / pair;
    const fs::path out = scratchFolder() / (std::string("mk-") + stem);
    std::string command = std::string(LEXAVO_TOOLS_EXE) + " mkdict --quiet --problems " + out.string() + ".problems ";
    if (withForms) command += "--forms " + (data / (std::string(stem) + ".frm")).string() + " ";
    command += (data / (std::string(stem) + ".txt")).string() + " " + (data / (std::string(stem) + ".sbs")).string() +
               " " + out.string() + " > /dev/null";
    runCommand(state, command, 0);
}
BENCHMARK_CAPTURE(BM_MkdictCommand, poreng, "por-eng", "poreng", true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_MkdictCommand, gereng, "deu-eng", "gereng", false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DictfmtDictzip(benchmark::State& state, const char* pair, const char* stem, bool withForms) {
    if (std::system("command -v dictfmt > /dev/null && command -v dictzip > /dev/null") != 0) {
        state.SkipWithError("dictfmt or dictzip is not installed");
        return;
    }
    const fs::path source = c5Source(pair, stem, withForms);
    const fs::path out = scratchFolder() / (std::string("dictd-") + stem);
    runCommand(state,
               "rm -f " + out.string() + ".dict.dz && dictfmt --utf8 --allchars --quiet -s " + stem + " -c5 " +
                   out.string() + " < " + source.string() + " && dictzip " + out.string() + ".dict > /dev/null",
               0);
}
BENCHMARK_CAPTURE(BM_DictfmtDictzip, poreng, "por-eng", "poreng", true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_DictfmtDictzip, gereng, "deu-eng", "gereng", false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace lexavo::tools
