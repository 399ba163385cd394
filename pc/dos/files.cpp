#include "pc/dos/files.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "pc/dos/file_common.h"
#include "pc/dos/host_file.h"
#include "pc/dos/structures.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

// As DOS 5 reports without LASTDRIVE= in CONFIG.SYS.
constexpr uint8_t LastDriveCount = 5;

// Where a sector of a file notionally lies on the disk.
uint32_t notionalSector(uint32_t fileId, uint32_t sector) { return fileId * 7919u + sector; }

// Runs its function when the scope ends, also when an exception (a
// program ended from inside INT 24h) unwinds through it.
template <class Function>
struct OnExit {
    Function function;
    ~OnExit() { function(); }
};
template <class Function>
OnExit(Function) -> OnExit<Function>;

// Asks for a sector's host bytes towards the processor's cache, so that
// a miss's INT 13h runs while they come instead of the copy after it
// waiting for them: the eight lines of a whole sector at once, the first
// of the short last one. In line by force: GCC finds that a function of
// nothing but prefetches has no effect and drops the call.
static_assert(HostFile::ChunkBytes % Sector == 0, "a sector lies within one chunk of its file");

[[gnu::always_inline]] inline void prefetchSector(const HostFile& file, uint32_t sector) {
    constexpr size_t Line = 64;
    const size_t from = size_t(sector) * Sector;
    if (from >= file.sizeBytes()) return;
    const uint8_t* const bytes = file.bytesAt(uint32_t(from));
    if (file.sizeBytes() - from < Sector) {
        __builtin_prefetch(bytes);
        return;
    }
#pragma GCC unroll 8
    for (size_t at = 0; at < Sector; at += Line) __builtin_prefetch(bytes + at);
}

}  // namespace

DosFiles::DosFiles(Board& board, Dos& dos, DriveFolders drives)
    : board_(board),
      dos_(dos),
      drives_{DriveTree(drives.a), DriveTree(drives.b), DriveTree(drives.c)},
      disk_(board, dos),
      buffers_(FarPtr(Dos::FileSystemSegment, BuffersOffset)) {}

DosFiles::~DosFiles() = default;

void DosFiles::install() {
    Memory& memory = board_.memory;
    memory.fill(FarPtr(Dos::FileSystemSegment, 0), EndOffset, 0);
    SftHeader& header = memory.at<SftHeader>(systemFileTable());
    header.next = FarPtr(0xFFFF, 0xFFFF);
    header.entryCount = SftEntries;
    // AUX, CON and PRN hold the first entries, as the boot opens them; they
    // come alive when the first process's handles name them.
    const DosDevice devices[] = {DosDevice::Auxiliary, DosDevice::Console, DosDevice::Printer};
    for (uint8_t i = 0; i < 3; ++i) {
        SftEntry& entry = sft(i);
        entry.openMode = 2;
        entry.deviceInfo = deviceInfo(devices[i]);
        const FcbName name = deviceName(devices[i]);
        std::memcpy(entry.name, name.chars.data(), sizeof entry.name);
        open_[i] = OpenFile{devices[i], 0, nullptr};
    }
}

// ---- handles -------------------------------------------------------------

// A process's job file table: its size at PSP:32h and its place at
// PSP:34h, as the process may have set them (0 and 0:0 in a PSP without the
// DOS 3 fields: the 20 slots at PSP:18h).
uint16_t DosFiles::jftSize(const Psp& process) {
    const uint16_t size = process.handleCount;
    return size == 0 ? uint16_t(Psp::HandleCount) : size;
}

FarPtr DosFiles::jftSlot(uint16_t psp, const Psp& process, uint16_t handle) {
    FarPtr table = process.handleTable;
    if (table == FarPtr()) table = FarPtr(psp, uint16_t(offsetof(Psp, handles)));
    return table.plusWrapped(handle);
}

uint16_t DosFiles::jftSize(uint16_t psp) const { return jftSize(board_.memory.at<Psp>(FarPtr(psp, 0))); }

FarPtr DosFiles::jftSlot(uint16_t psp, uint16_t handle) const {
    return jftSlot(psp, board_.memory.at<Psp>(FarPtr(psp, 0)), handle);
}

