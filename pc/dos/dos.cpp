#include "pc/dos/dos.h"

namespace pc {

Dos::Dos(Board& board, DosVersion version, DriveFolders drives)
    : board_(board), version_(version), drives_(std::move(drives)) {}

void Dos::install() {}

std::string Dos::programFileText(const std::string& name) { return "VPC-PROGRAM " + name + "\r\n"; }

}  // namespace pc
