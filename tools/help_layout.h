// Lays out a help or grammar text from a readable source into the file
// layout the viewer reads: lines of 39 characters and CR LF (41 bytes),
// pages of 12 lines (492 bytes), link fields as a run of capitals followed
// by the character that names the target page.
//
// Source (UTF-8):
//   # comment                    ignored
//   @page NAME                   starts a new page; NAME is what links name
//   text lines                   a paragraph, filled to 38 columns
//   (blank line)                 ends a paragraph and leaves one blank line
//   |text                        a line kept as written (tables, lists)
//   @break                       continues on a new page of the same section
//   {LABEL NAME}                 a link field to the page NAME ("close"
//                                ends the viewer); LABEL is two or more
//                                capitals A-Z; one following blank is taken
//                                by the page character, which shows blank
//
// Text too long for one page runs on to the next page. Capitals anywhere
// else would be fields too, so a run of two or more capitals outside a link
// is refused, as are more than 10 fields on a page, more than 67 pages, a
// link to a page whose number no character outside A-Z can name (17 to
// 42), and characters the code page lacks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/codepage.h"

namespace lexavo::tools {

inline constexpr int HelpLineCharacters = 39;
inline constexpr int HelpShownCharacters = 38;
inline constexpr int HelpPageLines = 12;
inline constexpr int HelpLineBytes = HelpLineCharacters + 2;
inline constexpr int HelpPageBytes = HelpPageLines * HelpLineBytes;
inline constexpr int HelpMostPages = 67;
inline constexpr int HelpMostFieldsOnPage = 10;

struct HelpLayout {
    std::string bytes;                  // the file, in the code page
    int pages = 0;
    std::vector<std::string> problems;  // "line N: what"; empty when usable
};

HelpLayout layOutHelp(std::string_view source, const CodePage& codePage);

// A field as the viewer finds it on a laid-out page.
struct HelpFieldFound {
    int line;         // 1-12
    int firstColumn;  // 1-based character positions
    int lastColumn;
    int target;       // byte - 48
};
// The fields of one page (492 bytes or what is left of the file), found
// the way the viewer finds them.
std::vector<HelpFieldFound> helpFieldsOfPage(std::string_view pageBytes);

}  // namespace lexavo::tools
