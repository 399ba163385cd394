/*
 * Draws the text screen into a frame of RGB pixels and writes such a frame as a PNG. For each cell
 * the attribute byte becomes two colours and the underline and blink flags, by the monochrome or
 * the colour rule, and the glyph's sixteen bytes then pick one of the two colours for each pixel.
 * The blink phase comes from the caller; no clock is read here. The PNG is put together in memory
 * and written in one go.
 */
#include "host/render.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <string>

namespace host {

namespace {

// Indexed by attribute bits: 1 blue, 2 green, 4 red, 8 bright. Entry 6 is brown, not dark yellow.
constexpr std::array<uint32_t, 16> CgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t MonoBlack = 0x000000, MonoNormal = 0xAAAAAA, MonoBright = 0xFFFFFF;

struct CellLook {
    uint32_t foreground;
    uint32_t background;
    bool underline = false;
    bool blink = false;
};

// The monochrome adapter knows normal, bright, underlined, reverse and
// invisible; everything else falls into one of those.
CellLook monochromeLook(uint8_t attribute) {
    const bool blink = attribute & 0x80;
    const uint8_t fore = attribute & 0x07, back = attribute >> 4 & 0x07;
    // Reverse ignores the bright bit, so 0x78 looks like 0x70.
    if (fore == 0 && back == 7) return {MonoBlack, MonoNormal, false, blink};
    // Invisible text has no ink to hide, so its blink bit is dropped.
    if (fore == 0 && back == 0) return {MonoBlack, MonoBlack, false, false};
    const uint32_t ink = attribute & 0x08 ? MonoBright : MonoNormal;
    // Colour 1 means underlined: 0x01 is normal, 0x09 bright. Other backgrounds fall back to
    // black.
    return {ink, MonoBlack, fore == 1, blink};
}

// 0x9E gives yellow ink (14) on blue (1), blinking: bit 7 is blink, so backgrounds stop at 7.
CellLook colourLook(uint8_t attribute) {
    return {CgaColours[attribute & 0x0F], CgaColours[attribute >> 4 & 0x07], false, (attribute & 0x80) != 0};
}

}  // namespace

// Writes every pixel, so a frame can be used again without clearing; it must keep its full size.
void renderScreen(const ScreenState& screen, const ScreenFont& font, BlinkPhase phase, Frame& frame) {
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const uint8_t attribute = screen.attribute(row, column);
            const CellLook look = screen.monochrome() ? monochromeLook(attribute) : colourLook(attribute);
            const Glyph& glyph = font.glyph(screen.character(row, column));
            const bool inkHidden = look.blink && phase == BlinkPhase::Hidden;
            const bool cursorHere = screen.cursorShown && phase == BlinkPhase::Shown && row == screen.cursorRow &&
                                    column == screen.cursorColumn;
            for (int line = 0; line < 16; ++line) {
                uint8_t bits = inkHidden ? 0 : glyph[size_t(line)];
                if (look.underline && line == 15 && !inkHidden) bits = 0xFF;
                // Comes after the glyph and the underline so that the cursor covers both. A start
                // line beyond the end line draws no cursor.
                if (cursorHere && line >= screen.cursorStartLine && line <= screen.cursorEndLine) bits = 0xFF;
                uint32_t* out = &frame.pixels[size_t((row * 16 + line) * Frame::Width + column * 8)];
                for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? look.foreground : look.background;
            }
        }
    }
}

namespace {

void appendBig32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift & 0xFF);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBig32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    // The checksum covers type and data, the length only the data.
    appendBig32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

bool writePng(const std::filesystem::path& path, const Frame& frame) {
    std::string raw;
    raw.reserve(size_t(Frame::Height * (1 + Frame::Width * 3)));
    for (int y = 0; y < Frame::Height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < Frame::Width; ++x) {
            const uint32_t p = frame.pixels[size_t(y * Frame::Width + x)];
            raw += char(p >> 16 & 0xFF);
            raw += char(p >> 8 & 0xFF);
            raw += char(p & 0xFF);
        }
    }
    // Room for the worst case; compress2 then sets the real size, to which the string is cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    appendBig32(header, Frame::Width);
    appendBig32(header, Frame::Height);
    // The explicit length keeps the zero bytes, which would end a plain C string.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), std::streamsize(png.size()));
    // The bytes reach the disk (or fail to: a full one) only as the buffer
    // is flushed.
    file.close();
    if (!file.fail()) return true;
    // What did reach the disk is no picture.
    std::error_code ignored;
    // Only a regular file is removed, so a device named as the path stays.
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace host
