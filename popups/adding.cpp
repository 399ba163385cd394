// The adding dialogue: the user confirms, says how many translations, and
// types them one by one; they go into a new record at the end of the
// record file. A new word then gets its entry, moved to its sorted place;
// an existing word's entry is pointed at the new record, which begins with
// its old translations.
//
// Beyond the plain dialogue:
// - an existing word keeps its stored head and tail: only its record
//   changes, so the capitals the user typed, or a word coded otherwise,
//   never overwrite the stored word;
// - a new word goes where the search places it in the index as it is;
// - a count that is negative, above 40 or not a number ends the dialogue
//   before anything is written; an untouched field counts 0;
// - a translation whose codes would hold code 42 (which ends a record
//   wherever it stands) is refused with a message and asked again, and an
//   empty translation is not stored;
// - a failed write, a full disk and a record or tail file that would
//   outgrow its 24-bit offsets are told on the message line; the index is
//   then as it was.
#include <cstring>

#include "dictionary/editing.h"
#include "dictionary/store.h"
#include "popups/dialogue.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "textmode/keyboard.h"
#include "textmode/line_editor.h"

namespace lexavo::popups {

using namespace dictionary;
using namespace dialogue;
namespace key = textmode::keys;

namespace {

constexpr int16_t MostTranslations = 40;
constexpr int16_t RefusedCount = -1;
constexpr uint16_t CountColumn = 32, TranslationRow = 5;

void putAskingTexts(Cpu& cpu, DictionaryWindowParts& d) {
    clearListArea(cpu, d.geometry);
    putWindowText(cpu, d.geometry, "\xCD\xCD ADD Translations \xCD\xCD", 2, 8);
    putWindowText(cpu, d.geometry, " Are you sure? (y/n)  ", MessageLineRow, 9);
    clearHintLines(cpu, d.geometry);
    putWindowText(cpu, d.geometry, "ESC-Exit", HintLastRow, 1);
    putWindowText(cpu, d.geometry, "F1-Help", HintLastRow, 16);
    putWindowText(cpu, d.geometry, "F2-Grammar", HintFirstRow, 1);
}

// The decimal number of the count field: 0 when it holds none, RefusedCount
// for a negative one or one above the limit.
int16_t countOf(const uint8_t* field) {
    uint16_t i = 0;
    while (i < 4 && field[i] == ' ') ++i;
    if (i < 4 && field[i] == '-') return RefusedCount;
    int16_t count = 0;
    for (; i < 4 && field[i] >= '0' && field[i] <= '9'; ++i) count = int16_t(count * 10 + (field[i] - '0'));
    return count > MostTranslations ? RefusedCount : count;
}

bool holdsRecordEnd(const uint8_t* codes) {
    for (uint16_t i = 0; codes[i] != 0; ++i)
        if (codes[i] == RecordEnd) return true;
    return false;
}

void refuseTranslation(Cpu& cpu, DictionaryWindowParts& d) {
    clearMessageLine(cpu, d.geometry);
    putWindowText(cpu, d.geometry, " This translation cannot be stored. ", MessageLineRow, 2);
    textmode::readKey(cpu);
    clearMessageLine(cpu, d.geometry);
    putWindowText(cpu, d.geometry, " Translation number :   ", MessageLineRow, 8);
}

}  // namespace

const uint8_t* addTranslations(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word, int32_t count, int32_t position,
                               WordKind kind) {
    EditBuffers& edit = d.edit;
    const PopupGeometry& g = d.geometry;
    const uint16_t textAttr = g.textAttr;
    encodeText(d.dictionary.table, std::span<const uint8_t>(word, MaxWordCodes + 1),
               std::span<uint8_t>(edit.wordCodes, MaxWordCodes + 1));
    clearMessageLine(cpu, d.geometry);

    uint16_t answer = 0;
    for (;;) {
        putAskingTexts(cpu, d);
        answer = textmode::readKey(cpu);
        clearMessageLine(cpu, d.geometry);
        if (answer != key::F1 && answer != key::F2) break;
        showHelp(cpu, d, answer == key::F1 ? HelpText::Help : HelpText::Grammar);
        putWindowBytes(cpu, d.geometry, word, WordLineRow, ListColumn);
    }
    clearHintLines(cpu, d.geometry);
    putWindowText(cpu, d.geometry, "ESC-Exit", HintLastRow, 1);
    if (!isYes(answer)) return EmptyText;
    if (kind == WordKind::New && storedLength(edit.wordCodes) == 0) return EmptyText;

    const int32_t newRecord = fileLength(cpu, d.dictionary.recordFile);
    putWindowText(cpu, d.geometry, " How many translations?", MessageLineRow, 8);
    std::memcpy(edit.countField, "    ", sizeof edit.countField);
    textmode::editLine(cpu, edit.countField, textAttr, uint16_t(g.top + MessageLineRow),
                       uint16_t(g.left + CountColumn), 4, 0);
    putWindowText(cpu, d.geometry, "    ", MessageLineRow, CountColumn);
    const int16_t wanted = countOf(edit.countField);
    if (wanted == RefusedCount || newRecord < 0) return EmptyText;
    putWindowText(cpu, d.geometry, " Translation number :   ", MessageLineRow, 8);

    if (kind == WordKind::Existing) {
        if (const int16_t r = readEntry(cpu, d.dictionary, position, edit.entryBuffer); r != EditDone) {
            reportEditResult(cpu, d.geometry, r);
            return EmptyText;
        }
        if (const int16_t copied =
                copyRecord(cpu, d.paths, d.dictionary, edit, unpack24(edit.entryBuffer.recordOffset), -1);
            copied < 0) {
            reportEditResult(cpu, d.geometry, copied);
            return EmptyText;
        }
    } else {
        std::memset(&edit.entryBuffer, 0, sizeof edit.entryBuffer);
    }
    if (const int16_t r = beginAppend(cpu, d.paths, d.dictionary, DictionaryFile::Records, 1); r != EditDone) {
        reportEditResult(cpu, d.geometry, r);
        return EmptyText;
    }
    pack24(uint32_t(newRecord), edit.entryBuffer.recordOffset);

    std::memset(edit.fieldText, 0, sizeof edit.fieldText);
    int16_t number = 1;
    int16_t asked = 0;
    int16_t result = EditDone;
    while (asked < wanted) {
        putWindowNumber(cpu, d.geometry, number, MessageLineRow, 30);
        clearListArea(cpu, d.geometry);
        const int16_t field = textmode::editLine(cpu, edit.fieldText, textAttr, uint16_t(g.top + TranslationRow),
                                                 uint16_t(g.left + ListColumn), MaxWordCodes, 0);
        if (field == textmode::EditEscape) break;
        const uint16_t length = trimmedLength(std::span<const uint8_t>(edit.fieldText, MaxWordCodes + 1));
        edit.fieldText[length] = 0;
        const uint16_t codes = encodeText(d.dictionary.table, std::span<const uint8_t>(edit.fieldText, length),
                                          std::span<uint8_t>(edit.fieldCodes, MaxWordCodes + 1));
        if (holdsRecordEnd(edit.fieldCodes)) {
            refuseTranslation(cpu, d);
            continue;
        }
        ++number;
        ++asked;
        if (codes == 0) continue;
        result = appendBytes(cpu, d.dictionary, DictionaryFile::Records, edit.fieldCodes, uint16_t(codes + 1));
        if (result != EditDone) break;
    }
    edit.recordBytes[0] = RecordEnd;
    if (result == EditDone) result = appendBytes(cpu, d.dictionary, DictionaryFile::Records, edit.recordBytes, 1);
    if (const int16_t r = endAppend(cpu, d.paths, d.dictionary, DictionaryFile::Records); result == EditDone)
        result = r;
    if (result != EditDone) {
        reportEditResult(cpu, d.geometry, result);
        return EmptyText;
    }

    if (kind == WordKind::Existing) {
        result = writeEntry(cpu, d.dictionary, position, edit.entryBuffer);
        if (const int16_t r = reopenFile(cpu, d.paths, d.dictionary, DictionaryFile::Index); result == EditDone)
            result = r;
        reportEditResult(cpu, d.geometry, result);
        return EmptyText;
    }
    result = writeWordOfEntry(cpu, d.paths, d.dictionary, edit);
    if (result == EditDone) {
        putWindowText(cpu, d.geometry, " Sorting the dictionary.  ", MessageLineRow, 6);
        clearHintLines(cpu, d.geometry);
        // The place the search gives the word as stored now: the caller's
        // count and position are only right while the index has not changed
        // since, and for a word the table codes as typed (a character
        // without a slot is stored as the fallback's text, which sorts
        // elsewhere).
        uint8_t* stored = d.dictionary.keyText;
        decodeCodes(d.dictionary.table, std::span<const uint8_t>(edit.wordCodes, MaxWordCodes + 1),
                    std::span<uint8_t>(stored, CodeBufferBytes));
        uint16_t found = 0;
        const int32_t entries = entryCount(cpu, d.dictionary);
        const bool asTyped = std::strcmp(reinterpret_cast<const char*>(stored), reinterpret_cast<const char*>(word)) == 0;
        const int32_t place =
            entries == count && asTyped ? position : findWord(cpu, d.dictionary, entries, stored, found);
        result = insertNewEntry(cpu, d.paths, d.dictionary, edit, place);
    }
    reportEditResult(cpu, d.geometry, result);
    return EmptyText;
}

}  // namespace lexavo::popups
