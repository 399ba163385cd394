// The ROM BIOS of the virtual PC: its data area at 0040:0000, the handlers
// of INT 8, 9, 10h, 13h and 16h, and the text screen they keep.
#pragma once

#include "pc/board.h"

namespace pc {

class Bios {
public:
    explicit Bios(Board& board) : board_(board) {}
    // Power-on self test's part: vectors, the data area, video mode 3 with a
    // cleared screen.
    void install();

private:
    Board& board_;
};

}  // namespace pc
