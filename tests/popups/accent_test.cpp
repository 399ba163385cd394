// Accent cycling in a program of the virtual PC that owns kelva's data
// area: the cell before the cursor as the screen holds it, and the key
// feeder's request that comes of it.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "popups/accents.h"
#include "resident/data_area.h"
#include "resident/startup.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"

namespace lexavo::popups {
namespace {

using lexavo::testing::VirtualPc;

// The cycles as the design lists them, bytes in code page 437 order.
const std::vector<std::vector<uint8_t>> Cycles = {
    {97, 160, 133, 132, 131, 145, 134}, {101, 130, 138, 137, 136}, {105, 161, 141, 139, 140},
    {111, 162, 149, 148, 147},          {117, 163, 151, 129, 150}, {99, 135},
    {110, 164},                         {115, 225},                {67, 128},
    {69, 144},                          {78, 165},                 {33, 173},
    {63, 168},
};

TEST(AccentTable, EveryByteStandsInOneClosedCycle) {
    std::set<uint8_t> shown, typed;
    for (const AccentPair& pair : accentTable) {
        EXPECT_TRUE(shown.insert(pair.shown).second) << "byte " << int(pair.shown) << " has two entries";
        typed.insert(pair.typed);
    }
    EXPECT_EQ(shown, typed) << "a byte is typed that has no entry of its own, so its cycle is open";
    size_t bytes = 0;
    for (const auto& cycle : Cycles) {
        bytes += cycle.size();
        for (size_t i = 0; i < cycle.size(); ++i)
            EXPECT_EQ(nextAccent(cycle[i]), cycle[(i + 1) % cycle.size()]) << "after byte " << int(cycle[i]);
    }
    EXPECT_EQ(bytes, AccentPairCount);
    for (const int none : std::initializer_list<int>{'A', 'I', 'O', 'U', 'B', 'z', '0', '9', ' ', 146, 142, 143, 153, 0, 255})
        EXPECT_EQ(nextAccent(uint8_t(none)), 0) << "byte " << none;
}

struct AccentPc : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};

    // Runs cycleAccent with the cursor at (row, column) over a screen on
    // which cells holds (row, column, byte) triples; returns the key feed
    // afterwards. The feed starts as a half-worked translation request, so
    // a press that sends nothing shows by leaving it alone.
    resident::KeyFeed press(uint16_t row, uint16_t column, const std::vector<std::array<uint16_t, 3>>& cells,
                            uint8_t videoMode = 3) {
        resident::KeyFeed result{};
        pc.program("probe", "probe.com", [&](textmode::Cpu& cpu) {
            resident::KelvaData& data = resident::dataArea(cpu);
            resident::initializeDataArea(data);
            data.keyFeed.text[0] = 'c';
            data.keyFeed.text[1] = 'a';
            data.keyFeed.text[2] = 's';
            data.keyFeed.text[3] = 'a';
            data.keyFeed.typeCount = 4;
            data.keyFeed.typeIndex = 2;
            data.keyFeed.deleteCount = 3;
            pc.memory().writeByte(pc::FarPtr(0x40, 0x49), videoMode);
            const uint16_t segment = videoMode == 7 ? 0xB000 : 0xB800;
            for (const auto& [r, c, byte] : cells)
                pc.memory().writeByte(pc::FarPtr(segment, uint16_t(160 * r + 2 * c)), uint8_t(byte));
            textmode::setCursor(cpu, uint8_t(row), uint8_t(column));
            cycleAccent(cpu, data.keyFeed);
            result = data.keyFeed;
        });
        const pc::ProcessResult run = pc.run("c:\\probe.com");
        EXPECT_EQ(run.loadError, pc::DosError::None);
        return result;
    }
};

// Whether the feed holds exactly one Backspace and then the byte typed.
void expectBackspaceThen(const resident::KeyFeed& feed, uint8_t typed) {
    EXPECT_EQ(feed.backspaceCount, 1);
    EXPECT_EQ(feed.deleteCount, 0);
    EXPECT_EQ(feed.erasing, 1);
    EXPECT_EQ(feed.typeIndex, 0);
    EXPECT_EQ(feed.typeCount, 1);
    EXPECT_EQ(feed.text[0], typed);
    EXPECT_EQ(feed.text[1], 0);
}

void expectUntouched(const resident::KeyFeed& feed) {
    EXPECT_EQ(feed.backspaceCount, 0);
    EXPECT_EQ(feed.erasing, 0);
    EXPECT_EQ(feed.typeCount, 4);
    EXPECT_EQ(feed.typeIndex, 2);
    EXPECT_EQ(feed.deleteCount, 3);
}

TEST_F(AccentPc, TheCellBeforeTheCursorDecides) {
    struct Case {
        const char* what;
        uint16_t row, column;
        std::vector<std::array<uint16_t, 3>> cells;
        uint8_t typed;   // 0: nothing is sent
        uint8_t videoMode = 3;
    };
    const Case cases[] = {
        {"a plain a", 3, 12, {{3, 11, 'a'}}, 160},
        {"the last form of a's cycle", 3, 12, {{3, 11, 134}}, 'a'},
        {"E", 7, 1, {{7, 0, 'E'}}, 144},
        {"É", 7, 1, {{7, 0, 144}}, 'E'},
        {"the cell under the cursor is not the one read", 3, 12, {{3, 11, 'x'}, {3, 12, 'a'}}, 0},
        {"a digit", 3, 12, {{3, 11, '5'}}, 0},
        {"a blank", 3, 12, {{3, 11, ' '}}, 0},
        {"a capital A", 3, 12, {{3, 11, 'A'}}, 0},
        {"column 0 takes column 79 of the row above", 5, 0, {{4, 79, 'e'}, {5, 0, 'x'}}, 130},
        {"row 24, column 79", 24, 79, {{24, 78, '?'}}, 168},
        {"the top left corner has no cell before it", 0, 0, {{0, 0, 'a'}}, 0},
        {"a cursor parked off the screen reads nothing", 80, 25, {}, 0},
        {"the monochrome screen", 2, 5, {{2, 4, 'n'}}, 164, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const resident::KeyFeed feed = press(c.row, c.column, c.cells, c.videoMode);
        if (c.typed != 0) expectBackspaceThen(feed, c.typed);
        else expectUntouched(feed);
    }
}

}  // namespace
}  // namespace lexavo::popups
