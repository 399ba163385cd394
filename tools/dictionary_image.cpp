/*
 * Reads a dictionary's files whole into memory and works on them by entry position. loadDictionary
 * fills a DictionaryImage, which the methods here then only read: an entry is copied out of the
 * index, its key codes are completed from the tails, and codes become text through the
 * substitution table. findWord bisects the same index and returns a position for entry, word or
 * translations. Those take the position as given, so a caller keeps it below entryCount(). Loading
 * and writing failures are thrown as runtime_error with the path in the message.
 */
#include "tools/dictionary_image.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/input_file.h"

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

std::span<const uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Walks the bytes once, counting characters per line. CR is not counted, so "abcd" with CR LF
// passes at 4 and "abcde" is refused at its fifth character. The Ctrl-Z test comes first, which
// leaves whatever follows the end mark unjudged.
std::string substitutionFileProblem(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return "the file is empty";
    size_t line = 1, length = 0;
    for (const uint8_t byte : bytes) {
        if (byte == 26) break;  // Ctrl-Z ends a DOS text file
        if (byte == 0) return "line " + std::to_string(line) + " holds a 0 byte";
        if (byte == '\n') {
            // The 255th line feed raises line to 256 and ends the check, so the content of later
            // lines is not looked at.
            if (++line > 255) break;
            length = 0;
        } else if (byte != '\r' && ++length > 4) {
            return "line " + std::to_string(line) + " is longer than 4 characters";
        }
    }
    return {};
}

