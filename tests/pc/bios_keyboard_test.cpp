// INT 9 and INT 16h driven through the keyboard controller: what a key
// press under each shift state stores, the shift flags, the ring buffer,
// Ctrl-Break, and handlers hooked in front of the BIOS.
#include <optional>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/bios/keytable.h"
#include "tests/pc/bios_fixture.h"

namespace pc {
namespace {

// Feeds scan codes to the emulated keyboard controller and checks what INT 9 stores in the BIOS
// data area and the key buffer, and what INT 16h hands back. Tables of key presses and raw bytes
// run each row on a machine of its own, so lock states don't leak between rows. Other tests share
// one machine per test and hook INT 9, 15h or 1Bh to watch or alter the path of a byte. Queued
// keys reach the BIOS only as virtual time passes, so tests call settle(), or a service that lets
// time pass, before they look at the result.
struct KeyPress {
    uint8_t make;
    KeyPrefix prefix = KeyPrefix::None;
};

constexpr KeyPress LeftShift{0x2A}, LeftCtrl{0x1D}, LeftAlt{0x38}, RightCtrl{0x1D, KeyPrefix::E0};
constexpr KeyPress CapsLock{0x3A}, NumLock{0x45};

// Key words carry a scan or extended code in the high byte and the character in the low byte:
// 0x1E61 is make code 0x1E with 'a'. An empty basic means that functions 00h and 01h must not show
// the key at all.
struct KeyCase {
    const char* name;
    std::vector<KeyPress> locks;  // tapped first
    std::vector<KeyPress> held;   // held around the key
    KeyPress key;
    uint16_t enhanced;               // INT 16h 10h
    std::optional<uint16_t> basic;   // INT 16h 00h; none when it drops the key
};

// Where the two words differ, the basic one is what the 83-key set would give: the 0xE0 character
// of a grey key becomes 0 (0x48E0 to 0x4800), and a keypad key with 0xE0 in the high byte gets its
// make code back (0xE02F to 0x352F).
const KeyCase KeyCases[] = {
    {"F1", {}, {}, {0x3B}, 0x3B00, 0x3B00},
    {"Shift+F1", {}, {LeftShift}, {0x3B}, 0x5400, 0x5400},
    {"Ctrl+F1", {}, {LeftCtrl}, {0x3B}, 0x5E00, 0x5E00},
    {"Alt+F1", {}, {LeftAlt}, {0x3B}, 0x6800, 0x6800},
    {"Alt wins over Ctrl: Ctrl+Alt+F1", {}, {LeftCtrl, LeftAlt}, {0x3B}, 0x6800, 0x6800},
    {"a", {}, {}, {0x1E}, 0x1E61, 0x1E61},
    {"Shift+a", {}, {LeftShift}, {0x1E}, 0x1E41, 0x1E41},
    {"Caps Lock a", {CapsLock}, {}, {0x1E}, 0x1E41, 0x1E41},
    {"Caps Lock Shift+a", {CapsLock}, {LeftShift}, {0x1E}, 0x1E61, 0x1E61},
    {"Ctrl+a", {}, {LeftCtrl}, {0x1E}, 0x1E01, 0x1E01},
    {"right Ctrl+z", {}, {RightCtrl}, {0x2C}, 0x2C1A, 0x2C1A},
    {"Ctrl+a ignores Caps Lock", {CapsLock}, {LeftCtrl}, {0x1E}, 0x1E01, 0x1E01},
    {"Alt+a has character 0", {}, {LeftAlt}, {0x1E}, 0x1E00, 0x1E00},
    {"Caps Lock leaves digits alone: 1", {CapsLock}, {}, {0x02}, 0x0231, 0x0231},
    {"Shift+1", {}, {LeftShift}, {0x02}, 0x0221, 0x0221},
    {"Alt+1", {}, {LeftAlt}, {0x02}, 0x7800, 0x7800},
    {"Enter", {}, {}, {0x1C}, 0x1C0D, 0x1C0D},
    {"Ctrl+Enter", {}, {LeftCtrl}, {0x1C}, 0x1C0A, 0x1C0A},
    {"Shift+Tab", {}, {LeftShift}, {0x0F}, 0x0F00, 0x0F00},
    {"keypad Up", {}, {}, {0x48}, 0x4800, 0x4800},
    {"keypad 8 with Num Lock", {NumLock}, {}, {0x48}, 0x4838, 0x4838},
    {"keypad Up with Num Lock and Shift", {NumLock}, {LeftShift}, {0x48}, 0x4800, 0x4800},
    {"keypad 8 with Shift", {}, {LeftShift}, {0x48}, 0x4838, 0x4838},
    {"Caps Lock leaves the keypad alone", {CapsLock}, {}, {0x4B}, 0x4B00, 0x4B00},
    {"keypad Del", {}, {}, {0x53}, 0x5300, 0x5300},
    {"grey Up", {}, {}, {0x48, KeyPrefix::E0}, 0x48E0, 0x4800},
    {"grey Up ignores Num Lock", {NumLock}, {}, {0x48, KeyPrefix::E0}, 0x48E0, 0x4800},
    {"grey Right", {}, {}, {0x4D, KeyPrefix::E0}, 0x4DE0, 0x4D00},
    {"grey Left with Shift", {}, {LeftShift}, {0x4B, KeyPrefix::E0}, 0x4BE0, 0x4B00},
    {"grey Del", {}, {}, {0x53, KeyPrefix::E0}, 0x53E0, 0x5300},
    {"Ctrl+grey PgUp", {}, {LeftCtrl}, {0x49, KeyPrefix::E0}, 0x84E0, 0x8400},
    {"Ctrl+grey Up is enhanced only", {}, {LeftCtrl}, {0x48, KeyPrefix::E0}, 0x8DE0, std::nullopt},
    {"Alt+grey Home is enhanced only", {}, {LeftAlt}, {0x47, KeyPrefix::E0}, 0x9700, std::nullopt},
    {"keypad Enter", {}, {}, {0x1C, KeyPrefix::E0}, 0xE00D, 0x1C0D},
    {"keypad slash", {}, {}, {0x35, KeyPrefix::E0}, 0xE02F, 0x352F},
    {"F11 is enhanced only", {}, {}, {0x57}, 0x8500, std::nullopt},
    {"Alt+Esc is enhanced only", {}, {LeftAlt}, {0x01}, 0x0100, std::nullopt},
    {"keypad 5 without Num Lock is enhanced only", {}, {}, {0x4C}, 0x4C00, std::nullopt},
};

struct KeyWords : BiosFixture {
    void tap(KeyPress k) { board.keyboard.tap(k.make, k.prefix); }
    // The key is tapped twice because the test reads it once through function 10h and once through
    // 00h. Locks are tapped and released beforehand, while held keys stay down around both taps.
    void typeCase(const KeyCase& c) {
        for (const KeyPress& k : c.locks) tap(k);
        for (const KeyPress& k : c.held) board.keyboard.press(k.make, k.prefix);
        tap(c.key);
        tap(c.key);
        for (const KeyPress& k : c.held) board.keyboard.release(k.make, k.prefix);
        settle();
    }
};

TEST(KeyWordTable, EveryShiftStateGivesItsKeyWordThroughFunctions10hAnd00h) {
    for (const KeyCase& c : KeyCases) {
        // A fixture made by hand gives each row a newly booted machine. Test leaves TestBody pure
        // virtual, so the struct needs an empty one before it can be instantiated.
        struct Run : KeyWords {
            void TestBody() override {}
        } run;
        run.typeCase(c);
        const Registers peek = run.callAh(0x16, 0x11);
        ASSERT_FALSE(peek.zero()) << c.name << ": no key stored";
        EXPECT_EQ(hex4(peek.ax), hex4(c.enhanced)) << c.name << " (11h)";
        EXPECT_EQ(hex4(run.callAh(0x16, 0x10).ax), hex4(c.enhanced)) << c.name << " (10h)";
        // The 10h read took the first of the two words, so this peek meets the second. For an
        // enhanced-only key, 01h must discard that word as well as report none, or the
        // empty-buffer check at the end of the row fails.
        const Registers basicPeek = run.callAh(0x16, 0x01);
        if (c.basic) {
            ASSERT_FALSE(basicPeek.zero()) << c.name << ": 01h dropped a key of the 83-key set";
            EXPECT_EQ(hex4(basicPeek.ax), hex4(*c.basic)) << c.name << " (01h)";
            EXPECT_EQ(hex4(run.callAh(0x16, 0x00).ax), hex4(*c.basic)) << c.name << " (00h)";
        } else {
            EXPECT_TRUE(basicPeek.zero()) << c.name << ": 01h showed " << hex4(basicPeek.ax);
        }
        EXPECT_TRUE(run.bios.keyBuffer().empty()) << c.name << ": more keys than typed";
    }
}

TEST(KeyForCharacter, EveryPrintableCharacterComesBackFromItsKey) {
    std::string characters = "\r\t\b\x1b";
    for (int c = 32; c < 127; ++c) characters.push_back(char(c));
    for (const char ch : characters) {
        const auto key = keyForCharacter(uint8_t(ch));
        ASSERT_TRUE(key) << "no key types " << hex4(uint8_t(ch));
        // Translating the key forward again must return the character it was looked up for. For
        // 'a' the word is 0x1E61: the low byte 0x61 is the character and the high byte 0x1E the
        // make code.
        const uint16_t keyWord = translateKey(key->makeCode, KeyPrefix::None, key->shiftFlags);
        EXPECT_EQ(hex4(uint8_t(keyWord)), hex4(uint8_t(ch))) << "make code " << hex4(key->makeCode);
        EXPECT_EQ(keyWord >> 8, key->makeCode) << "character " << hex4(uint8_t(ch));
    }
    EXPECT_EQ(keyForCharacter(0xE3), std::nullopt) << "a character no US key types";
}

// The way a front end types text: each character's key, with Shift or Ctrl
// around it when it needs one, through INT 9 and back out of INT 16h.
TEST_F(KeyWords, TextTypedKeyByKeyComesBackFromTheBuffer) {
    const std::string text = "Hi, {x}|~ 42%\x01\r";
    std::string read;
    for (const char ch : text) {
        const auto key = keyForCharacter(uint8_t(ch));
        ASSERT_TRUE(key) << hex4(uint8_t(ch));
        // Ctrl is pressed only when the key needs exactly Ctrl, as \x01 does; any other nonzero
        // flags use left Shift. With no flags the value goes unused.
        const uint8_t modifier = key->shiftFlags == CtrlDown ? 0x1D : 0x2A;
        if (key->shiftFlags) board.keyboard.press(modifier);
        board.keyboard.tap(key->makeCode);
        if (key->shiftFlags) board.keyboard.release(modifier);
        settle();
        read.push_back(char(callAh(0x16, 0x00).al()));
    }
    EXPECT_EQ(read, text);
    // Each modifier pressed for a character was released after it, so a bit left here means a
    // break code was lost.
    EXPECT_EQ(bios.data().shiftFlags, 0);
}

TEST_F(KeyWords, AltWithKeypadDigitsTypesTheCharacterWhenAltIsReleased) {
    board.keyboard.press(0x38);
    // These are keypad make codes, typed with Num Lock off. Together the digits read as decimal
    // 65, or 0x41, and the word stored when Alt comes up has that character with scan code 0.
    for (uint8_t digit : {0x52, 0x4D, 0x4C}) board.keyboard.tap(digit);  // 0 6 5
    settle();
    EXPECT_TRUE(bios.keyBuffer().empty()) << "digits stored before Alt came up";
    board.keyboard.release(0x38);
    settle();
    EXPECT_EQ(hex4(callAh(0x16, 0x10).ax), hex4(0x0041));
    // The sum must return to 0, or the digits of the next Alt entry would be added to this one.
    EXPECT_EQ(bios.data().altKeypadValue, 0);
}

TEST_F(KeyWords, FakeShiftsAroundAGreyKeyChangeNoShiftState) {
    // The sequence is a fake Shift make (E0 2A), grey Up make and break (E0 48, E0 C8), then the
    // fake Shift break (E0 AA). A break code is the make code with bit 7 set; without regard for
    // the E0, the 2A would count as left Shift.
    const uint8_t bytes[] = {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA};
    board.keyboard.queueScanCodes(bytes);
    settle();
    EXPECT_EQ(bios.data().shiftFlags, 0);
    EXPECT_EQ(hex4(callAh(0x16, 0x10).ax), hex4(0x48E0));
}

// The bytes are raw scan codes, prefixes and breaks included. keysStored comes last with a default
// of 0, so only rows that put a key in the buffer give it.
struct FlagCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint8_t shiftFlags;    // 0040:0017
    uint8_t heldKeys;      // 0040:0018
    uint8_t flags3Held;    // 0040:0096 bits 2-3
    size_t keysStored = 0;
};

TEST(ShiftFlags, MakeAndBreakCodesKeepBothFlagBytes) {
    // Several rows separate a state from its repeats: three Insert makes store three keys but
    // toggle Insert once. In the Pause row, the 1D and 45 after E1 match the codes of Ctrl and Num
    // Lock, yet must set neither flag.
    const FlagCase cases[] = {
        {"left Shift down", {0x2A}, LeftShiftDown, 0, 0},
        {"right Shift down and up", {0x36, 0xB6}, 0, 0, 0},
        {"left Ctrl down", {0x1D}, CtrlDown, LeftCtrlHeld, 0},
        {"right Ctrl down", {0xE0, 0x1D}, CtrlDown, 0, RightCtrlHeld},
        {"both Ctrls, right released: still Ctrl", {0x1D, 0xE0, 0x1D, 0xE0, 0x9D}, CtrlDown, LeftCtrlHeld, 0},
        {"right Alt down", {0xE0, 0x38}, AltDown, 0, RightAltHeld},
        {"Caps Lock held", {0x3A}, CapsLockOn, CapsLockHeld, 0},
        {"Caps Lock repeating while held toggles once", {0x3A, 0x3A, 0x3A}, CapsLockOn, CapsLockHeld, 0},
        {"Caps Lock tapped twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0, 0, 0},
        {"Num Lock tapped", {0x45, 0xC5}, NumLockOn, 0, 0},
        {"Num Lock and Caps Lock tapped", {0x45, 0xC5, 0x3A, 0xBA}, NumLockOn | CapsLockOn, 0, 0},
        {"Num Lock tapped twice", {0x45, 0xC5, 0x45, 0xC5}, 0, 0, 0},
        {"Scroll Lock held", {0x46}, ScrollLockOn, ScrollLockHeld, 0},
        {"Insert repeating toggles once", {0x52, 0x52, 0x52}, InsertOn, InsertHeld, 0, 3},
        {"grey Insert tapped", {0xE0, 0x52, 0xE0, 0xD2}, InsertOn, 0, 0, 1},
        {"keypad 0 with Num Lock is no Insert", {0x45, 0xC5, 0x52, 0xD2}, NumLockOn, 0, 0, 1},
        {"SysRq held (Alt+Print Screen)", {0x38, 0x54, 0x54}, AltDown, LeftAltHeld | SysReqHeld, 0},
        {"SysRq released", {0x38, 0x54, 0xD4}, AltDown, LeftAltHeld, 0},
        {"Pause is no Ctrl and no Num Lock", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0, 0, 0},
        {"Print Screen stores nothing", {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}, 0, 0, 0},
    };
    for (const FlagCase& c : cases) {
        struct Run : BiosFixture {
            void TestBody() override {}
        } run;
        run.board.keyboard.queueScanCodes(c.bytes);
        run.settle();
        const BiosDataArea& d = run.bios.data();
        EXPECT_EQ(hex4(d.shiftFlags), hex4(c.shiftFlags)) << c.name << ": 0040:0017";
        EXPECT_EQ(hex4(d.heldKeys), hex4(c.heldKeys)) << c.name << ": 0040:0018";
        // The mask leaves out the other bits of this byte, about which the table makes no claim.
        EXPECT_EQ(hex4(d.keyboardFlags3 & (RightCtrlHeld | RightAltHeld)), hex4(c.flags3Held)) << c.name << ": 0040:0096";
        EXPECT_EQ(hex4(run.callAh(0x16, 0x02).al()), hex4(c.shiftFlags)) << c.name << ": INT 16h 02h";
        // The lamp bits are ordered differently from the lock flags: bit 0 is Scroll Lock, bit 1
        // Num Lock and bit 2 Caps Lock. Num Lock and Caps Lock together therefore give 0x06.
        const uint8_t lamps = uint8_t((c.shiftFlags & ScrollLockOn ? 0x01 : 0) | (c.shiftFlags & NumLockOn ? 0x02 : 0) |
                                      (c.shiftFlags & CapsLockOn ? 0x04 : 0));
        EXPECT_EQ(hex4(d.keyboardFlags4 & 0x07), hex4(lamps)) << c.name << ": lock lamps at 0040:0097";
        // The words are taken straight from the buffer, so the count isn't affected by keys that
        // function 01h would drop.
        size_t stored = 0;
        while (run.bios.keyBuffer().take()) ++stored;
        EXPECT_EQ(stored, c.keysStored) << c.name << ": keys stored";
    }
}

TEST_F(KeyWords, ExtendedShiftFlagsNameTheSideOfEachModifier) {
    board.keyboard.press(0x1D, KeyPrefix::E0);
    board.keyboard.press(0x38);
    settle();
    // AL merges both sides of a modifier into one bit, while AH tells them apart: 0x02 for left
    // Alt and 0x04 for right Ctrl.
    const Registers r = callAh(0x16, 0x12);
    EXPECT_EQ(hex4(r.al()), hex4(CtrlDown | AltDown));
    EXPECT_EQ(hex4(r.ah()), hex4(0x02 | 0x04)) << "left Alt and right Ctrl";
}

TEST_F(KeyWords, SysRqIsAnnouncedOnInt15hAndShownByFunction12h) {
    std::vector<std::string> announced;
    const FarPtr bios15 = cpu.vector(0x15);
    programRoutine(0x0600, "test INT 15h SysRq watcher", [&](Cpu& c) {
        // INT 9 also passes scan codes through INT 15h with AH 4Fh, so the watcher records only AH
        // 85h and chains every call onward.
        if (c.regs.ah() == 0x85) announced.push_back(hex4(c.regs.ax));
        c.callInterruptHandler(bios15);
    });
    cpu.setVector(0x15, FarPtr(ProgramSegment, 0x0600));
    board.keyboard.press(0x38);
    board.keyboard.press(0x54);
    board.keyboard.press(0x54);  // the keyboard's repeat
    settle();
    EXPECT_EQ(hex4(callAh(0x16, 0x12).ah() & 0x80), hex4(0x80)) << "SysRq held";
    board.keyboard.release(0x54);
    board.keyboard.release(0x38);
    settle();
    EXPECT_EQ(hex4(callAh(0x16, 0x12).ah() & 0x80), hex4(0)) << "SysRq released";
    // AL is 0 for the press and 1 for the release. The repeated make code in between must not be
    // announced, so two entries are expected for three makes and breaks of SysRq.
    EXPECT_EQ(announced, (std::vector<std::string>{hex4(0x8500), hex4(0x8501)}));
    EXPECT_TRUE(bios.keyBuffer().empty()) << "SysRq stored a key";
}

TEST_F(KeyWords, CtrlBreakEmptiesTheBufferCallsInt1BhAndLeavesAZeroWord) {
    int breakCalls = 0;
    programRoutine(0x0100, "test INT 1Bh", [&](Cpu&) { ++breakCalls; });
    cpu.setVector(0x1B, FarPtr(ProgramSegment, 0x0100));
    // These two keys are waiting in the buffer when Break arrives, and must be gone afterwards.
    // The zero word is then the first thing function 00h returns.
    board.keyboard.tap(0x1E);
    board.keyboard.tap(0x30);
    board.keyboard.press(0x1D);
    board.keyboard.tap(0x46, KeyPrefix::E0);  // Ctrl+Pause sends E0 46 E0 C6
    board.keyboard.release(0x1D);
    settle();
    EXPECT_EQ(breakCalls, 1);
    EXPECT_EQ(bios.data().breakPressed & 0x80, 0x80);
    EXPECT_EQ(bios.data().shiftFlags & ScrollLockOn, 0) << "Break toggled Scroll Lock";
    EXPECT_EQ(hex4(callAh(0x16, 0x00).ax), hex4(0x0000));
    EXPECT_TRUE(bios.keyBuffer().empty()) << "keys typed before Break survived";
}

TEST_F(KeyWords, TheBufferHoldsFifteenKeysAndRefusesTheSixteenth) {
    const uint8_t letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                               0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};  // q..p a..h
    for (uint8_t make : letters) board.keyboard.tap(make);
    settle();
    // settle() has already seen all 32 bytes read, so the refused key's bytes didn't block the
    // controller. Ten letters of the top row and five of the next fit; the 'h' is lost.
    std::string typed;
    while (!callAh(0x16, 0x01).zero()) typed.push_back(char(callAh(0x16, 0x00).al()));
    EXPECT_EQ(typed, "qwertyuiopasdfg");
}

TEST_F(KeyWords, StoreKeyReportsAFullBufferAndTheRingWrapsInOrder) {
    Registers store;
    store.setAh(0x05);
    for (int i = 0; i < 15; ++i) {
        store.cx = uint16_t(0x1E00 | ('a' + i));
        EXPECT_EQ(call(0x16, store).al(), 0) << "key " << i << " refused";
    }
    // The refused word is a 'z'. Had it been stored, it would turn up in the order check below in
    // place of 'p', the sixteenth letter.
    store.cx = 0x2C7A;
    EXPECT_EQ(call(0x16, store).al(), 1) << "the sixteenth key was taken";
    // Take and store past the end of the ring several times.
    std::string order;
    for (int i = 0; i < 40; ++i) {
        order.push_back(char(callAh(0x16, 0x00).al()));
        // Each take frees room for one store, so the buffer stays at 15 keys. The letters go on
        // from 'p' (index 15) and return to 'a' when i is 11, matching the i % 26 sequence
        // expected below.
        store.cx = uint16_t(0x1E00 | ('a' + (15 + i) % 26));
        EXPECT_EQ(call(0x16, store).al(), 0);
    }
    std::string expected;
    for (int i = 0; i < 40; ++i) expected.push_back(char('a' + i % 26));
    EXPECT_EQ(order, expected);
}

TEST_F(KeyWords, AWaitingReadServesTheTimerAndTakesTheKeyTypedLater) {
    const uint32_t ticksBefore = bios.data().timerTicks;
    // The key is scheduled rather than typed now, so function 00h starts with an empty buffer and
    // has to let time run until it comes. At about 18.2 ticks a second, half a second holds nine
    // full ticks.
    board.scheduler.after(PitClocksPerSecond / 2, [this] { board.keyboard.tap(0x2D); });
    EXPECT_EQ(hex4(callAh(0x16, 0x00).ax), hex4(0x2D78));
    EXPECT_GE(bios.data().timerTicks - ticksBefore, 9u) << "ticks were held while INT 16h waited";
}

// A program that polls with 01h instead of waiting with 00h must still see
// time pass and its key arrive; at one frozen instant it would spin forever.
TEST_F(KeyWords, PollingForAKeyLetsTimePassUntilTheKeyArrives) {
    const uint32_t ticksBefore = bios.data().timerTicks;
    board.scheduler.after(PitClocksPerSecond / 4, [this] { board.keyboard.tap(0x2D); });
    // The limit on polls turns a clock that stands still into a test failure instead of an endless
    // loop.
    int polls = 0;
    while (callAh(0x16, 0x01).zero()) ASSERT_LT(++polls, 10'000'000) << "no key after many polls";
    EXPECT_EQ(hex4(callAh(0x16, 0x00).ax), hex4(0x2D78));
    EXPECT_GE(bios.data().timerTicks - ticksBefore, 4u) << "the timer did not run while the program polled";
}

// A byte that arrives while INT 9 is still busy with the previous one waits
// in the PIC until the BIOS's end of interrupt, even with interrupts enabled.
TEST_F(KeyWords, TheNextKeyboardInterruptWaitsForTheBiosEndOfInterrupt) {
    int keyboardEntries = 0;
    int enteredDuringWait = 0;
    std::vector<bool> heldAfterWait;
    bool waiting = false;
    const FarPtr bios9 = cpu.vector(0x09);
    programRoutine(0x0200, "test INT 09h counter", [&](Cpu& c) {
        ++keyboardEntries;
        if (waiting) ++enteredDuringWait;
        c.callInterruptHandler(bios9);
    });
    cpu.setVector(0x09, FarPtr(ProgramSegment, 0x0200));
    const FarPtr bios15 = cpu.vector(0x15);
    programRoutine(0x0300, "test INT 15h intercept that waits", [&](Cpu& c) {
        // Only the 4Fh scan code call made by INT 9 is delayed. Other functions, and calls that
        // come in while the wait is on, go straight to the BIOS.
        if (c.regs.ah() != 0x4F || waiting) {
            c.callInterruptHandler(bios15);
            return;
        }
        // Interrupts served during the wait may change registers, and AL holds the scan code that
        // INT 9 gets back, so the whole set is saved and restored.
        const Registers keep = c.regs;
        waiting = true;
        c.sti();
        board.passTime(clocksFromMilliseconds(20));
        waiting = false;
        // Bit 1 is IRQ 1. Set here, it shows that the next byte has raised its request, while the
        // unchanged count of entries shows that the request was held back.
        heldAfterWait.push_back((board.pic.requests() & 0x02) != 0);
        c.regs = keep;
        // Carry set on return from 4Fh tells INT 9 to process the scan code; clear would make it
        // drop the key. It goes into the stacked flags because those are what the return from the
        // interrupt restores.
        c.setFrameFlag(CarryFlag, true);
    });
    cpu.setVector(0x15, FarPtr(ProgramSegment, 0x0300));

    board.keyboard.tap(0x1E);
    board.keyboard.tap(0x30);
    settle();
    EXPECT_EQ(enteredDuringWait, 0) << "IRQ 1 was delivered before the end of interrupt";
    // Two taps send four bytes, 1E 9E 30 B0, with one interrupt each. After the last there is no
    // further byte to hold, hence the final false below.
    EXPECT_EQ(keyboardEntries, 4);
    EXPECT_EQ(heldAfterWait, (std::vector<bool>{true, true, true, false}))
        << "each byte but the last should have raised IRQ 1 and been held";
    std::string typed;
    while (!callAh(0x16, 0x01).zero()) typed.push_back(char(callAh(0x16, 0x00).al()));
    EXPECT_EQ(typed, "ab");
}

// Two programs hook INT 9, each saving the vector it found: the later one
// sees each key first and may keep it from the earlier one and the BIOS.
TEST_F(KeyWords, AHandlerHookedLaterSeesTheKeyFirstAndCanAbsorbIt) {
    std::vector<std::string> trace;
    const FarPtr bios9 = cpu.vector(0x09);
    programRoutine(0x0400, "first hook", [&, bios9](Cpu& c) {
        trace.push_back("first " + hex4(c.in(0x60)));
        c.callInterruptHandler(bios9);
    });
    cpu.setVector(0x09, FarPtr(ProgramSegment, 0x0400));
    // The vector now points at the first hook, so the second one chains to that and not directly
    // to the BIOS.
    const FarPtr firstHook = cpu.vector(0x09);
    programRoutine(0x0500, "second hook", [&, firstHook](Cpu& c) {
        const uint8_t scan = c.in(0x60);
        trace.push_back("second " + hex4(scan));
        if ((scan & 0x7F) == 0x2E) {  // c, make and break: kept from everyone
            // By not chaining, the hook takes over the BIOS's duties: it pulses bit 7 of port 61h
            // to acknowledge the byte, restores the port, and sends the end of interrupt to the
            // PIC. Without that last step IRQ 1 would stay in service and the 'd' would not
            // arrive.
            const uint8_t portB = c.in(0x61);
            c.out(0x61, uint8_t(portB | 0x80));
            c.out(0x61, portB);
            c.out(0x20, 0x20);
            return;
        }
        c.callInterruptHandler(firstHook);
    });
    cpu.setVector(0x09, FarPtr(ProgramSegment, 0x0500));

    board.keyboard.tap(0x2E);  // c
    board.keyboard.tap(0x20);  // d
    settle();
    // Both bytes of 'c' stop at the second hook, while make and break of 'd' pass through the
    // second and then the first.
    EXPECT_EQ(trace, (std::vector<std::string>{"second 002Eh", "second 00AEh", "second 0020h", "first 0020h",
                                               "second 00A0h", "first 00A0h"}));
    EXPECT_EQ(hex4(callAh(0x16, 0x00).ax), hex4(0x2064));
    EXPECT_TRUE(callAh(0x16, 0x01).zero()) << "the absorbed key reached the buffer";
    EXPECT_EQ(board.pic.inService(), 0) << "an interrupt was left in service";
}

}  // namespace
}  // namespace pc
