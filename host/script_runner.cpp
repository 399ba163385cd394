/*
 * Plays a parsed script on the emulated machine from inside the machine's own wait loops. run()
 * registers the runner as host and starts the first process; from then on each call of waiting()
 * goes through advance(), which starts commands until busy() says the machine has to run on.
 * Checks and printing finish within start(), while keys, `ticks`, `settle` and the waits leave
 * state behind that busy() examines on later calls. Time is measured in the machine's clocks, so
 * each pause needs an event in the scheduler to wake the runner at the right moment. Failures are
 * printed and counted without stopping the script, and the count decides the exit status.
 */
#include "host/script_runner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "host/font.h"
#include "host/programs.h"
#include "host/render.h"
#include "host/screen_state.h"
#include "pc/fault.h"

namespace host {

namespace {

// Applied to both the screen row and the text it is compared with, so trailing blanks on either
// side make no difference.
std::string trimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string hex2(int value) {
    // Two digits and the closing zero; the mask below keeps the value from needing more.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

}  // namespace

int keyBufferCount(const pc::Bios& bios) {
    const pc::BiosDataArea& data = bios.data();
    // An empty or reversed buffer range must not reach the divisions below.
    const int size = uint16_t(data.keyBufferEnd) - uint16_t(data.keyBufferStart);
    if (size <= 0) return 0;
    // The buffer is a ring of two-byte words, so the tail may lie below the head. With a size of
    // 32, head 3Ch and tail 20h the difference is -28; adding the size gives 4 bytes, or 2 keys.
    return ((uint16_t(data.keyBufferTail) - uint16_t(data.keyBufferHead)) % size + size) % size / 2;
}

// Session and stream are held by reference and must outlive the runner. The command list is not
// changed after this, which keeps the pointer in current_ valid.
ScriptRunner::ScriptRunner(Session& session, std::vector<Command> commands, std::ostream& out, Pacing pacing)
    : session_(session), pacing_(pacing), commands_(std::move(commands)), out_(out), charset_(session.codePage()) {}

int ScriptRunner::run() {
    pc::Machine& pc = session_.machine();
    // Must come before the first process runs, or its wait loops would not reach waiting() and no
    // command would start.
    pc.board.setHost(this);
    try {
        const bool stillOn = session_.runFirstProcess();
        // A machine that cannot start its first program is at fault.
        if (!session_.startError().empty()) {
            out_ << "lexavo: " << session_.startError() << "\n";
            pc.board.setHost(nullptr);
            return 3;
        }
        // The first process ended before the script did: the rest runs on
        // the machine as it stands, idling through its timer ticks.
        if (stillOn && !ended_) pc.runUntilPowerOff([&] {
            // The loop below has no exit of its own; it ends when waiting() finds the script
            // finished and powers the machine off.
            pc.board.cpu.sti();  // a halted PC still takes its timer and keyboard interrupts
            for (;;) pc.board.idle();
        });
        // However the script ended, the machine must be sound where it
        // stopped: no interrupt left in service, a sound memory chain, no
        // vector into freed memory, and every resident kelva within its
        // stack.
        requireSoundSession(pc);
    } catch (const pc::MachineFault& fault) {
        out_ << "lexavo: machine fault: " << fault.what() << "\n";
        printScreen();
        return 3;
    }
    pc.board.setHost(nullptr);
    // The machine went off with commands still to start. That counts as a failure even if each
    // check so far held, and the line named is that of the first command not started.
    if (next_ < commands_.size()) {
        out_ << "lexavo: the script stopped at line " << commands_[next_].line << "\n";
        ++failures_;
    }
    return failures_ == 0 ? 0 : 1;
}

// Puts an empty event in the scheduler so that virtual time stops at `when` instead of jumping
// past it. busy() asks for the same moment on many calls, and the first test avoids piling up
// events; once the moment has passed, the old event no longer counts and a new one is made.
void ScriptRunner::wakeAt(pc::Board& board, pc::Clocks when) {
    if (wakeScheduledAt_ == when && when > board.now()) return;
    wakeScheduledAt_ = when;
    board.scheduler.at(when, [] {});
}

// True means the machine must run on, false that the next command may start. advance() starts a
// command only after a false, so at most one kind of pending work is open at a time: keys, a
// `ticks` pause, a settle or a wait.
bool ScriptRunner::busy(pc::Board& board) {
    if (!actions_.empty()) {
        if (board.now() < nextActionAt_) {
            wakeAt(board, nextActionAt_);
            return true;
        }
        // A copy, because the entry is popped before it is applied. Only presses are held back
        // below, from 14 waiting words on, which leaves one slot free; a release goes out whatever
        // the buffer holds.
        const KeyAction action = actions_.front();
        // A typist looks at the screen: when the program lags behind, the
        // next key waits instead of overflowing the buffer.
        if (action.edge == Edge::Press &&
            (keyBufferCount(session_.machine().bios) >= KeyBufferSlots - 1 || board.keyboard.queuedBytes() > 0)) {
            // ... but not for ever: a machine that reads no key any more
            // fails the command, as one that never settles does.
            if (!keyWaiting_) {
                // The first refusal starts the clock, and later looks compare with it. It is reset
                // once the key goes out, so each key has the full limit to itself.
                keyWaiting_ = true;
                keyWaitStart_ = board.now();
            } else if (board.now() - keyWaitStart_ >= KeyWaitLimitTicks * TickClocks) {
                keyWaiting_ = false;
                // The remaining strokes of the command are dropped too, so the script can go on
                // with its next command.
                actions_.clear();
                fail(*current_, "the machine read no key within 5,000 ticks: its keyboard buffer stays full");
                return false;
            }
            // Looks again one key pace later; the action stays at the front of the queue, so the
            // order of the keys is kept.
            nextActionAt_ = board.now() + KeyPaceClocks;
            wakeAt(board, nextActionAt_);
            return true;
        }
        keyWaiting_ = false;
        actions_.pop_front();
        applyAction(board.keyboard, action);
        // Also set after the last stroke, so that the first key of a following command keeps its
        // distance. Returning true even then lets the machine run before the next command starts.
        nextActionAt_ = board.now() + KeyPaceClocks;
        if (!actions_.empty()) wakeAt(board, nextActionAt_);
        return true;
    }
    // `ticks 0` sets the deadline to the present moment, which is not later than now, so the
    // script goes straight on.
    if (board.now() < waitUntil_) {
        wakeAt(board, waitUntil_);
        return true;
    }
    if (settling_) {
        const pc::Clocks now = board.now();
        // Keys still on their way, or the screen still changing: a program
        // typed into by a resident one reads every key at once, so only the
        // screen shows that typing goes on.
        const bool moved = screenMoved();
        // screenMoved() also stores the new picture, so it has to run on every pass; placed behind
        // another term of this || it could be skipped, and an old change would show up later.
        if (moved || board.keyboard.busy() || keyBufferCount(session_.machine().bios) > 0) quietSince_ = now;
        // Ten quiet ticks are 655360 clocks, counted from the last sign of activity. Since that
        // starts at the command itself, a settle takes at least this long even on an idle machine.
        // The quiet test comes before the limit, so a machine that is quiet just at the limit
        // passes.
        if (now - quietSince_ >= SettleQuietTicks * TickClocks) {
            settling_ = false;
            return false;
        }
        // settleStart_ is not moved by activity, so a program that never stops drawing ends here.
        // The message spells out 5,000 and must change along with SettleLimitTicks.
        if (now - settleStart_ >= SettleLimitTicks * TickClocks) {
            settling_ = false;
            fail(*current_, "the machine did not settle within 5,000 ticks");
            return false;
        }
        return true;  // the timer's ticks bring the next call
    }
    if (awaiting_) {
        // Tested before the time limit, and first right after start(), so text already on the
        // screen ends the wait without any machine time passing.
        if (current_->kind == CommandKind::WaitRow ? rowHolds(*current_) : onScreen(current_->text)) {
            awaiting_ = false;
            return false;
        }
        if (board.now() - awaitStart_ >= SettleLimitTicks * TickClocks) {
            awaiting_ = false;
            fail(*current_, current_->kind == CommandKind::WaitRow
                                ? "row " + std::to_string(current_->first) + " did not become '" +
                                      trimRight(current_->text) + "' within 5,000 ticks"
                                : "'" + current_->text + "' did not show within 5,000 ticks");
            return false;
        }
        return true;
    }
    return false;
}

// Compares with the stored picture and replaces it on a difference, so each change is reported
// once. The first call finds no stored cells and reports a move, because this form of std::equal
// also compares lengths. Attributes count as well as characters.
bool ScriptRunner::screenMoved() {
    const pc::Bios& bios = session_.machine().bios;
    const std::span<const uint8_t> cells = bios.screenCells();
    const pc::CursorPosition cursor = bios.cursor();
    const bool moved =
        cursor != lastCursor_ || !std::equal(cells.begin(), cells.end(), lastCells_.begin(), lastCells_.end());
    if (moved) {
        lastCells_.assign(cells.begin(), cells.end());
        lastCursor_ = cursor;
    }
    return moved;
}

void ScriptRunner::waiting(pc::Board& board, pc::Clocks) {
    // Once the script has ended, further calls must not start it again.
    if (ended_) return;
    if (!advance(board)) {
        // Set before the power goes off, since run() reads it to decide whether the machine still
        // has to idle for the rest of the script.
        ended_ = true;
        board.powerOff();
    }
    // Comes after advance(), because a command may have scheduled an earlier event; the thread
    // then sleeps until that event is due in real time.
    if (pacing_ == Pacing::WallClock)
        if (const auto next = board.scheduler.nextTime())
            std::this_thread::sleep_until(wallClock_.due(*next, board.now()));
}

// Commands that finish in start() follow each other at the same virtual moment. An `expect` right
// after `key` may therefore look before the program has drawn its answer; a `settle` or `wait`
// between them gives it time.
bool ScriptRunner::advance(pc::Board& board) {
    while (!busy(board)) {
        if (next_ >= commands_.size()) return false;
        current_ = &commands_[next_++];
        start(*current_, board);
    }
    return true;
}

// Gives one UTF-8 string for each of the 25 rows, without trailing blanks, so a row number from 0
// to 24 is a valid index. The bytes are read through the code page start() selected last.
std::vector<std::string> ScriptRunner::screenRows() const {
    const ScreenState screen = captureScreen(session_.machine());
    std::vector<std::string> rows;
    for (int row = 0; row < ScreenRows; ++row) {
        std::vector<uint8_t> bytes;
        for (int column = 0; column < ScreenColumns; ++column) bytes.push_back(screen.character(row, column));
        rows.push_back(trimRight(charset_.toUtf8(bytes)));
    }
    return rows;
}

bool ScriptRunner::rowHolds(const Command& command) const {
    return screenRows()[size_t(command.first)] == trimRight(command.text);
}

// Looks at each row by itself, so text running over a row's end is not found. As rows have lost
// their trailing blanks, text ending in a blank matches only where something follows it on the
// row.
bool ScriptRunner::onScreen(const std::string& text) const {
    const std::vector<std::string> rows = screenRows();
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

void ScriptRunner::printScreen() {
    const std::vector<std::string> rows = screenRows();
    out_ << "+" << std::string(ScreenColumns, '-') << "+\n";
    for (const std::string& row : rows) {
        // The rows come without their trailing blanks; the right border
        // stands after column 79 all the same.
        const auto characters = std::count_if(row.begin(), row.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
        // Counts characters, not bytes: UTF-8 continuation bytes are left out, so 5 characters
        // held in 7 bytes get 75 blanks. The max() keeps a negative difference from turning into a
        // huge length.
        out_ << "|" << row << std::string(size_t(std::max<long>(0, ScreenColumns - characters)), ' ') << "|\n";
    }
    out_ << "+" << std::string(ScreenColumns, '-') << "+\n";
}

// Records the failure and returns; the caller has to leave the command itself. The screen is
// printed as it stands now, to show what the check saw.
void ScriptRunner::fail(const Command& command, const std::string& why) {
    ++failures_;
    out_ << "line " << command.line << ": FAILED: " << printableText(why) << "\n";
    printScreen();
}

// Either completes the command or sets the state busy() watches for it. It relies on the parser
// for ranges and for the presence of keys and does not check them again.
void ScriptRunner::start(const Command& command, pc::Board& board) {
    pc::Machine& pc = session_.machine();
    charset_.select(pc.dos.displayCodePage());  // typed and expected text follow chcp
    switch (command.kind) {
    case CommandKind::Type: {
        // The whole text is converted before a stroke is queued, so text the code page cannot hold
        // types nothing at all.
        const auto bytes = charset_.fromUtf8(command.text);
        if (!bytes) {
            fail(command, "code page " + std::to_string(charset_.codePage()) + " cannot store '" + command.text + "'");
            return;
        }
        for (char byte : *bytes) {
            const auto strokes = characterActions(uint8_t(byte));
            actions_.insert(actions_.end(), strokes.begin(), strokes.end());
        }
        // The later of the two times: keys start at once after a pause, but still keep their pace
        // behind the last key of the command before.
        nextActionAt_ = std::max(nextActionAt_, board.now());
        return;
    }
    case CommandKind::Key: {
        const auto strokes = chordActions(command.keys);
        actions_.insert(actions_.end(), strokes.begin(), strokes.end());
        nextActionAt_ = std::max(nextActionAt_, board.now());
        return;
    }
    case CommandKind::Down:
    case CommandKind::Up:
        // Queues one edge only, so a key pressed by `down` is not released here and stays held
        // over the following commands until an `up`.
        actions_.push_back({command.keys.front(), command.kind == CommandKind::Down ? Edge::Press : Edge::Release});
        nextActionAt_ = std::max(nextActionAt_, board.now());
        return;
    case CommandKind::Ticks:
        // `ticks 18` comes to 18 * 65536 = 1179648 clocks from now.
        waitUntil_ = board.now() + pc::Clocks(command.first) * TickClocks;
        return;
    case CommandKind::Settle:
        settling_ = true;
        settleStart_ = quietSince_ = board.now();
        screenMoved();  // the screen as it is now is the quiet one
        return;
    case CommandKind::Screen:
        printScreen();
        return;
    case CommandKind::Wait:
    case CommandKind::WaitRow:
        // Nothing is compared here; advance() calls busy() next, which does the first look.
        awaiting_ = true;
        awaitStart_ = board.now();
        return;
    case CommandKind::Expect:
        if (!onScreen(command.text)) fail(command, "'" + command.text + "' is not on the screen");
        return;
    case CommandKind::ExpectRow: {
        const std::string row = screenRows()[size_t(command.first)];
        if (!rowHolds(command))
            fail(command, "row " + std::to_string(command.first) + " is '" + row + "', expected '" + trimRight(command.text) + "'");
        return;
    }
    case CommandKind::Cursor: {
        const pc::CursorPosition cursor = pc.bios.cursor();
        out_ << "cursor " << int(cursor.row) << " " << int(cursor.column) << "\n";
        // The parser fills in both numbers or neither, so the test of the first covers the second.
        if (command.first >= 0 && (cursor.row != command.first || cursor.column != command.second))
            fail(command, "the cursor is at row " + std::to_string(cursor.row) + " column " + std::to_string(cursor.column) +
                              ", expected row " + std::to_string(command.first) + " column " + std::to_string(command.second));
        return;
    }
    case CommandKind::Attr: {
        const ScreenState screen = captureScreen(pc);
        const int attribute = screen.attribute(command.first, command.second);
        out_ << "attr " << command.first << " " << command.second << " " << hex2(attribute) << "\n";
        if (command.third >= 0 && attribute != command.third)
            fail(command, "attribute " + hex2(attribute) + ", expected " + hex2(command.third));
        return;
    }
    case CommandKind::Dump:
    case CommandKind::ExpectFile: {
        const auto path = session_.hostFile(command.text);
        if (!path) {
            fail(command, command.text + " does not exist");
            return;
        }
        // Binary, so that line ends are dumped and compared byte for byte.
        std::ifstream file(*path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (command.kind == CommandKind::Dump) {
            out_ << "dump " << command.text << " (" << bytes.size() << " bytes)\n";
            for (size_t at = 0; at < bytes.size(); at += 16) {
                std::string hex, text;
                for (size_t i = at; i < at + 16 && i < bytes.size(); ++i) {
                    hex += hex2(uint8_t(bytes[i])) + " ";
                    const uint8_t b = uint8_t(bytes[i]);
                    // Control bytes would upset the layout and show as dots; the rest appears as
                    // the character the current code page gives it.
                    text += b < 0x20 ? "." : charset_.toUtf8(std::span(&b, 1));
                }
                // Four digits are the least; a larger offset takes more, and the buffer has room
                // for the 16 of a 64-bit size.
                char offset[24];
                std::snprintf(offset, sizeof offset, "%04zX", at);
                // Each missing byte is replaced by three blanks so the text column lines up: a
                // last row of 5 bytes has 15 characters of hex and gets 33 blanks, 48 in all.
                out_ << offset << "  " << hex << std::string((16 - std::min<size_t>(16, bytes.size() - at)) * 3, ' ')
                     << " " << text << "\n";
            }
            return;
        }
        // Both sides are compared as raw bytes. Only the message turns the file's contents into
        // UTF-8, while the expected text is shown as the script wrote it.
        const auto expected = expectedFileBytes(command.expectedText, charset_);
        if (!expected) fail(command, "code page " + std::to_string(charset_.codePage()) + " cannot store the expected text");
        else if (bytes != *expected)
            fail(command, command.text + " holds '" + charset_.toUtf8(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) +
                              "', expected '" + command.expectedText + "'");
        return;
    }
    case CommandKind::Shot: {
        // Built afresh for each shot, so the font follows the code page selected at the top of
        // start(). The blink phase is fixed, so the picture does not depend on the moment it is
        // taken.
        const ScreenFont font(charset_);
        Frame frame;
        renderScreen(captureScreen(pc), font, BlinkPhase::Shown, frame);
        if (!writePng(command.text, frame)) fail(command, "cannot write " + command.text);
        return;
    }
    }
}

}  // namespace host
