// The readable source of a dictionary, UTF-8, one headword a line:
//
//   headword<TAB>translation 1<TAB>translation 2 ...
//
// Lines starting with '#' and blank lines are ignored. A headword may
// appear on several lines; mkdict gives each line its own entry, as the
// index allows equal words side by side.
//
// A forms file adds words that share another word's translations, one a
// line, for the spell checker's word list and for translating inflections:
//
//   form<TAB>base headword
//
// A form whose base has no line in the source gets the empty record.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lexavo::tools {

struct SourceEntry {
    std::string headword;
    std::vector<std::string> translations;
    size_t line = 0;  // 1-based line in its file, for reports
};

struct FormEntry {
    std::string form;
    std::string base;
    size_t line = 0;
};

std::vector<SourceEntry> readSource(const std::filesystem::path& path);
void writeSource(const std::filesystem::path& path, const std::vector<SourceEntry>& entries,
                 const std::vector<std::string>& headerComments);

std::vector<FormEntry> readForms(const std::filesystem::path& path);

// Splits on a separator character, keeping empty fields.
std::vector<std::string> splitFields(const std::string& line, char separator);

}  // namespace lexavo::tools
