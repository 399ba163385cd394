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
      toUnicode_(openConversion("UTF-8", "CP" + std::to_string(number))) {}

CodePage::~CodePage() {
    iconv_close(toPage_);
    iconv_close(toUnicode_);
}

std::optional<std::string> CodePage::fromUtf8(std::string_view text) const { return convert(toPage_, text); }

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string result;
    for (char byte : bytes) {
        auto one = convert(toUnicode_, std::string_view(&byte, 1));
        result += one ? *one : "\xEF\xBF\xBD";
    }
    return result;
}

std::string CodePage::firstUnstorable(std::string_view text) const {
    for (size_t i = 0; i < text.size();) {
        const size_t length = std::min(utf8Length(static_cast<unsigned char>(text[i])), text.size() - i);
        if (!convert(toPage_, text.substr(i, length))) return std::string(text.substr(i, length));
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
        const std::filesystem::path path(file);
        if (const auto page = knownCodePageOfStem(path.stem().string()))
            return {*page, "the language of " + path.filename().string()};
    }
    return {437, "the default: no language in the name of " +
                     (namedFiles.size() == 0 ? std::string("the files") : std::filesystem::path(*namedFiles.begin()).filename().string()) +
                     "; --codepage names another"};
}

}  // namespace lexavo::tools
