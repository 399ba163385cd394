#include "apps/bridge/bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "textmode/bios.h"
#include "textmode/command_line.h"
#include "textmode/dos.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"
#include "textmode/screen.h"

namespace apps {

namespace tm = lexavo::textmode;

namespace {

constexpr int Rows = 25, Columns = 80;

// The bridge's own image: the PSP, the buffers DOS calls take, the stack.
struct BridgeData {
    tm::CommandRun run;
    uint8_t firstCommand[128];
};
static_assert(lexavo::textmode::PcStruct<BridgeData>);
constexpr uint16_t DataOffset = 0x0100;
constexpr uint16_t StackTopOffset = 0x0800;
static_assert(DataOffset + sizeof(BridgeData) + 0x200 <= StackTopOffset);
constexpr uint16_t ImageParagraphs = StackTopOffset / 16;

// How long the bridge lets the PC idle between two looks at the terminal:
// short enough that output shows at once, long enough to cost nothing.
constexpr uint32_t IdleMicroseconds = 10000;
// How long the bridge waits for a program's answer to keys (awaitAnswer):
// for it to begin, for a pause that ends it, and in all.
constexpr BridgeClock::Milliseconds FirstAnswer{50}, Quiet{5}, AnswerLimit{150};
// How long a program stopped from outside has to end before SIGKILL.
constexpr BridgeClock::Milliseconds StopGrace{2000};

// The text-mode palette in red, green and blue, by colour number.
constexpr uint8_t Palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// Terminal colours 0-7 are black, red, green, yellow, blue, magenta, cyan,
// white; the adapter numbers blue 1 and red 4.
constexpr uint8_t AnsiToAdapter[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t nearestColour(uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (uint8_t i = 0; i < 16; ++i) {
        const int dr = red - Palette[i][0], dg = green - Palette[i][1], db = blue - Palette[i][2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) bestDistance = distance, best = i;
    }
    return best;
}

// Alt + a letter or digit arrives as its scan code with no character.
char altCharacter(uint8_t scan) {
    static constexpr char Top[] = "qwertyuiop", Home[] = "asdfghjkl", Bottom[] = "zxcvbnm", Digits[] = "1234567890-=";
    if (scan >= 0x10 && scan <= 0x19) return Top[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x26) return Home[scan - 0x1E];
    if (scan >= 0x2C && scan <= 0x32) return Bottom[scan - 0x2C];
    if (scan >= 0x78 && scan <= 0x83) return Digits[scan - 0x78];
    return 0;
}

struct NamedScan {
    uint8_t scan;
    VTermKey key;
    int modifiers;   // what the scan code itself says (Ctrl + Left is its own code)
};
constexpr NamedScan ExtendedKeys[] = {
    {0x48, VTERM_KEY_UP, 0},           {0x50, VTERM_KEY_DOWN, 0},       {0x4B, VTERM_KEY_LEFT, 0},
    {0x4D, VTERM_KEY_RIGHT, 0},        {0x47, VTERM_KEY_HOME, 0},       {0x4F, VTERM_KEY_END, 0},
    {0x49, VTERM_KEY_PAGEUP, 0},       {0x51, VTERM_KEY_PAGEDOWN, 0},   {0x52, VTERM_KEY_INS, 0},
    {0x53, VTERM_KEY_DEL, 0},          {0x8D, VTERM_KEY_UP, VTERM_MOD_CTRL},
    {0x91, VTERM_KEY_DOWN, VTERM_MOD_CTRL},  {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL}, {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},   {0x84, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},
    {0x76, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL}, {0x92, VTERM_KEY_INS, VTERM_MOD_CTRL},
    {0x93, VTERM_KEY_DEL, VTERM_MOD_CTRL},   {0x98, VTERM_KEY_UP, VTERM_MOD_ALT},
    {0xA0, VTERM_KEY_DOWN, VTERM_MOD_ALT},   {0x9B, VTERM_KEY_LEFT, VTERM_MOD_ALT},
    {0x9D, VTERM_KEY_RIGHT, VTERM_MOD_ALT},  {0x97, VTERM_KEY_HOME, VTERM_MOD_ALT},
    {0x9F, VTERM_KEY_END, VTERM_MOD_ALT},    {0x99, VTERM_KEY_PAGEUP, VTERM_MOD_ALT},
    {0xA1, VTERM_KEY_PAGEDOWN, VTERM_MOD_ALT}, {0xA2, VTERM_KEY_INS, VTERM_MOD_ALT},
    {0xA3, VTERM_KEY_DEL, VTERM_MOD_ALT},    {0x1C, VTERM_KEY_ENTER, 0},
    {0xA6, VTERM_KEY_ENTER, VTERM_MOD_ALT},  {0x0E, VTERM_KEY_BACKSPACE, VTERM_MOD_ALT},
    {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT},  {0x94, VTERM_KEY_TAB, VTERM_MOD_CTRL},
    {0xA5, VTERM_KEY_TAB, VTERM_MOD_ALT},    {0x01, VTERM_KEY_ESCAPE, VTERM_MOD_ALT},
};

// F1-F10 in four groups (plain, Shift, Ctrl, Alt), then F11 and F12 in the
// same four.
bool functionKey(uint8_t scan, int& number, int& modifiers) {
    static constexpr uint8_t Groups[4] = {0x3B, 0x54, 0x5E, 0x68};
    static constexpr int GroupModifiers[4] = {0, VTERM_MOD_SHIFT, VTERM_MOD_CTRL, VTERM_MOD_ALT};
    for (int g = 0; g < 4; ++g)
        if (scan >= Groups[g] && scan < Groups[g] + 10) {
            number = scan - Groups[g] + 1;
            modifiers = GroupModifiers[g];
            return true;
        }
    static constexpr uint8_t Late[4][2] = {{0x85, 0x86}, {0x87, 0x88}, {0x89, 0x8A}, {0x8B, 0x8C}};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 2; ++k)
            if (scan == Late[g][k]) {
                number = 11 + k;
                modifiers = GroupModifiers[g];
                return true;
            }
    return false;
}

int modifiersOf(uint8_t shiftFlags) {
    int modifiers = 0;
    if (shiftFlags & 0x03) modifiers |= VTERM_MOD_SHIFT;
    if (shiftFlags & 0x04) modifiers |= VTERM_MOD_CTRL;
    if (shiftFlags & 0x08) modifiers |= VTERM_MOD_ALT;
    return modifiers;
}

// Hands one key word to libvterm's keyboard encoder, which writes the
// terminal's bytes for it (in the cursor-key mode the program chose) to the
// output callback.
void encodeKey(VTerm* vt, uint16_t keyWord, uint8_t shiftFlags, char32_t character) {
    const uint8_t scan = uint8_t(keyWord >> 8);
    const uint8_t code = uint8_t(keyWord);
    const int held = modifiersOf(shiftFlags);
    const bool extended = code == 0 || (code == 0xE0 && scan != 0);
    if (!extended) {
        switch (code) {
        case '\r': vterm_keyboard_key(vt, VTERM_KEY_ENTER, VTermModifier(held & VTERM_MOD_ALT)); return;
        case 0x08: vterm_keyboard_key(vt, VTERM_KEY_BACKSPACE, VTermModifier(held & VTERM_MOD_ALT)); return;
        case '\t': vterm_keyboard_key(vt, VTERM_KEY_TAB, VTermModifier(held & VTERM_MOD_SHIFT)); return;
        case 0x1B:
            if (scan == 0x01) {
                vterm_keyboard_key(vt, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
                return;
            }
            break;
        default: break;
        }
        if (code < 0x20 || code == 0x7F) {
            // Ctrl + a letter is the letter with Ctrl to the encoder; Ctrl +
            // [ \ ] ^ _ and Ctrl + Backspace are their control characters as
            // they stand.
            if (code >= 1 && code <= 26) vterm_keyboard_unichar(vt, char32_t(code + 0x60), VTERM_MOD_CTRL);
            else vterm_keyboard_unichar(vt, code, VTERM_MOD_NONE);
            return;
        }
        // A key word with a printable character was not made with Alt: the
        // BIOS gives Alt + a letter as its scan code alone, and a character
        // composed on the keypad is stored when Alt goes up. Alt held now is
        // the next key's, pressed before this one was read.
        if (character != 0) vterm_keyboard_unichar(vt, character, VTERM_MOD_NONE);
        return;
    }
    for (const NamedScan& named : ExtendedKeys)
        if (named.scan == scan) {
            vterm_keyboard_key(vt, named.key, VTermModifier(named.modifiers | held));
            return;
        }
    int number = 0, modifiers = 0;
    if (functionKey(scan, number, modifiers)) {
        vterm_keyboard_key(vt, VTermKey(VTERM_KEY_FUNCTION(number)), VTermModifier(modifiers));
        return;
    }
    if (const char letter = altCharacter(scan)) vterm_keyboard_unichar(vt, char32_t(letter), VTERM_MOD_ALT);
}

std::unique_ptr<VTerm, void (*)(VTerm*)> newTerminal() {
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(Rows, Columns), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    return vt;
}

// ---- the running bridge ------------------------------------------------------

class Bridge {
public:
    Bridge(tm::Cpu& cpu, const BridgeCharacters& characters, BridgeClock& clock, BridgeMouse* mouse)
        : cpu_(cpu), characters_(characters), clock_(clock), mouse_(mouse), vt_(newTerminal()) {
        codePage_ = tm::displayCodePage(cpu);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_set_callbacks(screen_, &Callbacks, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_output_set_callback(vt_.get(), &output, this);
        vterm_screen_reset(screen_, 1);
        for (bool& row : dirty_) row = true;
    }

    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;
    // A machine switched off while the program runs (the window closed, a
    // signal to lexavo) takes it down too: its terminal hangs up and its
    // process group gets SIGHUP and SIGTERM; what still runs after
    // StopGrace (a program that ignores both) gets SIGKILL.
    ~Bridge() {
        if (master_ >= 0) ::close(master_);
        if (child_ <= 0) return;
        ::kill(-child_, SIGHUP);
        ::kill(-child_, SIGTERM);
        const auto end = clock_.now() + StopGrace;
        while (::waitpid(child_, nullptr, WNOHANG) == 0) {
            if (clock_.now() >= end) {
                ::kill(-child_, SIGKILL);
                while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            clock_.waitFor(-1, 0, BridgeClock::Milliseconds(20));
        }
        // What the program left running in its group goes with it.
        ::kill(-child_, SIGKILL);
    }

    bool start(const std::vector<std::string>& argv, BridgeOutcome& outcome);
    // Until the program ends: its output to the screen, the PC's keys to it.
    void run(BridgeOutcome& outcome);

private:
    static int damage(VTermRect rect, void* user) {
        auto* self = static_cast<Bridge*>(user);
        for (int row = std::max(0, rect.start_row); row < std::min(Rows, rect.end_row); ++row) self->dirty_[row] = true;
        return 1;
    }
    static int moveRect(VTermRect dest, VTermRect, void* user) { return damage(dest, user); }
    static int moveCursor(VTermPos pos, VTermPos, int visible, void* user) {
        auto* self = static_cast<Bridge*>(user);
        self->cursor_ = pos;
        self->cursorVisible_ = visible != 0;
        self->cursorMoved_ = true;
        return 1;
    }
    static int setProperty(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_MOUSE) {
            auto* self = static_cast<Bridge*>(user);
            if (self->mouse_) self->mouse_->tracking(value->number);
        }
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            auto* self = static_cast<Bridge*>(user);
            self->cursorVisible_ = value->boolean != 0;
            self->cursorMoved_ = true;
        }
        return 1;
    }
    static void output(const char* bytes, size_t length, void* user) {
        auto* self = static_cast<Bridge*>(user);
        while (length > 0 && self->master_ >= 0) {
            const ssize_t n = ::write(self->master_, bytes, length);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                self->clock_.waitFor(self->master_, POLLOUT, BridgeClock::Milliseconds(100));
                continue;
            }
            if (n <= 0) return;
            bytes += n;
            length -= size_t(n);
        }
    }
    // The screen's changes, each called with this bridge as its user
    // pointer; the bell, resizing and the scrollback are not asked for.
    static constexpr VTermScreenCallbacks Callbacks = {
        .damage = damage,
        .moverect = moveRect,
        .movecursor = moveCursor,
        .settermprop = setProperty,
    };

    // Reads what the program wrote; false once the terminal has closed.
    bool readOutput();
    void drawChanges();
    uint8_t cellByte(const VTermScreenCell& cell) const;
    uint8_t cellAttribute(const VTermScreenCell& cell) const;
    // True when a key went to the program.
    bool sendKeys();
    // The outer terminal's mouse reports, in the encoding the program chose;
    // true when one went.
    bool sendMouse();

    tm::Cpu& cpu_;
    const BridgeCharacters& characters_;
    BridgeClock& clock_;
    BridgeMouse* mouse_;
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
    std::string unfinished_;   // the start of a UTF-8 sequence the last read cut off
    VTermScreen* screen_ = nullptr;
    int codePage_ = 437;
    int master_ = -1;
    pid_t child_ = -1;
    bool dirty_[Rows] = {};
    VTermPos cursor_{0, 0};
    bool cursorVisible_ = true;
    bool cursorMoved_ = true;
};

bool Bridge::start(const std::vector<std::string>& argv, BridgeOutcome& outcome) {
    if (argv.empty()) {
        outcome.error = "no program to start";
        return false;
    }
    // The child tells an exec failure through a pipe that closes on success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        outcome.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    winsize size{};
    size.ws_row = Rows;
    size.ws_col = Columns;
    const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) {
        outcome.error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        ::close(report[0]);
        ::setenv("TERM", "xterm-256color", 1);
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    child_ = pid;
    ::close(report[1]);
    int error = 0;
    ssize_t got;
    do got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof error)) {
        outcome.error = "cannot start " + argv[0] + ": " + std::strerror(error);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        ::close(master_);
        master_ = -1;
        return false;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    outcome.started = true;
    return true;
}

bool Bridge::readOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // libvterm decodes each write on its own, so a character cut
            // between two reads would come out as two broken ones: the
            // unfinished end of a read waits for the rest.
            unfinished_.append(buffer, size_t(n));
            const size_t whole = unfinished_.size() - unfinishedUtf8Tail(unfinished_);
            vterm_input_write(vt_.get(), unfinished_.data(), whole);
            unfinished_.erase(0, whole);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        return false;   // EIO: the last process on the terminal has gone
    }
}

