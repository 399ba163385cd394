// The writers of the dictionary through the virtual DOS: new, changed and
// deleted words on an index of more than 400 entries, and what a power cut
// after any one write, a failing write and a full disk leave behind. After
// each step the index is read back on the host and checked by dictcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dictionary/editing.h"
#include "dictionary/store.h"
#include "pc/dos/files.h"
#include "tests/dictionary/dictionary_builder.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/program.h"
#include "tools/codepage.h"
#include "tools/dictcheck.h"

namespace lexavo::dictionary {
namespace {

using lexavo::testing::bytesOf;
using lexavo::testing::VirtualPc;

// The state of the probe program, laid over the virtual machine's memory at ProbeDataOffset
// instead of the host's stack. inProgram fills it with zero bytes and runs no constructor, so a
// member added here must be usable as all zeros.
struct ProbeData {
    DictionaryPaths paths;
    DictionaryStore store;
    EditBuffers edit;
};
constexpr uint16_t ProbeDataOffset = 0x1000;

using Entry = std::string;   // the 11 bytes of an index entry

// Cuts the file into 11-byte strings so that entries compare as raw bytes, offsets included. A
// rest shorter than an entry is dropped: 25 bytes give two entries and the last 3 are ignored, so
// a test that cares about the exact length has to look at the file size as well.
std::vector<Entry> entriesOf(const std::string& index) {
    std::vector<Entry> entries;
    for (size_t at = 0; at + IndexEntryBytes <= index.size(); at += IndexEntryBytes)
        entries.push_back(index.substr(at, IndexEntryBytes));
    return entries;
}

// Folds a to z as the index order does, so "Casa" and "casa" are equal here. The result is a
// strict "less than", which std::lower_bound needs.
bool compareTexts(const std::string& a, const std::string& b) { return compareWords(bytesOf(a), bytesOf(b)) < 0; }

// Words in index order with `word` at the place the search gives it.
std::vector<std::string> withWord(std::vector<std::string> words, const std::string& word) {
    // lower_bound gives the first place that is not below the word, so a new word goes in front of
    // the ones with the same key: "casa" lands before a "Casa" already there.
    words.insert(std::lower_bound(words.begin(), words.end(), word, compareTexts), word);
    return words;
}

// Each test runs a writer inside the virtual machine through inProgram and then judges the files
// on the host, from the folder that serves as drive C:. SetUp keeps the bytes of the three
// dictionary files, which are both the starting point that restoreFiles brings back and the
// measure for "nothing changed".
struct EditingTest : ::testing::Test {
    // Large enough for the fixed positions in the tests, such as 430, and for places more than 400
    // entries above the end, so that a move needs more than two blocks of 200.
    static constexpr size_t WordCount = 450;

    std::unique_ptr<VirtualPc> pc;
    SubstitutionTable table{};
    lexavo::testing::BuiltDictionary built;
    std::string originalIndex, originalTails, originalRecords;
    const tools::CodePage codePage{860};

    // The order matters: the words are encoded with the table, and the dictionary is built in the
    // drive folder of the machine, so both must exist before buildDictionary. The copies are taken
    // last, before any writer has run.
    void SetUp() override {
        loadSubstitutionTable(table, bytesOf(lexavo::testing::testSubstitutionFile()));
        freshMachine();
        built = lexavo::testing::buildDictionary(table, lexavo::testing::testWords(WordCount),
                                                 pc->driveC() / "dict" / "poreng");
        originalIndex = pc->readFile("dict/poreng.ndx");
        originalTails = pc->readFile("dict/poreng.sfx");
        originalRecords = pc->readFile("dict/poreng.rec");
    }

