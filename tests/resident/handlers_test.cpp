// kelva resident in a whole virtual PC, started from AUTOEXEC.BAT, driven by
// key scripts through the real keyboard: the vectors it hooks and the
// memory it keeps, the second start, the keys it keeps from the
// foreground program and the shift flags the BIOS is left with, when a
// waiting pop-up may start, the disk service's results, and the foreground
// program's DOS state around a pop-up.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/programs.h"
#include "popups/accents.h"
#include "resident/handlers.h"
#include "resident/residency.h"
#include "tests/resident/resident_session.h"
#include "tests/support/scratch_folder.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::ResidentSession;
using pc::FarPtr;

constexpr uint16_t EscapeKey = 0x011B;
constexpr uint8_t HeldShiftBits = 0x0F;   // right Shift, left Shift, Ctrl, Alt

// A test routine in the option-ROM area on a vector, in front of what was
// there: it sees each interrupt before and after the handlers behind it.
struct Watch {
    FarPtr behind;
    FarPtr at;
};

// What the watch on INT 8, in front of kelva's timer handler, saw on one
// tick: the request and DOS's state before kelva decided, the request after.
struct Tick {
    uint16_t pendingBefore, pendingAfter;
    uint8_t inDos;
    uint16_t diskBusy;
    bool startedPopup() const { return pendingBefore != 0 && pendingAfter == 0; }
};

class Foreground {
public:
    explicit Foreground(ResidentSession& pc) : pc_(pc) {}

    // Hooks INT 8 in front of the resident copy, logging every tick.
    void watchTicks(pc::Cpu& cpu) {
        const uint16_t psp = pc_.residentCopies().at(0);
        timer_ = {cpu.vector(0x08), FarPtr(0xC800, 0x0100)};
        cpu.registerRoutine(timer_.at, pc::RoutineOwner{}, pc::RoutineKind::Interrupt,
                            [this, psp](pc::Cpu& c) {
                                KelvaData& d = pc_.kelva(psp);
                                Tick tick{d.requests.popupPending, 0, pc_.memory().readByte(d.resident.inDosFlag),
                                          d.handlers.diskBusy};
                                c.callInterruptHandler(timer_.behind);
                                tick.pendingAfter = pc_.kelva(psp).requests.popupPending;
                                ticks.push_back(tick);
                            },
                            "test watch on INT 8");
        cpu.setVector(0x08, timer_.at);
    }
    void unwatchTicks(pc::Cpu& cpu) { cpu.setVector(0x08, timer_.behind); }

    // Reads keys through INT 16h until Esc, with the shift flags at each.
    void readKeys(pc::Cpu& cpu) {
        cpu.sti();
        for (;;) {
            cpu.regs.ax = 0x0000;
            cpu.interrupt(0x16);
            const uint16_t key = cpu.regs.ax;
            keys.push_back(key);
            shiftFlags.push_back(pc_.memory().readByte(FarPtr(0x0040, 0x0017)));
            if (key == EscapeKey) return;
        }
    }

    int popupsStarted() const {
        int n = 0;
        for (const Tick& t : ticks) n += t.startedPopup();
        return n;
    }

    std::vector<uint16_t> keys;
    std::vector<uint8_t> shiftFlags;
    std::vector<Tick> ticks;

private:
    ResidentSession& pc_;
    Watch timer_;
};

// ---- going resident ---------------------------------------------------------

