// The pure format layer: the substitution table, the index entry, the
// index order and the record layout, on tables and bytes built here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/format.h"
#include "dictionary/substitution.h"

namespace lexavo::dictionary {
namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A .sbs file: the given lines at their slot numbers, the rest empty.
std::string substitutionFile(const std::vector<std::pair<int, std::string>>& lines, int lineCount = 255,
                             const std::string& ending = "\r\n") {
    std::vector<std::string> slots(size_t(lineCount) + 1);
    for (const auto& [slot, text] : lines) slots[size_t(slot)] = text;
    std::string file;
    for (int k = 1; k <= lineCount; ++k) file += slots[size_t(k)] + ending;
    return file;
}

// A table like the shipped one: letter groups before their prefixes, then
// the single letters, digits, punctuation and the accented letters of code
// page 860.
std::string realisticFile() {
    std::vector<std::pair<int, std::string>> lines;
    int slot = 1;
    for (const char* group : {"ção", "ções", "mente", "nh", "lh", "ch", "qu", "ão", "ões", "ar", "er", "ir",
                              "os", "as", "es", "de", "ent", "Ch", "Qu"}) {
        std::string g = group;
        // "ção" in code page 860: ç 87h, ã 84h.
        std::string cp;
        for (size_t i = 0; i < g.size(); ++i) {
            if (g.compare(i, 2, "ç") == 0) { cp += '\x87'; ++i; }
            else if (g.compare(i, 2, "ã") == 0) { cp += '\x84'; ++i; }
            else if (g.compare(i, 2, "õ") == 0) { cp += '\x94'; ++i; }
            else cp += g[i];
        }
        lines.emplace_back(slot++, cp.substr(0, 4));
    }
    for (char c = 'a'; c <= 'z'; ++c) lines.emplace_back(slot++, std::string(1, c));
    for (char c = 'A'; c <= 'Z'; ++c) lines.emplace_back(slot++, std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) lines.emplace_back(slot++, std::string(1, c));
    for (char c : std::string("-'.,")) lines.emplace_back(slot++, std::string(1, c));
    for (int b = 0x80; b <= 0xA5 && slot < 119; ++b) lines.emplace_back(slot++, std::string(1, char(b)));
    slot = 120;
    for (int b = 0xA6; b <= 0xFF && slot < 254; ++b) lines.emplace_back(slot++, std::string(1, char(b)));
    lines.emplace_back(254, "?");
    return substitutionFile(lines);
}

// Every encoding here is made twice, by the plain encoder and through the
// slot index, and the two must agree.
std::string encodeDecode(const SubstitutionTable& table, const std::string& text, std::vector<uint8_t>* codesOut = nullptr) {
    uint8_t codes[CodeBufferBytes];
    uint8_t back[CodeBufferBytes];
    const uint16_t n = encodeText(table, bytesOf(text), codes);
    SlotIndex index;
    indexSlots(table, index);
    uint8_t indexed[CodeBufferBytes];
    EXPECT_EQ(encodeText(table, index, bytesOf(text), indexed), n) << '"' << text << '"';
    EXPECT_EQ(std::vector<uint8_t>(indexed, indexed + n + 1), std::vector<uint8_t>(codes, codes + n + 1)) << '"' << text << '"';
    if (codesOut) codesOut->assign(codes, codes + n);
    decodeCodes(table, codes, back);
    return reinterpret_cast<const char*>(back);
}

std::string slotText(const SubstitutionTable& table, int slot) {
    return reinterpret_cast<const char*>(table.slots[slot]);
}

TEST(SubstitutionTable, RoundTripsWordsOfARealisticTable) {
    SubstitutionTable table;
    const std::string file = realisticFile();
    loadSubstitutionTable(table, bytesOf(file));
    for (const std::string word : {"informa\x87\x84o", "chegar", "Qualquer", "rapidamente", "m\x84os",
                                   "guarda-chuva", "d'\xA0gua", "ano 2000", "CAMINHO", "ol\xA0, amigos"}) {
        std::vector<uint8_t> codes;
        EXPECT_EQ(encodeDecode(table, word, &codes), word);
        EXPECT_LE(codes.size(), word.size()) << word << " takes more codes than characters";
    }
    std::vector<uint8_t> codes;
    encodeDecode(table, "informa\x87\x84o", &codes);
    EXPECT_EQ(codes.back(), 1) << "the group \"ção\" should end the word as one code";
}

TEST(SubstitutionTable, TableOrderNotMatchLengthDecides) {
    SubstitutionTable table;
    const std::string file = substitutionFile({{30, "c"}, {40, "h"}, {50, "a"}, {200, "ch"}, {20, "cha"}});
    loadSubstitutionTable(table, bytesOf(file));
    std::vector<uint8_t> codes;
    EXPECT_EQ(encodeDecode(table, "chah", &codes), "chah");
    EXPECT_EQ(codes, (std::vector<uint8_t>{20, 40}));   // "cha" in slot 20 comes before "c" in slot 30
    EXPECT_EQ(encodeDecode(table, "ch", &codes), "ch");
    EXPECT_EQ(codes, (std::vector<uint8_t>{30, 40}));   // "ch" in slot 200 never wins over "c"
}

TEST(SubstitutionTable, Slot119IsASpaceWhateverTheFileSays) {
    SubstitutionTable table;
    const std::string file = substitutionFile({{119, "xyz"}, {1, "a"}, {2, "b"}});
    loadSubstitutionTable(table, bytesOf(file));
    EXPECT_EQ(slotText(table, 119), " ");
    std::vector<uint8_t> codes;
    EXPECT_EQ(encodeDecode(table, "a b", &codes), "a b");
    EXPECT_EQ(codes, (std::vector<uint8_t>{1, 119, 2}));
    // A slot below 119 that begins with a space takes it first.
    const std::string file2 = substitutionFile({{5, " b"}, {1, "a"}, {2, "b"}});
    loadSubstitutionTable(table, bytesOf(file2));
    encodeDecode(table, "a b", &codes);
    EXPECT_EQ(codes, (std::vector<uint8_t>{1, 5}));
}

TEST(SubstitutionTable, ASecondLoadLeavesNothingOfTheFirst) {
    SubstitutionTable table;
    std::vector<std::pair<int, std::string>> full;
    for (int k = 1; k <= 255; ++k) full.emplace_back(k, "w" + std::to_string(k % 100));
    const std::string first = substitutionFile(full);
    const std::string second = substitutionFile({{1, "a"}, {2, "b"}}, 3);
    loadSubstitutionTable(table, bytesOf(first));
    ASSERT_EQ(slotText(table, 200), "w0");
    loadSubstitutionTable(table, bytesOf(second));
    EXPECT_EQ(slotText(table, 1), "a");
    EXPECT_EQ(slotText(table, 2), "b");
    for (int k = 3; k < 256; ++k) {
        if (k == SpaceCode) continue;
        EXPECT_EQ(slotText(table, k), "") << "slot " << k << " kept text of the first file";
        for (int b = 0; b < SlotTextBytes; ++b) ASSERT_EQ(table.slots[k][b], 0) << "slot " << k;
    }
}

TEST(SubstitutionTable, FileFormsAreReadAsTextModeWouldReadThem) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<int, std::string>> slots;   // expected texts
    };
    const Case cases[] = {
        {"line feeds only", "a\nbb\n", {{1, "a"}, {2, "bb"}, {3, ""}}},
        {"CR LF", "a\r\nbb\r\n", {{1, "a"}, {2, "bb"}}},
        {"a lone CR is a character", "a\rb\n", {{1, "a\rb"}}},
        {"a CR at the very end of the file is kept", "x\r", {{1, "x\r"}}},
        {"Ctrl-Z ends the file", "a\nb\x1A" "c\nd\n", {{1, "a"}, {2, "b"}, {3, ""}}},
        {"a last line without a line feed counts", "a\nlast", {{1, "a"}, {2, "last"}}},
        {"long lines keep four characters", "abcdefg\nh\n", {{1, "abcd"}, {2, "h"}}},
        {"slot 0 is always empty", "a\n", {{0, ""}}},
    };
    for (const Case& c : cases) {
        SubstitutionTable table;
        loadSubstitutionTable(table, bytesOf(c.file));
        for (const auto& [slot, text] : c.slots)
            EXPECT_EQ(slotText(table, slot), text) << c.name << ", slot " << slot;
    }
    // The same file fed in one-byte pieces, as a reader that gets it in
    // small reads would: a CR LF across two pieces is one line end.
    SubstitutionTable table;
    SubstitutionReader reader;
    beginSubstitutionLoad(table, reader);
    for (char ch : std::string("ab\r\ncd\r\n")) feedSubstitutionBytes(table, reader, bytesOf(std::string(1, ch)));
    finishSubstitutionLoad(table, reader);
    EXPECT_EQ(slotText(table, 1), "ab");
    EXPECT_EQ(slotText(table, 2), "cd");
}

