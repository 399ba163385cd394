// Virtual time and the one event queue of the machine.
//
// Time is counted in PIT input clocks (1,193,182 a second), an integer, so
// runs are exact and repeatable. Events never drop and ties fire in the
// order they were scheduled.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pc {

using Clocks = uint64_t;
inline constexpr Clocks PitClocksPerSecond = 1193182;
inline constexpr Clocks clocksFromMilliseconds(uint64_t ms) { return ms * PitClocksPerSecond / 1000; }

class Scheduler {
public:
    using EventId = uint64_t;

    Clocks now() const { return now_; }

    EventId at(Clocks when, std::function<void()> fire);
    EventId after(Clocks delay, std::function<void()> fire) { return at(now_ + delay, std::move(fire)); }
    void cancel(EventId id);

    // When the next live event is due, if any.
    std::optional<Clocks> nextTime();

    // Moves time forward to `until`, firing every event due on the way in
    // order; `afterEach` runs after each event (the machine delivers the
    // interrupts the event raised there). Time never goes back.
    void runUntil(Clocks until, const std::function<void()>& afterEach) {
        // Most stretches of time (a software INT, a port access) end before
        // the next event.
        if (until < quietUntil_) [[likely]] {
            now_ = std::max(now_, until);
            return;
        }
        runEvents(until, afterEach);
    }

    // runUntil(now() + clocks) when no event falls due before then: time
    // moves on and true; else false, with nothing done.
    bool passQuietly(Clocks clocks) {
        const Clocks until = now_ + clocks;
        if (until >= quietUntil_) return false;
        now_ = until;
        return true;
    }

private:
    struct Event {
        Clocks when;
        uint64_t seq;
        EventId id;
        std::function<void()> fire;
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            return a.when != b.when ? a.when > b.when : a.seq > b.seq;
        }
    };
    void dropCancelledTop();
    void runEvents(Clocks until, const std::function<void()>& afterEach);
    // Sets quietUntil_ after the queue changed.
    void noteQueue() {
        quietUntil_ = !cancelled_.empty() ? 0 : heap_.empty() ? std::numeric_limits<Clocks>::max() : heap_.front().when;
    }

    Clocks now_ = 0;
    uint64_t nextSeq_ = 0;
    std::vector<Event> heap_;
    std::unordered_set<EventId> cancelled_;
    // Time may run up to (not including) this with nothing to fire: the
    // next event's time, or 0 while cancellations wait to be dropped (the
    // queue is then walked every time).
    Clocks quietUntil_ = std::numeric_limits<Clocks>::max();
};

}  // namespace pc
