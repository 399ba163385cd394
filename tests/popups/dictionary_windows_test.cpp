// The dictionary's windows in the virtual PC, opened from the harness
// program on a kelva data area and driven by key scripts: the screens
// compared as rows of text, the chosen texts, and the dictionary files
// after each change, read back on the host and checked by dictcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pc/dos/files.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "resident/popup_parts.h"
#include "tests/dictionary/dictionary_builder.h"
#include "tests/popups/help_files.h"
#include "tests/support/kelva_harness.h"
#include "tests/support/screen_text.h"
#include "textmode/keyboard.h"
#include "tools/codepage.h"
#include "tools/dictcheck.h"

namespace lexavo::dictionary {
namespace {

using lexavo::testing::bytesOf;
using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::keyOf;
using lexavo::testing::KeyScript;
using lexavo::testing::look;
using lexavo::testing::picture;
using lexavo::testing::ScreenText;
using lexavo::testing::typed;
using resident::KelvaData;
using popups::browseWords;
using popups::DictionaryWindowParts;
using popups::lookUpWord;
using popups::RestartMarker;
namespace key = textmode::keys;

// A key is one word, the scan code in the high byte and the character in the low one: Digit(3) is
// 0x0433, scan code 4 and '3'. The formula holds for 1 to 9; the 0 key lies after 9 on the
// keyboard, so its scan code does not come out of n + 1.
constexpr uint16_t Digit(int n) { return uint16_t((n + 1) << 8 | ('0' + n)); }
// Function keys have no character, so their low byte is 0. Y and N are the lower-case letters with
// their scan codes, the answers to the "(y/n)" questions.
constexpr uint16_t F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, Y = 0x1579, N = 0x316E;

// Fixture for one dictionary "poreng" on the PC's drive C:. A test builds the files from the host,
// runs one window with a key script, and then reads the files back from the host. Several windows
// may run in one test; each starts from the files the one before left, unless build() is called
// again.
struct WindowsTest : lexavo::testing::HarnessTest {
    SubstitutionTable table{};
    lexavo::testing::BuiltDictionary built;
    const tools::CodePage codePage{860};
    // Set at the moment a window returns, so a run that breaks off leaves the text of the run
    // before here. Check that the run is ok before relying on it. It is empty when the user left
    // without choosing.
    std::string result;   // what the last window returned

    // The host's table is loaded from the very bytes written to drive C:, so that texts encoded
    // here and texts encoded by the windows get the same codes. It has to run before build() and
    // giveTranslations(), which both encode with this table.
    void SetUp() override {
        const std::string sbs = lexavo::testing::testSubstitutionFile();
        pc.writeFile("dict/poreng.sbs", sbs);
        loadSubstitutionTable(table, bytesOf(sbs));
    }
    // Writes a fresh dictionary over whatever an earlier case changed. The words are expected in
    // index order, as the tests count positions in the same list.
    void build(const std::vector<std::string>& words) {
        built = lexavo::testing::buildDictionary(table, words, pc.driveC() / "dict" / "poreng");
    }

    // The window's 14 rows of 40 cells, which the tests index directly: 0 top border, 1 word line,
    // 2 title, 3 to 7 the five list rows, 8 divider, 9 message, 10 divider, 11 and 12 the key
    // hints, 13 bottom border. It shows the screen as it is at the call, so a view from the middle
    // of a run has to be taken inside look().
    std::vector<std::string> window() { return screen().rows(0, 0, 14, 40); }
    std::string windowRow(int row) { return screen().text(row, 0, 40); }

    // The window drawn as the translation pop-up draws it, then body.
    HarnessRun inWindow(const std::function<void(Cpu&, KelvaData&)>& body, KeyScript script) {
        // The action captures body by reference, which is sound because the run below takes place
        // before this method returns. The colours are put into the geometry first, as clearing and
        // drawing are handed that same geometry.
        harness.addAction("window", [&](Cpu& cpu, KelvaData& data) {
            popups::setPopupColours(cpu, data.geometry);
            popups::clearPopupWindow(cpu, data.geometry);
            popups::drawWordPhraseWindow(cpu, data.geometry);
            body(cpu, data);
        });
        return harness.run("window", std::move(script), "c:\\dict");
    }
    // Runs the word list on a word and keeps its answer in result. The settings are applied inside
    // the program, after the frame is drawn but before the window starts, so they can't be made
    // beforehand on harness.data().
    HarnessRun browse(const std::string& word, KeyScript script, const std::function<void(KelvaData&)>& settings = {}) {
        return inWindow(
            [&](Cpu& cpu, KelvaData& data) {
                if (settings) settings(data);
                DictionaryWindowParts parts = resident::dictionaryWindowParts(data);
                // The buffer is filled with zeros and at most MaxWordCodes bytes are copied, so
                // the word is followed by a 0. The bytes are the plain text of the word; nothing
                // is encoded here.
                uint8_t buffer[CodeBufferBytes] = {};
                std::memcpy(buffer, word.data(), std::min<size_t>(word.size(), MaxWordCodes));
                // Copied into a std::string at once: buffer is local to this body, so a pointer
                // into it would not outlive the call.
                result = reinterpret_cast<const char*>(browseWords(cpu, parts, buffer));
            },
            std::move(script));
    }
    // Runs the translation chooser, or for a word not in the dictionary the dialogue that adds it.
    // Same shape as browse().
    HarnessRun lookUp(const std::string& word, KeyScript script, const std::function<void(KelvaData&)>& settings = {}) {
        return inWindow(
            [&](Cpu& cpu, KelvaData& data) {
                if (settings) settings(data);
                DictionaryWindowParts parts = resident::dictionaryWindowParts(data);
                // Room for 63 characters and the closing 0, well beyond what a word may hold, so
                // that an overlong word reaches the window whole and the window itself has to cut
                // it.
                uint8_t in[64] = {};
                std::memcpy(in, word.data(), std::min<size_t>(word.size(), 63));
                result = reinterpret_cast<const char*>(lookUpWord(cpu, parts, in));
            },
            std::move(script));
    }

