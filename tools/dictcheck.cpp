/*
 * Walks a loaded dictionary image from its table through its files, entries and side indexes,
 * collects what breaks the format as place-and-reason pairs, and builds four commands on top of
 * that. One Checker object does a single pass, and its methods share the problem list, the slot
 * index for re-encoding and the set of record offsets already walked. The commands go through
 * onDictionary, which picks the table and code page, loads the files and turns an exception into
 * exit status 1. The dump runs the check first and refuses a damaged dictionary, while the two
 * word commands go straight to the lookup on text from standard input.
 */
#include "tools/dictcheck.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "tools/folded_index.h"
#include "tools/typo_index.h"
#include "dictionary/folded.h"
#include "tools/mkdict.h"
#include "tools/options.h"
#include "tools/tools.h"
#include "tools/unknown_words.h"

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

// Views the string's bytes as unsigned without copying them, so the string must outlive the span.
// Both strings passed for the order check do.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Good for one run() per object: the problem list, the overflow count and the set of walked
// records are not reset, so a second run would report the same table and index problems again and
// skip the records. It holds the image and code page by reference, and both must outlive it.
class Checker {
public:
    Checker(const DictionaryImage& image, const CodePage& codePage, size_t keepAtMost)
        : image_(image), codePage_(codePage), keepAtMost_(keepAtMost) {
        // Built once here because checkRoundTrip needs it for each word and translation it encodes
        // again.
        dict::indexSlots(image_.table, slots_);
    }

    // The order of the steps decides which problems survive a small limit: table first, then whole
    // files, then entries from the top, then the folded and typo indexes. With no entry at all it
    // stops after checkFiles, which has already reported the empty index.
    std::vector<DictionaryProblem> run() {
        checkTable();
        checkFiles();
        const uint32_t count = image_.entryCount();
        if (count == 0) return problems_;
        std::string previousWord;
        const dict::IndexEntry marker = dict::endMarker();
        // The last place is left out because checkFiles judges it against the end marker. With 3
        // entries, positions 0 and 1 are walked.
        for (uint32_t position = 0; position + 1 < count; ++position) {
            // What an editing step cut short by a power failure leaves: an
            // entry written twice, or the end marker or a moved entry
            // standing before the last place.
            const dict::IndexEntry entry = image_.entry(position);
            // Skipping the rest matters: the marker is eleven spaces, so read as an entry its
            // offsets would be 0x202020, or 2105376, and yield misleading reports about tails and
            // records.
            if (std::memcmp(&entry, &marker, sizeof marker) == 0) {
                add(entryName(position), "an end marker before the last entry");
                continue;
            }
            if (position > 0) {
                const dict::IndexEntry above = image_.entry(position - 1);
                if (std::memcmp(&entry, &above, sizeof entry) == 0)
                    add(entryName(position), "the same 11 bytes as the entry above it: one entry stands twice");
            }
            const std::string word = checkEntry(position);
            // Strictly greater, so two neighbouring entries with equal words pass the order check;
            // entries equal in all their bytes are caught by the comparison above instead.
            if (position > 0 && dict::compareWords(bytesOf(previousWord), bytesOf(word)) > 0)
                add(entryName(position), std::string("\"") + shown(word) + "\" sorts before \"" + shown(previousWord) +
                                             "\" of the entry above it");
            previousWord = word;
        }
        checkFoldedIndex(image_, uint16_t(codePage_.number()),
                         [this](std::string where, std::string what) { add(std::move(where), std::move(what)); });
        checkTypoIndex(image_, [this](std::string where, std::string what) { add(std::move(where), std::move(what)); });
        return problems_;
    }

    // Meaningful after run(). With a limit of 100 and 250 problems found, 100 are kept, 150
    // counted, and this gives 250.
    size_t total() const { return problems_.size() + notKept_; }

private:
    // A broken file can have a problem in every entry: only the first ones
    // are kept, the rest counted.
    void add(std::string where, std::string what) {
        if (problems_.size() < keepAtMost_) problems_.push_back({std::move(where), std::move(what)});
        else ++notKept_;
    }
    std::string shown(const std::string& text) const { return codePage_.toUtf8(text); }
    static std::string entryName(uint32_t position) { return "entry " + std::to_string(position); }

