#include "tools/typo_index.h"

#include <algorithm>
#include <cmath>

#include "dictionary/letters.h"
#include "dictionary/typos.h"
#include "tools/input_file.h"

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

struct KeyEntry {
    uint8_t rank = 0;
    bool record = false;   // a word differs from the key in more than a-z case
    bool small = false;    // a word is the key itself
    uint8_t writing = dict::TypoSmall;
};

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

Bytes buildTypoIndex(const FoldedWords& folded, const WordFrequencies& frequencies, TypoIndexFigures& figures) {
    const dict::CodePageLetters& letters = dict::lettersOf(folded.codePage);
    const DictionaryImage& image = folded.image;
    // What one word says of its key; the words are then sorted by key
    // (stably, so each key's words keep the order of the index) and each
    // key's run is gathered in one go. A tree or hash node for each of
    // poreng's 387,000 keys cost more than all the rest.
    struct Word {
        uint64_t high, low;   // the key's first 16 bytes, big-endian, zeros after its end
        uint32_t key;         // in keys
        uint8_t rank;
        bool record;          // differs from the key in more than a-z case
        bool small;           // is the key itself
        uint8_t writing;      // TypoCapitals or TypoCapitalised for a capital first letter, else TypoSmall
    };
    std::vector<std::string_view> keys;   // in folded.text
    std::vector<Word> words;
    keys.reserve(folded.words.size());
    words.reserve(folded.words.size());
    for (const FoldedWords::Word& each : folded.words) {
        // The word in small letters in a buffer on the stack; a string only
        // for a frequency looked up.
        const std::string_view word = folded.word(each);
        const std::string_view key = folded.key(each);
        const uint32_t position = each.position;
        const uint16_t wordLength = uint16_t(word.size());
        char lowered[dict::CodeBufferBytes];
        for (uint16_t i = 0; i < wordLength; ++i) lowered[i] = char(dict::lowerLetter(letters, uint8_t(word[i])));
        const std::string_view small(lowered, wordLength);
        // Without a frequency list there is nothing to hash the word for.
        const auto frequency = frequencies.empty() ? frequencies.end() : frequencies.find(std::string(small));
        const bool translated = dict::unpack24(image.entry(position).recordOffset) < image.records.size() &&
                                image.records[dict::unpack24(image.entry(position).recordOffset)] != '*';
        // Ten a doubling of the frequency, and a little for a word with
        // translations (a form of a headword), which is commoner than most.
        const double common = frequency == frequencies.end() ? 0.0 : 10.0 * std::log2(1.0 + double(frequency->second));
        const uint8_t rank = uint8_t(std::min(255.0, (translated ? 8.0 : 0.0) + std::round(common)));
        uint8_t writing = dict::TypoSmall;
        if (isCapital(word[0]))
            writing = std::all_of(word.begin(), word.end(), [](char c) { return !(c >= 'a' && c <= 'z'); })
                          ? dict::TypoCapitals
                          : dict::TypoCapitalised;
        Word w{0, 0, uint32_t(keys.size()), rank, small != key, word == key, writing};
        for (size_t i = 0; i < 8; ++i) w.high = w.high << 8 | (i < key.size() ? uint8_t(key[i]) : 0);
        for (size_t i = 8; i < 16; ++i) w.low = w.low << 8 | (i < key.size() ? uint8_t(key[i]) : 0);
        keys.emplace_back(key);
        words.push_back(w);
    }
    std::stable_sort(words.begin(), words.end(), [&keys](const Word& a, const Word& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return keys[a.key] < keys[b.key];
    });
    // Each key's words in the order of the index, as they came.
    struct Gathered {
        uint32_t key;
        KeyEntry entry;
    };
    std::vector<Gathered> gathered;
    for (size_t next = 0; next < words.size();) {
        const Word& first = words[next];
        Gathered g{first.key, {}};
        KeyEntry& entry = g.entry;
        for (; next < words.size() && words[next].high == first.high && words[next].low == first.low &&
               keys[words[next].key] == keys[first.key];
             ++next) {
            const Word& w = words[next];
            entry.rank = std::max(entry.rank, w.rank);
            if (w.record) entry.record = true;
            if (w.small) entry.small = true;
            if (!entry.small && entry.writing == dict::TypoSmall && w.writing != dict::TypoSmall) entry.writing = w.writing;
        }
        gathered.push_back(g);
    }
    struct Placed {
        uint32_t hash;
        uint8_t rank;
        uint8_t flags;
        uint32_t bucket;   // hash % buckets, once the number of buckets is known
    };
    std::vector<Placed> placed;
    placed.reserve(gathered.size());
    for (const Gathered& g : gathered) {
        const std::string_view key = keys[g.key];
        const KeyEntry& entry = g.entry;
        const uint8_t writing = entry.small ? dict::TypoSmall : entry.writing;
        placed.push_back({dict::typoKeyHash({reinterpret_cast<const uint8_t*>(key.data()), key.size()}), entry.rank,
                          uint8_t(writing | (entry.record ? dict::TypoHasRecord : 0)), 0});
    }
    // As few buckets as leave none overfull, from about three quarters full.
    uint32_t buckets = std::max<uint32_t>(1, uint32_t(placed.size() * 4 / (dict::TypoBucketEntries * 3)) + 1);
    std::vector<uint16_t> fill;
    for (;; buckets += buckets / 100 + 1) {
        fill.assign(buckets, 0);
        bool fits = true;
        for (const Placed& p : placed)
            if (++fill[p.hash % buckets] > dict::TypoBucketEntries) fits = false;
        if (fits) break;
    }
    for (Placed& p : placed) p.bucket = p.hash % buckets;
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        if ((a.hash >> 16) != (b.hash >> 16)) return (a.hash >> 16) < (b.hash >> 16);
        return a.rank > b.rank;   // of two keys alike in bucket and bits, the reader finds the commoner
    });
    Bytes file(size_t(buckets) * dict::TypoBucketBytes, 0);
    for (size_t next = 0; next < placed.size();) {
        const uint32_t bucket = placed[next].bucket;
        const size_t start = size_t(bucket) * dict::TypoBucketBytes;
        uint16_t filled = 0;
        for (; next < placed.size() && placed[next].bucket == bucket; ++next, ++filled) {
            const size_t at = start + dict::TypoEntryBytes * (filled + 1u);
            file[at] = uint8_t(placed[next].hash >> 16);
            file[at + 1] = uint8_t(placed[next].hash >> 24);
            file[at + 2] = placed[next].rank;
            file[at + 3] = placed[next].flags;
        }
        file[start] = uint8_t(filled);
        file[start + 1] = uint8_t(filled >> 8);
        figures.keys += filled;
        figures.largest = std::max<size_t>(figures.largest, filled);
    }
    figures.buckets = buckets;
    return file;
}

