// The terminal bridge's translations: key words into the bytes a terminal
// sends, terminal colours into text-mode colours, characters a code page
// lacks into a plainer form; and its wait for a program's answer, on a
// clock of the test's own.
#include <gtest/gtest.h>

#include <deque>

#include "apps/bridge/bridge.h"

namespace apps {
namespace {

// These are the bits of the BIOS keyboard flags; 02h is the left Shift key.
constexpr uint8_t NoShift = 0, Shift = 0x02, Ctrl = 0x04, Alt = 0x08;

TEST(BridgeKeys, KeyWordsBecomeTheBytesATerminalSends) {
    struct Case {
        const char* what;
        // Scan code in the high byte, character code in the low one: 1E61h is scan code 1Eh with
        // 'a'.
        uint16_t keyWord;
        uint8_t shift;
        // The key's character in Unicode, expected back as UTF-8; 0 where the key word and shift
        // state alone must decide the bytes.
        char32_t character;
        std::string bytes;
    };
    // In the sequences with a modifier the number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl,
    // so Ctrl + Right carries 5. Alt + x has neither a low byte nor a character, so its letter has
    // to come from scan code 2Dh. The text for Alt + 3 is split in two so that the 3 is not read
    // as part of the hex escape.
    const Case cases[] = {
        {"a letter", 0x1E61, NoShift, U'a', "a"},
        {"a capital", 0x1E41, Shift, U'A', "A"},
        {"ç from code page 860 (87h)", 0x0087, NoShift, U'ç', "\xC3\xA7"},
        {"ã typed by the key feeder with no scan code", 0x0084, NoShift, U'ã', "\xC3\xA3"},
        {"Enter", 0x1C0D, NoShift, 0, "\r"},
        {"keypad Enter", 0xE00D, NoShift, 0, "\r"},
        {"Backspace", 0x0E08, NoShift, 0, "\x7F"},
        {"Tab", 0x0F09, NoShift, 0, "\t"},
        {"Shift + Tab", 0x0F00, Shift, 0, "\x1B[Z"},
        {"Esc", 0x011B, NoShift, 0, "\x1B"},
        {"Delete", 0x5300, NoShift, 0, "\x1B[3~"},
        {"grey Delete", 0x53E0, NoShift, 0, "\x1B[3~"},
        {"Up", 0x4800, NoShift, 0, "\x1B[A"},
        {"Down", 0x5000, NoShift, 0, "\x1B[B"},
        {"Right", 0x4D00, NoShift, 0, "\x1B[C"},
        {"Left", 0x4B00, NoShift, 0, "\x1B[D"},
        {"Home", 0x4700, NoShift, 0, "\x1B[H"},
        {"End", 0x4F00, NoShift, 0, "\x1B[F"},
        {"PgUp", 0x4900, NoShift, 0, "\x1B[5~"},
        {"PgDn", 0x5100, NoShift, 0, "\x1B[6~"},
        {"Insert", 0x5200, NoShift, 0, "\x1B[2~"},
        {"Ctrl + Right", 0x7400, Ctrl, 0, "\x1B[1;5C"},
        {"Ctrl + Home", 0x7700, Ctrl, 0, "\x1B[1;5H"},
        {"Shift + Up", 0x4800, Shift, 0, "\x1B[1;2A"},
        {"Alt + Left", 0x9B00, Alt, 0, "\x1B[1;3D"},
        {"F1", 0x3B00, NoShift, 0, "\x1BOP"},
        {"F5", 0x3F00, NoShift, 0, "\x1B[15~"},
        {"F10", 0x4400, NoShift, 0, "\x1B[21~"},
        {"F11", 0x8500, NoShift, 0, "\x1B[23~"},
        {"F12", 0x8600, NoShift, 0, "\x1B[24~"},
        {"Shift + F3", 0x5600, Shift, 0, "\x1B[1;2R"},
        {"Ctrl + O", 0x180F, Ctrl, 0, "\x0F"},
        {"Ctrl + X", 0x2D18, Ctrl, 0, "\x18"},
        {"Ctrl + [", 0x1A1B, Ctrl, 0, "\x1B"},
        {"Alt + x", 0x2D00, Alt, 0, "\x1Bx"},
        {"Alt + 3", 0x7A00, Alt, 0, "\x1B" "3"},
        {"a key with no terminal bytes (Alt + keypad 5)", 0x9C00, Alt, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(terminalBytesForKey(c.keyWord, c.shift, c.character), c.bytes) << c.what;
}

TEST(BridgeColours, TerminalColoursTakeTheNearestTextModeColour) {
    struct Case {
        // A palette index, or -1 when the red, green and blue values count instead. Rows with an
        // index leave those at 0, and index 231 must still give white.
        int index;
        uint8_t red, green, blue;
        uint8_t colour;
    };
    // Terminals keep red in bit 0 and blue in bit 2, text mode the reverse, so 1 becomes 4, 3
    // becomes 6 and 9 becomes 12. Index 196 is (255, 0, 0): its squared distance to dark red (170,
    // 0, 0) is 7225, to light red (255, 85, 85) 14450.
    const Case cases[] = {
        {0, 0, 0, 0, 0},   {1, 0, 0, 0, 4},   {2, 0, 0, 0, 2},    {3, 0, 0, 0, 6},  {4, 0, 0, 0, 1},
        {7, 0, 0, 0, 7},   {9, 0, 0, 0, 12},  {12, 0, 0, 0, 9},   {15, 0, 0, 0, 15},
        {196, 0, 0, 0, 4},   // the cube's pure red: nearer the dark red than the light
        {231, 0, 0, 0, 15},  // the cube's white
        {232, 0, 0, 0, 0},   // the darkest grey
        {-1, 250, 250, 250, 15}, {-1, 0, 0, 160, 1}, {-1, 170, 85, 0, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attributeColour(c.index, c.red, c.green, c.blue), c.colour) << "index " << c.index;
}

TEST(BridgeCharacters, WhatAPageLacksTakesAPlainerForm) {
    struct Case {
        // A plain value of 0 means that no plainer form exists.
        char32_t character, plain;
    };
    // Each replacement is a single character, even for the ellipsis, so the text keeps its
    // columns.
    const Case cases[] = {
        {U'ł', U'l'}, {U'Ő', U'O'}, {U'ş', U's'}, {U'ý', U'y'}, {U'Ø', U'O'}, {U'—', U'-'},
        {U'“', U'"'}, {U'’', U'\''}, {U'…', U'.'}, {0x00A0, U' '}, {U'€', 0}, {U'中', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(plainerForm(c.character), c.plain) << uint32_t(c.character);
}

TEST(BridgeCharacters, ACombiningAccentJoinsItsLetter) {
    struct Case {
        char32_t letter, accent, joined;
    };
    const Case cases[] = {
        {U'e', 0x0301, U'é'}, {U'a', 0x0303, U'ã'}, {U'C', 0x0327, U'Ç'}, {U'o', 0x0302, U'ô'},
        {U'u', 0x0308, U'ü'}, {U'A', 0x0300, U'À'}, {U'x', 0x0301, 0},    {U'é', 0x0301, 0},
        {U'e', 0x0332, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withAccent(c.letter, c.accent), c.joined) << uint32_t(c.letter) << "+" << uint32_t(c.accent);
}

TEST(BridgeCharacters, AReadThatCutsACharacterKeepsItsStartBack) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t kept;
    };
    const Case cases[] = {
        {"plain text", "casa", 0},
        {"a whole ã", "irm\xC3\xA3", 0},
        {"ã cut after its lead byte", "irm\xC3", 1},
        {"€ cut after one byte", "\xE2", 1},
        {"€ cut after two", "\xE2\x82", 2},
        {"a whole €", "\xE2\x82\xAC", 0},
        {"an emoji cut after three", "\xF0\x9F\x98", 3},
        {"a stray continuation byte is not held", "a\x82", 0},
        {"a byte that begins no sequence", "a\xFF", 0},
        {"an escape sequence is not UTF-8's business", "\x1B[", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(unfinishedUtf8Tail(c.bytes), c.kept) << c.what;
}

// A clock that moves only when the bridge waits on it, and a terminal whose
// output arrives at the given times (ms after the keys went).
class ScriptedTerminal : public BridgeClock {
public:
    explicit ScriptedTerminal(std::deque<int> arrivals) : arrivals_(std::move(arrivals)) {}
    Milliseconds now() override { return now_; }
    bool waitFor(int, short, Milliseconds timeout) override {
        if (!arrivals_.empty() && Milliseconds(arrivals_.front()) <= now_ + timeout) {
            now_ = std::max(now_, Milliseconds(arrivals_.front()));
            return true;
        }
        now_ += timeout;
        return false;
    }
    // Reads all that has arrived by now.
    void read() {
        while (!arrivals_.empty() && Milliseconds(arrivals_.front()) <= now_) arrivals_.pop_front(), ++reads_;
    }
    int reads() const { return reads_; }

private:
    std::deque<int> arrivals_;
    Milliseconds now_{0};
    int reads_ = 0;
};

TEST(BridgeAnswer, WaitsForTheAnswerToBeginAndPauseWithinItsBounds) {
    struct Case {
        const char* what;
        std::deque<int> arrivals;
        int endsAt;    // ms after the keys went
        int reads;     // of the arrivals, those read
    };
    std::deque<int> steady;
    for (int at = 2; at < 400; at += 3) steady.push_back(at);
    const Case cases[] = {
        {"no answer: 50 ms", {}, 50, 0},
        {"an answer in two parts, then a pause of 5 ms", {10, 12}, 17, 2},
        {"a part after a pause of 5 ms is the next answer's", {10, 16}, 15, 1},
        {"an answer that begins after 50 ms is not waited for", {60}, 50, 0},
        {"output that never pauses: 150 ms in all", steady, 150, 50},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal(c.arrivals);
        EXPECT_TRUE(awaitAnswer(terminal, 3, [&] { terminal.read(); return true; })) << c.what;
        EXPECT_EQ(terminal.now(), BridgeClock::Milliseconds(c.endsAt)) << c.what;
        EXPECT_EQ(terminal.reads(), c.reads) << c.what;
    }
}

TEST(BridgeAnswer, ATerminalThatClosesEndsTheWait) {
    ScriptedTerminal terminal({10});
    EXPECT_FALSE(awaitAnswer(terminal, 3, [] { return false; }));
    EXPECT_EQ(terminal.now(), BridgeClock::Milliseconds(10));
}

}  // namespace
}  // namespace apps
