// What terminals send, as key strokes for the virtual PC: the kitty
// protocol's press and release events and the legacy bytes.
#include <gtest/gtest.h>

#include "host/terminal_keys.h"
#include "tests/host/key_strokes.h"

namespace host {
namespace {

// Bytes go through a TerminalKeyDecoder, and its actions are compared as stroke text, so order,
// edges and grey-key prefixes are checked at once. Held chords are appended as "hold" entries,
// while mouse reports do not show here and are checked by themselves. A decoder keeps unfinished
// sequences between reads, and QuitChord works on the decoded actions afterwards, removing its own
// keys before they reach the PC.
std::string describe(const TerminalInput& input) {
    std::string text = describeStrokes(input.actions);
    for (const ScanKey& key : input.heldChord) text += "hold" + describeKey(key) + " ";
    return text;
}

struct Case {
    const char* name;
    const char* bytes;
    const char* strokes;
};

TEST(TerminalKeys, KittyEventsGiveEachKeyItsPressAndRelease) {
    const ScreenCharset charset(860);
    // The number after the semicolon is one more than the modifier bits: 5 is 1 + 4 for ctrl, 6
    // adds shift, and 66 is 1 + 64 + 1 for caps lock with shift. A ":3" marks a release.
    // Characters without a key are typed as Alt and keypad digits: ç is 135 in code page 860, so
    // 4F, 51, 4C. The whole number is typed on the press, so the release adds nothing.
    const Case cases[] = {
        {"left ctrl then left shift, released", "\x1b[57442;5u\x1b[57441;6u\x1b[57441;5:3u\x1b[57442;1:3u",
         "+1D +2A -2A -1D "},
        {"alt and right shift", "\x1b[57443;3u\x1b[57447;4u\x1b[57447;1:3u\x1b[57443;1:3u", "+38 +36 -36 -38 "},
        {"right ctrl and right alt", "\x1b[57448;5u\x1b[57449;7u", "+E0:1D +E0:38 "},
        {"a letter", "\x1b[99u\x1b[99;1:3u", "+2E -2E "},
        {"enter, backspace, escape", "\x1b[13u\x1b[127u\x1b[27u", "+1C +0E +01 "},
        {"arrows with events", "\x1b[1;1:1D\x1b[1;1:3D\x1b[C", "+E0:4B -E0:4B +E0:4D "},
        {"F2 and delete", "\x1b[Q\x1b[3~\x1b[3;1:3~", "+3C +E0:53 -E0:53 "},
        {"a national character types on its press", "\x1b[231u\x1b[231;1:3u", "+38 +4F -4F +51 -51 +4C -4C -38 "},
        {"with shift it is the capital (128)", "\x1b[231;2u", "+38 +4F -4F +50 -50 +48 -48 -38 "},
        {"shift under caps lock is small again", "\x1b[231;66u", "+38 +4F -4F +51 -51 +4C -4C -38 "},
        {"replies to queries are not keys", "\x1b[?11u\x1b[?62;22c", ""},
    };
    for (const Case& c : cases) {
        // A fresh decoder for each case, since some cases end with keys still down.
        TerminalKeyDecoder decoder(charset);
        decoder.setKittyActive(true);
        EXPECT_EQ(describe(decoder.decode(c.bytes, true)), c.strokes) << c.name;
    }
}

TEST(TerminalKeys, LegacyBytesAndTheirHotkeySubstitutes) {
    const ScreenCharset charset(860);
    // Legacy bytes carry no releases, so each key is pressed and released at once, with any
    // modifier wrapped around it. The literals "\x1b" "c" are split because a hexadecimal escape
    // would otherwise take the c as another digit.
    const Case cases[] = {
        {"plain letters", "ab", "+1E -1E +30 -30 "},
        {"capital with shift", "A", "+2A +1E -1E -2A "},
        {"enter and backspace", "\r\x7f", "+1C -1C +0E -0E "},
        {"ctrl+letter", "\x05", "+1D +12 -12 -1D "},
        {"ctrl+] and the other control keys off the letters", "\x1d\x1c\x1e\x1f",
         "+1D +1B -1B -1D +1D +2B -2B -1D +1D +07 -07 -1D +1D +0C -0C -1D "},
        {"UTF-8 accented letter", "\xc3\xa3", "+38 +4F -4F +51 -51 +50 -50 -38 "},  // ã is 132 in 860
        {"arrow", "\x1b[A", "+E0:48 -E0:48 "},
        {"F11 holds the translation hotkey", "\x1b[23~", "hold1D hold2A "},
        {"F12 holds the setup hotkey", "\x1b[24~", "hold38 hold36 "},
        {"Esc before a letter is Alt", "\x1b" "c", "+38 +2E -2E -38 "},
        {"Esc before ctrl+e is ctrl+alt+e", "\x1b\x05", "+38 +1D +12 -12 -1D -38 "},
        {"a lone Esc", "\x1b", "+01 -01 "},
        {"Esc before a digit is Alt", "\x1b" "5", "+38 +06 -06 -38 "},
        {"Esc before a capital is Esc, then the capital", "\x1b" "A", "+01 -01 +2A +1E -1E -2A "},
        {"Esc before punctuation is Esc, then it", "\x1b:", "+01 -01 +2A +27 -27 -2A "},
        {"Esc before Enter is Esc, then Enter", "\x1b\r", "+01 -01 +1C -1C "},
    };
    for (const Case& c : cases) {
        TerminalKeyDecoder decoder(charset);
        // The true says that no more bytes follow, so a lone Esc is decoded as the key and not
        // kept as the start of a sequence.
        EXPECT_EQ(describe(decoder.decode(c.bytes, true)), c.strokes) << c.name;
    }
}

// Each case is a series of reads; what the PC gets of each, and whether the
// chord switched it off.
TEST(TerminalKeys, CtrlBracketThenQLeavesAndOtherKeysGoThrough) {
    const ScreenCharset charset(437);
    struct ChordCase {
        const char* name;
        bool kitty;
        std::vector<const char*> reads;
        const char* strokes;  // all that reached the PC
        bool quits;
    };
    // The ] typed with ctrl is withheld from the PC, and it is not given back when another key
    // follows. The ctrl strokes still go through, and so does the shift of a capital Q. In the
    // kitty case ctrl is already up when q comes, and the chord still counts.
    const ChordCase cases[] = {
        {"legacy ctrl+] then q", false, {"\x1d", "q"}, "+1D -1D ", true},
        {"legacy ctrl+] q in one read", false, {"\x1dq"}, "+1D -1D ", true},
        {"legacy ctrl+] then another key", false, {"\x1d", "x"}, "+1D -1D +2D -2D ", false},
        {"legacy q alone", false, {"q"}, "+10 -10 ", false},
        {"legacy ctrl+] then shift+q", false, {"\x1d", "Q"}, "+1D -1D +2A -2A ", true},
        {"legacy x then q", false, {"x", "q"}, "+2D -2D +10 -10 ", false},
        {"kitty ctrl down, ] , ctrl up, q", true,
         {"\x1b[57442;5u", "\x1b[93;5u", "\x1b[93;5:3u", "\x1b[57442;1:3u", "\x1b[113u", "\x1b[113;1:3u"},
         "+1D -1D ", true},
        {"kitty ] without ctrl", true, {"\x1b[93u", "\x1b[93;1:3u", "\x1b[113u"}, "+1B -1B +10 ", false},
    };
    for (const ChordCase& c : cases) {
        TerminalKeyDecoder decoder(charset);
        decoder.setKittyActive(c.kitty);
        // One chord serves all reads of a case, because ctrl+] and q may arrive in different
        // reads.
        QuitChord chord;
        std::vector<KeyAction> reached;
        bool quit = false;
        for (const char* read : c.reads) {
            TerminalInput input = decoder.decode(read, true);
            // take stands before the || so that it runs on every read, even after the chord has
            // quit. It removes strokes from input.actions in place; with the operands swapped, the
            // q release in the last kitty read would be skipped and reach the PC as "-10".
            quit = chord.take(input.actions) || quit;
            reached.insert(reached.end(), input.actions.begin(), input.actions.end());
        }
        EXPECT_EQ(describeStrokes(reached), c.strokes) << c.name;
        EXPECT_EQ(quit, c.quits) << c.name;
    }
}

TEST(TerminalKeys, SequencesSplitAcrossReadsWaitForTheirRest) {
    const ScreenCharset charset(860);
    TerminalKeyDecoder decoder(charset);
    decoder.setKittyActive(true);
    // The cut falls inside the number 57442. With false the decoder keeps the partial sequence and
    // reports it as pending, and the rest then completes left ctrl.
    EXPECT_EQ(describe(decoder.decode("\x1b[5744", false)), "");
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(describe(decoder.decode("2;5u", false)), "+1D ");
    EXPECT_FALSE(decoder.pending());
    // The same holds for a UTF-8 character: C3h alone gives nothing, and A7h completes ç. Plain
    // UTF-8 text is accepted with the kitty protocol active too.
    EXPECT_EQ(describe(decoder.decode("\xc3", false)), "");
    EXPECT_EQ(describe(decoder.decode("\xa7", false)), "+38 +4F -4F +51 -51 +4C -4C -38 ");
}

// SGR mouse reports: no key for the PC, the report for an attached program.
TEST(TerminalKeys, MouseReportsAreNoKeys) {
    const ScreenCharset charset(437);
    struct MouseCase {
        const char* name;
        const char* bytes;
        int button;
        bool pressed;
        int modifiers, row, column;
    };
    // The report counts rows and columns from 0, the terminal from 1. In the first number 4 is
    // shift and 16 is ctrl, reported as 1 and 4: 18 is 16 + 2, the third button with ctrl, and 69
    // is 64 + 4 + 1, the wheel down with shift. Motion adds 32 and is reported as button 0, not
    // pressed, though it ends in M.
    const MouseCase cases[] = {
        {"left press at column 10, row 5", "\x1b[<0;10;5M", 1, true, 0, 4, 9},
        {"its release", "\x1b[<0;10;5m", 1, false, 0, 4, 9},
        {"right press with Ctrl", "\x1b[<18;1;1M", 3, true, 4, 0, 0},
        {"the wheel down with Shift", "\x1b[<69;80;25M", 5, true, 1, 24, 79},
        {"motion with the left button held", "\x1b[<32;3;4M", 0, false, 0, 3, 2},
    };
    for (const MouseCase& c : cases) {
        TerminalKeyDecoder decoder(charset);
        const TerminalInput input = decoder.decode(c.bytes, true);
        EXPECT_EQ(describe(input), "") << c.name;
        ASSERT_EQ(input.mouse.size(), 1u) << c.name;
        const MouseReport& report = input.mouse[0];
        EXPECT_EQ(report.button, c.button) << c.name;
        EXPECT_EQ(report.pressed, c.pressed) << c.name;
        EXPECT_EQ(report.modifiers, c.modifiers) << c.name;
        EXPECT_EQ(report.row, c.row) << c.name;
        EXPECT_EQ(report.column, c.column) << c.name;
    }
}

}  // namespace
}  // namespace host