uint8_t Bridge::cellByte(const VTermScreenCell& cell) const {
    char32_t c = cell.chars[0];
    if (c == 0 || c == char32_t(-1)) return ' ';
    // Combining accents join their letter where a precomposed form exists.
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        if (const char32_t joined = withAccent(c, cell.chars[i])) c = joined;
    if (const auto byte = characters_.byteFor(codePage_, c)) return *byte;
    if (const char32_t plain = plainerForm(c))
        if (const auto byte = characters_.byteFor(codePage_, plain)) return *byte;
    return MissingCharacterByte;
}

uint8_t Bridge::cellAttribute(const VTermScreenCell& cell) const {
    auto colour = [&](VTermColor c, uint8_t fallback) -> uint8_t {
        if ((VTERM_COLOR_IS_DEFAULT_FG(&c) && fallback == 7) || (VTERM_COLOR_IS_DEFAULT_BG(&c) && fallback == 0))
            return fallback;
        if (VTERM_COLOR_IS_INDEXED(&c)) return attributeColour(c.indexed.idx, 0, 0, 0);
        return attributeColour(-1, c.rgb.red, c.rgb.green, c.rgb.blue);
    };
    uint8_t fg = colour(cell.fg, 7);
    uint8_t bg = colour(cell.bg, 0);
    if (cell.attrs.bold && fg < 8) fg = uint8_t(fg | 8);
    if (cell.attrs.reverse) std::swap(fg, bg);
    return uint8_t((bg & 7) << 4 | fg);
}

