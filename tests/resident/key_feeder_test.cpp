// The key feeder over virtual ticks: each case fills KeyFeed as a producer
// would, calls feedKeys once a tick inside a program of the virtual PC, and
// lets a small stand-in application take the keys after every tick (moving
// its cursor for the arrows), so that the table reads as the keys the
// application saw, tick by tick.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/bios/key_buffer.h"
#include "resident/data_area.h"
#include "resident/key_feeder.h"
#include "resident/startup.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"
#include "textmode/far_memory.h"
#include "textmode/interrupts.h"

namespace lexavo::resident {
namespace {

using lexavo::testing::VirtualPc;

constexpr uint16_t FillerKey = 0x2C7A;   // z: what the user typed into a buffer the application is not reading

// How the stand-in application moves its cursor on the arrow keys.
enum class Cursor : uint8_t {
    Still,        // arrows are recorded only
    Typewriter,   // columns 10 to 69; Right at 69 goes to column 10 of the next row, Left at 10 back to 69
    NoWrap,       // columns 10 to 69; Right at 69 and Left at 10 do nothing
};

// One row of a table. The rows are filled by position, so a new field belongs at the end, and a
// row that needs a late field must spell out the ones before it.
struct FeedCase {
    const char* name;
    std::function<void(KelvaData&)> produce;   // what the producer left before the first tick
    int ticks;
    // A tick without keys leaves no entry. A raised pop-up request is logged as "cue" ahead of the
    // keys of its tick.
    const char* expected;                      // "tick:keys" for every tick the application got keys
    Cursor cursor = Cursor::Still;
    uint16_t row = 0, column = 0;              // the application's cursor at the start
    int fillerKeys = 0;                        // already in the BIOS buffer at the start
    // Ticks count from 1, so 0 means the application is awake from the start. With 2, a key stored
    // on tick 1 is logged under tick 2.
    int wakeTick = 0;                          // the application takes keys after every tick from this one on
    std::function<void(KelvaData&, int tick, pc::KeyBuffer&)> duringTick = nullptr;   // before that tick's call
    const char* screenRow = nullptr;           // written to the screen's cursor row before the first tick
};

// The erase names end in a space so that they stay apart from a key that follows in the same tick;
// run() trims the last one. Other keys are named by their low byte, the character code, which also
// lets a code such as 0x82 compare directly.
std::string keyName(uint16_t key) {
    switch (key) {
    case RightArrowKey: return "R";
    case LeftArrowKey: return "L";
    case DeleteKey: return "Del ";
    case BackspaceKey: return "BS ";
    default: return std::string(1, char(key & 0xFF));
    }
}

// Leaves the record as a producer that replaces text would: both counts, the erasing flag and the
// new text. The copy is unchecked, so the text and its terminating zero must fit the field.
void requestErase(KeyFeed& f, uint8_t backspaces, uint8_t deletes, const char* text) {
    f.backspaceCount = backspaces;
    f.deleteCount = deletes;
    f.erasing = 1;
    std::strcpy(reinterpret_cast<char*>(f.text), text);
    f.typeCount = uint8_t(std::strlen(text));
}

// Leaves erasing alone, so typing starts at once: "hello" begins on tick 1, while an erase with
// both counts 0 holds its first character back until tick 3.
void requestTyping(KeyFeed& f, const char* text) {
    std::strcpy(reinterpret_cast<char*>(f.text), text);
    f.typeCount = uint8_t(std::strlen(text));
}

struct FeedResult {
    std::string keys;
    KeyFeed feed{};
    uint16_t row = 0, column = 0;
};

struct KeyFeederTest : ::testing::Test {
    VirtualPc pc{lexavo::testing::currentTestName()};

