/*
 * Turns help source text into fixed-size pages and checks that the viewer will find in them
 * exactly the links that were written. Lines are sorted by their first characters, split into
 * pieces and gathered into a paragraph, which is filled into lines and added to the current
 * section's pages. Once all source is read, pages are numbered, links get their page character and
 * the bytes are written. Problems are collected with their line number instead of stopping the
 * run. The command joins several sources into one text and translates those numbers back to file
 * and line.
 */
#include "tools/help_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/input_file.h"
#include "tools/options.h"
#include "tools/tools.h"

namespace lexavo::tools {

namespace {

bool isCapital(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// The smallest unit that is never split across lines. spaceBefore says whether a blank goes before
// it; at the start of a line it must be false, or the line would be indented.
struct Piece {
    std::string bytes;   // a word, or a link's label
    std::string target;  // page name; empty for a word
    bool spaceBefore = true;
    // A link takes one column more for its page character: NOTE is 5 wide.
    size_t width() const { return bytes.size() + (target.empty() ? 0 : 1); }
};

// A line without pieces is a blank line. sourceLine is kept only for reporting problems found
// after layout.
struct LaidLine {
    std::vector<Piece> pieces;
    size_t sourceLine = 0;
};

struct Section {
    std::string name;
    size_t sourceLine = 0;
    std::vector<std::vector<LaidLine>> pages;  // a section may run over pages
};

// Meant for a single run, since sections and output bytes only accumulate. It keeps references, so
// the code page and the result must outlive it.
class Layouter {
public:
    Layouter(const CodePage& codePage, HelpLayout& result) : codePage_(codePage), result_(result) {}

    // The loop ends at the end of the text whether or not the last line has an LF. A paragraph is
    // only laid out when something ends it, so the last one needs the flush before pages are
    // numbered.
    void run(std::string_view source) {
        size_t lineNumber = 0;
        size_t start = 0;
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string_view::npos) end = source.size();
            std::string line(source.substr(start, end - start));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ++lineNumber;
            takeLine(line, lineNumber);
            if (end == source.size()) break;
            start = end + 1;
        }
        flushParagraph();
        assemble();
    }

private:
    void problem(size_t line, const std::string& what) {
        result_.problems.push_back("line " + std::to_string(line) + ": " + what);
    }

    // Decides by the first characters of the line. A comment returns before anything is flushed,
    // so it may stand inside a paragraph without splitting it; the other special lines flush
    // first, to keep text in source order.
    void takeLine(const std::string& line, size_t number) {
        if (!line.empty() && line[0] == '#') return;
        if (line.rfind("@page ", 0) == 0) {
            flushParagraph();
            // The flush has to come first, as it adds lines to the last section. A new section
            // starts with one empty page, so pages.back() is valid from the beginning.
            sections_.push_back({line.substr(6), number, {{}}});
            if (!placeOf_.emplace(sections_.back().name, sections_.size() - 1).second)
                problem(number, "page name " + sections_.back().name + " used twice");
            return;
        }
        // addLine needs a section, so no text may get past this point before the first @page.
        if (sections_.empty()) {
            if (!line.empty()) problem(number, "text before the first @page");
            return;
        }
        if (line == "@break") {
            flushParagraph();
            // A break on a page that is still empty adds nothing, so two breaks in a row, or one
            // right after @page, leave no blank page.
            if (!sections_.back().pages.back().empty()) sections_.back().pages.emplace_back();
            return;
        }
        if (!line.empty() && line[0] == '|') {
            flushParagraph();
            // Kept pieces carry their own blanks, so their widths add up without gaps. A line too
            // wide is reported but still laid out.
            std::vector<Piece> pieces = tokenize(line.substr(1), number, Spacing::Kept);
            LaidLine laid{{}, number};
            size_t width = 0;
            for (Piece& piece : pieces) {
                width += piece.width();
                laid.pieces.push_back(std::move(piece));
            }
            if (width > HelpShownCharacters)
                problem(number, "line of " + std::to_string(width) + " characters, at most 38 are shown");
            addLine(std::move(laid));
            return;
        }
        // A line of nothing but blanks ends the paragraph just as an empty one does.
        if (line.find_first_not_of(' ') == std::string::npos) {
            flushParagraph();
            addLine({{}, number});
            return;
        }
        for (Piece& piece : tokenize(line, number, Spacing::Filled)) paragraph_.push_back(std::move(piece));
        // 0 means no paragraph is open, so the number of its first line sticks; problems in the
        // filled lines are reported there.
        if (paragraphLine_ == 0) paragraphLine_ = number;
    }

