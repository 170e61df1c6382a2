// SPDX-License-Identifier: GPL-3.0-or-later
// A file system mounted for one test on a fresh folder, unmounted and removed afterwards: the
// file systems collections live on, for real. tmpfs and ramfs need no image; xfs is mounted by
// the kernel from a loop device; vfat (fusefat), exfat (exfat-fuse on a loop device) and ntfs
// (ntfs-3g) through FUSE, as this kernel mounts no vfat or exfat itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vantorel::test_support {

class MountedFolder {
public:
    // "tmpfs", "ramfs", "xfs", "vfat", "exfat" or "ntfs". Nothing, with the reason in `why_not`,
    // where it cannot be mounted here: not root (mounting and loop devices need it), no
    // /dev/fuse, or its tools missing (scripts/setup --tests installs them).
    static std::unique_ptr<MountedFolder> Make(const std::string& kind, std::string& why_not);
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;
    ~MountedFolder();

    const std::string& point() const { return point_; }

private:
    explicit MountedFolder(std::string point) : point_(std::move(point)) {}

    std::string point_;
    std::string image_;
    std::string loop_device_;
    bool mounted_ = false;
};

// Makes the temporary folders of the test's collections (TempCollection) in `folder` while it
// lives, by TMPDIR.
class TemporaryFolderIn {
public:
    explicit TemporaryFolderIn(const std::string& folder);
    TemporaryFolderIn(const TemporaryFolderIn&) = delete;
    TemporaryFolderIn& operator=(const TemporaryFolderIn&) = delete;
    ~TemporaryFolderIn();

private:
    std::optional<std::string> previous_;
};

} // namespace vantorel::test_support
