// The virtual PC in the terminal: the screen drawn with UTF-8 and colours
// (only the rows that changed), keys read in raw mode. Where the terminal
// answers the kitty keyboard protocol's query its flags 1|2|8 are pushed,
// so bare Ctrl, Shift and Alt arrive with press and release; otherwise the
// legacy substitutes of terminal_keys.h apply. Ctrl+] then q switches the
// PC off and Ctrl+] then s saves a picture of the screen; the first
// screen's bottom rows say so, with the translation hotkey, for a few
// seconds. A terminal smaller than 80x25 shows a request to grow instead of
// a clipped screen.
// The terminal is put back on every way out: a normal end, an exception,
// and SIGTERM, SIGHUP or SIGINT (at once, before the PC is taken down; the
// status is then 128 + the signal). For an attached program that asks for
// the mouse, the outer terminal is asked for the same reports.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>
#include <optional>
#include <string>

#include "host/font.h"
#include "host/front_ends.h"
#include "host/interactive_link.h"
#include "host/mouse_relay.h"
#include "host/screen_charset.h"
#include "host/screen_picture.h"
#include "host/stop_signal.h"
#include "host/terminal_keys.h"

namespace host {

namespace {

constexpr std::string_view PushKittyFlags = "\x1b[>11u";
constexpr std::string_view PopKittyFlags = "\x1b[<u";
constexpr std::string_view EnterScreen = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::string_view LeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The outer terminal's mouse modes, all off, and the reports in the SGR
// form with each mode (clicks, drags too, all motion).
constexpr std::string_view MouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view MouseModes[] = {"", "\x1b[?1000h\x1b[?1006h", "\x1b[?1002h\x1b[?1006h",
                                           "\x1b[?1003h\x1b[?1006h"};

termios savedTerminal{};
bool terminalSaved = false;
bool kittyPushed = false;
bool mouseTracking = false;

void writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(size_t(n));
    }
}

// Safe to call from a signal handler: only write(2) and tcsetattr(3).
void restoreTerminal() {
    if (!terminalSaved) return;
    if (kittyPushed) ::write(STDOUT_FILENO, PopKittyFlags.data(), PopKittyFlags.size());
    if (mouseTracking) ::write(STDOUT_FILENO, MouseOff.data(), MouseOff.size());
    ::write(STDOUT_FILENO, LeaveScreen.data(), LeaveScreen.size());
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    terminalSaved = kittyPushed = mouseTracking = false;
}

class RawTerminal {
public:
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) throw std::runtime_error("standard input is not a terminal");
        terminalSaved = true;
        std::atexit(restoreTerminal);
        catchStopSignals();
        termios raw = savedTerminal;
        cfmakeraw(&raw);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
        writeAll(EnterScreen);
    }
    ~RawTerminal() { restoreTerminal(); }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
};

std::string readAvailable(int timeoutMilliseconds) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    std::string bytes;
    if (poll(&fd, 1, timeoutMilliseconds) <= 0) return bytes;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) bytes.assign(buffer, size_t(n));
    return bytes;
}

// Asks for the kitty flags, with the primary device attributes behind as a
// fence: a terminal that answers only the latter lacks the protocol.
bool queryKitty(std::string& leftover) {
    writeAll("\x1b[?u\x1b[c");
    std::string reply;
    const auto deadline = WallClock::Clock::now() + std::chrono::milliseconds(500);
    while (WallClock::Clock::now() < deadline) {
        reply += readAvailable(50);
        const size_t attributes = reply.find("\x1b[?");
        for (size_t at = attributes; at != std::string::npos; at = reply.find("\x1b[?", at + 1)) {
            size_t end = at + 3;
            while (end < reply.size() && (std::isdigit(uint8_t(reply[end])) || reply[end] == ';')) ++end;
            if (end >= reply.size()) break;
            if (reply[end] == 'u') {
                leftover = reply.substr(0, at);
                return true;
            }
            if (reply[end] == 'c') {
                leftover = reply.substr(0, at);
                return false;
            }
        }
    }
    leftover = reply;
    return false;
}

constexpr std::array<int, 8> AnsiOfCga = {0, 4, 2, 6, 1, 5, 3, 7};  // CGA's BGR bit order to ANSI's

std::string colourSequence(uint8_t attribute, bool monochrome) {
    int foreground = attribute & 0x0F, background = attribute >> 4 & 0x07;
    if (monochrome) {
        const bool reverse = (attribute & 0x07) == 0 && background == 7;
        const bool hidden = (attribute & 0x77) == 0;
        foreground = hidden ? 0 : reverse ? 0 : (attribute & 0x08 ? 15 : 7);
        background = reverse ? 7 : 0;
        const bool underline = !reverse && (attribute & 0x07) == 1;
        return "\x1b[0;" + std::string(underline ? "4;" : "") + std::to_string(30 + AnsiOfCga[foreground & 7]) +
               (foreground & 8 ? ";1" : "") + ";" + std::to_string(40 + AnsiOfCga[background]) + "m";
    }
    const int fore = AnsiOfCga[foreground & 7];
    return "\x1b[0;" + std::to_string(foreground & 8 ? 90 + fore : 30 + fore) + ";" +
           std::to_string(40 + AnsiOfCga[background]) + (attribute & 0x80 ? ";5" : "") + "m";
}

