// The DOS kernel of the virtual PC: INT 21h and its companions.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "pc/board.h"

namespace pc {

struct DosVersion {
    uint8_t major = 5;
    uint8_t minor = 0;
};

// The host folders behind drives A:, B: and C:. An empty path is a drive
// with no disk in it.
struct DriveFolders {
    std::filesystem::path a, b, c;
};

// A program of the virtual PC: host code registered under a name. A file on
// a drive names it (see Dos::programFileText), so copying, deleting and
// running executables behaves as on a real disk. The entry runs as a .COM
// program does: CS = DS = ES = SS = its PSP, IP = 0100h, SP at the top of
// its segment; returning from it ends the program with exit code 0.
struct ProgramSpec {
    std::string name;  // lower case, as written in the program file
    std::function<void(Cpu&)> main;
};

class Dos {
public:
    Dos(Board& board, DosVersion version, DriveFolders drives);
    void install();

    void registerProgram(ProgramSpec spec) { programs_[spec.name] = std::move(spec); }
    const ProgramSpec* findProgram(const std::string& name) const {
        auto it = programs_.find(name);
        return it == programs_.end() ? nullptr : &it->second;
    }
    // The bytes of a program file that runs the registered program `name`.
    static std::string programFileText(const std::string& name);

    DosVersion version() const { return version_; }

private:
    Board& board_;
    DosVersion version_;
    DriveFolders drives_;
    std::map<std::string, ProgramSpec> programs_;
};

}  // namespace pc
