// Help files as the viewer's layout has them, made by tests: lines of 39
// characters padded with blanks and closed by CR LF, pages of 12 lines.
#pragma once

#include <string>
#include <vector>

#include "popups/help_viewer.h"

namespace lexavo::popups {

inline std::string helpLine(std::string text) {
    text.resize(HelpLineBytes - 2, ' ');
    return text + "\r\n";
}

// Pages of up to 12 lines, each padded to the full page.
inline std::string helpFile(const std::vector<std::vector<std::string>>& pages) {
    std::string file;
    for (const auto& page : pages)
        for (size_t k = 0; k < HelpPageLines; ++k) file += helpLine(k < page.size() ? page[k] : "");
    return file;
}

// Twelve lines of text that name their page.
inline std::vector<std::string> fullPage(const std::string& name) {
    std::vector<std::string> lines;
    for (size_t k = 1; k <= HelpPageLines; ++k) lines.push_back("page " + name + ", line " + std::to_string(k));
    return lines;
}

}  // namespace lexavo::popups
