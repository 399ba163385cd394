// A booted machine with DOS for kernel tests: a temporary folder as drive
// C:, small programs registered by the test and written there as program
// files, and helpers to call INT 21h from inside them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "pc/bios/bios.h"
#include "pc/dos/structures.h"
#include "pc/fault.h"
#include "pc/machine.h"
#include "tests/pc/hex_text.h"

namespace pc {

// The registers a test sets for one call; the rest stay as they are.
struct DosCall {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::optional<uint16_t> ds, es;
};

inline Registers int21(Cpu& cpu, DosCall call) {
    cpu.regs.ax = call.ax;
    cpu.regs.bx = call.bx;
    cpu.regs.cx = call.cx;
    cpu.regs.dx = call.dx;
    if (call.ds) cpu.regs.ds = *call.ds;
    if (call.es) cpu.regs.es = *call.es;
    cpu.interrupt(0x21);
    return cpu.regs;
}

struct DosFixture : ::testing::Test {
    std::filesystem::path driveC;
    std::unique_ptr<Machine> machine;

    DosFixture() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        driveC = std::filesystem::temp_directory_path() /
                 ("doscore-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(driveC);
        std::filesystem::create_directories(driveC);
    }
    ~DosFixture() override {
        machine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(driveC, ignored);
    }

    // Builds and boots the machine; tests that need another version call
    // it before anything else.
    Machine& boot(DosVersion version = {}) {
        if (machine) return *machine;
        MachineConfig config;
        config.dosVersion = version;
        config.drives.c = driveC;
        machine = std::make_unique<Machine>(config);
        machine->boot();
        Cpu& cpu = machine->board.cpu;
        cpu.regs.ss = 0x0030;
        cpu.regs.sp = 0x0100;
        cpu.sti();
        return *machine;
    }
    Dos& dos() { return boot().dos; }
    Cpu& cpu() { return boot().board.cpu; }
    Memory& memory() { return boot().board.memory; }
    Board& board() { return boot().board; }

    // A program under C:\<NAME>.COM that runs `main`.
    void program(const std::string& name, std::function<void(Cpu&)> main) {
        dos().registerProgram(ProgramSpec{name, std::move(main)});
        writeFile(name + ".com", Dos::programFileText(name));
    }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream out(driveC / name, std::ios::binary);
        out << bytes;
    }
    ProcessResult run(const std::string& dosPath, std::string_view tail = {}) {
        return boot().runProgram(dosPath, tail);
    }

    Psp& psp(uint16_t segment) { return memory().at<Psp>(FarPtr(segment, 0)); }
    Mcb& mcb(uint16_t segment) { return memory().at<Mcb>(FarPtr(segment, 0)); }
    uint16_t firstMcb() {
        Registers r = int21(cpu(), {.ax = 0x5200});
        return memory().readWord(FarPtr(r.es, uint16_t(r.bx - 2)));
    }

    // A routine of the program whose PSP is `psp`, at psp:offset.
    void programRoutine(uint16_t psp, uint16_t offset, const std::string& name, Routine body,
                        RoutineKind kind = RoutineKind::Interrupt) {
        cpu().registerRoutine(FarPtr(psp, offset), RoutineOwner{RoutineOwner::Kind::Program, psp}, kind,
                              std::move(body), name);
    }

    // Key words into the BIOS buffer after `delay`, as if typed then.
    void typeLater(Clocks delay, std::string text) {
        Bios& bios = boot().bios;
        board().scheduler.after(delay, [&bios, text] {
            for (char c : text) bios.keyBuffer().store(uint8_t(c));
        });
    }
    void ctrlBreakLater(Clocks delay) {
        Keyboard& keyboard = board().keyboard;
        board().scheduler.after(delay, [&keyboard] {
            keyboard.press(0x1D);
            keyboard.tap(0x46);
            keyboard.release(0x1D);
        });
    }
    std::string screenRow(int row) { return boot().bios.screenRow(row); }
};

inline constexpr Clocks TenTicks = PitClocksPerSecond * 10 / 18;

}  // namespace pc
