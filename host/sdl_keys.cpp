/*
 * Translates the key positions SDL reports into the scan codes of a PC keyboard. A constant table
 * pairs each supported SDL scancode with a make code and, where needed, the E0 prefix;
 * scanKeyForSdl() searches it from the top. The result says which key it is, not whether it went
 * down or up, so the caller has to keep track of that.
 */
#include "host/sdl_keys.h"

#include <array>
#include <utility>

namespace host {

namespace {

// Short name for the table below. The prefix tells apart keys that share a make code: Return and
// keypad Enter are both 1Ch, and keypad 8 and the up arrow both 48h, the second of each pair with
// E0. Leaving it out of such a row would turn one key into the other.
constexpr pc::KeyPrefix E0 = pc::KeyPrefix::E0;

// One row of the table. The array takes its length from its rows, so a new key needs no count
// changed, but each row has to spell out Mapping for the element type to be deduced.
struct Mapping {
    SDL_Scancode sdl;
    // A row that gives only the make code leaves the prefix at ScanKey's own default.
    ScanKey key;
};

// Positions, not characters: the guest's keyboard layout decides what a key
// types, exactly as a PC keyboard only reports where a key sits.
constexpr std::array Mappings = {
    Mapping{SDL_SCANCODE_ESCAPE, {0x01}},       Mapping{SDL_SCANCODE_1, {0x02}},
    Mapping{SDL_SCANCODE_2, {0x03}},            Mapping{SDL_SCANCODE_3, {0x04}},
    Mapping{SDL_SCANCODE_4, {0x05}},            Mapping{SDL_SCANCODE_5, {0x06}},
    Mapping{SDL_SCANCODE_6, {0x07}},            Mapping{SDL_SCANCODE_7, {0x08}},
    Mapping{SDL_SCANCODE_8, {0x09}},            Mapping{SDL_SCANCODE_9, {0x0A}},
    Mapping{SDL_SCANCODE_0, {0x0B}},            Mapping{SDL_SCANCODE_MINUS, {0x0C}},
    Mapping{SDL_SCANCODE_EQUALS, {0x0D}},       Mapping{SDL_SCANCODE_BACKSPACE, {0x0E}},
    Mapping{SDL_SCANCODE_TAB, {0x0F}},          Mapping{SDL_SCANCODE_Q, {0x10}},
    Mapping{SDL_SCANCODE_W, {0x11}},            Mapping{SDL_SCANCODE_E, {0x12}},
    Mapping{SDL_SCANCODE_R, {0x13}},            Mapping{SDL_SCANCODE_T, {0x14}},
    Mapping{SDL_SCANCODE_Y, {0x15}},            Mapping{SDL_SCANCODE_U, {0x16}},
    Mapping{SDL_SCANCODE_I, {0x17}},            Mapping{SDL_SCANCODE_O, {0x18}},
    Mapping{SDL_SCANCODE_P, {0x19}},            Mapping{SDL_SCANCODE_LEFTBRACKET, {0x1A}},
    Mapping{SDL_SCANCODE_RIGHTBRACKET, {0x1B}}, Mapping{SDL_SCANCODE_RETURN, {0x1C}},
    Mapping{SDL_SCANCODE_LCTRL, {0x1D}},        Mapping{SDL_SCANCODE_A, {0x1E}},
    Mapping{SDL_SCANCODE_S, {0x1F}},            Mapping{SDL_SCANCODE_D, {0x20}},
    Mapping{SDL_SCANCODE_F, {0x21}},            Mapping{SDL_SCANCODE_G, {0x22}},
    Mapping{SDL_SCANCODE_H, {0x23}},            Mapping{SDL_SCANCODE_J, {0x24}},
    Mapping{SDL_SCANCODE_K, {0x25}},            Mapping{SDL_SCANCODE_L, {0x26}},
    Mapping{SDL_SCANCODE_SEMICOLON, {0x27}},    Mapping{SDL_SCANCODE_APOSTROPHE, {0x28}},
    Mapping{SDL_SCANCODE_GRAVE, {0x29}},        Mapping{SDL_SCANCODE_LSHIFT, {0x2A}},
    Mapping{SDL_SCANCODE_BACKSLASH, {0x2B}},    Mapping{SDL_SCANCODE_NONUSHASH, {0x2B}},
    Mapping{SDL_SCANCODE_Z, {0x2C}},            Mapping{SDL_SCANCODE_X, {0x2D}},
    Mapping{SDL_SCANCODE_C, {0x2E}},            Mapping{SDL_SCANCODE_V, {0x2F}},
    Mapping{SDL_SCANCODE_B, {0x30}},            Mapping{SDL_SCANCODE_N, {0x31}},
    Mapping{SDL_SCANCODE_M, {0x32}},            Mapping{SDL_SCANCODE_COMMA, {0x33}},
    Mapping{SDL_SCANCODE_PERIOD, {0x34}},       Mapping{SDL_SCANCODE_SLASH, {0x35}},
    Mapping{SDL_SCANCODE_RSHIFT, {0x36}},       Mapping{SDL_SCANCODE_KP_MULTIPLY, {0x37}},
    Mapping{SDL_SCANCODE_LALT, {0x38}},         Mapping{SDL_SCANCODE_SPACE, {0x39}},
    Mapping{SDL_SCANCODE_CAPSLOCK, {0x3A}},     Mapping{SDL_SCANCODE_F1, {0x3B}},
    Mapping{SDL_SCANCODE_F2, {0x3C}},           Mapping{SDL_SCANCODE_F3, {0x3D}},
    Mapping{SDL_SCANCODE_F4, {0x3E}},           Mapping{SDL_SCANCODE_F5, {0x3F}},
    Mapping{SDL_SCANCODE_F6, {0x40}},           Mapping{SDL_SCANCODE_F7, {0x41}},
    Mapping{SDL_SCANCODE_F8, {0x42}},           Mapping{SDL_SCANCODE_F9, {0x43}},
    Mapping{SDL_SCANCODE_F10, {0x44}},          Mapping{SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
    Mapping{SDL_SCANCODE_SCROLLLOCK, {0x46}},   Mapping{SDL_SCANCODE_KP_7, {0x47}},
    Mapping{SDL_SCANCODE_KP_8, {0x48}},         Mapping{SDL_SCANCODE_KP_9, {0x49}},
    Mapping{SDL_SCANCODE_KP_MINUS, {0x4A}},     Mapping{SDL_SCANCODE_KP_4, {0x4B}},
    Mapping{SDL_SCANCODE_KP_5, {0x4C}},         Mapping{SDL_SCANCODE_KP_6, {0x4D}},
    Mapping{SDL_SCANCODE_KP_PLUS, {0x4E}},      Mapping{SDL_SCANCODE_KP_1, {0x4F}},
    Mapping{SDL_SCANCODE_KP_2, {0x50}},         Mapping{SDL_SCANCODE_KP_3, {0x51}},
    Mapping{SDL_SCANCODE_KP_0, {0x52}},         Mapping{SDL_SCANCODE_KP_PERIOD, {0x53}},
    Mapping{SDL_SCANCODE_NONUSBACKSLASH, {0x56}}, Mapping{SDL_SCANCODE_F11, {0x57}},
    Mapping{SDL_SCANCODE_F12, {0x58}},          Mapping{SDL_SCANCODE_KP_ENTER, {0x1C, E0}},
    Mapping{SDL_SCANCODE_RCTRL, {0x1D, E0}},    Mapping{SDL_SCANCODE_KP_DIVIDE, {0x35, E0}},
    Mapping{SDL_SCANCODE_RALT, {0x38, E0}},     Mapping{SDL_SCANCODE_HOME, {0x47, E0}},
    Mapping{SDL_SCANCODE_UP, {0x48, E0}},       Mapping{SDL_SCANCODE_PAGEUP, {0x49, E0}},
    Mapping{SDL_SCANCODE_LEFT, {0x4B, E0}},     Mapping{SDL_SCANCODE_RIGHT, {0x4D, E0}},
    Mapping{SDL_SCANCODE_END, {0x4F, E0}},      Mapping{SDL_SCANCODE_DOWN, {0x50, E0}},
    Mapping{SDL_SCANCODE_PAGEDOWN, {0x51, E0}}, Mapping{SDL_SCANCODE_INSERT, {0x52, E0}},
    Mapping{SDL_SCANCODE_DELETE, {0x53, E0}},
};

}  // namespace

// Two SDL keys may give the same code, as BACKSLASH and NONUSHASH both give 2Bh, so the table
// cannot be turned round to find the SDL key for a code. Should a scancode be listed twice, the
// upper row wins.
std::optional<ScanKey> scanKeyForSdl(SDL_Scancode scancode) {
    for (const Mapping& m : Mappings)
        if (m.sdl == scancode) return m.key;
    // Keys without a row end here, among them Print Screen, Pause and the GUI keys; the caller
    // must be ready for an empty result.
    return std::nullopt;
}

}  // namespace host
