#include "pc/dos/files.h"

namespace pc {

DosFiles::DosFiles(Board& board, Dos& dos, DriveFolders drives)
    : board_(board), dos_(dos), drives_(std::move(drives)) {}

void DosFiles::install() {}

bool DosFiles::dispatch(Cpu&) { return false; }

int DosFiles::loadFile(std::string_view, std::string&, std::string&) { return 2; }

void DosFiles::openStandardHandles(uint16_t) {}
void DosFiles::inheritHandles(uint16_t, uint16_t) {}
void DosFiles::closeProcessHandles(uint16_t) {}

}  // namespace pc
