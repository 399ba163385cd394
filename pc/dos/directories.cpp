// Paths on the drives and what changes directories: attributes, deletion,
// renaming, making, removing and changing directories, free space.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "pc/dos/file_common.h"
#include "pc/dos/files.h"
#include "pc/dos/host_file.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

// Where a directory notionally lies on the disk.
uint32_t notionalSector(const std::string& directory) {
    // FNV-1a over the path text, wrapping in 32 bits, so equal text gives an equal sector number.
    // Disk::transfer folds it into its small geometry: an empty text leaves 2166136261, which on a
    // floppy of 40 * 2 * 9 = 720 sectors becomes 421, that is cylinder 23, head 0, sector 8.
    uint32_t hash = 2166136261u;
    for (char c : directory) hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash;
}

// The caller picks the code for a malformed last name, since DOS calls differ: deleting reports
// FileNotFound, making a directory PathNotFound.
DosError pathError(PathError error, DosError forBadName) {
    switch (error) {
    case PathError::None: return DosError::None;
    case PathError::InvalidDrive: return DosError::InvalidDrive;
    case PathError::BadDirectory: return DosError::PathNotFound;
    case PathError::BadName: return forBadName;
    }
    return DosError::PathNotFound;
}

}  // namespace

// ---- paths ---------------------------------------------------------------

// A text without its NUL in the first 128 bytes comes back longer than any
// path may be, so that it is refused rather than cut to another path.
std::string DosFiles::readPathText(FarPtr at) const {
    std::string text;
    // Without a NUL the loop ends holding MaxPathChars + 2 characters, which is the overlong text
    // the parser is meant to refuse.
    for (size_t i = 0; i <= MaxPathChars + 1; ++i) {
        const uint8_t c = board_.memory.readByte(at.plusWrapped(uint16_t(i)));
        if (c == 0) break;
        text += char(c);
    }
    return text;
}

// Resolves against the current drive and the current directories, so the same relative text can
// give another path after a change of either. Nothing is read from disk here.
ParsedPath DosFiles::parse(std::string_view text, Wildcards lastWildcards) const {
    return parsePath(text, currentDrive_, currentDirectories_, lastWildcards);
}

// Issues one notional directory sector through INT 13h; the real change is made on the host by the
// caller. Callers that modify something do the write first, so a failed transfer leaves the host
// untouched. An ignored write counts as success, and the caller goes on.
DosError DosFiles::touchDirectory(int drive, Transfer access, const std::string& dosDirectory) {
    const DiskOutcome outcome =
        disk_.transfer(drive, access, DiskArea::Directory, notionalSector(dosDirectory),
                       FarPtr(Dos::FileSystemSegment, DirectorySectorOffset));
    if (outcome == DiskOutcome::Failed) return DosError::FailOnCriticalError;
    // An ignored read leaves a directory sector DOS cannot make sense of.
    if (outcome == DiskOutcome::Ignored && access == Transfer::Read) return DosError::PathNotFound;
    return DosError::None;
}

// On success out.parent is set, but out.entry may still be empty: a missing name is no error here,
// and callers must test for it. For the root, path.last is empty and neither device nor entry is
// filled in. After an error out may be partly filled and must not be used.
DosError DosFiles::locate(std::string_view text, Wildcards lastWildcards, DosError forBadName, Located& out) {
    const ParsedPath parsed = parse(text, lastWildcards);
    if (parsed.error != PathError::None) return pathError(parsed.error, forBadName);
    out.path = parsed.path;
    // The parent is the path without its last name: components FOO, BAR, X.TXT give the parent
    // FOO, BAR and the text FOO\BAR for the sector hash. The root has no last name, so there is
    // nothing to take off.
    std::vector<std::string> parent = out.path.components;
    if (out.path.last) parent.pop_back();
    const int drive = out.path.drive;
    std::string parentText;
    for (const std::string& part : parent) parentText += (parentText.empty() ? "" : "\\") + part;
    // The read comes before the folder is looked at, so a drive with no host folder still goes
    // through INT 13h and the critical-error dialogue.
    if (DosError error = touchDirectory(drive, Transfer::Read, parentText); error != DosError::None)
        return error == DosError::PathNotFound && parent.empty() ? DosError::FileNotFound : error;
    const DriveTree& tree = drives_[size_t(drive)];
    // A drive without a folder acts like an empty root: a name directly in it is a missing file,
    // anything deeper a missing path.
    if (!tree.hasFolder()) return parent.empty() ? DosError::FileNotFound : DosError::PathNotFound;
    out.parent = tree.directory(parent);
    if (!out.parent) return DosError::PathNotFound;
    // A pattern names no single entry, so the caller gets the parent directory and has to search
    // it.
    if (!out.path.last || out.path.last->hasWildcards()) return DosError::None;
    // Devices are tested before the host is searched, so a host file with a device's name is not
    // found under it. The entry then stays empty, which is why callers look at the device first.
    out.device = deviceNamed(*out.path.last);
    if (out.device == DosDevice::None) out.entry = tree.find(*out.parent, *out.path.last);
    return DosError::None;
}