void Bridge::drawChanges() {
    for (int row = 0; row < Rows; ++row) {
        if (!dirty_[row]) continue;
        dirty_[row] = false;
        for (int column = 0; column < Columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
            const uint8_t text[2] = {cellByte(cell), 0};
            tm::putText(cpu_, text, cellAttribute(cell), uint16_t(row), uint16_t(column));
            if (cell.width == 2 && column + 1 < Columns) {
                const uint8_t blank[2] = {' ', 0};
                tm::putText(cpu_, blank, cellAttribute(cell), uint16_t(row), uint16_t(++column));
            }
        }
    }
    if (cursorMoved_) {
        cursorMoved_ = false;
        // A hidden cursor is parked below the screen, as text-mode programs do.
        if (cursorVisible_) tm::setCursor(cpu_, uint8_t(cursor_.row), uint8_t(cursor_.col));
        else tm::setCursor(cpu_, Rows, 0);
    }
}

bool Bridge::sendKeys() {
    bool sent = false;
    uint16_t keyWord = 0;
    while (tm::peekEnhancedKey(cpu_, keyWord)) {
        sent = true;
        keyWord = tm::readEnhancedKey(cpu_);
        const uint8_t code = uint8_t(keyWord);
        const char32_t character = code >= 0x20 && code != 0x7F && !(code == 0xE0 && (keyWord >> 8) != 0)
                                       ? characters_.character(codePage_, code)
                                       : 0;
        encodeKey(vt_.get(), keyWord, tm::shiftState(cpu_), character);
    }
    return sent;
}

