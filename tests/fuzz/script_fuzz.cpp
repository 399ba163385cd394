// The script parser on any text: every line is a command or an error with
// its line number, and escapes resolve without reading past the text.
#include "host/script.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const host::ParsedScript script = host::parseScript(text);
    for (const host::Command& command : script.commands)
        if (command.line <= 0) lexavo::fuzz::fail("a command without its line number");
    bool valid = true;
    (void)host::resolveEscapes(text, valid);
    return 0;
}
