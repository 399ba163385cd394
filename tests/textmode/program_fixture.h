// A headless virtual PC for tests of kelva's pieces: a temporary folder as
// drive C:, programs registered by the test, and a watch on INT 21h that
// records what the programs ask of DOS (paths opened and tested, bytes
// written to standard output, reads and seeks) before passing each call on.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_check.h"
#include "tests/support/scratch_folder.h"

namespace lexavo::testing {

// One INT 21h call as the watch saw it on the way in.
struct DosRequest {
    uint8_t function = 0;
    uint16_t bx = 0, cx = 0;
    uint16_t stackPointer = 0;   // SP of the caller, after its INT frame
    uint32_t seekOffset = 0;   // 42h: CX:DX
    std::string path;          // 3Ch, 3Dh, 43h: DS:DX
};

class VirtualPc {
public:
    // A folder of its own (tests/support/scratch_folder.h): the name of a
    // parameterised test ("Suite/Test.Case/0") names no folder inside it.
    explicit VirtualPc(std::string name, pc::DosVersion version = {}) {
        std::replace(name.begin(), name.end(), '/', '-');
        driveC_ = lexavo::testing::makeScratchFolder(name);
        pc::MachineConfig config;
        config.dosVersion = version;
        config.drives.c = driveC_;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->boot();
        watchDos();
    }
    ~VirtualPc() {
        machine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(driveC_, ignored);
    }
    VirtualPc(const VirtualPc&) = delete;
    VirtualPc& operator=(const VirtualPc&) = delete;

    pc::Machine& machine() { return *machine_; }
    // The end-of-run check of every scenario: each problem it finds (an IRQ
    // left in service, a broken memory chain, a vector into freed memory or
    // to no routine) fails the test.
    void expectSoundMachine() {
        for (const std::string& problem : pc::machineProblems(*machine_)) ADD_FAILURE() << problem;
    }
    pc::Cpu& cpu() { return machine_->board.cpu; }
    pc::Memory& memory() { return machine_->board.memory; }
    const std::filesystem::path& driveC() const { return driveC_; }

    // A host file under C:, folders made as needed. name uses '/'.
    void writeFile(const std::string& name, const std::string& bytes) {
        const auto path = driveC_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& name) const {
        std::ifstream in(driveC_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(driveC_ / name); }

    // A program of the virtual PC and its program file.
    void program(const std::string& name, const std::string& file, std::function<void(pc::Cpu&)> main) {
        machine_->dos.registerProgram(pc::ProgramSpec{name, std::move(main)});
        writeFile(file, pc::Dos::programFileText(name));
    }

    pc::ProcessResult run(const std::string& dosPath, const std::string& tail = {}) {
        requests.clear();
        standardOutput.clear();
        return machine_->runProgram(dosPath, tail);
    }

    // The text screen, read from video memory: row r without trailing blanks.
    std::string screenRow(int row) const {
        std::string text;
        for (int column = 0; column < 80; ++column)
            text += char(memory().readByte(pc::FarPtr(0xB800, uint16_t(160 * row + 2 * column))));
        const size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    }
    std::vector<std::string> screenRows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < 25; ++r) rows.push_back(screenRow(r));
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

    std::vector<DosRequest> requests;
    std::string standardOutput;

private:
    const pc::Memory& memory() const { return machine_->board.memory; }

    std::string pathAt(pc::FarPtr p) const {
        std::string text;
        for (uint16_t i = 0; i < 128; ++i) {
            const uint8_t ch = memory().readByte(p.plusWrapped(i));
            if (ch == 0) break;
            text += char(ch);
        }
        return text;
    }

    // A routine in the unused option-ROM area takes vector 21h and hands
    // every call on to DOS's own entry, keeping the flags DOS returns.
    void watchDos() {
        pc::Cpu& c = cpu();
        const pc::FarPtr dosEntry = c.vector(0x21);
        const pc::FarPtr watch(0xC800, 0x0010);
        c.registerRoutine(watch, pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus,
                          [this, dosEntry](pc::Cpu& cpu) {
                              pc::Registers& r = cpu.regs;
                              DosRequest request{r.ah(), r.bx, r.cx, r.sp};
                              if (r.ah() == 0x42) request.seekOffset = uint32_t(r.cx) << 16 | r.dx;
                              if (r.ah() == 0x3C || r.ah() == 0x3D || r.ah() == 0x43)
                                  request.path = pathAt(pc::FarPtr(r.ds, r.dx));
                              if (r.ah() == 0x40 && r.bx == 1)
                                  for (uint16_t i = 0; i < r.cx; ++i)
                                      standardOutput += char(memory().readByte(pc::FarPtr(r.ds, uint16_t(r.dx + i))));
                              requests.push_back(request);
                              cpu.callInterruptHandler(dosEntry);
                          },
                          "test watch on INT 21h");
        c.setVector(0x21, watch);
    }

    std::filesystem::path driveC_;
    std::unique_ptr<pc::Machine> machine_;
};

// The name of the running test, for folders of its own.
inline std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "-" + info->name();
}

}  // namespace lexavo::testing
