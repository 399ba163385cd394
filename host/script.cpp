/*
 * Turns script text into commands for the script runner, with one message for each mistake found.
 * parseScript() walks the source line by line, splits off the command word, looks it up in a table
 * and reads the arguments that kind of command takes. It goes on after a mistake, so one pass
 * reports the errors of the whole script, and commands with bad arguments still land in the list:
 * it is fit to run only when the error list is empty. Escapes are checked while parsing but turned
 * into bytes later by expectedFileBytes(), because the code page is known only when the command
 * runs.
 */
#include "host/script.h"

#include <charconv>
#include <fstream>

#include "host/screen_charset.h"

namespace host {

namespace {

// Strips a carriage return only at the back, blanks and tabs at both ends. The result is a view
// into the caller's text, so that text must outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// The next word of `text`; `text` moves past it and one blank.
std::string_view takeWord(std::string_view& text) {
    // Without a further blank find() gives npos, and min() makes the word the whole rest. Only a
    // space ends a word, not a tab, and two spaces in a row yield an empty word, which
    // takeNumber() rejects.
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(std::min(text.size(), end + 1));
    return word;
}

// Takes one word and accepts it only if the whole of it is a number: "12x", an empty word, a value
// too big for int and a negative one all give false. The word is consumed either way, and `value`
// may have been changed even on false, as "-5" does.
bool takeNumber(std::string_view& text, int& value, int base = 10) {
    const std::string_view word = takeWord(text);
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size() && value >= 0;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

struct Keyword {
    std::string_view name;
    CommandKind kind;
};
// parseScript() finds a command by exact, case-sensitive comparison with these names, so a kind
// without an entry here cannot be written in a script.
constexpr Keyword Keywords[] = {
    {"type", CommandKind::Type},     {"key", CommandKind::Key},           {"down", CommandKind::Down},
    {"up", CommandKind::Up},         {"ticks", CommandKind::Ticks},       {"settle", CommandKind::Settle},
    {"screen", CommandKind::Screen}, {"expect", CommandKind::Expect},     {"expect-row", CommandKind::ExpectRow},
    {"cursor", CommandKind::Cursor}, {"attr", CommandKind::Attr},         {"dump", CommandKind::Dump},
    {"expect-file", CommandKind::ExpectFile}, {"shot", CommandKind::Shot},   {"wait", CommandKind::Wait},
    {"wait-row", CommandKind::WaitRow},
};

}  // namespace

std::string printableText(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = uint8_t(c);
        // Bytes from 80h up pass unchanged, which keeps UTF-8 characters whole. Escape, 1Bh,
        // becomes \x1B: the high half 1 and the low half 11 each pick a digit.
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Goes on after a bad escape and only clears `valid`, so the caller must look at the flag before
// using the result.
std::string resolveEscapes(std::string_view text, bool& valid) {
    valid = true;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and stands for itself; it does not
        // clear `valid`.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == '\\') out += '\\';
        else if (c == 'x' && i + 2 < text.size()) {
            // Here i is at the 'x' and the condition above made sure two characters follow. For
            // \x41 from_chars() reads "41" and gives 65; stopping before the second digit, as in
            // \x4g, clears `valid`. Skipping both digits leaves the loop's ++i to move past the
            // escape.
            int value = 0;
            const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (error != std::errc() || end != text.data() + i + 3) valid = false;
            out += char(value);
            i += 2;
        } else {
            valid = false;
        }
    }
    return out;
}

// Alternates between a plain run, which goes through the code page, and one escape, which becomes
// its byte directly. Thus a\x41b converts "a", appends byte 41h as it is, then converts "b".
std::optional<std::string> expectedFileBytes(std::string_view text, const ScreenCharset& charset) {
    std::string out;
    while (!text.empty()) {
        const size_t escape = std::min(text.find('\\'), text.size());
        const auto plain = charset.fromUtf8(text.substr(0, escape));
        if (!plain) return std::nullopt;
        out += *plain;
        text.remove_prefix(escape);
        if (text.empty()) break;
        // An \xHH escape is four characters long, the others two. substr() and the min() below
        // keep to the end of the text, so a lone last backslash is one character and ends the
        // loop.
        const size_t length = text.size() >= 2 && text[1] == 'x' ? 4 : 2;
        bool valid = true;
        // The flag is dropped here, since parseScript() has already reported a text with a bad
        // escape.
        out += resolveEscapes(text.substr(0, length), valid);
        text.remove_prefix(std::min(length, text.size()));
    }
    return out;
}

ParsedScript parseScript(std::string_view source) {
    ParsedScript script;
    int lineNumber = 0;
    // Editors on some systems start a UTF-8 file with a byte order mark.
    if (source.starts_with(ByteOrderMark)) source.remove_prefix(ByteOrderMark.size());
    while (!source.empty()) {
        // A last line without a newline runs to the end of the source; the min() calls keep npos
        // from being used as a length.
        const size_t newline = std::min(source.find('\n'), source.size());
        std::string_view line = source.substr(0, newline);
        source.remove_prefix(std::min(source.size(), newline + 1));
        // Counted before blank lines and comments are skipped, so that messages give the line
        // number an editor shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view bare = trimmed(line);
        if (bare.empty() || bare[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            script.errors.push_back("line " + std::to_string(lineNumber) + ": " + printableText(why));
        };
        // The text after the command word keeps its blanks: `type` and the
        // expectations mean them.
        std::string_view rest = line.substr(line.find_first_not_of(" \t"));
        // Only the one blank after the word goes: in "type  a" the text is " a", with its second
        // blank kept.
        const std::string_view word = takeWord(rest);
        const Keyword* keyword = nullptr;
        for (const Keyword& k : Keywords)
            if (k.name == word) keyword = &k;
        if (!keyword) {
            fail("unknown command '" + std::string(word) + "'");
            continue;
        }
        Command command{keyword->kind, lineNumber};
        switch (command.kind) {
        case CommandKind::Type:
        case CommandKind::Expect:
        case CommandKind::Wait:
            command.text = std::string(rest);
            if (command.text.empty()) fail(std::string(word) + " needs a text");
            break;
        case CommandKind::Key:
        case CommandKind::Down:
        case CommandKind::Up: {
            const std::string_view chord = trimmed(rest);
            // `key` takes a whole chord, `down` and `up` a single key. The lambda wraps that key
            // in a vector so both branches have the same type, and `down` and `up` end with
            // exactly one entry, which the runner takes with front().
            if (const auto keys = command.kind == CommandKind::Key ? parseChord(chord) : [&] {
                    const auto key = keyByName(chord);
                    return key ? std::optional<std::vector<ScanKey>>({*key}) : std::nullopt;
                }()) {
                command.keys = *keys;
            } else {
                fail("unknown key '" + std::string(chord) + "'");
            }
            break;
        }
        case CommandKind::Ticks:
            if (!takeNumber(rest, command.first) || !trimmed(rest).empty()) fail("ticks needs a number");
            else if (command.first > MostTicks)
                fail("ticks takes at most " + std::to_string(MostTicks) + " (one virtual day)");
            break;
        case CommandKind::Settle:
        case CommandKind::Screen:
            if (!trimmed(rest).empty()) fail(std::string(word) + " takes nothing after it");
            break;
        case CommandKind::ExpectRow:
        case CommandKind::WaitRow:
            // The runner uses the row as an index without checking it again, so this range must
            // hold. The text may be empty, which asks for a blank row.
            if (!takeNumber(rest, command.first) || command.first > 24)
                fail(std::string(word) + " needs a row from 0 to 24");
            command.text = std::string(rest);
            break;
        case CommandKind::Cursor:
            // The order of the calls matters, as each takes its word off `rest`: row, column, then
            // nothing more. With no arguments both numbers stay -1, which tells the runner only to
            // print the position.
            if (!trimmed(rest).empty() &&
                (!takeNumber(rest, command.first) || !takeNumber(rest, command.second) || !trimmed(rest).empty()))
                fail("cursor takes nothing or a row and a column");
            break;
        case CommandKind::Attr:
            // The third number is read in base 16, without a 0x prefix: in `attr 0 5 1F` it is 31.
            // Left out, it stays -1 and nothing is compared.
            if (!takeNumber(rest, command.first) || !takeNumber(rest, command.second) || command.first > 24 ||
                command.second > 79)
                fail("attr needs a row (0-24) and a column (0-79)");
            else if (!trimmed(rest).empty() && (!takeNumber(rest, command.third, 16) || command.third > 0xFF))
                fail("attr's expected value is a hexadecimal byte");
            break;
        case CommandKind::Dump:
        case CommandKind::Shot:
            command.text = std::string(trimmed(rest));
            if (command.text.empty()) fail(std::string(word) + " needs a file name");
            break;
        case CommandKind::ExpectFile: {
            // The path ends at the first blank, so it cannot contain one. The rest stays as
            // written, and the call to resolveEscapes() serves only to check it. An empty text is
            // allowed and expects an empty file.
            command.text = std::string(takeWord(rest));
            bool valid = true;
            resolveEscapes(rest, valid);
            command.expectedText = std::string(rest);
            if (command.text.empty() || !valid) fail("expect-file needs a DOS path and a text (escapes \\r \\n \\t \\\\ \\xHH)");
            break;
        }
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string source;
    char chunk[1 << 16];
    // Reading stops once the limit is passed, so an endless device ends after 17 chunks of 65536
    // bytes. The comparison is <= because a file of exactly 1048576 bytes needs one more read to
    // meet its end.
    while (file && source.size() <= MostScriptBytes) {
        file.read(chunk, sizeof chunk);
        source.append(chunk, size_t(file.gcount()));
    }
    // A file that did not open never enters the loop and has no end-of-file mark, so it is caught
    // here. Stopping short of the end because of the limit is no read error and is left to the
    // next test.
    if (file.bad() || (!file.eof() && source.size() <= MostScriptBytes)) {
        error = "cannot be read";
        return std::nullopt;
    }
    if (source.size() > MostScriptBytes) {
        error = "holds more than 1 MiB (" + std::to_string(MostScriptBytes) + " bytes), the most a script may";
        return std::nullopt;
    }
    return source;
}

}  // namespace host