    void checkTable() {
        // 42 is the code of "*", which ends a record. If a translation held this slot's text,
        // encoding it would put a 42 in the middle of the record and end it there.
        if (std::string(reinterpret_cast<const char*>(image_.table.slots[42])).empty())
            add("table slot 42", "is empty; it must hold a text no translation contains");
        if (dict::slotLength(image_.table, dict::FallbackCode) == 0)
            add("table slot 254", "is empty; the fallback must stand for one character");
    }

    void checkFiles() {
        // Eleven bytes make an entry, so an index of 25 bytes has two whole ones and is reported
        // at offset 22 with 3 bytes left over.
        if (image_.index.size() % dict::IndexEntryBytes != 0)
            add(std::string(".ndx offset ") + std::to_string(image_.entryCount() * dict::IndexEntryBytes),
                std::to_string(image_.index.size() % dict::IndexEntryBytes) + " bytes after the last whole entry");
        if (image_.entryCount() == 0) {
            add(".ndx", "holds no entry, not even the end marker");
        } else {
            const dict::IndexEntry last = image_.entry(image_.entryCount() - 1);
            const dict::IndexEntry marker = dict::endMarker();
            if (std::memcmp(&last, &marker, sizeof marker) != 0)
                add(entryName(image_.entryCount() - 1), "the last entry is not the end marker (eleven spaces)");
        }
        // A tail offset of 0 means "no tail" in an entry, so offset 0 must never be where a real
        // tail begins.
        if (image_.tails.empty() || image_.tails[0] == 0)
            add(".sfx offset 0", "must hold the filler byte so that no tail starts there");
        // With "*" as the first byte, an entry whose record offset is 0 has a record without
        // translations.
        if (image_.records.empty() || image_.records[0] != dict::RecordEnd)
            add(".rec offset 0", "must hold the empty record \"*\"");
        // The highest offset still addresses a byte, hence the one added: a file may be one byte
        // longer than the largest offset.
        for (const auto& [name, size] : {std::pair{".sfx", image_.tails.size()}, std::pair{".rec", image_.records.size()}})
            if (size > dict::MaxFileOffset + 1)
                add(name, std::to_string(size) + " bytes, past what 24-bit offsets reach");
    }

    // Returns the decoded word for the order check.
    std::string checkEntry(uint32_t position) {
        // Checks run from the raw bytes outward: head, tail, decoded word, round trip, record. A
        // problem does not stop the later ones, so one damaged entry can be reported several
        // times.
        const std::string where = entryName(position);
        const dict::IndexEntry entry = image_.entry(position);
        uint16_t headCodes = 0;
        while (headCodes < dict::HeadCodes && entry.head[headCodes] != 0) ++headCodes;
        // The first 0 ends the word's head, so the bytes behind it must be 0 too.
        for (uint16_t i = headCodes; i < dict::HeadCodes; ++i)
            if (entry.head[i] != 0) add(where, std::string("head has a code after its 0 byte, at byte ") + std::to_string(i));
        if (headCodes == 0) add(where, "the word is empty");
        const uint32_t tailOffset = dict::unpack24(entry.tailOffset);
        // A tail continues a head that is full. A word that ended inside the head has nothing left
        // to put in .sfx.
        if (tailOffset != 0 && headCodes < dict::HeadCodes)
            add(where, std::string("word of ") + std::to_string(headCodes) + " codes has a tail offset");
        if (tailOffset != 0) checkTail(where, tailOffset);
        const std::string word = image_.word(position);
        const Bytes codes = image_.keyCodes(position);
        for (uint8_t code : codes)
            if (dict::slotLength(image_.table, code) == 0)
                add(where, std::string("code ") + std::to_string(code) + " stands for an empty slot");
        // Counted on the decoded text in the code page, before UTF-8. One code can stand for
        // several characters, so a word within the limit on codes can still be too long here.
        if (word.size() > MostCharacters) add(where, std::string("\"") + shown(word) + "\" decodes to more than 34 characters");
        checkRoundTrip(where, "word", codes);
        checkRecord(where, dict::unpack24(entry.recordOffset));
        return word;
    }

