// Register and byte values as failure messages show them: "1C0Dh".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

inline std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", v);
    return text;
}

}  // namespace pc
