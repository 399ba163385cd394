#include "pc/bios/keytable.h"

#include <array>

#include "pc/bios/bios_data.h"

namespace pc {

namespace {

// Which lock key inverts Shift for a key.
enum class KeyKind : uint8_t { Plain, Letter, Keypad };

struct KeyRow {
    uint16_t normal, shift, ctrl, alt;
    KeyKind kind;
};

// Keys without a prefix, by make code 00h-58h. Key words whose character
// byte is F0h and those with a scan byte above 84h are the enhanced
// keyboard's own: INT 16h hands them out only through functions 10h/11h.
constexpr std::array<KeyRow, 0x59> MainKeys{{
    {0, 0, 0, 0, KeyKind::Plain},  // 00 (a shift or lock key, or none)
    {0x011B, 0x011B, 0x011B, 0x01F0, KeyKind::Plain},  // 01
    {0x0231, 0x0221, 0x0000, 0x7800, KeyKind::Plain},  // 02
    {0x0332, 0x0340, 0x0300, 0x7900, KeyKind::Plain},  // 03
    {0x0433, 0x0423, 0x0000, 0x7A00, KeyKind::Plain},  // 04
    {0x0534, 0x0524, 0x0000, 0x7B00, KeyKind::Plain},  // 05
    {0x0635, 0x0625, 0x0000, 0x7C00, KeyKind::Plain},  // 06
    {0x0736, 0x075E, 0x071E, 0x7D00, KeyKind::Plain},  // 07
    {0x0837, 0x0826, 0x0000, 0x7E00, KeyKind::Plain},  // 08
    {0x0938, 0x092A, 0x0000, 0x7F00, KeyKind::Plain},  // 09
    {0x0A39, 0x0A28, 0x0000, 0x8000, KeyKind::Plain},  // 0A
    {0x0B30, 0x0B29, 0x0000, 0x8100, KeyKind::Plain},  // 0B
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200, KeyKind::Plain},  // 0C
    {0x0D3D, 0x0D2B, 0x0000, 0x8300, KeyKind::Plain},  // 0D
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0, KeyKind::Plain},  // 0E
    {0x0F09, 0x0F00, 0x9400, 0xA500, KeyKind::Plain},  // 0F
    {0x1071, 0x1051, 0x1011, 0x1000, KeyKind::Letter},  // 10
    {0x1177, 0x1157, 0x1117, 0x1100, KeyKind::Letter},  // 11
    {0x1265, 0x1245, 0x1205, 0x1200, KeyKind::Letter},  // 12
    {0x1372, 0x1352, 0x1312, 0x1300, KeyKind::Letter},  // 13
    {0x1474, 0x1454, 0x1414, 0x1400, KeyKind::Letter},  // 14
    {0x1579, 0x1559, 0x1519, 0x1500, KeyKind::Letter},  // 15
    {0x1675, 0x1655, 0x1615, 0x1600, KeyKind::Letter},  // 16
    {0x1769, 0x1749, 0x1709, 0x1700, KeyKind::Letter},  // 17
    {0x186F, 0x184F, 0x180F, 0x1800, KeyKind::Letter},  // 18
    {0x1970, 0x1950, 0x1910, 0x1900, KeyKind::Letter},  // 19
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0, KeyKind::Plain},  // 1A
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0, KeyKind::Plain},  // 1B
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0, KeyKind::Plain},  // 1C
    {0, 0, 0, 0, KeyKind::Plain},  // 1D (a shift or lock key, or none)
    {0x1E61, 0x1E41, 0x1E01, 0x1E00, KeyKind::Letter},  // 1E
    {0x1F73, 0x1F53, 0x1F13, 0x1F00, KeyKind::Letter},  // 1F
    {0x2064, 0x2044, 0x2004, 0x2000, KeyKind::Letter},  // 20
    {0x2166, 0x2146, 0x2106, 0x2100, KeyKind::Letter},  // 21
    {0x2267, 0x2247, 0x2207, 0x2200, KeyKind::Letter},  // 22
    {0x2368, 0x2348, 0x2308, 0x2300, KeyKind::Letter},  // 23
    {0x246A, 0x244A, 0x240A, 0x2400, KeyKind::Letter},  // 24
    {0x256B, 0x254B, 0x250B, 0x2500, KeyKind::Letter},  // 25
    {0x266C, 0x264C, 0x260C, 0x2600, KeyKind::Letter},  // 26
    {0x273B, 0x273A, 0x0000, 0x27F0, KeyKind::Plain},  // 27
    {0x2827, 0x2822, 0x0000, 0x28F0, KeyKind::Plain},  // 28
    {0x2960, 0x297E, 0x0000, 0x29F0, KeyKind::Plain},  // 29
    {0, 0, 0, 0, KeyKind::Plain},  // 2A (a shift or lock key, or none)
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0, KeyKind::Plain},  // 2B
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00, KeyKind::Letter},  // 2C
    {0x2D78, 0x2D58, 0x2D18, 0x2D00, KeyKind::Letter},  // 2D
    {0x2E63, 0x2E43, 0x2E03, 0x2E00, KeyKind::Letter},  // 2E
    {0x2F76, 0x2F56, 0x2F16, 0x2F00, KeyKind::Letter},  // 2F
    {0x3062, 0x3042, 0x3002, 0x3000, KeyKind::Letter},  // 30
    {0x316E, 0x314E, 0x310E, 0x3100, KeyKind::Letter},  // 31
    {0x326D, 0x324D, 0x320D, 0x3200, KeyKind::Letter},  // 32
    {0x332C, 0x333C, 0x0000, 0x33F0, KeyKind::Plain},  // 33
    {0x342E, 0x343E, 0x0000, 0x34F0, KeyKind::Plain},  // 34
    {0x352F, 0x353F, 0x0000, 0x35F0, KeyKind::Plain},  // 35
    {0, 0, 0, 0, KeyKind::Plain},  // 36 (a shift or lock key, or none)
    {0x372A, 0x372A, 0x9600, 0x37F0, KeyKind::Plain},  // 37
    {0, 0, 0, 0, KeyKind::Plain},  // 38 (a shift or lock key, or none)
    {0x3920, 0x3920, 0x3920, 0x3920, KeyKind::Plain},  // 39
    {0, 0, 0, 0, KeyKind::Plain},  // 3A (a shift or lock key, or none)
    {0x3B00, 0x5400, 0x5E00, 0x6800, KeyKind::Plain},  // 3B
    {0x3C00, 0x5500, 0x5F00, 0x6900, KeyKind::Plain},  // 3C
    {0x3D00, 0x5600, 0x6000, 0x6A00, KeyKind::Plain},  // 3D
    {0x3E00, 0x5700, 0x6100, 0x6B00, KeyKind::Plain},  // 3E
    {0x3F00, 0x5800, 0x6200, 0x6C00, KeyKind::Plain},  // 3F
    {0x4000, 0x5900, 0x6300, 0x6D00, KeyKind::Plain},  // 40
    {0x4100, 0x5A00, 0x6400, 0x6E00, KeyKind::Plain},  // 41
    {0x4200, 0x5B00, 0x6500, 0x6F00, KeyKind::Plain},  // 42
    {0x4300, 0x5C00, 0x6600, 0x7000, KeyKind::Plain},  // 43
    {0x4400, 0x5D00, 0x6700, 0x7100, KeyKind::Plain},  // 44
    {0, 0, 0, 0, KeyKind::Plain},  // 45 (a shift or lock key, or none)
    {0, 0, 0, 0, KeyKind::Plain},  // 46 (a shift or lock key, or none)
    {0x4700, 0x4737, 0x7700, 0x0000, KeyKind::Keypad},  // 47
    {0x4800, 0x4838, 0x8D00, 0x0000, KeyKind::Keypad},  // 48
    {0x4900, 0x4939, 0x8400, 0x0000, KeyKind::Keypad},  // 49
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0, KeyKind::Keypad},  // 4A
    {0x4B00, 0x4B34, 0x7300, 0x0000, KeyKind::Keypad},  // 4B
    {0x4CF0, 0x4C35, 0x8F00, 0x0000, KeyKind::Keypad},  // 4C
    {0x4D00, 0x4D36, 0x7400, 0x0000, KeyKind::Keypad},  // 4D
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0, KeyKind::Keypad},  // 4E
    {0x4F00, 0x4F31, 0x7500, 0x0000, KeyKind::Keypad},  // 4F
    {0x5000, 0x5032, 0x9100, 0x0000, KeyKind::Keypad},  // 50
    {0x5100, 0x5133, 0x7600, 0x0000, KeyKind::Keypad},  // 51
    {0x5200, 0x5230, 0x9200, 0x0000, KeyKind::Keypad},  // 52
    {0x5300, 0x532E, 0x9300, 0x0000, KeyKind::Keypad},  // 53
    {0, 0, 0, 0, KeyKind::Plain},  // 54 (a shift or lock key, or none)
    {0, 0, 0, 0, KeyKind::Plain},  // 55 (a shift or lock key, or none)
    {0x565C, 0x567C, 0x0000, 0x0000, KeyKind::Plain},  // 56
    {0x8500, 0x8700, 0x8900, 0x8B00, KeyKind::Plain},  // 57
    {0x8600, 0x8800, 0x8A00, 0x8C00, KeyKind::Plain},  // 58
}};

