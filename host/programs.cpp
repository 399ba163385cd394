#include "host/programs.h"

#include "apps/wp/wp.h"
#include "installer/install.h"
#include "pc/shell/command.h"
#include "resident/kelva.h"

namespace host {

void registerPrograms(pc::Dos& dos) {
    pc::registerCommandInterpreter(dos);
    apps::registerWordProcessor(dos);
    lexavo::registerKelva(dos);
    lexavo::registerInstaller(dos);
}

std::vector<SystemFile> systemFiles(const pc::Dos& dos) {
    std::vector<SystemFile> files;
    for (const auto& [hostName, program] : {std::pair{"command.com", "command"}, std::pair{"wp.exe", "wp"}})
        if (dos.findProgram(program)) files.push_back({hostName, program});
    return files;
}

}  // namespace host
