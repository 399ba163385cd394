#include "tools/unknown_words.h"

#include <cstdint>

#include "dictionary/spelling.h"

namespace lexavo::tools {

namespace {

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xC0 && c <= 0x52F && c != 0xD7 && c != 0xF7;
}

bool isJoiner(char32_t c) { return c == '-' || c == '\''; }

// ª and º inside or at the end of a word belong to it (nº); so do the
// digits before them (1ª, 2º), as to kelva's spell check. Alone they are
// no word (the ª of Sr.ª is left to the abbreviation).
bool isOrdinalMark(char32_t c) { return c == 0xAA || c == 0xBA; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool startsOrdinal(std::string_view text, size_t at) {
    size_t bytes = 0;
    while (at < text.size() && isDigit(codePointAt(text, at, bytes))) at += bytes;
    return at < text.size() && isOrdinalMark(codePointAt(text, at, bytes));
}

}  // namespace

void splitWords(std::string_view text, const std::function<void(std::string_view)>& word) {
    size_t start = 0;
    bool inWord = false;
    for (size_t at = 0; at < text.size();) {
        size_t bytes = 0;
        const char32_t c = codePointAt(text, at, bytes);
        if (isLetter(c) || (inWord && isOrdinalMark(c)) || (isDigit(c) && startsOrdinal(text, at))) {
            if (!inWord) start = at;
            inWord = true;
        } else if (inWord) {
            size_t next = 0;
            const bool joins = isJoiner(c) && at + bytes < text.size() && isLetter(codePointAt(text, at + bytes, next));
            if (!joins) {
                word(text.substr(start, at - start));
                inWord = false;
            }
        }
        at += bytes;
    }
    if (inWord) word(text.substr(start));
}

UnknownWordsCount unknownWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                               const std::function<void(std::string_view)>& unknown) {
    UnknownWordsCount count;
    // Longer than anything the search holds, with room to tell.
    uint8_t bytes[dictionary::CodeBufferBytes * 2];
    const dictionary::CodePageLetters& letters = dictionary::lettersOf(uint16_t(codePage.number()));
    dictionary::SpellingBuffers buffers;
    auto find = [&image](std::span<const uint8_t> candidate) { return findWord(image, candidate).found; };
    splitWords(text, [&](std::string_view word) {
        ++count.words;
        size_t length = 0;
        const bool converted = codePage.fromUtf8Into(word, bytes, sizeof bytes - 1, length);
        if (converted) bytes[length] = 0;
        if (!converted || !dictionary::knownSpelling(letters, {bytes, length}, buffers, find)) {
            ++count.unknown;
            unknown(word);
        }
    });
    return count;
}

}  // namespace lexavo::tools
