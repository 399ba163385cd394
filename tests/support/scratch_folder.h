// A scratch folder of one test or benchmark: under TMPDIR (the temporary
// folder a test run was given), named by what it is for, the process id and
// mkdtemp's own letters, so runs of two checkouts at once never share one.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lexavo::testing {

inline std::filesystem::path makeScratchFolder(std::string_view purpose) {
    std::string pattern = (std::filesystem::temp_directory_path() /
                           ("lexavo-" + std::string(purpose) + "-" + std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder " + pattern);
    return pattern;
}

}  // namespace lexavo::testing
