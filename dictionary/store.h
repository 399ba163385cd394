// The dictionary store over DOS handles: loading the substitution table,
// opening (and creating) the three dictionary files, counting and reading
// index entries, and the word search. Everything it touches lies in
// DictionaryStore, in kelva's data area, because DOS reads into and writes
// from PC memory; nothing is kept between calls.
//
// Encoding and decoding are the format layer's encodeText and decodeCodes on
// store.table.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/format.h"
#include "dictionary/substitution.h"
#include "textmode/machine_types.h"

namespace lexavo::dictionary {

using textmode::Cpu;
using textmode::Le16;

inline constexpr uint16_t SubstitutionReadBytes = 64;

// The entries a search reads in one go once no more than these are open
// (see findWord): 2,046 bytes, at most five of DOS's sector buffers.
inline constexpr uint16_t StretchEntries = 186;

// A handle field of the store as DOS takes it; InvalidHandle when the file
// could not be opened.
inline constexpr uint16_t InvalidHandle = 0xFFFF;
inline int16_t handleOf(const Le16& field) { return int16_t(uint16_t(field)); }

struct DictionaryStore {
    SubstitutionTable table;
    Le16 indexFile;     // the handles, 0FFFFh when the file could not be opened
    Le16 tailFile;
    Le16 recordFile;
    IndexEntry probeEntry;                   // the entry just read by readEntryKey
    uint8_t tailBuffer[TailReadBytes + 1];   // a tail read, and its terminator
    uint8_t keyCodes[CodeBufferBytes];       // the stored word of a probe
    uint8_t keyText[CodeBufferBytes];        // ... decoded
    uint8_t fileBuffer[SubstitutionReadBytes];   // reads of the .sbs, first contents of new files
    uint8_t stretch[StretchEntries * IndexEntryBytes];   // the entries a search's last probes fall in
};
static_assert(alignof(DictionaryStore) == 1);
static_assert(offsetof(DictionaryStore, indexFile) == 1280);

// Fills store.table from the substitution path, replacing all of it. A file
// that cannot be opened leaves an empty table (slot 119 still the space):
// start-up has checked that it exists.
void loadSubstitutionTable(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store);

// Opens the index, tail and record files for reading and writing, in that
// order; a file that does not open is created with its first contents (the
// end marker, one space, one "*"). A file that cannot be created either
// keeps an invalid handle, and reads of it yield nothing.
void openDictionary(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store);
void closeDictionary(Cpu& cpu, DictionaryStore& store);

// The number of whole entries of the index, end marker included; 0 when the
// index is not open.
int32_t entryCount(Cpu& cpu, DictionaryStore& store);

// The full stored word of the entry at position into codes (36 bytes; at
// most 34 codes and the 0 byte). Returns the number of codes; an entry that
// cannot be read gives the empty word.
uint16_t readEntryKey(Cpu& cpu, DictionaryStore& store, int32_t position, uint8_t* codes);

// Lower-bound bisection of the index for word (a NUL-terminated text): the
// first position whose decoded key is not below word in the index order,
// found 1 when that key equals word. The last entry, the end marker, is only
// compared by the final equality test. Each probe reads the entry's 11
// bytes, until no more than StretchEntries positions are open: those are
// read in one go into store.stretch, and the remaining probes and the final
// test take their entries from there. A tail is read only when word agrees
// with all of the decoded head. Nothing is kept from one search to the
// next. A count below 1 (no index) gives position 0, found 0, without
// reading.
int32_t findWord(Cpu& cpu, DictionaryStore& store, int32_t count, const uint8_t* word, uint16_t& found);

}  // namespace lexavo::dictionary
