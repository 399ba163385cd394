// The host-side dictionary tools, as commands. Each takes the arguments that
// follow its command name (parsed by tools/command_line.h), writes its
// report to standard output and errors to standard error ("lexavo mkdict:
// ..."), and returns the process exit status (0 success, 1 a problem found
// or a failure, 2 a usage error).
//
//   mkdict [--codepage N] [--forms FORMS] [--frequencies FREQ] [--varieties VAR]
//          [--problems FILE] [--quiet] [--gzip] SOURCE TABLE.sbs OUTSTEM
//       builds OUTSTEM.ndx, .sfx and .rec, the folded index .fdx ranked by
//       FREQ (with the Brazilian-only spellings of VAR after the others)
//       and the typo index .tdx ranked by FREQ; lists every word or
//       translation it cannot store (on standard error, or in FILE) and
//       prints figures.
//   mkdict --make-table [--codepage N] [--forms FORMS] SOURCE OUT.sbs
//       makes a substitution table from the source's words.
//   dictcheck [TABLE.sbs] STEM  verifies a dictionary (and STEM.fdx when it
//       exists); 0 only when clean;
//       the first 100 problems and the count of the rest.
//   dictdump [--codepage N] [TABLE.sbs] STEM   every entry as UTF-8 lines,
//       refused (status 1) for a dictionary dictcheck rejects.
//   dictd2src [--invert] INDEX DATA OUTPUT   FreeDict dictd to source.
//   helplayout [--codepage N] SOURCE... OUTPUT  lays out a help or grammar
//       text (the sources one after the other); refuses what the viewer
//       cannot show.
//   makedisk DISKDIR DICTIONARYDIR MANUAL.txt   the distribution disk.
//   unknownwords [--codepage N] [TABLE.sbs] STEM
//       reads running UTF-8 text and prints, one a line, each word the
//       spell check does not know: the spell checker's view of a text.
//   suggest [--codepage N] [--variety pt|br] [TABLE.sbs] STEM
//       reads words, one a line (UTF-8), and prints each with the list the
//       Suggested Spelling window opens with, best first, tab-separated;
//       a word the spell check knows is printed alone. --variety br orders
//       them as kelva's variety=br does.
//
// Without a table, STEM.sbs is the table. The code page is --codepage's, or
// the one of the table's language (860 poreng, 865 daneng, 866 ruseng, 437
// otherwise; mkdict --make-table takes the source's when the table is named
// for no language); the first line of the output says which.
#pragma once

#include <span>
#include <string>

namespace lexavo::tools {

int runMkdict(std::span<const std::string> args);
int runDictcheck(std::span<const std::string> args);
int runDictdump(std::span<const std::string> args);
int runDictdToSource(std::span<const std::string> args);
int runHelpLayout(std::span<const std::string> args);
int runMakeDisk(std::span<const std::string> args);
int runUnknownWords(std::span<const std::string> args);
int runSuggest(std::span<const std::string> args);

// Dispatches "NAME ARGS..." to the commands above.
int runTool(std::span<const std::string> commandLine);

}  // namespace lexavo::tools
