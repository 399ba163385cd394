/*
 * Keeps a regular host file's contents as chunks in host memory and moves them to and from its
 * descriptor. Opening records only identity and size; chunk() reads a piece at its first use, for
 * readers, store() and writeThrough() alike. store() and resize() change memory alone, so a
 * writeThrough() must follow for the host file to get the new bytes and length.
 */
#include "pc/dos/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pc {

std::optional<HostIdentity> HostIdentity::of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return HostIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

std::shared_ptr<HostFile> HostFile::open(const std::filesystem::path& path, uint32_t id) {
    int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A file opened this way can still be read, but writeThrough() returns false at its ftruncate.
    if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    std::shared_ptr<HostFile> file(new HostFile(descriptor, id));
    struct stat info {};
    // The HostFile already owns the descriptor, so returning null here also closes it.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0x7FFFFFFF) return nullptr;
    file->identity_ = HostIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
    file->size_ = uint32_t(info.st_size);
    file->hostBytes_ = file->size_;
    file->chunks_.resize((file->size_ + ChunkBytes - 1) / ChunkBytes);
    return file;
}

HostFile::~HostFile() { ::close(descriptor_); }

uint8_t* HostFile::chunk(uint32_t index) const {
    std::unique_ptr<uint8_t[]>& bytes = chunks_[index];
    if (bytes) [[likely]]
        return bytes.get();
    bytes = std::make_unique<uint8_t[]>(ChunkBytes);   // zeros
    const uint32_t from = index * ChunkBytes;
    // With hostBytes_ 5000, chunk 1 starts at 4096 and takes 904 bytes; the rest stays zero.
    const uint32_t wanted = from < hostBytes_ ? std::min(ChunkBytes, hostBytes_ - from) : 0;
    for (uint32_t have = 0; have < wanted;) {
        const ssize_t got = ::pread(descriptor_, bytes.get() + have, wanted - have, off_t(from + have));
        // An error or an early end of file discards the partial read too, so the whole chunk is
        // zeros.
        if (got <= 0) {
            std::memset(bytes.get(), 0, ChunkBytes);
            break;
        }
        have += uint32_t(got);
    }
    return bytes.get();
}

void HostFile::store(uint32_t offset, const uint8_t* data, size_t count) {
    // Growing comes first because chunk() indexes chunks_ without a bounds check.
    if (offset + count > size_) resize(uint32_t(offset + count));
    while (count > 0) {
        const uint32_t within = offset % ChunkBytes;
        // Ten bytes at offset 4090 go as 6 into chunk 0, then 4 into chunk 1.
        const size_t piece = std::min<size_t>(count, ChunkBytes - within);
        std::memmove(chunk(offset / ChunkBytes) + within, data, piece);
        offset += uint32_t(piece);
        data += piece;
        count -= piece;
    }
}

// Past the end the bytes are zeros: those of a chunk that stays are
// cleared when the file is cut, and the host's are not read again.
void HostFile::resize(uint32_t sizeBytes) {
    if (sizeBytes < size_) {
        // This never rises again: cut from 5000 to 100 and regrown, the file reads zeros from 100
        // on.
        hostBytes_ = std::min(hostBytes_, sizeBytes);
        if (const uint32_t within = sizeBytes % ChunkBytes; within != 0)
            if (std::unique_ptr<uint8_t[]>& last = chunks_[sizeBytes / ChunkBytes])
                std::memset(last.get() + within, 0, ChunkBytes - within);
    }
    chunks_.resize((size_t(sizeBytes) + ChunkBytes - 1) / ChunkBytes);
    size_ = sizeBytes;
}

void HostFile::setModified(time_t seconds) {
    const struct timespec stamps[2] = {{seconds, 0}, {seconds, 0}};
    ::futimens(descriptor_, stamps);
}

bool HostFile::writeThrough(uint32_t offset, size_t count) {
    // Setting the length first carries a cut or an extension to the host even when count is 0.
    if (::ftruncate(descriptor_, off_t(size_)) != 0) return false;
    while (count > 0) {
        const uint32_t within = offset % ChunkBytes;
        const size_t piece = std::min<size_t>(count, ChunkBytes - within);
        const uint8_t* bytes = chunk(offset / ChunkBytes) + within;
        for (size_t done = 0; done < piece;) {
            const ssize_t put = ::pwrite(descriptor_, bytes + done, piece - done, off_t(offset + done));
            if (put <= 0) return false;
            done += size_t(put);
        }
        offset += uint32_t(piece);
        count -= piece;
    }
    return true;
}

}  // namespace pc
