/*
 * Changes the dictionary's files in place through DOS calls, using the handles in the store and
 * the work areas in EditBuffers. Adding, changing or deleting a word comes down to shifting a run
 * of fixed-size index entries by one place, writing one entry into the gap and cutting what stands
 * past the end marker. Tails and records are appended instead, and an append leaves a newly opened
 * handle in the store, so file positions do not survive it. entryBuffer carries the entry to
 * write; movedEntry keeps the one whose slot is overwritten, for putting it back after a failure.
 * Entry counts include the end marker.
 */
#include "dictionary/editing.h"

#include <cstring>

#include "textmode/dos.h"

namespace lexavo::dictionary {

using textmode::OpenMode;
using textmode::SeekOrigin;

namespace {

// Meant for Index, Tails and Records: any other DictionaryFile falls through to the record file's
// handle.
Le16& handleField(DictionaryStore& store, DictionaryFile file) {
    if (file == DictionaryFile::Index) return store.indexFile;
    if (file == DictionaryFile::Tails) return store.tailFile;
    return store.recordFile;
}

// Multiplied unsigned, so that an oversized position cannot overflow a signed type. With entries
// of 11 bytes, position 3 gives offset 33.
int32_t offsetOf(int32_t position) { return int32_t(uint32_t(position) * IndexEntryBytes); }

// Bytes the file may still take before an offset into it no longer fits 24
// bits; the index has no such limit.
bool outgrowsOffsets(DictionaryFile file, int32_t length, uint32_t moreBytes) {
    if (file == DictionaryFile::Index) return false;
    // True refuses the append. A length of -1, from a failed seek, is refused as well. The new
    // length may reach MaxFileOffset + 1, since the last byte then stands at MaxFileOffset itself.
    return length < 0 || uint32_t(length) + moreBytes > MaxFileOffset + 1;
}

int16_t reopenForReadWrite(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file) {
    Le16& field = handleField(store, file);
    textmode::closeFile(cpu, handleOf(field));
    const int16_t handle = textmode::openFile(cpu, pathOf(paths, file), OpenMode::ReadWrite);
    // After a failed open the store must not keep the old number: DOS may give a closed handle to
    // the next file opened.
    field = handle < 0 ? InvalidHandle : uint16_t(handle);
    return handle < 0 ? WriteFailed : EditDone;
}

// Reads count entries at position into the move buffer and writes them at
// position + delta.
int16_t moveBlock(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t position, int32_t count,
                  int32_t delta) {
    // A shift whose entries divide evenly into blocks ends with an empty remainder, which counts
    // as done.
    if (count <= 0) return EditDone;
    const int16_t index = handleOf(store.indexFile);
    // At most 200 entries of 11 bytes: 2200 fits both the move buffer and the signed 16-bit counts
    // compared below.
    const uint16_t bytes = uint16_t(count * IndexEntryBytes);
    if (textmode::seekFile(cpu, index, offsetOf(position), SeekOrigin::Start) < 0) return WriteFailed;
    // Source and target overlap in all but one entry, so the whole block must be in memory before
    // the write. A short read stops here, with nothing overwritten.
    if (textmode::readFile(cpu, index, edit.moveBuffer, bytes) != int16_t(bytes)) return WriteFailed;
    if (textmode::seekFile(cpu, index, offsetOf(position + delta), SeekOrigin::Start) < 0) return WriteFailed;
    if (textmode::writeFile(cpu, index, edit.moveBuffer, bytes) != int16_t(bytes)) return WriteFailed;
    return EditDone;
}

// The entries first .. end - 1 move one place up, from the top down. On a
// failure `moved` says from where on they have moved: the entries moved
// .. end - 1 stand at moved + 1 .. end, and the entry at moved is still
// there as well.
int16_t shiftUp(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t first, int32_t end, int32_t& moved) {
    // Going from the top down keeps a block from overwriting entries not yet read. For first 10
    // and end 450, the blocks 250 .. 449 and 50 .. 249 move, then the remaining 40 entries 10 ..
    // 49. The slot at end is overwritten, so its entry must already be kept elsewhere.
    moved = end;
    int32_t p = end - MoveBlockEntries;
    while (p >= first) {
        if (moveBlock(cpu, store, edit, p, MoveBlockEntries, 1) != EditDone) return WriteFailed;
        moved = p;
        p -= MoveBlockEntries;
    }
    // The entries below the last full block; moved is still the lower edge of what has been
    // shifted.
    if (moveBlock(cpu, store, edit, first, moved - first, 1) != EditDone) return WriteFailed;
    moved = first;
    return EditDone;
}

// The entries first .. end - 1 move one place down, from the start on. On a
// failure the entries first .. moved - 1 stand at first - 1 .. moved - 2,
// and the entry at moved - 1 is still there as well.
int16_t shiftDown(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t first, int32_t end, int32_t& moved) {
    // The mirror of shiftUp: for first 4 and end 450, the blocks 4 .. 203 and 204 .. 403 move,
    // then 404 .. 449. The slot at first - 1 is overwritten, so first must be at least 1 and that
    // entry saved.
    moved = first;
    int32_t p = first;
    while (p + MoveBlockEntries <= end) {
        if (moveBlock(cpu, store, edit, p, MoveBlockEntries, -1) != EditDone) return WriteFailed;
        p += MoveBlockEntries;
        moved = p;
    }
    if (moveBlock(cpu, store, edit, p, end - p, -1) != EditDone) return WriteFailed;
    moved = end;
    return EditDone;
}

// Undoes what a shift got through before it failed. Best effort: when the
// disk keeps failing, what is left holds duplicates but every entry.
void undoShiftUp(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t moved, int32_t end) {
    int32_t ignored = 0;
    // The shifted entries now stand at moved + 1 .. end, so that range goes down again. When moved
    // equals end, no block got through and there is nothing to undo.
    if (moved < end) shiftDown(cpu, store, edit, moved + 1, end + 1, ignored);
}
void undoShiftDown(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t first, int32_t moved) {
    int32_t ignored = 0;
    if (moved > first) shiftUp(cpu, store, edit, first - 1, moved - 1, ignored);
}

// Whether an entry other than the one at `changed`, among those from
// `first` on whose word equals edit.fieldText in the index order, holds
// exactly the codes of edit.wordCodes and the record of edit.entryBuffer.
// Reads each entry's key into edit.fieldCodes.
bool sameEntryStands(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t first, int32_t count,
                     int32_t changed) {
    const std::span<const uint8_t> word(edit.fieldText, std::strlen(reinterpret_cast<const char*>(edit.fieldText)));
    const uint16_t length = storedLength(edit.wordCodes);
    // Stops before the end marker, which is no word to compare with.
    for (int32_t p = first; p < count - 1; ++p) {
        const uint16_t codes = readEntryKey(cpu, store, p, edit.fieldCodes);
        // Equal words stand next to each other in the index, so the first different one ends the
        // search.
        if (compareStoredWord(store.table, word, store.probeEntry,
                              std::span<const uint8_t>(store.tailBuffer, TailReadBytes)) != 0)
            return false;
        // Being equal in the index order is not enough: the codes must match byte for byte, and so
        // must the 3-byte record offset. The changed entry itself is passed over, or it would
        // count as its own duplicate.
        if (p != changed && codes == length && std::memcmp(edit.fieldCodes, edit.wordCodes, length) == 0 &&
            std::memcmp(store.probeEntry.recordOffset, edit.entryBuffer.recordOffset, 3) == 0)
            return true;
    }
    return false;
}

}  // namespace

int32_t fileLength(Cpu& cpu, const Le16& handle) {
    // The length is found by moving to the end, so the file's position is lost and a caller that
    // reads afterwards must seek first.
    return textmode::seekFile(cpu, handleOf(handle), 0, SeekOrigin::End);
}

int16_t readEntry(Cpu& cpu, DictionaryStore& store, int32_t position, IndexEntry& entry) {
    const int16_t index = handleOf(store.indexFile);
    if (position < 0 || textmode::seekFile(cpu, index, offsetOf(position), SeekOrigin::Start) < 0) return WriteFailed;
    return textmode::readFile(cpu, index, reinterpret_cast<uint8_t*>(&entry), IndexEntryBytes) == IndexEntryBytes
               ? EditDone
               : WriteFailed;
}

int16_t writeEntry(Cpu& cpu, DictionaryStore& store, int32_t position, const IndexEntry& entry) {
    const int16_t index = handleOf(store.indexFile);
    if (position < 0 || textmode::seekFile(cpu, index, offsetOf(position), SeekOrigin::Start) < 0) return WriteFailed;
    return textmode::writeFile(cpu, index, reinterpret_cast<const uint8_t*>(&entry), IndexEntryBytes) ==
                   IndexEntryBytes
               ? EditDone
               : WriteFailed;
}

int16_t beginAppend(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file,
                    uint32_t reserveBytes) {
    Le16& field = handleField(store, file);
    const int32_t length = fileLength(cpu, field);
    // Checked while the old handle is still open, so a refusal leaves the store as it was and
    // needs no endAppend.
    if (outgrowsOffsets(file, length, reserveBytes)) return FilesFull;
    textmode::closeFile(cpu, handleOf(field));
    const int16_t handle = textmode::openFile(cpu, pathOf(paths, file), OpenMode::WriteOnly);
    // Until endAppend the store holds a write-only handle: this file cannot be read in between.
    field = handle < 0 ? InvalidHandle : uint16_t(handle);
    if (handle < 0 || textmode::seekFile(cpu, handle, 0, SeekOrigin::End) < 0) {
        reopenForReadWrite(cpu, paths, store, file);
        return WriteFailed;
    }
    return EditDone;
}

int16_t appendBytes(Cpu& cpu, DictionaryStore& store, DictionaryFile file, const uint8_t* bytes, uint16_t count) {
    Le16& field = handleField(store, file);
    // The handle is write-only and stands at the end: its position is the length.
    const int32_t length = textmode::seekFile(cpu, handleOf(field), 0, SeekOrigin::Current);
    // Checked again for each piece, as the file grows between beginAppend and endAppend. A failure
    // here leaves the write-only handle in place, so endAppend is still due.
    if (outgrowsOffsets(file, length, count)) return FilesFull;
    return textmode::writeFile(cpu, handleOf(field), bytes, count) == int16_t(count) ? EditDone : WriteFailed;
}

int16_t reopenFile(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file) {
    return reopenForReadWrite(cpu, paths, store, file);
}

int16_t endAppend(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file) {
    return reopenForReadWrite(cpu, paths, store, file);
}

int16_t appendToFile(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, DictionaryFile file,
                     const uint8_t* bytes, uint16_t count) {
    int16_t result = beginAppend(cpu, paths, store, file, count);
    if (result != EditDone) return result;
    result = appendBytes(cpu, store, file, bytes, count);
    // Reopened even when the write failed, because later reads need a readable handle. The first
    // error is the one reported.
    const int16_t reopened = endAppend(cpu, paths, store, file);
    return result != EditDone ? result : reopened;
}

int16_t cutIndex(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, int32_t entries) {
    const int16_t index = handleOf(store.indexFile);
    int16_t result = WriteFailed;
    // In DOS, writing 0 bytes sets the file's length to the current position; the buffer passed is
    // not used for data.
    if (textmode::seekFile(cpu, index, offsetOf(entries), SeekOrigin::Start) >= 0 &&
        textmode::writeFile(cpu, index, store.fileBuffer, 0) == 0)
        result = EditDone;
    const int16_t reopened = reopenForReadWrite(cpu, paths, store, DictionaryFile::Index);
    return result != EditDone ? result : reopened;
}

int16_t insertEntry(Cpu& cpu, DictionaryStore& store, EditBuffers& edit, int32_t from, int32_t to) {
    if (to < 0 || to > from) return NoSuchEntry;
    // Saved first, since the shift overwrites the slot at from.
    if (readEntry(cpu, store, from, edit.movedEntry) != EditDone) return WriteFailed;
    int32_t moved = from;
    if (shiftUp(cpu, store, edit, to, from, moved) == EditDone &&
        writeEntry(cpu, store, to, edit.movedEntry) == EditDone)
        return EditDone;
    // If the shift was complete and the write at to failed, moved equals to and the whole run goes
    // back. The slot at from is then free for the saved entry.
    undoShiftUp(cpu, store, edit, moved, from);
    writeEntry(cpu, store, from, edit.movedEntry);
    return WriteFailed;
}

int16_t relocateEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                      int32_t target, int32_t old, KeepCopy keepCopy) {
    const int32_t count = entryCount(cpu, store);
    // count - 1 is the end marker, which may not be moved. target may be count itself: deleteEntry
    // uses that to send an entry past the marker.
    if (old < 0 || old >= count - 1 || target < 0 || target > count) return NoSuchEntry;
    // target is counted with the old entry still in its place. Moving from 3 to target 8 shifts 4
    // .. 7 down to 3 .. 6 and leaves slot 7 free; moving from 8 to target 3 shifts 3 .. 7 up and
    // leaves slot 3.
    const int32_t destination = target <= old ? target : target - 1;
    // target equal to old or old + 1 means the order does not change, so one write in place is
    // enough.
    if (destination == old) return writeEntry(cpu, store, old, edit.entryBuffer);

    if (readEntry(cpu, store, old, edit.movedEntry) != EditDone) return WriteFailed;
    const bool copied = keepCopy == KeepCopy::Yes;
    if (copied) {
        const int16_t appended = appendToFile(cpu, paths, store, DictionaryFile::Index,
                                              reinterpret_cast<const uint8_t*>(&edit.entryBuffer), IndexEntryBytes);
        if (appended != EditDone) {
            // A refused append may have written part of an entry, so the index goes back to its
            // earlier length.
            cutIndex(cpu, paths, store, count);
            return appended;
        }
    }
    int32_t moved = 0;
    int16_t result = EditDone;
    if (target <= old) {
        result = shiftUp(cpu, store, edit, target, old, moved);
        if (result == EditDone) result = writeEntry(cpu, store, destination, edit.entryBuffer);
        if (result != EditDone) undoShiftUp(cpu, store, edit, result == EditDone ? target : moved, old);
    } else {
        result = shiftDown(cpu, store, edit, old + 1, target, moved);
        if (result == EditDone) result = writeEntry(cpu, store, destination, edit.entryBuffer);
        if (result != EditDone) undoShiftDown(cpu, store, edit, old + 1, moved);
    }
    // Comes after the undo, which has moved the neighbours out of this slot.
    if (result != EditDone) writeEntry(cpu, store, old, edit.movedEntry);
    // The copy stands at position count, past the end marker. It goes whether the move succeeded
    // or not, and a failed cut is reported even after a good move.
    if (copied && cutIndex(cpu, paths, store, count) != EditDone) result = WriteFailed;
    return result;
}

