// The command interpreter on a booted machine: C: and A: are folders the
// test makes, keys are typed through the BIOS keyboard buffer whenever the
// machine waits, and what the interpreter printed is read back from the
// text screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_files_fixture.h"
#include "pc/bios/key_buffer.h"
#include "pc/dos/structures.h"
#include "pc/machine.h"
#include "pc/shell/command.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Types each piece of text once the machine waits with an empty key
// buffer; powers the machine off when there is nothing left to type.
class Typist : public HostLink {
public:
    // The front piece is the one being typed. It shrinks as its characters go in and leaves the
    // queue once it is empty.
    std::deque<std::string> pieces;

    void waiting(Board& board, Clocks) override {
        KeyBuffer keys(board.memory);
        // Nothing is typed until the program has consumed the earlier keys, so a separate piece
        // such as "a" or "\x03" reaches the question or read that comes after the previous piece.
        if (!keys.empty()) return;
        // This relies on powerOff() leaving the function rather than returning, because front()
        // below needs a queue that is not empty.
        if (pieces.empty()) board.powerOff();
        std::string& piece = pieces.front();
        // `typed` counts the characters the buffer accepted. When store() refuses one, the rest of
        // the piece stays at the front and is typed at a later wait.
        size_t typed = 0;
        while (typed < piece.size() && keys.store(keyWord(piece[typed]))) ++typed;
        piece.erase(0, typed);
        if (piece.empty()) pieces.pop_front();
    }

private:
    // A key word holds the scan code in its high byte and the character in its low byte. Enter
    // gets its real scan code, 1C0Dh, and other characters get scan code 0, so 'a' becomes 0061h.
    // Going through uint8_t keeps characters from 80h up from sign-extending into the high byte.
    static uint16_t keyWord(char c) { return c == '\r' ? 0x1C0D : uint16_t(uint8_t(c)); }
};

// Ends with exit code 2.
void exitTwo(Cpu& cpu) {
    // AH=4Ch ends the process, and AL is the exit code that errorlevel and function 4Dh report.
    cpu.regs.ax = 0x4C02;
    cpu.interrupt(0x21);
}

// Waits for a key through DOS (which checks for Ctrl-C), then ends with 5.
void waitForKey(Cpu& cpu) {
    cpu.regs.ax = 0x0100;
    cpu.interrupt(0x21);
    // Reached only if the read above comes back with a key. A Ctrl-C that ends the program there
    // prevents exit code 5.
    cpu.regs.ax = 0x4C05;
    cpu.interrupt(0x21);
}

