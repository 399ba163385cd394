/*
 * Sorts the arguments into options with a value, flags and paths, where the paths keep their
 * order.
 */
#include "tools/options.h"

namespace lexavo::tools {

Options::Options(std::span<const std::string> args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last matches no value branch and ends up among
        // the flags.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--codepage" && hasValue) {
            try {
                codePage = std::stoi(args[++i]);
            } catch (const std::exception&) {
                // The index moved on before the conversion, so this is the rejected value.
                errors.push_back("--codepage wants a number, not " + args[i]);
            }
        } else if (arg == "--forms" && hasValue) {
            forms = args[++i];
        } else if (arg == "--problems" && hasValue) {
            problems = args[++i];
        } else if (arg.rfind("--", 0) == 0) {
            flags.insert(arg);
        } else {
            paths.push_back(arg);
        }
    }
}

}  // namespace lexavo::tools
