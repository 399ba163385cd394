// A disk that fills up loses no file that was there: the copy of the
// command interpreter, its output redirection and the word processor's save
// write the new bytes beside the old file and replace it only when they are
// complete. The drive's free space is a limit the test sets.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/wp/wp.h"
#include "pc/bios/key_buffer.h"
#include "pc/dos/files.h"
#include "pc/machine.h"
#include "pc/shell/command.h"

namespace {

namespace fs = std::filesystem;

// Stores each key word once the machine waits with an empty buffer; powers
// the machine off when none is left.
// What the screen showed each time it typed goes to `seen`.
class KeyTypist : public pc::HostLink {
public:
    explicit KeyTypist(pc::Machine& pc) : pc_(pc) {}
    std::deque<uint16_t> keys;
    std::string seen;
    void waiting(pc::Board& board, pc::Clocks) override {
        pc::KeyBuffer buffer(board.memory);
        if (!buffer.empty()) return;
        for (const std::string& row : pc_.bios.screenText()) seen += row + "\n";
        if (keys.empty()) board.powerOff();
        buffer.store(keys.front());
        keys.pop_front();
    }

private:
    pc::Machine& pc_;
};

std::string readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeHost(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Case {
    const char* what;
    const char* program;    // C:\ file to run
    const char* tail;
    std::deque<uint16_t> keys;
    uint32_t freeBytes;
    bool fits;              // false: the disk fills up
    const char* message;    // on the screen afterwards
};

TEST(FullDisk, TheOldFileStaysUntilTheNewOneIsWhole) {
    const std::string old(3000, 'o');
    const std::string big(5000, 'b');
    constexpr uint16_t F2 = 0x3C00, Esc = 0x011B, LetterN = 0x316E, LetterX = 0x2D78;
    const Case cases[] = {
        {"copy over an existing file", "COMMAND.COM", " /C copy big.txt keep.txt", {}, 2000, false,
         "Insufficient disk space"},
        {"copy to a new name", "COMMAND.COM", " /C copy big.txt new.txt", {}, 2000, false, "Insufficient disk space"},
        {"redirected output over a file", "COMMAND.COM", " /C type big.txt > keep.txt", {}, 2000, false,
         "Insufficient disk space"},
        {"the word processor's save", "WP.EXE", " keep.txt", {LetterX, F2, Esc, LetterN}, 2000, false,
         "Not saved: disk full or gone"},
        {"copy over an existing file, room enough", "COMMAND.COM", " /C copy big.txt keep.txt", {}, 100000, true, ""},
        {"redirected output, room enough", "COMMAND.COM", " /C type big.txt > keep.txt", {}, 100000, true, ""},
        {"the word processor's save, room enough", "WP.EXE", " keep.txt", {LetterX, F2, Esc}, 100000, true, "Saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path drive = fs::temp_directory_path() / ("lexavo-full-disk-" + std::to_string(::getpid()));
        fs::remove_all(drive);
        fs::create_directories(drive);
        writeHost(drive / "COMMAND.COM", pc::Dos::programFileText("command"));
        writeHost(drive / "WP.EXE", pc::Dos::programFileText("wp"));
        writeHost(drive / "keep.txt", old);
        writeHost(drive / "big.txt", big);
        {
            pc::Machine pc(pc::MachineConfig{{}, pc::DriveFolders{{}, {}, drive}});
            pc::registerCommandInterpreter(pc.dos);
            pc.dos.registerProgram(pc::ProgramSpec{"wp", apps::wordProcessorMain});
            KeyTypist typist(pc);
            typist.keys = c.keys;
            pc.board.setHost(&typist);
            pc.boot();
            pc.dos.files().writeFaults().limitFreeSpace(2, c.freeBytes);
            pc.runUntilPowerOff([&] {
                pc.runProgram(std::string("C:\\") + c.program, c.tail);
                for (const std::string& row : pc.bios.screenText()) typist.seen += row + "\n";
            });
            if (*c.message) {
                EXPECT_NE(typist.seen.find(c.message), std::string::npos) << typist.seen;
            }
            const std::string kept = readHost(drive / "keep.txt");
            if (c.fits) {
                EXPECT_NE(kept, old) << "the file was replaced";
                EXPECT_EQ(kept.size(), std::string(c.program) == "WP.EXE" ? old.size() + 1 : big.size());
            } else {
                EXPECT_EQ(kept, old) << "the old file, byte for byte";
                EXPECT_FALSE(fs::exists(drive / "new.txt")) << "no part copy under the new name";
            }
            for (const auto& entry : fs::directory_iterator(drive))
                EXPECT_NE(entry.path().extension(), ".$$$") << "left behind: " << entry.path().filename();
        }
        fs::remove_all(drive);
    }
}

}  // namespace
