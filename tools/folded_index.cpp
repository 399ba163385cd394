/*
 * Builds, checks and uses the folded index, which leads from a key without accents or capitals to
 * the spellings that fold to it. foldedWords decodes and folds the index once; buildFoldedIndex
 * groups those words by key, ranks them with the counts from readFrequencies and writes one record
 * per key in key order. checkFoldedIndex takes such a file apart again and reports what breaks its
 * rules. suggestionsFor runs the dictionary's suggestion code over the files in memory and fills
 * the list up from the index. Words are code page bytes throughout, so one code page must serve
 * all steps.
 */
#include "tools/folded_index.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <stdexcept>

#include "dictionary/folded.h"
#include "dictionary/letters.h"
#include "dictionary/spelling.h"
#include "dictionary/typos.h"
#include "tools/input_file.h"

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Empty when the text folds to nothing or to more than a key holds.
std::string foldOf(const dict::CodePageLetters& letters, const std::string& text) {
    uint8_t folded[dict::FoldedWordBytes + 1];
    const uint16_t length = dict::foldText(letters, bytesOf(text), folded);
    return std::string(reinterpret_cast<const char*>(folded), length);
}

std::string lowered(const dict::CodePageLetters& letters, std::string text) {
    // The cast to uint8_t matters for accented letters: where char is signed, bytes above 127
    // would otherwise arrive as negative numbers.
    for (char& c : text) c = char(dict::lowerLetter(letters, uint8_t(c)));
    return text;
}

// The context handed to readFromImage in place of an open file. It holds a reference, so the bytes
// must outlive it.
struct FileInMemory {
    const Bytes& bytes;
};

// Behaves like a file read that may come up short: for 100 bytes, offset 90 and count 36 it copies
// 10 and returns 10, and from offset 100 on it returns 0.
uint16_t readFromImage(void* context, uint32_t offset, uint8_t* bytes, uint16_t count) {
    const Bytes& file = static_cast<FileInMemory*>(context)->bytes;
    if (offset >= file.size()) return 0;
    const size_t got = std::min<size_t>(count, file.size() - offset);
    std::memcpy(bytes, file.data() + offset, got);
    return uint16_t(got);
}

}  // namespace

WordFrequencies readFrequencies(const std::filesystem::path& path, const CodePage& codePage) {
    const Bytes bytes = readFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    WordFrequencies frequencies;
    size_t line = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last row without a line feed runs to the end of the text; start then lies past the end
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string_view row(text.data() + start, end - start);
        ++line;
        start = end + 1;
        if (row.empty()) continue;
        const size_t tab = row.find('\t');
        uint64_t count = 0;
        // tab > 0 demands at least one digit. A character that is no digit clears number and ends
        // the loop below, and the count spoiled by it is not used, because the row is then
        // refused.
        bool number = tab != std::string_view::npos && tab > 0;
        for (size_t i = 0; number && i < tab; ++i) {
            number = row[i] >= '0' && row[i] <= '9';
            count = count * 10 + uint64_t(row[i] - '0');
        }
        // The second test refuses a count without a word, such as "12" and a TAB. "7", a TAB and
        // "casa" passes and adds 7 to casa.
        if (!number || tab + 1 == row.size())
            throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": not \"count<TAB>word\"");
        if (const std::optional<std::string> word = codePage.fromUtf8(row.substr(tab + 1)))
            frequencies[*word] += count;
    }
    return frequencies;
}

