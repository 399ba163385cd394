// Small dictionaries made by the tests themselves: a scratch folder, a
// source in UTF-8, a table made from it and the three files built through
// the tools, read back as a DictionaryImage.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/codepage.h"
#include "tools/dictionary_image.h"
#include "tools/mkdict.h"
#include "tools/table_maker.h"

namespace lexavo::testing {

class ScratchFolder {
public:
    // A folder of its own even when several build folders run the same
    // test at once.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lexavo-tools-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// The Portuguese code page, and a text in UTF-8 written in it.
inline const tools::CodePage& portuguese() {
    static const tools::CodePage page(860);
    return page;
}
inline std::string cp860(const std::string& utf8) { return portuguese().fromUtf8(utf8).value(); }

// Entries for the words, each with the translation "x", on lines 1, 2, ...
inline std::vector<tools::SourceEntry> entriesOf(std::initializer_list<const char*> words) {
    std::vector<tools::SourceEntry> list;
    size_t line = 1;
    for (const char* word : words) list.push_back({word, {"x"}, line++});
    return list;
}

// A dictionary built in memory from entries and forms with a table made
// from them, as mkdict builds it.
struct SmallDictionary {
    tools::DictionaryImage image;
    tools::BuiltDictionary built;
};

inline tools::TableCorpus corpusOf(const std::vector<tools::SourceEntry>& entries, const std::vector<tools::FormEntry>& forms,
                                   const tools::CodePage& codePage) {
    tools::TableCorpus corpus;
    for (const auto& entry : entries) {
        if (auto word = codePage.fromUtf8(entry.headword)) corpus.words.push_back(*word);
        for (const auto& translation : entry.translations)
            if (auto text = codePage.fromUtf8(translation)) corpus.translations.push_back(*text);
    }
    for (const auto& form : forms)
        if (auto word = codePage.fromUtf8(form.form)) corpus.words.push_back(*word);
    return corpus;
}

inline SmallDictionary buildSmall(const std::vector<tools::SourceEntry>& entries,
                                  const std::vector<tools::FormEntry>& forms = {}, int codePageNumber = 860) {
    const tools::CodePage codePage(codePageNumber);
    SmallDictionary result;
    const tools::MadeTable made = tools::makeSubstitutionTable(corpusOf(entries, forms, codePage), codePageNumber);
    const tools::Bytes file = tools::substitutionFileBytes(made);
    dictionary::loadSubstitutionTable(result.image.table, file);
    result.built = tools::buildDictionary(entries, forms, result.image.table, codePage, "source", "forms", false);
    result.image.index = result.built.index;
    result.image.tails = result.built.tails;
    result.image.records = result.built.records;
    return result;
}

// Portuguese words with every accent of code page 860, words long enough
// for tails, and case variants.
inline std::vector<tools::SourceEntry> portugueseEntries() {
    return {
        {"ação", {"action", "lawsuit"}, 1},
        {"coração", {"heart"}, 2},
        {"pão", {"bread", "loaf"}, 3},
        {"põe", {"puts"}, 4},
        {"órgão", {"organ"}, 5},
        {"Évora", {"Evora"}, 6},
        {"você", {"you"}, 7},
        {"avô", {"grandfather"}, 8},
        {"à", {"to the"}, 9},
        {"água", {"water"}, 10},
        {"lâmpada", {"lamp", "light bulb"}, 11},
        {"Ângela", {"Angela"}, 12},
        {"português", {"Portuguese"}, 13},
        {"informação", {"information"}, 14},
        {"extraordinariamente", {"extraordinarily"}, 15},
        {"casa", {"house", "home"}, 16},
        {"Casa", {"Casa (a name)"}, 17},
        {"falar", {"speak", "talk"}, 18},
        {"cinqüenta", {"fifty"}, 19},
        {"ÀÈÌÒÙ", {"capitals with grave accents"}, 20},
    };
}

}  // namespace lexavo::testing
