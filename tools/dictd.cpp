/*
 * Carries a dictd database through to a source file, holding everything in memory on the way.
 * dictdToSourceCommand drives it: readDictd cuts the unpacked data into articles by the index's
 * offsets, parseArticle makes an entry of each, mergeEntries or invertEntries joins equal
 * headwords, and selectEntries applies the limits before the result is written. The text helpers
 * work on UTF-8 bytes but look only for ASCII marks or whole sequences, so they do not cut a
 * multibyte character in two. Failures travel as exceptions up to the command, which turns them
 * into a message and exit code 1.
 */
#include "tools/dictd.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/options.h"

namespace lexavo::tools {

namespace {

// The most significant digit comes first and there is no padding: "Cj" is 2 * 64 + 35 = 163. Empty
// text gives 0, and a character outside the alphabet, "=" included, throws rather than yield a
// wrong offset.
uint64_t decodeBase64Number(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64_t value = 0;
    for (char c : text) {
        const size_t digit = alphabet.find(c);
        if (digit == std::string::npos) throw std::runtime_error("bad base-64 number in dictd index: " + text);
        value = value * 64 + digit;
    }
    return value;
}

// dictzip files are gzip files with a random-access table in the header,
// so zlib's gzip reader takes them whole, as it does plain data.
std::string readWholeData(const std::filesystem::path& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
    std::string data;
    char buffer[65536];
    int got;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(got));
    // gzread gives 0 at the end of the data and -1 on an error, and both end the loop. The outcome
    // is kept here so that the file is closed before anything is thrown.
    const bool failed = got < 0;
    gzclose(file);
    if (failed) throw std::runtime_error("cannot decompress " + path.string());
    return data;
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A space is dropped when nothing or another space stands before it, which closes the gaps
// removeBracketed leaves inside a text. Only ' ' counts: a tab between words stays.
std::string collapseSpaces(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == ' ' && (result.empty() || result.back() == ' ')) continue;
        result += c;
    }
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
}

// One depth counts all three kinds of bracket, so they nest but need not match in kind. A closing
// bracket with nothing open is kept as text, and an opening one that is never closed drops the
// rest of the line. Parentheses are not touched.
std::string removeBracketed(const std::string& text) {
    std::string result;
    int depth = 0;
    for (char c : text) {
        if (c == '[' || c == '<' || c == '{') ++depth;
        else if ((c == ']' || c == '>' || c == '}') && depth > 0) --depth;
        else if (depth == 0) result += c;
    }
    return result;
}

