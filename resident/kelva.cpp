/*
 * Hands runKelva to runOnOwnStack, with StackTopOffset as the stack's top.
 */
#include "resident/kelva.h"

#include "resident/startup.h"
#include "textmode/program.h"

namespace lexavo {

void kelvaMain(textmode::Cpu& cpu) { textmode::runOnOwnStack(cpu, resident::StackTopOffset, resident::runKelva); }

}  // namespace lexavo
