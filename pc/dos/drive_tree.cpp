/*
 * Maps DOS names onto one host folder, reading the host directory anew for each lookup; the only
 * state is the canonical root, set by the constructor. list() does the filtering, find() searches
 * its result, and directory() walks down from the root with one find() per component. Since these
 * lookups all pass through list(), an entry hidden there cannot be reached by path either.
 */
#include "pc/dos/drive_tree.h"

#include <algorithm>

namespace pc {

namespace fs = std::filesystem;

DriveTree::DriveTree(const fs::path& folder) {
    if (folder.empty()) return;
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    // On failure root_ stays empty, which hasFolder() reports as no disk.
    if (!error && fs::is_directory(canonical, error)) root_ = std::move(canonical);
}

bool DriveTree::inside(const fs::path& hostPath) const {
    std::error_code error;
    const fs::path target = fs::canonical(hostPath, error);
    if (error) return false;
    // Compares whole path components, not characters: with root /a/b, /a/b/c passes but /a/bc does
    // not. An empty root would let everything pass, so list() checks hasFolder() first.
    auto [rootEnd, targetAt] = std::mismatch(root_.begin(), root_.end(), target.begin(), target.end());
    return rootEnd == root_.end();
}

std::vector<HostEntry> DriveTree::list(const fs::path& hostDirectory) const {
    std::vector<HostEntry> entries;
    if (!hasFolder()) return entries;
    std::error_code error;
    for (fs::directory_iterator it(hostDirectory, error), end; !error && it != end; it.increment(error)) {
        const auto name = hostNameAsDos(it->path().filename().string());
        // A device name always means the device, so a host file of that name
        // could never be reached.
        if (!name || deviceNamed(*name) != DosDevice::None) continue;
        std::error_code statusError;
        // Comes before status(), which follows links; a dangling link fails canonical() in
        // inside() and is skipped too.
        if (it->is_symlink(statusError) && !inside(it->path())) continue;
        const fs::file_status status = it->status(statusError);
        if (statusError) continue;
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) continue;
        entries.push_back(HostEntry{*name, it->path(), fs::is_directory(status)});
    }
    // Name order, and for names that differ only in case on the host, the
    // first in host byte order wins.
    std::sort(entries.begin(), entries.end(), [](const HostEntry& a, const HostEntry& b) {
        return a.name.chars != b.name.chars ? a.name.chars < b.name.chars : a.hostPath < b.hostPath;
    });
    // unique() drops only adjacent repeats, so it relies on the sort above.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const HostEntry& a, const HostEntry& b) { return a.name == b.name; }),
                  entries.end());
    return entries;
}

std::optional<HostEntry> DriveTree::find(const fs::path& hostDirectory, const FcbName& name) const {
    for (HostEntry& entry : list(hostDirectory))
        if (entry.name == name) return std::move(entry);
    return std::nullopt;
}

std::optional<fs::path> DriveTree::directory(const std::vector<std::string>& components) const {
    if (!hasFolder()) return std::nullopt;
    // With no components the loop is skipped and the root is returned.
    fs::path at = root_;
    for (const std::string& component : components) {
        const auto name = parseName(component, Wildcards::Refused);
        if (!name) return std::nullopt;
        const auto entry = find(at, *name);
        if (!entry || !entry->directory) return std::nullopt;
        at = entry->hostPath;
    }
    return at;
}

}  // namespace pc
