// The script language: what each command line becomes, and the lines that
// are refused with their line numbers.
#include <gtest/gtest.h>

#include "host/screen_charset.h"
#include "host/script.h"

namespace host {
namespace {

TEST(Script, CommandsKeepTheirTextAndNumbers) {
    const ParsedScript script = parseScript(
        "# a comment\n"
        "type  two blanks first\n"
        "key Ctrl+LShift\r\n"
        "down RShift\n"
        "ticks 18\n"
        "\n"
        "expect-row 3           indented\n"
        "cursor 2 10\n"
        "attr 24 0 70\n"
        "expect-file C:\\A.TXT ab\\r\\n\n");
    ASSERT_TRUE(script.errors.empty()) << script.errors.front();
    ASSERT_EQ(script.commands.size(), 8u);
    // One blank ends the command word and further blanks belong to the text, as they do after the
    // row number of expect-row.
    EXPECT_EQ(script.commands[0].text, " two blanks first");
    EXPECT_EQ(script.commands[1].keys.size(), 2u);
    EXPECT_EQ(script.commands[2].keys.front(), keys::RightShift);
    EXPECT_EQ(script.commands[3].first, 18);
    EXPECT_EQ(script.commands[4].first, 3);
    EXPECT_EQ(script.commands[4].text, "          indented");
    EXPECT_EQ(script.commands[4].line, 7);
    EXPECT_EQ(script.commands[5].second, 10);
    // attr's last number is read as hexadecimal, while its row and column are decimal.
    EXPECT_EQ(script.commands[6].third, 0x70);
    EXPECT_EQ(script.commands[7].text, "C:\\A.TXT");
}

TEST(Script, BadLinesAreReportedByNumber) {
    // An error does not stop the parser: the good first line gives none, and the next five give
    // one each, in order.
    const ParsedScript script = parseScript("type ok\npress F1\nkey Ctrl+Nothing\nticks many\nexpect-row 25 x\nattr 1 2 zz\n");
    const std::vector<std::string> expected = {
        "line 2: unknown command 'press'", "line 3: unknown key 'Ctrl+Nothing'", "line 4: ticks needs a number",
        "line 5: expect-row needs a row from 0 to 24", "line 6: attr's expected value is a hexadecimal byte"};
    EXPECT_EQ(script.errors, expected);
}

// What keeps a script from running for hours or driving the terminal that
// shows its messages.
TEST(Script, BoundsOfTheLanguage) {
    struct Case {
        std::string source;
        std::vector<std::string> errors;
    };
    // In "Shift++" the first plus separates and the second is the key. Control bytes from the
    // script appear in messages as escapes, and the byte order mark is skipped at the start of the
    // text only.
    const Case cases[] = {
        {"ticks 1573042\n", {}},
        {"ticks 1573043\n", {"line 1: ticks takes at most 1573042 (one virtual day)"}},
        {"ticks 99999999999\n", {"line 1: ticks needs a number"}},
        {"key +\n", {"line 1: unknown key '+'"}},
        {"wait\n", {"line 1: wait needs a text"}},
        {"wait-row 25 x\n", {"line 1: wait-row needs a row from 0 to 24"}},
        {"key Shift++\n", {}},
        {"press \x1B[2J\n", {"line 1: unknown command 'press'"}},
        {"\x1B[31m\n", {"line 1: unknown command '\\x1B[31m'"}},
        {"key Ctrl+\x07\n", {"line 1: unknown key 'Ctrl+\\x07'"}},
        {"\xEF\xBB\xBFtype x\nscreen\n", {}},
        {"type a\n\xEF\xBB\xBFtype x\n", {"line 2: unknown command '\xEF\xBB\xBFtype'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseScript(c.source).errors, c.errors) << printableText(c.source);
    EXPECT_EQ(parseScript("\xEF\xBB\xBFtype x\n").commands.at(0).text, "x") << "the mark is skipped, not typed";
}

TEST(Script, ExpectedFileBytesMixEscapesAndCodePageText) {
    const ScreenCharset charset(860);
    // Byte 84h is reached both ways: ã converted to code page 860, and the escape \x84 taken as it
    // stands.
    EXPECT_EQ(expectedFileBytes("não\\r\\n\\x84", charset), std::string("n\x84o\r\n\x84"));
    EXPECT_FALSE(expectedFileBytes("\xe2\x82\xac", charset));  // the euro sign is not in 860
}

}  // namespace
}  // namespace host
