// The spell checker's view of a text: the words of running UTF-8 text that
// kelva's search does not find in a dictionary.
//
// A word is a run of letters: a-z, A-Z and the letters of the Latin, Greek
// and Cyrillic blocks (U+00C0 to U+052F, less the signs × and ÷). A hyphen
// or an apostrophe between two letters belongs to the word
// ("guarda-chuva", "d'água"); digits, punctuation, quotes of any kind,
// dashes and spaces end it. A word is looked up as kelva's spell check
// looks it up (dictionary/spelling.h): in the dictionary's code page, as
// typed, then in small letters ("Água" finds "água"), in the spelling
// before 1990 ("acção" finds "ação") and part by part when it has hyphens.
// A word with a character the code page lacks is unknown.
#pragma once

#include <functional>
#include <string_view>

#include "tools/codepage.h"
#include "tools/dictionary_image.h"

namespace lexavo::tools {

// Calls `word` for each word of text, in order, with its UTF-8 bytes.
void splitWords(std::string_view text, const std::function<void(std::string_view)>& word);

// Counts of a run, for reports and benchmarks.
struct UnknownWordsCount {
    size_t words = 0;
    size_t unknown = 0;
    size_t untranslated = 0;  // known, but no spelling the check tries has translations
};

// Calls `unknown` for each occurrence of a word of text that the spell
// check does not know, in order. Allocates nothing per word.
UnknownWordsCount unknownWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                               const std::function<void(std::string_view)>& unknown);

// Calls `untranslated` for each occurrence of a word that the spell check
// knows but that reaches no translation: asked the same ways, no spelling
// finds an entry whose record holds one (a hyphenated word needs one for
// each part). Counts the unknown words as well.
UnknownWordsCount untranslatedWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                                    const std::function<void(std::string_view)>& untranslated);

}  // namespace lexavo::tools
