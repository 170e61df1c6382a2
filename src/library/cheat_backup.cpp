// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_backup.h"

#include "errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = kLetters[pick(generator)];
    }
    return suffix;
}

// Errors of link() that say this file system, or this file, takes no second hard link: vfat and
// exFAT, a file at its link limit, or one of another user under fs.protected_hardlinks.
bool NoHardLinkHere(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK;
}

// Copies the bytes of `from` (whose status is `st`) to the new file `to`, with its permission
// bits and, where this user may, its owner. The error of the first step that failed, or 0; a
// copy that failed is removed again.
int CopyFile(const std::string& from, const struct stat& st, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno != EINTR) {
                error = errno;
            }
            continue;
        }
        if (got == 0) {
            break;
        }
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                error = errno == EINTR ? 0 : errno;
                continue;
            }
            done += put;
        }
    }
    if (error == 0 && ::fchmod(out, st.st_mode & 07777) != 0) {
        error = errno;
    }
    if (error == 0 && ::fchown(out, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
        error = errno;
    }
    if (error == 0 && ::fsync(out) != 0) {
        error = errno;
    }
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    ::close(in);
    if (error != 0) {
        ::unlink(to.c_str());
    }
    return error;
}

} // namespace

std::optional<CheatBackup> CheatBackup::Keep(const std::string& native_path, const ShownName& shown) {
    const std::string target = FollowLinks(native_path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = folder + "/.vantorel-" + RandomSuffix() + ".bak";
        int error = ::link(target.c_str(), backup.c_str()) == 0 ? 0 : errno;
        if (NoHardLinkHere(error)) {
            error = CopyFile(target, st, backup);
        }
        if (error == 0) {
            return CheatBackup(target, std::move(backup));
        }
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
            throw StreamWriteError();
        }
        if (error != EEXIST) {
            break;
        }
    }
    throw CannotCreateFile(shown.text, shown.encoding);
}

bool CheatBackup::Restore() {
    return std::rename(backup_.c_str(), target_.c_str()) == 0;
}

void CheatBackup::Discard() {
    ::unlink(backup_.c_str());
}

} // namespace vantorel
