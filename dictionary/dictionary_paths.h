// The seven path buffers of a language's files, in fixed order. Start-up
// fills all seven from the dictionary directory; a language switch rewrites
// the first six and leaves the hotkey file where start-up found it.
#pragma once

#include <cstdint>

namespace lexavo::dictionary {

inline constexpr uint16_t PathBytes = 40;   // 39 characters and the NUL

enum class DictionaryFile : uint8_t { Index, Records, Tails, Substitution, Help, Grammar, Hotkeys };
inline constexpr uint16_t DictionaryFileCount = 7;

struct DictionaryPaths {
    uint8_t path[DictionaryFileCount][PathBytes];
};
static_assert(sizeof(DictionaryPaths) == 280 && alignof(DictionaryPaths) == 1);

inline const uint8_t* pathOf(const DictionaryPaths& paths, DictionaryFile file) {
    return paths.path[uint8_t(file)];
}
inline uint8_t* pathOf(DictionaryPaths& paths, DictionaryFile file) { return paths.path[uint8_t(file)]; }

}  // namespace lexavo::dictionary
