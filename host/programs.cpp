#include "host/programs.h"

#include <stdexcept>

#include "apps/wp/wp.h"
#include "installer/install.h"
#include "pc/shell/command.h"
#include "resident/kelva.h"

namespace host {

namespace {

struct ProgramEntry {
    const char* name;
    void (*main)(pc::Cpu&);
};

constexpr ProgramEntry Programs[] = {
    {"wp", apps::wordProcessorMain},
    {"kelva", lexavo::kelvaMain},
    {"install", lexavo::installMain},
};

}  // namespace

void registerProgram(pc::Dos& dos, std::string_view name) {
    if (name == "command") {
        pc::registerCommandInterpreter(dos);
        return;
    }
    for (const ProgramEntry& entry : Programs) {
        if (name == entry.name) {
            dos.registerProgram(pc::ProgramSpec{entry.name, entry.main});
            return;
        }
    }
    throw std::invalid_argument("no program of the virtual PC is called " + std::string(name));
}

void registerPrograms(pc::Dos& dos) {
    registerProgram(dos, "command");
    for (const ProgramEntry& entry : Programs) registerProgram(dos, entry.name);
}

std::vector<SystemFile> systemFiles(const pc::Dos& dos) {
    std::vector<SystemFile> files;
    for (const auto& [hostName, program] : {std::pair{"command.com", "command"}, std::pair{"wp.exe", "wp"}})
        if (dos.findProgram(program)) files.push_back({hostName, program});
    return files;
}

}  // namespace host
