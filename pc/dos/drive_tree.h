// One drive's host folder as DOS sees it: only entries whose host names are
// complete 8.3 names are visible (others, device names, and a second name
// differing only in case, are not there for DOS), and nothing outside the folder is ever
// reached: a symbolic link is followed only when its target lies inside.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/names.h"

namespace pc {

struct HostEntry {
    FcbName name;
    std::filesystem::path hostPath;
    bool directory = false;
};

class DriveTree {
public:
    // An empty path, or one that names no folder, is a drive with no disk.
    explicit DriveTree(const std::filesystem::path& folder);

    bool hasFolder() const { return !root_.empty(); }
    const std::filesystem::path& root() const { return root_; }

    // The host folder of a DOS directory given by its components from the
    // root, when every one of them is a visible directory.
    std::optional<std::filesystem::path> directory(const std::vector<std::string>& components) const;

    // The visible entries of a host folder of this drive, in name order.
    std::vector<HostEntry> list(const std::filesystem::path& hostDirectory) const;
    std::optional<HostEntry> find(const std::filesystem::path& hostDirectory, const FcbName& name) const;

private:
    bool inside(const std::filesystem::path& hostPath) const;

    std::filesystem::path root_;
};

}  // namespace pc
