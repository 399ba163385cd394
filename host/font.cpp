#include "host/font.h"

#include <zlib.h>

#include <string>
#include <string_view>

namespace host {

namespace {

std::optional<std::string> readGzipOrPlain(const std::filesystem::path& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files unchanged
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    int got;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(got));
    const bool failed = got < 0;
    gzclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

uint32_t le32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

}  // namespace

std::optional<ConsoleFont> ConsoleFont::load(const std::filesystem::path& path) {
    const auto bytes = readGzipOrPlain(path);
    if (!bytes) return std::nullopt;
    const std::string_view b = *bytes;
    ConsoleFont font;
    size_t glyphCount = 0, glyphBytes = 0, offset = 0, height = 0;
    bool unicode = false, psf2 = false;
    if (b.size() >= 4 && uint8_t(b[0]) == 0x36 && uint8_t(b[1]) == 0x04) {
        const uint8_t mode = uint8_t(b[2]);
        glyphCount = (mode & 0x01) ? 512 : 256;
        unicode = (mode & 0x06) != 0;
        height = glyphBytes = uint8_t(b[3]);
        offset = 4;
    } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572u) {
        psf2 = true;
        offset = le32(b, 8);
        unicode = (le32(b, 12) & 1) != 0;
        glyphCount = le32(b, 16);
        glyphBytes = le32(b, 20);
        height = le32(b, 24);
        if (le32(b, 28) != 8) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (height != 16 || glyphBytes != 16 || b.size() < offset + glyphCount * glyphBytes) return std::nullopt;
    font.glyphs_.resize(glyphCount);
    for (size_t g = 0; g < glyphCount; ++g)
        for (size_t line = 0; line < 16; ++line) font.glyphs_[g][line] = uint8_t(b[offset + g * 16 + line]);
    if (!unicode) return std::nullopt;  // without the table the glyphs cannot be matched to characters
    size_t at = offset + glyphCount * glyphBytes;
    if (psf2) {
        // UTF-8 sequences per glyph, FFh ends a glyph's list, FEh starts a
        // combining sequence (skipped).
        for (size_t g = 0; g < glyphCount && at < b.size(); ++g) {
            bool sequence = false;
            while (at < b.size() && uint8_t(b[at]) != 0xFF) {
                if (uint8_t(b[at]) == 0xFE) {
                    sequence = true;
                    ++at;
                    continue;
                }
                std::string_view rest = b.substr(at);
                const size_t before = rest.size();
                const auto c = takeUtf8(rest);
                at += c ? before - rest.size() : 1;
                if (c && !sequence) font.index_.emplace(*c, g);
            }
            ++at;
        }
    } else {
        for (size_t g = 0; g < glyphCount && at + 1 < b.size(); ++g) {
            bool sequence = false;
            for (;;) {
                const uint16_t value = uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
                at += 2;
                if (value == 0xFFFF || at + 1 >= b.size()) break;
                if (value == 0xFFFE) sequence = true;
                else if (!sequence) font.index_.emplace(char32_t(value), g);
            }
        }
    }
    return font;
}

std::optional<Glyph> ConsoleFont::glyph(char32_t character) const {
    const auto it = index_.find(character);
    if (it == index_.end()) return std::nullopt;
    return glyphs_[it->second];
}

std::optional<size_t> ConsoleFont::glyphIndex(char32_t character) const {
    const auto it = index_.find(character);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

ScreenFont::ScreenFont(const ScreenCharset& charset, const std::filesystem::path& folder) {
    // The VGA-shaped fonts first; the Cyrillic one covers code page 866.
    std::vector<ConsoleFont> fonts;
    for (const char* name : {"default8x16.psf.gz", "Uni2-VGA16.psf.gz", "Uni1-VGA16.psf.gz", "FullCyrSlav-VGA16.psf.gz",
                             "Lat15-VGA16.psf.gz"}) {
        if (auto font = ConsoleFont::load(folder / name)) fonts.push_back(std::move(*font));
    }
    constexpr Glyph Box = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00, 0x00};
    // A glyph that a font gives to two characters of the page stands in for
    // one of them: some fonts draw the double box lines with the single
    // lines' glyphs. Where another font has a glyph of the character's own,
    // that one is taken; the stand-in only when no font has better.
    auto ownGlyph = [&](const ConsoleFont& font, char32_t c) {
        const std::optional<size_t> index = font.glyphIndex(c);
        if (!index) return false;
        for (int other = 0; other < 256; ++other) {
            const char32_t d = charset.character(uint8_t(other));
            if (d != c && d != U' ' && font.glyphIndex(d) == index) return false;
        }
        return true;
    };
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = charset.character(uint8_t(byte));
        std::optional<Glyph> found;
        if (c == U' ' || byte == 0) found = Glyph{};
        for (const ConsoleFont& font : fonts) {
            if (found) break;
            if (ownGlyph(font, c)) found = font.glyph(c);
        }
        for (const ConsoleFont& font : fonts) {
            if (found) break;
            found = font.glyph(c);
        }
        // The pointers of bytes 10h and 11h are in the fonts under their
        // other code points.
        const char32_t alternate = c == U'\u25BA' ? U'\u25B6' : c == U'\u25C4' ? U'\u25C0' : 0;
        for (const ConsoleFont& font : fonts) {
            if (found || alternate == 0) break;
            found = font.glyph(alternate);
        }
        if (!found) ++missing_;
        glyphs_[size_t(byte)] = found.value_or(Box);
    }
}

}  // namespace host
