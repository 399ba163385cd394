#include "installer/hotkey_dialogue.h"

#include <cstring>

#include "installer/hotkey_writer.h"
#include "installer/install_console.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"

namespace lexavo::installer {

namespace {

// The shift keys' bits, in menu order (choice 1 to 4, named in the menu
// below).
constexpr uint16_t ShiftKeyBits[] = {Control, Alt, LeftShift, RightShift};
constexpr uint16_t ShiftKeyCount = 4;

// F1 to F10 unshifted: the key words follow one another by scan code, so the
// table holds the names; the scan code of F1 + i is 59 + i.
constexpr uint8_t F1ScanCode = 59;
constexpr const char* FunctionKeyNames[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
constexpr uint16_t FunctionKeyCount = sizeof FunctionKeyNames / sizeof FunctionKeyNames[0];

enum class Place : uint8_t { Second, Third };

bool confirmed(Cpu& cpu, InstallData& d) {
    say(cpu, d, "Is this what you want? (y/n) ");
    return isYes(readAnswer(cpu, d));
}

// Asks prompt until the answer is a digit from 1 to highest (and not
// refused); returns it as a number.
uint16_t chooseNumber(Cpu& cpu, InstallData& d, const char* prompt, uint16_t highest, uint16_t refused = 0) {
    for (;;) {
        say(cpu, d, prompt);
        const uint8_t answer = readAnswer(cpu, d);
        say(cpu, d, "\n");
        if (answer < '1' || answer > '0' + highest) continue;
        const uint16_t choice = uint16_t(answer - '0');
        if (choice == refused) {
            say(cpu, d, "The second key cannot be the same as the first key.\n");
            continue;
        }
        return choice;
    }
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter key, confirmed: its scan code as the keyboard reported it, and
// its text appended to the description.
void chooseLetter(Cpu& cpu, InstallData& d, Place place) {
    const char* prompt =
        place == Place::Second ? "Second key: please choose a letter: " : "Third key: please choose a letter: ";
    uint16_t key = 0;
    for (;;) {
        textmode::clearScreen(cpu);
        for (;;) {
            say(cpu, d, "\n");
            say(cpu, d, prompt);
            key = textmode::readKey(cpu);
            if (isLetter(textmode::characterOf(key))) break;
            say(cpu, d, "\n");
            say(cpu, d, "Error: not a valid letter.\n");
        }
        uint8_t letter = textmode::characterOf(key);
        if (letter >= 'a') letter = uint8_t(letter - 'a' + 'A');
        sayCharacterLine(cpu, d, letter);
        say(cpu, d, "\n");
        if (confirmed(cpu, d)) {
            const char text[] = {char(letter), '.', 0};
            stage(d.definition.keyText, KeyTextBytes, place == Place::Third ? " + " : "");
            append(d.definition.keyText, KeyTextBytes, text);
            break;
        }
    }
    d.definition.scanCode = textmode::scanCodeOf(key);
    append(d.definition.description, DescriptionBufferBytes, reinterpret_cast<const char*>(d.definition.keyText));
}

// A function key F1 to F10 without Shift, Ctrl or Alt (those give other
// key words), confirmed.
void chooseFunctionKey(Cpu& cpu, InstallData& d, Place place) {
    const char* prompt = place == Place::Second ? "Second key: please choose a function key: "
                                                : "Third key: please choose a function key: ";
    uint16_t index = 0;
    for (;;) {
        textmode::clearScreen(cpu);
        for (;;) {
            say(cpu, d, "\n");
            say(cpu, d, prompt);
            const uint16_t key = textmode::readKey(cpu);
            index = uint16_t(textmode::scanCodeOf(key) - F1ScanCode);
            if (textmode::characterOf(key) == 0 && textmode::scanCodeOf(key) >= F1ScanCode && index < FunctionKeyCount)
                break;
            say(cpu, d, "\n");
            say(cpu, d, "Error: not a valid function key.\n");
        }
        say(cpu, d, FunctionKeyNames[index]);
        say(cpu, d, "\n");
        say(cpu, d, "\n");
        if (confirmed(cpu, d)) break;
    }
    d.definition.scanCode = uint16_t(F1ScanCode + index);
    stage(d.definition.keyText, KeyTextBytes, place == Place::Third ? " + " : "");
    append(d.definition.keyText, KeyTextBytes, FunctionKeyNames[index]);
    append(d.definition.keyText, KeyTextBytes, ".");
    append(d.definition.description, DescriptionBufferBytes, reinterpret_cast<const char*>(d.definition.keyText));
}

// The menus' entries: the first-key menu is the first four of the second.
constexpr const char* SecondKeyNames[] = {"Control", "Alt", "Left Shift", "Right Shift", "Letter", "Function Key"};
enum SecondKeyChoice : uint16_t { SecondLetter = 5, SecondFunctionKey = 6 };
constexpr const char* ThirdKeyNames[] = {"Letter", "Function Key", "Nothing"};
enum ThirdKeyChoice : uint16_t { ThirdLetter = 1, ThirdFunctionKey = 2, ThirdNothing = 3 };

// One stage's menu, asked until a choice is confirmed (refused: a number
// that is not taken, the first key's at the second).
uint16_t chooseFromMenu(Cpu& cpu, InstallData& d, const char* const* names, uint16_t count, const char* prompt,
                        uint16_t refused = 0) {
    for (;;) {
        textmode::clearScreen(cpu);
        say(cpu, d, "\n");
        for (uint16_t i = 0; i < count; ++i) {
            const char number[] = {char('1' + i), 0};
            say(cpu, d, "    ");
            say(cpu, d, number);
            say(cpu, d, " - ");
            say(cpu, d, names[i]);
            say(cpu, d, "\n");
        }
        say(cpu, d, "\n");
        const uint16_t choice = chooseNumber(cpu, d, prompt, count, refused);
        say(cpu, d, "\n\n");
        say(cpu, d, "You have chosen: ");
        say(cpu, d, names[choice - 1]);
        say(cpu, d, "\n\n");
        if (confirmed(cpu, d)) return choice;
    }
}

}  // namespace

void defineHotkey(Cpu& cpu, InstallData& d, HotkeyRecord& record) {
    HotkeyDefinition& h = d.definition;
    h = HotkeyDefinition{};
    const uint16_t first =
        chooseFromMenu(cpu, d, SecondKeyNames, ShiftKeyCount, "First key: please choose one number: ");
    stage(h.description, DescriptionBufferBytes, SecondKeyNames[first - 1]);
    append(h.description, DescriptionBufferBytes, " + ");
    h.shiftMask = ShiftKeyBits[first - 1];
    const uint16_t second = chooseFromMenu(cpu, d, SecondKeyNames, 6, "Second key: please choose one number: ", first);
    if (second == SecondLetter) {
        chooseLetter(cpu, d, Place::Second);
    } else if (second == SecondFunctionKey) {
        chooseFunctionKey(cpu, d, Place::Second);
    } else {
        append(h.description, DescriptionBufferBytes, SecondKeyNames[second - 1]);
        h.shiftMask = uint16_t(h.shiftMask | ShiftKeyBits[second - 1]);
        switch (chooseFromMenu(cpu, d, ThirdKeyNames, 3, "Third key: please choose one number: ")) {
        case ThirdLetter: chooseLetter(cpu, d, Place::Third); break;
        case ThirdFunctionKey: chooseFunctionKey(cpu, d, Place::Third); break;
        default: append(h.description, DescriptionBufferBytes, "."); break;
        }
    }
    formatHotkeyRecord(record, h.shiftMask, h.scanCode, reinterpret_cast<const char*>(h.description),
                       DescriptionFill::Zeros);
    textmode::clearScreen(cpu);
}

}  // namespace lexavo::installer
