/*
 * Answers whether a word is known and gathers unaccented-spelling candidates from the folded
 * index. It joins the DOS file calls and the open store to lookups that know neither:
 * SearchOfStore hands the search to knownSpelling, and readFolded hands file reads to
 * lookUpFoldedWord. foldedSuggestions folds the word, looks it up, closes the file and then passes
 * each candidate through spellingKnown. Both work in the caller's SpellCheckBuffers, the check in
 * `spelling` and the lookup in `folded`, so checking a candidate leaves the others intact.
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

    // Only the pointer goes to findWord, so text must have its NUL just past the span.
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
    if (textmode::seekFile(file.cpu, file.handle, int32_t(offset), SeekOrigin::Start) < 0) return 0;
    const int16_t got = textmode::readFile(file.cpu, file.handle, bytes, count);
    return got > 0 ? uint16_t(got) : 0;
}

// The index's path with the extension .fdx; false when it does not fit.
bool foldedPathOf(const DictionaryPaths& paths, uint8_t* out) {
    const uint8_t* index = pathOf(paths, DictionaryFile::Index);
    size_t length = strnlen(reinterpret_cast<const char*>(index), PathBytes - 1);
    size_t dot = length;
    // The scan stops at a backslash or colon, so a dot in a directory name is not taken for an
    // extension: "C:\D.1\PORT" gets .fdx appended, while "C:\D.1\PORT.NDX" has its own replaced.
    for (size_t i = length; i > 0 && index[i - 1] != '\\' && index[i - 1] != ':'; --i)
        if (index[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    // Five bytes are the extension's four characters and the NUL that the second memcpy brings
    // along.
    if (dot + 5 > PathBytes) return false;
    std::memcpy(out, index, dot);
    std::memcpy(out + dot, ".fdx", 5);
    return true;
}

}  // namespace

uint16_t codePageOfLanguage(uint16_t language) {
    constexpr uint16_t pages[] = {865, 437, 437, 860, 866};
    return language < 5 ? pages[language] : 437;
}

bool spellingKnown(Cpu& cpu, DictionaryStore& store, SpellCheckBuffers& buffers, const uint8_t* word) {
    // The entry count is read once here and serves every retry of this word.
    SearchOfStore search{cpu, store, entryCount(cpu, store)};
    const CodePageLetters& letters = lettersOf(textmode::displayCodePage(cpu));
    const std::span<const uint8_t> text(word, strnlen(reinterpret_cast<const char*>(word), CodeBufferBytes));
    return knownSpelling(letters, text, buffers.spelling, search);
}

uint16_t foldedSuggestions(Cpu& cpu, DictionaryStore& store, const DictionaryPaths& paths, uint16_t codePage,
                           SpellCheckBuffers& buffers, const uint8_t* word) {
    FoldedLookup& lookup = buffers.folded;
    // Cleared before the early returns, and for the loop below when the lookup is skipped.
    lookup.count = 0;
    const CodePageLetters& letters = lettersOf(codePage);
    const size_t length = strnlen(reinterpret_cast<const char*>(word), CodeBufferBytes);
    const uint16_t keyLength = foldText(letters, std::span<const uint8_t>(word, length), buffers.key);
    if (keyLength == 0 || !foldedPathOf(paths, buffers.foldedPath)) return 0;
    FoldedHandle file{cpu, textmode::openFile(cpu, buffers.foldedPath, OpenMode::ReadOnly)};
    if (file.handle < 0) return 0;
    const int32_t size = textmode::seekFile(cpu, file.handle, 0, SeekOrigin::End);
    // An empty file and a failed seek (negative) both skip the lookup, yet still reach the close.
    if (size > 0)
        lookUpFoldedWord(letters, readFolded, &file, uint32_t(size), std::span<const uint8_t>(buffers.key, keyLength), lookup);
    textmode::closeFile(cpu, file.handle);
    // A word deleted from the index since the file was made is not offered;
    // a hyphenated one is offered when the spell check knows it.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < lookup.count; ++i) {
        if (!spellingKnown(cpu, store, buffers, lookup.candidates[i])) continue;
        // Survivors move down in order: if the second of three is unknown, the third goes to slot
        // 1 and kept ends at 2.
        if (kept != i) std::memcpy(lookup.candidates[kept], lookup.candidates[i], sizeof lookup.candidates[0]);
        ++kept;
    }
    lookup.count = kept;
    return kept;
}

}  // namespace lexavo::dictionary
