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

namespace {

// Looks every word of text up as the spell check does; `report` is called
// for the unknown ones, or with `translated` for the known ones that reach
// no translation.
UnknownWordsCount checkWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                             bool translated, const std::function<void(std::string_view)>& report) {
    UnknownWordsCount count;
    // Longer than anything the search holds, with room to tell.
    uint8_t bytes[dictionary::CodeBufferBytes * 2];
    const dictionary::CodePageLetters& letters = dictionary::lettersOf(uint16_t(codePage.number()));
    dictionary::SpellingBuffers buffers;
    auto find = [&image](std::span<const uint8_t> candidate) { return findWord(image, candidate).found; };
    auto findTranslated = [&image](std::span<const uint8_t> candidate) {
        const SearchResult result = findWord(image, candidate);
        if (!result.found) return false;
        const uint32_t record = dictionary::unpack24(image.entry(result.position).recordOffset);
        return record < image.records.size() && image.records[record] != dictionary::RecordEnd;
    };
    splitWords(text, [&](std::string_view word) {
        ++count.words;
        size_t length = 0;
        const bool converted = codePage.fromUtf8Into(word, bytes, sizeof bytes - 1, length);
        if (converted) bytes[length] = 0;
        if (!converted || !dictionary::knownSpelling(letters, {bytes, length}, buffers, find)) {
            ++count.unknown;
            if (!translated) report(word);
        } else if (translated && !dictionary::knownSpelling(letters, {bytes, length}, buffers, findTranslated)) {
            ++count.untranslated;
            report(word);
        }
    });
    return count;
}

}  // namespace

UnknownWordsCount unknownWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                               const std::function<void(std::string_view)>& unknown) {
    return checkWords(image, codePage, text, false, unknown);
}

UnknownWordsCount untranslatedWords(const DictionaryImage& image, const CodePage& codePage, std::string_view text,
                                    const std::function<void(std::string_view)>& untranslated) {
    return checkWords(image, codePage, text, true, untranslated);
}

}  // namespace lexavo::tools
