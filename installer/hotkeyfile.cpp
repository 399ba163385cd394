#include "installer/hotkeyfile.h"

#include <cstring>

namespace lexavo::installer {

using textmode::ConsoleStaging;

namespace {

struct DefaultHotkey {
    uint16_t shiftMask;
    uint16_t scanCode;
    const char* description;
};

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

int formatNumberField(uint16_t value, uint8_t field[NumberFieldBytes]) {
    if (value > 9999) return 0;
    uint8_t digits[NumberFieldBytes + 1] = {0, 0, 0, 0, 0};
    uint16_t count = 0;
    do {
        digits[count++] = uint8_t('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint16_t i = 0; i < NumberFieldBytes; ++i) field[i] = i < count ? digits[count - 1 - i] : 0;
    return 1;
}

int formatHotkeyRecord(HotkeyRecord& record, uint16_t shiftMask, uint16_t scanCode, const char* description,
                       DescriptionFill fill) {
    if (!formatNumberField(shiftMask, record.shiftMask) || !formatNumberField(scanCode, record.scanCode)) return 0;
    const uint8_t filler = fill == DescriptionFill::Spaces ? ' ' : 0;
    uint16_t i = 0;
    for (; i < DescriptionBytes && description[i] != 0; ++i) record.description[i] = uint8_t(description[i]);
    for (; i < DescriptionBytes; ++i) record.description[i] = filler;
    return 1;
}

HotkeyRecord defaultHotkeyRecord(uint16_t index) {
    const DefaultHotkey& d = Defaults[index < HotkeyCount ? index : 0];
    HotkeyRecord record{};
    formatHotkeyRecord(record, d.shiftMask, d.scanCode, d.description, DescriptionFill::Spaces);
    return record;
}

int writeHotkeyRecords(Cpu& cpu, int16_t handle, const HotkeyRecord* records) {
    int complete = 1;
    for (uint16_t i = 0; i < HotkeyCount; ++i) {
        const HotkeyRecord& r = records[i];
        if (textmode::writeFile(cpu, handle, r.shiftMask, NumberFieldBytes) != NumberFieldBytes) complete = 0;
        if (textmode::writeFile(cpu, handle, r.scanCode, NumberFieldBytes) != NumberFieldBytes) complete = 0;
        if (textmode::writeFile(cpu, handle, r.description, DescriptionBytes) != DescriptionBytes) complete = 0;
    }
    return complete;
}

uint16_t parseNumberField(const uint8_t* text) {
    uint16_t i = 0;
    while (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')) ++i;
    int negative = 0;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    uint32_t value = 0;
    for (; text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + uint32_t(text[i] - '0');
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
        HotkeySpec& spec = slot(hotkeys, i);
        const int16_t maskBytes = textmode::readFile(cpu, handle, buffers.number, NumberFieldBytes);
        const uint16_t shiftMask = parseNumberField(buffers.number);
        const int16_t scanBytes = textmode::readFile(cpu, handle, buffers.number, NumberFieldBytes);
        const uint16_t scanCode = parseNumberField(buffers.number);
        const int16_t textBytes = textmode::readFile(cpu, handle, buffers.text, DescriptionBytes);
        if (maskBytes == NumberFieldBytes && scanBytes == NumberFieldBytes && textBytes == DescriptionBytes) {
            spec.shiftMask = shiftMask;
            spec.scanCode = scanCode;
        } else {
            const HotkeyRecord fallback = defaultHotkeyRecord(i);
            spec.shiftMask = Defaults[i].shiftMask;
            spec.scanCode = Defaults[i].scanCode;
            std::memcpy(buffers.text, fallback.description, DescriptionBytes);
        }
        textmode::writeConsole(cpu, staging, LinePrefixes[i]);
        textmode::writeConsoleBytes(cpu, buffers.text, uint16_t(std::strlen(reinterpret_cast<const char*>(buffers.text))));
        textmode::writeConsole(cpu, staging, "\n\n");
    }
    textmode::closeFile(cpu, handle);
    hotkeys.spellCheckKey = SpaceBarScanCode;
}

}  // namespace lexavo::installer
