/*
 * Writes the bytes of sent keys and the changes of the shift flags to the file named by an
 * environment variable. Without that file both logging methods return at once.
 */
#include "host/key_log.h"

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

void writeHex(std::ofstream& file, const char* what, int value) {
    char line[16];
    std::snprintf(line, sizeof line, "%s %02X\n", what, value & 0xFF);
    file << line << std::flush;
}

}  // namespace

KeyLog::KeyLog() {
    if (const char* path = std::getenv("LEXAVO_KEY_LOG"); path && *path)
        file_ = std::make_unique<std::ofstream>(path, std::ios::trunc);
}

void KeyLog::keySent(const KeyAction& action) {
    if (!file_) return;
    // Releasing the right Ctrl key logs "scan E0" and then "scan 9D", which is 1D with the release
    // bit 80h.
    if (action.key.prefix == pc::KeyPrefix::E0) writeHex(*file_, "scan", 0xE0);
    writeHex(*file_, "scan", action.key.makeCode | (action.edge == Edge::Release ? 0x80 : 0));
}

void KeyLog::watch(const pc::Machine& machine) {
    if (!file_) return;
    const int flags = machine.bios.data().shiftFlags;
    // The stored value starts at -1, so the first call logs the flags even when they are 0.
    if (flags != lastShiftFlags_) writeHex(*file_, "shift", flags);
    lastShiftFlags_ = flags;
}

void sendKey(pc::Machine& machine, KeyLog& log, const KeyAction& action) {
    applyAction(machine.board.keyboard, action);
    log.keySent(action);
}

}  // namespace host