    // A new machine on the same drive C: folder name, with the table.
    void freshMachine() {
        // The old machine is destroyed before the new one is made, since both use the folder named
        // after the test. Only the table is written here; the index, tails and records must be put
        // in place by the caller.
        pc.reset();
        pc = std::make_unique<VirtualPc>(lexavo::testing::currentTestName());
        pc->writeFile("dict/poreng.sbs", lexavo::testing::testSubstitutionFile());
    }
    // The fault settings belong to the current machine, so they are fetched anew on each use: a
    // reference kept across freshMachine would dangle.
    pc::WriteFaults& faults() { return pc->machine().dos.files().writeFaults(); }
    void restoreFiles() {
        pc->writeFile("dict/poreng.ndx", originalIndex);
        pc->writeFile("dict/poreng.sfx", originalTails);
        pc->writeFile("dict/poreng.rec", originalRecords);
    }

    // Runs body in a program that has loaded the table and opened the
    // dictionary; false when the machine powered off on the way.
    bool inProgram(const std::function<void(textmode::Cpu&, ProbeData&)>& body) {
        // The body runs only when c:\probe.com is started below, which happens before inProgram
        // returns, so capturing by reference is sound. Table, open, body, close is the order for
        // every test; faults set in the body therefore do not touch the loading and opening.
        pc->program("probe", "probe.com", [&](textmode::Cpu& cpu) {
            ProbeData& data = textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
            std::memset(static_cast<void*>(&data), 0, sizeof data);
            lexavo::testing::setDictionaryPaths(data.paths, "c:\\dict");
            loadSubstitutionTable(cpu, data.paths, data.store);
            openDictionary(cpu, data.paths, data.store);
            body(cpu, data);
            closeDictionary(cpu, data.store);
        });
        // ASSERT_EQ needs a function returning void, which the inner lambda is and inProgram is
        // not. A failed start leaves only that lambda, so callers begin their results at 99 to
        // tell a body that never ran from one that reported success.
        return pc->machine().runUntilPowerOff([&] {
            const pc::ProcessResult result = pc->run("c:\\probe.com");
            ASSERT_EQ(result.loadError, pc::DosError::None);
        });
    }

    tools::DictionaryImage image() const {
        return tools::loadDictionary(pc->driveC() / "dict" / "poreng.sbs", pc->driveC() / "dict" / "poreng");
    }
    std::vector<std::string> problems() const {
        std::vector<std::string> texts;
        // Each finding becomes one text, so comparing the list with an empty one prints what
        // dictcheck found when the test fails.
        for (const auto& p : tools::checkDictionary(image(), codePage)) texts.push_back(p.where + ": " + p.what);
        return texts;
    }
    // The decoded words of the index, the end marker left out.
    std::vector<std::string> words() const {
        const tools::DictionaryImage i = image();
        std::vector<std::string> out;
        // Written as p + 1 < count because the count is unsigned: for an empty index, count - 1
        // would wrap round to a huge number, while this form does not enter the loop.
        for (uint32_t p = 0; p + 1 < i.entryCount(); ++p) out.push_back(i.word(p));
        return out;
    }
    // Three views of the same files: dictcheck's rules, the decoded words in their exact order,
    // and the raw bytes of the last entry. The last is needed because words() skips the final
    // entry whatever it holds, so a damaged end marker would not show there.
    void expectClean(const std::vector<std::string>& expectedWords, const std::string& step) {
        EXPECT_EQ(problems(), std::vector<std::string>{}) << step;
        EXPECT_EQ(words(), expectedWords) << step;
        const auto entries = entriesOf(pc->readFile("dict/poreng.ndx"));
        ASSERT_FALSE(entries.empty());
        const IndexEntry marker = endMarker();
        EXPECT_EQ(entries.back(), std::string(reinterpret_cast<const char*>(&marker), IndexEntryBytes)) << step;
    }

