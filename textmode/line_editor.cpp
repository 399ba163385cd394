/*
 * Runs the input field as one loop: wait for a key, leave at once if it is an ending key,
 * otherwise change the screen cell and the matching buffer byte together. The position is both the
 * buffer index and the cell offset from the field's first column, so the two stay in step. Leaving
 * keeps whatever was typed in the buffer, after Escape too; nothing is rolled back.
 */
#include "textmode/line_editor.h"

#include "textmode/bios.h"
#include "textmode/keyboard.h"
#include "textmode/screen.h"

namespace lexavo::textmode {

namespace {

// The keys that end the call, and with what.
struct EndingKey {
    uint16_t keyWord;
    int16_t result;
};
constexpr EndingKey EndingKeys[] = {
    {keys::Escape, EditEscape}, {keys::Enter, EditEnter}, {keys::F1, EditF1},       {keys::F2, EditF2},
    {keys::Left, EditLeft},     {keys::Right, EditRight}, {keys::Up, EditUp},       {keys::Down, EditDown},
};

void putCell(Cpu& cpu, uint8_t character, uint16_t attribute, uint16_t row, uint16_t column) {
    const uint8_t text[2] = {character, 0};
    putText(cpu, text, attribute, row, column);
}

void moveCursor(Cpu& cpu, uint16_t row, uint16_t column) { setCursor(cpu, uint8_t(row), uint8_t(column)); }

constexpr uint8_t FirstTextCharacter = ' ';

}  // namespace

int16_t editLine(Cpu& cpu, uint8_t* buffer, uint16_t attribute, uint16_t row, uint16_t column, uint16_t width,
                 uint16_t options) {
    uint16_t position = 0;   // cells from the start of the field
    bool typed = false;
    moveCursor(cpu, row, column);
    for (;;) {
        const uint16_t key = readKey(cpu);
        // Whole key words are compared, scan code included: Ctrl with [ gives character 1Bh as
        // Escape does, but another scan code, so it falls through and is dropped as a control
        // character.
        for (const EndingKey& ending : EndingKeys)
            if (key == ending.keyWord) return ending.result;
        if (key == keys::Backspace) {
            if (position > 0) {
                --position;
                moveCursor(cpu, row, uint16_t(column + position));
                putCell(cpu, ' ', attribute, row, uint16_t(column + position));
                buffer[position] = ' ';
            }
            continue;
        }
        uint8_t character = characterOf(key);
        // Tab, Ctrl with a letter and the other control characters type no
        // text: in a word they would stand for nothing the user can see.
        if (character < FirstTextCharacter || position >= width) continue;
        if ((options & UpperCase) != 0 && character >= 'a' && character <= 'z') character = uint8_t(character - 'a' + 'A');
        // Happens once a call and at position 0, since position cannot rise before a character is
        // typed. With width 5 and "hello" in the field, typing "a" leaves "a" and four spaces.
        if (!typed) {
            typed = true;
            for (uint16_t i = uint16_t(position + 1); i < width; ++i) {
                buffer[i] = ' ';
                putCell(cpu, ' ', attribute, row, uint16_t(column + i));
            }
            buffer[width] = 0;
        }
        putCell(cpu, character, attribute, row, uint16_t(column + position));
        buffer[position] = character;
        ++position;
        moveCursor(cpu, row, uint16_t(column + position));
        if (position == width && (options & EndWhenFull) != 0) return EditFieldFull;
    }
}

}  // namespace lexavo::textmode
