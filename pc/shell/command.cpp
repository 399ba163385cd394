/*
 * Runs a DOS command interpreter as host code in the emulated machine: it prepares its memory and
 * environment, then carries out a /C line, or AUTOEXEC.BAT and a prompt loop. A line goes through
 * execute, which moves the standard handles for redirections, to executeCommand, which tries a
 * drive change, the built-ins and then program files. Flags and the error level live in ShellData
 * inside the interpreter's own segment, so run clears it before anything else uses it. A command
 * given up at a critical error or Ctrl-Break surfaces as CommandAbandoned, and finish takes the
 * interrupt handlers out before the program ends.
 */
#include "pc/shell/command.h"

#include <algorithm>
#include <cctype>

#include "pc/dos/dos.h"
#include "pc/dos/structures.h"
#include "pc/shell/builtins.h"
#include "pc/shell/critical_error.h"
#include "pc/shell/environment.h"
#include "pc/shell/interpreter.h"
#include "pc/shell/parse.h"

namespace pc {

// Each start of the program builds a fresh Interpreter on the host's stack; what must be seen by
// interrupt handlers is therefore kept in emulated memory, not in the object.
void registerCommandInterpreter(Dos& dos) {
    dos.registerProgram(ProgramSpec{std::string(CommandInterpreterName), [](Cpu& cpu) {
                                        shell::Interpreter interpreter(cpu);
                                        interpreter.run();
                                    }});
}

}  // namespace pc

namespace pc::shell {

namespace {

constexpr std::string_view DefaultPrompt = "$P$G";
constexpr std::string_view AutoexecPath = "C:\\AUTOEXEC.BAT";
// Also the search order for a word without an extension: a .COM file hides an .EXE of the same
// name in the same directory.
constexpr std::string_view ProgramExtensions[] = {".COM", ".EXE", ".BAT"};
constexpr size_t EnvironmentSpareBytes = 128;
constexpr size_t EnvironmentLeastBytes = 256;

}  // namespace

// DOS starts a program with DS at its PSP, so this has to be read before anything changes the
// register.
Interpreter::Interpreter(Cpu& cpu) : dos_(cpu, cpu.regs.ds) {}

void Interpreter::run() {
    Memory& m = dos_.memory();
    const uint16_t psp = dos_.segment();
    const Psp& p = m.at<Psp>(FarPtr(psp, 0));
    // The length byte is limited to the size of the field, so a wrong one cannot read past the
    // tail.
    const std::string tail(reinterpret_cast<const char*>(p.tail), std::min<size_t>(p.tailLength, sizeof p.tail));
    const bool root = p.parentPsp == psp;

    // Clears every flag, including those not set below, before data() is first used.
    m.fill(FarPtr(psp, DataOffset), sizeof(ShellData), 0);
    ShellData& d = data();
    d.ownPsp = psp;
    d.echo = ShellData::Yes;
    // Programs need the memory above the interpreter's own segment; and
    // the interpreter needs all of its own, buffers and stack.
    if (!dos_.resizeBlock(psp, KeptParagraphs).ok()) {
        fail("Insufficient memory");
        // Ends directly and not through finish: no handlers are installed yet, so there are no
        // saved vectors to put back.
        dos_.terminate(0xFF);
    }
    installHandlers(dos_);
    ensureEnvironmentRoom();
    // Programs find the interpreter through COMSPEC; an environment without
    // it gets this interpreter's own path.
    if (!variable("COMSPEC"))
        setEnvironmentValue(environment(), "COMSPEC",
                            environmentProgramPath(environment()).value_or(std::string(CommandInterpreterPath)));

    // Switches come first; /C takes the rest of the line as it stands.
    bool permanent = root;
    std::optional<std::string> single;
    // "/P /C DIR /W" sets permanent at /P, then takes " DIR /W" whole, so /W is left to DIR.
    // Unknown switches and a slash at the very end are passed over.
    for (size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] != '/' || i + 1 >= tail.size()) continue;
        const char option = char(std::toupper(uint8_t(tail[i + 1])));
        if (option == 'P') permanent = true;
        if (option == 'C') {
            single = tail.substr(i + 2);
            break;
        }
    }
    if (single) {
        execute(*single);
        // A batch file named after /C is only started by execute; its lines run here, before the
        // error level is handed back.
        runBatch();
        finish(d.errorLevel);
    }
    // Has to be settled before AUTOEXEC.BAT runs, since an EXIT in it looks at this flag.
    d.permanent = permanent ? ShellData::Yes : ShellData::No;
    try {
        if (permanent && dos_.attributes(AutoexecPath).ok()) startBatch(std::string(AutoexecPath), "");
    } catch (const CommandAbandoned&) {
        // No C: to read it from: the prompt comes all the same.
    }
    runBatch();
    interactiveLoop();
    finish(d.errorLevel);
}

