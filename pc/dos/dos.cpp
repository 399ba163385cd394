#include "pc/dos/dos.h"

#include "pc/dos/files.h"

namespace pc {

Dos::Dos(Board& board, DosVersion version, DriveFolders drives)
    : board_(board), version_(version), files_(std::make_unique<DosFiles>(board, *this, std::move(drives))) {}

Dos::~Dos() = default;

void Dos::install() { files_->install(); }

std::string Dos::programFileText(const std::string& name) { return "VPC-PROGRAM " + name + "\r\n"; }

uint16_t Dos::currentPsp() const { return 0; }
FarPtr Dos::diskTransferAddress() const { return {}; }
Dos::CriticalAnswer Dos::criticalError(uint8_t, uint8_t, uint8_t) { return CriticalAnswer::Fail; }
void Dos::consoleWrite(uint8_t) {}
uint16_t Dos::consoleReadLine(std::span<uint8_t>) { return 0; }

}  // namespace pc
