// lexavo: the virtual PC's front ends and the dictionary tools, one command
// line for all of them (tools/command_line.h). `lexavo --help` lists the
// commands; a line that starts with an option is a `run`.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/attach.h"
#include "host/front_ends.h"
#include "host/script_runner.h"
#include "host/session.h"
#include "host/stop_signal.h"
#include "host/user_drive.h"
#include "tools/command_line.h"
#include "tools/input_file.h"

namespace {

using lexavo::tools::UsageErrorStatus;

// One instance, made in main, is bound to the options of run, script and attach alike; the command
// that is chosen fills it. The words of --drive and --dos wait here unparsed until
// applyMachineLine moves them into the session, while --codepage and --start are written into the
// session directly.
struct MachineLine {
    host::SessionOptions session;
    std::vector<std::string> drives;  // "a=DIR"
    // Empty when --dos was not given; applyMachineLine then leaves the session's own default in
    // place.
    std::string dosVersion;
    bool tty = false;
    bool verbose = false;
    std::string script;
};

// The options `run` and `script` share: drives, DOS version, code page and
// the first program.
void addMachineOptions(CLI::App& command, MachineLine& line, const char* drives) {
    // A vector option would otherwise swallow the words that follow it. With one word for each
    // --drive, the FILE in `script --drive c=DIR FILE` stays a positional word, and TakeAll still
    // gathers the repeated options.
    command.add_option("--drive", line.drives,
                       "a host folder behind a drive, once for each: a=DIR, b=DIR or c=DIR (A: or B: without one has "
                       "no disk in it)")
        ->type_name("X=DIR")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(
            [drives](const std::string& value) -> std::string {
                // The length test refuses "a=", which names no folder, and applyMachineLine relies
                // on it when it reads drive[0] and cuts with substr(2). The cast to uint8_t
                // matters because std::tolower is undefined for a negative char.
                const bool letter = value.size() >= 3 && value[1] == '=' &&
                                    std::string_view(drives).find(char(std::tolower(uint8_t(value[0])))) !=
                                        std::string_view::npos;
                // CLI11 takes an empty string as accepted and any other as the error to show. The
                // lambda keeps only the pointer `drives` and runs after this function has
                // returned, so callers must pass text that lives on, such as a literal.
                return letter ? "" : "'" + value + "' names no drive; --drive takes " + drives;
            });
    command.add_option("--dos", line.dosVersion, "the version DOS reports: 2.11, 3.30 (or 3.3), 5 (default 5.0)")
        ->type_name("VERSION")
        ->check(
            [](const std::string& value) -> std::string {
                // Refusing an unparsable version here is what lets applyMachineLine dereference
                // the parsed value without a test of its own.
                return host::parseDosVersion(value) ? "" : "'" + value + "' is no DOS version (3.30, 5, ...)";
            });
    // The number goes straight into the session, so its value alone cannot tell a given code page
    // from the default; run and attach ask the option's count() for that.
    command
        .add_option("--codepage", line.session.codePage,
                    "the code page the machine starts in (default 437; 860 when run starts your own PC)")
        ->type_name("N")
        ->check(CLI::IsMember({437, 850, 860, 865, 866}));
    command.add_option("--start", line.session.startCommand,
                       "runs this program (from C:\\ unless a path is given) instead of the command interpreter")
        ->type_name("\"PROGRAM ARGS\"");
}

// Without a C: folder `run` starts the user's own PC (host/user_drive.h):
// the C: drive prepared on the first start, the distribution disk in A:
// unless another is named, code page 860 unless another is given.
std::string useUserDrive(MachineLine& line, bool codePageGiven) {
    const std::optional<std::filesystem::path> shared = host::findSharedFiles();
    if (!shared)
        return "cannot find the distribution disk and the languages (set LEXAVO_DATA_DIR to the folder holding "
               "disk/ and languages/, or give --drive c=DIR)";
    const std::filesystem::path drive = host::defaultUserDrive();
    // The session gets its C: folder only after the preparation succeeded, so a failed start
    // leaves drives.c empty.
    if (!host::prepareUserDrive(*shared, drive, std::cerr)) return "drive C: is not ready";
    line.session.drives.c = drive;
    // A folder given with --drive a=DIR wins over the distribution disk.
    if (line.session.drives.a.empty()) line.session.drives.a = *shared / "disk";
    // An explicit `--codepage 437` looks just like the default in the session, so the flag
    // decides: 437 stays when the user typed it and becomes 860 when not.
    if (!codePageGiven) line.session.codePage = 860;
    return {};
}

// Fills the session from the parsed words; an error message when a drive's
// folder cannot serve.
std::string applyMachineLine(MachineLine& line) {
    // The words are applied in the order given, so of two folders for the same drive the later one
    // stays.
    for (const std::string& drive : line.drives) {
        // Cutting two characters drops the letter and the equals sign: "a=disk" typed in /home/u
        // becomes /home/u/disk. Making it absolute now ties it to the folder the command was
        // started in.
        const std::filesystem::path folder = std::filesystem::absolute(drive.substr(2));
        switch (std::tolower(uint8_t(drive[0]))) {
        case 'a': line.session.drives.a = folder; break;
        case 'b': line.session.drives.b = folder; break;
        default: line.session.drives.c = folder; break;
        }
    }
    // The check on --dos has already refused words that do not parse, so the optional holds a
    // value here.
    if (!line.dosVersion.empty()) line.session.dosVersion = *host::parseDosVersion(line.dosVersion);
    // A: or B: without a folder is a drive with no disk in it; C: is the
    // fixed disk the machine starts from.
    const std::filesystem::path& c = line.session.drives.c;
    // A missing C: folder is no error at this point: run goes on to useUserDrive and script makes
    // a scratch folder. Only a folder that was named must exist.
    if (!c.empty() && !std::filesystem::is_directory(c))
        return "the folder for C: (" + c.string() + ") " +
               (std::filesystem::exists(c) ? "is not a folder" : "does not exist");
    // An empty string means success; the callers print anything else and return UsageErrorStatus.
    return {};
}

// The script is read and parsed in full before a scratch folder or a session is made, so a script
// with errors leaves nothing behind and boots no machine.
int runScript(MachineLine& line) {
    if (const std::string reason = lexavo::tools::unreadableReason(line.script); !reason.empty()) {
        std::cerr << "lexavo script: cannot read " << line.script << ": " << reason << "\n";
        return UsageErrorStatus;
    }
    std::string why;
    const std::optional<std::string> source = host::readScriptFile(line.script, why);
    if (!source) {
        std::cerr << "lexavo script: " << line.script << " " << why << "\n";
        return UsageErrorStatus;
    }
    host::ParsedScript script = host::parseScript(*source);
    if (!script.errors.empty()) {
        // Every parse error is printed, not just the first, so that one run shows all that must be
        // mended.
        for (const std::string& error : script.errors) std::cerr << line.script << ": " << error << "\n";
        return UsageErrorStatus;
    }
    // Without a C: folder the script gets a scratch one, gone afterwards.
    std::filesystem::path scratch;
    if (line.session.drives.c.empty()) {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/lexavo-c-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("lexavo script: cannot make a scratch folder for C:");
            return 1;
        }
        // `scratch` is set only for a folder made here. The removal at the end tests it, and so a
        // folder the user named for C: is never deleted.
        scratch = line.session.drives.c = pattern;
    }
    // Declared outside the block because the block's end destroys the runner and then the session;
    // only after that is the scratch folder removed from under the machine's C: drive.
    int status;
    {
        host::Session session(line.session);
        // The commands are moved out, so script.commands must not be read after this.
        host::ScriptRunner runner(session, std::move(script.commands), std::cout);
        status = runner.run();
    }
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return status;
}

}  // namespace

