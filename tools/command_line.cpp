/*
 * Describes the dictionary tools to CLI11 and runs the one the user names. Registering a command
 * creates its Options, ties the parser's options and words to that object, and appends an action
 * that will call the command's body with it. runCommandLine then parses the words, which fills the
 * Options, and runs the action of the command that was parsed; help, version and errors end there
 * without reaching a body. The parser must outlive the actions, which point to its commands, and
 * the actions must still exist during parsing, since they keep the Options alive. The run
 * functions at the end enter the same path with the command name put in front.
 */
#include "tools/command_line.h"

#include <iostream>
#include <memory>

#include "tools/input_file.h"
#include "tools/options.h"
#include "tools/tools.h"

namespace lexavo::tools {

// In a CLI11 validator an empty string means accepted and any other text is the error message. A
// file that cannot be read therefore ends the parse with a usage error before the command's body
// starts.
const CLI::Validator ReadableFile(
    [](std::string& path) {
        const std::string reason = unreadableReason(path);
        return reason.empty() ? std::string() : "cannot open " + path + ": " + reason;
    },
    "FILE");

namespace {

using OptionsPointer = std::shared_ptr<Options>;

// The parser keeps a reference to options.codePage and writes it during the parse, so options must
// live at least until then. A number outside the list is refused by the parser.
CLI::Option* addCodePage(CLI::App& command, Options& options) {
    return command
        .add_option("--codepage", options.codePage,
                    "the DOS code page of the dictionary's text (437, 850, 860, 865, 866); without it, the one of "
                    "the table's language")
        ->check(CLI::IsMember({437, 850, 860, 865, 866}))
        ->type_name("N");
}

CLI::App* addCommand(CLI::App& app, CommandActions& actions, const char* name, const char* description,
                     int (*body)(const Options&), const OptionsPointer& options) {
    CLI::App* command = app.add_subcommand(name, description);
    // The closure's copy of the shared pointer keeps the Options alive after the registering
    // function has returned, while the parser's callbacks hold plain references to it. The command
    // pointer belongs to app. The full name is worked out when the action runs, so it reflects the
    // parents' names at that time.
    actions.push_back({command, [command, body, options] {
                           options->command = commandName(*command);
                           return body(*options);
                       }});
    return command;
}

// The flag is stored under its full spelling, dashes included: a body looks for "--quiet", not
// "quiet". The callback copies the string, because the parameter is gone by the time the parser
// calls it.
void addFlag(CLI::App& command, Options& options, const std::string& flag, const char* description) {
    command.add_flag_callback(flag, [&options, flag] { options.flags.insert(flag); }, description);
}

// Positional words, in the order they are declared, into options.paths.
CLI::Option* addPath(CLI::App& command, Options& options, const std::string& name, const std::string& description,
                     bool required = true) {
    // No variable is bound to the option; each() hands every accepted word to options.paths
    // instead, so several positionals share one list. The empty type name keeps the help from
    // printing a type after the word's name.
    CLI::Option* option = command.add_option(name, description)
                              ->each([&options](const std::string& path) { options.paths.push_back(path); })
                              ->type_name("");
    if (required) option->required();
    return option;
}

// A table, and the stem of the three files: "TABLE.sbs STEM" or "STEM"
// alone, with STEM.sbs as the table.
void addDictionaryFiles(CLI::App& command, Options& options) {
    // The required STEM is filled before the optional table in front of it.
    command.positionals_at_end();
    // Declared first so that, with two words, the table stands in front of the stem in
    // options.paths. "poreng" alone gives a list of one, the stem; "my.sbs poreng" gives the table
    // at index 0 and the stem at index 1.
    addPath(command, options, "TABLE.sbs", "the substitution table; STEM.sbs when left out", false);
    addPath(command, options, "STEM", "the dictionary's .ndx, .sfx and .rec files without their extension");
}

// A command that reads one dictionary: the code page option, then
// [TABLE.sbs] STEM.
void addDictionaryCommand(CLI::App& app, CommandActions& actions, const char* name, const char* description,
                          int (*body)(const Options&)) {
    // Each command gets its own Options, so words and flags parsed for one cannot show up in
    // another.
    auto options = std::make_shared<Options>();
    CLI::App* command = addCommand(app, actions, name, description, body, options);
    addCodePage(*command, *options);
    addDictionaryFiles(*command, *options);
}

}  // namespace

// Walks up the parents and puts each name in front: for mkdict under lexavo the result is "lexavo
// mkdict". The program itself has no parent and gives its bare name.
std::string commandName(const CLI::App& command) {
    std::string name = command.get_name();
    for (const CLI::App* parent = command.get_parent(); parent != nullptr; parent = parent->get_parent())
        name = parent->get_name() + " " + name;
    return name;
}

// The name set here is the one commandName and the error messages print. The version flag makes
// the parser throw CallForVersion, which runCommandLine turns into output and status 0.
void describeProgram(CLI::App& app) {
    app.name("lexavo");
    app.description("Lexavo 3.0: the virtual PC with the resident translator, and the dictionary tools.\n"
                    "  lexavo [run] [--tty] [--verbose] [--drive a=DIR] [--drive b=DIR] [--drive c=DIR]\n"
                    "               [--dos VERSION] [--codepage N] [--start \"PROGRAM ARGS\"]\n"
                    "  lexavo script [the same drive, DOS, code page and start options] FILE\n"
                    "  lexavo attach [--tty] [--drive c=DIR] [--codepage N] [--script FILE] -- PROGRAM ARGS...\n"
                    "  lexavo COMMAND [OPTIONS] ARGS...\n"
                    "Without --drive c=DIR, run starts your own PC: drive C: in\n"
                    "${XDG_DATA_HOME:-~/.local/share}/lexavo/c, prepared on the first start (kelva, five\n"
                    "languages, a sample letter), the distribution disk in A:, code page 860.\n"
                    "In the PC, Ctrl + Left Shift translates the word at the cursor (F11 in a terminal\n"
                    "without the kitty keyboard protocol); kelva's banner lists the other hotkeys.\n"
                    "PrtSc in the window, Ctrl+] then s in the terminal, saves a picture of the screen.");
    app.set_version_flag("--version", "lexavo 3.0");
    app.footer("Exit status: 0 success, 1 a problem found or a failure, 2 a bad command line or input, "
               "3 a machine fault.\n'lexavo COMMAND --help' describes a command.");
}

// Each block's local options pointer ends with the block, but the copy inside the action stays.
// The order of the addPath calls is the order of the words in options.paths, so moving one changes
// what a body finds at each index.
void addToolCommands(CLI::App& app, CommandActions& actions) {
    {
        auto options = std::make_shared<Options>();
        CLI::App* command = addCommand(app, actions, "mkdict",
                                       "builds STEM.ndx, .sfx and .rec from a source and a table; with --make-table, "
                                       "makes the table OUT.sbs from the source",
                                       mkdictCommand, options);
        addCodePage(*command, *options);
        // The three input lists are checked for reading at parse time; --problems has no such
        // check because that file is written and need not exist yet.
        command->add_option("--forms", options->forms, "forms file: form<TAB>base headword")
            ->check(ReadableFile)
            ->type_name("FILE");
        command->add_option("--frequencies", options->frequencies,
                            "word frequency list (count<TAB>word) that ranks the folded index STEM.fdx")
            ->check(ReadableFile)
            ->type_name("FILE");
        command->add_option("--varieties", options->varieties,
                            "Brazilian-only spellings, one a line, that follow the others in STEM.fdx")
            ->check(ReadableFile)
            ->type_name("FILE");
        command->add_option("--problems", options->problems, "lists what was left out in FILE, not on standard error")
            ->type_name("FILE");
        addFlag(*command, *options, "--quiet", "no progress on large inputs");
        addFlag(*command, *options, "--gzip", "also prints what gzip -9 makes of the plain text, for comparison");
        addFlag(*command, *options, "--make-table", "make a substitution table instead: SOURCE OUT.sbs");
        addPath(*command, *options, "SOURCE", "the source: headword<TAB>translation<TAB>..., UTF-8");
        addPath(*command, *options, "TABLE.sbs", "the substitution table (with --make-table, the one to write)");
        // Optional because --make-table takes two words and a build takes three. The parser does
        // not tie the count to the flag, so it accepts two or three words either way.
        addPath(*command, *options, "OUTSTEM", "the .ndx, .sfx and .rec files to write, without their extension",
                false);
    }
    addDictionaryCommand(app, actions, "dictcheck", "verifies a dictionary; status 0 only when it is clean",
                         dictcheckCommand);
    addDictionaryCommand(app, actions, "dictdump", "prints every entry and its translations as UTF-8 source lines",
                         dictdumpCommand);
    addDictionaryCommand(app, actions, "unknownwords",
                         "prints, one a line, each word of the running text on standard input (UTF-8) that the "
                         "search does not find",
                         unknownWordsCommand);
    {
        // Registered step by step rather than through addDictionaryCommand, which keeps its
        // Options to itself and so leaves no place to add --variety.
        auto options = std::make_shared<Options>();
        CLI::App* command = addCommand(app, actions, "suggest",
                                       "prints each word of standard input (one a line, UTF-8) with the suggestions of "
                                       "the spell check, best first, tab-separated",
                                       suggestCommand, options);
        addCodePage(*command, *options);
        command->add_option("--variety", options->variety,
                            "pt (default) or br: which spelling of a word is offered first, as kelva's variety=br")
            ->check(CLI::IsMember({"pt", "br"}))
            ->type_name("pt|br");
        addDictionaryFiles(*command, *options);
    }
    {
        auto options = std::make_shared<Options>();
        CLI::App* command = addCommand(app, actions, "dictd2src", "converts a FreeDict dictd database to a source",
                                       dictdToSourceCommand, options);
        addFlag(*command, *options, "--invert", "turn an X-Y dictionary into Y-X");
        addFlag(*command, *options, "--single-words", "keep only headwords of one word");
        // PositiveNumber refuses 0 and below, so none of the three limits can be given as 0 on the
        // command line.
        command->add_option("--max-headword", options->maxHeadword, "keep headwords of at most CHARS characters")
            ->type_name("CHARS")
            ->check(CLI::PositiveNumber);
        command->add_option("--max-translations", options->maxTranslations, "keep at most N translations a word")
            ->type_name("N")
            ->check(CLI::PositiveNumber);
        command->add_option("--max-translation-length", options->maxTranslationLength,
                            "keep translations of at most CHARS characters")
            ->type_name("CHARS")
            ->check(CLI::PositiveNumber);
        addPath(*command, *options, "INDEX", "the database's .index file");
        addPath(*command, *options, "DATA", "its .dict or .dict.dz file");
        addPath(*command, *options, "OUTPUT", "the source to write");
    }
    {
        auto options = std::make_shared<Options>();
        CLI::App* command = addCommand(app, actions, "helplayout",
                                       "lays out a help or grammar text (the sources one after the other) for the "
                                       "viewer",
                                       helpLayoutCommand, options);
        // Not addCodePage, whose help text promises the page of the table's language: there is no
        // table here, and the text names 437 as the default.
        command->add_option("--codepage", options->codePage, "the code page of the laid-out text (437 when left out)")
            ->check(CLI::IsMember({437, 850, 860, 865, 866}))
            ->type_name("N");
        addFlag(*command, *options, "--draft", "write the layout even when it has problems");
        // Bound straight to the list, as the number of words is open. At least two are needed, and
        // the last is the output: "a.txt b.txt out" has two sources and writes out.
        command->add_option("FILES", options->paths,
                            "SOURCE... OUTPUT: the texts, laid out one after the other, and the file to write")
            ->required()
            ->expected(2, CLI::detail::expected_max_vector_size)
            ->type_name("");
    }
    {
        auto options = std::make_shared<Options>();
        CLI::App* command = addCommand(app, actions, "makedisk", "writes the distribution disk", makeDiskCommand,
                                       options);
        addPath(*command, *options, "DISKDIR", "the folder to write");
        addPath(*command, *options, "DICTIONARYDIR", "where the built poreng files are");
        addPath(*command, *options, "MANUAL.txt", "the manual, UTF-8");
    }
}

// Expects the commands to be registered already, and args without the program's name. Returns the
// body's own status, 0 after help or version, and UsageErrorStatus when the words do not parse or
// no command was chosen.
int runCommandLine(CLI::App& app, const CommandActions& actions, std::span<const std::string> args) {
    // A first word that is no option must be a command.
    if (!args.empty() && !args[0].starts_with("-") && !app.get_subcommands({}).empty()) {
        // With a filter, get_subcommands searches all registered commands; without one, as further
        // down, it returns those the parse has met. Checking here gives a mistyped command a
        // message of its own instead of the parser's general one.
        const auto commands = app.get_subcommands([&](const CLI::App* command) { return command->check_name(args[0]); });
        if (commands.empty()) {
            std::cerr << app.get_name() << ": '" << args[0] << "' is no command; '" << app.get_name()
                      << " --help' lists them\n";
            return UsageErrorStatus;
        }
    }
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    // The help and version exceptions derive from ParseError in CLI11, so their handlers must stay
    // in front of it; otherwise asking for help would print an error and return UsageErrorStatus.
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        // app.help() passes the request on to the command that was parsed, so "lexavo mkdict
        // --help" describes mkdict and not the whole program.
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        // Names the command whose words failed, or the program when the error came before any
        // command was recognized, so that the hint points to the right --help.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const CLI::App& command = chosen.empty() ? app : *chosen.back();
        std::cerr << commandName(command) << ": " << error.what() << '\n'
                  << "'" << commandName(command) << " --help' lists what it takes\n";
        return UsageErrorStatus;
    }
    // The Options are complete by now, since parsing has finished. The first parsed command in
    // registration order runs, and its status is returned.
    for (const CommandAction& action : actions)
        if (action.command->parsed()) return action.run();
    // Reached when the parse succeeds without a registered command, which an app that does not
    // require one allows.
    std::cerr << app.help();
    return UsageErrorStatus;
}

