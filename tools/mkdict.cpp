#include "tools/mkdict.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <unordered_map>

#include "tools/folded_index.h"
#include "tools/typo_index.h"
#include "tools/options.h"
#include "tools/table_maker.h"
#include "tools/tools.h"

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

// A view, not a copy: it holds while the string lives and is not changed.
std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A text's codes, at most 34, held in place: a heap block for each of
// poreng's 415,000 words cost more than encoding them.
struct Codes {
    uint8_t bytes[MostCharacters + 1] = {};
    uint8_t count = 0;
    size_t size() const { return count; }
    operator std::span<const uint8_t>() const { return {bytes, count}; }
};

struct Stored {
    std::string text;  // code page bytes
    Codes codes;
};

struct PendingEntry {
    std::string text;
    Codes codes;
    // 0 means no translations: that offset holds the InitialRecord byte pushed first, so real
    // records start at 1.
    uint32_t recordOffset;
    bool isForm;
};

class Builder {
public:
    Builder(const dict::SubstitutionTable& table, const CodePage& codePage, BuiltDictionary& built)
        : table_(table), codePage_(codePage), built_(built) {
        // Made once here, since the index serves each encoding that follows.
        dict::indexSlots(table_, slots_);
    }

    // where() names the line, made only for a problem: for each of
    // poreng's 405,000 forms it cost a heap block.
    template <class Where>
    std::optional<Stored> storable(const std::string& utf8, const Where& where, const char* what) {
        auto problem = [&](const std::string& why) {
            built_.problems.push_back(where() + ": " + what + " \"" + utf8 + "\" " + why);
            return std::nullopt;
        };
        if (utf8.empty()) return problem("is empty");
        std::optional<std::string> text = codePage_.fromUtf8(utf8);
        if (!text)
            return problem(std::string("has a character code page ") + std::to_string(codePage_.number()) +
                           " lacks: " + codePage_.firstUnstorable(utf8));
        if (text->size() > MostCharacters)
            return problem(std::string("is too long: ") + std::to_string(text->size()) + " characters, at most 34");
        // A code stands for at least one character, so 34 codes hold any
        // text of 34 characters, as encodeWithTable's buffer would.
        Codes codes;
        codes.count = uint8_t(dict::encodeText(table_, slots_, bytesOf(*text), codes.bytes));
        // Decoded in place: at most 34 codes of at most 4 characters each.
        uint8_t decoded[MostCharacters * (dict::SlotTextBytes - 1) + 1];
        const uint16_t length = dict::decodeCodes(table_, codes, decoded);
        if (std::string_view(reinterpret_cast<const char*>(decoded), length) != *text)
            return problem("does not come back unchanged through the table");
        return Stored{std::move(*text), codes};
    }

    const dict::SubstitutionTable& table_;
    dict::SlotIndex slots_;
    const CodePage& codePage_;
    BuiltDictionary& built_;
};

// Silent below 50,000 items. From there on it prints at each multiple and at the end, so 120,000
// words report at 50,000, 100,000 and 120,000. The carriage return lets the next report overwrite
// the line; the last one ends it.
void progress(bool show, const char* stage, size_t done, size_t total) {
    if (show && total >= 50000 && (done % 50000 == 0 || done == total))
        std::cerr << "lexavo mkdict: " << stage << ' ' << done << " of " << total << (done == total ? "\n" : "\r") << std::flush;
}

// An entry to sort: the first 16 characters of its text as the index order
// takes them (a to z as A to Z), big-endian, zeros after the text's end, so
// that items whose numbers differ are in the order of their texts (a text
// holds no 0 byte, and one that ends first is the smaller); and where the
// entry stands in the input.
struct SortItem {
    uint64_t high, low;
    uint32_t index;
};

