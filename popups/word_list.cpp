// The word list: five index entries to a page from the place where the word
// stands or would stand, picked by number or with the highlight; F3 adds
// the word, F4 changes the highlighted entry (or stops a document walk), F5
// deletes it.
//
// Where the list differs from a plain reading of its keys:
// - count and found are taken again after every change of the index, so the
//   list never runs onto the end marker and F3 cannot add a word twice;
// - F3 adds only the word that is not in the dictionary, at the place the
//   search gives it at that moment, never at the row the list shows;
// - F4 and F5 act on the highlighted entry itself (not on the first of the
//   entries with an equal key), and on a row that lists nothing they do
//   nothing;
// - in the spell-check cue, a word the folded index knows ("nao") opens
//   with its candidates first ("não"), followed by the entries at the
//   word's place that are not among them; once the list moves (Up on the
//   first row, Down on the last, PgUp, PgDn) it is the plain word list.
#include <cstring>

#include "dictionary/editing.h"
#include "dictionary/spell_check.h"
#include "dictionary/store.h"
#include "popups/dialogue.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {

using namespace dictionary;
using namespace dialogue;
namespace key = textmode::keys;

namespace {

struct WordList {
    uint8_t* word;
    int32_t count = 0;
    uint16_t found = 0;
    int32_t first = 0;
    uint16_t row = 0;
    uint16_t pass = 1;
    bool wrongKey = false;
    uint8_t suggested = 0;   // rows taken by the folded index's candidates
};

uint8_t* slot(DictionaryWindowParts& d, uint16_t n) { return d.choices.text[n]; }

void copyWord(uint8_t* word, const uint8_t* text) {
    std::strncpy(reinterpret_cast<char*>(word), reinterpret_cast<const char*>(text), MaxWordCodes);
    word[MaxWordCodes] = 0;
}

void putWordLine(Cpu& cpu, DictionaryWindowParts& d, const uint8_t* word) {
    clearWordLine(cpu, d.geometry);
    putWindowBytes(cpu, d.geometry, word, WordLineRow, ListColumn);
}

void putTitle(Cpu& cpu, DictionaryWindowParts& d) {
    putWindowText(cpu, d.geometry, " CHOOSE Word/Phrase \xCD", 2, 10);
}

// The search again, after the index changed: the list keeps its first row.
void refresh(Cpu& cpu, DictionaryWindowParts& d, WordList& list) {
    list.count = entryCount(cpu, d.dictionary);
    findWord(cpu, d.dictionary, list.count, list.word, list.found);
    if (list.first > list.count - 1) list.first = list.count > 0 ? list.count - 1 : 0;
}

bool isSuggested(const DictionaryWindowParts& d, const WordList& list, const uint8_t* text) {
    for (uint8_t i = 0; i < list.suggested; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(d.spellCheck.folded.candidates[i]), reinterpret_cast<const char*>(text)) == 0)
            return true;
    return false;
}

// Lists the folded index's candidates, then the entries from first on, into
// the slots and the window; the end marker, the last entry, is never
// listed.
void listEntries(Cpu& cpu, DictionaryWindowParts& d, WordList& list) {
    std::memset(&d.choices, 0, sizeof d.choices);
    uint16_t row = 0;
    for (; row < list.suggested; ++row) {
        copyWord(d.choices.text[row], d.spellCheck.folded.candidates[row]);
        putWindowBytes(cpu, d.geometry, d.choices.text[row], uint16_t(ListFirstRow + row), ListColumn);
    }
    for (int32_t position = list.first; row < 5 && position + 1 < list.count; ++position) {
        readEntryKey(cpu, d.dictionary, position, d.dictionary.keyCodes);
        decodeCodes(d.dictionary.table, std::span<const uint8_t>(d.dictionary.keyCodes, MaxWordCodes),
                    std::span<uint8_t>(d.choices.text[row], sizeof d.choices.text[0]));
        if (isSuggested(d, list, d.choices.text[row])) {
            std::memset(d.choices.text[row], 0, sizeof d.choices.text[0]);
            continue;
        }
        putWindowBytes(cpu, d.geometry, d.choices.text[row], uint16_t(ListFirstRow + row), ListColumn);
        ++row;
    }
}

}  // namespace

