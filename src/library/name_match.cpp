// SPDX-License-Identifier: GPL-3.0-or-later
#include "name_match.h"

#include "cp1252.h"
#include "unique_fd.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vantorel {

namespace {

// xfs's own geometry call (as xfsprogs' xfs_fs.h gives it): its flags tell a file system made
// with "-n version=ci", whose names match ASCII letters without regard to case.
struct XfsGeometryV1 {
    std::uint32_t blocksize, rtextsize, agblocks, agcount, logblocks, sectsize, inodesize, imaxpct;
    std::uint64_t datablocks, rtblocks, rtextents, logstart;
    unsigned char uuid[16];
    std::uint32_t sunit, swidth;
    std::int32_t version;
    std::uint32_t flags, logsectsize, rtsectsize, dirblocksize;
};
constexpr unsigned long kXfsGetGeometryV1 = _IOR('X', 100, XfsGeometryV1);
constexpr std::uint32_t kXfsAsciiCaseInsensitive = 1u << 12;

// Whether the folder matches names by their case, judged from its file system and attributes:
// btrfs, xfs unless made to ignore the case of ASCII names, and ext2/3/4 and tmpfs folders
// without the case-folding attribute. False for every other file system (vfat, exfat, FUSE,
// network ones and the rest, whose rules are unknown here).
bool TellsCaseApart(int folder) {
    struct statfs fs {};
    if (::fstatfs(folder, &fs) != 0) {
        return false;
    }
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case BTRFS_SUPER_MAGIC: // has no folders that ignore case
        return true;
    case XFS_SUPER_MAGIC: {
        XfsGeometryV1 geometry{};
        return ::ioctl(folder, kXfsGetGeometryV1, &geometry) == 0 &&
               (geometry.flags & kXfsAsciiCaseInsensitive) == 0;
    }
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4, whose folders may each be made to ignore case
    case TMPFS_MAGIC: {
        int flags = 0;
        return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) == 0;
    }
    default:
        return false;
    }
}

} // namespace

std::size_t ChooseMatch(std::span<const std::string_view> matches, std::string_view exact, MatchRule rule) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (rule == MatchRule::ExactFirst && matches[i] == exact) {
            return i;
        }
        if (matches[i] < matches[first]) {
            first = i;
        }
    }
    return first;
}

bool FoldsTo(std::string_view utf8, std::string_view folded) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < utf8.size(); ++k) {
        if (k == folded.size()) {
            return false;
        }
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            ++i;
        } else {
            const auto sequence = DecodeUtf8Sequence(utf8.substr(i));
            const auto encoded = sequence ? EncodeCp1252(sequence->code_point) : std::nullopt;
            if (!encoded) {
                return false;
            }
            byte = *encoded;
            i += sequence->length;
        }
        if (FoldCaseCp1252(byte) != static_cast<unsigned char>(folded[k])) {
            return false;
        }
    }
    return k == folded.size();
}

std::optional<std::string> FindInFolder(int folder, std::string_view level, MatchRule rule) {
    const std::string exact = Cp1252ToUtf8(level);
    struct stat st {};
    // A folder that ignores case is always read: there fstatat would also find a name stored in
    // another case (or one folded by other rules than ours).
    if (rule == MatchRule::ExactFirst && exact.find('\0') == std::string::npos && TellsCaseApart(folder) &&
        ::fstatat(folder, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return exact;
    }
    UniqueFd own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(own ? ::fdopendir(own.get()) : nullptr, ::closedir);
    if (!dir) {
        return std::nullopt;
    }
    own.release(); // the stream has it now
    const std::string wanted = FoldCaseCp1252(level);
    // Every letter of Windows-1252 that has a case pair has a UTF-8 form as long as its
    // partner's, so only names as long as the exact one can match. The rule is applied to each
    // match against the best so far, which keeps the exact name once it is met.
    std::optional<std::string> first;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() != exact.size() || !FoldsTo(name, wanted)) {
            continue;
        }
        if (!first) {
            first = std::string(name);
            continue;
        }
        const std::string_view pair[] = {*first, name};
        if (ChooseMatch(pair, exact, rule) == 1) {
            first = std::string(name);
        }
    }
    return first;
}

} // namespace vantorel
