// Pictures of the screen taken from the window or the terminal: a PNG named
// by the date and time, in the user's pictures folder.
#pragma once

#include <filesystem>
#include <string>

#include "host/render.h"

namespace host {

// The pictures folder of the XDG user directories: XDG_PICTURES_DIR from
// the environment or from ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs,
// else ~/Pictures.
std::filesystem::path picturesFolder();

struct SavedPicture {
    std::filesystem::path path;  // empty when it could not be written
    std::string error;
};

// Writes the frame as lexavo-YYYY-MM-DD-HHMMSS.png (the local time; -2,
// -3 ... after it when that name is taken) into the pictures folder, which
// is made when it is missing.
SavedPicture savePicture(const Frame& frame);

// "picture saved in PATH", or why none was.
std::string describe(const SavedPicture& picture);

}  // namespace host
