/*
 * Keeps events in a heap with the earliest at the front. Cancelled ones stay there until they
 * surface, and noteQueue() follows the changes so that the header's quick paths stay right.
 */
#include "pc/scheduler.h"

#include <algorithm>

namespace pc {

Scheduler::EventId Scheduler::at(Clocks when, std::function<void()> fire) {
    const EventId id = ++nextSeq_;
    // A time already past becomes now.
    heap_.push_back(Event{std::max(when, now_), id, id, std::move(fire)});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
    noteQueue();
    return id;
}

void Scheduler::cancel(EventId id) {
    // An id no longer queued would never be erased from cancelled_ and would hold quietUntil_ at
    // 0.
    if (std::any_of(heap_.begin(), heap_.end(), [&](const Event& e) { return e.id == id; }))
        cancelled_.insert(id);
    noteQueue();
}

void Scheduler::dropCancelledTop() {
    while (!heap_.empty() && !cancelled_.empty() && cancelled_.erase(heap_.front().id) > 0) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        heap_.pop_back();
    }
    noteQueue();
}

std::optional<Clocks> Scheduler::nextTime() {
    dropCancelledTop();
    if (heap_.empty()) return std::nullopt;
    return heap_.front().when;
}

void Scheduler::runEvents(Clocks until, const std::function<void()>& afterEach) {
    for (;;) {
        dropCancelledTop();
        if (heap_.empty() || heap_.front().when > until) break;
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        // Taken off the heap before firing, since the callback may schedule or cancel events.
        Event event = std::move(heap_.back());
        heap_.pop_back();
        noteQueue();
        now_ = event.when;
        event.fire();
        if (afterEach) afterEach();
    }
    now_ = std::max(now_, until);
}

}  // namespace pc
