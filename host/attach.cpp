/*
 * Runs a real terminal program as the foreground program of the virtual PC. runAttach checks the
 * program, the C: folder and the script before it builds the session, so a usage error ends early
 * with a message and no PC. It then registers the bridge as a DOS program, and the adapters
 * defined first give that bridge its characters, its clock and its mouse. The session runs under a
 * front end or a script, and the bridge leaves its result in an outcome that is read after the run
 * to choose the exit status.
 */
#include "host/attach.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>

#include "apps/bridge/bridge.h"
#include "host/mouse_relay.h"
#include "host/screen_charset.h"
#include "host/script_runner.h"
#include "pc/fault.h"
#include "tools/codepage.h"

namespace host {

namespace {

constexpr const char* BridgeProgram = "bridge";
constexpr const char* BridgeFile = "BRIDGE.EXE";
constexpr const char* KelvaStart = "c:\\kelva\\kelva c:\\kelva";
// The language pair kelva opens at its start, from C:\KELVA.
constexpr const char* KelvaDictionaryStem = "poreng";

// Translates between bytes and characters for whichever code page the bridge names in the call, so
// a change of page during the run needs no reset here.
class HostCharacters : public apps::BridgeCharacters {
public:
    char32_t character(int codePage, uint8_t byte) const override { return charset(codePage).character(byte); }
    std::optional<uint8_t> byteFor(int codePage, char32_t c) const override { return charset(codePage).byteFor(c); }

private:
    const ScreenCharset& charset(int codePage) const {
        auto it = pages_.find(codePage);
        // A page's table is built on its first use and kept as long as this object, so later
        // lookups cost one map search.
        if (it == pages_.end()) it = pages_.emplace(codePage, std::make_unique<ScreenCharset>(codePage)).first;
        return *it->second;
    }
    // Mutable because the const lookups above fill it.
    mutable std::map<int, std::unique_ptr<ScreenCharset>> pages_;
};

// The bridge's real time: the host's monotonic clock, and poll(2) for the
// program's terminal.
class HostBridgeClock : public apps::BridgeClock {
public:
    Milliseconds now() override {
        return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }
    bool waitFor(int fd, short events, Milliseconds timeout) override {
        // A negative fd means there is nothing to watch: poll then gets zero descriptors and just
        // sleeps for the timeout, and the result is false. With a descriptor, true can also mean a
        // hang-up or an error, which poll reports unasked. A poll cut short by a signal returns -1
        // and so counts as false.
        pollfd ready{fd, events, 0};
        return ::poll(&ready, fd < 0 ? 0 : 1, int(timeout.count())) > 0;
    }
};

// The front end's mouse reports for the bridge. A report that waited
// longer than a look of the bridge takes was made while the PC ran
// something else (kelva's window): the program does not get it.
class RelayedMouse : public apps::BridgeMouse {
public:
    // Compared with the same steady clock that stamps the reports, so setting the system time does
    // not disturb it.
    static constexpr std::chrono::milliseconds Freshness{250};

    void tracking(int mode) override {
        // Modes of 3 and above ask for all motion, 2 for drags, 1 for clicks; 0 and negative
        // values turn the reports off.
        relay_.want(mode >= 3 ? MouseRelay::Tracking::Motion : mode == 2 ? MouseRelay::Tracking::Drags
                    : mode == 1 ? MouseRelay::Tracking::Clicks : MouseRelay::Tracking::Off);
    }
    bool next(apps::BridgeMouseEvent& event) override {
        MouseReport report;
        // Stale reports are consumed, not left queued, so one call can discard several before it
        // finds a fresh one: with ages of 400, 300 and 20 ms it drops two and delivers the third.
        // False means the relay has run empty.
        while (relay_.take(report)) {
            if (std::chrono::steady_clock::now() - report.at > Freshness) continue;
            event = {report.button, report.pressed, report.row, report.column, report.modifiers};
            return true;
        }
        return false;
    }
    MouseRelay& relay() { return relay_; }

private:
    MouseRelay relay_;
};

// Whether argv[0] names something execvp could run, as a shell looks it up.
bool findsProgram(const std::string& name) {
    if (name.empty()) return false;
    // A name with a slash is a path already and PATH is not searched.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = folders.find(':');
        // When no colon is left, substr takes the whole rest, so the last folder is tried before
        // the loop gives up. An empty entry means the current folder: PATH "/bin:" tries
        // /bin/NAME, then ./NAME.
        const std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return true;
        if (colon == std::string_view::npos) return false;
        folders.remove_prefix(colon + 1);
    }
}

}  // namespace

// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME the
// result is /home/u/.local/share/lexavo/c. Nothing is created here.
std::filesystem::path defaultUserDrive() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path base =
        data && *data ? std::filesystem::path(data) : std::filesystem::path(home && *home ? home : "/") / ".local/share";
    return base / "lexavo" / "c";
}

int runAttach(AttachOptions options, std::ostream& out, std::ostream& err) {
    if (options.program.empty()) {
        err << "lexavo attach: name the program to run after --\n";
        return 2;
    }
    if (!findsProgram(options.program[0])) {
        err << "lexavo attach: cannot start " << options.program[0] << ": no such program\n";
        return 127;
    }
    // A reference, so the drive filled in here and the start command set further down both reach
    // the Session built from it.
    SessionOptions& sessionOptions = options.session;
    if (sessionOptions.drives.c.empty()) sessionOptions.drives.c = defaultUserDrive();
    if (!std::filesystem::is_directory(sessionOptions.drives.c)) {
        err << "lexavo attach: the C: folder " << sessionOptions.drives.c.string()
            << " does not exist (scripts/run.sh prepares it on its first start, or give --drive c=DIR)\n";
        return 2;
    }
    host::ParsedScript script;
    if (!options.script.empty()) {
        std::ifstream file(options.script, std::ios::binary);
        // Opening a directory as a stream can succeed on Linux, hence the separate test.
        if (!file || std::filesystem::is_directory(options.script)) {
            err << "lexavo attach: cannot read " << options.script.string() << "\n";
            return 2;
        }
        std::string why;
        const std::optional<std::string> source = readScriptFile(options.script.string(), why);
        if (!source) {
            err << "lexavo attach: " << options.script.string() << " " << why << "\n";
            return 2;
        }
        script = parseScript(*source);
        if (!script.errors.empty()) {
            // Every parse error is printed before giving up, so a script can be corrected in one
            // pass.
            for (const std::string& error : script.errors) err << options.script.string() << ": " << error << "\n";
            return 2;
        }
    }

    sessionOptions.startCommand = BridgeFile;
    Session session(sessionOptions);
    apps::BridgeCommand command{options.program, {}};
    if (session.hostFile("C:\\KELVA\\KELVA.EXE")) {
        command.firstCommand = KelvaStart;
        // A code page the user gave stays as it is. The page is changed before the run starts, and
        // not at all when kelva is absent.
        if (!options.codePageGiven)
            session.machine().dos.setSystemCodePage(uint16_t(lexavo::tools::codePageOfStem(KelvaDictionaryStem)));
    } else err << "lexavo attach: C:\\KELVA\\KELVA.EXE is missing, so the program runs without kelva\n";
    HostCharacters characters;
    HostBridgeClock clock;
    apps::BridgeOutcome outcome;
    RelayedMouse mouse;
    session.setMouseRelay(&mouse.relay());
    // The lambda holds command, characters, outcome, clock and mouse by reference, so they must
    // stay alive until the run below has ended.
    session.machine().dos.registerProgram(pc::ProgramSpec{BridgeProgram, [&](pc::Cpu& cpu) {
        apps::runBridge(cpu, command, characters, outcome, clock, &mouse);
    }});
    // The name given here must be the one registered above: it ties BRIDGE.EXE, the start command,
    // to the lambda.
    session.placeProgramFile(BridgeFile, BridgeProgram);

    int status = 0;
    if (options.script.empty()) {
        status = runInteractive(session, options.display, Verbosity::Quiet);
    } else {
        // The display option plays no part with a script. The commands are moved out, so
        // script.commands must not be used after this.
        ScriptRunner runner(session, std::move(script.commands), out, ScriptRunner::Pacing::WallClock);
        status = runner.run();
    }
    if (!outcome.error.empty()) err << "lexavo attach: " << outcome.error << "\n";
    // A script's failed expectation decides; otherwise the program's status
    // (127 when the bridge could not start it), or the front end's when the
    // PC was switched off while the program still ran or the front end
    // refused before the bridge ran at all (2 without a terminal).
    if (!options.script.empty() && status != 0) return status;
    // A script that passed gives way to the program: status 0 with a program that ended with 5
    // returns 5.
    if (outcome.finished || (!outcome.started && !outcome.error.empty())) return outcome.exitStatus;
    return status;
}

}  // namespace host
