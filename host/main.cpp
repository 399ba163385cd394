// lexavo: the virtual PC's front ends and the dictionary tools.
//
//   lexavo [run] [--tty] [OPTIONS]      the virtual PC in a window or the terminal
//   lexavo script [OPTIONS] FILE        a script, headless, in virtual time
//   lexavo mkdict|dictcheck|dictdump ARGS...
//
// OPTIONS: --drive a=DIR, --drive b=DIR, --drive c=DIR, --dos VERSION,
// --codepage N, --start "PROGRAM ARGS".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "host/front_ends.h"
#include "host/script_runner.h"
#include "host/session.h"
#include "tools/tools.h"

namespace {

int usage() {
    std::cerr << "usage: lexavo [run] [--tty] [--drive a=DIR] [--drive c=DIR] [--dos VERSION] [--codepage N]\n"
                 "              [--start \"PROGRAM ARGS\"]\n"
                 "       lexavo script [same options] FILE\n"
                 "       lexavo mkdict|dictcheck|dictdump ARGS...\n";
    return 2;
}

struct CommandLine {
    host::SessionOptions session;
    bool tty = false;
    std::vector<std::string> positional;
    std::string error;
};

CommandLine parseOptions(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                line.error = arg + " needs a value";
                return "";
            }
            return args[++i];
        };
        if (arg == "--tty") {
            line.tty = true;
        } else if (arg == "--drive") {
            const std::string spec = value();
            if (spec.size() < 3 || spec[1] != '=') {
                line.error = "--drive takes LETTER=FOLDER";
                continue;
            }
            const char letter = char(std::tolower(uint8_t(spec[0])));
            const std::filesystem::path folder = std::filesystem::absolute(spec.substr(2));
            if (letter == 'a') line.session.drives.a = folder;
            else if (letter == 'b') line.session.drives.b = folder;
            else if (letter == 'c') line.session.drives.c = folder;
            else line.error = "drives are A:, B: and C:";
        } else if (arg == "--dos") {
            const auto version = host::parseDosVersion(value());
            if (version) line.session.dosVersion = *version;
            else line.error = "--dos takes a version such as 3.30 or 5";
        } else if (arg == "--codepage") {
            const std::string number = value();
            const int page = std::atoi(number.c_str());
            if (page == 437 || page == 850 || page == 860 || page == 865 || page == 866) line.session.codePage = page;
            else line.error = "code pages are 437, 850, 860, 865 and 866";
        } else if (arg == "--start") {
            line.session.startCommand = value();
        } else if (arg.starts_with("--")) {
            line.error = "unknown option " + arg;
        } else {
            line.positional.push_back(arg);
        }
    }
    return line;
}

int runScript(CommandLine line) {
    if (line.positional.size() != 1) return usage();
    std::ifstream file(line.positional[0], std::ios::binary);
    if (!file) {
        std::cerr << "lexavo: cannot read " << line.positional[0] << "\n";
        return 2;
    }
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    host::ParsedScript script = host::parseScript(source);
    if (!script.errors.empty()) {
        for (const std::string& error : script.errors) std::cerr << line.positional[0] << ": " << error << "\n";
        return 2;
    }
    // Without a C: folder the script gets a scratch one, gone afterwards.
    std::filesystem::path scratch;
    if (line.session.drives.c.empty()) {
        char pattern[] = "/tmp/lexavo-c-XXXXXX";
        if (!mkdtemp(pattern)) return 2;
        scratch = line.session.drives.c = pattern;
    }
    int status;
    {
        host::Session session(line.session);
        host::ScriptRunner runner(session, std::move(script.commands), std::cout);
        status = runner.run();
    }
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "mkdict" || args[0] == "dictcheck" || args[0] == "dictdump"))
        return lexavo::tools::runTool(args);
    std::string mode = "run";
    if (!args.empty() && (args[0] == "run" || args[0] == "script")) {
        mode = args[0];
        args.erase(args.begin());
    }
    CommandLine line = parseOptions(args);
    if (!line.error.empty()) {
        std::cerr << "lexavo: " << line.error << "\n";
        return usage();
    }
    if (mode == "script") return runScript(std::move(line));
    if (!line.positional.empty()) return usage();
    return host::runInteractive(line.session, line.tty ? host::Display::Terminal : host::Display::Automatic);
}
