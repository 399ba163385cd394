// The interpreter's text handling and its environment block, without a
// machine: tables of lines and what they become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/shell/critical_error.h"
#include "pc/shell/environment.h"
#include "pc/shell/parse.h"

namespace pc::shell {
namespace {

// Feeds fixed texts to the interpreter's parsing functions and compares the complete results,
// mostly through tables with one row per rule or edge case. The environment tests work on raw byte
// blocks instead, built by block() and compared through asText(), because the zeros and what
// follows the strings matter there. The last test covers the wording and the answers of the
// critical-error question. The tests share no state, so a row can be added or moved freely.
TEST(ShellParse, CommandLinesSplitIntoNameAndTail) {
    struct Case {
        const char* line;
        bool quiet;
        const char* name;
        const char* rest;
    } cases[] = {
        {"copy a:\\*.* c:\\kelva", false, "copy", " a:\\*.* c:\\kelva"},
        {"  @echo off", true, "echo", " off"},
        {"dir/w", false, "dir", "/w"},
        {"c:\\kelva\\kelva c:\\kelva\r", false, "c:\\kelva\\kelva", " c:\\kelva"},
        {"set X=1", false, "set", " X=1"},
        {"cd..", false, "cd..", ""},
        {"   ", false, "", ""},
    };
    for (const Case& c : cases) {
        // The tail keeps its leading blank, while a final carriage return is dropped. A slash ends
        // the name, but dots do not: "cd.." comes back whole, and builtinPrefixLength has to find
        // the "cd" in it.
        const CommandLine split = splitCommandLine(c.line);
        EXPECT_EQ(split.quiet, c.quiet) << c.line;
        EXPECT_EQ(split.name, c.name) << c.line;
        EXPECT_EQ(split.rest, c.rest) << c.line;
    }
}

TEST(ShellParse, BuiltinNamesEndAtDotsAndBackslashes) {
    EXPECT_EQ(builtinPrefixLength("cd..", "CD"), 2u);
    EXPECT_EQ(builtinPrefixLength("CD\\", "CD"), 2u);
    EXPECT_EQ(builtinPrefixLength("echo.", "ECHO"), 4u);
    EXPECT_EQ(builtinPrefixLength("copy", "COPY"), 4u);
    // The result is the length of the built-in's name, or 0 for no match. A letter after the name
    // makes it another command, so "copyall" must not run copy.
    EXPECT_EQ(builtinPrefixLength("copyall", "COPY"), 0u);
    EXPECT_EQ(builtinPrefixLength("c", "CD"), 0u);
}

TEST(ShellParse, RedirectionsLeaveTheCommand) {
    struct Case {
        const char* line;
        const char* command;
        const char* input;
        const char* output;
        bool append;
    } cases[] = {
        {"echo hi > out.txt", "echo hi ", "", "out.txt", false},
        {"dir >>c:\\list.txt /w", "dir  /w", "", "c:\\list.txt", true},
        {"sort < in.txt > out.txt", "sort  ", "in.txt", "out.txt", false},
        {"echo \"a > b\"", "echo \"a > b\"", "", "", false},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so that a file name or the append flag from the row before cannot
        // remain.
        Redirections r;
        // Blanks around a removed redirection stay: "dir >>c:\list.txt /w" keeps one from each
        // side and becomes "dir  /w". A sign inside quotes is plain text.
        EXPECT_EQ(takeRedirections(c.line, r), c.command) << c.line;
        EXPECT_EQ(r.input, c.input) << c.line;
        EXPECT_EQ(r.output, c.output) << c.line;
        EXPECT_EQ(r.append, c.append) << c.line;
    }
}

TEST(ShellParse, ArgumentsSplitAtBlanksAndSwitches) {
    EXPECT_EQ(splitArguments(" a:\\*.*  c:\\kelva"), (std::vector<std::string>{"a:\\*.*", "c:\\kelva"}));
    // A slash starts a new argument even without a blank before it, and a comma separates like a
    // blank.
    EXPECT_EQ(splitArguments("x.txt/v,y"), (std::vector<std::string>{"x.txt", "/v", "y"}));
    EXPECT_TRUE(splitArguments("  \t").empty());
}

TEST(ShellParse, BatchLinesExpandParametersAndVariables) {
    const std::vector<std::string> parameters{"TEST.BAT", "one", "two"};
    // Knows the name in capitals alone, so the row with %path% passes only if the name is raised
    // to capitals before the lookup.
    auto lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "PATH") return std::string("C:\\BIN");
        return std::nullopt;
    };
    struct Case {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"echo %1 %2 %3", "echo one two "},
        {"echo %0", "echo TEST.BAT"},
        {"echo 100%%", "echo 100%"},
        {"set PATH=%path%;C:\\DOS", "set PATH=C:\\BIN;C:\\DOS"},
        {"echo %UNSET%.", "echo ."},
        {"echo 50% done", "echo 50% done"},
    };
    // A parameter that was not given and an unset variable both become nothing. A single percent
    // sign without a partner, as in "50% done", stays as it is.
    for (const Case& c : cases) EXPECT_EQ(expandBatchLine(c.line, parameters, lookup), c.expanded) << c.line;
}

