// kelva's start-up in a headless virtual PC: started as c:\kelva\kelva like
// any program, with and without its substitution table and hotkey file, and
// its command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installer/hotkey_writer.h"
#include "pc/shell/command.h"
#include "host/programs.h"
#include "resident/startup.h"
#include "tests/textmode/program_fixture.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::VirtualPc;

const std::string MissingDictionary =
    "\r\n"
    " Cannot find the bilingual dictionary files! \r\n\r\n"
    " Please type \"kelva\" followed by the path\r\n"
    " to where your bilingual dictionary files\r\n"
    " ( DanEng.ndx, DanEng.sfx, DanEng.rec,\r\n"
    "   DanEng.sbs & DanEng.hlp ) are located.\r\n\r\n"
    " If, for example, you have copied the dictionary\r\n"
    " files into a dicrectory on your hard disk\r\n"
    " called c:\\MyDir then you need to type:\r\n"
    "     kelva  c:\\MyDir\\  <Return>\r\n\r\n"
    " If for some reason the bilinguial dictionary files   \r\n"
    " have been destroyed then you must run the \"install.exe\"\r\n"
    " program again in order to re-install Lexavo.\r\n\r\n";

// The leading line end leaves screen row 0 empty, so the title stands in row 1. The banner goes
// out before the hotkey file is found missing, so a start that fails there still shows it.
const std::string Banner =
    "\r\n  LEXAVO - PORTUGUESE EDITION\r\n"
    "             version 3.0\r\n\r\n"
    " Portuguese-English pop-up translator and spell checker.\r\n"
    " It works inside your text-mode programs: hold the\r\n"
    " hotkeys below wherever the cursor stands on a word.\r\n\r\n";

// What start-up prints for the records of defaultHotkeyFile(); other records would need other
// lines here. The padding blanks count when standard output is compared, but are gone from the
// trimmed screen rows.
const std::string DefaultHotkeyLines =
    " To activate please press Control + Left Shift.          \r\n\r\n"
    " To change setup please press Alt + Right Shift.             \r\n\r\n"
    " To remove from memory please press Control + Alt + E.             \r\n\r\n"
    " To change an accent please press Alt + C.                       \r\n\r\n";

const std::string MissingHotkeys = "\r\n\r\nError: hotkey file is missing!\r\n\r\n";

