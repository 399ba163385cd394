#include "installer/hotkey_dialogue.h"

#include <cstring>

#include "installer/hotkey_writer.h"
#include "installer/install_console.h"
#include "textmode/bios.h"
#include "textmode/keyboard.h"

namespace lexavo::installer {

namespace {

struct ShiftKey {
    const char* name;
    const char* firstKeyText;
    uint16_t maskBit;
};
// In menu order: choice 1 to 4.
constexpr ShiftKey ShiftKeys[] = {
    {"Control", "Control + ", Control},
    {"Alt", "Alt + ", Alt},
    {"Left Shift", "Left Shift + ", LeftShift},
    {"Right Shift", "Right Shift + ", RightShift},
};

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

void sayChosen(Cpu& cpu, InstallData& d, const char* name) {
    say(cpu, d, "\n\n");
    say(cpu, d, "You have chosen: ");
    say(cpu, d, name);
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

uint16_t firstKey(Cpu& cpu, InstallData& d) {
    for (;;) {
        textmode::clearScreen(cpu);
        say(cpu, d, "\n");
        say(cpu, d, "    1 - Control\n");
        say(cpu, d, "    2 - Alt\n");
        say(cpu, d, "    3 - Left Shift\n");
        say(cpu, d, "    4 - Right Shift\n\n");
        const uint16_t choice = chooseNumber(cpu, d, "First key: please choose one number: ", 4);
        const ShiftKey& key = ShiftKeys[choice - 1];
        sayChosen(cpu, d, key.name);
        stage(d.definition.description, DescriptionBufferBytes, key.firstKeyText);
        d.definition.shiftMask = key.maskBit;
        say(cpu, d, "\n\n");
        if (confirmed(cpu, d)) return choice;
    }
}

enum SecondKeyChoice : uint16_t { SecondLetter = 5, SecondFunctionKey = 6 };
constexpr const char* SecondKeyNames[] = {"Control", "Alt", "Left Shift", "Right Shift", "Letter", "Function Key"};

uint16_t secondKey(Cpu& cpu, InstallData& d, uint16_t first) {
    for (;;) {
        textmode::clearScreen(cpu);
        say(cpu, d, "\n");
        say(cpu, d, "    1 - Control\n");
        say(cpu, d, "    2 - Alt\n");
        say(cpu, d, "    3 - Left Shift\n");
        say(cpu, d, "    4 - Right Shift\n");
        say(cpu, d, "    5 - Letter\n");
        say(cpu, d, "    6 - Function Key\n\n");
        const uint16_t choice = chooseNumber(cpu, d, "Second key: please choose one number: ", 6, first);
        sayChosen(cpu, d, SecondKeyNames[choice - 1]);
        say(cpu, d, "\n\n");
        if (confirmed(cpu, d)) return choice;
    }
}

enum ThirdKeyChoice : uint16_t { ThirdLetter = 1, ThirdFunctionKey = 2, ThirdNothing = 3 };
constexpr const char* ThirdKeyNames[] = {"Letter", "Function Key", "Nothing"};

uint16_t thirdKey(Cpu& cpu, InstallData& d) {
    for (;;) {
        textmode::clearScreen(cpu);
        say(cpu, d, "\n");
        say(cpu, d, "    1 - Letter\n");
        say(cpu, d, "    2 - Function Key\n");
        say(cpu, d, "    3 - Nothing\n\n");
        const uint16_t choice = chooseNumber(cpu, d, "Third key: please choose one number: ", 3);
        sayChosen(cpu, d, ThirdKeyNames[choice - 1]);
        say(cpu, d, "\n\n");
        if (confirmed(cpu, d)) return choice;
    }
}

}  // namespace

void defineHotkey(Cpu& cpu, InstallData& d, HotkeyRecord& record) {
    HotkeyDefinition& h = d.definition;
    h = HotkeyDefinition{};
    const uint16_t first = firstKey(cpu, d);
    const uint16_t second = secondKey(cpu, d, first);
    if (second == SecondLetter) {
        chooseLetter(cpu, d, Place::Second);
    } else if (second == SecondFunctionKey) {
        chooseFunctionKey(cpu, d, Place::Second);
    } else {
        const ShiftKey& key = ShiftKeys[second - 1];
        append(h.description, DescriptionBufferBytes, key.name);
        h.shiftMask = uint16_t(h.shiftMask | key.maskBit);
        switch (thirdKey(cpu, d)) {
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
