// Reading FreeDict's dictd databases (a .index file of headword, base-64
// offset and length, and the article data, plain or dictzip/gzip) into
// source entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tools/source.h"

namespace lexavo::tools {

struct DictdArticle {
    std::string indexWord;
    std::string text;
};

// Every article of the database except its 00-database-* entries.
std::vector<DictdArticle> readDictd(const std::filesystem::path& indexPath, const std::filesystem::path& dataPath);

// The headword (first line without pronunciation and part-of-speech marks)
// and the translations of one article: numbered senses, comma and semicolon
// lists split into single translations; labels in [], <> and {} dropped;
// cross references, notes and synonym lines left out.
SourceEntry parseArticle(const DictdArticle& article);

// Entries with the same headword merged, translations kept once each in
// first-seen order, entries without translations dropped.
std::vector<SourceEntry> mergeEntries(std::vector<SourceEntry> entries);

// Turns an X→Y dictionary into Y→X: every translation becomes a headword
// whose translations are the headwords it came from.
std::vector<SourceEntry> invertEntries(const std::vector<SourceEntry>& entries);

// For the very large databases: which entries to take. storableCharacters
// only applies when a limit is asked for; mkdict reports what it cannot
// store of whatever is left.
struct SelectionLimits {
    bool singleWords = false;
    size_t headwordCharacters = SIZE_MAX;
    size_t translations = SIZE_MAX;
    size_t storableCharacters = SIZE_MAX;
};
std::vector<SourceEntry> selectEntries(std::vector<SourceEntry> entries, const SelectionLimits& limits);

}  // namespace lexavo::tools
