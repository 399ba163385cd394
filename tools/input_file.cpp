/*
 * Opens input files with a reason in words when that fails: the path is first tried with system
 * calls, and only then opened as a stream.
 */
#include "tools/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lexavo::tools {

std::string unreadableReason(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) return error.message();
    // Tested before opening, because a folder can be opened read-only without an error.
    if (std::filesystem::is_directory(status)) return "a folder, not a file";
    // Actually opening the file also brings out missing permissions. An empty result means it
    // could be opened.
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
    return {};
}

std::ifstream openInputFile(const std::filesystem::path& path) {
    if (const std::string reason = unreadableReason(path); !reason.empty())
        throw std::runtime_error("cannot open " + path.string() + ": " + reason);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    return in;
}

}  // namespace lexavo::tools
