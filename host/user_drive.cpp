/*
 * Locates the shared data folder and builds a new user's drive C: from it. The search returns a
 * folder only if the distribution disk's program is in it, and that folder is then the source for
 * the preparation. Preparation copies the disk and language files, converts the sample letter and
 * writes autoexec.bat last, since that file's presence is what makes later starts skip the work.
 */
#include "host/user_drive.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "host/screen_charset.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The pairs the setup window switches to, each in its fixed directory; the
// Portuguese pair is the distribution disk's, in C:\KELVA.
constexpr std::array OtherLanguages = {"danish", "spanish", "german", "russian"};
// Compared with the name as the host spells it, dot and case included, before the copy's name is
// lowered.
constexpr std::array<std::string_view, 7> LanguageExtensions = {".ndx", ".rec", ".sfx", ".fdx", ".sbs", ".hlp", ".grm"};

// One file stands for the whole folder. With the error code, a path that cannot be examined counts
// as a no instead of throwing.
bool holdsSharedFiles(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / "disk" / "kelva.exe", error);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-8 text as a DOS text file of the code page: its bytes, CR LF line ends.
std::optional<std::string> dosText(const std::string& utf8, int codePage) {
    const auto bytes = ScreenCharset(codePage).fromUtf8(utf8);
    if (!bytes) return std::nullopt;
    std::string text;
    for (char c : *bytes) {
        // "a\nb" becomes the bytes 61 0D 0A 62. The input must have bare LF ends, as a CR already
        // there would be doubled.
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

void copyFiles(const fs::path& from, const fs::path& to, bool languageFilesOnly) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (languageFilesOnly &&
            std::find(LanguageExtensions.begin(), LanguageExtensions.end(), extension) == LanguageExtensions.end())
            continue;
        // As DOS names them on a host drive: lower case.
        std::string name = entry.path().filename().string();
        // tolower is undefined for negative values, which a plain char above 0x7F can be; hence
        // the cast.
        for (char& c : name) c = char(std::tolower(uint8_t(c)));
        // Overwriting lets a preparation that broke off halfway be run again over its own
        // leftovers.
        fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

std::optional<fs::path> findSharedFiles() {
    // A non-empty variable settles the search: if its folder lacks the disk, no other place is
    // tried. An empty one counts as unset.
    if (const char* named = std::getenv("LEXAVO_DATA_DIR"); named && *named)
        return holdsSharedFiles(named) ? std::optional<fs::path>(named) : std::nullopt;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path folder = program.parent_path();
        // For /usr/bin/lexavo these are /usr and then /usr/share/lexavo.
        for (const fs::path& candidate : {folder.parent_path(), folder.parent_path() / "share" / "lexavo"})
            if (holdsSharedFiles(candidate)) return candidate;
    }
    if (holdsSharedFiles(LEXAVO_INSTALLED_DATA_DIR)) return fs::path(LEXAVO_INSTALLED_DATA_DIR);
    return std::nullopt;
}

bool prepareUserDrive(const fs::path& shared, const fs::path& drive, std::ostream& log) {
    if (fs::exists(drive / "autoexec.bat")) return true;
    try {
        log << "lexavo: preparing drive C: in " << drive.string() << " (kelva, five languages, a sample letter)\n";
        copyFiles(shared / "disk", drive / "kelva", false);
        for (const char* language : OtherLanguages)
            copyFiles(shared / "languages" / language, drive / language, true);
        const auto letter = dosText(readFile(shared / "samples" / "carta.txt"), 860);
        if (!letter) {
            log << "lexavo: the sample letter " << (shared / "samples" / "carta.txt").string()
                << " is missing or has a character code page 860 lacks\n";
            return false;
        }
        // An ofstream creates no folders, so this must come before the letter is written.
        fs::create_directories(drive / "textos");
        std::ofstream(drive / "textos" / "carta.txt", std::ios::binary) << *letter;
        // The banner lists the hotkeys: pause keeps it in sight until a key.
        std::ofstream(drive / "autoexec.bat", std::ios::binary) << "@echo off\r\n"
                                                                    "chcp 860\r\n"
                                                                    "if exist c:\\kelva\\kelva.exe c:\\kelva\\kelva c:\\kelva\r\n"
                                                                    "pause\r\n"
                                                                    "wp c:\\textos\\carta.txt\r\n";
        return true;
    } catch (const fs::filesystem_error& error) {
        // A missing source folder or a failed copy ends here; what was already copied stays on the
        // drive.
        log << "lexavo: cannot prepare drive C: in " << drive.string() << ": " << error.what() << "\n";
        return false;
    }
}

}  // namespace host