// Every handle call comes here, so the PSP is looked at once for both the
// table's size and its place.
[[gnu::always_inline]] inline SftEntry* DosFiles::openEntry(uint16_t psp, uint16_t handle, uint8_t& index) {
    const Psp& process = board_.memory.at<Psp>(FarPtr(psp, 0));
    if (handle >= jftSize(process)) return nullptr;
    // The table's place does not hang on the slot, so it is found while the
    // slot is being read; the entries lie in one piece inside the segment.
    SftEntry* const entries = &sft(0);
    const uint8_t slot = board_.memory.readByte(jftSlot(psp, process, handle));
    // `index` is written last: a byte written through a reference may be
    // any byte, so the compiler would fetch the memory's place again.
    SftEntry* const entry = slot < SftEntries ? entries + slot : nullptr;
    index = slot;
    return entry != nullptr && entry->referenceCount != 0 ? entry : nullptr;
}

DosError DosFiles::sftOfHandle(uint16_t psp, uint16_t handle, uint8_t& index) {
    return openEntry(psp, handle, index) != nullptr ? DosError::None : DosError::InvalidHandle;
}

DosError DosFiles::newHandle(uint16_t psp, uint16_t& handle) {
    const uint16_t size = jftSize(psp);
    for (handle = 0; handle < size; ++handle)
        if (board_.memory.readByte(jftSlot(psp, handle)) == ClosedHandle) return DosError::None;
    return DosError::TooManyOpenFiles;
}

DosError DosFiles::newSft(uint8_t& index) {
    // The boot's devices keep their entries even while no handle names them.
    for (index = PrinterSft + 1; index < SftEntries; ++index)
        if (sft(index).referenceCount == 0) return DosError::None;
    return DosError::TooManyOpenFiles;
}

void DosFiles::release(uint8_t index) {
    SftEntry& entry = sft(index);
    if (entry.referenceCount == 0) return;
    --entry.referenceCount;
    if (entry.referenceCount != 0 || index <= PrinterSft) return;
    OpenFile& open = open_[index];
    if (open.file && open.file.use_count() == 1) buffers_.dropFrom(open.file->id(), 0);
    open = OpenFile{};
}

DosError DosFiles::closeHandle(uint16_t psp, uint16_t handle) {
    uint8_t index = 0;
    if (DosError error = sftOfHandle(psp, handle, index); error != DosError::None) return error;
    release(index);
    board_.memory.writeByte(jftSlot(psp, handle), ClosedHandle);
    return DosError::None;
}

void DosFiles::openStandardHandles(uint16_t psp) {
    const uint8_t standard[] = {ConsoleSft, ConsoleSft, ConsoleSft, AuxiliarySft, PrinterSft};
    const uint16_t size = jftSize(psp);
    for (uint16_t handle = 0; handle < size; ++handle) {
        const uint8_t index = handle < std::size(standard) ? standard[handle] : ClosedHandle;
        board_.memory.writeByte(jftSlot(psp, handle), index);
        if (index != ClosedHandle) {
            ++sft(index).referenceCount;
            sft(index).ownerPsp = psp;
        }
    }
}

void DosFiles::inheritHandles(uint16_t parentPsp, uint16_t childPsp) {
    const uint16_t parentSize = jftSize(parentPsp);
    const uint16_t childSize = jftSize(childPsp);
    for (uint16_t handle = 0; handle < childSize; ++handle) {
        uint8_t index = ClosedHandle;
        if (handle < parentSize) index = board_.memory.readByte(jftSlot(parentPsp, handle));
        if (index < SftEntries && sft(index).referenceCount != 0 && !(sft(index).openMode & NoInheritance))
            ++sft(index).referenceCount;
        else
            index = ClosedHandle;
        board_.memory.writeByte(jftSlot(childPsp, handle), index);
    }
}

void DosFiles::closeProcessHandles(uint16_t psp) {
    const uint16_t size = jftSize(psp);
    for (uint16_t handle = 0; handle < size; ++handle)
        if (board_.memory.readByte(jftSlot(psp, handle)) != ClosedHandle) closeHandle(psp, handle);
}

