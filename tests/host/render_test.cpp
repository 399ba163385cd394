// The screen as pixels: the console fonts cover every byte of the code pages
// the PC offers, and the attributes give the colours of the colour adapter
// and the looks of the monochrome one.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/render.h"

namespace host {
namespace {

TEST(ScreenFont, EveryByteOfEachCodePageHasAGlyph) {
    if (!std::filesystem::exists("/usr/share/consolefonts/Uni2-VGA16.psf.gz")) GTEST_SKIP() << "no console fonts";
    for (int page : {437, 850, 860, 865, 866}) {
        const ScreenCharset charset(page);
        const ScreenFont font(charset);
        EXPECT_EQ(font.missing(), 0) << "code page " << page;
    }
}

// The windows' frames mix single and double lines: each must look like
// itself, whichever font has the better glyph.
TEST(ScreenFont, DistinctCharactersOfAPageLookDistinct) {
    if (!std::filesystem::exists("/usr/share/consolefonts/Uni2-VGA16.psf.gz")) GTEST_SKIP() << "no console fonts";
    for (int page : {437, 850, 860, 865, 866}) {
        const ScreenCharset charset(page);
        const ScreenFont font(charset);
        // double horizontal and single, double vertical and single, the
        // corners of frame styles 1 and 2 against style 0's
        for (const auto& [a, b] : {std::pair{0xCD, 0xC4}, std::pair{0xBA, 0xB3}, std::pair{0xC9, 0xDA},
                                   std::pair{0xD5, 0xDA}, std::pair{0xB8, 0xBF}, std::pair{0xBC, 0xD9}})
            EXPECT_NE(font.glyph(uint8_t(a)), font.glyph(uint8_t(b))) << "code page " << page << ": bytes " << a << " and " << b;
    }
}

struct Pixels {
    uint32_t ink;    // a pixel the glyph sets
    uint32_t paper;  // a pixel it leaves clear
    uint32_t bottom; // the cell's last scan line
};

// A cell showing a full block's left half: column 0 of the cell is ink, the
// glyph below is a solid 0xF0 pattern.
Pixels drawCell(uint8_t videoMode, uint8_t attribute, BlinkPhase phase = BlinkPhase::Shown) {
    ScreenState screen;
    screen.videoMode = videoMode;
    screen.cursorShown = false;
    screen.cells[0] = 0xDD;  // ▌ in code page 437
    screen.cells[1] = attribute;
    const ScreenCharset charset(437);
    const ScreenFont font(charset);
    Frame frame;
    renderScreen(screen, font, phase, frame);
    return {frame.pixels[size_t(4 * Frame::Width + 0)], frame.pixels[size_t(4 * Frame::Width + 7)],
            frame.pixels[size_t(15 * Frame::Width + 7)]};
}

TEST(Render, AttributesGiveTheAdaptersLooks) {
    if (!std::filesystem::exists("/usr/share/consolefonts/Uni2-VGA16.psf.gz")) GTEST_SKIP() << "no console fonts";
    struct Case {
        const char* name;
        uint8_t mode, attribute;
        Pixels expected;
    } cases[] = {
        {"colour: white on blue", 3, 0x1F, {0xFFFFFF, 0x0000AA, 0x0000AA}},
        {"colour: red on green", 3, 0x24, {0xAA0000, 0x00AA00, 0x00AA00}},
        {"colour: brown is dark yellow", 3, 0x06, {0xAA5500, 0x000000, 0x000000}},
        {"mono: normal", 7, 0x07, {0xAAAAAA, 0x000000, 0x000000}},
        {"mono: bright", 7, 0x0F, {0xFFFFFF, 0x000000, 0x000000}},
        {"mono: reverse", 7, 0x70, {0x000000, 0xAAAAAA, 0xAAAAAA}},
        {"mono: underline", 7, 0x01, {0xAAAAAA, 0x000000, 0xAAAAAA}},
        {"mono: invisible", 7, 0x00, {0x000000, 0x000000, 0x000000}},
        {"mono: colours it lacks look normal", 7, 0x1C, {0xFFFFFF, 0x000000, 0x000000}},
    };
    for (const Case& c : cases) {
        const Pixels got = drawCell(c.mode, c.attribute);
        EXPECT_EQ(got.ink, c.expected.ink) << c.name;
        EXPECT_EQ(got.paper, c.expected.paper) << c.name;
        EXPECT_EQ(got.bottom, c.expected.bottom) << c.name;
    }
}

TEST(Render, BlinkingTextDisappearsInTheHiddenPhase) {
    if (!std::filesystem::exists("/usr/share/consolefonts/Uni2-VGA16.psf.gz")) GTEST_SKIP() << "no console fonts";
    EXPECT_EQ(drawCell(3, 0x8F, BlinkPhase::Shown).ink, 0xFFFFFFu);
    EXPECT_EQ(drawCell(3, 0x8F, BlinkPhase::Hidden).ink, 0x000000u);
}

}  // namespace
}  // namespace host