SortItem sortItem(const std::string& text, uint32_t index) {
    uint8_t bytes[16] = {};
    for (size_t i = 0; i < std::min<size_t>(sizeof bytes, text.size()); ++i) {
        const uint8_t c = uint8_t(text[i]);
        bytes[i] = c >= 'a' && c <= 'z' ? uint8_t(c - 'a' + 'A') : c;
    }
    SortItem item{0, 0, index};
    for (size_t i = 0; i < 8; ++i) item.high = item.high << 8 | bytes[i];
    for (size_t i = 8; i < 16; ++i) item.low = item.low << 8 | bytes[i];
    return item;
}

}  // namespace

BuiltDictionary buildDictionary(const std::vector<SourceEntry>& entries, const std::vector<FormEntry>& forms,
                                const dict::SubstitutionTable& table, const CodePage& codePage,
                                const std::string& sourceName, const std::string& formsName, bool showProgress) {
    BuiltDictionary built;
    Builder builder(table, codePage, built);
    BuildFigures& figures = built.figures;
    built.records.push_back(dict::InitialRecord);
    built.tails.push_back(dict::InitialTail);
    std::vector<PendingEntry> pending;
    pending.reserve(entries.size() + forms.size());
    // Of a headword, its first line's record and entry; one table, sized
    // once for all the headwords (grown step by step, it rehashed gereng's
    // 190,000 about a dozen times).
    struct Headword {
        uint32_t record;
        size_t pending;
    };
    std::unordered_map<std::string, Headword> headwords;
    headwords.reserve(entries.size());
    // Stored codes, in order, for the records that forms of several words
    // merge; without forms (gereng's 190,000 words) nothing is merged.
    std::unordered_map<uint32_t, std::vector<Bytes>> translationsOfRecord;
    const bool merging = !forms.empty();

    for (size_t i = 0; i < entries.size(); ++i) {
        progress(showProgress, "words", i + 1, entries.size());
        const SourceEntry& entry = entries[i];
        const auto where = [&] { return sourceName + ":" + std::to_string(entry.line); };
        std::optional<Stored> word = builder.storable(entry.headword, where, "word");
        if (!word) continue;
        const uint32_t recordOffset = static_cast<uint32_t>(built.records.size());
        size_t count = 0;
        for (const std::string& translation : entry.translations) {
            if (count == MostTranslations) {
                built.problems.push_back(where() + ": word \"" + entry.headword + "\" has " +
                                         std::to_string(entry.translations.size()) +
                                         " translations; the chooser lists 50, the rest are left out");
                break;
            }
            std::optional<Stored> stored = builder.storable(translation, where, "translation");
            if (!stored) continue;
            uint8_t buffer[dict::CodeBufferBytes * 2];
            const uint16_t length = dict::storeTranslation(stored->codes, buffer);
            if (length == 0) {
                built.problems.push_back(where() + ": translation \"" + translation + "\" would hold code 42");
                continue;
            }
            built.records.insert(built.records.end(), buffer, buffer + length);
            const std::span<const uint8_t> codes = stored->codes;
            if (merging) translationsOfRecord[recordOffset].emplace_back(codes.begin(), codes.end());
            figures.plainTranslationBytes += stored->text.size();
            figures.storedTranslationCodes += stored->codes.size();
            ++count;
        }
        figures.translations += count;
        uint32_t wordRecord = 0;
        if (count > 0) {
            built.records.push_back(dict::RecordEnd);
            wordRecord = recordOffset;
        } else {
            built.problems.push_back(where() + ": word \"" + entry.headword + "\" keeps no translation (empty record)");
        }
        headwords.try_emplace(entry.headword, Headword{wordRecord, pending.size()});
        pending.push_back({std::move(word->text), std::move(word->codes), wordRecord, false});
        ++figures.headwords;
    }
    // The record of a form's bases: the base's own when just one of them has
    // translations, else one record of all their translations in turn (each
    // once, 50 at most), made once for each list of records.
    // The list of records is made in one vector for all of poreng's 680,000
    // forms, and copied only into a new merged record's key.
    std::map<std::vector<uint32_t>, uint32_t> mergedRecordOf;
    std::vector<uint32_t> records;
    auto addRecordOf = [&](const std::string& base) {
        auto found = headwords.find(base);
        if (found != headwords.end() && found->second.record != 0 &&
            std::find(records.begin(), records.end(), found->second.record) == records.end())
            records.push_back(found->second.record);
    };
    // A headword that is also a form has its own word first among its bases.
    auto recordOfBases = [&](const std::string* own, const std::vector<std::string>& bases) -> uint32_t {
        records.clear();
        if (own) addRecordOf(*own);
        for (const std::string& base : bases)
            if (!own || base != *own) addRecordOf(base);
        if (records.size() <= 1) return records.empty() ? 0 : records.front();
        auto [where, inserted] = mergedRecordOf.try_emplace(records, static_cast<uint32_t>(built.records.size()));
        if (!inserted) return where->second;
        std::vector<Bytes> kept;
        for (uint32_t record : records)
            for (const Bytes& codes : translationsOfRecord[record])
                if (kept.size() < MostTranslations && std::find(kept.begin(), kept.end(), codes) == kept.end())
                    kept.push_back(codes);
        for (const Bytes& codes : kept) {
            uint8_t buffer[dict::CodeBufferBytes * 2];
            const uint16_t length = dict::storeTranslation(codes, buffer);
            built.records.insert(built.records.end(), buffer, buffer + length);
        }
        built.records.push_back(dict::RecordEnd);
        ++figures.mergedRecords;
        return where->second;
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        progress(showProgress, "forms", i + 1, forms.size());
        const FormEntry& form = forms[i];
        if (auto headword = headwords.find(form.form); headword != headwords.end()) {
            // A headword that is also a form of other words: its own
            // translations first, then theirs.
            PendingEntry& entry = pending[headword->second.pending];
            const uint32_t record = recordOfBases(&form.form, form.bases);
            if (record != entry.recordOffset) {
                entry.recordOffset = record;
                ++figures.extendedHeadwords;
            }
            continue;
        }
        std::optional<Stored> word = builder.storable(form.form, [&] { return formsName + ":" + std::to_string(form.line); }, "form");
        if (!word) continue;
        pending.push_back({std::move(word->text), std::move(word->codes), recordOfBases(nullptr, form.bases), true});
    }

    // In the index order, a headword before the forms equal to it (those
    // forms would never be found by the search, so they are dropped); of
    // forms equal in that order, one with translations goes first and is the
    // one kept: a name without translations (Chaves) would otherwise hide the
    // plural of a word (chaves, of chave). Stable, so other equal entries
    // keep the order they came in. What is sorted is a
    // small item per entry whose first 16 characters in that order settle
    // almost every comparison, not the entries themselves.
    std::vector<SortItem> sorted;
    sorted.reserve(pending.size());
    for (uint32_t i = 0; i < pending.size(); ++i) sorted.push_back(sortItem(pending[i].text, i));
    std::stable_sort(sorted.begin(), sorted.end(), [&pending](const SortItem& a, const SortItem& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const PendingEntry& left = pending[a.index];
        const PendingEntry& right = pending[b.index];
        if (const int order = dict::compareWords(bytesOf(left.text), bytesOf(right.text)); order != 0) return order < 0;
        if (left.isForm != right.isForm) return !left.isForm;
        return left.isForm && left.recordOffset != 0 && right.recordOffset == 0;
    });
    std::unordered_map<std::string, uint32_t> tailOffsets;
    tailOffsets.reserve(sorted.size());
    const PendingEntry* previous = nullptr;
    for (const SortItem& item : sorted) {
        const PendingEntry& entry = pending[item.index];
        const bool sameWord = previous != nullptr && dict::compareWords(bytesOf(entry.text), bytesOf(previous->text)) == 0;
        if (entry.isForm && sameWord) continue;
        // The same word twice with the same record (two source lines that
        // both kept no translation) would be one entry written twice, which
        // the check rightly takes for a damaged index: it is kept once.
        if (sameWord && entry.recordOffset == previous->recordOffset && entry.text == previous->text) continue;
        previous = &entry;
        if (entry.isForm) ++figures.forms;
        figures.plainWordBytes += entry.text.size();
        figures.storedWordCodes += entry.codes.size();
        const std::span<const uint8_t> tail = dict::tailOf(entry.codes);
        uint32_t tailOffset = 0;
        if (!tail.empty()) {
            // Tails are never rewritten in place (a changed word gets a new
            // one), so entries with the same tail can share it.
            const std::string key(tail.begin(), tail.end());
            auto [where, inserted] = tailOffsets.try_emplace(key, static_cast<uint32_t>(built.tails.size()));
            if (inserted) {
                built.tails.insert(built.tails.end(), tail.begin(), tail.end());
                built.tails.push_back(0);
            } else {
                ++figures.sharedTails;
            }
            tailOffset = where->second;
        }
        const dict::IndexEntry indexEntry = dict::makeIndexEntry(entry.codes, tailOffset, entry.recordOffset);
        const auto* raw = reinterpret_cast<const uint8_t*>(&indexEntry);
        built.index.insert(built.index.end(), raw, raw + sizeof indexEntry);
    }
    const dict::IndexEntry marker = dict::endMarker();
    const auto* raw = reinterpret_cast<const uint8_t*>(&marker);
    built.index.insert(built.index.end(), raw, raw + sizeof marker);
    for (const auto& [name, size] : {std::pair{".sfx", built.tails.size()}, std::pair{".rec", built.records.size()}})
        if (size > dict::MaxFileOffset) {
            built.problems.push_back(std::string(name) + " would be " + std::to_string(size) +
                                     " bytes, past the 16,777,215 that 24-bit offsets reach");
            built.usable = false;
        }
    return built;
}

