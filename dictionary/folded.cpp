/*
 * Looks up a folded word in a sorted file of LF-ended records without loading the file: a binary
 * search over byte offsets reads one chunk at a time through the caller's callback. A probe moves
 * to a record's start, folds its first candidate and compares that with the key; the record found
 * is then split into candidates. A word not found whole is tried again by its hyphenated parts.
 * The working state lives in the caller's FoldedLookup and is overwritten from probe to probe, so
 * the key passed in must not point into it.
 */
#include "dictionary/folded.h"

namespace lexavo::dictionary {

namespace {

struct FoldedFile {
    const CodePageLetters& letters;
    ReadFoldedAt read;
    void* context;
    uint32_t size;
    FoldedLookup& lookup;

    uint16_t readChunk(uint32_t offset) const {
        // Reads stop at size: an offset at or past it gives 0 bytes, and the last chunk is
        // shortened to what is left.
        if (offset >= size) return 0;
        const uint32_t left = size - offset;
        return read(context, offset, lookup.chunk, left < FoldedRecordBytes ? uint16_t(left) : FoldedRecordBytes);
    }

    // The first record starting at or after offset: offset itself at the
    // start of the file or after an LF; size when there is none.
    uint32_t recordStartFrom(uint32_t offset) const {
        if (offset == 0) return 0;
        // Starts one byte early so that an LF just before offset counts. With an LF at 9, offset
        // 10 gives 10, while offset 11 goes on to the next record.
        uint32_t at = offset - 1;
        while (at < size) {
            const uint16_t got = readChunk(at);
            if (got == 0) return size;
            for (uint16_t i = 0; i < got; ++i)
                if (lookup.chunk[i] == FoldedRecordEnd) return at + i + 1;
            at += got;
        }
        return size;
    }

