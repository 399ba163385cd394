// Counts every allocation through operator new in a benchmark executable
// that links allocation_counter.cpp, so a benchmark can show that its hot
// path allocates nothing.
#pragma once

#include <cstdint>

uint64_t allocationCount();