// ---- open, create, close ---------------------------------------------------

DosError DosFiles::openLocated(uint16_t psp, const Located& where, uint16_t mode, uint16_t& handle) {
    uint8_t index = 0;
    if (DosError error = newHandle(psp, handle); error != DosError::None) return error;
    if (DosError error = newSft(index); error != DosError::None) return error;
    OpenFile open{where.device, where.path.drive, nullptr};
    DosStamp stamp;
    uint8_t attribute = 0;
    if (where.device == DosDevice::None) {
        open.file = hostFileFor(where.entry->hostPath);
        if (!open.file) return DosError::AccessDenied;
        stamp = stampOf(where.entry->hostPath);
        attribute = attributeOf(*where.entry);
    }
    SftEntry& entry = sft(index);
    entry = SftEntry{};
    entry.referenceCount = 1;
    entry.openMode = mode;
    entry.attribute = attribute;
    entry.deviceInfo = open.file ? uint16_t(FileClean | where.path.drive) : deviceInfo(where.device);
    entry.time = stamp.time;
    entry.date = stamp.date;
    entry.sizeBytes = open.file ? open.file->sizeBytes() : 0;
    const FcbName name = open.file ? *where.path.last : deviceName(where.device);
    std::memcpy(entry.name, name.chars.data(), sizeof entry.name);
    entry.ownerPsp = psp;
    open_[index] = std::move(open);
    board_.memory.writeByte(jftSlot(psp, handle), index);
    return DosError::None;
}

DosError DosFiles::open(uint16_t psp, std::string_view text, uint8_t mode, uint16_t& handle) {
    if ((mode & AccessMask) > 2) return DosError::InvalidAccess;
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::FileNotFound, where); error != DosError::None)
        return error;
    if (!where.path.last) return DosError::PathNotFound;
    if (where.device == DosDevice::Clock) return DosError::AccessDenied;
    if (where.device == DosDevice::None) {
        if (!where.entry) return DosError::FileNotFound;
        if (where.entry->directory) return DosError::AccessDenied;
        if ((mode & AccessMask) != 0 && (attributeOf(*where.entry) & ReadOnlyAttribute)) return DosError::AccessDenied;
    }
    // Sharing modes are not enforced: there is no SHARE.
    return openLocated(psp, where, uint16_t(mode & (AccessMask | NoInheritance | 0x70)), handle);
}

DosError DosFiles::create(uint16_t psp, std::string_view text, uint16_t attribute, uint16_t& handle) {
    if (attribute & (VolumeAttribute | DirectoryAttribute)) return DosError::AccessDenied;
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::PathNotFound, where); error != DosError::None)
        return error;
    if (!where.path.last) return DosError::PathNotFound;
    if (where.device == DosDevice::Clock) return DosError::AccessDenied;
    if (where.device != DosDevice::None) return openLocated(psp, where, 2, handle);
    if (where.entry && (where.entry->directory || (attributeOf(*where.entry) & ReadOnlyAttribute)))
        return DosError::AccessDenied;
    // Both must be free before the file is touched.
    uint16_t freeHandle = 0;
    uint8_t freeSft = 0;
    if (DosError error = newHandle(psp, freeHandle); error != DosError::None) return error;
    if (DosError error = newSft(freeSft); error != DosError::None) return error;
    if (DosError error = touchDirectory(where.path.drive, Transfer::Write, where.path.text());
        error != DosError::None)
        return error;

    const fs::path hostPath = where.entry ? where.entry->hostPath : *where.parent / hostName(*where.path.last);
    std::shared_ptr<HostFile> file;
    if (const auto identity = HostIdentity::of(hostPath); where.entry && identity)
        if (auto it = hostFiles_.find(*identity); it != hostFiles_.end()) file = it->second.lock();
    if (file) {  // open elsewhere: its handles see it empty
        const uint32_t oldSize = file->sizeBytes();
        file->resize(0);
        if (!file->writeThrough(0, 0)) return DosError::AccessDenied;
        sizeChanged(*file, oldSize);
        writeFaults_.released(where.path.drive, oldSize);
    } else if (where.entry) {
        std::error_code error;
        const uintmax_t oldSize = fs::file_size(hostPath, error);
        fs::resize_file(hostPath, 0, error);
        if (error) return DosError::AccessDenied;
        writeFaults_.released(where.path.drive, uint32_t(std::min<uintmax_t>(oldSize, UINT32_MAX)));
    } else {
        // Exclusive: a host entry DOS cannot see (a link out of the folder
        // among them) is never followed or overwritten.
        FILE* created = std::fopen(hostPath.c_str(), "wbx");
        if (!created) return DosError::AccessDenied;
        std::fclose(created);
    }
    if (const auto identity = HostIdentity::of(hostPath))
        extraAttributes_[*identity] = uint8_t((attribute & KeptAttributes) | ArchiveAttribute);
    where.entry = HostEntry{*where.path.last, hostPath, false};
    // A file created read-only still gets a handle that may write.
    DosError error = openLocated(psp, where, 2, handle);
    if (error == DosError::None)
        sft(board_.memory.readByte(jftSlot(psp, handle))).attribute = uint8_t(attribute | ArchiveAttribute);
    if (attribute & ReadOnlyAttribute) {
        std::error_code ignored;
        fs::permissions(hostPath, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ignored);
    }
    return error;
}

