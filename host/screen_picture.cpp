/*
 * Saves a frame as a PNG in the user's pictures folder, under a name made from the local time.
 * savePicture finds and makes the folder, picks a free name and leaves the writing to writePng. A
 * failure comes back as an empty path with a reason, which describe turns into a message.
 */
#include "host/screen_picture.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

fs::path home() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path("/");
}

// A value of user-dirs.dirs: "$HOME/Pictures" or "/absolute/path".
fs::path userDirsValue(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // "$HOME/Pictures" leaves "/Pictures"; without relative_path the join would discard the home
    // folder.
    if (value.starts_with("$HOME")) return home() / fs::path(value.substr(5)).relative_path();
    return value;
}

}  // namespace

fs::path picturesFolder() {
    if (const char* named = std::getenv("XDG_PICTURES_DIR"); named && *named) return named;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path dirs = (config && *config ? fs::path(config) : home() / ".config") / "user-dirs.dirs";
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view Key = "XDG_PICTURES_DIR=";
        if (!line.starts_with(Key)) continue;
        const fs::path folder = userDirsValue(line.substr(Key.size()));
        // A relative folder, or home itself, which user-dirs.dirs uses for "none", is passed over.
        if (folder.is_absolute() && folder != home()) return folder;
    }
    return home() / "Pictures";
}

SavedPicture savePicture(const Frame& frame) {
    const fs::path folder = picturesFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return {{}, "cannot make " + folder.string() + ": " + error.message()};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "lexavo-%Y-%m-%d-%H%M%S", &local);
    fs::path path = folder / (std::string(stamp) + ".png");
    // A second picture within the same second gets "-2". If exists fails, it returns false, the
    // loop ends and writePng meets the trouble.
    for (int n = 2; fs::exists(path, error); ++n) path = folder / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    if (!writePng(path, frame)) return {{}, "cannot write " + path.string()};
    return {path, {}};
}

std::string describe(const SavedPicture& picture) {
    return picture.path.empty() ? "no picture: " + picture.error : "picture saved in " + picture.path.string();
}

}  // namespace host
