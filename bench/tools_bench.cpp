// What the dictionary tools cost on the shipped Portuguese data: building
// the three files (10,660 headwords and 405,000 forms) in memory, checking
// the built dictionary whole, and the spell checker's search for a word;
// the German build for the largest source; the folded index's build, the
// spell check with its retries, and the suggestions for a word typed
// without accents.
#include <benchmark/benchmark.h>

#include "dictionary/spelling.h"
#include "tools/dictcheck.h"
#include "tools/folded_index.h"
#include "tools/typo_index.h"
#include "tools/mkdict.h"

namespace lexavo::tools {
namespace {

const std::filesystem::path portugueseData = std::filesystem::path(LEXAVO_DATA_DIR) / "por-eng";

void buildPortuguese(benchmark::State& state) {
    const std::vector<SourceEntry> entries = readSource(portugueseData / "poreng.txt");
    const std::vector<FormEntry> forms = readForms(portugueseData / "poreng.frm");
    const dictionary::SubstitutionTable table = loadTableFile(portugueseData / "poreng.sbs");
    const CodePage codePage(860);
    for (auto _ : state) {
        BuiltDictionary built = buildDictionary(entries, forms, table, codePage, "poreng.txt", "poreng.frm", false);
        benchmark::DoNotOptimize(built.index.data());
        state.counters["entries"] = double(built.index.size() / dictionary::IndexEntryBytes);
    }
}
BENCHMARK(buildPortuguese)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest source: 193,000 German headwords with 349,000 translations.
void buildGerman(benchmark::State& state) {
    const std::filesystem::path german = std::filesystem::path(LEXAVO_DATA_DIR) / "deu-eng";
    const std::vector<SourceEntry> entries = readSource(german / "gereng.txt");
    const dictionary::SubstitutionTable table = loadTableFile(german / "gereng.sbs");
    const CodePage codePage(437);
    for (auto _ : state) {
        BuiltDictionary built = buildDictionary(entries, {}, table, codePage, "gereng.txt", "", false);
        benchmark::DoNotOptimize(built.records.data());
    }
}
BENCHMARK(buildGerman)->Unit(benchmark::kMillisecond)->Iterations(3);

DictionaryImage builtPortuguese() {
    DictionaryImage image;
    image.table = loadTableFile(portugueseData / "poreng.sbs");
    BuiltDictionary built = buildDictionary(readSource(portugueseData / "poreng.txt"), readForms(portugueseData / "poreng.frm"),
                                            image.table, CodePage(860), "poreng.txt", "poreng.frm", false);
    image.index = std::move(built.index);
    image.tails = std::move(built.tails);
    image.records = std::move(built.records);
    return image;
}

void checkPortuguese(benchmark::State& state) {
    const DictionaryImage image = builtPortuguese();
    const CodePage codePage(860);
    for (auto _ : state) benchmark::DoNotOptimize(checkDictionary(image, codePage).size());
}
BENCHMARK(checkPortuguese)->Unit(benchmark::kMillisecond)->Iterations(3);

void searchPortuguese(benchmark::State& state) {
    const DictionaryImage image = builtPortuguese();
    const std::string word = "informa\x87\x94" "es";
    for (auto _ : state) benchmark::DoNotOptimize(findWord(image, word).found);
}
BENCHMARK(searchPortuguese);

void buildFoldedPortuguese(benchmark::State& state) {
    const DictionaryImage image = builtPortuguese();
    const WordFrequencies frequencies = readFrequencies(portugueseData / "poreng.frq", CodePage(860));
    for (auto _ : state) {
        FoldedIndexFigures figures;
        const Bytes folded = buildFoldedIndex(foldedWords(image, 860), frequencies, figures);
        state.counters["bytes"] = double(folded.size());
    }
}
BENCHMARK(buildFoldedPortuguese)->Unit(benchmark::kMillisecond)->Iterations(3);

// OPÇÃO is found in small letters, selecção without its silent c, and
// xyzzy-abc after every retry has failed.
void spellCheckPortuguese(benchmark::State& state) {
    const DictionaryImage image = builtPortuguese();
    const std::string words[] = {"OP\x80\x8EO", "selec\x87\x84o", "xyzzy-abc"};
    const std::string& word = words[state.range(0)];
    auto find = [&image](std::span<const uint8_t> text) { return findWord(image, text).found; };
    dictionary::SpellingBuffers buffers;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(word.c_str()), word.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionary::knownSpelling(dictionary::lettersOf(860), bytes, buffers, find));
}
BENCHMARK(spellCheckPortuguese)->DenseRange(0, 2);

void suggestPortuguese(benchmark::State& state) {
    DictionaryImage image = builtPortuguese();
    FoldedIndexFigures figures;
    image.folded = buildFoldedIndex(foldedWords(image, 860), readFrequencies(portugueseData / "poreng.frq", CodePage(860)), figures);
    for (auto _ : state) benchmark::DoNotOptimize(suggestionsFor(image, 860, "informacao").size());
}
BENCHMARK(suggestPortuguese);

// Words with a typing slip, through the typo index as well: the time of one
// word's list, the typo index read in place.
void suggestSlipsPortuguese(benchmark::State& state) {
    DictionaryImage image = builtPortuguese();
    const WordFrequencies frequencies = readFrequencies(portugueseData / "poreng.frq", CodePage(860));
    FoldedIndexFigures figures;
    image.folded = buildFoldedIndex(foldedWords(image, 860), frequencies, figures);
    TypoIndexFigures typoFigures;
    image.typos = buildTypoIndex(foldedWords(image, 860), frequencies, typoFigures);
    const std::string words[] = {"issso", "ccomo", "csaa", "palavar", "qeu", "mesq", "fease", "tmepo", "porqeu",
                                 "cidadde", "infromacao", "tabalho", "pesssoa", "goverrno", "mundp", "vdia"};
    size_t done = 0;
    for (auto _ : state) benchmark::DoNotOptimize(suggestionsFor(image, 860, words[done++ % 16]).size());
    state.counters["words"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
}
BENCHMARK(suggestSlipsPortuguese);

}  // namespace
}  // namespace lexavo::tools
