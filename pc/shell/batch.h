// Batch files, read a line at a time from where the last line ended, as
// DOS's interpreter does: the file is opened for each line, so a program
// run from the batch file may have any number of files open, and a batch
// file that chains to another simply replaces the one in hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

class DosCalls;

// The next line of the batch file in ShellData, without its CR LF, and the
// position moved past it; nothing at its end (or when it is gone).
std::optional<std::string> readBatchLine(DosCalls& dos);
// %0 (the batch file as typed) and %1-%9.
std::vector<std::string> batchParameters(DosCalls& dos);
// Moves the batch position to the line after ":label"; false when none.
bool seekBatchLabel(DosCalls& dos, std::string_view label);

}  // namespace pc::shell
