#include "resident/hotkeys.h"

#include "textmode/keyboard.h"

namespace lexavo::resident {

namespace {

int matches(const installer::HotkeySpec& hotkey, uint8_t shiftFlags, uint16_t scan) {
    const uint16_t mask = hotkey.shiftMask;
    const uint16_t code = hotkey.scanCode;
    // Extra shift bits do no harm: mask 03h matches flags 0Bh but not 01h. A hotkey with scan code
    // 0 needs the shifts only.
    return (shiftFlags & mask) == mask && (code == 0 || code == scan);
}

uint16_t raise(PopupRequests& requests) {
    requests.popupPending = 1;
    return KeyAbsorbed;
}

}  // namespace

uint16_t matchHotkeys(KelvaData& data, uint8_t shiftFlags, uint16_t scan) {
    const installer::Hotkeys& hotkeys = data.hotkeys;
    const Settings& settings = data.settings;
    PopupRequests& requests = data.requests;

    const int translation = (settings.wordTranslation != 0 || settings.documentTranslation != 0) &&
                            matches(hotkeys.wordTranslationHotkey, shiftFlags, scan);
    const int spellCheck = settings.spellChecking != 0 && scan == hotkeys.spellCheckKey;
    const int remove = matches(hotkeys.removeHotkey, shiftFlags, scan);
    const int setup = matches(hotkeys.setupHotkey, shiftFlags, scan);
    const int accent = matches(hotkeys.accentHotkey, shiftFlags, scan);

    if (requests.inPopup != 0) {
        if (translation || spellCheck || remove || setup || accent) requests.popupPending = 0;
        return KeyPasses;
    }
    // While the feeder erases the word and types its replacement, a key
    // typed would land inside the text: it waits behind it like a key typed
    // while a request waits.
    const int feeding = data.keyFeed.erasing != 0 || data.keyFeed.typeCount != 0;
    const int behind = data.heldKeys.count != 0 || feeding;
    const int holding = requests.popupPending != 0 || behind;
    if (translation) return raise(requests);
    if (spellCheck && behind) return KeyHeld;
    if (spellCheck) {
        requests.spellCheckRequested = 1;
        requests.popupPending = 1;
        return KeyPasses;
    }
    if (remove) {
        requests.removeRequested = 1;
        return raise(requests);
    }
    if (setup) {
        requests.setupRequested = 1;
        return raise(requests);
    }
    if (accent) {
        requests.accentRequested = 1;
        return raise(requests);
    }
    return holding ? KeyHeld : KeyPasses;
}

uint16_t matchHotkeys(Cpu& cpu, KelvaData& data, uint16_t scan) {
    return matchHotkeys(data, textmode::shiftFlags(cpu), scan);
}

}  // namespace lexavo::resident
