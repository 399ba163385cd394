/*
 * Turns key names, chords and single characters into press and release actions, and plays one such
 * action on the emulated keyboard. Names go through a fixed table first and then through the
 * machine's own character table, while characters use the character table first and fall back to
 * Alt with keypad digits. Chords and typed characters share one ordering rule: modifiers go down
 * first and come up last.
 */
#include "host/key_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "pc/bios/bios_data.h"
#include "pc/bios/keytable.h"

namespace host {

namespace {

struct NamedKey {
    std::string_view name;
    ScanKey key;
};

// Tells apart keys that share a make code: 52h alone is keypad 0, and with this prefix it is
// Insert.
constexpr pc::KeyPrefix E0 = pc::KeyPrefix::E0;

// Set-1 make codes of the keys that have no single character on them.
constexpr std::array NamedKeys = {
    NamedKey{"esc", {0x01}},        NamedKey{"escape", {0x01}},   NamedKey{"backspace", {0x0E}},
    NamedKey{"tab", {0x0F}},        NamedKey{"enter", {0x1C}},    NamedKey{"return", {0x1C}},
    NamedKey{"ctrl", {0x1D}},       NamedKey{"lctrl", {0x1D}},    NamedKey{"rctrl", {0x1D, E0}},
    NamedKey{"shift", {0x2A}},      NamedKey{"lshift", {0x2A}},   NamedKey{"rshift", {0x36}},
    NamedKey{"alt", {0x38}},        NamedKey{"lalt", {0x38}},     NamedKey{"ralt", {0x38, E0}},
    NamedKey{"space", {0x39}},      NamedKey{"capslock", {0x3A}}, NamedKey{"numlock", {0x45}},
    NamedKey{"scrolllock", {0x46}}, NamedKey{"f1", {0x3B}},       NamedKey{"f2", {0x3C}},
    NamedKey{"f3", {0x3D}},         NamedKey{"f4", {0x3E}},       NamedKey{"f5", {0x3F}},
    NamedKey{"f6", {0x40}},         NamedKey{"f7", {0x41}},       NamedKey{"f8", {0x42}},
    NamedKey{"f9", {0x43}},         NamedKey{"f10", {0x44}},      NamedKey{"f11", {0x57}},
    NamedKey{"f12", {0x58}},        NamedKey{"home", {0x47, E0}}, NamedKey{"up", {0x48, E0}},
    NamedKey{"pgup", {0x49, E0}},   NamedKey{"pageup", {0x49, E0}}, NamedKey{"left", {0x4B, E0}},
    NamedKey{"right", {0x4D, E0}},  NamedKey{"end", {0x4F, E0}},  NamedKey{"down", {0x50, E0}},
    NamedKey{"pgdn", {0x51, E0}},   NamedKey{"pagedown", {0x51, E0}}, NamedKey{"insert", {0x52, E0}},
    NamedKey{"ins", {0x52, E0}},    NamedKey{"delete", {0x53, E0}}, NamedKey{"del", {0x53, E0}},
    NamedKey{"kpenter", {0x1C, E0}}, NamedKey{"kpslash", {0x35, E0}}, NamedKey{"kpstar", {0x37}},
    NamedKey{"kpminus", {0x4A}},    NamedKey{"kpplus", {0x4E}},   NamedKey{"kpdot", {0x53}},
    NamedKey{"kp0", {0x52}},        NamedKey{"kp1", {0x4F}},      NamedKey{"kp2", {0x50}},
    NamedKey{"kp3", {0x51}},        NamedKey{"kp4", {0x4B}},      NamedKey{"kp5", {0x4C}},
    NamedKey{"kp6", {0x4D}},        NamedKey{"kp7", {0x47}},      NamedKey{"kp8", {0x48}},
    NamedKey{"kp9", {0x49}},
};

// The keypad key of each decimal digit, for Alt+keypad entry.
constexpr std::array<uint8_t, 10> KeypadDigits = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast keeps bytes from 80h up from reaching tolower as negative values, which it does not
    // accept.
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

}  // namespace

std::optional<ScanKey> keyByName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string wanted = lower(name);
    for (const NamedKey& named : NamedKeys)
        if (named.name == wanted) return named.key;
    if (wanted.size() == 1) {
        if (const auto key = pc::keyForCharacter(uint8_t(wanted[0]))) {
            // A ScanKey has no room for a modifier, so a character that needs Shift or Ctrl is
            // refused here. Letters still work in either case because the name was lowered first:
            // "A" is looked up as "a".
            if (key->shiftFlags == 0) return ScanKey{key->makeCode};
        }
    }
    return std::nullopt;
}

