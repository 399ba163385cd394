/*
 * Cuts command text into names, switches, redirections and conditions, and builds the expanded
 * lines, prompts and paths that come from it. The functions keep no state between calls;
 * environment variables and current directories come in through callbacks. isBlank decides for the
 * splitters where a word ends, and upperCase makes comparisons of names independent of case.
 * Failure shows in the return value, as nullopt or a length of 0, and no message is printed here.
 */
#include "pc/shell/parse.h"

#include <cctype>
#include <cstdio>

namespace pc::shell {

std::string upperCase(std::string_view text) {
    std::string out(text);
    // The cast matters: toupper is undefined for negative values, which characters above 7Fh would
    // be where char is signed.
    for (char& c : out) c = char(std::toupper(uint8_t(c)));
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

// Narrower than isBlank: commas, semicolons and equals signs stay, and line ends go only from the
// back. The result is a view into the caller's text and lives no longer than that.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Takes "@echo off" apart into quiet, "echo" and " off". Several @ signs, with blanks between
// them, count as one.
CommandLine splitCommandLine(std::string_view line) {
    CommandLine out;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && (isBlank(line[i]))) ++i;
    };
    skipBlanks();
    while (i < line.size() && line[i] == '@') {
        out.quiet = true;
        ++i;
        skipBlanks();
    }
    const size_t start = i;
    // A slash, plus or quote ends the name without being consumed, so "dir/w" gives "dir" and the
    // rest "/w".
    while (i < line.size() && !isBlank(line[i]) && line[i] != '/' && line[i] != '\r' && line[i] != '\n' &&
           line[i] != '+' && line[i] != '"')
        ++i;
    out.name = std::string(line.substr(start, i - start));
    // A rest of nothing but spaces, tabs and line ends becomes empty, so callers can test for
    // missing arguments with empty(). Otherwise the leading delimiter is kept.
    out.rest = std::string(trimBlanks(line.substr(i)).empty() ? std::string_view() : line.substr(i));
    while (!out.rest.empty() && (out.rest.back() == '\r' || out.rest.back() == '\n')) out.rest.pop_back();
    return out;
}

// "cd.." against "cd" gives 2, while "cdx" gives 0 because a letter follows. The length test comes
// first so that the character after the prefix exists whenever it is read.
size_t builtinPrefixLength(std::string_view word, std::string_view builtin) {
    if (word.size() < builtin.size()) return 0;
    if (upperCase(word.substr(0, builtin.size())) != upperCase(builtin)) return 0;
    if (word.size() == builtin.size()) return builtin.size();
    const char next = word[builtin.size()];
    return next == '.' || next == '\\' || next == ':' ? builtin.size() : 0;
}

// Quotes only switch the search off and are copied through with the rest. When a direction is
// given twice, the later file replaces the earlier one; a missing file name is stored as an empty
// string, which any() does not count.
std::string takeRedirections(std::string_view line, Redirections& out) {
    std::string rest;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != '<' && c != '>')) {
            rest.push_back(c);
            continue;
        }
        // For ">>" the index moves one character further, so the second sign is not taken for
        // another redirection.
        const bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
        if (append) ++i;
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t end = i;
        while (end < line.size() && !isBlank(line[end]) && line[end] != '<' && line[end] != '>' && line[end] != '\r')
            ++end;
        const std::string target(line.substr(i, end - i));
        if (c == '<') {
            out.input = target;
        } else {
            out.output = target;
            out.append = append;
        }
        // The loop's own increment then lands on the character that ended the file name, so a
        // following "<" or ">" is still seen. "dir >>a.txt /w" leaves "dir  /w", both blanks kept.
        i = end - 1;
    }
    return rest;
}

std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // A slash ends the word before it and begins the next, so "/w/p" gives "/w" and "/p".
        // Inside quotes blanks and slashes are plain text, and the quotes stay in the word.
        if (!quoted && (isBlank(c) || c == '/')) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (c == '/') word.push_back(c);
            continue;
        }
        if (c == '\r' || c == '\n') break;
        word.push_back(c);
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Replaced text is not scanned again, so a percent sign inside a parameter or a variable's value
// stays as it is.
std::string expandBatchLine(std::string_view line, std::span<const std::string> parameters,
                            const VariableLookup& variable) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '%' || i + 1 >= line.size()) {
            out.push_back(c);
            continue;
        }
        const char next = line[i + 1];
        if (next == '%') {
            out.push_back('%');
            ++i;
        } else if (next >= '0' && next <= '9') {
            const size_t index = size_t(next - '0');
            // A parameter that was not given expands to nothing. Just one digit is taken: %10 is
            // parameter 1 followed by a 0.
            if (index < parameters.size()) out += parameters[index];
            ++i;
        } else {
            // Without a closing percent sign this one is ordinary text, and the scan goes on right
            // behind it.
            const size_t close = line.find('%', i + 1);
            if (close == std::string_view::npos) {
                out.push_back(c);
                continue;
            }
            // The name is looked up in capitals; an unknown variable vanishes together with its
            // percent signs.
            if (auto value = variable(upperCase(line.substr(i + 1, close - i - 1)))) out += *value;
            i = close;
        }
    }
    return out;
}

std::string expandPrompt(std::string_view pattern, char drive, std::string_view directory) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '$' || i + 1 >= pattern.size()) {
            out.push_back(pattern[i]);
            continue;
        }
        // The increment takes the code letter along with its $, known or not. A $ at the very end
        // has no letter and was printed as itself above.
        switch (std::toupper(uint8_t(pattern[++i]))) {
        case 'P': out += std::string(1, drive) + ":" + std::string(directory); break;
        case 'N': out.push_back(drive); break;
        case 'G': out.push_back('>'); break;
        case 'L': out.push_back('<'); break;
        case 'B': out.push_back('|'); break;
        case 'Q': out.push_back('='); break;
        case '$': out.push_back('$'); break;
        case '_': out += "\r\n"; break;
        case 'E': out.push_back('\x1B'); break;
        default: break;  // unknown codes print nothing, as DOS does
        }
    }
    return out;
}

