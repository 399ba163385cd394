#include "host/interactive_link.h"

#include <algorithm>

namespace host {

// The screen changes only when the machine has run (before this call) or
// the blink phase turns; between those the loop sleeps in the key source's
// poll, so an idle PC costs next to nothing.
void InteractiveLink::waiting(pc::Board& board, pc::Clocks nextEvent) {
    using std::chrono::milliseconds;
    keyLog_.watch(machine_);
    const auto due = clock_.due(nextEvent, board.now());
    bool ranSinceFrame = true;
    for (;;) {
        const auto now = WallClock::Clock::now();
        if (now - lastFrame_ >= frames_.frameInterval()) {
            const bool shown = (now.time_since_epoch() / BlinkHalfPeriod) % 2 == 0;
            frames_.present(captureScreen(machine_), shown ? BlinkPhase::Shown : BlinkPhase::Hidden);
            lastFrame_ = now;
            ranSinceFrame = false;
        }
        const auto blinkTurns = WallClock::Clock::time_point(
            (now.time_since_epoch() / BlinkHalfPeriod + 1) * std::chrono::duration_cast<WallClock::Clock::duration>(BlinkHalfPeriod));
        auto wake = std::min(due, blinkTurns);
        if (ranSinceFrame) wake = std::min(wake, lastFrame_ + frames_.frameInterval());
        const auto timeout = std::chrono::ceil<milliseconds>(wake - now);
        const HostInput input = keys_.poll(std::clamp(timeout, milliseconds(0), MostPollWait));
        if (hand(board, input) || WallClock::Clock::now() >= due) return;
    }
}

bool InteractiveLink::hand(pc::Board& board, const HostInput& input) {
    if (input.quit) board.powerOff();
    for (const KeyAction& action : input.actions) sendKey(machine_, keyLog_, action);
    if (!input.heldChord.empty()) {
        for (const ScanKey& key : input.heldChord) sendKey(machine_, keyLog_, {key, Edge::Press});
        board.scheduler.after(HeldChordClocks, [this, chord = input.heldChord] {
            for (auto it = chord.rbegin(); it != chord.rend(); ++it) sendKey(machine_, keyLog_, {*it, Edge::Release});
        });
    }
    return !input.empty();
}

}  // namespace host
