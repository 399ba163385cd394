// The help viewer's page reader on any help file, inside the virtual PC as
// kelva shows it: every page from the first to a page the input names is
// read through DOS a character at a time and drawn. Nothing outside the
// window is written, and every field slot it fills lies inside the window.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pc/machine.h"
#include "popups/help_viewer.h"
#include "popups/window.h"
#include "resident/data_area.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_machine.h"
#include "textmode/dos.h"

namespace {

namespace pop = lexavo::popups;
namespace res = lexavo::resident;

constexpr uint16_t Filler = 0x17FE;   // a cell no window draws
constexpr int WindowRows = 14, WindowColumns = 40;

struct Rig {
    uint16_t lastPageToShow = 1;
    const char* finding = nullptr;
    lexavo::fuzz::FuzzMachine vm{"help", "viewer", [this](pc::Cpu& cpu) { view(cpu); }};

    void view(pc::Cpu& cpu) {
        res::KelvaData& d = res::dataArea(cpu);
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        pop::setPopupColours(cpu, d.geometry);
        pc::Memory& memory = vm.machine().board.memory;
        for (uint16_t cell = 0; cell < 80 * 25; ++cell) memory.writeWord(pc::FarPtr(0xB800, uint16_t(cell * 2)), Filler);
        static constexpr char Path[] = "c:\\poreng.hlp";
        uint8_t* path = lexavo::dictionary::pathOf(d.paths, lexavo::dictionary::DictionaryFile::Help);
        std::memcpy(path, Path, sizeof Path);
        d.help.file = uint16_t(lexavo::textmode::openFile(cpu, path, lexavo::textmode::OpenMode::ReadOnly));
        for (uint16_t page = 1; page <= lastPageToShow; ++page) {
            uint16_t last = 0;
            pop::showHelpPage(cpu, d.help, d.geometry, page, last);
            for (const pop::HelpField& field : d.help.fields) {
                if (field.target == 0) continue;
                if (field.row < 1 || field.row > pop::HelpPageLines) finding = "a field on a row outside the page";
                if (field.firstColumn < 1 || field.firstColumn > field.lastColumn || field.lastColumn > 39)
                    finding = "a field's columns outside the line";
            }
            for (int row = 0; row < 25; ++row)
                for (int column = 0; column < 80; ++column) {
                    if (row < WindowRows && column < WindowColumns) continue;
                    if (memory.readWord(pc::FarPtr(0xB800, uint16_t(row * 160 + column * 2))) != Filler)
                        finding = "a write outside the window";
                }
        }
        lexavo::textmode::closeFile(cpu, int16_t(uint16_t(d.help.file)));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    if (size == 0) return 0;
    // The first byte: how many pages to show (1 to 80, past a 67-page file).
    rig.lastPageToShow = uint16_t(data[0] % 80 + 1);
    std::ofstream(rig.vm.driveC() / "poreng.hlp", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    rig.finding = nullptr;
    const pc::ProcessResult result = rig.vm.machine().runProgram("c:\\viewer.com");
    if (result.loadError != pc::DosError::None) lexavo::fuzz::fail("the viewer program did not start");
    if (rig.finding) lexavo::fuzz::fail(rig.finding);
    return 0;
}
