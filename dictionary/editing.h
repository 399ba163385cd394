// The writers of the dictionary files: appends to the tail and record
// files, moving index entries inside poreng.ndx, and the three changes of
// the index (a new word, a changed word, a deleted word) that the adding
// and changing dialogues make.
//
// The index is never held in memory: entries move in place through one
// buffer of 200 entries, each block read before its old place is
// overwritten, so that every state between two writes still holds every
// entry. Where a move would overwrite the one entry that is on its way, a
// copy of it is first appended after the end marker and cut off at the end;
// a power cut in between leaves a duplicate or an entry after the end
// marker, which dictcheck names, but never loses an entry.
//
// Every write is checked. When DOS refuses one (an error, a full disk) the
// operation stops, moves back what it had moved, cuts what it had appended
// to the index and reports WriteFailed; bytes appended to the tail and
// record files before stay there as dead space, as replaced records do.
// Appends that would carry the tail or the record file past what a 24-bit
// offset reaches are refused (FilesFull) before anything is written.
#pragma once

#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/format.h"
#include "dictionary/store.h"

namespace lexavo::dictionary {

inline constexpr uint16_t MoveBlockEntries = 200;
inline constexpr uint16_t MoveBufferBytes = MoveBlockEntries * IndexEntryBytes;   // 2200

// What the writers work with, in kelva's data area (DOS reads and writes
// PC memory).
struct EditBuffers {
    IndexEntry entryBuffer;   // the entry being written, changed or deleted, or listed by the chooser
    IndexEntry movedEntry;    // the entry that leaves its place while others move
    uint8_t moveBuffer[MoveBufferBytes];
    uint8_t wordCodes[CodeBufferBytes];   // the CodeString of the word being written
    uint8_t fieldText[CodeBufferBytes];   // what the user typed into a field
    uint8_t fieldCodes[CodeBufferBytes];  // ... encoded
    uint8_t recordBytes[CodeBufferBytes];   // one translation of a record with its 0 byte, or "*"
    uint8_t recordByte;                     // the byte just read from a record
    uint8_t wordText[CodeBufferBytes];      // the word being looked up
    uint8_t countField[5];                  // the adding dialogue's count: four characters and the 0 byte
};
static_assert(alignof(EditBuffers) == 1);

// Results of the writers: 0, or one of these.
inline constexpr int16_t EditDone = 0;
inline constexpr int16_t WriteFailed = -1;   // DOS refused a read or a write, or wrote less
inline constexpr int16_t FilesFull = -2;     // the tail or record file would outgrow 24-bit offsets
inline constexpr int16_t NoSuchEntry = -3;   // the end marker or a position past it: nothing done

// The length of an open file, or -1.
int32_t fileLength(Cpu& cpu, const Le16& handle);

// An append as every writer makes it: the file's handle is closed, the file
// opened write-only and the position moved to its end, the bytes written,
// and the file closed and opened again for reading and writing (the new
// handle goes back into the store).
int16_t appendToFile(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file,
                     const uint8_t* bytes, uint16_t count);

// The same in three steps, for a record written one translation at a time.
// beginAppend refuses (FilesFull) when reserveBytes more would outgrow the
// offsets; appendBytes refuses a write that would.
int16_t beginAppend(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file,
                    uint32_t reserveBytes);
int16_t appendBytes(Cpu& cpu, DictionaryStore& store, DictionaryFile file, const uint8_t* bytes, uint16_t count);
int16_t endAppend(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file);

// Closes the file and opens it again for reading and writing, as after
// every change of it.
int16_t reopenFile(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file);

// Cuts the index to `entries` entries and reopens it.
int16_t cutIndex(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, int32_t entries);

// Moves the entry at from to to (to <= from), the entries to .. from - 1
// one place up. On a failed write the index is put back as it was.
int16_t insertEntry(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t from, int32_t to);

// Whether a relocation first keeps a copy of entryBuffer after the end
// marker: a changed word does, so that a cut in the middle leaves it in the
// file; a deleted word has no need to.
enum class KeepCopy : uint8_t { No, Yes };

// The entry at old leaves its place and entryBuffer is written at its new
// place: at target when target <= old, at target - 1 when target > old;
// the entries between move by one, in blocks of 200. On a failed write the
// entries go back and the entry at old is put back as it was.
int16_t relocateEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                      int32_t target, int32_t old, KeepCopy keepCopy);

// The stored length of a word's CodeString. Every code counts, a last code
// 32 too: code 32 stands for a text of its own in the shipped tables, and
// the word's text is cut of its trailing spaces before it is encoded.
uint16_t storedLength(const uint8_t* codes);

// Fills edit.entryBuffer's head and tail offset for the word in
// edit.wordCodes (n codes), appending its tail to the tail file when it has
// more than five codes. The record offset is left as it is.
int16_t writeWordOfEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit);

// A new word: edit.entryBuffer (head, tail and record already set) is
// appended to the index after the end marker, then moved to position. On a
// failure the index is cut back to what it was.
int16_t insertNewEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                       int32_t position);

// A changed word: the entry at position gets the word in edit.fieldText
// (cut of its trailing spaces) and keeps its record; it moves to where
// findWord places the new word. An empty word is refused (NoSuchEntry), as
// is the end marker.
int16_t changeEntryWord(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                        int32_t position);

// A deleted word: the entries after position move down by one and the index
// loses its last 11 bytes. The end marker and positions past it are refused.
int16_t deleteEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                    int32_t position);

// The next byte of the record file at its position, into edit.recordByte;
// the end of the file reads as the record's "*", so a damaged record ends
// there.
uint8_t readRecordByte(Cpu& cpu, DictionaryStore& store, EditBuffers& edit);

// Reads the translation that starts at the record file's position into
// edit.recordBytes (its codes, cut to 34, and the 0 byte). Returns its
// length with the 0 byte, or 0 when the record ends before its 0 byte.
uint16_t readTranslation(Cpu& cpu, DictionaryStore& store, EditBuffers& edit);

// Appends the translations of the record at offset to the record file, all
// but the one numbered skip (from 0; -1 keeps all), one append each. The
// caller ends the new record. Returns the translations copied, or a
// writer's result below 0.
int16_t copyRecord(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                   uint32_t offset, int16_t skip);

// Reads the entry at position into entry; WriteFailed when it cannot be read whole.
int16_t readEntry(Cpu& cpu, DictionaryStore& store, int32_t position, IndexEntry& entry);
// Writes entry at position.
int16_t writeEntry(Cpu& cpu, DictionaryStore& store, int32_t position, const IndexEntry& entry);

}  // namespace lexavo::dictionary
