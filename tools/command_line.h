// The command line of `lexavo` and of its tool commands, through CLI11: one
// parser for all of them, so every command answers --help the same way and
// a bad line is refused the same way.
//
//   usage, --help, -h      on standard output, exit status 0
//   --version              "lexavo 3.0" on standard output, exit status 0
//   a bad line             "lexavo COMMAND: what is wrong" on standard error
//                          (the bad word named), exit status 2
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lexavo::tools {

// What runs once the line parsed: the command's body, returning the exit
// status.
struct CommandAction {
    CLI::App* command;
    std::function<int()> run;
};
using CommandActions = std::vector<CommandAction>;

inline constexpr int UsageErrorStatus = 2;

// The top-level parser: the program's name, its description, --version and
// a footer on exit statuses.
void describeProgram(CLI::App& app);

// Adds the tool commands (mkdict, dictcheck, dictdump, dictd2src,
// helplayout, makedisk, unknownwords) as subcommands of `app`.
void addToolCommands(CLI::App& app, CommandActions& actions);

// Parses `args` (without the program's name) and runs the chosen command.
// When no command was chosen the top-level usage is printed and the status
// is 2.
int runCommandLine(CLI::App& app, const CommandActions& actions, std::span<const std::string> args);

// "lexavo mkdict": the name a command's messages start with.
std::string commandName(const CLI::App& command);

// A validator for an input that must be a regular file we can read: a
// missing file, a folder or an unreadable file is refused with the reason.
extern const CLI::Validator ReadableFile;

}  // namespace lexavo::tools
