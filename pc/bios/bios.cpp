/*
 * Sets up the virtual PC's firmware state and answers its simpler services. install() registers a
 * host routine at each ROM entry, points the vectors there, fills the data area and sets SS:SP; an
 * INT then reaches its service through the vector, so a program can hook it. Services work on
 * cpu.regs and the data area, while disk presence and change lines stay in the object. The screen
 * readers take mode, page and cursor from that same area, so install() must run first.
 */
#include "pc/bios/bios.h"

#include <array>

namespace pc {

namespace {

// Where the routines sit in the ROM segment (the offsets of the PC's own
// BIOS, so a program that compares a vector with a known address agrees).
constexpr uint16_t TimerEntry = 0xFEA5;
constexpr uint16_t KeyboardEntry = 0xE987;
constexpr uint16_t VideoEntry = 0xF065;
constexpr uint16_t EquipmentEntry = 0xF84D;
constexpr uint16_t MemorySizeEntry = 0xF841;
constexpr uint16_t DiskEntry = 0xEC59;
constexpr uint16_t SystemEntry = 0xF859;
constexpr uint16_t KeyboardServiceEntry = 0xE82E;
constexpr uint16_t TimeOfDayEntry = 0xFE6E;
constexpr uint16_t UnservedIrqEntry = 0xFF23;
constexpr uint16_t IretEntry = 0xFF53;
constexpr uint8_t IretOpcode = 0xCF;

// 1.44 MB diskette: step rate, head load, motor wait, 512-byte sectors, 18
// a track, gap, data length, format gap, filler, head settle, motor start.
constexpr std::array<uint8_t, 11> DisketteParameters = {0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B,
                                                        0xFF, 0x6C, 0xF6, 0x0F, 0x08};

constexpr FarPtr BootStack(0x0060, 0x0100);  // 0600h-06FFh, below DOS at 0700h
constexpr uint16_t ConventionalKibibytes = 640;
constexpr uint16_t EquipmentTwoFloppies = 0x0041;  // bit 0 floppies present, bits 7-6 count - 1

}  // namespace

// The registered lambda holds the this pointer, so the Bios must live as long as the Cpu can call
// the routine; the deleted copy operations keep it in one place.
template <void (Bios::*service)(Cpu&)>
void Bios::routine(uint16_t offset, RoutineKind kind, const char* name) {
    const FarPtr at(RomSegment, offset);
    board_.memory.writeByte(at, IretOpcode);
    board_.cpu.registerRoutine(at, RoutineOwner{RoutineOwner::Kind::Bios, 0}, kind,
                               [this](Cpu& cpu) { (this->*service)(cpu); }, name);
}

void Bios::install() {
    Cpu& cpu = board_.cpu;
    cpu.registerRoutine(FarPtr(RomSegment, IretEntry), RoutineOwner{RoutineOwner::Kind::Bios, 0},
                        RoutineKind::Interrupt, [](Cpu&) {}, "BIOS IRET");
    board_.memory.writeByte(FarPtr(RomSegment, IretEntry), IretOpcode);
    // Port 20h takes the end-of-interrupt command 20h; without it the interrupt controller would
    // hold back this line and those of lower priority.
    cpu.registerRoutine(FarPtr(RomSegment, UnservedIrqEntry), RoutineOwner{RoutineOwner::Kind::Bios, 0},
                        RoutineKind::Interrupt, [](Cpu& c) { c.out(0x20, 0x20); },
                        "BIOS unserved hardware interrupt");
    board_.memory.writeByte(FarPtr(RomSegment, UnservedIrqEntry), IretOpcode);

    routine<&Bios::timerInterrupt>(TimerEntry, RoutineKind::Interrupt, "BIOS INT 08h timer");
    routine<&Bios::keyboardInterrupt>(KeyboardEntry, RoutineKind::Interrupt, "BIOS INT 09h keyboard");
    routine<&Bios::videoService>(VideoEntry, RoutineKind::Interrupt, "BIOS INT 10h video");
    routine<&Bios::equipmentService>(EquipmentEntry, RoutineKind::Interrupt, "BIOS INT 11h equipment");
    routine<&Bios::memorySizeService>(MemorySizeEntry, RoutineKind::Interrupt, "BIOS INT 12h memory size");
    routine<&Bios::diskService>(DiskEntry, RoutineKind::Interrupt, "BIOS INT 13h disk");
    routine<&Bios::systemService>(SystemEntry, RoutineKind::Interrupt, "BIOS INT 15h system");
    routine<&Bios::keyboardService>(KeyboardServiceEntry, RoutineKind::Interrupt, "BIOS INT 16h keyboard");
    routine<&Bios::timeOfDayService>(TimeOfDayEntry, RoutineKind::Interrupt, "BIOS INT 1Ah time of day");

    // The fill comes first because the later calls overwrite single entries; run after them, it
    // would turn every service back into a bare IRET.
    for (int n = 0; n < 256; ++n) cpu.setVector(uint8_t(n), FarPtr(RomSegment, IretEntry));
    for (int irq = 2; irq < 8; ++irq) cpu.setVector(uint8_t(Pic::VectorBase + irq), FarPtr(RomSegment, UnservedIrqEntry));
    for (int n = 0x70; n < 0x78; ++n) cpu.setVector(uint8_t(n), FarPtr(RomSegment, UnservedIrqEntry));
    cpu.setVector(0x08, FarPtr(RomSegment, TimerEntry));
    cpu.setVector(0x09, FarPtr(RomSegment, KeyboardEntry));
    cpu.setVector(0x10, FarPtr(RomSegment, VideoEntry));
    cpu.setVector(0x11, FarPtr(RomSegment, EquipmentEntry));
    cpu.setVector(0x12, FarPtr(RomSegment, MemorySizeEntry));
    cpu.setVector(0x13, FarPtr(RomSegment, DiskEntry));
    cpu.setVector(0x15, FarPtr(RomSegment, SystemEntry));
    cpu.setVector(0x16, FarPtr(RomSegment, KeyboardServiceEntry));
    cpu.setVector(0x1A, FarPtr(RomSegment, TimeOfDayEntry));
    board_.memory.writeBytes(FarPtr(RomSegment, DisketteParametersOffset), DisketteParameters);
    cpu.setVector(0x1E, FarPtr(RomSegment, DisketteParametersOffset));
    board_.memory.writeByte(FarPtr(RomSegment, 0xFFFE), 0xFC);  // model byte: AT class

    BiosDataArea& d = data();
    // Clears ticks, shift flags and the rest, so the non-zero fields have to be set after it.
    d = BiosDataArea{};
    d.equipment = EquipmentTwoFloppies;
    d.memoryKibibytes = ConventionalKibibytes;
    d.keyBufferStart = DefaultKeyBufferStart;
    d.keyBufferEnd = DefaultKeyBufferEnd;
    d.keyBufferHead = DefaultKeyBufferStart;
    d.keyBufferTail = DefaultKeyBufferStart;
    d.keyboardFlags3 = EnhancedKeyboard;
    // Taken from the object, so a disk announced before install() survives the clearing above.
    d.hardDiskCount = mediaPresent_[2] ? 1 : 0;
    setVideoMode(0x03);

    cpu.regs.ss = BootStack.segment;
    cpu.regs.sp = BootStack.offset;
}

// An unknown drive number is ignored. Insertion and removal both raise a floppy's change line,
// while repeating the current state does not; the line stays up until INT 13h 16h reports it with
// a disk present.
void Bios::setMediaPresent(uint8_t biosDrive, bool present) {
    const int index = mediaIndex(biosDrive);
    if (index < 0) return;
    if (index < 2 && mediaPresent_[index] != present) mediaChanged_[index] = true;
    mediaPresent_[index] = present;
    if (index == 2) data().hardDiskCount = present ? 1 : 0;
}

void Bios::equipmentService(Cpu& cpu) { cpu.regs.ax = data().equipment; }

// Read from the data area on each call, so a program that lowers the word at 0040:0013 to keep
// memory for itself changes the answer.
void Bios::memorySizeService(Cpu& cpu) { cpu.regs.ax = data().memoryKibibytes; }

// Carry goes into the caller's frame because the return by IRET restores the flags from the stack.
void Bios::systemService(Cpu& cpu) {
    Registers& r = cpu.regs;
    switch (r.ah()) {
    case 0x4F:  // keyboard intercept: CF set keeps the scan code
        cpu.setFrameFlag(CarryFlag, true);
        return;
    case 0x86: {  // wait CX:DX microseconds with interrupts enabled
        // CX=000Fh and DX=4240h give 1,000,000 microseconds, one second of PIT clocks.
        const uint64_t microseconds = uint64_t(r.cx) << 16 | r.dx;
        // Multiplying before dividing keeps the precision of short waits, and a 32-bit count times
        // the PIT rate still fits 64 bits.
        const Clocks until = board_.now() + microseconds * PitClocksPerSecond / 1000000;
        cpu.sti();
        // An event at the deadline, so the idle steps stop there rather than
        // at the next tick.
        board_.scheduler.at(until, [] {});
        while (board_.now() < until) board_.idle();
        cpu.setFrameFlag(CarryFlag, false);
        return;
    }
    case 0x90:  // device busy / interrupt complete: nothing to schedule
    case 0x91:
        r.setAh(0);
        cpu.setFrameFlag(CarryFlag, false);
        return;
    default:
        // INT 15h 85h, which the keyboard handler raises for SysRq, ends here too unless a program
        // hooks it.
        r.setAh(0x86);  // function not supported
        cpu.setFrameFlag(CarryFlag, true);
        return;
    }
}

uint16_t Bios::videoSegment() const { return videoMode() == 0x07 ? 0xB000 : 0xB800; }

CursorPosition Bios::cursor() const {
    const BiosDataArea& d = data();
    // The mask keeps the index inside the eight entries whatever a program wrote to 0040:0062; a
    // word of 0C28h is row 12, column 40.
    const uint16_t position = d.cursorPositions[d.activePage & 7];
    return CursorPosition{uint8_t(position >> 8), uint8_t(position)};
}

bool Bios::cursorVisible() const {
    constexpr uint16_t CursorOffBit = 0x2000;
    const CursorPosition at = cursor();
    return at.row < ScreenRows && at.column < columns() && !(data().cursorShape & CursorOffBit);
}

std::span<const uint8_t> Bios::screenCells() const {
    const BiosDataArea& d = data();
    // Two bytes a cell: 80 columns by 25 rows make 4000 bytes.
    return board_.memory.view(FarPtr(videoSegment(), d.videoPageOffset), size_t(columns()) * ScreenRows * 2);
}

std::string Bios::screenRow(int row) const {
    std::string text;
    if (row < 0 || row >= ScreenRows) return text;
    const std::span<const uint8_t> cells = screenCells();
    const int width = columns();
    text.reserve(size_t(width));
    // Doubling the cell number steps over the attributes: row 2, column 5 of 80 is cell 165, byte
    // 330.
    for (int column = 0; column < width; ++column) text.push_back(char(cells[size_t(row * width + column) * 2]));
    return text;
}

std::vector<std::string> Bios::screenText() const {
    std::vector<std::string> rows;
    rows.reserve(ScreenRows);
    for (int row = 0; row < ScreenRows; ++row) rows.push_back(screenRow(row));
    return rows;
}

}  // namespace pc
