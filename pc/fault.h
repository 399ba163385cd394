// A broken invariant of the machine: a call to an address that holds no
// routine, a corrupted interrupt frame, a structure laid across the end of a
// segment. Thrown, never caught inside the virtual PC; tests see it and front
// ends report it with the state dump it carries.
#pragma once

#include <stdexcept>
#include <string>

namespace pc {

class MachineFault : public std::runtime_error {
public:
    explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

// Thrown by Board::powerOff() to unwind every nested handler back to the
// run loop. Not an error.
struct PowerOff {};

}  // namespace pc
