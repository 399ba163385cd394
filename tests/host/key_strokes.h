// Key strokes as short readable text for test failures: "+1D" a make code,
// "-1D" its break, "E0:" before a grey key's code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/key_names.h"

namespace host {

inline std::string describeKey(const ScanKey& key) {
    char text[12];
    std::snprintf(text, sizeof text, "%s%02X", key.prefix == pc::KeyPrefix::E0 ? "E0:" : "", key.makeCode);
    return text;
}

inline std::string describeStrokes(const std::vector<KeyAction>& actions) {
    std::string text;
    for (const KeyAction& a : actions) text += (a.edge == Edge::Press ? "+" : "-") + describeKey(a.key) + " ";
    return text;
}

}  // namespace host
