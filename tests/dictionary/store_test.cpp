// The dictionary store through the virtual DOS: a probe program keeps a
// DictionaryStore in its own segment, as kelva does, and the test watches
// the INT 21h calls it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/store.h"
#include "tests/dictionary/dictionary_builder.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/program.h"

namespace lexavo::dictionary {
namespace {

using lexavo::testing::bytesOf;
using lexavo::testing::VirtualPc;

// The program's data as one block, laid over its segment at ProbeDataOffset. No constructor runs
// there, so a test may rely only on the zero bytes inProgram writes first, and on the paths it
// fills in after them.
struct ProbeData {
    DictionaryPaths paths;
    DictionaryStore store;
};
constexpr uint16_t ProbeDataOffset = 0x1000;

// GoogleTest builds a new fixture for each test, so files written to drive C and the requests
// recorded in one test do not reach the next one.
struct StoreTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};

    // Runs body inside a program whose data area holds paths to c:\dict\poreng.*.
    void inProgram(const std::function<void(textmode::Cpu&, ProbeData&)>& body) {
        // The program is only registered here; body runs during pc.run below. Both lambdas capture
        // by reference, which holds because that run ends before inProgram returns.
        pc.program("probe", "probe.com", [&](textmode::Cpu& cpu) {
            ProbeData& data = textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
            // Clears whatever the segment held, so the store starts from known bytes. The cast to
            // void* tells the compiler that overwriting a class object bytewise is meant.
            std::memset(static_cast<void*>(&data), 0, sizeof data);
            // The order is the layout of paths.path: name k goes to slot k. A later test
            // overwrites slots 0, 1 and 2 as the index, records and tails, so reordering this list
            // would point it at the wrong files.
            const char* names[] = {"ndx", "rec", "sfx", "sbs", "hlp", "grm", "kys"};
            for (int k = 0; k < 7; ++k)
                std::snprintf(reinterpret_cast<char*>(data.paths.path[k]), PathBytes, "c:\\dict\\poreng.%s", names[k]);
            body(cpu, data);
        });
        const pc::ProcessResult result = pc.run("c:\\probe.com");
        // A failed ASSERT leaves only inProgram, not the test that called it, so file checks
        // placed after the call still run and may fail as well.
        ASSERT_EQ(result.loadError, pc::DosError::None);
    }

    // The reads of the index since the watch was last cleared: the first
    // position and the number of entries each asked for.
    struct IndexRead {
        int32_t position, entries;
        bool operator==(const IndexRead&) const = default;
    };
    // Rebuilds the index reads from the recorded DOS calls, leaving out those on other handles.
    // The entry counts are what the caller asked for in CX, not what DOS delivered.
    std::vector<IndexRead> indexReads(uint16_t indexHandle) const {
        std::vector<IndexRead> reads;
        // Stays -1 until the first seek on this handle, so a read made without one shows up as
        // position -1.
        int32_t at = -1;
        for (const auto& r : pc.requests) {
            // Function 42h moves the file pointer and 3Fh reads. Each read is paired with the
            // latest seek: with 11-byte entries, a seek to 22 and a read of 33 bytes become {2,
            // 3}. A second read without a new seek would report the old position again.
            if (r.function == 0x42 && r.bx == indexHandle) at = int32_t(r.seekOffset / IndexEntryBytes);
            if (r.function == 0x3F && r.bx == indexHandle) reads.push_back({at, int32_t(r.cx / IndexEntryBytes)});
        }
        return reads;
    }
};

// Copies up to the first zero byte, so the buffer must be zero-terminated.
std::string text(const uint8_t* bytes) { return reinterpret_cast<const char*>(bytes); }

