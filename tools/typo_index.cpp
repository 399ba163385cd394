#include "tools/typo_index.h"

#include <algorithm>
#include <cmath>
#include <map>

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

void putLe32(Bytes& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t le32(const Bytes& file, size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

Bytes buildTypoIndex(const DictionaryImage& image, uint16_t codePage, const WordFrequencies& frequencies,
                     TypoIndexFigures& figures) {
    const dict::CodePageLetters& letters = dict::lettersOf(codePage);
    std::map<std::string, KeyEntry> keys;
    const uint32_t count = image.entryCount();
    for (uint32_t position = 0; position + 1 < count; ++position) {
        const std::string word = image.word(position);
        if (word.empty() || word.size() > dict::FoldedWordBytes || word.find(' ') != std::string::npos) continue;
        uint8_t folded[dict::FoldedWordBytes + 1];
        const uint16_t length =
            dict::foldText(letters, {reinterpret_cast<const uint8_t*>(word.data()), word.size()}, folded);
        if (length == 0) continue;
        const std::string key(reinterpret_cast<const char*>(folded), length);
        std::string small = word;
        for (char& c : small) c = char(dict::lowerLetter(letters, uint8_t(c)));
        const auto frequency = frequencies.find(small);
        const bool translated = dict::unpack24(image.entry(position).recordOffset) < image.records.size() &&
                                image.records[dict::unpack24(image.entry(position).recordOffset)] != '*';
        // Ten a doubling of the frequency, and a little for a word with
        // translations (a form of a headword), which is commoner than most.
        const double common = frequency == frequencies.end() ? 0.0 : 10.0 * std::log2(1.0 + double(frequency->second));
        const uint8_t rank = uint8_t(std::min(255.0, (translated ? 8.0 : 0.0) + std::round(common)));
        KeyEntry& entry = keys[key];
        entry.rank = std::max(entry.rank, rank);
        if (small != key) entry.record = true;
        if (word == key) entry.small = true;
        if (!entry.small && entry.writing == dict::TypoSmall && !word.empty() && isCapital(word[0]))
            entry.writing = std::all_of(word.begin(), word.end(), [](char c) { return !(c >= 'a' && c <= 'z'); })
                                ? dict::TypoCapitals
                                : dict::TypoCapitalised;
    }
    // Entries by bucket, then by the low half of the hash.
    struct Placed {
        uint32_t hash;
        uint8_t rank;
        uint8_t flags;
    };
    std::vector<Placed> placed;
    placed.reserve(keys.size());
    for (const auto& [key, entry] : keys) {
        const uint8_t writing = entry.small ? dict::TypoSmall : entry.writing;
        placed.push_back({dict::typoKeyHash({reinterpret_cast<const uint8_t*>(key.data()), key.size()}), entry.rank,
                          uint8_t(writing | (entry.record ? dict::TypoHasRecord : 0))});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if ((a.hash >> 16) != (b.hash >> 16)) return (a.hash >> 16) < (b.hash >> 16);
        if (a.rank != b.rank) return a.rank > b.rank;   // the most common first, so a full bucket drops the rarest
        return a.hash < b.hash;
    });
    Bytes file(dict::TypoDirectoryBytes, 0);
    size_t next = 0;
    for (uint32_t bucket = 0; bucket < dict::TypoBuckets; ++bucket) {
        putLe32(file, size_t(bucket) * 4, uint32_t(file.size()));
        size_t inBucket = 0;
        for (; next < placed.size() && (placed[next].hash >> 16) == bucket; ++next) {
            if (inBucket == dict::TypoBucketEntries) {
                ++figures.dropped;
                continue;
            }
            ++inBucket;
            ++figures.keys;
            file.push_back(uint8_t(placed[next].hash));
            file.push_back(uint8_t(placed[next].hash >> 8));
            file.push_back(placed[next].rank);
            file.push_back(placed[next].flags);
        }
        figures.largest = std::max(figures.largest, inBucket);
    }
    putLe32(file, size_t(dict::TypoBuckets) * 4, uint32_t(file.size()));
    return file;
}

void checkTypoIndex(const DictionaryImage& image, const std::function<void(std::string where, std::string what)>& problem) {
    const Bytes& file = image.typos;
    if (file.empty()) return;
    if (file.size() < dict::TypoDirectoryBytes) {
        problem("typo index", "shorter than its directory of " + std::to_string(dict::TypoDirectoryBytes) + " bytes");
        return;
    }
    uint32_t previous = dict::TypoDirectoryBytes;
    for (uint32_t bucket = 0; bucket <= dict::TypoBuckets; ++bucket) {
        const uint32_t at = le32(file, size_t(bucket) * 4);
        const std::string where = "typo index bucket " + std::to_string(bucket);
        if (at < previous || at > file.size() || (at - dict::TypoDirectoryBytes) % dict::TypoEntryBytes != 0) {
            problem(where, "offset " + std::to_string(at) + " out of order or outside the entries");
            return;
        }
        if (bucket > 0 && at - previous > uint32_t(dict::TypoBucketEntries) * dict::TypoEntryBytes)
            problem("typo index bucket " + std::to_string(bucket - 1), "more entries than a reader takes");
        previous = at;
    }
    if (previous != file.size()) problem("typo index", "bytes after the last bucket");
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
