// install in a headless virtual PC: the distribution disk in A:, an empty C:
// with its AUTOEXEC.BAT, the answers typed key by key, and afterwards the
// copied files, the start-up batch file, the hotkey file's bytes and the
// screens the dialogue showed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/installer/install_machine.h"

namespace lexavo::installer {
namespace {

using lexavo::testing::AltCKey;
using lexavo::testing::AltF1Key;
using lexavo::testing::F10Key;
using lexavo::testing::F1Key;
using lexavo::testing::InstallMachine;
using lexavo::testing::keyOf;
using lexavo::testing::keysOf;
using lexavo::testing::ShiftF1Key;

using Screen = std::vector<std::string>;

// Each row ends in a newline, so a search can span several rows and check the empty ones between
// them.
std::string shown(const Screen& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// The first screen on which text stands, or an empty one.
Screen firstScreenShowing(const std::vector<Screen>& screens, const std::string& text) {
    // A screen is taken whenever a key is awaited, so the first match shows the text before the
    // next key is answered. When nothing matches, the empty screen makes the comparison fail with
    // a readable difference.
    for (const Screen& s : screens)
        if (shown(s).find(text) != std::string::npos) return s;
    return {};
}

// Lets a test build its typing from strings and key words that have no character, such as function
// keys. It has to stay in this namespace, since the lookup by argument types would search only std
// for two standard vectors.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The line brings its own CR LF in front and closes with Ctrl-Z, the DOS end-of-text mark, with no
// line end before it.
constexpr char StartupLine[] = "\r\nc:\\kelva\\kelva c:\\kelva\x1A";

TEST(Install, CopiesTheDiskAndKeepsItsHotkeyFile) {
    InstallMachine pc;
    pc.makeDisk();
    // A wrong letter and a function key are refused; then A, no start-up
    // line, no own hotkeys, and the closing key.
    const auto result = pc.run(keysOf("x") + std::vector<uint16_t>{F1Key} + keysOf("annq"));
    // No result means that install wanted more keys than were given. The assertion has to stop the
    // test there, because the next line reads through result.
    ASSERT_TRUE(result) << "still waiting for a key\n" << shown(pc.typist->rows());
    EXPECT_EQ(result->code, InstallDone);

    // The copies are looked up without regard to case, since the host may have named them
    // differently, and then compared byte for byte with the disk.
    for (const char* name : {"KELVA.EXE", "INSTALL.EXE", "PORENG.NDX", "PORENG.REC", "MANUAL.DOC", "PORENG.KYS"}) {
        const auto copied = pc.find(pc.kelvaFolder(), name);
        ASSERT_TRUE(copied) << name << " is missing from c:\\kelva";
        EXPECT_EQ(pc.read(*copied), pc.read(*pc.find(pc.a, name))) << name;
    }
    EXPECT_EQ(pc.read(pc.c / "AUTOEXEC.BAT"), "@echo off\r\n") << "no means no start-up line";

    const std::vector<Screen>& screens = pc.typist->screens;
    // Six keys were typed, and one screen is taken before each. screens[i] therefore shows the
    // dialogue just before key i is answered: screens[2] holds both refusals and the third prompt,
    // but not yet the accepted A.
    ASSERT_EQ(screens.size(), 6u);
    EXPECT_EQ(screens[0], (Screen{"Installing Lexavo 3.0.", "The program and its dictionary are copied to c:\\kelva.",
                                  "", "In which disk drive is the disk labeled Lexavo? (A or B):"}));
    EXPECT_EQ(screens[2], (Screen{"Installing Lexavo 3.0.", "The program and its dictionary are copied to c:\\kelva.",
                                  "", "In which disk drive is the disk labeled Lexavo? (A or B):", "Error: please press A or B.",
                                  "", "In which disk drive is the disk labeled Lexavo? (A or B):", "Error: please press A or B.",
                                  "", "In which disk drive is the disk labeled Lexavo? (A or B):"}));
    // This screen is taken at the first question after copying, so it also holds what the copy
    // command printed. The lower-case a that was typed is shown as A.
    const std::string copying = shown(screens[3]);
    EXPECT_NE(copying.find("(A or B): A\nCreating directory c:\\kelva.\n\nCopying Lexavo files from drive a:\\ to c:\\kelva.\n"),
              std::string::npos)
        << copying;
    EXPECT_NE(copying.find("6 file(s) copied"), std::string::npos) << copying;
    // Trailing blank rows are trimmed from a screen, so its last row is the question being asked.
    EXPECT_EQ(screens[3].back(), "Do you want to install Lexavo in your \"autoexec.bat\"? (y/n)");
    EXPECT_EQ(screens[4].back(), "Do you want to define your own hotkeys? (y/n)");
    EXPECT_NE(shown(screens[5]).find("(y/n) n\n\n   To make Lexavo memory resident type:\n   kelva <return>\n\n"
                                     "   After Lexavo is resident you can load your word processor.\n\n"
                                     "   For detailed instructions on how to use Lexavo 3.0.\n"
                                     "   please see the file \"manual.doc\".\n\n   Press any key to continue."),
              std::string::npos)
        << shown(screens[5]);
}

TEST(Install, StartedFromTheCommandInterpreterItsStatusIsTheErrorLevel) {
    InstallMachine pc;
    pc.makeDisk();
    // The keys are drive a, yes to the start-up line, yes to own hotkeys, four times yes to keep a
    // default, and a blank to close. Since COMMAND.COM is the program run here, the code checked
    // is the one it passes on from install.
    const auto result = pc.run(keysOf("ayy") + keysOf("yyyy "), "C:\\COMMAND.COM", " /C a:\\install");
    ASSERT_TRUE(result) << "still waiting for a key\n" << shown(pc.typist->rows());
    EXPECT_EQ(result->code, InstallDone);
    // The last byte of the old file, its LF, is replaced by a blank before the line is appended.
    EXPECT_EQ(pc.read(pc.c / "AUTOEXEC.BAT"), "@echo off\r " + std::string(StartupLine));
    const auto file = pc.find(pc.kelvaFolder(), "PORENG.KYS");
    ASSERT_TRUE(file);
    // Keeping all four defaults writes the same bytes as the default file on the disk.
    EXPECT_EQ(pc.read(*file), InstallMachine::defaultHotkeyFile());

    // The second run uses the same machine. With a plain file in the place of c:\kelva the
    // directory cannot be made, so install ends after the drive letter and asks nothing more.
    std::filesystem::remove_all(pc.kelvaFolder());
    pc.write(pc.c / "KELVA", "not a directory");
    const auto failed = pc.run(keysOf("a"), "C:\\COMMAND.COM", " /C a:\\install");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, InstallFailed);
}

TEST(Install, TheStartupLineIsAppendedToAutoexec) {
    struct Case {
        const char* name;
        std::optional<std::string> before;   // nullopt: no AUTOEXEC.BAT
        std::optional<std::string> after;
    };
    // Only the last byte decides. An LF or Ctrl-Z there becomes a blank, so that no end mark is
    // left in front of the new line; any other byte stays, as the s of "dos" does. An empty file
    // gets just the line, and a missing one is not created, though install still reports success.
    const Case cases[] = {
        {"ending in CR LF", "@echo off\r\n", "@echo off\r " + std::string(StartupLine)},
        {"ending in Ctrl-Z", "@echo off\r\n\x1A", "@echo off\r\n " + std::string(StartupLine)},
        {"last line without CR LF keeps its last letter", "path c:\\dos", "path c:\\dos" + std::string(StartupLine)},
        {"empty", "", std::string(StartupLine)},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        InstallMachine pc;
        pc.makeDisk();
        // The machine is built with an AUTOEXEC.BAT of its own, which must go before the case puts
        // its version there or leaves none.
        std::filesystem::remove(pc.c / "AUTOEXEC.BAT");
        if (k.before) pc.write(pc.c / "AUTOEXEC.BAT", *k.before);
        const auto result = pc.run(keysOf("ayn "));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, InstallDone);
        const auto batch = pc.find(pc.c, "AUTOEXEC.BAT");
        // Compares presence first, so that the missing case passes only when there is still no
        // file.
        ASSERT_EQ(batch.has_value(), k.after.has_value()) << "nothing is created";
        if (batch) {
            EXPECT_EQ(pc.read(*batch), *k.after);
        }
    }
}

// One record as the dialogue writes it: the description padded with zero
// bytes.
std::string dialogueRecord(const char* mask, const char* scan, const std::string& description) {
    // Each number is padded to four bytes and the whole record to 39, so "12" is followed by two
    // zero bytes. The numbers may have at most four digits and the description 31 characters;
    // beyond that the unsigned padding count would wrap round to a huge value.
    std::string record = std::string(mask) + std::string(4 - std::strlen(mask), '\0') + scan +
                         std::string(4 - std::strlen(scan), '\0') + description;
    return record + std::string(39 - record.size(), '\0');
}

TEST(Install, DefinedHotkeysAreWrittenToTheHotkeyFile) {
    InstallMachine pc;
    // The new file has 156 bytes. Had it been written over the old one without replacing it, 44
    // old bytes would remain at the end and the comparison would fail.
    pc.makeDisk(std::string(200, 'k'));   // an old file longer than the new one
    // The opening keys are the drive, no start-up line, own hotkeys, and n to give up the first
    // default. Each accepted choice is then confirmed with y, while a refused key gets no
    // confirmation and the question comes again. The numbers depend on the menu: 3 is Left Shift
    // as the second key but Nothing as the third. A letter as the second key ends the hotkey, so
    // the n after Setup's answers already belongs to Remove.
    const std::vector<uint16_t> keys =
        keysOf("anyn") +
        // Word Translation: Control, then Left Shift, then nothing.
        keysOf("1y3y3y") +
        // Setup: Alt, then a letter: Alt+C and a digit are no letters, c is.
        keysOf("n2y5y") + std::vector<uint16_t>{AltCKey} + keysOf("7cy") +
        // Remove: Control; Control again is refused, Alt taken; a letter,
        // first e refused at the confirmation, then e again.
        keysOf("n1y12y1yeney") +
        // Accent: Right Shift, first refused; Left Shift; a function key:
        // Shift+F1 and Alt+F1 are refused, F10 taken.
        keysOf("n4n4y3y2y") + std::vector<uint16_t>{ShiftF1Key, AltF1Key, F10Key} + keysOf("y") + keysOf(" ");
    const auto result = pc.run(keys);
    ASSERT_TRUE(result) << "still waiting for a key\n" << shown(pc.typist->rows());
    EXPECT_EQ(result->code, InstallDone);

    const auto file = pc.find(pc.kelvaFolder(), "PORENG.KYS");
    ASSERT_TRUE(file);
    // The masks are sums again: Alt alone is 8, Control + Alt 12, Right Shift + Left Shift 1 + 2 =
    // 3. The scan codes are the high bytes of the keys typed: F10 is 0x4400, and 0x44 is 68.
    // Without a third key the scan code is 0.
    const std::string expected = dialogueRecord("6", "0", "Control + Left Shift.") +
                                 dialogueRecord("8", "46", "Alt + C.") +
                                 dialogueRecord("12", "18", "Control + Alt + E.") +
                                 dialogueRecord("3", "68", "Right Shift + Left Shift + F10.");
    EXPECT_EQ(pc.read(*file), expected);

    const std::vector<Screen>& screens = pc.typist->screens;
    // Whole screens are compared here, which also shows that nothing of the earlier questions is
    // left on them.
    EXPECT_EQ(firstScreenShowing(screens, "Word Translation"),
              (Screen{"", "You are now defining the Word Translation hotkey.", "The default is: Control + Left Shift.", "",
                      "Do you want to keep the default? (y/n)"}));
    EXPECT_EQ(firstScreenShowing(screens, "First key"),
              (Screen{"", "    1 - Control", "    2 - Alt", "    3 - Left Shift", "    4 - Right Shift", "",
                      "First key: please choose one number:"}));
    // The refused 1 still stands behind its prompt, and the question is repeated below the message
    // without the menu being drawn again.
    EXPECT_EQ(firstScreenShowing(screens, "cannot be the same"),
              (Screen{"", "    1 - Control", "    2 - Alt", "    3 - Left Shift", "    4 - Right Shift", "    5 - Letter",
                      "    6 - Function Key", "", "Second key: please choose one number: 1",
                      "The second key cannot be the same as the first key.", "Second key: please choose one number:"}));
    EXPECT_EQ(firstScreenShowing(screens, "not a valid letter"),
              (Screen{"", "Second key: please choose a letter:", "Error: not a valid letter.", "",
                      "Second key: please choose a letter:"}))
        << "Alt+C has no character code";
    // The e was typed in lower case but is shown as a capital. This is the first confirmation, the
    // one answered with n.
    EXPECT_EQ(firstScreenShowing(screens, "Third key: please choose a letter: E"),
              (Screen{"", "Third key: please choose a letter: E", "", "Is this what you want? (y/n)"}));
    EXPECT_EQ(firstScreenShowing(screens, "not a valid function key"),
              (Screen{"", "Third key: please choose a function key:", "Error: not a valid function key.", "",
                      "Third key: please choose a function key:"}));
    EXPECT_EQ(firstScreenShowing(screens, "You have chosen: Nothing"),
              (Screen{"", "    1 - Letter", "    2 - Function Key", "    3 - Nothing", "",
                      "Third key: please choose one number: 3", "", "", "You have chosen: Nothing", "",
                      "Is this what you want? (y/n)"}));
    EXPECT_NE(shown(firstScreenShowing(screens, "F10")).find("Third key: please choose a function key: F10\n\nIs this"),
              std::string::npos);
}

TEST(Install, KeptDefaultsReplaceTheOldHotkeyFile) {
    InstallMachine pc;
    pc.makeDisk(std::string(200, 'k'));
    // After the drive and the refused start-up line, the first y asks for own hotkeys and the next
    // four keep each default.
    const auto result = pc.run(keysOf("anyyyyy "));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, InstallDone);
    const auto file = pc.find(pc.kelvaFolder(), "PORENG.KYS");
    ASSERT_TRUE(file);
    // Even with nothing changed, the file is written anew: the 200 bytes copied from the disk give
    // way to the 156 of the defaults.
    EXPECT_EQ(pc.read(*file), InstallMachine::defaultHotkeyFile());
}

