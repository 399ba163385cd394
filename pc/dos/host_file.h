// The host side of a file open in DOS: its contents held in host memory in
// 4 KB chunks, each read from the host file the first time DOS touches it
// (a 4.5 MB index a session probes a few hundred times costs a few hundred
// KB, not 4.5 MB), shared by every system file table entry that names the
// same host file, and written through to the host file at each DOS write.
// DOS's sector buffers are filled from these bytes, so a buffer miss costs
// an INT 13h and a memory copy, and a host read only the first time.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pc {

// Which host file a path leads to (device and inode): the same for every
// name of it, a link inside the folder or a name in a renamed directory.
struct HostIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend auto operator<=>(const HostIdentity&, const HostIdentity&) = default;
    // Follows links; none when nothing is there.
    static std::optional<HostIdentity> of(const std::filesystem::path& path);
};

class HostFile {
public:
    // Opens and reads a host file; null when the host refuses it.
    static std::shared_ptr<HostFile> open(const std::filesystem::path& path, uint32_t id);
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    // A number no other file had in this machine's life: the key of its
    // sector buffers.
    uint32_t id() const { return id_; }
    const HostIdentity& identity() const { return identity_; }

    static constexpr uint32_t ChunkBytes = 4096;   // a whole number of sectors

    uint32_t sizeBytes() const { return size_; }
    // The byte at offset (below sizeBytes()) and the rest of its chunk, up
    // to ChunkBytes - offset % ChunkBytes bytes; bytes past the end of the
    // file are 0. A chunk the host cannot read holds zeros.
    const uint8_t* bytesAt(uint32_t offset) const { return chunk(offset / ChunkBytes) + offset % ChunkBytes; }

    // Changes bytes in host memory; writeThrough() then puts them in the
    // host file. Writing past the end extends the file with zeros.
    void store(uint32_t offset, const uint8_t* data, size_t count);
    void resize(uint32_t sizeBytes);
    // False when the host could not write (a full disk, a read-only file).
    bool writeThrough(uint32_t offset, size_t count);
    void setModified(time_t seconds);

private:
    HostFile(int descriptor, uint32_t id) : descriptor_(descriptor), id_(id) {}
    uint8_t* chunk(uint32_t index) const;

    int descriptor_;
    HostIdentity identity_;
    uint32_t id_;
    uint32_t size_ = 0;
    // The bytes of the host file as it was opened that nothing has cut off
    // since: a chunk read later takes these, and zeros after them.
    uint32_t hostBytes_ = 0;
    mutable std::vector<std::unique_ptr<uint8_t[]>> chunks_;   // null until first touched
};

}  // namespace pc
