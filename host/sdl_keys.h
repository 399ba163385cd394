// SDL2's scancodes (USB HID usage positions) as set-1 make codes.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <optional>

#include "host/key_names.h"

namespace host {

std::optional<ScanKey> scanKeyForSdl(SDL_Scancode scancode);

}  // namespace host