uint16_t storedLength(const uint8_t* codes) { return codeLength(std::span<const uint8_t>(codes, CodeBufferBytes)); }

int16_t writeWordOfEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit) {
    const uint16_t n = storedLength(edit.wordCodes);
    IndexEntry& entry = edit.entryBuffer;
    // Unused head places are filled with 0, so nothing of the entry's previous word remains.
    for (uint16_t i = 0; i < HeadCodes; ++i) entry.head[i] = i < n ? edit.wordCodes[i] : 0;
    if (n <= HeadCodes) {
        pack24(0, entry.tailOffset);
        return EditDone;
    }
    // Taken before the append, because the old end of the file is where the new tail will start. A
    // word of 7 codes puts 5 in the head and appends 3 bytes: codes 5 and 6 and the 0 byte.
    const int32_t length = fileLength(cpu, store.tailFile);
    if (length < 0) return WriteFailed;
    // The tail's codes and its 0 byte: the word's 0 byte follows its codes.
    const int16_t result =
        appendToFile(cpu, paths, store, DictionaryFile::Tails, edit.wordCodes + HeadCodes, uint16_t(n - HeadCodes + 1));
    if (result != EditDone) return result;
    pack24(uint32_t(length), entry.tailOffset);
    return EditDone;
}

int16_t insertNewEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                       int32_t position) {
    const int32_t count = entryCount(cpu, store);
    // position may be that of the end marker, count - 1: the new entry then becomes the last word
    // and the marker moves up behind it.
    if (count < 1 || position < 0 || position > count - 1) return NoSuchEntry;
    const int16_t appended = appendToFile(cpu, paths, store, DictionaryFile::Index,
                                          reinterpret_cast<const uint8_t*>(&edit.entryBuffer), IndexEntryBytes);
    if (appended != EditDone) {
        cutIndex(cpu, paths, store, count);
        return appended;
    }
    // The appended entry stands at position count. With count 10 and position 4, entries 4 .. 9
    // move to 5 .. 10 and the new one lands at 4.
    if (insertEntry(cpu, store, edit, count, position) != EditDone) {
        cutIndex(cpu, paths, store, count);
        return WriteFailed;
    }
    return EditDone;
}

