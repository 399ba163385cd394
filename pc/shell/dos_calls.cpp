/*
 * Issues the shell's DOS calls as software interrupts on the virtual processor, so the kernel sees
 * them as it sees a program's. The usual path is request() for a blank register set, a few
 * registers filled in, call() for the interrupt, and a result taken from the registers it returns.
 * Strings and structures pass through buffers of ShellData in PC memory, because DOS takes them by
 * segment and offset. Those buffers are shared: the next call that uses the same one overwrites
 * it, so results that must last are copied out.
 */
#include "pc/shell/dos_calls.h"
#include "pc/shell/parse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc::shell {

// The pointer and count registers start at zero, so a function sees no leftovers in a register its
// caller did not set. DS and ES already name the shell's segment, which is why callers fill in
// offsets only.
Registers DosCalls::request(uint16_t ax) const {
    Registers r = cpu_.regs;
    r.ax = ax;
    r.bx = r.cx = r.dx = r.si = r.di = 0;
    r.ds = r.es = segment_;
    return r;
}

// CS:IP and SS:SP come from the live processor and not from `in`, since the interrupt must run on
// the current stack. Any call can throw CommandAbandoned, so callers that hold open handles must
// expect to be unwound.
Registers DosCalls::call(Registers in, uint8_t vector) {
    const Registers mine = cpu_.regs;
    in.cs = mine.cs;
    in.ip = mine.ip;
    in.ss = mine.ss;
    in.sp = mine.sp;
    cpu_.regs = in;
    cpu_.interrupt(vector);
    const Registers out = cpu_.regs;
    // Some functions return a segment in ES (35h, 52h). The caller gets it in `out`, while the
    // processor goes back to the shell's own segment.
    cpu_.regs.ds = cpu_.regs.es = segment_;
    if (data().commandAbandoned == ShellData::Yes) {
        // Cleared before the throw; otherwise the next call, perhaps one that cleans up, would
        // throw again.
        data().commandAbandoned = ShellData::No;
        throw CommandAbandoned{};
    }
    return out;
}

// ---- console ----------------------------------------------------------------

void DosCalls::print(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A lone LF gets a CR in front and an existing CR LF stays as it is: "a\nb" goes out as a,
        // CR, LF, b.
        if (c == '\n' && (out.empty() || out.back() != '\r')) out.push_back('\r');
        out.push_back(c);
    }
    ShellData& d = data();
    // Empty text makes no call at all, which matters because 40h with CX = 0 cuts a file at its
    // position when the output is redirected.
    for (size_t done = 0; done < out.size();) {
        const size_t chunk = std::min(out.size() - done, sizeof d.output);
        std::memcpy(d.output, out.data() + done, chunk);
        Registers r = request(0x4000);
        r.bx = 1;
        r.cx = uint16_t(chunk);
        r.dx = at(d.output).offset;
        call(r);
        done += chunk;
    }
}

void DosCalls::printCharacter(uint8_t c) {
    Registers r = request(0x0200);
    r.dx = c;
    call(r);
}

std::string DosCalls::readLine() {
    ShellData& d = data();
    // Function 0Ah counts the closing CR in the buffer size, hence the extra one. It returns the
    // count without the CR in the second byte, zeroed here so that an untouched buffer reads as an
    // empty line.
    d.lineInput[0] = uint8_t(LineCharacters + 1);
    d.lineInput[1] = 0;
    Registers r = request(0x0A00);
    r.dx = at(d.lineInput).offset;
    try {
        call(r);
    } catch (const CommandAbandoned&) {
        // A break while the line was typed: the line as typed after it stands.
        d.breakSeen = ShellData::No;
    }
    const uint8_t count = std::min<uint8_t>(d.lineInput[1], uint8_t(LineCharacters));
    return std::string(reinterpret_cast<const char*>(d.lineInput + 2), count);
}