struct TerminalSize {
    int columns = ScreenColumns;
    int rows = ScreenRows;
    bool operator==(const TerminalSize&) const = default;
};

TerminalSize terminalSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
    return {size.ws_col, size.ws_row};
}

class TerminalScreen : public FrameSink, public KeySource {
public:
    // How long the first screen's bottom rows, and a notice, stay.
    static constexpr std::chrono::seconds HintTime{4};

    // `notice`, when there is one, stands above the hint.
    TerminalScreen(ScreenCharset& charset, bool kitty, std::string leftover, const std::string& notice,
                   MouseRelay* mouse)
        : charset_(charset), decoder_(charset_), mouse_(mouse), pendingInput_(std::move(leftover)) {
        decoder_.setKittyActive(kitty);
        std::vector<std::string> lines;
        if (!notice.empty()) lines.push_back(notice);
        lines.push_back(std::string("Lexavo: hold Ctrl + Left Shift") + (kitty ? "" : " (here F11)") +
                        " to translate the word at the cursor;");
        lines.push_back("kelva's start-up banner lists the other hotkeys (and man lexavo does).");
        lines.push_back(std::string(QuitChord::ShotDescription) + " saves a picture of the screen; " +
                        std::string(QuitChord::Description) + " switches the PC off.");
        showBottomLines(std::move(lines));
    }

    std::chrono::milliseconds frameInterval() const override { return std::chrono::milliseconds(33); }

    // The terminal blinks by itself (SGR 5 and its own cursor).
    void present(const ScreenState& screen, BlinkPhase) override {
        if (!terminalSaved) return;   // given back already
        // A clipped screen would hide the status rows programs keep at the
        // bottom: a smaller terminal is asked to grow instead.
        const TerminalSize size = terminalSize();
        if (size.columns < ScreenColumns || size.rows < ScreenRows) {
            if (!tooSmall_ || size != tooSmallSize_)
                writeAll("\x1b[0m\x1b[?25l\x1b[H\x1b[2JThe virtual PC needs a terminal of at least\r\n80 columns and 25 "
                         "rows; this one has " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                         ".\r\nPlease make it larger (" + std::string(QuitChord::Description) + " leaves).");
            tooSmall_ = true;
            tooSmallSize_ = size;
            shownRows_ = {};
            return;
        }
        if (tooSmall_) {
            writeAll("\x1b[0m\x1b[H\x1b[2J");
            tooSmall_ = false;
        }
        if (screen.codePage != charset_.codePage()) {
            charset_.select(screen.codePage);
            shownRows_ = {};
        }
        shown_ = screen;
        const bool hint = WallClock::Clock::now() < bottomLinesUntil_;
        const int firstHintRow = ScreenRows - int(bottomLines_.size());
        std::string out = "\x1b[?25l";
        for (int row = 0; row < ScreenRows; ++row) {
            std::string line = "\x1b[" + std::to_string(row + 1) + ";1H";
            int lastAttribute = -1;
            if (hint && row >= firstHintRow) {
                std::string text = " " + bottomLines_[size_t(row - firstHintRow)];
                text.resize(ScreenColumns, ' ');
                line += "\x1b[0;30;47m" + text;
                if (line != shownRows_[size_t(row)]) out += line;
                shownRows_[size_t(row)] = line;
                continue;
            }
            for (int column = 0; column < ScreenColumns; ++column) {
                const uint8_t attribute = screen.attribute(row, column);
                if (attribute != lastAttribute) line += colourSequence(attribute, screen.monochrome());
                lastAttribute = attribute;
                appendUtf8(line, charset_.character(screen.character(row, column)));
            }
            // Only the rows that changed go out.
            if (line != shownRows_[size_t(row)]) {
                out += line;
                shownRows_[size_t(row)] = line;
            }
        }
        out += "\x1b[0m";
        if (screen.cursorShown)
            out += "\x1b[" + std::to_string(screen.cursorRow + 1) + ";" + std::to_string(screen.cursorColumn + 1) + "H\x1b[?25h";
        writeAll(out);
    }