    // The field is cleared first so that a short text leaves nothing of a longer one behind it,
    // and the copy stops one byte early so that a closing 0 always remains.
    static void setField(ProbeData& d, const std::string& text) {
        std::memset(d.edit.fieldText, 0, sizeof d.edit.fieldText);
        std::memcpy(d.edit.fieldText, text.data(), std::min(text.size(), sizeof d.edit.fieldText - 1));
    }
    // A new word as the adding dialogue enters it, with the empty record.
    static int16_t addWord(textmode::Cpu& cpu, ProbeData& d, const std::string& word) {
        std::memset(&d.edit.entryBuffer, 0, sizeof d.edit.entryBuffer);
        // The span has one byte more than the longest word for the closing 0; encodeText cuts
        // longer input to fit.
        encodeText(d.store.table, bytesOf(word), std::span<uint8_t>(d.edit.wordCodes, MaxWordCodes + 1));
        // The word is stored before the index is searched. If that is refused, for instance with
        // FilesFull, the function returns here and insertNewEntry is never reached.
        if (int16_t r = writeWordOfEntry(cpu, d.paths, d.store, d.edit); r != EditDone) return r;
        uint16_t found = 0;
        // findWord gets a bare pointer without a length, so the word is passed with its own 0 at
        // the end. The temporary string lives until the whole call is over.
        const int32_t position =
            findWord(cpu, d.store, entryCount(cpu, d.store), bytesOf(word + std::string(1, '\0')).data(), found);
        return insertNewEntry(cpu, d.paths, d.store, d.edit, position);
    }
    static int16_t changeWord(textmode::Cpu& cpu, ProbeData& d, int32_t position, const std::string& text) {
        setField(d, text);
        return changeEntryWord(cpu, d.paths, d.store, d.edit, position);
    }
};

// ---- the writers on more than 400 entries ------------------------------------

TEST_F(EditingTest, InsertEntryMovesBlocksOf200ToEveryPlace) {
    const std::vector<Entry> before = entriesOf(originalIndex);
    const int32_t count = int32_t(before.size());
    ASSERT_GT(count, 400);
    // Five head codes and six zero bytes. The length is given because a plain C string would end
    // at the first zero and lose the rest of the entry.
    const Entry moving("\x01\x02\x03\x04\x05" "\0\0\0" "\0\0\0", IndexEntryBytes);
    // to: the start, inside the first block, exactly 200 and 400 entries
    // below the entry that moves, one more and one fewer, just before it.
    for (int32_t to : {0, 1, count - 400, count - 401, count - 399, count - 200, count - 201, count - 199, count - 1,
                       count}) {
        restoreFiles();
        // The entry to move is put behind the end marker, at position count, and insertEntry
        // carries it up to the target. With count at 451, target 51 shifts 400 entries, two full
        // blocks; target 50 shifts 401 and leaves one over; target count shifts none.
        pc->writeFile("dict/poreng.ndx", originalIndex + moving);
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = insertEntry(cpu, d.store, d.edit, count, to); });
        EXPECT_EQ(result, EditDone) << "to " << to;
        std::vector<Entry> expected = before;
        expected.insert(expected.begin() + to, moving);
        EXPECT_EQ(entriesOf(pc->readFile("dict/poreng.ndx")), expected) << "to " << to;
    }
}

TEST_F(EditingTest, NewWordsGoBeforeBetweenAndAfterTheEntries) {
    std::vector<std::string> expected = built.words;
    // Before every entry, among them, just before the 200 and 400 last, with
    // a tail and without, and after every entry but before the end marker.
    const std::vector<std::string> newWords = {"-aa", "casinhola", expected[expected.size() - 200] + "a",
                                               expected[expected.size() - 400] + "a", "ab", "zzzzzzzzzzzzz"};
    // The files are not restored between the words, so each one goes into an index that already
    // holds the earlier ones, and the expected list grows along with it.
    for (const std::string& word : newWords) {
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = addWord(cpu, d, word); });
        EXPECT_EQ(result, EditDone) << word;
        expected = withWord(expected, word);
        expectClean(expected, "after adding " + word);
    }
    EXPECT_EQ(pc->readFile("dict/poreng.rec"), originalRecords) << "the records are the adding dialogue's business";
}

