#include "installer/hotkeyfile.h"

#include <cstring>

namespace lexavo::installer {

using textmode::ConsoleStaging;

namespace {

constexpr DefaultHotkey Defaults[HotkeyCount] = {
    {Control | LeftShift, 0, "Control + Left Shift."},
    {Alt | RightShift, 0, "Alt + Right Shift."},
    {Control | Alt, 18, "Control + Alt + E."},
    {Alt, 46, "Alt + C."},
};

constexpr const char* LinePrefixes[HotkeyCount] = {
    " To activate please press ",
    " To change setup please press ",
    " To remove from memory please press ",
    " To change an accent please press ",
};

HotkeySpec& slot(Hotkeys& hotkeys, uint16_t index) {
    switch (index) {
    case 0: return hotkeys.wordTranslationHotkey;
    case 1: return hotkeys.setupHotkey;
    case 2: return hotkeys.removeHotkey;
    default: return hotkeys.accentHotkey;
    }
}

}  // namespace

// An index past the table gives record 0, so the reference is valid for any argument.
const DefaultHotkey& defaultHotkey(uint16_t index) { return Defaults[index < HotkeyCount ? index : 0]; }

uint16_t parseNumberField(const uint8_t* text) {
    uint16_t i = 0;
    while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')) ++i;
    int negative = 0;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    uint32_t value = 0;
    // Stops at the zero padding: "12\0\0" gives 12. A field with no digits gives 0.
    for (; text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + uint32_t(text[i] - '0');
    // The sign is applied before the cut to 16 bits, so "-1" becomes 65535.
    return uint16_t(negative ? 0u - value : value);
}

void readHotkeyFile(Cpu& cpu, const uint8_t* path, Hotkeys& hotkeys, HotkeyReadBuffers& buffers,
                    ConsoleStaging& staging) {
    const int16_t handle = textmode::openFile(cpu, path, textmode::OpenMode::ReadOnly);
    if (handle < 0) {
        textmode::writeConsole(cpu, staging, "\n\nError: hotkey file is missing!\n\n");
        textmode::exitProgram(cpu, 1);
    }
    std::memset(&buffers, 0, sizeof buffers);
    for (uint16_t i = 0; i < HotkeyCount; ++i) {
        HotkeySpec& hotkey = slot(hotkeys, i);
        const int16_t maskBytes = textmode::readFile(cpu, handle, buffers.number, NumberFieldBytes);
        const uint16_t shiftMask = parseNumberField(buffers.number);
        const int16_t scanBytes = textmode::readFile(cpu, handle, buffers.number, NumberFieldBytes);
        const uint16_t scanCode = parseNumberField(buffers.number);
        const int16_t textBytes = textmode::readFile(cpu, handle, buffers.text, DescriptionBytes);
        if (maskBytes == NumberFieldBytes && scanBytes == NumberFieldBytes && textBytes == DescriptionBytes) {
            // A hotkey without a shift key would fire on its key whatever
            // else is down, and one without either on every key: the PC
            // would be locked in the pop-up.
            if ((shiftMask & ShiftKeys) == 0) {
                textmode::closeFile(cpu, handle);
                textmode::writeConsole(cpu, staging, DamagedFileMessage);
                textmode::exitProgram(cpu, 1);
            }
            hotkey.shiftMask = shiftMask;
            hotkey.scanCode = scanCode;
        } else {
            const DefaultHotkey& fallback = defaultHotkey(i);
            hotkey.shiftMask = fallback.shiftMask;
            hotkey.scanCode = fallback.scanCode;
            const size_t length = std::strlen(fallback.description);
            std::memset(buffers.text, ' ', DescriptionBytes);
            std::memcpy(buffers.text, fallback.description, length);
        }
        textmode::writeConsole(cpu, staging, LinePrefixes[i]);
        textmode::writeConsoleBytes(cpu, buffers.text, uint16_t(std::strlen(reinterpret_cast<const char*>(buffers.text))));
        textmode::writeConsole(cpu, staging, "\n\n");
    }
    textmode::closeFile(cpu, handle);
    hotkeys.spellCheckKey = SpaceBarScanCode;
}

}  // namespace lexavo::installer
