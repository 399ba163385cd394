// The terminal bridge: a program of the virtual PC whose screen is a real
// terminal program's screen and whose keyboard is that program's input.
//
// It starts the program in a pseudo-terminal of 80x25, keeps the terminal's
// screen with libvterm, copies every change into video memory (characters
// as bytes of the display code page, colours as attributes) with the BIOS
// cursor on the terminal's cursor, and turns every key word it reads through
// INT 16h into the bytes a terminal sends. So a resident program of the PC
// reads the word at the cursor from that screen, and the keys it feeds reach
// the real program like the user's own. Where the host has a mouse, the
// mouse tracking the program asks for goes out and the host's reports come
// back to it.
//
// Before the terminal program starts, the bridge can run one command line
// of the PC through the command interpreter (the resident program's start,
// "c:\kelva\kelva c:\kelva"). When the terminal program ends, the bridge
// ends with its exit status.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textmode/machine_types.h"

namespace apps {

// What only the host knows: the characters of the PC's code pages.
class BridgeCharacters {
public:
    virtual ~BridgeCharacters() = default;
    virtual char32_t character(int codePage, uint8_t byte) const = 0;
    virtual std::optional<uint8_t> byteFor(int codePage, char32_t character) const = 0;
};

// The outer terminal's mouse, where the host has one: the program's wish
// goes out, the reports of the outer terminal come in.
struct BridgeMouseEvent {
    int button = 0;        // 0 motion alone, 1 left, 2 middle, 3 right, 4/5 wheel up/down
    bool pressed = false;  // false for a release
    int row = 0, column = 0;
    int modifiers = 0;     // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
};

class BridgeMouse {
public:
    virtual ~BridgeMouse() = default;
    // What the program asks for: 0 nothing, 1 clicks, 2 drags too, 3 all motion.
    virtual void tracking(int mode) = 0;
    // The next report for the program; false when none waits.
    virtual bool next(BridgeMouseEvent& event) = 0;
};

// How the bridge waits in real time, where the host keeps its clock: for
// the program's terminal to have bytes to read or room to write, or just
// for a while. The host's wall clock (steady_clock and poll) is the one
// real implementation; a test gives its own, whose time moves only when
// it is waited on.
class BridgeClock {
public:
    using Milliseconds = std::chrono::milliseconds;
    virtual ~BridgeClock() = default;
    // The time since a fixed start; it never goes back.
    virtual Milliseconds now() = 0;
    // Waits until `fd` is ready for `events` (POLLIN or POLLOUT) or `timeout`
    // has passed; true when it is ready. With fd -1 it just waits.
    virtual bool waitFor(int fd, short events, Milliseconds timeout) = 0;
};

struct BridgeCommand {
    std::vector<std::string> argv;   // the terminal program and its arguments
    std::string firstCommand;        // a PC command line run before it; empty for none
};

struct BridgeOutcome {
    bool started = false;
    bool finished = false;  // the program ended (the PC may be switched off before)
    int exitStatus = 127;   // the program's status; 127 when it could not start
    std::string error;      // why it could not start
};

// The byte that stands on the screen for a character the code page lacks
// (and for which no plainer form of it exists there): the small square, a
// character of every supported page that is neither a letter nor
// punctuation, so a word that holds it is cut there rather than misread.
inline constexpr uint8_t MissingCharacterByte = 0xFE;

// The bridge program's body, for the host to register under a name.
void runBridge(lexavo::textmode::Cpu& cpu, const BridgeCommand& command, const BridgeCharacters& characters,
               BridgeOutcome& outcome, BridgeClock& clock, BridgeMouse* mouse = nullptr);

// ---- the pieces, for tests ---------------------------------------------------

// A program answers a key in real time. After handing it keys the bridge
// waits for the answer on `terminal` (at most 50 ms for it to begin, then
// until the output pauses for 5 ms, at most 150 ms in all), reading it with
// `read` (false once the terminal has closed), before the PC goes on, so
// whoever reads the screen next (kelva capturing the word before the
// cursor) sees it as a program that answers at once would leave it. False
// once the terminal has closed.
bool awaitAnswer(BridgeClock& clock, int terminal, const std::function<bool()>& read);

// A terminal colour as the text-mode attribute's colour number (0-15).
// index: the 256-colour palette index, or -1 for an RGB colour given in
// red, green and blue.
uint8_t attributeColour(int index, uint8_t red, uint8_t green, uint8_t blue);

// How many bytes at the end of `bytes` begin a UTF-8 sequence that is not
// complete yet (0 when the end is whole or not UTF-8 at all).
size_t unfinishedUtf8Tail(std::string_view bytes);

// A letter and a combining accent after it (U+0300-U+0327) as the one
// precomposed Latin-1 character, as a terminal shows them; 0 when there is
// none (the letter then stands without the accent).
char32_t withAccent(char32_t letter, char32_t accent);

// A plainer form of a character: a letter without its accent, a typographic
// quote or dash as the ASCII one; 0 when there is none.
char32_t plainerForm(char32_t character);

// The terminal's bytes for a key word of the enhanced BIOS keyboard (scan
// code high, character low) with the shift flags of INT 16h 02h, the
// character as Unicode (0 when the key has none). Empty for a key a terminal
// has no bytes for.
std::string terminalBytesForKey(uint16_t keyWord, uint8_t shiftFlags, char32_t character);

}  // namespace apps