// Each command is declared on the app and paired in `actions` with the lambda that carries it out.
// The lambdas hold references to locals of main, so those locals have to outlive the call of
// runCommandLine at the end.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);

    CLI::App app;
    lexavo::tools::describeProgram(app);
    lexavo::tools::CommandActions actions;
    MachineLine line;

    CLI::App* run = app.add_subcommand("run", "boots the virtual PC in a window, or in the terminal with --tty or "
                                              "when there is no display (the default command)");
    addMachineOptions(*run, line, "a, b or c");
    run->add_flag("--tty", line.tty, "in the terminal, not a window");
    run->add_flag("--verbose", line.verbose, "says on standard error what the window could not have (sound)");
    actions.push_back({run, [&] {
                           // The order matters: applyMachineLine fills drives.c from --drive, and
                           // only a C: that is still empty afterwards leads to the user's own PC.
                           std::string error = applyMachineLine(line);
                           if (error.empty() && line.session.drives.c.empty())
                               error = useUserDrive(line, run->get_option("--codepage")->count() > 0);
                           if (!error.empty()) {
                               std::cerr << "lexavo run: " << error << "\n";
                               return UsageErrorStatus;
                           }
                           const int status = host::runInteractive(
                               line.session, line.tty ? host::Display::Terminal : host::Display::Automatic,
                               line.verbose ? host::Verbosity::Verbose : host::Verbosity::Quiet);
                           // The PC is off and the screen put back: a signal ends the process now.
                           host::endByStopSignal();
                           return status;
                       }});

    CLI::App* script = app.add_subcommand("script", "runs a script headless, in virtual time: status 0 when every "
                                                    "expectation held, 1 when one failed, 2 for a script that does "
                                                    "not parse, 3 for a machine fault");
    addMachineOptions(*script, line, "a, b or c");
    script->add_option("FILE", line.script, "the script")->required();
    actions.push_back({script, [&] {
                           if (const std::string error = applyMachineLine(line); !error.empty()) {
                               std::cerr << "lexavo script: " << error << "\n";
                               return UsageErrorStatus;
                           }
                           return runScript(line);
                       }});

    host::AttachOptions attachLine;
    std::string attachScript;
    CLI::App* attach = app.add_subcommand(
        "attach", "boots the virtual PC with kelva resident and a real terminal program as its foreground program: "
                  "lexavo attach [options] -- PROGRAM ARGS...; the status is the program's (127 when it cannot start)");
    addMachineOptions(*attach, line, "a, b or c");
    // This changes only the help text; the option keeps the list of accepted code pages that
    // addMachineOptions gave it.
    attach->get_option("--codepage")
        ->description("the code page the machine starts in (default: that of the dictionary kelva loads, 860 for "
                      "poreng; 437 without kelva)");
    attach->add_flag("--tty", line.tty, "in the terminal, not a window");
    attach->add_option("--script", attachScript,
                       "runs this script instead of a front end, in wall-clock time (the program answers in real time)")
        ->type_name("FILE");
    // Everything after the first -- is the program's, options too (as with
    // env or sudo): those words are taken from the line before CLI11 reads it.
    attach->add_option("PROGRAM", attachLine.program, "the program and its arguments, after --");
    actions.push_back({attach, [&] {
                           if (const std::string error = applyMachineLine(line); !error.empty()) {
                               std::cerr << "lexavo attach: " << error << "\n";
                               return UsageErrorStatus;
                           }
                           // The session is copied only after applyMachineLine has filled in the
                           // drives and the DOS version; an earlier copy would lack both.
                           attachLine.session = line.session;
                           attachLine.display = line.tty ? host::Display::Terminal : host::Display::Automatic;
                           attachLine.script = attachScript;
                           // The session's code page holds a number either way, so whether the
                           // user chose it is passed on separately.
                           attachLine.codePageGiven = attach->get_option("--codepage")->count() > 0;
                           // attachLine is moved from here, so this action can serve only one
                           // call.
                           return host::runAttach(std::move(attachLine), std::cout, std::cerr);
                       }});

    lexavo::tools::addToolCommands(app, actions);

    std::string topic;
    CLI::App* help = app.add_subcommand("help", "describes lexavo, or one of its commands");
    help->add_option("COMMAND", topic, "the command to describe");
    // The lambda refers to the same vector it is stored in, so when it runs it hands on the
    // complete list of commands.
    actions.push_back({help, [&] {
                           if (topic.empty()) {
                               // app.help() would describe the chosen command, help itself.
                               std::cout << app.get_formatter()->make_help(&app, "", CLI::AppFormatMode::Normal);
                               return 0;
                           }
                           // `lexavo help run` is carried out as `lexavo run --help`, so both give
                           // the same text.
                           const std::vector<std::string> helpLine = {topic, "--help"};
                           return lexavo::tools::runCommandLine(app, actions, helpLine);
                       }});

    // The default command is run: `lexavo --tty` is `lexavo run --tty`.
    const bool asksProgram = !args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" ||
                                               args[0] == "--help-all");
    // An empty line becomes `run` and `--tty` becomes `run --tty`, while `--help` and `--version`
    // stay with the program itself. From here on args holds at least one word, which the look at
    // args[0] below needs.
    if (args.empty() || (args[0].starts_with("-") && !asksProgram)) args.insert(args.begin(), "run");
    if (args[0] == "attach")
        if (const auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
            // The copy comes before the erase, which would destroy the words and the iterator.
            // `attach --tty -- PROG -x f` leaves `attach --tty` for CLI11 and gives PROG, -x and f
            // to the program. Only the first -- is the divider; a later one belongs to the
            // program.
            attachLine.program.assign(dashes + 1, args.end());
            args.erase(dashes, args.end());
        }
    // Exactly one command must be chosen, which the `run` put in above guarantees for a line that
    // is empty or starts with a machine option.
    app.require_subcommand(1);
    return lexavo::tools::runCommandLine(app, actions, args);
}
