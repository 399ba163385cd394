// A virtual PC for a fuzzer: booted once on a folder of its own as drive C:
// (named after the fuzzer and the process, so parallel workers keep apart),
// with one program registered and its program file, NAME.com, written
// there. The folder goes with the machine.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "pc/machine.h"

namespace lexavo::fuzz {

class FuzzMachine {
public:
    FuzzMachine(const std::string& fuzzer, const std::string& program, std::function<void(pc::Cpu&)> main)
        : driveC_(std::filesystem::temp_directory_path() /
                  ("lexavo-fuzz-" + fuzzer + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(driveC_);
        pc::MachineConfig config;
        config.drives.c = driveC_;
        machine_ = std::make_unique<pc::Machine>(config);
        machine_->boot();
        machine_->dos.registerProgram(pc::ProgramSpec{program, std::move(main)});
        std::ofstream(driveC_ / (program + ".com"), std::ios::binary) << pc::Dos::programFileText(program);
    }
    ~FuzzMachine() {
        machine_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(driveC_, ignored);
    }
    FuzzMachine(const FuzzMachine&) = delete;
    FuzzMachine& operator=(const FuzzMachine&) = delete;

    pc::Machine& machine() { return *machine_; }
    const std::filesystem::path& driveC() const { return driveC_; }

private:
    std::filesystem::path driveC_;
    std::unique_ptr<pc::Machine> machine_;
};

}  // namespace lexavo::fuzz