TEST_F(EditingTest, AWordWhoseLastCodeIs32IsStoredWhole) {
    // Code 32 stands for a letter of its own in this table: a word ending in
    // it keeps it, though a trailing code 32 looks like padding.
    const std::string slot32 = reinterpret_cast<const char*>(table.slots[32]);
    ASSERT_FALSE(slot32.empty());
    for (const std::string& word : {"ga" + slot32, "abcdefga" + slot32}) {
        uint8_t codes[CodeBufferBytes];
        // Guards the test itself: encodeText returns the count without the closing 0, so count - 1
        // is the last code. If another slot took the letter together with the one before it, the
        // word would not end in 32 and the test would prove nothing.
        ASSERT_EQ(codes[encodeText(table, bytesOf(word), codes) - 1], 32) << word;
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = addWord(cpu, d, word); });
        ASSERT_EQ(result, EditDone);
        const auto all = words();
        EXPECT_NE(std::find(all.begin(), all.end(), word), all.end()) << word << " was stored cut";
        EXPECT_EQ(problems(), std::vector<std::string>{});
    }
}

TEST_F(EditingTest, ChangedWordsMoveLaterEarlierOrStay) {
    std::vector<std::string> expected = built.words;
    struct Change {
        int32_t position;
        std::string text;
        const char* what;
    };
    // The position of the last real word; the end marker stands one further.
    const int32_t last = int32_t(expected.size()) - 1;
    // A word whose key differs from the one above it, so the search places
    // a copy of it exactly there.
    auto firstOfItsKey = [&](size_t from) {
        while (compareWords(bytesOf(expected[from - 1]), bytesOf(expected[from])) == 0) ++from;
        return from;
    };
    // The walk looks at the word before, so it must start at 1 or higher. If words 299 and 300 had
    // the same key, 301 would be tried next.
    const size_t later = firstOfItsKey(300);
    // Only a to z are changed, the same letters that the index order folds, so the new text keeps
    // the key of the old one and the entry has to stay among its equals.
    std::string capitals = expected[50];
    for (char& c : capitals)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // The texts are taken from the list as it is now, but the changes run one after another on the
    // same files, so each position counts in the list left by the changes before it.
    const std::vector<Change> changes = {
        {int32_t(later) - 200, expected[later], "to exactly 200 entries later"},
        {10, expected[300] + "x", "later"},
        {400, "-a", "earlier, to the very start"},
        {50, capitals, "in its capitals only"},
        {last, "zzzzzzzzzzzzzzzzz", "at the end, after every other"},
        {0, expected[420], "from the start to near the end"},
        {300, expected[100], "200 entries earlier"},
    };
    for (const Change& change : changes) {
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = changeWord(cpu, d, change.position, change.text); });
        EXPECT_EQ(result, EditDone) << change.what;
        std::vector<std::string> rest = expected;
        // The old word is taken out before the place of the new one is sought; otherwise a change
        // of capitals would be placed against its own old form.
        rest.erase(rest.begin() + change.position);
        expected = withWord(rest, change.text);
        expectClean(expected, std::string("after changing a word ") + change.what);
    }
}

TEST_F(EditingTest, AChangeKeepsTheRecordAndRefusesTheEmptyWordAndTheEndMarker) {
    const tools::DictionaryImage before = image();
    const int32_t count = int32_t(before.entryCount());
    const auto translationsOf5 = before.translations(5);
    int16_t empty = 99, blanks = 99, marker = 99, beyond = 99, moved = 99;
    // All five calls share one program, so the last one also shows that the four refusals left
    // entry 5 in working order. Four blanks count as an empty word.
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        empty = changeWord(cpu, d, 5, "");
        blanks = changeWord(cpu, d, 5, "    ");
        marker = changeWord(cpu, d, count - 1, "abc");
        beyond = changeWord(cpu, d, count + 3, "abc");
        moved = changeWord(cpu, d, 5, "zzzzzzzz");
    });
    EXPECT_EQ(empty, NoSuchEntry);
    EXPECT_EQ(blanks, NoSuchEntry);
    EXPECT_EQ(marker, NoSuchEntry);
    EXPECT_EQ(beyond, NoSuchEntry);
    EXPECT_EQ(moved, EditDone);
    const tools::DictionaryImage after = image();
    // A change must replace the entry: one entry more would mean that the old or a spare copy was
    // left behind.
    ASSERT_EQ(after.entryCount(), uint32_t(count));
    const auto moved5 = tools::findWord(after, "zzzzzzzz");
    ASSERT_TRUE(moved5.found);
    EXPECT_EQ(after.translations(moved5.position), translationsOf5);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// A word changed into one that is already an entry: with the same record
