// The setup window's language switch on the five shipped language pairs in
// their fixed directories: after each switch a lookup finds that pair's
// translation, which the dictionary in use before gave differently or not
// at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/editing.h"
#include "dictionary/format.h"
#include "dictionary/store.h"
#include "dictionary/substitution.h"
#include "popups/setup.h"
#include "resident/data_area.h"
#include "resident/popup_parts.h"
#include "tests/support/kelva_harness.h"
#include "textmode/dos.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {
namespace {

namespace fs = std::filesystem;
using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using resident::KelvaData;

constexpr uint16_t Five = 0x0635;

// The first translation of word in the open dictionary, decoded with the
// loaded table; "" when the word is not there.
std::string firstTranslation(textmode::Cpu& cpu, KelvaData& data, const std::string& word) {
    dictionary::DictionaryStore& store = data.dictionary;
    uint16_t found = 0;
    const int32_t position = dictionary::findWord(cpu, store, dictionary::entryCount(cpu, store),
                                                  reinterpret_cast<const uint8_t*>(word.c_str()), found);
    if (!found) return "";
    // DOS reads into PC memory: the store's own entry buffer.
    dictionary::IndexEntry& entry = store.probeEntry;
    dictionary::readEntry(cpu, store, position, entry);
    const int16_t records = int16_t(uint16_t(store.recordFile));
    textmode::seekFile(cpu, records, int32_t(dictionary::unpack24(entry.recordOffset)), textmode::SeekOrigin::Start);
    const int16_t got = textmode::readFile(cpu, records, store.fileBuffer, sizeof store.fileBuffer);
    uint16_t at = 0;
    uint8_t codes[dictionary::CodeBufferBytes];
    if (got <= 0 || !dictionary::nextTranslation(std::span<const uint8_t>(store.fileBuffer, size_t(got)), at, codes))
        return "";
    uint8_t text[dictionary::CodeBufferBytes * 4];
    const uint16_t length = dictionary::decodeCodes(store.table, codes, text);
    return std::string(reinterpret_cast<const char*>(text), length);
}

struct Pair {
    const char* directory;
    const char* stem;
    uint16_t language;
    std::string word;          // in the pair's code page
    std::string translation;   // its first translation
};

TEST(SetupLanguages, EachSwitchChangesWhatALaterLookupFinds) {
    // In the order key 5 reaches them from Portuguese.
    const std::vector<Pair> pairs = {
        {"german", "gereng", resident::German, "Haus", "establishment"},
        {"danish", "daneng", resident::Danish, "hus", "house"},
        {"spanish", "engspa", resident::Spanish, "house", "casa"},
        {"russian", "ruseng", resident::Russian, "\xA4\xAE\xAC", "house"},   // дом in code page 866
        {"kelva", "poreng", resident::Portuguese, "casa", "house"},
    };
    lexavo::testing::VirtualPc pc(lexavo::testing::currentTestName());
    for (const Pair& pair : pairs) {
        fs::create_directories(pc.driveC() / pair.directory);
        for (const char* extension : {".ndx", ".rec", ".sfx", ".sbs", ".hlp", ".grm"})
            fs::copy_file(fs::path(LEXAVO_LANGUAGES_DIR) / pair.directory / (std::string(pair.stem) + extension),
                          pc.driveC() / pair.directory / (std::string(pair.stem) + extension));
    }
    KelvaHarness harness(pc);
    std::vector<std::string> beforeAnySwitch, afterSwitch;
    std::vector<uint16_t> languages;
    harness.addAction("switch five times", [&](textmode::Cpu& cpu, KelvaData& data) {
        for (const Pair& pair : pairs) beforeAnySwitch.push_back(firstTranslation(cpu, data, pair.word));
        for (const Pair& pair : pairs) {
            popups::SetupWindowParts parts = resident::setupWindowParts(data);
            setupWindow(cpu, parts);
            languages.push_back(data.settings.language);
            afterSwitch.push_back(firstTranslation(cpu, data, pair.word));
        }
    });
    const uint16_t Esc = textmode::keys::Escape;
    const HarnessRun run = harness.run("switch five times", {Five, Esc, Five, Esc, Five, Esc, Five, Esc, Five, Esc});
    ASSERT_TRUE(run.ok()) << run.problem;
    ASSERT_EQ(afterSwitch.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].directory);
        EXPECT_EQ(languages[i], pairs[i].language);
        EXPECT_EQ(afterSwitch[i], pairs[i].translation);
        if (pairs[i].language == resident::Portuguese) continue;
        EXPECT_NE(beforeAnySwitch[i], pairs[i].translation) << "the Portuguese dictionary gave the same";
    }
}

}  // namespace
}  // namespace lexavo::popups
