// The ROM BIOS of the virtual PC: its data area at 0040:0000, the handlers
// of INT 8, 9, 10h, 11h, 12h, 13h, 15h, 16h and 1Ah at F000:xxxx, and the
// text screen they keep.
//
// Every vector 00h-FFh names a routine after install(): the services above,
// an end-of-interrupt routine for the hardware lines nothing serves, and a
// plain IRET for the rest (1Bh, 1Ch, 28h and the other hooks programs
// chain into). Vector 1Eh is data, as on a PC: the diskette parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/bios/key_buffer.h"
#include "pc/board.h"

namespace pc {

struct CursorPosition {
    uint8_t row = 0;
    uint8_t column = 0;
    friend bool operator==(CursorPosition, CursorPosition) = default;
};

class Bios {
public:
    static constexpr uint16_t RomSegment = 0xF000;
    static constexpr int ScreenRows = 25;
    // Where vector 1Eh points: the diskette parameter table.
    static constexpr uint16_t DisketteParametersOffset = 0xEFC7;
    // Virtual time one INT 13h call takes, with interrupts enabled.
    static constexpr Clocks DiskCallClocks = PitClocksPerSecond / 500;  // 2 ms
    static constexpr Clocks StatusPollClocks = 12;                       // about 10 us
    // The teletype's bell: channel 2 divisor and how long it sounds.
    static constexpr uint16_t BellDivisor = 0x0528;  // about 904 Hz
    static constexpr Clocks BellClocks = PitClocksPerSecond / 3;

    explicit Bios(Board& board) : board_(board) {}
    Bios(const Bios&) = delete;
    Bios& operator=(const Bios&) = delete;

    // Power-on self test's part: vectors, the data area, video mode 3 with a
    // cleared screen, a stack at 0060:0100 (just below DOS).
    void install();

    // Whether a drive has a disk in it (00h A:, 01h B:, 80h C:). A drive
    // without one answers INT 13h transfers with AH=80h (not ready), CF=1.
    void setMediaPresent(uint8_t biosDrive, bool present);
    bool mediaPresent(uint8_t biosDrive) const {
        const int index = mediaIndex(biosDrive);
        return index >= 0 && mediaPresent_[index];
    }

    // ---- for host code (front ends, tests) ------------------------------
    BiosDataArea& data() { return board_.memory.at<BiosDataArea>(FarPtr(BiosDataSegment, 0)); }
    const BiosDataArea& data() const { return board_.memory.at<BiosDataArea>(FarPtr(BiosDataSegment, 0)); }
    KeyBuffer keyBuffer() { return KeyBuffer(board_.memory); }

    uint8_t videoMode() const { return data().videoMode; }
    // B000h in mode 7, else B800h.
    uint16_t videoSegment() const;
    int columns() const { return data().screenColumns; }
    // The cursor of the active page (it may stand off the screen, where
    // programs park it to hide it).
    CursorPosition cursor() const;
    // Whether a front end should draw the cursor: on the screen, and not
    // switched off through its shape (bit 5 of the start line, INT 10h 01h).
    bool cursorVisible() const;
    // The active page's cells, character then attribute, row by row.
    std::span<const uint8_t> screenCells() const;
    // The characters of one row of the active page, as bytes.
    std::string screenRow(int row) const;
    std::vector<std::string> screenText() const;

private:
    // The drive's place in mediaPresent_: 0 and 1 for A: and B:, 2 for C:,
    // -1 for any other BIOS drive number.
    static int mediaIndex(uint8_t biosDrive) { return biosDrive == 0x80 ? 2 : biosDrive < 2 ? biosDrive : -1; }

    // A service at F000:offset; the member is a template argument, so each
    // wrapper calls its service directly.
    template <void (Bios::*service)(Cpu&)>
    void routine(uint16_t offset, RoutineKind kind, const char* name);

    // timer.cpp
    void timerInterrupt(Cpu& cpu);
    void timeOfDayService(Cpu& cpu);
    // keyboard_service.cpp
    void keyboardInterrupt(Cpu& cpu);
    void processScanCode(Cpu& cpu, uint8_t scan);
    void lockKey(uint8_t heldBit, uint8_t stateBit, bool released);
    void ctrlBreak(Cpu& cpu);
    void keyboardService(Cpu& cpu);
    // video.cpp
    void videoService(Cpu& cpu);
    void setVideoMode(uint8_t mode);
    void scrollWindow(const Registers& r, bool up);
    void teletype(uint8_t character);
    void ringBell();
    FarPtr cellAddress(uint8_t page, int row, int column) const;
    // disk.cpp
    void diskService(Cpu& cpu);
    // bios.cpp
    void equipmentService(Cpu& cpu);
    void memorySizeService(Cpu& cpu);
    void systemService(Cpu& cpu);

    Board& board_;
    bool mediaPresent_[3] = {false, false, false};  // A:, B:, C:
    bool mediaChanged_[2] = {false, false};         // change lines of A: and B:
    Scheduler::EventId bellOff_ = 0;
    bool bellSounding_ = false;
};

}  // namespace pc