TEST_F(StoreTest, OpeningAnEmptyDirectoryCreatesAnEmptyDictionary) {
    // Writing the substitution file also gives the dictionary its folder; the index, tails and
    // records are left for openDictionary to create.
    pc.writeFile("dict/poreng.sbs", "a\n");
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        openDictionary(cpu, d.paths, d.store);
        // The end marker counts as an entry, so a dictionary without words has a count of 1, and a
        // search in it can only land on position 0.
        EXPECT_EQ(entryCount(cpu, d.store), 1);
        // Neither 0 nor 1, so the check on found below passes only if findWord really wrote its
        // answer.
        uint16_t found = 9;
        const std::string word = "anything";
        EXPECT_EQ(findWord(cpu, d.store, entryCount(cpu, d.store), bytesOf(word).data(), found), 0);
        EXPECT_EQ(found, 0);
        closeDictionary(cpu, d.store);
    });
    // Eleven spaces are one index entry, the end marker. The files are read back after the program
    // has closed them and ended.
    EXPECT_EQ(pc.readFile("dict/poreng.ndx"), std::string(11, ' '));
    EXPECT_EQ(pc.readFile("dict/poreng.sfx"), " ");
    EXPECT_EQ(pc.readFile("dict/poreng.rec"), "*");
}

TEST_F(StoreTest, ExistingFilesAreOpenedAsTheyAre) {
    pc.writeFile("dict/poreng.ndx", std::string(11 * 3 + 5, 'x'));
    pc.writeFile("dict/poreng.sfx", "  tail");
    pc.writeFile("dict/poreng.rec", "**");
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        openDictionary(cpu, d.paths, d.store);
        EXPECT_EQ(entryCount(cpu, d.store), 3) << "an index of 38 bytes holds 3 whole entries";
        closeDictionary(cpu, d.store);
    });
    // Had opening recreated these files, they would hold the single space and the single asterisk
    // of an empty dictionary.
    EXPECT_EQ(pc.readFile("dict/poreng.sfx"), "  tail");
    EXPECT_EQ(pc.readFile("dict/poreng.rec"), "**");
}

TEST_F(StoreTest, AMissingDirectoryLeavesInvalidHandlesThatReadNothing) {
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        // The folder c:\none does not exist, so these three files can be neither opened nor
        // created. The other four paths keep pointing into c:\dict.
        std::strcpy(reinterpret_cast<char*>(d.paths.path[0]), "c:\\none\\poreng.ndx");
        std::strcpy(reinterpret_cast<char*>(d.paths.path[1]), "c:\\none\\poreng.rec");
        std::strcpy(reinterpret_cast<char*>(d.paths.path[2]), "c:\\none\\poreng.sfx");
        openDictionary(cpu, d.paths, d.store);
        EXPECT_EQ(entryCount(cpu, d.store), 0);
        uint8_t codes[CodeBufferBytes];
        // Filled with a non-zero byte so that the zero checked in codes[0] must come from
        // readEntryKey, which has to leave an empty key when it can read nothing.
        std::memset(codes, 7, sizeof codes);
        EXPECT_EQ(readEntryKey(cpu, d.store, 0, codes), 0);
        EXPECT_EQ(codes[0], 0);
        uint16_t found = 9;
        const std::string word = "casa";
        // A count of 0 is below even the empty dictionary's 1: there is no end marker to land on,
        // and the search must still answer position 0, not found.
        EXPECT_EQ(findWord(cpu, d.store, 0, bytesOf(word).data(), found), 0);
        EXPECT_EQ(found, 0);
    });
}

TEST_F(StoreTest, TheSubstitutionTableLoadsThroughDosAsFromBytes) {
    const std::string realistic = lexavo::testing::testSubstitutionFile();
    const std::string shorter = "x\r\ny\r\n";
    pc.writeFile("dict/poreng.sbs", realistic);
    SubstitutionTable expected;
    loadSubstitutionTable(expected, bytesOf(realistic));
    SubstitutionTable expectedShorter;
    loadSubstitutionTable(expectedShorter, bytesOf(shorter));
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        loadSubstitutionTable(cpu, d.paths, d.store);
        // Compares the whole table, unused slots included, so bytes left over from an earlier load
        // count as a difference.
        EXPECT_EQ(std::memcmp(&d.store.table, &expected, sizeof expected), 0);
        EXPECT_EQ(text(d.store.table.slots[1]), "\x87\x84o");
        pc.writeFile("dict/poreng.sbs", shorter);
        // Loads over the full table on purpose, without clearing the store: a loader that wrote
        // only the slots of the two-line file would leave the longer file's slots behind.
        loadSubstitutionTable(cpu, d.paths, d.store);
        EXPECT_EQ(std::memcmp(&d.store.table, &expectedShorter, sizeof expectedShorter), 0)
            << "the second load kept slots of the first file";
    });
}