TEST(SubstitutionTable, LinesAfter255AreNotRead) {
    std::vector<std::pair<int, std::string>> lines{{255, "end"}};
    std::string file = substitutionFile(lines) + "more\nmore\n";
    SubstitutionTable table;
    SubstitutionReader reader;
    beginSubstitutionLoad(table, reader);
    EXPECT_EQ(feedSubstitutionBytes(table, reader, bytesOf(file)), 1);
    finishSubstitutionLoad(table, reader);
    EXPECT_EQ(slotText(table, 255), "end");
}

TEST(SubstitutionTable, FallbackNeverStallsNorReadsPastTheText) {
    struct Case {
        const char* name;
        std::string slot254;
        std::string text;
        std::vector<uint8_t> codes;
        std::string decoded;
    };
    const Case cases[] = {
        {"one-character fallback changes the character", "?", "a#b", {1, 254, 2}, "a?b"},
        {"empty fallback still consumes one character", "", "a#b", {1, 254, 2}, "ab"},
        {"long fallback stops at the end of the text", "????", "a##", {1, 254}, "a????"},
        {"long fallback consumes as many characters as it holds", "xy", "#yb", {254, 2}, "xyb"},
    };
    for (const Case& c : cases) {
        SubstitutionTable table;
        // A short file: slots 3 to 253 are empty and must never match.
        std::string file = "a\nb\n";
        loadSubstitutionTable(table, bytesOf(file));
        for (size_t i = 0; i < c.slot254.size(); ++i) table.slots[254][i] = uint8_t(c.slot254[i]);
        std::vector<uint8_t> codes;
        EXPECT_EQ(encodeDecode(table, c.text, &codes), c.decoded) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

// The slot index changes no code: random texts over the letters, groups
// and accents of a realistic table, over a table whose groups stand after
// their prefixes (so the first match in number order is the shorter one),
// and over a short table with empty slots and a two-character fallback.
TEST(SubstitutionTable, TheSlotIndexEncodesAsThePlainEncoder) {
    std::vector<SubstitutionTable> tables(3);
    loadSubstitutionTable(tables[0], bytesOf(realisticFile()));
    loadSubstitutionTable(tables[1], bytesOf(substitutionFile({{1, "c"}, {2, "a"}, {3, "ch"}, {4, "cha"}, {5, "h"},
                                                               {6, "ah"}, {7, "\x87\x84o"}, {8, "\x87"}, {9, "o"}})));
    loadSubstitutionTable(tables[2], bytesOf(std::string("a\nb\n\nab\n")));
    tables[2].slots[254][0] = '#';
    tables[2].slots[254][1] = '#';
    const std::string alphabet = "aeiouchlnmrstqAEC \x87\x84\x94\x82-'#";
    uint32_t seed = 12345;
    for (const SubstitutionTable& table : tables) {
        SlotIndex index;
        indexSlots(table, index);
        for (int n = 0; n < 3000; ++n) {
            std::string text;
            for (uint32_t length = (seed = seed * 1103515245u + 12345u) >> 16 & 31; length > 0; --length)
                text += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % alphabet.size()];
            uint8_t plain[CodeBufferBytes], indexed[CodeBufferBytes];
            const uint16_t count = encodeText(table, bytesOf(text), plain);
            ASSERT_EQ(encodeText(table, index, bytesOf(text), indexed), count) << '"' << text << '"';
            ASSERT_EQ(std::vector<uint8_t>(indexed, indexed + count + 1), std::vector<uint8_t>(plain, plain + count + 1))
                << '"' << text << '"';
        }
    }
}

TEST(SubstitutionTable, EmptyTextsAndFullBuffers) {
    SubstitutionTable table;
    std::string file = "a\n";
    loadSubstitutionTable(table, bytesOf(file));
    EXPECT_EQ(encodeDecode(table, ""), "");
    uint8_t text[4] = {9, 9, 9, 9};
    const uint8_t none[] = {0};
    EXPECT_EQ(decodeCodes(table, none, text), 0);
    EXPECT_EQ(text[0], 0);
    // Output buffers are never overrun: the result is cut and terminated.
    uint8_t codes[5] = {9, 9, 9, 9, 9};
    const std::string longText(40, 'a');
    EXPECT_EQ(encodeText(table, bytesOf(longText), std::span(codes, 4)), 3);
    EXPECT_EQ(codes[3], 0);
    EXPECT_EQ(codes[4], 9);
    const uint8_t many[] = {1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(decodeCodes(table, many, std::span(text, 3)), 2);
    EXPECT_EQ(text[2], 0);
    EXPECT_EQ(text[3], 9);
}

TEST(IndexFormat, Pack24StoresWholeThreeByteNumbers) {
    for (uint32_t value : {0u, 1u, 255u, 256u, 300u, 65535u, 65536u, 0x123456u, MaxFileOffset}) {
        uint8_t b[3];
        pack24(value, b);
        EXPECT_EQ(unpack24(b), value);
        EXPECT_EQ(b[0], value & 0xFF);
    }
    uint8_t b[3];
    pack24(300, b);
    EXPECT_EQ(b[0], 0x2C);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 0x00);
}

TEST(IndexFormat, EntriesSplitWordsIntoHeadAndTail) {
    struct Case {
        const char* name;
        std::vector<uint8_t> word;
        size_t tailLength;
    };
    const Case cases[] = {
        {"short word", {1, 2, 3}, 0},
        {"exactly five codes", {1, 2, 3, 4, 5}, 0},
        {"six codes", {1, 2, 3, 4, 5, 6}, 1},
        {"longest word", std::vector<uint8_t>(34, 7), 29},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> word = c.word;
        word.push_back(0);
        const auto tail = tailOf(word);
        EXPECT_EQ(tail.size(), c.tailLength) << c.name;
        const IndexEntry entry = makeIndexEntry(word, tail.empty() ? 0 : 77, 300);
        EXPECT_EQ(unpack24(entry.recordOffset), 300u);
        for (size_t i = c.word.size(); i < HeadCodes; ++i) EXPECT_EQ(entry.head[i], 0) << c.name;
        std::vector<uint8_t> stored(tail.begin(), tail.end());
        stored.push_back(0);
        uint8_t key[CodeBufferBytes];
        EXPECT_EQ(entryKey(entry, stored, key), c.word.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(key, key + c.word.size()), c.word) << c.name;
    }
    // A tail read past the end of the file gives nothing more than the head.
    const uint8_t word[] = {1, 2, 3, 4, 5, 6, 7, 0};
    uint8_t key[CodeBufferBytes];
    EXPECT_EQ(entryKey(makeIndexEntry(word, 10, 0), {}, key), 5);
}

TEST(IndexFormat, EndMarkerIsElevenSpaces) {
    const IndexEntry marker = endMarker();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&marker);
    for (int i = 0; i < IndexEntryBytes; ++i) EXPECT_EQ(bytes[i], ' ');
}

