/*
 * Edits one text file in a single Document that lives in the emulated program's own data segment,
 * so DOS calls can read and write its buffers directly. The run loop draws, waits for a key and
 * passes it on; Esc alone is handled in the loop itself. The command line must be parsed before
 * loading, because parsing resets the document and stores the file name. Drawing also does the
 * scrolling and settles the layout anchor, so it comes before each key. Console output, loading
 * and saving share one I/O buffer and must not overlap.
 */
#include "apps/wp/wp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "apps/wp/document.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/far_memory.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"
#include "textmode/screen.h"

namespace apps {

namespace {

using wp::Document;
namespace tm = lexavo::textmode;

// Where the document sits in the program's own segment, past the PSP.
constexpr uint16_t DocumentOffset = 0x0100;
constexpr int TextRows = 24;
// Text takes rows 0 to 23, which leaves row 24 for the status line.
constexpr int StatusRow = 24;
constexpr int Columns = 80;
constexpr uint8_t TextAttribute = 0x07;
constexpr uint8_t StatusAttribute = 0x70;
constexpr uint8_t DefaultLeftMargin = 10;
constexpr uint8_t DefaultRightMargin = 70;


class WordProcessor {
public:
    explicit WordProcessor(tm::Cpu& cpu)
        : cpu_(cpu), doc_(tm::dataArea<Document>(cpu, DocumentOffset)) {}

    int run();

private:
    // ---- the bell and the console --------------------------------------------
    void beep() { tm::teletype(cpu_, tm::Bell); }
    void writeConsole(std::string_view text);

    // ---- the program ---------------------------------------------------------
    bool parseCommandLine();
    bool load();
    bool save();
    bool nameBesideFile();
    void draw();
    void putCell(int row, int column, uint8_t character, uint8_t attribute) {
        // A cell is two bytes, character first and attribute after it. Row 24, column 79 gives 24
        // * 160 + 158 = 3998, so the last byte written on the screen is at 3999.
        const uint16_t cell = uint16_t(row * Columns * 2 + column * 2);
        tm::writeByteAt(cpu_, tm::FarPtr(doc_.videoSegment, cell), character);
        tm::writeByteAt(cpu_, tm::FarPtr(doc_.videoSegment, uint16_t(cell + 1)), attribute);
    }
    void putText(int row, int column, std::string_view text, uint8_t attribute) {
        // Text is cut at the right edge; without that test it would run on into the next row of
        // video memory.
        for (size_t i = 0; i < text.size() && column + int(i) < Columns; ++i)
            putCell(row, column + int(i), uint8_t(text[i]), attribute);
    }
    void setMessage(std::string_view text) {
        // One byte is kept back for the closing zero, so a long message is cut short. It stays on
        // the status line until handleKey clears it.
        const size_t n = std::min(text.size(), sizeof doc_.message - 1);
        std::memcpy(doc_.message, text.data(), n);
        doc_.message[n] = 0;
    }
    enum class Leave : uint8_t { Stay, Go };
    Leave askBeforeLeaving();
    void handleKey(uint16_t key);

