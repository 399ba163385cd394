// The error codes of the kernel's own INT 21h functions (memory, processes),
// as they return them in AX with CF set.
#pragma once

#include <cstdint>

namespace pc {

enum class KernelError : uint16_t {
    None = 0x00,
    InvalidFunction = 0x01,
    FileNotFound = 0x02,
    ArenaTrashed = 0x07,
    InsufficientMemory = 0x08,
    InvalidBlock = 0x09,
    BadEnvironment = 0x0A,
    BadFormat = 0x0B,
};

}  // namespace pc