TEST(IndexOrder, FoldsOnlyAToZ) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {"Casa", "casa", 0},
        {"CASA", "casa", 0},
        {"casa", "casas", -1},
        {"Zebra", "[x]", -1},
        {"zebra", "[x]", -1},          // z folds to Z, below [
        {"Zebra", "\x80gua", -1},      // bytes from 128 up sort after letters
        {"\x87", "\x80", 1},           // ç and Ç are different letters
        {"a", "", 1},
        {"", "", 0},
        {"abc", "abd", -1},
        {"9", "A", -1},
    };
    for (const Case& c : cases) {
        const std::string l = c.left, r = c.right;
        const int result = compareWords(bytesOf(l), bytesOf(r));
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << '"' << l << "\" against \"" << r << '"';
    }
}

// Comparing in place against an entry's head and tail gives the order of
// comparing against the word decoded whole, cut to the search's 35
// characters: every word below against every stored word, including words
// that end where a head or a tail ends, a head that ends early with a tail
// after it, a tail cut short by the end of the file, and keys longer than
// 35 characters.
TEST(IndexOrder, ComparingInPlaceIsComparingTheDecodedWord) {
    SubstitutionTable table{};
    loadSubstitutionTable(table, bytesOf(substitutionFile({{1, "a"}, {2, "b"}, {3, "casa"}, {4, "z"}, {5, "\x87"},
                                                           {6, "AB"}, {7, "xyzw"}, {8, ""}})));
    struct Stored {
        std::vector<uint8_t> head;   // up to five codes
        bool hasTail;
        std::vector<uint8_t> tail;   // as read at the offset, possibly short
    };
    const std::vector<Stored> stored = {
        {{3}, false, {}},                           // casa
        {{3, 2}, false, {}},                        // casab
        {{3, 3, 3, 3, 3}, false, {}},               // 20 characters, no tail
        {{3, 3, 3, 3, 3}, true, {1, 0, 9}},         // ... then "a"
        {{3, 3, 3, 3, 3}, true, {7, 7, 7, 7, 0}},   // 36 characters, seen as 35
        {{3, 0, 0, 0, 0}, true, {2}},               // head ends early: "casab"
        {{1, 8, 2}, true, {}},                      // an empty slot, a tail past the end of the file
        {{6}, false, {}},                           // AB
        {{5, 4}, true, {4, 4}},                     // \x87zzz
    };
    std::vector<std::string> words = {"", "c", "casa", "CASA", "casab", "casac", "ab", "aB", "abz", "\x87zzz",
                                      "\x87zz", "\x87zzzz", "[", "\x80"};
    const std::string twenty = "casacasacasacasacasa";
    for (const std::string& w : {twenty, twenty + "a", twenty + "b", twenty + "xyzwxyzwxyzwxyz",
                                 twenty + "xyzwxyzwxyzwxyzw", twenty + "xyzwxyzwxyzwxyy"})
        words.push_back(w);
    for (size_t k = 0; k < stored.size(); ++k) {
        std::vector<uint8_t> head = stored[k].head;
        head.resize(HeadCodes, 0);
        std::vector<uint8_t> codes(head.begin(), head.end());
        const IndexEntry entry = makeIndexEntry(codes, stored[k].hasTail ? 1 : 0, 0);
        const std::vector<uint8_t> tail = stored[k].tail;
        uint8_t key[CodeBufferBytes], text[CodeBufferBytes];
        entryKey(entry, tail, key);
        decodeCodes(table, std::span<const uint8_t>(key, MaxWordCodes), text);
        for (const std::string& word : words) {
            const int whole = compareWords(bytesOf(word), text);
            const int inPlace = compareStoredWord(table, bytesOf(word), entry, tail);
            EXPECT_EQ((inPlace > 0) - (inPlace < 0), (whole > 0) - (whole < 0))
                << '"' << word << "\" against stored word " << k << " \"" << reinterpret_cast<const char*>(text) << '"';
        }
    }
}