    tm::Cpu& cpu_;
    Document& doc_;
};

// Messages are the program's own literals; DOS reads what it writes from PC
// memory, so they pass through the I/O buffer.
void WordProcessor::writeConsole(std::string_view text) {
    for (size_t done = 0; done < text.size();) {
        // A text longer than the buffer goes out in several pieces. This overwrites ioBuffer, so
        // it is called only when no file data is waiting there.
        const size_t n = std::min(text.size() - done, size_t(wp::IoBufferBytes));
        std::memcpy(doc_.ioBuffer, text.data() + done, n);
        tm::writeConsoleBytes(cpu_, doc_.ioBuffer, uint16_t(n));
        done += n;
    }
}

// The command tail at PSP:80h: options /L:n and /R:n and one file name.
bool WordProcessor::parseCommandLine() {
    // The views below point into this array, so the name has to be copied into the document before
    // returning.
    uint8_t tail[128] = {};
    const uint16_t length = tm::readCommandTail(cpu_, tail, sizeof tail);
    int left = DefaultLeftMargin, right = DefaultRightMargin;
    std::string_view rest(reinterpret_cast<const char*>(tail), length);
    std::string_view name;
    while (!rest.empty()) {
        const size_t begin = rest.find_first_not_of(" \t\r");
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        // The last word has no blank after it; the search then gives npos, which min turns into
        // the remaining length.
        const size_t end = std::min(rest.find_first_of(" \t\r"), rest.size());
        std::string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        if (word.size() > 3 && word[0] == '/' && word[2] == ':') {
            int value = 0;
            for (char c : word.substr(3)) {
                // Testing value before it grows keeps it from overflowing: for /R:999 the third
                // digit meets 99 and is refused. /R:99 gets through here and fails the margin test
                // below.
                if (c < '0' || c > '9' || value > 80) return writeConsole("wp: option needs a column number\r\n"), false;
                value = value * 10 + (c - '0');
            }
            // Setting bit 20h folds capitals to small letters, so /L and /l are the same option.
            const char option = char(word[1] | 0x20);
            if (option == 'l') left = value;
            else if (option == 'r') right = value;
            else return writeConsole("wp: unknown option\r\n"), false;
        } else if (name.empty()) {
            name = word;
        }
    }
    if (name.empty()) return writeConsole("usage: wp [/L:n] [/R:n] FILE\r\n"), false;
    // At least three columns must lie between the margins: with left 10, right 12 is refused and
    // 13 accepted. Passing this test also means both values fit the byte casts below.
    if (right > Columns || left + 2 >= right) return writeConsole("wp: margins must leave room for text\r\n"), false;
    // A name of exactly the field's size is refused too, since its closing zero needs a byte.
    if (name.size() >= sizeof doc_.fileName) return writeConsole("wp: file name too long\r\n"), false;
    wp::reset(doc_, uint8_t(left), uint8_t(right));
    std::memcpy(doc_.fileName, name.data(), name.size());
    doc_.fileName[name.size()] = 0;
    return true;
}

// CR LF and a lone LF become one CR; a ^Z ends the text, as DOS editors
// wrote it.
bool WordProcessor::load() {
    const auto* name = reinterpret_cast<const uint8_t*>(doc_.fileName);
    // A file or folder that is not there yet: F2 will say whether it can be
    // created.
    if (tm::fileAttributes(cpu_, name) < 0) {
        setMessage("New file");
        return true;
    }
    const int16_t handle = tm::openFile(cpu_, name, tm::OpenMode::ReadOnly);
    if (handle < 0) {
        writeConsole("wp: cannot open the file\r\n");
        return false;
    }
    uint16_t length = 0;
    // afterCr outlives each buffer, so a CR at the end of one read and an LF at the start of the
    // next still make one line break.
    bool afterCr = false, ended = false, tooLarge = false;
    while (!ended && !tooLarge) {
        const int16_t got = tm::readFile(cpu_, handle, doc_.ioBuffer, wp::IoBufferBytes);
        if (got <= 0) break;
        for (int16_t i = 0; i < got; ++i) {
            const uint8_t byte = doc_.ioBuffer[i];
            if (byte == 0x1A) { ended = true; break; }
            // This must be worked out before afterCr is updated. In CR LF LF the first LF is
            // dropped and the second becomes a break of its own.
            const bool lfAfterCr = byte == 0x0A && afterCr;
            afterCr = byte == 0x0D;
            if (lfAfterCr) continue;
            // A dropped LF never gets this far, so a file with more bytes on disk than the
            // capacity can still fit.
            if (length >= wp::TextCapacityBytes) { tooLarge = true; break; }
            doc_.text[length++] = byte == 0x0A ? wp::LineBreak : byte;
        }
    }
    tm::closeFile(cpu_, handle);
    if (tooLarge) {
        // Editing a shortened copy would lose the rest on the next save.
        writeConsole("wp: the file is too large to edit\r\n");
        return false;
    }
    doc_.lengthBytes = length;
    return true;
}

// The text goes to a name beside the file first and takes the file's place
// only when all of it is written, so a full disk or a disk taken out
// leaves the saved file as it was.
bool WordProcessor::save() {
    if (!nameBesideFile()) {
        setMessage("Not saved: cannot create it");
        return false;
    }
    const auto* target = reinterpret_cast<const uint8_t*>(doc_.fileName);
    const auto* beside = reinterpret_cast<const uint8_t*>(doc_.saveName);
    const int16_t handle = tm::createFile(cpu_, beside);
    if (handle < 0) {
        setMessage("Not saved: cannot create it");
        return false;
    }
    bool written = true;
    uint16_t fill = 0;
    auto flush = [&] {
        // A short count means failure as well, which is how DOS reports a full disk. Once written
        // is false, later calls write nothing.
        if (fill != 0 && written) written = tm::writeFile(cpu_, handle, doc_.ioBuffer, fill) == int16_t(fill);
        fill = 0;   // after a failed write too: the buffer never runs past its end
    };
    for (uint16_t i = 0; i < doc_.lengthBytes && written; ++i) {
        // A line break needs two bytes, so the buffer is emptied as soon as fewer than two are
        // free, whichever byte comes next.
        if (fill + 2 > wp::IoBufferBytes) flush();
        if (doc_.text[i] == wp::LineBreak) {
            doc_.ioBuffer[fill++] = 0x0D;
            doc_.ioBuffer[fill++] = 0x0A;
        } else {
            doc_.ioBuffer[fill++] = doc_.text[i];
        }
    }
    flush();
    // The handle is closed even after a failed write, and a failed close counts as a failed save.
    const bool closed = tm::closeFile(cpu_, handle) == 0;
    if (!written || !closed) {
        tm::deleteFile(cpu_, beside);
        setMessage("Not saved: disk full or gone");
        return false;
    }
    // The old file goes only now; a new one has nothing to delete.
    if ((tm::deleteFile(cpu_, target) < 0 && tm::fileAttributes(cpu_, target) >= 0) ||
        tm::renameFile(cpu_, beside, target) < 0) {
        tm::deleteFile(cpu_, beside);
        setMessage("Not saved: cannot replace it");
        return false;
    }
    // Cleared only once the new file has its final name; after a failed save Esc still asks.
    doc_.modified = 0;
    setMessage("Saved");
    return true;
}

// saveName: the file's directory and a name no file there has.
bool WordProcessor::nameBesideFile() {
    const char* name = doc_.fileName;
    // Becomes the length of the path up to and including its last separator: 8 for C:\DOCS\A.TXT,
    // 2 for C:A.TXT, 0 for a bare name. Staying in that directory lets a plain rename finish the
    // save.
    size_t directory = 0;
    for (size_t i = 0; name[i] != 0; ++i)
        if (name[i] == '\\' || name[i] == '/' || name[i] == ':') directory = i + 1;
    static constexpr char Temporary[] = "WPSAVE0.$$$";
    // sizeof Temporary counts its closing zero, so the test covers the whole string.
    if (directory + sizeof Temporary > sizeof doc_.saveName) return false;
    std::memcpy(doc_.saveName, name, directory);
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::memcpy(doc_.saveName + directory, Temporary, sizeof Temporary);
        // Index 6 is the digit in WPSAVE0. Ten names are tried, and the first one free stays in
        // saveName for save to use.
        doc_.saveName[directory + 6] = digit;
        if (tm::fileAttributes(cpu_, reinterpret_cast<const uint8_t*>(doc_.saveName)) < 0) return true;
    }
    return false;
}

void WordProcessor::draw() {
    const wp::Placed cursor = wp::placeOffset(doc_, doc_.cursor);
    if (cursor.index < doc_.topLine) doc_.topLine = uint16_t(cursor.index);
    if (cursor.index >= doc_.topLine + TextRows) doc_.topLine = uint16_t(cursor.index - TextRows + 1);
    // Before the next key's edit: above the cursor's line by three, and no
    // lower than the top row.
    wp::settleAnchor(doc_, std::min<int>(doc_.topLine, cursor.index - 3));
    wp::Placed line = wp::lineByIndex(doc_, doc_.topLine);
    bool more = line.index == doc_.topLine;
    for (int row = 0; row < TextRows; ++row) {
        // Every row is blanked before its text, so nothing of a longer earlier line remains, and
        // rows past the end of the text stay empty.
        for (int column = 0; column < Columns; ++column) putCell(row, column, ' ', TextAttribute);
        if (!more) continue;
        for (uint16_t i = line.line.start; i < line.line.end; ++i)
            putCell(row, doc_.leftMargin + (i - line.line.start), doc_.text[i], TextAttribute);
        if (line.line.last) more = false;
        else line.line = wp::lineAt(doc_, line.line.next);
    }
    // The file and position on the left; on the right the last message, or
    // the two keys a newcomer needs.
    char status[2 * Columns];
    std::snprintf(status, sizeof status, " %-24.24s Line %-5d Col %-3d %-7s", doc_.fileName, cursor.index + 1,
                  wp::cursorColumn(doc_, cursor.line) + 1, doc_.modified ? "Changed" : "");
    for (int column = 0; column < Columns; ++column) putCell(StatusRow, column, ' ', StatusAttribute);
    putText(StatusRow, 0, status, StatusAttribute);
    const std::string_view right = doc_.message[0] ? std::string_view(doc_.message) : "F2 Save  Esc Leave";
    // Right-aligned with the last column left blank: the 18-character key hint fills columns 61 to
    // 78.
    putText(StatusRow, int(Columns - 1 - std::min<size_t>(right.size(), 28)), right.substr(0, 28), StatusAttribute);
    tm::setCursor(cpu_, uint8_t(cursor.index - doc_.topLine), uint8_t(doc_.leftMargin + wp::cursorColumn(doc_, cursor.line)));
}

WordProcessor::Leave WordProcessor::askBeforeLeaving() {
    if (!doc_.modified) return Leave::Go;
    for (;;) {
        for (int column = 0; column < Columns; ++column) putCell(StatusRow, column, ' ', StatusAttribute);
        putText(StatusRow, 1, "Save the changes? Y save and leave, N leave, Esc go back", StatusAttribute);
        const uint16_t key = tm::readKey(cpu_);
        const char answer = char(key & 0xFF);
        // A failed save keeps the program open, so the text is not lost and the next draw shows
        // the reason.
        if (answer == 'y' || answer == 'Y') return save() ? Leave::Go : Leave::Stay;
        if (answer == 'n' || answer == 'N') return Leave::Go;
        if (key == tm::keys::Escape) return Leave::Stay;
    }
}

void WordProcessor::handleKey(uint16_t key) {
    const uint8_t character = uint8_t(key);
    const uint8_t scan = uint8_t(key >> 8);
    // Cleared before the key acts, so a message set by F2 below survives until the following key.
    doc_.message[0] = 0;
    // With the extended service a grey key arrives with E0h as its
    // character; E0h typed by itself has scan code 0.
    if (character == 0 || (character == 0xE0 && scan != 0)) {
        using wp::Move;
        // Grey keys share their scan codes with the keypad ones, so one switch serves both.
        switch (scan) {
        case tm::scanCodeOf(tm::keys::Left): wp::moveCursor(doc_, Move::Left, TextRows); return;
        case tm::scanCodeOf(tm::keys::Right): wp::moveCursor(doc_, Move::Right, TextRows); return;
        case tm::scanCodeOf(tm::keys::Up): wp::moveCursor(doc_, Move::Up, TextRows); return;
        case tm::scanCodeOf(tm::keys::Down): wp::moveCursor(doc_, Move::Down, TextRows); return;
        case tm::scanCodeOf(tm::keys::Home): wp::moveCursor(doc_, Move::Home, TextRows); return;
        case tm::scanCodeOf(tm::keys::End): wp::moveCursor(doc_, Move::End, TextRows); return;
        case tm::scanCodeOf(tm::keys::PageUp): wp::moveCursor(doc_, Move::PageUp, TextRows); return;
        case tm::scanCodeOf(tm::keys::PageDown): wp::moveCursor(doc_, Move::PageDown, TextRows); return;
        case tm::scanCodeOf(tm::keys::Delete): wp::deleteForward(doc_); wp::rememberColumn(doc_); return;
        default: break;
        }
        if (key == tm::keys::F2) save();
        return;
    }
    // Turns false when the document refuses the edit, which sounds the bell. Other control
    // characters are ignored silently.
    bool done = true;
    if (key == tm::keys::Backspace) done = wp::deleteBackward(doc_);
    else if (key == tm::keys::Enter) done = wp::insertByte(doc_, wp::LineBreak);
    else if (character >= 0x20 && character != 0x7F) done = wp::insertByte(doc_, character);
    else return;
    if (!done) beep();
    wp::rememberColumn(doc_);
}

int WordProcessor::run() {
    // Both steps have already printed their reason when they fail, and the screen has not been
    // touched, so it stays readable.
    if (!parseCommandLine() || !load()) return 1;
    // 0040:0049 is the BIOS data area's current video mode.
    doc_.videoMode = tm::readByteAt(cpu_, tm::FarPtr(0x0040, 0x0049));
    // putCell addresses the screen through this segment, so it must be set before the first draw.
    doc_.videoSegment = tm::videoSegment(cpu_);
    for (;;) {
        draw();
        const uint16_t key = tm::readKey(cpu_);
        if (key == tm::keys::Escape) {
            if (askBeforeLeaving() == Leave::Go) break;
            // Going round again redraws the status line over the question.
            continue;
        }
        handleKey(key);
    }
    tm::clearScreen(cpu_);
    return 0;
}

}  // namespace

void wordProcessorMain(tm::Cpu& cpu) {
    WordProcessor program(cpu);
    const int code = program.run();
    if (code != 0) tm::exitProgram(cpu, uint8_t(code));
}


}  // namespace apps