    // Reads the files anew at each call. An image kept in a variable shows the state at the time
    // it was taken, which is how tests compare before and after.
    tools::DictionaryImage image() const {
        return tools::loadDictionary(pc.driveC() / "dict" / "poreng.sbs", pc.driveC() / "dict" / "poreng");
    }
    // What dictcheck reports about the files as they are now, one text for each problem; an empty
    // list means a sound dictionary.
    std::vector<std::string> problems() const {
        std::vector<std::string> texts;
        for (const auto& p : tools::checkDictionary(image(), codePage)) texts.push_back(p.where + ": " + p.what);
        return texts;
    }
    // Gives the entry at position a record of its own with these translations.
    void giveTranslations(uint32_t position, const std::vector<std::string>& translations) {
        // The record goes at the end of the file, each translation as its codes and a 0 byte, then
        // "*" to end the record: {"cat"} becomes the codes of cat, 0, "*", and an empty list
        // becomes "*" alone. The entry's former record stays where it was, since other entries may
        // point at it.
        std::string records = pc.readFile("dict/poreng.rec");
        const uint32_t offset = uint32_t(records.size());
        for (const std::string& t : translations) {
            uint8_t codes[CodeBufferBytes];
            const uint16_t n = encodeText(table, bytesOf(t), codes);
            records.append(reinterpret_cast<const char*>(codes), n);
            records += '\0';
        }
        records += '*';
        pc.writeFile("dict/poreng.rec", records);
        pointAt(position, offset);
    }
    // Overwrites the three offset bytes that start at byte 8 of the entry, same length for same
    // length, so no other entry moves. Giving two entries one offset makes them share a record, as
    // inflected forms do.
    void pointAt(uint32_t position, uint32_t recordOffset) {
        std::string index = pc.readFile("dict/poreng.ndx");
        uint8_t bytes[3];
        pack24(recordOffset, bytes);
        index.replace(position * IndexEntryBytes + 8, 3, reinterpret_cast<const char*>(bytes), 3);
        pc.writeFile("dict/poreng.ndx", index);
    }
    uint32_t recordOf(uint32_t position) const {
        const IndexEntry e = image().entry(position);
        return unpack24(e.recordOffset);
    }
    // A missing word is reported but the position is still returned, because ASSERT can't be used
    // in a method with a result. Where two entries differ just in capitals, as casa and Casa do,
    // tests that mean the second one give its position themselves.
    uint32_t positionOf(const std::string& word) const {
        const auto found = tools::findWord(image(), word);
        EXPECT_TRUE(found.found) << word;
        return found.position;
    }
    std::vector<std::string> words() const {
        const tools::DictionaryImage i = image();
        std::vector<std::string> out;
        // The last index entry is the end marker, not a word, and is left out. Writing the bound
        // as p + 1 < count instead of p < count - 1 keeps the unsigned arithmetic right for an
        // empty index.
        for (uint32_t p = 0; p + 1 < i.entryCount(); ++p) out.push_back(i.word(p));
        return out;
    }
};


// The words of the small dictionary most tests use, in index order.
const std::vector<std::string> SmallWords = {"abacate", "bola", "casa", "Casa", "casas", "dado", "fogo", "gato",
                                             "livro", "mesa", "porta", "rato", "sapo", "zebra"};

// fill is a string and not a char because a box-drawing character takes several bytes in UTF-8.
// Divider, for one, is a border, 38 times the bar and a border: 40 cells.
std::string line(const std::string& left, const std::string& fill, int count, const std::string& right) {
    std::string text = left;
    for (int i = 0; i < count; ++i) text += fill;
    return text + right;
}
// A row of the window: inside (UTF-8, as readable() shows it) padded to 38 cells.
std::string row(const std::string& inside) {
    // Cells are counted, not bytes: a UTF-8 continuation byte has 10 as its top two bits and is
    // skipped, so "é" with its two bytes counts once. A text longer than 38 cells is not cut, and
    // the comparison then fails.
    size_t cells = 0;
    for (const char c : inside) cells += (uint8_t(c) & 0xC0) != 0x80;
    return "│" + inside + std::string(cells < 38 ? 38 - cells : 0, ' ') + "│";
}

const std::string Top = "╒══════ Word/Phrase to Translate ══════╕";
const std::string WordListTitle = "│═════════ CHOOSE Word/Phrase ═════════│";
const std::string ChooserTitle = "│═════════ CHOOSE Translation ═════════│";
const std::string MessageDivider = "│═══════════════ Message ══════════════│";
const std::string Divider = line("│", "═", 38, "│");
const std::string Bottom = line("╘", "═", 38, "╛");
const std::string PleaseChoose = row("    Please choose a number (1-5). ");

// casa is at position 2, so the list holds positions 2 to 6, casa to fogo. The digit picks by row
// number and not by highlight: after Down the highlight is on Casa, yet 3 returns casas.
TEST_F(WindowsTest, AFoundWordIsListedFirstWithF4Change) {
    build(SmallWords);
    std::vector<std::string> first, second;
    const HarnessRun run = browse("casa", {look([&] { first = window(); }), key::Down,
                                           look([&] { second = window(); }), Digit(3)});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(picture(first), picture({Top, row("  casa"), WordListTitle, row("1-casa"), row("2-Casa"),
                                       row("3-casas"), row("4-dado"), row("5-fogo"), MessageDivider, PleaseChoose,
                                       Divider, row("F2-Grammar                   F4-Change"),
                                       row("ESC-Exit       F1-Help  PgDn/PgUp-More"), Bottom}));
    EXPECT_EQ(second[1], row("  Casa")) << "the word line follows the highlight";
    // Read after the run, from the screen the window left. The digit did not move the highlight,
    // so screen row 4, the second list row, still has the mark colour across its width and row 3
    // is back in the text colour.
    EXPECT_EQ(screen().attribute(4, 3), harness.data().geometry.markAttr);
    EXPECT_EQ(screen().attribute(4, 38), harness.data().geometry.markAttr);
    EXPECT_EQ(screen().attribute(3, 3), harness.data().geometry.textAttr);
    EXPECT_EQ(result, "casas");
}

// cavalo would stand between casas and dado, so the list opens at dado with no row for the word
// itself. The typed word and the offer to add it last until the first key: Down moves the
// highlight to fogo, the word line follows, and F3 is gone.
TEST_F(WindowsTest, AMissingWordOffersF3AndKeepsTheTypedWordUntilTheFirstKey) {
    build(SmallWords);
    std::vector<std::string> first, second;
    const HarnessRun run = browse("cavalo", {look([&] { first = window(); }), key::Down,
                                             look([&] { second = window(); }), key::Escape});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(picture(first), picture({Top, row("  cavalo"), WordListTitle, row("1-dado"), row("2-fogo"),
                                       row("3-gato"), row("4-livro"), row("5-mesa"), MessageDivider,
                                       row("    Press F3 to add translations! "), Divider,
                                       row("F2-Grammar     F3-Add"), row("ESC-Exit       F1-Help  PgDn/PgUp-More"),
                                       Bottom}));
    EXPECT_EQ(second[1], row("  fogo"));
    EXPECT_EQ(second[9], PleaseChoose);
    EXPECT_EQ(second[11], row("F2-Grammar")) << "no F3-Add and no F4-Change after the first key";
    EXPECT_EQ(result, "");
}

// rato, sapo and zebra are the last three words, so rows 4 and 5 carry just their numbers. A digit
// for such a row still closes the window, with an empty result.
TEST_F(WindowsTest, NearTheEndFewerRowsAreListedAndTheirNumbersReturnNothing) {
    build(SmallWords);
    std::vector<std::string> shot;
    ASSERT_TRUE(browse("rato", {look([&] { shot = window(); }), Digit(4)}).ok());
    EXPECT_EQ(shot[3], row("1-rato"));
    EXPECT_EQ(shot[5], row("3-zebra"));
    EXPECT_EQ(shot[6], row("4-")) << "the end marker is never listed";
    EXPECT_EQ(shot[7], row("5-"));
    EXPECT_EQ(result, "");
    ASSERT_TRUE(browse("rato", {Digit(3)}).ok());
    EXPECT_EQ(result, "zebra");
}

TEST_F(WindowsTest, AWrongKeyShowsWrongNumberOnce) {
    build(SmallWords);
    std::vector<std::string> wrong, after;
    // The keypad's 1 has the same character as the main row's 1 but another scan code, 4Fh instead
    // of 02h. It has to count as a wrong key, so the window must compare the whole key word and
    // not its low byte.
    const uint16_t Seven = 0x0837, KeypadOne = 0x4F31;
    ASSERT_TRUE(browse("gato", {Seven, look([&] { wrong = window(); }), key::Down, look([&] { after = window(); }),
                                KeypadOne, Digit(1)})
                    .ok());
    EXPECT_EQ(wrong[9], row("   Wrong number! Please try again."));
    EXPECT_EQ(after[9], PleaseChoose);
    EXPECT_EQ(result, "gato") << "a keypad digit is a wrong key too, the list stays where it was";
}

// Esc leaves the list while spell checking is off and Space leaves it while it is on, whether or
// not the spell checker made the call. The other key of the two is sent first and must leave the
// list open, so that the look() after it still finds the window.
TEST_F(WindowsTest, EscAndSpaceFollowSpellChecking) {
    build(SmallWords);
    struct Case {
        const char* name;
        uint8_t spellChecking;
        uint8_t requested;
        uint16_t leave, ignored;
    };
    for (const Case c : {Case{"spell checking off", 0, 0, key::Escape, key::Space},
                         Case{"spell checking on", 1, 0, key::Space, key::Escape},
                         Case{"the spell checker's own call", 1, 1, key::Space, key::Escape}}) {
        std::vector<std::string> shot;
        const HarnessRun run = browse("gatos", {c.ignored, look([&] { shot = window(); }), c.leave}, [&](KelvaData& d) {
            d.settings.spellChecking = c.spellChecking;
            d.requests.spellCheckRequested = c.requested;
        });
        EXPECT_TRUE(run.ok()) << c.name << ": " << run.problem;
        EXPECT_EQ(result, "") << c.name;
        if (c.requested) {
            EXPECT_EQ(shot[12], row("Space-Exit     F1-Help  PgDn/PgUp-More")) << c.name;
            EXPECT_EQ(shot[11], row("")) << c.name << ": no F2-Grammar in the spell-check cue";
            // gatos is not in the dictionary and sorts after gato, so the nearest entry is the one
            // that follows its place, livro.
            EXPECT_EQ(shot[1], row("  livro")) << c.name << ": the suggestion is the nearest entry";
        }
    }
}

// The spell check's list for a word typed without its accents: the folded
// index's candidates that the index still holds come first, then the
// entries at the word's place without them; without the file, outside the
// spell-check cue, and once the list moves, it is the plain word list.
TEST_F(WindowsTest, SuggestedSpellingPutsTheFoldedIndexsWordsFirst) {
    const std::string nao = "n\x84o", stale = "n\x83o";   // não, and nâo that the index lacks
    // Typed without its accent, nao sorts between nada and navio, so the plain list for it starts
    // at navio. That is what tells the two kinds of list apart: row 1 is navio in the plain list
    // and the accented word in the suggestions.
    build({"abacate", "nada", "navio", nao, "p\x84o", "zebra"});
    // The cue needs spell checking on, word translation off and the request set. The case without
    // it leaves the settings as the harness has them, though the folded index is there.
    auto spellCheck = [](KelvaData& d) {
        d.settings.spellChecking = 1;
        d.settings.wordTranslation = 0;
        d.requests.spellCheckRequested = 1;
    };
    std::vector<std::string> shot;
    struct Case {
        const char* name;
        bool folded;
        bool cue;
        KeyScript keys;
        std::vector<std::string> rows;   // rows 1 to 4 of the list
        std::string chosen;
    };
    // The screen text keeps bytes from 128 up as they are.
    auto bytesRow = [](const std::string& inside) { return "\xE2\x94\x82" + inside + std::string(38 - inside.size(), ' ') + "\xE2\x94\x82"; };
    // In the first case the folded index gives the accented word for row 1, and rows 2 to 4 are
    // the entries from navio on with that word left out, as it is already listed. Cases with no
    // rows check the chosen word alone.
    const Case cases[] = {
        {"the folded index knows nao", true, true, {key::Enter},
         {bytesRow("1-" + nao), row("2-navio"), bytesRow("3-p\x84o"), row("4-zebra")}, nao},
        {"a digit picks a candidate", true, true, {Digit(1)}, {}, nao},
        {"no folded index", false, true, {key::Enter}, {row("1-navio"), bytesRow("2-" + nao)}, "navio"},
        {"translation, not the spell check", true, false, {key::Enter}, {row("1-navio")}, "navio"},
        {"PgUp makes it the word list", true, true, {key::PageUp, key::Enter}, {}, "navio"},
        {"Down within the page keeps it", true, true, {key::Down, key::Up, key::Enter}, {}, nao},
    };
    for (const Case& c : cases) {
        // The first candidate in the file is one the index lacks. Row 1 must still be the second
        // candidate, which shows that each is looked up in the index before it is listed.
        pc.writeFile("dict/poreng.fdx", c.folded ? stale + " " + nao + "\n" : "");
        // The view is taken before the case's own keys, so c.rows describes the list as it opens
        // and c.chosen what is left of it after the keys.
        KeyScript keys{look([&] { shot = window(); })};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const HarnessRun run = browse("nao", keys, [&](KelvaData& d) {
            if (c.cue) spellCheck(d);
        });
        ASSERT_TRUE(run.ok()) << c.name << ": " << run.problem;
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(shot[3 + i], c.rows[i]) << c.name << " row " << i + 1;
        EXPECT_EQ(result, c.chosen) << c.name;
    }
    // A hyphenated word: each part through the folded index, joined again.
    pc.writeFile("dict/poreng.fdx", nao + "\n");
    // The joined word is no entry of the index, yet it is offered and returned. nao is replaced by
    // its candidate, while zebra, which the folded index doesn't hold, stays as typed.
    ASSERT_TRUE(browse("nao-zebra", {look([&] { shot = window(); }), key::Enter}, spellCheck).ok());
    EXPECT_EQ(shot[3], bytesRow("1-" + nao + "-zebra"));
    EXPECT_EQ(result, nao + "-zebra");
}

// gato is in the dictionary, so outside a document walk F4 would offer to change it. During a walk
// the same key ends the walk: it closes the window with nothing chosen and turns document
// translation off and word translation back on.
TEST_F(WindowsTest, F4StopsADocumentWalk) {
    build(SmallWords);
    std::vector<std::string> shot;
    ASSERT_TRUE(browse("gato", {look([&] { shot = window(); }), F4}, [](KelvaData& d) {
                    d.settings.documentTranslation = 1;
                    d.settings.wordTranslation = 0;
                }).ok());
    EXPECT_EQ(shot[11], row("F2-Grammar                   F4-Stop"));
    EXPECT_EQ(result, "");
    EXPECT_EQ(harness.data().settings.documentTranslation, 0);
    EXPECT_EQ(harness.data().settings.wordTranslation, 1);
}

// The list moves by whole pages of five or not at all. casas is at position 4 with four entries
// above it, so PgUp does nothing, while dado at 5 goes back to 0, abacate. From abacate two PgDn
// reach position 10, porta, and Down gives rato; a third PgDn would start at 15, beyond the 14
// words, and leaves porta.
TEST_F(WindowsTest, UpAndPageUpStopAtTheStart) {
    build(SmallWords);
    ASSERT_TRUE(browse("bola", {key::Up, key::Up, key::PageUp, key::Enter}).ok());
    EXPECT_EQ(result, "abacate");
    ASSERT_TRUE(browse("casas", {key::PageUp, key::Enter}).ok()) << "four entries above row 1: no page up";
    EXPECT_EQ(result, "casas");
    ASSERT_TRUE(browse("dado", {key::PageUp, key::Enter}).ok());
    EXPECT_EQ(result, "abacate");
    ASSERT_TRUE(browse("abacate", {key::PageDown, key::PageDown, key::Down, key::Enter}).ok());
    EXPECT_EQ(result, "rato");
    ASSERT_TRUE(browse("abacate", {key::PageDown, key::PageDown, key::PageDown, key::Enter}).ok())
        << "no page starts at the end marker";
    EXPECT_EQ(result, "porta");
}

TEST_F(WindowsTest, F1AndF2ShowTheTextsAndComeBackToTheList) {
    build(SmallWords);
    giveTranslations(positionOf("gato"), {"cat"});
    pc.writeFile("dict/poreng.hlp", popups::helpFile({{"HELP PAGE"}}));
    pc.writeFile("dict/poreng.grm", popups::helpFile({{"GRAMMAR PAGE"}}));
    std::vector<std::string> help, list, grammar, chooser;
    // Esc closes just the help or grammar text here, although in the list it would leave the
    // window. The list must then be drawn again in full, borders, title, rows and hints, and still
    // take a digit.
    ASSERT_TRUE(browse("gato", {key::F1, look([&] { help = window(); }), key::Escape, look([&] { list = window(); }),
                                key::F2, look([&] { grammar = window(); }), key::Escape, Digit(1)})
                    .ok());
    EXPECT_EQ(help[1], row("HELP PAGE"));
    EXPECT_EQ(grammar[1], row("GRAMMAR PAGE"));
    EXPECT_EQ(list[0], Top);
    EXPECT_EQ(list[2], WordListTitle);
    EXPECT_EQ(list[3], row("1-gato"));
    EXPECT_EQ(list[11], row("F2-Grammar                   F4-Change"));
    EXPECT_EQ(result, "gato");
    // The same round trip from the chooser, which has to come back with its own title and hints
    // and not those of the word list.
    ASSERT_TRUE(lookUp("gato", {key::F2, key::Escape, look([&] { chooser = window(); }), key::Enter}).ok());
    EXPECT_EQ(chooser[2], ChooserTitle);
    EXPECT_EQ(chooser[3], row("1-cat"));
    EXPECT_EQ(chooser[11], row("F2-Grammar     F3-Add        F4-Delete"));
    EXPECT_EQ(result, "cat");
}

// ---- the translation chooser -------------------------------------------------

std::vector<std::string> numbered(const std::string& stem, int count) {
    // The texts differ in length, so a row shows which translation it is: numbered("t", 3) gives
    // ta, taa and taaa, and the sixth has six times a.
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(stem + std::string(size_t(i), 'a'));
    return out;
}

TEST_F(WindowsTest, TheChooserListsTheRecordWithPagingHints) {
    build(SmallWords);
    struct Case {
        int translations;
        std::vector<std::string> hints;   // row 12 on each page, PgDn after each
    };
    const std::string none = row("ESC-Exit       F1-Help");
    const std::string down = row("ESC-Exit       F1-Help       PgDn-More");
    const std::string up = row("ESC-Exit       F1-Help       PgUp-More");
    const std::string both = row("ESC-Exit       F1-Help  PgDn/PgUp-More");
    // Five translations fill one page, six need two and eleven need three. Each list of hints is
    // one view longer than the pages there are, so its last view is taken after a PgDn on the last
    // page, which must change nothing.
    for (const Case& c : {Case{5, {none, none}}, Case{6, {down, up, up}}, Case{11, {down, both, up, up}}}) {
        giveTranslations(positionOf("gato"), numbered("t", c.translations));
        std::vector<std::vector<std::string>> pages;
        KeyScript script;
        // The lambdas run later, during lookUp, and append to pages in the order of the script.
        // Each view is taken before the PgDn that follows it, so pages[0] is the page the chooser
        // opens with.
        for (size_t i = 0; i < c.hints.size(); ++i) {
            script.emplace_back(look([&] { pages.push_back(window()); }));
            script.emplace_back(key::PageDown);
        }
        script.emplace_back(key::Escape);
        const HarnessRun run = lookUp("gato", script);
        ASSERT_TRUE(run.ok()) << run.problem;
        for (size_t i = 0; i < c.hints.size(); ++i)
            EXPECT_EQ(pages[i][12], c.hints[i]) << c.translations << " translations, page view " << i + 1;
        EXPECT_EQ(pages[0][2], ChooserTitle);
        EXPECT_EQ(pages[0][3], row("1-ta")) << c.translations;
        EXPECT_EQ(pages[0][11], row("F2-Grammar     F3-Add        F4-Delete"));
        if (c.translations == 6) {
            EXPECT_EQ(pages[1][3], row("1-taaaaaa"));
            EXPECT_EQ(pages[1][4], row("2-"));
        }
        EXPECT_EQ(result, "");
    }
}

// 55 translations would fill eleven pages. Twelve PgDn are more than enough to pass the tenth,
// which starts at 9 * 5 + 1 = 46, so that row 5 is w50 and the last five translations can't be
// reached.
TEST_F(WindowsTest, TenPagesAtMost) {
    build(SmallWords);
    std::vector<std::string> many;
    for (int i = 1; i <= 55; ++i) many.push_back("w" + std::to_string(i));
    giveTranslations(positionOf("mesa"), many);
    std::vector<std::string> last;
    KeyScript script;
    for (int i = 0; i < 12; ++i) script.emplace_back(key::PageDown);
    ASSERT_TRUE(lookUp("mesa", script + KeyScript{look([&] { last = window(); }), Digit(5)}).ok());
    EXPECT_EQ(last[3], row("1-w46")) << "page 10 is the last one shown";
    EXPECT_EQ(result, "w50");
}

TEST_F(WindowsTest, TheChooserReturnsItsPickF10AndNothing) {
    build(SmallWords);
    giveTranslations(positionOf("fogo"), {"fire", "blaze", "flame"});
    ASSERT_TRUE(lookUp("fogo", {key::Down, key::Down, key::Enter}).ok());
    EXPECT_EQ(result, "flame");
    ASSERT_TRUE(lookUp("fogo", {Digit(2)}).ok());
    EXPECT_EQ(result, "blaze");
    ASSERT_TRUE(lookUp("fogo", {Digit(5)}).ok());
    EXPECT_EQ(result, "") << "a row that lists nothing";
    ASSERT_TRUE(lookUp("fogo", {key::F10}).ok());
    // F10 answers with a marker text instead of a translation, so the caller can tell it from a
    // pick and from the empty answer for nothing chosen.
    EXPECT_EQ(result, RestartMarker);
    ASSERT_TRUE(lookUp("FOGO   ", {key::Enter}).ok()) << "trailing spaces dropped, any capitals";
    EXPECT_EQ(result, "fire");
    giveTranslations(positionOf("dado"), {});
    ASSERT_TRUE(lookUp("dado", {key::Enter}).ok());
    EXPECT_EQ(result, "") << "an empty record";
}

// The word passed in has 37 characters, three more than the entry. The entry is still found, so
// the window cuts the word before it searches. The entry is at position 0, as it starts with a and
// the other word with c.
TEST_F(WindowsTest, ALongWordIsLookedUpByItsFirst34Characters) {
    const std::string word34 = "abcdefghijklmnopqrstuvwxyzabcdefgh";
    build({word34, "casa"});
    giveTranslations(0, {"long"});
    ASSERT_TRUE(lookUp(word34 + "ijk", {key::Enter}).ok());
    EXPECT_EQ(result, "long");
}

// With one translation there is nothing to choose, so during a document walk the chooser answers
// without a key; the empty script would leave it waiting otherwise. Two translations still ask,
// even during a walk.
TEST_F(WindowsTest, InADocumentWalkOneTranslationIsTakenAtOnce) {
    build(SmallWords);
    giveTranslations(positionOf("gato"), {"cat"});
    giveTranslations(positionOf("rato"), {"rat", "mouse"});
    auto walking = [](KelvaData& d) { d.settings.documentTranslation = 1; };
    ASSERT_TRUE(lookUp("gato", {}, walking).ok()) << "no key was waited for";
    EXPECT_EQ(result, "cat");
    ASSERT_TRUE(lookUp("rato", {Digit(2)}, walking).ok());
    EXPECT_EQ(result, "mouse");
}

// Changes to a record are made by writing a new one at the end of the file and pointing just the
// one entry at it. casa and casas share a, b, c; deleting b through casas must leave casa with all
// three.
TEST_F(WindowsTest, DeletingATranslationLeavesTheSharingEntriesTheirs) {
    build(SmallWords);
    giveTranslations(positionOf("casa"), {"a", "b", "c"});
    pointAt(positionOf("casas"), recordOf(positionOf("casa")));   // an inflected form shares the record
    const std::string recordsBefore = pc.readFile("dict/poreng.rec");
    std::vector<std::string> asking, after;
    const HarnessRun run = lookUp("casas", {key::Down, F4, look([&] { asking = window(); }), Y,
                                            look([&] { after = window(); }), key::Escape});
    ASSERT_TRUE(run.ok()) << run.problem;
    EXPECT_EQ(asking[9], row("         Are you sure? (y/n)"));
    EXPECT_EQ(after[3], row("1-a"));
    EXPECT_EQ(after[4], row("2-c"));
    EXPECT_EQ(after[5], row("3-"));
    const tools::DictionaryImage i = image();
    EXPECT_EQ(i.translations(positionOf("casas")), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(i.translations(positionOf("casa")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pc.readFile("dict/poreng.rec").substr(0, recordsBefore.size()), recordsBefore)
        << "no record is changed in place";
    EXPECT_EQ(problems(), std::vector<std::string>{});

    // casa still has three translations, so three Downs put the highlight on row 4, one below the
    // last.
    ASSERT_TRUE(lookUp("casa", {key::Down, key::Down, key::Down, F4, Y, key::Escape}).ok());
    EXPECT_EQ(image().translations(positionOf("casa")), (std::vector<std::string>{"a", "b", "c"}))
        << "F4 on a row without a translation changes nothing";
    ASSERT_TRUE(lookUp("casa", {F4, N, key::Escape}).ok());
    EXPECT_EQ(image().translations(positionOf("casa")), (std::vector<std::string>{"a", "b", "c"}));
}

// ---- adding --------------------------------------------------------------------

TEST_F(WindowsTest, AMissingWordIsAddedWithItsTranslations) {
    // The dialogue runs in a fixed order that the script follows: y to confirm, the number of
    // translations, then each translation ended by Enter. The spaces typed after steed are not
    // stored.
    build(SmallWords);
    std::vector<std::string> confirm, counting, asking;
    const KeyScript script =
        KeyScript{look([&] { confirm = window(); }), Y, look([&] { counting = window(); }), Digit(2), key::Enter,
                  look([&] { asking = window(); })} +
        typed("horse") + KeyScript{key::Enter} + typed("steed  ") + KeyScript{key::Enter};
    const HarnessRun run = lookUp("cavalo", script);
    ASSERT_TRUE(run.ok()) << run.problem;
    const std::string addTitle = "│═════════ ADD Translations ═══════════│";
    EXPECT_EQ(picture(confirm), picture({Top, row(""), addTitle, row(""), row(""), row(""), row(""), row(""),
                                         MessageDivider, row("         Are you sure? (y/n)"), Divider,
                                         row("F2-Grammar"), row("ESC-Exit       F1-Help"), Bottom}));
    EXPECT_EQ(counting[9], row("        How many translations?"));
    EXPECT_EQ(counting[11], row(""));
    EXPECT_EQ(counting[12], row("ESC-Exit"));
    EXPECT_EQ(asking[9], row("        Translation number : 1"));
    EXPECT_EQ(harness.data().edit.countField[0], '2');
    // Adding the word chooses no translation, so the caller gets an empty text and not the first
    // of the new ones.
    EXPECT_EQ(result, "");
    std::vector<std::string> expected = SmallWords;
    // cavalo belongs after casas, which is at position 4, so the new entry is number 5 and dado
    // and the rest each move up by one.
    expected.insert(expected.begin() + 5, "cavalo");
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(image().translations(positionOf("cavalo")), (std::vector<std::string>{"horse", "steed"}));
    EXPECT_EQ(problems(), std::vector<std::string>{});
}


// The record can't grow in place, since another record may follow it and casas shares it. The
// three old translations and the two new ones are written together at the end of the file, and
// casa alone is pointed there. The old bytes must stay, as casas still reads them.
TEST_F(WindowsTest, AddingToAWordPutsTheOldTranslationsFirstAndKeepsItsWord) {
    build(SmallWords);
    giveTranslations(positionOf("casa"), {"house", "home", "dwelling"});
    pointAt(positionOf("casas"), recordOf(positionOf("casa")));
    const std::string recordsBefore = pc.readFile("dict/poreng.rec");
    const uint32_t oldRecord = recordOf(positionOf("casa"));
    const std::string indexBefore = pc.readFile("dict/poreng.ndx");
    std::vector<std::string> after;
    // Typed in capitals: the stored word keeps its own.
    const KeyScript script = KeyScript{F3, Y, Digit(2), key::Enter} + typed("hut") + KeyScript{key::Enter} +
                             typed("abode") + KeyScript{key::Enter, look([&] { after = window(); }), key::Escape};
    ASSERT_TRUE(lookUp("CASA", script).ok());
    EXPECT_EQ(after[3], row("1-house"));
    EXPECT_EQ(after[6], row("4-hut"));
    EXPECT_EQ(after[7], row("5-abode"));
    // Three and two make five translations, exactly one page, so the hint offers no PgDn.
    EXPECT_EQ(after[12], row("ESC-Exit       F1-Help"));
    EXPECT_EQ(after[11], row("F2-Grammar     F3-Add        F4-Delete"));
    const tools::DictionaryImage i = image();
    EXPECT_EQ(i.translations(positionOf("casa")),
              (std::vector<std::string>{"house", "home", "dwelling", "hut", "abode"}));
    EXPECT_EQ(i.translations(positionOf("casas")), (std::vector<std::string>{"house", "home", "dwelling"}))
        << "the form sharing the old record keeps it";
    EXPECT_EQ(recordOf(positionOf("casa")), recordsBefore.size()) << "the new record at the former end";
    EXPECT_EQ(pc.readFile("dict/poreng.rec").substr(0, recordsBefore.size()), recordsBefore) << "old record as dead space";
    EXPECT_NE(recordOf(positionOf("casa")), oldRecord);
    std::string index = pc.readFile("dict/poreng.ndx");
    // Puts the old three offset bytes back into the new index. If the result equals the old index,
    // nothing else was touched, neither the stored spelling of casa nor any neighbour.
    index.replace(positionOf("casa") * IndexEntryBytes + 8, 3, indexBefore.substr(positionOf("casa") * IndexEntryBytes + 8, 3));
    EXPECT_EQ(index, indexBefore) << "only the record offset of the one entry changed";
    EXPECT_EQ(words(), SmallWords);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(WindowsTest, TheCountFieldAndTheTranslationFields) {
    struct Case {
        const char* name;
        KeyScript afterYes;
        bool entered;                          // the word gets its entry
        std::vector<std::string> translations;   // of the new entry
    };
    // Refusing the count differs from leaving it empty. 41 and a minus sign are refused and the
    // word is not added; Enter or Esc on the untouched field adds the word with no translations.
    // Esc in a later translation drops the text being typed and keeps those already entered.
    const std::vector<Case> cases = {
        {"a count above 40", typed("") + KeyScript{0x0534, 0x0231, key::Enter}, false, {}},
        {"a negative count", KeyScript{0x0C2D, Digit(2), key::Enter}, false, {}},
        {"the untouched field", KeyScript{key::Enter}, true, {}},
        {"Esc in the count field", KeyScript{key::Escape}, true, {}},
        {"Esc in the second translation", KeyScript{Digit(3), key::Enter} + typed("one") +
                                               KeyScript{key::Enter} + typed("two") + KeyScript{key::Escape},
         true, {"one"}},
        {"Enter on an untouched translation repeats the one before",
         KeyScript{Digit(3), key::Enter} + typed("one") + KeyScript{key::Enter, key::Enter} + typed("x") +
             KeyScript{key::Backspace, key::Enter},
         true, {"one", "one"}},
        {"a key other than y", KeyScript{}, false, {}},
    };
    for (const Case& c : cases) {
        build(SmallWords);
        // An empty script after the question marks the case that answers it with n; every other
        // case confirms first.
        const bool confirmed = !c.afterYes.empty();
        const KeyScript script = KeyScript{confirmed ? Y : N} + c.afterYes;
        const HarnessRun run = lookUp("cavalo", script);
        EXPECT_TRUE(run.ok()) << c.name << ": " << run.problem;
        const auto all = words();
        const bool entered = std::find(all.begin(), all.end(), "cavalo") != all.end();
        EXPECT_EQ(entered, c.entered) << c.name;
        // Asked first because positionOf() reports a failure for a word that isn't there, and in
        // some cases its absence is the right outcome.
        if (entered) {
            EXPECT_EQ(image().translations(positionOf("cavalo")), c.translations) << c.name;
        }
        EXPECT_EQ(problems(), std::vector<std::string>{}) << c.name;
    }
}

// Code 42 is "*", the byte that ends a record. Stored inside a translation it would cut the record
// short for every later reader, so the field has to refuse it and ask again. The dictionary must
// end up with just the text typed after the refusal.
TEST_F(WindowsTest, ATranslationThatWouldHoldCode42IsAskedAgain) {
    build(SmallWords);
    // "~" is the text of slot 42 in this table.
    std::vector<std::string> refused;
    const KeyScript script = KeyScript{Y, Digit(1), key::Enter, 0x297E, key::Enter,
                                       look([&] { refused = window(); }), key::Enter} +
                             typed("fire") + KeyScript{key::Enter};
    ASSERT_TRUE(lookUp("chama", script).ok());
    EXPECT_EQ(refused[9], row("  This translation cannot be stored."));
    EXPECT_EQ(image().translations(positionOf("chama")), (std::vector<std::string>{"fire"}));
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(WindowsTest, ADamagedRecordIsReadUpToTheEndOfTheFileAndTheBuffer) {
    build(SmallWords);
    // The last record of the file: a translation of 40 codes, then one
    // without its 0 byte and no "*" after it.
    std::string records = pc.readFile("dict/poreng.rec");
    // The new record starts at the former end of the file, and pointAt() below leads sapo to it.
    // As nothing is written after it, its missing "*" lets a reader run to the end of the file.
    const uint32_t offset = uint32_t(records.size());
    uint8_t codes[CodeBufferBytes];
    encodeText(table, bytesOf("abc"), codes);
    // Built from a pointer, the string stops at the 0 that encodeText puts after the codes, so the
    // separator has to be added again. The third translation is appended the same way but without
    // it.
    records += std::string(reinterpret_cast<const char*>(codes)) + '\0';
    encodeText(table, bytesOf("z"), codes);
    // z is a single code here, so repeating the first code 40 times gives 40 characters, six more
    // than a translation may hold.
    records += std::string(40, char(codes[0])) + '\0';
    encodeText(table, bytesOf("cut"), codes);
    records += reinterpret_cast<const char*>(codes);
    pc.writeFile("dict/poreng.rec", records);
    pointAt(positionOf("sapo"), offset);
    std::vector<std::string> shot;
    ASSERT_TRUE(lookUp("sapo", {look([&] { shot = window(); }), key::Down, key::Enter}).ok());
    EXPECT_EQ(shot[3], row("1-abc"));
    EXPECT_EQ(shot[4], row("2-" + std::string(34, 'z'))) << "cut to 34 codes";
    EXPECT_EQ(shot[5], row("3-")) << "the end of the file ends the record";
    // The chosen text is cut like the listed one: 34 characters are returned, not the 40 in the
    // file.
    EXPECT_EQ(result, std::string(34, 'z'));
}

TEST_F(WindowsTest, ARecordFileAtTheEndOfItsOffsetsRefusesTheWord) {
    build(SmallWords);
    std::string records = pc.readFile("dict/poreng.rec");
    // Three bytes are left below the limit: one code, its 0 and the "*". horse needs more, so its
    // record would pass the last offset an index entry can hold.
    records.resize(MaxFileOffset + 1 - 3, '*');   // room for one translation of one code and the "*"
    pc.writeFile("dict/poreng.rec", records);
    const std::string index = pc.readFile("dict/poreng.ndx");
    std::vector<std::string> told;
    const KeyScript script = KeyScript{Y, Digit(1), key::Enter} + typed("horse") +
                             KeyScript{key::Enter, look([&] { told = window(); }), key::Escape};
    ASSERT_TRUE(lookUp("cavalo", script).ok());
    EXPECT_EQ(told[9], row("    The dictionary files are full."));
    // The record is refused before the index is touched. An entry written first would point at a
    // record that doesn't exist.
    EXPECT_EQ(pc.readFile("dict/poreng.ndx"), index);
    EXPECT_LE(pc.readFile("dict/poreng.rec").size(), size_t(MaxFileOffset + 1));
}

// ---- changing and deleting from the word list ------------------------------------

TEST_F(WindowsTest, F4ChangesTheHighlightedEntry) {
    build(SmallWords);
    // Makes sure position 3 is the capitalised entry, since giveTranslations() is given the bare
    // number. A search by word could stop at casa, its equal in sort order.
    ASSERT_EQ(image().word(3), "Casa");
    giveTranslations(3, {"House"});
    std::vector<std::string> asking, typing;
    uint8_t fieldAttribute = 0;
    // The field's colour is read while the field is open; by the end of the run the list has been
    // drawn over it. After the change a last Esc closes the list.
    const KeyScript script = KeyScript{key::Down, F4, look([&] { asking = window(); }), Y, look([&] {
                                           typing = window();
                                           fieldAttribute = screen().attribute(4, 3);
                                       })} +
                             typed("lar") + KeyScript{key::Enter, key::Escape};
    ASSERT_TRUE(browse("casa", script).ok());
    EXPECT_EQ(asking[9], row("         Are you sure? (y/n)"));
    EXPECT_EQ(typing[9], row("       Please type in the change."));
    EXPECT_EQ(fieldAttribute, harness.data().geometry.textAttr) << "the field's row in the text colour";
    // The changed word moves to its new place: Casa leaves position 3 and lar goes in between gato
    // and livro. Its record offset goes with it, so lar has the translation House.
    std::vector<std::string> expected = {"abacate", "bola", "casa", "casas", "dado", "fogo", "gato", "lar",
                                         "livro", "mesa", "porta", "rato", "sapo", "zebra"};
    EXPECT_EQ(words(), expected) << "the second of the equal keys changed, not the first";
    EXPECT_EQ(image().translations(positionOf("lar")), (std::vector<std::string>{"House"}));
    EXPECT_EQ(problems(), std::vector<std::string>{});

    // Three ways to leave the word as it is: Enter on an empty field, Esc after typing, and n at
    // the question. The second Esc in each script that has one is for the list, which stays open
    // after the dialogue.
    ASSERT_TRUE(browse("lar", {F4, Y, key::Enter, key::Escape}).ok());
    EXPECT_EQ(words(), expected) << "an empty change keeps the word";
    ASSERT_TRUE(browse("lar", KeyScript{F4, Y} + typed("gatx") + KeyScript{key::Escape, key::Escape}).ok());
    EXPECT_EQ(words(), expected) << "Esc, the hint line's ESC-Exit, keeps the word";
    ASSERT_TRUE(browse("lar", {F4, N, key::Escape}).ok());
    EXPECT_EQ(words(), expected);
}

// The list stays open after the deletion and keeps rato in row 1. sapo is gone from row 2, zebra
// moves up into it, and row 3 is left with its number.
TEST_F(WindowsTest, F5DeletesTheHighlightedEntryAndTheListFollows) {
    build(SmallWords);
    std::vector<std::string> asking, sorting, after;
    ASSERT_TRUE(browse("rato", {key::Down, F5, look([&] { asking = window(); }), Y, look([&] { after = window(); }),
                                key::Escape})
                    .ok());
    EXPECT_EQ(asking[9], row("         Delete this word? (y/n)"));
    EXPECT_EQ(after[3], row("1-rato"));
    EXPECT_EQ(after[4], row("2-zebra"));
    EXPECT_EQ(after[5], row("3-"));
    std::vector<std::string> expected = SmallWords;
    expected.erase(std::find(expected.begin(), expected.end(), "sapo"));
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(problems(), std::vector<std::string>{});

    // On rows that list nothing F4 and F5 do nothing: the end marker stays.
    ASSERT_TRUE(browse("zebra", {key::Down, key::Down, F5, Y, F4, Y, key::Escape}).ok());
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

TEST_F(WindowsTest, F3AddsTheMissingWordOnceAndTheListShowsIt) {
    build(SmallWords);
    std::vector<std::string> after;
    // After the word is added it is found and listed first, so F3 no longer applies. The two
    // further F3 and the y must not add it again: the expected list holds cavalo once.
    ASSERT_TRUE(browse("cavalo", {F3, Y, Digit(1), key::Enter, 0x1F73 /* s */, key::Enter,
                                  look([&] { after = window(); }), F3, F3, Y, key::Escape})
                    .ok());
    EXPECT_EQ(after[3], row("1-cavalo"));
    EXPECT_EQ(after[11], row("F2-Grammar                   F4-Change")) << "found now: no F3-Add";
    std::vector<std::string> expected = SmallWords;
    expected.insert(expected.begin() + 5, "cavalo");
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(problems(), std::vector<std::string>{});
}

// A word the user types that the table does not code as typed: a
// character without a slot is stored as the fallback's "?", and the entry
// goes where "?" sorts, not where the typed byte would; control keys type
// nothing into the field.
TEST_F(WindowsTest, AWordIsPlacedAsItIsStored) {
    constexpr uint16_t Tab = 0x0F09, Exclamation = 0x0221;   // no slot for "!" or B0h in this table
    struct Case {
        const char* what;
        std::string word;   // looked up (the word list's F3 or the missing word's dialogue)
        KeyScript keys;
        std::string erased, stored;
    };
    const std::vector<Case> cases = {
        {"a missing word added with an empty count", "\xB0", {Y, key::Enter}, "", "?"},
        {"added from the word list", "\xB0zz", {F3, Y, key::Enter, key::Escape}, "", "?zz"},
        {"changed into a character without a slot", "casas", {F4, Y, Exclamation, key::Enter, key::Escape}, "casas", "?"},
        {"changed with Tab typed", "zebra", {F4, Y, Tab, keyOf('x'), key::Enter, key::Escape}, "zebra", "x"},
    };
    // "-" sorts between "!" and "?".
    std::vector<std::string> words = SmallWords;
    // This word is what makes the order visible. A typed "!" placed by its own byte would come
    // before it, but stored as "?" it belongs after it; without the word both places would be the
    // front of the list.
    words.insert(words.begin(), "-ismo");
    for (const Case& c : cases) {
        build(words);
        // The length of the word picks the window: the single character goes to the chooser's
        // dialogue for missing words, the longer ones to the word list, whose F3 and F4 the
        // scripts use.
        const HarnessRun run = c.word.size() == 1 ? lookUp(c.word, c.keys) : browse(c.word, c.keys);
        ASSERT_TRUE(run.ok()) << c.what << ": " << run.problem;
        std::vector<std::string> expected = words;
        // The old word goes out before the new place is sought, as a change takes the entry away
        // from its old position.
        if (!c.erased.empty()) expected.erase(std::find(expected.begin(), expected.end(), c.erased));
        // Uses the dictionary's own comparison and not that of std::string, so the expected place
        // follows the order the index is kept in, where capitals count as equal.
        expected.insert(std::lower_bound(expected.begin(), expected.end(), c.stored,
                                         [](const std::string& a, const std::string& b) {
                                             return compareWords(bytesOf(a), bytesOf(b)) < 0;
                                         }),
                        c.stored);
        // The local words hides the method of that name, hence this->.
        EXPECT_EQ(this->words(), expected) << c.what;
        EXPECT_EQ(problems(), std::vector<std::string>{}) << c.what;
    }
}

// Wherever the failure falls, the user is told and the index is byte for byte as before. With the
// fifth write failing, earlier writes have already gone through, so leaving the rest undone is not
// enough.
TEST_F(WindowsTest, AFullDiskAndAFailingWriteAreToldInTheWindowAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(pc::WriteFaults&)> arm;
    };
    const Case cases[] = {
        {"six bytes free", [](pc::WriteFaults& f) { f.limitFreeSpace(2, 6); }},
        {"the record's first write failing", [](pc::WriteFaults& f) { f.failWrite(1, pc::DosError::AccessDenied); }},
        {"a move of the index failing", [](pc::WriteFaults& f) { f.failWrite(5, pc::DosError::AccessDenied); }},
    };
    for (const Case& c : cases) {
        build(SmallWords);
        const std::string index = pc.readFile("dict/poreng.ndx");
        std::vector<std::string> told;
        pc::WriteFaults& faults = pc.machine().dos.files().writeFaults();
        // Cleared before arming so that nothing carries over from the case before, and again after
        // the run so that the next build() starts without a fault pending.
        faults.clear();
        c.arm(faults);
        const KeyScript script = KeyScript{Y, Digit(1), key::Enter} + typed("horse") +
                                 KeyScript{key::Enter, look([&] { told = window(); }), key::Escape};
        const HarnessRun run = lookUp("cavalo", script);
        faults.clear();
        ASSERT_TRUE(run.ok()) << c.name << ": " << run.problem;
        EXPECT_EQ(told[9], row(" Disk error! Dictionary not changed.")) << c.name;
        EXPECT_EQ(pc.readFile("dict/poreng.ndx"), index) << c.name;
        EXPECT_EQ(problems(), std::vector<std::string>{}) << c.name;
    }
}

// Adding a word and deleting a translation through the windows, the power
// cut after each of their writes in turn: every entry of the index is still
// there, every word keeps its translations, and what the cut leaves over is
// named by dictcheck.
TEST_F(WindowsTest, APowerCutInTheDialoguesLosesNothing) {
    // prepare and run take the fixture as an argument because each run has a fixture and a machine
    // of its own: after a power cut the old machine can't go on.
    struct Dialogue {
        const char* name;
        std::function<void(WindowsTest&)> prepare;
        std::function<HarnessRun(WindowsTest&)> run;
    };
    const std::vector<Dialogue> dialogues = {
        {"adding a new word", [](WindowsTest&) {},
         [](WindowsTest& t) {
             return t.lookUp("cavalo", KeyScript{Y, Digit(2), key::Enter} + typed("horse") +
                                           KeyScript{key::Enter} + typed("steed") + KeyScript{key::Enter});
         }},
        {"deleting a translation", [](WindowsTest& t) { t.giveTranslations(t.positionOf("gato"), {"cat", "puss"}); },
         [](WindowsTest& t) { return t.lookUp("gato", {F4, Y, key::Escape}); }},
    };
    for (const Dialogue& dialogue : dialogues) {
        // One whole run of the dialogue on fresh files. cutAfter is the number of writes that
        // still succeed before the power goes; 0 means no cut.
        auto fresh = [&](uint32_t cutAfter, HarnessRun& run) {
            // A machine of its own for each run (on this test's drive C:
            // folder, which the fixture's own machine leaves unused here).
            struct Fresh : WindowsTest {
                // A test fixture is abstract until it has a TestBody, so an empty one allows it to
                // be created by hand. The test framework does not drive this object, which is why
                // SetUp is called below.
                void TestBody() override {}
            } t;
            t.SetUp();
            t.build(SmallWords);
            dialogue.prepare(t);
            // Taken after the preparation and before the fault is armed: the comparison starts
            // from what the dialogue finds, and the cut is aimed at the dialogue's writes and not
            // at those that set the files up.
            const tools::DictionaryImage before = t.image();
            pc::WriteFaults& faults = t.pc.machine().dos.files().writeFaults();
            if (cutAfter) faults.cutPowerAfter(cutAfter);
            else faults.clear();
            run = dialogue.run(t);
            struct Outcome {
                uint32_t writes;
                tools::DictionaryImage before, after;
                std::vector<std::string> problems;
            };
            return Outcome{faults.writesSeen(), before, t.image(), t.problems()};
        };
        HarnessRun whole;
        // The uncut run gives the number of writes, and so the number of places to cut, and the
        // index a finished dialogue leaves. With fewer than two writes there would be no state
        // between the first and the last to look at.
        const auto complete = fresh(0, whole);
        ASSERT_TRUE(whole.ok()) << dialogue.name << ": " << whole.problem;
        ASSERT_GE(complete.writes, 2u) << dialogue.name;
        // The last round cuts after the final write, when everything is stored but the program
        // still doesn't return.
        for (uint32_t n = 1; n <= complete.writes; ++n) {
            HarnessRun cut;
            const auto o = fresh(n, cut);
            const std::string step = std::string(dialogue.name) + ", power cut after write " + std::to_string(n);
            EXPECT_FALSE(cut.returned) << step;
            // Each entry as its word and its translations.
            auto entries = [](const tools::DictionaryImage& i) {
                // A multiset, as a cut while entries are being moved may leave one of them in the
                // index twice. The comparison ignores position and counts, and asks just whether
                // each old entry is still there, for example "gato = cat puss".
                std::multiset<std::string> out;
                for (uint32_t p = 0; p + 1 < i.entryCount(); ++p) {
                    std::string e = i.word(p) + " =";
                    for (const std::string& t : i.translations(p)) e += " " + t;
                    out.insert(e);
                }
                return out;
            };
            const auto now = entries(o.after);
            for (const std::string& e : entries(o.before)) {
                // The one entry that may go is the one being changed, and not before the last
                // write: until then gato must still have both translations, because its entry is
                // pointed at the new record at the very end.
                const bool theDeletion = std::string(dialogue.name) == "deleting a translation" &&
                                         e.starts_with("gato =") && n == complete.writes;
                EXPECT_TRUE(now.count(e) || theDeletion) << step << ": " << e << " lost";
            }
            // An index that equals neither the old nor the finished one was caught halfway, and
            // dictcheck must say so. If it equals one of them the dictionary counts as sound, even
            // if a new record no entry points at was left at the end of the record file.
            if (o.after.index != o.before.index && o.after.index != complete.after.index) {
                EXPECT_NE(o.problems, std::vector<std::string>{}) << step << ": dictcheck names nothing";
            } else {
                EXPECT_EQ(o.problems, std::vector<std::string>{}) << step;
            }
        }
    }
}

}  // namespace
}  // namespace lexavo::dictionary
