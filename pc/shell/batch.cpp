/*
 * Runs a batch file line by line, with its command line, position and active flag kept in
 * ShellData. startBatch() fills that state; runBatch() then loops: read a line, expand its
 * parameters, echo it if wanted, execute it. readBatchLine() opens and closes the file for each
 * line, so its handle is not held while a command runs. seekBatchLabel() moves the stored
 * position, which decides where the next read starts.
 */
#include "pc/shell/batch.h"

#include <cstring>

#include "pc/shell/dos_calls.h"
#include "pc/shell/interpreter.h"
#include "pc/shell/parse.h"

namespace pc::shell {

namespace {

constexpr uint8_t EndOfFile = 0x1A;
constexpr uint16_t LineReadBytes = 256;

std::string batchFile(DosCalls& dos) {
    const ShellData& d = dos.data();
    std::string line(reinterpret_cast<const char*>(d.batchLine), strnlen(reinterpret_cast<const char*>(d.batchLine), sizeof d.batchLine));
    return std::string(splitCommandLine(line).name);
}

}  // namespace

std::optional<std::string> readBatchLine(DosCalls& dos) {
    ShellData& d = dos.data();
    if (d.batchActive != ShellData::Yes) return std::nullopt;
    if (d.batchPosition == UINT32_MAX) {  // past a Ctrl-Z
        d.batchActive = ShellData::No;
        return std::nullopt;
    }
    const DosAnswer opened = dos.open(batchFile(dos), 0x00);
    if (!opened.ok()) {
        dos.print("Batch file missing\n");
        d.batchActive = ShellData::No;
        return std::nullopt;
    }
    const uint16_t handle = opened.value;
    std::string line;
    bool ended = false;
    uint32_t position = d.batchPosition;
    // Reads on until the line's end, so a line longer than one read stays whole.
    for (;;) {
        if (!dos.seek(handle, position).ok()) break;
        const DosAnswer read = dos.read(handle, LineReadBytes);
        // At the end of the file, text already gathered is a last line without a newline; the next
        // call finds nothing and ends the batch.
        if (!read.ok() || read.value == 0) {
            ended = line.empty();
            break;
        }
        const std::span<uint8_t> bytes = dos.copyBuffer().first(read.value);
        size_t i = 0;
        bool complete = false;
        for (; i < bytes.size(); ++i) {
            // Text before the Ctrl-Z still counts as a line: DIR and Ctrl-Z gives DIR now, and the
            // UINT32_MAX position ends the batch on the next call.
            if (bytes[i] == EndOfFile) {
                ended = line.empty();
                complete = true;
                position = UINT32_MAX;
                break;
            }
            if (bytes[i] == '\n') {
                ++i;
                complete = true;
                break;
            }
            if (bytes[i] != '\r') line.push_back(char(bytes[i]));
        }
        // Moves by the bytes used, not the bytes read: CLS, CR, LF from 0 leaves 5, where the next
        // line starts.
        if (position != UINT32_MAX) position += uint32_t(i);
        if (complete) break;
    }
    dos.close(handle);
    if (ended) {
        d.batchActive = ShellData::No;
        return std::nullopt;
    }
    d.batchPosition = position;
    // Cut only after position has passed the whole line, so the excess is not read as a further
    // command.
    if (line.size() > LineCharacters) line.resize(LineCharacters);
    return line;
}

std::vector<std::string> batchParameters(DosCalls& dos) {
    const ShellData& d = dos.data();
    const std::string line(reinterpret_cast<const char*>(d.batchLine), strnlen(reinterpret_cast<const char*>(d.batchLine), sizeof d.batchLine));
    const CommandLine command = splitCommandLine(line);
    std::vector<std::string> out{command.name};
    // Ten entries at most, the name first; further words are dropped.
    for (std::string& word : splitArguments(command.rest))
        if (out.size() < 10) out.push_back(std::move(word));
    return out;
}

// Rereads from the top; if no label matches, readBatchLine() has by then ended the batch.
bool seekBatchLabel(DosCalls& dos, std::string_view label) {
    ShellData& d = dos.data();
    const std::string wanted = upperCase(trimBlanks(label));
    d.batchPosition = 0;
    while (std::optional<std::string> line = readBatchLine(dos)) {
        const std::string_view text = trimBlanks(*line);
        if (!text.empty() && text.front() == ':') {
            const std::string name = upperCase(splitArguments(text.substr(1)).empty() ? std::string()
                                                                                     : splitArguments(text.substr(1)).front());
            // Only the first eight characters count: LONGLABEL1 finds :longlabel2, both being
            // LONGLABE.
            if (!name.empty() && wanted.substr(0, 8) == name.substr(0, 8)) return true;
        }
    }
    return false;
}

void Interpreter::startBatch(const std::string& path, std::string_view arguments) {
    ShellData& d = data();
    std::string line = path + std::string(arguments);
    // Leaves room for a zero byte, where strnlen() finds the end.
    if (line.size() >= sizeof d.batchLine) line.resize(sizeof d.batchLine - 1);
    std::memset(d.batchLine, 0, sizeof d.batchLine);
    std::memcpy(d.batchLine, line.data(), line.size());
    d.batchPosition = 0;
    d.batchActive = ShellData::Yes;
}

void Interpreter::runBatch() {
    ShellData& d = data();
    if (d.batchActive != ShellData::Yes) return;
    for (;;) {
        std::string expanded;
        try {
            // File, position and parameters are taken afresh each round, so a startBatch() during
            // execute() switches the loop to the new batch.
            const std::optional<std::string> line = readBatchLine(dos_);
            if (!line) break;
            const std::vector<std::string> parameters = batchParameters(dos_);
            expanded = expandBatchLine(*line, parameters, [this](std::string_view name) { return variable(name); });
            const CommandLine command = splitCommandLine(expanded);
            if (command.name.empty() || command.name.front() == ':') continue;
            if (d.echo == ShellData::Yes && !command.quiet)
                dos_.print("\n" + prompt() + std::string(trimBlanks(expanded)) + "\n");
        } catch (const CommandAbandoned&) {
            // The batch file's disk failed and the user gave up.
            d.batchActive = ShellData::No;
            break;
        }
        // Outside the try: a CommandAbandoned thrown by the command itself is not taken for a
        // failing batch file.
        execute(expanded);
    }
    // Echo is on again at the prompt.
    d.echo = ShellData::Yes;
}

}  // namespace pc::shell