bool Bridge::sendMouse() {
    if (!mouse_) return false;
    bool sent = false;
    BridgeMouseEvent event;
    while (mouse_->next(event)) {
        sent = true;
        const auto modifiers = VTermModifier(event.modifiers & (VTERM_MOD_SHIFT | VTERM_MOD_ALT | VTERM_MOD_CTRL));
        vterm_mouse_move(vt_.get(), std::clamp(event.row, 0, Rows - 1), std::clamp(event.column, 0, Columns - 1),
                         modifiers);
        if (event.button != 0) vterm_mouse_button(vt_.get(), event.button, event.pressed, modifiers);
    }
    return sent;
}

void Bridge::run(BridgeOutcome& outcome) {
    bool open = true;
    while (open) {
        open = readOutput();
        drawChanges();
        if (!open) break;
        const bool clicked = sendMouse();
        if (sendKeys() || clicked) {
            open = awaitAnswer(clock_, master_, [this] { return readOutput(); });
            drawChanges();
            if (!open) break;
        }
        tm::waitMicroseconds(cpu_, IdleMicroseconds);
    }
    ::close(master_);
    master_ = -1;
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    outcome.finished = true;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace

bool awaitAnswer(BridgeClock& clock, int terminal, const std::function<bool()>& read) {
    const BridgeClock::Milliseconds end = clock.now() + AnswerLimit;
    BridgeClock::Milliseconds wait = FirstAnswer;
    for (;;) {
        const BridgeClock::Milliseconds left = end - clock.now();
        if (left <= BridgeClock::Milliseconds(0) || !clock.waitFor(terminal, POLLIN, std::min(wait, left))) return true;
        if (!read()) return false;
        wait = Quiet;
    }
}

size_t unfinishedUtf8Tail(std::string_view bytes) {
    // A lead byte among the last three, followed only by continuation
    // bytes and fewer of them than it announces.
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = uint8_t(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const size_t length = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte < 0xF0 ? 3 : byte >= 0xC2 && byte < 0xE0 ? 2 : 0;
        return length > back ? back : 0;
    }
    return 0;
}

uint8_t attributeColour(int index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index >= 0 && index < 8) return AnsiToAdapter[index];
    if (index >= 8 && index < 16) return uint8_t(AnsiToAdapter[index - 8] | 8);
    if (index >= 16 && index < 232) {
        static constexpr uint8_t Levels[6] = {0, 95, 135, 175, 215, 255};
        const int cube = index - 16;
        return nearestColour(Levels[cube / 36], Levels[cube / 6 % 6], Levels[cube % 6]);
    }
    if (index >= 232 && index < 256) {
        const auto grey = uint8_t(8 + 10 * (index - 232));
        return nearestColour(grey, grey, grey);
    }
    return nearestColour(red, green, blue);
}

