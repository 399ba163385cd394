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
// The files a C: drive needs: the command interpreter (once there is one)
// and the word processor.
std::vector<SystemFile> systemFiles(const pc::Dos& dos);

}  // namespace host