const uint8_t* browseWords(Cpu& cpu, DictionaryWindowParts& d, uint8_t* word) {
    WordList list{word};
    list.count = entryCount(cpu, d.dictionary);
    list.first = findWord(cpu, d.dictionary, list.count, word, list.found);
    if (d.settings.spellChecking && d.requests.spellCheckRequested && !list.found)
        list.suggested = uint8_t(foldedSuggestions(cpu, d.dictionary, d.paths,
                                                   codePageOfLanguage(d.settings.language), d.spellCheck, word,
                                                   d.settings.variety));

    for (;;) {
        const bool cue = d.settings.spellChecking && d.requests.spellCheckRequested;
        textmode::setCursor(cpu, textmode::HiddenCursorRow, textmode::HiddenCursorColumn);
        putTitle(cpu, d);
        putWordLine(cpu, d, word);
        putRowNumbers(cpu, d.geometry);
        putWindowText(cpu, d.geometry, "F1-Help", HintLastRow, 16);
        if (cue) {
            textmode::flushKeys(cpu);
            putWindowText(cpu, d.geometry, "Space-Exit", HintLastRow, 1);
        } else {
            if (d.settings.documentTranslation)
                putWindowText(cpu, d.geometry, "F4-Stop", HintFirstRow, 30);
            else if (list.found)
                putWindowText(cpu, d.geometry, "F4-Change", HintFirstRow, 30);
            putWindowText(cpu, d.geometry, "F2-Grammar", HintFirstRow, 1);
            putWindowText(cpu, d.geometry, "ESC-Exit", HintLastRow, 1);
        }
        listEntries(cpu, d, list);
        if (cue) putWordLine(cpu, d, slot(d, 0));
        putWindowText(cpu, d.geometry, "PgDn/PgUp-More", HintLastRow, 25);
        markListRow(cpu, d.geometry, list.row);
        putWindowText(cpu, d.geometry,
                              list.wrongKey ? "Wrong number! Please try again." : " Please choose a number (1-5). ",
                              MessageLineRow, 4);
        list.wrongKey = false;
        if (!list.found && list.pass == 1) {
            clearMessageLine(cpu, d.geometry);
            if (cue) {
                putWindowText(cpu, d.geometry, " Please choose a number (1-5). ", MessageLineRow, 4);
            } else {
                putWindowText(cpu, d.geometry, " Press F3 to add translations! ", MessageLineRow, 4);
                putWindowText(cpu, d.geometry, "F3-Add", HintFirstRow, 16);
            }
        } else {
            copyWord(word, slot(d, list.row));
            putWordLine(cpu, d, word);
        }

        const uint16_t keyWord = textmode::readKey(cpu);
        const bool listed = slot(d, list.row)[0] != 0;
        if (const uint16_t n = digitOf(keyWord)) return slot(d, uint16_t(n - 1));
        switch (keyWord) {
        case key::Enter:
            return slot(d, list.row);
        case key::Escape:
            if (!d.settings.spellChecking) return EmptyText;
            break;
        case key::Space:
            if (d.settings.spellChecking) return EmptyText;
            break;
        case key::F1:
            showHelp(cpu, d, HelpText::Help);
            break;
        case key::F2:
            if (!cue) showHelp(cpu, d, HelpText::Grammar);
            break;
        case keys::F3:
            if (!cue && trimmedLength(std::span<const uint8_t>(word, MaxWordCodes + 1)) != 0) {
                list.count = entryCount(cpu, d.dictionary);
                const int32_t place = findWord(cpu, d.dictionary, list.count, word, list.found);
                if (!list.found) addTranslations(cpu, d, word, list.count, place, WordKind::New);
                refresh(cpu, d, list);
                if (list.pass == 1) list.first = findWord(cpu, d.dictionary, list.count, word, list.found);
            }
            break;
        case keys::F4:
            if (d.settings.documentTranslation) {
                d.settings.documentTranslation = 0;
                d.settings.wordTranslation = 1;
                return EmptyText;
            }
            if (d.settings.wordTranslation && list.found && listed && list.suggested == 0) {
                changeWord(cpu, d, uint8_t(list.row + ListFirstRow), list.first + list.row);
                refresh(cpu, d, list);
            }
            break;
        case keys::F5:
            if (d.settings.wordTranslation && listed && list.suggested == 0) {
                deleteWord(cpu, d, list.first + list.row);
                refresh(cpu, d, list);
            }
            break;
        default:
            // Past the rows the list moves by an entry, or by a page.
            switch (moveListCursor(cpu, d.geometry, keyWord, list.row)) {
            case ListStep::NotMine: list.wrongKey = true; break;
            case ListStep::Moved: break;
            case ListStep::BeforeFirstRow:
                if (list.first > 0) {
                    --list.first;
                    list.suggested = 0;
                }
                break;
            case ListStep::AfterLastRow:
                if (list.first < list.count - 1) {
                    ++list.first;
                    list.suggested = 0;
                }
                break;
            case ListStep::PageUp:
                if (list.first >= 5) list.first -= 5;
                list.suggested = 0;
                break;
            case ListStep::PageDown:
                if (list.first + 5 < list.count) list.first += 5;
                list.suggested = 0;
                break;
            }
            break;
        }
        copyWord(word, slot(d, list.row));
        clearListArea(cpu, d.geometry);
        clearHintLines(cpu, d.geometry);
        ++list.pass;
    }
}

}  // namespace lexavo::popups
