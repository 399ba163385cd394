#include "host/screen_state.h"

#include <algorithm>

namespace host {

bool ScreenState::blinks() const {
    if (cursorShown) return true;
    for (size_t i = 1; i < cells.size(); i += 2)
        if (cells[i] & 0x80) return true;
    return false;
}

ScreenState captureScreen(const pc::Machine& machine) {
    const pc::Bios& bios = machine.bios;
    ScreenState state;
    state.codePage = machine.dos.displayCodePage();
    state.videoMode = bios.videoMode();
    const auto cells = bios.screenCells();
    std::copy_n(cells.begin(), std::min(cells.size(), state.cells.size()), state.cells.begin());
    const pc::CursorPosition cursor = bios.cursor();
    state.cursorRow = cursor.row;
    state.cursorColumn = cursor.column;
    const uint16_t shape = bios.data().cursorShape;
    const int start = shape >> 8 & 0x1F, end = shape & 0x1F;
    // Bit 5 of the start line switches the cursor off, as on a CGA.
    state.cursorShown = cursor.row < ScreenRows && cursor.column < ScreenColumns && (shape & 0x2000) == 0 && start <= end;
    // The shape is given for the mode's own cell (8 lines in colour modes,
    // 14 in mode 7); scale it to 16 lines.
    const int cellLines = state.monochrome() ? 14 : 8;
    state.cursorStartLine = std::min(15, start * 16 / cellLines);
    state.cursorEndLine = std::min(15, (end + 1) * 16 / cellLines - 1);
    return state;
}

}  // namespace host
