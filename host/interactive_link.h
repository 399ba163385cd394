// The wait loop of the interactive front ends. Each time the machine waits,
// the screen goes to the front end's frame sink (at its own rate), host
// input comes from its key source and goes to the keyboard controller, and
// the loop sleeps until the wall clock reaches the machine's next event or
// input arrives. SDL and terminal types stay behind the two interfaces.
#pragma once

#include <chrono>
#include <vector>

#include "host/key_log.h"
#include "host/render.h"
#include "host/screen_state.h"
#include "host/wall_clock.h"
#include "pc/machine.h"

namespace host {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void present(const ScreenState& screen, BlinkPhase phase) = 0;
    virtual std::chrono::milliseconds frameInterval() const = 0;
};

struct HostInput {
    std::vector<KeyAction> actions;  // handed on at once, in order
    // Keys pressed now and released a few ticks later (the terminal's
    // substitutes for the shift-only hotkeys).
    std::vector<ScanKey> heldChord;
    bool quit = false;  // the window was closed, a signal came
    bool empty() const { return actions.empty() && heldChord.empty() && !quit; }
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // What the user did, waiting at most `timeout` for something.
    virtual HostInput poll(std::chrono::milliseconds timeout) = 0;
};

class InteractiveLink : public pc::HostLink {
public:
    // How long a held chord stays down: a few timer ticks, so a resident
    // program's tick test sees it.
    static constexpr pc::Clocks HeldChordClocks = 4 * 65536;
    // The adapter blinks its cursor and blinking text at about 2 Hz.
    static constexpr std::chrono::milliseconds BlinkHalfPeriod{267};
    // The longest sleep in one poll, so that a signal is seen soon.
    static constexpr std::chrono::milliseconds MostPollWait{100};

    InteractiveLink(pc::Machine& machine, FrameSink& frames, KeySource& keys)
        : machine_(machine), frames_(frames), keys_(keys) {}

    void waiting(pc::Board& board, pc::Clocks nextEvent) override;

private:
    // True when something went to the machine.
    bool hand(pc::Board& board, const HostInput& input);

    pc::Machine& machine_;
    FrameSink& frames_;
    KeySource& keys_;
    KeyLog keyLog_;
    WallClock clock_;
    WallClock::Clock::time_point lastFrame_{};
};

}  // namespace host