// Prints its command tail between brackets.
void showTail(Cpu& cpu) {
    Memory& m = cpu.memory();
    // A .COM program starts with DS at its PSP, where the byte at 80h is the length of the command
    // tail and the text follows at 81h. The length does not count the closing carriage return.
    const uint16_t psp = cpu.regs.ds;
    const uint8_t length = m.readByte(FarPtr(psp, 0x80));
    const std::string text = "[" + std::string(reinterpret_cast<const char*>(&m.view(FarPtr(psp, 0x81), length)[0]), length) + "]\r\n";
    // The text is put at offset 200h, beyond the 100h bytes of the PSP, so building it does not
    // overwrite the tail it was read from.
    m.writeBytes(FarPtr(psp, 0x200), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // AH=40h writes CX bytes from DS:DX to handle BX. Handle 1 is standard output, so the text
    // would also follow a redirection. DS still holds the PSP segment from the start.
    cpu.regs.ax = 0x4000;
    cpu.regs.bx = 1;
    cpu.regs.cx = uint16_t(text.size());
    cpu.regs.dx = 0x200;
    cpu.interrupt(0x21);
}

// Runs its command tail through the interpreter COMSPEC names, with /C, as
// the installer runs its copy and its deletion; ends with that exit code.
void runThroughComspec(Cpu& cpu) {
    Memory& m = cpu.memory();
    const uint16_t psp = cpu.regs.ds;
    // Keep 64 KiB, the stack included, and give the rest back for the child.
    cpu.regs.ax = 0x4A00;
    cpu.regs.es = psp;
    cpu.regs.bx = 0x1000;
    cpu.interrupt(0x21);

    // The environment is a run of zero-terminated NAME=value strings closed by an empty string, so
    // the loop stops when an entry would begin with a zero byte.
    const uint16_t environment = m.at<Psp>(FarPtr(psp, 0)).environmentSegment;
    std::string comspec;
    for (uint16_t at = 0; m.readByte(FarPtr(environment, at)) != 0;) {
        std::string entry;
        while (m.readByte(FarPtr(environment, at)) != 0) entry.push_back(char(m.readByte(FarPtr(environment, at++))));
        // Steps over the terminator of this entry. Without it the outer loop would take that zero
        // for the end of the environment after the first string.
        ++at;
        // "COMSPEC=" is eight characters long, so substr(8) leaves just the path.
        if (entry.starts_with("COMSPEC=")) comspec = entry.substr(8);
    }
    const uint8_t length = m.readByte(FarPtr(psp, 0x80));
    // The program's own tail still begins with the blank that followed its name, so " copy a:\*.*
    // c:\kelva" becomes " /C copy a:\*.* c:\kelva" with no separator added.
    std::string tail = " /C" + std::string(reinterpret_cast<const char*>(&m.view(FarPtr(psp, 0x81), length)[0]), length);
    comspec.push_back('\0');
    // The three pieces EXEC needs share the program's segment: the path at 200h, the parameter
    // block at 280h and the tail at 300h. The path with its zero byte therefore has 80h bytes
    // before it would run into the block.
    m.writeBytes(FarPtr(psp, 0x200), std::span(reinterpret_cast<const uint8_t*>(comspec.data()), comspec.size()));
    // The length is stored before the carriage return is appended, because the count byte of a
    // command tail leaves that character out.
    m.writeByte(FarPtr(psp, 0x300), uint8_t(tail.size()));
    tail.push_back('\r');
    m.writeBytes(FarPtr(psp, 0x301), std::span(reinterpret_cast<const uint8_t*>(tail.data()), tail.size()));
    ExecParameters& parameters = m.at<ExecParameters>(FarPtr(psp, 0x280));
    // A zero environment segment makes EXEC give the child a copy of this program's environment.
    parameters.environmentSegment = 0;
    parameters.commandTail = FarPtr(psp, 0x300);
    parameters.fcb1 = FarPtr(0xFFFF, 0xFFFF);
    parameters.fcb2 = FarPtr(0xFFFF, 0xFFFF);
    // Function 4B00h loads and runs the program named at DS:DX with the parameter block at ES:BX,
    // and comes back here when the child has ended.
    cpu.regs.ax = 0x4B00;
    cpu.regs.ds = cpu.regs.es = psp;
    cpu.regs.dx = 0x200;
    cpu.regs.bx = 0x280;
    cpu.interrupt(0x21);
    // The carry flag tells whether EXEC failed, and it has to be saved now because the next INT
    // 21h can change it.
    const bool failed = cpu.regs.carry();
    // AH=4Dh returns the child's exit code in AL and the way it ended in AH.
    cpu.regs.ax = 0x4D00;
    cpu.interrupt(0x21);
    // Passes the child's code on as this program's own: a child that ended with 2 gives 4C02h. If
    // EXEC failed there was no child to ask, so the code is FFh.
    cpu.regs.ax = uint16_t(0x4C00 | (failed ? 0xFF : cpu.regs.al()));
    cpu.interrupt(0x21);
}

// Opens A:\DATA.TXT, which needs the disk in drive A.
void openOnFloppy(Cpu& cpu) {
    const std::string path = "A:\\DATA.TXT";
    // size() + 1 also copies the zero byte that c_str() guarantees, which DOS needs to find the
    // end of the path.
    cpu.memory().writeBytes(FarPtr(cpu.regs.ds, 0x200), std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
    // AH=3Dh opens the file and AL=0 asks for read access. With no disk in the drive this call
    // raises the critical error the floppy test answers.
    cpu.regs.ax = 0x3D00;
    cpu.regs.dx = 0x200;
    cpu.interrupt(0x21);
    // The result of the open is not looked at: if the call returns, whether with a handle or with
    // an error after Fail, the program ends with 7. After Abort it does not get this far.
    cpu.regs.ax = 0x4C07;
    cpu.interrupt(0x21);
}

// Stays resident with 512 bytes.
void stayResident(Cpu& cpu) {
    cpu.regs.ax = 0x3100;
    // DX counts 16-byte paragraphs from the PSP on, so 20h * 16 = 512 bytes, the PSP included.
    cpu.regs.dx = 0x20;
    cpu.interrupt(0x21);
}

// Frees every block of the resident program named RESIDENT, as a removal
// would: found through the MCB chain.
void removeResident(Cpu& cpu) {
    Memory& m = cpu.memory();
    // AH=52h returns the DOS list of lists in ES:BX. The word just before it, at BX-2, is the
    // segment of the first memory control block.
    cpu.regs.ax = 0x5200;
    cpu.interrupt(0x21);
    uint16_t mcb = m.readWord(FarPtr(cpu.regs.es, uint16_t(cpu.regs.bx - 2)));
    // The blocks are gathered first and freed after the walk, so the chain and the owner names are
    // read while they are still unchanged.
    std::vector<uint16_t> blocks;
    for (;;) {
        const Mcb& block = m.at<Mcb>(FarPtr(mcb, 0));
        const uint16_t owner = block.owner;
        // Free and system blocks have no program behind them, so their owner field must not be
        // turned into the address of an owner's control block.
        if (owner > Mcb::SystemOwner) {
            // The owner is a PSP segment, and the control block of that memory lies one paragraph
            // below it. Taking the name from there also finds the program's environment block,
            // which has the same owner but is a separate block.
            const Mcb& ownerBlock = m.at<Mcb>(FarPtr(uint16_t(owner - 1), 0));
            // The name field is eight bytes and has no terminator when the name fills it, as
            // RESIDENT does, hence the explicit length.
            if (std::string(reinterpret_cast<const char*>(ownerBlock.name), 8).starts_with("RESIDENT"))
                blocks.push_back(uint16_t(mcb + 1));
        }
        if (block.signature == Mcb::LastSignature) break;
        // The next control block follows this one's paragraph and its data: a block at 1000h with
        // 20h paragraphs is followed by one at 1021h.
        mcb = uint16_t(mcb + 1 + block.sizeParagraphs);
    }
    for (uint16_t segment : blocks) {
        // AH=49h frees the block whose data segment is in ES, which is why mcb + 1 was stored
        // rather than the control block itself.
        cpu.regs.ax = 0x4900;
        cpu.regs.es = segment;
        cpu.interrupt(0x21);
    }
}

// A test calls start() first, adds the files it needs, then calls run() one or more times on the
// same machine. start() registers the small programs above, but a command can find one only after
// the test has also written a program file for it into a drive folder.
struct ShellMachine : ::testing::Test {
    TempFolder root;  // c\ and a\ inside, and what lies beside them
    fs::path c = root.path() / "c";
    fs::path a = root.path() / "a";
    std::unique_ptr<Machine> pc;
    Typist typist;

    // A: holds a disk unless `floppy` is false.
    void start(bool floppy = true, DosVersion version = {}) {
        // Tests that loop over cases call start() again in the same root. Existing folders are
        // accepted, so files from earlier cases stay while the machine is new.
        fs::create_directories(c);
        if (floppy) fs::create_directories(a);
        // The text in a program file names the registered program it runs, not the file: a
        // KELVA.EXE written with programFileText("showtail") runs showTail.
        writeHostFile(c / "COMMAND.COM", Dos::programFileText("command"));
        // An empty path for A: leaves that drive without a folder, which the tests use as a drive
        // with no disk in it.
        pc = std::make_unique<Machine>(MachineConfig{version, DriveFolders{floppy ? a : fs::path(), {}, c}});
        registerCommandInterpreter(pc->dos);
        pc->dos.registerProgram(ProgramSpec{"exittwo", exitTwo});
        pc->dos.registerProgram(ProgramSpec{"resident", stayResident});
        pc->dos.registerProgram(ProgramSpec{"waitkey", waitForKey});
        pc->dos.registerProgram(ProgramSpec{"showtail", showTail});
        pc->dos.registerProgram(ProgramSpec{"floppy", openOnFloppy});
        pc->dos.registerProgram(ProgramSpec{"through", runThroughComspec});
        pc->dos.registerProgram(ProgramSpec{"remove", removeResident});
        pc->board.setHost(&typist);
        pc->boot();
    }

    // Runs COMMAND.COM with `tail` as the first process, typing `keys`.
    ProcessResult run(std::string_view tail, std::vector<std::string> keys = {}) {
        // assign() replaces whatever an earlier run left untyped, so keys do not leak from one run
        // into the next.
        typist.pieces.assign(keys.begin(), keys.end());
        ProcessResult result;
        // With /C the interpreter ends by itself and `result` is filled in. With an empty tail it
        // stays at its prompt until the typist runs out of keys and powers off. The assignment is
        // then not reached, so such tests check the screen instead of the result.
        pc->runUntilPowerOff([&] { result = pc->runProgram(std::string(CommandInterpreterPath), tail); });
        return result;
    }

    std::vector<std::string> rows() const {
        std::vector<std::string> out = pc->bios.screenText();
        // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row
        // is erased.
        for (std::string& row : out) row.erase(row.find_last_not_of(' ') + 1);
        return out;
    }
    // Rows are joined with a newline, so a search text such as "at second\ndone" also checks that
    // two rows follow each other directly.
    std::string screen() const {
        std::string text;
        for (const std::string& row : rows()) text += row + "\n";
        return text;
    }
    // Searches the whole screen, including echoed commands and the output of earlier runs. Clear
    // the screen first when old text could match or spoil a check.
    bool shows(std::string_view text) const { return screen().find(text) != std::string::npos; }
    // The last row that is not blank, or an empty string on a blank screen. After an interactive
    // run it should be the prompt, which shows that the interpreter is still alive.
    std::string lastRow() const {
        const std::vector<std::string> all = rows();
        auto it = std::find_if(all.rbegin(), all.rend(), [](const std::string& r) { return !r.empty(); });
        return it == all.rend() ? std::string() : *it;
    }
    void clearScreen() {
        // Fills the 80 by 25 cells of text memory with 0720h, a blank in the normal attribute 07h,
        // without running anything in the machine.
        for (uint16_t i = 0; i < 80 * 25; ++i) pc->board.memory.writeWord(FarPtr(0xB800, uint16_t(i * 2)), 0x0720);
        // This BIOS data word is the cursor position of page 0. Zero puts it at the top left, so
        // the next output starts on the first row.
        pc->board.memory.writeWord(FarPtr(0x0040, 0x0050), 0);
    }
    // A file in a drive folder, whatever case the host name has.
    std::optional<fs::path> hostFile(const fs::path& folder, std::string_view dosName) const {
        // directory_iterator throws on a folder that does not exist, so a missing folder is
        // reported as a missing file instead.
        if (!fs::is_directory(folder)) return std::nullopt;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            // Only the host name is folded to upper case, so callers have to pass `dosName` in
            // capitals.
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            if (name == dosName) return entry.path();
        }
        return std::nullopt;
    }
};

TEST_F(ShellMachine, CopiesAWholeFloppyIntoAFolder) {
    start();
    writeHostFile(a / "KELVA.EXE", Dos::programFileText("kelva"));
    writeHostFile(a / "PORENG.NDX", std::string(40000, 'n'));  // more than one pass of the copy buffer
    writeHostFile(a / "MANUAL.DOC", "manual\r\n");
    // The destination has to exist as a folder for the three files to keep their own names inside
    // it.
    fs::create_directories(c / "KELVA");

    const ProcessResult result = run(" /C copy a:\\*.* c:\\kelva");
    EXPECT_EQ(result.loadError, DosError::None);
    EXPECT_TRUE(shows("3 file(s) copied")) << screen();
    for (const char* name : {"KELVA.EXE", "PORENG.NDX", "MANUAL.DOC"}) {
        const auto copied = hostFile(c / "KELVA", name);
        ASSERT_TRUE(copied) << name << " missing after the copy\n" << screen();
        EXPECT_EQ(readHostFile(*copied), readHostFile(*hostFile(a, name))) << name;
    }
}

TEST_F(ShellMachine, AProgramRunsCommandsThroughComspec) {
    start();
    writeHostFile(a / "KELVA.EXE", Dos::programFileText("kelva"));
    writeHostFile(a / "PORENG.KYS", "keys from the floppy");
    writeHostFile(c / "THROUGH.COM", Dos::programFileText("through"));
    writeHostFile(c / "EXITTWO.COM", Dos::programFileText("exittwo"));
    fs::create_directories(c / "KELVA");

    // Four layers run here: the first interpreter, THROUGH.COM, a second interpreter started
    // through COMSPEC, and its copy command.
    run(" /C through copy a:\\*.* c:\\kelva");
    EXPECT_TRUE(shows("2 file(s) copied")) << screen();
    EXPECT_TRUE(hostFile(c / "KELVA", "KELVA.EXE")) << screen();
    ASSERT_TRUE(hostFile(c / "KELVA", "PORENG.KYS")) << screen();

    run(" /C through del c:\\kelva\\poreng.kys");
    EXPECT_FALSE(hostFile(c / "KELVA", "PORENG.KYS")) << screen();
    EXPECT_TRUE(hostFile(c / "KELVA", "KELVA.EXE"));

    EXPECT_EQ(run(" /C through exittwo").code, 2) << "the error level comes back through both interpreters";
    // The count below must see just the listing that mem is about to print.
    clearScreen();
    run(" /C mem");
    size_t interpreters = 0;
    const std::string text = screen();
    // Names are padded to eight characters and followed by two blanks, so COMMAND has three blanks
    // before "program" and RESIDENT two. The one match expected is the interpreter running mem
    // itself.
    for (size_t at = text.find("COMMAND   program"); at != std::string::npos; at = text.find("COMMAND   program", at + 1))
        ++interpreters;
    EXPECT_EQ(interpreters, 1u) << "the second interpreter gave its memory back\n" << text;
}

TEST_F(ShellMachine, AutoexecAsTheInstallerLeavesItStartsTheProgram) {
    start();
    fs::create_directories(c / "KELVA");
    writeHostFile(c / "KELVA" / "KELVA.EXE", Dos::programFileText("showtail"));
    // The line ends are deliberately uneven: a stray carriage return and blank after the first
    // line, and an end-of-file character 1Ah instead of a line end after the last. The last line
    // must still run, and the closing bracket in the check below shows that 1Ah did not get into
    // the tail.
    writeHostFile(c / "AUTOEXEC.BAT", "@echo off\r \r\nc:\\kelva\\kelva c:\\kelva\x1A");
    run("");
    EXPECT_TRUE(shows("[ c:\\kelva]")) << screen();
    EXPECT_EQ(lastRow(), "C:\\>") << screen();
}

TEST_F(ShellMachine, ErrorsAreReportedInDosWords) {
    start();
    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {" /C q:", "Invalid drive specification"},
        {" /C cd nosuch", "Invalid directory"},
        {" /C md", "Required parameter missing"},
        {" /C type nosuch.txt", "File not found - NOSUCH.TXT"},
        {" /C copy nosuch.txt x.txt", "File not found - NOSUCH.TXT"},
        {" /C del nosuch.txt", "File not found"},
        {" /C nosuch", "Bad command or file name"},
        {" /C c:\\nodir\\prog", "Bad command or file name"},
        {" /C if errorlevel x echo", "Syntax error"},
        {" /C chcp 1252", "Invalid code page"},
        {" /C md c:\\nodir\\deeper", "Unable to create directory"},
    };
    for (const Case& k : cases) {
        // Several cases expect the same words, and "File not found" is also part of a longer
        // message, so a message left from the previous case could pass for this one.
        clearScreen();
        run(k.command);
        EXPECT_TRUE(shows(k.message)) << k.command << " should say " << k.message << "\n" << screen();
    }
}

