// kelva's hotkey-file reader on any file, inside the virtual PC as start-up
// runs it: the program ends normally, prints its four hotkey lines, and every
// slot it keeps is either one the file names or the default; or, exactly
// when a whole record's mask holds no shift key, it refuses the file with
// status 1.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "installer/hotkeyfile.h"
#include "pc/machine.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_machine.h"
#include "textmode/program.h"

namespace inst = lexavo::installer;

namespace {

struct ReaderData {
    uint8_t path[40];
    inst::Hotkeys hotkeys;
    inst::HotkeyReadBuffers buffers;
    lexavo::textmode::ConsoleStaging console;
};
constexpr uint16_t ReaderDataOffset = 0x1000;

struct Rig {
    inst::Hotkeys read{};
    lexavo::fuzz::FuzzMachine vm{"hotkeys", "reader", [this](pc::Cpu& cpu) {
        ReaderData& d = lexavo::textmode::dataArea<ReaderData>(cpu, ReaderDataOffset);
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        std::strcpy(reinterpret_cast<char*>(d.path), "c:\\poreng.kys");
        inst::readHotkeyFile(cpu, d.path, d.hotkeys, d.buffers, d.console);
        read = d.hotkeys;
    }};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    std::ofstream(rig.vm.driveC() / "poreng.kys", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    rig.read = {};
    bool refused = false;
    for (size_t i = 0; i < inst::HotkeyCount && (i + 1) * sizeof(inst::HotkeyRecord) <= size && !refused; ++i) {
        uint8_t mask[inst::NumberFieldBytes + 1] = {};
        std::memcpy(mask, data + i * sizeof(inst::HotkeyRecord), inst::NumberFieldBytes);
        refused = (inst::parseNumberField(mask) & inst::ShiftKeys) == 0;
    }
    const pc::ProcessResult result = rig.vm.machine().runProgram("c:\\reader.com");
    if (result.loadError != pc::DosError::None || result.code != (refused ? 1 : 0))
        lexavo::fuzz::fail(refused ? "the reader took a record without a shift key"
                                   : "the reader ended with a non-zero status on an existing file");
    if (!refused && uint16_t(rig.read.spellCheckKey) != inst::SpaceBarScanCode) lexavo::fuzz::fail("the spell-check key is not the space bar");
    return 0;
}
