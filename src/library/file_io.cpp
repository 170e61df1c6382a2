// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"

#include "collection_paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

[[noreturn]] void ThrowCannotCreate(const ShownName& shown) {
    throw CannotCreateFile(shown.text, shown.encoding);
}

// Whether the open file's first bytes are exactly `prefix`, read in pieces.
bool StartsWith(int fd, std::string_view prefix) {
    std::string chunk(std::min<std::size_t>(prefix.size(), 1 << 16), '\0');
    for (std::size_t at = 0; at < prefix.size();) {
        const std::size_t want = std::min(chunk.size(), prefix.size() - at);
        if (ReadAllAt(fd, chunk.data(), want, static_cast<off_t>(at)) != static_cast<ssize_t>(want) ||
            prefix.substr(at, want) != std::string_view(chunk.data(), want)) {
            return false;
        }
        at += want;
    }
    return true;
}

void WriteInPlace(int folder, const std::string& name, std::string_view bytes, const ShownName& shown,
                  InPlace in_place) {
    UniqueFd fd(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ThrowCannotCreate(shown);
    }
    const auto old_size = static_cast<std::size_t>(st.st_size);
    const std::size_t overlap = std::min(old_size, bytes.size());
    std::string old; // the old bytes that the new ones overwrite, to put back on a failure
    if (in_place == InPlace::ExtendOnly) {
        if (old_size > bytes.size() || !StartsWith(fd.get(), bytes.substr(0, old_size))) {
            ThrowCannotCreate(shown); // not an extension: only a temporary file could do it safely
        }
    } else {
        old.resize(overlap);
        if (ReadAllAt(fd.get(), old.data(), overlap, 0) != static_cast<ssize_t>(overlap)) {
            ThrowCannotCreate(shown);
        }
    }
    // Cutting back and overwriting bytes already there need no room, so the old file comes back
    // on a full disk and past the file-size limit too.
    const auto put_back = [&] {
        if (!old.empty()) {
            [[maybe_unused]] const bool rewritten = WriteAllAt(fd.get(), old, 0);
        }
        [[maybe_unused]] const int cut = ::ftruncate(fd.get(), st.st_size);
        ::fsync(fd.get());
        throw StreamWriteError();
    };
    if (bytes.size() > old_size &&
        (!WriteAllAt(fd.get(), bytes.substr(old_size), st.st_size) || ::fsync(fd.get()) != 0)) {
        old.clear(); // nothing of the old bytes was touched yet
        put_back();
    }
    if (in_place == InPlace::Rewrite && std::string_view(old) != bytes.substr(0, overlap) &&
        (!WriteAllAt(fd.get(), bytes.substr(0, overlap), 0) || ::fsync(fd.get()) != 0)) {
        put_back();
    }
    if (bytes.size() < old_size &&
        (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0)) {
        put_back();
    }
    // A close that fails may have lost what it flushed: the old bytes go back through a second
    // descriptor.
    UniqueFd again(::dup(fd.get()));
    if (!fd.Close()) {
        if (again) {
            fd = std::move(again);
            put_back();
        }
        throw StreamWriteError();
    }
}

// Asks for the whole 2 MiB pages within a buffer about to be filled to be backed by huge pages,
// where the system gives them when asked (transparent huge pages in "madvise" mode, Debian's
// default): the first touch of a 50 MB text then takes 25 page faults instead of 12,000, which
// were most of the time its read took. Only a hint: nothing changes where it is not taken.
void PreferHugePages(const std::string& buffer) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + buffer.capacity()) & ~(kHugePage - 1);
    if (last > first) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of the buffer's own pages
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)buffer;
#endif
}

} // namespace

bool IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool KeepsNoModes(int error) {
    return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

UniqueFd CreateTempFileIn(int folder, mode_t mode, std::string& name) {
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        name = NewLeftoverName(LeftoverKind::Temp);
        fd = UniqueFd(
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd && errno != EEXIST) {
            break;
        }
    }
    return fd;
}

UniqueFd TryOpenForReading(int folder, const std::string& name, bool follow_links, int& error) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW)));
    struct stat st {};
    error = !fd ? errno : ::fstat(fd.get(), &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
    return error == 0 ? std::move(fd) : UniqueFd();
}

UniqueFd OpenForReading(int folder, const std::string& name, bool follow_links, const ShownName& shown) {
    int error = 0;
    UniqueFd fd = TryOpenForReading(folder, name, follow_links, error);
    if (!fd) {
        throw CannotOpenFile(shown.text, shown.encoding);
    }
    return fd;
}

std::string ReadOpenFile(int fd, const ShownName& shown, std::size_t max_bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw StreamReadError();
    }
    const auto reported = static_cast<std::size_t>(st.st_size);
    if (reported > max_bytes) {
        throw FileTooLarge(shown.text, shown.encoding);
    }
    std::string bytes;
    std::size_t size = 0;
    // One byte more than the file holds, so the read that finds its end needs no bigger buffer.
    // The buffer never grows past one byte over the bound, so a file that grows while it is read,
    // or reports no size, is cut off there.
    const std::size_t first_size = reported > 0 ? reported + 1 : std::min<std::size_t>(4096, max_bytes + 1);
    bytes.reserve(first_size);
    PreferHugePages(bytes);
    bytes.resize(first_size);
    for (;;) {
        if (size == bytes.size()) {
            if (size > max_bytes) {
                throw FileTooLarge(shown.text, shown.encoding);
            }
            bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw StreamReadError();
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > max_bytes) {
        throw FileTooLarge(shown.text, shown.encoding);
    }
    bytes.resize(size);
    return bytes;
}

void WriteFileIn(int folder, const std::string& name, std::string_view bytes, const ShownName& shown,
                 InPlace in_place) {
    struct stat st {};
    const bool exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        ThrowCannotCreate(shown); // the folder is gone, barred, or the name is refused
    }
    // Only a regular file is replaced: a rename would put a file in place of a folder, a link,
    // a pipe or a device (an export chosen as /dev/null, say).
    if (exists && (!S_ISREG(st.st_mode) || ::faccessat(folder, name.c_str(), W_OK, 0) != 0)) {
        ThrowCannotCreate(shown);
    }

    std::string temp;
    UniqueFd fd = CreateTempFileIn(folder, 0666, temp); // the kernel applies the umask
    if (!fd) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM)) {
            WriteInPlace(folder, name, bytes, shown, in_place);
            return;
        }
        if (IsOutOfSpace(error)) {
            throw StreamWriteError();
        }
        ThrowCannotCreate(shown);
    }

    // From here on the temporary file is removed on every failure.
    try {
        if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), st.st_uid, st.st_gid); // best effort
        }
        if (exists && ::fchmod(fd.get(), st.st_mode & 07777) != 0 && !KeepsNoModes(errno)) {
            throw StreamWriteError();
        }
        if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.Close()) {
            throw StreamWriteError();
        }
        if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
            if (IsOutOfSpace(errno)) {
                throw StreamWriteError();
            }
            ThrowCannotCreate(shown);
        }
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw;
    }
    ::fsync(folder); // the new file is already in place; a failure here changes nothing
}

std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return path;
        }
        target.resize(static_cast<std::size_t>(length));
        if (!target.starts_with('/')) {
            target = Join(SplitNativePath(path).folder, target);
        }
        path = std::move(target);
    }
    return path; // a loop of links: the open below fails with ELOOP
}

} // namespace vantorel
