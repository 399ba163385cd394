// The programs of the virtual PC that the host registers with DOS, and the
// program files that stand for them on C:.
#pragma once

#include <string>
#include <vector>

#include "pc/dos/dos.h"

namespace host {

void registerPrograms(pc::Dos& dos);

struct SystemFile {
    std::string hostName;  // in C:\, as the host names it
    std::string program;   // the registered program it runs
};
// The files a C: drive needs: the command interpreter and the word
// processor. kelva comes from the distribution disk, as on a real PC.
std::vector<SystemFile> systemFiles(const pc::Dos& dos);

}  // namespace host