char32_t withAccent(char32_t letter, char32_t accent) {
    struct Accent {
        char32_t mark;
        const char* letters;     // the letters that take it
        const char32_t* joined;  // and what each becomes
    };
    static constexpr Accent Accents[] = {
        {0x0300, "AEIOUaeiou", U"ÀÈÌÒÙàèìòù"},
        {0x0301, "AEIOUYaeiouy", U"ÁÉÍÓÚÝáéíóúý"},
        {0x0302, "AEIOUaeiou", U"ÂÊÎÔÛâêîôû"},
        {0x0303, "ANOano", U"ÃÑÕãñõ"},
        {0x0308, "AEIOUaeiouy", U"ÄËÏÖÜäëïöüÿ"},
        {0x030A, "Aa", U"Åå"},
        {0x0327, "Cc", U"Çç"},
    };
    if (letter >= 0x80) return 0;
    for (const Accent& a : Accents) {
        if (a.mark != accent) continue;
        if (const char* at = std::strchr(a.letters, int(letter)); at && letter != 0) return a.joined[at - a.letters];
        return 0;
    }
    return 0;
}

char32_t plainerForm(char32_t c) {
    struct Range {
        char32_t first;
        const char* letters;   // one plain letter for each character from first on
    };
    // Latin-1 and Latin Extended-A letters, by their base letter.
    static constexpr Range Ranges[] = {
        {0xC0, "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty"},
        {0x100, "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"},
    };
    for (const Range& range : Ranges) {
        const size_t count = std::strlen(range.letters);
        if (c >= range.first && c < range.first + count) return char32_t(uint8_t(range.letters[c - range.first]));
    }
    switch (c) {
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: return ' ';
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return '"';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x2026: return '.';
    case 0x2022: case 0x00B7: return 0x2219;   // bullet: the bullet operator most pages have
    default: return 0;
    }
}

