// kelva's start-up, run once as an ordinary DOS program before anything is
// hooked: the command line, the seven dictionary paths, the presence test
// of the substitution table, the banner, the hotkey file, the substitution
// table and the dictionary files.
#pragma once

#include <cstdint>

#include "resident/data_area.h"

namespace lexavo::resident {

// The arguments start-up looks at: the first four words of the command
// tail, each pointing into it; a missing argument is the empty text.
inline constexpr int CommandArgumentCount = 4;
struct CommandArguments {
    const uint8_t* word[CommandArgumentCount];
};

// Splits the tail (in place: blanks become NULs) into its first four words.
CommandArguments splitArguments(uint8_t* tail);

// Steps 1 to 5 of start-up: the settings' start values changed by the
// options, and the seven paths built from the directory argument.
// "variety=br" or "\b", anywhere among the four, makes the spelling
// suggestions offer the Brazilian spelling of a word first (gênero before género);
// the other words are read as if it were not there. Returns 1,
// or 0 when the directory does not fit the 40-byte path buffers (28
// characters, 29 with a closing backslash); then the paths hold the default
// directory and the caller refuses to start.
int applyCommandLine(const CommandArguments& arguments, Settings& settings, dictionary::DictionaryPaths& paths);

// The data area as the program image starts it: zeros, the signature and
// the start values of Settings and KeyFeed.
void initializeDataArea(KelvaData& data);

// Start-up up to the open dictionary; ends the program with exit status 1
// on a missing substitution table or hotkey file.
void startKelva(Cpu& cpu);

// The program: start-up, then the residency step. Returns only through DOS:
// resident, or ended after the already-resident message.
void runKelva(Cpu& cpu);

}  // namespace lexavo::resident