// the two would be one entry twice (for a short word, the same 11 bytes),
// so the changed one goes; with a record of its own it stands beside it.
TEST_F(EditingTest, AWordChangedIntoAnEntryWithTheSameRecordStandsOnce) {
    struct Case {
        std::string from, into;
        std::string recordOf;   // the word whose record `from` is given first; empty: its own
    };
    const std::vector<Case> cases = {
        {"casas", "casa", "casa"},                            // five codes or fewer: the same 11 bytes
        {"informaidade", "informaamente", "informaamente"},   // with a tail
        {"casas", "casa", ""},                                // records of their own
        {"cadeiras", "CADEIRA", "cadeira"},                   // the same record, but another word
    };
    for (const Case& c : cases) {
        const std::string what = c.from + " into " + c.into + " with the record of " + (c.recordOf.empty() ? c.from : c.recordOf);
        restoreFiles();
        std::vector<std::string> expected = built.words;
        auto at = [&](const std::string& word) { return size_t(std::find(expected.begin(), expected.end(), word) - expected.begin()); };
        const size_t fromAt = at(c.from), intoAt = at(c.into);
        ASSERT_LT(fromAt, expected.size()) << what;
        ASSERT_LT(intoAt, expected.size()) << what;
        if (!c.recordOf.empty()) {
            std::string index = originalIndex;
            index.replace(fromAt * IndexEntryBytes + 8, 3, index.substr(at(c.recordOf) * IndexEntryBytes + 8, 3));
            pc->writeFile("dict/poreng.ndx", index);
        }
        const auto translations = image().translations(uint32_t(intoAt));
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = changeWord(cpu, d, int32_t(fromAt), c.into); });
        EXPECT_EQ(result, EditDone) << what;
        expected.erase(expected.begin() + long(fromAt));
        if (c.recordOf != c.into) expected = withWord(expected, c.into);
        expectClean(expected, what);
        if (c.recordOf != c.into) continue;
        const tools::DictionaryImage after = image();
        const auto found = tools::findWord(after, c.into);
        ASSERT_TRUE(found.found) << what;
        EXPECT_EQ(after.translations(found.position), translations) << what;
    }
}

TEST_F(EditingTest, DeletingTheFirstAndEntriesWith200And400AfterThem) {
    std::vector<std::string> expected = built.words;
    for (const char* which : {"first", "200 to the end", "400 to the end", "201 to the end", "just before the marker"}) {
        // One more than the words, for the end marker. The distances count the deleted entry
        // itself: with count at 450, position 250 has 199 entries after it, and position 249 has
        // exactly 200.
        const int32_t count = int32_t(expected.size()) + 1;
        const std::string w = which;
        const int32_t position = w == "first"            ? 0
                                 : w == "200 to the end" ? count - 200
                                 : w == "400 to the end" ? count - 400
                                 : w == "201 to the end" ? count - 201
                                                         : count - 2;
        int16_t result = 99;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) { result = deleteEntry(cpu, d.paths, d.store, d.edit, position); });
        EXPECT_EQ(result, EditDone) << which;
        expected.erase(expected.begin() + position);
        expectClean(expected, std::string("after deleting the entry ") + which);
        // The file itself must become shorter by one entry; count was taken before the deletion.
        EXPECT_EQ(pc->readFile("dict/poreng.ndx").size(), size_t(count - 1) * IndexEntryBytes);
    }
    int16_t marker = 99;
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        marker = deleteEntry(cpu, d.paths, d.store, d.edit, entryCount(cpu, d.store) - 1);
    });
    EXPECT_EQ(marker, NoSuchEntry) << "the end marker stays";
    expectClean(expected, "after trying to delete the end marker");
}

