#include "host/interactive_link.h"

#include <algorithm>

namespace host {

void InteractiveLink::waiting(pc::Board& board, pc::Clocks nextEvent) {
    keyLog_.watch(machine_);
    const auto due = clock_.due(nextEvent, board.now());
    for (;;) {
        const auto now = WallClock::Clock::now();
        if (now - lastFrame_ >= frames_.frameInterval()) {
            const bool shown = (now.time_since_epoch() / BlinkHalfPeriod) % 2 == 0;
            frames_.present(captureScreen(machine_), shown ? BlinkPhase::Shown : BlinkPhase::Hidden);
            lastFrame_ = now;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        const HostInput input = keys_.poll(std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(8)));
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