TEST_F(StoreTest, EntryKeysJoinHeadAndTail) {
    pc.writeFile("dict/poreng.sbs", lexavo::testing::testSubstitutionFile());
    SubstitutionTable table;
    loadSubstitutionTable(table, bytesOf(lexavo::testing::testSubstitutionFile()));
    // "abcde" is five codes, "abcdef" six, the long word 30.
    const std::vector<std::string> words = {"abcde", "abcdef", "zyxwvutsrqponmlkjihgfedcbazyxw"};
    lexavo::testing::buildDictionary(table, words, pc.driveC() / "dict" / "poreng");
    // An entry whose tail offset lies past the end of the tail file: only its
    // head of five codes ("a", "b", "c", "de", "f") is read.
    std::string index = pc.readFile("dict/poreng.ndx");
    uint8_t brokenCodes[CodeBufferBytes];
    encodeText(table, bytesOf("abcdefgh"), brokenCodes);
    IndexEntry broken = makeIndexEntry(brokenCodes, 99999, 0);
    // Goes in before the last 11 bytes, because the end marker must stay the last entry. Three
    // words, this entry and the marker make the count of 5 expected below.
    index.insert(index.size() - 11, reinterpret_cast<const char*>(&broken), 11);
    pc.writeFile("dict/poreng.ndx", index);
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        // The table has to be loaded before the keys are decoded, since decodeCodes below works
        // from the store's own copy.
        loadSubstitutionTable(cpu, d.paths, d.store);
        openDictionary(cpu, d.paths, d.store);
        ASSERT_EQ(entryCount(cpu, d.store), 5);
        const std::string expected[] = {"abcde", "abcdef", "zyxwvutsrqponmlkjihgfedcbazyxw", "abcdef"};
        // Stops at 4 so that the end marker at position 4, which is no word, is not decoded.
        for (int position = 0; position < 4; ++position) {
            uint8_t codes[CodeBufferBytes];
            uint8_t decoded[CodeBufferBytes];
            readEntryKey(cpu, d.store, position, codes);
            decodeCodes(d.store.table, codes, decoded);
            EXPECT_EQ(text(decoded), expected[position]) << "entry " << position;
        }
        closeDictionary(cpu, d.store);
    });
}

// The first position whose word is not below `word`, among the real entries;
// count - 1 (the end marker) when every word is below it.
int32_t lowerBound(const std::vector<std::string>& words, const std::string& word) {
    // A linear scan, so the expected answer does not depend on the halving under test. It needs
    // words in compareWords order, and stopping at the first match gives the first of equal words.
    for (size_t i = 0; i < words.size(); ++i)
        if (compareWords(bytesOf(word), bytesOf(words[i])) <= 0) return int32_t(i);
    return int32_t(words.size());
}

