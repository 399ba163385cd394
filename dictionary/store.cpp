#include "dictionary/store.h"

#include <cstring>

#include "textmode/dos.h"

namespace lexavo::dictionary {

using textmode::OpenMode;
using textmode::SeekOrigin;

namespace {

// Opens a dictionary file for reading and writing, or creates it with its
// first contents (held in the store's file buffer, since DOS writes from PC
// memory).
int16_t openOrCreate(Cpu& cpu, DictionaryStore& store, const uint8_t* path, const uint8_t* contents,
                     uint16_t bytes, int reopenAfterCreate) {
    int16_t handle = textmode::openFile(cpu, path, OpenMode::ReadWrite);
    if (handle >= 0) return handle;
    handle = textmode::createFile(cpu, path);
    if (handle < 0) return -1;
    std::memcpy(store.fileBuffer, contents, bytes);
    textmode::writeFile(cpu, handle, store.fileBuffer, bytes);
    if (reopenAfterCreate) {
        textmode::closeFile(cpu, handle);
        handle = textmode::openFile(cpu, path, OpenMode::ReadWrite);
    }
    return handle;
}

}  // namespace

void loadSubstitutionTable(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store) {
    SubstitutionReader reader;
    beginSubstitutionLoad(store.table, reader);
    const int16_t handle = textmode::openFile(cpu, pathOf(paths, DictionaryFile::Substitution), OpenMode::ReadOnly);
    if (handle >= 0) {
        for (;;) {
            const int16_t got = textmode::readFile(cpu, handle, store.fileBuffer, SubstitutionReadBytes);
            if (got <= 0) break;
            if (feedSubstitutionBytes(store.table, reader, std::span<const uint8_t>(store.fileBuffer, size_t(got))))
                break;
        }
        textmode::closeFile(cpu, handle);
    }
    finishSubstitutionLoad(store.table, reader);
}

void openDictionary(Cpu& cpu, const DictionaryPaths& paths, DictionaryStore& store) {
    const IndexEntry marker = endMarker();
    const uint8_t tail = InitialTail;
    const uint8_t record = InitialRecord;
    int16_t h = openOrCreate(cpu, store, pathOf(paths, DictionaryFile::Index),
                             reinterpret_cast<const uint8_t*>(&marker), IndexEntryBytes, 0);
    store.indexFile = h < 0 ? InvalidHandle : uint16_t(h);
    h = openOrCreate(cpu, store, pathOf(paths, DictionaryFile::Tails), &tail, 1, 1);
    store.tailFile = h < 0 ? InvalidHandle : uint16_t(h);
    h = openOrCreate(cpu, store, pathOf(paths, DictionaryFile::Records), &record, 1, 0);
    store.recordFile = h < 0 ? InvalidHandle : uint16_t(h);
}

void closeDictionary(Cpu& cpu, DictionaryStore& store) {
    textmode::closeFile(cpu, handleOf(store.indexFile));
    textmode::closeFile(cpu, handleOf(store.tailFile));
    textmode::closeFile(cpu, handleOf(store.recordFile));
    store.indexFile = InvalidHandle;
    store.tailFile = InvalidHandle;
    store.recordFile = InvalidHandle;
}

int32_t entryCount(Cpu& cpu, DictionaryStore& store) {
    const int32_t length = textmode::seekFile(cpu, handleOf(store.indexFile), 0, SeekOrigin::End);
    return length < 0 ? 0 : length / IndexEntryBytes;
}

namespace {

// The 11 bytes of the entry at position into store.probeEntry, zeros when
// they cannot be read.
void readProbeEntry(Cpu& cpu, DictionaryStore& store, int32_t position) {
    std::memset(&store.probeEntry, 0, sizeof store.probeEntry);
    textmode::readFileAt(cpu, handleOf(store.indexFile), int32_t(uint32_t(position) * IndexEntryBytes),
                         reinterpret_cast<uint8_t*>(&store.probeEntry), IndexEntryBytes);
}

// The tail at tailOffset (the one of the entry in store.probeEntry) into
// store.tailBuffer, which is cleared first and stays empty for an entry
// without a tail (offset 0).
void readTail(Cpu& cpu, DictionaryStore& store, uint32_t tailOffset) {
    std::memset(store.tailBuffer, 0, sizeof store.tailBuffer);
    if (tailOffset == 0) return;
    textmode::readFileAt(cpu, handleOf(store.tailFile), int32_t(tailOffset), store.tailBuffer, TailReadBytes);
}

}  // namespace

uint16_t readEntryKey(Cpu& cpu, DictionaryStore& store, int32_t position, uint8_t* codes) {
    readProbeEntry(cpu, store, position);
    readTail(cpu, store, unpack24(store.probeEntry.tailOffset));
    return entryKey(store.probeEntry, store.tailBuffer, std::span<uint8_t>(codes, CodeBufferBytes));
}

namespace {

// Compares word with the key of entry as if the whole key were read and
// decoded, but reads the tail only when the head leaves the answer open:
// word agrees with all of it and the entry has a tail. Worked out in line
// at both of findWord's probes: it is the whole of a probe's own work.
[[gnu::always_inline]] inline int compareWithEntry(Cpu& cpu, DictionaryStore& store, const IndexEntry& entry,
                                                   std::span<const uint8_t> word) {
    uint16_t at = 0;
    if (const int order = compareStoredPart(store.table, word, entry.head, at); order != 0) return order;
    if (const uint32_t tailOffset = unpack24(entry.tailOffset); tailOffset != 0) {
        readTail(cpu, store, tailOffset);
        const int order = compareStoredPart(store.table, word, std::span<const uint8_t>(store.tailBuffer, TailReadBytes), at);
        if (order != 0) return order;
    }
    return compareStoredEnd(word, at);
}

// Where a search finds the entry it probes: read from the index on its
// own, or, once the positions still open (low to high) have been read in
// one go into store.stretch, there.
struct Probes {
    int32_t first = -1;   // the position held at store.stretch[0]; -1 while nothing is held

