#include "host/front_ends.h"

namespace host {
int runTerminal(Session&) { return 1; }
}  // namespace host