// The records follow one another as raw struct bytes, with no header or separator, so the file has
// the in-memory layout of HotkeyRecord.
std::string defaultHotkeyFile() {
    std::string bytes;
    for (uint16_t i = 0; i < installer::HotkeyCount; ++i) {
        const installer::HotkeyRecord record = installer::defaultHotkeyRecord(i);
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

// Twenty-six lines of one letter and CR LF, 78 bytes in all: enough of a table for start-up to
// accept.
std::string smallSubstitutionFile() {
    std::string file;
    for (char c = 'a'; c <= 'z'; ++c) file += std::string(1, c) + "\r\n";
    return file;
}

// The screen rows a text leaves when written from the top left corner of a
// blank screen, without trailing blanks.
std::vector<std::string> rowsOf(const std::string& output) {
    // Begins with one row, so that text before the first line feed has somewhere to go: "\r\nab"
    // gives "" and "ab". Lines are neither wrapped at the screen's width nor scrolled, so the text
    // must fit the screen.
    std::vector<std::string> rows(1);
    for (char ch : output) {
        if (ch == '\n') rows.emplace_back();
        else if (ch != '\r') rows.back() += ch;
    }
    // For a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // row is erased. Empty rows at the end can then be dropped by the next loop.
    for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

// Each test gets a virtual PC of its own, named after the test, with kelva.exe in place but
// neither substitution table nor hotkey file. A test adds just the files its case needs, so a
// missing one is missing on purpose.
struct KelvaPc : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};
    KelvaPc() {
        host::registerProgram(pc.machine().dos, "kelva");
        pc.writeFile("kelva/kelva.exe", pc::Dos::programFileText("kelva"));
    }
    // Writes the two files that must exist before a start; poreng.ndx, .sfx and .rec are left for
    // start-up to create. An empty folder name means the root of C:.
    void installDictionary(const std::string& folder) {
        const std::string prefix = folder.empty() ? "" : folder + "/";
        pc.writeFile(prefix + "poreng.sbs", smallSubstitutionFile());
        pc.writeFile(prefix + "poreng.kys", defaultHotkeyFile());
    }
    // What was on the screen before kelva ran, to tell a cleared screen.
    void markScreen() {
        // A text cell is two bytes, character first, and a row is 160, so the marks go to offsets
        // 3840, 3842 up to 3848: the first five columns of row 24. Writing to video memory leaves
        // the cursor where it was, so kelva's output still begins at the top.
        for (int column = 0; column < 5; ++column)
            pc.memory().writeByte(pc::FarPtr(0xB800, uint16_t(160 * 24 + 2 * column)), 'X');
    }
    // With position 0, rfind can match only at the start of the row. The answer means something
    // only after markScreen(), and only while the program's own text stays clear of row 24.
    bool screenCleared() { return pc.screenRow(24).rfind("XXXXX", 0) != 0; }
};

TEST_F(KelvaPc, StartsWithItsDictionaryAndOpensIt) {
    installDictionary("kelva");
    markScreen();
    const pc::ProcessResult result = pc.run("c:\\kelva\\kelva.exe");
    ASSERT_EQ(result.loadError, pc::DosError::None);
    EXPECT_EQ(result.code, 0);
    // Equality, not a search: start-up may write nothing else to standard output.
    EXPECT_EQ(pc.standardOutput, Banner + DefaultHotkeyLines);
    EXPECT_TRUE(screenCleared());
    // Spelled out instead of taken from rowsOf(), so this test also checks the layout
    // independently of that helper.
    const std::vector<std::string> expectedRows = {
        "",
        "  LEXAVO - PORTUGUESE EDITION",
        "             version 3.0",
        "",
        " Portuguese-English pop-up translator and spell checker.",
        " It works inside your text-mode programs: hold the",
        " hotkeys below wherever the cursor stands on a word.",
        "",
        " To activate please press Control + Left Shift.",
        "",
        " To change setup please press Alt + Right Shift.",
        "",
        " To remove from memory please press Control + Alt + E.",
        "",
        " To change an accent please press Alt + C.",
    };
    EXPECT_EQ(pc.screenRows(), expectedRows);
    // Every DOS call of start-up was made on kelva's own stack, inside its image.
    for (const auto& request : pc.requests) {
        // The stack grows downwards, so a pointer equal to StackTopOffset is an empty stack and
        // still allowed. Only the offset is compared, not the segment.
        EXPECT_GE(request.stackPointer, StackOffset) << "INT 21h function " << int(request.function);
        EXPECT_LE(request.stackPointer, StackTopOffset) << "INT 21h function " << int(request.function);
    }
    // The dictionary files did not exist: start-up created an empty one.
    EXPECT_EQ(pc.readFile("kelva/poreng.ndx"), std::string(11, ' '));
    EXPECT_EQ(pc.readFile("kelva/poreng.sfx"), " ");
    EXPECT_EQ(pc.readFile("kelva/poreng.rec"), "*");
}

TEST_F(KelvaPc, WithoutTheSubstitutionTableItStopsBeforeClearingTheScreen) {
    // The hotkey file is there, so the absent table is the only cause of the failure.
    pc.writeFile("kelva/poreng.kys", defaultHotkeyFile());
    markScreen();
    const pc::ProcessResult result = pc.run("c:\\kelva\\kelva.exe");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(pc.standardOutput, MissingDictionary);
    int writes = 0;
    // INT 21h function 40h writes to the handle in BX, and handle 1 is standard output. Each
    // matching request adds 1.
    for (const auto& request : pc.requests) writes += request.function == 0x40 && request.bx == 1;
    EXPECT_EQ(writes, 13) << "the message goes out in its thirteen pieces";
    EXPECT_FALSE(screenCleared());
    std::vector<std::string> rows = rowsOf(MissingDictionary);
    // The message fills rows 0 to 15; resizing to 24 adds eight empty rows, and the marks follow
    // as row 24. The comparison thus proves both that the text began at the top left and that the
    // screen was not cleared.
    rows.resize(24);
    rows.push_back("XXXXX");
    EXPECT_EQ(pc.screenRows(), rows);
    // The table is tested for before the dictionary is opened, so a failed start leaves no new
    // files behind.
    EXPECT_FALSE(pc.exists("kelva/poreng.ndx"));
}

TEST_F(KelvaPc, WithoutTheHotkeyFileItStopsAfterTheBanner) {
    pc.writeFile("kelva/poreng.sbs", smallSubstitutionFile());
    const pc::ProcessResult result = pc.run("c:\\kelva\\kelva.exe");
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(pc.standardOutput, Banner + MissingHotkeys);
    EXPECT_EQ(pc.screenRows(), rowsOf(Banner + MissingHotkeys));
    EXPECT_FALSE(pc.exists("kelva/poreng.ndx")) << "the dictionary was opened after a failed start";
}

// Typed at the command interpreter, as a user or c:\autoexec.bat starts it:
// the interpreter finds kelva.exe and hands on its exit status.
TEST_F(KelvaPc, StartsFromTheCommandInterpreter) {
    pc::registerCommandInterpreter(pc.machine().dos);
    pc.writeFile("command.com", pc::Dos::programFileText(std::string(pc::CommandInterpreterName)));
    const std::string commandInterpreter(pc::CommandInterpreterPath);
    // Only the hotkey file so far, so the first run must fail; its code 1 has to come through the
    // interpreter unchanged. The table is added before the second run.
    pc.writeFile("kelva/poreng.kys", defaultHotkeyFile());
    pc::ProcessResult result = pc.run(commandInterpreter, " /C c:\\kelva\\kelva");
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(pc.standardOutput.find(MissingDictionary), std::string::npos) << pc.standardOutput;

    pc.writeFile("kelva/poreng.sbs", smallSubstitutionFile());
    result = pc.run(commandInterpreter, " /C c:\\kelva\\kelva c:\\kelva\\");
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(pc.standardOutput.find(Banner + DefaultHotkeyLines), std::string::npos) << pc.standardOutput;
    EXPECT_EQ(pc.screenRow(1), "  LEXAVO - PORTUGUESE EDITION");
}

// The command lines of kelva, each started through the virtual DOS. The
// directory shows in the path of the presence test; the settings are read
// from the data area as start-up leaves it.
TEST_F(KelvaPc, CommandLines) {
    // The table below keeps a bare pointer into this string, which must therefore outlive it. The
    // tail is 124 characters long.
    static const std::string VeryLongDirectory = " c:\\" + std::string(120, 'd');
    struct Case {
        const char* tail;
        // Null means that no presence test may be made, because the path would not fit. A
        // directory of 29 characters with its backslash, plus the 10 of poreng.sbs and a closing
        // zero, makes exactly 40; one letter more makes 41.
        const char* substitutionPath;   // what the presence test looks for
        uint8_t exitCode;
        // Compared only for cases with exit code 0; in the failing ones it is a filler.
        Settings settings;              // word, spell, beep, document, language
    };
    const Settings standard{1, 0, 0, 0, 3};
    // Switching spell checking on also switches word translation off and the beep on; sound=off
    // then clears the beep alone.
    const Settings spell{0, 1, 1, 0, 3};
    const Settings quietSpell{0, 1, 0, 0, 3};
    const Settings brazilian{1, 0, 0, 0, 3, 1};
    const Settings brazilianSpell{0, 1, 1, 0, 3, 1};
    const Settings brazilianQuietSpell{0, 1, 0, 0, 3, 1};
    // A directory counts only as the first word: after \s it is ignored and kelva's own directory
    // serves. A first word that is no known switch is taken as a directory, capitals included, so
    // SPELL=ON fails for want of a table.
    const Case cases[] = {
        {"", "c:\\kelva\\poreng.sbs", 0, standard},
        {" c:\\MyDir", "c:\\MyDir\\poreng.sbs", 0, standard},
        {" c:\\MyDir\\", "c:\\MyDir\\poreng.sbs", 0, standard},
        {" c:", "c:\\poreng.sbs", 0, standard},
        {" spell=on", "c:\\kelva\\poreng.sbs", 0, spell},
        {" \\s", "c:\\kelva\\poreng.sbs", 0, spell},
        {" spell=on sound=off", "c:\\kelva\\poreng.sbs", 0, quietSpell},
        {" \\s \\o", "c:\\kelva\\poreng.sbs", 0, quietSpell},
        {" c:\\MyDir \\s \\o", "c:\\MyDir\\poreng.sbs", 0, quietSpell},
        {" c:\\MyDir spell=on sound=off", "c:\\MyDir\\poreng.sbs", 0, quietSpell},
        {" c:\\MyDir \\s", "c:\\MyDir\\poreng.sbs", 0, spell},
        {" \\s c:\\MyDir", "c:\\kelva\\poreng.sbs", 0, spell},
        {" sound=off", "sound=off\\poreng.sbs", 1, standard},
        {" SPELL=ON", "SPELL=ON\\poreng.sbs", 1, standard},
        {" c:\\Empty", "c:\\Empty\\poreng.sbs", 1, standard},
        {"   c:\\MyDir   \\s  ", "c:\\MyDir\\poreng.sbs", 0, spell},
        // The variety counts wherever it stands, and the rest is read without it.
        {" variety=br", "c:\\kelva\\poreng.sbs", 0, brazilian},
        {" \\b", "c:\\kelva\\poreng.sbs", 0, brazilian},
        {" \\s \\b", "c:\\kelva\\poreng.sbs", 0, brazilianSpell},
        {" spell=on variety=br sound=off", "c:\\kelva\\poreng.sbs", 0, brazilianQuietSpell},
        {" c:\\MyDir \\b \\s \\o", "c:\\MyDir\\poreng.sbs", 0, brazilianQuietSpell},
        {" \\b c:\\MyDir spell=on", "c:\\MyDir\\poreng.sbs", 0, brazilianSpell},
        {" VARIETY=BR", "VARIETY=BR\\poreng.sbs", 1, standard},
        // The longest directories that fit the 40-byte buffers, and one more.
        {" c:\\abcdefgh\\abcdefgh\\abcdefg", "c:\\abcdefgh\\abcdefgh\\abcdefg\\poreng.sbs", 1, standard},
        {" c:\\abcdefgh\\abcdefgh\\abcdefg\\", "c:\\abcdefgh\\abcdefgh\\abcdefg\\poreng.sbs", 1, standard},
        {" c:\\abcdefgh\\abcdefgh\\abcdefgh", nullptr, 1, standard},
        {" c:\\abcdefgh\\abcdefgh\\abcdefgh\\", nullptr, 1, standard},
        {VeryLongDirectory.c_str(), nullptr, 1, standard},
    };
    installDictionary("kelva");
    installDictionary("MyDir");
    // The root needs a set of its own for the case " c:", which becomes c:\poreng.sbs.
    installDictionary("");
    pc.writeFile("Empty/readme.txt", "nothing here");

    Settings seen{};
    dictionary::DictionaryPaths paths{};
    std::string signature;
    // Takes the place of the fixture's kelva, so that the data area can be copied out while the
    // program still owns its memory. The captured locals hold the latest run's values.
    pc.machine().dos.registerProgram(pc::ProgramSpec{"kelva", [&](pc::Cpu& cpu) {
        startKelva(cpu);
        seen = dataArea(cpu).settings;
        paths = dataArea(cpu).paths;
        signature.clear();
        for (uint16_t i = 0; i < SignatureBytes; ++i)
            signature += char(pc.memory().readByte(pc::FarPtr(cpu.regs.cs, uint16_t(SignatureOffset + i))));
    }});
    for (const Case& c : cases) {
        // Without this a run that never reached the copy would be judged by the previous case's
        // settings.
        seen = {};
        const pc::ProcessResult result = pc.run("c:\\kelva\\kelva.exe", c.tail);
        const std::string line = std::string("kelva") + c.tail;
        EXPECT_EQ(result.code, c.exitCode) << line;
        std::string tested;
        // INT 21h function 43h reads a file's attributes, which serves as the presence test. The
        // last such path wins, and the string stays empty if there was none.
        for (const auto& request : pc.requests)
            if (request.function == 0x43) tested = request.path;
        EXPECT_EQ(tested, c.substitutionPath ? c.substitutionPath : "") << line;
        if (c.exitCode == 1) {
            EXPECT_EQ(pc.standardOutput, MissingDictionary) << line;
            continue;
        }
        EXPECT_EQ(seen.wordTranslation, c.settings.wordTranslation) << line;
        EXPECT_EQ(seen.spellChecking, c.settings.spellChecking) << line;
        EXPECT_EQ(seen.spellBeep, c.settings.spellBeep) << line;
        EXPECT_EQ(seen.documentTranslation, c.settings.documentTranslation) << line;
        EXPECT_EQ(uint16_t(seen.language), 3) << line;
        EXPECT_EQ(seen.variety, c.settings.variety) << line;
        // A copy bears the signature at CS:SignatureOffset only from going
        // resident on (GoingResident finds it there): one that ended at
        // start-up leaves none in the memory it gives back.
        EXPECT_EQ(signature, std::string("\0exavo 3.0", SignatureBytes)) << "no signature yet at CS:" << SignatureOffset;
        // Cuts the 10 characters of "poreng.sbs" and keeps the backslash, as in "c:\MyDir\". The
        // path cannot be null here: the null cases all have exit code 1 and have left the loop
        // body above.
        const std::string directory = std::string(c.substitutionPath).substr(0, std::strlen(c.substitutionPath) - 10);
        const char* names[] = {"poreng.ndx", "poreng.rec", "poreng.sfx", "poreng.sbs",
                               "poreng.hlp", "poreng.grm", "poreng.kys"};
        // The order of names is the order of the slots in DictionaryPaths, so it must change with
        // them. Failure messages count the paths from 1.
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(reinterpret_cast<const char*>(paths.path[k]), directory + names[k]) << line << ", path " << k + 1;
    }
}

}  // namespace
}  // namespace lexavo::resident