    void checkTail(const std::string& where, uint32_t offset) {
        if (offset >= image_.tails.size()) {
            add(where, std::string("tail offset ") + std::to_string(offset) + " is past the end of .sfx (" +
                           std::to_string(image_.tails.size()) + " bytes)");
            return;
        }
        // Stops at the 0 byte or at the end of the file; the tests below tell the two apart by
        // whether offset plus length equals the file's size. An overlong tail is reported for its
        // length alone, even when its 0 byte is missing as well.
        size_t length = 0;
        while (offset + length < image_.tails.size() && image_.tails[offset + length] != 0) ++length;
        if (length == 0) add(where, std::string(".sfx offset ") + std::to_string(offset) + ": the tail is empty");
        if (length > dict::MaxTailCodes)
            add(where, std::string(".sfx offset ") + std::to_string(offset) + ": tail of " + std::to_string(length) + " codes, at most 29");
        else if (offset + length == image_.tails.size())
            add(where, std::string(".sfx offset ") + std::to_string(offset) + ": the tail runs to the end of the file without its 0 byte");
    }

    void checkRecord(const std::string& where, uint32_t offset) {
        if (offset >= image_.records.size()) {
            add(where, std::string("record offset ") + std::to_string(offset) + " is past the end of .rec (" +
                           std::to_string(image_.records.size()) + " bytes)");
            return;
        }
        // Entries may share a record. It is walked once, and its problems are reported under the
        // first entry that points to it.
        if (!checkedRecords_.insert(offset).second) return;
        const std::string at = ".rec offset ";
        size_t position = offset;
        size_t translations = 0;
        // At the top of the loop the position stands where a translation or the closing "*" is
        // due. For the bytes 65 0 66 0 42 it stands at 0, 2 and 4, and the walk ends with two
        // translations counted.
        while (position < image_.records.size() && image_.records[position] != dict::RecordEnd) {
            const size_t start = position;
            while (position < image_.records.size() && image_.records[position] != 0 &&
                   image_.records[position] != dict::RecordEnd)
                ++position;
            const Bytes codes(image_.records.begin() + static_cast<long>(start), image_.records.begin() + static_cast<long>(position));
            ++translations;
            // The file ended inside a translation. Returning here keeps the test after the loop
            // from reporting the same missing "*" a second time.
            if (position == image_.records.size()) {
                add(where, at + std::to_string(start) + ": the record runs to the end of the file without its \"*\"");
                return;
            }
            // After a "*" in this place it is unclear where the record goes on, so the walk stops.
            // The bytes 65 42 end up here, while 65 0 42 is a proper record.
            if (image_.records[position] == dict::RecordEnd) {
                add(where, at + std::to_string(start) + ": a \"*\" (code 42) inside a translation, before its 0 byte");
                return;
            }
            if (codes.size() > dict::MaxWordCodes)
                add(where, at + std::to_string(start) + ": translation of " + std::to_string(codes.size()) + " codes, at most 34");
            const std::string text = decodeWithTable(image_.table, codes);
            if (text.size() > MostCharacters)
                add(where, at + std::to_string(start) + ": translation \"" + shown(text) + "\" longer than 34 characters");
            const std::string slot42(reinterpret_cast<const char*>(image_.table.slots[42]));
            // An empty slot 42 has to be left out, since searching for an empty string succeeds in
            // any text. checkTable has reported that slot already.
            if (!slot42.empty() && text.find(slot42) != std::string::npos)
                add(where, at + std::to_string(start) + ": translation \"" + shown(text) +
                               "\" holds the text of slot 42, so encoding it again gives code 42");
            checkRoundTrip(where + ", " + at + std::to_string(start), "translation", codes);
            ++position;
        }
        // Reached when the last translation has its 0 byte but the file ends right after it, as
        // with 65 0 and nothing more.
        if (position == image_.records.size())
            add(where, at + std::to_string(offset) + ": the record runs to the end of the file without its \"*\"");
        if (translations > MostTranslations)
            add(where, at + std::to_string(offset) + ": " + std::to_string(translations) +
                           " translations, the chooser lists 50");
    }

