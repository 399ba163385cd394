// Building dictionaries: the table maker's guarantees, the way from a UTF-8
// source through the files and back, the search finding every word, forms
// sharing their base's record, and the report of what cannot be stored.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/tools_fixture.h"
#include "tools/dictd.h"
#include "tools/tools.h"

namespace lexavo::tools {
namespace {

using lexavo::testing::buildSmall;
using lexavo::testing::portugueseEntries;
using lexavo::testing::ScratchFolder;

// Builds small dictionaries and checks what comes back out of them. Most tests pass UTF-8 entries
// and forms to buildSmall, which makes a table from those same texts, builds the index and records
// with it and hands back an image that findWord searches. The command tests go through files in a
// scratch folder instead: the table has to be made first, because the build and dictcheck both
// read it. Code pages and the dictd reader are tested without building a dictionary. No state
// passes from one test to the next; the forms below are shared input, among them one whose base is
// no entry and one that differs from a headword by a capital.
std::vector<FormEntry> portugueseForms() {
    return {{"ações", {"ação"}, 1}, {"corações", {"coração"}, 2}, {"pães", {"pão"}, 3},
            {"falamos", {"falar"}, 4}, {"falámos", {"falar"}, 5}, {"casas", {"casa"}, 6},
            {"fala", {"falar"}, 7}, {"inexistentes", {"inexistente"}, 8}, {"Casa", {"casa"}, 9}};
}

// Looks at the slots as made, before they are written or loaded. The corpus includes the forms, so
// their letters also count when groups are chosen.
TEST(TableMaker, KeepsTheSlotsTheLoaderAndTheRecordsRelyOn) {
    const CodePage codePage(860);
    const auto entries = portugueseEntries();
    const MadeTable made = makeSubstitutionTable(testing::corpusOf(entries, portugueseForms(), codePage), 860);
    EXPECT_TRUE(made.problems.empty());
    EXPECT_EQ(made.slots[0], "");
    EXPECT_EQ(made.slots[dictionary::SpaceCode], " ");
    EXPECT_EQ(made.slots[dictionary::FallbackCode].size(), 1u);
    // An empty text is found at place 0 of any string, so with an empty slot 42 the loop below
    // would fail for all translations. The test stops here instead.
    ASSERT_FALSE(made.slots[42].empty());
    for (const auto& entry : entries)
        for (const auto& translation : entry.translations)
            EXPECT_EQ(codePage.fromUtf8(translation)->find(made.slots[42]), std::string::npos) << translation;
    // Every group stands before each slot holding one of its prefixes, so
    // the encoder (first match in slot order) really uses it.
    size_t groups = 0;
    for (size_t slot = 1; slot < made.slots.size(); ++slot) {
        const std::string& text = made.slots[slot];
        // Empty slots and single characters are passed over: only a text of two or more bytes can
        // have a shorter, non-empty text as its prefix.
        if (text.size() < 2) continue;
        ++groups;
        // With "a" in slot 5 and "as" in slot 9, the encoder would take slot 5 at the "a" and
        // never reach slot 9. Empty slots are excluded because an empty text is a prefix of
        // everything.
        for (size_t other = 1; other < slot; ++other)
            EXPECT_FALSE(!made.slots[other].empty() && made.slots[other].size() < text.size() &&
                         text.rfind(made.slots[other], 0) == 0)
                << "slot " << other << " \"" << codePage.toUtf8(made.slots[other]) << "\" hides slot " << slot << " \""
                << codePage.toUtf8(text) << "\"";
    }
    // Without a lower bound, a table that held no groups would pass the loop above untested.
    EXPECT_GT(groups, 20u);
    for (size_t slot = 1; slot < made.slots.size(); ++slot)
        for (char c : made.slots[slot]) EXPECT_TRUE(c != '\n' && c != '\r' && c != 26 && c != 0) << "slot " << slot;
}

// The table is loaded from its file bytes, not used as made, so the round trip also covers writing
// and loading the file.
TEST(TableMaker, EncodesEveryTextOfTheCorpusAndComesBackUnchanged) {
    const CodePage codePage(860);
    const auto entries = portugueseEntries();
    const auto corpus = testing::corpusOf(entries, portugueseForms(), codePage);
    const MadeTable made = makeSubstitutionTable(corpus, 860);
    dictionary::SubstitutionTable table{};
    dictionary::loadSubstitutionTable(table, substitutionFileBytes(made));
    // The sums run over the whole corpus, so a single text may need as many codes as it has bytes
    // as long as the total comes out smaller.
    size_t plain = 0, codes = 0;
    for (const auto* list : {&corpus.words, &corpus.translations})
        for (const std::string& text : *list) {
            // The fallback code must turn up exactly when the text itself has a question mark. No
            // text of this corpus has one, so a 254 here means a character that found no slot.
            const Bytes encoded = encodeWithTable(table, text);
            EXPECT_EQ(decodeWithTable(table, encoded), text) << codePage.toUtf8(text);
            EXPECT_EQ(std::count(encoded.begin(), encoded.end(), dictionary::FallbackCode) > 0,
                      text.find('?') != std::string::npos)
                << codePage.toUtf8(text) << " fell back to code 254";
            plain += text.size();
            codes += encoded.size();
        }
    EXPECT_LT(codes, plain) << "the groups should save codes";
}

TEST(Mkdict, AccentsSurviveSourceFilesDecodingAndUtf8) {
    const auto entries = portugueseEntries();
    const auto small = buildSmall(entries);
    EXPECT_TRUE(small.built.problems.empty()) << small.built.problems.front();
    const CodePage codePage(860);
    std::vector<std::string> dumped;
    // The last entry is the end marker, not a word, so the walk stops before it. Adding 1 on the
    // left, rather than subtracting on the right, also keeps an empty index from wrapping round.
    for (uint32_t position = 0; position + 1 < small.image.entryCount(); ++position) {
        std::string line = codePage.toUtf8(small.image.word(position));
        for (const std::string& translation : small.image.translations(position)) line += "\t" + codePage.toUtf8(translation);
        dumped.push_back(line);
    }
    // The source order differs from the index order, so lines are searched for rather than
    // compared by place. Joining the translations with tabs makes their order and number count
    // too.
    for (const auto& entry : entries) {
        std::string line = entry.headword;
        for (const std::string& translation : entry.translations) line += "\t" + translation;
        EXPECT_NE(std::find(dumped.begin(), dumped.end(), line), dumped.end()) << line;
    }
    // ã and õ are the bytes word capture and accent cycling treat as letters.
    EXPECT_EQ(*codePage.fromUtf8("ãõçÃÕ"), "\x84\x94\x87\x8E\x99");
}

TEST(Mkdict, TheSearchFindsEveryWordAndFormAndFormsShareTheirBaseRecord) {
    const auto entries = portugueseEntries();
    const auto forms = portugueseForms();
    const auto small = buildSmall(entries, forms);
    const CodePage codePage(860);
    for (const auto& entry : entries) {
        const SearchResult result = findWord(small.image, *codePage.fromUtf8(entry.headword));
        EXPECT_TRUE(result.found) << entry.headword;
    }
    for (const auto& form : forms) {
        const SearchResult result = findWord(small.image, *codePage.fromUtf8(form.form));
        ASSERT_TRUE(result.found) << form.form;
        const SearchResult base = findWord(small.image, *codePage.fromUtf8(form.bases.front()));
        // "inexistentes" takes this way: its base is no entry, so the form is stored but has
        // nothing to show. base.position must not be used when nothing was found.
        if (!base.found) {
            EXPECT_TRUE(small.image.translations(result.position).empty()) << form.form << " has no base in the source";
            continue;
        }
        // Comparing offsets shows that the record is shared. Comparing the translations would also
        // pass if the form had a copy of its own.
        EXPECT_EQ(dictionary::unpack24(small.image.entry(result.position).recordOffset),
                  dictionary::unpack24(small.image.entry(base.position).recordOffset))
            << form.form << " and " << form.bases.front();
    }
    // "Casa" equals the headword "casa" in the index order: the form adds
    // nothing the search could find, so it is not stored twice.
    EXPECT_EQ(small.built.figures.forms, forms.size() - 1);
    // "casas" is stored and is the beginning of "casass", so a search that settled for a matching
    // beginning would fail here.
    EXPECT_FALSE(findWord(small.image, "casass").found);
}

// A form of several words shows each word's translations in turn, each
// once; a headword that is a form of another word keeps its own first.
TEST(Mkdict, FormsOfSeveralWordsShowTheTranslationsOfEach) {
    // "home" stands under both casa and casar, so the merged list shows whether a repeated
    // translation is dropped: house, home, then marry without a second home.
    const std::vector<SourceEntry> entries = {{"casa", {"house", "home"}, 1},
                                              {"casar", {"marry", "home"}, 2},
                                              {"ir", {"go"}, 3},
                                              {"ser", {"be"}, 4},
                                              {"fora", {"outside"}, 5}};
    struct Case {
        FormEntry form;
        std::vector<std::string> translations;
    };
    const std::vector<Case> cases = {
        // A name without translations first: the equal casas is the one kept.
        {{"Casas", {"Casas"}, 8}, {"house", "home", "marry"}},
        {{"casas", {"casa", "casar"}, 1}, {"house", "home", "marry"}},
        {{"fomos", {"ir", "ser"}, 2}, {"go", "be"}},
        {{"foram", {"ir", "ser"}, 3}, {"go", "be"}},            // the same record again
        {{"casa", {"casa", "casar"}, 4}, {"house", "home", "marry"}},
        {{"fora", {"ir", "ser"}, 5}, {"outside", "go", "be"}},  // its own translations first
        {{"sejas", {"nada", "ser"}, 6}, {"be"}},                // a base without a line
        {{"nadas", {"nada"}, 7}, {}},
    };
    // All forms go into one build, because the sharing of merged records and the figures at the
    // end depend on them being together.
    std::vector<FormEntry> forms;
    for (const Case& c : cases) forms.push_back(c.form);
    const auto small = buildSmall(entries, forms);
    const CodePage codePage(860);
    for (const Case& c : cases) {
        const SearchResult result = findWord(small.image, *codePage.fromUtf8(c.form.form));
        ASSERT_TRUE(result.found) << c.form.form;
        EXPECT_EQ(small.image.translations(result.position), c.translations) << c.form.form;
    }
    // casar keeps its own record; the forms share the merged ones.
    EXPECT_EQ(small.image.translations(findWord(small.image, "casar").position),
              (std::vector<std::string>{"marry", "home"}));
    // The three lists are house-home-marry for casas and casa, go-be for fomos and foram, and
    // outside-go-be for fora. "sejas" has a single base with translations and "nadas" has none, so
    // neither adds a merged record.
    EXPECT_EQ(small.built.figures.mergedRecords, 3u);
    // These are casa and fora, which are headwords with translations and also forms of other
    // words.
    EXPECT_EQ(small.built.figures.extendedHeadwords, 2u);
}

TEST(Mkdict, ReportsWhatItCannotStoreInsteadOfCuttingIt) {
    std::vector<std::string> many;
    // 52 is two more than the chooser lists, so the count in the message differs from the limit
    // beside it.
    for (int i = 0; i < 52; ++i) many.push_back("meaning " + std::to_string(i));
    struct Case {
        const char* what;
        SourceEntry entry;
        const char* reported;
    };
    // The lengths in the messages are those of the whole text: the headword has 38 characters and
    // the translation 43. In the fourth case the single translation cannot be written in the page,
    // which leaves the word with none.
    const Case cases[] = {
        {"word too long", {"uma palavra longa demais para o indice", {"a word"}, 1}, "too long: 38 characters"},
        {"translation too long", {"casa", {"a translation that is longer than the field", "house"}, 2}, "too long: 43"},
        {"character the page lacks", {"naïve", {"ingénuo"}, 3}, "lacks: ï"},
        {"empty translation list", {"vazio", {"ŝ"}, 4}, "keeps no translation"},
        {"too many translations", {"muito", many, 5}, "has 52 translations; the chooser lists 50"},
    };
    for (const Case& c : cases) {
        // The second entry is sound and shows whether one bad entry spoils the rest. Texts the
        // page lacks are left out of the corpus for the table, so it is the build that reports
        // them.
        const auto small = buildSmall({c.entry, {"pão", {"bread"}, 9}});
        const auto& problems = small.built.problems;
        // One entry may bring several problems, so any match will do. buildSmall names the source
        // "source", and a problem starts with that name and the line. The lines here have one
        // digit, so "source:1" cannot be mistaken for the start of "source:12".
        const bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.find(c.reported) != std::string::npos &&
                   problem.find("source:" + std::to_string(c.entry.line)) == 0;
        });
        EXPECT_TRUE(named) << c.what << ": expected \"" << c.reported << "\" among "
                           << (problems.empty() ? std::string("no problems") : problems.front());
        // The byte 0x84 is ã in code page 860, so this looks up pão.
        EXPECT_TRUE(findWord(small.image, "p\x84o").found) << c.what;
    }
}

