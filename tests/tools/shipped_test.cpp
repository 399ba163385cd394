// The dictionaries the build ships, checked whole: dictcheck clean on every
// language, each loaded by kelva's own dictionary store in the virtual PC,
// every Portuguese headword found again by its search, and the
// distribution disk holding what install copies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "dictionary/folded.h"
#include "dictionary/store.h"
#include "pc/dos/dos.h"
#include "host/programs.h"
#include "tests/textmode/program_fixture.h"
#include "textmode/bios.h"
#include "textmode/program.h"
#include "textmode/screen.h"
#include "tools/dictcheck.h"
#include "tools/folded_index.h"
#include "tools/help_layout.h"
#include "tools/mkdict.h"

namespace lexavo::tools {
namespace {

namespace fs = std::filesystem;
namespace dict = lexavo::dictionary;

// The directory name serves twice: as the subfolder of the built languages and as the folder on
// drive C: that a language's files are copied to.
struct Language {
    const char* directory;
    const char* stem;
    const char* pair;
    int codePage;
};
// Several tests take languages[0] as Portuguese, so that row has to stay first.
const Language languages[] = {
    {"kelva", "poreng", "por-eng", 860}, {"danish", "daneng", "dan-eng", 865}, {"spanish", "engspa", "eng-spa", 437},
    {"german", "gereng", "deu-eng", 437}, {"russian", "ruseng", "rus-eng", 866},
};

// Drive C: folders named for this process, as other build folders may run
// the same tests at the same time.
std::string uniqueName(const std::string& what) { return "shipped-" + what + "-" + std::to_string(getpid()); }

// The extension is given with its dot. An empty one yields the bare stem path, the form in which
// loadDictionary takes the index and record files.
fs::path built(const Language& language, const char* extension) {
    return fs::path(LEXAVO_LANGUAGES_DIR) / language.directory / (std::string(language.stem) + extension);
}

// Binary mode keeps carriage returns and code page bytes as they are on disk. A file that cannot
// be opened gives an empty string, not an error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShippedDictionaries, EveryLanguagePassesDictcheckAndItsTextsFitTheViewer) {
    for (const Language& language : languages) {
        const DictionaryImage image = loadDictionary(built(language, ".sbs"), fs::path(LEXAVO_LANGUAGES_DIR) /
                                                                                language.directory / language.stem);
        const std::vector<DictionaryProblem> problems = checkDictionary(image, CodePage(language.codePage));
        // front() in the message is reached only on failure, when the list has at least one
        // problem.
        EXPECT_TRUE(problems.empty()) << language.stem << ": " << problems.size() << " problems, the first at "
                                      << problems.front().where << ": " << problems.front().what;
        // A dictionary with hardly any entries could pass dictcheck, so a minimum size is required
        // too.
        EXPECT_GT(image.entryCount(), 1000u) << language.stem;
        for (const char* extension : {".hlp", ".grm"}) {
            const std::string text = fileText(built(language, extension));
            // These texts are a run of pages of equal size with no header, so a remainder would
            // mean a cut or shifted page.
            EXPECT_EQ(text.size() % HelpPageBytes, 0u) << language.stem << extension;
            EXPECT_LE(text.size() / HelpPageBytes, size_t(HelpMostPages)) << language.stem << extension;
            for (size_t page = 0; page * HelpPageBytes < text.size(); ++page) {
                // Link targets count pages from 1, so target times page size is where the target
                // page ends. In a file of 3 pages a link to page 3 just fits, and one to page 4
                // goes beyond the end.
                for (const HelpFieldFound& field : helpFieldsOfPage(text.substr(page * HelpPageBytes, HelpPageBytes)))
                    EXPECT_LE(field.target * HelpPageBytes, text.size())
                        << language.stem << extension << " page " << page + 1 << " links past the last page";
            }
        }
    }
}

// A program of the virtual PC holding kelva's dictionary store in its own
// segment, with the paths of one language's files under C:.
struct StoreProbe {
    // Both members lie in the probe program's own memory, because the store's functions work on
    // the virtual PC's data and not on host objects.
    dict::DictionaryPaths paths;
    dict::DictionaryStore store;
};
// A segment has 65536 bytes, so a probe starting at 4096 has at most 61440 left, and the program's
// stack needs room there too.
constexpr uint16_t ProbeDataOffset = 0x1000;

// Copies a language's files to drive C:, then runs a small program that loads the table, opens the
// dictionary, calls the body and closes it again. The caller must have created the language's
// folder on C:, since copy_file does not create folders. The body runs before this function
// returns, so it may capture the caller's locals by reference.
void runWithStore(testing::VirtualPc& pc, const Language& language,
                  const std::function<void(textmode::Cpu&, StoreProbe&)>& body) {
    for (const char* extension : {".ndx", ".sfx", ".rec", ".sbs"})
        fs::copy_file(built(language, extension),
                      pc.driveC() / language.directory / (std::string(language.stem) + extension),
                      fs::copy_options::overwrite_existing);
    // This only registers the program; the lambda is executed by pc.run below, after the files are
    // in place.
    pc.program("probe", "probe.com", [&](textmode::Cpu& cpu) {
        StoreProbe& probe = textmode::dataArea<StoreProbe>(cpu, ProbeDataOffset);
        // The store has to start from zero bytes, not from whatever the memory held before.
        std::memset(static_cast<void*>(&probe), 0, sizeof probe);
        // The position in this list is the index into paths.path, so the order matters; it differs
        // from the copying order above. The last three paths name files that are not copied here.
        const char* extensions[] = {"ndx", "rec", "sfx", "sbs", "hlp", "grm", "kys"};
        // For Portuguese and k = 0 this gives c:\kelva\poreng.ndx. snprintf ends the text with a
        // zero within PathBytes.
        for (int k = 0; k < 7; ++k)
            std::snprintf(reinterpret_cast<char*>(probe.paths.path[k]), dict::PathBytes, "c:\\%s\\%s.%s",
                          language.directory, language.stem, extensions[k]);
        // The table comes first and stays in the store, where bodies that decode entries use it.
        dict::loadSubstitutionTable(cpu, probe.paths, probe.store);
        dict::openDictionary(cpu, probe.paths, probe.store);
        // An ASSERT that fails inside the body leaves only the body, so the dictionary is still
        // closed afterwards.
        body(cpu, probe);
        dict::closeDictionary(cpu, probe.store);
    });
    const pc::ProcessResult result = pc.run("c:\\probe.com");
    // The body's expectations count only if the program was loaded at all; otherwise it would not
    // have run and nothing would have been checked.
    ASSERT_EQ(result.loadError, pc::DosError::None);
}

// Stands in for file reading during the folded lookup, with the context pointing to a string that
// holds the whole file. Reads are cut at the end: in a file of 100 bytes, 32 bytes asked for at
// offset 90 give 10, and an offset at or past the end gives 0.
uint16_t readFromText(void* context, uint32_t offset, uint8_t* bytes, uint16_t count) {
    const std::string& file = *static_cast<const std::string*>(context);
    const size_t got = offset < file.size() ? std::min<size_t>(count, file.size() - offset) : 0;
    std::memcpy(bytes, file.data() + offset, got);
    return uint16_t(got);
}

// Every record of each language's folded index is found again by the
// bisection kelva runs, with all its candidates; Portuguese words typed
// without accents get the accented word first.
TEST(ShippedDictionaries, TheFoldedIndexFindsEachOfItsKeys) {
    for (const Language& language : languages) {
        // Not const, because its address is passed on as a plain void pointer.
        std::string file = fileText(built(language, ".fdx"));
        const dict::CodePageLetters& letters = dict::lettersOf(uint16_t(language.codePage));
        size_t records = 0;
        // Walks the file record by record. Each record, the last included, must end with a line
        // feed, or the assertion below stops the test.
        for (size_t start = 0; start < file.size(); ++records) {
            const size_t end = file.find('\n', start);
            ASSERT_NE(end, std::string::npos) << language.stem;
            const std::string record = file.substr(start, end - start);
            start = end + 1;
            dict::FoldedLookup expected{};
            // The expected result comes from the record itself, split directly; the lookup then
            // has to arrive at the same key's candidates through its own search of the file.
            ASSERT_GT(dict::splitFoldedRecord(letters, {reinterpret_cast<const uint8_t*>(record.data()), record.size()}, expected), 0);
            const std::string key(reinterpret_cast<const char*>(expected.key));
            dict::FoldedLookup found{};
            ASSERT_EQ(dict::lookUpFolded(letters, readFromText, &file, uint32_t(file.size()),
                                         {reinterpret_cast<const uint8_t*>(key.data()), key.size()}, found),
                      expected.count)
                << language.stem << " " << key;
            // The whole array is compared, unused places included. That works because both
            // structures start zeroed.
            EXPECT_EQ(std::memcmp(found.candidates, expected.candidates, sizeof found.candidates), 0) << language.stem << " " << key;
        }
        // Both sides are truth values: the English-Spanish index must be empty and each other
        // index must not be, so the loop above cannot pass for those by doing nothing. German
        // shares page 437, so it is the stem that decides.
        EXPECT_EQ(language.codePage == 437 && std::string(language.stem) == "engspa", records == 0) << language.stem;
    }
    const DictionaryImage portuguese = loadDictionary(built(languages[0], ".sbs"), built(languages[0], ""));
    const CodePage page(860);
    // Capitals are covered too: "ADAPTACAO" must lead to the lower-case "adaptação".
    for (const auto& [typed, intended] : {std::pair{"nao", "não"}, {"informacao", "informação"}, {"ADAPTACAO", "adaptação"},
                                          {"voce", "você"}, {"acucar", "açúcar"}}) {
        const std::vector<std::string> list = suggestionsFor(portuguese, 860, *page.fromUtf8(typed));
        ASSERT_FALSE(list.empty()) << typed;
        EXPECT_EQ(page.toUtf8(list.front()), intended) << typed;
    }
}

TEST(ShippedDictionaries, KelvasStoreLoadsEveryLanguage) {
    for (const Language& language : languages) {
        testing::VirtualPc pc(uniqueName(language.stem));
        fs::create_directories(pc.driveC() / language.directory);
        const DictionaryImage image = loadDictionary(built(language, ".sbs"), fs::path(LEXAVO_LANGUAGES_DIR) /
                                                                                language.directory / language.stem);
        runWithStore(pc, language, [&](textmode::Cpu& cpu, StoreProbe& probe) {
            const int32_t count = dict::entryCount(cpu, probe.store);
            EXPECT_EQ(uint32_t(count), image.entryCount()) << language.stem;
            // Tries the first, a middle and the last real word. The count includes the end marker:
            // with 1001 entries the positions are 0, 500 and 999, and 1000 is the marker.
            for (uint32_t position : {0u, image.entryCount() / 2, image.entryCount() - 2}) {
                const std::string word = image.word(position);
                uint16_t found = 0;
                const int32_t at = dict::findWord(cpu, probe.store, count, reinterpret_cast<const uint8_t*>(word.c_str()), found);
                EXPECT_EQ(found, 1) << language.stem << ": " << CodePage(language.codePage).toUtf8(word);
                // The word at the returned position is compared, not the position itself.
                EXPECT_EQ(image.word(uint32_t(at)), word) << language.stem;
            }
        });
    }
}

TEST(ShippedDictionaries, KelvasSearchFindsEveryPortugueseHeadword) {
    const Language& portuguese = languages[0];
    const CodePage codePage(860);
    std::vector<std::string> words;
    size_t withTranslations = 0;
    for (const SourceEntry& entry : readSource(fs::path(LEXAVO_DATA_DIR) / "por-eng" / "poreng.txt")) {
        std::optional<std::string> word = codePage.fromUtf8(entry.headword);
        // What mkdict could not store it listed in poreng.problems.
        if (!word || word->size() > MostCharacters) continue;
        words.push_back(*word);
        // Headwords without translations are searched for as well; only this count leaves them
        // out.
        withTranslations += entry.translations.empty() ? 0 : 1;
    }
    // Guards against a truncated source file, with which the search would succeed on a handful of
    // words and prove little.
    EXPECT_GE(withTranslations, 10000u);
    testing::VirtualPc pc(uniqueName("search"));
    fs::create_directories(pc.driveC() / portuguese.directory);
    runWithStore(pc, portuguese, [&](textmode::Cpu& cpu, StoreProbe& probe) {
        const int32_t count = dict::entryCount(cpu, probe.store);
        // Misses are collected so that a failure gives one message with their number and the first
        // word, not one message per word.
        std::vector<std::string> missing;
        for (const std::string& word : words) {
            uint16_t found = 0;
            dict::findWord(cpu, probe.store, count, reinterpret_cast<const uint8_t*>(word.c_str()), found);
            if (found != 1) missing.push_back(codePage.toUtf8(word));
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " headwords not found, the first: " << missing.front();
    });
}

// kelva's search through the virtual DOS, and the host tools' search over
// the files in memory, give, for every stored word of
// every language and for a word just short of it and just past it, the
// position and found flag of a plain lower bound over the decoded words
// (the end marker never compared while halving, only by the last test).
// The shortened words end inside a stored word, often right where its
// head ends and its tail begins; the case-changed ones must fold.
TEST(ShippedDictionaries, KelvasSearchAgreesWithAPlainLowerBoundOnEveryStoredWord) {
    for (const Language& language : languages) {
        const DictionaryImage image = loadDictionary(built(language, ".sbs"), fs::path(LEXAVO_LANGUAGES_DIR) /
                                                                                language.directory / language.stem);
        const uint32_t count = image.entryCount();
        std::vector<std::string> keys(count);
        // Decodes each entry once, end marker included, so that the reference search compares
        // plain strings and depends on no part of the searches it judges.
        for (uint32_t position = 0; position < count; ++position) keys[position] = image.word(position);
        auto reference = [&](const std::string& word, uint16_t& found) {
            // Uses the dictionary's own word comparison, so the order and case folding are shared
            // and just the way of searching is under test.
            auto compare = [&](uint32_t position) {
                return dict::compareWords(std::span(reinterpret_cast<const uint8_t*>(word.data()), word.size()),
                                          std::span(reinterpret_cast<const uint8_t*>(keys[position].data()),
                                                    keys[position].size()));
            };
            // high starts on the end marker, and middle is always below high, so the marker is not
            // compared in the loop. With 5 entries and a word past them all, the middles are 2 and
            // 3, then low reaches 4 and the loop ends with high still at 4.
            uint32_t low = 0, high = count - 1;
            while (low < high) {
                const uint32_t middle = (low + high) / 2;
                if (compare(middle) > 0) low = middle + 1;
                else high = middle;
            }
            // Only this final comparison decides the flag; a match met while halving just moves
            // high down to it.
            found = compare(high) == 0 ? 1 : 0;
            return int32_t(high);
        };
        std::vector<std::string> words;
        for (uint32_t position = 0; position + 1 < count; ++position) {
            const std::string& word = keys[position];
            words.push_back(word);
            std::string variant = word;
            // The variants take turns by position: "casa" would become "cas", "casa~" or "CASA". A
            // one-letter word cut short becomes the empty string, which is searched for too. The
            // case change adds or subtracts 32 for ASCII letters and leaves accented bytes alone.
            switch (position % 3) {
            case 0: if (!variant.empty()) variant.pop_back(); break;
            case 1: variant += '~'; break;
            default:
                for (char& c : variant) c = char(c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
            }
            words.push_back(variant);
        }
        testing::VirtualPc pc(uniqueName(std::string("agree-") + language.stem));
        fs::create_directories(pc.driveC() / language.directory);
        runWithStore(pc, language, [&](textmode::Cpu& cpu, StoreProbe& probe) {
            // Position and flag can be compared only if both sides see the same number of entries,
            // so a difference here ends the body.
            ASSERT_EQ(uint32_t(dict::entryCount(cpu, probe.store)), count);
            size_t disagreements = 0;
            for (const std::string& word : words) {
                uint16_t found = 0, expectedFound = 0;
                const int32_t at = dict::findWord(cpu, probe.store, int32_t(count),
                                                  reinterpret_cast<const uint8_t*>(word.c_str()), found);
                const int32_t expected = reference(word, expectedFound);
                // The host tools' search, comparing in place over the files in memory.
                const SearchResult host = findWord(image, word);
                // All three searches must agree on the position as well as the flag, also for
                // words that are not stored, where the position is the place they would take.
                if (at == expected && found == expectedFound && int32_t(host.position) == expected &&
                    uint16_t(host.found) == expectedFound)
                    continue;
                // Only the first five disagreements are printed in full, as one fault could affect
                // thousands of words; the total follows after the loop.
                if (++disagreements <= 5)
                    ADD_FAILURE() << language.stem << ": \"" << CodePage(language.codePage).toUtf8(word) << "\" at "
                                  << at << " found " << found << ", the tools' search at " << host.position
                                  << " found " << host.found << ", the plain search says " << expected << " found "
                                  << expectedFound;
            }
            EXPECT_EQ(disagreements, 0u) << language.stem << ": of " << words.size() << " words";
        });
    }
}

// Accented Portuguese headwords make the whole way: from the UTF-8 source
// through mkdict's files, kelva's search and decoding in the virtual PC,
// onto the text screen as code page 860 bytes, and back to the same UTF-8.
TEST(ShippedDictionaries, AccentedHeadwordsReachTheScreenAndReadBackAsTheSource) {
    const Language& portuguese = languages[0];
    const CodePage codePage(860);
    std::vector<std::string> sourceWords;  // UTF-8, one of each accent first met
    std::string accentsSeen;
    for (const SourceEntry& entry : readSource(fs::path(LEXAVO_DATA_DIR) / "por-eng" / "poreng.txt")) {
        const std::optional<std::string> word = codePage.fromUtf8(entry.headword);
        // Only words of at most 30 bytes with a translation qualify, so each fits easily on one
        // screen row.
        if (!word || word->size() > 30 || entry.translations.empty()) continue;
        bool newAccent = false;
        for (char c : *word)
            if (uint8_t(c) >= 0x80 && accentsSeen.find(c) == std::string::npos) {
                // Bytes of 80h and above are the accented letters. A word is chosen only if it
                // brings one not seen before: after "ação" has brought ç and ã, "pão" brings
                // nothing new.
                accentsSeen += c;
                newAccent = true;
            }
        // At most 24 words are kept, one per screen row. accentsSeen goes on growing after that,
        // so the letter check below covers all qualifying headwords and not just the chosen ones.
        if (newAccent && sourceWords.size() < 24) sourceWords.push_back(entry.headword);
    }
    for (const char* letter : {"ã", "õ", "ç", "é", "á", "ê", "ó"})
        EXPECT_NE(accentsSeen.find(*codePage.fromUtf8(letter)), std::string::npos) << letter << " is in no headword";

    testing::VirtualPc pc(uniqueName("accents"));
    fs::create_directories(pc.driveC() / portuguese.directory);
    runWithStore(pc, portuguese, [&](textmode::Cpu& cpu, StoreProbe& probe) {
        const int32_t count = dict::entryCount(cpu, probe.store);
        // Clears what was on the screen before, so that the rows read back later hold just the
        // words written here.
        textmode::clearScreen(cpu);
        for (size_t row = 0; row < sourceWords.size(); ++row) {
            const std::string word = *codePage.fromUtf8(sourceWords[row]);
            uint16_t found = 0;
            const int32_t at = dict::findWord(cpu, probe.store, count, reinterpret_cast<const uint8_t*>(word.c_str()), found);
            ASSERT_EQ(found, 1) << sourceWords[row];
            // The word shown is not the one searched for but the one decoded from the entry found:
            // its codes are read into one of the store's buffers and expanded through the table
            // into the other.
            uint8_t* codes = probe.store.keyCodes;
            dict::readEntryKey(cpu, probe.store, at, codes);
            uint8_t* text = probe.store.keyText;
            dict::decodeCodes(probe.store.table, std::span<const uint8_t>(codes, dict::CodeBufferBytes),
                              std::span<uint8_t>(text, dict::CodeBufferBytes));
            textmode::putText(cpu, text, 0x07, uint16_t(row), 0);
        }
    });
    // Read after the probe has ended; the virtual PC keeps its screen, so row n still shows word
    // n.
    for (size_t row = 0; row < sourceWords.size(); ++row)
        EXPECT_EQ(codePage.toUtf8(pc.screenRow(int(row))), sourceWords[row]) << "screen row " << row;
}

TEST(DistributionDisk, HoldsTheProgramsTheDictionaryAndTheDefaultHotkeys) {
    const fs::path disk = LEXAVO_DISK_DIR;
    // The programs on the disk must equal, byte for byte, what the virtual DOS gives as the file
    // of that program.
    EXPECT_EQ(fileText(disk / "kelva.exe"), pc::Dos::programFileText("kelva"));
    EXPECT_EQ(fileText(disk / "install.exe"), pc::Dos::programFileText("install"));
    for (const char* extension : {".ndx", ".sfx", ".rec", ".fdx", ".sbs", ".hlp", ".grm"})
        EXPECT_EQ(fileText(disk / (std::string("poreng") + extension)), fileText(built(languages[0], extension)))
            << "poreng" << extension;
    const std::string hotkeys = fileText(disk / "poreng.kys");
    // Stops here on a wrong size, because substr throws when its start lies beyond the end of the
    // string.
    ASSERT_EQ(hotkeys.size(), 156u);
    // Two fields of 4 bytes, digits filled up with zero bytes. The length 8 is given because the
    // text would otherwise end at the first zero, and the literal is split because "\0" followed
    // by "0" would be read as one octal escape.
    EXPECT_EQ(hotkeys.substr(0, 8), std::string("6\0\0\0" "0\0\0\0", 8));
    // The name has 21 characters and is filled with 10 spaces to 31. With the 8 bytes before it
    // that makes 39, and 156 is 4 times 39.
    EXPECT_EQ(hotkeys.substr(8, 31), "Control + Left Shift." + std::string(10, ' '));
    // 117 is 3 times 39, so this is the start of the fourth group of that size.
    EXPECT_EQ(hotkeys.substr(117, 8), std::string("8\0\0\0" "46\0\0", 8));
    const std::string manual = fileText(disk / "manual.doc");
    EXPECT_NE(manual.find("LEXAVO 3.0"), std::string::npos);
    // The manual must have the line ends DOS uses, carriage return and line feed.
    EXPECT_NE(manual.find("\r\n"), std::string::npos);
    // Code page 437: á is byte A0h, and nothing of UTF-8 is left.
    EXPECT_NE(manual.find('\xA0'), std::string::npos);
    // C3 is the lead byte of á and the other accented letters of its range in UTF-8, so finding
    // one would point to text left unconverted.
    EXPECT_EQ(manual.find('\xC3'), std::string::npos);
}

TEST(DistributionDisk, KelvaStartsFromItsFilesCopiedToC) {
    testing::VirtualPc pc(uniqueName("kelva"));
    // The program must be known to the virtual DOS before the run; the kelva.exe copied below is
    // the file it is started from.
    host::registerProgram(pc.machine().dos, "kelva");
    fs::create_directories(pc.driveC() / "kelva");
    // Takes over whatever the disk folder holds, so a file kelva needs at start-up has to be on
    // the disk for this to succeed.
    for (const auto& file : fs::directory_iterator(LEXAVO_DISK_DIR))
        fs::copy_file(file.path(), pc.driveC() / "kelva" / file.path().filename());
    // The second argument is the command tail, which begins with a space as in DOS, and names the
    // folder the files were copied to.
    const pc::ProcessResult result = pc.run("c:\\kelva\\kelva.exe", " c:\\kelva");
    ASSERT_EQ(result.loadError, pc::DosError::None);
    EXPECT_EQ(result.code, 0) << pc.standardOutput;
    // The key name in this message is the text the hotkey file on the disk holds at offset 8.
    EXPECT_NE(pc.standardOutput.find(" To activate please press Control + Left Shift."), std::string::npos)
        << pc.standardOutput;
    EXPECT_NE(pc.standardOutput.find(" To change an accent please press Alt + C."), std::string::npos);
    // Start-up opened the shipped files; it neither created nor changed them.
    EXPECT_EQ(fileText(pc.driveC() / "kelva" / "poreng.ndx"), fileText(fs::path(LEXAVO_DISK_DIR) / "poreng.ndx"));
}

}  // namespace
}  // namespace lexavo::tools
