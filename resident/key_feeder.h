// The key feeder: turns the keystroke work that pop-ups leave in KeyFeed
// into BIOS key words, a few at a time, on every timer tick, and drives the
// two cursor walks of document translation (measuring the application's
// margins, stepping to the next word and cueing its pop-up).
//
// Producers write the erase counts, then `erasing`, then `typeCount`, and
// `text` before `typeCount`: the feeder can run between any two statements
// of a pop-up, and since it tests the erase phase before the type phase, a
// request written in this order is never typed before it is erased.
#pragma once

#include <cstdint>

#include "popups/translation_popup.h"
#include "resident/data_area.h"

namespace lexavo::resident {

// Pacing, in timer ticks.
inline constexpr uint8_t ErasePaceTicks = 2;            // between two Delete or Backspace keys
inline constexpr uint8_t FirstCharPaceTicks = 2;        // from the last erase key to the first character
inline constexpr uint8_t DocumentTypePaceTicks = 3;     // between two characters in document translation
inline constexpr uint8_t CuePaceTicks = 3;              // idle ticks before the next word's pop-up is cued
inline constexpr uint8_t CharactersPerTick = 2;         // ordinary typing
// The margins before the first walk has measured them.
inline constexpr uint8_t DefaultLeftMargin = 10, DefaultRightMargin = 70;

// A margin walk ends without measuring when a right arrow leaves the cursor
// where it was (the application does not wrap), or at the latest after this
// many arrows, more than any 80-column line needs to wrap. It then keeps the
// margins it had, and every arrow that moved the cursor is taken back.
inline constexpr uint8_t MarginWalkLimit = 81;

// The key words the feeder stores.
inline constexpr uint16_t RightArrowKey = 0x4D00, LeftArrowKey = 0x4B00, DeleteKey = 0x5300, BackspaceKey = 0x0E08;

// One tick's work: at most one phase, at most two keys and one cursor read,
// no DOS call. A key that the full BIOS buffer refuses is offered again on
// a later tick. Interrupts stay disabled for the whole call, so a tick
// arriving meanwhile cannot start a second, nested call; IF is left as the
// caller had it.
void feedKeys(Cpu& cpu, KelvaData& d);

// The translation pop-up's text becomes the feeder's work: the text (with
// its punctuation, blank and capital) copied into KeyFeed::text, the walk
// to the next word corrected for what the replacement adds, then erasing
// and typeCount set, in the order above. The erase counts were set by the
// word capture.
void takeTranslation(KeyFeed& f, const Settings& settings, const popups::TextToType& typed);

}  // namespace lexavo::resident
