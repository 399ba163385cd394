// SIGTERM, SIGHUP, SIGINT and SIGQUIT in the interactive front ends: the
// signal only switches the PC off, so the window or the terminal is put
// back first; then the process ends as by that signal (status 128 + its
// number in a shell: 143 for SIGTERM), as a program ended by a signal must
// report it.
#pragma once

namespace host {

// Installs the handlers (again, when they are installed already).
void catchStopSignals();
// The signal that came, or 0.
int stopSignal();
// When a signal came: ends the process by it, with the default action.
// Returns when none came.
void endByStopSignal();

}  // namespace host
