#include "tools/source.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/input_file.h"

namespace lexavo::tools {

namespace {

// Calls take(line, number) for every line that is not blank or a comment.
// The file is read in one go and cut at its line feeds, as getline would
// cut it (a last line without one counts too), which costs a fraction of
// getline on a stream for poreng's 405,000 forms.
template <class Take>
void forEachLine(const std::filesystem::path& path, Take take) {
    std::ifstream in = openInputFile(path);
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string bytes = std::move(whole).str();
    std::string line;
    for (size_t start = 0, number = 1; start < bytes.size(); ++number) {
        const size_t feed = bytes.find('\n', start);
        const size_t end = feed != std::string::npos ? feed : bytes.size();
        line.assign(bytes, start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A text file holds no 0 byte; one that does is some other file.
        if (line.find('\0') != std::string::npos)
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": a 0 byte; this is not a text file");
        if (line.empty() || line[0] == '#') continue;
        take(line, number);
    }
}

}  // namespace

std::vector<std::string> splitFields(const std::string& line, char separator) {
    // Sized once, each field made in place: half a million lines of a
    // source otherwise grow the vector two or three times each.
    std::vector<std::string> fields;
    fields.reserve(size_t(std::count(line.begin(), line.end(), separator)) + 1);
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        fields.emplace_back(line, start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

std::vector<SourceEntry> readSource(const std::filesystem::path& path) {
    std::vector<SourceEntry> entries;
    forEachLine(path, [&](const std::string& line, size_t number) {
        std::vector<std::string> fields = splitFields(line, '\t');
        SourceEntry entry{std::move(fields.front()), {}, number};
        for (size_t i = 1; i < fields.size(); ++i)
            if (!fields[i].empty()) entry.translations.push_back(std::move(fields[i]));
        entries.push_back(std::move(entry));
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
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<FormEntry> readForms(const std::filesystem::path& path) {
    std::vector<FormEntry> forms;
    forEachLine(path, [&](const std::string& line, size_t number) {
        std::vector<std::string> fields = splitFields(line, '\t');
        if (fields.size() < 2) throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": no base word");
        forms.push_back({fields[0], fields[1], number});
    });
    return forms;
}

}  // namespace lexavo::tools
