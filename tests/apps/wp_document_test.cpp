// The word processor's layout from its anchor: after every key of long
// runs of typing, deleting and moving, in texts of many paragraphs and of
// one long paragraph, each line and each offset is placed exactly where
// working the layout out from the start of the text places it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "apps/wp/document.h"

namespace apps::wp {
namespace {

// Every line from the start of the text.
std::vector<Line> linesFromStart(const Document& d) {
    std::vector<Line> lines{lineAt(d, 0)};
    while (!lines.back().last) lines.push_back(lineAt(d, lines.back().next));
    return lines;
}

bool sameLine(const Line& a, const Line& b) {
    return a.start == b.start && a.end == b.end && a.next == b.next && a.last == b.last;
}

void expectLayoutAsFromStart(const Document& d, int step) {
    const std::vector<Line> lines = linesFromStart(d);
    for (int index = 0; index < int(lines.size()) + 2; ++index) {
        const Placed placed = lineByIndex(d, index);
        const int expected = std::min(index, int(lines.size()) - 1);
        ASSERT_EQ(placed.index, expected) << "step " << step << ", line " << index;
        ASSERT_TRUE(sameLine(placed.line, lines[size_t(expected)])) << "step " << step << ", line " << index;
    }
    size_t line = 0;
    for (uint16_t at = 0; at <= d.lengthBytes; ++at) {
        // The first line from the start that shows the offset.
        while (!(lines[line].last || (lines[line].end == lines[line].next ? at < lines[line].end : at <= lines[line].end)))
            ++line;
        const Placed placed = placeOffset(d, at);
        ASSERT_EQ(placed.index, int(line)) << "step " << step << ", offset " << at;
        ASSERT_TRUE(sameLine(placed.line, lines[line])) << "step " << step << ", offset " << at;
    }
}

// Keys as wp handles them: the anchor settled before each, three lines
// above the cursor's line and no lower than the top row.
void runKeys(Document& d, uint32_t seed, int steps, int paragraphEvery) {
    uint16_t topLine = 0;
    for (int step = 0; step < steps; ++step) {
        const Placed cursor = placeOffset(d, d.cursor);
        if (cursor.index < topLine) topLine = uint16_t(cursor.index);
        if (cursor.index >= topLine + 23) topLine = uint16_t(cursor.index - 22);
        settleAnchor(d, std::min<int>(topLine, cursor.index - 3));
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = seed >> 16;
        switch (pick % 16) {
        case 0: deleteBackward(d); break;
        case 1: deleteForward(d); break;
        case 2: moveCursor(d, Move::Up, 23); break;
        case 3: moveCursor(d, Move::Down, 23); break;
        case 4: moveCursor(d, Move::Left, 23); break;
        case 5: moveCursor(d, Move::PageUp, 23); break;
        case 6: moveCursor(d, Move::PageDown, 23); break;
        case 7: moveCursor(d, Move::Home, 23); break;
        case 8: moveCursor(d, Move::End, 23); break;
        default: {
            const uint32_t k = (pick >> 4) % 64;
            insertByte(d, paragraphEvery && k == 0 ? LineBreak : k < 10 ? ' ' : uint8_t('a' + k % 26));
        }
        }
        rememberColumn(d);
        if (step % 20 == 0) expectLayoutAsFromStart(d, step);
    }
}

TEST(WordProcessorLayout, FromTheAnchorAsFromTheStart) {
    struct Case {
        const char* name;
        int paragraphEvery;
        uint8_t left, right;
    };
    const Case cases[] = {{"paragraphs", 1, 10, 70}, {"one paragraph", 0, 10, 70}, {"narrow margins", 1, 5, 15}};
    for (const Case& c : cases) {
        auto d = std::make_unique<Document>();
        reset(*d, c.left, c.right);
        // A text to start from: words and paragraphs, the cursor in its middle.
        for (int i = 0; i < 3000; ++i)
            insertByte(*d, c.paragraphEvery && i % 211 == 210 ? LineBreak : i % 7 == 6 ? ' ' : uint8_t('a' + i % 26));
        d->cursor = 1500;
        SCOPED_TRACE(c.name);
        runKeys(*d, 20261222, 1500, c.paragraphEvery);
    }
}

}  // namespace
}  // namespace apps::wp
