// The dictionary check over any four files (.sbs, .ndx, .sfx, .rec): it
// reports or accepts, never crashes. Whatever it accepts, the search then
// finds every stored word at the first of its equal entries, and a word
// greater than all of them before the end marker.
#include <cstdlib>

#include "tests/fuzz/fuzz_input.h"
#include "tools/dictcheck.h"

namespace tools = lexavo::tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tools::CodePage codePage(860);
    const auto pieces = lexavo::fuzz::splitPieces({data, size}, 4);
    tools::DictionaryImage image;
    lexavo::dictionary::loadSubstitutionTable(image.table, pieces[0]);
    image.index = pieces[1];
    image.tails = pieces[2];
    image.records = pieces[3];

    const auto problems = tools::checkDictionary(image, codePage);
    if (!problems.empty()) return 0;

    const uint32_t count = image.entryCount();
    if (count == 0) lexavo::fuzz::fail("an index without its end marker was accepted");
    for (uint32_t position = 0; position + 1 < count; ++position) {
        const std::string word = image.word(position);
        const tools::SearchResult result = tools::findWord(image, word);
        if (!result.found) lexavo::fuzz::fail("an accepted word is not found");
        if (result.position > position) lexavo::fuzz::fail("the search passed the word's first entry");
        if (image.word(result.position) != word) lexavo::fuzz::fail("the search found another word");
        (void)image.translations(position);
    }
    const tools::SearchResult last = tools::findWord(image, std::string(40, char(0xFF)));
    if (last.position + 1 > count) lexavo::fuzz::fail("the search ran past the end marker");
    return 0;
}