// Merges two sources: the bits DOS programs set, kept by host identity, and read-only, taken from
// the host owner's write permission. A file with no kept record shows Archive; one with a record
// shows just its bits, even when they are zero. Directories report no read-only or archive bit.
uint8_t DosFiles::attributeOf(const HostEntry& entry) const {
    const auto identity = HostIdentity::of(entry.hostPath);
    const auto kept = identity ? extraAttributes_.find(*identity) : extraAttributes_.end();
    const uint8_t keptBits = kept == extraAttributes_.end() ? 0 : kept->second;
    if (entry.directory) return uint8_t(DirectoryAttribute | (keptBits & (HiddenAttribute | SystemAttribute)));
    uint8_t attribute = kept == extraAttributes_.end() ? uint8_t(ArchiveAttribute) : kept->second;
    struct stat info {};
    if (::stat(entry.hostPath.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR)) attribute |= ReadOnlyAttribute;
    return attribute;
}

// Gives all users of one host file the same HostFile while any of them holds it. The map has weak
// pointers only, so it keeps nothing open; expired ones are swept first, so that lock() below
// finds a live object. Returns null when the file cannot be opened.
std::shared_ptr<HostFile> DosFiles::hostFileFor(const fs::path& path) {
    std::erase_if(hostFiles_, [](const auto& item) { return item.second.expired(); });
    if (const auto identity = HostIdentity::of(path))
        if (auto it = hostFiles_.find(*identity); it != hostFiles_.end()) return it->second.lock();
    std::shared_ptr<HostFile> file = HostFile::open(path, nextFileId_++);
    if (file) hostFiles_[file->identity()] = file;
    return file;
}

// ---- directory entries -------------------------------------------------------

DosError DosFiles::attributes(std::string_view text, uint8_t function, uint16_t& attribute) {
    if (function > 1) return DosError::InvalidFunction;
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::FileNotFound, where); error != DosError::None)
        return error;
    if (!where.path.last) {  // the root, which has no entry of its own
        if (function == 1) return DosError::AccessDenied;
        attribute = DirectoryAttribute;
        return DosError::None;
    }
    // A device name is reported as missing here, whereas remove() and rename() deny access to it.
    if (where.device != DosDevice::None || !where.entry) return DosError::FileNotFound;
    if (function == 0) {
        attribute = attributeOf(*where.entry);
        return DosError::None;
    }
    // The directory bit is accepted on a directory so that a program can write back the value it
    // read. On a file it is refused, since this call cannot turn one into a directory.
    const uint16_t allowed = ReadOnlyAttribute | KeptAttributes | (where.entry->directory ? DirectoryAttribute : 0);
    if (attribute & ~allowed) return DosError::AccessDenied;
    if (DosError error = touchDirectory(where.path.drive, Transfer::Write, where.path.text()); error != DosError::None)
        return error;
    // A zero is stored too: with no record attributeOf() would show Archive again, and a program
    // could not clear that bit.
    if (const auto identity = HostIdentity::of(where.entry->hostPath))
        extraAttributes_[*identity] = uint8_t(attribute & KeptAttributes);
    if (!where.entry->directory) {
        // Setting read-only takes write permission from everyone; clearing it gives it back to the
        // owner alone, the bit attributeOf() tests. A refusal by the host is not reported to the
        // program.
        std::error_code ignored;
        const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        if (attribute & ReadOnlyAttribute)
            fs::permissions(where.entry->hostPath, writable, fs::perm_options::remove, ignored);
        else
            fs::permissions(where.entry->hostPath, fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    return DosError::None;
}

DosError DosFiles::remove(std::string_view text) {
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::FileNotFound, where); error != DosError::None)
        return error;
    if (!where.path.last) return DosError::PathNotFound;
    if (where.device != DosDevice::None) return DosError::AccessDenied;
    if (!where.entry) return DosError::FileNotFound;
    if (where.entry->directory || (attributeOf(*where.entry) & ReadOnlyAttribute)) return DosError::AccessDenied;
    if (DosError error = touchDirectory(where.path.drive, Transfer::Write, where.path.text()); error != DosError::None)
        return error;
    // Identity and size are taken while the file exists; once it is removed the path no longer
    // leads to them.
    const auto identity = HostIdentity::of(where.entry->hostPath);
    std::error_code error;
    const uintmax_t bytes = fs::file_size(where.entry->hostPath, error);
    if (!fs::remove(where.entry->hostPath, error)) return DosError::AccessDenied;
    writeFaults_.released(where.path.drive, error ? 0 : uint32_t(std::min<uintmax_t>(bytes, UINT32_MAX)));
    // Handles still open on it keep reading what it held, as on a real disk
    // until the clusters are reused; a new file of that name is another file.
    if (identity && !HostIdentity::of(where.entry->hostPath)) {
        // Otherwise a later file with an equal identity would inherit these attributes, or
        // hostFileFor() would hand out the deleted file's object.
        extraAttributes_.erase(*identity);
        hostFiles_.erase(*identity);
    }
    return DosError::None;
}