TEST(ShellParse, PromptCodes) {
    EXPECT_EQ(expandPrompt("$P$G", 'C', "\\"), "C:\\>");
    EXPECT_EQ(expandPrompt("$p$g", 'A', "\\KELVA"), "A:\\KELVA>");
    // Piece by piece: $N gives the drive C, $Q the equals sign, $$ a dollar, then the blank, $L
    // and $B give < and |, and $_ starts a new line.
    EXPECT_EQ(expandPrompt("$N$Q$$ $L$B$_x", 'C', "\\"), "C=$ <|\r\nx");
}

TEST(ShellParse, Conditions) {
    const auto level = parseCondition(" errorlevel 2 echo two");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->kind, Condition::Kind::ErrorLevel);
    EXPECT_EQ(level->level, 2);
    EXPECT_FALSE(level->negated);
    EXPECT_EQ(level->command, "echo two");

    const auto exist = parseCondition(" not exist c:\\kelva\\poreng.kys del x");
    ASSERT_TRUE(exist);
    EXPECT_EQ(exist->kind, Condition::Kind::Exist);
    EXPECT_TRUE(exist->negated);
    EXPECT_EQ(exist->left, "c:\\kelva\\poreng.kys");
    EXPECT_EQ(exist->command, "del x");

    const auto equal = parseCondition(" %1==yes echo y");
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->kind, Condition::Kind::Equal);
    // The parameter is left unexpanded, so expansion has to happen before a condition is parsed.
    EXPECT_EQ(equal->left, "%1");
    EXPECT_EQ(equal->right, "yes");

    // Refused are a missing or non-numeric level, 256, which no longer fits the one byte of an
    // exit code, and a single equals sign.
    for (const char* bad : {" errorlevel", " errorlevel x echo", " errorlevel 256 echo", " exist", " a=b echo", ""})
        EXPECT_FALSE(parseCondition(bad)) << bad;
}

TEST(ShellParse, WildcardDestinationNames) {
    struct Case {
        const char* pattern;
        const char* name;
        const char* result;
    } cases[] = {
        {"*.BAK", "KELVA.EXE", "KELVA.BAK"},
        {"*.*", "poreng.ndx", "PORENG.NDX"},
        {"NEW?.*", "FILE.TXT", "NEWE.TXT"},
        {"X*", "README.TXT", "XEADME"},
        {"*", "README", "README"},
    };
    // A question mark takes the character at its own position: NEW? on FILE gives NEWE. A star
    // takes the rest from its position on, so X* on README gives XEADME, without an extension
    // because the pattern has none.
    for (const Case& c : cases) EXPECT_EQ(applyWildcardName(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
}

TEST(ShellParse, AbsolutePathsStayOnTheirDrive) {
    // Drive 2 is C. The other drives stand at their root, which is why "a:file" becomes A:\FILE.
    auto current = [](int drive) { return drive == 2 ? std::string("\\KELVA") : std::string("\\"); };
    struct Case {
        const char* path;
        const char* absolute;
    } cases[] = {
        {"x.txt", "C:\\KELVA\\X.TXT"},
        {"..\\x.txt", "C:\\X.TXT"},
        {"c:\\..\\x", "C:\\X"},
        {"..\\..\\..\\x", "C:\\X"},
        {"a:file", "A:\\FILE"},
        {"\\", "C:\\"},
        {".", "C:\\KELVA"},
    };
    // Steps above the root are dropped. A path that could not be resolved turns into "?", which
    // matches no row and so fails the test.
    for (const Case& c : cases) EXPECT_EQ(absolutePath(c.path, 2, current).value_or("?"), c.absolute) << c.path;
}

TEST(ShellParse, NumbersGroupedByThousands) {
    EXPECT_EQ(groupedNumber(0), "0");
    EXPECT_EQ(groupedNumber(999), "999");
    EXPECT_EQ(groupedNumber(655360), "655,360");
    EXPECT_EQ(groupedNumber(1234567), "1,234,567");
}

std::vector<uint8_t> block(std::string_view text, size_t size) {
    std::vector<uint8_t> out(text.begin(), text.end());
    // The zeros added behind the text are the free room a new value can grow into.
    out.resize(size, 0);
    return out;
}

std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ShellEnvironment, SetKeepsTheProgramPathBehindTheStrings) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded zeros, where a plain C string would end at the first. After
    // the empty string come a count word of 1 and the program path.
    std::vector<uint8_t> env = block("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0\x01\0C:\\COMMAND.COM\0"sv, 96);
    // The new value is seven characters longer, so everything behind it has to move up by seven.
    // The name is found in any case, and its stored spelling stays.
    ASSERT_EQ(setEnvironmentValue(env, "path", "C:\\BIN;C:\\"), EnvironmentChange::Done);
    constexpr std::string_view expected = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\BIN;C:\\\0\0\x01\0C:\\COMMAND.COM\0"sv;
    EXPECT_EQ(asText(env).substr(0, expected.size()), expected);
    EXPECT_EQ(environmentValue(env, "Path"), "C:\\BIN;C:\\");
    // An empty value removes the whole entry, name included, and the program path must survive
    // that move too.
    ASSERT_EQ(setEnvironmentValue(env, "COMSPEC", ""), EnvironmentChange::Done);
    EXPECT_EQ(environmentStrings(env), (std::vector<std::string>{"PATH=C:\\BIN;C:\\"}));
    EXPECT_FALSE(environmentValue(env, "COMSPEC"));
    EXPECT_EQ(environmentProgramPath(env), "C:\\COMMAND.COM");
    EXPECT_FALSE(environmentProgramPath(block("A=1\0\0"sv, 8))) << "DOS 2 keeps no path";
}

