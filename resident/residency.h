// The residency step, the last of start-up: the addresses the resident code
// needs taken from DOS, the search for a copy already resident, and either
// the refusal or the four handlers hooked and INT 21h 31h.
#pragma once

#include <cstdint>

#include "resident/data_area.h"

namespace lexavo::resident {

// Exit status after the already-resident message: not 0, so that a batch
// file can tell that this start left nothing resident, and not the 1 of a
// missing dictionary, so that it can tell the two apart.
inline constexpr uint8_t AlreadyResidentExitStatus = 2;
inline constexpr char AlreadyResidentMessage[] = " Lexavo 3.0 is already resident.\n\n";

// Memory control blocks: byte 0 'M' when another follows, the owner's PSP
// at 1, the size in paragraphs at 3.
inline constexpr uint8_t MemoryBlockFollows = 0x4D;
inline constexpr uint16_t PspSignature = 0x20CD;   // INT 20h at offset 0 of every PSP

// Walks the chain from firstMemoryBlock and returns 1 when a program's block
// that lies before this program's own first block bears the signature at
// the signature's place of its data area; 0 at this program's own block or
// at the last block. A chain whose next header does not lie above the
// current one ends the walk too, so a damaged chain cannot loop.
int checkResidentCopy(Cpu& cpu, const KelvaData& data, const char* signature);

// Paragraphs kept resident: everything from the PSP to 50 bytes above the
// stack pointer, cut down to whole paragraphs.
uint16_t residentParagraphs(uint16_t stackSegment, uint16_t stackPointer, uint16_t ownPsp);

// Steps 1 to 4 of the residency step, with the program's own PSP (the
// segment it starts in) and the DOS version: the InDOS byte, the first
// memory block, the own transfer address, and on DOS before 3 the places
// of the current PSP.
void takeDosAddresses(Cpu& cpu, KelvaData& data);

// The whole step: with a copy resident, the message and a return (the
// caller then ends the program with AlreadyResidentExitStatus); else
// goResident, which does not return.
void becomeResident(Cpu& cpu, KelvaData& data);

// Registers the handlers, records the stack, saves the vectors of 8, 28h,
// 9 and 13h and hooks 8, 9, 28h and 13h, and ends with INT 21h 31h
// keeping residentParagraphs.
[[noreturn]] void goResident(Cpu& cpu, KelvaData& data);

// The stack below residentStack is painted with this byte when the program
// goes resident; a pop-up that used the whole 1200 bytes would have
// overwritten the paint at the stack's bottom.
inline constexpr uint8_t StackPaint = 0xA5;
// How many bytes from the bottom of the stack of the copy whose PSP is psp
// are still paint: 0 when its pop-ups reached the end of the stack.
uint16_t untouchedStackBytes(Cpu& cpu, uint16_t psp);

}  // namespace lexavo::resident
