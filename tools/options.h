// The options the tool commands share: --codepage N, --forms FILE,
// --problems FILE and
// plain flags; everything else is a path, in order.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace lexavo::tools {

struct Options {
    explicit Options(std::span<const std::string> args);

    std::optional<int> codePage;
    std::optional<std::string> forms;
    std::optional<std::string> problems;  // --problems FILE: where mkdict lists what it left out
    std::set<std::string> flags;  // "--make-table", "--quiet", ...
    std::vector<std::string> paths;
    std::vector<std::string> errors;

    int codePageOr(int fallback) const { return codePage.value_or(fallback); }
    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
};

}  // namespace lexavo::tools
