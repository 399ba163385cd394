// kelva's memory image and its data area.
//
// The program is one segment behind its PSP: the code area (where its
// handlers have their far addresses), then the data area, then a heap of one
// byte and its stack of 1200 bytes, all inside 64 KB. The data area is one
// structure at a fixed offset of that segment, reached from CS; two copies
// of kelva therefore have two data areas, and the signature by which a
// second start recognises the first stands at the same offset in each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dictionary/dictionary_paths.h"
#include "dictionary/editing.h"
#include "dictionary/spell_check.h"
#include "dictionary/store.h"
#include "installer/hotkeyfile.h"
#include "popups/help_viewer.h"
#include "popups/popup_state.h"
#include "popups/word_sets.h"
#include "textmode/dos.h"
#include "textmode/machine_types.h"
#include "textmode/program.h"
#include "textmode/screen.h"

namespace lexavo::resident {

using textmode::Cpu;
using textmode::FarField;
using textmode::Le16;

// The parts the pop-ups work on are declared with them, in popups/.
using popups::ChoiceSlots;
using popups::KeyFeed;
using popups::NextWordWalk;
using popups::PopupGeometry;
using popups::PopupRequests;
using popups::Settings;
using popups::SetupSave;
using popups::TranslationPopupValues;
using popups::Danish, popups::Spanish, popups::German, popups::Portuguese, popups::Russian, popups::LanguageCount;

inline constexpr char ResidentSignature[] = "Lexavo 3.0";
inline constexpr uint16_t SignatureBytes = sizeof ResidentSignature;   // with its NUL

// What the residency step takes from DOS and keeps for the handlers, the
// pop-up switch and removal. The signature comes first, so it stands at
// the very start of the data area.
struct ResidentState {
    char residentSignature[SignatureBytes];
    Le16 ownPsp;
    uint8_t dosMajorVersion;
    FarField inDosFlag;
    Le16 firstMemoryBlock;
    FarField ownDta;
    FarField residentStack;
    Le16 residentParagraphs;
    FarField previousTimer, previousKeyboard, previousDisk, previousIdle;
    FarField ownTimer, ownKeyboard, ownDisk, ownIdle;
    Le16 pspCopies[2];
    Le16 pspCopyCount;
};
static_assert(offsetof(ResidentState, residentSignature) == 0);
static_assert(sizeof(ResidentState) == 68 && alignof(ResidentState) == 1);

// The toolkit's one screen copy, filled by saveScreen and written back by
// restoreScreen.
using textmode::ScreenSave;

// Start-up's own buffers: the command tail split into its arguments.
inline constexpr uint16_t CommandTailBytes = 128;
struct StartupBuffers {
    uint8_t commandTail[CommandTailBytes];
};
static_assert(sizeof(StartupBuffers) == 128);

// The handlers' own state beside the requests.
struct HandlerState {
    Le16 diskBusy;      // disk-service calls in progress
    uint8_t lastScan;   // the previous byte read at port 60h; after E0h the next is a grey key's
};
static_assert(sizeof(HandlerState) == 3 && alignof(HandlerState) == 1);

// What runPopup takes over from the foreground program for a pop-up and
// gives back after it.
struct PopupSwitch {
    FarField interruptedStack;
    FarField savedCriticalError;   // INT 24h
    FarField savedBiosBreak;       // INT 1Bh
    FarField savedDosBreak;        // INT 23h
    uint8_t savedBreakState;       // 0 off, 1 on
    FarField savedDta;
    Le16 savedPsp;
};
static_assert(sizeof(PopupSwitch) == 23 && alignof(PopupSwitch) == 1);

// Key words typed while a pop-up request waited for its tick, in the order
// typed. The keyboard handler keeps them from the foreground program (the
// capture must see the text as it was at the request, and a window must not
// read them as its own keys) and the key feeder hands them on once the
// pop-up is over and its replacement typed. Keys beyond the last slot are
// absorbed.
inline constexpr uint8_t HeldKeySlots = 16;
struct HeldKeys {
    Le16 count;
    Le16 words[HeldKeySlots];
};
static_assert(sizeof(HeldKeys) == 34 && alignof(HeldKeys) == 1);

struct KelvaData {
    ResidentState resident;
    dictionary::DictionaryPaths paths;
    Settings settings;
    PopupRequests requests;
    KeyFeed keyFeed;
    installer::Hotkeys hotkeys;
    dictionary::DictionaryStore dictionary;
    dictionary::EditBuffers edit;   // entryBuffer, moveBuffer and the fields of the dictionary's dialogues
    ChoiceSlots choices;
    PopupGeometry geometry;
    popups::HelpViewer help;
    ScreenSave screenSave;
    installer::HotkeyReadBuffers hotkeyBuffers;
    textmode::ConsoleStaging console;
    StartupBuffers startup;
    SetupSave setupSave;
    HandlerState handlers;
    PopupSwitch popupSwitch;
    popups::WordSets wordSets;
    TranslationPopupValues translation;
    dictionary::SpellCheckBuffers spellCheck;   // the spell check's retries and the folded index's candidates
    HeldKeys heldKeys;
    NextWordWalk nextWordWalk;
};
static_assert(textmode::PcStruct<KelvaData>);
// The layout as the PC holds it: a part moved between the folders keeps
// its place and its size.
static_assert(offsetof(KelvaData, resident) == 0);
static_assert(offsetof(KelvaData, paths) == 68);
static_assert(offsetof(KelvaData, settings) == 348);
static_assert(offsetof(KelvaData, requests) == 355);
static_assert(offsetof(KelvaData, keyFeed) == 364);
static_assert(offsetof(KelvaData, hotkeys) == 461);
static_assert(offsetof(KelvaData, dictionary) == 479);
static_assert(offsetof(KelvaData, edit) == 1942);
static_assert(offsetof(KelvaData, choices) == 4350);
static_assert(offsetof(KelvaData, geometry) == 4525);
static_assert(offsetof(KelvaData, help) == 4533);
static_assert(offsetof(KelvaData, screenSave) == 4623);
static_assert(offsetof(KelvaData, hotkeyBuffers) == 8623);
static_assert(offsetof(KelvaData, console) == 8660);
static_assert(offsetof(KelvaData, startup) == 8740);
static_assert(offsetof(KelvaData, setupSave) == 8868);
static_assert(offsetof(KelvaData, handlers) == 9110);
static_assert(offsetof(KelvaData, popupSwitch) == 9113);
static_assert(offsetof(KelvaData, wordSets) == 9136);
static_assert(offsetof(KelvaData, translation) == 9226);
static_assert(offsetof(KelvaData, spellCheck) == 9278);
static_assert(offsetof(KelvaData, heldKeys) == 11065);
static_assert(offsetof(KelvaData, nextWordWalk) == 11099);
static_assert(sizeof(KelvaData) == 11103);
static_assert(offsetof(KelvaData, paths) == sizeof(ResidentState));

// ---- the image -------------------------------------------------------------

inline constexpr uint32_t SegmentBytes = 0x10000;
inline constexpr uint16_t PspBytes = 0x100;
inline constexpr uint16_t CodeAreaOffset = PspBytes;
inline constexpr uint16_t CodeAreaBytes = 0x0F00;
inline constexpr uint16_t DataAreaOffset = CodeAreaOffset + CodeAreaBytes;   // 1000h
inline constexpr uint16_t SignatureOffset = DataAreaOffset + offsetof(KelvaData, resident.residentSignature);
static_assert(SignatureOffset == 0x1000, "another copy looks for the signature at this offset");
inline constexpr uint16_t HeapBytes = 1;
inline constexpr uint16_t StackBytes = 1200;
inline constexpr uint32_t HeapOffset = DataAreaOffset + sizeof(KelvaData);
inline constexpr uint32_t StackOffset = HeapOffset + HeapBytes;
inline constexpr uint32_t ImageBytes = StackOffset + StackBytes;   // from the PSP on
static_assert(ImageBytes <= SegmentBytes, "code, data, heap and stack must fit kelva's 64 KB image");
// The stack grows down from the end of the image; start-up runs on it.
inline constexpr uint16_t StackTopOffset = uint16_t(ImageBytes);
static_assert(StackTopOffset % 2 == 0);
inline constexpr uint16_t ImageParagraphs = uint16_t((ImageBytes + 15) / 16);

inline KelvaData& dataArea(Cpu& cpu) { return textmode::dataArea<KelvaData>(cpu, DataAreaOffset); }

}  // namespace lexavo::resident