// Neither function echoes the key; 08h checks for ^C and 07h hands it over as a plain character.
uint8_t DosCalls::readKey(CtrlC ctrlC) { return call(request(ctrlC == CtrlC::Breaks ? 0x0800 : 0x0700)).al(); }

// ---- drives and directories ------------------------------------------------------

int DosCalls::currentDrive() { return call(request(0x1900)).al(); }

// 0Eh returns a drive count and no error, so success is found by asking for the current drive
// afterwards.
bool DosCalls::selectDrive(int drive) {
    Registers r = request(0x0E00);
    r.dx = uint16_t(drive);
    call(r);
    return currentDrive() == drive;
}

std::optional<std::string> DosCalls::currentDirectory(int drive) {
    ShellData& d = data();
    Registers r = request(0x4700);
    // 47h counts drives from 1, with 0 for the current one, so A: (0 here) goes in as 1. The path
    // comes back without its leading backslash, and the root as an empty string.
    r.dx = uint16_t(drive + 1);
    r.si = at(d.path).offset;
    const Registers out = call(r);
    if (out.carry()) return std::nullopt;
    d.path[PathBytes - 1] = 0;
    return "\\" + std::string(reinterpret_cast<const char*>(d.path));
}

// The longest path that fits is PathBytes - 1 characters, leaving room for the zero. A longer one
// leaves the buffer untouched, and callers answer PathNotFound without asking DOS.
bool DosCalls::putPath(std::string_view path, uint8_t* buffer) {
    if (path.size() >= PathBytes) return false;
    std::memcpy(buffer, path.data(), path.size());
    buffer[path.size()] = 0;
    return true;
}

DosAnswer DosCalls::pathCall(uint16_t ax, std::string_view path) {
    ShellData& d = data();
    if (!putPath(path, d.path)) return {DosError::PathNotFound, 0};
    Registers r = request(ax);
    r.dx = at(d.path).offset;
    return answer(call(r));
}

DosAnswer DosCalls::changeDirectory(std::string_view path) { return pathCall(0x3B00, path); }
DosAnswer DosCalls::makeDirectory(std::string_view path) { return pathCall(0x3900, path); }
DosAnswer DosCalls::removeDirectory(std::string_view path) { return pathCall(0x3A00, path); }
DosAnswer DosCalls::deleteFile(std::string_view path) { return pathCall(0x4100, path); }

DosAnswer DosCalls::rename(std::string_view from, std::string_view to) {
    ShellData& d = data();
    // DOS needs both names in memory at once, the old at DS:DX and the new at ES:DI, hence two
    // buffers.
    if (!putPath(from, d.path) || !putPath(to, d.secondPath)) return {DosError::PathNotFound, 0};
    Registers r = request(0x5600);
    r.dx = at(d.path).offset;
    r.di = at(d.secondPath).offset;
    return answer(call(r));
}

bool DosCalls::isDevice(uint16_t handle) {
    constexpr uint16_t DeviceBit = 0x80;
    Registers r = request(0x4400);
    r.bx = handle;
    const Registers info = call(r);
    return !info.carry() && (info.dx & DeviceBit) != 0;
}

std::optional<std::string> DosCalls::unusedNameBeside(std::string_view path) {
    const std::string directory(path.substr(0, fileNameStart(path)));
    for (int n = 0; n < 100; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "NEWCOPY%d.$$$", n);
        const std::string candidate = directory + name;
        // Only "file not found" shows that a name is free; any other error, such as a missing
        // directory, passes the candidate over.
        if (attributes(candidate).error == DosError::FileNotFound) return candidate;
    }
    return std::nullopt;
}

// DOS will not rename onto an existing name, so the target goes first; a target that does not
// exist is no error. The replacement must be complete before this call, because after the delete
// it holds the only copy.
DosAnswer DosCalls::replaceWith(std::string_view replacement, std::string_view target) {
    const DosAnswer removed = deleteFile(target);
    if (!removed.ok() && removed.error != DosError::FileNotFound) return removed;
    return rename(replacement, target);
}

