// The interpreter's INT 24h and INT 23h handlers, hooked while it runs and
// inherited by the programs it starts, as DOS copies the vectors into each
// new PSP.
//
// A critical error prints what failed and asks "Abort, Retry, Ignore,
// Fail?" (only the answers DOS allows). Abort of a program's call ends the
// program; Abort of the interpreter's own call gives up the command
// instead of ending the interpreter. Ctrl-Break ends a running program and
// gives up the interpreter's own command or batch file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc::shell {

class DosCalls;

void installHandlers(DosCalls& dos);
void removeHandlers(DosCalls& dos);

// "Not ready reading drive A", "Write protect error writing drive A",
// "Write fault error writing device PRN".
std::string criticalErrorMessage(uint8_t ahBits, uint8_t drive, uint8_t errorCode, std::string_view deviceName);
// The answer bits of AH as they hold for a DOS version: before 3.0 AH
// carries none, and Abort, Retry and Ignore are always allowed.
uint8_t allowedAnswers(uint8_t ahBits, uint8_t dosMajor);
// "Abort, Retry, Ignore, Fail?" with the answers AH allows.
std::string criticalErrorChoices(uint8_t ahBits);
// The answer (0 Ignore, 1 Retry, 2 Abort, 3 Fail) a key gives, or -1.
int criticalErrorAnswer(uint8_t ahBits, uint8_t key);

}  // namespace pc::shell
