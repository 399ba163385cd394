// What must hold of a machine whenever its programs have returned to a
// resting point (the end of a scenario, a test's last step): no interrupt
// left in service at the 8259 (a handler that forgot its end of interrupt
// blocks that IRQ and every lower one for good), a sound chain of memory
// blocks whose owners are processes, and a vector table in which every
// vector that is called names a routine and none leads into freed memory
// (a resident program removed without unhooking).
#pragma once

#include <string>
#include <vector>

namespace pc {

class Machine;

// One line for each broken rule; empty when the machine is sound.
std::vector<std::string> machineProblems(Machine& machine);

// Throws a MachineFault listing the problems, if any.
void requireSoundMachine(Machine& machine);

}  // namespace pc
