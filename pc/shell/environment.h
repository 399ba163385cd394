// The environment block as DOS lays it out: NAME=value strings, each
// ending in NUL, an empty string after the last, then (DOS 3 and later) a
// count word and the program's own path, which must survive any change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

std::vector<std::string> environmentStrings(std::span<const uint8_t> block);
std::optional<std::string> environmentValue(std::span<const uint8_t> block, std::string_view name);

// Bytes up to the end of the program's path (or of the strings); the whole
// block when it is malformed.
size_t environmentUsedBytes(std::span<const uint8_t> block);
// The program's own path behind the strings (DOS 3 and later), if any.
std::optional<std::string> environmentProgramPath(std::span<const uint8_t> block);

enum class EnvironmentChange { Done, OutOfSpace, Malformed };
// Sets NAME to `value`, or removes it when `value` is empty; names are
// stored upper-case. Nothing changes unless the result fits the block.
EnvironmentChange setEnvironmentValue(std::span<uint8_t> block, std::string_view name, std::string_view value);

}  // namespace pc::shell
