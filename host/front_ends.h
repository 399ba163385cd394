// The interactive front ends: a window (SDL2) or the terminal.
#pragma once

#include <string>

#include "host/session.h"

namespace host {

enum class Display : uint8_t { Automatic, Terminal };

enum class Verbosity : uint8_t { Quiet, Verbose };

// The exit status of a machine fault, and of a first program that cannot
// start (the machine has nothing to run).
inline constexpr int MachineFaultStatus = 3;

// Boots the session and runs it until the first process ends or the user
// closes the window; returns the exit status (3 when the first program
// cannot start or the machine faults).
int runInteractive(const SessionOptions& options, Display display, Verbosity verbosity);
// The same for a session the caller has set up (programs of its own added).
int runInteractive(Session& session, Display display, Verbosity verbosity);

int runWindow(Session& session, Verbosity verbosity);
// `notice`, when given, stands on the first screen's bottom rows (why
// there is no window).
int runTerminal(Session& session, const std::string& notice = {});

}  // namespace host
