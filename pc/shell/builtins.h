// The internal commands and their table.
#pragma once

#include <span>
#include <string_view>

namespace pc::shell {

class Interpreter;

// One command word and the function behind it. Several names may share a function, as DEL and
// ERASE do.
struct Builtin {
    std::string_view name;  // upper case
    // The arguments begin right after the matched name and still carry the delimiter: for
    // "ECHO.hi" they would be ".hi". Each command decides itself what to strip. The view is good
    // only during the call.
    void (*run)(Interpreter& shell, std::string_view arguments);
};

// The span covers a constant table, so it stays valid for as long as the process runs. Its entries
// are meant to be tried in order.
std::span<const Builtin> builtins();

// builtins.cpp
void echoCommand(Interpreter& shell, std::string_view arguments);
void setCommand(Interpreter& shell, std::string_view arguments);
void verCommand(Interpreter& shell, std::string_view arguments);
void clsCommand(Interpreter& shell, std::string_view arguments);
void exitCommand(Interpreter& shell, std::string_view arguments);
void remCommand(Interpreter& shell, std::string_view arguments);
void pauseCommand(Interpreter& shell, std::string_view arguments);
void ifCommand(Interpreter& shell, std::string_view arguments);
void gotoCommand(Interpreter& shell, std::string_view arguments);
void pathCommand(Interpreter& shell, std::string_view arguments);
void promptCommand(Interpreter& shell, std::string_view arguments);
void chcpCommand(Interpreter& shell, std::string_view arguments);
// memory_report.cpp
void memCommand(Interpreter& shell, std::string_view arguments);
// file_commands.cpp
void copyCommand(Interpreter& shell, std::string_view arguments);
void delCommand(Interpreter& shell, std::string_view arguments);
void renCommand(Interpreter& shell, std::string_view arguments);
void mdCommand(Interpreter& shell, std::string_view arguments);
void rdCommand(Interpreter& shell, std::string_view arguments);
void cdCommand(Interpreter& shell, std::string_view arguments);
void dirCommand(Interpreter& shell, std::string_view arguments);
void typeCommand(Interpreter& shell, std::string_view arguments);

}  // namespace pc::shell