TEST_F(StoreTest, FindWordBisectsTheIndexToTheFirstOfEqualKeys) {
    const std::string sbs = lexavo::testing::testSubstitutionFile();
    pc.writeFile("dict/poreng.sbs", sbs);
    SubstitutionTable table;
    loadSubstitutionTable(table, bytesOf(sbs));
    const lexavo::testing::BuiltDictionary built =
        lexavo::testing::buildDictionary(table, lexavo::testing::testWords(700), pc.driveC() / "dict" / "poreng");
    // Makes sure the index is big enough for a search to be worth watching; the count includes the
    // end marker.
    ASSERT_GT(built.count, 500u);

    std::vector<std::string> queries;
    // Every third stored word, followed by words chosen for their edges: case variants, the empty
    // word, bytes above 0x7F and words past either end.
    for (size_t i = 0; i < built.words.size(); i += 3) queries.push_back(built.words[i]);
    for (const std::string w : {"CASA", "casa", "Casa", "casas", "", "a", "AAAA", "zzzz", "\x80", "\xFF\xFF",
                                "cora\x87\x84o", "CORA\x87\x84O", "m\x84o", "[x]", "Zebra", "mes-feira"})
        queries.push_back(w);
    // Halving n entries takes at most log2(n) steps, rounded up, plus one read. For 701 entries
    // log2 is about 9.45, so the limit is 10 + 1 = 11.
    const int32_t probeLimit = int32_t(std::ceil(std::log2(double(built.count)))) + 1;

    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        loadSubstitutionTable(cpu, d.paths, d.store);
        openDictionary(cpu, d.paths, d.store);
        const int32_t count = entryCount(cpu, d.store);
        ASSERT_EQ(count, int32_t(built.count));
        const uint16_t indexHandle = d.store.indexFile;
        for (const std::string& word : queries) {
            // Drops the calls of loading, opening and the previous search, so that indexReads sees
            // this search alone.
            pc.requests.clear();
            uint16_t found = 9;
            const int32_t position = findWord(cpu, d.store, count, bytesOf(word).data(), found);
            const int32_t expected = lowerBound(built.words, word);
            // The bound is tested first because expected can be count - 1, the end marker's
            // position, which has no element in built.words.
            const bool equal = expected < count - 1 && compareWords(bytesOf(word), bytesOf(built.words[size_t(expected)])) == 0;
            EXPECT_EQ(position, expected) << '"' << word << '"';
            EXPECT_EQ(found, equal ? 1 : 0) << '"' << word << '"';

            // The reads a plain bisection makes: one entry per probe while
            // more than a stretch of entries is open, then those entries in
            // one read, which the rest of the probes and the final test use.
            std::vector<IndexRead> expectedReads;
            // high starts on the end marker. As middle rounds down it stays below high, so the
            // marker is never probed alone. With a count of 701 a first probe reads entry 350; a
            // word belonging at 400 then moves low to 351.
            int32_t low = 0, high = count - 1;
            while (high - low >= int32_t(StretchEntries)) {
                const int32_t middle = low + (high - low) / 2;
                expectedReads.push_back({middle, 1});
                // The word belongs after middle only if the entry there is below it. An equal
                // entry keeps middle in the range, which is how the search reaches the first of
                // equal keys.
                if (lowerBound(built.words, word) > middle) low = middle + 1;
                else high = middle;
            }
            expectedReads.push_back({low, high - low + 1});
            const std::vector<IndexRead> reads = indexReads(indexHandle);
            EXPECT_EQ(reads, expectedReads) << '"' << word << '"';
            EXPECT_LE(int32_t(reads.size()), probeLimit) << '"' << word << "\" took " << reads.size() << " reads";
            // Leaves out the last read, which may rightly include the end marker.
            for (size_t i = 0; i + 1 < reads.size(); ++i)
                EXPECT_NE(reads[i].position, count - 1) << '"' << word << "\" compared the end marker while halving";
            // The two checks below use reads.back(), which needs at least one element.
            ASSERT_FALSE(reads.empty());
            EXPECT_LE(reads.back().position, position);
            EXPECT_GT(reads.back().position + reads.back().entries, position) << "the last read holds the result's own entry";
        }
        closeDictionary(cpu, d.store);
    });
}

