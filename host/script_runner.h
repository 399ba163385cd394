// `lexavo script`: runs a parsed script against a session in virtual time.
// The machine calls waiting() in each of its wait loops; the runner does
// its next commands there and powers the machine off after the last one.
#pragma once

#include <deque>
#include <ostream>
#include <vector>

#include "host/key_names.h"
#include "host/screen_charset.h"
#include "host/script.h"
#include "host/session.h"
#include "host/wall_clock.h"

namespace host {

class ScriptRunner : public pc::HostLink {
public:
    // Between key events of one command, as a quick typist.
    static constexpr pc::Clocks KeyPaceClocks = pc::clocksFromMilliseconds(6);
    static constexpr pc::Clocks TickClocks = 65536;
    static constexpr int SettleQuietTicks = 10;
    static constexpr int SettleLimitTicks = 5000;
    // How long a key waits for room in the keyboard buffer.
    static constexpr int KeyWaitLimitTicks = 5000;

    // Virtual: time jumps to the next event, so a whole run takes
    // milliseconds. WallClock: virtual time runs at its real rate, for a
    // machine that talks to something outside it (a terminal program),
    // which answers in real time.
    enum class Pacing : uint8_t { Virtual, WallClock };

    ScriptRunner(Session& session, std::vector<Command> commands, std::ostream& out, Pacing pacing = Pacing::Virtual);

    void waiting(pc::Board& board, pc::Clocks nextEvent) override;

    // Runs the whole script: the first process, then, should it end early,
    // the rest of the script on the idle machine; at its end the machine's
    // soundness check (pc/machine_check.h). Returns the exit status: 0 when
    // every expectation held, 1 when one did not, 3 on a machine fault (the
    // check's included).
    int run();

    int failures() const { return failures_; }

private:
    // Runs commands until one needs the machine to go on; false when the
    // script has ended.
    bool advance(pc::Board& board);
    void start(const Command& command, pc::Board& board);
    bool busy(pc::Board& board);
    void fail(const Command& command, const std::string& why);
    void printScreen();
    std::vector<std::string> screenRows() const;
    bool onScreen(const std::string& text) const;
    // Whether the command's row is its text, without trailing blanks.
    bool rowHolds(const Command& command) const;
    void wakeAt(pc::Board& board, pc::Clocks when);
    // Whether the active page's cells or the cursor differ from the last
    // look: a program (or a resident one typing into it) is still at work.
    bool screenMoved();

    Session& session_;
    Pacing pacing_;
    WallClock wallClock_;
    std::vector<Command> commands_;
    std::ostream& out_;
    ScreenCharset charset_;
    size_t next_ = 0;
    int failures_ = 0;
    bool ended_ = false;

    std::deque<KeyAction> actions_;
    pc::Clocks nextActionAt_ = 0;
    bool keyWaiting_ = false;
    pc::Clocks keyWaitStart_ = 0;
    pc::Clocks waitUntil_ = 0;
    bool settling_ = false;
    bool awaiting_ = false;   // a wait (or wait-row) for its text to show
    pc::Clocks awaitStart_ = 0;
    pc::Clocks settleStart_ = 0, quietSince_ = 0;
    std::vector<uint8_t> lastCells_;
    pc::CursorPosition lastCursor_{};
    pc::Clocks wakeScheduledAt_ = 0;
    const Command* current_ = nullptr;
};

// Key words in the BIOS buffer now.
int keyBufferCount(const pc::Bios& bios);
inline constexpr int KeyBufferSlots = 15;

}  // namespace host