FoldedWords foldedWords(const DictionaryImage& image, uint16_t codePage) {
    const dict::CodePageLetters& letters = dict::lettersOf(codePage);
    // The result keeps a reference to the image, which must therefore live as long as the result.
    FoldedWords folded{image, codePage, {}, {}};
    const uint32_t count = image.entryCount();
    folded.words.reserve(count);
    // Written as position + 1 < count to leave out the end marker and still do nothing for an
    // empty index, where count - 1 would wrap around.
    for (uint32_t position = 0; position + 1 < count; ++position) {
        uint8_t word[dict::CodeBufferBytes];
        const uint16_t length = image.wordInto(position, word);
        // Empty words, phrases and words longer than a key are skipped. The length limit also lets
        // both lengths fit the uint8_t fields below.
        if (length == 0 || length > dict::FoldedWordBytes || std::memchr(word, ' ', length) != nullptr) continue;
        uint8_t key[dict::FoldedWordBytes + 1];
        const uint16_t keyLength = dict::foldText(letters, std::span<const uint8_t>(word, length), key);
        if (keyLength == 0) continue;
        // The offset is taken before the append, so it points at the word's first byte. If the
        // first word has 3 bytes and a key of 3, it starts at 0, its key at 3 and the next word at
        // 6. Offsets are stored because text may move as it grows.
        folded.words.push_back({position, uint32_t(folded.text.size()), uint8_t(length), uint8_t(keyLength)});
        folded.text.append(reinterpret_cast<const char*>(word), length).append(reinterpret_cast<const char*>(key), keyLength);
    }
    return folded;
}

Bytes buildFoldedIndex(const FoldedWords& words, const WordFrequencies& frequencies, FoldedIndexFigures& figures,
                       const std::set<std::string>& brazilian) {
    const dict::CodePageLetters& letters = dict::lettersOf(words.codePage);
    struct Candidate {
        std::string text;
        std::string small;
        uint64_t frequency;
        uint32_t position;
        bool brazilian;
    };
    // A key has a record only when a word with an accent folds to it (in
    // small letters it is not the key yet); of poreng's 415,000 words most
    // fold to a key that has none. Those keys are found first, numbered as
    // met, so that only their words are gathered, and sorted once at the end.
    std::unordered_map<std::string_view, uint32_t> recordOf;
    recordOf.reserve(words.words.size() / 2);   // grown step by step, it was rehashed over and over
    for (const FoldedWords::Word& w : words.words) {
        const std::string_view word = words.word(w);
        const std::string_view key = words.key(w);
        // small ends up true when the word in small letters is already its key. Folding may change
        // the length, and a different length settles the question without comparing letters.
        bool small = word.size() == key.size();
        for (size_t i = 0; small && i < word.size(); ++i) small = dict::lowerLetter(letters, uint8_t(word[i])) == uint8_t(key[i]);
        // The map's size before the insertion is the new key's number, so numbers run 0, 1, 2
        // without gaps and can index byKey. A key met again keeps its first number.
        if (!small) recordOf.try_emplace(key, uint32_t(recordOf.size()));
    }
    std::vector<std::vector<Candidate>> byKey(recordOf.size());
    for (const FoldedWords::Word& w : words.words) {
        const auto record = recordOf.find(words.key(w));
        if (record == recordOf.end()) continue;
        std::string word(words.word(w));
        std::vector<Candidate>& candidates = byKey[record->second];
        std::string small = lowered(letters, word);
        // Words that differ only in capitals become one candidate. If the index has "Maria" and
        // later "maria", the second replaces the text of the first, and the candidate keeps the
        // earlier position.
        auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.small == small; });
        if (same != candidates.end()) {
            if (same->text != small && word == small) same->text = word;
            continue;
        }
        const auto frequency = frequencies.find(small);
        const bool onlyBrazilian = brazilian.count(small) != 0 || brazilian.count(word) != 0;
        // word and small are moved away here, so the lookups that need them stand above.
        candidates.push_back({std::move(word), std::move(small), frequency == frequencies.end() ? 0 : frequency->second,
                              w.position, onlyBrazilian});
    }
    // The keys in byte order, the first eight bytes of each compared as one
    // number (big-endian, zeros after the end: a key holds no 0 byte).
    struct Keyed {
        uint64_t prefix;
        std::string_view key;
        uint32_t record;
    };
    std::vector<Keyed> inKeyOrder;
    inKeyOrder.reserve(recordOf.size());
    for (const auto& [key, record] : recordOf) {
        uint64_t prefix = 0;
        // "ab" gives 0x6162 followed by six zero bytes and "abc" gives 0x616263 followed by five,
        // so the shorter key sorts first, as it does in a plain comparison.
        for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < key.size() ? uint8_t(key[i]) : 0);
        inKeyOrder.push_back({prefix, key, record});
    }
    // Equal prefixes fall back to comparing the whole keys. Views of char compare as unsigned
    // bytes, the same order the prefix gives, so accented or other high bytes cannot sort two
    // ways.
    std::sort(inKeyOrder.begin(), inKeyOrder.end(), [](const Keyed& a, const Keyed& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.key < b.key;
    });
    Bytes file;
    for (const Keyed& keyed : inKeyOrder) {
        std::vector<Candidate>& candidates = byKey[keyed.record];
        const std::string_view key = keyed.key;
        const bool needed = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.small != key; });
        if (!needed) continue;
        // The Brazilian-only spellings after the others, behind a TAB.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            // True when only b is Brazilian, which puts a first. This test stands before
            // frequency, so even a frequent Brazilian-only spelling follows the rare others.
            if (a.brazilian != b.brazilian) return b.brazilian;
            if (a.frequency != b.frequency) return a.frequency > b.frequency;
            return a.position < b.position;
        });
        // Cut after sorting, so the lowest ranked go, Brazilian-only spellings before the others.
        if (candidates.size() > dict::FoldedCandidates) candidates.resize(dict::FoldedCandidates);
        ++figures.keys;
        for (const Candidate& candidate : candidates) {
            // The first candidate has no separator before it. The variety separator appears once,
            // where the first Brazilian-only spelling follows another kind; with two common and
            // two Brazilian-only ones it stands between the second and third. Looking back with
            // &candidate - 1 is valid because the first candidate is excluded.
            if (&candidate != &candidates.front())
                file.push_back(candidate.brazilian && !(&candidate - 1)->brazilian ? dict::FoldedVarietySeparator
                                                                                  : dict::FoldedSeparator);
            file.insert(file.end(), candidate.text.begin(), candidate.text.end());
            ++figures.candidates;
            // Unknown words were given frequency 0, so they are ranked last in their group and not
            // counted here.
            if (candidate.frequency > 0) ++figures.ranked;
        }
        file.push_back(dict::FoldedRecordEnd);
    }
    return file;
}

