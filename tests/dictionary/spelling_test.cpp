// The spell check's retries over a search that knows a few words exactly
// (a-z counting as A-Z, as the index orders them), in code page 860.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dictionary/spelling.h"

namespace lexavo::dictionary {
namespace {

// Code page 860 bytes of the words below.
const std::string Cao = "c\x84o";             // cão
const std::string Acao = "a\x87\x84o";        // ação
const std::string Accao = "ac\x87\x84o";      // acção
const std::string Opcao = "op\x87\x84o";      // opção
const std::string OpcaoCaps = "OP\x80\x8EO";  // OPÇÃO
const std::string Otimo = "\xA2timo";         // ótimo
const std::string Optimo = "\xA2ptimo";       // óptimo
const std::string Faze = "faz\x88";           // fazê
const std::string Po = "p\x93";               // pô
const std::string Por = "p\x93r";             // pôr

std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

struct WordSet {
    std::set<std::string> words;
    std::vector<std::string> asked;
    bool operator()(std::span<const uint8_t> text) {
        const std::string word(text.begin(), text.end());
        EXPECT_EQ(text.data()[text.size()], 0) << "no NUL after " << word;
        asked.push_back(word);
        return words.contains(upperAscii(word));
    }
};

WordSet dictionaryOf(std::initializer_list<std::string> words) {
    WordSet set;
    for (const std::string& w : words) set.words.insert(upperAscii(w));
    return set;
}

bool known(WordSet& set, const std::string& word) {
    SpellingBuffers buffers{};
    std::vector<uint8_t> bytes(word.begin(), word.end());
    bytes.push_back(0);
    return knownSpelling(lettersOf(860), std::span<const uint8_t>(bytes.data(), word.size()), buffers, set);
}

TEST(Spelling, RetriesBeforeAWordIsUnknown) {
    struct Case {
        std::string word;
        bool known;
    };
    const Case cases[] = {
        {"casa", true},
        {"CASA", true},
        {OpcaoCaps, true},                 // accented capitals of the page
        {"OP\x80\x8Eo", true},
        {"Op\x87\x84o", true},
        {"OPCAO", false},                  // no accents are added
        {Accao, true},                     // silent c before ç
        {"AC\x80\x8EO", true},             // ... in capitals
        {Optimo, true},                    // silent p before t
        {"actual", true},                  // silent c before t
        {"direccional", false},            // no such word without either c
        {"abstracto", true},
        {"objectac\x87\x84o", true},         // two silent letters at once
        {"palavra-passe", true},           // every part a word
        {"Palavra-Passe", true},
        {"palavra-xyz", false},
        {"palavra-", false},
        {"-passe", false},
        {"palavra--passe", false},
        {"sub-processo", true},
        {"n\x84o-zero", true},
        {"sub-acto", true},                // a part in the old spelling
        {Faze + "-lo", true},              // fazer
        {Faze + "-los", true},
        {"parti-la", true},                // partir
        {Po + "-lo", true},                // pôr
        {"ama-lo", false},                 // amar is no word here
        {Faze + "-se", false},             // only -lo, -la, -los, -las stand for a lost r
        {Faze, false},
        {"move-se", true},
        {"lo", true},
        {"", false},
    };
    for (const Case& c : cases) {
        WordSet set = dictionaryOf({"casa", Opcao, Acao, Otimo, "atual", "abstrato", "objeta\x87\x84o", "palavra", "passe",
                                    "sub", "processo", "n\x84o", "zero", "ato", "fazer", "partir", Por, "move", "se",
                                    "lo", "la", "los", "las"});
        EXPECT_EQ(known(set, c.word), c.known) << c.word;
    }
}

// A word found as typed costs one search; the retries are a few more.
TEST(Spelling, SearchesOnlyWhatItMust) {
    WordSet set = dictionaryOf({"casa", Acao});
    EXPECT_TRUE(known(set, "casa"));
    EXPECT_EQ(set.asked, std::vector<std::string>{"casa"});
    set.asked.clear();
    EXPECT_FALSE(known(set, "CASO"));   // a-z need no second search
    EXPECT_EQ(set.asked, std::vector<std::string>{"CASO"});
    set.asked.clear();
    EXPECT_TRUE(known(set, "AC\x80\x8EO"));
    EXPECT_EQ(set.asked, (std::vector<std::string>{"AC\x80\x8EO", Accao, Acao}));
    set.asked.clear();
    const std::string longWord(40, 'a');
    EXPECT_FALSE(known(set, longWord));
    EXPECT_EQ(set.asked.size(), 1u);
}

TEST(Letters, FoldRemovesCaseAndAccents) {
    struct Case {
        uint16_t codePage;
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {860, OpcaoCaps, "opcao"},
        {860, "Informa\x87\x84o", "informacao"},
        {860, "\x91gua", "agua"},               // Á in 860
        {865, "\x92rEde \x9D", "aerede o"},     // Æ, Ø
        {437, "Stra\xE1" "e \x9A" "ber", "strasse uber"},
        {866, "\xF0\xA6", "\xA5\xA6"},          // Ё folds to е, ж stays
        {866, "\x89\xA9", "\xA9\xA9"},          // Й and й stay й
        {1252, "\xC9tat", "\xC9tat"},           // a page without a table folds a-z only
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        const uint16_t length = foldText(lettersOf(c.codePage), {reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()}, out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.folded) << c.codePage << " " << c.text;
        EXPECT_EQ(out[length], 0);
    }
    uint8_t small[4];
    EXPECT_EQ(foldText(lettersOf(437), {reinterpret_cast<const uint8_t*>("stra\xE1"), 5}, small), 0);
    EXPECT_EQ(small[0], 0);
}

}  // namespace
}  // namespace lexavo::dictionary