// The handlers lie in this program's segment, so the vectors are put back while that segment is
// still its own.
void Interpreter::finish(uint8_t code) {
    removeHandlers(dos_);
    dos_.terminate(code);
}

void Interpreter::interactiveLoop() {
    for (;;) {
        ShellData& d = data();
        std::string line;
        try {
            // The prompt asks DOS for the current directory, which a
            // critical error may give up.
            dos_.print((d.promptAtTop == ShellData::Yes ? "" : "\n") + prompt());
            d.promptAtTop = ShellData::No;
            line = dos_.readLine();
            dos_.print("\n");
        } catch (const CommandAbandoned&) {
            // Starts over with a new prompt; there is no line to execute yet.
            continue;
        }
        execute(line);
        runBatch();
        if (d.permanent == ShellData::No && d.exitRequested == ShellData::Yes) return;
    }
}

std::string Interpreter::prompt() {
    const int drive = dos_.currentDrive();
    const std::string directory = dos_.currentDirectory(drive).value_or("");
    // A missing PROMPT variable gives the default pattern, and a directory that cannot be read
    // counts as empty, so there is a prompt in either case.
    const std::string pattern = variable("PROMPT").value_or(std::string(DefaultPrompt));
    return expandPrompt(pattern, char('A' + drive), directory);
}

void Interpreter::ensureEnvironmentRoom() {
    // EXEC copies an environment to its exact size; SET needs room to grow.
    const std::span<uint8_t> current = environment();
    const size_t used = environmentUsedBytes(current);
    if (!current.empty() && current.size() - used >= EnvironmentSpareBytes) return;
    // Rounds up to whole paragraphs. With 200 bytes used, 328 are wanted and 21 paragraphs (336
    // bytes) are asked for; with 40 used, the minimum of 256 gives 16 paragraphs.
    const uint16_t paragraphs = uint16_t((std::max(used + EnvironmentSpareBytes, EnvironmentLeastBytes) + 15) / 16);
    Registers r = dos_.request(0x4800);
    r.bx = paragraphs;
    const Registers allocated = dos_.call(r);
    // Without memory for a larger block the interpreter carries on with the one it has.
    if (allocated.carry()) return;
    Memory& m = dos_.memory();
    m.fill(FarPtr(allocated.ax, 0), size_t(paragraphs) * 16, 0);
    if (!current.empty()) m.writeBytes(FarPtr(allocated.ax, 0), current.first(used));
    Psp& p = m.at<Psp>(FarPtr(dos_.segment(), 0));
    const uint16_t old = p.environmentSegment;
    // The PSP is switched only after the copy and before the old block is freed, because current
    // still views the old block and environment() follows this field.
    p.environmentSegment = allocated.ax;
    if (old != 0) {
        r = dos_.request(0x4900);
        r.es = old;
        dos_.call(r);
    }
}

// Looked up anew at each call, because the block can be moved. Its size comes from the memory
// control block one paragraph below it, limited to 32 KB; without an environment the span is
// empty.
std::span<uint8_t> Interpreter::environment() {
    Memory& m = dos_.memory();
    const uint16_t segment = m.at<Psp>(FarPtr(dos_.segment(), 0)).environmentSegment;
    if (segment == 0) return {};
    const Mcb& mcb = m.at<Mcb>(FarPtr(uint16_t(segment - 1), 0));
    const size_t bytes = std::min<size_t>(size_t(mcb.sizeParagraphs) * 16, 0x8000);
    return m.view(FarPtr(segment, 0), bytes);
}

std::optional<std::string> Interpreter::variable(std::string_view name) {
    return environmentValue(environment(), name);
}

std::optional<std::string> Interpreter::absolute(std::string_view path) {
    return absolutePath(path, dos_.currentDrive(),
                        [this](int drive) { return dos_.currentDirectory(drive).value_or("\\"); });
}

// True means the word was a drive change, even one that failed, so that the caller does not go on
// to look for a program of that name. "C:" selects drive 2.
bool Interpreter::changeDrive(std::string_view word) {
    if (word.size() != 2 || word[1] != ':' || !std::isalpha(uint8_t(word[0]))) return false;
    const int drive = std::toupper(uint8_t(word[0])) - 'A';
    if (!dos_.selectDrive(drive)) fail("Invalid drive specification");
    return true;
}

void Interpreter::execute(std::string_view text) {
    Redirections redirections;
    const std::string line = takeRedirections(text, redirections);
    if (!redirections.any()) {
        executeCommand(line);
        return;
    }
    std::optional<SavedHandles> saved;
    try {
        saved = redirect(redirections);
    } catch (const CommandAbandoned&) {
        return;
    }
    // redirect has already reported the failure and undone what it had changed.
    if (!saved) return;
    // executeCommand catches CommandAbandoned itself, so the handles are put back after an
    // abandoned command too.
    executeCommand(line);
    restore(*saved);
}