// The last probes and the final test come from one read of the entries
// still open. Around the sizes where that read first covers the whole
// index, or stops one short of it, every stored word, a word just below it
// and one just above it land where a plain lower bound puts them, in
// dictionaries whose entries are a stretch apart and just off it.
TEST_F(StoreTest, TheLastProbesFromOneReadLandWhereAPlainSearchDoes) {
    const std::string sbs = lexavo::testing::testSubstitutionFile();
    SubstitutionTable table;
    loadSubstitutionTable(table, bytesOf(sbs));
    const size_t stretch = StretchEntries;
    // n words make n + 1 entries, and the search probes singly only while high - low, at first n,
    // is at least a stretch. So stretch - 1 words is the largest index read in one go, and stretch
    // words the first that needs a probe.
    const size_t sizes[] = {1, 2, stretch - 2, stretch - 1, stretch, stretch + 1, 2 * stretch - 1, 2 * stretch,
                            2 * stretch + 1, 4 * stretch + 3};
    std::vector<lexavo::testing::BuiltDictionary> built;
    for (const size_t words : sizes) {
        // Each size has its own folder, so all the dictionaries exist together and one program run
        // can open them in turn.
        pc.writeFile("d" + std::to_string(words) + "/poreng.sbs", sbs);
        built.push_back(lexavo::testing::buildDictionary(table, lexavo::testing::testWords(words),
                                                         pc.driveC() / ("d" + std::to_string(words)) / "poreng"));
    }
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        for (size_t k = 0; k < built.size(); ++k) {
            // Replaces the paths inProgram set, and must come before the load and the open, which
            // both take their file names from d.paths.
            lexavo::testing::setDictionaryPaths(d.paths, "c:\\d" + std::to_string(sizes[k]));
            loadSubstitutionTable(cpu, d.paths, d.store);
            openDictionary(cpu, d.paths, d.store);
            const int32_t count = entryCount(cpu, d.store);
            // Positions in words match index positions only if the builder kept each word, plus
            // one entry for the end marker.
            ASSERT_EQ(count, int32_t(sizes[k] + 1));
            const std::vector<std::string>& words = built[k].words;
            std::vector<std::string> queries;
            for (const std::string& word : words) {
                queries.push_back(word);
                queries.push_back(word.substr(0, word.size() - 1));   // just below it, or the empty word
                queries.push_back(word + "~");                         // just above it
            }
            queries.push_back("\xFF\xFF");   // past every word: the end marker's place
            size_t wrong = 0;
            for (const std::string& word : queries) {
                uint16_t found = 9;
                const int32_t position = findWord(cpu, d.store, count, bytesOf(word).data(), found);
                const int32_t expected = lowerBound(words, word);
                const bool equal = expected < count - 1 && compareWords(bytesOf(word), bytesOf(words[size_t(expected)])) == 0;
                // The increment sits behind the mismatch test, so wrong counts every failed search
                // while only the first five for each dictionary are printed in full.
                if ((position != expected || found != (equal ? 1 : 0)) && ++wrong <= 5)
                    ADD_FAILURE() << sizes[k] << " words: \"" << word << "\" at " << position << " found " << found
                                  << ", a plain search says " << expected << " found " << equal;
            }
            EXPECT_EQ(wrong, 0u) << sizes[k] << " words, of " << queries.size() << " searches";
            closeDictionary(cpu, d.store);
        }
    });
}

TEST_F(StoreTest, CaseFoldsOnlyAToZ) {
    const std::string sbs = lexavo::testing::testSubstitutionFile();
    pc.writeFile("dict/poreng.sbs", sbs);
    SubstitutionTable table;
    loadSubstitutionTable(table, bytesOf(sbs));
    // Given out of order; the positions below are those of the sorted index: barco 0, Casa 1, the
    // accented word 2 and the end marker 3.
    lexavo::testing::buildDictionary(table, {"Casa", "cora\x87\x84o", "barco"}, pc.driveC() / "dict" / "poreng");
    struct Case {
        std::string word;
        int32_t position;
        uint16_t found;
    };
    // The upper-case accented word matches because its letters fold and its bytes 0x87 and 0x84
    // are the same. With 0x80 in place of 0x87 nothing folds: the word is not found, and it lands
    // at 2 because it sorts just before the stored one.
    const Case cases[] = {
        {"casa", 1, 1}, {"CASA", 1, 1}, {"Casa", 1, 1}, {"casas", 2, 0}, {"barco", 0, 1},
        {"CORA\x87\x84O", 2, 1}, {"cora\x80\x84o", 2, 0}, {"zz", 3, 0}, {"", 0, 0},
    };
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        loadSubstitutionTable(cpu, d.paths, d.store);
        openDictionary(cpu, d.paths, d.store);
        const int32_t count = entryCount(cpu, d.store);
        for (const Case& c : cases) {
            uint16_t found = 9;
            EXPECT_EQ(findWord(cpu, d.store, count, bytesOf(c.word).data(), found), c.position) << '"' << c.word << '"';
            EXPECT_EQ(found, c.found) << '"' << c.word << '"';
        }
    });
}

}  // namespace
}  // namespace lexavo::dictionary
