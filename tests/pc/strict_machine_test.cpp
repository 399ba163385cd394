// The machine punishes what a PC would: DOS entered again from an interrupt
// handler while it runs on the stack that call needs, a handler that gives
// back a register changed, a stack that wraps, interrupts nested without
// end, a routine outside its owner's memory. Each is a machine fault whose
// text says what happened; the legal forms beside them run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "pc/fault.h"
#include "pc/machine.h"
#include "pc/machine_check.h"

namespace pc {
namespace {

// Offsets in the probe program's own segment.
constexpr uint16_t PathOffset = 0x0200;
constexpr uint16_t BufferOffset = 0x0400;
constexpr uint16_t LineOffset = 0x0800;
constexpr uint16_t HandlerOffsets = 0x0A00;  // 16 bytes apart

// One machine for one case: drive C: with a data file and the probe.
class Probe {
public:
    explicit Probe(const std::string& name) {
        folder_ = std::filesystem::temp_directory_path() / ("strict-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "DATA.BIN", std::ios::binary) << std::string(32 * 1024, 'd');
        std::ofstream(folder_ / "PROBE.COM", std::ios::binary) << Dos::programFileText("probe");
        MachineConfig config;
        config.drives.c = folder_;
        machine = std::make_unique<Machine>(config);
        machine->boot();
    }
    ~Probe() {
        machine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Runs body as the program; the fault text, or "" when none was raised.
    std::string run(const std::function<void(Probe&, Cpu&)>& body) {
        machine->dos.registerProgram(ProgramSpec{"probe", [&](Cpu& cpu) {
            psp = cpu.regs.cs;
            body(*this, cpu);
        }});
        try {
            machine->runProgram("c:\\probe.com");
        } catch (const MachineFault& fault) {
            return fault.what();
        }
        return {};
    }

    // A handler of the program on `vector`; the previous handler is kept
    // for chaining.
    FarPtr hook(uint8_t vector, const std::string& name, std::function<void(Cpu&, FarPtr previous)> body) {
        Cpu& cpu = machine->board.cpu;
        const FarPtr at(psp, uint16_t(HandlerOffsets + 16 * handlers_++));
        const FarPtr previous = cpu.vector(vector);
        cpu.registerRoutine(at, RoutineOwner{RoutineOwner::Kind::Program, psp}, RoutineKind::Interrupt,
                            [body, previous](Cpu& c) { body(c, previous); }, name);
        cpu.setVector(vector, at);
        return at;
    }

    Registers dos(Cpu& cpu, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        cpu.regs.ax = ax;
        cpu.regs.bx = bx;
        cpu.regs.cx = cx;
        cpu.regs.dx = dx;
        cpu.regs.ds = psp;
        cpu.interrupt(0x21);
        return cpu.regs;
    }
    uint16_t openData(Cpu& cpu) {
        const char path[] = "c:\\data.bin";
        machine->board.memory.writeBytes(FarPtr(psp, PathOffset),
                                         std::span(reinterpret_cast<const uint8_t*>(path), sizeof path));
        const Registers r = dos(cpu, 0x3D00, 0, 0, PathOffset);
        EXPECT_FALSE(r.carry());
        return r.ax;
    }
    // Reads the file a sector at a time, each read a disk call, until
    // `enough` says so.
    void readThrough(Cpu& cpu, uint16_t handle, const std::function<bool()>& enough) {
        for (int i = 0; i < 64 && !enough(); ++i) dos(cpu, 0x3F00, handle, 512, BufferOffset);
    }
    void idleTicks(int ticks) {
        Board& board = machine->board;
        const Clocks until = board.now() + Clocks(ticks) * 65536;
        while (board.now() < until) board.idle();
    }
    void typeLater(const std::string& keys) {
        Bios& bios = machine->bios;
        machine->board.scheduler.after(PitClocksPerSecond / 2, [&bios, keys] {
            for (char c : keys) bios.keyBuffer().store(uint8_t(c));
        });
    }
    // Function 0Ah with a line typed half a second later.
    void readLine(Cpu& cpu) {
        machine->board.memory.writeByte(FarPtr(psp, LineOffset), 16);
        typeLater("ok\r");
        dos(cpu, 0x0A00, 0, 0, LineOffset);
    }

    std::unique_ptr<Machine> machine;
    uint16_t psp = 0;

private:
    std::filesystem::path folder_;
    int handlers_ = 0;
};

// What a handler does to a register: changes it, or uses it and puts it back.
enum class Use { Trash, SaveAndRestore };

void useRegister(Cpu& c, uint16_t Registers::*reg, Use use) {
    const uint16_t kept = c.regs.*reg;
    c.regs.*reg = uint16_t(kept ^ 0x5A5A);
    if (use == Use::SaveAndRestore) c.regs.*reg = kept;
}

// A handler of INT 8, 9, 13h or 28h that chains first and then uses one
// register. INT 13h is DOS's, for the file's directory and its first sector.
std::function<void(Probe&, Cpu&)> registerCase(uint8_t vector, uint16_t Registers::*reg, Use use) {
    return [=](Probe& p, Cpu& cpu) {
        p.hook(vector, "probe handler", [=](Cpu& c, FarPtr previous) {
            c.callInterruptHandler(previous);
            useRegister(c, reg, use);
        });
        if (vector == 0x13) {
            const Registers r = p.dos(cpu, 0x3F00, p.openData(cpu), 512, BufferOffset);
            EXPECT_FALSE(r.carry());
            EXPECT_EQ(r.ax, 512);
        } else if (vector == 0x28) {
            p.readLine(cpu);
        } else {
            if (vector == 0x09) p.machine->board.keyboard.tap(0x1E);
            p.idleTicks(3);
        }
    };
}

struct Case {
    const char* name;
    std::function<void(Probe&, Cpu&)> body;
    const char* fault;  // nullptr: a legal program, no fault
};

// INT 21h called with SS:SP at lowest + 18h, just room for its frame and
// the nine registers DOS saves: below the frame lie AX, BX, CX, DX, SI, DI,
// BP, DS and ES from lowest up, and PSP:2Eh points at them. The bytes there
// and the registers are put back afterwards.
void expectRegistersSavedBelowTheFrame(Probe& p, FarPtr lowest) {
    Cpu& cpu = p.machine->board.cpu;
    Memory& memory = p.machine->board.memory;
    std::vector<uint8_t> kept(0x18);  // the saved words, then INT 21h's frame
    memory.readBytes(lowest, kept);
    const Registers before = cpu.regs;
    cpu.regs.ss = lowest.segment;
    cpu.regs.sp = uint16_t(lowest.offset + 0x18);
    cpu.regs.si = 0x5151;
    cpu.regs.di = 0xD1D1;
    cpu.regs.bp = 0xB0B0;
    cpu.regs.es = 0xE5E5;
    const Registers after = p.dos(cpu, 0x3000, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(after.sp, uint16_t(lowest.offset + 0x18));
    EXPECT_NE(after.al(), 0);  // the major version
    EXPECT_EQ(memory.readDword(FarPtr(p.psp, 0x2E)), lowest.toVectorDword());
    const uint16_t saved[] = {0x3000, 0x1111, 0x2222, 0x3333, 0x5151, 0xD1D1, 0xB0B0, p.psp, 0xE5E5};
    for (uint16_t i = 0; i < std::size(saved); ++i)
        EXPECT_EQ(memory.readWord(lowest.plusWrapped(uint16_t(2 * i))), saved[i]) << "word " << i;
    // With A20 off, a word pushed past FFFF:000F lands at the bottom of memory.
    if (const uint32_t es = lowest.plusWrapped(16).linearUnwrapped().value; es >= 0x100000) {
        EXPECT_EQ(memory.readWord(FarPtr(0x0000, uint16_t(es - 0x100000))), 0xE5E5) << "ES, past the wrap";
    }
    memory.writeBytes(lowest, kept);
    cpu.regs.ss = before.ss;
    cpu.regs.sp = before.sp;
    cpu.regs.es = before.es;
}


TEST(StrictMachine, WhatCrashesAPcIsAMachineFault) {
    const Case cases[] = {
        {"TimerHandlerReadsAFileWhileDosReadsOne",
         [](Probe& p, Cpu& cpu) {
             // Like a resident program that ignores its disk-busy count.
             auto diskBusy = std::make_shared<int>(0);
             auto fired = std::make_shared<bool>(false);
             p.hook(0x13, "probe disk", [diskBusy](Cpu& c, FarPtr previous) {
                 ++*diskBusy;
                 c.callInterruptHandler(previous);
                 --*diskBusy;
             });
             p.hook(0x08, "probe timer", [&p, diskBusy, fired](Cpu& c, FarPtr previous) {
                 c.callInterruptHandler(previous);
                 if (*diskBusy == 0 || *fired) return;
                 *fired = true;
                 const Registers saved = c.regs;
                 p.dos(c, 0x3D00, 0, 0, PathOffset);
                 c.regs = saved;
             });
             p.readThrough(cpu, p.openData(cpu), [fired] { return *fired; });
             ADD_FAILURE() << "no tick fell into a disk call";
         },
         "DOS re-entered: INT 21h function 3Dh (AL=00h) needs DOS's disk stack, which INT 21h function 3Fh"},
        {"IdleHandlerOpensAFileWhileDosWaitsForALine",
         [](Probe& p, Cpu& cpu) {
             auto opened = std::make_shared<int>(0);
             p.openData(cpu);  // leaves the path in place
             p.hook(0x28, "probe idle", [&p, opened](Cpu& c, FarPtr previous) {
                 c.callInterruptHandler(previous);
                 if (*opened != 0) return;
                 const Registers saved = c.regs;
                 const Registers r = p.dos(c, 0x3D00, 0, 0, PathOffset);
                 *opened = r.carry() ? -1 : 1;
                 if (!r.carry()) p.dos(c, 0x3E00, r.ax);
                 c.regs = saved;
             });
             p.readLine(cpu);
             EXPECT_EQ(*opened, 1) << "the file call from INT 28h ran";
         },
         nullptr},
        {"IdleHandlerReadsTheConsoleWhileDosWaitsForALine",
         [](Probe& p, Cpu& cpu) {
             auto done = std::make_shared<bool>(false);
             p.hook(0x28, "probe idle", [&p, done](Cpu& c, FarPtr previous) {
                 c.callInterruptHandler(previous);
                 if (*done) return;
                 *done = true;
                 const Registers saved = c.regs;
                 p.dos(c, 0x0B00);
                 c.regs = saved;
             });
             p.readLine(cpu);
         },
         "DOS re-entered: INT 21h function 0Bh (AL=00h) needs DOS's console stack, which INT 21h function 0Ah"},
        {"TimerHandlerChangesAx", registerCase(0x08, &Registers::ax, Use::Trash),
         "the INT 08h handler probe handler at"},
        {"TimerHandlerChangesCx", registerCase(0x08, &Registers::cx, Use::Trash), "changed CX"},
        {"TimerHandlerRestoresCx", registerCase(0x08, &Registers::cx, Use::SaveAndRestore), nullptr},
        {"KeyboardHandlerChangesAx", registerCase(0x09, &Registers::ax, Use::Trash),
         "the INT 09h handler probe handler at"},
        {"KeyboardHandlerChangesCx", registerCase(0x09, &Registers::cx, Use::Trash), "changed CX"},
        {"KeyboardHandlerRestoresAx", registerCase(0x09, &Registers::ax, Use::SaveAndRestore), nullptr},
        // The disk service answers in AX (and CF): the rest must come back.
        {"DiskHandlerChangesAx", registerCase(0x13, &Registers::ax, Use::Trash), nullptr},
        {"DiskHandlerChangesSi", registerCase(0x13, &Registers::si, Use::Trash),
         "the INT 13h handler probe handler at"},
        {"DiskHandlerChangesBx", registerCase(0x13, &Registers::bx, Use::Trash), "changed BX"},
        {"DiskHandlerChangesEs", registerCase(0x13, &Registers::es, Use::Trash), "changed ES"},
        {"DiskHandlerRestoresDx", registerCase(0x13, &Registers::dx, Use::SaveAndRestore), nullptr},
        {"IdleHandlerChangesAx", registerCase(0x28, &Registers::ax, Use::Trash),
         "the INT 28h handler probe handler at"},
        {"IdleHandlerChangesCx", registerCase(0x28, &Registers::cx, Use::Trash), "changed CX"},
        {"IdleHandlerRestoresCx", registerCase(0x28, &Registers::cx, Use::SaveAndRestore), nullptr},
        {"AStackThatWraps",
         [](Probe& p, Cpu& cpu) {
             cpu.regs.sp = 0x0004;
             p.dos(cpu, 0x3000);
         },
         "wraps the stack through offset 0"},
        // INT 21h's frame fits, then DOS saves nine registers below it:
        // with room for four of them the fifth push wraps, and with room
        // for all nine the call runs. (A stack segment of its own, as the
        // pushes overwrite what lies below the frame.)
        {"AStackWithRoomForTheFrameButNotTheSavedRegisters",
         [](Probe& p, Cpu& cpu) {
             cpu.regs.ss = uint16_t(p.psp + 0x100);
             cpu.regs.sp = 0x000E;
             p.dos(cpu, 0x3000);
         },
         ":0000 wraps the stack through offset 0"},
        {"AStackWithRoomForTheFrameAndTheSavedRegisters",
         [](Probe& p, Cpu&) { expectRegistersSavedBelowTheFrame(p, FarPtr(uint16_t(p.psp + 0x100), 0x0000)); },
         nullptr},
        // With A20 off, INT 21h's frame on a stack at FFFF:0018 lies past
        // the 1 MiB wrap, and of the nine words below it the last one
        // too: each lands where its own push puts it.
        {"AStackAcrossTheEndOfMemory",
         [](Probe& p, Cpu&) { expectRegistersSavedBelowTheFrame(p, FarPtr(0xFFFF, 0x0000)); }, nullptr},
        {"InterruptsNestedPastTheLimit",
         [](Probe& p, Cpu& cpu) {
             p.hook(0x60, "probe recursion", [](Cpu& c, FarPtr) { c.interrupt(0x60); });
             cpu.interrupt(0x60);
         },
         "nested past the limit of 96 on entering probe recursion"},
        {"ARoutineOutsideItsOwnersMemory",
         [](Probe& p, Cpu& cpu) {
             cpu.regs.es = p.psp;
             ASSERT_FALSE(p.dos(cpu, 0x4A00, 0x1000).carry());  // the block keeps 64 KB
             cpu.registerRoutine(FarPtr(uint16_t(p.psp + 0x2000), 0), RoutineOwner{RoutineOwner::Kind::Program, p.psp},
                                 RoutineKind::Interrupt, [](Cpu&) {}, "probe stray");
         },
         "routine probe stray at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(c.name);
        const std::string fault = probe.run(c.body);
        if (c.fault == nullptr)
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << "fault: '" << fault << "'";
    }
}

// The check every scenario runs at its end, on machines left in each of
// the states it names, and on sound ones.
TEST(StrictMachine, TheEndOfRunCheckNamesWhatWasLeftBroken) {
    struct CheckCase {
        const char* name;
        std::function<void(Probe&, Cpu&)> body;
        const char* problem;  // nullptr: sound
    };
    const CheckCase cases[] = {
        {"AProgramThatRanAndEnded", [](Probe& p, Cpu& cpu) { p.dos(cpu, 0x3000); }, nullptr},
        {"AResidentProgramWithItsHandler",
         [](Probe& p, Cpu& cpu) {
             p.hook(0x60, "probe resident", [](Cpu&, FarPtr) {});
             p.dos(cpu, 0x3100, 0, 0, 0x0100);
         },
         nullptr},
        {"ATimerHandlerWithoutItsEndOfInterrupt",
         [](Probe& p, Cpu&) {
             p.hook(0x08, "probe timer", [](Cpu&, FarPtr) {});
             p.idleTicks(2);
         },
         "the 8259 still has IRQs 01h"},
        {"AVectorLeftOnAProgramThatEnded",
         [](Probe& p, Cpu&) { p.hook(0x60, "probe forgotten", [](Cpu&, FarPtr) {}); },
         "vector 60h leads to"},
        {"ABlockOwnedByNoProcess",
         [](Probe& p, Cpu& cpu) {
             cpu.regs.es = p.psp;
             ASSERT_FALSE(p.dos(cpu, 0x4A00, 0x1000).carry());
             const Registers r = p.dos(cpu, 0x4800, 0x0010);
             ASSERT_FALSE(r.carry());
             p.machine->dos.arena().setOwner(r.ax, 0x0123);
             p.dos(cpu, 0x3100, 0, 0, 0x0100);
         },
         "belongs to 0123h, where no PSP is"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(c.name);
        ASSERT_EQ(probe.run(c.body), "");
        const std::vector<std::string> problems = machineProblems(*probe.machine);
        std::string all;
        for (const std::string& problem : problems) all += problem + "\n";
        if (c.problem == nullptr) {
            EXPECT_EQ(all, "");
            EXPECT_NO_THROW(requireSoundMachine(*probe.machine));
        } else {
            EXPECT_NE(all.find(c.problem), std::string::npos) << all;
            EXPECT_THROW(requireSoundMachine(*probe.machine), MachineFault);
        }
    }
}

// 5D06h: the swappable data area whose first bytes are the error mode and
// InDOS, so a resident program that swaps it holds the same InDOS byte that
// 34h names.
TEST(StrictMachine, TheSwappableDataAreaHoldsTheInDosByte) {
    for (const DosVersion version : {DosVersion{3, 30}, DosVersion{5, 0}}) {
        SCOPED_TRACE(int(version.major));
        MachineConfig config;
        config.dosVersion = version;
        Machine machine(config);
        machine.boot();
        Cpu& cpu = machine.board.cpu;
        cpu.regs.ss = 0x0030;
        cpu.regs.sp = 0x0100;
        cpu.regs.ax = 0x5D06;
        cpu.interrupt(0x21);
        EXPECT_FALSE(cpu.regs.carry());
        const FarPtr area(cpu.regs.ds, cpu.regs.si);
        EXPECT_EQ(cpu.regs.cx, 0x18) << "swapped while in DOS";
        EXPECT_EQ(cpu.regs.dx, 0x18) << "swapped always";
        EXPECT_EQ(area.plusWrapped(1), machine.dos.inDosAddress());
        EXPECT_EQ(area, machine.dos.errorModeAddress());
    }
}

}  // namespace
}  // namespace pc
