/*
 * Translates between the bytes of a DOS code page and Unicode through two tables filled when a
 * charset is constructed, with UTF-8 coding and decoding underneath. Going from byte to character
 * is an array lookup that has an answer for every byte; going back searches a map and may find
 * nothing. Below 20h the directions differ: screen bytes turn into glyphs, while control
 * characters in incoming text pass through unchanged.
 */
#include "host/screen_charset.h"

#include "tools/codepage.h"

namespace host {

namespace {

constexpr std::array<char32_t, 32> ControlGlyphs = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t House = U'\u2302';

}  // namespace

// The branch picks the sequence length by size: U+2302 takes three bytes, E2 8C 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// On failure `text` stays where it was, because the prefix is removed only after the whole
// sequence has been read.
std::optional<char32_t> takeUtf8(std::string_view& text) {
    if (text.empty()) return std::nullopt;
    const uint8_t first = uint8_t(text[0]);
    int length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || text.size() < size_t(length)) return std::nullopt;
    // The shift leaves just the payload bits of the lead byte: for C3 A9 the mask is 1Fh, giving
    // 3, and the loop makes that 3 << 6 | 29h = E9h.
    char32_t c = length == 1 ? first : char32_t(first & (0x7F >> length));
    for (int i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(text[size_t(i)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (next & 0x3F);
    }
    text.remove_prefix(size_t(length));
    return c;
}

ScreenCharset::ScreenCharset(int codePage) : codePage_(codePage) {
    const lexavo::tools::CodePage page(codePage);
    for (int byte = 0; byte < 256; ++byte) {
        char32_t c;
        if (byte < 32) {
            c = ControlGlyphs[size_t(byte)];
        } else if (byte == 0x7F) {
            c = House;
        } else {
            const std::string utf8 = page.toUtf8(std::string(1, char(byte)));
            std::string_view view = utf8;
            c = takeUtf8(view).value_or(U'\uFFFD');
        }
        characters_[size_t(byte)] = c;
        // Byte 0 also looks like a blank, and emplace keeps the first entry for a character, so
        // including it would turn a typed space into 0 instead of 20h.
        if (byte != 0) bytes_.emplace(c, uint8_t(byte));
    }
}

std::string ScreenCharset::toUtf8(std::span<const uint8_t> bytes) const {
    std::string out;
    for (uint8_t b : bytes) appendUtf8(out, characters_[b]);
    return out;
}

std::optional<uint8_t> ScreenCharset::byteFor(char32_t character) const {
    const auto it = bytes_.find(character);
    if (it == bytes_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ScreenCharset::fromUtf8(std::string_view text) const {
    std::string out;
    while (!text.empty()) {
        const auto c = takeUtf8(text);
        if (!c) return std::nullopt;
        // Control characters stay themselves: they are line ends and tabs in
        // files, not the glyphs the screen shows for them.
        if (*c < 0x20) {
            out += char(*c);
            continue;
        }
        const auto byte = byteFor(*c);
        // One character without a byte rejects the whole text, so a caller never gets a partial
        // conversion.
        if (!byte) return std::nullopt;
        out += char(*byte);
    }
    return out;
}

}  // namespace host
