// INT 13h as programs and resident hooks see it: status in AH and CF, the
// drive without a disk, and the time a call takes with interrupts served.
#include <vector>

#include "pc/bios/bios_data.h"
#include "tests/pc/bios_fixture.h"

namespace pc {
namespace {

// Issues INT 13h on a booted machine and checks the registers, flags, BIOS data and elapsed time
// that result. The constructor puts media in drives 0x01 and 0x80 only, so the tests can count on
// drive 0x00 starting empty. Requests go through the fixture's call(), which takes its registers
// by value, so one request can be sent again unchanged. Later tests put program routines on the
// interrupt vectors and chain to the handler found there before, which is why the old vector is
// read before it is replaced.
struct BiosDisk : BiosFixture {
    BiosDisk() {
        bios.setMediaPresent(0x01, true);
        bios.setMediaPresent(0x80, true);
    }
    Registers read(uint8_t drive, uint8_t sectors = 1) {
        Registers r;
        r.ax = uint16_t(0x0200 | sectors);
        r.cx = 0x0001;  // cylinder 0, sector 1
        r.dx = drive;
        r.es = 0x5000;
        r.bx = 0x0000;
        return call(0x13, r);
    }
};

struct DiskCase {
    const char* name;
    uint16_t ax;
    uint16_t cx;
    uint8_t drive;
    uint8_t ah;  // expected
    bool carry;
    uint8_t al;
};

TEST_F(BiosDisk, StatusInAhAndCarryForEachDrive) {
    // The rows share one machine and depend on their order: the second asks for the status the
    // first left behind, and the reset after it clears that status. The final checks on the data
    // area read what the last floppy and hard disk rows left.
    const DiskCase cases[] = {
        {"read from A: without a disk", 0x0201, 0x0001, 0x00, 0x80, true, 0},
        {"last status after it", 0x0100, 0, 0x00, 0x80, true, 0},
        {"reset A:", 0x0000, 0, 0x00, 0x00, false, 0},
        {"read 3 sectors from B:", 0x0203, 0x0001, 0x01, 0x00, false, 3},
        {"write to C:", 0x0302, 0x0001, 0x80, 0x00, false, 2},
        {"sector 0 is a bad parameter", 0x0201, 0x0000, 0x80, 0x01, true, 0},
        {"a drive that is not there", 0x0201, 0x0001, 0x81, 0x01, true, 0x01},
        {"an unknown function", 0x7700, 0, 0x80, 0x01, true, 0},
    };
    for (const DiskCase& c : cases) {
        Registers r;
        r.ax = c.ax;
        r.cx = c.cx;
        r.dx = c.drive;
        const Registers out = call(0x13, r);
        EXPECT_EQ(hex4(out.ah()), hex4(c.ah)) << c.name;
        EXPECT_EQ(out.carry(), c.carry) << c.name;
        EXPECT_EQ(hex4(out.al()), hex4(c.al)) << c.name;
        EXPECT_TRUE(out.interruptsEnabled()) << c.name << ": the caller's IF was not restored";
    }
    EXPECT_EQ(bios.data().floppyLastStatus, 0x00) << "0040:0041 after the reset of A:";
    EXPECT_EQ(bios.data().hardDiskLastStatus, 0x01) << "0040:0074 after the bad call";
}

TEST_F(BiosDisk, MediaComingAndGoingIsSeenByTransfersAndTheChangeLine) {
    EXPECT_EQ(read(0x00).ah(), 0x80);
    bios.setMediaPresent(0x00, true);
    Registers changeLine;
    changeLine.setAh(0x16);
    changeLine.dx = 0x00;
    // The first query after the disk goes in reports the change (AH 06h with carry), and that
    // report also clears it, so the same request sent again must give 0.
    const Registers first = call(0x13, changeLine);
    EXPECT_EQ(first.ah(), 0x06);
    EXPECT_TRUE(first.carry());
    EXPECT_EQ(call(0x13, changeLine).ah(), 0x00) << "the change line stayed set";
    const Registers ok = read(0x00, 2);
    EXPECT_EQ(ok.ah(), 0);
    EXPECT_FALSE(ok.carry());
    EXPECT_EQ(ok.al(), 2);
    bios.setMediaPresent(0x00, false);
    EXPECT_EQ(read(0x00).ah(), 0x80);
}

TEST_F(BiosDisk, ParametersAndDriveTypes) {
    Registers params;
    params.setAh(0x08);
    params.dx = 0x00;
    const Registers floppy = call(0x13, params);
    EXPECT_FALSE(floppy.carry());
    EXPECT_EQ(floppy.bl(), 0x04) << "1.44 MB drive";
    // CH, CL and DH hold the highest cylinder, the sectors per track and the highest head, not
    // counts: 80 cylinders x 2 heads x 18 sectors make 2880 sectors.
    EXPECT_EQ(floppy.ch(), 79);
    EXPECT_EQ(floppy.cl(), 18);
    EXPECT_EQ(floppy.dh(), 1);
    EXPECT_EQ(FarPtr(floppy.es, floppy.di), cpu.vector(0x1E)) << "ES:DI is not the diskette table";
    params.dx = 0x80;
    const Registers hard = call(0x13, params);
    EXPECT_FALSE(hard.carry());
    EXPECT_EQ(hard.dl(), 1) << "hard disk count";
    EXPECT_EQ(bios.data().hardDiskCount, 1);

    Registers type;
    type.setAh(0x15);
    type.dx = 0x80;
    const Registers hardType = call(0x13, type);
    EXPECT_EQ(hardType.ah(), 0x03);
    EXPECT_FALSE(hardType.carry());
    // CX:DX is a 32-bit sector count, high word first. 1024 x 16 x 63 is 1032192, or 0xFC000, so
    // CX is 0x000F and DX is 0xC000.
    EXPECT_EQ((uint32_t(hardType.cx) << 16 | hardType.dx), 1024u * 16 * 63);
    type.dx = 0x00;
    EXPECT_EQ(call(0x13, type).ah(), 0x02) << "A: has a change line, disk or not";
    type.dx = 0x81;
    const Registers absent = call(0x13, type);
    EXPECT_EQ(absent.ah(), 0x00) << "a second hard disk that is not there";
    EXPECT_FALSE(absent.carry());
}

TEST_F(BiosDisk, TimerAndKeyboardInterruptsArriveWhileACallWaits) {
    std::vector<int> depthsAtTick;
    const FarPtr previous = cpu.vector(0x1C);
    programRoutine(0x0100, "test INT 1Ch", [&](Cpu& c) {
        depthsAtTick.push_back(c.depth());
        c.callInterruptHandler(previous);
    });
    cpu.setVector(0x1C, FarPtr(ProgramSegment, 0x0100));
    int insideDisk = 0;
    const FarPtr bios13 = cpu.vector(0x13);
    // The counter is above zero just while the BIOS handler runs beneath this wrapper, which is
    // how the tick routine tells a tick inside a disk call from one between calls.
    programRoutine(0x0200, "test INT 13h counter", [&](Cpu& c) {
        ++insideDisk;
        c.callInterruptHandler(bios13);
        --insideDisk;
    });
    cpu.setVector(0x13, FarPtr(ProgramSegment, 0x0200));
    int ticksInsideDisk = 0;
    programRoutine(0x0300, "test INT 1Ch inside", [&](Cpu& c) {
        if (insideDisk) ++ticksInsideDisk;
        c.callInterruptHandler(FarPtr(ProgramSegment, 0x0100));
    });
    cpu.setVector(0x1C, FarPtr(ProgramSegment, 0x0300));

    cpu.cli();  // the caller's own state does not matter: the BIOS enables
    board.keyboard.tap(0x1E);
    // A timer tick comes about every 55 ms, so 200 ms of disk calls contain at least three. call()
    // copies IF from the CPU into the next request, so the calls go in with interrupts off and the
    // last check expects them still off.
    for (int i = 0; i < 100; ++i) read(0x80);  // 100 calls: 200 ms
    EXPECT_GE(ticksInsideDisk, 3);
    EXPECT_FALSE(bios.keyBuffer().empty()) << "the key typed during the calls never arrived";
    EXPECT_FALSE(cpu.regs.interruptsEnabled()) << "INT 13h left interrupts enabled for its caller";
}

// What a resident wrapper must hand back: everything the BIOS returned.
TEST_F(BiosDisk, AChainingWrapperPassesEveryResultRegisterBack) {
    // Taken before the wrapper is installed; read later, it would make the wrapper chain to
    // itself.
    const FarPtr bios13 = cpu.vector(0x13);
    // It returns the flags the BIOS left, as a wrapper patching its own
    // stacked FLAGS (or leaving with RETF 2) does.
    programRoutine(0x0400, "pass-through INT 13h", [bios13](Cpu& c) { c.callInterruptHandler(bios13); },
                   RoutineKind::InterruptStatus);
    struct Call {
        const char* name;
        uint16_t ax, cx, dx;
    };
    const Call calls[] = {
        {"read", 0x0201, 0x0001, 0x0080},
        {"parameters of A:", 0x0800, 0, 0x0000},
        {"type of C:", 0x1500, 0, 0x0080},
        {"read from B: with sector 0", 0x0201, 0x0000, 0x0001},
    };
    for (const Call& c : calls) {
        Registers in;
        in.ax = c.ax;
        in.cx = c.cx;
        in.dx = c.dx;
        in.bx = 0x1234;
        in.es = 0x4321;
        in.di = 0x5555;
        // The previous round left the wrapper on the vector, so the BIOS handler goes back first
        // to give the direct result for comparison.
        cpu.setVector(0x13, bios13);
        const Registers direct = call(0x13, in);
        cpu.setVector(0x13, FarPtr(ProgramSegment, 0x0400));
        const Registers wrapped = call(0x13, in);
        EXPECT_EQ(hex4(wrapped.ax), hex4(direct.ax)) << c.name;
        EXPECT_EQ(hex4(wrapped.bx), hex4(direct.bx)) << c.name;
        EXPECT_EQ(hex4(wrapped.cx), hex4(direct.cx)) << c.name;
        EXPECT_EQ(hex4(wrapped.dx), hex4(direct.dx)) << c.name;
        EXPECT_EQ(hex4(wrapped.es), hex4(direct.es)) << c.name;
        EXPECT_EQ(hex4(wrapped.di), hex4(direct.di)) << c.name;
        EXPECT_EQ(wrapped.carry(), direct.carry()) << c.name;
    }
    // The loop only shows that both paths agree. This call, still through the wrapper, requires
    // that carry is really set.
    EXPECT_TRUE(call(0x13, Registers{.ax = 0x0201, .cx = 0x0000, .dx = 0x0001}).carry())
        << "the failed read's carry did not come through the wrapper";
}

}  // namespace
}  // namespace pc
