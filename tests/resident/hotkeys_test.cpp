// Hotkey matching as a transition table: the request state and the settings
// before, the shift flags and the scan code of one event, and what the
// matcher returns and leaves in the requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resident/hotkeys.h"
#include "resident/startup.h"

namespace lexavo::resident {
namespace {

constexpr uint8_t Ctrl = installer::Control, LShift = installer::LeftShift, RShift = installer::RightShift,
                  AltKey = installer::Alt;
constexpr uint16_t KeyE = 18, KeyC = 46, KeyX = 45, Space = 57;
constexpr uint16_t Release = 0x80;

struct Requests {
    uint16_t pending, inPopup, remove;
    uint8_t setup, accent, spell;
    friend bool operator==(const Requests&, const Requests&) = default;
};

std::string describe(const Requests& r) {
    return "pending " + std::to_string(r.pending) + " inPopup " + std::to_string(r.inPopup) + " remove " +
           std::to_string(r.remove) + " setup " + std::to_string(r.setup) + " accent " + std::to_string(r.accent) +
           " spell " + std::to_string(r.spell);
}

enum class Mode { Translation, Spell, Document, Off };

struct Case {
    const char* what;
    Mode mode;
    Requests before;
    uint8_t shiftFlags;
    uint16_t scan;
    uint16_t result;
    Requests after;
};

constexpr Requests Idle{0, 0, 0, 0, 0, 0};
constexpr Requests Waiting{1, 0, 0, 0, 0, 0};
constexpr Requests InPopup{0, 1, 0, 0, 0, 0};

const Case Cases[] = {
    // The default hotkeys: Ctrl + Left Shift, Alt + Right Shift, Ctrl + Alt + E, Alt + C.
    {"shift-only translation on the timer's test", Mode::Translation, Idle, Ctrl | LShift, 0, 1, Waiting},
    {"shift-only translation on any key event while held", Mode::Translation, Idle, Ctrl | LShift, KeyX, 1, Waiting},
    {"the translation keys with a lock on", Mode::Translation, Idle, Ctrl | LShift | 0x40, 0, 1, Waiting},
    {"Ctrl alone is no hotkey", Mode::Translation, Idle, Ctrl, 0, 0, Idle},
    {"Ctrl with the right Shift is no translation", Mode::Translation, Idle, Ctrl | RShift, 0, 0, Idle},
    {"translation off: the keys are no hotkey", Mode::Spell, Idle, Ctrl | LShift, KeyX, 0, Idle},
    {"document translation alone keeps the hotkey", Mode::Document, Idle, Ctrl | LShift, 0, 1, Waiting},
    {"setup", Mode::Translation, Idle, AltKey | RShift, 0, 1, {1, 0, 0, 1, 0, 0}},
    {"remove", Mode::Translation, Idle, Ctrl | AltKey, KeyE, 1, {1, 0, 1, 0, 0, 0}},
    {"Ctrl + Alt + C is the accent", Mode::Translation, Idle, Ctrl | AltKey, KeyC, 1, {1, 0, 0, 0, 1, 0}},
    {"accent", Mode::Translation, Idle, AltKey, KeyC, 1, {1, 0, 0, 0, 1, 0}},
    {"Alt + C's release is no hotkey", Mode::Translation, Idle, AltKey, KeyC | Release, 0, Idle},
    {"C without Alt", Mode::Translation, Idle, 0, KeyC, 0, Idle},
    {"a letter hotkey never matches the timer's test", Mode::Translation, Idle, AltKey, 0, 0, Idle},
    {"Ctrl + Alt + Right Shift: the first test that holds is setup", Mode::Translation, Idle,
     Ctrl | AltKey | RShift, 0, 1, {1, 0, 0, 1, 0, 0}},
    {"translation before the others", Mode::Translation, Idle, Ctrl | LShift | AltKey | RShift, KeyC, 1, Waiting},
    // The spell-check key.
    {"space with spell checking: a request, the space goes on", Mode::Spell, Idle, 0, Space, 0,
     {1, 0, 0, 0, 0, 1}},
    {"space without spell checking", Mode::Translation, Idle, 0, Space, 0, Idle},
    {"translation wins over the spell check", Mode::Document, Idle, Ctrl | LShift, Space, 1, Waiting},
    {"space release is no spell check", Mode::Spell, Idle, 0, Space | Release, 0, Idle},
    // While a request waits every key event is kept back.
    {"any key while a request waits", Mode::Translation, Waiting, 0, KeyX, 1, Waiting},
    {"a release while a request waits", Mode::Translation, Waiting, 0, KeyX | Release, 1, Waiting},
    {"the space while a spell check waits goes on", Mode::Spell, {1, 0, 0, 0, 0, 1}, 0, Space, 0,
     {1, 0, 0, 0, 0, 1}},
    {"a second hotkey while one waits adds its flag", Mode::Translation, Waiting, AltKey, KeyC, 1,
     {1, 0, 0, 0, 1, 0}},
    // Inside a pop-up nothing is raised and no flag set; every key goes on.
    {"translation hotkey inside a pop-up", Mode::Translation, InPopup, Ctrl | LShift, 0, 0, InPopup},
    {"accent hotkey inside a pop-up sets no flag", Mode::Translation, InPopup, AltKey, KeyC, 0, InPopup},
    {"remove hotkey inside a pop-up sets no flag", Mode::Translation, InPopup, Ctrl | AltKey, KeyE, 0, InPopup},
    {"setup hotkey inside a pop-up sets no flag", Mode::Translation, InPopup, AltKey | RShift, 0, 0, InPopup},
    {"space inside a pop-up sets no spell check", Mode::Spell, InPopup, 0, Space, 0, InPopup},
    {"an ordinary key inside a pop-up", Mode::Translation, InPopup, 0, KeyX, 0, InPopup},
    {"a match inside a pop-up clears a stray request", Mode::Translation, {1, 1, 0, 0, 0, 0}, AltKey, KeyC, 0,
     InPopup},
};

// What the key feeder is doing when the key arrives.
enum Feeding : uint8_t { Quiet, Erasing, Typing };

KelvaData defaultData(Mode mode) {
    static KelvaData data;
    initializeDataArea(data);
    data.hotkeys.wordTranslationHotkey = {6, 0};
    data.hotkeys.setupHotkey = {9, 0};
    data.hotkeys.removeHotkey = {12, KeyE};
    data.hotkeys.accentHotkey = {8, KeyC};
    data.hotkeys.spellCheckKey = Space;
    Settings& s = data.settings;
    switch (mode) {
    case Mode::Translation: break;
    case Mode::Spell: s.wordTranslation = 0; s.spellChecking = 1; s.spellBeep = 1; break;
    case Mode::Document: s.wordTranslation = 0; s.documentTranslation = 1; s.spellChecking = 1; break;
    case Mode::Off: s.wordTranslation = 0; break;
    }
    return data;
}

Requests requestsOf(const KelvaData& data) {
    const PopupRequests& r = data.requests;
    return {r.popupPending, r.inPopup, r.removeRequested, r.setupRequested, r.accentRequested,
            r.spellCheckRequested};
}

TEST(MatchHotkeys, Table) {
    for (const Case& c : Cases) {
        KelvaData data = defaultData(c.mode);
        PopupRequests& r = data.requests;
        r.popupPending = c.before.pending;
        r.inPopup = c.before.inPopup;
        r.removeRequested = c.before.remove;
        r.setupRequested = c.before.setup;
        r.accentRequested = c.before.accent;
        r.spellCheckRequested = c.before.spell;
        const uint16_t result = matchHotkeys(data, c.shiftFlags, c.scan);
        EXPECT_EQ(result != 0, c.result != 0) << c.what;
        EXPECT_EQ(requestsOf(data), c.after) << c.what << ": " << describe(requestsOf(data));
    }
}

// What each key event answers: a hotkey's key is absorbed, a key typed while
// a request waits, or while the key feeder erases the word or types its
// replacement, is held to be handed on later, and while held keys wait to
// be handed on every later key joins them, the spell-check space too, which
// then raises no request (the text left of the cursor is not yet all there).
TEST(MatchHotkeys, HeldKeysAndTheHotkeysOwnKeys) {
    const struct {
        const char* what;
        Mode mode;
        Requests before;
        uint16_t heldCount;
        Feeding feeding;
        uint8_t shiftFlags;
        uint16_t scan;
        uint16_t result;
        Requests after;
    } cases[] = {
        {"a hotkey is absorbed", Mode::Translation, Idle, 0, Quiet, AltKey, KeyC, KeyAbsorbed, {1, 0, 0, 0, 1, 0}},
        {"a hotkey again while it waits is absorbed", Mode::Translation, {1, 0, 0, 0, 1, 0}, 2, Quiet, AltKey, KeyC,
         KeyAbsorbed, {1, 0, 0, 0, 1, 0}},
        {"a letter while a request waits is held", Mode::Translation, Waiting, 0, Quiet, 0, KeyX, KeyHeld, Waiting},
        {"a release while a request waits is held", Mode::Translation, Waiting, 0, Quiet, 0, KeyX | Release, KeyHeld,
         Waiting},
        {"a letter behind held keys is held", Mode::Translation, Idle, 3, Quiet, 0, KeyX, KeyHeld, Idle},
        {"the space behind held keys is held and checks nothing", Mode::Spell, Idle, 3, Quiet, 0, Space, KeyHeld, Idle},
        {"the space with nothing held asks for a check and goes on", Mode::Spell, Idle, 0, Quiet, 0, Space, KeyPasses,
         {1, 0, 0, 0, 0, 1}},
        {"a letter with nothing held and nothing waiting goes on", Mode::Translation, Idle, 0, Quiet, 0, KeyX, KeyPasses,
         Idle},
        {"a letter while the feeder erases the word is held", Mode::Translation, Idle, 0, Erasing, 0, KeyX, KeyHeld,
         Idle},
        {"a letter while the feeder types the translation is held", Mode::Translation, Idle, 0, Typing, 0, KeyX,
         KeyHeld, Idle},
        {"the space while the feeder types is held and checks nothing", Mode::Spell, Idle, 0, Typing, 0, Space,
         KeyHeld, Idle},
        {"a hotkey while the feeder types is still a hotkey", Mode::Translation, Idle, 0, Typing, AltKey, KeyC,
         KeyAbsorbed, {1, 0, 0, 0, 1, 0}},
        {"inside a pop-up keys go on to it, held keys or not", Mode::Translation, InPopup, 3, Quiet, 0, KeyX, KeyPasses,
         InPopup},
    };
    for (const auto& c : cases) {
        KelvaData data = defaultData(c.mode);
        PopupRequests& r = data.requests;
        r.popupPending = c.before.pending;
        r.inPopup = c.before.inPopup;
        r.accentRequested = c.before.accent;
        data.heldKeys.count = c.heldCount;
        data.keyFeed.erasing = c.feeding == Erasing;
        data.keyFeed.deleteCount = c.feeding == Erasing ? 4 : 0;
        data.keyFeed.typeCount = c.feeding == Typing ? 5 : 0;
        EXPECT_EQ(matchHotkeys(data, c.shiftFlags, c.scan), c.result) << c.what;
        EXPECT_EQ(requestsOf(data), c.after) << c.what << ": " << describe(requestsOf(data));
    }
}

// A hotkey file may hold masks the installer never writes; a mask bit that
// the shift-flag byte cannot hold never matches, rather than matching every
// key.
TEST(MatchHotkeys, MaskBitsAboveTheFlagByteNeverMatch) {
    KelvaData data = defaultData(Mode::Translation);
    data.hotkeys.wordTranslationHotkey = {0x0106, 0};
    EXPECT_EQ(matchHotkeys(data, 0xF7, 0), 0);
    EXPECT_EQ(data.requests.popupPending, 0);
}

}  // namespace
}  // namespace lexavo::resident
