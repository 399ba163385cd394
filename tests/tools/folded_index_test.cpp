// The folded index: what mkdict writes for a small dictionary and a
// frequency list, the bisection over records of every length, what
// dictcheck reports when the file disagrees with the index, and the list
// the Suggested Spelling window opens with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary/folded.h"
#include "tests/tools/tools_fixture.h"
#include "tools/dictcheck.h"
#include "tools/folded_index.h"
#include "tools/tools.h"

namespace lexavo::tools {
namespace {

namespace dict = lexavo::dictionary;

using testing::cp860;
using testing::entriesOf;
using testing::portuguese;

std::vector<SourceEntry> entries() {
    return entriesOf({"está", "esta", "estás", "não", "pão", "Évora", "évora", "casa", "Casa", "à toa", "cinqüenta",
                      "açúcar", "acuda", "é", "e", "Ângela"});
}

struct Folded {
    testing::SmallDictionary small = testing::buildSmall(entries());
    Folded(const WordFrequencies& frequencies = {{cp860("esta"), 5}, {cp860("está"), 9}, {cp860("e"), 90}}) {
        FoldedIndexFigures figures;
        small.image.folded = buildFoldedIndex(foldedWords(small.image, 860), frequencies, figures);
    }
};

// One record a key that some word differs from in an accent or a capital
// of the page; candidates in small letters where the index has them, the
// frequent first, then in the order of the index; phrases and words equal
// to their key left out.
TEST(FoldedIndex, MkdictWritesARecordForEachAccentedKey) {
    const Folded folded;
    const std::string expected = cp860(
        "açúcar\n"
        "Ângela\n"
        "cinqüenta\n"
        "e é\n"
        "está esta\n"        // the more frequent first
        "estás\n"
        "évora\n"
        "não\n"
        "pão\n");
    EXPECT_EQ(portuguese().toUtf8(std::string(folded.small.image.folded.begin(), folded.small.image.folded.end())),
              portuguese().toUtf8(expected));
    std::vector<std::string> problems;
    checkFoldedIndex(folded.small.image, 860, [&](std::string where, std::string what) { problems.push_back(where + ": " + what); });
    EXPECT_TRUE(problems.empty()) << problems.front();
}

uint16_t readCounted(void* context, uint32_t offset, uint8_t* bytes, uint16_t count) {
    auto& [file, reads] = *static_cast<std::pair<const std::string*, int>*>(context);
    ++reads;
    if (offset >= file->size()) return 0;
    const size_t got = std::min<size_t>(count, file->size() - offset);
    std::memcpy(bytes, file->data() + offset, got);
    return uint16_t(got);
}

std::vector<std::string> lookUp(const std::string& file, const std::string& key, int* reads = nullptr) {
    std::pair<const std::string*, int> context{&file, 0};
    dict::FoldedLookup lookup{};
    const uint16_t count = dict::lookUpFolded(dict::lettersOf(860), readCounted, &context, uint32_t(file.size()),
                                              {reinterpret_cast<const uint8_t*>(key.data()), key.size()}, lookup);
    if (reads) *reads = context.second;
    std::vector<std::string> found;
    for (uint16_t i = 0; i < count; ++i) found.emplace_back(reinterpret_cast<const char*>(lookup.candidates[i]));
    return found;
}

// Every key is found with its candidates, whatever the lengths of the
// records around it (one letter, five candidates of 34); what lies between
// keys, before the first and after the last is not; a probe reads little.
TEST(FoldedIndex, BisectionFindsEveryKeyAndNothingElse) {
    std::string file;
    std::vector<std::pair<std::string, std::vector<std::string>>> records;
    for (int i = 0; i < 300; ++i) {
        std::string key = std::string(1, char('b' + i % 20)) + std::to_string(1000 + i);
        if (i % 7 == 0) key += std::string(34 - key.size(), 'x');
        const size_t many = i % 5 == 0 ? 5 : 1 + i % 3;
        std::vector<std::string> candidates;
        for (size_t n = 0; n < many; ++n) {
            std::string candidate = key;
            candidate.back() = char('0' + n);
            candidates.push_back(n == 0 ? key : candidate);
        }
        records.push_back({key, candidates});
    }
    std::sort(records.begin(), records.end());
    for (const auto& [key, candidates] : records) {
        for (size_t n = 0; n < candidates.size(); ++n) file += (n ? " " : "") + candidates[n];
        file += '\n';
    }
    int mostReads = 0;
    for (const auto& [key, candidates] : records) {
        int reads = 0;
        EXPECT_EQ(lookUp(file, key, &reads), candidates) << key;
        mostReads = std::max(mostReads, reads);
        EXPECT_TRUE(lookUp(file, key + "0").empty()) << key;
        EXPECT_TRUE(lookUp(file, key.substr(0, key.size() - 1)).empty()) << key;
    }
    EXPECT_TRUE(lookUp(file, "a").empty());
    EXPECT_TRUE(lookUp(file, "zz").empty());
    EXPECT_TRUE(lookUp(file, "").empty());
    EXPECT_TRUE(lookUp("", "b1000").empty());
    EXPECT_LE(mostReads, 2 * 20 + 2);
}

// Each way the file can disagree with the index or its own order, the
// words shown in UTF-8. A candidate the index lacks (a word deleted
// through kelva since) is none of them.
TEST(FoldedIndex, DictcheckReportsWhereTheFileDisagrees) {
    struct Case {
        const char* name;
        std::string file;
        const char* reported;   // nullptr: nothing
    };
    const Case cases[] = {
        {"a candidate the index lacks", cp860("não nâo\n"), nullptr},
        {"a candidate that folds otherwise", cp860("não pão\n"), "candidate \"pão\" does not fold as the first, to \"nao\""},
        {"keys out of order", cp860("pão\nnão\n"), "key \"nao\" does not sort after \"pao\""},
        {"a key twice", cp860("não\nnão\n"), "does not sort after"},
        {"a record the search does not need", cp860("casa\n"), "needs no record"},
        {"six candidates", cp860("não não não não não não\n"), "one to five candidates"},
        {"an empty record", cp860("não\n\npão\n"), "one to five candidates"},
        {"two spaces", cp860("está  esta\n"), "one to five candidates"},
        {"no line end", cp860("não"), "has no line end"},
    };
    const Folded folded;
    for (const Case& c : cases) {
        DictionaryImage image = folded.small.image;
        image.folded.assign(c.file.begin(), c.file.end());
        std::string seen;
        checkFoldedIndex(image, 860, [&](std::string where, std::string what) { seen += "\n  " + where + ": " + what; });
        if (c.reported == nullptr) {
            EXPECT_EQ(seen, "") << c.name;
            EXPECT_TRUE(checkDictionary(image, portuguese()).empty()) << c.name;
        } else {
            EXPECT_NE(seen.find(c.reported), std::string::npos) << c.name << "; reported:" << seen;
        }
    }
    // dictcheck runs the same check on STEM.fdx beside the index.
    DictionaryImage image = folded.small.image;
    image.folded = Bytes{'c', 'a', 's', 'a', '\n'};
    EXPECT_FALSE(checkDictionary(image, portuguese()).empty());
}

// The folded index's candidates first, then the word list at the word's
// place up to five rows; a candidate the index no longer holds is left out;
// a word the spell check knows gets no list.
TEST(FoldedIndex, SuggestionsPutTheAccentedWordFirst) {
    Folded folded;
    auto suggestions = [&](const std::string& word) {
        std::vector<std::string> list;
        for (const std::string& s : suggestionsFor(folded.small.image, 860, cp860(word))) list.push_back(portuguese().toUtf8(s));
        return list;
    };
    EXPECT_EQ(suggestions("nao"), (std::vector<std::string>{"não", "pão", "é", "évora", "à toa"}));
    EXPECT_EQ(suggestions("NAO"), suggestions("nao"));
    EXPECT_EQ(suggestions("acucar").front(), "açúcar");
    EXPECT_EQ(suggestions("ÉSTA").front(), "está");
    EXPECT_EQ(suggestions("nao-acucar").front(), "não-açúcar");   // each part alone, joined again
    EXPECT_EQ(suggestions("casa-acucar").front(), "casa-açúcar");
    EXPECT_EQ(suggestions("xyz-qqq").front(), "é") << "no part has a candidate: the word list at its place";
    EXPECT_TRUE(suggestions("ESTÁ").empty());
    EXPECT_TRUE(suggestions("está").empty());
    folded.small.image.folded = Bytes{};   // no folded index: the word list alone
    EXPECT_EQ(suggestions("acucar").front(), "acuda");
    const std::string stale = cp860("acúcar açúcar\n");
    folded.small.image.folded.assign(stale.begin(), stale.end());
    EXPECT_EQ(suggestions("acucar"), (std::vector<std::string>{"açúcar", "acuda", "casa", "Casa", "cinqüenta"}));
}

}  // namespace
}  // namespace lexavo::tools
