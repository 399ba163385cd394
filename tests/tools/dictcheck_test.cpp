// dictcheck on a small dictionary built by the test: clean as built, and
// each corruption reported with its position.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/tools/tools_fixture.h"
#include "tools/dictcheck.h"
#include "tools/tools.h"

namespace lexavo::tools {
namespace {

namespace dict = lexavo::dictionary;

// One row of the table. The test hands apply a fresh copy of the clean image. The text it returns
// must occur in "where: what" of a problem, and reported must occur in the what of that same
// problem. Further problems that the same corruption causes do no harm.
struct Corruption {
    // Shown only in the message of a failed case.
    const char* name;
    // Breaks the image; returns where the problem must be reported.
    std::function<std::string(DictionaryImage&)> apply;
    const char* reported;
};

// Overwrites the entry in place. The offset steps by IndexEntryBytes while the copy takes sizeof
// entry, so the two must agree or the next entry is hit. Nothing checks position: it must be below
// entryCount().
void setEntry(DictionaryImage& image, uint32_t position, const dict::IndexEntry& entry) {
    std::memcpy(image.index.data() + size_t(position) * dict::IndexEntryBytes, &entry, sizeof entry);
}

// The first entry whose word satisfies the test.
uint32_t entryWhere(const DictionaryImage& image, const std::function<bool(const Bytes&)>& test) {
    // Stops one short of the end, because the last entry is the end marker and not a word. Adding
    // 1 to position, instead of subtracting from the count, keeps an empty index from wrapping
    // round.
    for (uint32_t position = 0; position + 1 < image.entryCount(); ++position)
        if (test(image.keyCodes(position))) return position;
    // This marks the test failed but does not leave the function, so the caller still gets a
    // usable position, 0.
    ADD_FAILURE() << "no entry fits the corruption";
    return 0;
}

// Positions count from 0.
std::string entryName(uint32_t position) { return "entry " + std::to_string(position); }

const Corruption corruptions[] = {
    {"a partial entry at the end of the index",
     [](DictionaryImage& image) {
         // Taken before the insertion: the old size is the offset of the first surplus byte.
         const std::string where = ".ndx offset " + std::to_string(image.index.size());
         image.index.insert(image.index.end(), 5, 'x');
         return where;
     },
     "5 bytes after the last whole entry"},
    {"the end marker missing",
     [](DictionaryImage& image) {
         image.index.resize(image.index.size() - dict::IndexEntryBytes);
         // entryCount() is read after the cut, so this names the last word, which now stands where
         // the end marker belongs.
         return entryName(image.entryCount() - 1);
     },
     "not the end marker"},
    {"an entry written twice, as a move cut short leaves it",
     [](DictionaryImage& image) {
         // Entries 1 and 2 are now the same, and the later of the two is the one reported.
         setEntry(image, 2, image.entry(1));
         return entryName(2);
     },
     "one entry stands twice"},
    {"an entry after the end marker, as an insertion cut short leaves it",
     [](DictionaryImage& image) {
         // A copy outside the vector, since the insertion below may move the index in memory while
         // it reads these bytes.
         const dict::IndexEntry first = image.entry(0);
         image.index.insert(image.index.end(), reinterpret_cast<const uint8_t*>(&first),
                            reinterpret_cast<const uint8_t*>(&first) + sizeof first);
         // With the extra entry now last at count - 1, the old end marker is at count - 2.
         return entryName(image.entryCount() - 2);
     },
     "an end marker before the last entry"},
    {"two entries out of order",
     [](DictionaryImage& image) {
         // Both are read before either is written, or the second write would put back what the
         // first had just stored.
         const dict::IndexEntry first = image.entry(0), second = image.entry(1);
         setEntry(image, 0, second);
         setEntry(image, 1, first);
         // Entry 0 has nothing before it, so the disorder shows at entry 1.
         return entryName(1);
     },
     "sorts before"},
    {"a tail offset past the end of the tail file",
     [](DictionaryImage& image) {
         // Only a word with more codes than the head holds has a tail, so only there is the offset
         // followed.
         const uint32_t position = entryWhere(image, [](const Bytes& codes) { return codes.size() > dict::HeadCodes; });
         dict::IndexEntry entry = image.entry(position);
         dict::pack24(uint32_t(image.tails.size() + 10), entry.tailOffset);
         setEntry(image, position, entry);
         return entryName(position);
     },
     "past the end of .sfx"},
    {"a tail offset on a word of fewer than five codes",
     [](DictionaryImage& image) {
         // A word that leaves room in the head has no tail, so the nonzero offset set below
         // contradicts it.
         const uint32_t position = entryWhere(image, [](const Bytes& codes) { return codes.size() < dict::HeadCodes; });
         dict::IndexEntry entry = image.entry(position);
         dict::pack24(1, entry.tailOffset);
         setEntry(image, position, entry);
         return entryName(position);
     },
     "has a tail offset"},
    {"a code after the 0 byte of a head",
     [](DictionaryImage& image) {
         // Three codes at most, so that the 0 byte stands at head[3] or earlier and head[4] lies
         // behind it. With four codes head[4] would be the 0 byte itself, and filling it would
         // just make a word of five codes.
         const uint32_t position = entryWhere(image, [](const Bytes& codes) { return codes.size() < 4; });
         dict::IndexEntry entry = image.entry(position);
         // The word's own first code is known to be in use, so the position is all that is wrong
         // with it.
         entry.head[4] = entry.head[0];
         setEntry(image, position, entry);
         return entryName(position);
     },
     "code after its 0 byte"},
    {"the last tail without its 0 byte",
     [](DictionaryImage& image) {
         // The closing 0 becomes a repeat of the code before it, so the file keeps its length and
         // its last tail runs to the end.
         image.tails.back() = image.tails[image.tails.size() - 2];
         // Walks back to the byte after the previous 0, where the last tail begins. With tails 0 a
         // b 0 c d d it goes from 6 to 5 to 4 and stops, as byte 3 is 0.
         size_t tail = image.tails.size() - 1;
         while (tail > 1 && image.tails[tail - 1] != 0) --tail;
         return ".sfx offset " + std::to_string(tail);
     },
     "without its 0 byte"},
    {"a record offset past the end of the record file",
     [](DictionaryImage& image) {
         dict::IndexEntry entry = image.entry(1);
         // The size is the first offset outside the file, the smallest that is wrong.
         dict::pack24(uint32_t(image.records.size()), entry.recordOffset);
         setEntry(image, 1, entry);
         return entryName(1);
     },
     "past the end of .rec"},
    {"the last record without its \"*\"",
     [](DictionaryImage& image) {
         image.records.pop_back();
         // Without a number, this matches a problem at whichever offset the last record has.
         return std::string(".rec offset ");
     },
     "without its \"*\""},
    {"code 42 inside a translation",
     [](DictionaryImage& image) {
         const uint32_t offset = dict::unpack24(image.entry(0).recordOffset);
         // The second byte of the record is hit, so the record still begins at offset and is
         // reported there.
         image.records[offset + 1] = dict::RecordEnd;
         return ".rec offset " + std::to_string(offset);
     },
     "(code 42) inside a translation"},
    {"the empty record at offset 0 overwritten",
     [](DictionaryImage& image) {
         image.records[0] = 'x';
         return std::string(".rec offset 0");
     },
     "empty record"},
    {"a translation of more than 34 codes",
     [](DictionaryImage& image) {
         // The new record goes at the old end of the file, leaving the offsets of the others as
         // they are.
         const uint32_t offset = uint32_t(image.records.size());
         // Forty copies of a code that a translation already uses: the length is over the limit of
         // 34, but the code itself is valid.
         image.records.insert(image.records.end(), 40, image.records[dict::unpack24(image.entry(0).recordOffset)]);
         image.records.push_back(0);
         image.records.push_back(dict::RecordEnd);
         dict::IndexEntry entry = image.entry(2);
         // Entry 2 is pointed at the new record so that the index leads to it.
         dict::pack24(offset, entry.recordOffset);
         setEntry(image, 2, entry);
         return ".rec offset " + std::to_string(offset);
     },
     "at most 34"},
    {"a code whose slot is empty",
     [](DictionaryImage& image) {
         // Entry 0 uses this code, so emptying the slot leaves its word with a code that has no
         // text.
         const uint8_t code = image.keyCodes(0)[0];
         std::memset(image.table.slots[code], 0, dict::SlotTextBytes);
         return entryName(0);
     },
     "stands for an empty slot"},
    {"slot 42 holding text that translations contain",
     [](DictionaryImage& image) {
         // Code 42 is RecordEnd, so its slot must not offer text for use in words. The literal has
         // five bytes with its own terminator, the most SlotTextBytes may ask for.
         std::memcpy(image.table.slots[42], "e\0\0\0", dict::SlotTextBytes);
         return std::string(".rec offset ");
     },
     "holds the text of slot 42"},
    {"a word not coded the way the table codes it",
     [](DictionaryImage& image) {
         // Spell a group's letters one code each: the search still decodes
         // it right, but an edit would store it differently.
         const uint32_t position = entryWhere(image, [&](const Bytes& codes) {
             // The first code must stand for several letters, and the head needs room for three
             // more codes. A group of four letters in a word of two codes gives 4 + 1 = 5, which
             // still fits without a tail.
             return codes.size() + 3 <= dict::HeadCodes && dict::slotLength(image.table, codes[0]) > 1;
         });
         const Bytes codes = image.keyCodes(position);
         Bytes spelled;
         for (uint16_t i = 0; i < dict::slotLength(image.table, codes[0]); ++i) {
             const std::string letter(1, char(image.table.slots[codes[0]][i]));
             // Encoded alone, a letter cannot be joined with its neighbours into a group again.
             const Bytes one = encodeWithTable(image.table, letter);
             spelled.insert(spelled.end(), one.begin(), one.end());
         }
         spelled.insert(spelled.end(), codes.begin() + 1, codes.end());
         spelled.push_back(0);
         // The image is still unchanged here, so a spelling that outgrew the head yields no
         // problem and the case fails instead of passing unnoticed.
         if (spelled.size() - 1 > dict::HeadCodes) return std::string("no such entry");
         // Tail offset 0, as the word fits the head; the record offset is kept so that the
         // translation stays the same.
         dict::IndexEntry entry = dict::makeIndexEntry(spelled, 0, dict::unpack24(image.entry(position).recordOffset));
         setEntry(image, position, entry);
         return entryName(position);
     },
     "not coded the way the table codes it"},
};

TEST(Dictcheck, ReportsEachCorruptionWithItsPosition) {
    const auto small = testing::buildSmall(testing::portugueseEntries());
    const CodePage codePage(860);
    // A problem already present in the clean image could satisfy a case below, so the test stops
    // here if there is one. The message, with its front(), is evaluated only on failure.
    ASSERT_TRUE(checkDictionary(small.image, codePage).empty()) << checkDictionary(small.image, codePage).front().what;
    for (const Corruption& corruption : corruptions) {
        // A new copy for each case, so that corruptions do not add up.
        DictionaryImage image = small.image;
        const std::string where = corruption.apply(image);
        const std::vector<DictionaryProblem> problems = checkDictionary(image, codePage);
        const bool reported = std::any_of(problems.begin(), problems.end(), [&](const DictionaryProblem& problem) {
            return (problem.where + ": " + problem.what).find(where) != std::string::npos &&
                   problem.what.find(corruption.reported) != std::string::npos;
        });
        std::string seen;
        for (const auto& problem : problems) seen += "\n  " + problem.where + ": " + problem.what;
        EXPECT_TRUE(reported) << corruption.name << ": expected \"" << corruption.reported << "\" at " << where
                              << "; reported:" << (seen.empty() ? " nothing" : seen);
    }
}

TEST(Dictcheck, CommandExitsWithOneOnAProblemAndZeroWhenClean) {
    const testing::ScratchFolder folder;
    auto small = testing::buildSmall(testing::portugueseEntries());
    Bytes table;
    for (int slot = 1; slot < 256; ++slot) {
        const char* text = reinterpret_cast<const char*>(small.image.table.slots[slot]);
        table.insert(table.end(), text, text + std::strlen(text));
        table.push_back('\n');
    }
    writeFileBytes(folder / "poreng.sbs", table);
    writeFileBytes(folder / "poreng.ndx", small.image.index);
    writeFileBytes(folder / "poreng.sfx", small.image.tails);
    writeFileBytes(folder / "poreng.rec", small.image.records);
    // The table is named in full, the other three files by their common stem.
    const std::vector<std::string> args = {(folder / "poreng.sbs").string(), (folder / "poreng").string()};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runDictcheck(args), 0);
    // Only the record file is damaged and written again; the second run reads the other files as
    // they were.
    small.image.records.pop_back();
    writeFileBytes(folder / "poreng.rec", small.image.records);
    EXPECT_EQ(runDictcheck(args), 1);
    // Holds the output of both runs: "0 problems" comes from the first, the missing "*" from the
    // second.
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("0 problems"), std::string::npos) << output;
    EXPECT_NE(output.find("without its \"*\""), std::string::npos) << output;
}

}  // namespace
}  // namespace lexavo::tools