TEST_F(ShellMachine, CopyNamesItsDestination) {
    start();
    writeHostFile(c / "README.TXT", "read me\r\n");
    fs::create_directories(c / "DOCS");
    struct Case {
        const char* command;
        const char* folder;
        const char* name;
    } cases[] = {
        {" /C copy readme.txt docs", "DOCS", "README.TXT"},
        {" /C copy readme.txt c:\\docs\\other.txt", "DOCS", "OTHER.TXT"},
        {" /C copy c:\\readme.txt *.bak", "", "README.BAK"},
    };
    for (const Case& k : cases) {
        clearScreen();
        run(k.command);
        // An empty `folder` leaves the path at drive C:'s root. That case copies to *.bak, where
        // the star takes the source's name and gives README.BAK.
        const auto copied = hostFile(c / k.folder, k.name);
        ASSERT_TRUE(copied) << k.command << "\n" << screen();
        EXPECT_EQ(readHostFile(*copied), "read me\r\n") << k.command;
        EXPECT_TRUE(shows("1 file(s) copied")) << k.command << "\n" << screen();
    }
    clearScreen();
    // The two spellings name one file. The contents are checked as well, because opening the
    // destination for writing first would have emptied the source.
    run(" /C copy readme.txt c:\\README.TXT");
    EXPECT_TRUE(shows("File cannot be copied onto itself")) << screen();
    EXPECT_EQ(readHostFile(c / "README.TXT"), "read me\r\n");
}