    // Reads the entries low to high into the stretch when they fit it and
    // it holds nothing yet. Bytes the read does not deliver (past the end,
    // a failed read) stay 0, as readProbeEntry leaves them.
    void holdWhenSmall(Cpu& cpu, DictionaryStore& store, int32_t low, int32_t high) {
        if (first >= 0 || high - low >= int32_t(StretchEntries)) return;
        const uint16_t bytes = uint16_t((high - low + 1) * int32_t(IndexEntryBytes));
        std::memset(store.stretch, 0, bytes);
        textmode::readFileAt(cpu, handleOf(store.indexFile), int32_t(uint32_t(low) * IndexEntryBytes),
                             store.stretch, bytes);
        first = low;
    }
    const IndexEntry& entry(Cpu& cpu, DictionaryStore& store, int32_t position) const {
        if (first >= 0)
            return *reinterpret_cast<const IndexEntry*>(store.stretch + (position - first) * int32_t(IndexEntryBytes));
        readProbeEntry(cpu, store, position);
        return store.probeEntry;
    }
};

}  // namespace

int32_t findWord(Cpu& cpu, DictionaryStore& store, int32_t count, const uint8_t* word, uint16_t& found) {
    found = 0;
    if (count < 1) return 0;
    const std::span<const uint8_t> text(word, std::strlen(reinterpret_cast<const char*>(word)));
    // The probes are those of a plain bisection, one entry at a time (a seek
    // and a read each), until the positions still open fit the stretch: one
    // seek and one read then serve the last seven or eight probes and the
    // final test. The order of the probes is unchanged. Nothing is kept from
    // one search to the next: the index may change between them.
    Probes probes;
    int32_t low = 0;
    int32_t high = count - 1;
    while (low < high) {
        probes.holdWhenSmall(cpu, store, low, high);
        const int32_t middle = low + (high - low) / 2;
        if (compareWithEntry(cpu, store, probes.entry(cpu, store, middle), text) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    probes.holdWhenSmall(cpu, store, low, high);
    found = compareWithEntry(cpu, store, probes.entry(cpu, store, high), text) == 0 ? 1 : 0;
    return high;
}

}  // namespace lexavo::dictionary
