// Accent cycling, the setup window and removal through kelva's own hotkeys,
// with kelva resident from AUTOEXEC.BAT: in the word processor (the saved
// file holds what the feeder typed), at the command prompt (mem, a new
// start), and behind another resident program that hooked the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/dos/structures.h"
#include "tests/resident/resident_session.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::ResidentSession;
using pc::FarPtr;

std::string hex(uint8_t byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

bool bellRang(ResidentSession& pc) {
    for (const pc::ToneEvent& e : pc.machine().board.speaker.events())
        if (e.on && e.divisor == pc::Bios::BellDivisor) return true;
    return false;
}

// Seven presses over a plain a walk its whole cycle, each form reaching the
// screen (drawn in code page 860) and the saved file; É and E; nothing for
// a digit, a blank or a capital A.
TEST(AccentsInTheWordProcessor, EveryPressTypesTheNextFormAndTheFileHoldsIt) {
    ResidentSession pc({"chcp 860", "wp c:\\acc.txt"});
    struct Step {
        const char* shown;   // row 0 from the left margin, as code page 860 draws it
        std::string file;
    };
    const Step cycle[] = {
        {"á", "\xA0"}, {"à", "\x85"}, {"ã", "\x84"}, {"â", "\x83"}, {"À", "\x91"}, {"Á", "\x86"}, {"a", "a"},
    };
    std::string script = "settle\ntype a\n";
    for (const Step& step : cycle) {
        script += "key alt+c\nsettle\nexpect-row 0           " + std::string(step.shown) + "\nkey F2\nsettle\n";
        std::string bytes;
        for (char c : step.file) bytes += hex(uint8_t(c));
        script += "expect-file C:\\ACC.TXT " + bytes + "\n";
    }
    script +=
        "type  E\nkey alt+c\nsettle\nexpect-row 0           a É\nkey alt+c\nsettle\nexpect-row 0           a E\n"
        // Nothing is sent for these: the text stays as typed.
        "type  5\nkey alt+c\nticks 10\ntype  \nkey alt+c\nticks 10\ntype A\nkey alt+c\nticks 10\nsettle\n"
        "key F2\nsettle\nexpect-file C:\\ACC.TXT a E 5 A\n"
        "key Esc\nsettle\n";
    EXPECT_EQ(pc.run(script), 0) << pc.output;
}

// A foreground program that shows a plain e in the last column of row 4 and
// waits with the cursor in column 0 of row 5: the cell before the cursor is
// the e, so one Backspace and é arrive.
TEST(AccentsInTheWordProcessor, ColumnZeroTakesTheLastCellOfTheRowAbove) {
    ResidentSession pc({"fg"});
    std::vector<uint16_t> keys;
    pc.program("fg", [&](pc::Cpu& cpu) {
        pc.memory().writeByte(FarPtr(0xB800, 4 * 160 + 79 * 2), 'e');
        pc.memory().writeWord(FarPtr(0x40, 0x50), uint16_t(5 << 8 | 0));
        cpu.sti();
        for (int i = 0; i < 2; ++i) {
            cpu.regs.ax = 0;
            cpu.interrupt(0x16);
            keys.push_back(cpu.regs.ax);
        }
    });
    EXPECT_EQ(pc.run("settle\nkey alt+c\nsettle\n"), 0) << pc.output;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], 0x0E08) << "one Backspace";
    EXPECT_EQ(keys[1] & 0xFF, 0x82) << "then é";
}

// Switching document translation on in the setup window hands the feeder
// a margin walk, which it makes once the window has closed; every arrow it
// sends is taken back, so the text and the cursor are as they were. Then
// the feeder cues the first word's pop-up there, on the word before the
// cursor; with no word after it on the screen the document walk ends.
TEST(SetupWindow, DocumentTranslationOnHandsTheFeederAWalkThatLeavesTheTextAsItWas) {
    ResidentSession pc({"wp /L:5 /R:60 c:\\t.txt"});
    const std::string script =
        "settle\ntype Um texto curto.\nsettle\n"
        "down alt\ndown rshift\nticks 2\nup rshift\nup alt\nsettle\nexpect SETUP\nkey 4\nticks 20\nsettle\n"
        "expect-row 6 │ 4 -  Document Translation      ON    │\n"
        "key Esc\nticks 200\nsettle\n"
        "expect-row 12                                         │  curto                               │\n"
        "key Esc\nsettle\ncursor 0 20\n";
    EXPECT_EQ(pc.run(script), 0) << pc.output;
    const KelvaData& kelva = pc.kelva();
    EXPECT_EQ(kelva.settings.documentTranslation, 0) << "no next word within the walk's limit";
    EXPECT_EQ(kelva.settings.wordTranslation, 1);
    EXPECT_EQ(kelva.keyFeed.marginWalk, 0) << "the walk has run";
    EXPECT_EQ(kelva.keyFeed.walkSteps, 0) << "and come back";
    EXPECT_EQ(kelva.keyFeed.setupActive, 0);
    EXPECT_EQ(pc.screenRow(0), "     Um texto curto.") << "the walk took back every arrow";
}

