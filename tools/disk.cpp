// The distribution disk: the folder the front ends mount as A:, holding
// what install copies into c:\kelva (see makedisk in tools.h).
#include "tools/tools.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "installer/hotkey_writer.h"
#include "pc/dos/dos.h"
#include "tools/codepage.h"
#include "tools/dictionary_image.h"
#include "tools/input_file.h"
#include "tools/options.h"

namespace lexavo::tools {

namespace fs = std::filesystem;

namespace {

// Goes through the binary writer, so CR LF and Ctrl-Z reach the disk as given.
void writeText(const fs::path& path, const std::string& text) {
    writeFileBytes(path, Bytes(text.begin(), text.end()));
}

// Turns a UTF-8 manual into a DOS text: each line in code page 437 and ended by CR LF, with Ctrl-Z
// closing the file.
std::string manualBytes(const fs::path& source) {
    std::ifstream in = openInputFile(source);
    const CodePage codePage(437);
    std::string result;
    std::string line;
    // getline removes the line feed, so a last line without one also gets its CR LF. The number
    // counts from 1 for the error message.
    for (size_t number = 1; std::getline(in, line); ++number) {
        std::optional<std::string> bytes = codePage.fromUtf8(line);
        if (!bytes)
            throw std::runtime_error(source.string() + ":" + std::to_string(number) + ": code page 437 has no " +
                                     codePage.firstUnstorable(line));
        result += *bytes + "\r\n";
    }
    return result + '\x1a';
}

}  // namespace

// Takes the disk folder, the dictionary folder and the manual's source, in that order; all three
// must be present in paths. An exception ends in a message and result 1, and files written before
// it stay in the folder.
int makeDiskCommand(const Options& options) {
    const std::vector<std::string>& args = options.paths;
    try {
        const fs::path disk = args[0];
        const fs::path dictionary = args[1];
        fs::create_directories(disk);
        writeText(disk / "kelva.exe", pc::Dos::programFileText("kelva"));
        writeText(disk / "install.exe", pc::Dos::programFileText("install"));
        Bytes hotkeys;
        for (uint16_t i = 0; i < installer::HotkeyCount; ++i) {
            const installer::HotkeyRecord record = installer::defaultHotkeyRecord(i);
            // The records go out exactly as they lie in memory, one after another, so changing
            // HotkeyRecord changes the file's layout.
            const auto* raw = reinterpret_cast<const uint8_t*>(&record);
            hotkeys.insert(hotkeys.end(), raw, raw + sizeof record);
        }
        writeFileBytes(disk / "poreng.kys", hotkeys);
        // All eight files must exist, or copy_file throws. Overwriting lets the disk be made again
        // in the same folder.
        for (const char* extension : {".ndx", ".sfx", ".rec", ".fdx", ".tdx", ".sbs", ".hlp", ".grm"}) {
            const fs::path name = fs::path("poreng").concat(extension);
            fs::copy_file(dictionary / name, disk / name, fs::copy_options::overwrite_existing);
        }
        writeText(disk / "manual.doc", manualBytes(args[2]));
        return 0;
    } catch (const std::exception& error) {
        std::cerr << options.command << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace lexavo::tools