// ---- a power cut after each write, failing writes, a full disk -----------------

struct Operation {
    const char* name;
    std::function<int16_t(textmode::Cpu&, ProbeData&)> run;
    std::set<int32_t> leaving;   // original positions whose entries the operation removes or replaces
};

// The operations that the fault tests repeat. The lambdas hold their own copy of the words, so
// they stay valid after the argument is gone. The texts set the distance of the move: from 20 to
// the word at 320, and from 430 to the word at 180.
std::vector<Operation> operations(const std::vector<std::string>& words) {
    return {
        {"adding a word with a tail near the start",
         [](textmode::Cpu& cpu, ProbeData& d) { return EditingTest::addWord(cpu, d, "cas-extraordinario"); },
         {}},
        {"changing a word to one 300 entries later",
         [w = words](textmode::Cpu& cpu, ProbeData& d) { return EditingTest::changeWord(cpu, d, 20, w[320] + "ab"); },
         {20}},
        {"changing a word to one 250 entries earlier",
         [w = words](textmode::Cpu& cpu, ProbeData& d) { return EditingTest::changeWord(cpu, d, 430, w[180]); },
         {430}},
        {"deleting a word with 440 entries after it",
         [](textmode::Cpu& cpu, ProbeData& d) { return deleteEntry(cpu, d.paths, d.store, d.edit, 10); },
         {10}},
    };
}

// Every entry of the original index but those the operation takes away is
// still in the index (once or more).
void expectNoEntryLost(const std::vector<Entry>& before, const std::set<int32_t>& leaving,
                       const std::vector<Entry>& after, const std::string& step) {
    // Entries are looked up by all their bytes, so one whose offsets were altered counts as lost.
    // Extra copies pass here, because an interrupted move may leave an entry twice; reporting
    // those is dictcheck's part.
    const std::multiset<Entry> present(after.begin(), after.end());
    for (int32_t p = 0; p < int32_t(before.size()); ++p)
        if (!leaving.count(p)) {
            EXPECT_TRUE(present.count(before[size_t(p)])) << step << ": entry " << p << " lost";
        }
}

TEST_F(EditingTest, APowerCutAfterAnyWriteLosesNoEntry) {
    const std::vector<Entry> before = entriesOf(originalIndex);
    for (const Operation& op : operations(built.words)) {
        freshMachine();
        restoreFiles();
        int16_t result = 99;
        ASSERT_TRUE(inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
            // The count starts after the dictionary has been opened, and the cut below is set at
            // the same point, so write n means the same write in both runs.
            faults().clear();
            result = op.run(cpu, d);
        }));
        ASSERT_EQ(result, EditDone) << op.name;
        const uint32_t writes = faults().writesSeen();
        const std::string finalIndex = pc->readFile("dict/poreng.ndx");
        // Keeps the loop below from passing with little or nothing to try.
        ASSERT_GE(writes, 4u) << op.name;
        for (uint32_t n = 1; n <= writes; ++n) {
            // The round before ended with the power off, so each cut gets a new machine and the
            // original files.
            freshMachine();
            restoreFiles();
            const bool ranThrough = inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
                faults().cutPowerAfter(n);
                op.run(cpu, d);
            });
            const std::string step = std::string(op.name) + ", power cut after write " + std::to_string(n);
            // This holds for the last write too: the power goes right after it, before the program
            // can finish.
            EXPECT_FALSE(ranThrough) << step;
            const std::string index = pc->readFile("dict/poreng.ndx");
            expectNoEntryLost(before, op.leaving, entriesOf(index), step);
            // The old and the finished index are both acceptable. Anything between them is a
            // half-done move, which loses nothing but must be visible to dictcheck so that the
            // user can learn of it.
            if (index != originalIndex && index != finalIndex) {
                EXPECT_NE(problems(), std::vector<std::string>{}) << step << ": dictcheck names nothing";
            }
            if (n == writes) {
                EXPECT_EQ(index, finalIndex) << step;
            }
        }
    }
}

