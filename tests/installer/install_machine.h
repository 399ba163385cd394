// A headless virtual PC for install: drive A: a distribution disk the test
// builds (or no disk at all), drive C: with the command interpreter and an
// AUTOEXEC.BAT, keys typed into the BIOS keyboard buffer one at a time
// whenever the machine waits for one, and the screen taken at each of
// those moments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "installer/hotkey_writer.h"
#include "host/programs.h"
#include "installer/install.h"
#include "pc/bios/key_buffer.h"
#include "pc/machine.h"
#include "pc/shell/command.h"
#include "tests/support/typed_keys.h"

namespace lexavo::testing {

namespace fs = std::filesystem;

inline constexpr uint16_t F1Key = 0x3B00, F10Key = 0x4400, ShiftF1Key = 0x5400, AltF1Key = 0x6800,
                          AltCKey = 0x2E00;

class KeyTypist : public pc::HostLink {
public:
    explicit KeyTypist(const pc::Bios& bios) : bios_(bios) {}
    std::vector<uint16_t> keys;
    size_t next = 0;
    // screens[i]: the rows on the screen when key i was asked for.
    std::vector<std::vector<std::string>> screens;

    void waiting(pc::Board& board, pc::Clocks) override {
        pc::KeyBuffer buffer(board.memory);
        if (!buffer.empty()) return;
        screens.push_back(rows());
        if (next == keys.size()) board.powerOff();
        buffer.store(keys[next++]);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out = bios_.screenText();
        for (std::string& row : out) row.erase(row.find_last_not_of(' ') + 1);
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }

private:
    const pc::Bios& bios_;
};

class InstallMachine {
public:
    enum class Floppy : uint8_t { InDriveA, Missing };

    explicit InstallMachine(Floppy floppy = Floppy::InDriveA) {
        std::string pattern = (fs::temp_directory_path() / "lexavo-install-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        a = root_ / "a";
        c = root_ / "c";
        fs::create_directories(c);
        if (floppy == Floppy::InDriveA) fs::create_directories(a);
        write(c / "COMMAND.COM", pc::Dos::programFileText("command"));
        write(c / "AUTOEXEC.BAT", "@echo off\r\n");
        machine_ = std::make_unique<pc::Machine>(
            pc::MachineConfig{{}, pc::DriveFolders{floppy == Floppy::InDriveA ? a : fs::path(), {}, c}});
        pc::registerCommandInterpreter(machine_->dos);
        host::registerProgram(machine_->dos, "install");
        typist = std::make_unique<KeyTypist>(machine_->bios);
        machine_->board.setHost(typist.get());
        machine_->boot();
    }
    ~InstallMachine() {
        machine_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    InstallMachine(const InstallMachine&) = delete;
    InstallMachine& operator=(const InstallMachine&) = delete;

    fs::path a, c;   // the drive folders

    // The distribution disk: the programs and small stand-ins for the
    // dictionary files, with the default hotkey file or the given bytes.
    void makeDisk(std::optional<std::string> hotkeyFile = std::nullopt) {
        write(a / "KELVA.EXE", pc::Dos::programFileText("kelva"));
        write(a / "INSTALL.EXE", pc::Dos::programFileText("install"));
        write(a / "PORENG.NDX", "index of the test disk");
        write(a / "PORENG.REC", "records");
        write(a / "MANUAL.DOC", "manual\r\n\x1A");
        write(a / "PORENG.KYS", hotkeyFile ? *hotkeyFile : defaultHotkeyFile());
    }
    static std::string defaultHotkeyFile() {
        std::string file;
        for (uint16_t i = 0; i < installer::HotkeyCount; ++i) {
            const installer::HotkeyRecord r = installer::defaultHotkeyRecord(i);
            file.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        return file;
    }

    // Runs install from dosPath, typing keys; nullopt when it was still
    // waiting for a key after the last one.
    std::optional<pc::ProcessResult> run(const std::vector<uint16_t>& keys,
                                         const std::string& dosPath = "A:\\INSTALL.EXE", const std::string& tail = {}) {
        typist->keys = keys;
        typist->next = 0;
        typist->screens.clear();
        pc::ProcessResult result;
        if (!machine_->runUntilPowerOff([&] { result = machine_->runProgram(dosPath, tail); })) return std::nullopt;
        return result;
    }

    // A file in a drive folder, whatever case the host gave its name.
    std::optional<fs::path> find(const fs::path& folder, std::string dosName) const {
        std::transform(dosName.begin(), dosName.end(), dosName.begin(), ::toupper);
        if (!fs::is_directory(folder)) return std::nullopt;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            if (name == dosName) return entry.path();
        }
        return std::nullopt;
    }
    // c:\kelva as the host named it, or a path that does not exist.
    fs::path kelvaFolder() const { return find(c, "KELVA").value_or(c / "no-kelva-folder"); }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::unique_ptr<KeyTypist> typist;
    pc::Machine& machine() { return *machine_; }

private:
    fs::path root_;
    std::unique_ptr<pc::Machine> machine_;
};

}  // namespace lexavo::testing
