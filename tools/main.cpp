/*
 * Passes the arguments after the program name to the command dispatcher and returns its result as
 * exit status.
 */
#include <string>
#include <vector>

#include "tools/tools.h"

int main(int argc, char** argv) {
    const std::vector<std::string> commandLine(argv + 1, argv + argc);
    return lexavo::tools::runTool(commandLine);
}
