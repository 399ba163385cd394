// What a terminal sends for keys, turned into key actions for the virtual
// PC: the kitty keyboard protocol's CSI ... u events (press, repeat and
// release of every key, bare modifiers included) and, where a terminal
// lacks it, the legacy bytes with their fixed substitutes:
//
//   F11            Ctrl + Left Shift, held for a moment (the translation hotkey)
//   F12            Alt + Right Shift, held for a moment (the setup hotkey)
//   Esc, then key  Alt + key (Alt+C, Ctrl+Alt+E: the accent and remove hotkeys)
//                  for a small letter, a digit or Ctrl + a letter typed within
//                  EscapeChordWindow of the Esc; Esc alone after it
//
// A legacy terminal reports no key releases and no modifier by itself, so
// each key is pressed and released at once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/key_names.h"
#include "host/mouse_relay.h"
#include "host/screen_charset.h"

namespace host {

struct TerminalInput {
    std::vector<KeyAction> actions;  // at once, in order
    // Modifiers to hold for a few ticks and then release (legacy hotkeys).
    std::vector<ScanKey> heldChord;
    // Characters typed that the code page has no byte for: nothing reaches
    // the PC for them, and the front end rings the bell so that none is
    // lost unnoticed.
    int untypable = 0;
    // The terminal's mouse reports (SGR form), for a program that asked for
    // them; the PC gets no key for them.
    std::vector<MouseReport> mouse;
};

// The way out of the terminal front end from the keyboard, as a telnet user
// knows it: Ctrl+] and then q switches the PC off, Ctrl+] and then s takes a
// picture of the screen. The ] of Ctrl+] does not reach the PC, nor the q or
// s after it; another key after it goes to the PC as usual.
class QuitChord {
public:
    static constexpr std::string_view Description = "Ctrl+] then q";
    // The same escape then s asks the front end for a picture of the screen.
    static constexpr std::string_view ShotDescription = "Ctrl+] then s";

    // Takes the chord's keys out of `actions`; true once q completed it.
    bool take(std::vector<KeyAction>& actions);
    // True once after s completed the escape in a `take`.
    bool takeShot() { return std::exchange(shot_, false); }

private:
    int ctrlHeld_ = 0;
    bool armed_ = false;
    bool shot_ = false;
    std::vector<ScanKey> releasesToDrop_;
};

// How long an Esc waits for the key that makes it Alt + that key: a human
// pause between two keys, as terminal programs allow for Alt (readline and
// tmux wait 500 ms, vim's defaults 100 ms).
inline constexpr std::chrono::milliseconds EscapeChordWindow{300};
// How long any other unfinished sequence waits for its rest.
inline constexpr std::chrono::milliseconds SequenceRestWindow{5};

class TerminalKeyDecoder {
public:
    explicit TerminalKeyDecoder(const ScreenCharset& charset) : charset_(charset) {}

    // Bytes read from the terminal; an incomplete sequence at the end is
    // kept for the next call. `final` says no more bytes follow soon (a lone
    // Esc is then the Esc key).
    TerminalInput decode(std::string_view bytes, bool final);
    bool pending() const { return !buffer_.empty(); }
    // How long what is pending may wait for more bytes before it is taken
    // as it stands (decode with final).
    std::chrono::milliseconds pendingWindow() const {
        return buffer_ == "\x1b" ? EscapeChordWindow : SequenceRestWindow;
    }
    // Once the terminal has taken the kitty flags, every key has its own
    // press and release and no legacy substitute applies.
    void setKittyActive(bool active) { kitty_ = active; }

private:
    // Returns the bytes used, 0 when the sequence is incomplete.
    size_t decodeOne(std::string_view bytes, bool final, TerminalInput& out);
    size_t decodeCsi(std::string_view bytes, TerminalInput& out);
    void legacyCharacter(char32_t c, bool alt, TerminalInput& out);

    const ScreenCharset& charset_;
    std::string buffer_;
    bool kitty_ = false;
};

}  // namespace host
