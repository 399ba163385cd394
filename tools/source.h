// The readable source of a dictionary, UTF-8, one headword a line:
//
//   headword<TAB>translation 1<TAB>translation 2 ...
//
// Lines starting with '#' and blank lines are ignored. A headword may
// appear on several lines; mkdict gives each line its own entry, as the
// index allows equal words side by side.
//
// A forms file adds words that show other words' translations, one a
// line, for the spell checker's word list and for translating inflections:
//
//   form<TAB>base headword<TAB>base headword...
//
// A form of one base shares its record; a form of several (casas: casa,
// casar) gets a record of their translations in turn, each kept once. A
// form that is itself a headword adds the other bases' translations after
// its own. A form none of whose bases has a line in the source gets the
// empty record.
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
    std::vector<std::string> bases;  // at least one
    size_t line = 0;
};

std::vector<SourceEntry> readSource(const std::filesystem::path& path);
void writeSource(const std::filesystem::path& path, const std::vector<SourceEntry>& entries,
                 const std::vector<std::string>& headerComments);

std::vector<FormEntry> readForms(const std::filesystem::path& path);

// Splits on a separator character, keeping empty fields.
std::vector<std::string> splitFields(const std::string& line, char separator);

}  // namespace lexavo::tools