TEST(ShellEnvironment, AFullBlockIsLeftAsItWas) {
    using namespace std::string_view_literals;
    // 16 of the 20 bytes are in use, which leaves 4, while the new entry would need 25 with its
    // equals sign and closing zero.
    std::vector<uint8_t> env = block("A=1\0\0\x01\0C:\\X.COM\0"sv, 20);
    const std::vector<uint8_t> before = env;
    EXPECT_EQ(setEnvironmentValue(env, "LONGNAME", "some long value"), EnvironmentChange::OutOfSpace);
    EXPECT_EQ(env, before);
    // Without a closing zero the strings have no end, so the call must report that instead of
    // searching past the block.
    std::vector<uint8_t> unterminated(8, 'x');
    EXPECT_EQ(setEnvironmentValue(unterminated, "A", "1"), EnvironmentChange::Malformed);
}

TEST(ShellCriticalError, MessagesAndChoices) {
    // The first argument is AH as interrupt 24h passes it: bit 0 is set for a write, bits 3 to 5
    // permit Fail, Retry and Ignore, and bit 7 marks a device error. So 39h is a write, and B9h
    // names the device instead of a drive.
    EXPECT_EQ(criticalErrorMessage(0x38, 0, 2, ""), "Not ready reading drive A");
    EXPECT_EQ(criticalErrorMessage(0x39, 1, 0, ""), "Write protect error writing drive B");
    EXPECT_EQ(criticalErrorMessage(0xB9, 0, 0x0A, "PRN"), "Write fault error writing device PRN");
    EXPECT_EQ(criticalErrorMessage(0x38, 2, 0x40, ""), "General failure reading drive C");
    EXPECT_EQ(criticalErrorChoices(0x38), "Abort, Retry, Ignore, Fail?");
    // 18h has bits 3 and 4 set but not bit 5, so Ignore is not offered and the key "i" gives -1
    // below.
    EXPECT_EQ(criticalErrorChoices(0x18), "Abort, Retry, Fail?");
    EXPECT_EQ(criticalErrorAnswer(0x38, 'f'), 3);
    EXPECT_EQ(criticalErrorAnswer(0x38, 'R'), 1);
    EXPECT_EQ(criticalErrorAnswer(0x18, 'i'), -1);
    // Abort needs no permission bit, so it is accepted even with AH at 0. The numbers are those
    // interrupt 24h returns to DOS: 1 retry, 2 abort, 3 fail.
    EXPECT_EQ(criticalErrorAnswer(0x00, 'a'), 2);
    EXPECT_EQ(criticalErrorAnswer(0x38, 'x'), -1);
    // Before DOS 3 AH says nothing of the answers: Abort, Retry and Ignore.
    EXPECT_EQ(criticalErrorChoices(allowedAnswers(0x00, 2)), "Abort, Retry, Ignore?");
    EXPECT_EQ(criticalErrorAnswer(allowedAnswers(0x01, 2), 'f'), -1);
    EXPECT_EQ(allowedAnswers(0x19, 3), 0x19);
}

}  // namespace
}  // namespace pc::shell
