// The help and grammar texts shipped with the five language pairs, paged
// through in the viewer of the virtual PC: every page shows text, the last
// one is found, and every link field leads to a page of the file that shows
// text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "popups/help_viewer.h"
#include "popups/window.h"
#include "tests/support/kelva_harness.h"
#include "tests/support/screen_text.h"
#include "textmode/keyboard.h"

namespace lexavo::popups {
namespace {

namespace fs = std::filesystem;
using lexavo::testing::HarnessRun;
using lexavo::testing::KelvaHarness;
using lexavo::testing::KeyScript;
using lexavo::testing::look;
using resident::KelvaData;
using namespace textmode::keys;

struct Language {
    const char* directory;
    const char* stem;
};
constexpr Language Languages[] = {
    {"kelva", "poreng"}, {"danish", "daneng"}, {"spanish", "engspa"}, {"german", "gereng"}, {"russian", "ruseng"},
};

// A file that cannot be opened gives an empty string, which the test rejects by name. Binary mode
// keeps the size exact, and the page count is computed from it.
std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A copy of what the viewer showed at one moment; its own data are overwritten as soon as the next
// key turns the page.
struct Page {
    // The page is counted from 1, while lastPage is a flag and not a number: 1 on the final page,
    // 0 before it.
    uint16_t page = 0, lastPage = 0;
    bool hasText = false;
    std::vector<HelpField> fields;
};

struct ShippedHelpTest : ::testing::TestWithParam<const char*> {
    lexavo::testing::VirtualPc pc{lexavo::testing::currentTestName()};
    KelvaHarness harness{pc};
    std::string dosPath;

    ShippedHelpTest() {
        harness.addAction("view", [this](textmode::Cpu& cpu, KelvaData& data) {
            // The path is put into the Help slot for the grammar files too, so both kinds go
            // through the same viewer call. The copy includes the closing zero, and dosPath must
            // be set before the run.
            uint8_t* path = pathOf(data.paths, dictionary::DictionaryFile::Help);
            std::memcpy(path, dosPath.c_str(), dosPath.size() + 1);
            setPopupColours(cpu, data.geometry);
            viewHelpText(cpu, data.help, data.geometry, data.paths, HelpText::Help);
        });
    }
    Page shown() {
        Page p;
        const HelpViewer& v = harness.data().help;
        p.page = v.page;
        p.lastPage = v.lastPage;
        // A target of 0 marks a slot without a link. The position in this list later serves as the
        // number of Down presses needed to reach the field.
        for (const HelpField& field : v.fields)
            if (field.target != 0) p.fields.push_back(field);
        const lexavo::testing::ScreenText screen(pc.memory(), 0xB800);
        // Only the inside of the window at the upper left of the screen is searched, 12 rows by 38
        // columns; the frame around it would otherwise count as text on an empty page.
        for (int row = 1; row <= 12; ++row)
            for (int column = 1; column <= 38; ++column) p.hasText |= screen.character(row, column) != ' ';
        return p;
    }
};

TEST_P(ShippedHelpTest, EveryPageShowsTextAndEveryLinkLeadsToOne) {
    const std::string extension = GetParam();
    for (const Language& language : Languages) {
        const std::string name = std::string(language.stem) + extension;
        SCOPED_TRACE(name);
        const std::string bytes = readHostFile(fs::path(LEXAVO_LANGUAGES_DIR) / language.directory / name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes.size() % HelpPageBytes, 0u) << "whole pages";
        const uint16_t pages = uint16_t(bytes.size() / HelpPageBytes);
        pc.writeFile(std::string(language.directory) + "/" + name, bytes);
        dosPath = std::string("c:\\") + language.directory + "\\" + name;

        // Page by page with PgDn.
        std::vector<Page> seen;
        KeyScript script;
        // Each page is looked at before PgDn, so the first entry is page 1. The last PgDn falls on
        // the final page and has nowhere to go.
        for (uint16_t p = 0; p < pages; ++p) {
            script.push_back(look([&] { seen.push_back(shown()); }));
            script.push_back(PageDown);
        }
        script.push_back(Escape);
        HarnessRun run = harness.run("view", script);
        ASSERT_TRUE(run.ok()) << run.problem;
        ASSERT_EQ(seen.size(), pages);
        for (uint16_t p = 1; p <= pages; ++p) {
            const Page& page = seen[p - 1];
            EXPECT_EQ(page.page, p);
            EXPECT_TRUE(page.hasText) << "page " << p;
            EXPECT_EQ(page.lastPage, p == pages ? 1 : 0) << "page " << p;
        }

        // Each field followed with Enter, then PgUp back to page 1.
        struct Link {
            uint16_t from, slot, target;
        };
        std::vector<Link> links;
        for (uint16_t p = 1; p <= pages; ++p)
            for (uint16_t slot = 0; slot < seen[p - 1].fields.size(); ++slot)
                links.push_back({p, slot, seen[p - 1].fields[slot].target});
        EXPECT_FALSE(links.empty());
        std::vector<Page> arrived;
        script.clear();
        // Every link starts from page 1 with its first field selected. For the second field of
        // page 3 leading to page 5 the keys are PgDn twice, Down once, Enter, the look, then PgUp
        // four times to be on page 1 again for the next link.
        for (const Link& link : links) {
            // Checked before the keys are built, because the target decides how many PgUp presses
            // bring the viewer back; a wrong one would throw off the links after it.
            ASSERT_GE(link.target, 1);
            ASSERT_LE(link.target, pages) << "a link from page " << link.from << " to a page the file lacks";
            for (uint16_t i = 1; i < link.from; ++i) script.push_back(PageDown);
            for (uint16_t i = 0; i < link.slot; ++i) script.push_back(Down);
            script.push_back(Enter);
            script.push_back(look([&] { arrived.push_back(shown()); }));
            for (uint16_t i = 1; i < link.target; ++i) script.push_back(PageUp);
        }
        script.push_back(Escape);
        run = harness.run("view", script);
        ASSERT_TRUE(run.ok()) << run.problem;
        ASSERT_EQ(arrived.size(), links.size());
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(arrived[i].page, links[i].target) << "link " << links[i].slot + 1 << " of page " << links[i].from;
            EXPECT_TRUE(arrived[i].hasText);
        }

        // No run of capitals in the file names page 0 or no page at all:
        // the viewer keeps no slot for those, so they are looked for here.
        for (size_t start = 0; start < bytes.size(); start += HelpLineBytes) {
            const std::string line = bytes.substr(start, HelpLineBytes - 2);
            // Finds the end of a run of two or more capitals and reads the character after it as a
            // one-digit page number. In "AB3" that is at j = 2 and gives 3; "AB0" gives 0 and "AB
            // " gives -16, and both fail. The test j >= 2 has to come before line[j - 2] is read.
            for (size_t j = 1; j < line.size(); ++j)
                if (std::isupper(uint8_t(line[j - 1])) && !std::isupper(uint8_t(line[j])) && j >= 2 &&
                    std::isupper(uint8_t(line[j - 2]))) {
                    const int target = uint8_t(line[j]) - '0';
                    EXPECT_TRUE(target >= 1 && target <= pages) << "line \"" << line << "\"";
                }
        }
    }
}

// The dot is skipped because test names may hold only letters, digits and underscores: ".hlp"
// becomes "hlp".
INSTANTIATE_TEST_SUITE_P(HelpAndGrammar, ShippedHelpTest, ::testing::Values(".hlp", ".grm"),
                         [](const auto& test) { return std::string(test.param + 1); });

}  // namespace
}  // namespace lexavo::popups
