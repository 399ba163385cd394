#include "installer/install.h"

#include <cstring>

#include "installer/hotkey_dialogue.h"
#include "installer/hotkey_writer.h"
#include "installer/install_console.h"
#include "textmode/bios.h"
#include "textmode/command_line.h"
#include "textmode/program.h"

namespace lexavo {

namespace installer {

namespace {

using textmode::OpenMode;
using textmode::SeekOrigin;

constexpr uint8_t DriveC = 2;
constexpr uint8_t ControlZ = 0x1A;
constexpr char InstallDirectory[] = "c:\\kelva";
constexpr char StartupBatchFile[] = "c:\\autoexec.bat";
constexpr char HotkeyFilePath[] = "c:\\kelva\\poreng.kys";
// What the copy must have brought for the start-up line to work.
constexpr char CopiedProgram[] = "c:\\kelva\\kelva.exe";

struct HotkeyQuestion {
    const char* naming;
    const char* defaultLine;
};
constexpr HotkeyQuestion HotkeyQuestions[HotkeyCount] = {
    {"You are now defining the Word Translation hotkey.\n", "The default is: Control + Left Shift.\n\n"},
    {"You are now defining the Setup hotkey.\n", "The default is: Alt + Right Shift.\n\n"},
    {"You are now defining the Remove From Memory hotkey.\n", "The default is: Control + Alt + E.\n\n"},
    {"You are now defining the Accent hotkey.\n", "The default is: Alt + C.\n\n"},
};

const uint8_t* pathOf(InstallData& d, const char* path) { return stage(d.path, PathBytes, path); }

[[noreturn]] void fail(Cpu& cpu, InstallData& d, const char* message) {
    say(cpu, d, message);
    textmode::exitProgram(cpu, InstallFailed);
}

void chooseSource(Cpu& cpu, InstallData& d) {
    for (;;) {
        say(cpu, d, "In which disk drive is the disk labeled Lexavo? (A or B): ");
        uint8_t answer = textmode::readCharacter(cpu);
        if (answer == 0) {
            textmode::readCharacter(cpu);   // an extended key: its scan code follows
        } else {
            if (answer == 'a' || answer == 'b') answer = uint8_t(answer - 'a' + 'A');
            if (answer == 'A' || answer == 'B') {
                sayCharacterLine(cpu, d, answer);
                stage(d.source, sizeof d.source, answer == 'B' ? "b:\\" : "a:\\");
                return;
            }
        }
        say(cpu, d, "\nError: please press A or B.\n\n");
    }
}

// The copy runs through the command interpreter. Its own exit code does not
// tell a failed copy (DOS's copy leaves the error level alone), so the
// program file it must have brought is looked for afterwards.
void copyDisk(Cpu& cpu, InstallData& d) {
    say(cpu, d, "Copying Lexavo files from drive ");
    sayBytes(cpu, d.source);
    say(cpu, d, " to c:\\kelva.\n\n");
    stage(d.commandLine, PathBytes, "copy ");
    append(d.commandLine, PathBytes, reinterpret_cast<const char*>(d.source));
    append(d.commandLine, PathBytes, "*.* ");
    append(d.commandLine, PathBytes, InstallDirectory);
    const int16_t ran = textmode::runCommandLine(cpu, d.command, d.commandLine);
    if (ran < 0 || textmode::fileAttributes(cpu, pathOf(d, CopiedProgram)) < 0)
        fail(cpu, d, "\nError: the Lexavo files were not copied to c:\\kelva.\n");
}

// The last byte of the batch file becomes a space when it is Ctrl-Z, behind
// which the command interpreter would read nothing, or the line end of the
// last line, which the appended CR LF ends again; a last byte of any other
// kind is text of the last line and stays. The start-up line then goes on a
// line of its own, ended by Ctrl-Z.
bool blankedAtEnd(uint8_t lastByte) { return lastByte == ControlZ || lastByte == '\r' || lastByte == '\n'; }

void addStartupLine(Cpu& cpu, InstallData& d) {
    int16_t handle = textmode::openFile(cpu, pathOf(d, StartupBatchFile), OpenMode::ReadWrite);
    if (handle < 0) return;
    const int32_t length = textmode::seekFile(cpu, handle, 0, SeekOrigin::End);
    if (length > 0 && textmode::seekFile(cpu, handle, length - 1, SeekOrigin::Start) == length - 1 &&
        textmode::readFile(cpu, handle, d.bytes, 1) == 1 && blankedAtEnd(d.bytes[0])) {
        textmode::seekFile(cpu, handle, length - 1, SeekOrigin::Start);
        d.bytes[0] = ' ';
        textmode::writeFile(cpu, handle, d.bytes, 1);
    }
    textmode::closeFile(cpu, handle);

    handle = textmode::openFile(cpu, pathOf(d, StartupBatchFile), OpenMode::WriteOnly);
    if (handle < 0) return;
    textmode::seekFile(cpu, handle, 0, SeekOrigin::End);
    stage(d.bytes, SmallWriteBytes, "\r\nc:\\kelva\\kelva c:\\kelva\x1A");
    textmode::writeFile(cpu, handle, d.bytes, uint16_t(std::strlen(reinterpret_cast<const char*>(d.bytes))));
    textmode::closeFile(cpu, handle);
}

// The old file goes first, through the command interpreter; the four
// records are then gathered and written in one go, so the file is never
// left holding some of them.
uint8_t defineHotkeys(Cpu& cpu, InstallData& d) {
    textmode::clearScreen(cpu);
    say(cpu, d, "\nDeleting old hotkey file...");
    stage(d.commandLine, PathBytes, "del ");
    append(d.commandLine, PathBytes, HotkeyFilePath);
    textmode::runCommandLine(cpu, d.command, d.commandLine);

    for (uint16_t i = 0; i < HotkeyCount; ++i) {
        textmode::clearScreen(cpu);
        say(cpu, d, "\n");
        say(cpu, d, HotkeyQuestions[i].naming);
        say(cpu, d, HotkeyQuestions[i].defaultLine);
        say(cpu, d, "Do you want to keep the default? (y/n) ");
        if (isYes(readAnswer(cpu, d)))
            d.records[i] = defaultHotkeyRecord(i);
        else
            defineHotkey(cpu, d, d.records[i]);
    }

    // Created, not just opened: should the deletion have failed, no byte of
    // a longer old file may stay behind the new records.
    const int16_t handle = textmode::createFile(cpu, pathOf(d, HotkeyFilePath));
    const int written = writeHotkeyRecords(cpu, handle, d.records);
    const int16_t closed = textmode::closeFile(cpu, handle);
    return handle >= 0 && written == 1 && closed == 0 ? InstallDone : InstallFailed;
}

}  // namespace

void runInstaller(Cpu& cpu) {
    InstallData& d = installData(cpu);
    d = InstallData{};
    // The block DOS gave the program is cut to its image, so the command
    // interpreter can be loaded beside it.
    textmode::resizeMemory(cpu, textmode::ownSegment(cpu), ImageParagraphs);

    textmode::clearScreen(cpu);
    say(cpu, d, "Installing Lexavo 3.0.\n");
    say(cpu, d, "The program and its dictionary are copied to c:\\kelva.\n");
    say(cpu, d, "\n");
    textmode::selectDrive(cpu, DriveC);
    textmode::changeDirectory(cpu, pathOf(d, "c:\\"));

    chooseSource(cpu, d);

    say(cpu, d, "Creating directory c:\\kelva.\n\n");
    textmode::makeDirectory(cpu, pathOf(d, InstallDirectory));   // one left by an earlier install is fine
    // A file of that name would make the copy join the whole disk into it.
    if (textmode::changeDirectory(cpu, pathOf(d, InstallDirectory)) < 0)
        fail(cpu, d, "\nError: the directory c:\\kelva cannot be made.\n");

    copyDisk(cpu, d);

    say(cpu, d, "\nDo you want to install Lexavo in your \"autoexec.bat\"? (y/n) ");
    if (isYes(readAnswer(cpu, d))) addStartupLine(cpu, d);

    say(cpu, d, "\n\n");
    say(cpu, d, "Do you want to define your own hotkeys? (y/n) ");
    if (isYes(readAnswer(cpu, d)) && defineHotkeys(cpu, d) != InstallDone)
        fail(cpu, d, "\nError: the hotkey file c:\\kelva\\poreng.kys could not be written.\n");

    say(cpu, d, "\n\n   To make Lexavo memory resident type: \n");
    say(cpu, d, "   kelva <return>\n\n");
    say(cpu, d, "   After Lexavo is resident you can load your word processor.\n\n");
    say(cpu, d, "   For detailed instructions on how to use Lexavo 3.0.\n");
    say(cpu, d, "   please see the file \"manual.doc\".\n\n");
    say(cpu, d, "   Press any key to continue.\n");
    // Waiting for the key in the read itself, not in a loop on "key
    // waiting", lets the machine idle until the key comes.
    textmode::readCharacter(cpu);
    textmode::exitProgram(cpu, InstallDone);
}

}  // namespace installer

void installMain(textmode::Cpu& cpu) {
    textmode::runOnOwnStack(cpu, installer::StackTopOffset, installer::runInstaller);
}

}  // namespace lexavo
