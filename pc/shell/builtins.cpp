// The internal commands that do not work on files.
#include "pc/shell/builtins.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/shell/batch.h"
#include "pc/shell/environment.h"
#include "pc/shell/interpreter.h"
#include "pc/shell/parse.h"

namespace pc::shell {

namespace {

// executeCommand walks this table from the top and runs the first entry for which
// builtinPrefixLength answers something other than zero, so the order decides between names that
// could both match. The array size has to follow the number of entries: one too many does not
// compile, but one too few leaves an empty name with a null run pointer.
constexpr std::array<Builtin, 26> Table{{
    {"CHCP", chcpCommand},   {"CHDIR", cdCommand},    {"CD", cdCommand},       {"CLS", clsCommand},
    {"COPY", copyCommand},   {"DEL", delCommand},     {"DIR", dirCommand},     {"ECHO", echoCommand},
    {"ERASE", delCommand},   {"EXIT", exitCommand},   {"GOTO", gotoCommand},   {"IF", ifCommand},
    {"MEM", memCommand},     {"MKDIR", mdCommand},    {"MD", mdCommand},       {"PATH", pathCommand},
    {"PAUSE", pauseCommand}, {"PROMPT", promptCommand}, {"REM", remCommand},   {"RENAME", renCommand},
    {"REN", renCommand},     {"RMDIR", rdCommand},
    {"RD", rdCommand},       {"SET", setCommand},     {"TYPE", typeCommand},   {"VER", verCommand},
}};

// CHCP refuses a page outside this list before DOS is asked to switch.
constexpr uint16_t DisplayCodePages[] = {437, 850, 860, 865, 866};

// Only one delimiter goes, so "ECHO   hi" still prints two of its three blanks. The result is a
// view into the caller's text and lives no longer than that.
std::string_view afterDelimiter(std::string_view arguments) {
    // "echo text": one delimiter after the command word belongs to it.
    if (!arguments.empty() && (isBlank(arguments.front()) || arguments.front() == '.')) arguments.remove_prefix(1);
    return arguments;
}

void showVariables(Interpreter& shell) {
    for (const std::string& entry : environmentStrings(shell.environment())) shell.dos().print(entry + "\n");
}

// Turns the outcome of a change into the message the user sees; SET, PATH and PROMPT all store
// through here.
void assign(Interpreter& shell, std::string_view name, std::string_view value) {
    switch (setEnvironmentValue(shell.environment(), name, value)) {
    case EnvironmentChange::Done: break;
    case EnvironmentChange::OutOfSpace: shell.fail("Out of environment space"); break;
    case EnvironmentChange::Malformed: shell.fail("Invalid environment"); break;
    }
}

}  // namespace

std::span<const Builtin> builtins() { return Table; }

// The tests use the trimmed text, but what is printed comes from the untrimmed arguments, so the
// user's own spacing survives. The dot is looked at first: "ECHO." prints an empty line, and
// "ECHO.ON" prints ON instead of switching echo.
void echoCommand(Interpreter& shell, std::string_view arguments) {
    ShellData& d = shell.data();
    const std::string_view text = trimBlanks(arguments);
    if (!arguments.empty() && arguments.front() == '.') {
        shell.dos().print(std::string(afterDelimiter(arguments)) + "\n");
        return;
    }
    const std::string word = upperCase(text);
    if (text.empty()) {
        shell.dos().print(d.echo == ShellData::Yes ? "ECHO is on\n" : "ECHO is off\n");
    } else if (word == "ON") {
        d.echo = ShellData::Yes;
    } else if (word == "OFF") {
        d.echo = ShellData::No;
    } else {
        shell.dos().print(std::string(afterDelimiter(arguments)) + "\n");
    }
}

void setCommand(Interpreter& shell, std::string_view arguments) {
    const std::string_view text = trimBlanks(arguments);
    if (text.empty()) {
        showVariables(shell);
        return;
    }
    const size_t equals = text.find('=');
    // An equals sign in first place would mean a variable without a name, so it is refused like a
    // missing one.
    if (equals == std::string_view::npos || equals == 0) {
        shell.fail("Syntax error");
        return;
    }
    // The split is at the first equals sign, so "SET A=B=C" stores "B=C" in A. Blanks before the
    // sign are dropped with the name's trimming, while those right after it belong to the value.
    assign(shell, trimBlanks(text.substr(0, equals)), text.substr(equals + 1));
}

void pathCommand(Interpreter& shell, std::string_view arguments) {
    const std::string_view text = trimBlanks(afterDelimiter(arguments));
    if (text.empty()) {
        const std::optional<std::string> path = shell.variable("PATH");
        shell.dos().print(path ? "PATH=" + *path + "\n" : "No Path\n");
        return;
    }
    // A lone semicolon is the way to ask for an empty path, since PATH with nothing after it
    // displays the current one.
    assign(shell, "PATH", text == ";" ? std::string_view() : text);
}

void promptCommand(Interpreter& shell, std::string_view arguments) {
    assign(shell, "PROMPT", trimBlanks(afterDelimiter(arguments)));
}

void verCommand(Interpreter& shell, std::string_view) {
    const uint16_t version = shell.dos().version();
    char text[48];
    // DOS gives the major version in the low byte and the minor in the high one: 0x1606 prints as
    // 6.22 and 0x0005 as 5.00.
    std::snprintf(text, sizeof text, "\nDOS Version %u.%02u\n", version & 0xFF, version >> 8);
    shell.dos().print(text);
}

void clsCommand(Interpreter& shell, std::string_view) {
    DosCalls& dos = shell.dos();
    // The page and size the BIOS keeps; then scroll the whole page away
    // and home the cursor.
    const Registers mode = dos.call(dos.request(0x0F00), 0x10);
    const uint8_t columns = mode.ah() != 0 ? mode.ah() : 80;
    // This BIOS byte holds the number of the last row, not a count of rows; zero means the BIOS
    // left it unset, and 24 is used below.
    const uint8_t rows = dos.memory().readByte(FarPtr(0x0040, 0x0084));
    Registers scroll = dos.request(0x0600);
    scroll.bx = 0x0700;
    scroll.cx = 0;
    // The lower right corner, row in the high byte and column in the low one: 24 and 80 columns
    // give 0x184F.
    scroll.dx = uint16_t((rows != 0 ? rows : 24) << 8 | (columns - 1));
    dos.call(scroll, 0x10);
    Registers home = dos.request(0x0200);
    // The cursor is kept for each page, so the page reported in BH has to be named here.
    home.bx = uint16_t(mode.bh() << 8);
    home.dx = 0;
    dos.call(home, 0x10);
    // Makes the next prompt leave out its leading line break, so that it lands on the top row.
    shell.data().promptAtTop = ShellData::Yes;
}

// A permanent interpreter ignores EXIT. Otherwise this only leaves a request: interactiveLoop
// returns once the line is done, and the batch file in hand is dropped.
void exitCommand(Interpreter& shell, std::string_view) {
    ShellData& d = shell.data();
    if (d.permanent == ShellData::Yes) return;
    d.exitRequested = ShellData::Yes;
    d.batchActive = ShellData::No;
}

void remCommand(Interpreter&, std::string_view) {}

void pauseCommand(Interpreter& shell, std::string_view) {
    shell.dos().print("Press any key to continue . . .");
    shell.dos().readKey();
    shell.dos().print("\n");
}

void ifCommand(Interpreter& shell, std::string_view arguments) {
    const std::optional<Condition> condition = parseCondition(arguments);
    if (!condition) {
        shell.fail("Syntax error");
        return;
    }
    bool holds = false;
    switch (condition->kind) {
    // ERRORLEVEL n means n or higher: with an error level of 3, "IF ERRORLEVEL 1" holds.
    case Condition::Kind::ErrorLevel: holds = shell.data().errorLevel >= condition->level; break;
    case Condition::Kind::Equal: holds = condition->left == condition->right; break;
    case Condition::Kind::Exist: {
        FoundEntry found;
        holds = !hasWildcards(condition->left) ? shell.dos().attributes(condition->left).ok()
                                               : shell.dos().findFirst(condition->left, 0, found).ok();
        break;
    }
    }
    // The command goes back through execute, so it may be another IF, a built-in or a program.
    // Redirections on the whole line were already carried out by the outer execute, before the
    // condition was tested.
    if (holds != condition->negated) shell.execute(condition->command);
}

// Outside a batch file this does nothing and says nothing. The colon is optional, and a label that
// is not found ends the batch file.
void gotoCommand(Interpreter& shell, std::string_view arguments) {
    if (shell.data().batchActive != ShellData::Yes) return;
    std::string_view label = trimBlanks(afterDelimiter(arguments));
    if (!label.empty() && label.front() == ':') label.remove_prefix(1);
    if (!seekBatchLabel(shell.dos(), label)) {
        shell.fail("Label not found");
        shell.data().batchActive = ShellData::No;
    }
}

void chcpCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const std::vector<std::string> words = splitArguments(arguments);
    if (words.size() > 1) {
        shell.fail("Too many parameters");
        return;
    }
    if (words.empty()) {
        const Registers out = dos.call(dos.request(0x6601));
        if (out.carry()) {
            shell.fail("NLSFUNC not installed");
            return;
        }
        dos.print("Active code page: " + std::to_string(out.bx) + "\n");
        return;
    }
    unsigned page = 0;
    for (char c : words.front()) {
        // Anything but digits sets page to 0, which is not in the list and so is reported as
        // invalid. The limit is tested before multiplying, so page stays at or below 99999 and
        // cannot overflow.
        if (c < '0' || c > '9' || page > 9999) {
            page = 0;
            break;
        }
        page = page * 10 + unsigned(c - '0');
    }
    if (std::find(std::begin(DisplayCodePages), std::end(DisplayCodePages), page) == std::end(DisplayCodePages)) {
        shell.fail("Invalid code page");
        return;
    }
    Registers r = dos.request(0x6602);
    r.bx = uint16_t(page);
    const Registers out = dos.call(r);
    // Code 1 is DOS's "invalid function", which here means nothing is there to take the request.
    if (out.carry()) shell.fail(out.ax == 0x01 ? "NLSFUNC not installed" : "Invalid code page");
}

}  // namespace pc::shell