TEST_F(ShellMachine, DelRemovesOneFileOrAPattern) {
    start();
    fs::create_directories(c / "KELVA");
    writeHostFile(c / "KELVA" / "PORENG.KYS", "keys");
    writeHostFile(c / "KELVA" / "PORENG.NDX", "index");
    writeHostFile(c / "KELVA" / "OLD.BAK", "b");
    writeHostFile(c / "KELVA" / "OLDER.BAK", "b");

    run(" /C del c:\\kelva\\poreng.kys");
    EXPECT_FALSE(hostFile(c / "KELVA", "PORENG.KYS"));
    // A neighbour with the same base name must survive, so the extension has to take part in the
    // match.
    EXPECT_TRUE(hostFile(c / "KELVA", "PORENG.NDX"));

    run(" /C del c:\\kelva\\*.bak");
    EXPECT_FALSE(hostFile(c / "KELVA", "OLD.BAK"));
    EXPECT_FALSE(hostFile(c / "KELVA", "OLDER.BAK"));
    EXPECT_TRUE(hostFile(c / "KELVA", "PORENG.NDX"));

    clearScreen();
    run(" /C del c:\\kelva\\poreng.kys");
    EXPECT_TRUE(shows("File not found")) << screen();
}

TEST_F(ShellMachine, BatchFileSeesAProgramsExitCode) {
    start();
    writeHostFile(c / "EXITTWO.COM", Dos::programFileText("exittwo"));
    // "if errorlevel n" holds when the exit code is n or higher. With code 2 the test for 3 fails,
    // the test for 2 holds, and "not errorlevel 1" fails. %1 stands for the word "here" given on
    // the command line.
    writeHostFile(c / "LEVELS.BAT",
                  "@echo off\r\nexittwo\r\nif errorlevel 3 echo level three\r\nif errorlevel 2 echo level two\r\n"
                  "if not errorlevel 1 echo level zero\r\nif exist c:\\exittwo.com echo %1 found\r\n"
                  "if not exist c:\\nothing.txt echo nothing is missing\r\n");
    const ProcessResult result = run(" /C levels here");
    EXPECT_TRUE(shows("level two")) << screen();
    EXPECT_FALSE(shows("level three")) << screen();
    EXPECT_FALSE(shows("level zero")) << screen();
    EXPECT_TRUE(shows("here found")) << screen();
    EXPECT_TRUE(shows("nothing is missing")) << screen();
    EXPECT_FALSE(shows("echo")) << "echo off should hide the batch lines\n" << screen();
    EXPECT_EQ(result.code, 2) << "/C ends with the error level of what it ran";
}