void checkFoldedIndex(const DictionaryImage& image, uint16_t codePage,
                      const std::function<void(std::string where, std::string what)>& problem) {
    const dict::CodePageLetters& letters = dict::lettersOf(codePage);
    const CodePage page(codePage);
    auto shown = [&page](const std::string& word) { return "\"" + page.toUtf8(word) + "\""; };
    const Bytes& file = image.folded;
    if (!file.empty() && file.back() != dict::FoldedRecordEnd)
        problem("folded index offset " + std::to_string(file.size()), "the last record has no line end");
    std::string previousKey;
    dict::FoldedLookup lookup{};
    for (size_t start = 0; start < file.size();) {
        size_t end = start;
        while (end < file.size() && file[end] != dict::FoldedRecordEnd) ++end;
        const std::string where = "folded index offset " + std::to_string(start);
        const std::span<const uint8_t> record(file.data() + start, end - start);
        // Moved on before the checks, so that continue goes to the next record. where and record
        // were taken from the old start.
        start = end + 1;
        // The record excludes its end byte, hence the + 1: a reader needs room for that byte too.
        if (record.size() + 1 > dict::FoldedRecordBytes) {
            problem(where, "a record of " + std::to_string(record.size() + 1) + " bytes, past the " +
                               std::to_string(dict::FoldedRecordBytes) + " a reader takes");
            continue;
        }
        // On success this fills lookup with the key and the candidates, which the checks below
        // rely on. A refused record leaves previousKey alone, so the next good one is compared
        // with the last good one.
        if (dict::splitFoldedRecord(letters, record, lookup) < 0) {
            problem(where, "not one to five candidates of at most 34 bytes, one space between them");
            continue;
        }
        const std::string key(reinterpret_cast<const char*>(lookup.key));
        // Equality is reported too, since each key may have only one record.
        if (!previousKey.empty() && previousKey >= key)
            problem(where, "key " + shown(key) + " does not sort after " + shown(previousKey));
        previousKey = key;
        bool needed = false;
        for (uint16_t i = 0; i < lookup.count; ++i) {
            const std::string candidate(reinterpret_cast<const char*>(lookup.candidates[i]));
            if (foldOf(letters, candidate) != key)
                problem(where, "candidate " + shown(candidate) + " does not fold as the first, to " + shown(key));
            // A candidate the index does not hold is no problem: kelva
            // deletes and changes words without rewriting this file, and
            // every reader checks a candidate with the search.
            needed = needed || lowered(letters, candidate) != key;
        }
        if (!needed) problem(where, "key " + shown(key) + " needs no record: the search finds each candidate as the key");
    }
}