    // Runs one case as a program. Within a tick the order is fixed: the case's own change, the
    // feeder, the log of a cue, then the application. The cursor therefore moves only after the
    // feeder's call, and the feeder can see the effect of an arrow on the next tick at the
    // earliest.
    FeedResult run(const FeedCase& c) {
        FeedResult result;
        pc.program("feeder", "feeder.com", [&](Cpu& cpu) {
            KelvaData& d = dataArea(cpu);
            // The record is set up before the producer runs, so that the case's values go on top
            // of the defaults and nothing from the previous case of the table is left in them.
            initializeDataArea(d);
            c.produce(d);
            pc::KeyBuffer buffer(pc.memory());
            // The BIOS key buffer has 16 slots and holds 15 keys, as one slot stays free to tell
            // full from empty. So 15 fillers make it full and 14 leave room for one key.
            for (int i = 0; i < c.fillerKeys; ++i) buffer.store(FillerKey);
            uint16_t row = c.row, column = c.column;
            // A text row is 80 cells of two bytes, character then attribute, hence 160 bytes a row
            // and 2 a column. Only the character byte is written. Twelve spaces and "sol" put the
            // s in column 12, at offset 24 of the row.
            if (c.screenRow != nullptr)
                for (int i = 0; c.screenRow[i] != 0; ++i)
                    textmode::writeByteAt(cpu, textmode::FarPtr(textmode::videoSegment(cpu), uint16_t(row * 160 + i * 2)),
                                          uint8_t(c.screenRow[i]));
            textmode::setCursor(cpu, uint8_t(row), uint8_t(column));
            for (int tick = 1; tick <= c.ticks; ++tick) {
                if (c.duringTick) c.duringTick(d, tick, buffer);
                feedKeys(cpu, d);
                std::string got;
                // Clearing the request plays the part of a pop-up that has come and gone. Without
                // it one cue would be logged again on every later tick. This does not wait for
                // wakeTick.
                if (d.requests.popupPending != 0) {
                    got += "cue ";
                    d.requests.popupPending = 0;
                }
                // An application that is awake empties the whole buffer, so two characters stored
                // in one tick are logged together, as in "11:bc". Before wakeTick the keys stay
                // where they are and take up room.
                while (tick >= c.wakeTick && !buffer.empty()) {
                    const uint16_t key = *buffer.take();
                    if (key == FillerKey) continue;
                    got += keyName(key);
                    if (c.cursor == Cursor::Still) continue;
                    const bool wraps = c.cursor == Cursor::Typewriter;
                    if (key == RightArrowKey) {
                        // At column 69 the typewriter cursor moves on to the next row, while the
                        // other kind stays put but has still consumed and logged the arrow.
                        if (column < 69) ++column;
                        else if (wraps) ++row, column = 10;
                    } else if (key == LeftArrowKey) {
                        // The test on row keeps the unsigned row from wrapping below 0: Left at
                        // row 0, column 10 changes nothing.
                        if (column > 10) --column;
                        else if (wraps && row > 0) --row, column = 69;
                    }
                    // The screen's cursor follows every key that is not filler, moved or not. An
                    // unchanged position after an arrow is what a walk that has reached its end
                    // looks like.
                    textmode::setCursor(cpu, uint8_t(row), uint8_t(column));
                }
                while (!got.empty() && got.back() == ' ') got.pop_back();
                if (!got.empty()) result.keys += (result.keys.empty() ? "" : " ") + std::to_string(tick) + ":" + got;
            }
            // Copied after the last tick while the program still runs; the checks made after run()
            // see this copy, not the live record.
            result.feed = d.keyFeed;
            result.row = row;
            result.column = column;
        });
        // A program that failed to load would leave the result at its zeros and empty string,
        // which a case that expects no keys would accept. This check keeps that from passing
        // unnoticed.
        EXPECT_EQ(pc.run("c:\\feeder.com").loadError, pc::DosError::None);
        return result;
    }
};

// The tick counts run past the last expected key, which proves that nothing more is sent and gives
// the idle phase time to rewind typeIndex. In the first case the last Delete goes on tick 8, the a
// on 10, then pairs on 11 and 12 and the single f on 13.
TEST_F(KeyFeederTest, ReplacingTextFollowsThePacingTicks) {
    const FeedCase cases[] = {
        {"four Deletes, then six characters: the first two ticks after the last Delete, then two a tick",
         [](KelvaData& d) { requestErase(d.keyFeed, 0, 4, "abcdef"); }, 16,
         "2:Del 4:Del 6:Del 8:Del 10:a 11:bc 12:de 13:f"},
        {"four Backspaces and no Delete, at the same spacing",
         [](KelvaData& d) { requestErase(d.keyFeed, 4, 0, "xy"); }, 12, "2:BS 4:BS 6:BS 8:BS 10:x 11:y"},
        {"every Delete goes before the first Backspace",
         [](KelvaData& d) { requestErase(d.keyFeed, 2, 2, "q"); }, 12, "2:Del 4:Del 6:BS 8:BS 10:q"},
        {"accent cycling: one Backspace, two ticks later the new character",
         [](KelvaData& d) { requestErase(d.keyFeed, 1, 0, "\x82"); }, 6, "2:BS 4:\x82"},
        {"an erase with both counts 0 ends at once without a key; typing waits the first-character delay",
         [](KelvaData& d) { requestErase(d.keyFeed, 0, 0, "xyz"); }, 6, "3:x 4:yz"},
        {"typing without an erase: two characters from the first tick",
         [](KelvaData& d) { requestTyping(d.keyFeed, "hello"); }, 5, "1:he 2:ll 3:o"},
        {"document translation types one character every three ticks, counting on from the erase",
         [](KelvaData& d) {
             // The a keeps the two-tick distance from the Backspace, on tick 4. The b comes on
             // tick 6 because the count of three is already running, and from there the distance
             // is three: 9, then 12.
             d.settings.documentTranslation = 1;
             requestErase(d.keyFeed, 1, 0, "abcd");
         },
         13, "2:BS 4:a 6:b 9:c 12:d"},
        {"with document translation off the idle phase only rewinds typeIndex",
         [](KelvaData& d) {
             // Steps are left over on purpose, to show that they send no arrow while the setting
             // is off. The 7 makes the later check for 0 meaningful, since the index starts out
             // different.
             d.keyFeed.nextWordSteps = 3;
             d.keyFeed.typeIndex = 7;
         },
         8, ""},
    };
    for (const FeedCase& c : cases) {
        const FeedResult r = run(c);
        EXPECT_EQ(r.keys, c.expected) << c.name;
        EXPECT_EQ(r.feed.typeCount, 0) << c.name;
        EXPECT_EQ(r.feed.typeIndex, 0) << c.name << ": the idle phase rewinds the text";
        EXPECT_EQ(r.feed.erasing, 0) << c.name;
    }
}

TEST_F(KeyFeederTest, DocumentTranslationStepsToTheNextWordAndCuesItsPopup) {
    const FeedCase cases[] = {
        {"after the text, one right arrow a tick to the next word, then three idle ticks, then the cue, again every three ticks",
         [](KelvaData& d) {
             // The b goes on tick 5, then two arrows lead from column 10 to 12, where "sol"
             // begins. Three ticks after the last arrow, on tick 10, comes the cue; as run()
             // clears it, the next follows on tick 13.
             d.settings.documentTranslation = 1;
             d.keyFeed.nextWordSteps = 2;
             requestTyping(d.keyFeed, "ab");
         },
         13, "2:a 5:b 6:R 7:R 10:cue 13:cue", Cursor::Typewriter, 0, 10, 0, 0, nullptr, "            sol"},
        {"no stepping and no cue while the translation pop-up is open",
         [](KelvaData& d) {
             d.settings.documentTranslation = 1;
             d.keyFeed.nextWordSteps = 2;
             d.keyFeed.translationActive = 1;
         },
         6, "4:R 5:R", Cursor::Typewriter, 0, 10, 0, 0,
         [](KelvaData& d, int tick, pc::KeyBuffer&) {
             // This runs before the feeder's call, so the first arrow already goes on tick 4
             // itself. The case ends on tick 6, before a cue is due.
             if (tick == 4) d.keyFeed.translationActive = 0;
         },
         "            sol"},
        {"nor while the setup window is open",
         [](KelvaData& d) {
             d.settings.documentTranslation = 1;
             d.keyFeed.setupActive = 1;
         },
         9, "9:cue", Cursor::Still, 0, 0, 0, 0,
         [](KelvaData& d, int tick, pc::KeyBuffer&) {
             // No steps are left here, so only the idle ticks count: 7, 8 and 9, with the cue on
             // the third.
             if (tick == 7) d.keyFeed.setupActive = 0;
         }},
        {"a walk that starts inside a word (a cancelled pop-up) leaves it first, whatever the count said",
         [](KelvaData& d) {
             // The word "sol" fills columns 10 to 12 and "mar" starts at 14, so four arrows
             // suffice although the count says 9. The screen decides, not the count.
             d.settings.documentTranslation = 1;
             d.keyFeed.nextWordSteps = 9;
         },
         7, "1:R 2:R 3:R 4:R 7:cue", Cursor::Typewriter, 0, 10, 0, 0, nullptr, "          sol mar"},
    };
    for (const FeedCase& c : cases) {
        const FeedResult r = run(c);
        EXPECT_EQ(r.keys, c.expected) << c.name;
        EXPECT_EQ(r.feed.nextWordSteps, 0) << c.name;
    }
}

// Past the text's last word: an arrow that no longer moves the cursor ends
// document translation, and every arrow that moved it is taken back.
TEST_F(KeyFeederTest, ANextWordWalkThatFindsNoWordWalksBackAndEndsDocumentTranslation) {
    // From column 67 two arrows reach 69 and the third moves nothing. Only the two that moved are
    // taken back, on ticks 5 and 6. The run goes on to tick 10, so a cue three ticks after the
    // last arrow would show up on tick 9.
    const FeedCase c{"no word after the cursor, and the application does not wrap",
                     [](KelvaData& d) {
                         d.settings.documentTranslation = 1;
                         d.keyFeed.nextWordSteps = 2;
                     },
                     10, "1:R 2:R 3:R 5:L 6:L", Cursor::NoWrap, 0, 67};
    const FeedResult r = run(c);
    EXPECT_EQ(r.keys, c.expected);
    EXPECT_EQ(r.column, 67) << "the cursor is back where the walk began";
    EXPECT_EQ(r.feed.nextWordSteps, 0);
    EXPECT_EQ(r.feed.walkSteps, 0);
}

TEST_F(KeyFeederTest, MarginWalkMeasuresTheLineAndWalksBack) {
    struct WalkCase {
        FeedCase feed;
        // What the record must hold after the walk. The right margin is one past the last column
        // used: a line that ends at column 69 gives 70.
        uint8_t leftMargin, rightMargin;
    };
    // Builds a producer that asks for a walk with given starting margins. They differ from the 10
    // and 70 of the typewriter line, so that a measured margin can be told from one left alone.
    // The values are captured by copy because the producer is called after this function has
    // returned.
    auto walk = [](uint8_t left, uint8_t right) {
        return [left, right](KelvaData& d) {
            d.keyFeed.marginWalk = 1;
            d.keyFeed.leftMargin = left;
            d.keyFeed.rightMargin = right;
        };
    };
    // In the first case the tenth Right wraps to column 10 of row 4, so ten Lefts are needed, the
    // first of them back to column 69 of row 3. Without wrapping the tenth Right moves nothing and
    // nine Lefts are enough. One tick without an arrow lies between the two directions.
    const WalkCase cases[] = {
        {{"from column 60 of row 3: nine arrows to column 69, the tenth wraps to column 10, ten come back",
          walk(0, 80), 22, "1:R 2:R 3:R 4:R 5:R 6:R 7:R 8:R 9:R 10:R 12:L 13:L 14:L 15:L 16:L 17:L 18:L 19:L 20:L 21:L",
          Cursor::Typewriter, 3, 60},
         10, 70},
        {{"a walk that starts on row 0 measures row 0's line",
          walk(0, 80), 22, "1:R 2:R 3:R 4:R 5:R 6:R 7:R 8:R 9:R 10:R 12:L 13:L 14:L 15:L 16:L 17:L 18:L 19:L 20:L 21:L",
          Cursor::Typewriter, 0, 60},
         10, 70},
        {{"an application that does not wrap: the walk ends when an arrow stops moving the cursor, the margins stay",
          walk(5, 50), 24, "1:R 2:R 3:R 4:R 5:R 6:R 7:R 8:R 9:R 10:R 12:L 13:L 14:L 15:L 16:L 17:L 18:L 19:L 20:L",
          Cursor::NoWrap, 3, 60},
         5, 50},
        {{"nothing moves while the setup window is open",
          walk(0, 80), 12, "4:R 5:R 6:R 7:R 9:L 10:L 11:L 12:L", Cursor::Typewriter, 3, 66, 0, 0,
          [](KelvaData& d, int tick, pc::KeyBuffer&) { d.keyFeed.setupActive = tick < 4 ? 1 : 0; }},
         10, 70},
        {{"no arrow goes while keys wait in the buffer: every reading shows where the arrows have led",
          walk(0, 80), 8, "3:R 4:R 6:L 7:L", Cursor::Typewriter, 3, 68, 3, 2},
         10, 70},
    };
    for (const WalkCase& c : cases) {
        const FeedResult r = run(c.feed);
        EXPECT_EQ(r.keys, c.feed.expected) << c.feed.name;
        EXPECT_EQ(r.feed.leftMargin, c.leftMargin) << c.feed.name;
        EXPECT_EQ(r.feed.rightMargin, c.rightMargin) << c.feed.name;
        EXPECT_EQ(r.feed.marginWalk, 0) << c.feed.name;
        EXPECT_EQ(r.feed.walkSteps, 0) << c.feed.name;
        EXPECT_EQ(r.feed.walkStartRow, 0) << c.feed.name << ": ready for the next walk";
        // Row and column are both checked, since after a wrap one Left too few or too many can end
        // on another row.
        EXPECT_EQ(r.row, c.feed.row) << c.feed.name << ": the cursor is back where the walk began";
        EXPECT_EQ(r.column, c.feed.column) << c.feed.name;
    }
}

// Keys are taken after the feeder's call, so a buffer emptied on tick 3 has room for the feeder
// only on tick 4. The expected strings show that a refused key is neither lost nor counted as
// sent: the spacing starts from the tick on which it went in.
TEST_F(KeyFeederTest, AKeyTheFullBufferRefusesGoesAgainLater) {
    const FeedCase cases[] = {
        {"the buffer is full until tick 3: the first Delete goes on tick 4, the spacing goes on from there",
         [](KelvaData& d) { requestErase(d.keyFeed, 1, 2, "abc"); }, 16, "4:Del 6:Del 8:BS 10:a 11:bc", Cursor::Still,
         0, 0, 15, 3},
        {"one free slot: one character on tick 1, the next waits for room, none is lost",
         [](KelvaData& d) { requestTyping(d.keyFeed, "abcde"); }, 6, "2:a 3:bc 4:de", Cursor::Still, 0, 0, 14, 2},
        {"the first character after an erase, refused, goes on the next tick",
         [](KelvaData& d) { requestErase(d.keyFeed, 1, 0, "ab"); }, 8, "2:BS 5:a 6:b", Cursor::Still, 0, 0, 0, 0,
         [](KelvaData&, int tick, pc::KeyBuffer& buffer) {
             // Fills every free slot just before the call on which the a is due. The application
             // empties the buffer after that same call, so the a goes on tick 5.
             if (tick == 4)
                 while (buffer.store(FillerKey)) {}
         }},
        {"document translation: a refused character is typed on the next tick",
         [](KelvaData& d) {
             // The a, due on tick 2, meets a full buffer and goes on tick 3. The b follows three
             // ticks after that, on 6, not three after the tick first due.
             d.settings.documentTranslation = 1;
             requestTyping(d.keyFeed, "ab");
         },
         8, "3:a 6:b", Cursor::Still, 0, 0, 15, 2},
        {"a next-word arrow waits until the application has emptied a full buffer",
         [](KelvaData& d) {
             d.settings.documentTranslation = 1;
             d.keyFeed.nextWordSteps = 2;
         },
         4, "3:R 4:R", Cursor::Typewriter, 0, 10, 15, 2, nullptr, "            sol"},
    };
    for (const FeedCase& c : cases) {
        const FeedResult r = run(c);
        EXPECT_EQ(r.keys, c.expected) << c.name;
        EXPECT_EQ(r.feed.typeCount, 0) << c.name;
    }
}

// A tick that arrives inside one of the feeder's BIOS calls must not run a
// second feeder over the same record: the calls are made with IF clear,
// whatever the caller had, and the caller gets its IF back.
TEST_F(KeyFeederTest, TheFeedersBiosCallsRunWithInterruptsDisabled) {
    std::vector<bool> enabledAtCall;
    // Before a double colon the name pc is the namespace; elsewhere in the fixture it is the
    // virtual machine.
    pc::Cpu& c = pc.cpu();
    // Read before the vector is replaced; taken afterwards it would name the watch itself, which
    // would then call itself without end.
    const pc::FarPtr bios = c.vector(0x16);
    const pc::FarPtr watch(0xC800, 0x0020);
    c.registerRoutine(watch, pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus,
                      [&, bios](pc::Cpu& cpu) {
                          // INT pushes the flags, CS and IP and then clears IF, so the live flag
                          // would read clear for any caller. The caller's own flags lie above IP
                          // and CS, 4 bytes up from SP.
                          const uint16_t frameFlags =
                              pc.memory().readWord(pc::FarPtr(cpu.regs.ss, uint16_t(cpu.regs.sp + 4)));
                          enabledAtCall.push_back((frameFlags & pc::InterruptFlag) != 0);
                          // Hands the call on to the BIOS, so that the keys are really stored and
                          // the feeder goes on as usual.
                          cpu.callInterruptHandler(bios);
                      },
                      "test watch on INT 16h");
    c.setVector(0x16, watch);
    bool enabledAfter = false, disabledStays = false;
    pc.program("feeder", "feeder.com", [&](Cpu& cpu) {
        KelvaData& d = dataArea(cpu);
        initializeDataArea(d);
        requestTyping(d.keyFeed, "abc");
        // The two calls cover both states of the caller: the first is made with IF set, the second
        // with it clear. IF is read right after each call, before anything else changes it.
        textmode::enableInterrupts(cpu);
        feedKeys(cpu, d);
        enabledAfter = textmode::interruptsEnabled(cpu);
        textmode::disableInterrupts(cpu);
        feedKeys(cpu, d);
        disabledStays = !textmode::interruptsEnabled(cpu);
        textmode::enableInterrupts(cpu);
    });
    ASSERT_EQ(pc.run("c:\\feeder.com").loadError, pc::DosError::None);
    // "abc" takes two characters on the first call and one on the second, with one INT 16h for
    // each. The exact count also keeps the loop below from passing on an empty list.
    ASSERT_EQ(enabledAtCall.size(), 3u) << "three characters stored over two calls";
    for (const bool enabled : enabledAtCall) EXPECT_FALSE(enabled);
    EXPECT_TRUE(enabledAfter);
    EXPECT_TRUE(disabledStays);
}

}  // namespace
}  // namespace lexavo::resident
