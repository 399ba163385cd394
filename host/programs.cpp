/*
 * Ties program names to their entry points, hands them to DOS, and later inspects the virtual PC's
 * memory for damage left by those programs. Registration is one lookup by name, which registering
 * everything reuses, and the files for C: are picked from what DOS already knows, so registration
 * has to come first. The soundness check walks the chain of memory blocks and joins its findings
 * to the machine's own in one exception.
 */
#include "host/programs.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "apps/wp/wp.h"
#include "installer/install.h"
#include "pc/shell/command.h"
#include "pc/dos/structures.h"
#include "pc/fault.h"
#include "pc/machine_check.h"
#include "resident/data_area.h"
#include "resident/kelva.h"
#include "resident/residency.h"

namespace host {

namespace {

struct ProgramEntry {
    const char* name;
    void (*main)(pc::Cpu&);
};

// The command interpreter has no row because registerProgram sends it to its own registration
// function; a row added here is picked up by both registration functions.
constexpr ProgramEntry Programs[] = {
    {"wp", apps::wordProcessorMain},
    {"kelva", lexavo::kelvaMain},
    {"install", lexavo::installMain},
};

}  // namespace

void registerProgram(pc::Dos& dos, std::string_view name) {
    if (name == "command") {
        pc::registerCommandInterpreter(dos);
        return;
    }
    for (const ProgramEntry& entry : Programs) {
        if (name == entry.name) {
            dos.registerProgram(pc::ProgramSpec{entry.name, entry.main});
            return;
        }
    }
    throw std::invalid_argument("no program of the virtual PC is called " + std::string(name));
}

void registerPrograms(pc::Dos& dos) {
    registerProgram(dos, "command");
    for (const ProgramEntry& entry : Programs) registerProgram(dos, entry.name);
}

std::vector<SystemFile> systemFiles(const pc::Dos& dos) {
    std::vector<SystemFile> files;
    for (const auto& [hostName, program] : {std::pair{"command.com", "command"}, std::pair{"wp.exe", "wp"}})
        if (dos.findProgram(program)) files.push_back({hostName, program});
    return files;
}

std::vector<std::string> programProblems(pc::Machine& machine) {
    std::vector<std::string> problems;
    pc::Memory& memory = machine.board.memory;
    const pc::FarPtr lists = machine.dos.listOfListsAddress();
    // DOS keeps the segment of the first memory control block in the word just before the list of
    // lists.
    uint16_t header = memory.readWord(pc::FarPtr(lists.segment, uint16_t(lists.offset - 2)));
    // The bound ends the walk even on a damaged chain that loops: a size of FFFFh paragraphs makes
    // a header lead back to itself.
    for (int blocks = 0; blocks < 0x10000; ++blocks) {
        const auto& block = memory.at<pc::Mcb>(pc::FarPtr(header, 0));
        const uint16_t owner = block.owner;
        // A block's memory starts one paragraph after its header, so a PSP block that owns itself
        // has owner header + 1, as with header 1000h and owner 1001h. Other blocks of the same
        // program fail this test, so no copy is reported twice.
        if (owner == uint16_t(header + 1) && memory.readWord(pc::FarPtr(owner, 0)) == lexavo::resident::PspSignature) {
            const auto* signature = memory.view(pc::FarPtr(owner, lexavo::resident::SignatureOffset),
                                                lexavo::resident::SignatureBytes).data();
            if (std::string_view(reinterpret_cast<const char*>(signature)) == lexavo::resident::ResidentSignature &&
                lexavo::resident::untouchedStackBytes(machine.board.cpu, owner) < 2) {
                char text[120];
                std::snprintf(text, sizeof text, "kelva at PSP %04Xh ran its stack down to the end of its 1200 bytes",
                              unsigned(owner));
                problems.emplace_back(text);
            }
        }
        if (block.signature != pc::Mcb::MiddleSignature) break;
        // The extra paragraph is the header itself: 1000h with 20h paragraphs leads to 1021h.
        header = uint16_t(header + block.sizeParagraphs + 1);
    }
    return problems;
}

void requireSoundSession(pc::Machine& machine) {
    std::vector<std::string> problems = pc::machineProblems(machine);
    for (std::string& problem : programProblems(machine)) problems.push_back(std::move(problem));
    if (problems.empty()) return;
    std::string text = "the machine at rest is not sound:";
    for (const std::string& problem : problems) text += "\n  " + problem;
    throw pc::MachineFault(text);
}

}  // namespace host
