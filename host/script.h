// The script language of `lexavo script`: one command a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_names.h"

namespace host {

enum class CommandKind : uint8_t {
    Type,        // type TEXT
    Key,         // key CHORD
    Down,        // down KEY
    Up,          // up KEY
    Ticks,       // ticks N
    Settle,      // settle
    Wait,        // wait TEXT
    WaitRow,     // wait-row N TEXT
    Screen,      // screen
    Expect,      // expect TEXT
    ExpectRow,   // expect-row N TEXT
    Cursor,      // cursor [ROW COL]
    Attr,        // attr ROW COL [HEX]
    Dump,        // dump DOSPATH
    ExpectFile,  // expect-file DOSPATH TEXT
    Shot,        // shot FILE.png
};

struct Command {
    CommandKind kind{};
    int line = 0;
    std::string text;            // TEXT, DOSPATH, FILE
    std::string expectedText;    // expect-file's contents as written, escapes and all
    std::vector<ScanKey> keys;   // key, down, up
    int first = -1, second = -1, third = -1;  // numbers; -1 when not given
};

struct ParsedScript {
    std::vector<Command> commands;
    std::vector<std::string> errors;  // "line 3: unknown key 'Foo'"
};

// The longest wait one `ticks` command may ask for: one virtual day at
// 18.2065 ticks a second. A longer one is a mistake in the script, not a
// run of hours.
inline constexpr int MostTicks = 1573042;

ParsedScript parseScript(std::string_view source);

// The most a script file may hold: 1 MiB. A soak of 10,000 random key
// events is about 110 KB; a file past this (or a device such as
// /dev/zero) is a mistake, not a script.
inline constexpr size_t MostScriptBytes = size_t(1) << 20;

// Reads a script file whole, at most MostScriptBytes; nothing, with the
// reason in `error` ("holds more than 1 MiB (1048576 bytes), the most a
// script may", "cannot be read"), otherwise.
std::optional<std::string> readScriptFile(const std::string& path, std::string& error);

// Text of a script or a screen as a message may print it: control bytes
// (below 20h and 7Fh) as \xHH, so a message never drives the terminal.
std::string printableText(std::string_view text);

// \r \n \t \\ and \xHH, as expect-file writes bytes.
std::string resolveEscapes(std::string_view text, bool& valid);
// expect-file's text as the bytes of a file: escapes as the bytes they name,
// every other character through the code page. Nothing when a character has
// no byte there.
class ScreenCharset;
std::optional<std::string> expectedFileBytes(std::string_view text, const ScreenCharset& charset);

}  // namespace host
