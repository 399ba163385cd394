// Word capture: the word at the cursor of display page 0, read straight out
// of text video memory, for the translation pop-up.
//
// captureWord finds where the word begins and ends around the cursor, notes
// a punctuation character met on the way, tells the key feeder how many
// cells left of the cursor (backspaceCount) and at and right of it
// (deleteCount) make up the word, paints the word in the mark attribute
// and, in document translation, counts the right arrows that carry the
// application's cursor from this word to the next (nextWordSteps). It never
// changes a character of the screen.
//
// The caller zero-fills word and punctuation and sets backspaceCount and
// nextWordSteps to 0 first.
#pragma once

#include <cstdint>

#include "popups/popup_state.h"
#include "popups/word_sets.h"
#include "textmode/machine_types.h"

namespace lexavo::popups {

using textmode::Cpu;

inline constexpr uint8_t CaptureScanLimit = 35;   // characters the leftward scan takes
inline constexpr uint8_t WordLimit = 34;          // characters of a captured word
inline constexpr uint8_t NextWordStepLimit = 250;

// Character classes of the screen's bytes: letters are A-Z and a-z only.
inline constexpr bool isLetter(uint8_t ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
inline constexpr bool isUpperCase(uint8_t ch) { return ch >= 'A' && ch <= 'Z'; }
inline constexpr bool isPunctuation(uint8_t ch) {
    return (ch >= 33 && ch <= 47) || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96) || (ch >= 123 && ch <= 126);
}
// The feminine and masculine ordinal indicators ª and º (code pages 437,
// 850, 860 and 865).
inline constexpr bool isOrdinalMark(uint8_t ch) { return ch == 166 || ch == 167; }

// 1 when ch is one of the bytes of the NUL-terminated set, else 0.
uint8_t inCharSet(uint8_t ch, const uint8_t* set);

// word: 35 bytes; punctuation: at least 2. Returns 1 when the leftward scan
// took at least one character, else 0 (word and punctuation untouched).
// It writes the feeder's erase counts and next-word steps into feed, ends a
// document translation that has run out of words in settings, and marks the
// word in geometry's mark attribute.
uint8_t captureWord(Cpu& cpu, KeyFeed& feed, Settings& settings, const WordSets& sets, const PopupGeometry& geometry,
                    uint8_t* word, int16_t& startColumn, uint8_t* punctuation);

}  // namespace lexavo::popups