// Time (CX) and date (DX) are passed on in DOS's packed form. Call it after the last write to the
// target, since a later write stamps the file anew.
DosAnswer DosCalls::copyStamp(uint16_t fromHandle, uint16_t toHandle) {
    Registers r = request(0x5700);
    r.bx = fromHandle;
    const Registers stamp = call(r);
    if (stamp.carry()) return answer(stamp);
    r = request(0x5701);
    r.bx = toHandle;
    r.cx = stamp.cx;
    r.dx = stamp.dx;
    return answer(call(r));
}

DosAnswer DosCalls::attributes(std::string_view path) {
    ShellData& d = data();
    if (!putPath(path, d.path)) return {DosError::PathNotFound, 0};
    Registers r = request(0x4300);
    r.dx = at(d.path).offset;
    const Registers out = call(r);
    // 43h returns the attributes in CX, so the answer is built here by hand.
    return out.carry() ? DosAnswer{DosError(out.ax), 0} : DosAnswer{DosError::None, out.cx};
}

// ---- files -------------------------------------------------------------------------

DosAnswer DosCalls::open(std::string_view path, uint8_t mode) { return pathCall(uint16_t(0x3D00 | mode), path); }

// A normal file (CX = 0), emptied if it exists.
DosAnswer DosCalls::create(std::string_view path) { return pathCall(0x3C00, path); }

DosAnswer DosCalls::close(uint16_t handle) {
    Registers r = request(0x3E00);
    r.bx = handle;
    return answer(call(r));
}

DosAnswer DosCalls::transfer(uint16_t ax, uint16_t handle, uint16_t bytes) {
    Registers r = request(ax);
    r.bx = handle;
    // Larger requests are cut to the buffer size, so callers must go by the count DOS returns.
    // Reads and writes share the start of one buffer: a copy is a read followed by a write of the
    // same count.
    r.cx = std::min(bytes, CopyBufferBytes);
    r.dx = CopyBufferOffset;
    return answer(call(r));
}

DosAnswer DosCalls::read(uint16_t handle, uint16_t bytes) { return transfer(0x3F00, handle, bytes); }
DosAnswer DosCalls::write(uint16_t handle, uint16_t bytes) { return transfer(0x4000, handle, bytes); }

DosAnswer DosCalls::seek(uint16_t handle, uint32_t position) {
    Registers r = request(0x4200);
    r.bx = handle;
    // The position goes in as CX:DX, high word first: 12345h gives CX = 1 and DX = 2345h.
    r.cx = uint16_t(position >> 16);
    r.dx = uint16_t(position);
    return answer(call(r));
}

FoundEntry DosCalls::foundEntry() {
    const FindData& f = data().find;
    FoundEntry out;
    // The size bounds the loop as well as the zero, so a name that fills its field cannot run into
    // what follows.
    for (size_t i = 0; i < sizeof f.name && f.name[i] != 0; ++i) out.name.push_back(char(f.name[i]));
    out.attribute = f.attribute;
    out.time = f.time;
    out.date = f.date;
    out.sizeBytes = f.sizeBytes;
    return out;
}

DosAnswer DosCalls::findFirst(std::string_view pattern, uint8_t attributes, FoundEntry& found) {
    ShellData& d = data();
    if (!putPath(pattern, d.secondPath)) return {DosError::PathNotFound, 0};
    // DOS writes the match and its search state to the disk transfer area, so that is set before
    // the search. There is one find area: a second findFirst replaces the search that findNext
    // would continue.
    Registers r = request(0x1A00);
    r.dx = at(&d.find).offset;
    call(r);
    r = request(0x4E00);
    r.cx = attributes;
    r.dx = at(d.secondPath).offset;
    const DosAnswer result = answer(call(r));
    if (result.ok()) found = foundEntry();
    return result;
}

DosAnswer DosCalls::findNext(FoundEntry& found) {
    // The transfer address is set again because other code may have moved it since; 4Fh continues
    // from the state left in the find area. `found` changes only on success.
    Registers r = request(0x1A00);
    r.dx = at(&data().find).offset;
    call(r);
    const DosAnswer result = answer(call(request(0x4F00)));
    if (result.ok()) found = foundEntry();
    return result;
}

