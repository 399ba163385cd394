#include "textmode/dos.h"

#include <cstring>

#include "pc/cpu.h"
#include "pc/fault.h"
#include "textmode/own_address.h"

namespace lexavo::textmode {

namespace {

// Points DS:DX at a buffer for one call and puts the program's DS back
// afterwards, as a C library's wrapper would. DS is written only when it
// changes (a buffer of the program's own data is nearly always in its DS):
// the INT just after reads DS together with its neighbours, and would wait
// for a store to DS to drain.
class DsDx {
public:
    DsDx(Cpu& cpu, const void* buffer) : cpu_(cpu), savedDs_(cpu.regs.ds) {
        const FarPtr p = detail::ownAddress(cpu, buffer);
        if (p.segment != savedDs_) cpu.regs.ds = p.segment;
        cpu.regs.dx = p.offset;
    }
    ~DsDx() {
        if (cpu_.regs.ds != savedDs_) cpu_.regs.ds = savedDs_;
    }
    DsDx(const DsDx&) = delete;
    DsDx& operator=(const DsDx&) = delete;

private:
    Cpu& cpu_;
    uint16_t savedDs_;
};

int16_t resultOrFailure(Cpu& cpu) {
    if (cpu.regs.carry()) return -1;
    return int16_t(cpu.regs.ax & 0x7FFF);
}

void call(Cpu& cpu, uint16_t ax) {
    cpu.regs.ax = ax;
    cpu.interrupt(0x21);
}

// 3Fh and 40h: CX bytes between the handle BX and the buffer at DS:DX.
// This and seek below are worked out in line in each wrapper: every probe
// of a search goes through them.
[[gnu::always_inline]] inline int16_t transfer(Cpu& cpu, uint16_t ax, int16_t handle, const uint8_t* buffer,
                                               uint16_t bytes) {
    if (handle < 0) return -1;
    DsDx pointer(cpu, buffer);
    cpu.regs.bx = uint16_t(handle);
    cpu.regs.cx = bytes;
    call(cpu, ax);
    return resultOrFailure(cpu);
}

// 42h: the new position from the start of the file (DX:AX), or -1.
[[gnu::always_inline]] inline int32_t seek(Cpu& cpu, int16_t handle, int32_t offset, SeekOrigin origin) {
    if (handle < 0) return -1;
    cpu.regs.bx = uint16_t(handle);
    cpu.regs.cx = uint16_t(uint32_t(offset) >> 16);
    cpu.regs.dx = uint16_t(uint32_t(offset));
    call(cpu, uint16_t(0x4200 | uint8_t(origin)));
    if (cpu.regs.carry()) return -1;
    return int32_t(uint32_t(cpu.regs.dx) << 16 | cpu.regs.ax);
}

}  // namespace

int16_t openFile(Cpu& cpu, const uint8_t* path, OpenMode mode) {
    DsDx pointer(cpu, path);
    call(cpu, uint16_t(0x3D00 | uint8_t(mode)));
    return resultOrFailure(cpu);
}

int16_t createFile(Cpu& cpu, const uint8_t* path, uint16_t attributes) {
    DsDx pointer(cpu, path);
    cpu.regs.cx = attributes;
    call(cpu, 0x3C00);
    return resultOrFailure(cpu);
}

int16_t readFile(Cpu& cpu, int16_t handle, uint8_t* buffer, uint16_t bytes) {
    return transfer(cpu, 0x3F00, handle, buffer, bytes);
}

int16_t writeFile(Cpu& cpu, int16_t handle, const uint8_t* buffer, uint16_t bytes) {
    return transfer(cpu, 0x4000, handle, buffer, bytes);
}

int16_t closeFile(Cpu& cpu, int16_t handle) {
    if (handle < 0) return -1;
    cpu.regs.bx = uint16_t(handle);
    call(cpu, 0x3E00);
    return cpu.regs.carry() ? -1 : 0;
}

int32_t seekFile(Cpu& cpu, int16_t handle, int32_t offset, SeekOrigin origin) {
    return seek(cpu, handle, offset, origin);
}

int16_t readFileAt(Cpu& cpu, int16_t handle, int32_t offset, uint8_t* buffer, uint16_t bytes) {
    if (seek(cpu, handle, offset, SeekOrigin::Start) < 0) return -1;
    return transfer(cpu, 0x3F00, handle, buffer, bytes);
}

int16_t fileAttributes(Cpu& cpu, const uint8_t* path) {
    DsDx pointer(cpu, path);
    call(cpu, 0x4300);
    return cpu.regs.carry() ? -1 : int16_t(cpu.regs.cx & 0xFF);
}

int16_t deleteFile(Cpu& cpu, const uint8_t* path) {
    DsDx pointer(cpu, path);
    call(cpu, 0x4100);
    return cpu.regs.carry() ? -1 : 0;
}

int16_t renameFile(Cpu& cpu, const uint8_t* from, const uint8_t* to) {
    DsDx pointer(cpu, from);
    const uint16_t savedEs = cpu.regs.es;
    const FarPtr target = detail::ownAddress(cpu, to);
    cpu.regs.es = target.segment;
    cpu.regs.di = target.offset;
    call(cpu, 0x5600);
    cpu.regs.es = savedEs;
    return cpu.regs.carry() ? -1 : 0;
}

void writeConsoleBytes(Cpu& cpu, const uint8_t* text, uint16_t bytes) {
    if (bytes == 0) return;
    writeFile(cpu, StandardOutput, text, bytes);
}

void writeConsole(Cpu& cpu, ConsoleStaging& staging, const char* text) {
    // Standard output is in text mode: each line feed goes out as CR LF.
    uint16_t used = 0;
    for (; *text != 0; ++text) {
        if (size_t(used) + 2 > sizeof staging.bytes) {
            writeConsoleBytes(cpu, staging.bytes, used);
            used = 0;
        }
        if (*text == '\n') staging.bytes[used++] = '\r';
        staging.bytes[used++] = uint8_t(*text);
    }
    writeConsoleBytes(cpu, staging.bytes, used);
}

void selectDrive(Cpu& cpu, uint8_t drive) {
    cpu.regs.setDl(drive);
    call(cpu, 0x0E00);
}

int16_t makeDirectory(Cpu& cpu, const uint8_t* path) {
    DsDx pointer(cpu, path);
    call(cpu, 0x3900);
    return cpu.regs.carry() ? -1 : 0;
}

int16_t changeDirectory(Cpu& cpu, const uint8_t* path) {
    DsDx pointer(cpu, path);
    call(cpu, 0x3B00);
    return cpu.regs.carry() ? -1 : 0;
}

uint8_t readCharacter(Cpu& cpu) {
    call(cpu, 0x0700);
    return cpu.regs.al();
}

int16_t keyWaiting(Cpu& cpu) {
    call(cpu, 0x0B00);
    return cpu.regs.al() != 0 ? 1 : 0;
}

int16_t resizeMemory(Cpu& cpu, uint16_t segment, uint16_t paragraphs) {
    const uint16_t savedEs = cpu.regs.es;
    cpu.regs.es = segment;
    cpu.regs.bx = paragraphs;
    call(cpu, 0x4A00);
    cpu.regs.es = savedEs;
    return cpu.regs.carry() ? -1 : 0;
}

void exitProgram(Cpu& cpu, uint8_t exitCode) {
    call(cpu, uint16_t(0x4C00 | exitCode));
    throw pc::MachineFault("INT 21h function 4Ch returned to the program");
}

uint8_t dosMajorVersion(Cpu& cpu) {
    call(cpu, 0x3000);
    return cpu.regs.al();
}

uint16_t displayCodePage(Cpu& cpu) {
    call(cpu, 0x6601);
    return cpu.regs.carry() ? 437 : cpu.regs.bx;
}

FarPtr getVector(Cpu& cpu, uint8_t vector) {
    const uint16_t savedEs = cpu.regs.es;
    call(cpu, uint16_t(0x3500 | vector));
    const FarPtr handler(cpu.regs.es, cpu.regs.bx);
    cpu.regs.es = savedEs;
    return handler;
}

void setVector(Cpu& cpu, uint8_t vector, FarPtr handler) {
    const uint16_t savedDs = cpu.regs.ds;
    cpu.regs.ds = handler.segment;
    cpu.regs.dx = handler.offset;
    call(cpu, uint16_t(0x2500 | vector));
    cpu.regs.ds = savedDs;
}

void keepResident(Cpu& cpu, uint16_t paragraphs, uint8_t exitCode) {
    cpu.regs.dx = paragraphs;
    call(cpu, uint16_t(0x3100 | exitCode));
    throw pc::MachineFault("INT 21h function 31h returned to the program");
}

namespace {

// A call that answers in ES:BX; the program's ES is put back.
FarPtr esBx(Cpu& cpu, uint16_t ax) {
    const uint16_t savedEs = cpu.regs.es;
    call(cpu, ax);
    const FarPtr result(cpu.regs.es, cpu.regs.bx);
    cpu.regs.es = savedEs;
    return result;
}

}  // namespace

FarPtr inDosAddress(Cpu& cpu) { return esBx(cpu, 0x3400); }
FarPtr listOfLists(Cpu& cpu) { return esBx(cpu, 0x5200); }

uint16_t firstMemoryBlock(Cpu& cpu) {
    const FarPtr list = listOfLists(cpu);
    return cpu.memory().readWord(FarPtr(list.segment, uint16_t(list.offset - 2)));
}

int16_t freeMemory(Cpu& cpu, uint16_t segment) {
    const uint16_t savedEs = cpu.regs.es;
    cpu.regs.es = segment;
    call(cpu, 0x4900);
    cpu.regs.es = savedEs;
    return cpu.regs.carry() ? -1 : 0;
}

uint16_t currentPsp(Cpu& cpu) {
    // 62h is DOS 3's name for the older 51h, which DOS 2 already answers.
    call(cpu, 0x5100);
    return cpu.regs.bx;
}

void setCurrentPsp(Cpu& cpu, uint16_t psp) {
    cpu.regs.bx = psp;
    call(cpu, 0x5000);
}

FarPtr diskTransferAddress(Cpu& cpu) { return esBx(cpu, 0x2F00); }

void setDiskTransferAddress(Cpu& cpu, FarPtr dta) {
    const uint16_t savedDs = cpu.regs.ds;
    cpu.regs.ds = dta.segment;
    cpu.regs.dx = dta.offset;
    call(cpu, 0x1A00);
    cpu.regs.ds = savedDs;
}

uint8_t breakChecking(Cpu& cpu) {
    call(cpu, 0x3300);
    return cpu.regs.dl();
}

void setBreakChecking(Cpu& cpu, uint8_t on) {
    cpu.regs.setDl(on != 0 ? 1 : 0);
    call(cpu, 0x3301);
}

}  // namespace lexavo::textmode
