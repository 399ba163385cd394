// One run of the virtual PC as the front ends start it: the machine with its
// drives and DOS version, the programs registered, the system files on C:,
// and the first process (the command interpreter, or a program named on the
// command line).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "pc/machine.h"

namespace host {

class MouseRelay;

struct SessionOptions {
    pc::DriveFolders drives;
    pc::DosVersion dosVersion{};
    int codePage = 437;
    // "WP LETTER.TXT": run this instead of the command interpreter.
    std::string startCommand;
};

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();

    pc::Machine& machine() { return *machine_; }
    const SessionOptions& options() const { return options_; }
    // The code page the screen is drawn in and typed text is stored in: the
    // one given at start until chcp selects another.
    int codePage() const { return machine_->dos.displayCodePage(); }

    // Boots and runs the first process until it ends. A power-off from the
    // front end unwinds to here and returns false. A machine fault is
    // thrown on.
    bool runFirstProcess();
    // Where the first process failed to start, for the report.
    const std::string& startError() const { return startError_; }

    // Writes C:\hostName naming a registered program, unless a file of that
    // name is there already.
    void placeProgramFile(const std::string& hostName, const std::string& program);

    // Where the front end hands the outer terminal's mouse reports, for a
    // program of the PC that runs a terminal program (attach); none by default.
    MouseRelay* mouseRelay() const { return mouseRelay_; }
    void setMouseRelay(MouseRelay* relay) { mouseRelay_ = relay; }

    // The host file behind a DOS path ("C:\LETTER.TXT"), if it exists.
    std::optional<std::filesystem::path> hostFile(const std::string& dosPath) const;

private:
    void placeSystemFiles();

    SessionOptions options_;
    std::unique_ptr<pc::Machine> machine_;
    std::string startError_;
    MouseRelay* mouseRelay_ = nullptr;
};

// "3.30", "3.3" or "5" -> {3, 30}, {3, 30}, {5, 0}; nothing when it is not
// a version number.
std::optional<pc::DosVersion> parseDosVersion(const std::string& text);

}  // namespace host