    // The record at start, up to its LF or the end of the chunk, in chunk.
    std::span<const uint8_t> recordAt(uint32_t start) const {
        // The span points into the shared chunk and holds until the next read. A record longer
        // than the chunk is cut at its end.
        const uint16_t got = readChunk(start);
        uint16_t length = 0;
        while (length < got && lookup.chunk[length] != FoldedRecordEnd) ++length;
        return {lookup.chunk, length};
    }
};

// Key against the key of a record, the fold of its first candidate, in
// unsigned byte order.
int compareKey(const FoldedFile& file, std::span<const uint8_t> key, std::span<const uint8_t> record) {
    size_t first = 0;
    while (first < record.size() && record[first] != FoldedSeparator && record[first] != FoldedVarietySeparator) ++first;
    // Overwrites lookup.key, so after a search it holds the fold of the record compared last.
    const uint16_t length = foldText(file.letters, record.first(first), file.lookup.key);
    for (size_t i = 0; i < key.size(); ++i) {
        // The record's key is a proper prefix of the searched one, which therefore sorts after it:
        // "casa" comes after "cas".
        if (i == length) return 1;
        if (key[i] != file.lookup.key[i]) return key[i] < file.lookup.key[i] ? -1 : 1;
    }
    return key.size() == length ? 0 : -1;
}

}  // namespace

int splitFoldedRecord(const CodePageLetters& letters, std::span<const uint8_t> record, FoldedLookup& lookup) {
    lookup.count = 0;
    lookup.key[0] = 0;
    if (record.empty()) return -1;
    uint8_t brazilianFrom = 0;   // 0: no TAB
    for (size_t at = 0;;) {
        size_t end = at;
        while (end < record.size() && record[end] != FoldedSeparator && record[end] != FoldedVarietySeparator) ++end;
        // Refuses an empty candidate, one too long for its slot and one more than there are slots.
        // A separator at the very end of the record leaves an empty candidate and is refused too.
        if (end == at || end - at > FoldedWordBytes || lookup.count == FoldedCandidates) return -1;
        uint8_t* candidate = lookup.candidates[lookup.count++];
        for (size_t i = at; i < end; ++i) candidate[i - at] = record[i];
        candidate[end - at] = 0;
        if (end == record.size()) break;
        if (record[end] == FoldedVarietySeparator) {
            if (brazilianFrom != 0) return -1;
            // The number of candidates before the TAB. It is at least 1, since an empty first
            // candidate has been refused, so 0 can stand for no TAB.
            brazilianFrom = lookup.count;
        }
        at = end + 1;
    }
    // Folded before any reordering: the file is sorted by the record's first candidate, whichever
    // variety is asked for.
    if (foldText(letters, std::span<const uint8_t>(lookup.candidates[0], codeLength(lookup.candidates[0])), lookup.key) == 0)
        return -1;
    // The Brazilian spellings to the front: rotate the record left by
    // brazilianFrom, one candidate at a time through compound.
    if (lookup.variety == Brazilian)
        for (uint8_t turn = 0; turn < brazilianFrom; ++turn) {
            for (size_t i = 0; i <= FoldedWordBytes; ++i) lookup.compound[i] = lookup.candidates[0][i];
            for (uint8_t i = 0; i + 1 < lookup.count; ++i)
                for (size_t j = 0; j <= FoldedWordBytes; ++j) lookup.candidates[i][j] = lookup.candidates[i + 1][j];
            for (size_t i = 0; i <= FoldedWordBytes; ++i) lookup.candidates[lookup.count - 1][i] = lookup.compound[i];
        }
    return lookup.count;
}

uint16_t lookUpFolded(const CodePageLetters& letters, ReadFoldedAt read, void* context, uint32_t size,
                      std::span<const uint8_t> key, FoldedLookup& lookup) {
    lookup.count = 0;
    if (key.empty() || key.size() > FoldedWordBytes) return 0;
    const FoldedFile file{letters, read, context, size, lookup};
    // Records starting before low have smaller keys; those starting at high
    // or later do not.
    uint32_t low = 0;
    uint32_t high = size;
    while (low < high) {
        uint32_t start = file.recordStartFrom(low + (high - low) / 2);
        // No record starts between the middle and high, so the one at low is tried. Either high
        // then drops to low or low moves past that record, so the range shrinks in each round.
        if (start >= high) start = low;
        if (compareKey(file, key, file.recordAt(start)) > 0)
            low = file.recordStartFrom(start + 1);
        else
            high = start;
    }
    // low at size means that every key in the file is smaller than the one searched.
    if (low >= size) return 0;
    const std::span<const uint8_t> record = file.recordAt(low);
    // The search yields the first record whose key is not smaller, which may still be a different
    // word.
    if (compareKey(file, key, record) != 0) return 0;
    if (splitFoldedRecord(letters, record, lookup) < 0) {
        lookup.count = 0;
        return 0;
    }
    return lookup.count;
}

uint16_t lookUpFoldedWord(const CodePageLetters& letters, ReadFoldedAt read, void* context, uint32_t size,
                          std::span<const uint8_t> key, FoldedLookup& lookup) {
    if (lookUpFolded(letters, read, context, size, key, lookup) != 0) return lookup.count;
    size_t length = 0;
    bool changed = false;
    for (size_t start = 0; start <= key.size();) {
        size_t end = start;
        while (end < key.size() && key[end] != '-') ++end;
        const std::span<const uint8_t> part = key.subspan(start, end - start);
        // The part is the whole key, so there is no hyphen and the lookup above has already
        // failed. An empty key ends here as well.
        if (part.size() == key.size()) return 0;   // no hyphen
        const uint8_t* text = part.data();
        size_t textLength = part.size();
        if (!part.empty() && lookUpFolded(letters, read, context, size, part, lookup) != 0) {
            text = lookup.candidates[0];
            textLength = codeLength(std::span<const uint8_t>(lookup.candidates[0], FoldedWordBytes + 1));
            changed = true;
        }
        // The extra byte is for the hyphen or the closing 0 that follows the part.
        if (length + textLength + 1 >= sizeof lookup.compound) {
            lookup.count = 0;
            return 0;
        }
        for (size_t i = 0; i < textLength; ++i) lookup.compound[length++] = text[i];
        if (end < key.size()) lookup.compound[length++] = '-';
        start = end + 1;
    }
    lookup.compound[length] = 0;
    lookup.count = 0;
    // With no part found, the result would just repeat the key, so it counts as not found. The
    // length must also fit a candidate's slot.
    if (!changed || length > FoldedWordBytes) return 0;
    for (size_t i = 0; i <= length; ++i) lookup.candidates[0][i] = lookup.compound[i];
    lookup.count = 1;
    return 1;
}

}  // namespace lexavo::dictionary
