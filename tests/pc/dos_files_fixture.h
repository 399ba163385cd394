// DOS's file system in a booted machine: drive folders made by the test,
// hooks that watch INT 13h and the screen and answer INT 24h, one process
// whose PSP the test lays out, and INT 21h calls with a path or data put at
// DS:DX.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos/files.h"
#include "pc/machine.h"
#include "tests/pc/hex_text.h"

namespace pc {

// A folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dosfiles-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeHostFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CriticalCall {
    uint8_t ah, al;
    uint16_t di;
};

struct DiskCall {
    uint8_t function;  // AH
    uint8_t drive;     // DL
    FarPtr buffer;     // ES:BX
};

struct DosFilesFixture : ::testing::Test {
    static constexpr uint16_t PspSegment = 0x2000;
    static constexpr uint16_t DataSegment = 0x2100;   // paths and data for calls
    static constexpr uint16_t PathOffset = 0x0000;
    static constexpr uint16_t SecondPathOffset = 0x0080;
    static constexpr uint16_t DataOffset = 0x0100;
    static constexpr uint16_t RoutineSegment = 0xE000;  // above the memory programs get
    const FarPtr dta{PspSegment, 0x0080};

    TempFolder outside;  // the host around the drive folders
    std::filesystem::path folderA = outside.path() / "a";
    std::filesystem::path folderC = outside.path() / "c";
    bool foldersMade = std::filesystem::create_directories(folderA) && std::filesystem::create_directories(folderC);

    // B: has no folder: a drive with no disk in it.
    Machine machine{MachineConfig{DosVersion{}, DriveFolders{folderA, {}, folderC}}};
    Board& board = machine.board;
    Cpu& cpu = board.cpu;
    Dos& dos = machine.dos;
    DosFiles& files = dos.files();

    std::vector<DiskCall> diskCalls;
    // INT 24h: what it was asked, and what it answers (AL), one by one;
    // `onCritical` runs before it answers.
    std::vector<CriticalCall> criticalCalls;
    std::vector<uint8_t> criticalAnswers;
    std::function<void()> onCritical;
    std::string console;  // what reached the screen

    DosFilesFixture() {
        machine.boot();
        cpu.regs.ss = 0x2F00;
        cpu.regs.sp = 0x0FFE;
        cpu.regs.cs = 0x1000;
        cpu.sti();
        // A resident program's hooks: INT 13h and INT 10h watched and passed
        // on to the BIOS, INT 24h answered here.
        hook(0x13, [this](Cpu& c) {
            diskCalls.push_back(DiskCall{c.regs.ah(), c.regs.dl(), FarPtr(c.regs.es, c.regs.bx)});
        });
        hook(0x10, [this](Cpu& c) {
            if (c.regs.ah() == 0x0E) console += char(c.regs.al());
        });
        routine(0x0024, [this](Cpu& c) {
            criticalCalls.push_back(CriticalCall{c.regs.ah(), c.regs.al(), c.regs.di});
            if (onCritical) onCritical();
            const size_t n = criticalCalls.size() - 1;
            c.regs.setAl(n < criticalAnswers.size() ? criticalAnswers[n] : 3);
        });
        cpu.setVector(0x24, FarPtr(RoutineSegment, 0x0024));
        layOutPsp(PspSegment);
        dos.setCurrentPsp(PspSegment);
        Registers setDta;
        setDta.ax = 0x1A00;
        setDta.ds = dta.segment;
        setDta.dx = dta.offset;
        int21(setDta, dta.segment);
    }

    void routine(uint16_t offset, Routine body, RoutineKind kind = RoutineKind::Interrupt) {
        cpu.registerRoutine(FarPtr(RoutineSegment, offset), RoutineOwner{}, kind, std::move(body), "test routine");
    }
    // Passes the status on: CF is how the BIOS answers.
    // Hooks may be stacked: each gets an address of its own.
    void hook(uint8_t vector, std::function<void(Cpu&)> watch) {
        const FarPtr saved = cpu.vector(vector);
        const uint16_t offset = nextHookOffset;
        nextHookOffset = uint16_t(nextHookOffset + 4);
        routine(offset, [saved, watch](Cpu& c) {
            watch(c);
            c.callInterruptHandler(saved);
        }, RoutineKind::InterruptStatus);
        cpu.setVector(vector, FarPtr(RoutineSegment, offset));
    }
    uint16_t nextHookOffset = 0x0100;
    void setMediaPresent(int drive, bool present) {
        machine.bios.setMediaPresent(drive < 2 ? uint8_t(drive) : 0x80, present);
    }