Bytes readFileBytes(const std::filesystem::path& path) {
    std::ifstream in = openInputFile(path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on a failed stream. That becomes size 0 instead of a huge allocation, and
    // because the fail bit stays set the read below still throws. A file that is really empty
    // reads 0 bytes and succeeds.
    Bytes bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void writeFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps line feeds from being translated on hosts that do so. An open that fails
    // needs no test of its own: the stream is then already failed, write does nothing, and the
    // test below throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

std::filesystem::path withExtension(const std::filesystem::path& stem, const char* extension) {
    std::filesystem::path path = stem;
    // Appends to the name as it stands, where replace_extension would drop what follows a dot in
    // the stem: "a.b" with ".ndx" gives "a.b.ndx".
    path += extension;
    return path;
}

dict::SubstitutionTable loadTableFile(const std::filesystem::path& path) {
    const Bytes bytes = readFileBytes(path);
    // Checked before loading, so a table that fails the check never reaches the loader and the
    // message can name the line.
    if (const std::string problem = substitutionFileProblem(bytes); !problem.empty())
        throw std::runtime_error(path.string() + " is not a substitution table: " + problem);
    dict::SubstitutionTable table{};
    dict::loadSubstitutionTable(table, bytes);
    return table;
}

Bytes encodeWithTable(const dict::SubstitutionTable& table, const std::string& text) {
    dict::SlotIndex index;
    dict::indexSlots(table, index);
    return encodeWithTable(table, index, text);
}

Bytes encodeWithTable(const dict::SubstitutionTable& table, const dict::SlotIndex& index, const std::string& text) {
    // Sized for one code per byte of text and one more. The encoder's return value then cuts the
    // buffer to the codes in use.
    Bytes codes(text.size() + 1, 0);
    codes.resize(dict::encodeText(table, index, asBytes(text), codes));
    return codes;
}

std::string decodeWithTable(const dict::SubstitutionTable& table, const Bytes& codes) {
    // A slot holds at most four characters, so 10 codes need at most 40 bytes and get 41. The
    // resize afterwards leaves the decoded length.
    std::vector<uint8_t> text(codes.size() * 4 + 1, 0);
    text.resize(dict::decodeCodes(table, codes, text));
    return std::string(text.begin(), text.end());
}

dict::IndexEntry DictionaryImage::entry(uint32_t position) const {
    dict::IndexEntry result;
    // Copied out, so the result does not depend on the image staying alive. The position is
    // widened to size_t before multiplying, which keeps the byte offset from wrapping at 32 bits
    // on a 64-bit host.
    std::memcpy(&result, index.data() + size_t(position) * dict::IndexEntryBytes, sizeof result);
    return result;
}

namespace {

// The stored word's codes of the entry at position into codes (36 bytes),
// as the search reads them; returns how many.
uint16_t keyCodesInto(const DictionaryImage& image, uint32_t position, std::span<uint8_t> codes) {
    const dict::IndexEntry e = image.entry(position);
    const uint32_t tailOffset = dict::unpack24(e.tailOffset);
    std::span<const uint8_t> tail;
    // Offset 0 means the entry has no tail. An offset at or past the end of the tails also leaves
    // the span empty, and one close to the end is clipped: with 100 bytes of tails and offset 90,
    // at most 10 bytes are passed.
    if (tailOffset != 0 && tailOffset < image.tails.size())
        tail = std::span<const uint8_t>(image.tails)
                   .subspan(tailOffset, std::min<size_t>(dict::TailReadBytes, image.tails.size() - tailOffset));
    return dict::entryKey(e, tail, codes);
}

}  // namespace

Bytes DictionaryImage::keyCodes(uint32_t position) const {
    Bytes key(dict::CodeBufferBytes, 0);
    key.resize(keyCodesInto(*this, position, key));
    return key;
}

// In buffers on the stack: the folded index and the checks decode every
// word of the index, some 400,000 for poreng.
std::string DictionaryImage::word(uint32_t position) const {
    uint8_t text[dict::CodeBufferBytes];
    const uint16_t length = wordInto(position, text);
    return std::string(reinterpret_cast<const char*>(text), length);
}

uint16_t DictionaryImage::wordInto(uint32_t position, std::span<uint8_t> text) const {
    // The search decodes into a 36-byte buffer, so it sees at most 35
    // characters of a word.
    uint8_t codes[dict::CodeBufferBytes] = {};
    const uint16_t count = keyCodesInto(*this, position, codes);
    // Only the count codes in use are decoded. text must really have room for CodeBufferBytes,
    // since first() on a shorter span is undefined.
    return dict::decodeCodes(table, std::span<const uint8_t>(codes, count), text.first(dict::CodeBufferBytes));
}

std::vector<std::string> DictionaryImage::translations(uint32_t position) const {
    std::vector<std::string> result;
    const uint32_t offset = dict::unpack24(entry(position).recordOffset);
    // An entry whose record lies outside the records has no translations; subspan must not be
    // called with an offset past the end.
    if (offset >= records.size()) return result;
    const std::span<const uint8_t> record = std::span<const uint8_t>(records).subspan(offset);
    uint16_t at = 0;
    Bytes codes(dict::CodeBufferBytes, 0);
    while (at < record.size()) {
        // codeLength measures the buffer afterwards, so codes left over from a longer translation
        // before this one must not remain.
        std::fill(codes.begin(), codes.end(), 0);
        // nextTranslation moves at forward through the record, and a result of 0 ends the list.
        // The record is cut to 0xFFFF bytes because at is a 16-bit position.
        if (dict::nextTranslation(record.first(std::min<size_t>(record.size(), 0xFFFF)), at, codes) == 0) break;
        result.push_back(decodeWithTable(table, Bytes(codes.begin(), codes.begin() + dict::codeLength(codes))));
    }
    return result;
}

DictionaryImage loadDictionary(const std::filesystem::path& tablePath, const std::filesystem::path& stem) {
    DictionaryImage image;
    image.table = loadTableFile(tablePath);
    image.index = readFileBytes(withExtension(stem, ".ndx"));
    image.tails = readFileBytes(withExtension(stem, ".sfx"));
    image.records = readFileBytes(withExtension(stem, ".rec"));
    // The table and the three files above are required, and a failure to read one throws. The
    // folded and typo indexes are read only when they exist; otherwise their vectors stay empty.
    if (const std::filesystem::path folded = withExtension(stem, ".fdx"); std::filesystem::exists(folded))
        image.folded = readFileBytes(folded);
    if (const std::filesystem::path typos = withExtension(stem, ".tdx"); std::filesystem::exists(typos))
        image.typos = readFileBytes(typos);
    return image;
}

SearchResult findWord(const DictionaryImage& image, std::span<const uint8_t> word) {
    const uint32_t count = image.entryCount();
    // Without this, high would start at -1 and the final comparison would read outside the index.
    if (count == 0) return {0, false};
    auto compare = [&](uint32_t position) {
        const auto& entry = *reinterpret_cast<const dict::IndexEntry*>(image.index.data() + size_t(position) * dict::IndexEntryBytes);
        const uint32_t tailOffset = dict::unpack24(entry.tailOffset);
        std::span<const uint8_t> tail;
        if (tailOffset != 0 && tailOffset < image.tails.size())
            tail = std::span<const uint8_t>(image.tails).subspan(tailOffset, std::min<size_t>(dict::TailReadBytes, image.tails.size() - tailOffset));
        return dict::compareStoredWord(image.table, word, entry, tail);
    };
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(count) - 1;
    // The answer stays within low to high. middle rounds down and is therefore below high, so each
    // round shrinks the range and the last entry is not compared here. An equal entry keeps the
    // left half, which yields the first of several equals. With 5 entries and a word belonging at
    // 3: middle 2 is smaller, low becomes 3; middle 3 is not smaller, high becomes 3.
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (compare(static_cast<uint32_t>(middle)) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    // The loop only finds the place; this last comparison decides whether the word is there. For a
    // word behind all others the place is the last entry.
    return {static_cast<uint32_t>(high), compare(static_cast<uint32_t>(high)) == 0};
}

SearchResult findWord(const DictionaryImage& image, const std::string& word) { return findWord(image, asBytes(word)); }

}  // namespace lexavo::tools
