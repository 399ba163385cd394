/*
 * Finds the command interpreter in the program's environment, builds a DOS command tail around the
 * given line and runs both through EXEC, then asks DOS for the exit code. The path, tail and
 * parameter block all sit in the caller's CommandRun, which must lie in PC memory because DOS
 * reads it by far address.
 */
#include "textmode/command_line.h"

#include "pc/cpu.h"
#include "textmode/dos.h"
#include "textmode/program.h"

namespace lexavo::textmode {

namespace {

constexpr uint16_t EnvironmentLimitBytes = 0x8000;
constexpr char SingleCommandSwitch[] = " /C ";

}  // namespace

int16_t environmentValue(Cpu& cpu, const char* name, uint8_t* out, uint16_t capacity) {
    pc::Memory& memory = cpu.memory();
    const uint16_t environment = memory.at<pc::Psp>(FarPtr(currentPsp(cpu), 0)).environmentSegment;
    if (environment == 0) return -1;
    uint16_t at = 0;
    // The block is a run of NAME=value strings, each ended by a zero; an empty string ends the
    // list. The limit stops the walk if that end never comes.
    while (at < EnvironmentLimitBytes && memory.readByte(FarPtr(environment, at)) != 0) {
        uint16_t i = 0;
        while (name[i] != 0 && memory.readByte(FarPtr(environment, uint16_t(at + i))) == uint8_t(name[i])) ++i;
        // The "=" must follow at once, so a longer name that merely begins with this one does not
        // match.
        const bool match = name[i] == 0 && memory.readByte(FarPtr(environment, uint16_t(at + i))) == '=';
        if (match) {
            uint16_t value = uint16_t(at + i + 1);
            uint16_t n = 0;
            for (; memory.readByte(FarPtr(environment, value)) != 0; ++value) {
                // One byte stays reserved for the NUL: a capacity of 68 takes 67 characters. On
                // this failure out holds an unterminated piece.
                if (n + 1 >= capacity) return -1;
                out[n++] = memory.readByte(FarPtr(environment, value));
            }
            out[n] = 0;
            return int16_t(n);
        }
        while (at < EnvironmentLimitBytes && memory.readByte(FarPtr(environment, at)) != 0) ++at;
        ++at;
    }
    return -1;
}

int16_t runCommandLine(Cpu& cpu, CommandRun& run, const uint8_t* line) {
    // An empty COMSPEC is refused like a missing one.
    if (environmentValue(cpu, "COMSPEC", run.interpreter, InterpreterPathBytes) <= 0) return -1;
    // The tail: its length, " /C ", the line, CR. At most 126 characters
    // fit between the count and the CR.
    uint16_t length = 0;
    for (const char* s = SingleCommandSwitch; *s != 0; ++s) run.tail[1 + length++] = uint8_t(*s);
    for (; *line != 0; ++line) {
        // The switch takes 4 of the 126 characters, leaving 122 for the line; the CR then lands on
        // the last byte, index 127.
        if (*line == '\r' || *line == '\n' || length + 2 >= CommandTailBytes) return -1;
        run.tail[1 + length++] = *line;
    }
    run.tail[0] = uint8_t(length);
    run.tail[1 + length] = '\r';

    const uint16_t psp = currentPsp(cpu);
    // Segment 0 gives the child a copy of this program's environment.
    run.parameters.environmentSegment = 0;
    run.parameters.commandTail = farAddressOf(cpu, run.tail);
    run.parameters.fcb1 = FarPtr(psp, 0x5C);
    run.parameters.fcb2 = FarPtr(psp, 0x6C);

    // EXEC keeps none of the caller's registers on a real DOS: the program
    // puts its own segments and stack back.
    const pc::Registers saved = cpu.regs;
    const FarPtr path = farAddressOf(cpu, run.interpreter);
    const FarPtr block = farAddressOf(cpu, &run.parameters);
    cpu.regs.ds = path.segment;
    cpu.regs.dx = path.offset;
    cpu.regs.es = block.segment;
    cpu.regs.bx = block.offset;
    cpu.regs.ax = 0x4B00;
    cpu.interrupt(0x21);
    const bool failed = cpu.regs.carry();
    cpu.regs.ds = saved.ds;
    cpu.regs.es = saved.es;
    cpu.regs.ss = saved.ss;
    cpu.regs.sp = saved.sp;
    if (failed) return -1;
    // 4Dh fetches the child's exit code in AL; AH, how it ended, is dropped, so the result cannot
    // be mistaken for -1.
    cpu.regs.ax = 0x4D00;
    cpu.interrupt(0x21);
    return int16_t(cpu.regs.al());
}

}  // namespace lexavo::textmode