TEST(GoingResident, HooksFourVectorsKeepsItsParagraphsAndRefusesASecondCopy) {
    ResidentSession pc({"c:\\kelva\\kelva c:\\kelva", "if errorlevel 3 goto high", "if errorlevel 2 echo second start: status 2",
                        ":high"});
    EXPECT_EQ(pc.run("settle\n"), 0) << pc.output;
    const std::vector<uint16_t> copies = pc.residentCopies();
    ASSERT_EQ(copies.size(), 1u) << "the second start stayed resident too";
    const uint16_t psp = copies.front();
    KelvaData& d = pc.kelva(psp);
    const ResidentState& r = d.resident;
    pc::Cpu& cpu = pc.cpu();

    const struct {
        uint8_t vector;
        uint16_t entry;
        FarPtr own, previous;
    } hooks[] = {
        {0x08, entry::Timer, r.ownTimer, r.previousTimer},
        {0x09, entry::Keyboard, r.ownKeyboard, r.previousKeyboard},
        {0x28, entry::Idle, r.ownIdle, r.previousIdle},
        {0x13, entry::Disk, r.ownDisk, r.previousDisk},
    };
    for (const auto& hook : hooks) {
        EXPECT_EQ(cpu.vector(hook.vector), FarPtr(psp, hook.entry)) << "vector " << int(hook.vector);
        EXPECT_EQ(hook.own, FarPtr(psp, hook.entry)) << "vector " << int(hook.vector);
        EXPECT_TRUE(cpu.hasRoutineAt(hook.previous)) << "vector " << int(hook.vector) << " chains to nothing";
        EXPECT_NE(hook.previous.segment, psp) << "vector " << int(hook.vector);
    }

    EXPECT_EQ(r.ownPsp, psp);
    EXPECT_EQ(r.dosMajorVersion, 5);
    EXPECT_EQ(r.firstMemoryBlock, pc.firstMemoryBlock());
    EXPECT_EQ(FarPtr(r.ownDta), FarPtr(psp, 0x0080));
    const FarPtr stack = r.residentStack;
    EXPECT_EQ(stack.segment, psp);
    EXPECT_GT(stack.offset, StackOffset);
    EXPECT_LE(stack.offset, StackTopOffset);
    EXPECT_EQ(r.residentParagraphs, residentParagraphs(stack.segment, stack.offset, psp));
    const auto& block = pc.memory().at<pc::Mcb>(FarPtr(uint16_t(psp - 1), 0));
    EXPECT_EQ(uint16_t(block.sizeParagraphs), uint16_t(r.residentParagraphs));
    EXPECT_GE(uint32_t(r.residentParagraphs) * 16, StackTopOffset) << "the whole image stays";
    EXPECT_GT(untouchedStackBytes(cpu, psp), 900) << "start-up's own stack use is small";

    // The end-of-session check finds the stack sound, and finds a stack
    // that ran down to its end.
    EXPECT_TRUE(host::programProblems(pc.machine()).empty());
    pc.memory().writeWord(FarPtr(psp, uint16_t(StackOffset)), 0x1234);
    const std::vector<std::string> problems = host::programProblems(pc.machine());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("stack"), std::string::npos) << problems[0];
    pc.memory().writeWord(FarPtr(psp, uint16_t(StackOffset)), uint16_t(StackPaint * 0x101));

    bool message = false, status = false;
    for (int row = 0; row < 25; ++row) {
        message |= pc.screenRow(row) == " Lexavo 3.0 is already resident.";
        status |= pc.screenRow(row) == "second start: status 2";
    }
    EXPECT_TRUE(message);
    EXPECT_TRUE(status) << "the exit status after the message is 2";
}

// Starts that end without going resident (a second copy, a directory
// without the dictionary, one without the hotkey file) give their memory
// back bearing no signature: a program loaded there later is no resident
// copy. On DOS 2.11 the next program's PSP is exactly the refused copy's,
// and was taken for kelva with a stack run down to its end.
TEST(GoingResident, AStartThatEndsLeavesNoSignatureBehind) {
    for (const pc::DosVersion version : {pc::DosVersion{2, 11}, pc::DosVersion{3, 30}, pc::DosVersion{5, 0}}) {
        const std::string what = "DOS " + std::to_string(version.major) + "." + std::to_string(version.minor);
        ResidentSession pc({"c:\\kelva\\kelva c:\\kelva", "c:\\kelva\\kelva c:\\nowhere",
                            "c:\\kelva\\kelva c:\\nokeys", "c:\\kelva\\kelva c:\\kelva", "c:\\wait"},
                           version);
        pc.write("nokeys/poreng.sbs", lexavo::testing::letterSubstitutionFile());
        pc.write("wait.com", pc::Dos::programFileText("wait"));
        pc.program("wait", [](pc::Cpu& cpu) {
            cpu.regs.ax = 0x0000;
            cpu.interrupt(0x16);
        });
        EXPECT_EQ(pc.run("settle\n"), 0) << what << "\n" << pc.output;
        EXPECT_EQ(pc.residentCopies().size(), 1u) << what;
        size_t signatures = 0;
        const std::string signature(ResidentSignature, SignatureBytes);
        for (uint32_t at = 0; at + SignatureBytes < 0xA0000; at += 16)
            signatures += std::memcmp(pc.memory().view(pc::FarPtr(uint16_t(at >> 4), 0), SignatureBytes).data(),
                                      signature.data(), SignatureBytes) == 0;
        EXPECT_EQ(signatures, 1u) << what << ": the resident copy's alone";
    }
}