DosError DosFiles::rename(std::string_view fromText, std::string_view toText) {
    Located from, to;
    if (DosError error = locate(fromText, Wildcards::Refused, DosError::FileNotFound, from); error != DosError::None)
        return error;
    // Both names are located before they are compared, so both parent directories are read even if
    // the drives turn out to differ.
    if (DosError error = locate(toText, Wildcards::Refused, DosError::PathNotFound, to); error != DosError::None)
        return error;
    if (from.path.drive != to.path.drive) return DosError::NotSameDevice;
    if (!from.path.last || !to.path.last) return DosError::PathNotFound;
    if (from.device != DosDevice::None || to.device != DosDevice::None) return DosError::AccessDenied;
    if (!from.entry) return DosError::FileNotFound;
    // An existing target is refused, which includes renaming a file to its own name.
    if (to.entry) return DosError::AccessDenied;
    // Directories are renamed where they are, never moved.
    if (from.entry->directory && *from.parent != *to.parent) return DosError::AccessDenied;
    if (DosError error = touchDirectory(to.path.drive, Transfer::Write, to.path.text()); error != DosError::None)
        return error;
    const fs::path target = *to.parent / hostName(*to.path.last);
    std::error_code error;
    // The host's rename would replace an existing file. symlink_status does not follow links, so a
    // dangling link counts as existing too.
    if (fs::exists(fs::symlink_status(target, error))) return DosError::AccessDenied;  // invisible to DOS
    fs::rename(from.entry->hostPath, target, error);
    if (error) return DosError::AccessDenied;
    return DosError::None;
}

DosError DosFiles::makeDirectory(std::string_view text) {
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::PathNotFound, where); error != DosError::None)
        return error;
    // The root, a device name and an existing file or directory all give the same error.
    if (!where.path.last || where.device != DosDevice::None || where.entry) return DosError::AccessDenied;
    // Deeper than a current directory can name: DOS could never go there.
    if (where.path.directoryText().size() > MaxDirectoryChars) return DosError::PathNotFound;
    if (DosError error = touchDirectory(where.path.drive, Transfer::Write, where.path.text()); error != DosError::None)
        return error;
    std::error_code error;
    // create_directory also returns false, without an error, when a directory is already there, so
    // a host directory that locate() did not show ends here.
    if (!fs::create_directory(*where.parent / hostName(*where.path.last), error)) return DosError::AccessDenied;
    return DosError::None;
}

DosError DosFiles::removeDirectory(std::string_view text) {
    Located where;
    if (DosError error = locate(text, Wildcards::Refused, DosError::PathNotFound, where); error != DosError::None)
        return error;
    if (!where.path.last) return DosError::AccessDenied;  // the root
    if (!where.entry || !where.entry->directory) return DosError::PathNotFound;
    // Compared with the current directory of the path's own drive, which need not be the current
    // drive. A parent of that directory is caught by the test for emptiness below.
    if (where.path.directoryText() == currentDirectories_[size_t(where.path.drive)])
        return DosError::CurrentDirectory;
    std::error_code error;
    // Host entries DOS cannot see still keep the directory from being empty.
    if (!fs::is_empty(where.entry->hostPath, error) || error) return DosError::AccessDenied;
    if (DosError failed = touchDirectory(where.path.drive, Transfer::Write, where.path.text());
        failed != DosError::None)
        return failed;
    const auto identity = HostIdentity::of(where.entry->hostPath);
    if (!fs::remove(where.entry->hostPath, error)) return DosError::AccessDenied;
    if (identity) extraAttributes_.erase(*identity);
    return DosError::None;
}

// Sets the directory of the path's drive without making that drive current. The whole path names a
// directory, so locate() and its search for a last entry are not used.
DosError DosFiles::changeDirectory(std::string_view text) {
    const ParsedPath parsed = parse(text, Wildcards::Refused);
    if (parsed.error != PathError::None) return DosError::PathNotFound;
    const DosPath& path = parsed.path;
    const std::string directory = path.directoryText();
    if (DosError error = touchDirectory(path.drive, Transfer::Read, directory); error != DosError::None)
        return error == DosError::FailOnCriticalError ? error : DosError::PathNotFound;
    if (directory.size() > MaxDirectoryChars) return DosError::PathNotFound;
    // The root is accepted without asking the host, so it works on a drive with no folder.
    if (!path.components.empty() && !drives_[size_t(path.drive)].directory(path.components))
        return DosError::PathNotFound;
    // Stored after the checks, so a failed call keeps the old directory. parse() resolves relative
    // paths against this text.
    currentDirectories_[size_t(path.drive)] = directory;
    return DosError::None;
}

