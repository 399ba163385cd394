// Test dictionaries built on the host through the format layer: a
// substitution table of letter groups, single letters and the accented
// letters of code page 860, Portuguese-like words with case variants and
// long tails, and the three files written in index order.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictionary/dictionary_paths.h"
#include "dictionary/format.h"
#include "dictionary/substitution.h"

namespace lexavo::testing {

inline std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Groups before the slots of their prefixes, so they encode as one code.
inline std::string testSubstitutionFile() {
    std::vector<std::string> slots(256);
    slots[42] = "~";   // code 42 ends a record, so it must stand for text no translation holds
    size_t slot = 1;
    auto add = [&](std::string text) {
        if (slot == 42) ++slot;
        slots[slot++] = std::move(text);
    };
    for (const char* group : {"\x87\x84o", "\x87\x94" "es", "ment", "nh", "lh", "ch", "qu", "\x84o", "ar", "er",
                              "ir", "os", "as", "es", "de", "ent"})
        add(group);
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c));
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c));
    for (char c : std::string("-'0123456789")) add(std::string(1, c));
    slot = 130;
    for (int b = 0x80; b <= 0xA5; ++b) add(std::string(1, char(b)));
    slots[254] = "?";
    std::string file;
    for (int k = 1; k <= 255; ++k) file += slots[size_t(k)] + "\r\n";
    return file;
}

// count words: stems and endings from a small Portuguese stock, accented
// bytes from 128 up, words long enough to need tails, and every tenth word
// again in capitals and with a capital first letter, to stand beside it as
// an equal key.
inline std::vector<std::string> testWords(size_t count) {
    const std::vector<std::string> stems = {"cas", "livr", "mes", "cadeir", "jan", "port", "cora\x87", "irm",
                                            "m\x84", "p\x84", "informa", "desenvolv", "\xA0gu", "\x82poc",
                                            "comunica", "trabalh", "ch\x84", "qualific", "extraordin", "Z"};
    const std::vector<std::string> endings = {"a", "o", "as", "os", "inha", "inho", "\x87\x84o", "\x87\x94" "es",
                                              "amente", "idade", "ista", "eiro", "\x82", "\x84o", "ar", "endo",
                                              "issimamente", "-feira"};
    std::vector<std::string> words;
    for (size_t i = 0; words.size() < count; ++i) {
        std::string w = stems[i % stems.size()] + endings[(i / stems.size()) % endings.size()];
        for (size_t extra = i / (stems.size() * endings.size()); extra > 0; extra /= 7)
            w += char('a' + extra % 7);
        if (w.size() > 30) w.resize(30);
        words.push_back(w);
        if (i % 10 == 3 && words.size() + 2 <= count) {
            std::string upper = w, capital = w;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            if (capital[0] >= 'a' && capital[0] <= 'z') capital[0] = char(capital[0] - 'a' + 'A');
            words.push_back(upper);
            words.push_back(capital);
        }
    }
    return words;
}

// The seven paths at directory\poreng.*, in the order start-up fills them.
inline void setDictionaryPaths(dictionary::DictionaryPaths& paths, const std::string& directory) {
    const char* extensions[] = {"ndx", "rec", "sfx", "sbs", "hlp", "grm", "kys"};
    for (int k = 0; k < 7; ++k)
        std::snprintf(reinterpret_cast<char*>(paths.path[k]), dictionary::PathBytes, "%s\\poreng.%s",
                      directory.c_str(), extensions[k]);
}

struct BuiltDictionary {
    std::vector<std::string> words;   // in index order, end marker not included
    uint32_t count = 0;               // entries of the index, end marker included
};

// Writes stem.ndx, .sfx and .rec; every word gets one translation, itself.
inline BuiltDictionary buildDictionary(const dictionary::SubstitutionTable& table, std::vector<std::string> words,
                                       const std::filesystem::path& stem) {
    using namespace dictionary;
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return compareWords(bytesOf(a), bytesOf(b)) < 0;
    });
    std::ofstream index(stem.string() + ".ndx", std::ios::binary);
    std::ofstream tails(stem.string() + ".sfx", std::ios::binary);
    std::ofstream records(stem.string() + ".rec", std::ios::binary);
    uint32_t tailSize = 1, recordSize = 1;
    tails.put(char(InitialTail));
    records.put(char(InitialRecord));
    for (const std::string& w : words) {
        uint8_t codes[CodeBufferBytes];
        encodeText(table, bytesOf(w), codes);
        const auto tail = tailOf(codes);
        // Index entries hold 24-bit offsets into the tail and record files;
        // one past them would wrap and point at another word's bytes.
        if (tailSize > dictionary::MaxFileOffset || recordSize > dictionary::MaxFileOffset)
            throw std::length_error("buildDictionary: " + std::to_string(words.size()) +
                                    " words need tail or record offsets past 24 bits (the tail file has " +
                                    std::to_string(tailSize) + " bytes, the record file " +
                                    std::to_string(recordSize) + ")");
        const uint32_t tailOffset = tail.empty() ? 0 : tailSize;
        if (!tail.empty()) {
            tails.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
            tails.put(0);
            tailSize += uint32_t(tail.size() + 1);
        }
        const IndexEntry entry = makeIndexEntry(codes, tailOffset, recordSize);
        index.write(reinterpret_cast<const char*>(&entry), sizeof entry);
        uint8_t translation[CodeBufferBytes + 1];
        const uint16_t bytes = storeTranslation(codes, translation);
        records.write(reinterpret_cast<const char*>(translation), bytes);
        records.put(char(RecordEnd));
        recordSize += bytes + 1u;
    }
    const IndexEntry marker = endMarker();
    index.write(reinterpret_cast<const char*>(&marker), sizeof marker);
    return {words, uint32_t(words.size() + 1)};
}

}  // namespace lexavo::testing
