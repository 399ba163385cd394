// 8x16 glyphs for the 256 bytes of a code page, taken from Debian's console
// fonts (PSF 1 or 2, gzip or not) by the Unicode table they carry.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "host/screen_charset.h"

namespace host {

using Glyph = std::array<uint8_t, 16>;  // one byte a scan line, bit 7 leftmost

// A console font file: glyphs and which characters each one shows.
class ConsoleFont {
public:
    static std::optional<ConsoleFont> load(const std::filesystem::path& path);
    // Nothing when the font has no 8x16 glyph for the character.
    std::optional<Glyph> glyph(char32_t character) const;
    // Which of the font's glyphs shows the character.
    std::optional<size_t> glyphIndex(char32_t character) const;

private:
    std::vector<Glyph> glyphs_;
    std::map<char32_t, size_t> index_;
};

class ScreenFont {
public:
    // The fonts in `folder` (/usr/share/consolefonts) that cover the code
    // page; a character no font has is drawn as a hollow box.
    ScreenFont(const ScreenCharset& charset, const std::filesystem::path& folder = "/usr/share/consolefonts");
    const Glyph& glyph(uint8_t byte) const { return glyphs_[byte]; }
    // How many bytes had no glyph in any font.
    int missing() const { return missing_; }

private:
    std::array<Glyph, 256> glyphs_{};
    int missing_ = 0;
};

}  // namespace host