// ---- read, write, seek -------------------------------------------------------

// Every transfer asks for a sector, and most find it: the look-up is
// worked out in line where it is asked, the miss is a call.
[[gnu::always_inline]] inline DosError DosFiles::fillSector(const OpenFile& open, uint32_t sector,
                                                            bool readFromDisk, FarPtr& buffer) {
    if (buffers_.find(open.file->id(), sector, buffer)) return DosError::None;
    return fillBuffer(open, sector, readFromDisk, buffer);
}

// fillSector() on a miss: a buffer reserved and filled, through INT 13h
// when it must hold the sector's bytes.
DosError DosFiles::fillBuffer(const OpenFile& open, uint32_t sector, bool readFromDisk, FarPtr& buffer) {
    const uint32_t id = open.file->id();
    if (readFromDisk) prefetchSector(*open.file, sector);
    buffer = buffers_.reserve();
    // The buffers lie in one piece in DOS's own segment, below 1 MiB: no
    // check is needed.
    static_assert(uint32_t(EndSegment) * 16 <= Memory::ConventionalBytes);
    const std::span<uint8_t> bytes(board_.memory.lowBytes(buffer.linearUnwrapped()), Sector);
    DiskOutcome outcome = DiskOutcome::Failed;
    bool labelled = false;
    {
        // An abort answered to INT 24h unwinds through here too: a buffer
        // not filled goes back holding nothing.
        OnExit settle{[&] {
            if (!labelled) buffers_.release(buffer);
        }};
        outcome = readFromDisk ? disk_.transfer(open.drive, Transfer::Read, DiskArea::Data,
                                                notionalSector(id, sector), buffer)
                               : DiskOutcome::Done;
        if (outcome == DiskOutcome::Done) {
            // Past the end of the file a buffer holds zeros, so a file that
            // grows into a buffered sector finds its new bytes zero.
            const HostFile& file = *open.file;
            const size_t from = size_t(sector) * Sector;
            const size_t have = from < file.sizeBytes() ? std::min<size_t>(Sector, file.sizeBytes() - from) : 0;
            if (have != 0) std::memcpy(bytes.data(), file.bytesAt(uint32_t(from)), have);
            if (have < Sector) std::fill(bytes.begin() + std::ptrdiff_t(have), bytes.end(), 0);
            buffers_.label(buffer, id, sector);
            labelled = true;
        }
    }
    if (outcome == DiskOutcome::Failed) return DosError::FailOnCriticalError;
    // Ignored: the caller goes on with whatever the drive left; the buffer
    // keeps no label, so the next access asks the disk again.
    if (outcome == DiskOutcome::Ignored) std::fill(bytes.begin(), bytes.end(), 0);
    return DosError::None;
}