TEST_F(ShellMachine, ProgramsAreFoundAlongPath) {
    start();
    writeHostFile(c / "EXITTWO.COM", Dos::programFileText("exittwo"));
    fs::create_directories(c / "KELVA");
    // The current directory belongs to DOS and outlives this interpreter, so the next run starts
    // in C:\KELVA, where EXITTWO.COM is not present and has to be found through the path.
    run(" /C cd kelva");
    EXPECT_EQ(run(" /C exittwo").code, 2) << screen();
    clearScreen();
    EXPECT_EQ(run(" /C nosuch").code, 0);
    EXPECT_TRUE(shows("Bad command or file name")) << screen();
}

TEST_F(ShellMachine, AutoexecRunsAtBootAndThePromptFollows) {
    start();
    writeHostFile(c / "AUTOEXEC.BAT", "@echo off\r\necho Started from autoexec\r\n");
    run("");
    EXPECT_TRUE(shows("Started from autoexec")) << screen();
    EXPECT_EQ(lastRow(), "C:\\>") << screen();
}

TEST_F(ShellMachine, SmallBuiltinsSayWhatDosSays) {
    start();
    // The "echo." case spells out its rows: the typed line, the empty line it prints, one more
    // empty row, then the next prompt. The newline before "C>" ties the changed prompt to the
    // start of a row.
    struct Case {
        std::vector<std::string> keys;
        const char* shown;
    } cases[] = {
        {{"echo\r"}, "ECHO is on"},
        {{"echo off\r", "echo\r"}, "ECHO is off"},
        {{"echo.\r"}, "C:\\>echo.\n\n\nC:\\>"},
        {{"ver\r"}, "DOS Version 5.00"},
        {{"pause\r", "x"}, "Press any key to continue . . ."},
        {{"prompt $N$G\r"}, "\nC>"},
        {{"path c:\\bin;c:\\\r", "path\r"}, "PATH=c:\\bin;c:\\"},
        {{"md sub\r", "cd sub\r", "cd\r"}, "C:\\SUB"},
        {{"chcp\r"}, "Active code page: 437"},
        {{"chcp 860\r", "chcp\r"}, "Active code page: 860"},
        {{"chcp 999\r"}, "Invalid code page"},
    };
    for (const Case& k : cases) {
        // A new machine for each case keeps a changed echo state, prompt, path or code page from
        // reaching the next one.
        start();
        run("", k.keys);
        EXPECT_TRUE(shows(k.shown)) << k.keys.front() << " should show " << k.shown << "\n" << screen();
        pc.reset();
    }
}