TEST(Mkdict, CommandWritesFilesThatDictdumpGivesBackAsUtf8) {
    ScratchFolder folder;
    const auto source = folder.write("poreng.txt", "# test\nação\taction\tlawsuit\ncoração\theart\nõ\tthe letter o with tilde\n");
    const auto forms = folder.write("poreng.frm", "ações\tação\n");
    // The stem also chooses the code page: poreng gives 860, as the first line of the dump shows.
    const std::string table = (folder / "poreng.sbs").string();
    const std::string stem = (folder / "poreng").string();
    // The forms are given to the table maker as well as to the build, so the table is made from
    // the same words it will later encode.
    const std::vector<std::string> makeTable = {"--make-table", "--forms", forms.string(), source.string(), table};
    ASSERT_EQ(runMkdict(makeTable), 0);
    const std::vector<std::string> build = {"--quiet", "--forms", forms.string(), source.string(), table, stem};
    ASSERT_EQ(runMkdict(build), 0);
    const std::vector<std::string> check = {table, stem};
    EXPECT_EQ(runDictcheck(check), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(runDictdump(check), 0);
    // "ações" comes out with the translations of ação, although the source has no line for it. The
    // comment line of the source is not carried over.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "# code page 860 (the language of poreng.sbs)\n"
              "ação\taction\tlawsuit\nações\taction\tlawsuit\ncoração\theart\nõ\tthe letter o with tilde\n");
}