// actions is declared after app and so destroyed before it, which keeps the command pointers in
// the actions valid for as long as they exist. Requiring exactly one command turns an empty
// command line into a parse error.
int runTool(std::span<const std::string> commandLine) {
    CLI::App app;
    describeProgram(app);
    CommandActions actions;
    addToolCommands(app, actions);
    app.require_subcommand(1);
    return runCommandLine(app, actions, commandLine);
}

namespace {

// args holds what follows the command's name. Going through the parser again gives callers the
// same checks, messages and statuses as a typed command line.
int runNamed(const char* name, std::span<const std::string> args) {
    std::vector<std::string> line{name};
    line.insert(line.end(), args.begin(), args.end());
    return runTool(line);
}

}  // namespace

// The strings here must match the names given in addToolCommands; one that differs still compiles
// but ends as an unknown command with UsageErrorStatus.
int runMkdict(std::span<const std::string> args) { return runNamed("mkdict", args); }
int runDictcheck(std::span<const std::string> args) { return runNamed("dictcheck", args); }
int runDictdump(std::span<const std::string> args) { return runNamed("dictdump", args); }
int runDictdToSource(std::span<const std::string> args) { return runNamed("dictd2src", args); }
int runHelpLayout(std::span<const std::string> args) { return runNamed("helplayout", args); }
int runMakeDisk(std::span<const std::string> args) { return runNamed("makedisk", args); }
int runUnknownWords(std::span<const std::string> args) { return runNamed("unknownwords", args); }
int runSuggest(std::span<const std::string> args) { return runNamed("suggest", args); }

}  // namespace lexavo::tools
