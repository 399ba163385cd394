// A whole virtual PC with kelva resident, as a user has it: drive C: with
// c:\kelva (a small substitution table, the default hotkeys), an
// AUTOEXEC.BAT that starts kelva and then whatever the test names, programs
// of the test beside the machine's own, and a key script run by the
// headless front end's script runner. The test then looks into the
// resident copy's data area, the vectors and DOS's memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/script_runner.h"
#include "host/session.h"
#include "installer/hotkey_writer.h"
#include "pc/cpu.h"
#include "pc/dos/structures.h"
#include "pc/machine.h"
#include "resident/data_area.h"
#include "tests/support/scratch_folder.h"

namespace lexavo::testing {

inline std::string defaultHotkeyFile() {
    std::string bytes;
    for (uint16_t i = 0; i < installer::HotkeyCount; ++i) {
        const installer::HotkeyRecord record = installer::defaultHotkeyRecord(i);
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return bytes;
}

inline std::string letterSubstitutionFile() {
    std::string file;
    for (char c = 'a'; c <= 'z'; ++c) file += std::string(1, c) + "\r\n";
    return file;
}

class ResidentSession {
public:
    // autoexecLines run after "c:\kelva\kelva c:\kelva".
    // driveA: a host folder behind A: (none: a drive with no disk).
    explicit ResidentSession(const std::vector<std::string>& autoexecLines, pc::DosVersion version = {},
                             const std::filesystem::path& driveA = {}) {
        folder_ = lexavo::testing::makeScratchFolder("resident");
        std::filesystem::create_directories(folder_ / "kelva");
        write("kelva/kelva.exe", pc::Dos::programFileText("kelva"));
        write("kelva/poreng.sbs", letterSubstitutionFile());
        write("kelva/poreng.kys", defaultHotkeyFile());
        std::string autoexec = "@echo off\r\nc:\\kelva\\kelva c:\\kelva\r\n";
        for (const std::string& line : autoexecLines) autoexec += line + "\r\n";
        write("autoexec.bat", autoexec);
        session_ = std::make_unique<host::Session>(
            host::SessionOptions{.drives = {.a = driveA, .c = folder_}, .dosVersion = version});
    }
    ~ResidentSession() {
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ResidentSession(const ResidentSession&) = delete;
    ResidentSession& operator=(const ResidentSession&) = delete;

    pc::Machine& machine() { return session_->machine(); }
    pc::Cpu& cpu() { return machine().board.cpu; }
    pc::Memory& memory() { return machine().board.memory; }
    const std::filesystem::path& folder() const { return folder_; }

    void write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((folder_ / name).parent_path());
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    // A program of the test, started as c:\NAME.
    void program(const std::string& name, std::function<void(pc::Cpu&)> main) {
        machine().dos.registerProgram(pc::ProgramSpec{name, std::move(main)});
        write(name + ".exe", pc::Dos::programFileText(name));
    }

    // Runs the script (with the first process); returns the runner's status
    // and keeps its report in output.
    int run(const std::string& script) {
        const host::ParsedScript parsed = host::parseScript(script);
        EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
        std::ostringstream out;
        host::ScriptRunner runner(*session_, parsed.commands, out);
        const int status = runner.run();
        output = out.str();
        return status;
    }
    std::string output;

    // PSP segments of the programs whose data area bears kelva's signature.
    std::vector<uint16_t> residentCopies() {
        std::vector<uint16_t> copies;
        pc::Memory& m = memory();
        const uint16_t first = firstMemoryBlock();
        for (uint16_t header = first;;) {
            const auto& mcb = m.at<pc::Mcb>(pc::FarPtr(header, 0));
            const uint16_t owner = mcb.owner;
            if (owner == uint16_t(header + 1) && m.readWord(pc::FarPtr(owner, 0)) == 0x20CD) {
                std::string text;
                for (uint16_t i = 0; i + 1 < resident::SignatureBytes; ++i)
                    text += char(m.readByte(pc::FarPtr(owner, uint16_t(resident::SignatureOffset + i))));
                if (text == resident::ResidentSignature) copies.push_back(owner);
            }
            if (mcb.signature != 'M') break;
            header = uint16_t(header + mcb.sizeParagraphs + 1);
        }
        return copies;
    }
    resident::KelvaData& kelva(uint16_t psp) {
        return memory().at<resident::KelvaData>(pc::FarPtr(psp, resident::DataAreaOffset));
    }
    // The one resident copy.
    resident::KelvaData& kelva() {
        const std::vector<uint16_t> copies = residentCopies();
        if (copies.size() != 1) throw std::runtime_error(std::to_string(copies.size()) + " resident copies of kelva");
        return kelva(copies.front());
    }
    uint16_t firstMemoryBlock() {
        const pc::FarPtr lists = machine().dos.listOfListsAddress();
        return memory().readWord(pc::FarPtr(lists.segment, uint16_t(lists.offset - 2)));
    }
    // Row r of the text screen without its trailing blanks.
    std::string screenRow(int row) {
        std::string text = machine().bios.screenRow(row);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<host::Session> session_;
};

}  // namespace lexavo::testing