    enum class Spacing { Filled, Kept };

    // Words (or, for kept lines, runs of text with their own blanks) and
    // links, converted to the code page.
    std::vector<Piece> tokenize(const std::string& text, size_t number, Spacing spacing) {
        std::vector<Piece> pieces;
        std::string word;
        bool spaceBefore = true;
        // After a word spaceBefore is false, so a link written directly against it, as in "({NOTE
        // intro}", joins it without a blank.
        auto endWord = [&] {
            if (word.empty()) return;
            pieces.push_back({convert(word, number), {}, spaceBefore});
            word.clear();
            spaceBefore = false;
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '{') {
                const size_t close = text.find('}', i);
                // The rest of the line is dropped after the report; the word before the brace is
                // still taken by endWord below.
                if (close == std::string::npos) {
                    problem(number, "link without its closing brace");
                    break;
                }
                endWord();
                const std::string inside = text.substr(i + 1, close - i - 1);
                const size_t blank = inside.find(' ');
                // Split at the first blank: "NOTE intro" gives the label NOTE and the page intro.
                // Without a blank the target is empty, which is reported, and the piece then
                // counts as a plain word.
                Piece link{blank == std::string::npos ? inside : inside.substr(0, blank),
                           blank == std::string::npos ? std::string() : inside.substr(blank + 1), spaceBefore};
                // The viewer opens a field only at two capitals side by side, so a shorter label
                // would never be found.
                bool capitals = link.bytes.size() >= 2;
                for (unsigned char letter : link.bytes) capitals = capitals && isCapital(letter);
                if (!capitals || link.target.empty()) problem(number, "link {" + inside + "} is not {CAPITALS page}");
                pieces.push_back(std::move(link));
                // The page character shows as the blank after the label.
                i = close + (close + 1 < text.size() && text[close + 1] == ' ' ? 1 : 0);
                // In "{NOTE intro} for" the blank after the brace has been skipped, and the page
                // character stands in its place. A blank before "for" as well would show a gap of
                // two.
                spaceBefore = false;
                continue;
            }
            if (c == ' ' && spacing == Spacing::Filled) {
                endWord();
                spaceBefore = true;
                continue;
            }
            word += c;
        }
        endWord();
        // Blanks of a kept line are already inside the pieces, so none may be added when the line
        // is written.
        if (spacing == Spacing::Kept)
            for (Piece& piece : pieces) piece.spaceBefore = false;
        return pieces;
    }

    // On failure gives one '?' for each UTF-8 byte, so layout can go on and find further problems.
    std::string convert(const std::string& text, size_t number) {
        if (auto bytes = codePage_.fromUtf8(text)) return *bytes;
        problem(number, "code page " + std::to_string(codePage_.number()) + " has no " +
                            codePage_.firstUnstorable(text));
        return std::string(text.size(), '?');
    }

    // Fills lines greedily up to 38 columns. With 33 columns used, a word of 4 fits (33 + 1 + 4 =
    // 38), while one of 5 starts a new line.
    void flushParagraph() {
        LaidLine line{{}, paragraphLine_};
        size_t width = 0;
        for (Piece& piece : paragraph_) {
            const size_t gap = (line.pieces.empty() || !piece.spaceBefore) ? 0 : 1;
            // An empty line takes its first piece whatever the width. A word wider than a line
            // thus gets a line to itself and is reported, and no empty line is put out before it.
            if (!line.pieces.empty() && width + gap + piece.width() > HelpShownCharacters) {
                addLine(std::move(line));
                line = {{}, paragraphLine_};
                width = 0;
                piece.spaceBefore = false;
            } else if (line.pieces.empty()) {
                piece.spaceBefore = false;
            }
            width += (line.pieces.empty() || !piece.spaceBefore ? 0 : 1) + piece.width();
            if (piece.width() > HelpShownCharacters)
                problem(paragraphLine_, "word wider than a line: " + codePage_.toUtf8(piece.bytes));
            line.pieces.push_back(std::move(piece));
        }
        if (!line.pieces.empty()) addLine(std::move(line));
        paragraph_.clear();
        paragraphLine_ = 0;
    }

    // Adds to the last page of the last section and opens a new page when that one holds 12 lines.
    // A blank line in 13th place is dropped, so the page after it is opened by the next text.
    // Blank lines at the top of a section's first page are kept.
    void addLine(LaidLine line) {
        std::vector<std::vector<LaidLine>>& pages = sections_.back().pages;
        // A page that runs on starts with text, not a blank line.
        if (line.pieces.empty() && (pages.back().size() == HelpPageLines || (pages.back().empty() && pages.size() > 1)))
            return;
        if (pages.back().size() == HelpPageLines) pages.emplace_back();
        pages.back().push_back(std::move(line));
    }

