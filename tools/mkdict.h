// Building the three dictionary files from a source (and a forms file)
// through the format layer, and making a substitution table for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/codepage.h"
#include "tools/dictionary_image.h"
#include "tools/source.h"

namespace lexavo::tools {

inline constexpr size_t MostCharacters = 34;   // of a word or a translation
inline constexpr size_t MostTranslations = 50; // the chooser lists ten pages of five

struct BuildFigures {
    size_t headwords = 0;
    size_t forms = 0;
    size_t translations = 0;
    size_t plainWordBytes = 0;         // words in the code page, without separators
    size_t plainTranslationBytes = 0;
    size_t storedWordCodes = 0;        // codes of the words (head and tail)
    size_t storedTranslationCodes = 0;
    size_t sharedTails = 0;            // entries whose tail another entry already wrote
    size_t mergedRecords = 0;          // records made for forms of several words
    size_t extendedHeadwords = 0;      // headwords that are forms of other words too
};

struct BuiltDictionary {
    Bytes index;
    Bytes tails;
    Bytes records;
    BuildFigures figures;
    std::vector<std::string> problems;  // "file:line: what" for what was left out
    bool usable = true;                 // false when the files would break a limit
};

// Encodes, sorts by the index order and lays out the files in memory.
// Every word or translation that cannot be stored exactly is left out and
// named in problems.
BuiltDictionary buildDictionary(const std::vector<SourceEntry>& entries, const std::vector<FormEntry>& forms,
                                const dictionary::SubstitutionTable& table, const CodePage& codePage,
                                const std::string& sourceName, const std::string& formsName, bool showProgress);

}  // namespace lexavo::tools