std::vector<std::string> suggestionsFor(const DictionaryImage& image, uint16_t codePage, const std::string& word,
                                        uint8_t variety) {
    const dict::CodePageLetters& letters = dict::lettersOf(codePage);
    dict::SpellingBuffers buffers;
    auto find = [&image](std::span<const uint8_t> text) { return findWord(image, text).found; };
    // A word that would not fit the code buffer with a byte to spare is not looked up, and goes
    // straight on to the suggestions.
    if (word.size() < dict::CodeBufferBytes && dict::knownSpelling(letters, bytesOf(word), buffers, find)) return {};
    // Bundles what the lookup needs, because the lambda passed to suggestSpellings captures
    // nothing and receives everything through its context pointer.
    struct Known {
        const dict::CodePageLetters& letters;
        dict::SpellingBuffers& buffers;
        decltype(find)& search;
    } known{letters, buffers, find};
    FileInMemory folded{image.folded};
    FileInMemory typos{image.typos};
    // The typo index whole, when it is whole buckets (else none).
    const uint32_t typoSize = uint32_t(image.typos.size() - image.typos.size() % dict::TypoBucketBytes);
    const dict::SuggestionFiles files{readFromImage, &folded, uint32_t(image.folded.size()), &typos, typoSize,
                                      image.typos.data()};
    dict::FoldedLookup lookup{};
    // Has to follow the zeroing of lookup and come before suggestSpellings, which receives the
    // variety through it.
    lookup.variety = variety;
    dict::TypoBuffers typoBuffers{};
    dict::suggestSpellings(
        letters, files, bytesOf(word),
        [](void* context, std::span<const uint8_t> text) {
            Known& k = *static_cast<Known*>(context);
            return dict::knownSpelling(k.letters, text, k.buffers, k.search);
        },
        &known, lookup, typoBuffers);
    std::vector<std::string> list;
    for (uint16_t i = 0; i < lookup.count; ++i) list.emplace_back(reinterpret_cast<const char*>(lookup.candidates[i]));
    const uint32_t count = image.entryCount();
    // Remembers where the suggestions end. Only they are searched for duplicates below, not the
    // index entries added after them.
    const size_t candidates = list.size();
    // Starts at the word's own place in the index and goes forward until the rows are full or only
    // the end marker is left. With two suggestions and five rows, up to three entries are added.
    for (uint32_t position = findWord(image, word).position; list.size() < dict::FoldedCandidates && position + 1 < count;
         ++position) {
        std::string entry = image.word(position);
        // The iterators are taken anew each round, since push_back may move the list.
        if (std::find(list.begin(), list.begin() + candidates, entry) == list.begin() + candidates)
            list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace lexavo::tools