// "see: {x}", "Synonyms: ...", "Note: ..." and the like.
bool isCommentLine(const std::string& line) {
    // Only the part before the first colon decides, and it must be ASCII letters alone: "Note:
    // rare" is a comment line, while "at 5: tea" is not, because of its space and digit.
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    return std::all_of(line.begin(), line.begin() + static_cast<long>(colon),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Takes off "12. " but leaves "1.5 kg" and a bare "3." alone, since a period and a space must
// follow the digits. The digits must stand at the very start, so the line has to be trimmed first.
std::string stripSenseNumber(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i > 0 && i + 1 < line.size() && line[i] == '.' && line[i + 1] == ' ') return line.substr(i + 2);
    return line;
}

// Splits at commas and semicolons outside parentheses.
std::vector<std::string> splitList(const std::string& text) {
    // Items come back untrimmed and may be empty, which the caller has to handle. "bank (river,
    // sea), shore" gives "bank (river, sea)" and " shore"; after a "(" that is never closed, the
    // rest stays one item.
    std::vector<std::string> items;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if ((c == ',' || c == ';') && depth == 0) {
            items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    items.push_back(current);
    return items;
}

// Typographic marks that no DOS code page has, written the way a DOS text
// would write them.
std::string plainPunctuation(const std::string& text) {
    static const std::pair<const char*, const char*> replacements[] = {
        {"\u2010", "-"}, {"\u2011", "-"}, {"\u2012", "-"}, {"\u2013", "-"}, {"\u2014", "-"},
        {"\u2018", "'"}, {"\u2019", "'"}, {"\u00B4", "'"}, {"\u201C", "\""}, {"\u201D", "\""},
        {"\u201E", "\""}, {"\u2026", "..."}};
    std::string result = text;
    // Lengths are taken in bytes, as a mark of two or three bytes may become one character or
    // three. The search goes on behind the text just put in, so that is not scanned again.
    for (const auto& [from, to] : replacements)
        for (size_t at = result.find(from); at != std::string::npos; at = result.find(from, at + std::strlen(to)))
            result.replace(at, std::strlen(from), to);
    return result;
}

std::string headwordOf(const std::string& firstLine) {
    std::string line = firstLine;
    // The space before the slash matters: "house /haus/ <n>" is cut to "house", while "and/or"
    // stays whole.
    const size_t pronunciation = line.find(" /");
    if (pronunciation != std::string::npos) line.erase(pronunciation);
    return collapseSpaces(trim(removeBracketed(plainPunctuation(line))));
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts as one. A combining mark counts as a character of its own.
size_t utf8Characters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<DictdArticle> readDictd(const std::filesystem::path& indexPath, const std::filesystem::path& dataPath) {
    const std::string data = readWholeData(dataPath);
    std::ifstream index(indexPath, std::ios::binary);
    if (!index) throw std::runtime_error("cannot open " + indexPath.string());
    std::vector<DictdArticle> articles;
    std::string line;
    while (std::getline(index, line)) {
        const std::vector<std::string> fields = splitFields(line, '\t');
        if (fields.size() < 3 || fields[0].rfind("00database", 0) == 0 || fields[0].rfind("00-database", 0) == 0)
            continue;
        const uint64_t offset = decodeBase64Number(fields[1]);
        const uint64_t length = decodeBase64Number(fields[2]);
        // Offset and length refer to the unpacked data, so a data file that does not belong to
        // this index is likely to show up here. Without the check, substr would shorten the
        // article silently or throw without naming the entry.
        if (offset + length > data.size()) throw std::runtime_error("dictd index points past its data: " + fields[0]);
        articles.push_back({fields[0], data.substr(offset, length)});
    }
    return articles;
}

SourceEntry parseArticle(const DictdArticle& article) {
    const std::vector<std::string> lines = splitFields(article.text, '\n');
    SourceEntry entry{headwordOf(lines.front()), {}, 0};
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.empty() || isCommentLine(line)) continue;
        // Labels go before the split, or their commas would make false items. "1. house [old,
        // rare], home" becomes "house [old, rare], home", then "house , home", and splits into
        // "house " and " home", which are trimmed below.
        for (const std::string& item : splitList(removeBracketed(stripSenseNumber(plainPunctuation(line))))) {
            const std::string translation = collapseSpaces(trim(item));
            // A line of its own that starts with "/" is another pronunciation.
            if (translation.empty() || translation[0] == '/') continue;
            // The set answers whether a translation is new, and the vector keeps the order of
            // first appearance, which the set alone would lose.
            if (seen.insert(translation).second) entry.translations.push_back(translation);
        }
    }
    return entry;
}

// Headwords are compared byte for byte, so "Polish" and "polish" stay apart. Merged entries stand
// in the order in which their headwords first appeared.
std::vector<SourceEntry> mergeEntries(std::vector<SourceEntry> entries) {
    std::vector<SourceEntry> merged;
    std::map<std::string, size_t> placeOf;
    for (SourceEntry& entry : entries) {
        if (entry.headword.empty() || entry.translations.empty()) continue;
        // The map holds positions rather than pointers because the vector moves its entries as it
        // grows. It also takes its own copy of the headword, so the entry can be moved away
        // afterwards.
        auto [where, inserted] = placeOf.try_emplace(entry.headword, merged.size());
        if (inserted) {
            merged.push_back(std::move(entry));
            continue;
        }
        std::vector<std::string>& kept = merged[where->second].translations;
        for (std::string& translation : entry.translations)
            if (std::find(kept.begin(), kept.end(), translation) == kept.end()) kept.push_back(std::move(translation));
    }
    return merged;
}

std::vector<SourceEntry> invertEntries(const std::vector<SourceEntry>& entries) {
    std::vector<SourceEntry> inverted;
    for (const SourceEntry& entry : entries)
        for (const std::string& translation : entry.translations)
            inverted.push_back({translation, {entry.headword}, 0});
    // Sorting by bytes sets the order of the output, and stability keeps the source order among
    // equal headwords: Hund and then Köter, both "dog", give dog with Hund before Köter.
    std::stable_sort(inverted.begin(), inverted.end(),
                     [](const SourceEntry& a, const SourceEntry& b) { return a.headword < b.headword; });
    return mergeEntries(std::move(inverted));
}

// The translation limit counts only those kept, so one that is too long does not use up a place:
// with limits of 2 translations and 5 characters, "elephant", "dog", "cat" leaves "dog" and "cat".
// An entry left with no translation is dropped.
std::vector<SourceEntry> selectEntries(std::vector<SourceEntry> entries, const SelectionLimits& limits) {
    std::vector<SourceEntry> kept;
    for (SourceEntry& entry : entries) {
        if (limits.singleWords && entry.headword.find(' ') != std::string::npos) continue;
        if (utf8Characters(entry.headword) > limits.headwordCharacters) continue;
        std::vector<std::string> translations;
        for (std::string& translation : entry.translations)
            if (translations.size() < limits.translations && utf8Characters(translation) <= limits.storableCharacters)
                translations.push_back(std::move(translation));
        if (translations.empty()) continue;
        entry.translations = std::move(translations);
        kept.push_back(std::move(entry));
    }
    return kept;
}

// Expects three paths, for the index, the data and the output, and indexes them without checking
// their number.
int dictdToSourceCommand(const Options& options) {
    const bool invert = options.has("--invert");
    SelectionLimits limits;
    limits.singleWords = options.has("--single-words");
    limits.headwordCharacters = options.maxHeadword.value_or(SIZE_MAX);
    limits.translations = options.maxTranslations.value_or(SIZE_MAX);
    limits.storableCharacters = options.maxTranslationLength.value_or(SIZE_MAX);
    const std::vector<std::string>& paths = options.paths;
    try {
        std::vector<SourceEntry> entries;
        for (const DictdArticle& article : readDictd(paths[0], paths[1])) entries.push_back(parseArticle(article));
        // Inversion comes before selection, so the limits apply to the headwords and translations
        // that are written, not to those of the database. invertEntries merges by itself.
        entries = invert ? invertEntries(entries) : mergeEntries(std::move(entries));
        const size_t converted = entries.size();
        entries = selectEntries(std::move(entries), limits);
        if (entries.size() != converted)
            std::cout << paths[2] << ": kept " << entries.size() << " of " << converted << " headwords\n";
        writeSource(paths[2], entries,
                    {"converted from " + std::filesystem::path(paths[0]).filename().string() +
                     (invert ? " (inverted)" : "") + ", FreeDict, GPL-2.0-or-later (see COPYING.freedict)",
                     "headword<TAB>translation<TAB>translation..."});
        std::cout << paths[2] << ": " << entries.size() << " headwords\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << options.command << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace lexavo::tools