    // Numbers all pages before writing any, so that a link can point forward. Empty pages and
    // blank lines at the end go first, because they would shift the numbers of later sections.
    void assemble() {
        for (Section& section : sections_) {
            while (section.pages.size() > 1 && section.pages.back().empty()) section.pages.pop_back();
            // Blank lines at the end of a section's last page show nothing.
            std::vector<LaidLine>& last = section.pages.back();
            while (!last.empty() && last.back().pieces.empty()) last.pop_back();
        }
        std::map<std::string, int> firstPage;
        int page = 1;
        for (const Section& section : sections_) {
            // Pages count from 1 across sections: one of two pages followed by one of a single
            // page start at 1 and 3.
            firstPage[section.name] = page;
            page += static_cast<int>(section.pages.size());
        }
        // Set after the sections, so "close" means 0 even if a section has that name.
        firstPage["close"] = 0;
        result_.pages = page - 1;
        if (result_.pages > HelpMostPages)
            problem(sections_.back().sourceLine,
                    std::to_string(result_.pages) + " pages, the viewer reaches " + std::to_string(HelpMostPages));
        for (const Section& section : sections_) {
            for (const std::vector<LaidLine>& lines : section.pages) {
                std::string pageBytes;
                std::vector<HelpFieldFound> links;  // where the written links stand
                // Always writes 12 lines, with blank ones for those a page lacks. Every page is
                // then 492 bytes and page n starts at (n - 1) * 492.
                for (int k = 0; k < HelpPageLines; ++k) {
                    std::string text;
                    if (k < static_cast<int>(lines.size())) {
                        for (const Piece& piece : lines[k].pieces) {
                            if (piece.spaceBefore) text += ' ';
                            // Columns count from 1 and cover the label alone: after 4 characters,
                            // NOTE stands in 5 to 8 and its page character in 9.
                            const int firstColumn = static_cast<int>(text.size()) + 1;
                            text += piece.bytes;
                            if (piece.target.empty()) continue;
                            links.push_back({k + 1, firstColumn, static_cast<int>(text.size()), 0});
                            auto target = firstPage.find(piece.target);
                            if (target == firstPage.end()) {
                                problem(lines[k].sourceLine, "link to a page that does not exist: " + piece.target);
                                text += '0';
                                continue;
                            }
                            const int number = target->second;
                            // Page 17 would give 'A', which the viewer reads as one more letter of
                            // the label instead of as its end.
                            if (isCapital(static_cast<unsigned char>('0' + number)))
                                problem(lines[k].sourceLine, "page " + std::to_string(number) + " (" + piece.target +
                                                                 ") cannot be named: its character is a capital");
                            // One character holds the whole number, by counting on from '0': page
                            // 3 is '3', page 12 is '<'.
                            text += static_cast<char>('0' + number);
                        }
                    }
                    // Pads short lines and cuts long ones to 39. A line within 38 columns thus
                    // ends in a blank, which closes a run of capitals at its end.
                    text.resize(HelpLineCharacters, ' ');
                    pageBytes += text + "\r\n";
                }
                checkFields(pageBytes, lines, links);
                result_.bytes += pageBytes;
            }
        }
    }

    // The viewer takes every run of capitals as a field: the page must show
    // exactly the links that were written, and no more than it can hold.
    void checkFields(const std::string& pageBytes, const std::vector<LaidLine>& lines,
                     const std::vector<HelpFieldFound>& links) {
        const std::vector<HelpFieldFound> fields = helpFieldsOfPage(pageBytes);
        const size_t sourceLine = lines.empty() ? 0 : lines.front().sourceLine;
        if (fields.size() > HelpMostFieldsOnPage)
            problem(sourceLine, "page with " + std::to_string(fields.size()) + " fields, at most 10");
        for (const HelpFieldFound& field : fields) {
            const bool written = std::any_of(links.begin(), links.end(), [&](const HelpFieldFound& link) {
                // Compared by place only; the target needs no check, as the page character was
                // written from it.
                return link.line == field.line && link.firstColumn == field.firstColumn && link.lastColumn == field.lastColumn;
            });
            if (written) continue;
            const std::string line = pageBytes.substr(static_cast<size_t>(field.line - 1) * HelpLineBytes, HelpLineCharacters);
            const std::string run = line.substr(static_cast<size_t>(field.firstColumn - 1),
                                                static_cast<size_t>(field.lastColumn - field.firstColumn + 1));
            const size_t index = static_cast<size_t>(field.line - 1);
            problem(index < lines.size() ? lines[index].sourceLine : sourceLine, "capitals " + run + " are not a link");
        }
    }

