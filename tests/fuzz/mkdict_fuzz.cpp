// mkdict on any source text: it builds or reports, never crashes, and
// whatever it calls usable passes the dictionary check.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fuzz/fuzz_input.h"
#include "tools/dictcheck.h"
#include "tools/mkdict.h"
#include "tools/table_maker.h"

namespace tools = lexavo::tools;

namespace {

// The shipped Portuguese table, found beside the sources; the corpus runner
// and the fuzzer both start in the build folder or the tree.
lexavo::dictionary::SubstitutionTable portugueseTable() {
    for (const char* path : {"data/por-eng/poreng.sbs", "../data/por-eng/poreng.sbs", "../../data/por-eng/poreng.sbs",
                             LEXAVO_SOURCE_DIR "/data/por-eng/poreng.sbs"})
        if (std::filesystem::exists(path)) return tools::loadTableFile(path);
    lexavo::fuzz::fail("poreng.sbs not found");
}

std::filesystem::path scratchFile(const char* name) {
    return std::filesystem::temp_directory_path() / ("lexavo-fuzz-" + std::to_string(getpid()) + "-" + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tools::CodePage codePage(860);
    static const lexavo::dictionary::SubstitutionTable table = portugueseTable();
    static const std::filesystem::path sourcePath = scratchFile("source.txt");
    static const std::filesystem::path formsPath = scratchFile("forms.txt");

    const auto pieces = lexavo::fuzz::splitPieces({data, size}, 2);
    std::ofstream(sourcePath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(pieces[0].data()), std::streamsize(pieces[0].size()));
    std::ofstream(formsPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(pieces[1].data()), std::streamsize(pieces[1].size()));

    std::vector<tools::SourceEntry> entries;
    std::vector<tools::FormEntry> forms;
    try {
        entries = tools::readSource(sourcePath);
        forms = tools::readForms(formsPath);
    } catch (const std::runtime_error&) {
        return 0;   // a forms line without its base word: reported, not built
    }
    const tools::BuiltDictionary built =
        tools::buildDictionary(entries, forms, table, codePage, "source.txt", "forms.txt", false);
    if (!built.usable) return 0;

    tools::DictionaryImage image;
    image.table = table;
    image.index = built.index;
    image.tails = built.tails;
    image.records = built.records;
    const auto problems = tools::checkDictionary(image, codePage);
    if (!problems.empty()) {
        fprintf(stderr, "%s: %s\n", problems.front().where.c_str(), problems.front().what.c_str());
        lexavo::fuzz::fail("mkdict built a dictionary the check rejects");
    }
    return 0;
}
