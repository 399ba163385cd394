/*
 * Answers the spell check from the open dictionary and from two index files opened for one call. A
 * word check runs the retries of knownSpelling, each a bisection of the word index through
 * findWord. Suggestions come from suggestSpellings, which reads the two files through readFolded
 * and asks spellingKnown about candidates through a callback. Both paths share the caller's
 * SpellCheckBuffers: the retries write only its spelling part, so a check made in mid-search
 * leaves the lookup intact.
 */
#include "dictionary/spell_check.h"

#include <cstring>

#include "textmode/dos.h"

namespace lexavo::dictionary {

using textmode::OpenMode;
using textmode::SeekOrigin;

namespace {

struct SearchOfStore {
    Cpu& cpu;
    DictionaryStore& store;
    int32_t count;

    // findWord reads up to the NUL and not to the span's size, so text must be terminated just
    // past its end. Its return value, a position, is not needed here.
    bool operator()(std::span<const uint8_t> text) const {
        uint16_t found = 0;
        findWord(cpu, store, count, text.data(), found);
        return found != 0;
    }
};

struct FoldedHandle {
    Cpu& cpu;
    int16_t handle;
};

uint16_t readFolded(void* context, uint32_t offset, uint8_t* bytes, uint16_t count) {
    FoldedHandle& file = *static_cast<FoldedHandle*>(context);
    // Seeks from the start on every call, so reads may come in any order and the position
    // openSized leaves at the end does not matter.
    if (textmode::seekFile(file.cpu, file.handle, int32_t(offset), SeekOrigin::Start) < 0) return 0;
    const int16_t got = textmode::readFile(file.cpu, file.handle, bytes, count);
    return got > 0 ? uint16_t(got) : 0;
}

// The index's path with another extension (".fdx"); false when it does not fit.
bool siblingPathOf(const DictionaryPaths& paths, const char* extension, uint8_t* out) {
    const uint8_t* index = pathOf(paths, DictionaryFile::Index);
    size_t length = strnlen(reinterpret_cast<const char*>(index), PathBytes - 1);
    size_t dot = length;
    // Stops at a backslash or colon, so a dot in a directory name is not taken for the extension:
    // C:\A.B\WORDS gets it appended.
    for (size_t i = length; i > 0 && index[i - 1] != '\\' && index[i - 1] != ':'; --i)
        if (index[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    // Five bytes are the dot, three letters and the NUL.
    if (dot + 5 > PathBytes) return false;
    std::memcpy(out, index, dot);
    std::memcpy(out + dot, extension, 5);
    return true;
}

}  // namespace

uint16_t codePageOfLanguage(uint16_t language) {
    constexpr uint16_t pages[] = {865, 437, 437, 860, 866};
    return language < 5 ? pages[language] : 437;
}

bool spellingKnown(Cpu& cpu, DictionaryStore& store, SpellCheckBuffers& buffers, const uint8_t* word) {
    SearchOfStore search{cpu, store, entryCount(cpu, store)};
    const CodePageLetters& letters = lettersOf(textmode::displayCodePage(cpu));
    // A word of 36 bytes or more comes out as 36, which knownSpelling searches only as typed.
    const std::span<const uint8_t> text(word, strnlen(reinterpret_cast<const char*>(word), CodeBufferBytes));
    return knownSpelling(letters, text, buffers.spelling, search);
}

namespace {

struct KnownToStore {
    Cpu& cpu;
    DictionaryStore& store;
    SpellCheckBuffers& buffers;
};

// Opens the file and takes its size; a handle below 0 and size 0 when it
// cannot be read.
FoldedHandle openSized(Cpu& cpu, const uint8_t* path, uint32_t& size) {
    FoldedHandle file{cpu, textmode::openFile(cpu, path, OpenMode::ReadOnly)};
    size = 0;
    if (file.handle < 0) return file;
    // If this seek fails the size stays 0 but the handle is open, and the caller still has to
    // close it.
    const int32_t end = textmode::seekFile(cpu, file.handle, 0, SeekOrigin::End);
    if (end > 0) size = uint32_t(end);
    return file;
}

}  // namespace

uint16_t foldedSuggestions(Cpu& cpu, DictionaryStore& store, const DictionaryPaths& paths, uint16_t codePage,
                           SpellCheckBuffers& buffers, const uint8_t* word, uint8_t variety) {
    FoldedLookup& lookup = buffers.folded;
    // Cleared before the early return, so no count from an earlier word survives.
    lookup.count = 0;
    lookup.variety = variety;
    const CodePageLetters& letters = lettersOf(codePage);
    const size_t length = strnlen(reinterpret_cast<const char*>(word), CodeBufferBytes);
    if (length == 0 || !siblingPathOf(paths, ".fdx", buffers.foldedPath) || !siblingPathOf(paths, ".tdx", buffers.typoPath))
        return 0;
    uint32_t foldedSize = 0, typoSize = 0;
    FoldedHandle folded = openSized(cpu, buffers.foldedPath, foldedSize);
    FoldedHandle typos = openSized(cpu, buffers.typoPath, typoSize);
    const SuggestionFiles files{readFolded, &folded, foldedSize, &typos, typoSize};
    // A word deleted from the index since the files were made is not
    // offered; a hyphenated one is offered when the spell check knows it.
    KnownToStore known{cpu, store, buffers};
    suggestSpellings(
        letters, files, std::span<const uint8_t>(word, length),
        [](void* context, std::span<const uint8_t> text) {
            KnownToStore& k = *static_cast<KnownToStore*>(context);
            return spellingKnown(k.cpu, k.store, k.buffers, text.data());
        },
        &known, lookup, buffers.typos);
    if (typos.handle >= 0) textmode::closeFile(cpu, typos.handle);
    if (folded.handle >= 0) textmode::closeFile(cpu, folded.handle);
    return lookup.count;
}

}  // namespace lexavo::dictionary
