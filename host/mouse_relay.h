// The outer terminal's mouse, handed to a terminal program that runs inside
// the PC (the program of `lexavo attach`). The PC itself has no mouse, and
// kelva never sees these reports: the program says which reports it wants,
// the terminal front end asks the outer terminal for just those, and the
// reports go to the program in the encoding it chose.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

namespace host {

struct MouseReport {
    uint8_t button = 0;      // 0 none (motion alone), 1 left, 2 middle, 3 right, 4/5 wheel up/down
    bool pressed = false;    // a press; false for a release or motion alone
    uint8_t modifiers = 0;   // bit 0 Shift, bit 1 Alt, bit 2 Ctrl, as in the terminal's report
    uint16_t row = 0, column = 0;   // from 0
    std::chrono::steady_clock::time_point at{};   // when the front end read it
};

class MouseRelay {
public:
    enum class Tracking : uint8_t { Off, Clicks, Drags, Motion };
    // Reports kept for the program at most: the rest of a flood is dropped.
    static constexpr size_t MostReports = 256;

    Tracking wanted() const { return wanted_; }
    void want(Tracking tracking) { wanted_ = tracking; }

    void report(const MouseReport& report) {
        if (wanted_ != Tracking::Off && reports_.size() < MostReports) reports_.push_back(report);
    }
    bool take(MouseReport& report) {
        if (reports_.empty()) return false;
        report = reports_.front();
        reports_.pop_front();
        return true;
    }

private:
    Tracking wanted_ = Tracking::Off;
    std::deque<MouseReport> reports_;
};

}  // namespace host
