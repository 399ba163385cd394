// The internal commands on files and directories: copy, del, md, rd, cd,
// dir, type. They name files as the user typed them and let DOS resolve
// them, so no path reaches past a drive that DOS would not let through.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "pc/shell/builtins.h"
#include "pc/shell/dos_calls.h"
#include "pc/shell/interpreter.h"
#include "pc/shell/parse.h"

namespace pc::shell {

namespace {

constexpr uint8_t EndOfFile = 0x1A;

struct Arguments {
    std::vector<std::string> names;
    std::vector<char> switches;  // upper-case letters of /X
};

// Switches may stand anywhere among the names. Of a switch the first letter alone is kept, so
// "/wide" counts as 'W', and a lone "/" is dropped.
Arguments parseArguments(std::string_view text) {
    Arguments out;
    for (std::string& word : splitArguments(text)) {
        if (word.front() == '/') {
            if (word.size() > 1) out.switches.push_back(char(std::toupper(uint8_t(word[1]))));
        } else {
            out.names.push_back(std::move(word));
        }
    }
    return out;
}

// How many names a command takes; says so when the count is wrong.
bool namesWithin(Interpreter& shell, const Arguments& args, size_t least, size_t most) {
    if (args.names.size() < least) {
        shell.fail("Required parameter missing");
        return false;
    }
    if (args.names.size() > most) {
        shell.fail("Too many parameters");
        return false;
    }
    return true;
}

// These forms can take a file name directly: an empty path is the current directory, and "C:" is
// the current directory of that drive, so "C:*.*" must not gain a backslash.
bool endsInDirectory(std::string_view path) {
    return path.empty() || path.back() == '\\' || (path.size() == 2 && path[1] == ':');
}

// Wildcards are ruled out first because a pattern cannot name one directory. The forms that end in
// a directory are settled without asking DOS, which has no attributes to give for a root or a bare
// drive.
bool isDirectory(DosCalls& dos, std::string_view path) {
    if (hasWildcards(path)) return false;
    if (endsInDirectory(path)) return true;
    const DosAnswer found = dos.attributes(path);
    return found.ok() && (found.value & DirectoryAttribute) != 0;
}

// A directory named by itself stands for all the files in it.
std::string filesPattern(DosCalls& dos, std::string_view path) {
    // "C:\" becomes "C:\*.*", while a directory "SUB" needs the separator and becomes "SUB\*.*". A
    // name that is no directory stays as typed, even if nothing by that name exists.
    if (endsInDirectory(path)) return std::string(path) + "*.*";
    if (isDirectory(dos, path)) return std::string(path) + "\\*.*";
    return std::string(path);
}

// The names are gathered before the caller acts on them. There is one search buffer for the whole
// interpreter, and files created, renamed or deleted during a search could change what it finds
// next. Attribute 0 makes DOS leave out hidden and system files.
std::vector<std::string> matchingFiles(DosCalls& dos, std::string_view pattern) {
    std::vector<std::string> names;
    FoundEntry found;
    for (DosAnswer a = dos.findFirst(pattern, 0, found); a.ok(); a = dos.findNext(found))
        if (!found.directory()) names.push_back(found.name);
    return names;
}

void reportCopied(Interpreter& shell, int count) {
    char text[48];
    std::snprintf(text, sizeof text, "%9d file(s) copied\n", count);
    shell.dos().print(text);
}

enum class Target { Replace, Append };

// One file's bytes through the copy buffer. False (reported) when it
// could not be copied. A file it replaces stays as it was until the copy is
// whole: the bytes go to a name beside it first. An append that fails is
// cut back to where it began. A device takes the bytes as they come.
bool copyFile(Interpreter& shell, const std::string& from, const std::string& to, Target target) {
    DosCalls& dos = shell.dos();
    // The source is opened before the destination is looked at, so a missing source leaves the
    // destination untouched.
    const DosAnswer source = dos.open(from, 0x00);
    if (!source.ok()) {
        shell.fail("File not found - " + upperCase(from));
        return false;
    }
    // Opening for writing does not empty a file, so this can test whether `to` exists and whether
    // it is a device without harming it.
    DosAnswer destination = dos.open(to, 0x01);
    std::string written = to;   // the name the bytes go to
    uint32_t appendFrom = 0;
    if (destination.ok() && dos.isDevice(destination.value)) {
        // From here on, Append stands for writing straight to the open handle: no name beside it,
        // no date stamp and no replacement at the end.
        target = Target::Append;   // nothing to replace, nothing to cut
    } else if (target == Target::Append) {
        if (destination.ok()) {
            // A move of zero bytes from the end of the file returns its length in DX:AX and leaves
            // the handle there, ready to append. DX = 1 and AX = 0x0200 make 66048, which is kept
            // for cutting a failed append back.
            Registers r = dos.request(0x4202);
            r.bx = destination.value;
            const Registers end = dos.call(r);
            appendFrom = uint32_t(end.dx) << 16 | end.ax;
        }
    } else {
        // The test handle is given up because the old file will be deleted later, and the new
        // bytes go to another file.
        if (destination.ok()) dos.close(destination.value);
        const std::optional<std::string> beside = dos.unusedNameBeside(to);
        // Having no free name is turned into an error here, so that it shares the report below
        // with a create that failed.
        destination = beside ? dos.create(*beside) : DosAnswer{DosError::AccessDenied, 0};
        if (beside) written = *beside;
    }
    if (!destination.ok()) {
        // The source is already open at this point and would otherwise keep its handle.
        dos.close(source.value);
        shell.fail("File creation error - " + upperCase(to));
        return false;
    }
    bool complete = true;
    for (;;) {
        const DosAnswer read = dos.read(source.value, CopyBufferBytes);
        if (!read.ok()) {
            complete = false;
            shell.fail("Read error - " + upperCase(from));
            break;
        }
        // Zero bytes read without an error is the end of the file, so an empty source still makes
        // a complete, empty copy.
        if (read.value == 0) break;
        const DosAnswer put = dos.write(destination.value, read.value);
        // DOS reports a full disk as a success with fewer bytes written than asked, so the count
        // has to be compared as well.
        if (!put.ok() || put.value != read.value) {
            complete = false;
            shell.fail("Insufficient disk space");
            break;
        }
    }
    // A device has no length to restore, so it is left out although it goes by Append.
    if (!complete && target == Target::Append && !dos.isDevice(destination.value)) {
        dos.seek(destination.value, appendFrom);
        dos.write(destination.value, 0);   // a write of nothing ends the file here
    }
    // A copy keeps the date and time of what it copied.
    if (complete && target == Target::Replace) dos.copyStamp(source.value, destination.value);
    // Both handles stay open until here because the date stamp is passed between them. They must
    // be closed before the new file is renamed or deleted.
    dos.close(source.value);
    dos.close(destination.value);
    // Appended bytes went straight to the destination, so no second file is left to put in place
    // or remove.
    if (target == Target::Append) return complete;
    if (!complete) {
        // The unfinished bytes are under the other name, so removing it leaves the old file as it
        // was.
        dos.deleteFile(written);
        return false;
    }
    if (!dos.replaceWith(written, to).ok()) {
        dos.deleteFile(written);
        shell.fail("File creation error - " + upperCase(to));
        return false;
    }
    return true;
}

// The separator stays at the end, so callers can put a file name straight after it.
std::string directoryOf(std::string_view pattern) { return std::string(pattern.substr(0, fileNameStart(pattern))); }

}  // namespace

void copyCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 1, 2)) return;
    const std::string sourcePattern = filesPattern(dos, args.names[0]);
    const std::string sourceDirectory = directoryOf(sourcePattern);
    // Judged on the expanded pattern, so naming a directory as the source counts as many files and
    // lists them.
    const bool many = hasWildcards(sourcePattern);
    const std::vector<std::string> names = matchingFiles(dos, sourcePattern);
    if (names.empty()) {
        shell.fail("File not found - " + upperCase(args.names[0]));
        reportCopied(shell, 0);
        return;
    }

    // With no second name the destination is empty, which isDirectory() takes as the current
    // directory.
    const std::string destination = args.names.size() > 1 ? args.names[1] : std::string();
    enum class Mode { IntoDirectory, Renamed, OneFile } mode = Mode::OneFile;
    if (isDirectory(dos, destination))
        mode = Mode::IntoDirectory;
    else if (hasWildcards(destination))
        mode = Mode::Renamed;

    int copied = 0;
    // This turns false after a successful copy, not after the first attempt. If the first source
    // cannot be read, the next one still replaces the old destination rather than being added to
    // it.
    bool firstIntoOneFile = true;
    for (const std::string& name : names) {
        const std::string from = sourceDirectory + name;
        std::string to;
        switch (mode) {
        case Mode::IntoDirectory: to = destination.empty() ? name : joinPath(destination, name); break;
        case Mode::Renamed:
            to = directoryOf(destination) + applyWildcardName(destination.substr(fileNameStart(destination)), name);
            break;
        case Mode::OneFile: to = destination; break;
        }
        // Full paths are compared because one file can be named in several ways, for instance with
        // and without its directory. The remaining sources are still copied.
        if (shell.absolute(from) == shell.absolute(to)) {
            shell.fail("File cannot be copied onto itself");
            continue;
        }
        if (many) dos.print(upperCase(from) + "\n");
        // Many files into one file join it, as DOS's copy does.
        const Target target = mode == Mode::OneFile && !firstIntoOneFile ? Target::Append : Target::Replace;
        if (copyFile(shell, from, to, target)) {
            ++copied;
            firstIntoOneFile = false;
        }
    }
    // Files joined into one count as one result: three sources joined report 1, and 0 if none
    // could be copied.
    reportCopied(shell, mode == Mode::OneFile && copied > 0 ? 1 : copied);
}

void delCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 1, 1)) return;
    const std::string pattern = filesPattern(dos, args.names[0]);
    const std::string name = pattern.substr(fileNameStart(pattern));
    // The expanded pattern is tested, so "del SUB" on a directory asks the same question as "del
    // SUB\*.*".
    if (name == "*.*" || name == "????????.???") {
        dos.print("All files in directory will be deleted!\nAre you sure (Y/N)?");
        const uint8_t key = dos.readKey();
        // readKey() does not echo, so the answer is shown here, leaving out control characters
        // such as Enter. Keys other than Y, in either case, delete nothing.
        if (key >= ' ') dos.printCharacter(key);
        dos.print("\n");
        if (key != 'y' && key != 'Y') return;
    }
    // A single name goes to DOS without a search, so its own error tells a protected file from a
    // missing one.
    if (!hasWildcards(pattern)) {
        const DosAnswer removed = dos.deleteFile(pattern);
        if (removed.error == DosError::AccessDenied)
            shell.fail("Access denied");
        else if (!removed.ok())
            shell.fail("File not found");
        return;
    }
    const std::vector<std::string> names = matchingFiles(dos, pattern);
    if (names.empty()) {
        shell.fail("File not found");
        return;
    }
    const std::string directory = directoryOf(pattern);
    // One protected file does not stop the rest; it is reported by name and the loop goes on.
    for (const std::string& file : names) {
        if (dos.deleteFile(directory + file).error == DosError::AccessDenied)
            shell.fail("Access denied - " + upperCase(directory + file));
    }
}

void renCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 2, 2)) return;
    const std::string& newName = args.names[1];
    // The new name may carry no drive or directory, since files are renamed where they are.
    if (fileNameStart(newName) != 0) {
        shell.fail("Invalid parameter");
        return;
    }
    const std::string directory = directoryOf(args.names[0]);
    // A name without wildcards is passed on without a search, and DOS decides whether it exists.
    // With wildcards, matchingFiles() leaves directories out.
    std::vector<std::string> names = hasWildcards(args.names[0]) ? matchingFiles(dos, args.names[0])
                                                                 : std::vector<std::string>{args.names[0].substr(directory.size())};
    // No match is a failure from the start. Later failures are gathered into one message while the
    // loop goes on: "ren *.TXT B.DAT" with two matches renames the first and fails on the second,
    // whose new name is then taken.
    bool failed = names.empty();
    for (const std::string& name : names) {
        const std::string to = hasWildcards(newName) ? applyWildcardName(newName, name) : newName;
        if (!dos.rename(directory + name, directory + to).ok()) failed = true;
    }
    if (failed) shell.fail("Duplicate file name or file not found");
}

void mdCommand(Interpreter& shell, std::string_view arguments) {
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 1, 1)) return;
    if (!shell.dos().makeDirectory(args.names[0]).ok()) shell.fail("Unable to create directory");
}

