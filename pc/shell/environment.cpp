/*
 * Reads and changes an environment block held as raw bytes. stringsEnd() finds the NUL that closes
 * the list, and the other functions take their bearings from it: the strings lie before it, the
 * count word and program path after it. A change is put together in a separate vector and written
 * back once it is known to fit.
 */
#include "pc/shell/environment.h"

#include <algorithm>

#include "pc/shell/parse.h"

namespace pc::shell {

namespace {

// Where the strings end: the offset of the empty string that closes them.
std::optional<size_t> stringsEnd(std::span<const uint8_t> block) {
    // "A=1", NUL, "B=2", NUL, NUL gives 8, the offset of the last NUL. A block that starts with
    // NUL has no strings and gives 0. If the bytes run out first, there is no end to report.
    size_t i = 0;
    while (i < block.size()) {
        if (block[i] == 0) return i;
        while (i < block.size() && block[i] != 0) ++i;
        ++i;
    }
    return std::nullopt;
}

// An entry without '=' is a name as a whole, since substr() takes npos as the full length.
std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> environmentStrings(std::span<const uint8_t> block) {
    std::vector<std::string> out;
    const std::optional<size_t> end = stringsEnd(block);
    if (!end) return out;
    size_t i = 0;
    // Finding the end has proved that the strings before it are closed, so the inner loop needs no
    // bounds check.
    while (i < *end) {
        std::string entry;
        while (block[i] != 0) entry.push_back(char(block[i++]));
        ++i;
        out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::string> environmentValue(std::span<const uint8_t> block, std::string_view name) {
    const std::string wanted = upperCase(name);
    for (const std::string& entry : environmentStrings(block)) {
        // Names match in either case, and the value starts after the first '=', so "A=B=C" gives
        // "B=C".
        if (upperCase(nameOf(entry)) == wanted && entry.find('=') != std::string::npos)
            return entry.substr(entry.find('=') + 1);
    }
    return std::nullopt;
}

size_t environmentUsedBytes(std::span<const uint8_t> block) {
    const std::optional<size_t> end = stringsEnd(block);
    if (!end) return block.size();
    // The count word, then the path up to its NUL.
    size_t used = *end + 1;
    // The count word must be 1, low byte first. With the end at 8, the word is at 9 and the path
    // starts at 11; a path without its NUL is not counted.
    if (used + 2 <= block.size() && block[used] == 1 && block[used + 1] == 0) {
        size_t k = used + 2;
        while (k < block.size() && block[k] != 0) ++k;
        if (k < block.size()) used = k + 1;
    }
    return used;
}

std::optional<std::string> environmentProgramPath(std::span<const uint8_t> block) {
    const std::optional<size_t> end = stringsEnd(block);
    if (!end || *end + 3 > block.size() || block[*end + 1] != 1 || block[*end + 2] != 0) return std::nullopt;
    std::string path;
    for (size_t i = *end + 3; i < block.size() && block[i] != 0; ++i) path.push_back(char(block[i]));
    if (path.empty()) return std::nullopt;
    return path;
}

EnvironmentChange setEnvironmentValue(std::span<uint8_t> block, std::string_view name, std::string_view value) {
    const std::optional<size_t> end = stringsEnd(block);
    if (!end) return EnvironmentChange::Malformed;
    // What follows the strings: the count word and the program's path.
    const std::vector<uint8_t> trailer(block.begin() + long(*end + 1), block.begin() + long(environmentUsedBytes(block)));

    const std::string wanted = upperCase(name);
    std::vector<uint8_t> strings;
    for (const std::string& entry : environmentStrings(block)) {
        // Dropping the old entry first lets its space serve the new one, which goes to the end of
        // the list. Duplicates of the name go too.
        if (upperCase(nameOf(entry)) == wanted) continue;
        strings.insert(strings.end(), entry.begin(), entry.end());
        strings.push_back(0);
    }
    if (!value.empty()) {
        const std::string entry = wanted + "=" + std::string(value);
        strings.insert(strings.end(), entry.begin(), entry.end());
        strings.push_back(0);
    }
    strings.push_back(0);
    strings.insert(strings.end(), trailer.begin(), trailer.end());
    // Checked before the block is touched, so a refusal leaves it as it was.
    if (strings.size() > block.size()) return EnvironmentChange::OutOfSpace;
    std::fill(block.begin(), block.end(), uint8_t(0));
    std::copy(strings.begin(), strings.end(), block.begin());
    return EnvironmentChange::Done;
}

}  // namespace pc::shell