// Leaving out what cannot be stored still builds a whole dictionary: status
// 0, the files written, the left-out word listed.
TEST(Mkdict, LeavingWordsOutIsReportedWithStatusZero) {
    ScratchFolder folder;
    const auto source = folder.write("poreng.txt", "casa\thouse\nnaïve\tingénuo\n");
    const std::string table = (folder / "poreng.sbs").string();
    const std::string stem = (folder / "poreng").string();
    const auto problems = folder / "problems.txt";
    // Making the table must also succeed when a word of the source cannot be written in the page.
    ASSERT_EQ(runMkdict(std::vector<std::string>{"--make-table", source.string(), table}), 0);
    ASSERT_EQ(runMkdict(std::vector<std::string>{"--quiet", "--problems", problems.string(), source.string(), table, stem}), 0);
    EXPECT_TRUE(std::filesystem::exists(stem + ".ndx"));
    // If the list was never written, this reads as an empty string and the search below fails,
    // showing an empty text.
    std::ifstream list(problems);
    const std::string listed{std::istreambuf_iterator<char>(list), {}};
    EXPECT_NE(listed.find("lacks: ï"), std::string::npos) << listed;
    EXPECT_EQ(runDictcheck(std::vector<std::string>{table, stem}), 0);
}

// Two source lines of one word that both keep no translation would be the
// same entry twice, which dictcheck reports as damage: mkdict keeps one.
TEST(Mkdict, AWordTwiceWithoutTranslationsIsOneEntry) {
    ScratchFolder folder;
    // 0xC3 opens a two-byte UTF-8 character, but a line end follows it, so the translation is not
    // valid text and both mesa lines are left with none.
    const auto source = folder.write("poreng.txt", "mesa\t\xC3\nmesa\t\xC3\ncasa\thouse\n");
    const std::string table = (folder / "poreng.sbs").string();
    const std::string stem = (folder / "poreng").string();
    ASSERT_EQ(runMkdict(std::vector<std::string>{"--make-table", source.string(), table}), 0);
    ASSERT_EQ(runMkdict(std::vector<std::string>{"--quiet", "--problems", (folder / "p.txt").string(), source.string(), table, stem}), 0);
    // An index entry takes 11 bytes, so three make 33. With mesa stored twice the file would have
    // 44.
    EXPECT_EQ(std::filesystem::file_size(stem + ".ndx"), 3u * 11) << "casa, mesa and the end marker";
    EXPECT_EQ(runDictcheck(std::vector<std::string>{table, stem}), 0);
}