// After the pop-up of each of the four default hotkeys the BIOS's shift
// flags match the keys held: none, so the next key arrives plain.
TEST(ShiftFlags, AfterEachHotkeysPopupTheNextKeyArrivesWithoutModifiers) {
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"translation, Ctrl + Left Shift", "key ctrl+lshift\nsettle\nexpect Please type in a word.\nkey Esc\nsettle\n"},
        {"setup, Alt + Right Shift", "key alt+rshift\nsettle\nexpect SETUP\nkey Esc\nsettle\n"},
        {"accent, Alt + C", "key alt+c\nticks 3\nsettle\n"},
        {"removal, Ctrl + Alt + E", "key ctrl+alt+e\nsettle\nexpect removed from memory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResidentSession pc({"fg"});
        std::vector<uint16_t> keys;
        std::vector<uint8_t> held;
        pc.program("fg", [&](pc::Cpu& cpu) {
            cpu.sti();
            for (;;) {
                cpu.regs.ax = 0;
                cpu.interrupt(0x16);
                keys.push_back(cpu.regs.ax);
                held.push_back(pc.memory().readByte(FarPtr(0x40, 0x17)) & 0x0F);
                if (cpu.regs.al() == 'q') return;
            }
        });
        EXPECT_EQ(pc.run(std::string("settle\n") + c.script + "key x\nkey q\nsettle\n"), 0) << pc.output;
        EXPECT_EQ(keys, (std::vector<uint16_t>{0x2D78, 0x1071}));
        EXPECT_EQ(held, (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(pc.memory().readByte(FarPtr(0x40, 0x17)) & 0x0F, 0);
    }
}

// Vectors 8, 9, 13h and 28h, each time the program runs.
struct VectorLog {
    std::vector<std::vector<uint32_t>> runs;
    void program(ResidentSession& pc) {
        pc.program("vec", [this](pc::Cpu& cpu) {
            runs.push_back({});
            for (uint8_t v : {0x08, 0x09, 0x13, 0x28}) runs.back().push_back(cpu.vector(v).toVectorDword());
        });
    }
};

TEST(Removal, AtThePromptKelvaLeavesMemShowsNoBlockAndItStartsAgain) {
    ResidentSession pc({});
    VectorLog vectors;
    vectors.program(pc);
    pc.write("autoexec.bat", "@echo off\r\nvec\r\nc:\\kelva\\kelva c:\\kelva\r\nvec\r\n");
    const std::string script =
        "settle\ntype mem\nkey Enter\nsettle\nexpect KELVA\n"
        "key ctrl+alt+e\nsettle\nexpect Lexavo 3.0 has been removed from memory.\n"
        "type vec\nkey Enter\nsettle\ntype cls\nkey Enter\nsettle\ntype mem\nkey Enter\nsettle\nscreen\n"
        "type c:\\kelva\\kelva c:\\kelva\nkey Enter\nsettle\nexpect To activate please press\n"
        "type vec\nkey Enter\nsettle\n";
    EXPECT_EQ(pc.run(script), 0) << pc.output;
    ASSERT_EQ(vectors.runs.size(), 4u);
    EXPECT_NE(vectors.runs[1], vectors.runs[0]) << "kelva hooked the four vectors";
    EXPECT_EQ(vectors.runs[2], vectors.runs[0]) << "removal put every one of them back";
    EXPECT_EQ(vectors.runs[3], vectors.runs[1]) << "the new start hooks them again, at the same place";
    const size_t listing = pc.output.find("Segment     Size  Owner");
    ASSERT_NE(listing, std::string::npos) << pc.output;
    EXPECT_EQ(pc.output.find("KELVA", listing), std::string::npos) << "mem after removal:\n" << pc.output;
    EXPECT_EQ(pc.residentCopies().size(), 1u);
    pc.machine().dos.arena().check();
}

// kelva's three dictionary files are open for its whole resident life;
// removal closes them, or every start and removal would keep three entries
// of DOS's file table for ever, until neither kelva nor any other program
// could open a file.
TEST(Removal, GivesBackTheDictionaryFilesSoStartingAgainAndAgainKeepsWorking) {
    for (const pc::DosVersion version : {pc::DosVersion{5, 0}, pc::DosVersion{3, 30}, pc::DosVersion{2, 11}}) {
        SCOPED_TRACE("DOS " + std::to_string(version.major) + "." + std::to_string(version.minor));
        ResidentSession pc({}, version);
        std::string script = "settle\n";
        for (int i = 0; i < 16; ++i)
            script += "key ctrl+alt+e\nsettle\nexpect removed from memory\n"
                      "type c:\\kelva\\kelva c:\\kelva\nkey Enter\nsettle\n";
        EXPECT_EQ(pc.run(script), 0) << pc.output;
        ASSERT_EQ(pc.residentCopies().size(), 1u);
        const dictionary::DictionaryStore& store = pc.kelva().dictionary;
        EXPECT_NE(uint16_t(store.indexFile), 0xFFFF);
        EXPECT_NE(uint16_t(store.tailFile), 0xFFFF);
        EXPECT_NE(uint16_t(store.recordFile), 0xFFFF);
    }
}

// A resident program loaded after kelva that hooks the keyboard interrupt
// and hands every key on to kelva's handler.
constexpr uint16_t HookEntry = 0x0200, HookPrevious = 0x00F4;
void laterKeyboardHook(pc::Cpu& cpu) {
    const uint16_t own = cpu.regs.cs;
    cpu.callInterruptHandler(FarPtr::fromVectorDword(cpu.memory().readDword(FarPtr(own, HookPrevious))));
}

TEST(Removal, BehindALaterKeyboardHookTheBellRingsAndEveryHotkeyStillWorks) {
    ResidentSession pc({"hook9", "wp c:\\t.txt"});
    pc.program("hook9", [](pc::Cpu& cpu) {
        const uint16_t own = cpu.regs.cs;
        cpu.memory().writeDword(FarPtr(own, HookPrevious), cpu.vector(0x09).toVectorDword());
        cpu.registerRoutine(FarPtr(own, HookEntry), pc::RoutineOwner{pc::RoutineOwner::Kind::Program, own},
                            pc::RoutineKind::Interrupt, laterKeyboardHook, "later keyboard hook");
        cpu.setVector(0x09, FarPtr(own, HookEntry));
        cpu.regs.ax = 0x3100;
        cpu.regs.dx = 0x30;
        cpu.interrupt(0x21);
    });
    const std::string script =
        "settle\nkey ctrl+alt+e\nticks 5\nsettle\n"
        "type a\nkey alt+c\nsettle\nexpect-row 0           á\n"
        "down alt\ndown rshift\nticks 2\nup rshift\nup alt\nsettle\nexpect SETUP\nexpect ESC-Exit\nkey 1\nkey Esc\nsettle\n"
        // Word translation on again, and its hotkey opens the pop-up.
        "down alt\ndown rshift\nticks 2\nup rshift\nup alt\nsettle\nkey 1\nkey Esc\nsettle\n"
        "key ctrl+lshift\nsettle\nexpect Word/Phrase to Translate\nkey Esc\nsettle\n"
        "key ctrl+alt+e\nticks 5\nsettle\nexpect-row 0           á\n";
    EXPECT_EQ(pc.run(script), 0) << pc.output;
    EXPECT_TRUE(bellRang(pc));
    ASSERT_EQ(pc.residentCopies().size(), 1u) << "kelva stays resident";
    const KelvaData& kelva = pc.kelva();
    EXPECT_EQ(kelva.settings.wordTranslation, 1) << "the setup window took key 1 twice";
    EXPECT_EQ(pc.cpu().routineNameAt(pc.cpu().vector(0x09)), "later keyboard hook");
    EXPECT_EQ(pc.cpu().vector(0x08).toVectorDword(), FarPtr(kelva.resident.ownTimer).toVectorDword());
    EXPECT_EQ(kelva.requests.removeRequested, 0);
    pc.machine().dos.arena().check();
}

}  // namespace
}  // namespace lexavo::resident