std::string terminalBytesForKey(uint16_t keyWord, uint8_t shiftFlags, char32_t character) {
    auto vt = newTerminal();
    vterm_obtain_state(vt.get());
    encodeKey(vt.get(), keyWord, shiftFlags, character);
    char buffer[64];
    const size_t n = vterm_output_read(vt.get(), buffer, sizeof buffer);
    return std::string(buffer, n);
}

void runBridge(tm::Cpu& cpu, const BridgeCommand& command, const BridgeCharacters& characters, BridgeOutcome& outcome,
               BridgeClock& clock, BridgeMouse* mouse) {
    const tm::OwnStack stack(cpu, StackTopOffset);
    BridgeData& d = tm::dataArea<BridgeData>(cpu, DataOffset);
    d = BridgeData{};
    // The block DOS gave the program is cut to its image, so the command
    // interpreter and a resident program can load beside it.
    tm::resizeMemory(cpu, tm::ownSegment(cpu), ImageParagraphs);
    if (!command.firstCommand.empty() && command.firstCommand.size() < sizeof d.firstCommand) {
        std::memcpy(d.firstCommand, command.firstCommand.c_str(), command.firstCommand.size() + 1);
        tm::runCommandLine(cpu, d.run, d.firstCommand);
    }
    Bridge bridge(cpu, characters, clock, mouse);
    if (!bridge.start(command.argv, outcome)) {
        tm::exitProgram(cpu, uint8_t(outcome.exitStatus));
        return;
    }
    bridge.run(outcome);
    tm::exitProgram(cpu, uint8_t(outcome.exitStatus));
}

}  // namespace apps
