// The command interpreter of the virtual PC, a program like any other: it
// is host code registered with DOS under the name "command", and a program
// file (C:\COMMAND.COM, holding Dos::programFileText("command")) runs it.
//
// Command tail: [/P] [/C command line]. /C runs one line and ends with its
// error level; /P, or being its own parent (the first process), makes the
// interpreter permanent and runs C:\AUTOEXEC.BAT first.
#pragma once

#include <string>
#include <string_view>

namespace pc {

class Dos;

inline constexpr std::string_view CommandInterpreterName = "command";
inline constexpr std::string_view CommandInterpreterPath = "C:\\COMMAND.COM";

// Registers the program "command" with DOS.
void registerCommandInterpreter(Dos& dos);

}  // namespace pc
