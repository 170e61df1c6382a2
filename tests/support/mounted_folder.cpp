// SPDX-License-Identifier: GPL-3.0-or-later
#include "mounted_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vantorel::test_support {

namespace {

// Mounts a file system of a chosen kind on a fresh temporary folder and takes it down again when
// the object dies. Make looks the kind up in a table of shell command patterns, fills in the paths
// and records each resource in the object as it goes, so that a failure halfway is cleaned up by
// the same destructor as a finished mount. TemporaryFolderIn then steers new temporary folders to
// such a place through the process-wide TMPDIR, and has to be alive before they are made.
constexpr long kFuseMagic = 0x65735546;

struct Kind {
    const char* size;  // of the sparse image, "" for none
    const char* mkfs;  // makes the file system on the image ('%s')
    const char* mount; // mounts the image (or loop device: '%d') on the folder ('%p')
    const char* tools; // the Debian packages of both
    bool fuse;
    bool loop_device;
};

// A kind missing from this table is handed to mount() by its name, with no image or tools.
const std::map<std::string, Kind> kKinds = {
    {"xfs", {"320M", "mkfs.xfs -q %s", "mount -t xfs -o loop %s %p", "xfsprogs", false, false}},
    {"vfat", {"16M", "mkfs.vfat %s", "fusefat -o rw+ %s %p", "dosfstools, fusefat", true, false}},
    {"exfat", {"16M", "mkfs.exfat %s", "mount.exfat-fuse %d %p", "exfatprogs, exfat-fuse", true, true}},
    {"ntfs", {"16M", "mkntfs -F -q %s", "ntfs-3g %s %p", "ntfs-3g", true, false}},
};

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// Replaces the first occurrence of each mark and skips marks the pattern lacks: "mkfs.vfat %s"
// with image /tmp/a.img becomes mkfs.vfat '/tmp/a.img', its output silenced. Only the exit status
// is left to judge by.
std::string Fill(std::string command, const std::string& image, const std::string& device,
                 const std::string& point) {
    for (const auto& [mark, value] : {std::pair{"%s", image}, {"%d", device}, {"%p", point}}) {
        if (const auto at = command.find(mark); at != std::string::npos) {
            command.replace(at, 2, Quoted(value));
        }
    }
    return command + " >/dev/null 2>&1";
}

// The output of a shell command, its last line break dropped; nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, n);
    }
    // pclose() gives the command's exit status, so output printed before a failure is discarded.
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// Whether a FUSE file system now answers at `point`: its daemon may still be starting.
bool FuseAnswers(const std::string& point) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        struct statfs st {};
        // Before the mount appears, statfs() already succeeds on the plain folder underneath, so
        // the file system type has to match as well.
        if (::statfs(point.c_str(), &st) == 0 && st.f_type == kFuseMagic) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    return false;
}

} // namespace

std::unique_ptr<MountedFolder> MountedFolder::Make(const std::string& kind, std::string& why_not) {
    if (::geteuid() != 0) {
        why_not = "mounting " + kind + " needs root";
        return nullptr;
    }
    const auto found = kKinds.find(kind);
    if (found != kKinds.end() && found->second.fuse && ::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_not = "there is no /dev/fuse to mount " + kind + " through";
        return nullptr;
    }
    // mkdtemp() overwrites the six X in place, so `point` holds the real name afterwards.
    std::string point = (fs::temp_directory_path() / "vantorel-mount-XXXXXX").string();
    if (::mkdtemp(point.data()) == nullptr) {
        why_not = "mkdtemp failed";
        return nullptr;
    }
    // From here on an early return destroys `folder`, which removes whatever has been recorded in
    // it. The constructor is private, so make_unique cannot be used.
    auto folder = std::unique_ptr<MountedFolder>(new MountedFolder(point));
    if (found == kKinds.end()) { // tmpfs, ramfs: nothing to make
        if (::mount("none", point.c_str(), kind.c_str(), 0, nullptr) != 0) {
            why_not = "this kernel cannot mount " + kind;
            return nullptr;
        }
        folder->mounted_ = true;
        return folder;
    }
    const Kind& k = found->second;
    // The image lies beside the mount point, since a mount would hide a file inside it. Its name
    // is recorded before the file exists, so a failed mkfs leaves no image behind.
    folder->image_ = point + ".img";
    if (std::system(("truncate -s " + std::string(k.size) + " " + Quoted(folder->image_)).c_str()) != 0 ||
        std::system(Fill(k.mkfs, folder->image_, "", point).c_str()) != 0) {
        why_not = std::string(k.tools) + " cannot make " + kind + " here (scripts/setup --tests installs it)";
        return nullptr;
    }
    if (k.loop_device) {
        const auto device = Output("losetup -f --show " + Quoted(folder->image_));
        if (!device || device->empty()) {
            why_not = "no loop device for " + kind;
            return nullptr;
        }
        folder->loop_device_ = *device;
    }
    if (std::system(Fill(k.mount, folder->image_, folder->loop_device_, point).c_str()) != 0 ||
        (k.fuse && !FuseAnswers(point))) {
        // `mounted_` is still false, so the destructor will not unmount; a mount that came up
        // without answering is detached here, or the folder could not be removed.
        why_not = "cannot mount " + kind + " with " + k.tools + " here";
        ::umount2(point.c_str(), MNT_DETACH);
        return nullptr;
    }
    folder->mounted_ = true;
    return folder;
}

// The order matters: the mount holds the loop device and the folder, and the loop device holds the
// image. A plain unmount fails while files are open, and then MNT_DETACH takes the folder out of
// the tree at once.
MountedFolder::~MountedFolder() {
    if (mounted_ && ::umount2(point_.c_str(), 0) != 0) {
        ::umount2(point_.c_str(), MNT_DETACH);
    }
    if (!loop_device_.empty()) {
        [[maybe_unused]] const int ignored = std::system(("losetup -d " + Quoted(loop_device_)).c_str());
    }
    ::rmdir(point_.c_str());
    if (!image_.empty()) {
        ::unlink(image_.c_str());
    }
}

TemporaryFolderIn::TemporaryFolderIn(const std::string& folder) {
    // Copied because setenv() may invalidate the pointer; an empty optional means TMPDIR was not
    // set, and the destructor then unsets it.
    if (const char* previous = std::getenv("TMPDIR")) {
        previous_ = previous;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

TemporaryFolderIn::~TemporaryFolderIn() {
    previous_ ? ::setenv("TMPDIR", previous_->c_str(), 1) : ::unsetenv("TMPDIR");
}

} // namespace vantorel::test_support