// The page chcp selects is the one the front ends draw with.
TEST_F(ShellMachine, ChcpSelectsTheDisplayCodePage) {
    start();
    run("", {"chcp 866\r", "chcp 1252\r"});
    EXPECT_TRUE(shows("Invalid code page")) << screen();
    EXPECT_EQ(pc->dos.displayCodePage(), 866) << "a refused page must leave the last one selected";
}

TEST_F(ShellMachine, ABatchFileWhoseFloppyIsTakenOutStops) {
    start();
    // Takes the disk out while the batch file on it is running. The interpreter meets the empty
    // drive when it goes back for the next line, and the key "a" answers its question with Abort.
    pc->dos.registerProgram(ProgramSpec{"eject", [this](Cpu&) { pc->bios.setMediaPresent(0x00, false); }});
    writeHostFile(c / "EJECT.COM", Dos::programFileText("eject"));
    writeHostFile(a / "GO.BAT", "@echo off\r\nc:\\eject\r\necho still reading\r\n");
    const ProcessResult result = run(" /C a:\\go", {"a"});
    EXPECT_EQ(result.loadError, DosError::None);
    EXPECT_TRUE(shows("Not ready reading drive A")) << screen();
    EXPECT_FALSE(shows("still reading")) << screen();
}

TEST_F(ShellMachine, ClsLeavesOnlyThePrompt) {
    start();
    run("", {"echo some text\r", "cls\r"});
    EXPECT_EQ(rows()[0], "C:\\>") << screen();
    EXPECT_FALSE(shows("some text")) << screen();
    // The prompt "C:\>" is four characters long and stands on the top row, so the cursor ends at
    // row 0, column 4.
    EXPECT_EQ(pc->bios.cursor(), (CursorPosition{0, 4}));
}

TEST_F(ShellMachine, ComspecIsPutBackWhenItIsMissing) {
    start();
    // "set COMSPEC=" with no value removes the variable. The last "set" is typed into the second
    // interpreter, so it lists that one's environment.
    run("", {"set COMSPEC=\r", "command\r", "set\r"});
    EXPECT_TRUE(shows("COMSPEC=C:\\COMMAND.COM")) << "the second interpreter names itself\n" << screen();
}

TEST_F(ShellMachine, TypedCommandsRunAtThePrompt) {
    start();
    fs::create_directories(c / "KELVA");
    run("", {"cd kelva\r", "echo hello there\r", "set GREETING=hi\r", "set\r"});
    EXPECT_TRUE(shows("C:\\KELVA>echo hello there\nhello there")) << screen();
    EXPECT_TRUE(shows("GREETING=hi")) << screen();
    EXPECT_TRUE(shows("COMSPEC=C:\\COMMAND.COM")) << screen();
    EXPECT_EQ(lastRow(), "C:\\KELVA>") << screen();
}

// The first interpreter has no parent to return to, so exit leaves it running. That is why the
// third case, with two exits, still counts one interpreter and still reaches mem.
TEST_F(ShellMachine, ExitEndsASecondInterpreterButNotTheFirst) {
    struct Case {
        std::vector<std::string> keys;
        size_t interpreters;  // program blocks mem shows at the end
    } cases[] = {
        {{"command\r", "cls\r", "mem\r"}, 2},
        {{"command\r", "exit\r", "cls\r", "mem\r"}, 1},
        {{"command\r", "exit\r", "exit\r", "cls\r", "mem\r"}, 1},
    };
    for (const Case& k : cases) {
        start();
        run("", k.keys);
        const std::string text = screen();
        size_t count = 0;
        for (size_t at = text.find("COMMAND   program"); at != std::string::npos; at = text.find("COMMAND   program", at + 1))
            ++count;
        EXPECT_EQ(count, k.interpreters) << text;
        EXPECT_EQ(lastRow(), "C:\\>") << text;
        pc.reset();
    }
}

TEST_F(ShellMachine, BatchFilesJumpToLabels) {
    start();
    writeHostFile(c / "JUMP.BAT",
                  "@echo off\r\ngoto %1\r\n:first\r\necho at first\r\ngoto end\r\n:second\r\necho at second\r\n"
                  ":end\r\necho done\r\n");
    // The parameter is put in before the label is looked up, so "goto %1" becomes "goto second"
    // and skips the first section.
    run(" /C jump second");
    EXPECT_FALSE(shows("at first")) << screen();
    EXPECT_TRUE(shows("at second\ndone")) << screen();
    clearScreen();
    run(" /C jump nowhere");
    EXPECT_TRUE(shows("Label not found")) << screen();
    // An unknown label ends the batch file instead of letting it run on with the next line.
    EXPECT_FALSE(shows("done")) << screen();
}

TEST_F(ShellMachine, MemShowsAResidentProgramUntilItIsRemoved) {
    start();
    writeHostFile(c / "RESIDENT.COM", Dos::programFileText("resident"));
    writeHostFile(c / "REMOVE.COM", Dos::programFileText("remove"));
    run(" /C mem");
    EXPECT_TRUE(shows("COMMAND   program")) << screen();
    EXPECT_FALSE(shows("RESIDENT")) << screen();

    // The interpreter that started RESIDENT.COM ends with this run, so the next mem shows what
    // stays in memory without it.
    run(" /C resident");
    clearScreen();
    run(" /C mem");
    EXPECT_TRUE(shows("RESIDENT  program")) << screen();
    EXPECT_TRUE(shows("RESIDENT  environment")) << screen();

    run(" /C remove");
    clearScreen();
    run(" /C mem");
    EXPECT_FALSE(shows("RESIDENT")) << screen();
    EXPECT_TRUE(shows("largest executable program size")) << screen();
}

