// The interactive front ends: a window (SDL2) or the terminal.
#pragma once

#include "host/session.h"

namespace host {

enum class Display : uint8_t { Automatic, Terminal };

// Boots the session and runs it until the first process ends or the user
// closes the window; returns the exit status.
int runInteractive(const SessionOptions& options, Display display);

int runWindow(Session& session);
int runTerminal(Session& session);

}  // namespace host
