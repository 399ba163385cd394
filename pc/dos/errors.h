// DOS's error codes, as INT 21h functions return them in AX with CF set:
// one list for the kernel's functions and the file system's.
#pragma once

#include <cstdint>

namespace pc {

enum class DosError : uint16_t {
    None = 0x00,
    InvalidFunction = 0x01,
    FileNotFound = 0x02,
    PathNotFound = 0x03,
    TooManyOpenFiles = 0x04,
    AccessDenied = 0x05,
    InvalidHandle = 0x06,
    ArenaTrashed = 0x07,
    InsufficientMemory = 0x08,
    InvalidBlock = 0x09,
    BadEnvironment = 0x0A,
    BadFormat = 0x0B,
    InvalidAccess = 0x0C,
    InvalidDrive = 0x0F,
    CurrentDirectory = 0x10,
    NotSameDevice = 0x11,
    NoMoreFiles = 0x12,
    SeekError = 0x19,
    FailOnCriticalError = 0x53,
};

}  // namespace pc
