// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftover_files.h"

#include "collection_paths.h"
#include "display.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::check {

namespace {

std::string Bytes(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

} // namespace

Finding TempFileFinding(const Listing& listing, const Leftover& leftover, std::int64_t now) {
    Finding finding;
    finding.kind = FindingKind::TempFile;
    finding.paths.push_back(Join(listing.path, leftover.name));
    finding.message = ShowPath(finding.paths.back()) + ": a temporary file of a write that did not finish (" +
                      Bytes(leftover.size) + ")";
    finding.relistable = now - leftover.modified >= kStaleTempSeconds;
    if (!finding.relistable) {
        finding.not_relistable_because =
            "it was modified less than ten minutes ago, so a write may still be using it";
    }
    return finding;
}

Finding BackupFileFinding(const Listing& listing, const Leftover& leftover, std::string_view game,
                          const std::optional<std::string>& cheat_path, std::string_view why_not) {
    Finding finding;
    finding.kind = FindingKind::BackupFile;
    finding.paths.push_back(Join(listing.path, leftover.name));
    finding.message = ShowPath(finding.paths.back()) + ": the old cheat";
    if (!game.empty()) {
        finding.names.emplace_back(game);
        finding.message += " of " + Quoted(game);
    }
    finding.message += ", kept by an add that did not finish (" + Bytes(leftover.size) + ")";
    if (cheat_path) {
        finding.paths.push_back(*cheat_path);
        const auto from = ShellQuoted(finding.paths[0]);
        const auto to = ShellQuoted(*cheat_path);
        if (from && to) {
            finding.command = "mv -f -- " + *from + " " + *to;
            finding.message += "; to put it back, run in the collection folder: " + finding.command;
            return finding;
        }
        finding.message += "; it goes back to " + ShowPath(*cheat_path) +
                           ", but a name holds a character a command line cannot show: move it by hand";
        return finding;
    }
    finding.message += "; no command can put it back: " + std::string(why_not);
    return finding;
}

namespace {

// The status of the entry at `native_path` as the store finds it (its link followed when
// `follow`); false with errno set when there is none.
bool StatusOf(const CollectionStore& store, const std::string& native_path, bool follow, struct stat& st) {
    const NativeSplit split = SplitNativePath(native_path);
    const std::optional<FolderChain> folder = store.OpenFolder(split.folder);
    if (!folder) {
        errno = ENOENT;
        return false;
    }
    if (!follow) {
        return ::fstatat(folder->fd(), split.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    const std::optional<StoreEntry> entry = store.Follow(*folder, split.name);
    if (!entry || !entry->exists) {
        errno = ENOENT;
        return false;
    }
    return ::fstatat(entry->folder.fd(), entry->name.c_str(), &st,
                     entry->outside() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

std::optional<std::string> FirstLineOf(const CollectionStore& store, const std::string& native_path) {
    const NativeSplit split = SplitNativePath(native_path);
    const std::optional<FolderChain> folder = store.OpenFolder(split.folder);
    const UniqueFd fd(
        folder ? ::openat(folder->fd(), split.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
               : -1);
    struct stat st {};
    int error = !fd                           ? (folder ? errno : ENOENT)
                : ::fstat(fd.get(), &st) != 0 ? errno
                : !S_ISREG(st.st_mode)        ? EINVAL
                                              : 0;
    std::string bytes(4096, '\0');
    ssize_t got = 0;
    if (error == 0 && (got = ReadAllAt(fd.get(), bytes.data(), bytes.size(), 0)) < 0) {
        error = errno;
    }
    if (error != 0) {
        throw ScanError("cannot read " + ShowPath(native_path) + ": " + std::strerror(error));
    }
    bytes.resize(static_cast<std::size_t>(got));
    const std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string::npos) {
        return std::nullopt;
    }
    bytes.resize(end);
    return bytes;
}

bool ChangedBefore(const CollectionStore& store, const std::string& cheat_path,
                   const std::string& backup_path) {
    struct stat cheat {};
    struct stat backup {};
    if (!StatusOf(store, cheat_path, true, cheat)) {
        if (errno == ENOENT) {
            return false;
        }
        throw ScanError("cannot read " + ShowPath(cheat_path) + ": " + std::strerror(errno));
    }
    if (!StatusOf(store, backup_path, false, backup)) {
        throw ScanError("cannot read " + ShowPath(backup_path) + ": " + std::strerror(errno));
    }
    if (cheat.st_ctim.tv_sec != backup.st_ctim.tv_sec) {
        return cheat.st_ctim.tv_sec < backup.st_ctim.tv_sec;
    }
    return cheat.st_ctim.tv_nsec < backup.st_ctim.tv_nsec;
}

std::optional<std::string> ShellQuoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        if (length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0 && byte == 0xC2) {
            return std::nullopt; // a C1 control character
        }
        if (byte == '\'') {
            out += "'\\''"; // end the quote, an escaped quote, quote again
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "'";
}

void RemoveStaleTempFiles(const CollectionStore& store, Report& report, std::int64_t now) {
    const auto remove = [&](Finding& finding) {
        if (finding.kind != FindingKind::TempFile || !finding.relistable || finding.mended) {
            return;
        }
        const std::string& path = finding.paths.front();
        const NativeSplit split = SplitNativePath(path);
        // The check and the removal go through one descriptor of the file's folder.
        const std::optional<FolderChain> folder = store.OpenFolder(split.folder);
        struct stat st {};
        if (!folder || ::fstatat(folder->fd(), split.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!folder || errno == ENOENT) {
                finding.mended = true; // gone already
            } else {
                report.removal_errors.push_back(ShowPath(path) + ": " + std::strerror(errno));
            }
            return;
        }
        if (!S_ISREG(st.st_mode) || now - st.st_mtim.tv_sec < kStaleTempSeconds) {
            finding.relistable = false;
            finding.not_relistable_because =
                "it was changed since the check, so a write may still be using it";
            return;
        }
        if (::unlinkat(folder->fd(), split.name.c_str(), 0) != 0 && errno != ENOENT) {
            report.removal_errors.push_back(ShowPath(path) + ": " + std::strerror(errno));
            return;
        }
        finding.mended = true;
    };
    for (Finding& finding : report.collection_findings) {
        remove(finding);
    }
    for (TypeReport& type : report.types) {
        for (Finding& finding : type.findings) {
            remove(finding);
        }
    }
}

} // namespace vantorel::check
