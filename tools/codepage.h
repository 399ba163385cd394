// Conversion between UTF-8 (the sources and dumps) and the single-byte DOS
// code page a dictionary is stored in. glibc's iconv says what each byte of
// the page is, so the tools carry no character tables of their own; the
// conversions then go through the two tables built from that, one lookup a
// character.
#pragma once

#include <iconv.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexavo::tools {

class CodePage {
public:
    // number: 437, 860, 865 or 866 (any page iconv knows as CPnnn works).
    explicit CodePage(int number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    int number() const { return number_; }

    // The bytes of `text` in this code page, or nothing when the page lacks
    // one of its characters (or the text is not valid UTF-8).
    std::optional<std::string> fromUtf8(std::string_view text) const;
    // The same into out (capacity bytes), allocating nothing: false when a
    // character is missing from the page or out is too small.
    bool fromUtf8Into(std::string_view text, uint8_t* out, size_t capacity, size_t& length) const;
    // Every byte of a single-byte page has a character, so this always works
    // for the pages above; unknown bytes come back as U+FFFD.
    std::string toUtf8(std::string_view bytes) const;
    // The first character of `text` that this page cannot store, as UTF-8,
    // for a report; empty when the whole text converts.
    std::string firstUnstorable(std::string_view text) const;

private:
    int number_;
    iconv_t toPage_;
    iconv_t toUnicode_;
    std::vector<uint8_t> byteOf_;         // by code point below 10000h; 0 for none
    std::array<std::string, 256> utf8_;   // by byte
};

// A character that is not valid UTF-8: a stray or cut byte, an overlong
// form, a surrogate, or a value past U+10FFFF.
inline constexpr char32_t InvalidCharacter = 0xFFFFFFFF;
// The character at text[at] (at < text.size()) and the bytes of its UTF-8
// form; an invalid one is InvalidCharacter and one byte long.
char32_t codePointAt(std::string_view text, size_t at, size_t& bytes);

// The code page each language pair of the product is stored in, by its
// file stem (poreng, daneng, engspa, gereng, ruseng); 437 for other stems.
std::optional<int> knownCodePageOfStem(std::string_view stem);
int codePageOfStem(std::string_view stem);

// The code page a command works in, and where it came from, for the first
// line of its output: "--codepage", "the language of poreng.sbs", or the
// default when the file names no language.
struct ChosenCodePage {
    int number;
    std::string source;
    std::string described() const { return "code page " + std::to_string(number) + " (" + source + ")"; }
};
// From --codepage when given, else from the language of the first of
// `namedFiles` whose name names one, else 437.
ChosenCodePage chooseCodePage(std::optional<int> given, std::initializer_list<std::string_view> namedFiles);

}  // namespace lexavo::tools
