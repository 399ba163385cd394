#include "host/terminal_keys.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "pc/bios/keytable.h"

namespace host {

namespace {

constexpr pc::KeyPrefix E0 = pc::KeyPrefix::E0;

// Pairs a number from a CSI sequence with a PC scan key. The same number can differ between the
// two tables: 13 is scan code 0x1C before a final u but 0x3D before a final ~, so the final byte
// has to choose the table.
struct KittyKey {
    int code;
    ScanKey key;
};

// Kitty's codes: control characters as themselves, functional keys in the
// private use area.
constexpr std::array KittyKeys = {
    KittyKey{27, {0x01}},       KittyKey{13, {0x1C}},       KittyKey{9, {0x0F}},
    KittyKey{127, {0x0E}},      KittyKey{8, {0x0E}},        KittyKey{57441, {0x2A}},
    KittyKey{57442, {0x1D}},    KittyKey{57443, {0x38}},    KittyKey{57447, {0x36}},
    KittyKey{57448, {0x1D, E0}}, KittyKey{57449, {0x38, E0}}, KittyKey{57358, {0x3A}},
    KittyKey{57359, {0x46}},    KittyKey{57360, {0x45}},    KittyKey{57364, {0x57}},
    KittyKey{57365, {0x58}},    KittyKey{57399, {0x52}},    KittyKey{57400, {0x4F}},
    KittyKey{57401, {0x50}},    KittyKey{57402, {0x51}},    KittyKey{57403, {0x4B}},
    KittyKey{57404, {0x4C}},    KittyKey{57405, {0x4D}},    KittyKey{57406, {0x47}},
    KittyKey{57407, {0x48}},    KittyKey{57408, {0x49}},    KittyKey{57409, {0x53}},
    KittyKey{57410, {0x35, E0}}, KittyKey{57411, {0x37}},   KittyKey{57412, {0x4A}},
    KittyKey{57413, {0x4E}},    KittyKey{57414, {0x1C, E0}},
};

// CSI number ~ keys, in both the kitty and the legacy form.
constexpr std::array TildeKeys = {
    KittyKey{2, {0x52, E0}},  KittyKey{3, {0x53, E0}},  KittyKey{5, {0x49, E0}},  KittyKey{6, {0x51, E0}},
    KittyKey{1, {0x47, E0}},  KittyKey{7, {0x47, E0}},  KittyKey{4, {0x4F, E0}},  KittyKey{8, {0x4F, E0}},
    KittyKey{11, {0x3B}},     KittyKey{12, {0x3C}},     KittyKey{13, {0x3D}},     KittyKey{14, {0x3E}},
    KittyKey{15, {0x3F}},     KittyKey{17, {0x40}},     KittyKey{18, {0x41}},     KittyKey{19, {0x42}},
    KittyKey{20, {0x43}},     KittyKey{21, {0x44}},     KittyKey{23, {0x57}},     KittyKey{24, {0x58}},
};

// Serves both ESC [ and ESC O sequences. The E0 prefix keeps the cursor keys apart from keypad
// keys with the same code: A gives E0 0x48, while kitty's 57407 gives plain 0x48.
std::optional<ScanKey> letterKey(char final) {
    switch (final) {
    case 'A': return ScanKey{0x48, E0};
    case 'B': return ScanKey{0x50, E0};
    case 'C': return ScanKey{0x4D, E0};
    case 'D': return ScanKey{0x4B, E0};
    case 'H': return ScanKey{0x47, E0};
    case 'F': return ScanKey{0x4F, E0};
    case 'P': return ScanKey{0x3B};
    case 'Q': return ScanKey{0x3C};
    case 'R': return ScanKey{0x3D};
    case 'S': return ScanKey{0x3E};
    default: return std::nullopt;
    }
}

std::optional<ScanKey> find(const auto& table, int code) {
    for (const KittyKey& k : table)
        if (k.code == code) return k.key;
    return std::nullopt;
}

// "97;5:3" -> numbers of each field's first and second part.
struct CsiFields {
    // Fields left out count as 1, which means no modifiers (the field is one more than the
    // modifier bits) and a press.
    int code = 1, modifiers = 1, event = 1;
};
// For "97;5:3" the first round sets code to 97 and the second sets modifiers to 5 and event to 3.
// A third field is stepped over without being stored.
CsiFields parseFields(std::string_view parameters) {
    CsiFields f;
    int field = 0;
    while (field < 3) {
        const size_t end = std::min(parameters.find(';'), parameters.size());
        std::string_view part = parameters.substr(0, end);
        const size_t colon = part.find(':');
        int first = -1, second = -1;
        // from_chars leaves its target untouched when it finds no digits or the number overflows,
        // so -1 survives and the default stays in force.
        std::from_chars(part.data(), part.data() + std::min(colon, part.size()), first);
        if (colon != std::string_view::npos) std::from_chars(part.data() + colon + 1, part.data() + part.size(), second);
        if (field == 0 && first >= 0) f.code = first;
        if (field == 1) {
            if (first >= 0) f.modifiers = first;
            if (second >= 0) f.event = second;
        }
        ++field;
        // The last field has no semicolon after it; removing end + 1 characters would then run
        // past the view.
        if (end >= parameters.size()) break;
        parameters.remove_prefix(end + 1);
    }
    return f;
}

// The capital of a Latin-1 or Cyrillic small letter; others stay as they are.
char32_t capitalOf(char32_t c) {
    // 0xF7 is the division sign, which sits among the small letters but has no capital. Example:
    // 0xE9 becomes 0xC9, and 0x451 below becomes 0x401.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// "b;x;y" of an SGR mouse report (CSI < b ; x ; y M, m for a release): the
// button in b's low bits (3 none), 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64
// the wheel; x and y count from 1.
MouseReport mouseReport(std::string_view parameters, bool press) {
    int fields[3] = {0, 1, 1};
    for (int& field : fields) {
        const size_t end = std::min(parameters.find(';'), parameters.size());
        std::from_chars(parameters.data(), parameters.data() + end, field);
        parameters.remove_prefix(std::min(end + 1, parameters.size()));
    }
    const int code = fields[0];
    MouseReport report;
    const int low = code & 3;
    if (code & 32) report.button = 0;
    else if (code & 64) report.button = uint8_t(4 + low);
    else report.button = uint8_t(low == 3 ? 0 : low + 1);
    report.pressed = press && (code & 32) == 0;
    report.modifiers = uint8_t((code >> 2) & 7);
    report.column = uint16_t(std::max(fields[1], 1) - 1);
    report.row = uint16_t(std::max(fields[2], 1) - 1);
    report.at = std::chrono::steady_clock::now();
    return report;
}

void tap(const ScanKey& key, TerminalInput& out) {
    out.actions.push_back({key, Edge::Press});
    out.actions.push_back({key, Edge::Release});
}

}  // namespace

TerminalInput TerminalKeyDecoder::decode(std::string_view bytes, bool final) {
    buffer_.append(bytes);
    TerminalInput out;
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const size_t used = decodeOne(rest, final, out);
        // Zero means the sequence is incomplete, so its bytes stay buffered and are decoded again
        // from their start once more arrive.
        if (used == 0) break;
        rest.remove_prefix(used);
    }
    // rest points into buffer_, so the tail is copied into a new string before the buffer is
    // replaced.
    buffer_ = std::string(rest);
    return out;
}

void TerminalKeyDecoder::legacyCharacter(char32_t c, bool alt, TerminalInput& out) {
    std::vector<KeyAction> strokes;
    if (c == 0x7F || c == 0x08) {
        strokes = chordActions({ScanKey{0x0E}});
    } else if (c == '\r' || c == '\n') {
        strokes = chordActions({ScanKey{0x1C}});
    } else if (c < 0x20 && c != '\t' && c != 0x1B) {
        // Ctrl+letter arrives as its control character, and so do Ctrl+@,
        // Ctrl+\, Ctrl+], Ctrl+^ and Ctrl+_ (on the keys 2, \, ], 6 and -).
        constexpr std::string_view NotLetters = "2\\]6-";
        const char key = c == 0 ? '2' : c <= 26 ? char('a' + c - 1) : NotLetters[c - 0x1B];
        const auto position = pc::keyForCharacter(uint8_t(key));
        if (!position) return;
        strokes = chordActions({keys::LeftCtrl, ScanKey{position->makeCode}});
    } else if (const auto byte = c < 0x80 ? std::optional<uint8_t>(uint8_t(c)) : charset_.byteFor(c)) {
        strokes = characterActions(*byte);
    } else {
        ++out.untypable;
        return;
    }
    if (alt) {
        out.actions.push_back({keys::LeftAlt, Edge::Press});
        out.actions.insert(out.actions.end(), strokes.begin(), strokes.end());
        out.actions.push_back({keys::LeftAlt, Edge::Release});
    } else {
        out.actions.insert(out.actions.end(), strokes.begin(), strokes.end());
    }
}

size_t TerminalKeyDecoder::decodeOne(std::string_view bytes, bool final, TerminalInput& out) {
    if (uint8_t(bytes[0]) != 0x1B) {
        std::string_view text = bytes;
        const size_t before = text.size();
        const auto c = takeUtf8(text);
        if (!c) {
            if (!final && bytes.size() < 4) return 0;  // the rest of the character is on its way
            return 1;
        }
        legacyCharacter(*c, false, out);
        return before - text.size();
    }
    if (bytes.size() == 1) {
        if (!final) return 0;
        tap(ScanKey{0x01}, out);
        return 1;
    }
    if (bytes[1] == '[') {
        const size_t used = decodeCsi(bytes, out);
        if (used == 0 && final) return bytes.size();  // a broken sequence: drop it
        return used;
    }
    if (bytes[1] == 'O') {
        if (bytes.size() < 3) return final ? bytes.size() : 0;
        if (const auto key = letterKey(bytes[2])) tap(*key, out);
        return 3;
    }
    // Esc before a small letter, a digit or Ctrl with a letter: that key
    // with Alt. Before anything else (a capital, punctuation, Enter) it
    // stays the Esc key and the character follows: the BIOS gives Alt with
    // those a word that no longer says which character it was, and a
    // program typed into would lose the capital of vi's Esc then A.
    std::string_view text = bytes.substr(1);
    const size_t before = text.size();
    const auto c = takeUtf8(text);
    if (!c) return final ? bytes.size() : 0;
    const bool altForm = (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                         (*c >= 1 && *c <= 26 && *c != '\t' && *c != '\r' && *c != '\n' && *c != 0x08);
    if (!altForm) {
        tap(ScanKey{0x01}, out);
        return 1;
    }
    legacyCharacter(*c, true, out);
    return 1 + before - text.size();
}

size_t TerminalKeyDecoder::decodeCsi(std::string_view bytes, TerminalInput& out) {
    size_t end = 2;
    while (end < bytes.size() && (uint8_t(bytes[end]) < 0x40 || uint8_t(bytes[end]) > 0x7E)) ++end;
    if (end >= bytes.size()) return 0;
    const char final = bytes[end];
    const std::string_view parameters = bytes.substr(2, end - 2);
    const size_t used = end + 1;
    if (!parameters.empty() && parameters[0] == '<' && (final == 'M' || final == 'm')) {
        out.mouse.push_back(mouseReport(parameters.substr(1), final == 'M'));
        return used;
    }
    if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>' || parameters[0] == '<'))
        return used;  // replies
    const CsiFields fields = parseFields(parameters);
    std::optional<ScanKey> key;
    std::optional<uint8_t> character;
    if (final == 'u') {
        key = find(KittyKeys, fields.code);
        if (!key && fields.code >= 0x20 && fields.code != 0x7F) {
            const char32_t c = char32_t(fields.code);
            if (c < 0x80) {
                if (const auto k = pc::keyForCharacter(uint8_t(c)); k && k->shiftFlags == 0) key = ScanKey{k->makeCode};
            } else {
                // Without the text flag the terminal names the unshifted key;
                // Shift (bit 0) against Caps Lock (bit 6) makes it a capital.
                const int modifiers = fields.modifiers - 1;
                character = charset_.byteFor((modifiers & 1) != ((modifiers >> 6) & 1) ? capitalOf(c) : c);
                if (!character) {
                    if (fields.event != 3) ++out.untypable;
                    return used;
                }
            }
        }
    } else if (final == '~') {
        key = find(TildeKeys, fields.code);
    } else {
        key = letterKey(final);
    }
    const bool legacy = !kitty_;
    if (character) {
        // A national character has no key position of its own: typed on
        // its press, through Alt and the keypad.
        if (fields.event != 3) {
            const auto strokes = characterActions(*character);
            out.actions.insert(out.actions.end(), strokes.begin(), strokes.end());
        }
        return used;
    }
    if (!key) return used;
    if (legacy) {
        // The legacy forms of F11 and F12 stand for the shift-only hotkeys.
        if (final == '~' && fields.code == 23) out.heldChord = {keys::LeftCtrl, keys::LeftShift};
        else if (final == '~' && fields.code == 24) out.heldChord = {keys::LeftAlt, keys::RightShift};
        else tap(*key, out);
        return used;
    }
    out.actions.push_back({*key, fields.event == 3 ? Edge::Release : Edge::Press});
    return used;
}

bool QuitChord::take(std::vector<KeyAction>& actions) {
    static const ScanKey bracket = *keyByName("]"), letterQ = *keyByName("q"), letterS = *keyByName("s");
    bool quit = false;
    std::vector<KeyAction> kept;
    for (const KeyAction& action : actions) {
        const bool press = action.edge == Edge::Press;
        if (action.key == keys::LeftCtrl || action.key == keys::RightCtrl) {
            ctrlHeld_ = std::max(0, ctrlHeld_ + (press ? 1 : -1));
            kept.push_back(action);
            continue;
        }
        if (!press) {
            const auto dropped = std::find(releasesToDrop_.begin(), releasesToDrop_.end(), action.key);
            if (dropped != releasesToDrop_.end()) {
                releasesToDrop_.erase(dropped);
                continue;
            }
            kept.push_back(action);
            continue;
        }
        if (action.key == bracket && ctrlHeld_ > 0 && !armed_) {
            armed_ = true;
            releasesToDrop_.push_back(action.key);
            continue;
        }
        // Shift or Alt on the way to the q leave the chord armed.
        const bool otherModifier = action.key == keys::LeftShift || action.key == keys::RightShift ||
                                   action.key == keys::LeftAlt || action.key == keys::RightAlt;
        if (otherModifier) {
            kept.push_back(action);
            continue;
        }
        if (armed_ && action.key == letterQ) {
            quit = true;
            releasesToDrop_.push_back(action.key);
            continue;
        }
        if (armed_ && action.key == letterS) {
            shot_ = true;
            armed_ = false;
            releasesToDrop_.push_back(action.key);
            continue;
        }
        armed_ = false;
        kept.push_back(action);
    }
    actions = std::move(kept);
    if (quit) armed_ = false;
    return quit;
}

}  // namespace host
