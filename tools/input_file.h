// Opening the files the tools read, with the reason when that fails: a
// folder opens without complaint on Linux and reads as an empty file, so it
// is refused by name rather than taken for an empty input.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace lexavo::tools {

// Why `path` cannot be read as a file ("no such file or directory", "a
// folder, not a file", "permission denied"), or empty when it can.
std::string unreadableReason(const std::filesystem::path& path);

// The file, open for reading in binary; throws std::runtime_error
// "cannot open PATH: REASON" when it cannot be.
std::ifstream openInputFile(const std::filesystem::path& path);

}  // namespace lexavo::tools