int16_t changeEntryWord(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                        int32_t position) {
    const int32_t count = entryCount(cpu, store);
    if (position < 0 || position >= count - 1) return NoSuchEntry;
    const uint16_t length = trimmedLength(std::span<const uint8_t>(edit.fieldText, CodeBufferBytes));
    if (length == 0) return NoSuchEntry;
    edit.fieldText[length < MaxWordCodes ? length : MaxWordCodes] = 0;
    encodeText(store.table, std::span<const uint8_t>(edit.fieldText, CodeBufferBytes),
               std::span<uint8_t>(edit.wordCodes, MaxWordCodes + 1));
    // The place is the one of the word as stored: a character the table
    // has no slot for is stored as the fallback's text, which sorts elsewhere.
    decodeCodes(store.table, std::span<const uint8_t>(edit.wordCodes, MaxWordCodes + 1),
                std::span<uint8_t>(edit.fieldText, CodeBufferBytes));
    // Loads the record offset that the changed word keeps; the duplicate check below compares it,
    // and writeWordOfEntry leaves it alone.
    if (readEntry(cpu, store, position, edit.entryBuffer) != EditDone) return WriteFailed;
    uint16_t found = 0;
    const int32_t target = findWord(cpu, store, count, edit.fieldText, found);
    // The new word with the same record is already an entry: the change
    // would leave the same entry twice, so the changed one goes.
    if (found != 0 && sameEntryStands(cpu, store, edit, target, count, position))
        return deleteEntry(cpu, paths, store, edit, position);
    // The tail is written before the index is touched, so a failure here leaves the old word in
    // place, at worst with unused bytes in the tail file.
    if (const int16_t result = writeWordOfEntry(cpu, paths, store, edit); result != EditDone) return result;
    return relocateEntry(cpu, paths, store, edit, target, position, KeepCopy::Yes);
}

