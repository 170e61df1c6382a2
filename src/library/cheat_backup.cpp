// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_backup.h"

#include "collection_paths.h"
#include "errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel {

namespace {

// Errors of linkat() that say this file system, or this file, takes no second hard link: vfat and
// exFAT, a file at its link limit, or one of another user under fs.protected_hardlinks.
bool NoHardLinkHere(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK;
}

// Copies the bytes of `from` (whose status is `st`) to the new file `to`, both in `folder`, with
// its permission bits and owner where they can be kept. The error of the first step that failed,
// or 0; a copy that failed is removed again.
int CopyFile(int folder, const std::string& from, const struct stat& st, const std::string& to) {
    const UniqueFd in(::openat(folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        return errno;
    }
    UniqueFd out(::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
        return errno;
    }
    int error = 0;
    char buffer[65536];
    for (off_t at = 0; error == 0;) {
        const ssize_t got = ReadAllAt(in.get(), buffer, sizeof buffer, at);
        if (got == 0) {
            break;
        }
        if (got < 0 || !WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
            error = errno;
        }
        at += got;
    }
    if (error == 0 && ::fchown(out.get(), st.st_uid, st.st_gid) != 0 && !KeepsNoModes(errno)) {
        error = errno;
    }
    if (error == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0 && !KeepsNoModes(errno)) {
        error = errno;
    }
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    if (!out.Close() && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folder, to.c_str(), 0);
    }
    return error;
}

} // namespace

std::optional<CheatBackup> CheatBackup::Keep(const StoreEntry& cheat, const ShownName& shown) {
    const int folder = cheat.folder.fd();
    struct stat st {};
    if (!cheat.exists || cheat.outside() ||
        ::fstatat(folder, cheat.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    UniqueFd own(::dup(folder));
    if (!own) {
        throw CannotCreateFile(shown.text, shown.encoding);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = NewLeftoverName(LeftoverKind::Backup);
        int error = ::linkat(folder, cheat.name.c_str(), folder, backup.c_str(), 0) == 0 ? 0 : errno;
        if (NoHardLinkHere(error)) {
            error = CopyFile(folder, cheat.name, st, backup);
        }
        if (error == 0) {
            return CheatBackup(std::move(own), cheat.name, std::move(backup));
        }
        if (IsOutOfSpace(error)) {
            throw StreamWriteError();
        }
        if (error != EEXIST) {
            break;
        }
    }
    throw CannotCreateFile(shown.text, shown.encoding);
}

CheatBackup::~CheatBackup() {
    if (!folder_) {
        return; // moved from
    }
    if (state_ == State::Kept) {
        ::unlinkat(folder_.get(), backup_.c_str(), 0); // the old file was never replaced
    } else if (state_ == State::Replaced) {
        [[maybe_unused]] const bool restored = Restore(); // if not, the backup stays
    }
}

bool CheatBackup::Restore() {
    if (::renameat(folder_.get(), backup_.c_str(), folder_.get(), target_.c_str()) != 0) {
        state_ = State::Done; // the backup stays: the only copy of the old cheat
        return false;
    }
    ::fsync(folder_.get());
    state_ = State::Done;
    return true;
}

void CheatBackup::Commit() {
    ::unlinkat(folder_.get(), backup_.c_str(), 0);
    state_ = State::Done;
}

} // namespace vantorel
