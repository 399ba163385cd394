/*
 * Looks up the first argument as a command name and passes the remaining arguments to its
 * function; an empty line or an unknown name prints the usage and returns 2.
 */
#include <iostream>
#include <map>

#include "tools/dictd.h"
#include "tools/tools.h"

namespace lexavo::tools {

int runTool(std::span<const std::string> commandLine) {
    using Command = int (*)(std::span<const std::string>);
    // Being an ordered map, it also makes the usage line list the names alphabetically.
    static const std::map<std::string, Command> commands = {
        {"dictd2src", runDictdToSource},
        {"helplayout", runHelpLayout},
        {"mkdict", runMkdict},
        {"dictcheck", runDictcheck},
        {"dictdump", runDictdump},
        {"makedisk", runMakeDisk},
        {"unknownwords", runUnknownWords},
    };
    if (!commandLine.empty()) {
        auto found = commands.find(commandLine.front());
        if (found != commands.end()) return found->second(commandLine.subspan(1));
    }
    std::cerr << "usage: lexavo-tools COMMAND ARGS...; commands:";
    for (const auto& [name, command] : commands) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
}

}  // namespace lexavo::tools
