/*
 * Builds two lookup tables from iconv, byte to UTF-8 and code point to byte, and converts through
 * them with a strict UTF-8 decoder. Both fromUtf8 and firstUnstorable rest on fromUtf8Into, so
 * they agree on which characters the page holds. In the code point table 0 means no byte, which is
 * why the zero byte is handled apart in both directions. The functions at the end pick a page from
 * an option or a file name.
 */
#include "tools/codepage.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace lexavo::tools {

namespace {

iconv_t openConversion(const std::string& to, const std::string& from) {
    iconv_t handle = iconv_open(to.c_str(), from.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert " + from + " to " + to);
    return handle;
}

// One whole conversion; nothing when iconv stops on a character it cannot
// convert. The state is reset first so a failed call leaves nothing behind.
std::optional<std::string> convert(iconv_t handle, std::string_view text) {
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a pointer to non-const characters, hence the copy. For one byte of input, as the
    // constructor passes, the output has 1 * 4 + 8 = 12 bytes of room.
    std::vector<char> input(text.begin(), text.end());
    std::string output(text.size() * 4 + 8, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

}  // namespace

char32_t codePointAt(std::string_view text, size_t at, size_t& bytes) {
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t first = byte(at);
    bytes = 1;
    if (first < 0x80) return first;
    // Length 0 marks a continuation byte (80h to BFh) or a lead of F8h and above. For C3h A9h the
    // length is 2, the mask 7Fh >> 2 = 1Fh leaves 3, and 3 << 6 | 29h gives E9h. On failure bytes
    // stays 1, so a caller can go on at the next byte.
    const size_t length = first >= 0xF8 ? 0 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return InvalidCharacter;
    char32_t value = first & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return InvalidCharacter;
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length: the smallest value that needs that many bytes. C0h 80h decodes to 0,
    // below 80h, and is refused as overlong.
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return InvalidCharacter;
    bytes = length;
    return value;
}

namespace {

size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

}  // namespace

CodePage::CodePage(int number)
    : number_(number),
      toPage_(openConversion("CP" + std::to_string(number), "UTF-8")),
      toUnicode_(openConversion("UTF-8", "CP" + std::to_string(number))),
      byteOf_(0x10000, 0) {
    // iconv says once what each byte is; conversions then go by table.
    for (int byte = 1; byte < 256; ++byte) {
        const char b = char(byte);
        const std::optional<std::string> utf8 = convert(toUnicode_, std::string_view(&b, 1));
        utf8_[size_t(byte)] = utf8 ? *utf8 : "\xEF\xBF\xBD";
        size_t bytes = 0;
        const char32_t c = utf8 ? codePointAt(*utf8, 0, bytes) : InvalidCharacter;
        // When two bytes share a character the lower one keeps it. The size test also drops
        // InvalidCharacter and anything past FFFFh.
        if (utf8 && bytes == utf8->size() && c < byteOf_.size() && byteOf_[c] == 0) byteOf_[c] = uint8_t(byte);
    }
}

CodePage::~CodePage() {
    iconv_close(toPage_);
    iconv_close(toUnicode_);
}

bool CodePage::fromUtf8Into(std::string_view text, uint8_t* out, size_t capacity, size_t& length) const {
    length = 0;
    for (size_t at = 0; at < text.size();) {
        size_t bytes = 1;
        // ASCII, most of any text, without the call.
        const uint8_t lead = uint8_t(text[at]);
        const char32_t c = lead < 0x80 ? char32_t(lead) : codePointAt(text, at, bytes);
        // InvalidCharacter lies far above the table's 10000h entries, so bad UTF-8 fails here too.
        // On failure out keeps the length bytes already written.
        if (c >= byteOf_.size() || length == capacity) return false;
        const uint8_t byte = c == 0 ? 0 : byteOf_[c];
        if (byte == 0 && c != 0) return false;
        out[length++] = byte;
        at += bytes;
    }
    return true;
}

std::optional<std::string> CodePage::fromUtf8(std::string_view text) const {
    std::string result(text.size(), '\0');
    size_t length = 0;
    if (!fromUtf8Into(text, reinterpret_cast<uint8_t*>(result.data()), result.size(), length)) return std::nullopt;
    result.resize(length);
    return result;
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string result;
    result.reserve(bytes.size());
    // The constructor leaves utf8_[0] empty, so the zero byte is added here; without the explicit
    // length 1 the view of "\0" would be empty and the byte lost.
    for (char byte : bytes) result += byte == 0 ? std::string_view("\0", 1) : std::string_view(utf8_[uint8_t(byte)]);
    return result;
}

std::string CodePage::firstUnstorable(std::string_view text) const {
    for (size_t i = 0; i < text.size();) {
        // Cut to what is left, so a truncated last character is still passed on and reported.
        const size_t length = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        uint8_t byte = 0;
        size_t stored = 0;
        if (!fromUtf8Into(text.substr(i, length), &byte, 1, stored)) return std::string(text.substr(i, length));
        i += length;
    }
    return {};
}

std::optional<int> knownCodePageOfStem(std::string_view stem) {
    if (stem == "poreng") return 860;
    if (stem == "daneng") return 865;
    if (stem == "ruseng") return 866;
    if (stem == "engspa" || stem == "gereng") return 437;
    return std::nullopt;
}

int codePageOfStem(std::string_view stem) { return knownCodePageOfStem(stem).value_or(437); }

ChosenCodePage chooseCodePage(std::optional<int> given, std::initializer_list<std::string_view> namedFiles) {
    if (given) return {*given, "--codepage"};
    for (const std::string_view file : namedFiles) {
        // stem() drops the folder and the last extension. Given my.sbs and then /d/ruseng.sbs, the
        // first names no language and the second gives 866.
        const std::filesystem::path path(file);
        if (const auto page = knownCodePageOfStem(path.stem().string()))
            return {*page, "the language of " + path.filename().string()};
    }
    return {437, "the default: no language in the name of " +
                     (namedFiles.size() == 0 ? std::string("the files") : std::filesystem::path(*namedFiles.begin()).filename().string()) +
                     "; --codepage names another"};
}

}  // namespace lexavo::tools