    const CodePage& codePage_;
    HelpLayout& result_;
    std::vector<Section> sections_;
    std::map<std::string, size_t> placeOf_;
    std::vector<Piece> paragraph_;
    // Source line where the open paragraph began; 0 while there is none.
    size_t paragraphLine_ = 0;
};

}  // namespace

// Looks at neighbouring characters: a pair of capitals opens a field, the first other character
// closes it and names the target. In "  NOTE3 " the field covers columns 3 to 6 and its target is
// 51 - 48 = 3. A single capital is no field, and a run that reaches the end of the line is not
// recorded.
std::vector<HelpFieldFound> helpFieldsOfPage(std::string_view pageBytes) {
    std::vector<HelpFieldFound> fields;
    size_t position = 0;
    for (int line = 1; line <= HelpPageLines && position < pageBytes.size(); ++line) {
        // As the viewer reads: CR dropped, at most 40 characters, LF ends.
        std::string text;
        while (position < pageBytes.size() && text.size() < 40) {
            const char c = pageBytes[position++];
            if (c == '\r') continue;
            if (c == '\n' || c == 26) break;
            text += c;
        }
        bool inField = false;
        HelpFieldFound field{};
        for (size_t j = 2; j <= text.size(); ++j) {
            const unsigned char before = static_cast<unsigned char>(text[j - 2]);
            const unsigned char current = static_cast<unsigned char>(text[j - 1]);
            if (isCapital(before) && isCapital(current) && !inField) {
                inField = true;
                field = {line, static_cast<int>(j - 1), 0, 0};
            } else if (isCapital(before) && !isCapital(current) && inField) {
                inField = false;
                field.lastColumn = static_cast<int>(j - 1);
                // The byte wraps below '0': a blank after the run gives 240, not -16.
                field.target = static_cast<uint8_t>(current - 48);
                fields.push_back(field);
            }
        }
    }
    return fields;
}

HelpLayout layOutHelp(std::string_view source, const CodePage& codePage) {
    HelpLayout result;
    Layouter(codePage, result).run(source);
    return result;
}

}  // namespace lexavo::tools

namespace lexavo::tools {

// All paths but the last are sources, read as one text in the order given; the last is the output.
// Links can therefore name pages in other source files.
int helpLayoutCommand(const Options& options) {
    std::string text;
    std::vector<std::pair<size_t, std::string>> firstLines;  // where each source starts in the whole text
    for (size_t i = 0; i + 1 < options.paths.size(); ++i) {
        if (const std::string reason = unreadableReason(options.paths[i]); !reason.empty()) {
            std::cerr << options.command << ": cannot open " << options.paths[i] << ": " << reason << '\n';
            return 1;
        }
        std::ifstream in(options.paths[i], std::ios::binary);
        // The LFs gathered so far, plus one, give this file's first line. If the first file has
        // two lines, each ending in LF, the one added below makes three, and the second file
        // starts at 4.
        firstLines.emplace_back(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1, options.paths[i]);
        std::stringstream file;
        file << in.rdbuf();
        // The added LF keeps a last line without one from running into the next file's first line,
        // which could hide an @page.
        text += file.str() + '\n';
    }
    const CodePage codePage(options.codePageOr(437));
    const HelpLayout layout = layOutHelp(text, codePage);
    const std::string& output = options.paths.back();
    for (const std::string& problem : layout.problems) {
        // "line N: ..." of the whole text, told as the source file's line.
        size_t line = 0;
        if (std::sscanf(problem.c_str(), "line %zu:", &line) == 1 && line > 0) {
            auto source = std::find_if(firstLines.rbegin(), firstLines.rend(),
                                       [&](const auto& first) { return first.first <= line; });
            std::cerr << source->second << ":" << line - source->first + 1 << problem.substr(problem.find(':')) << '\n';
        } else {
            std::cerr << output << ": " << problem << '\n';
        }
    }
    // --draft writes the layout anyway, to look at while writing the text.
    if (!layout.problems.empty() && !options.has("--draft")) return 1;
    // Opened only after the problems are judged, so a refused text leaves an existing output as it
    // was.
    std::ofstream out(output, std::ios::binary);
    out << layout.bytes;
    if (!out) {
        std::cerr << options.command << ": cannot write " << output << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    // A draft is written but still ends with 1, so a script does not take it for a finished
    // layout.
    return layout.problems.empty() ? 0 : 1;
}

}  // namespace lexavo::tools