TEST_F(ShellMachine, HandlersAreHookedWhileTheInterpreterRunsOnly) {
    start();
    // The vectors are read before an interpreter runs, as the values that must be back once it has
    // ended.
    const FarPtr critical = pc->board.cpu.vector(0x24), brk = pc->board.cpu.vector(0x23);
    FarPtr seenCritical, seenBreak;
    std::string seenName;
    // This program runs as a child of the interpreter and records the vectors it finds. It
    // captures locals by reference, so it must run before this test returns.
    pc->dos.registerProgram(ProgramSpec{"vectors", [&](Cpu& cpu) {
                                            seenCritical = cpu.vector(0x24);
                                            seenBreak = cpu.vector(0x23);
                                            seenName = cpu.routineNameAt(seenCritical);
                                        }});
    writeHostFile(c / "VECTORS.COM", Dos::programFileText("vectors"));
    run(" /C vectors");
    EXPECT_NE(seenCritical, critical) << "a program run from the interpreter meets its critical-error handler";
    EXPECT_NE(seenBreak, brk);
    EXPECT_EQ(seenName, "COMMAND critical error");
    EXPECT_EQ(pc->board.cpu.vector(0x24), critical);
    EXPECT_EQ(pc->board.cpu.vector(0x23), brk);
    EXPECT_TRUE(pc->board.cpu.hasRoutineAt(critical)) << "the vector names a routine that is still there";
    EXPECT_FALSE(pc->board.cpu.hasRoutineAt(seenCritical)) << "the interpreter's routines went with its memory";
}

TEST_F(ShellMachine, MemNamesOwnersBeforeDosNamedItsBlocks) {
    // Control blocks carry a program name only from DOS 4.0 on, so under 3.30 mem cannot take the
    // names in its listing from there.
    start(true, DosVersion{3, 30});
    writeHostFile(c / "RESIDENT.COM", Dos::programFileText("resident"));
    run(" /C resident");
    clearScreen();
    run(" /C mem");
    EXPECT_TRUE(shows("COMMAND   program")) << screen();
    EXPECT_TRUE(shows("RESIDENT  program")) << screen();
}

TEST_F(ShellMachine, NothingOutsideTheDriveFolderIsReached) {
    start();
    // The file lies beside the folder that serves as C:, exactly where ".." would lead if it were
    // passed to the host unchanged. The commands below try it through cd, copy, type and dir.
    writeHostFile(root.path() / "SECRET.TXT", "host secret\r\n");
    run(" /C cd ..");
    clearScreen();
    run(" /C cd");
    EXPECT_TRUE(shows("C:\\")) << screen();
    clearScreen();
    run(" /C copy c:\\..\\secret.txt c:\\got.txt");
    EXPECT_FALSE(hostFile(c, "GOT.TXT"));
    EXPECT_FALSE(shows("1 file(s) copied")) << screen();
    clearScreen();
    run(" /C type ..\\secret.txt");
    EXPECT_FALSE(shows("host secret")) << screen();
    clearScreen();
    run(" /C dir ..");
    EXPECT_FALSE(shows("SECRET")) << screen();
}

TEST_F(ShellMachine, DirAndTypeShowWhatIsOnTheDisk) {
    start();
    // 12 bytes for the first line, 13 for the second, 1 for 1Ah and 9 for the rest make 35, the
    // size dir shows below. type stops at 1Ah, while dir counts the whole file.
    writeHostFile(c / "README.TXT", "first line\r\nsecond line\r\n\x1Anot shown");
    fs::create_directories(c / "KELVA");
    run(" /C type readme.txt");
    EXPECT_TRUE(shows("first line\nsecond line")) << screen();
    EXPECT_FALSE(shows("not shown")) << screen();

    clearScreen();
    run(" /C dir");
    EXPECT_TRUE(shows(" Directory of C:\\")) << screen();
    EXPECT_TRUE(shows("README   TXT        35 ")) << screen();
    EXPECT_TRUE(shows("KELVA        <DIR>")) << screen();
    EXPECT_TRUE(shows("file(s)")) << screen();

    clearScreen();
    run(" /C dir *.none");
    EXPECT_TRUE(shows("File not found")) << screen();
}

TEST_F(ShellMachine, AMissingFloppyAsksWhatToDo) {
    struct Case {
        std::vector<std::string> keys;
        int prompts;  // times the question was asked
    } cases[] = {
        {{"dir a:\r", "f"}, 1},
        {{"dir a:\r", "a"}, 1},
        {{"dir a:\r", "x", "r", "f"}, 3},
        {{"copy a:\\*.* c:\\\r", "a"}, 1},
        {{"floppy\r", "a"}, 1},  // the program ends; the interpreter goes on
        {{"floppy\r", "f"}, 1},
    };
    for (const Case& k : cases) {
        start(false);
        writeHostFile(c / "FLOPPY.COM", Dos::programFileText("floppy"));
        run("", k.keys);
        const std::string text = screen();
        EXPECT_TRUE(shows("Not ready reading drive A\nAbort, Retry, Ignore, Fail?")) << text;
        size_t count = 0;
        for (size_t at = text.find("Abort, Retry, Ignore, Fail?"); at != std::string::npos;
             at = text.find("Abort, Retry, Ignore, Fail?", at + 1))
            ++count;
        // For the keys x, r, f the question appears three times: at first, again because x is no
        // answer, and again because the retry meets the same empty drive. f then ends it.
        EXPECT_EQ(count, size_t(k.prompts)) << text;
        EXPECT_EQ(lastRow(), "C:\\>") << "the interpreter lives on after the answer\n" << text;
        pc.reset();
    }
}

