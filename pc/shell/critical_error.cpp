/*
 * Answers critical errors and Ctrl-Break for the interpreter and the programs it starts.
 * installHandlers registers both routines in the interpreter's segment, saves the old vectors in
 * ShellData and takes over interrupts 24h and 23h; removeHandlers relies on those saved vectors.
 * The critical error routine asks until it gets a permitted answer and returns it to DOS. Where
 * ending the interpreter itself would be the result, the routines raise flags in ShellData
 * instead, and the command is given up later.
 */
#include "pc/shell/critical_error.h"

#include <cctype>

#include "pc/dos/structures.h"
#include "pc/shell/dos_calls.h"

namespace pc::shell {

namespace {

// Bits DOS sets in AH on entry to interrupt 24h; the answers below are the values it expects back
// in AL.
constexpr uint8_t FailAllowed = 0x08, RetryAllowed = 0x10, IgnoreAllowed = 0x20;
constexpr uint8_t AnswerIgnore = 0, AnswerRetry = 1, AnswerAbort = 2, AnswerFail = 3;

// Indexed by the error code, 0 to 12. The last text also serves for codes beyond the table.
constexpr std::string_view ErrorTexts[] = {
    "Write protect error", "Invalid unit",          "Not ready",        "Invalid device request",
    "Data error",          "Invalid device request parameters", "Seek error", "Invalid media type",
    "Sector not found",    "Printer out of paper error",        "Write fault error", "Read fault error",
    "General failure",
};

// While a started program runs, DOS's current PSP is that program's, so a difference means the
// interrupted call was not the interpreter's own.
bool programCalled(DosCalls& dos) { return dos.currentPsp() != dos.data().ownPsp; }

void criticalErrorHandler(DosCalls& dos) {
    Cpu& cpu = dos.cpu();
    // The DOS calls below change the registers, and DOS needs them back as they were.
    const Registers entry = cpu.regs;
    const uint8_t ahBits = allowedAnswers(entry.ah(), dos.data().dosMajor);
    std::string device;
    // Bit 7 marks an error that is not a disk's; BP:SI then points at the device header, whose
    // name is padded with blanks.
    if ((ahBits & 0x80) != 0) {
        const DeviceHeader& header = dos.memory().at<DeviceHeader>(FarPtr(entry.bp, entry.si));
        for (uint8_t c : header.name)
            if (c != ' ') device.push_back(char(c));
    }
    // Only functions 01h-0Ch are allowed in here: text through 02h, the
    // key through 07h, which does not check for Ctrl-Break.
    auto say = [&dos](std::string_view text) {
        for (char c : text) dos.printCharacter(uint8_t(c));
    };
    say("\r\n" + criticalErrorMessage(ahBits, entry.al(), uint8_t(entry.di), device) + "\r\n");
    int answer = -1;
    while (answer < 0) {
        say(criticalErrorChoices(ahBits));
        Registers r = dos.request(0x0700);
        const uint8_t key = dos.call(r).al();
        if (key >= ' ') dos.printCharacter(key);
        say("\r\n");
        answer = criticalErrorAnswer(ahBits, key);
    }
    if (answer == AnswerAbort && !programCalled(dos)) {
        // Ending the interpreter would leave nothing to type at: the
        // command fails and is given up once its call returns.
        answer = (ahBits & FailAllowed) ? AnswerFail : AnswerIgnore;
        dos.data().commandAbandoned = ShellData::Yes;
    }
    cpu.regs = entry;
    // Only AL changes; AH goes back as DOS passed it.
    cpu.regs.ax = uint16_t((entry.ax & 0xFF00) | answer);
}

void breakHandler(DosCalls& dos) {
    const Registers entry = dos.cpu().regs;
    const bool program = programCalled(dos);
    if (!program) {
        dos.data().commandAbandoned = ShellData::Yes;
        // Tells executeCommand that this was a break and not a critical error, so that it asks
        // about the batch file.
        dos.data().breakSeen = ShellData::Yes;
    }
    dos.cpu().regs = entry;
    // Carry asks DOS to end the program; clear carry repeats the call.
    dos.cpu().setFrameFlag(CarryFlag, program);
}

}  // namespace

// Bit 0 of ahBits tells writing from reading. Code 2 on drive 0 with no bits set gives "Not ready
// reading drive A".
std::string criticalErrorMessage(uint8_t ahBits, uint8_t drive, uint8_t errorCode, std::string_view deviceName) {
    const std::string_view what = errorCode < std::size(ErrorTexts) ? ErrorTexts[errorCode] : ErrorTexts[12];
    std::string text(what);
    text += (ahBits & 0x01) ? " writing " : " reading ";
    if ((ahBits & 0x80) != 0)
        text += "device " + std::string(deviceName);
    else
        text += "drive " + std::string(1, char('A' + (drive & 0x1F)));
    return text;
}

// DOS before version 3 does not report permitted answers in these bits, so they are replaced by a
// fixed choice of Retry and Ignore: 0x00 becomes 0x30. Other bits are kept.
uint8_t allowedAnswers(uint8_t ahBits, uint8_t dosMajor) {
    if (dosMajor >= 3) return ahBits;
    return uint8_t((ahBits & ~(FailAllowed | RetryAllowed | IgnoreAllowed)) | RetryAllowed | IgnoreAllowed);
}

std::string criticalErrorChoices(uint8_t ahBits) {
    std::string text = "Abort";
    if (ahBits & RetryAllowed) text += ", Retry";
    if (ahBits & IgnoreAllowed) text += ", Ignore";
    if (ahBits & FailAllowed) text += ", Fail";
    return text + "?";
}

// Abort is accepted whatever the bits say; a key that is unknown or not permitted gives -1, which
// makes the handler ask again.
int criticalErrorAnswer(uint8_t ahBits, uint8_t key) {
    switch (std::toupper(key)) {
    case 'A': return AnswerAbort;
    case 'R': return (ahBits & RetryAllowed) ? AnswerRetry : -1;
    case 'I': return (ahBits & IgnoreAllowed) ? AnswerIgnore : -1;
    case 'F': return (ahBits & FailAllowed) ? AnswerFail : -1;
    default: return -1;
    }
}

void installHandlers(DosCalls& dos) {
    Cpu& cpu = dos.cpu();
    const uint16_t segment = dos.segment();
    const RoutineOwner owner{RoutineOwner::Kind::Program, segment};
    // The handlers reach the interpreter's data as its code would: through
    // their own segment.
    cpu.registerRoutine(FarPtr(segment, CriticalErrorHandlerOffset), owner, RoutineKind::Interrupt,
                        [segment](Cpu& c) {
                            DosCalls calls(c, segment);
                            criticalErrorHandler(calls);
                        },
                        "COMMAND critical error");
    cpu.registerRoutine(FarPtr(segment, BreakHandlerOffset), owner, RoutineKind::Interrupt,
                        [segment](Cpu& c) {
                            DosCalls calls(c, segment);
                            breakHandler(calls);
                        },
                        "COMMAND Ctrl-Break");
    ShellData& d = dos.data();
    d.dosMajor = uint8_t(dos.version());
    // Both old vectors are read before either is replaced; otherwise removeHandlers would put
    // these handlers back.
    d.previousCriticalError = dos.vector(0x24);
    d.previousBreak = dos.vector(0x23);
    dos.setVector(0x24, FarPtr(segment, CriticalErrorHandlerOffset));
    dos.setVector(0x23, FarPtr(segment, BreakHandlerOffset));
}

// Needs an earlier installHandlers on the same ShellData, since the cleared structure holds null
// vectors.
void removeHandlers(DosCalls& dos) {
    ShellData& d = dos.data();
    dos.setVector(0x24, d.previousCriticalError);
    dos.setVector(0x23, d.previousBreak);
}

}  // namespace pc::shell
