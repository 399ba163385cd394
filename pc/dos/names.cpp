/*
 * Turns path and name text into blank-padded, upper-case 8+3 columns, and back into text.
 * parsePath settles the drive, starts from its root or current directory, and sends each component
 * except "." and ".." through parseName, which fills the columns with fillPart. Host names take
 * the same parser through hostNameAsDos, under stricter rules. matches and deviceNamed compare
 * finished columns and rely on their upper case and padding.
 */
#include "pc/dos/names.h"

#include <algorithm>

namespace pc {

namespace {

bool isNameCharacter(char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Fills one part of an FCB name (name or extension) from `text`. Returns
// false on a character DOS refuses.
bool fillPart(std::string_view text, char* out, size_t width, Wildcards wildcards) {
    size_t column = 0;
    for (char c : text) {
        if (c == '*' && wildcards == Wildcards::Allowed) {
            while (column < width) out[column++] = '?';
            continue;  // what follows '*' in the same part is ignored, as DOS does
        }
        const bool wildcard = c == '?' && wildcards == Wildcards::Allowed;
        if (!wildcard && !isNameCharacter(c)) return false;
        // Characters past the width are dropped, not refused: the base "LONGFILENAME" leaves
        // "LONGFILE".
        if (column < width) out[column++] = upper(c);
    }
    return true;
}

std::string trimmed(const char* begin, size_t width) {
    std::string part(begin, width);
    // For a part of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, which
    // erases everything.
    part.erase(part.find_last_not_of(' ') + 1);
    return part;
}

}  // namespace

bool FcbName::hasWildcards() const { return std::find(chars.begin(), chars.end(), '?') != chars.end(); }

std::optional<FcbName> parseName(std::string_view component, Wildcards wildcards) {
    const size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    // ".TXT" and "A.B.C" stop here, while "NAME." passes with a blank extension.
    if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
    FcbName name;
    name.chars.fill(' ');
    if (!fillPart(base, name.chars.data(), 8, wildcards)) return std::nullopt;
    if (!fillPart(extension, name.chars.data() + 8, 3, wildcards)) return std::nullopt;
    return name;
}

std::optional<FcbName> hostNameAsDos(std::string_view hostNameText) {
    auto name = parseName(hostNameText, Wildcards::Refused);
    if (!name) return std::nullopt;
    std::string upperText(hostNameText);
    std::transform(upperText.begin(), upperText.end(), upperText.begin(), upper);
    // "longfilename.txt" comes back as "LONGFILE.TXT" and is refused; so is "readme.", whose final
    // dot is lost.
    if (displayName(*name) != upperText) return std::nullopt;  // would need cutting
    return name;
}

std::string displayName(const FcbName& name) {
    std::string text = trimmed(name.chars.data(), 8);
    const std::string extension = trimmed(name.chars.data() + 8, 3);
    if (!extension.empty()) text += "." + extension;
    return text;
}

std::string hostName(const FcbName& name) {
    std::string text = displayName(name);
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

// A question mark also matches a blank, so "A*" finds "A" and "ABC", but not "A.TXT", whose
// extension meets blanks in the pattern.
bool matches(const FcbName& pattern, const FcbName& name) {
    for (size_t i = 0; i < name.chars.size(); ++i)
        if (pattern.chars[i] != '?' && pattern.chars[i] != name.chars[i]) return false;
    return true;
}

DosDevice deviceNamed(const FcbName& name) {
    const std::string base = trimmed(name.chars.data(), 8);
    if (base == "CON") return DosDevice::Console;
    if (base == "NUL") return DosDevice::Null;
    if (base == "AUX" || base == "COM1" || base == "COM2" || base == "COM3" || base == "COM4")
        return DosDevice::Auxiliary;
    if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3") return DosDevice::Printer;
    if (base == "CLOCK$") return DosDevice::Clock;
    return DosDevice::None;
}

// Gives "DIR\SUB" without outer separators, and an empty string at the root: the form in which
// parsePath takes current directories.
std::string DosPath::directoryText() const {
    std::string text;
    for (const std::string& part : components) {
        if (!text.empty()) text += '\\';
        text += part;
    }
    return text;
}

std::string DosPath::text() const {
    return std::string(1, char('A' + drive)) + ":\\" + directoryText();
}

ParsedPath parsePath(std::string_view text, int currentDrive,
                     const std::array<std::string, DriveCount>& currentDirectories, Wildcards lastWildcards) {
    ParsedPath result;
    DosPath& path = result.path;
    path.drive = currentDrive;
    if (text.size() > MaxPathChars) {
        result.error = PathError::BadDirectory;
        return result;
    }
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = upper(text[0]);
        if (letter < 'A' || letter > 'Z') {
            result.error = PathError::InvalidDrive;
            return result;
        }
        path.drive = letter - 'A';
        text.remove_prefix(2);
    }
    // Checks a given letter and the caller's current drive alike, before the drive indexes
    // currentDirectories below.
    if (path.drive >= DriveCount) {
        result.error = PathError::InvalidDrive;
        return result;
    }
    // "\\host\share" names another machine; there is none to reach.
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
        result.error = PathError::BadDirectory;
        return result;
    }
    std::vector<std::string>& parts = path.components;
    if (!text.empty() && isSeparator(text[0])) {
        text.remove_prefix(1);
    } else {
        // "C:NAME" has no separator after the drive, so it starts from the components of that
        // drive's own current directory.
        std::string_view current = currentDirectories[size_t(path.drive)];
        while (!current.empty()) {
            const size_t cut = current.find('\\');
            parts.emplace_back(current.substr(0, cut));
            current = cut == std::string_view::npos ? std::string_view() : current.substr(cut + 1);
        }
    }
    if (text.empty()) return result;  // the drive's root or current directory itself
    path.endsWithSeparator = isSeparator(text.back());
    while (!text.empty()) {
        size_t cut = 0;
        while (cut < text.size() && !isSeparator(text[cut])) ++cut;
        const std::string_view component = text.substr(0, cut);
        // A trailing separator belongs to the last component: for "DIR\" the size is 4 and cut is
        // 3, and 3 >= 4 - 1 holds.
        const bool isLast = cut >= text.size() - (path.endsWithSeparator ? 1 : 0);
        text = cut < text.size() ? text.substr(cut + 1) : std::string_view();
        if (component.empty()) {  // "A\\B"
            result.error = PathError::BadDirectory;
            return result;
        }
        // Both dot forms must be caught before parseName, which refuses an empty base. As the
        // final component they leave path.last unassigned.
        if (component == ".") continue;
        if (component == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        auto name = parseName(component, isLast && !path.endsWithSeparator ? lastWildcards : Wildcards::Refused);
        if (!name) {
            // Only a final name without a trailing separator counts as a bad name; in "A+\B" the
            // first component makes it a bad directory.
            result.error = isLast && !path.endsWithSeparator ? PathError::BadName : PathError::BadDirectory;
            return result;
        }
        parts.push_back(displayName(*name));
        if (isLast && !path.endsWithSeparator) path.last = *name;
        if (isLast) break;
    }
    // Measured after the current directory is prepended and ".." resolved, so a short text can
    // still fail here. The length includes the final name, which takes up to 12 characters (8 + 1
    // + 3).
    if (path.directoryText().size() > MaxDirectoryChars + 12) result.error = PathError::BadDirectory;
    return result;
}

}  // namespace pc