std::optional<uint32_t> DosCalls::freeBytes(int drive) {
    Registers r = request(0x3600);
    r.dx = uint16_t(drive + 1);
    const Registers out = call(r);
    if (out.ax == 0xFFFF || out.carry() || out.ax == 0) return std::nullopt;
    // Sectors per cluster, free clusters and bytes per sector: 4 * 1000 * 512 gives 2,048,000.
    // Widening the first factor keeps the product in 32 bits.
    return uint32_t(out.ax) * out.bx * out.cx;
}

// ---- processes ----------------------------------------------------------------------

DosAnswer DosCalls::exec(std::string_view path, std::string_view tail) {
    ShellData& d = data();
    if (!putPath(path, d.path)) return {DosError::PathNotFound, 0};
    // Count byte, 126 characters and CR fill the 128 bytes a PSP has for the tail; a longer tail
    // is cut.
    const size_t length = std::min<size_t>(tail.size(), 126);
    d.commandTail[0] = uint8_t(length);
    std::memcpy(d.commandTail + 1, tail.data(), length);
    d.commandTail[1 + length] = '\r';
    // Each becomes an unopened FCB: drive 0 (the default), eleven blanks for name and extension,
    // then four zero bytes.
    for (uint8_t* fcb : {d.fcb1, d.fcb2}) {
        std::memset(fcb, ' ', 16);
        fcb[0] = 0;
        std::memset(fcb + 12, 0, 4);
    }
    d.exec.environmentSegment = 0;
    d.exec.commandTail = at(d.commandTail);
    d.exec.fcb1 = at(d.fcb1);
    d.exec.fcb2 = at(d.fcb2);
    Registers r = request(0x4B00);
    r.dx = at(d.path).offset;
    r.bx = at(&d.exec).offset;
    return answer(call(r));
}

// The termination type is in the high byte and the exit code in the low. DOS gives the code out
// once, so keep the word.
uint16_t DosCalls::exitWord() { return call(request(0x4D00)).ax; }

// 51h, which every version has; 62h, its documented twin, came with 3.0.
uint16_t DosCalls::currentPsp() { return call(request(0x5100)).bx; }

void DosCalls::terminate(uint8_t code) {
    call(request(uint16_t(0x4C00 | code)));
    throw CommandAbandoned{};  // not reached: DOS does not return from 4Ch
}

FarPtr DosCalls::vector(uint8_t n) {
    const Registers out = call(request(uint16_t(0x3500 | n)));
    return FarPtr(out.es, out.bx);
}

void DosCalls::setVector(uint8_t n, FarPtr handler) {
    Registers r = request(uint16_t(0x2500 | n));
    // 25h takes the handler in DS:DX, so DS leaves the shell's segment for this one call; call()
    // puts it back.
    r.ds = handler.segment;
    r.dx = handler.offset;
    call(r);
}

DosAnswer DosCalls::resizeBlock(uint16_t segment, uint16_t paragraphs) {
    Registers r = request(0x4A00);
    r.es = segment;
    r.bx = paragraphs;
    return answer(call(r));
}

uint16_t DosCalls::largestFreeParagraphs() {
    Registers r = request(0x4800);
    // No block can be FFFFh paragraphs long, so the request is there to fail: DOS then reports the
    // largest free block in BX.
    r.bx = 0xFFFF;
    const Registers out = call(r);
    return out.carry() ? out.bx : 0xFFFF;
}

FarPtr DosCalls::listOfLists() {
    const Registers out = call(request(0x5200));
    return FarPtr(out.es, out.bx);
}

// The major version is in the low byte, so 3.30 reads 1E03h; swap the bytes before comparing
// versions by size.
uint16_t DosCalls::version() { return call(request(0x3000)).ax; }

}  // namespace pc::shell