[[gnu::always_inline]] inline DosError DosFiles::readData(SftEntry& entry, const OpenFile& open, uint8_t* out,
                                                          uint16_t count, uint16_t& done) {
    const uint32_t position = entry.positionBytes;
    const uint32_t size = open.file->sizeBytes();
    const uint32_t wanted = position >= size ? 0 : std::min<uint32_t>(count, size - position);
    // Counted in a local, which the copies cannot touch, and handed out at
    // the end (after a failure too, with what was read until then).
    uint32_t moved = 0;
    DosError error = DosError::None;
    while (moved < wanted) {
        const uint32_t at = position + moved;
        const uint32_t offset = at % Sector;
        const uint32_t chunk = std::min<uint32_t>(Sector - offset, wanted - moved);
        FarPtr buffer;
        error = fillSector(open, at / Sector, true, buffer);
        if (error != DosError::None) break;
        // The buffers lie in the file system's segment, far below 1 MiB:
        // the bytes are where the address says, with no check to make.
        std::memmove(out + moved, board_.memory.lowBytes(buffer.linearUnwrapped()) + offset, chunk);
        moved += chunk;
    }
    done = uint16_t(moved);
    if (error == DosError::None) entry.positionBytes = position + moved;
    return error;
}

DosError DosFiles::writeData(uint8_t index, const uint8_t* data, uint16_t count) {
    SftEntry& entry = sft(index);
    const OpenFile& open = open_[index];
    HostFile& file = *open.file;
    const uint32_t position = entry.positionBytes;
    const uint32_t oldSize = file.sizeBytes();
    entry.deviceInfo = uint16_t(entry.deviceInfo & ~FileClean);
    if (auto kept = extraAttributes_.find(file.identity()); kept != extraAttributes_.end())
        kept->second |= ArchiveAttribute;

    if (count == 0) {  // the file ends at the position, cut or extended
        file.resize(position);
        const bool written =
            file.writeThrough(std::min(position, oldSize), position > oldSize ? position - oldSize : 0);
        sizeChanged(file, oldSize);
        return written ? DosError::None : DosError::AccessDenied;
    }
    uint32_t done = 0;
    DosError error = DosError::None;
    bool hostWritten = true;
    {
        // However the loop ends (a failure, or an abort answered to INT 24h
        // unwinding through it), what reached the disk is in the host file
        // and the position and sizes say so.
        OnExit settle{[&] {
            const uint32_t from = std::min(position, oldSize);
            const uint32_t end = std::min(position + done, file.sizeBytes());
            hostWritten = file.writeThrough(from, end - from);
            entry.positionBytes = position + done;
            sizeChanged(file, oldSize);
        }};
        while (done < count) {
            const uint32_t at = position + done;
            const uint32_t sector = at / Sector;
            const uint32_t offset = at % Sector;
            const uint16_t chunk = uint16_t(std::min<uint32_t>(Sector - offset, count - done));
            // Only a sector partly overwritten that holds file bytes must be read first.
            const bool partial = offset != 0 || chunk < Sector;
            FarPtr buffer;
            error = fillSector(open, sector, partial && sector * Sector < oldSize, buffer);
            if (error != DosError::None) break;
            std::memmove(board_.memory.view(buffer.plusWrapped(uint16_t(offset)), chunk).data(), data + done, chunk);
            DiskOutcome outcome = DiskOutcome::Failed;
            // A buffer holding bytes the disk did not take is forgotten.
            OnExit forget{[&] {
                if (outcome == DiskOutcome::Failed) buffers_.drop(file.id(), sector);
            }};
            outcome = disk_.transfer(open.drive, Transfer::Write, DiskArea::Data, notionalSector(file.id(), sector),
                                     buffer);
            if (outcome == DiskOutcome::Failed) {
                error = DosError::FailOnCriticalError;
                break;
            }
            file.store(at, data + done, chunk);
            done += chunk;
        }
    }
    if (!hostWritten && error == DosError::None) error = DosError::AccessDenied;
    return error;
}