void rdCommand(Interpreter& shell, std::string_view arguments) {
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 1, 1)) return;
    if (!shell.dos().removeDirectory(args.names[0]).ok())
        shell.fail("Invalid path, not directory,\nor directory not empty");
}

void cdCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 0, 1)) return;
    const std::string target = args.names.empty() ? std::string() : args.names[0];
    // No name or a bare drive asks for the directory instead of changing it.
    if (target.empty() || (target.size() == 2 && target[1] == ':')) {
        // The drive letter becomes a number from 0, so "b:" gives 1.
        const int drive = target.empty() ? dos.currentDrive() : std::toupper(uint8_t(target[0])) - 'A';
        const std::optional<std::string> directory = dos.currentDirectory(drive);
        if (!directory) {
            shell.fail("Invalid drive specification");
            return;
        }
        dos.print(std::string(1, char('A' + drive)) + ":" + *directory + "\n");
        return;
    }
    if (!dos.changeDirectory(target).ok()) shell.fail("Invalid directory");
}

void dirCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 0, 1)) return;
    std::string pattern = filesPattern(dos, args.names.empty() ? std::string() : args.names[0]);
    const size_t nameStart = fileNameStart(pattern);
    // A name without an extension lists every extension: "READ" becomes "READ.*". The search for
    // the dot starts at the file name, so a dot in a directory's name does not count. A directory
    // has already become "\*.*" and is left alone.
    if (!hasWildcards(pattern) && pattern.find('.', nameStart) == std::string::npos) pattern += ".*";
    // A pattern without a directory is shown under the current one, found through ".". A path that
    // cannot be resolved becomes an empty string and is refused below, before its first character
    // is used as the drive letter.
    std::string directory = shell.absolute(directoryOf(pattern).empty() ? "." : directoryOf(pattern)).value_or("");
    if (directory.size() < 2) {
        shell.fail("Invalid drive specification");
        return;
    }
    const bool wide = std::find(args.switches.begin(), args.switches.end(), 'W') != args.switches.end();
    const int drive = directory[0] - 'A';

    FoundEntry found;
    // Asking for the directory attribute adds directories to the ordinary files found.
    DosAnswer result = dos.findFirst(pattern, DirectoryAttribute, found);
    // A bad drive is reported before the heading is printed, whereas a search that finds nothing
    // still gets its heading.
    if (result.error == DosError::InvalidDrive) {
        shell.fail("Invalid drive specification");
        return;
    }
    dos.print(std::string(" Volume in drive ") + directory[0] + " has no label\n Directory of " + directory + "\n\n");
    if (!result.ok()) {
        shell.fail("File not found");
        return;
    }
    int files = 0;
    uint32_t bytes = 0;
    int column = 0;
    for (; result.ok(); result = dos.findNext(found)) {
        std::string base = found.name, extension;
        // "." and ".." are kept whole, since splitting at the first dot would leave them an empty
        // name. README.TXT splits into "README" and "TXT" for the two columns.
        if (base != "." && base != "..") {
            const size_t dot = base.find('.');
            if (dot != std::string::npos) {
                extension = base.substr(dot + 1);
                base.resize(dot);
            }
        }
        char line[80];
        if (wide) {
            const std::string shown = found.directory() ? "[" + found.name + "]" : found.name;
            std::snprintf(line, sizeof line, "%-16s", shown.c_str());
            dos.print(line);
            // Five entries of 16 characters fill an 80-column line. Going back to 0 here also
            // tells the code after the loop that no line is left open.
            if (++column == 5) {
                dos.print("\n");
                column = 0;
            }
        } else {
            // The date holds the day in bits 0 to 4, the month in 5 to 8 and the years since 1980
            // above: 0x0E6F is 15, 3 and 7, shown as 03-15-87. The remainder turns the year 2000
            // into 00.
            const unsigned day = found.date & 0x1F, month = (found.date >> 5) & 0x0F,
                           year = ((found.date >> 9) + 80) % 100;
            // The hour is in the top five bits and the minute in the six below: 0x68A0 is 13:05,
            // shown as 1:05p. Hours 0 and 12 are both shown as 12.
            const unsigned hour = found.time >> 11, minute = (found.time >> 5) & 0x3F;
            // The spaces after "<DIR>" fill the nine-character field, which would otherwise push
            // it to the right like a number.
            const std::string size = found.directory() ? "<DIR>    " : std::to_string(found.sizeBytes);
            std::snprintf(line, sizeof line, "%-8s %-3s %9s %02u-%02u-%02u  %2u:%02u%c\n", base.c_str(),
                          extension.c_str(), size.c_str(), month, day, year, hour % 12 == 0 ? 12 : hour % 12,
                          minute, hour < 12 ? 'a' : 'p');
            dos.print(line);
        }
        // Directories count as files here, "." and ".." included.
        ++files;
        bytes += found.sizeBytes;
    }
    if (column != 0) dos.print("\n");
    char summary[80];
    std::snprintf(summary, sizeof summary, "%9d file(s) %10lu bytes\n", files, static_cast<unsigned long>(bytes));
    dos.print(summary);
    // When DOS cannot give the free space, the line is left out and the listing still stands.
    if (const std::optional<uint32_t> free = dos.freeBytes(drive)) {
        std::snprintf(summary, sizeof summary, "%30lu bytes free\n", static_cast<unsigned long>(*free));
        dos.print(summary);
    }
}