// Unlike a power cut, a failed write leaves the program running, so the writer can undo what it
// has done. A first run counts the writes, then each one is made to fail in turn.
TEST_F(EditingTest, AFailingWriteIsUndoneAndReported) {
    const std::vector<Entry> before = entriesOf(originalIndex);
    for (const Operation& op : operations(built.words)) {
        restoreFiles();
        uint32_t writes = 0;
        inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
            faults().clear();
            op.run(cpu, d);
            writes = faults().writesSeen();
        });
        for (uint32_t n = 1; n <= writes; ++n) {
            restoreFiles();
            int16_t result = 99;
            inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
                faults().failWrite(n, pc::DosError::AccessDenied);
                result = op.run(cpu, d);
                // Cleared inside the body so that closing the dictionary afterwards runs without
                // faults.
                faults().clear();
            });
            const std::string step = std::string(op.name) + ", write " + std::to_string(n) + " failing";
            EXPECT_EQ(result, WriteFailed) << step;
            const std::string index = pc->readFile("dict/poreng.ndx");
            // Before the last write, even the entry being changed or deleted must still be there.
            // Once only the last write fails, its old form may be gone.
            expectNoEntryLost(before, n == writes ? op.leaving : std::set<int32_t>{}, entriesOf(index), step);
            // Only the last write of a change, the cut of its spare copy,
            // comes after the change is complete: it leaves that copy.
            if (index != originalIndex) {
                EXPECT_EQ(n, writes) << step << ": the index was not put back";
                EXPECT_NE(problems(), std::vector<std::string>{}) << step;
            }
        }
    }
}

TEST_F(EditingTest, AFullDiskChangesNoEntry) {
    for (const Operation& op : operations(built.words)) {
        if (std::string(op.name).starts_with("deleting")) continue;   // a deletion only frees space
        // Each amount is below the 11 bytes of an index entry, so the index cannot grow by even
        // one entry, although 5 or 10 bytes could still take a short tail.
        for (uint32_t free : {0u, 5u, 10u}) {
            restoreFiles();
            int16_t result = 99;
            inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
                faults().limitFreeSpace(2, free);
                result = op.run(cpu, d);
                faults().clear();
            });
            const std::string step = std::string(op.name) + ", " + std::to_string(free) + " bytes free";
            EXPECT_EQ(result, WriteFailed) << step;
            // Only the index is compared byte for byte; the tails file is left to dictcheck.
            EXPECT_EQ(pc->readFile("dict/poreng.ndx"), originalIndex) << step;
            EXPECT_EQ(problems(), std::vector<std::string>{}) << step;
        }
    }
}

TEST_F(EditingTest, TailsPastThe24BitOffsetsAreRefused) {
    std::string tails = originalTails;
    // Offsets run from 0 to MaxFileOffset, so a full file holds MaxFileOffset + 1 bytes, and this
    // one stops 5 short of that.
    tails.resize(MaxFileOffset + 1 - 5, 'x');   // room for a tail of four codes and its 0 byte, no more
    pc->writeFile("dict/poreng.sfx", tails);
    int16_t longer = 99, fits = 99;
    // The longer word goes first. Had its refusal used up any of the 5 free bytes, the second
    // word, with five codes in the head and four in the tail, would no longer fit.
    inProgram([&](textmode::Cpu& cpu, ProbeData& d) {
        longer = addWord(cpu, d, "abcfgijklm");   // five codes of tail and the 0 byte: one too many
        fits = addWord(cpu, d, "abcfgijkl");
    });
    EXPECT_EQ(longer, FilesFull);
    EXPECT_EQ(fits, EditDone);
    // The file is now exactly full, so the limit itself is usable and not merely the sizes below
    // it.
    EXPECT_EQ(pc->readFile("dict/poreng.sfx").size(), size_t(MaxFileOffset + 1));
    EXPECT_EQ(words(), withWord(built.words, "abcfgijkl"));
}

}  // namespace
}  // namespace lexavo::dictionary