TEST_F(ShellMachine, OutputGoesToFilesWhenRedirected) {
    start();
    writeHostFile(c / "LINES.BAT", "@echo off\r\necho first > out.txt\r\necho second >> out.txt\r\ntype out.txt > copy.txt\r\n");
    run(" /C lines");
    ASSERT_TRUE(hostFile(c, "OUT.TXT")) << screen();
    // The blank before ">" belongs to the echoed text, so each line ends in a blank ahead of its
    // line end.
    EXPECT_EQ(readHostFile(*hostFile(c, "OUT.TXT")), "first \r\nsecond \r\n");
    ASSERT_TRUE(hostFile(c, "COPY.TXT")) << screen();
    EXPECT_EQ(readHostFile(*hostFile(c, "COPY.TXT")), "first \r\nsecond \r\n");
    EXPECT_FALSE(shows("first")) << "nothing redirected reaches the screen\n" << screen();
    clearScreen();
    run(" /C echo on the screen again");
    EXPECT_TRUE(shows("on the screen again")) << "handle 1 is back on the console\n" << screen();
}

TEST_F(ShellMachine, CtrlBreakEndsTheProgramAndAsksAboutTheBatchFile) {
    struct Case {
        const char* answer;
        bool batchGoesOn;
    } cases[] = {{"y", false}, {"n", true}, {"\x03", false}};
    for (const Case& k : cases) {
        start();
        writeHostFile(c / "WAITKEY.COM", Dos::programFileText("waitkey"));
        writeHostFile(c / "WAIT.BAT", "@echo off\r\nwaitkey\r\necho after the program\r\n");
        // The second piece arrives while WAITKEY.COM waits for a key, and the third at the
        // question about the batch file. Ctrl-C given as that answer counts as yes.
        run("", {"wait\r", "\x03", k.answer});
        const std::string text = screen();
        EXPECT_TRUE(shows("^C")) << text;
        EXPECT_TRUE(shows("Terminate batch job (Y/N)?")) << text;
        EXPECT_EQ(shows("after the program"), k.batchGoesOn) << "answer " << k.answer << "\n" << text;
        EXPECT_EQ(lastRow(), "C:\\>") << text;
        pc.reset();
    }
}

// Ctrl-C at the prompt and a critical error of the interpreter's own call
// leave it at its prompt on every version: it asks DOS whose call broke
// with 51h, which DOS 2.x has (62h came with 3.0), and 2.x serves 51h on
// its console stack, so a critical-error handler may call it.
TEST_F(ShellMachine, CtrlCAndCriticalErrorsAtThePromptOnEveryVersion) {
    // In the second case "di" is typed without Enter. Ctrl-C has to drop those letters, or the
    // next line would read "diver" and no version would be shown.
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        const char* shown;
    } cases[] = {
        {"Ctrl-C at the prompt", {"\x03", "ver\r"}, "DOS Version"},
        {"Ctrl-C after some letters", {"di", "\x03", "ver\r"}, "DOS Version"},
        {"Abort at a missing floppy", {"dir a:\r", "a", "ver\r"}, "DOS Version"},
    };
    for (const DosVersion version : {DosVersion{2, 11}, DosVersion{3, 30}, DosVersion{5, 0}})
        for (const Case& k : cases) {
            const std::string what = std::string(k.what) + " on DOS " + std::to_string(version.major) + "." +
                                     std::to_string(version.minor);
            start(false, version);
            run("", k.keys);
            const std::string text = screen();
            EXPECT_TRUE(shows(k.shown)) << what << "\n" << text;
            EXPECT_EQ(lastRow(), "C:\\>") << what << "\n" << text;
            pc.reset();
        }
}

TEST_F(ShellMachine, RenameAndCopyKeepTheFileStamp) {
    start();
    writeHostFile(c / "OLD.TXT", "text");
    // A stamp 400 days back cannot be confused with the time at which the copy is made.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(c / "OLD.TXT", stamp);
    run(" /C copy old.txt kept.txt");
    ASSERT_TRUE(hostFile(c, "KEPT.TXT")) << screen();
    const auto difference = fs::last_write_time(*hostFile(c, "KEPT.TXT")) - stamp;
    // DOS keeps file times in steps of two seconds, so the copy may differ slightly from the
    // host's finer stamp.
    EXPECT_LT(std::chrono::abs(difference), std::chrono::seconds(3)) << "the copy has today's date instead";

    run(" /C ren old.txt new.txt");
    EXPECT_FALSE(hostFile(c, "OLD.TXT"));
    EXPECT_TRUE(hostFile(c, "NEW.TXT"));
    // Both KEPT.TXT and NEW.TXT match, and the star in the new name keeps each base name.
    run(" /C ren *.txt *.doc");
    EXPECT_TRUE(hostFile(c, "NEW.DOC"));
    EXPECT_TRUE(hostFile(c, "KEPT.DOC"));
    clearScreen();
    run(" /C ren nothing.txt x.txt");
    EXPECT_TRUE(shows("Duplicate file name or file not found")) << screen();
}

}  // namespace
}  // namespace pc
