/*
 * Picks the window or the terminal for a session, and turns a machine fault thrown while either
 * runs into a message and a status.
 */
#include "host/front_ends.h"

#include <cstdlib>
#include <iostream>

#include "pc/fault.h"

namespace host {

int runInteractive(const SessionOptions& options, Display display, Verbosity verbosity) {
    Session session(options);
    return runInteractive(session, display, verbosity);
}

int runInteractive(Session& session, Display display, Verbosity verbosity) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display, and then even Display::Automatic ends
    // up in the terminal.
    const bool haveDisplay = (x && *x) || (wayland && *wayland);
    try {
        if (display == Display::Terminal || !haveDisplay) return runTerminal(session);
        return runWindow(session, verbosity);
    } catch (const pc::MachineFault& fault) {
        std::cerr << "lexavo: machine fault: " << fault.what() << "\n";
        return MachineFaultStatus;
    }
}

}  // namespace host
