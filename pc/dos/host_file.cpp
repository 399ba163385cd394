/*
 * Keeps a host file's whole contents in memory and carries changes back to it. The static open
 * returns an object only once every byte has been read, so a non-null HostFile starts complete.
 * store and resize touch memory only; writeThrough must follow for the host to see the change, and
 * setModified after that, since writing moves the file's time.
 */
#include "pc/dos/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace pc {

std::optional<HostIdentity> HostIdentity::of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return HostIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

std::shared_ptr<HostFile> HostFile::open(const std::filesystem::path& path, uint32_t id) {
    // A file that opens only for reading is still served; its writes then fail in writeThrough.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    std::shared_ptr<HostFile> file(new HostFile(descriptor, id));
    struct stat info {};
    // The shared pointer already owns the descriptor, so an early return from here on closes it.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0x7FFFFFFF) return nullptr;
    file->identity_ = HostIdentity{uint64_t(info.st_dev), uint64_t(info.st_ino)};
    file->bytes_.resize(size_t(info.st_size));
    size_t have = 0;
    while (have < file->bytes_.size()) {
        const ssize_t got = ::pread(descriptor, file->bytes_.data() + have, file->bytes_.size() - have, off_t(have));
        if (got <= 0) return nullptr;
        have += size_t(got);
    }
    return file;
}

HostFile::~HostFile() { ::close(descriptor_); }

void HostFile::store(uint32_t offset, const uint8_t* data, size_t count) {
    if (offset + count > bytes_.size()) bytes_.resize(offset + count, 0);
    std::memmove(bytes_.data() + offset, data, count);
}

void HostFile::resize(uint32_t sizeBytes) { bytes_.resize(sizeBytes, 0); }

void HostFile::setModified(time_t seconds) {
    const struct timespec stamps[2] = {{seconds, 0}, {seconds, 0}};
    ::futimens(descriptor_, stamps);
}

bool HostFile::writeThrough(uint32_t offset, size_t count) {
    // Setting the length first makes the host file grow or shrink to match bytes_, so a count of
    // zero is enough after resize.
    if (::ftruncate(descriptor_, off_t(bytes_.size())) != 0) return false;
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(descriptor_, bytes_.data() + offset + done, count - done, off_t(offset + done));
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

}  // namespace pc
