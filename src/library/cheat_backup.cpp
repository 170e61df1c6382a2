// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_backup.h"

#include "collection_paths.h"
#include "cp1252.h"
#include "errors.h"

#include <cerrno>
#include <cstdio>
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

// Copies the bytes of `from` (whose status is `st`) to a new temporary file in `folder`, with its
// permission bits and owner where they can be kept, and syncs it. Its name goes to `temp`. The
// error of the first step that failed, or 0; a copy that failed is removed again.
int CopyToTemp(int folder, const std::string& from, const struct stat& st, std::string& temp) {
    const UniqueFd in(::openat(folder, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        return errno;
    }
    UniqueFd out = CreateTempFileIn(folder, 0600, temp); // its own mode follows once it is whole
    if (!out) {
        return errno;
    }
    int error = 0;
    std::string buffer(std::size_t{1} << 16, '\0');
    for (off_t at = 0; error == 0;) {
        const ssize_t got = ReadAllAt(in.get(), buffer.data(), buffer.size(), at);
        if (got == 0) {
            break;
        }
        if (got < 0 || !WriteAll(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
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
        ::unlinkat(folder, temp.c_str(), 0);
    }
    return error;
}

// Renames `from` to `to` in `folder` unless `to` exists (EEXIST then). File systems that cannot
// refuse to replace in the rename itself (some FUSE ones) are asked first: the add holds the
// collection lock, and the name is new and random.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    struct stat st {};
    if (::fstatat(folder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

// Keeps the file `from` of `folder` under the new name `backup`: a hard link, else a whole copy.
int MakeBackup(int folder, const std::string& from, const struct stat& st, const std::string& backup) {
    const int error = ::linkat(folder, from.c_str(), folder, backup.c_str(), 0) == 0 ? 0 : errno;
    if (!NoHardLinkHere(error)) {
        return error;
    }
    std::string temp;
    if (const int copy_error = CopyToTemp(folder, from, st, temp); copy_error != 0) {
        return copy_error;
    }
    const int rename_error = RenameNoReplace(folder, temp, backup);
    if (rename_error != 0) {
        ::unlinkat(folder, temp.c_str(), 0);
    }
    return rename_error;
}

} // namespace

std::optional<CheatBackup> CheatBackup::Keep(const StoreEntry& cheat, std::string_view new_text,
                                             const ShownName& shown) {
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
    const BackupRecord record{CheatNameKey(FoldCaseCp1252(TryUtf8ToCp1252(cheat.name).value_or(cheat.name))),
                              RecordKey(new_text)};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = NewBackupName(record);
        const int error = MakeBackup(folder, cheat.name, st, backup);
        if (error == 0) {
            ::fsync(folder); // the backup's name on disk before the old file's name is taken over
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