std::optional<std::vector<ScanKey>> parseChord(std::string_view chord) {
    // A lone '+' names no key: the plus key is written after a modifier,
    // as in Shift++.
    if (chord == "+") return std::nullopt;
    std::vector<ScanKey> keys;
    // Each round takes one name off the front. "Ctrl+Alt+Del" gives three keys in that order, and
    // one unknown name rejects the whole chord.
    while (!chord.empty()) {
        // A '+' right after another is the plus key itself.
        size_t plus = chord.find('+', 1);
        // The search starts at index 1, so a '+' in front is read as a name and not as a
        // separator. In "Shift++" the first round finds the separator at 5 and takes "Shift"; the
        // second sees "+" alone, finds no separator and takes it as the plus key.
        const std::string_view name = chord.substr(0, plus);
        // Plus is the shifted character of the '=' key on the US layout, and keyByName refuses
        // shifted characters, so the key is looked up by its unshifted one. The chord has to name
        // Shift itself.
        const auto key = name == "+" ? keyByName("=") : keyByName(name);
        if (!key) return std::nullopt;
        keys.push_back(*key);
        if (plus == std::string_view::npos) break;
        chord.remove_prefix(plus + 1);
        // A separator with nothing after it, as in "Ctrl+", is an error.
        if (chord.empty()) return std::nullopt;
    }
    if (keys.empty()) return std::nullopt;
    return keys;
}

std::vector<KeyAction> chordActions(const std::vector<ScanKey>& keys) {
    std::vector<KeyAction> actions;
    for (const ScanKey& key : keys) actions.push_back({key, Edge::Press});
    // For Ctrl and C this gives Ctrl down, C down, C up, Ctrl up, so the modifier is held for the
    // whole stroke.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) actions.push_back({*it, Edge::Release});
    return actions;
}

std::vector<KeyAction> characterActions(uint8_t character) {
    if (const auto key = pc::keyForCharacter(character)) {
        std::vector<ScanKey> chord;
        // Modifiers go in before the key itself, since chordActions presses in list order.
        if (key->shiftFlags & pc::LeftShiftDown) chord.push_back(keys::LeftShift);
        if (key->shiftFlags & pc::CtrlDown) chord.push_back(keys::LeftCtrl);
        chord.push_back(ScanKey{key->makeCode});
        return chordActions(chord);
    }
    // For a byte without a key, for example 130, Alt goes down, keypad 1, 3 and 0 (4Fh, 51h, 52h)
    // are each pressed and released, and Alt comes up: eight actions. The BIOS delivers the byte
    // when Alt is released, so that action must stay last.
    std::vector<KeyAction> actions{{keys::LeftAlt, Edge::Press}};
    const std::string digits = std::to_string(character);
    for (char digit : digits) {
        // No prefix is given, because the same codes with E0h are the grey cursor keys and do not
        // enter digits.
        const ScanKey pad{KeypadDigits[size_t(digit - '0')]};
        actions.push_back({pad, Edge::Press});
        actions.push_back({pad, Edge::Release});
    }
    actions.push_back({keys::LeftAlt, Edge::Release});
    return actions;
}

void applyAction(pc::Keyboard& keyboard, const KeyAction& action) {
    if (action.edge == Edge::Press) keyboard.press(action.key.makeCode, action.key.prefix);
    else keyboard.release(action.key.makeCode, action.key.prefix);
}

}  // namespace host