struct GreyRow {
    uint8_t makeCode;
    uint16_t normal, ctrl, alt;  // Shift and Num Lock change nothing
};

constexpr GreyRow GreyKeys[] = {
    {0x1C, 0xE00D, 0xE00A, 0xA600},
    {0x35, 0xE02F, 0x9500, 0xA400},
    {0x47, 0x47E0, 0x77E0, 0x9700},
    {0x48, 0x48E0, 0x8DE0, 0x9800},
    {0x49, 0x49E0, 0x84E0, 0x9900},
    {0x4B, 0x4BE0, 0x73E0, 0x9B00},
    {0x4D, 0x4DE0, 0x74E0, 0x9D00},
    {0x4F, 0x4FE0, 0x75E0, 0x9F00},
    {0x50, 0x50E0, 0x91E0, 0xA000},
    {0x51, 0x51E0, 0x76E0, 0xA100},
    {0x52, 0x52E0, 0x92E0, 0xA200},
    {0x53, 0x53E0, 0x93E0, 0xA300},
};

}  // namespace

uint16_t translateKey(uint8_t makeCode, KeyPrefix prefix, uint8_t shiftFlags) {
    const bool alt = shiftFlags & AltDown;
    const bool ctrl = shiftFlags & CtrlDown;
    if (prefix == KeyPrefix::E0) {
        for (const GreyRow& row : GreyKeys)
            if (row.makeCode == makeCode) return alt ? row.alt : ctrl ? row.ctrl : row.normal;
        return 0;
    }
    if (makeCode >= MainKeys.size()) return 0;
    const KeyRow& row = MainKeys[makeCode];
    if (alt) return row.alt;
    if (ctrl) return row.ctrl;
    bool shifted = (shiftFlags & (LeftShiftDown | RightShiftDown)) != 0;
    if (row.kind == KeyKind::Letter && (shiftFlags & CapsLockOn)) shifted = !shifted;
    if (row.kind == KeyKind::Keypad && (shiftFlags & NumLockOn)) shifted = !shifted;
    return shifted ? row.shift : row.normal;
}

std::optional<CharacterKey> keyForCharacter(uint8_t character) {
    if (character == 0) return std::nullopt;
    // The keypad's characters are reached from the main keys as well.
    for (const uint8_t shift : {uint8_t(0), uint8_t(LeftShiftDown), uint8_t(CtrlDown)}) {
        for (size_t make = 1; make < MainKeys.size(); ++make) {
            const KeyRow& row = MainKeys[make];
            if (row.kind == KeyKind::Keypad || make == 0x37) continue;  // keypad keys
            const uint16_t keyWord = shift == 0 ? row.normal : shift == CtrlDown ? row.ctrl : row.shift;
            if (keyWord != 0 && uint8_t(keyWord) == character) return CharacterKey{uint8_t(make), shift};
        }
    }
    return std::nullopt;
}

int keypadDigit(uint8_t makeCode) {
    switch (makeCode) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
    }
}

}  // namespace pc