void checkTypoIndex(const DictionaryImage& image, const std::function<void(std::string where, std::string what)>& problem) {
    const Bytes& file = image.typos;
    if (file.empty()) return;
    if (file.size() % dict::TypoBucketBytes != 0) {
        problem("typo index", "not a whole number of " + std::to_string(dict::TypoBucketBytes) + "-byte buckets");
        return;
    }
    for (size_t start = 0; start < file.size(); start += dict::TypoBucketBytes) {
        const std::string where = "typo index bucket " + std::to_string(start / dict::TypoBucketBytes);
        const uint16_t count = uint16_t(file[start] | file[start + 1] << 8);
        if (count > dict::TypoBucketEntries || file[start + 2] != 0 || file[start + 3] != 0) {
            problem(where, "a count of " + std::to_string(count) + " entries, past the " +
                               std::to_string(dict::TypoBucketEntries) + " a bucket holds");
            continue;
        }
        uint16_t previous = 0;
        for (uint16_t i = 0; i < count; ++i) {
            const size_t at = start + dict::TypoEntryBytes * (i + 1u);
            const uint16_t bits = uint16_t(file[at] | file[at + 1] << 8);
            if (i > 0 && bits < previous) problem(where, "entry " + std::to_string(i) + " out of order");
            previous = bits;
        }
    }
}
std::set<std::string> readVarieties(const std::filesystem::path& path, const CodePage& codePage) {
    const Bytes bytes = readFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    std::set<std::string> words;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        if (const std::optional<std::string> word = codePage.fromUtf8(line)) words.insert(*word);
    }
    return words;
}

}  // namespace lexavo::tools
