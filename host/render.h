// The text screen as pixels: 80x25 cells of 8x16, CGA colours or the
// monochrome adapter's attributes in mode 7.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/font.h"
#include "host/screen_state.h"

namespace host {

struct Frame {
    static constexpr int Width = ScreenColumns * 8;
    static constexpr int Height = ScreenRows * 16;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(Width * Height));  // 0x00RRGGBB
};

// `blinkPhase` false hides blinking text and the cursor, as the adapter does
// half of the time.
enum class BlinkPhase : uint8_t { Shown, Hidden };
void renderScreen(const ScreenState& screen, const ScreenFont& font, BlinkPhase phase, Frame& frame);

// An 8-bit RGB PNG; false when the file cannot be written.
bool writePng(const std::filesystem::path& path, const Frame& frame);

}  // namespace host
