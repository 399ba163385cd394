// The hotkey file: the bytes the writer makes, and what the reader makes of
// them inside the virtual PC.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/hotkey_writer.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/program.h"

namespace lexavo::installer {
namespace {

using lexavo::testing::VirtualPc;

// Checks the hotkey file from both ends: first the record formatting in plain memory, then whole
// files written and read by small programs inside the virtual PC. A file is four records of 39
// bytes, each made of two 4-byte number fields and a 31-byte description. The length is passed
// explicitly here because the fields hold zero bytes, which would end a C string early.
std::string bytesOf(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
std::string field(const uint8_t (&f)[NumberFieldBytes]) { return bytesOf(f, NumberFieldBytes); }

std::string defaultFile() {
    std::string file;
    for (uint16_t i = 0; i < HotkeyCount; ++i) {
        const HotkeyRecord r = defaultHotkeyRecord(i);
        file += bytesOf(&r, sizeof r);
    }
    return file;
}

TEST(HotkeyRecordFormat, NumbersAreDigitsFollowedByZeroBytes) {
    struct Case {
        uint16_t value;
        std::string bytes;
    };
    // The explicit length 4 keeps the zero bytes in the expected strings. 9999 fills the field and
    // leaves no room for a zero.
    const Case cases[] = {{0, std::string("0\0\0\0", 4)}, {6, std::string("6\0\0\0", 4)},
                          {12, std::string("12\0\0", 4)}, {46, std::string("46\0\0", 4)},
                          {9999, "9999"}};
    for (const Case& c : cases) {
        uint8_t f[NumberFieldBytes];
        ASSERT_EQ(formatNumberField(c.value, f), 1) << c.value;
        EXPECT_EQ(field(f), c.bytes) << c.value;
        // The extra byte gives the parser a terminator even for 9999, whose field has none of its
        // own.
        uint8_t terminated[NumberFieldBytes + 1] = {};
        std::memcpy(terminated, f, NumberFieldBytes);
        EXPECT_EQ(parseNumberField(terminated), c.value) << "read back";
    }
    uint8_t f[NumberFieldBytes] = {1, 2, 3, 4};
    EXPECT_EQ(formatNumberField(10000, f), 0) << "five digits do not fit the field";
}

TEST(HotkeyRecordFormat, TheDefaultsArePaddedWithSpaces) {
    const std::string file = defaultFile();
    ASSERT_EQ(file.size(), 156u);
    // Each pair of number fields is written as two literals, since a digit directly after \0 would
    // be read as part of the octal escape. The length 8 then keeps the zeros.
    const std::string expected = std::string("6\0\0\0" "0\0\0\0", 8) + "Control + Left Shift.          " +
                                 std::string("9\0\0\0" "0\0\0\0", 8) + "Alt + Right Shift.             " +
                                 std::string("12\0\0" "18\0\0", 8) + "Control + Alt + E.             " +
                                 std::string("8\0\0\0" "46\0\0", 8) + "Alt + C.                       ";
    EXPECT_EQ(file, expected);
}

TEST(HotkeyRecordFormat, DialogueRecordsArePaddedWithZeroBytes) {
    HotkeyRecord r;
    // Control is 4 and RightShift 1, hence the "5". The description has 26 characters, so five
    // zero bytes fill it up to 31.
    ASSERT_EQ(formatHotkeyRecord(r, Control | RightShift, 30, "Control + Right Shift + A.", DescriptionFill::Zeros), 1);
    EXPECT_EQ(bytesOf(&r, sizeof r), std::string("5\0\0\0" "30\0\0", 8) + "Control + Right Shift + A." +
                                         std::string(5, '\0'));
    // A longer text is cut to the field. Whoever reads a description must therefore stop at 31
    // bytes and not count on a terminator.
    const std::string full(40, 'k');
    formatHotkeyRecord(r, 1, 2, full.c_str(), DescriptionFill::Zeros);
    EXPECT_EQ(bytesOf(r.description, DescriptionBytes), std::string(31, 'k')) << "31 characters and no terminator";
}

TEST(HotkeyRecordFormat, NumbersReadAsADecimalConversionReadsThem) {
    struct Case {
        std::string text;
        uint16_t value;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "4x" is 4 and "x4" is 0. 65536, one more than 16 bits hold, comes out as 0.
    const Case cases[] = {{"12", 12}, {"0", 0}, {"  7", 7}, {"4x", 4}, {"", 0}, {"x4", 0}, {"65536", 0}};
    for (const Case& c : cases) EXPECT_EQ(parseNumberField(reinterpret_cast<const uint8_t*>(c.text.c_str())), c.value)
        << '"' << c.text << '"';
}

// Working memory of the small programs, laid over their data area at ProbeDataOffset. The reader
// program uses the path, hotkeys and buffers, the writer program the path and the records.
struct ProbeData {
    uint8_t path[40];
    Hotkeys hotkeys;
    HotkeyReadBuffers buffers;
    textmode::ConsoleStaging console;
    HotkeyRecord records[HotkeyCount];
};
constexpr uint16_t ProbeDataOffset = 0x1000;

// Each test gets its own virtual PC, named after the test. The hotkeys are copied into read while
// the program runs, so that a test can check them after it has ended.
struct HotkeyFileTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    Hotkeys read{};

    // Reads c:\poreng.kys as kelva's start-up does; returns the exit code.
    uint8_t readFile() {
        pc.program("reader", "reader.com", [this](textmode::Cpu& cpu) {
            ProbeData& d = textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
            // Clearing must come before the path is stored, as it covers the whole structure. It
            // also means that a value found in the hotkeys later was put there by the reader.
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            std::strcpy(reinterpret_cast<char*>(d.path), "c:\\poreng.kys");
            readHotkeyFile(cpu, d.path, d.hotkeys, d.buffers, d.console);
            read = d.hotkeys;
        });
        // The program itself sets no exit code, so a 1 here comes from readHotkeyFile.
        return pc.run("c:\\reader.com").code;
    }
};

TEST_F(HotkeyFileTest, TheWriterMakesTheFileTheReaderPrints) {
    // Exactly 31 characters: the description fills its field without a terminator, and the reader
    // must still print it without running into the next record.
    const std::string dialogue(31, 'D');
    pc.program("writer", "writer.com", [&](textmode::Cpu& cpu) {
        ProbeData& d = textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
        std::strcpy(reinterpret_cast<char*>(d.path), "c:\\poreng.kys");
        // The records mix both kinds of padding. A description padded with spaces is printed with
        // them, while one padded with zero bytes ends at the first zero.
        d.records[0] = defaultHotkeyRecord(0);
        formatHotkeyRecord(d.records[1], 12, 0, "Control + Alt.", DescriptionFill::Zeros);
        formatHotkeyRecord(d.records[2], Alt | LeftShift, 18, dialogue.c_str(), DescriptionFill::Zeros);
        d.records[3] = defaultHotkeyRecord(3);
        const int16_t handle = textmode::createFile(cpu, d.path);
        EXPECT_EQ(writeHotkeyRecords(cpu, handle, d.records), 1);
        // Closed before the program ends, so that the file is complete when the reader program
        // opens it.
        textmode::closeFile(cpu, handle);
    });
    ASSERT_EQ(pc.run("c:\\writer.com").code, 0);
    ASSERT_EQ(pc.readFile("poreng.kys").size(), 156u);

    EXPECT_EQ(readFile(), 0);
    EXPECT_EQ(pc.standardOutput, " To activate please press Control + Left Shift.          \r\n\r\n"
                                 " To change setup please press Control + Alt.\r\n\r\n"
                                 " To remove from memory please press " + dialogue + "\r\n\r\n"
                                 " To change an accent please press Alt + C.                       \r\n\r\n");
    // The masks are sums of RightShift 1, LeftShift 2, Control 4 and Alt 8: 6 is Control + Left
    // Shift, 12 is Control + Alt, and 10 is Alt + Left Shift.
    EXPECT_EQ(read.wordTranslationHotkey.shiftMask, 6);
    EXPECT_EQ(read.wordTranslationHotkey.scanCode, 0);
    EXPECT_EQ(read.setupHotkey.shiftMask, 12);
    EXPECT_EQ(read.removeHotkey.shiftMask, 10);
    EXPECT_EQ(read.removeHotkey.scanCode, 18);
    EXPECT_EQ(read.accentHotkey.shiftMask, 8);
    EXPECT_EQ(read.accentHotkey.scanCode, 46);
    // No record holds this key; the reader sets it whatever the file says.
    EXPECT_EQ(read.spellCheckKey, 57);
}

TEST_F(HotkeyFileTest, AMissingFileEndsTheProgram) {
    EXPECT_EQ(readFile(), 1);
    EXPECT_EQ(pc.standardOutput, "\r\n\r\nError: hotkey file is missing!\r\n\r\n");
}

// A record whose mask holds no shift key would fire on any key (with scan
// code 0 on every key): the file is refused as a missing one is, before
// the record's line is printed.
TEST_F(HotkeyFileTest, AFileThatNamesNoUsableKeyEndsTheProgram) {
    HotkeyRecord records[HotkeyCount];
    for (uint16_t i = 0; i < HotkeyCount; ++i) records[i] = defaultHotkeyRecord(i);
    const std::string defaults = bytesOf(records, sizeof records);
    HotkeyRecord bare;
    formatHotkeyRecord(bare, 0, 18, "E.", DescriptionFill::Zeros);
    // Mask 16 lies above the four shift bits, so it is not zero and yet names no shift key.
    HotkeyRecord lockOnly;
    formatHotkeyRecord(lockOnly, 16, 0, "Scroll Lock.", DescriptionFill::Zeros);
    const std::string firstLine = " To activate please press Control + Left Shift.          \r\n\r\n";
    const std::string refused = "\r\n\r\nError: hotkey file names no usable key! Run install to define the hotkeys.\r\n\r\n";
    const struct {
        const char* what;
        std::string file;
        std::string output;
    } cases[] = {
        {"zero bytes", std::string(HotkeyFileBytes, '\0'), refused},
        {"FFh bytes", std::string(HotkeyFileBytes, '\xFF'), refused},
        {"a second record of a bare E", defaults.substr(0, 39) + bytesOf(&bare, 39) + defaults.substr(78), firstLine + refused},
        {"a second record of a lock state only", defaults.substr(0, 39) + bytesOf(&lockOnly, 39) + defaults.substr(78),
         firstLine + refused},
    };
    for (const auto& c : cases) {
        // Output accumulates over the runs of one virtual PC, so each case starts from an empty
        // string.
        pc.standardOutput.clear();
        pc.writeFile("poreng.kys", c.file);
        EXPECT_EQ(readFile(), 1) << c.what;
        EXPECT_EQ(pc.standardOutput, c.output) << c.what;
    }
}

TEST_F(HotkeyFileTest, RecordsMissingFromAShortFileTakeTheDefaults) {
    // Custom masks 1 to 4 each hold a shift key, so none is refused, and they differ from the
    // default at the same place, so a mix-up would show.
    HotkeyRecord custom[HotkeyCount];
    for (uint16_t i = 0; i < HotkeyCount; ++i)
        formatHotkeyRecord(custom[i], uint16_t(i + 1), uint16_t(30 + i), "Custom.", DescriptionFill::Zeros);
    const std::string full = bytesOf(custom, sizeof custom);
    struct Case {
        size_t length;
        uint16_t customRecords;   // records read whole
    };
    // A record counts only when all its 39 bytes are there: 50 bytes give one record, and 155 give
    // three, the last being one byte short. An empty file is not a missing one and yields four
    // defaults with exit code 0.
    const Case cases[] = {{0, 0}, {20, 0}, {39, 1}, {50, 1}, {117, 3}, {155, 3}, {156, 4}};
    const uint16_t defaultMasks[] = {6, 9, 12, 8};
    const uint16_t defaultScans[] = {0, 0, 18, 46};
    for (const Case& c : cases) {
        pc.writeFile("poreng.kys", full.substr(0, c.length));
        EXPECT_EQ(readFile(), 0) << c.length << " bytes";
        // Listed in the order of the records in the file, so that index i means the same record in
        // all the arrays.
        const HotkeySpec* slots[] = {&read.wordTranslationHotkey, &read.setupHotkey, &read.removeHotkey,
                                     &read.accentHotkey};
        for (uint16_t i = 0; i < HotkeyCount; ++i) {
            const bool isCustom = i < c.customRecords;
            EXPECT_EQ(slots[i]->shiftMask, isCustom ? i + 1 : defaultMasks[i]) << c.length << " bytes, record " << i + 1;
            EXPECT_EQ(slots[i]->scanCode, isCustom ? 30 + i : defaultScans[i]) << c.length << " bytes, record " << i + 1;
        }
        EXPECT_EQ(read.spellCheckKey, 57);
    }
}

}  // namespace
}  // namespace lexavo::installer
