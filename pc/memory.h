// The real-mode address space: 1 MiB plus the high memory area, as bytes.
//
// Everything a PC keeps in memory (vectors, the BIOS data area, DOS's
// tables, programs' data, the text screen) lives here and nowhere else, so
// a test can look at any byte where a real PC would have it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace pc {

// A linear (physical) address. Does not convert silently from integers or
// from far pointers: say which you mean.
struct Linear {
    uint32_t value = 0;
    constexpr Linear() = default;
    constexpr explicit Linear(uint32_t v) : value(v) {}
    constexpr Linear plusBytes(uint32_t n) const { return Linear(value + n); }
    friend constexpr bool operator==(Linear, Linear) = default;
    friend constexpr auto operator<=>(Linear, Linear) = default;
};

// segment:offset. Arithmetic on the offset wraps inside the segment, as the
// 8086 does; the linear address may reach past 1 MiB (into the HMA) until
// Memory folds it back with A20 off.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    constexpr FarPtr() = default;
    constexpr FarPtr(uint16_t seg, uint16_t off) : segment(seg), offset(off) {}

    constexpr Linear linearUnwrapped() const {
        return Linear(uint32_t(segment) * 16u + offset);
    }
    // Offset arithmetic wraps at 64 KiB inside the segment.
    constexpr FarPtr plusWrapped(uint16_t n) const {
        return FarPtr(segment, uint16_t(offset + n));
    }
    // As a vector table entry stores it: offset in the low word.
    constexpr uint32_t toVectorDword() const {
        return uint32_t(segment) << 16 | offset;
    }
    static constexpr FarPtr fromVectorDword(uint32_t v) {
        return FarPtr(uint16_t(v >> 16), uint16_t(v));
    }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

// Little-endian 16- and 32-bit fields with alignment 1, for structures that
// live in PC memory at any byte address.
struct Le16 {
    uint8_t b[2] = {0, 0};
    constexpr Le16() = default;
    constexpr Le16(uint16_t v) : b{uint8_t(v), uint8_t(v >> 8)} {}
    constexpr operator uint16_t() const { return uint16_t(b[0] | b[1] << 8); }
    constexpr Le16& operator=(uint16_t v) { b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); return *this; }
    constexpr Le16& operator+=(int v) { return *this = uint16_t(uint16_t(*this) + v); }
    constexpr Le16& operator-=(int v) { return *this = uint16_t(uint16_t(*this) - v); }
    constexpr Le16& operator++() { return *this += 1; }
    constexpr Le16& operator--() { return *this -= 1; }
};
static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);

struct Le32 {
    uint8_t b[4] = {0, 0, 0, 0};
    constexpr Le32() = default;
    constexpr Le32(uint32_t v) : b{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)} {}
    constexpr operator uint32_t() const {
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    constexpr Le32& operator=(uint32_t v) { *this = Le32(v); return *this; }
};
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

// A far pointer as a 4-byte field in PC memory (offset first).
struct FarField {
    Le16 offset;
    Le16 segment;
    constexpr FarField() = default;
    constexpr FarField(FarPtr p) : offset(p.offset), segment(p.segment) {}
    constexpr operator FarPtr() const { return FarPtr(segment, offset); }
};
static_assert(sizeof(FarField) == 4 && alignof(FarField) == 1);

// A structure that may be laid over PC memory: fixed layout, byte alignment.
template <class T>
concept PcStruct = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T> && alignof(T) == 1;

class Memory {
public:
    static constexpr uint32_t ConventionalBytes = 0x100000;   // 1 MiB
    static constexpr uint32_t TotalBytes = 0x10FFF0;          // FFFF:FFFF + 1

    // The bytes stay where they are for the memory's lifetime (the
    // processor keeps their address), so a Memory is neither copied nor
    // moved.
    Memory() : bytes_(TotalBytes, 0) {}
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // With A20 off (the default, as DOS programs of this era expect),
    // addresses past 1 MiB wrap around to 0.
    void setA20(bool enabled) { a20_ = enabled; }
    bool a20() const { return a20_; }

    Linear resolve(FarPtr p) const {
        uint32_t lin = p.linearUnwrapped().value;
        return Linear(a20_ ? lin : (lin & 0xFFFFF));
    }

    uint8_t readByte(Linear a) const { return bytes_[fold(a.value)]; }
    void writeByte(Linear a, uint8_t v) { bytes_[fold(a.value)] = v; }
    uint8_t readByte(FarPtr p) const { return readByte(resolve(p)); }
    void writeByte(FarPtr p, uint8_t v) { writeByte(resolve(p), v); }