void DosFiles::sizeChanged(const HostFile& file, uint32_t oldSize) {
    const uint32_t size = file.sizeBytes();
    if (size < oldSize) buffers_.dropFrom(file.id(), size / Sector);
    for (uint8_t i = 0; i < SftEntries; ++i)
        if (open_[i].file.get() == &file && sft(i).referenceCount != 0) sft(i).sizeBytes = size;
}

// Only readFunction() calls it, so it lies inside that; the devices and a
// buffer that is not in one piece go out of line.
[[gnu::always_inline]] inline DosError DosFiles::read(uint16_t psp, uint16_t handle, FarPtr buffer, uint16_t count,
                                                      uint16_t& done) {
    uint8_t index = 0;
    SftEntry* const entry = openEntry(psp, handle, index);
    if (entry == nullptr) return DosError::InvalidHandle;
    if ((entry->openMode & AccessMask) == 1) return DosError::AccessDenied;
    const OpenFile& open = open_[index];
    done = 0;
    if (open.device != DosDevice::None) [[unlikely]]
        return readDevice(open, buffer, count, done);
    if (uint8_t* to = board_.memory.contiguousOrNull(buffer, count)) [[likely]]
        return readData(*entry, open, to, count, done);
    return readInPieces(*entry, open, buffer, count, done);
}

DosError DosFiles::readDevice(const OpenFile& open, FarPtr buffer, uint16_t count, uint16_t& done) {
    if (open.device != DosDevice::Console) return DosError::None;  // the other devices have nothing to read
    if (consoleLine_.empty()) {
        std::array<uint8_t, 128> line{};
        consoleLine_.assign(line.begin(), line.begin() + dos_.consoleReadLine(line));
    }
    done = uint16_t(std::min<size_t>(count, consoleLine_.size()));
    board_.memory.writeBytes(buffer, std::span<const uint8_t>(consoleLine_.data(), done));
    consoleLine_.erase(consoleLine_.begin(), consoleLine_.begin() + done);
    return DosError::None;
}

// A buffer that runs past its segment's end or across the 1 MiB wrap.
DosError DosFiles::readInPieces(SftEntry& entry, const OpenFile& open, FarPtr buffer, uint16_t count,
                                uint16_t& done) {
    std::vector<uint8_t> bytes(count);
    DosError error = readData(entry, open, bytes.data(), count, done);
    board_.memory.writeBytes(buffer, std::span<const uint8_t>(bytes.data(), done));
    return error;
}

DosError DosFiles::write(uint16_t psp, uint16_t handle, FarPtr buffer, uint16_t count, uint16_t& done) {
    uint8_t index = 0;
    if (DosError error = sftOfHandle(psp, handle, index); error != DosError::None) return error;
    if ((sft(index).openMode & AccessMask) == 0) return DosError::AccessDenied;
    Memory& memory = board_.memory;
    const OpenFile& open = open_[index];
    done = count;
    if (open.device == DosDevice::Console) {
        for (uint16_t i = 0; i < count; ++i) dos_.consoleWrite(memory.readByte(buffer.plusWrapped(i)));
        return DosError::None;
    }
    if (open.device != DosDevice::None) return DosError::None;  // swallowed
    std::vector<uint8_t> bytes(count);
    memory.readBytes(buffer, bytes);
    const uint32_t position = sft(index).positionBytes;
    const uint32_t oldSize = open.file->sizeBytes();
    const WriteFaults::Admitted admitted = writeFaults_.admit(open.drive, position, count, oldSize);
    if (admitted.error != DosError::None) {
        done = 0;
        return admitted.error;
    }
    DosError error = count != 0 && admitted.count == 0 ? DosError::None : writeData(index, bytes.data(), admitted.count);
    done = uint16_t(sft(index).positionBytes - position);
    if (writeFaults_.written(open.drive, oldSize, open.file->sizeBytes())) board_.powerOff();
    return error;
}

