// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantorel {

namespace {

// Closes a descriptor on every path out of a function unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a failed close can lose data).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left < (1u << 30) ? left : (1u << 30));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the new file is already in place; a failure here changes nothing
        ::close(fd);
    }
}

[[noreturn]] void ThrowCannotCreate(const ShownName& shown) {
    throw CannotCreateFile(shown.text, shown.encoding);
}

void RewriteInPlace(const std::string& path, std::string_view bytes, const ShownName& shown) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0) {
        ThrowCannotCreate(shown);
    }
    if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.Close()) {
        throw StreamWriteError();
    }
}

// Whether the file's bytes from its start are exactly `prefix`.
bool StartsWith(int fd, std::string_view prefix) {
    std::string chunk(std::min<std::size_t>(prefix.size(), 1 << 16), '\0');
    for (std::size_t at = 0; at < prefix.size();) {
        const ssize_t got =
            ::pread(fd, chunk.data(), std::min(chunk.size(), prefix.size() - at), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 ||
            prefix.substr(at, static_cast<std::size_t>(got)) != std::string_view(chunk.data(), got)) {
            return false;
        }
        at += static_cast<std::size_t>(got);
    }
    return true;
}

void ExtendInPlace(const std::string& path, std::string_view bytes, const ShownName& shown) {
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ThrowCannotCreate(shown);
    }
    const auto old_size = static_cast<std::size_t>(st.st_size);
    if (old_size > bytes.size() || !StartsWith(fd.get(), bytes.substr(0, old_size))) {
        ThrowCannotCreate(shown); // not an extension: only a temporary file could do it safely
    }
    if (::lseek(fd.get(), st.st_size, SEEK_SET) == st.st_size && WriteAll(fd.get(), bytes.substr(old_size)) &&
        ::fsync(fd.get()) == 0) {
        if (fd.Close()) {
            return;
        }
        [[maybe_unused]] int ignored = ::truncate(path.c_str(), st.st_size);
        throw StreamWriteError();
    }
    // Cutting back needs no room, so it works on a full disk and past the file-size limit.
    [[maybe_unused]] int ignored = ::ftruncate(fd.get(), st.st_size);
    ::fsync(fd.get());
    throw StreamWriteError();
}

} // namespace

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
            target.insert(0, FolderOf(path) + '/');
        }
        path = std::move(target);
    }
    return path; // a loop of links: the open below fails with ELOOP
}

std::string ReadWholeFile(const std::string& native_path, const ShownName& shown, std::size_t max_bytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
    FileDescriptor fd(::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw CannotOpenFile(shown.text, shown.encoding);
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
    bytes.resize(reported > 0 ? reported + 1 : std::min<std::size_t>(4096, max_bytes + 1));
    for (;;) {
        if (size == bytes.size()) {
            if (size > max_bytes) {
                throw FileTooLarge(shown.text, shown.encoding);
            }
            bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + size, bytes.size() - size);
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

void WriteWholeFile(const std::string& native_path, std::string_view bytes, const ShownName& shown,
                    InPlace in_place) {
    const std::string target = FollowLinks(native_path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        ThrowCannotCreate(shown); // a level of the path is missing, not a folder, or barred
    }
    // Only a regular file is replaced: a rename would put a file in place of a folder, a pipe
    // or a device (an export chosen as /dev/null, say).
    if (exists && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        ThrowCannotCreate(shown);
    }

    const std::string folder = FolderOf(target);
    std::string temp = folder + "/.vantorel-XXXXXX.tmp";
    FileDescriptor fd(::mkstemps(temp.data(), 4));
    if (fd.get() < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM)) {
            if (in_place == InPlace::Rewrite) {
                RewriteInPlace(target, bytes, shown);
            } else {
                ExtendInPlace(target, bytes, shown);
            }
            return;
        }
        if (IsOutOfSpace(error)) {
            throw StreamWriteError();
        }
        ThrowCannotCreate(shown);
    }

    // From here on the temporary file is removed on every failure.
    try {
        const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
        if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
            [[maybe_unused]] int ignored = ::fchown(fd.get(), st.st_uid, st.st_gid); // best effort
        }
        if (::fchmod(fd.get(), mode) != 0 || !WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
            !fd.Close()) {
            throw StreamWriteError();
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            if (IsOutOfSpace(errno)) {
                throw StreamWriteError();
            }
            ThrowCannotCreate(shown);
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolder(folder);
}

} // namespace vantorel
