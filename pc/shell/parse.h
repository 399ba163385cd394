// The interpreter's text handling, free of DOS calls: how a command line
// splits into its command and arguments, the batch file's %-parameters,
// the prompt's $-codes, IF's conditions and the names COPY makes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc::shell {

std::string upperCase(std::string_view text);
bool isBlank(char c);  // space, tab, and the separators DOS takes for them (, ; =)
std::string_view trimBlanks(std::string_view text);

// A line as the interpreter takes it apart. `name` is the command word;
// `rest` the text after it, from the delimiter on, as a program gets it as
// its command tail. Built-in names end at ".", "\" and "/" too (cd.., echo.,
// dir/w), which a program's name cannot.
struct CommandLine {
    bool quiet = false;  // began with @
    std::string name;
    std::string rest;
};
CommandLine splitCommandLine(std::string_view line);
// Splits `name` where a built-in command's name ends inside it; returns the
// built-in's length or 0.
size_t builtinPrefixLength(std::string_view word, std::string_view builtin);

// "< file", "> file" and ">> file" taken out of a command line (outside
// quotes); what is left is the command.
struct Redirections {
    std::string input;
    std::string output;
    bool append = false;
    bool any() const { return !input.empty() || !output.empty(); }
};
std::string takeRedirections(std::string_view line, Redirections& out);

// Words separated by blanks; "/X" switches start a new word.
std::vector<std::string> splitArguments(std::string_view text);

// %0-%9 from `parameters`, %NAME% from the environment, %% as one %.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::string expandBatchLine(std::string_view line, std::span<const std::string> parameters,
                            const VariableLookup& variable);

// $P drive and directory, $G >, $L <, $B |, $Q =, $$ $, $N drive, $_ new
// line, $E escape; `directory` is the current directory without the drive
// ("\KELVA").
std::string expandPrompt(std::string_view pattern, char drive, std::string_view directory);

// IF [NOT] ERRORLEVEL n | EXIST file | a==b, then the command to run.
struct Condition {
    enum class Kind { ErrorLevel, Exist, Equal } kind = Kind::Equal;
    bool negated = false;
    int level = 0;
    std::string left, right;  // the file for Exist; both sides for Equal
    std::string command;
};
std::optional<Condition> parseCondition(std::string_view arguments);

// ---- paths --------------------------------------------------------------
bool hasWildcards(std::string_view path);
// Where the directory part of a path ends: after its last "\" or its drive.
size_t fileNameStart(std::string_view path);
std::string joinPath(std::string_view directory, std::string_view name);
// The name COPY gives a file when the destination has wildcards
// (*.BAK with KELVA.EXE gives KELVA.BAK).
std::string applyWildcardName(std::string_view pattern, std::string_view name);
// A drive, directory and name as DOS resolves them, "." and ".." folded and
// never above the root: "C:\KELVA\X.TXT". `currentDirectory` gives a
// drive's current directory ("\" or "\KELVA"). Nothing for a malformed path.
using CurrentDirectoryLookup = std::function<std::string(int drive)>;
std::optional<std::string> absolutePath(std::string_view path, int currentDrive,
                                        const CurrentDirectoryLookup& currentDirectory);

// "1,234,567" for dir and mem.
std::string groupedNumber(uint32_t value);

}  // namespace pc::shell
