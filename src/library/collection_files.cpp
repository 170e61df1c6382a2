// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_files.h"

#include "cp1252.h"
#include "errors.h"
#include "file_io.h"
#include "inside_collection.h"

#include <algorithm>
#include <array>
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

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows reserves these names for devices in every folder, in any case, alone or before an
// extension, and ignores spaces at the end of the stem ("CON .txt" is CON). The digits of COM and
// LPT include 0 and the superscripts ¹ ² ³ (bytes B9, B2, B3).
bool IsReservedDeviceName(std::string_view level) {
    std::string stem = FoldCaseCp1252(level.substr(0, level.find('.')));
    while (stem.ends_with(' ')) {
        stem.pop_back();
    }
    static constexpr std::array<std::string_view, 6> kPlain = {"con", "prn",    "aux",
                                                               "nul", "conin$", "conout$"};
    if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           ((stem[3] >= '0' && stem[3] <= '9') ||
            std::string_view("\xB9\xB2\xB3").find(stem[3]) != std::string_view::npos);
}

// Why `level` may not be stored, or nothing when it may.
std::optional<UnsafeLevel::Reason> UnsafeReasonOf(std::string_view level, char& character) {
    using Reason = UnsafeLevel::Reason;
    if (level.empty() || level == "." || level == "..") {
        return Reason::LeavesFolder;
    }
    for (const char c : level) {
        if (static_cast<unsigned char>(c) < 32) {
            character = c;
            return Reason::ControlCharacter;
        }
        if (std::string_view("?*:\"<>|").find(c) != std::string_view::npos) {
            character = c;
            return Reason::ForbiddenCharacter;
        }
    }
    if (level.ends_with('.')) {
        return Reason::EndsInDot;
    }
    if (level.ends_with(' ')) {
        return Reason::EndsInSpace;
    }
    if (IsReservedDeviceName(level)) {
        return Reason::ReservedDeviceName;
    }
    return std::nullopt;
}

int OpenFolder(const std::string& folder) {
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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
    default: // vfat, exfat, network and FUSE file systems, and every other
        return false;
    }
}

// Whether the UTF-8 name on disk is, folded, the Windows-1252 name `folded`: compared in place,
// character by character. A name with no Windows-1252 form (or that is not UTF-8) matches none.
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

// Reads the folder once for the entry whose name matches `level` (Windows-1252; `exact` is its
// UTF-8 form) without regard to case: the exact name when `exact_wins` and it is there, else the
// first match in byte order. Nothing is allocated per entry: every letter of Windows-1252 that
// has a case pair has a UTF-8 form as long as its partner's, so only names of the exact name's
// length are compared, in place.
std::optional<std::string> ScanFolder(int fd, std::string_view level, std::string_view exact,
                                      bool exact_wins) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string wanted = FoldCaseCp1252(level);
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() != exact.size()) {
            continue;
        }
        if (exact_wins && name == exact) {
            return std::string(name);
        }
        if ((!best || name < *best) && FoldsTo(name, wanted)) {
            best = name;
        }
    }
    return best;
}

// The entry of the folder (a native path, "" for the working folder) that `level` names, each
// lookup holding one descriptor at a time. Where the folder tells case apart, a name stored
// exactly so is that entry, and one fstatat finds it; a miss still needs the scan, for a name
// stored in another case. A folder that ignores case is always scanned: there fstatat would
// also find a name stored in another case (or one folded by rules other than ours), and a write
// under the composed name would then change the name on disk.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view level,
                                     const std::string& exact, bool exact_wins) {
    const int fd = OpenFolder(folder);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (exact_wins && exact.find('\0') == std::string::npos && TellsCaseApart(fd) &&
        ::fstatat(fd, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(fd);
        return exact;
    }
    return ScanFolder(fd, level, exact, exact_wins); // the scan takes the descriptor over
}

std::optional<std::string> Resolve(std::string_view composed, bool for_writing) {
    const std::vector<std::string_view> levels = PathLevels(composed);
    std::string path;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::string exact = Cp1252ToUtf8(levels[i]);
        if (auto entry = FindEntry(path, levels[i], exact, true)) {
            path = Join(path, *entry);
        } else if (i + 1 == levels.size() && for_writing) {
            path = Join(path, exact);
        } else {
            return std::nullopt;
        }
    }
    return path;
}

} // namespace

std::vector<std::string_view> PathLevels(std::string_view composed) {
    std::vector<std::string_view> levels;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= composed.size(); ++i) {
        if (i == composed.size() || IsSeparator(composed[i])) {
            levels.push_back(composed.substr(start, i - start));
            start = i + 1;
        }
    }
    return levels;
}

bool IsSafeCollectionPath(std::string_view composed) {
    return !FirstUnsafeLevel(composed);
}

std::optional<UnsafeLevel> FirstUnsafeLevel(std::string_view composed) {
    for (const std::string_view level : PathLevels(composed)) {
        char character = '\0';
        if (const auto reason = UnsafeReasonOf(level, character)) {
            return UnsafeLevel{level, *reason, character};
        }
    }
    return std::nullopt;
}

std::string Join(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

std::optional<std::string> ResolveExisting(std::string_view composed) {
    return Resolve(composed, false);
}

std::optional<std::string> ResolveForWriting(std::string_view composed) {
    return Resolve(composed, true);
}

std::optional<std::string> FirstMatchInByteOrder(std::string_view name) {
    return FindEntry("", name, Cp1252ToUtf8(name), false);
}

bool FolderTellsCaseApart(const std::string& native_folder) {
    const int fd = OpenFolder(native_folder);
    const bool tells = fd >= 0 && TellsCaseApart(fd);
    if (fd >= 0) {
        ::close(fd);
    }
    return tells;
}

std::string ReadCollectionFile(std::string_view composed, std::size_t max_bytes) {
    const auto path = ResolveExisting(composed);
    if (!path) {
        throw CannotOpenFile(composed);
    }
    return ReadWholeFile(*path, {composed}, max_bytes);
}

void WriteCollectionFile(std::string_view composed, std::string_view bytes) {
    const auto path = ResolveForWriting(composed);
    if (!path) {
        throw CannotCreateFile(composed);
    }
    WriteCollectionFileAt(*path, bytes, composed);
}

void WriteCollectionFileAt(const std::string& native_path, std::string_view bytes, std::string_view shown) {
    RequireInsideCollection(native_path, {shown});
    WriteWholeFile(native_path, bytes, {shown}, InPlace::ExtendOnly);
}

} // namespace vantorel