void typeCommand(Interpreter& shell, std::string_view arguments) {
    DosCalls& dos = shell.dos();
    const Arguments args = parseArguments(arguments);
    if (!namesWithin(shell, args, 1, 1)) return;
    if (hasWildcards(args.names[0])) {
        shell.fail("Invalid filename or file not found");
        return;
    }
    const DosAnswer opened = dos.open(args.names[0], 0x00);
    if (!opened.ok()) {
        shell.fail(opened.error == DosError::AccessDenied ? "Access denied" : "File not found - " + upperCase(args.names[0]));
        return;
    }
    for (;;) {
        const DosAnswer read = dos.read(opened.value, CopyBufferBytes);
        // A read of zero bytes is the end of a file that has no end mark.
        if (!read.ok() || read.value == 0) break;
        const std::span<uint8_t> bytes = dos.copyBuffer().first(read.value);
        const auto end = std::find(bytes.begin(), bytes.end(), EndOfFile);
        // The mark itself is not shown. With 300 bytes read and 1Ah at index 120, 120 bytes go out
        // and the loop stops.
        const uint16_t shown = uint16_t(end - bytes.begin());
        // The bytes go to standard output from the buffer they were read into, unchanged, so line
        // ends stay as in the file. A write of nothing is skipped, as DOS would take it as an
        // order to set the length of a redirected file.
        if (shown != 0) dos.write(1, shown);
        if (end != bytes.end()) break;
    }
    dos.close(opened.value);
}

}  // namespace pc::shell
