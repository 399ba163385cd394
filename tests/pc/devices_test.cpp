// The keyboard controller and the speaker on bare hardware (no BIOS).
#include <gtest/gtest.h>

#include <vector>

#include "pc/board.h"

namespace pc {
namespace {

// Runs the machine until no keyboard byte is left, reading port 60h on
// each IRQ 1 the way a handler would, without sending any end of interrupt
// until asked.
struct KeyboardBench {
    Board board;
    std::vector<uint8_t> bytesSeen;

    void takeOffered() {
        // Bit 1 is IRQ 1. Acknowledging takes the request, reading port 60h lets the controller
        // offer its next byte, and the end of interrupt frees the PIC for it. The next byte needs
        // another gap of machine time, so the caller passes time between calls.
        while (board.pic.requests() & 0x02) {
            board.pic.acknowledge(1);
            bytesSeen.push_back(board.in(0x60));
            board.out(0x20, 0x20);
        }
    }
};

TEST(Keyboard, OffersOneByteAtATimeAndTheNextOnlyAfterARead) {
    KeyboardBench k;
    k.board.keyboard.press(0x48, KeyPrefix::E0);  // grey Up: E0 48
    k.board.keyboard.release(0x48, KeyPrefix::E0);
    // A release sends the same prefix and the code with bit 7 set, 48h + 80h = C8h, so the queue
    // holds E0 48 E0 C8.
    EXPECT_EQ(k.board.keyboard.queuedBytes(), 4u);

    k.board.passTime(Keyboard::ByteGapClocks);
    ASSERT_EQ(k.board.pic.requests() & 0x02, 0x02) << "the first byte raises IRQ 1";
    k.board.pic.acknowledge(1);
    // Ending the interrupt without reading port 60h leaves the PIC free, so only the unread byte
    // can be holding the next one back.
    k.board.out(0x20, 0x20);

    // Not read yet: however long we wait, nothing else is offered.
    k.board.passTime(PitClocksPerSecond);
    EXPECT_EQ(k.board.pic.requests() & 0x02, 0) << "a second IRQ 1 before port 60h was read";
    EXPECT_EQ(k.board.in(0x64) & 0x01, 0x01) << "output buffer full while unread";
    EXPECT_EQ(k.board.in(0x60), 0xE0);
    // The first read marks the buffer empty, but the byte stays on the port until another replaces
    // it. Both reads must therefore come before the next gap passes.
    EXPECT_EQ(k.board.in(0x60), 0xE0) << "a second reader (the BIOS behind a hook) sees the same byte";
    EXPECT_EQ(k.board.in(0x64) & 0x01, 0x00);

    // One round for each of the three bytes left, because each is offered only a gap after the one
    // before was read.
    for (int i = 0; i < 3; ++i) {
        k.board.passTime(Keyboard::ByteGapClocks);
        k.takeOffered();
    }
    EXPECT_EQ(k.bytesSeen, (std::vector<uint8_t>{0x48, 0xE0, 0xC8}));
    EXPECT_FALSE(k.board.keyboard.busy());
}

TEST(Keyboard, PortBBitSevenPulseCountsAsAcknowledge) {
    Board board;
    const uint8_t before = board.in(0x61);
    board.out(0x61, uint8_t(before | 0x80));
    board.out(0x61, before);
    // Only bit 7 going from 0 to 1 counts. The first write makes that edge, the second drops the
    // bit, and this one changes nothing, so the count stays at one.
    board.out(0x61, before);  // no rising edge
    EXPECT_EQ(board.keyboard.acknowledgements(), 1u);
}

struct ToneCase {
    const char* name;
    uint16_t divisor;
    double hertz;
};

TEST(Speaker, SoundsAtChannelTwoFrequencyOnlyWithGateAndDataBits) {
    // The frequency is the PIT clock over the divisor: 11CAh is 4554, and 1,193,182 / 4554 = 262.0
    // Hz.
    const ToneCase cases[] = {
        {"beep 262 Hz", 0x11CA, 262.0},
        {"440 Hz", 0x0A98, 440.0},
        {"1 kHz", 0x04A9, 1000.2},
    };
    for (const ToneCase& c : cases) {
        Board board;
        board.out(0x61, 0x01);  // gate only: silent
        // Control byte B6h selects channel 2, square wave, low byte then high byte, which fixes
        // the order of the two writes to port 42h.
        board.out(0x43, 0xB6);
        board.out(0x42, uint8_t(c.divisor));
        board.out(0x42, uint8_t(c.divisor >> 8));
        EXPECT_TRUE(board.speaker.events().empty()) << c.name << ": sounded with the data bit clear";
        board.passTime(1000);
        board.out(0x61, 0x03);
        board.passTime(5000);
        board.out(0x61, 0x00);
        const auto& events = board.speaker.events();
        ASSERT_EQ(events.size(), 2u) << c.name;
        EXPECT_TRUE(events[0].on);
        // Port writes made directly on the board take no clocks here, so the events fall exactly
        // at 1000 and at 1000 + 5000 = 6000.
        EXPECT_EQ(events[0].at, 1000u) << c.name;
        EXPECT_EQ(events[0].divisor, c.divisor) << c.name;
        EXPECT_NEAR(events[0].frequencyHertz, c.hertz, 0.5) << c.name;
        EXPECT_FALSE(events[1].on);
        EXPECT_EQ(events[1].at, 6000u) << c.name;
    }
}

TEST(Speaker, ANewDivisorWhileSoundingIsANewToneAndTheSinkHearsIt) {
    // Declared before the board so that it is destroyed after it, since the speaker is given a
    // pointer to it.
    struct Recorder : ToneSink {
        std::vector<ToneEvent> heard;
        void toneChanged(const ToneEvent& e) override { heard.push_back(e); }
    } sink;
    Board board;
    board.speaker.setSink(&sink);
    board.out(0x43, 0xB6);
    board.out(0x42, 0xA9);
    board.out(0x42, 0x04);
    board.out(0x61, 0x03);
    // The tone stays at 04A9h until the high byte arrives. Then 0A98h takes effect whole, as a
    // second "on" event with no "off" between them.
    board.out(0x42, 0x98);  // low byte alone does not reload
    EXPECT_EQ(sink.heard.size(), 1u);
    board.out(0x42, 0x0A);
    ASSERT_EQ(sink.heard.size(), 2u);
    EXPECT_TRUE(sink.heard[1].on);
    EXPECT_EQ(sink.heard[1].divisor, 0x0A98u);
    EXPECT_EQ(sink.heard, board.speaker.events());
}

}  // namespace
}  // namespace pc
