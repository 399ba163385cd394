// One run of the command interpreter: its start-up switches, the prompt
// loop, one command line at a time, batch files and programs on PATH.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/cpu.h"
#include "pc/shell/dos_calls.h"
#include "pc/shell/parse.h"

namespace pc::shell {

class Interpreter {
public:
    explicit Interpreter(Cpu& cpu);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // The program's whole life, from its command tail.
    void run();

    DosCalls& dos() { return dos_; }
    ShellData& data() { return dos_.data(); }

    // Runs one line: a built-in command, a drive change, a program or a
    // batch file (which then runs from the next batch step on).
    void execute(std::string_view line);
    // Until the batch file in hand (and any it chains to) ends.
    void runBatch();
    void startBatch(const std::string& path, std::string_view arguments);

    std::string prompt();
    // The environment block, in this process's memory.
    std::span<uint8_t> environment();
    std::optional<std::string> variable(std::string_view name);
    // A path as DOS will resolve it, for messages and for comparing names.
    std::optional<std::string> absolute(std::string_view path);
    void fail(std::string_view message) { dos_.print(std::string(message) + "\n"); }

private:
    // Where a command word leads: .COM, .EXE or .BAT, in the current
    // directory or along PATH; nothing when no such file exists.
    std::optional<std::string> findProgram(std::string_view word);
    void runProgram(const std::string& path, std::string_view tail);
    bool changeDrive(std::string_view word);
    void executeCommand(std::string_view line);
    // Handles 0 and 1 moved to the files of a redirection; their old
    // places, to put back, or nothing when a file could not be opened.
    struct SavedHandles {
        int input = -1, output = -1;
        // Output written beside the file it replaces once the command is done.
        std::string replacement, target;
    };
    std::optional<SavedHandles> redirect(const Redirections& redirections);
    void restore(const SavedHandles& saved);
    void interactiveLoop();
    // An environment of its own with room for SET.
    void ensureEnvironmentRoom();
    // After Ctrl-Break inside a batch file: "Terminate batch job (Y/N)?"
    void askToEndBatch();
    void finish(uint8_t code);

    DosCalls dos_;
};

}  // namespace pc::shell
