// The programs of the virtual PC that the host registers with DOS, and the
// program files that stand for them on C:. The one place that knows every
// program of the machine and its entry point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace host {

// Every program below.
void registerPrograms(pc::Dos& dos);
// One of them by its registered name ("command", "wp", "kelva", "install");
// an unknown name is a programming error and throws std::invalid_argument.
void registerProgram(pc::Dos& dos, std::string_view name);

struct SystemFile {
    std::string hostName;  // in C:\, as the host names it
    std::string program;   // the registered program it runs
};
// The files a C: drive needs: the command interpreter and the word
// processor. kelva comes from the distribution disk, as on a real PC.
std::vector<SystemFile> systemFiles(const pc::Dos& dos);

// What the programs must leave sound whenever the machine is at rest,
// beside the machine's own rules (pc/machine_check.h): every resident copy
// of kelva kept its pop-ups inside its 1200-byte stack. One line for each
// broken rule.
std::vector<std::string> programProblems(pc::Machine& machine);

// The machine's rules and the programs', as one check: throws a
// MachineFault listing every problem.
void requireSoundSession(pc::Machine& machine);

}  // namespace host
