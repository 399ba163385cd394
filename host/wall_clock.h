// Paces virtual time by the wall clock for the interactive front ends: the
// machine's clocks run at their real rate, and a machine that fell behind
// (a slow host, a debugger stop) picks up from now instead of racing.
#pragma once

#include <chrono>

#include "pc/scheduler.h"

namespace host {

class WallClock {
public:
    using Clock = std::chrono::steady_clock;

    // The wall time at which virtual time `at` is due.
    Clock::time_point due(pc::Clocks at, pc::Clocks now) {
        const Clock::time_point wall = Clock::now();
        if (!started_ || wall - wallAt(now) > std::chrono::milliseconds(250)) {
            started_ = true;
            wallStart_ = wall;
            virtualStart_ = now;
        }
        return wallAt(at);
    }

private:
    Clock::time_point wallAt(pc::Clocks at) const {
        const auto elapsed = std::chrono::nanoseconds(
            int64_t((at - virtualStart_) * 1'000'000'000ull / pc::PitClocksPerSecond));
        return wallStart_ + std::chrono::duration_cast<Clock::duration>(elapsed);
    }

    bool started_ = false;
    Clock::time_point wallStart_{};
    pc::Clocks virtualStart_ = 0;
};

}  // namespace host