TEST(CodePages, EachLanguageStoresItsLettersAndNamesWhatItLacks) {
    // The byte strings are cut in two where a letter such as e or b follows a hex escape. The
    // compiler reads on as long as it sees hex digits, so "\x94e" would be one number and not õ
    // followed by e.
    struct Case {
        const char* stem;
        const char* text;
        const char* bytes;  // empty when the page cannot hold the text
        const char* lacking;
    } cases[] = {
        {"poreng", "ação põe", "a\x87\x84o p\x94" "e", ""},
        {"daneng", "æblegrød på", "\x91" "blegr\x9B" "d p\x86", ""},
        {"engspa", "¿año?", "\xA8" "a\xA4" "o?", ""},
        {"gereng", "Straße über", "Stra\xE1" "e \x81" "ber", ""},
        {"ruseng", "дом Ёж", "\xA4\xAE\xAC" " \xF0\xA6", ""},
        {"engspa", "São Tomé", "", "ã"},
        {"ruseng", "naïve", "", "ï"},
    };
    for (const Case& c : cases) {
        const CodePage codePage(codePageOfStem(c.stem));
        const std::optional<std::string> bytes = codePage.fromUtf8(c.text);
        if (std::string(c.bytes).empty()) {
            EXPECT_FALSE(bytes.has_value()) << c.stem << ": " << c.text;
            // The character reported is the first one the page lacks, in UTF-8: for "São Tomé" it
            // is ã.
            EXPECT_EQ(codePage.firstUnstorable(c.text), c.lacking) << c.stem << ": " << c.text;
            continue;
        }
        ASSERT_TRUE(bytes.has_value()) << c.stem << ": " << c.text << " lacks " << codePage.firstUnstorable(c.text);
        EXPECT_EQ(*bytes, c.bytes) << c.stem << ": " << c.text;
        // The way back alone would pass with any mapping that undoes itself; the comparison with
        // fixed bytes above ties it to the real page.
        EXPECT_EQ(codePage.toUtf8(*bytes), c.text) << c.stem;
    }
}

