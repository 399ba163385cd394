// What the command line gave a tool command, once tools/command_line.cpp
// parsed it: the options the commands share and the paths, in order.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lexavo::tools {

struct Options {
    std::string command;  // "lexavo mkdict", for messages
    std::optional<int> codePage;
    std::optional<std::string> forms;
    std::optional<std::string> frequencies;  // --frequencies FILE: mkdict ranks the folded index by it
    std::optional<std::string> varieties;    // --varieties FILE: mkdict puts these Brazilian spellings after the others
    std::optional<std::string> variety;      // --variety pt|br: which spelling suggest offers first
    std::optional<std::string> problems;  // --problems FILE: where mkdict lists what it left out
    std::set<std::string> flags;          // "--make-table", "--quiet", ...
    std::vector<std::string> paths;
    // dictd2src's selection limits, when given.
    std::optional<size_t> maxHeadword, maxTranslations, maxTranslationLength;

    int codePageOr(int fallback) const { return codePage.value_or(fallback); }
    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
};

// The bodies of the tool commands (see tools.h), run on a parsed line.
int mkdictCommand(const Options& options);
int dictcheckCommand(const Options& options);
int dictdumpCommand(const Options& options);
int unknownWordsCommand(const Options& options);
int suggestCommand(const Options& options);
int dictdToSourceCommand(const Options& options);
int helpLayoutCommand(const Options& options);
int makeDiskCommand(const Options& options);

}  // namespace lexavo::tools