TEST(Install, AHotkeyFileThatCannotBeWrittenIsReported) {
    InstallMachine pc;
    pc.makeDisk();
    // With no such file on the disk, the copy brings none to c:\kelva, where the directory takes
    // its name.
    std::filesystem::remove(pc.a / "PORENG.KYS");
    // A directory of that name is neither deleted nor created; del asks
    // whether to empty it, and is told no.
    std::filesystem::create_directories(pc.c / "KELVA" / "PORENG.KYS");
    // The second n answers del, which asks before the four hotkey questions. There is no closing
    // key at the end: if install went on to its final message, it would wait for one and give no
    // result.
    const auto result = pc.run(keysOf("anynyyyy"));
    ASSERT_TRUE(result) << "still waiting for a key\n" << shown(pc.typist->rows());
    EXPECT_EQ(result->code, InstallFailed);
    // Read after the program has ended, because the typist's list holds only the screens taken
    // while a key was awaited, and the error message comes after the last of those.
    const std::string last = shown(pc.typist->rows());
    EXPECT_NE(last.find("Error: the hotkey file c:\\kelva\\poreng.kys could not be written."), std::string::npos)
        << last;
    EXPECT_EQ(last.find("To make Lexavo memory resident"), std::string::npos) << last;
}

TEST(Install, AMissingDiskIsNotReportedAsInstalled) {
    // The copy's command interpreter meets a drive that is not ready and
    // asks what to do; whatever the answer, install ends without offering
    // the start-up line. Either drive A: holds no disk (install was started
    // from C:), or the user names B:, which holds none.
    struct Case {
        InstallMachine::Floppy floppy;
        char drive;
        char answer;   // to "Abort, Retry, Ignore, Fail?"
    };
    const Case cases[] = {
        {InstallMachine::Floppy::Missing, 'a', 'a'}, {InstallMachine::Floppy::Missing, 'a', 'f'},
        {InstallMachine::Floppy::InDriveA, 'b', 'a'}, {InstallMachine::Floppy::InDriveA, 'b', 'f'},
        {InstallMachine::Floppy::InDriveA, 'b', 'i'},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("drive ") + k.drive + ", answered " + k.answer);
        InstallMachine pc(k.floppy);
        if (k.floppy == InstallMachine::Floppy::InDriveA) pc.makeDisk();
        // Install is started from C: in all cases, as drive A: may hold no disk to start it from.
        pc.write(pc.c / "INSTALL.EXE", pc::Dos::programFileText("install"));
        // Just two keys are typed, the drive and the answer to the error. Any further question
        // from install would leave it waiting and fail the next assertion.
        const auto result = pc.run(keysOf(std::string(1, k.drive) + k.answer), "C:\\INSTALL.EXE");
        ASSERT_TRUE(result) << "still waiting for a key\n" << shown(pc.typist->rows());
        EXPECT_EQ(result->code, InstallFailed);
        // The last screen taken is the one on which the answer was awaited, so it must show the
        // drive error.
        const std::string asked = shown(pc.typist->screens.back());
        const std::string notReady = std::string("Not ready reading drive ") + char(std::toupper(k.drive)) +
                                     "\nAbort, Retry, Ignore, Fail?";
        EXPECT_NE(asked.find(notReady), std::string::npos) << asked;
        const std::string last = shown(pc.typist->rows());
        EXPECT_NE(last.find("Error: the Lexavo files were not copied to c:\\kelva."), std::string::npos) << last;
        EXPECT_EQ(last.find("autoexec.bat"), std::string::npos) << last;
        EXPECT_EQ(pc.read(pc.c / "AUTOEXEC.BAT"), "@echo off\r\n");
        // This holds whether or not the directory was made: without one, kelvaFolder() gives a
        // path that does not exist, and find() returns nothing for it.
        EXPECT_FALSE(pc.find(pc.kelvaFolder(), "KELVA.EXE"));
    }
}

TEST(Install, AFileNamedKelvaIsNotOverwritten) {
    InstallMachine pc;
    pc.makeDisk();
    pc.write(pc.c / "KELVA", "a letter the user wrote");
    // The drive letter is the only key given, so install has to give up before its next question.
    const auto result = pc.run(keysOf("a"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, InstallFailed);
    EXPECT_EQ(pc.read(pc.c / "KELVA"), "a letter the user wrote");
    const std::string last = shown(pc.typist->rows());
    EXPECT_NE(last.find("Error: the directory c:\\kelva cannot be made."), std::string::npos) << last;
}

}  // namespace
}  // namespace lexavo::installer
