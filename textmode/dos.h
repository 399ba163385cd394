// The DOS services kelva and install call, each one INT 21h with its
// registers. Buffers and path names live in the program's own segment (its
// data area) and are passed as host pointers into PC memory; the wrapper
// turns them into DS:DX. Results are small integers: a handle (0 to 32767)
// or a byte count, -1 when DOS reports failure.
#pragma once

#include <cstdint>

#include "textmode/machine_types.h"

namespace lexavo::textmode {

enum class OpenMode : uint8_t { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };
enum class SeekOrigin : uint8_t { Start = 0, Current = 1, End = 2 };

inline constexpr uint16_t NormalAttributes = 0;   // an ordinary read-write file
inline constexpr int16_t StandardOutput = 1;

// 3Dh. path: NUL-terminated. Returns the handle or -1.
int16_t openFile(Cpu& cpu, const uint8_t* path, OpenMode mode);
// 3Ch: creates or truncates, opened for reading and writing.
int16_t createFile(Cpu& cpu, const uint8_t* path, uint16_t attributes = NormalAttributes);
// 3Fh. Returns the bytes read (0 at the end of the file) or -1.
int16_t readFile(Cpu& cpu, int16_t handle, uint8_t* buffer, uint16_t bytes);
// 40h. Writing 0 bytes truncates the file at the current position.
int16_t writeFile(Cpu& cpu, int16_t handle, const uint8_t* buffer, uint16_t bytes);
// 3Eh. 0 or -1.
int16_t closeFile(Cpu& cpu, int16_t handle);
// 42h. Returns the new position from the start of the file, or -1.
int32_t seekFile(Cpu& cpu, int16_t handle, int32_t offset, SeekOrigin origin);
// A read at a known place: 42h to offset from the start, then 3Fh, the two
// calls seekFile and readFile make with the same registers. Returns what
// readFile returns, or -1 without reading when the seek gives no position.
int16_t readFileAt(Cpu& cpu, int16_t handle, int32_t offset, uint8_t* buffer, uint16_t bytes);
// 43h, AL = 0: the attributes of a file or directory, or -1 when it does not
// exist: the existence test.
int16_t fileAttributes(Cpu& cpu, const uint8_t* path);
// 41h: deletes a file. 0 or -1.
int16_t deleteFile(Cpu& cpu, const uint8_t* path);
// 56h: renames (or moves within its drive) a file. 0 or -1, and -1 when
// `to` exists already.
int16_t renameFile(Cpu& cpu, const uint8_t* from, const uint8_t* to);

// 40h on handle 1. DOS reads what it writes from PC memory, so a text of
// the program's own code (a literal) goes out through a staging buffer in
// the data area, a piece at a time; each "\n" goes out as CR LF, as
// standard output in text mode writes it.
struct ConsoleStaging {
    uint8_t bytes[80];
};
static_assert(sizeof(ConsoleStaging) == 80 && alignof(ConsoleStaging) == 1);
void writeConsole(Cpu& cpu, ConsoleStaging& staging, const char* text);
// Bytes that already lie in the own segment, written as they are.
void writeConsoleBytes(Cpu& cpu, const uint8_t* text, uint16_t bytes);

// 0Eh: makes drive (0 = A:) current.
void selectDrive(Cpu& cpu, uint8_t drive);
// 39h / 3Bh: make and change directory. 0 or -1.
int16_t makeDirectory(Cpu& cpu, const uint8_t* path);
int16_t changeDirectory(Cpu& cpu, const uint8_t* path);

// 07h: waits for a key and takes its character without echo or break check
// (0 announces an extended key, whose scan code the next call returns).
uint8_t readCharacter(Cpu& cpu);
// 0Bh: 1 when a key is waiting, else 0.
int16_t keyWaiting(Cpu& cpu);

// 4Ah: resizes the memory block at segment. 0 or -1.
int16_t resizeMemory(Cpu& cpu, uint16_t segment, uint16_t paragraphs);

// 4Ch: ends the program with an exit code. Does not return.
[[noreturn]] void exitProgram(Cpu& cpu, uint8_t exitCode);

// 30h: the major version.
uint8_t dosMajorVersion(Cpu& cpu);
// INT 21h 6601h: the display code page DOS has selected (chcp).
uint16_t displayCodePage(Cpu& cpu);
// 35h / 25h.
FarPtr getVector(Cpu& cpu, uint8_t vector);
void setVector(Cpu& cpu, uint8_t vector, FarPtr handler);

// ---- what a resident program asks of DOS ----------------------------------

// 31h: ends the program and keeps paragraphs paragraphs of its block from
// the PSP on. Does not return.
[[noreturn]] void keepResident(Cpu& cpu, uint16_t paragraphs, uint8_t exitCode);
// 34h: the far address of the InDOS byte (not 0 while DOS runs a function).
FarPtr inDosAddress(Cpu& cpu);
// 52h: the List of Lists; the word just before it is the segment of the
// first memory control block (firstMemoryBlock).
FarPtr listOfLists(Cpu& cpu);
uint16_t firstMemoryBlock(Cpu& cpu);
// 49h: frees the memory block at segment (the segment after its MCB). 0 or -1.
int16_t freeMemory(Cpu& cpu, uint16_t segment);
// 62h (51h before DOS 3): the current PSP. 50h: makes psp current.
uint16_t currentPsp(Cpu& cpu);
void setCurrentPsp(Cpu& cpu, uint16_t psp);
// 2Fh / 1Ah: the disk transfer address.
FarPtr diskTransferAddress(Cpu& cpu);
void setDiskTransferAddress(Cpu& cpu, FarPtr dta);
// 33h AL = 0 / 1: the Ctrl-Break checking state, 0 off or 1 on.
uint8_t breakChecking(Cpu& cpu);
void setBreakChecking(Cpu& cpu, uint8_t on);

}  // namespace lexavo::textmode