std::optional<Interpreter::SavedHandles> Interpreter::redirect(const Redirections& redirections) {
    SavedHandles saved;
    // Keeps a duplicate of the standard handle, forces the standard handle onto the file, then
    // closes the file's first handle, as the standard one now holds it open. Returns the duplicate
    // for restore, or -1 when none could be made.
    auto moveTo = [this](uint16_t standard, DosAnswer file) {
        Registers r = dos_.request(0x4500);
        r.bx = standard;
        const Registers copy = dos_.call(r);
        r = dos_.request(0x4600);
        r.bx = file.value;
        r.cx = standard;
        dos_.call(r);
        dos_.close(file.value);
        return copy.carry() ? -1 : int(copy.ax);
    };
    if (!redirections.input.empty()) {
        const DosAnswer file = dos_.open(redirections.input, 0x00);
        if (!file.ok()) {
            fail("File not found");
            return std::nullopt;
        }
        saved.input = moveTo(0, file);
    }
    if (!redirections.output.empty()) {
        // Opening for writing also tells whether the file exists. An existing file is replaced
        // through a temporary name or, with append, written from its end; a device is written
        // directly; a missing file is created.
        DosAnswer file = dos_.open(redirections.output, 0x01);
        if (file.ok() && !redirections.append && !dos_.isDevice(file.value)) {
            // `>` replaces the file only once the command has written all of
            // its output: until then it goes to a name beside it.
            dos_.close(file.value);
            // Set to a failure first, so that finding no unused name ends in the error below.
            file = DosAnswer{DosError::FileNotFound, 0};
            if (const auto beside = dos_.unusedNameBeside(redirections.output)) {
                file = dos_.create(*beside);
                if (file.ok()) saved.replacement = *beside, saved.target = redirections.output;
            }
        } else if (file.ok() && redirections.append) {
            Registers r = dos_.request(0x4202);
            r.bx = file.value;
            dos_.call(r);
        } else if (!file.ok()) {
            file = dos_.create(redirections.output);
        }
        if (!file.ok()) {
            fail("File creation error");
            // Input may have been moved already and has to be given back.
            restore(saved);
            return std::nullopt;
        }
        saved.output = moveTo(1, file);
    }
    return saved;
}

void Interpreter::restore(const SavedHandles& saved) {
    for (const auto& [standard, copy] : {std::pair{0, saved.input}, std::pair{1, saved.output}}) {
        // Minus one marks a handle that was not redirected or could not be duplicated.
        if (copy < 0) continue;
        Registers r = dos_.request(0x4600);
        r.bx = uint16_t(copy);
        r.cx = uint16_t(standard);
        // Forcing the saved copy over standard output closes the redirected file, which has to
        // happen before that file is renamed below.
        dos_.call(r);
        dos_.close(uint16_t(copy));
    }
    if (saved.replacement.empty()) return;
    // A program's writes to standard output do not say when the disk filled
    // up; a drive with no room left means its output may have been cut, and
    // then the old file is worth more than the new one.
    const std::string_view target = saved.target;
    // "B:OUT.TXT" gives drive 1; a name without a drive is on the current one.
    const int drive = target.size() >= 2 && target[1] == ':' ? std::toupper(uint8_t(target[0])) - 'A' : dos_.currentDrive();
    const std::optional<uint32_t> room = dos_.freeBytes(drive);
    // Only a known zero counts as full; when the free space cannot be told, the replacement goes
    // ahead.
    if (room && *room == 0) {
        dos_.deleteFile(saved.replacement);
        fail("Insufficient disk space");
        return;
    }
    if (!dos_.replaceWith(saved.replacement, saved.target).ok()) {
        dos_.deleteFile(saved.replacement);
        fail("File creation error");
    }
}

