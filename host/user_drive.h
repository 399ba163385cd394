// The user's own PC, as `lexavo` with no drive given starts it: drive C: in
// ${XDG_DATA_HOME:-~/.local/share}/lexavo/c, prepared on the first start
// from the shared files (the distribution disk, the five language pairs and
// the sample letter), and the distribution disk as drive A:.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace host {

// Where the shared files are: the folder holding disk/, languages/ and
// samples/. LEXAVO_DATA_DIR names it; otherwise the build folder the
// program was built in (the program is its host/lexavo), then
// ../share/lexavo beside the program's folder, then the folder it was
// installed to. Nothing when none of them holds the distribution disk.
std::optional<std::filesystem::path> findSharedFiles();

// Fills `drive` as a new user's C: when it has no AUTOEXEC.BAT yet: the
// distribution disk copied into C:\KELVA (as install would), the other
// language pairs in C:\DANISH, C:\SPANISH, C:\GERMAN and C:\RUSSIAN, the
// sample letter in C:\TEXTOS\CARTA.TXT (code page 860, CR LF), and an
// AUTOEXEC.BAT that selects code page 860, starts kelva, waits for a key so
// that its banner with the hotkeys can be read, and opens the letter in wp.
// Says on `log` what it did; false, with the reason on `log`, when it could
// not.
bool prepareUserDrive(const std::filesystem::path& shared, const std::filesystem::path& drive, std::ostream& log);

}  // namespace host