std::optional<Condition> parseCondition(std::string_view arguments) {
    Condition condition;
    std::string_view text = trimBlanks(arguments);
    // Cuts the next word off the front of text, which afterwards holds what is still to be read.
    // The equals sign is no separator here, so that a==b comes out as one word.
    auto takeWord = [&text]() {
        while (!text.empty() && isBlank(text.front()) && text.front() != '=') text.remove_prefix(1);
        size_t end = 0;
        while (end < text.size() && !(isBlank(text[end]) && text[end] != '=')) ++end;
        std::string word(text.substr(0, end));
        text.remove_prefix(end);
        return word;
    };
    std::string word = takeWord();
    if (upperCase(word) == "NOT") {
        condition.negated = true;
        word = takeWord();
    }
    const std::string keyword = upperCase(word);
    if (keyword == "ERRORLEVEL" || keyword == "EXIST") {
        const std::string operand = takeWord();
        if (operand.empty()) return std::nullopt;
        if (keyword == "ERRORLEVEL") {
            condition.kind = Condition::Kind::ErrorLevel;
            int level = 0;
            for (char c : operand) {
                if (!std::isdigit(uint8_t(c))) return std::nullopt;
                level = level * 10 + (c - '0');
                // Checked after each digit, so a long row of digits is refused before level could
                // overflow: 256 fails at its third digit.
                if (level > 255) return std::nullopt;
            }
            condition.level = level;
        } else {
            condition.kind = Condition::Kind::Exist;
            condition.left = operand;
        }
    } else {
        // The split is at the first "==", so either side may be empty and the right side may
        // itself contain "==".
        const size_t equals = word.find("==");
        if (equals == std::string::npos) return std::nullopt;
        condition.kind = Condition::Kind::Equal;
        condition.left = word.substr(0, equals);
        condition.right = word.substr(equals + 2);
    }
    condition.command = std::string(trimBlanks(text));
    // A condition with no command behind it counts as malformed, like a missing operand.
    if (condition.command.empty()) return std::nullopt;
    return condition;
}

bool hasWildcards(std::string_view path) { return path.find_first_of("*?") != std::string_view::npos; }

// The backslash is looked for first, so "C:\A\B.TXT" gives 5; the drive's colon matters only
// without one, as in "C:B.TXT", which gives 2.
size_t fileNameStart(std::string_view path) {
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string_view::npos) return slash + 1;
    if (path.size() >= 2 && path[1] == ':') return 2;
    return 0;
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // No backslash goes after a bare drive, because "C:" and "C:\" are different places: the first
    // is that drive's current directory.
    if (!out.empty() && out.back() != '\\' && out.back() != ':') out.push_back('\\');
    out += name;
    return out;
}

std::string applyWildcardName(std::string_view pattern, std::string_view name) {
    auto split = [](std::string_view text) {
        const size_t dot = text.find('.');
        return std::pair(text.substr(0, dot), dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
    };
    // Fills one part of the name. A "?" takes the source character at its own position, or nothing
    // past the source's end; a "*" copies the source from the length reached so far and ends the
    // part. "N?W" over "KELVA" gives "NEW", "AB*" gives "ABLVA".
    auto apply = [](std::string_view part, std::string_view source, size_t width) {
        std::string out;
        for (size_t i = 0; i < part.size() && out.size() < width; ++i) {
            if (part[i] == '*') {
                for (size_t k = out.size(); k < source.size() && out.size() < width; ++k) out.push_back(source[k]);
                break;
            }
            if (part[i] == '?') {
                if (i < source.size()) out.push_back(source[i]);
            } else {
                out.push_back(part[i]);
            }
        }
        return out;
    };
    const auto [patternBase, patternExtension] = split(pattern);
    const auto [base, extension] = split(name);
    // Base and extension are filled separately, cut to DOS's 8 and 3 characters; the dot is added
    // only when an extension results.
    std::string out = apply(patternBase, base, 8);
    const std::string newExtension = apply(patternExtension, extension, 3);
    if (!newExtension.empty()) out += "." + newExtension;
    return upperCase(out);
}

std::optional<std::string> absolutePath(std::string_view path, int currentDrive,
                                        const CurrentDirectoryLookup& currentDirectory) {
    int drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(uint8_t(path[0]))) return std::nullopt;
        drive = std::toupper(uint8_t(path[0])) - 'A';
        path.remove_prefix(2);
    }
    std::vector<std::string> parts;
    // Used for the current directory and then for the path itself, so a ".." in the path can take
    // away parts of the directory. Empty parts from leading or doubled backslashes are skipped,
    // and ".." at the root does nothing.
    auto addParts = [&parts](std::string_view text) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\\', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view part = text.substr(start, end - start);
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(upperCase(part));
            }
            start = end + 1;
        }
    };
    // A path without a leading backslash starts from the current directory of the drive it names,
    // not of the current drive. With \KELVA\SUB current, "..\A.TXT" ends as \KELVA\A.TXT.
    if (path.empty() || path.front() != '\\') addParts(currentDirectory(drive));
    addParts(path);
    std::string out = std::string(1, char('A' + drive)) + ":\\";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

std::string groupedNumber(uint32_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid. 1234567 gets commas at 4 and
    // then 1; 655360 gets one at 3 and stops at 0, so none leads the number.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

}  // namespace pc::shell