TEST(DictdConverter, ReadsArticlesIntoHeadwordsAndTranslations) {
    ScratchFolder folder;
    // The index below counts bytes, so a change to this text needs new offsets and lengths. The
    // hyphen and the ellipsis of the last article take three bytes each: 13 + 9 + 3 + 7 + 3 + 1 =
    // 36.
    const std::string data =
        "casa /k'aza/\n1. house\n2. home, dwelling\n"
        "ir /ir/ <verb>\n[fig.] go; leave\n see: {andar}\n   Synonyms: {partir}\n"
        "guarda-chuva\numbrella \xE2\x80\x90 brolly\xE2\x80\xA6\n";
    folder.write("x.dict", data);
    // Offsets and lengths are base-64 numbers: casa at 0 (A) for 40 bytes
    // (o), ir at 40 for 68 (BE), guarda-chuva at 108 (Bs) for 36 (k).
    folder.write("x.index", "00databaseinfo\tA\tB\ncasa\tA\to\nir\to\tBE\nguarda-chuva\tBs\tk\n");
    // The index has four lines, but 00databaseinfo describes the database and is not returned as
    // an article.
    auto articles = readDictd(folder / "x.index", folder / "x.dict");
    ASSERT_EQ(articles.size(), 3u);
    std::vector<SourceEntry> entries;
    // Parsing drops the pronunciation, the marks in angle and square brackets, the sense numbers
    // and the lines with references and synonyms. Commas and semicolons separate translations, and
    // the special hyphen and ellipsis become plain characters.
    for (const auto& article : articles) entries.push_back(parseArticle(article));
    EXPECT_EQ(entries[0].headword, "casa");
    EXPECT_EQ(entries[0].translations, (std::vector<std::string>{"house", "home", "dwelling"}));
    EXPECT_EQ(entries[1].headword, "ir");
    EXPECT_EQ(entries[1].translations, (std::vector<std::string>{"go", "leave"}));
    EXPECT_EQ(entries[2].headword, "guarda-chuva");
    EXPECT_EQ(entries[2].translations, (std::vector<std::string>{"umbrella - brolly..."}));
    // Each translation becomes a headword with its old headword as translation: 3 + 2 + 1 = 6, as
    // none occurs twice. "dwelling" stands first although "house" was read before it, so the
    // result does not keep the reading order.
    const auto inverted = invertEntries(entries);
    ASSERT_EQ(inverted.size(), 6u);
    EXPECT_EQ(inverted.front().headword, "dwelling");
    EXPECT_EQ(inverted.front().translations, (std::vector<std::string>{"casa"}));
}

}  // namespace
}  // namespace lexavo::tools