TEST(IndexFormat, TrimmedLengthDropsTrailingSpacesOnly) {
    struct Case {
        std::string text;
        uint16_t length;
    };
    const Case cases[] = {{"", 0}, {"   ", 0}, {"ab  ", 2}, {" ab", 3}, {"a b ", 3}};
    for (const Case& c : cases) EXPECT_EQ(trimmedLength(bytesOf(c.text)), c.length) << '"' << c.text << '"';
}

TEST(RecordFormat, TranslationsEndWithZeroAndTheRecordWithAStar) {
    uint8_t record[16];
    const uint8_t a[] = {10, 0}, b[] = {11, 0};
    uint16_t used = storeTranslation(a, record);
    used += storeTranslation(b, std::span(record).subspan(used));
    record[used++] = RecordEnd;
    EXPECT_EQ(std::vector<uint8_t>(record, record + used), (std::vector<uint8_t>{10, 0, 11, 0, '*'}));
    const uint8_t star[] = {10, RecordEnd, 0};
    EXPECT_EQ(storeTranslation(star, record), 0) << "a code 42 would end the record early";

    uint16_t position = 0;
    uint8_t codes[CodeBufferBytes];
    std::vector<std::vector<uint8_t>> found;
    while (nextTranslation(std::span(record, used), position, codes))
        found.emplace_back(codes, codes + codeLength(codes));
    EXPECT_EQ(found, (std::vector<std::vector<uint8_t>>{{10}, {11}}));
    const uint8_t empty[] = {RecordEnd};
    position = 0;
    EXPECT_EQ(nextTranslation(empty, position, codes), 0);
}

}  // namespace
}  // namespace lexavo::dictionary
