// The help layout tool: lines and pages exactly as the viewer reads them,
// link fields where the source put them, and refusals of what the viewer
// cannot show.
#include <gtest/gtest.h>

#include "tools/help_layout.h"

namespace lexavo::tools {
namespace {

// Pages count from 1, as in the link targets. A page well past the end makes substr throw.
std::string pageOf(const HelpLayout& layout, int page) {
    return layout.bytes.substr(size_t(page - 1) * HelpPageBytes, HelpPageBytes);
}

// Lines count from 1 too. The result leaves out the line end, which HelpLineBytes includes.
std::string lineOf(const HelpLayout& layout, int page, int line) {
    return pageOf(layout, page).substr(size_t(line - 1) * HelpLineBytes, HelpLineCharacters);
}

TEST(HelpLayout, FillsLinesAndPagesAndPlacesTheLinkCharacters) {
    const CodePage codePage(860);
    std::string source = "@page first\n|title\n{SECOND second} and the {END close} of it\n@page second\n";
    // These words come to 590 characters, more than the 12 lines of 38 on a page, so the second
    // source page runs on and the layout has three pages.
    for (int i = 0; i < 50; ++i) source += "word" + std::to_string(i) + " ação ";
    source += "\n|{BACK first} back\n";
    const HelpLayout layout = layOutHelp(source, codePage);
    ASSERT_TRUE(layout.problems.empty()) << layout.problems.front();
    // The helpers cut the text by fixed sizes, so whole pages are required before anything is
    // compared.
    ASSERT_EQ(layout.bytes.size() % HelpPageBytes, 0u);
    EXPECT_EQ(layout.pages, 3);
    for (size_t at = 0; at < layout.bytes.size(); at += HelpLineBytes)
        EXPECT_EQ(layout.bytes.substr(at + HelpLineCharacters, 2), "\r\n") << "line at byte " << at;
    // 5 letters and 34 spaces make the 39 characters of a line.
    EXPECT_EQ(lineOf(layout, 1, 1), "title" + std::string(34, ' '));
    // The target character takes the place of the space after the label: 2 for the page called
    // second, 0 for close, which is no page of the source.
    EXPECT_EQ(lineOf(layout, 1, 2).substr(0, 25), "SECOND2and the END0of it ");
    // Each accented letter is one byte in code page 860, so the 17 characters are also 17 bytes.
    EXPECT_EQ(lineOf(layout, 2, 1).substr(0, 17), "word0 a\x87\x84o word1 ");

    const std::vector<HelpFieldFound> fields = helpFieldsOfPage(pageOf(layout, 1));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].line, 2);
    EXPECT_EQ(fields[0].firstColumn, 1);
    // The field covers the six letters of SECOND; the target character in column 7 is outside it.
    EXPECT_EQ(fields[0].lastColumn, 6);
    EXPECT_EQ(fields[0].target, 2);
    EXPECT_EQ(fields[1].target, 0);
    // The text runs on to page 3, where the link back stands.
    const std::vector<HelpFieldFound> last = helpFieldsOfPage(pageOf(layout, 3));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].target, 1);
    // The viewer shows 38 of the 39 characters, so text in the last column would be lost.
    for (int line = 1; line <= 12; ++line)
        for (char c : lineOf(layout, 3, line).substr(HelpShownCharacters)) EXPECT_EQ(c, ' ') << "column 39, line " << line;
}

// Problems are collected in a list, so a case passes if one of them contains the expected words,
// whatever else is reported.
TEST(HelpLayout, RefusesWhatTheViewerCannotShow) {
    // One page over the limit of 67, each short enough not to run on to another.
    auto manyPages = [] {
        std::string source;
        for (int i = 1; i <= 68; ++i) source += "@page p" + std::to_string(i) + "\ntext\n";
        return source;
    };
    // One field on each of 11 kept lines, which still fit on one page, so that the number of
    // fields is what gets refused.
    auto manyFields = [] {
        std::string source = "@page one\n";
        for (int i = 0; i < 11; ++i) source += "|{GO one} field\n";
        return source;
    };
    // Page 20 exists and is far below the limit of 67; what fails is naming it with the single
    // character of a link.
    auto farTarget = [] {
        std::string source = "@page one\n{FAR p20}\n";
        for (int i = 2; i <= 20; ++i) source += "@page p" + std::to_string(i) + "\ntext\n";
        return source;
    };
    struct Case {
        const char* name;
        std::string source;
        const char* refusal;
    } cases[] = {
        {"capitals outside a link", "@page one\nsee the FAQ page\n", "capitals FA"},
        {"capitals next to a link", "@page one\nX{GO one}\n", "not a link"},
        {"eleven fields on a page", manyFields(), "11 fields, at most 10"},
        {"68 pages", manyPages(), "68 pages, the viewer reaches 67"},
        {"a page no character can name", farTarget(), "page 20 (p20) cannot be named"},
        {"a link to no page", "@page one\n{GO nowhere}\n", "does not exist: nowhere"},
        {"a label that is not capitals", "@page one\n{Go one}\n", "is not {CAPITALS page}"},
        {"a kept line too wide", "@page one\n|" + std::string(39, 'x') + "\n", "39 characters, at most 38"},
        {"a character the code page lacks", "@page one\nthe euro sign €\n", "code page 860 has no €"},
        {"a page name used twice", "@page one\ntext\n@page one\n", "used twice"},
    };
    const CodePage codePage(860);
    for (const Case& c : cases) {
        const HelpLayout layout = layOutHelp(c.source, codePage);
        std::string seen;
        bool refused = false;
        for (const std::string& problem : layout.problems) {
            // The loop goes on after a match, so a failure message lists all the problems found.
            seen += "\n  " + problem;
            refused = refused || problem.find(c.refusal) != std::string::npos;
        }
        EXPECT_TRUE(refused) << c.name << ": expected \"" << c.refusal << "\"; got:" << (seen.empty() ? " nothing" : seen);
    }
}

}  // namespace
}  // namespace lexavo::tools
