// The typo index and the suggestions that mend one slip: what the Suggested
// Spelling window offers for a word a letter away from a dictionary word,
// the order of two spellings of one word by the variety chosen, and what
// dictcheck says of a broken file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/folded.h"
#include "dictionary/typos.h"
#include "tests/tools/tools_fixture.h"
#include "tools/folded_index.h"
#include "tools/typo_index.h"

namespace lexavo::tools {
namespace {

namespace dict = lexavo::dictionary;

using testing::cp860;
using testing::entriesOf;
using testing::portuguese;

struct Typos {
    testing::SmallDictionary small;
    Typos() {
        small = testing::buildSmall(entriesOf({"você", "voz", "isso", "isto", "casa", "casá", "casas", "caso", "como",
                                               "cromo", "Lisboa", "género", "gênero", "genro", "mesa", "mês", "palavra",
                                               "paladar", "ONU"}));
        const WordFrequencies frequencies{{cp860("você"), 400}, {cp860("isso"), 300}, {cp860("casa"), 200},
                                          {cp860("como"), 900}, {cp860("género"), 5},  {cp860("gênero"), 50}};
        FoldedIndexFigures folded;
        small.image.folded = buildFoldedIndex(foldedWords(small.image, 860), frequencies, folded, {cp860("gênero")});
        TypoIndexFigures typos;
        small.image.typos = buildTypoIndex(foldedWords(small.image, 860), frequencies, typos);
    }
    std::vector<std::string> suggestions(const std::string& word, uint8_t variety = dict::European) const {
        std::vector<std::string> list;
        for (const std::string& s : suggestionsFor(small.image, 860, cp860(word), variety))
            list.push_back(portuguese().toUtf8(s));
        return list;
    }
};

// The intended word first, for each kind of slip, also with an accent
// dropped or wrong besides; a capital of the dictionary's word kept.
TEST(TypoIndex, TheWordOneSlipAwayComesFirst) {
    const Typos typos;
    const struct {
        const char* typed;
        const char* first;
    } cases[] = {
        {"ovcê", "você"},     // two letters swapped, with its accent
        {"ovce", "você"},     // ... and without it
        {"issso", "isso"},    // a letter struck twice
        {"ccomo", "como"},
        {"cas", "casa"},      // a letter left out
        {"csaa", "casa"},
        {"casq", "casa"},     // a neighbouring key
        {"palavar", "palavra"},
        {"lisbao", "Lisboa"}, // the dictionary's capital
        {"onu", nullptr},     // known as typed: no list
        {"OMU", "ONU"},       // a word in capitals stays in capitals
        {"gnero", "género"},  // a slip and an accent
    };
    for (const auto& c : cases) {
        const std::vector<std::string> list = typos.suggestions(c.typed);
        if (c.first == nullptr) {
            EXPECT_TRUE(list.empty()) << c.typed;
            continue;
        }
        ASSERT_FALSE(list.empty()) << c.typed;
        EXPECT_EQ(list.front(), c.first) << c.typed;
    }
    // Without a typo index, the folded index and the word list alone.
    Typos none;
    none.small.image.typos.clear();
    EXPECT_EQ(none.suggestions("ovcê").front(), "paladar") << "the word list at the place of ovcê";
}

// A spelling of the mended key with an accent the user did not type (or
// without one typed) is a second edit: it follows the words one slip away.
// An accent on the letter the slip changed is part of that edit. "casá"
// stands for the stem pt_BR takes alone (casá-lo).
TEST(TypoIndex, AnAccentChangedBesidesTheSlipComesAfterTheSlipsAlone) {
    const Typos typos;
    const struct {
        const char* typed;
        std::vector<std::string> first;
    } cases[] = {
        {"casaa", {"casa", "casas", "casá"}},   // casas: a neighbouring key
        {"casáa", {"casá", "casas"}},           // the accent typed is meant; casa would lose it
        {"cása", {"casa", "casá"}},             // no spelling has the accent where it was typed
        {"casw", {"casa", "casá"}},             // the slip is on the accented letter: both one edit
    };
    for (const auto& c : cases) {
        std::vector<std::string> list = typos.suggestions(c.typed);
        if (list.size() > c.first.size()) list.resize(c.first.size());
        EXPECT_EQ(list, c.first) << c.typed;
    }
}

// The European spelling leads unless the Brazilian variety is chosen, even
// when the Brazilian one is the more frequent; what is known stays known.
TEST(TypoIndex, TheChosenVarietyLeads) {
    const Typos typos;
    const std::string record = cp860("género\tgênero\n");
    const std::string file(typos.small.image.folded.begin(), typos.small.image.folded.end());
    EXPECT_NE(file.find(record), std::string::npos) << "the Brazilian spelling behind a TAB";
    EXPECT_EQ(typos.suggestions("genero", dict::European)[0], "género");
    EXPECT_EQ(typos.suggestions("genero", dict::European)[1], "gênero");
    EXPECT_EQ(typos.suggestions("genero", dict::Brazilian)[0], "gênero");
    EXPECT_EQ(typos.suggestions("genero", dict::Brazilian)[1], "género");
    EXPECT_EQ(typos.suggestions("gnero", dict::Brazilian)[0], "gênero");
    EXPECT_TRUE(typos.suggestions("gênero", dict::European).empty());
    EXPECT_TRUE(typos.suggestions("género", dict::Brazilian).empty());
}

TEST(TypoIndex, DictcheckReportsABrokenFile) {
    Typos typos;
    std::vector<std::string> problems;
    auto collect = [&](std::string where, std::string what) { problems.push_back(where + ": " + what); };
    checkTypoIndex(typos.small.image, collect);
    EXPECT_TRUE(problems.empty()) << problems.front();
    Bytes& file = typos.small.image.typos;
    file.resize(file.size() - 1);   // the last sector cut
    checkTypoIndex(typos.small.image, collect);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("whole number"), std::string::npos);
    problems.clear();
    file.resize(dict::TypoBucketBytes);
    file[0] = 0xFF;   // a count past what a bucket holds
    checkTypoIndex(typos.small.image, collect);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("past the 127"), std::string::npos);
    problems.clear();
    file.assign(dict::TypoBucketBytes, 0);
    file[0] = 2;
    file[4] = 9;   // the first entry's bits above the second's
    checkTypoIndex(typos.small.image, collect);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("out of order"), std::string::npos);
}

}  // namespace
}  // namespace lexavo::tools
