// The interpreter's way to the PC: INT 21h (and INT 10h for the screen)
// with its registers, every buffer in its own segment (ShellData). Paths
// longer than DOS allows are refused here, before they reach a buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/cpu.h"
#include "pc/dos/file_common.h"
#include "pc/dos/files.h"
#include "pc/shell/shell_data.h"

namespace pc::shell {

// What DOS answered: None or its error code (AX with CF set).
struct DosAnswer {
    DosError error = DosError::None;
    uint16_t value = 0;  // AX (or what the call returns) on success
    bool ok() const { return error == DosError::None; }
};

struct FoundEntry {
    std::string name;
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0;
    uint32_t sizeBytes = 0;
    bool directory() const { return (attribute & DirectoryAttribute) != 0; }
};

// Thrown when the user answered Abort to a critical error (or broke in)
// during one of the interpreter's own calls: the command is given up.
struct CommandAbandoned {};

class DosCalls {
public:
    DosCalls(Cpu& cpu, uint16_t segment) : cpu_(cpu), segment_(segment) {}

    Cpu& cpu() { return cpu_; }
    Memory& memory() { return cpu_.memory(); }
    uint16_t segment() const { return segment_; }
    ShellData& data() { return memory().at<ShellData>(FarPtr(segment_, DataOffset)); }
    FarPtr at(const void* field) {
        return FarPtr(segment_, uint16_t(DataOffset + (static_cast<const uint8_t*>(field) -
                                                       reinterpret_cast<const uint8_t*>(&data()))));
    }

    // One INT 21h with these registers (DS and ES default to the segment).
    Registers call(Registers in, uint8_t vector = 0x21);
    Registers request(uint16_t ax) const;

    // ---- console -----------------------------------------------------------
    // "\n" goes out as CR LF.
    void print(std::string_view text);
    std::string readLine();        // 0Ah
    // A key without echo: 08h, where Ctrl-C is a break, or 07h, where it
    // is the key 03h.
    enum class CtrlC { Breaks, IsAKey };
    uint8_t readKey(CtrlC ctrlC = CtrlC::Breaks);
    void printCharacter(uint8_t c);

    // ---- drives and directories -----------------------------------------------
    int currentDrive();                             // 0 = A:
    bool selectDrive(int drive);                    // false: no such drive
    std::optional<std::string> currentDirectory(int drive);  // "\KELVA", or nothing for a bad drive
    DosAnswer changeDirectory(std::string_view path);
    DosAnswer makeDirectory(std::string_view path);
    DosAnswer removeDirectory(std::string_view path);

    // ---- files --------------------------------------------------------------
    DosAnswer attributes(std::string_view path);    // value: the attribute
    DosAnswer deleteFile(std::string_view path);
    DosAnswer rename(std::string_view from, std::string_view to);
    // The date and time of one open file given to another (5700h, 5701h).
    DosAnswer copyStamp(uint16_t fromHandle, uint16_t toHandle);
    DosAnswer open(std::string_view path, uint8_t mode);  // value: the handle
    DosAnswer create(std::string_view path);
    DosAnswer close(uint16_t handle);
    // Into or from the copy buffer.
    DosAnswer read(uint16_t handle, uint16_t bytes);
    DosAnswer write(uint16_t handle, uint16_t bytes);
    DosAnswer seek(uint16_t handle, uint32_t position);
    std::span<uint8_t> copyBuffer() { return memory().view(FarPtr(segment_, CopyBufferOffset), CopyBufferBytes); }
    DosAnswer findFirst(std::string_view pattern, uint8_t attributes, FoundEntry& found);
    DosAnswer findNext(FoundEntry& found);
    std::optional<uint32_t> freeBytes(int drive);   // 36h
    // Whether an open handle is a device rather than a file (4400h).
    bool isDevice(uint16_t handle);

    // Writing a file whole before it replaces another, so that a full disk
    // or a failed read never leaves the old file cut or gone: the new bytes
    // go to a name beside the old one (nothing when every try is taken)...
    std::optional<std::string> unusedNameBeside(std::string_view path);
    // ...and take the old file's place only once they are complete.
    DosAnswer replaceWith(std::string_view replacement, std::string_view target);

    // ---- processes ------------------------------------------------------------
    // 4B00h with `tail` (the text after the program's name) and blank FCBs.
    DosAnswer exec(std::string_view path, std::string_view tail);
    uint16_t exitWord();  // 4Dh
    uint16_t currentPsp();
    [[noreturn]] void terminate(uint8_t code);
    FarPtr vector(uint8_t n);
    void setVector(uint8_t n, FarPtr handler);
    DosAnswer resizeBlock(uint16_t segment, uint16_t paragraphs);
    uint16_t largestFreeParagraphs();
    FarPtr listOfLists();
    uint16_t version();  // AL major, AH minor

private:
    bool putPath(std::string_view path, uint8_t* buffer);
    DosAnswer pathCall(uint16_t ax, std::string_view path);
    DosAnswer transfer(uint16_t ax, uint16_t handle, uint16_t bytes);
    DosAnswer answer(const Registers& r) const {
        return r.carry() ? DosAnswer{DosError(r.ax), 0} : DosAnswer{DosError::None, r.ax};
    }
    FoundEntry foundEntry();

    Cpu& cpu_;
    uint16_t segment_;
};

}  // namespace pc::shell
