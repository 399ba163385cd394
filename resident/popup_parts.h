// The parts of kelva's data area each pop-up is handed: the pop-up switch
// (and the tests' harness, which stands where kelva will) builds them from
// the one data area, so a pop-up sees the records it works on and no
// others.
#pragma once

#include "popups/dictionary_windows.h"
#include "popups/setup.h"
#include "popups/translation_popup.h"
#include "resident/data_area.h"

namespace lexavo::resident {

inline popups::DictionaryWindowParts dictionaryWindowParts(KelvaData& data) {
    return {data.geometry, data.help,       data.settings, data.requests, data.paths,
            data.dictionary, data.edit, data.spellCheck, data.choices};
}

inline popups::SetupWindowParts setupWindowParts(KelvaData& data) {
    return {data.settings, data.paths,        data.dictionary, data.setupSave,
            data.keyFeed,  data.nextWordWalk, data.geometry,   data.screenSave};
}

inline popups::TranslationPopupParts translationPopupParts(KelvaData& data) {
    return {dictionaryWindowParts(data), data.geometry,    data.requests,   data.keyFeed,
            data.nextWordWalk,           data.translation, data.screenSave, data.wordSets};
}

}  // namespace lexavo::resident
