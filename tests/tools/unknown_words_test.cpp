// The spell checker's view of running text: the code page tables against
// iconv, the words the splitter finds, and the words the search does not
// find in a small dictionary.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "dictionary/letters.h"
#include "tests/tools/tools_fixture.h"
#include "tools/unknown_words.h"

namespace lexavo::tools {
namespace {

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

std::optional<std::string> throughIconv(const char* to, const char* from, const std::string& text) {
    iconv_t handle = iconv_open(to, from);
    std::string in = text, out(text.size() * 4 + 8, '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const bool failed = iconv(handle, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1);
    iconv_close(handle);
    if (failed) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// The tables give what iconv gives: every character of the basic plane
// into each page the product uses, every byte back, and malformed UTF-8
// (overlong, cut, surrogate, stray continuation) refused like a missing
// character.
TEST(CodePage, TablesAgreeWithIconv) {
    for (int number : {437, 860, 865, 866}) {
        const CodePage page(number);
        const std::string name = "CP" + std::to_string(number);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const std::string text = utf8Of(c);
            ASSERT_EQ(page.fromUtf8(text), throughIconv(name.c_str(), "UTF-8", text)) << number << " U+" << std::hex << uint32_t(c);
        }
        for (int byte = 0; byte < 256; ++byte) {
            const std::string one(1, char(byte));
            EXPECT_EQ(page.toUtf8(one), throughIconv("UTF-8", name.c_str(), one).value_or("\xEF\xBF\xBD")) << byte;
        }
        for (const char* bad : {"\xC1\x81", "\xC3", "a\xC3", "\xED\xA0\x80", "\xE0\x80\x80", "\x80", "\xF0\x9F\x98\x80",
                                "\xF8\x88\x80\x80\x80"})
            EXPECT_FALSE(page.fromUtf8(bad)) << number;
    }
    const CodePage portuguese(860);
    EXPECT_EQ(portuguese.fromUtf8("não ação"), std::string("n\x84o a\x87\x84o"));
    EXPECT_EQ(portuguese.firstUnstorable("casa ŋ x"), "ŋ");
    EXPECT_EQ(portuguese.firstUnstorable("casa"), "");
}

// The code pages' capitals in dictionary/letters.cpp are those iconv knows:
// a byte that is a Latin or Cyrillic capital goes to the byte of its small
// letter, every other byte stays.
TEST(CodePage, LetterTablesAgreeWithIconv) {
    auto smallOf = [](char32_t c) -> char32_t {
        if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
        if (c >= 0x400 && c <= 0x40F) return c + 0x50;
        return c;
    };
    for (int number : {437, 850, 860, 865, 866}) {
        const CodePage page(number);
        const dictionary::CodePageLetters& letters = dictionary::lettersOf(uint16_t(number));
        ASSERT_EQ(letters.codePage, number);
        for (int byte = 128; byte < 256; ++byte) {
            const std::string text = page.toUtf8(std::string(1, char(byte)));
            size_t bytes = 0;
            const char32_t small = smallOf(codePointAt(text, 0, bytes));
            const std::optional<std::string> expected = page.fromUtf8(utf8Of(small));
            const uint8_t want = expected && expected->size() == 1 ? uint8_t((*expected)[0]) : uint8_t(byte);
            EXPECT_EQ(dictionary::lowerLetter(letters, uint8_t(byte)), want) << number << " byte " << byte << " " << text;
        }
        EXPECT_EQ(letters.cedilla, number == 866 ? 0 : uint8_t(page.fromUtf8("ç").value()[0])) << number;
    }
}

TEST(UnknownWords, RunningTextSplitsIntoWords) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  casa  ", {"casa"}},
        {"A casa, o cão; a \"ação\".", {"A", "casa", "o", "cão", "a", "ação"}},
        {"guarda-chuva d'água", {"guarda-chuva", "d'água"}},
        {"-casa- casa-- 'x' a-'b", {"casa", "casa", "x", "a", "b"}},
        {"1ª vez, 2024 e 3x", {"1ª", "vez", "e", "x"}},
        {"nº 5, 21ºs e Sr.ª Ana", {"nº", "21ºs", "e", "Sr", "Ana"}},
        {"«livro» — “ok” … fim", {"livro", "ok", "fim"}},
        {"línea\r\nnova\tpalavra", {"línea", "nova", "palavra"}},
        {"Ärger × Øre ÷ сказать", {"Ärger", "Øre", "сказать"}},
        {"corte\xC3", {"corte"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        splitWords(c.text, [&](std::string_view word) { words.emplace_back(word); });
        EXPECT_EQ(words, c.words) << '"' << c.text << '"';
    }
}

// Each occurrence the spell check misses, in order, as it stands in the
// text: a-z fold (Informação finds informação, Pão finds pão), accented
// capitals are tried in small letters (PÃO, ÁGUA), a word with hyphens is
// known when its parts are (água-pão, not água-pães), and a character the
// page lacks makes a word unknown.
TEST(UnknownWords, ReportsEachOccurrenceTheSearchMisses) {
    const testing::SmallDictionary small = testing::buildSmall(testing::portugueseEntries());
    const CodePage page(860);
    std::vector<std::string> unknown;
    const UnknownWordsCount count = unknownWords(
        small.image, page,
        "A casa e a CASA; pão, PÃO, Pão. Informação extraordinariamente "
        "extraordinariamentes água-pão ÁGUA água-pães ŋcasa casa",
        [&](std::string_view word) { unknown.emplace_back(word); });
    EXPECT_EQ(unknown, (std::vector<std::string>{"A", "e", "a", "extraordinariamentes", "água-pães", "ŋcasa"}));
    EXPECT_EQ(count.words, 16u);
    EXPECT_EQ(count.unknown, unknown.size());
}

// Known words that reach no translation: a form whose base has no line
// (nadas), and a hyphenated word with such a part; a capital, a form with a
// base and the parts of água-pão all reach one, unknown words are counted
// but not listed.
TEST(UnknownWords, UntranslatedListsKnownWordsWithoutATranslation) {
    const std::vector<FormEntry> forms = {{"casas", {"casa"}, 1}, {"nadas", {"nada"}, 2}};
    const testing::SmallDictionary small = testing::buildSmall(testing::portugueseEntries(), forms);
    const CodePage page(860);
    std::vector<std::string> untranslated;
    const UnknownWordsCount count =
        untranslatedWords(small.image, page, "CASA casas nadas água-pão água-nadas zzz",
                          [&](std::string_view word) { untranslated.emplace_back(word); });
    EXPECT_EQ(untranslated, (std::vector<std::string>{"nadas", "água-nadas"}));
    EXPECT_EQ(count.words, 6u);
    EXPECT_EQ(count.unknown, 1u);
    EXPECT_EQ(count.untranslated, 2u);
}

}  // namespace
}  // namespace lexavo::tools