int16_t deleteEntry(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                    int32_t position) {
    const int32_t count = entryCount(cpu, store);
    if (position < 0 || position >= count - 1) return NoSuchEntry;
    if (readEntry(cpu, store, position, edit.entryBuffer) != EditDone) return WriteFailed;
    // Target count shifts the following entries and the end marker down by one and writes the
    // deleted entry last. With count 10 and position 3, entries 4 .. 9 go to 3 .. 8, the deleted
    // one to 9, and the cut to 9 entries drops it.
    if (const int16_t result = relocateEntry(cpu, paths, store, edit, count, position, KeepCopy::No);
        result != EditDone)
        return result;
    return cutIndex(cpu, paths, store, count - 1);
}

uint8_t readRecordByte(Cpu& cpu, DictionaryStore& store, EditBuffers& edit) {
    if (textmode::readFile(cpu, handleOf(store.recordFile), &edit.recordByte, 1) != 1) edit.recordByte = RecordEnd;
    return edit.recordByte;
}

uint16_t readTranslation(Cpu& cpu, DictionaryStore& store, EditBuffers& edit) {
    uint16_t n = 0;
    for (;;) {
        const uint8_t b = readRecordByte(cpu, store, edit);
        if (b == RecordEnd) return 0;   // wherever it stands, even inside a translation
        if (b == 0) break;
        // Codes past the limit are dropped but still read, so the file position ends up behind the
        // 0 byte, at the next translation.
        if (n < MaxWordCodes) edit.recordBytes[n++] = b;
    }
    edit.recordBytes[n] = 0;
    // An empty translation returns 1, which keeps it apart from the 0 that means the record has
    // ended.
    return uint16_t(n + 1);
}

int16_t copyRecord(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store, EditBuffers& edit,
                   uint32_t offset, int16_t skip) {
    int32_t at = int32_t(offset);
    int16_t copied = 0;
    for (int16_t number = 0;; ++number) {
        // Each round seeks again, because appendToFile closes and reopens this same file and its
        // position is lost.
        if (textmode::seekFile(cpu, handleOf(store.recordFile), at, SeekOrigin::Start) < 0) return WriteFailed;
        const uint16_t bytes = readTranslation(cpu, store, edit);
        if (bytes == 0) return copied;
        at = textmode::seekFile(cpu, handleOf(store.recordFile), 0, SeekOrigin::Current);
        // A skipped translation still uses up its number, so skip counts places in the old record.
        // It is not included in the result.
        if (number == skip) continue;
        if (const int16_t r = appendToFile(cpu, paths, store, DictionaryFile::Records, edit.recordBytes, bytes);
            r != EditDone)
            return r;
        ++copied;
    }
}

}  // namespace lexavo::dictionary
