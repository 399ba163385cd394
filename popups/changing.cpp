// Changing and deleting the highlighted entry of the word list. Both ask
// first; a change keeps the entry's record and moves it to the place of
// its new word, a deletion moves the entries after it down and shortens
// the index. An empty change, and one left with Esc, keeps the old word,
// and the end marker can be neither changed nor deleted (the writers
// refuse it).
#include <cstring>

#include "dictionary/editing.h"
#include "popups/dialogue.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "textmode/keyboard.h"
#include "textmode/line_editor.h"
#include "textmode/screen.h"

namespace lexavo::popups {

using namespace dictionary;
using namespace dialogue;

namespace {

bool confirmed(Cpu& cpu, DictionaryWindowParts& d, const char* question) {
    clearMessageLine(cpu, d.geometry);
    putWindowText(cpu, d.geometry, question, MessageLineRow, 9);
    const uint16_t answer = textmode::readKey(cpu);
    clearMessageLine(cpu, d.geometry);
    if (isYes(answer)) return true;
    clearMessageLine(cpu, d.geometry);
    return false;
}

}  // namespace

void changeWord(Cpu& cpu, DictionaryWindowParts& d, uint8_t rowOffset, int32_t position) {
    if (!confirmed(cpu, d, " Are you sure? (y/n)  ")) return;
    const PopupGeometry& g = d.geometry;
    putWindowText(cpu, d.geometry, " Please type in the change. ", MessageLineRow, 7);
    const uint16_t row = uint16_t(g.top + rowOffset);
    textmode::fillAttribute(cpu, g.textAttr, row, uint16_t(g.left + ListColumn), row,
                            uint16_t(g.left + ListColumn + ListWidth - 1));
    std::memset(d.edit.fieldText, 0, sizeof d.edit.fieldText);
    // Esc is the hint line's "ESC-Exit": it leaves the word as it was.
    if (textmode::editLine(cpu, d.edit.fieldText, g.textAttr, row, uint16_t(g.left + ListColumn), MaxWordCodes, 0) !=
        textmode::EditEscape)
        reportEditResult(cpu, d.geometry, changeEntryWord(cpu, d.paths, d.dictionary, d.edit, position));
    clearMessageLine(cpu, d.geometry);
}

void deleteWord(Cpu& cpu, DictionaryWindowParts& d, int32_t position) {
    if (!confirmed(cpu, d, " Delete this word? (y/n)  ")) return;
    putWindowText(cpu, d.geometry, " Sorting the dictionary...", MessageLineRow, 4);
    reportEditResult(cpu, d.geometry, deleteEntry(cpu, d.paths, d.dictionary, d.edit, position));
    clearMessageLine(cpu, d.geometry);
}

}  // namespace lexavo::popups
