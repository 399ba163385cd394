/*
 * Turns hotkey definitions into fixed-size records and writes them to an open handle. Both number
 * fields and the description are laid out in memory first, from a caller's values or from the
 * default table; the finished records then go out field by field.
 */
#include "installer/hotkey_writer.h"

namespace lexavo::installer {

int formatNumberField(uint16_t value, uint8_t field[NumberFieldBytes]) {
    if (value > 9999) return 0;
    uint8_t digits[NumberFieldBytes + 1] = {0, 0, 0, 0, 0};
    uint16_t count = 0;
    // The body runs at least once, so 0 gives the digit '0', not an empty field. Digits arrive
    // lowest first: 46 is held as '6', '4' and turned round below.
    do {
        digits[count++] = uint8_t('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint16_t i = 0; i < NumberFieldBytes; ++i) field[i] = i < count ? digits[count - 1 - i] : 0;
    return 1;
}

int formatHotkeyRecord(HotkeyRecord& record, uint16_t shiftMask, uint16_t scanCode, const char* description,
                       DescriptionFill fill) {
    // When the scan code is refused, the mask field has already been filled; the description is
    // still untouched.
    if (!formatNumberField(shiftMask, record.shiftMask) || !formatNumberField(scanCode, record.scanCode)) return 0;
    const uint8_t filler = fill == DescriptionFill::Spaces ? ' ' : 0;
    uint16_t i = 0;
    for (; i < DescriptionBytes && description[i] != 0; ++i) record.description[i] = uint8_t(description[i]);
    for (; i < DescriptionBytes; ++i) record.description[i] = filler;
    return 1;
}

HotkeyRecord defaultHotkeyRecord(uint16_t index) {
    const DefaultHotkey& d = defaultHotkey(index);
    HotkeyRecord record{};
    formatHotkeyRecord(record, d.shiftMask, d.scanCode, d.description, DescriptionFill::Spaces);
    return record;
}

int writeHotkeyRecords(Cpu& cpu, int16_t handle, const HotkeyRecord* records) {
    // One short write settles the result as 0, but the loop still tries the remaining fields.
    int complete = 1;
    for (uint16_t i = 0; i < HotkeyCount; ++i) {
        const HotkeyRecord& r = records[i];
        if (textmode::writeFile(cpu, handle, r.shiftMask, NumberFieldBytes) != NumberFieldBytes) complete = 0;
        if (textmode::writeFile(cpu, handle, r.scanCode, NumberFieldBytes) != NumberFieldBytes) complete = 0;
        if (textmode::writeFile(cpu, handle, r.description, DescriptionBytes) != DescriptionBytes) complete = 0;
    }
    return complete;
}

}  // namespace lexavo::installer