// The order sets the priority: a drive change, then a built-in, then a program file, so a file
// named DIR.COM does not replace the built-in DIR. Empty lines and batch labels do nothing.
void Interpreter::executeCommand(std::string_view line) {
    const CommandLine command = splitCommandLine(line);
    if (command.name.empty() || command.name.front() == ':') return;
    try {
        if (changeDrive(command.name)) return;
        for (const Builtin& builtin : builtins()) {
            const size_t length = builtinPrefixLength(command.name, builtin.name);
            if (length == 0) continue;
            // What follows the command name inside the word is joined to the rest: a match of 4
            // characters in "ECHO.HI" passes on ".HI" and whatever came after.
            const std::string arguments = command.name.substr(length) + command.rest;
            builtin.run(*this, arguments);
            return;
        }
        const std::optional<std::string> program = findProgram(command.name);
        if (!program) {
            fail("Bad command or file name");
            return;
        }
        if (upperCase(*program).ends_with(".BAT"))
            startBatch(*program, command.rest);
        else
            runProgram(*program, command.rest);
    } catch (const CommandAbandoned&) {
        // The user gave the command up at a critical error or with Ctrl-Break.
        ShellData& d = data();
        // Ctrl-Break lets the user choose whether the batch file goes on, while a critical error
        // ends it without a question. The flag is cleared first, or the next critical error would
        // be taken for a break.
        if (d.breakSeen == ShellData::Yes) {
            d.breakSeen = ShellData::No;
            askToEndBatch();
        } else {
            d.batchActive = ShellData::No;
        }
    }
}

void Interpreter::askToEndBatch() {
    ShellData& d = data();
    if (d.batchActive != ShellData::Yes) return;
    constexpr uint8_t ControlC = 0x03;
    for (;;) {
        dos_.print("Terminate batch job (Y/N)?");
        // Ctrl-C is read as an ordinary key here, so that it can answer the question instead of
        // interrupting it.
        const uint8_t key = dos_.readKey(DosCalls::CtrlC::IsAKey);
        dos_.print(key == ControlC ? std::string("^C") : key >= ' ' ? std::string(1, char(key)) : std::string());
        dos_.print("\n");
        // Ctrl-C at the question is a yes.
        if (key == 'y' || key == 'Y' || key == ControlC) break;
        // batchActive stays set, so the batch file goes on; other keys bring the question again.
        if (key == 'n' || key == 'N') return;
    }
    d.batchActive = ShellData::No;
}

// Looks in the place the word names, then, for a bare name, in each directory of PATH in order.
// Returns the path with its extension, by which executeCommand tells a batch file from a program.
std::optional<std::string> Interpreter::findProgram(std::string_view word) {
    const size_t nameStart = fileNameStart(word);
    const std::string_view name = word.substr(nameStart);
    if (name.empty() || hasWildcards(word)) return std::nullopt;
    const bool hasExtension = name.find('.') != std::string_view::npos;
    auto lookIn = [&](std::string_view base) -> std::optional<std::string> {
        if (hasExtension) {
            const std::string extension = upperCase(name.substr(name.find('.')));
            if (std::find(std::begin(ProgramExtensions), std::end(ProgramExtensions), extension) ==
                std::end(ProgramExtensions))
                return std::nullopt;
            const DosAnswer found = dos_.attributes(base);
            // A directory may bear a name such as TOOLS.COM, so finding the name is not enough.
            if (found.ok() && (found.value & DirectoryAttribute) == 0) return std::string(base);
            return std::nullopt;
        }
        // All extensions are tried in one directory before the next is searched, so a .BAT here
        // wins over a .COM further along PATH.
        for (std::string_view extension : ProgramExtensions) {
            const std::string candidate = std::string(base) + std::string(extension);
            const DosAnswer found = dos_.attributes(candidate);
            if (found.ok() && (found.value & DirectoryAttribute) == 0) return candidate;
        }
        return std::nullopt;
    };
    if (auto here = lookIn(word)) return here;
    // A name with a drive or a directory is looked for only where it says.
    if (nameStart != 0) return std::nullopt;
    const std::string path = variable("PATH").value_or("");
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view directory = trimBlanks(std::string_view(path).substr(start, end - start));
        // Empty entries, as between the semicolons of "C:\DOS;;D:\", are skipped.
        if (!directory.empty())
            if (auto there = lookIn(joinPath(directory, name))) return there;
        start = end + 1;
    }
    return std::nullopt;
}

void Interpreter::runProgram(const std::string& path, std::string_view tail) {
    const DosAnswer result = dos_.exec(path, tail);
    if (!result.ok()) {
        // EXEC's own codes are the kernel's; the rest come from the file system.
        const uint16_t code = uint16_t(result.error);
        if (code == uint16_t(DosError::InsufficientMemory))
            fail("Insufficient memory");
        else if (result.error == DosError::AccessDenied)
            fail("Access denied");
        else if (result.error == DosError::FileNotFound || result.error == DosError::PathNotFound)
            fail("Bad command or file name");
        else
            fail("EXEC failure");
        return;
    }
    const uint16_t ending = dos_.exitWord();
    // The low byte is the program's exit code and the high byte tells how it ended: 0x0105 stores
    // 5 and gives ending type 1, DOS's number for Ctrl-C.
    data().errorLevel = uint8_t(ending);
    if (ExitType(ending >> 8) == ExitType::ControlC) askToEndBatch();
}

}  // namespace pc::shell