    // What the resident program types or adds goes through encodeText: a
    // stored text must be what the table makes of its own decoding.
    void checkRoundTrip(const std::string& where, const char* what, const Bytes& codes) {
        // Decodes the codes, encodes the text again and compares the codes, not the texts. If
        // codes 7 and 9 decode to "ab" and the table encodes "ab" as the single code 12, the entry
        // reads correctly but is still reported.
        const std::string text = decodeWithTable(image_.table, codes);
        if (encodeWithTable(image_.table, slots_, text) != codes)
            add(where, std::string(what) + " \"" + shown(text) + "\" is not coded the way the table codes it");
    }

    const DictionaryImage& image_;
    dict::SlotIndex slots_;
    const CodePage& codePage_;
    size_t keepAtMost_;
    std::vector<DictionaryProblem> problems_;
    size_t notKept_ = 0;
    // Offsets of records already walked, filled by checkRecord after its range test.
    std::set<uint32_t> checkedRecords_;
};

}  // namespace

std::vector<DictionaryProblem> checkDictionary(const DictionaryImage& image, const CodePage& codePage) {
    // SIZE_MAX as the limit keeps all the problems, so the list alone is the full result.
    return Checker(image, codePage, SIZE_MAX).run();
}

DictionaryReport checkDictionary(const DictionaryImage& image, const CodePage& codePage, size_t keepAtMost) {
    Checker checker(image, codePage, keepAtMost);
    DictionaryReport report;
    // run() has to come before total(), which counts what the run has gathered.
    report.first = checker.run();
    report.total = checker.total();
    return report;
}

namespace {

// The shared frame of the commands on a built dictionary: TABLE.sbs STEM,
// or STEM alone with STEM.sbs as the table; the code page from --codepage
// or the table's language; the files read whole; errors reported under the
// command's name.
template <class Body>
int onDictionary(const Options& options, Body body) {
    // The body runs inside the try as well, so an exception thrown while checking or dumping also
    // ends as a message and status 1. At least one path is required, because the last one is taken
    // as the stem without a test.
    try {
        const std::filesystem::path stem = options.paths.back();
        const std::filesystem::path table = options.paths.size() == 2 ? std::filesystem::path(options.paths[0])
                                                                      : withExtension(stem, ".sbs");
        const ChosenCodePage chosen = chooseCodePage(options.codePage, {table.string()});
        const CodePage codePage(chosen.number);
        return body(loadDictionary(table, stem), codePage, chosen, stem.string());
    } catch (const std::exception& error) {
        std::cerr << options.command << ": " << error.what() << '\n';
        return 1;
    }
}

std::string problemCount(size_t count) { return std::to_string(count) + (count == 1 ? " problem" : " problems"); }

}  // namespace

int dictcheckCommand(const Options& options) {
    return onDictionary(options, [](const DictionaryImage& image, const CodePage& codePage, const ChosenCodePage& chosen,
                                    const std::string& stem) {
        std::cout << stem << ": " << chosen.described() << '\n';
        const DictionaryReport report = checkDictionary(image, codePage, MostProblemsShown);
        for (const DictionaryProblem& problem : report.first)
            std::cout << stem << ": " << problem.where << ": " << problem.what << '\n';
        // With 250 problems, 100 are listed and this line says 150 more.
        if (report.total > report.first.size())
            std::cout << stem << ": " << report.total - report.first.size() << " more not shown\n";
        // The same count as mkdict's: the end marker apart.
        const uint32_t count = image.entryCount();
        // The count is unsigned, so subtracting the marker from an empty index would wrap round to
        // 4294967295.
        std::cout << stem << ": " << (count == 0 ? 0 : count - 1) << " entries and the end marker checked, "
                  << problemCount(report.total) << '\n';
        return report.total == 0 ? 0 : 1;
    });
}