// ---- keys kept back, and the BIOS's shift flags afterwards ------------------

// A letter hotkey never reaches the application, and when the request has
// waited for its tick the BIOS still knows which shift keys are down: the
// next key arrives with exactly the shift keys that are physically held.
TEST(KeptBackKeys, LetterHotkeysNeverReachTheApplicationAndTheShiftFlagsStayTrue) {
    struct Case {
        const char* what;
        const char* script;
        int popups;
        std::vector<uint16_t> keys;        // what the application reads
        std::vector<uint8_t> heldShifts;   // the shift bits it sees with each
    };
    const Case cases[] = {
        {"a quick Alt + C", "key alt+c\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        {"Alt + C with the right Alt", "key ralt+c\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        {"Alt held, C tapped three times, then Alt let go",
         "down alt\nkey c\nticks 2\nkey c\nticks 2\nkey c\nticks 2\nkey x\nup alt\nticks 2\nkey x\n", 3,
         {0x2D00, 0x2D78}, {0x08, 0}},
        {"C with the left Shift held and Alt tapped around it", "down lshift\nkey alt+c\nticks 3\nkey x\nup lshift\n",
         1, {0x2D58}, {0x02}},
        // Keys typed while the request waits are kept from the application
        // until the pop-up is over, then handed on in the order typed; the
        // hotkey's own C is not.
        {"keys typed while the request waits for its tick", "down alt\nkey c\nkey z\nup alt\nticks 3\nkey x\n", 1,
         {0x2C00, 0x2D78}, {0, 0}},
        {"grey keys while the request waits", "down alt\nkey c\nkey left\nup alt\nkey right\nticks 3\nkey x\n", 1,
         {0x4D00, 0x2D78}, {0, 0}},
        {"Ctrl + Alt + C is the accent, not removal", "key ctrl+alt+c\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        // The other three hotkeys, each pressed and let go before its tick:
        // the translation pop-up (nothing at the cursor, so it asks for a
        // word) and the setup window close with Esc; removal is refused here,
        // since the test's watch hooked INT 8 after kelva.
        {"a quick Ctrl + Left Shift", "key ctrl+lshift\nticks 3\nkey esc\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        {"a quick Alt + Right Shift", "key alt+rshift\nticks 3\nkey esc\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        {"a quick Ctrl + Alt + E", "key ctrl+alt+e\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
        {"Ctrl + Alt + E with the right Ctrl and Alt", "key rctrl+ralt+e\nticks 3\nkey x\n", 1, {0x2D78}, {0}},
    };
    for (const Case& c : cases) {
        ResidentSession pc({"fg"});
        Foreground fg(pc);
        pc.program("fg", [&](pc::Cpu& cpu) {
            fg.watchTicks(cpu);
            fg.readKeys(cpu);
            fg.unwatchTicks(cpu);
        });
        EXPECT_EQ(pc.run(std::string("settle\n") + c.script + "key esc\nsettle\n"), 0) << c.what << "\n" << pc.output;
        std::vector<uint16_t> keys = fg.keys;
        std::vector<uint8_t> held;
        ASSERT_FALSE(keys.empty()) << c.what;
        keys.pop_back();   // Esc
        for (size_t i = 0; i < keys.size(); ++i) held.push_back(fg.shiftFlags[i] & HeldShiftBits);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(held, c.heldShifts) << c.what;
        EXPECT_EQ(fg.popupsStarted(), c.popups) << c.what;
    }
}

// Letters typed while a request waits for its tick are held in kelva's data
// area and handed on after the pop-up, in the order typed; the hotkey's own
// key is not among them. The held keys have sixteen slots: letters beyond
// them are absorbed, and the sixteen still arrive, though the BIOS buffer
// takes only fifteen at a time.
TEST(KeptBackKeys, KeysTypedWhileARequestWaitsAreHandedOnInOrderUpToSixteen) {
    constexpr char Letters[] = "qwertyuiopasdfghjklzxcvbnm";
    constexpr uint8_t Scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    static_assert(sizeof Scans == sizeof Letters - 1);
    const struct {
        const char* what;
        size_t typed;
        size_t handedOn;
    } cases[] = {
        {"one letter", 1, 1},
        {"three letters", 3, 3},
        {"fifteen, as many as the BIOS buffer holds", 15, 15},
        {"sixteen, every slot", 16, 16},
        {"twenty: the four past the last slot are absorbed", 20, 16},
    };
    for (const auto& c : cases) {
        ResidentSession pc({"fg"});
        Foreground fg(pc);
        pc::Keyboard& keyboard = pc.machine().board.keyboard;
        size_t heldBeforePopup = 0;
        pc.program("fg", [&](pc::Cpu& cpu) {
            fg.watchTicks(cpu);
            keyboard.press(0x38);
            keyboard.tap(0x2E);   // Alt + C: the accent, with nothing to cycle
            keyboard.release(0x38);
            for (size_t i = 0; i < c.typed; ++i) keyboard.tap(Scans[i]);
            cpu.sti();
            while (keyboard.queuedBytes() > 0) pc.machine().board.passTime(256);
            heldBeforePopup = pc.kelva().heldKeys.count;
            pc.machine().board.passTime(3 * 65536);
            fg.readKeys(cpu);
            fg.unwatchTicks(cpu);
        });
        EXPECT_EQ(pc.run("settle\nkey esc\nsettle\n"), 0) << c.what << "\n" << pc.output;
        std::vector<uint16_t> expected;
        for (size_t i = 0; i < c.handedOn; ++i) expected.push_back(uint16_t(Scans[i] << 8 | uint8_t(Letters[i])));
        expected.push_back(EscapeKey);
        EXPECT_EQ(heldBeforePopup, c.handedOn) << c.what;
        EXPECT_EQ(fg.keys, expected) << c.what;
        EXPECT_EQ(fg.popupsStarted(), 1) << c.what;
        EXPECT_EQ(pc.kelva().heldKeys.count, 0) << c.what;
    }
}

// With the spell option the translation hotkey is no hotkey; the space bar
// asks for a check and still reaches the application.
TEST(KeptBackKeys, WithSpellCheckingTheSpaceGoesOnAndTheTranslationKeysAreOrdinary) {
    ResidentSession pc({"fg"});
    pc.write("autoexec.bat", "@echo off\r\nc:\\kelva\\kelva c:\\kelva \\s\r\nfg\r\n");
    Foreground fg(pc);
    pc.program("fg", [&](pc::Cpu& cpu) {
        fg.watchTicks(cpu);
        fg.readKeys(cpu);
        fg.unwatchTicks(cpu);
    });
    EXPECT_EQ(pc.run("settle\ntype a\nkey space\nticks 3\ndown ctrl\ndown lshift\nkey b\nup lshift\nup ctrl\nticks 3\nkey esc\n"), 0)
        << pc.output;
    const std::vector<uint16_t> expected = {0x1E61, 0x3920, 0x3002, EscapeKey};   // a, space, Ctrl+B, Esc
    EXPECT_EQ(fg.keys, expected);
    EXPECT_EQ(fg.popupsStarted(), 1) << "the space's check";
}

// ---- when a waiting pop-up may start --------------------------------------

// A request while DOS is busy waits for the InDOS byte to fall to 0, and one
// during a disk call waits for the call to return. In front of kelva's disk
// handler sits a slow cache (inside DOS, no disk call counted yet), behind
// it a slow disk; both enable interrupts while they wait, as the BIOS does.
// The hotkey comes just as the foreground program enters DOS for a file
// read, and once more just before it calls the disk service directly.
TEST(WaitingRequests, WaitForDosAndForTheDiskCallToReturn) {
    ResidentSession pc({"fg"});
    pc.write("autoexec.bat", "@echo off\r\nslowdisk\r\nc:\\kelva\\kelva c:\\kelva\r\nfg\r\n");
    pc.write("big.txt", std::string(2048, 'b'));
    constexpr pc::Clocks Slow = 3 * 65536;   // three ticks a call
    FarPtr biosDisk, kelvaDisk;
    pc.program("slowdisk", [&](pc::Cpu& cpu) {
        biosDisk = cpu.vector(0x13);
        const uint16_t psp = cpu.regs.cs;
        cpu.registerRoutine(FarPtr(psp, 0x0100), pc::RoutineOwner{pc::RoutineOwner::Kind::Program, psp},
                            pc::RoutineKind::InterruptStatus,
                            [&](pc::Cpu& c) {
                                c.sti();
                                pc.machine().board.passTime(Slow);
                                c.callInterruptHandler(biosDisk);
                            },
                            "slow disk");
        cpu.setVector(0x13, FarPtr(psp, 0x0100));
        cpu.regs.ax = 0x3100;
        cpu.regs.dx = 0x20;
        cpu.interrupt(0x21);
    });
    Foreground fg(pc);
    pc::Keyboard& keyboard = pc.machine().board.keyboard;
    auto altC = [&] {
        keyboard.press(0x38);
        keyboard.tap(0x2E);
        keyboard.release(0x38);
    };
    size_t ticksBeforeDirectCall = 0;
    pc.program("fg", [&](pc::Cpu& cpu) {
        fg.watchTicks(cpu);
        kelvaDisk = cpu.vector(0x13);
        cpu.registerRoutine(FarPtr(0xC800, 0x0200), pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus,
                            [&](pc::Cpu& c) {
                                c.sti();
                                pc.machine().board.passTime(Slow);
                                c.callInterruptHandler(kelvaDisk);
                            },
                            "slow cache");
        cpu.setVector(0x13, FarPtr(0xC800, 0x0200));
        const uint16_t self = cpu.regs.cs;
        pc.memory().writeBytes(FarPtr(self, 0x0300), std::span(reinterpret_cast<const uint8_t*>("C:\\BIG.TXT"), 11));
        cpu.regs.ds = self;
        cpu.regs.dx = 0x0300;
        cpu.regs.ax = 0x3D00;
        cpu.interrupt(0x21);
        const uint16_t handle = cpu.regs.ax;
        altC();
        cpu.regs.ax = 0x3F00;
        cpu.regs.bx = handle;
        cpu.regs.cx = 2048;
        cpu.regs.dx = 0x1000;
        cpu.interrupt(0x21);
        cpu.regs.ax = 0x3E00;
        cpu.regs.bx = handle;
        cpu.interrupt(0x21);
        cpu.setVector(0x13, kelvaDisk);
        // Let the first pop-up come, then the disk service straight.
        cpu.sti();
        pc.machine().board.passTime(3 * 65536);
        ticksBeforeDirectCall = fg.ticks.size();
        altC();
        cpu.regs.ax = 0x0000;
        cpu.regs.dx = 0x0080;
        cpu.interrupt(0x13);
        fg.readKeys(cpu);
        fg.unwatchTicks(cpu);
    });
    EXPECT_EQ(pc.run("settle\nkey esc\nsettle\n"), 0) << pc.output;

    int waitedInDos = 0, waitedInDisk = 0, waitedInDirectDisk = 0;
    for (size_t i = 0; i < fg.ticks.size(); ++i) {
        const Tick& t = fg.ticks[i];
        if (t.pendingBefore == 0) continue;
        if (t.inDos != 0 || t.diskBusy != 0) {
            EXPECT_FALSE(t.startedPopup()) << "tick " << i << ": started with InDOS " << int(t.inDos) << ", "
                                           << t.diskBusy << " disk calls";
            waitedInDos += t.inDos != 0 && t.diskBusy == 0;
            waitedInDisk += t.diskBusy != 0;
            waitedInDirectDisk += t.inDos == 0 && t.diskBusy != 0 && i >= ticksBeforeDirectCall;
        } else {
            EXPECT_TRUE(t.startedPopup()) << "tick " << i << ": DOS idle and no disk call, yet no pop-up";
        }
    }
    EXPECT_GT(waitedInDos, 0) << "no tick fell inside DOS outside a disk call";
    EXPECT_GT(waitedInDisk, 0) << "no tick fell inside a disk call";
    EXPECT_GT(waitedInDirectDisk, 0) << "no tick fell inside the direct disk call";
    EXPECT_EQ(fg.popupsStarted(), 2);
}

// At the command prompt DOS waits for console input with InDOS set, so no
// tick may start a pop-up: DOS's idle call does.
TEST(WaitingRequests, AtTheCommandPromptThePopupComesFromDosIdle) {
    ResidentSession pc({});
    EXPECT_EQ(pc.run("settle\ntype a\nkey alt+c\nticks 3\n"), 0) << pc.output;
    const KelvaData& d = pc.kelva();
    EXPECT_NE(pc.machine().dos.inDos(), 0) << "DOS is not waiting for input";
    EXPECT_EQ(d.requests.popupPending, 0);
    EXPECT_EQ(d.requests.accentRequested, 0) << "accent cycling has not run";
    EXPECT_EQ(d.keyFeed.text[0], popups::nextAccent('a'));
}

// ---- the disk service through kelva ------------------------------------------

// Every result of the disk service reaches the caller as the BIOS returned
// it: status, carry and the values functions return in BX, CX, DX, ES, DI.
TEST(DiskHandler, ResultsReachTheCallerUnchanged) {
    struct Call {
        uint16_t ax, dx;
    };
    const Call calls[] = {
        {0x0800, 0x0000}, {0x0800, 0x0080}, {0x1500, 0x0000}, {0x1500, 0x0005},
        {0x0201, 0x0000}, {0x0000, 0x0080}, {0x0100, 0x0080}, {0x4200, 0x0080},
    };
    auto results = [&](bool withKelva) {
        ResidentSession pc({"disk"});
        if (!withKelva) pc.write("autoexec.bat", "@echo off\r\ndisk\r\n");
        std::vector<std::vector<uint16_t>> seen;
        pc.program("disk", [&](pc::Cpu& cpu) {
            for (const Call& call : calls) {
                cpu.regs.ax = call.ax;
                cpu.regs.dx = call.dx;
                cpu.regs.bx = 0x1111;
                cpu.regs.cx = 0x0001;
                cpu.regs.es = cpu.regs.cs;
                cpu.regs.di = 0x2222;
                cpu.interrupt(0x13);
                const pc::Registers& r = cpu.regs;
                seen.push_back({r.ax, r.bx, r.cx, r.dx, r.es == cpu.regs.cs ? uint16_t(0) : r.es, r.di,
                                uint16_t(r.flags & (pc::CarryFlag | pc::ZeroFlag))});
            }
        });
        EXPECT_EQ(pc.run("settle\n"), 0) << pc.output;
        if (withKelva) {
            EXPECT_EQ(pc.kelva().handlers.diskBusy, 0);
        }
        return seen;
    };
    const auto bare = results(false);
    const auto through = results(true);
    ASSERT_EQ(bare.size(), std::size(calls));
    for (size_t i = 0; i < bare.size(); ++i)
        EXPECT_EQ(through[i], bare[i]) << "call AX " << std::hex << calls[i].ax << " DX " << calls[i].dx;
}

// ---- the foreground program's DOS state around a pop-up -----------------------

TEST(PopupSwitch, TheForegroundProgramsHandlersTransferAddressPspAndBreakStateComeBack) {
    for (const pc::DosVersion version : {pc::DosVersion{5, 0}, pc::DosVersion{3, 30}, pc::DosVersion{2, 11}}) {
        ResidentSession pc({"fg"}, version);
        const std::string dos = std::to_string(version.major) + "." + std::to_string(version.minor);
        struct State {
            FarPtr vector24, vector23, vector1B, dta;
            uint16_t psp;
            uint8_t breakState;
            bool operator==(const State&) const = default;
        };
        std::optional<State> before, after;
        Foreground fg(pc);
        pc.program("fg", [&](pc::Cpu& cpu) {
            const uint16_t self = cpu.regs.cs;
            const pc::RoutineOwner owner{pc::RoutineOwner::Kind::Program, self};
            cpu.registerRoutine(FarPtr(self, 0x0100), owner, pc::RoutineKind::Interrupt, [](pc::Cpu& c) { c.regs.setAl(3); },
                                "fg critical error");
            cpu.registerRoutine(FarPtr(self, 0x0110), owner, pc::RoutineKind::Interrupt, [](pc::Cpu&) {}, "fg break");
            cpu.setVector(0x24, FarPtr(self, 0x0100));
            cpu.setVector(0x23, FarPtr(self, 0x0110));
            cpu.regs.ax = 0x3301;   // BREAK ON
            cpu.regs.dx = 0x0001;
            cpu.interrupt(0x21);
            cpu.regs.ax = 0x1A00;
            cpu.regs.ds = self;
            cpu.regs.dx = 0x0400;
            cpu.interrupt(0x21);
            auto state = [&] {
                cpu.regs.ax = 0x2F00;
                cpu.interrupt(0x21);
                const FarPtr dta(cpu.regs.es, cpu.regs.bx);
                cpu.regs.ax = 0x5100;
                cpu.interrupt(0x21);
                const uint16_t psp = cpu.regs.bx;
                cpu.regs.ax = 0x3300;
                cpu.interrupt(0x21);
                return State{cpu.vector(0x24), cpu.vector(0x23), cpu.vector(0x1B), dta, psp, cpu.regs.dl()};
            };
            before = state();
            fg.watchTicks(cpu);
            fg.readKeys(cpu);
            fg.unwatchTicks(cpu);
            after = state();
        });
        EXPECT_EQ(pc.run("settle\nkey alt+c\nticks 3\nkey esc\nsettle\n"), 0) << dos << "\n" << pc.output;
        ASSERT_TRUE(before && after) << dos;
        EXPECT_EQ(fg.popupsStarted(), 1) << dos;
        EXPECT_EQ(before->dta, FarPtr(before->psp, 0x0400)) << dos;
        EXPECT_EQ(before->breakState, 1) << dos;
        EXPECT_TRUE(*after == *before) << dos;
        if (version.major < 3) {
            EXPECT_EQ(pc.kelva().resident.pspCopyCount, 2) << "the two places of the current PSP";
        }
    }
}

// A critical error while a pop-up reads the dictionary from a drive that is
// no longer ready: kelva was started with its dictionary on A:, and the
// disk has been taken out since. The pop-up's critical-error handler
// answers ignore, so no prompt appears and the pop-up goes on; the
// foreground program's own handler is never called and is back in place
// afterwards.
TEST(PopupSwitch, ACriticalErrorInsideAPopupIsIgnoredAndTheForegroundHandlerComesBack) {
    const std::filesystem::path floppy = lexavo::testing::makeScratchFolder("floppy");
    for (const auto& file : std::filesystem::directory_iterator(LEXAVO_DISK_DIR))
        std::filesystem::copy_file(file.path(), floppy / file.path().filename());
    {
        ResidentSession pc({"fg"}, {}, floppy);
        pc.write("autoexec.bat", "@echo off\r\nc:\\kelva\\kelva a:\\\r\nfg\r\n");
        int foregroundCriticalErrors = 0, notReady = 0;
        FarPtr foregroundHandler, critical24After;
        std::vector<std::string> windowAfterError;
        Foreground fg(pc);
        FarPtr diskBehind;
        pc.program("fg", [&](pc::Cpu& cpu) {
            const uint16_t self = cpu.regs.cs;
            foregroundHandler = FarPtr(self, 0x0100);
            cpu.registerRoutine(foregroundHandler, pc::RoutineOwner{pc::RoutineOwner::Kind::Program, self},
                                pc::RoutineKind::Interrupt,
                                [&](pc::Cpu& c) {
                                    ++foregroundCriticalErrors;
                                    c.regs.setAl(3);
                                },
                                "fg critical error");
            cpu.setVector(0x24, foregroundHandler);
            diskBehind = cpu.vector(0x13);
            cpu.registerRoutine(FarPtr(0xC800, 0x0300), pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus,
                                [&](pc::Cpu& c) {
                                    const uint8_t drive = c.regs.dl();
                                    c.callInterruptHandler(diskBehind);
                                    notReady += drive == 0 && c.regs.carry() && c.regs.ah() == 0x80;
                                },
                                "test watch on INT 13h");
            cpu.setVector(0x13, FarPtr(0xC800, 0x0300));
            pc.machine().bios.setMediaPresent(0x00, false);
            fg.readKeys(cpu);
            critical24After = cpu.vector(0x24);
            cpu.setVector(0x13, diskBehind);
        });
        EXPECT_EQ(pc.run("settle\nkey ctrl+lshift\nsettle\ntype casa\nkey Enter\nsettle\nscreen\nkey Esc\nsettle\nkey Esc\nsettle\nkey Esc\nsettle\n"), 0)
            << pc.output;
        EXPECT_GT(notReady, 0) << "the pop-up read nothing from A:\n" << pc.output;
        EXPECT_EQ(foregroundCriticalErrors, 0);
        EXPECT_EQ(critical24After, foregroundHandler);
        EXPECT_EQ(pc.output.find("Abort"), std::string::npos) << pc.output;
        EXPECT_NE(pc.output.find("Word/Phrase to Translate"), std::string::npos) << "the pop-up did not go on\n" << pc.output;
        EXPECT_EQ(fg.keys, std::vector<uint16_t>{EscapeKey}) << "a key of the pop-up reached the foreground program";
    }
    std::filesystem::remove_all(floppy);
}

}  // namespace
}  // namespace lexavo::resident
