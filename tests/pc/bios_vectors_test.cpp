// What the BIOS leaves behind at power-on: every vector leads somewhere, the
// data area holds the values programs read, and the small services answer.
#include <string>

#include "pc/bios/bios_data.h"
#include "tests/pc/bios_fixture.h"

namespace pc {
namespace {

using BiosPowerOn = BiosFixture;

TEST(BiosVectors, EveryVectorButTheDisketteTableNamesABiosRoutine) {
    Board bare;
    Bios rom(bare);
    rom.install();
    // An int counter, because a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int n = 0; n < 256; ++n) {
        // Vector 1Eh points at data, the diskette parameter table, so no routine is expected
        // there. It is checked on its own below.
        if (n == 0x1E) continue;
        const FarPtr target = bare.cpu.vector(uint8_t(n));
        EXPECT_EQ(target.segment, Bios::RomSegment) << "vector " << hex4(uint16_t(n));
        EXPECT_TRUE(bare.cpu.hasRoutineAt(target)) << "vector " << hex4(uint16_t(n)) << " leads nowhere";
    }
    EXPECT_EQ(bare.cpu.vector(0x1E), FarPtr(Bios::RomSegment, Bios::DisketteParametersOffset));
    EXPECT_EQ(bare.memory.readByte(FarPtr(Bios::RomSegment, Bios::DisketteParametersOffset + 4)), 18)
        << "sectors a track in the diskette table";
}

TEST_F(BiosPowerOn, AnUnservedHardwareInterruptIsEndedSoLowerOnesStillCome) {
    board.pic.raise(5);
    board.poll();
    // A bit left in service would hold back IRQ 5 itself and the lower priorities, so the default
    // handler has to send the end of interrupt although no device is served.
    EXPECT_EQ(board.pic.inService(), 0);
    // The hooks programs chain into come back at once.
    for (uint8_t n : {0x1B, 0x1C, 0x28}) {
        const Registers before = cpu.regs;
        cpu.interrupt(n);
        // An equal SP shows that the three words pushed by the INT, FLAGS, CS and IP, were popped
        // again.
        EXPECT_EQ(cpu.regs.sp, before.sp) << "vector " << hex4(n);
    }
}

TEST_F(BiosPowerOn, DataAreaAndSmallServices) {
    const BiosDataArea& d = bios.data();
    EXPECT_EQ(d.keyBufferStart, 0x001E);
    EXPECT_EQ(d.keyBufferEnd, 0x003E);
    // The ring runs from 1Eh up to 3Eh, which is 32 bytes or 16 two-byte entries. Equal head and
    // tail mean that it is empty.
    EXPECT_EQ(d.keyBufferHead, d.keyBufferTail);
    EXPECT_EQ(d.videoMode, 3);
    EXPECT_EQ(d.screenColumns, 80);
    EXPECT_EQ(d.screenRowsMinusOne, 24);
    EXPECT_EQ(hex4(d.crtcPort), hex4(0x03D4));
    EXPECT_EQ(callAh(0x12, 0).ax, 640);
    const uint16_t equipment = callAh(0x11, 0).ax;
    EXPECT_EQ(hex4(equipment & 0x30), hex4(0x20)) << "80x25 colour";
    // Bit 0 says that diskette drives are present and bits 6-7 hold their number less one, so 41h
    // has 01 there and means two drives.
    EXPECT_EQ(hex4(equipment & 0xC1), hex4(0x41)) << "two diskette drives";
    Registers mono;
    mono.ax = 0x0007;
    call(0x10, mono);
    // Setting the mode must also update the equipment word, bits 4-5 going from 20h to 30h, and
    // the CRTC port, so that programs reading either one agree with the screen.
    EXPECT_EQ(hex4(callAh(0x11, 0).ax & 0x30), hex4(0x30)) << "mode 7 is monochrome";
    EXPECT_EQ(hex4(bios.data().crtcPort), hex4(0x03B4));
}

TEST_F(BiosPowerOn, KeyboardInterceptAndUnknownSystemFunctions) {
    Registers intercept;
    intercept.ax = 0x4F1E;
    // Carry set on entry means that the key should be processed. The default intercept must hand
    // back both carry and the scan code in AL; clearing carry would swallow the key.
    intercept.setCarry(true);
    const Registers kept = call(0x15, intercept);
    EXPECT_TRUE(kept.carry());
    EXPECT_EQ(kept.al(), 0x1E);
    const Registers unknown = callAh(0x15, 0xC0);
    EXPECT_TRUE(unknown.carry());
    EXPECT_EQ(hex4(unknown.ah()), hex4(0x86));
}

}  // namespace
}  // namespace pc