namespace {

// compressBound gives room for the worst case, so the buffer is large enough; compress2 then
// replaces size with the length it used.
size_t gzipSize(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<Bytef> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    return size;
}

// Whole-number arithmetic, rounded to the nearest tenth: 2 of 3 gives (2000 + 1) / 3 = 667, shown
// as 66.7%. An empty whole gives "-" instead of a division by zero.
std::string percent(size_t part, size_t whole) {
    if (whole == 0) return "-";
    const long tenths = static_cast<long>((part * 1000 + whole / 2) / whole);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// The plain text of words and translations, one a line, for the gzip figure.
std::string plainText(const std::vector<SourceEntry>& entries, const std::vector<FormEntry>& forms,
                      const CodePage& codePage) {
    // A text the code page cannot hold adds an empty line. Texts that the build refuses for
    // another reason, such as their length, are still included.
    std::string text;
    for (const SourceEntry& entry : entries) {
        text += codePage.fromUtf8(entry.headword).value_or("") + '\n';
        for (const std::string& translation : entry.translations) text += codePage.fromUtf8(translation).value_or("") + '\n';
    }
    for (const FormEntry& form : forms) text += codePage.fromUtf8(form.form).value_or("") + '\n';
    return text;
}

// Makes a table from the texts of SOURCE and any forms, writes it to OUT.sbs and reports how well
// it packs those same texts.
int makeTable(const Options& options) {
    const std::filesystem::path output = options.paths[1];
    // A table file named for no language takes the page of its source's name.
    const ChosenCodePage chosen = chooseCodePage(options.codePage, {options.paths[1], options.paths[0]});
    const CodePage codePage(chosen.number);
    const std::vector<SourceEntry> entries = readSource(options.paths[0]);
    const std::vector<FormEntry> forms = options.forms ? readForms(*options.forms) : std::vector<FormEntry>{};
    // Forms alone are enough for a table. With neither words nor forms it stops here, before the
    // output file is touched.
    if (entries.empty() && forms.empty()) {
        std::cerr << options.command << ": " << options.paths[0] << " holds no entry; no table written\n";
        return 1;
    }
    // Texts the code page cannot hold are passed over without a message here; a later build names
    // them through storable.
    TableCorpus corpus;
    for (const SourceEntry& entry : entries) {
        if (auto word = codePage.fromUtf8(entry.headword)) corpus.words.push_back(*word);
        for (const std::string& translation : entry.translations)
            if (auto text = codePage.fromUtf8(translation)) corpus.translations.push_back(*text);
    }
    for (const FormEntry& form : forms)
        if (auto word = codePage.fromUtf8(form.form)) corpus.words.push_back(*word);
    const MadeTable made = makeSubstitutionTable(corpus, codePage.number());
    for (const std::string& problem : made.problems) std::cerr << output.string() << ": " << problem << '\n';
    const Bytes file = substitutionFileBytes(made);
    writeFileBytes(output, file);

    // The figures use a table loaded from the file's own bytes, so they measure what a build with
    // this file gets.
    dict::SubstitutionTable table{};
    dict::loadSubstitutionTable(table, file);
    dict::SlotIndex slots;
    dict::indexSlots(table, slots);
    size_t plain = 0, stored = 0, groups = 0;
    for (const auto* list : {&corpus.words, &corpus.translations})
        for (const std::string& text : *list) {
            plain += text.size();
            stored += encodeWithTable(table, slots, text).size();
        }
    for (const std::string& slot : made.slots) groups += slot.size() > 1 ? 1 : 0;
    std::cout << output.string() << ": " << chosen.described() << ", " << groups
              << " groups of 2-4 characters; corpus of " << plain
              << " bytes stored in " << stored << " codes (" << percent(stored, plain) << ")";
    if (options.has("--gzip")) std::cout << ", gzip -9 of the plain text " << gzipSize(plainText(entries, forms, codePage)) << " bytes";
    std::cout << '\n';
    // The problems do not hold back the file, which is written by now, but they make the status 1.
    return made.problems.empty() ? 0 : 1;
}

int buildFiles(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    const std::filesystem::path stem = options.paths[2];
    // The table was made for the dictionary's language; the output's name
    // says nothing about the text.
    const ChosenCodePage chosen = chooseCodePage(options.codePage, {options.paths[1]});
    const CodePage codePage(chosen.number);
    // The two files are read side by side; a fault in the source is still
    // the one reported when both have one.
    std::future<std::vector<FormEntry>> formsRead = std::async(std::launch::async, [&options] {
        return options.forms ? readForms(*options.forms) : std::vector<FormEntry>{};
    });
    const std::vector<SourceEntry> entries = readSource(options.paths[0]);
    const std::vector<FormEntry> forms = formsRead.get();
    const dict::SubstitutionTable table = loadTableFile(options.paths[1]);
    const BuiltDictionary built = buildDictionary(entries, forms, table, codePage, options.paths[0],
                                                  options.forms.value_or(""), !options.has("--quiet"));
    if (options.problems) {
        std::ofstream list(*options.problems, std::ios::binary | std::ios::trunc);
        for (const std::string& problem : built.problems) list << problem << '\n';
        if (!list) throw std::runtime_error("cannot write " + *options.problems);
    } else {
        for (const std::string& problem : built.problems) std::cerr << problem << '\n';
    }
    if (!built.usable) {
        for (const std::string& problem : built.problems)
            if (problem.rfind(".sfx", 0) == 0 || problem.rfind(".rec", 0) == 0)
                std::cerr << options.command << ": " << problem << '\n';
        return 1;
    }
    // An index of nothing but its end marker is no dictionary.
    if (built.figures.headwords + built.figures.forms == 0) {
        std::cerr << options.command << ": " << options.paths[0] << ": no entry could be stored (" << entries.size()
                  << " in the source, " << built.problems.size() << " left out); no dictionary written\n";
        return 1;
    }
    writeFileBytes(withExtension(stem, ".ndx"), built.index);
    writeFileBytes(withExtension(stem, ".sfx"), built.tails);
    writeFileBytes(withExtension(stem, ".rec"), built.records);
    // The folded index is made from the index as written, so it holds what
    // the search finds.
    DictionaryImage image{table, built.index, built.tails, built.records, {}, {}};
    const WordFrequencies frequencies = options.frequencies ? readFrequencies(*options.frequencies, codePage) : WordFrequencies{};
    const std::set<std::string> brazilian =
        options.varieties ? readVarieties(*options.varieties, codePage) : std::set<std::string>{};
    const FoldedWords words = foldedWords(image, uint16_t(codePage.number()));
    // The two indexes only read the words, so they are made side by side.
    FoldedIndexFigures folded;
    std::future<Bytes> foldedMade =
        std::async(std::launch::async, [&] { return buildFoldedIndex(words, frequencies, folded, brazilian); });
    TypoIndexFigures typos;
    const Bytes typoIndex = buildTypoIndex(words, frequencies, typos);
    const Bytes foldedIndex = foldedMade.get();
    writeFileBytes(withExtension(stem, ".fdx"), foldedIndex);
    writeFileBytes(withExtension(stem, ".tdx"), typoIndex);
    const BuildFigures& f = built.figures;
    const size_t plain = f.plainWordBytes + f.plainTranslationBytes;
    const size_t files = built.index.size() + built.tails.size() + built.records.size();
    // Compressing the whole text again costs more than the build itself, so
    // the figure is made only when asked for.
    const std::string gzipFigure =
        options.has("--gzip") ? ", gzip -9 of the text " + std::to_string(gzipSize(plainText(entries, forms, codePage))) : "";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << stem.string() << ": " << chosen.described() << ", "
              << built.index.size() / dict::IndexEntryBytes - 1 << " entries (" << f.headwords
              << " words, " << f.forms << " forms) and the end marker, " << f.translations << " translations; .ndx "
              << built.index.size() << ", .sfx " << built.tails.size() << ", .rec " << built.records.size()
              << " bytes\n"
              << stem.string() << ": words " << f.plainWordBytes << " bytes in " << f.storedWordCodes << " codes ("
              << percent(f.storedWordCodes, f.plainWordBytes) << "), translations " << f.plainTranslationBytes
              << " bytes in " << f.storedTranslationCodes << " codes ("
              << percent(f.storedTranslationCodes, f.plainTranslationBytes) << "); all files " << files
              << " bytes for " << plain << " bytes of text" << gzipFigure << "; " << f.sharedTails
              << " shared tails; " << f.mergedRecords << " records for forms of several words, " << f.extendedHeadwords
              << " headwords with other words' translations; " << built.problems.size() << " left out; "
              << static_cast<long>(seconds * 1000)
              << " ms in all\n"
              << stem.string() << ": folded index .fdx " << foldedIndex.size() << " bytes, " << folded.keys
              << " keys, " << folded.candidates << " candidates, " << folded.ranked << " of them ranked by "
              << (options.frequencies ? *options.frequencies : std::string("no frequency list"))
              << (options.varieties ? ", " + std::to_string(brazilian.size()) + " Brazilian spellings from " + *options.varieties
                                    : std::string())
              << '\n'
              << stem.string() << ": typo index .tdx " << typoIndex.size() << " bytes, " << typos.keys << " keys in "
              << typos.buckets << " buckets, " << typos.largest << " in the fullest\n";
    return 0;
}

}  // namespace

// Returns 2 for a wrong number of paths, 1 when the work fails or is refused, and 0 on success.
// Errors thrown while reading or writing end here as a message.
int mkdictCommand(const Options& options) {
    const bool table = options.has("--make-table");
    if (options.paths.size() != (table ? 2u : 3u)) {
        std::cerr << options.command << ": "
                  << (table ? "--make-table takes SOURCE OUT.sbs\n" : "takes SOURCE TABLE.sbs OUTSTEM\n");
        return 2;
    }
    try {
        return table ? makeTable(options) : buildFiles(options);
    } catch (const std::exception& error) {
        std::cerr << options.command << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace lexavo::tools
