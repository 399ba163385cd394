// mem: the memory blocks of conventional memory and their owners, from
// DOS's own chain (the first MCB is the word before the List of Lists).
#include <algorithm>
#include <cstdio>
#include <string>

#include "pc/dos/structures.h"
#include "pc/shell/builtins.h"
#include "pc/shell/environment.h"
#include "pc/shell/interpreter.h"
#include "pc/shell/parse.h"

namespace pc::shell {

namespace {

// More blocks than 640 KiB can hold means the chain loops.
constexpr int MostBlocks = 0xA000;

// DOS 4 names a program's blocks; before it, the program's path behind its
// environment strings tells, while the environment is still its own.
std::string nameFromEnvironment(const Memory& m, uint16_t owner) {
    // The owner is a PSP segment, and the PSP records where the program's environment lies; zero
    // means it has none, so there is nothing to search.
    const uint16_t environment = m.at<Psp>(FarPtr(owner, 0)).environmentSegment;
    if (environment == 0) return "";
    const Mcb& mcb = m.at<Mcb>(FarPtr(uint16_t(environment - 1), 0));
    // The word in the PSP stays after the environment is freed and its memory given to someone
    // else. Only a block still owned by this program can be trusted to hold its path.
    if (mcb.owner != owner) return "";
    const size_t bytes = std::min<size_t>(size_t(mcb.sizeParagraphs) * 16, 0x8000);
    const std::optional<std::string> path = environmentProgramPath(m.view(FarPtr(environment, 0), bytes));
    if (!path) return "";
    std::string name = path->substr(fileNameStart(*path));
    // Without a dot, find gives npos and substr keeps the whole name. C:\TOOLS\EDIT.COM comes out
    // as EDIT, the form an MCB's name has.
    name = name.substr(0, name.find('.'));
    return upperCase(name.substr(0, 8));
}

// The free and system owners are tested first because they are markers, not PSP segments. For the
// others the owner's own MCB lies one paragraph below its PSP, and that one carries the name,
// whichever of its blocks is being listed.
std::string ownerName(const Memory& m, uint16_t owner) {
    if (owner == Mcb::FreeOwner) return "";
    if (owner == Mcb::SystemOwner) return "DOS";
    const Mcb& mcb = m.at<Mcb>(FarPtr(uint16_t(owner - 1), 0));
    std::string name;
    for (uint8_t c : mcb.name) {
        if (c == 0) break;
        name.push_back(c >= ' ' && c < 0x7F ? char(c) : '?');
    }
    if (name.empty()) name = nameFromEnvironment(m, owner);
    return name.empty() ? "(unnamed)" : name;
}

// A block that starts at its owner's segment holds the PSP, hence the program itself. The free and
// system markers must be ruled out before the owner's PSP is read for its environment segment.
std::string blockType(const Memory& m, uint16_t segment, uint16_t owner) {
    if (owner == Mcb::FreeOwner) return "free";
    if (owner == Mcb::SystemOwner) return "system";
    if (owner == segment) return "program";
    if (m.at<Psp>(FarPtr(owner, 0)).environmentSegment == segment) return "environment";
    return "data";
}

}  // namespace

void memCommand(Interpreter& shell, std::string_view) {
    DosCalls& dos = shell.dos();
    const Memory& m = dos.memory();
    const FarPtr lists = dos.listOfLists();
    uint16_t mcbSegment = m.readWord(FarPtr(lists.segment, uint16_t(lists.offset - 2)));

    dos.print("\nSegment     Size  Owner     Type\n-------  -------  --------  -----------\n");
    uint32_t totalBytes = 0;
    for (int count = 0;; ++count) {
        const Mcb& mcb = m.at<Mcb>(FarPtr(mcbSegment, 0));
        // The signature is checked before the size is used, since a damaged header would send the
        // walk to a random segment. The rows already printed stay on the screen.
        if ((mcb.signature != Mcb::MiddleSignature && mcb.signature != Mcb::LastSignature) || count > MostBlocks) {
            shell.fail("Memory allocation error");
            return;
        }
        const uint16_t segment = uint16_t(mcbSegment + 1);
        const uint32_t bytes = uint32_t(mcb.sizeParagraphs) * 16;
        char line[80];
        std::snprintf(line, sizeof line, " %04Xh  %7lu  %-8s  %s\n", segment, static_cast<unsigned long>(bytes),
                      ownerName(m, mcb.owner).c_str(), blockType(m, segment, mcb.owner).c_str());
        dos.print(line);
        // The listed size leaves out the header, but the total counts its 16 bytes too: a block of
        // 10h paragraphs shows 256 and adds 272.
        totalBytes += bytes + 16;
        if (mcb.signature == Mcb::LastSignature) break;
        // The next header follows the block directly: an MCB at 1000h with 20h paragraphs has its
        // memory at 1001h and its successor at 1021h.
        mcbSegment = uint16_t(segment + mcb.sizeParagraphs);
    }
    const uint32_t largest = uint32_t(dos.largestFreeParagraphs()) * 16;
    // Right-aligns both numbers in ten columns; 655,360 gets three spaces. The min keeps the
    // unsigned subtraction from wrapping when a number is wider than that.
    dos.print("\n" + std::string(10 - std::min<size_t>(10, groupedNumber(totalBytes).size()), ' ') +
              groupedNumber(totalBytes) + " bytes in memory blocks\n" +
              std::string(10 - std::min<size_t>(10, groupedNumber(largest).size()), ' ') + groupedNumber(largest) +
              " largest executable program size\n");
}

}  // namespace pc::shell
