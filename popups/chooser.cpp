// The translation lookup and the chooser: the translations of a word's
// record, five to a page and ten pages at most, read a byte at a time from
// the record file.
//
// Deleting a translation (F4) writes the word a record of its own without
// it, at the end of the record file, and points the word's entry there: a
// record may be shared by several entries (the inflected forms of a word
// share their base word's record), and the other forms keep all of their
// translations, as they keep them when translations are added to one form.
// The old record stays as dead space, as it does when translations are
// added. On a row that lists nothing F4 changes nothing.
#include <cstring>

#include "dictionary/editing.h"
#include "dictionary/store.h"
#include "popups/dialogue.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {

using namespace dictionary;
using namespace dialogue;
namespace key = textmode::keys;

namespace {

constexpr uint16_t PageCount = 10;

int16_t recordHandle(DictionaryWindowParts& d) { return handleOf(d.dictionary.recordFile); }

int32_t recordPosition(Cpu& cpu, DictionaryWindowParts& d) {
    return textmode::seekFile(cpu, recordHandle(d), 0, textmode::SeekOrigin::Current);
}

void putChooserTexts(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word) {
    putWindowText(cpu, d.geometry, " CHOOSE Translation \xCD", 2, 10);
    clearWordLine(cpu, d.geometry);
    putWindowBytes(cpu, d.geometry, word, WordLineRow, ListColumn);
    putWindowText(cpu, d.geometry, "F4-Delete", HintFirstRow, 30);
    putWindowText(cpu, d.geometry, "F3-Add", HintFirstRow, 16);
}

// The word's record again without its translation numbered `number` (from
// 0), and the entry at position pointed at it.
int16_t deleteTranslation(Cpu& cpu, DictionaryWindowParts& d, int32_t position, int16_t number) {
    EditBuffers& edit = d.edit;
    if (readEntry(cpu, d.dictionary, position, edit.entryBuffer) != EditDone) return WriteFailed;
    const int32_t newRecord = fileLength(cpu, d.dictionary.recordFile);
    if (newRecord < 0) return WriteFailed;
    const int16_t copied =
        copyRecord(cpu, d.paths, d.dictionary, edit, unpack24(edit.entryBuffer.recordOffset), number);
    if (copied < 0) return copied;
    edit.recordBytes[0] = RecordEnd;
    if (const int16_t r = appendToFile(cpu, d.paths, d.dictionary, DictionaryFile::Records, edit.recordBytes, 1);
        r != EditDone)
        return r;
    pack24(uint32_t(newRecord), edit.entryBuffer.recordOffset);
    return writeEntry(cpu, d.dictionary, position, edit.entryBuffer);
}

}  // namespace

const uint8_t* lookUpWord(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word) {
    uint8_t* text = d.edit.wordText;
    std::memset(text, 0, CodeBufferBytes);
    std::strncpy(reinterpret_cast<char*>(text), reinterpret_cast<const char*>(word), MaxWordCodes);
    text[trimmedLength(std::span<const uint8_t>(text, MaxWordCodes))] = 0;
    const int32_t count = entryCount(cpu, d.dictionary);
    uint16_t found = 0;
    const int32_t position = findWord(cpu, d.dictionary, count, text, found);
    return found ? chooseTranslation(cpu, d, position, text)
                 : addTranslations(cpu, d, text, count, position, WordKind::New);
}

