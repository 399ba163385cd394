/*
 * Prints the finding to stderr, then aborts, so no caller continues.
 */
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_input.h"

namespace lexavo::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace lexavo::fuzz
