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
