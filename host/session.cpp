/*
 * Sets up one virtual PC and starts its first process. The constructor builds the machine,
 * registers the programs and writes the missing system files to C:, so runFirstProcess() finds
 * them when it boots. hostFile() turns DOS paths into host files, for the start command and for
 * callers outside. parseDosVersion() stands apart and reads a version number from text.
 */
#include "host/session.h"

#include <algorithm>
#include <fstream>

#include "apps/wp/wp.h"
#include "host/programs.h"
#include "pc/dos/drive_tree.h"
#include "pc/dos/names.h"

namespace host {

namespace {

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(uint8_t(c)));
    return text;
}

}  // namespace

// The machine is built from options_, not from the moved-from parameter, so options_ must stay
// declared before machine_.
Session::Session(SessionOptions options)
    : options_(std::move(options)),
      machine_(std::make_unique<pc::Machine>(pc::MachineConfig{options_.dosVersion, options_.drives, uint16_t(options_.codePage)})) {
    registerPrograms(machine_->dos);
    placeSystemFiles();
}

Session::~Session() = default;

// A PC's C: has its command interpreter and the system's programs on it. The
// files only name the registered programs, so writing them when they are
// missing is harmless, and a user may still delete or replace them.
void Session::placeSystemFiles() {
    if (options_.drives.c.empty()) return;
    for (const SystemFile& file : systemFiles(machine_->dos)) placeProgramFile(file.hostName, file.program);
}

void Session::placeProgramFile(const std::string& hostName, const std::string& program) {
    if (options_.drives.c.empty() || hostFile(std::string("C:\\") + hostName)) return;
    std::ofstream out(options_.drives.c / hostName, std::ios::binary);
    out << pc::Dos::programFileText(program);
}

bool Session::runFirstProcess() {
    pc::Machine& pc = *machine_;
    return pc.runUntilPowerOff([&] {
        pc.boot();
        std::string path, tail;
        if (!options_.startCommand.empty()) {
            const std::string& command = options_.startCommand;
            const size_t space = command.find(' ');
            path = command.substr(0, space);
            // The tail keeps its leading blank: "WP LETTER.TXT" gives "WP" and " LETTER.TXT".
            tail = space == std::string::npos ? "" : command.substr(space);
            // A bare name is taken from the root of C:, so WP becomes C:\WP.
            if (path.find(':') == std::string::npos && path.find('\\') == std::string::npos) path = "C:\\" + path;
            // As the command interpreter looks: .COM before .EXE.
            if (path.find('.', path.find_last_of('\\')) == std::string::npos)
                path += hostFile(path + ".COM") ? ".COM" : ".EXE";
        } else {
            path = "C:\\COMMAND.COM";
        }
        const pc::ProcessResult result = pc.dos.startRootProcess(upper(path), tail);
        // A failed load throws nothing here; callers have to look at startError().
        if (result.loadError != pc::DosError::None)
            startError_ = "cannot start " + path + " (DOS error " + std::to_string(int(result.loadError)) + ")";
    });
}

// A path without a drive letter is looked up on C:, from its root.
std::optional<std::filesystem::path> Session::hostFile(const std::string& dosPath) const {
    std::string_view text = dosPath;
    std::filesystem::path folder;
    if (text.size() >= 2 && text[1] == ':') {
        const char drive = char(std::toupper(uint8_t(text[0])));
        folder = drive == 'A' ? options_.drives.a : drive == 'B' ? options_.drives.b : drive == 'C' ? options_.drives.c : "";
        text.remove_prefix(2);
    } else {
        folder = options_.drives.c;
    }
    const pc::DriveTree tree(folder);
    if (!tree.hasFolder()) return std::nullopt;
    std::vector<std::string> components;
    while (!text.empty()) {
        const size_t slash = text.find_first_of("\\/");
        const std::string_view part = text.substr(0, slash);
        if (!part.empty()) components.emplace_back(part);
        // Must come before the removal below: npos + 1 wraps to 0, which would remove nothing and
        // loop forever.
        if (slash == std::string_view::npos) break;
        text.remove_prefix(slash + 1);
    }
    if (components.empty()) return std::nullopt;
    const std::string last = components.back();
    components.pop_back();
    const auto directory = tree.directory(components);
    const auto name = pc::parseName(last, pc::Wildcards::Refused);
    if (!directory || !name) return std::nullopt;
    const auto entry = tree.find(*directory, *name);
    // A folder is no file, so it gives nothing.
    if (!entry || entry->directory) return std::nullopt;
    return entry->hostPath;
}

std::optional<pc::DosVersion> parseDosVersion(const std::string& text) {
    const size_t dot = text.find('.');
    const std::string majorDigits = text.substr(0, dot);
    const std::string minorDigits = dot == std::string::npos ? "" : text.substr(dot + 1);
    // True for an empty string as well, hence the separate length tests below.
    auto digitsOnly = [](const std::string& digits) {
        return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Refuses "10", "3.305" and "5."; at most two digits reach std::stoi, so it cannot overflow.
    if (majorDigits.size() != 1 || !digitsOnly(majorDigits) || minorDigits.size() > 2 || !digitsOnly(minorDigits) ||
        (dot != std::string::npos && minorDigits.empty()))
        return std::nullopt;
    const int major = majorDigits[0] - '0';
    if (major < 2) return std::nullopt;
    // Digits after the point, as DOS writes its version: 3.3 is 3.30.
    int minor = minorDigits.empty() ? 0 : std::stoi(minorDigits);
    // "3.3" becomes 30, while "3.03" stays 3.
    if (minorDigits.size() == 1) minor *= 10;
    return pc::DosVersion{uint8_t(major), uint8_t(minor)};
}

}  // namespace host