DosError DosFiles::currentDirectory(uint8_t drive, FarPtr buffer) {
    // The caller counts from 1 with 0 for the current drive, the tables from 0: drive 3 is index
    // 2, C:.
    const int index = drive == 0 ? currentDrive_ : drive - 1;
    if (index >= DriveCount) return DosError::InvalidDrive;
    const std::string& text = currentDirectories_[size_t(index)];
    board_.memory.writeBytes(buffer,
                             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // The buffer's size is not known here; the caller must have room for the text and this NUL.
    board_.memory.writeByte(buffer.plusWrapped(uint16_t(text.size())), 0);
    return DosError::None;
}

DosError DosFiles::freeSpace(uint8_t drive, DiskSpace& space) {
    const int index = drive == 0 ? currentDrive_ : drive - 1;
    if (index >= DriveCount) return DosError::InvalidDrive;
    // The FAT tells DOS what is free: one sector of it through INT 13h.
    const DiskOutcome outcome = disk_.transfer(index, Transfer::Read, DiskArea::Fat, 1,
                                               FarPtr(Dos::FileSystemSegment, DirectorySectorOffset));
    // An ignored error fails the call as well, because without the FAT there is no count to give.
    if (outcome != DiskOutcome::Done) return DosError::InvalidDrive;
    const DriveTree& tree = drives_[size_t(index)];
    space.bytesPerSector = Sector;
    if (index < 2) {
        // A 1.44 MB diskette, less what the folder holds.
        space.sectorsPerCluster = 1;
        // 2880 sectors less 33 for the boot sector, two FATs of 9 and a root directory of 14.
        space.totalClusters = 2847;
        uint64_t usedClusters = 0;
        std::error_code error;
        // Files round up to whole sectors, so with 512-byte sectors 513 bytes take 2 clusters and
        // an empty file none; anything else, such as a directory, counts as 1. The folder is
        // walked again on each call.
        if (tree.hasFolder())
            for (auto it = fs::recursive_directory_iterator(tree.root(), error); !error && it != fs::end(it);
                 it.increment(error))
                usedClusters += it->is_regular_file(error) ? (it->file_size(error) + Sector - 1) / Sector : 1;
        // The cap keeps the subtraction from going below zero when the folder holds more than a
        // diskette could.
        space.freeClusters = uint16_t(space.totalClusters - std::min<uint64_t>(usedClusters, space.totalClusters));
        if (const auto limit = writeFaults_.freeSpace(index))
            space.freeClusters = uint16_t(std::min<uint64_t>(space.freeClusters, *limit / Sector));
        return DosError::None;
    }
    // The host's file system, in clusters as large as a 16-bit count needs
    // (at most 64 sectors, so at most 2 GB show).
    struct statvfs host {};
    // Without a folder, or if statvfs fails, both sizes are 0 and the drive shows no clusters at
    // all.
    const bool known = tree.hasFolder() && ::statvfs(tree.root().c_str(), &host) == 0;
    const uint64_t totalBytes = known ? uint64_t(host.f_blocks) * host.f_frsize : 0;
    const uint64_t freeBytes = known ? uint64_t(host.f_bavail) * host.f_frsize : 0;
    // Clusters double until the count fits FAT16's limit of 65524. With 512-byte sectors, 1 GiB
    // gives 262144 clusters at 8 sectors, 131072 at 16, 65536 at 32, still too many, and 32768 at
    // 64.
    space.sectorsPerCluster = 8;
    while (space.sectorsPerCluster < 64 && totalBytes / (uint64_t(space.sectorsPerCluster) * Sector) > 65524)
        space.sectorsPerCluster = uint16_t(space.sectorsPerCluster * 2);
    const uint64_t clusterBytes = uint64_t(space.sectorsPerCluster) * Sector;
    space.totalClusters = uint16_t(std::min<uint64_t>(totalBytes / clusterBytes, 65524));
    // A test's limit on the drive's free space shows here too.
    const uint64_t limited = std::min<uint64_t>(freeBytes, writeFaults_.freeSpace(index).value_or(UINT32_MAX));
    space.freeClusters = uint16_t(std::min<uint64_t>(limited / clusterBytes, space.totalClusters));
    return DosError::None;
}

}  // namespace pc