    void layOutPsp(uint16_t psp) {
        Memory& m = board.memory;
        m.fill(FarPtr(psp, 0), 0x100, 0);
        m.writeWord(FarPtr(psp, 0), 0x20CD);
        m.fill(FarPtr(psp, 0x18), 20, 0xFF);
        m.writeWord(FarPtr(psp, 0x32), 20);
        m.writeDword(FarPtr(psp, 0x34), FarPtr(psp, 0x18).toVectorDword());
    }

    size_t diskCallsOf(uint8_t function) const {
        size_t n = 0;
        for (const DiskCall& call : diskCalls) n += call.function == function;
        return n;
    }

    void putText(uint16_t offset, const std::string& text) {
        board.memory.writeBytes(FarPtr(DataSegment, offset),
                                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1));
    }
    std::string textAt(FarPtr at, size_t count) const {
        std::string text(count, '\0');
        for (size_t i = 0; i < count; ++i) text[i] = char(board.memory.readByte(at.plusWrapped(uint16_t(i))));
        return text;
    }
    std::string asciizAt(FarPtr at) const {
        std::string text;
        for (uint16_t i = 0; board.memory.readByte(at.plusWrapped(i)) != 0; ++i)
            text += char(board.memory.readByte(at.plusWrapped(i)));
        return text;
    }

    // INT 21h with the registers given; DS is the data area.
    Registers int21(Registers in, uint16_t ds = DataSegment) {
        in.ss = cpu.regs.ss;
        in.sp = cpu.regs.sp;
        in.cs = cpu.regs.cs;
        in.ds = ds;
        in.flags = uint16_t(cpu.regs.flags & ~CarryFlag);
        cpu.regs = in;
        cpu.interrupt(0x21);
        return cpu.regs;
    }
    Registers call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = PathOffset) {
        Registers in;
        in.ax = ax;
        in.bx = bx;
        in.cx = cx;
        in.dx = dx;
        in.es = DataSegment;
        in.di = SecondPathOffset;
        return int21(in);
    }
    Registers pathCall(uint16_t ax, const std::string& path, uint16_t cx = 0) {
        putText(PathOffset, path);
        return call(ax, 0, cx);
    }

    // Opens or creates, expecting success; the handle.
    uint16_t openFile(const std::string& path, uint8_t mode = 2) {
        const Registers r = pathCall(uint16_t(0x3D00 | mode), path);
        EXPECT_FALSE(r.carry()) << "open " << path << ": error " << hex4(r.ax);
        return r.ax;
    }
    uint16_t createFile(const std::string& path, uint16_t attribute = 0) {
        const Registers r = pathCall(0x3C00, path, attribute);
        EXPECT_FALSE(r.carry()) << "create " << path << ": error " << hex4(r.ax);
        return r.ax;
    }
    std::string readHandle(uint16_t handle, uint16_t count) {
        const Registers r = call(0x3F00, handle, count, DataOffset);
        EXPECT_FALSE(r.carry()) << "read: error " << hex4(r.ax);
        return r.carry() ? std::string() : textAt(FarPtr(DataSegment, DataOffset), r.ax);
    }
    void writeHandle(uint16_t handle, const std::string& text) {
        putText(DataOffset, text);
        const Registers r = call(0x4000, handle, uint16_t(text.size()), DataOffset);
        EXPECT_FALSE(r.carry()) << "write: error " << hex4(r.ax);
        EXPECT_EQ(r.ax, text.size());
    }
    uint32_t seekHandle(uint16_t handle, uint8_t origin, int32_t distance) {
        const Registers r = call(uint16_t(0x4200 | origin), handle, uint16_t(uint32_t(distance) >> 16), uint16_t(distance));
        EXPECT_FALSE(r.carry()) << "seek: error " << hex4(r.ax);
        return uint32_t(r.dx) << 16 | r.ax;
    }
    void closeHandle(uint16_t handle) {
        const Registers r = call(0x3E00, handle);
        EXPECT_FALSE(r.carry()) << "close: error " << hex4(r.ax);
    }
    uint8_t jft(uint16_t handle) const { return board.memory.readByte(FarPtr(PspSegment, uint16_t(0x18 + handle))); }
    const SftEntry& sftEntry(uint8_t index) const {
        return board.memory.at<SftEntry>(
            FarPtr(Dos::FileSystemSegment, uint16_t(sizeof(SftHeader) + index * sizeof(SftEntry))));
    }
};

}  // namespace pc
