#include "host/front_ends.h"

namespace host {
int runWindow(Session& session) { return runTerminal(session); }
}  // namespace host
