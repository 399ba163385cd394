// Directory search (4Eh, 4Fh): the state a search carries from one call to
// the next lies in the DTA, as DOS keeps it there.
#include <cstring>

#include "pc/dos/file_common.h"
#include "pc/dos/files.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

// Once the table is full, a new directory takes over the oldest assigned slot, so an unfinished
// search can count on its directory only until its slot's turn comes.
constexpr size_t SearchSlots = 32;

// The entries "." and ".." every directory but the root lists first.
HostEntry dotEntry(size_t dots, const fs::path& hostPath) {
    // Dots go straight into the blank-padded name, and the entry is marked as a directory so the
    // attribute filter treats it as one.
    HostEntry entry{FcbName{}, hostPath, true};
    entry.name.chars.fill(' ');
    for (size_t i = 0; i < dots; ++i) entry.name.chars[i] = '.';
    return entry;
}

}  // namespace

// ---- directory search ----------------------------------------------------------

DosError DosFiles::findFirst(FarPtr dta, std::string_view text, uint8_t attribute) {
    Located where;
    if (DosError error = locate(text, Wildcards::Allowed, DosError::FileNotFound, where); error != DosError::None)
        return error;
    // Without a final component there is no pattern to match. Only a search for the volume
    // attribute alone is turned away; combined with other bits it goes on.
    if (!where.path.last || attribute == VolumeAttribute) return DosError::NoMoreFiles;  // no volume labels
    // A search goes on in the DTA; the directory it walks is kept here, in
    // a few slots reused in turn, as DOS keeps only a cluster number there.
    size_t slot = 0;
    while (slot < searches_.size() &&
           !(searches_[slot].drive == where.path.drive && searches_[slot].hostDirectory == *where.parent))
        ++slot;
    if (slot == searches_.size()) {
        // Dropping the pattern leaves the directory: C:\DIR\*.* gives "DIR", while C:\*.* leaves
        // nothing and marks the root.
        std::vector<std::string> directory = where.path.components;
        directory.pop_back();
        const Search search{where.path.drive, *where.parent, DosPath{where.path.drive, directory}.directoryText(),
                            directory.empty()};
        if (searches_.size() < SearchSlots) {
            searches_.push_back(search);
        } else {
            slot = nextSearch_;
            searches_[slot] = search;
            nextSearch_ = (nextSearch_ + 1) % SearchSlots;
        }
    }
    FindData& data = board_.memory.at<FindData>(dta);
    // Stored from 1, so that findNext can reject a transfer area whose drive byte is 0.
    data.drive = uint8_t(where.path.drive + 1);
    std::memcpy(data.pattern, where.path.last->chars.data(), sizeof data.pattern);
    data.searchAttribute = attribute;
    data.entryIndex = 0;
    data.searchId = uint16_t(slot);
    if (where.device != DosDevice::None) {  // a device is found in any directory
        // An index past the directory's entries, so a following findNext reports no more files
        // instead of listing the directory.
        data.entryIndex = 0xFFFF;
        data.attribute = DeviceAttribute;
        data.time = 0;
        data.date = DosStamp{}.date;
        data.sizeBytes = 0;
        // Clearing all 13 bytes supplies the terminating NUL, as the longest name, 8.3 with its
        // dot, has 12 characters.
        std::memset(data.name, 0, sizeof data.name);
        const std::string name = displayName(deviceName(where.device));
        std::memcpy(data.name, name.data(), name.size());
        return DosError::None;
    }
    return findNext(dta);
}

// Continues from the transfer area alone and lists the directory afresh on each call, so
// entryIndex counts positions in the current listing.
DosError DosFiles::findNext(FarPtr dta) {
    FindData& data = board_.memory.at<FindData>(dta);
    // These fields lie in program memory and may hold anything, so they are checked before they
    // index the tables.
    if (data.searchId >= searches_.size() || data.drive == 0 || data.drive > DriveCount) return DosError::NoMoreFiles;
    const Search& search = searches_[data.searchId];
    if (search.drive != data.drive - 1) return DosError::NoMoreFiles;
    // A failed critical error is passed on as such; any other error simply ends the search.
    if (DosError error = touchDirectory(search.drive, Transfer::Read, search.dosDirectory);
        error != DosError::None)
        return error == DosError::FailOnCriticalError ? error : DosError::NoMoreFiles;

    std::vector<HostEntry> entries;
    // Outside the root the dot entries take indexes 0 and 1, and the host's files start at 2.
    if (!search.root) {
        entries.push_back(dotEntry(1, search.hostDirectory));
        entries.push_back(dotEntry(2, search.hostDirectory.parent_path()));
    }
    std::vector<HostEntry> listed = drives_[size_t(search.drive)].list(search.hostDirectory);
    entries.insert(entries.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));

    FcbName pattern;
    std::memcpy(pattern.chars.data(), data.pattern, pattern.chars.size());
    for (size_t i = data.entryIndex; i < entries.size(); ++i) {
        const HostEntry& entry = entries[i];
        const uint8_t attribute = attributeOf(entry);
        // Hidden, system and directory entries only when asked for.
        const uint8_t special = attribute & (HiddenAttribute | SystemAttribute | DirectoryAttribute);
        // Each special bit of an entry must have been asked for: a hidden directory needs both
        // bits in the search attribute. Ordinary files pass whatever was asked.
        if (!matches(pattern, entry.name) || (special & ~data.searchAttribute)) continue;
        // Saved as the next position, so the following call starts after this match.
        data.entryIndex = uint16_t(i + 1);
        data.attribute = attribute;
        const DosStamp stamp = stampOf(entry.hostPath);
        data.time = stamp.time;
        data.date = stamp.date;
        std::error_code error;
        // The error-code form does not throw if the file disappears after the listing.
        data.sizeBytes = entry.directory ? 0 : uint32_t(fs::file_size(entry.hostPath, error));
        std::memset(data.name, 0, sizeof data.name);
        // The dot entries are spelled out here, since their dots are name characters and not the
        // separator before an extension.
        const std::string name = entry.name.chars[0] == '.' ? std::string(entry.name.chars[1] == '.' ? 2 : 1, '.')
                                                            : displayName(entry.name);
        std::memcpy(data.name, name.data(), name.size());
        return DosError::None;
    }
    // Leaves the index at the end, limited to what its 16 bits hold, so a repeated call does not
    // return earlier entries again.
    data.entryIndex = uint16_t(std::min<size_t>(entries.size(), 0xFFFF));
    return DosError::NoMoreFiles;
}

}  // namespace pc
