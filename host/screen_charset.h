// What each byte of the text screen looks like in a code page, as a Unicode
// character, and which byte a typed character becomes.
//
// Bytes 01h-1Fh and 7Fh are glyphs on a PC screen (faces, arrows, the
// house), the same in every DOS code page; the rest follow the code page.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

class ScreenCharset {
public:
    // 437, 850, 860, 865 or 866.
    explicit ScreenCharset(int codePage);

    int codePage() const { return codePage_; }
    // Follows a change of the display code page; references stay valid.
    void select(int codePage) {
        if (codePage != codePage_) *this = ScreenCharset(codePage);
    }
    char32_t character(uint8_t byte) const { return characters_[byte]; }
    // The cells' characters as UTF-8; byte 0 shows as a blank.
    std::string toUtf8(std::span<const uint8_t> bytes) const;
    std::optional<uint8_t> byteFor(char32_t character) const;
    // Each character of `text` as a byte of the code page; nothing when one
    // of them has no byte (or the text is not UTF-8).
    std::optional<std::string> fromUtf8(std::string_view text) const;

private:
    int codePage_;
    std::array<char32_t, 256> characters_{};
    std::map<char32_t, uint8_t> bytes_;
};

void appendUtf8(std::string& out, char32_t c);
// Decodes one character from the front of `text`, or nothing when it is not
// valid UTF-8; `text` moves past it.
std::optional<char32_t> takeUtf8(std::string_view& text);

}  // namespace host