// Only seekFunction() calls it, so it lies inside that.
[[gnu::always_inline]] inline DosError DosFiles::seek(uint16_t psp, uint16_t handle, uint8_t origin, int32_t distance,
                                                      uint32_t& position) {
    uint8_t index = 0;
    SftEntry* const found = openEntry(psp, handle, index);
    if (found == nullptr) return DosError::InvalidHandle;
    if (origin > 2) return DosError::InvalidFunction;
    SftEntry& entry = *found;
    if (open_[index].device != DosDevice::None) {
        position = 0;
        return DosError::None;
    }
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(entry.positionBytes) : int64_t(entry.sizeBytes);
    const int64_t target = base + distance;
    if (target < 0 || target > 0x7FFFFFFF) return DosError::SeekError;
    entry.positionBytes = uint32_t(target);
    position = uint32_t(target);
    return DosError::None;
}

DosError DosFiles::fileStamp(uint16_t psp, uint16_t handle, uint8_t function, uint16_t& time, uint16_t& date) {
    uint8_t index = 0;
    if (DosError error = sftOfHandle(psp, handle, index); error != DosError::None) return error;
    if (function > 1) return DosError::InvalidFunction;
    SftEntry& entry = sft(index);
    if (function == 0) {
        time = entry.time;
        date = entry.date;
        return DosError::None;
    }
    entry.time = time;
    entry.date = date;
    const OpenFile& open = open_[index];
    if (!open.file) return DosError::None;
    std::tm local{};
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = (date >> 5 & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = time >> 5 & 63;
    local.tm_sec = (time & 31) * 2;
    local.tm_isdst = -1;
    open.file->setModified(std::mktime(&local));
    return DosError::None;
}

// ---- EXEC --------------------------------------------------------------------

int DosFiles::loadFile(std::string_view dosPath, std::string& bytes, std::string& fullPath) {
    Located where;
    if (DosError error = locate(dosPath, Wildcards::Refused, DosError::FileNotFound, where); error != DosError::None)
        return int(error);
    if (!where.path.last || where.device != DosDevice::None) return int(DosError::FileNotFound);
    if (!where.entry || where.entry->directory) return int(DosError::FileNotFound);
    OpenFile open{DosDevice::None, where.path.drive, hostFileFor(where.entry->hostPath)};
    if (!open.file) return int(DosError::AccessDenied);
    const uint32_t size = open.file->sizeBytes();
    bytes.clear();
    bytes.reserve(size);
    for (uint32_t sector = 0; sector * Sector < size; ++sector) {
        FarPtr buffer;
        if (DosError error = fillSector(open, sector, true, buffer); error != DosError::None) return int(error);
        const auto view = board_.memory.view(buffer, std::min<uint32_t>(Sector, size - sector * Sector));
        bytes.append(view.begin(), view.end());
    }
    fullPath = where.path.text();
    return 0;
}

// ---- INT 21h -------------------------------------------------------------------

// 3Fh and 40h: CX bytes at DS:DX through handle BX, AX the count moved.
// One function each, so a read does not carry the write's frame.
[[gnu::always_inline]] inline DosReply DosFiles::readOrWrite(Cpu& cpu, uint16_t psp, Transfer access) {
    Registers& r = cpu.regs;
    uint16_t done = 0;
    // A word each: GCC would read DS with IP, which the processor has just
    // written, as one wider load and wait for that write.
    const FarPtr dsdx(Cpu::wordOf(r.ds), Cpu::wordOf(r.dx));
    const DosError error = access == Transfer::Read ? read(psp, r.bx, dsdx, r.cx, done)
                                                    : write(psp, r.bx, dsdx, r.cx, done);
    if (error == DosError::None) r.ax = done;
    return DosReply::of(error);
}
DosReply DosFiles::readFunction(Cpu& cpu, uint16_t psp) { return readOrWrite(cpu, psp, Transfer::Read); }
DosReply DosFiles::writeFunction(Cpu& cpu, uint16_t psp) { return readOrWrite(cpu, psp, Transfer::Write); }

DosReply DosFiles::seekFunction(Cpu& cpu, uint16_t psp) {
    Registers& r = cpu.regs;
    uint32_t position = 0;
    const DosError error = seek(psp, r.bx, r.al(), int32_t(uint32_t(r.cx) << 16 | r.dx), position);
    if (error == DosError::None) {
        r.ax = uint16_t(position);
        r.dx = uint16_t(position >> 16);
    }
    return DosReply::of(error);
}

DosReply DosFiles::otherFunction(Cpu& cpu, uint16_t psp) {
    Registers& r = cpu.regs;
    const FarPtr dsdx(r.ds, r.dx);
    DosError error = DosError::None;
    switch (r.ah()) {
    case 0x0E:
        if (r.dl() < DriveCount) currentDrive_ = r.dl();
        r.setAl(LastDriveCount);
        return DosReply::registers();
    case 0x19:
        r.setAl(uint8_t(currentDrive_));
        return DosReply::registers();
    case 0x39: error = makeDirectory(readPathText(dsdx)); break;
    case 0x3A: error = removeDirectory(readPathText(dsdx)); break;
    case 0x3B: error = changeDirectory(readPathText(dsdx)); break;
    case 0x3C: {
        uint16_t handle = 0;
        error = create(psp, readPathText(dsdx), r.cx, handle);
        if (error == DosError::None) r.ax = handle;
        break;
    }
    case 0x3D: {
        uint16_t handle = 0;
        error = open(psp, readPathText(dsdx), r.al(), handle);
        if (error == DosError::None) r.ax = handle;
        break;
    }
    case 0x3E: error = closeHandle(psp, r.bx); break;
    case 0x41: error = remove(readPathText(dsdx)); break;
    case 0x43: {
        uint16_t attribute = r.cx;
        error = attributes(readPathText(dsdx), r.al(), attribute);
        if (error == DosError::None) r.cx = attribute;
        break;
    }
    case 0x45:
    case 0x46: {
        uint8_t index = 0;
        error = sftOfHandle(psp, r.bx, index);
        if (error != DosError::None) break;
        uint16_t target = r.cx;
        if (r.ah() == 0x45) {
            error = newHandle(psp, target);
        } else if (target >= jftSize(psp)) {
            error = DosError::InvalidHandle;
        } else if (target != r.bx && board_.memory.readByte(jftSlot(psp, target)) != ClosedHandle) {
            closeHandle(psp, target);
        }
        if (error != DosError::None) break;
        if (target != r.bx || r.ah() == 0x45) {
            ++sft(index).referenceCount;
            board_.memory.writeByte(jftSlot(psp, target), index);
        }
        if (r.ah() == 0x45) r.ax = target;
        break;
    }
    case 0x36: {
        DiskSpace space;
        if (freeSpace(r.dl(), space) != DosError::None) {
            r.ax = 0xFFFF;  // how 36h says invalid drive: no carry
            return DosReply::registers();
        }
        r.ax = space.sectorsPerCluster;
        r.bx = space.freeClusters;
        r.cx = space.bytesPerSector;
        r.dx = space.totalClusters;
        return DosReply::registers();
    }
    case 0x44: {
        uint8_t index = 0;
        if (r.al() == 0x00) {  // device information
            error = sftOfHandle(psp, r.bx, index);
            if (error == DosError::None) r.ax = r.dx = sft(index).deviceInfo;
        } else if (r.al() == 0x08) {  // removable: 0 for A: and B:
            const int drive = r.bl() == 0 ? currentDrive_ : r.bl() - 1;
            if (drive >= DriveCount) error = DosError::InvalidDrive;
            else r.ax = drive < 2 ? 0 : 1;
        } else {
            return DosReply::unknown();
        }
        break;
    }
    case 0x57: {
        uint16_t time = r.cx, date = r.dx;
        error = fileStamp(psp, r.bx, r.al(), time, date);
        if (error == DosError::None) {
            r.cx = time;
            r.dx = date;
        }
        break;
    }
    case 0x47:
        error = currentDirectory(r.dl(), FarPtr(r.ds, r.si));
        if (error == DosError::None) r.ax = 0x0100;
        break;
    case 0x4E: error = findFirst(dos_.diskTransferAddress(), readPathText(dsdx), uint8_t(r.cx)); break;
    case 0x4F: error = findNext(dos_.diskTransferAddress()); break;
    case 0x56: error = rename(readPathText(dsdx), readPathText(FarPtr(r.es, r.di))); break;
    default: return DosReply::unknown();
    }
    return DosReply::of(error);
}

}  // namespace pc