    HostInput poll(std::chrono::milliseconds timeout) override {
        std::string bytes = std::move(pendingInput_);
        pendingInput_.clear();
        const auto now = WallClock::Clock::now();
        // Bytes that wait for more (an Esc that may begin a chord) wait no
        // longer than their window.
        auto wait = timeout;
        if (!bytes.empty()) wait = {};
        else if (pendingSince_)
            wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  *pendingSince_ + decoder_.pendingWindow() - now),
                              std::chrono::milliseconds{}, timeout);
        bytes += readAvailable(int(wait.count()));
        HostInput input;
        followMouseTracking();
        if (stopSignal() != 0) {
            // The terminal goes back at once, before the PC and what runs
            // in it (an attached program slow to end) are taken down.
            restoreTerminal();
            input.quit = true;
            return input;
        }
        if (bytes.empty() && !decoder_.pending()) return input;
        // The rest of a sequence cut between two reads follows at once.
        if (!bytes.empty()) pendingInput_ = readAvailable(int(SequenceRestWindow.count()));
        TerminalInput keys = decoder_.decode(bytes, false);
        if (decoder_.pending() && pendingInput_.empty()) {
            const auto checked = WallClock::Clock::now();
            if (!pendingSince_) pendingSince_ = checked;
            if (checked - *pendingSince_ >= decoder_.pendingWindow()) {
                // Nothing more came: a lone Esc is the Esc key.
                const TerminalInput rest = decoder_.decode({}, true);
                keys.actions.insert(keys.actions.end(), rest.actions.begin(), rest.actions.end());
                if (!rest.heldChord.empty()) keys.heldChord = rest.heldChord;
                keys.untypable += rest.untypable;
            }
        }
        if (!decoder_.pending()) pendingSince_.reset();
        if (mouse_)
            for (const MouseReport& report : keys.mouse) mouse_->report(report);
        input.actions = keys.actions;
        input.heldChord = keys.heldChord;
        if (keys.untypable != 0) writeAll("\a");
        if (quitChord_.take(input.actions)) input.quit = true;
        if (quitChord_.takeShot()) savePictureOfScreen();
        return input;
    }

private:
    // Each line on rows of its own, a long one (a picture's path) over as
    // many as it needs.
    void showBottomLines(const std::vector<std::string>& lines) {
        constexpr size_t Width = ScreenColumns - 1;  // after the blank in front
        bottomLines_.clear();
        for (const std::string& line : lines)
            for (size_t at = 0; at == 0 || at < line.size(); at += Width) bottomLines_.push_back(line.substr(at, Width));
        bottomLinesUntil_ = WallClock::Clock::now() + HintTime;
    }

    // Drawn as the window draws it, from the screen last shown; the notice
    // says where it went.
    void savePictureOfScreen() {
        const ScreenFont font(charset_);
        Frame frame;
        renderScreen(shown_, font, BlinkPhase::Shown, frame);
        showBottomLines({"Lexavo: " + describe(savePicture(frame))});
        shownRows_ = {};
    }

    // The outer terminal reports the mouse as the attached program asked.
    void followMouseTracking() {
        const MouseRelay::Tracking wanted = mouse_ ? mouse_->wanted() : MouseRelay::Tracking::Off;
        if (wanted == tracking_ || !terminalSaved) return;
        std::string modes(MouseOff);
        modes += MouseModes[size_t(wanted)];
        writeAll(modes);
        tracking_ = wanted;
        mouseTracking = wanted != MouseRelay::Tracking::Off;
    }

    ScreenCharset& charset_;
    TerminalKeyDecoder decoder_;
    MouseRelay* mouse_;
    MouseRelay::Tracking tracking_ = MouseRelay::Tracking::Off;
    std::string pendingInput_;
    // Since when the decoder holds bytes that wait for more.
    std::optional<WallClock::Clock::time_point> pendingSince_;
    std::array<std::string, ScreenRows> shownRows_;
    QuitChord quitChord_;
    std::vector<std::string> bottomLines_;
    WallClock::Clock::time_point bottomLinesUntil_;
    ScreenState shown_;
    bool tooSmall_ = false;
    TerminalSize tooSmallSize_;
};

}  // namespace

int runTerminal(Session& session, const std::string& notice) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::cerr << "lexavo: the terminal front end needs a terminal on standard input and output\n";
        return 2;
    }
    std::string error;
    {
        RawTerminal terminal;
        std::string leftover;
        const bool kitty = queryKitty(leftover);
        if (kitty) {
            writeAll(PushKittyFlags);
            kittyPushed = true;
        }
        ScreenCharset charset(session.codePage());
        TerminalScreen screen(charset, kitty, leftover, notice, session.mouseRelay());
        pc::Machine& pc = session.machine();
        InteractiveLink link(pc, screen, screen);
        pc.board.setHost(&link);
        try {
            session.runFirstProcess();
        } catch (...) {
            pc.board.setHost(nullptr);
            throw;  // the terminal is restored on the way
        }
        pc.board.setHost(nullptr);
        error = session.startError();
    }
    if (!error.empty()) {
        std::cerr << "lexavo: " << error << "\n";
        return MachineFaultStatus;
    }
    // Ended by a signal: the status a shell gives a program it killed.
    if (const int signal = stopSignal(); signal != 0) return 128 + signal;
    return 0;
}

}  // namespace host
