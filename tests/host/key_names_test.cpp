// Key names, chords and the strokes that type a character.
#include <gtest/gtest.h>

#include "host/key_names.h"
#include "tests/host/key_strokes.h"

namespace host {
namespace {

// Each stroke ends in a space, the last one too, so the expected strings need theirs.
std::string describe(const std::vector<KeyAction>& actions) { return describeStrokes(actions); }

TEST(KeyNames, ChordsPressInOrderAndReleaseInReverse) {
    // Lower-case names must parse as well, and a grey key carries its E0 prefix on press and
    // release alike.
    struct Case {
        const char* chord;
        const char* strokes;
    } cases[] = {
        {"F1", "+3B -3B "},
        {"Alt+C", "+38 +2E -2E -38 "},
        {"Ctrl+LShift", "+1D +2A -2A -1D "},
        {"alt+rshift", "+38 +36 -36 -38 "},
        {"RCtrl+Del", "+E0:1D +E0:53 -E0:53 -E0:1D "},
        {"Ctrl+Alt+E", "+1D +38 +12 -12 -38 -1D "},
        {"PgDn", "+E0:51 -E0:51 "},
    };
    for (const Case& c : cases) {
        const auto keys = parseChord(c.chord);
        // Ends the test on a refused chord, as the next line dereferences keys.
        ASSERT_TRUE(keys) << c.chord;
        EXPECT_EQ(describe(chordActions(*keys)), c.strokes) << c.chord;
    }
}

TEST(KeyNames, UnknownNamesAndEmptyPartsAreRefused) {
    // Ctrl++Foo has both an empty part and an unknown name.
    for (const char* chord : {"", "Ctrl+", "Hyper", "Ctrl++Foo", "F13"}) EXPECT_FALSE(parseChord(chord)) << chord;
}

TEST(KeyNames, CharactersOffTheUsLayoutAreTypedWithAltAndTheKeypad) {
    // 135 (ç in code page 860): Alt held over keypad 1, 3, 5.
    EXPECT_EQ(describe(characterActions(135)), "+38 +4F -4F +51 -51 +4C -4C -38 ");
    // Shift, 2A as for LShift above, must enclose the letter's own 1E.
    EXPECT_EQ(describe(characterActions('A')), "+2A +1E -1E -2A ");
    EXPECT_EQ(describe(characterActions('a')), "+1E -1E ");
}

}  // namespace
}  // namespace host
