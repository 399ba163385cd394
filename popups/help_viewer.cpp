#include "popups/help_viewer.h"

#include "popups/window.h"
#include "textmode/dos.h"
#include "textmode/keyboard.h"
#include "textmode/screen.h"

namespace lexavo::popups {

namespace {

constexpr uint8_t LineFeed = 10, CarriageReturn = 13, ControlZ = 26;
constexpr uint16_t FieldsHintColumn = 12, PagingHintColumn = 25;
constexpr char FieldsHint[] = "\x18\x19-Fields";   // the up and down arrows of code page 437
constexpr char FirstPageHint[] = "\xCD\xCD\xCD\xCD PgDn-More";
constexpr char LastPageHint[] = "\xCD\xCD\xCD\xCD PgUp-More";
constexpr char MiddlePageHint[] = "PgDn/PgUp-More";
static_assert(sizeof FirstPageHint == 15 && sizeof LastPageHint == 15 && sizeof MiddlePageHint == 15);
constexpr char LineBlanks[] = "                                      ";
static_assert(sizeof LineBlanks - 1 == HelpShownColumns);

int isCapital(uint8_t ch) { return ch >= 'A' && ch <= 'Z'; }

int16_t handleOf(const HelpViewer& v) { return int16_t(uint16_t(v.file)); }

// The next character of the text stream, as a text-mode read gives it: CR
// bytes dropped, nothing more after the end of the file, a Ctrl-Z or a
// failed read (until the next seek). -1 at the end.
int16_t readTextCharacter(Cpu& cpu, HelpViewer& v) {
    while (!v.endOfText) {
        if (textmode::readFile(cpu, handleOf(v), &v.character, 1) != 1) break;
        if (v.character == CarriageReturn) continue;
        if (v.character == ControlZ) break;
        return v.character;
    }
    v.endOfText = 1;
    return -1;
}

void paintField(Cpu& cpu, const PopupGeometry& g, const HelpField& field, uint16_t attribute) {
    textmode::fillAttribute(cpu, attribute, uint16_t(g.top + field.row), uint16_t(g.left + field.firstColumn),
                            uint16_t(g.top + field.row), uint16_t(g.left + field.lastColumn));
}

void putPagingHint(Cpu& cpu, const PopupGeometry& g, uint16_t page, uint16_t lastPage) {
    if (page == 1 && lastPage) return;
    const char* hint = page == 1 ? FirstPageHint : lastPage ? LastPageHint : MiddlePageHint;
    putWindowText(cpu, g, hint, BottomRow, PagingHintColumn);
}

void drawViewerFrame(Cpu& cpu, const PopupGeometry& g, const char* title, uint16_t titleColumn) {
    drawWindowFrame(cpu, g, BottomRow);
    putWindowText(cpu, g, title, 0, titleColumn);
    putWindowText(cpu, g, "ESC-Exit", BottomRow, 1);
}

}  // namespace

void drawHelpFrame(Cpu& cpu, const PopupGeometry& g) { drawViewerFrame(cpu, g, " Help ", 17); }

void drawGrammarFrame(Cpu& cpu, const PopupGeometry& g) { drawViewerFrame(cpu, g, " Grammar Help ", 13); }

void showHelpFile(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t firstPage, const uint8_t* path) {
    v.file = uint16_t(textmode::openFile(cpu, path, textmode::OpenMode::ReadOnly));
    v.page = firstPage;
    v.lastPage = 0;
    while (v.page != 0) {
        uint16_t page = v.page, lastPage = 0;
        showHelpPage(cpu, v, g, page, lastPage);
        v.lastPage = lastPage;
        browseHelpPage(cpu, v, g, page, lastPage);
        v.page = page;
    }
    if (handleOf(v) >= 0) textmode::closeFile(cpu, handleOf(v));
    v.file = 0xFFFF;
}

void showHelpPage(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t page, uint16_t& lastPage) {
    lastPage = 0;
    for (HelpField& field : v.fields) field.target = 0;
    uint16_t slot = 0;   // the next slot, counted from 0; past the tenth nothing is written
    // 32 bits: a 16-bit offset would wrap past page 67 and show another page.
    const int32_t offset = int32_t(page - 1) * HelpPageBytes;
    v.endOfText = textmode::seekFile(cpu, handleOf(v), offset, textmode::SeekOrigin::Start) < 0 ? 1 : 0;

    for (uint16_t row = 1; row <= HelpPageLines; ++row) {
        uint8_t* const line = v.line;   // line[j - 1] holds the character at position j
        uint16_t length = 0;
        int inField = 0;   // a run cut by the end of its line is no field
        for (uint16_t j = 1; j <= HelpLineReads; ++j) {
            const int16_t ch = readTextCharacter(cpu, v);
            if (ch < 0 || ch == LineFeed) break;
            line[j - 1] = uint8_t(ch);
            length = j;
            // The character before the one at position 40 is the one at 38,
            // as the layout has it; before position 1 there is none.
            const uint8_t before = j == 1 ? 0 : j == HelpLineReads ? line[37] : line[j - 2];
            if (isCapital(before) && isCapital(line[j - 1]) && !inField) {
                inField = 1;
                if (slot < HelpFieldSlots) {
                    v.fields[slot].row = uint8_t(row);
                    v.fields[slot].firstColumn = uint8_t(j - 1);
                }
            } else if (isCapital(before) && !isCapital(line[j - 1]) && inField) {
                putWindowText(cpu, g, FieldsHint, BottomRow, FieldsHintColumn);
                inField = 0;
                if (slot < HelpFieldSlots) {
                    v.fields[slot].lastColumn = uint8_t(j - 1);
                    v.fields[slot].target = uint8_t(line[j - 1] - '0');
                    ++slot;
                }
                line[j - 1] = ' ';
            }
        }
        line[length < HelpShownColumns ? length : HelpShownColumns] = 0;
        putWindowText(cpu, g, LineBlanks, row, 1);
        textmode::putText(cpu, line, g.textAttr, uint16_t(g.top + row), uint16_t(g.left + 1));
    }

    // The end of the text: the stream met it, or the file position stands
    // at the end of the file. The next page seeks afresh, so the position
    // may be moved here.
    const int32_t position = textmode::seekFile(cpu, handleOf(v), 0, textmode::SeekOrigin::Current);
    const int32_t end = textmode::seekFile(cpu, handleOf(v), 0, textmode::SeekOrigin::End);
    if (v.endOfText || position < 0 || position >= end) lastPage = 1;
}

void browseHelpPage(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, uint16_t& page, uint16_t lastPage) {
    uint16_t selection = 1, previous = 0;
    for (;;) {
        const HelpField& selected = v.fields[selection - 1];
        if (selected.target != 0) {
            if (previous != 0 && v.fields[previous - 1].target != 0)
                paintField(cpu, g, v.fields[previous - 1], g.textAttr);
            paintField(cpu, g, selected, g.markAttr);
        }
        putPagingHint(cpu, g, page, lastPage);

        switch (textmode::readKey(cpu)) {
        case textmode::keys::Escape:
            page = 0;
            return;
        case textmode::keys::Enter:
            page = selected.target;
            return;
        case textmode::keys::Up:
            if (selection > 1) previous = selection--;
            break;
        case textmode::keys::Down:
            if (selection < HelpFieldSlots) previous = selection++;
            break;
        case textmode::keys::PageUp:
            if (page > 1) {
                --page;
                return;
            }
            break;
        case textmode::keys::PageDown:
            if (!lastPage) {
                ++page;
                return;
            }
            break;
        default:
            break;
        }
    }
}

void viewHelpText(Cpu& cpu, HelpViewer& v, const PopupGeometry& g, const dictionary::DictionaryPaths& paths,
                  HelpText text) {
    clearPopupWindow(cpu, g);
    if (text == HelpText::Help) drawHelpFrame(cpu, g);
    else drawGrammarFrame(cpu, g);
    showHelpFile(cpu, v, g, 1,
                 pathOf(paths, text == HelpText::Help ? dictionary::DictionaryFile::Help
                                                      : dictionary::DictionaryFile::Grammar));
    clearPopupWindow(cpu, g);
}

}  // namespace lexavo::popups