// What dictcheck rejects would dump as junk, or read past a record.
int dictdumpCommand(const Options& options) {
    return onDictionary(options, [&](const DictionaryImage& image, const CodePage& codePage, const ChosenCodePage& chosen,
                                     const std::string& stem) {
        // A limit of 1 is enough: whenever the total is not 0, the first problem is there for the
        // message below.
        const DictionaryReport report = checkDictionary(image, codePage, 1);
        if (report.total != 0) {
            std::cerr << options.command << ": " << stem << " is damaged, " << problemCount(report.total)
                      << " (dictcheck lists them), the first: " << report.first[0].where << ": " << report.first[0].what
                      << "; nothing dumped\n";
            return 1;
        }
        std::cout << "# " << chosen.described() << '\n';
        // The last place is skipped because the check above has established that it holds the end
        // marker.
        for (uint32_t position = 0; position + 1 < image.entryCount(); ++position) {
            std::cout << codePage.toUtf8(image.word(position));
            for (const std::string& translation : image.translations(position))
                std::cout << '\t' << codePage.toUtf8(translation);
            std::cout << '\n';
        }
        return 0;
    });
}

int unknownWordsCommand(const Options& options) {
    return onDictionary(options, [&](const DictionaryImage& image, const CodePage& codePage, const ChosenCodePage& chosen,
                                     const std::string&) {
        // Standard output is the list of words alone.
        std::cerr << options.command << ": " << chosen.described() << '\n';
        // The words are gathered and printed at the end, so an exception on the way leaves
        // standard output empty instead of holding half a list.
        std::string text, report;
        char chunk[1 << 16];
        // A short read does not end the loop, only a read of 0 bytes does, so input arriving in
        // pieces from a pipe is joined whole.
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text.append(chunk, got);
        const auto take = [&](std::string_view word) {
            report += word;
            report += '\n';
        };
        if (options.has("--untranslated")) {
            const UnknownWordsCount count = untranslatedWords(image, codePage, text, take);
            std::cerr << options.command << ": " << count.words << " words, " << count.unknown << " unknown, "
                      << count.untranslated << " known without a translation\n";
        } else {
            unknownWords(image, codePage, text, take);
        }
        std::cout << report << std::flush;
        return 0;
    });
}

// One word a line in, the word and the Suggested Spelling window's list
// out, tab-separated; a word the spell check knows comes out alone.
int suggestCommand(const Options& options) {
    return onDictionary(options, [&](const DictionaryImage& image, const CodePage& codePage, const ChosenCodePage& chosen,
                                     const std::string& stem) {
        std::cerr << options.command << ": " << chosen.described()
                  << (image.folded.empty() ? ", no folded index " + stem + ".fdx" : std::string()) << '\n';
        std::string text, report;
        char chunk[1 << 16];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text.append(chunk, got);
        // A last line without a newline still counts: the missing newline is taken to be at the
        // end of the text, and the next start then lies past it, which ends the loop.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(start, end - start);
            start = end + 1;
            // Lines ending in CR LF would otherwise carry the CR into the lookup and the output.
            if (!word.empty() && word.back() == '\r') word.pop_back();
            // Blank lines give no output line, so the output matches the input's non-blank lines
            // in order.
            if (word.empty()) continue;
            report += word;
            // A word the code page cannot express is not looked up and comes out alone, looking
            // the same as a word the spell check knows.
            if (const std::optional<std::string> bytes = codePage.fromUtf8(word))
                for (const std::string& suggestion :
                     suggestionsFor(image, uint16_t(codePage.number()), *bytes,
                                    options.variety == "br" ? dictionary::Brazilian : dictionary::European)) {
                    report += '\t';
                    report += codePage.toUtf8(suggestion);
                }
            report += '\n';
        }
        std::cout << report << std::flush;
        return 0;
    });
}

}  // namespace lexavo::tools
