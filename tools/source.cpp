#include "tools/source.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "tools/input_file.h"

namespace lexavo::tools {

namespace {

// Calls take(line, number) for every line that is not blank or a comment.
// The file is read in one go and cut at its line feeds, as getline would
// cut it (a last line without one counts too); a line is a view into the
// file's bytes, which costs a fraction of getline on a stream for poreng's
// 680,000 forms.
template <class Take>
void forEachLine(const std::filesystem::path& path, Take take) {
    std::ifstream in = openInputFile(path);
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string bytes = std::move(whole).str();
    for (size_t start = 0, number = 1; start < bytes.size(); ++number) {
        const size_t feed = bytes.find('\n', start);
        const size_t end = feed != std::string::npos ? feed : bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A text file holds no 0 byte; one that does is some other file.
        if (line.find('\0') != std::string_view::npos)
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": a 0 byte; this is not a text file");
        if (line.empty() || line[0] == '#') continue;
        take(line, number);
    }
}

// Calls take(field, index) for each field of a line between separators,
// empty ones too, without a vector of copies.
template <class Take>
void forEachField(std::string_view line, char separator, Take take) {
    for (size_t start = 0, index = 0;; ++index) {
        const size_t end = line.find(separator, start);
        take(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), index);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

}  // namespace

std::vector<std::string> splitFields(const std::string& line, char separator) {
    // Sized once, each field made in place.
    std::vector<std::string> fields;
    fields.reserve(size_t(std::count(line.begin(), line.end(), separator)) + 1);
    forEachField(line, separator, [&](std::string_view field, size_t) { fields.emplace_back(field); });
    return fields;
}

std::vector<SourceEntry> readSource(const std::filesystem::path& path) {
    std::vector<SourceEntry> entries;
    forEachLine(path, [&](std::string_view line, size_t number) {
        SourceEntry& entry = entries.emplace_back(SourceEntry{{}, {}, number});
        entry.translations.reserve(size_t(std::count(line.begin(), line.end(), '\t')));
        forEachField(line, '\t', [&](std::string_view field, size_t index) {
            if (index == 0)
                entry.headword = field;
            else if (!field.empty())
                entry.translations.emplace_back(field);
        });
    });
    return entries;
}

void writeSource(const std::filesystem::path& path, const std::vector<SourceEntry>& entries,
                 const std::vector<std::string>& headerComments) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    for (const std::string& comment : headerComments) out << "# " << comment << '\n';
    for (const SourceEntry& entry : entries) {
        out << entry.headword;
        for (const std::string& translation : entry.translations) out << '\t' << translation;
        out << '\n';
    }
    // The first check covers opening, this one the writing.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<FormEntry> readForms(const std::filesystem::path& path) {
    std::vector<FormEntry> forms;
    forEachLine(path, [&](std::string_view line, size_t number) {
        FormEntry& form = forms.emplace_back(FormEntry{{}, {}, number});
        bool based = false;   // the first base field holds a word
        forEachField(line, '\t', [&](std::string_view field, size_t index) {
            if (index == 0) {
                form.form = field;
            } else if (!field.empty()) {
                based = based || index == 1;
                form.bases.emplace_back(field);
            }
        });
        if (!based) throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": no base word");
    });
    return forms;
}

}  // namespace lexavo::tools
