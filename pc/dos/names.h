// DOS file names and paths: 8.3 names in the blank-padded form directory
// entries keep, wildcards, device names, and paths made canonical against a
// drive's current directory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Eight characters of name and three of extension, blank-padded, upper case;
// '?' where a wildcard stands.
struct FcbName {
    std::array<char, 11> chars{};
    friend bool operator==(const FcbName&, const FcbName&) = default;
    bool hasWildcards() const;
};

enum class Wildcards : uint8_t { Refused, Allowed };

// One path component as DOS reads it: letters upper-cased, a name longer
// than eight or an extension longer than three characters cut, '*' filling
// the rest of its part with '?'. Empty names, a second dot, and characters
// DOS does not allow in names are refused. Only ASCII is accepted, so every
// name is also a portable host file name.
std::optional<FcbName> parseName(std::string_view component, Wildcards wildcards);

// The host's name of a directory entry, visible to DOS only when it is
// already a complete 8.3 name (no cutting); case does not matter.
std::optional<FcbName> hostNameAsDos(std::string_view hostName);

// "NAME.EXT", or "NAME" without an extension.
std::string displayName(const FcbName& name);
// Lower case, as files this DOS creates are named on the host.
std::string hostName(const FcbName& name);

// '?' in the pattern matches any character, including the padding.
bool matches(const FcbName& pattern, const FcbName& name);

enum class DosDevice : uint8_t { None, Console, Null, Auxiliary, Printer, Clock };
// CON, NUL, AUX, COM1-4, PRN, LPT1-3 and CLOCK$, whatever the extension.
DosDevice deviceNamed(const FcbName& name);

// A path made absolute on its drive: the components from the root, each a
// display name. The last may hold wildcards when the caller allowed them.
struct DosPath {
    int drive = 0;  // 0 = A:
    std::vector<std::string> components;
    std::optional<FcbName> last;  // the final component's name, if any
    bool endsWithSeparator = false;

    std::string text() const;  // "C:\DIR\NAME.EXT"
    std::string directoryText() const;  // "DIR\SUB" (no drive, no leading '\')
};

enum class PathError : uint8_t {
    None,
    InvalidDrive,  // a drive letter the machine does not have
    BadDirectory,  // an invalid or wildcard directory component, "\\host", too long
    BadName,       // the final component is not a valid name
};

struct ParsedPath {
    PathError error = PathError::None;
    DosPath path;
};

constexpr int DriveCount = 3;
// The longest current directory DOS keeps, without drive and root '\'.
constexpr size_t MaxDirectoryChars = 63;
// The longest path text a call may pass (its NUL makes 128 bytes).
constexpr size_t MaxPathChars = 127;

// Reads `text` against the current drive and the current directory of each
// drive ("DIR\SUB" form). Texts longer than MaxPathChars are refused. "."
// is dropped, ".." climbs one level and stays at the root there, as DOS
// does; both '\' and '/' separate.
ParsedPath parsePath(std::string_view text, int currentDrive,
                     const std::array<std::string, DriveCount>& currentDirectories, Wildcards lastWildcards);

}  // namespace pc