    // Words and dwords: each byte's offset wraps inside the segment. Almost
    // every access lies in one piece and is moved at once; one that runs
    // past its segment's end or across the 1 MiB wrap goes byte by byte.
    uint16_t readWord(FarPtr p) const {
        if (const uint8_t* at = contiguousOrNull(p, 2)) [[likely]]
            return loadLe16(at);
        return uint16_t(readByte(p) | readByte(p.plusWrapped(1)) << 8);
    }
    void writeWord(FarPtr p, uint16_t v) {
        if (uint8_t* at = contiguousOrNull(p, 2)) [[likely]] {
            storeLe16(at, v);
            return;
        }
        writeByte(p, uint8_t(v));
        writeByte(p.plusWrapped(1), uint8_t(v >> 8));
    }
    uint32_t readDword(FarPtr p) const {
        if (const uint8_t* at = contiguousOrNull(p, 4)) [[likely]]
            return uint32_t(loadLe16(at)) | uint32_t(loadLe16(at + 2)) << 16;
        return uint32_t(readWord(p)) | uint32_t(readWord(p.plusWrapped(2))) << 16;
    }
    void writeDword(FarPtr p, uint32_t v) {
        if (uint8_t* at = contiguousOrNull(p, 4)) [[likely]] {
            storeLe16(at, uint16_t(v));
            storeLe16(at + 2, uint16_t(v >> 16));
            return;
        }
        writeWord(p, uint16_t(v));
        writeWord(p.plusWrapped(2), uint16_t(v >> 16));
    }

    // A little-endian word at a host address, moved as one word when the
    // host is little-endian too.
    static uint16_t loadLe16(const uint8_t* at) {
        if constexpr (std::endian::native == std::endian::little) {
            uint16_t w;
            std::memcpy(&w, at, 2);
            return w;
        } else {
            return uint16_t(at[0] | at[1] << 8);
        }
    }
    static uint32_t loadLe32(const uint8_t* at) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t d;
            std::memcpy(&d, at, 4);
            return d;
        } else {
            return uint32_t(loadLe16(at)) | uint32_t(loadLe16(at + 2)) << 16;
        }
    }
    static void storeLe16(uint8_t* to, uint16_t w) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(to, &w, 2);
        } else {
            to[0] = uint8_t(w);
            to[1] = uint8_t(w >> 8);
        }
    }

    void readBytes(FarPtr p, std::span<uint8_t> out) const {
        for (size_t i = 0; i < out.size(); ++i) out[i] = readByte(p.plusWrapped(uint16_t(i)));
    }
    void writeBytes(FarPtr p, std::span<const uint8_t> in) {
        for (size_t i = 0; i < in.size(); ++i) writeByte(p.plusWrapped(uint16_t(i)), in[i]);
    }
    void fill(FarPtr p, size_t count, uint8_t v) {
        for (size_t i = 0; i < count; ++i) writeByte(p.plusWrapped(uint16_t(i)), v);
    }

    // A structure laid over PC memory at a far address. The structure must
    // not run past the end of its segment or across the 1 MiB wrap; both
    // would break the contiguous view, and no DOS structure does either.
    template <PcStruct T>
    T& at(FarPtr p) {
        return *reinterpret_cast<T*>(contiguous(p, sizeof(T)));
    }
    template <PcStruct T>
    const T& at(FarPtr p) const {
        return *reinterpret_cast<const T*>(const_cast<Memory*>(this)->contiguous(p, sizeof(T)));
    }

    // A contiguous view of n bytes from p (same rule as at()).
    std::span<uint8_t> view(FarPtr p, size_t n) { return {contiguous(p, n), n}; }
    std::span<const uint8_t> view(FarPtr p, size_t n) const {
        return {const_cast<Memory*>(this)->contiguous(p, n), n};
    }

    std::span<const uint8_t> all() const { return bytes_; }

    // The host bytes from linear address a, for a caller that knows they
    // end at or below 1 MiB: there A20 changes nothing and nothing wraps, so
    // no check is made (the vector table, the BIOS data area, a stack frame
    // whose place was worked out and compared with ConventionalBytes).
    uint8_t* lowBytes(Linear a) { return bytes_.data() + a.value; }
    const uint8_t* lowBytes(Linear a) const { return bytes_.data() + a.value; }

    // The n bytes from p when they lie in one piece (inside the segment and
    // not across the 1 MiB wrap), else null: for a caller with a byte-wise
    // path for the rare case. Bytes that end at or below 1 MiB lie where the
    // address says whatever A20 is, so the common case is two compares and
    // no look at A20. Above 1 MiB, with A20 on, FFFF:FFFF is the last byte
    // there is, so a piece that stays in its segment fits.
    uint8_t* contiguousOrNull(FarPtr p, size_t n) {
        const uint32_t linear = p.linearUnwrapped().value;
        const bool inSegment = uint32_t(p.offset) + n <= 0x10000;
        if (linear + n <= ConventionalBytes && inSegment) [[likely]]
            return bytes_.data() + linear;
        const uint32_t start = fold(linear);
        if (!inSegment || (!a20_ && start + n > ConventionalBytes)) return nullptr;
        return bytes_.data() + start;
    }
    const uint8_t* contiguousOrNull(FarPtr p, size_t n) const {
        return const_cast<Memory*>(this)->contiguousOrNull(p, n);
    }

private:
    uint32_t fold(uint32_t lin) const { return a20_ ? lin : (lin & 0xFFFFF); }
    // Every structure and view goes through here, so the check is inline
    // and only the fault is not.
    uint8_t* contiguous(FarPtr p, size_t n) {
        uint8_t* bytes = contiguousOrNull(p, n);
        if (bytes == nullptr) [[unlikely]]
            notContiguous(p, n);
        return bytes;
    }
    [[noreturn]] static void notContiguous(FarPtr p, size_t n);

    std::vector<uint8_t> bytes_;
    bool a20_ = false;
};

}  // namespace pc
