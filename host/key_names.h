// Keys of the 101-key keyboard by name, as the script language and the
// terminal front end write them: set-1 make codes with their E0h prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/devices/keyboard.h"

namespace host {

struct ScanKey {
    uint8_t makeCode = 0;
    pc::KeyPrefix prefix = pc::KeyPrefix::None;
    friend bool operator==(const ScanKey&, const ScanKey&) = default;
};

// "F1", "LShift", "Ctrl" (the left one), "PgDn", "a", "1", ";" ...; case does
// not matter.
std::optional<ScanKey> keyByName(std::string_view name);
// "Ctrl+LShift", "Alt+C", "F1": the keys in the order they are pressed.
std::optional<std::vector<ScanKey>> parseChord(std::string_view chord);

enum class Edge : uint8_t { Press, Release };
struct KeyAction {
    ScanKey key;
    Edge edge = Edge::Press;
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// Pressed in order, released in reverse.
std::vector<KeyAction> chordActions(const std::vector<ScanKey>& keys);
// The key strokes that type one byte of the current code page: its key on
// the US layout with Shift or Ctrl when needed, else Alt and the byte's
// decimal value on the keypad.
std::vector<KeyAction> characterActions(uint8_t character);

void applyAction(pc::Keyboard& keyboard, const KeyAction& action);

// Common keys for the front ends and tests.
namespace keys {
inline constexpr ScanKey LeftShift{0x2A};
inline constexpr ScanKey RightShift{0x36};
inline constexpr ScanKey LeftCtrl{0x1D};
inline constexpr ScanKey RightCtrl{0x1D, pc::KeyPrefix::E0};
inline constexpr ScanKey LeftAlt{0x38};
inline constexpr ScanKey RightAlt{0x38, pc::KeyPrefix::E0};
}  // namespace keys

}  // namespace host
