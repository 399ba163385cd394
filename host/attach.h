// `lexavo attach -- PROGRAM ARGS...`: the virtual PC with kelva resident,
// and a real terminal program as its foreground program, so kelva reads the
// program's screen and types into it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/front_ends.h"
#include "host/session.h"

namespace host {

struct AttachOptions {
    SessionOptions session;   // its C: drive is the user's, as for `lexavo run`
    Display display = Display::Automatic;
    std::filesystem::path script;   // run this script (headless, wall-clock time) instead of a front end
    std::vector<std::string> program;
    // Without --codepage the PC starts in the code page of the dictionary
    // kelva loads at its start (860 for poreng), as scripts/run.sh does.
    bool codePageGiven = false;
};

// The C: drive `lexavo run` prepares for a user (scripts/run.sh):
// ${XDG_DATA_HOME:-~/.local/share}/lexavo/c.
std::filesystem::path defaultUserDrive();

// Runs the program until it ends and returns its exit status: 127 when it
// cannot be started, 2 for a usage error; with a script, the script's status
// when an expectation failed.
int runAttach(AttachOptions options, std::ostream& out, std::ostream& err);

}  // namespace host