const uint8_t* chooseTranslation(Cpu& cpu, DictionaryWindowParts& d, int32_t position, const uint8_t* word) {
    EditBuffers& edit = d.edit;
    int32_t pageStarts[PageCount + 1] = {};
    int32_t itemStarts[6] = {};
    uint16_t page = 1;
    uint16_t row = 0;
    bool wrongKey = false;
    bool firstKey = true;

    for (;;) {
        std::memset(&d.choices, 0, sizeof d.choices);
        readEntry(cpu, d.dictionary, position, edit.entryBuffer);
        pageStarts[1] = int32_t(unpack24(edit.entryBuffer.recordOffset));
        textmode::setCursor(cpu, textmode::HiddenCursorRow, textmode::HiddenCursorColumn);
        putChooserTexts(cpu, d, word);
        putRowNumbers(cpu, d.geometry);

        textmode::seekFile(cpu, recordHandle(d), pageStarts[page], textmode::SeekOrigin::Start);
        uint16_t listed = 0;
        for (uint16_t n = 0; n < 5; ++n) {
            itemStarts[n] = recordPosition(cpu, d);
            if (readTranslation(cpu, d.dictionary, edit) == 0) break;
            decodeCodes(d.dictionary.table, std::span<const uint8_t>(edit.recordBytes, MaxWordCodes),
                        std::span<uint8_t>(d.choices.text[n], sizeof d.choices.text[0]));
            putWindowBytes(cpu, d.geometry, d.choices.text[n], uint16_t(ListFirstRow + n), ListColumn);
            ++listed;
        }
        bool more = false;
        if (listed == 5) {
            itemStarts[5] = recordPosition(cpu, d);
            more = readRecordByte(cpu, d.dictionary, edit) != RecordEnd;
            textmode::seekFile(cpu, recordHandle(d), itemStarts[5], textmode::SeekOrigin::Start);
        }
        if (page == 1 && more)
            putWindowText(cpu, d.geometry, "     PgDn-More", HintLastRow, 25);
        else if (page > 1 && !more)
            putWindowText(cpu, d.geometry, "     PgUp-More", HintLastRow, 25);
        else if (page > 1 && more)
            putWindowText(cpu, d.geometry, "PgDn/PgUp-More", HintLastRow, 25);
        markListRow(cpu, d.geometry, row);
        putWindowText(cpu, d.geometry,
                              wrongKey ? "Wrong number! Please try again." : " Please choose a number (1-5). ",
                              MessageLineRow, 4);
        wrongKey = false;

        uint16_t keyWord = key::Enter;
        if (!(d.settings.documentTranslation && d.choices.text[1][0] == 0 && firstKey)) {
            firstKey = false;
            keyWord = textmode::readKey(cpu);
        }
        if (const uint16_t n = digitOf(keyWord)) return d.choices.text[n - 1];
        switch (keyWord) {
        case key::Escape:
            return EmptyText;
        case key::Enter:
            return d.choices.text[row];
        case key::F1:
        case key::F2:
            showHelp(cpu, d, keyWord == key::F1 ? HelpText::Help : HelpText::Grammar);
            putChooserTexts(cpu, d, word);
            break;
        case keys::F3:
            page = 1;
            addTranslations(cpu, d, word, 0, position, WordKind::Existing);
            putWindowText(cpu, d.geometry, "F1-Help", HintLastRow, 16);
            putWindowText(cpu, d.geometry, "F2-Grammar", HintFirstRow, 1);
            break;
        case keys::F4: {
            const int16_t number = int16_t((page - 1) * 5 + row);
            const bool hasTranslation = row < listed;
            page = 1;
            clearMessageLine(cpu, d.geometry);
            putWindowText(cpu, d.geometry, " Are you sure? (y/n)  ", MessageLineRow, 9);
            const uint16_t answer = textmode::readKey(cpu);
            clearMessageLine(cpu, d.geometry);
            if (isYes(answer) && hasTranslation)
                reportEditResult(cpu, d.geometry, deleteTranslation(cpu, d, position, number));
            break;
        }
        case key::F10:
            return reinterpret_cast<const uint8_t*>(RestartMarker);
        default:
            // The chooser moves by pages only: the highlight stops at the
            // first and the last row.
            switch (moveListCursor(cpu, d.geometry, keyWord, row)) {
            case ListStep::NotMine: wrongKey = true; break;
            case ListStep::Moved:
            case ListStep::BeforeFirstRow:
            case ListStep::AfterLastRow: break;
            case ListStep::PageUp:
                if (page > 1) --page;
                break;
            case ListStep::PageDown:
                if (page < PageCount && more) {
                    pageStarts[page + 1] = itemStarts[5];
                    ++page;
                }
                break;
            }
            break;
        }
        clearListArea(cpu, d.geometry);
        putWindowText(cpu, d.geometry, "              ", HintLastRow, 25);
    }
}

}  // namespace lexavo::popups
