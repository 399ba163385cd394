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
#include "popups/word_sets.h"
#include "popups/help_viewer.h"
#include "textmode/dos.h"
#include "textmode/machine_types.h"
#include "textmode/program.h"
#include "textmode/screen.h"

namespace lexavo::resident {

using textmode::Cpu;
using textmode::FarField;
using textmode::Le16;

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

struct Settings {
    uint8_t wordTranslation;
    uint8_t spellChecking;
    uint8_t spellBeep;
    uint8_t documentTranslation;
    Le16 language;   // 0 Danish, 1 Spanish, 2 German, 3 Portuguese, 4 Russian
    uint8_t variety; // the spelling suggestions offer first: dictionary::European, or Brazilian
};
static_assert(sizeof(Settings) == 7 && alignof(Settings) == 1);
inline constexpr uint16_t Danish = 0, Spanish = 1, German = 2, Portuguese = 3, Russian = 4;
inline constexpr uint16_t LanguageCount = 5;

struct PopupRequests {
    Le16 popupPending;
    Le16 inPopup;
    Le16 removeRequested;
    uint8_t setupRequested;
    uint8_t accentRequested;
    uint8_t spellCheckRequested;
};
static_assert(sizeof(PopupRequests) == 9 && alignof(PopupRequests) == 1);

// The keystroke work pop-ups hand to the timer-driven feeder.
struct KeyFeed {
    uint8_t setupActive;
    uint8_t translationActive;
    uint8_t nextWordSteps;
    uint8_t nextWordOnNextLine;
    uint8_t marginWalk;
    uint8_t leftMargin;
    uint8_t rightMargin;
    Le16 walkStartRow;
    Le16 walkRow;
    Le16 walkColumn;
    Le16 walkLastColumn;
    uint8_t walkSteps;
    uint8_t backspaceCount;
    uint8_t deleteCount;
    uint8_t erasing;
    uint8_t firstCharDelay;
    uint8_t typeCount;
    uint8_t typeIndex;
    uint8_t text[72];
    uint8_t erasePace;
    uint8_t cuePace;
    uint8_t firstCharPace;
};
static_assert(offsetof(KeyFeed, walkStartRow) == 7 && offsetof(KeyFeed, text) == 22);
static_assert(sizeof(KeyFeed) == 97 && alignof(KeyFeed) == 1);

// The document walk to the next word, made by the feeder one right arrow at
// a time from where the application's cursor really is once the
// translation has been typed (the application may have rewrapped or
// scrolled meanwhile). arrows counts the arrows that moved the cursor, so a
// walk that finds no word can take them all back; leftWord is 1 once the
// cursor has stood on a cell that is not part of a word.
struct NextWordWalk {
    uint8_t arrows;
    uint8_t leftWord;
    uint8_t started;
    uint8_t spare;
};
static_assert(sizeof(NextWordWalk) == 4 && alignof(NextWordWalk) == 1);

// The five texts listed by the word list and the translation chooser.
struct ChoiceSlots {
    uint8_t text[5][35];
};
static_assert(sizeof(ChoiceSlots) == 175 && alignof(ChoiceSlots) == 1);

struct PopupGeometry {
    Le16 top;
    Le16 left;
    Le16 textAttr;
    Le16 markAttr;
};
static_assert(sizeof(PopupGeometry) == 8 && alignof(PopupGeometry) == 1);

// The toolkit's one screen copy, filled by saveScreen and written back by
// restoreScreen.
using textmode::ScreenSave;

// What the setup window keeps while it has the dictionary closed: the
// language in use when it closed it, put back when the one chosen cannot
// be used.
struct SetupSave {
    uint8_t paths[6][dictionary::PathBytes];   // index to grammar, as DictionaryPaths
    Le16 language;
};
static_assert(sizeof(SetupSave) == 242 && alignof(SetupSave) == 1);

// The translation pop-up's values for one pop-up.
struct TranslationPopupValues {
    uint8_t word[35];          // captured or typed, later the dictionary word chosen
    uint8_t punctuation[3];    // from the capture
    Le16 startColumn;          // signed: the column of the word's first and last character
    Le16 endColumn;
    Le16 cursorRow;            // the cursor as the application had it, put back at the end
    Le16 cursorColumn;
    uint8_t captured;          // captureWord's result
    uint8_t capitalise;        // the captured word began with a capital A-Z
    Le16 found;                // spell checking: known, or nothing captured
    Le16 outcome;              // signed: -1 cancelled
};
static_assert(sizeof(TranslationPopupValues) == 52 && alignof(TranslationPopupValues) == 1);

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
static_assert(offsetof(KelvaData, resident) == 0);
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
