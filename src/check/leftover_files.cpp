// SPDX-License-Identifier: GPL-3.0-or-later
#include "leftover_files.h"

#include "collection_paths.h"
#include "cp1252.h"
#include "display.h"
#include "errors.h"
#include "file_io.h"
#include "unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantorel::check {

namespace {

// Describes the files that unfinished writes leave behind and removes the temporary ones that have
// gone stale. BackupFileFinding compares a backup with its cheat as both are on disk now, using
// SameBytes and KeyOfFile, and puts a shell command into the finding; it changes nothing itself.
// TempFileFinding marks which temporary files are old enough, and RemoveStaleTempFiles later acts
// on those marks after looking at each file again. Names go into commands through ShellQuoted, and
// a name it refuses leaves the finding with advice but no command.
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
    // The limit is inclusive: an age of 600 seconds is stale, 599 is not. A modification time
    // later than `now` gives a negative age, which is never stale.
    finding.relistable = now - leftover.modified >= kStaleTempSeconds;
    if (!finding.relistable) {
        finding.not_relistable_because =
            "it was modified less than ten minutes ago, so a write may still be using it";
    }
    return finding;
}

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

// Whether the files `a` and `b` of the open folder hold the same bytes; nothing when one cannot
// be read.
std::optional<bool> SameBytes(int folder, const std::string& a, const std::string& b) {
    int error_a = 0, error_b = 0;
    const UniqueFd fa = TryOpenForReading(folder, a, false, error_a);
    const UniqueFd fb = TryOpenForReading(folder, b, false, error_b);
    if (!fa || !fb) {
        return std::nullopt;
    }
    std::string ca(kChunk, '\0'), cb(kChunk, '\0');
    // The offset moves on by a whole chunk, which relies on a short read meaning the end of the
    // file. Two equal files of 70000 bytes compare 65536 bytes, then 4464, then read 0 at offset
    // 131072 and are the same. Two empty files are the same at once.
    for (off_t at = 0;; at += static_cast<off_t>(kChunk)) {
        const ssize_t ga = ReadAllAt(fa.get(), ca.data(), kChunk, at);
        const ssize_t gb = ReadAllAt(fb.get(), cb.data(), kChunk, at);
        if (ga < 0 || gb < 0) {
            return std::nullopt;
        }
        if (ga != gb || std::memcmp(ca.data(), cb.data(), static_cast<std::size_t>(ga)) != 0) {
            return false;
        }
        if (ga == 0) {
            return true;
        }
    }
}

// The RecordKey of the file `name` of the open folder; nothing when it cannot be read.
std::optional<std::uint64_t> KeyOfFile(int folder, const std::string& name) {
    int error = 0;
    const UniqueFd fd = TryOpenForReading(folder, name, false, error);
    if (!fd) {
        return std::nullopt;
    }
    std::string chunk(kChunk, '\0');
    // The key of each chunk starts from the key so far, so the file is never held whole in memory.
    // An empty file keeps the start value.
    std::uint64_t key = kRecordKeyStart;
    for (off_t at = 0;; at += static_cast<off_t>(kChunk)) {
        const ssize_t got = ReadAllAt(fd.get(), chunk.data(), kChunk, at);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return key;
        }
        key = RecordKey(std::string_view(chunk.data(), static_cast<std::size_t>(got)), key);
    }
}

// A name beside the cheat file `cheat` (its name in `listing`'s folder) that no entry has in any
// case: "Name (kept).vrl", else "(kept 2)" and on; nothing when none fits in a name.
std::optional<std::string> KeptName(const Listing& listing, const std::string& cheat) {
    // The last four bytes are taken as the extension below, so a shorter name cannot be split.
    if (cheat.size() < 4) {
        return std::nullopt;
    }
    const std::string stem = cheat.substr(0, cheat.size() - 4);
    const std::string extension = cheat.substr(cheat.size() - 4);
    // For "Game.vrl" this tries "Game (kept).vrl", then "Game (kept 2).vrl", up to "(kept 99)".
    // The extension keeps the case it has on disk.
    for (int k = 1; k < 100; ++k) {
        std::string kept = stem;
        kept += k == 1 ? " (kept)" : " (kept " + std::to_string(k) + ")";
        kept += extension;
        const std::optional<std::string> cp1252 = TryUtf8ToCp1252(kept);
        // Giving up at once is right: later suffixes are no shorter, and being ASCII they cannot
        // make an unconvertible stem convertible.
        if (kept.size() > NAME_MAX || !cp1252) {
            return std::nullopt;
        }
        // Looks in the snapshot, not on disk. A file that took the name since is left alone by the
        // "-n" of the command.
        if (!listing.Find(*cp1252)) {
            return kept;
        }
    }
    return std::nullopt;
}

std::string Failure(const std::string& path, int error) {
    return "cannot read " + ShowPath(path) + ": " + SystemErrorText(error);
}

} // namespace

// The finding's paths go in a fixed order: the backup, then the cheat if known, then the name to
// keep the old cheat under if one is proposed. Each early return leaves `command` empty and says
// in the message why there is none.
Finding BackupFileFinding(const CollectionStore& store, const Listing& listing, const Leftover& leftover,
                          std::string_view game, const BackupCheat& cheat) {
    Finding finding;
    finding.kind = FindingKind::BackupFile;
    const std::string backup = Join(listing.path, leftover.name);
    finding.paths.push_back(backup);
    finding.message = ShowPath(backup) + ": the old cheat";
    if (!game.empty()) {
        finding.names.emplace_back(game);
        finding.message += " of " + Quoted(game);
    }
    finding.message += ", kept by an add that did not finish (" + Bytes(leftover.size) + ")";
    if (cheat.path.empty()) {
        finding.message += "; no command can put it back: " + cheat.why_unknown;
        return finding;
    }
    finding.paths.push_back(cheat.path);
    const std::string shown_cheat = ShowPath(cheat.path);
    // Only the bare name is used from here on, looked up in the backup's own folder, so the cheat
    // must lie in the same folder as its backup.
    const std::string cheat_name = SplitNativePath(cheat.path).name;
    const std::optional<FolderChain> folder = store.OpenFolder(listing.path);
    if (!folder) {
        throw ScanError(FolderError(listing.path, errno));
    }
    struct stat b {};
    struct stat c {};
    if (::fstatat(folder->fd(), leftover.name.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0) {
        throw ScanError(Failure(backup, errno));
    }
    // Links are not followed, so a symbolic link under the cheat's name is neither gone nor a
    // regular file and gets no command.
    const bool gone = ::fstatat(folder->fd(), cheat_name.c_str(), &c, AT_SYMLINK_NOFOLLOW) != 0;
    // Only ENOENT means the cheat is gone. Another failure must not pass for that, or the advice
    // would be to put the backup back while a cheat may still be there.
    if (gone && errno != ENOENT) {
        throw ScanError(Failure(cheat.path, errno));
    }
    // The command and what it does, by what the two files are now.
    std::string command;
    std::string advice;
    // All or nothing: if one path cannot be quoted the result is empty, so no command is built
    // from part of its names.
    const auto quoted = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> words;
        for (const std::string& path : paths) {
            if (const auto word = ShellQuoted(path)) {
                words.push_back(*word);
            }
        }
        return words.size() == paths.size() ? words : std::vector<std::string>{};
    };
    if (gone) {
        if (const auto w = quoted({backup, cheat.path}); !w.empty()) {
            command = "mv -n -- " + w[0] + " " + w[1];
        }
        advice = shown_cheat + " is gone: to put the old cheat back";
    } else if (!S_ISREG(c.st_mode)) {
        finding.message += "; no command can put it back: " + shown_cheat + " is not a file";
        return finding;
    } else {
        bool own_file = b.st_dev == c.st_dev && b.st_ino == c.st_ino;
        // Bytes are read only when two different files have equal sizes. Otherwise `own_file` is
        // already the answer: true for one inode under two names, false for sizes such as 120 and
        // 130.
        std::optional<bool> same = own_file || b.st_size != c.st_size
                                       ? std::optional(own_file)
                                       : SameBytes(folder->fd(), leftover.name, cheat_name);
        if (!same) {
            throw ScanError(Failure(cheat.path, errno));
        }
        if (*same) {
            if (const auto w = quoted({backup, cheat.path}); !w.empty()) {
                command = "cmp -s -- " + w[0] + " " + w[1] + " && rm -- " + w[0];
            }
            advice = "the cheat is unchanged (" + shown_cheat +
                     (own_file ? " is the backup's own file" : " holds the same bytes") +
                     "), so the backup can go";
        } else {
            std::string state = "differs from it";
            // The record's key tells the text that add was writing from a later edit. Without a
            // record, nothing more than "differs" can be said.
            if (cheat.record) {
                const std::optional<std::uint64_t> key = KeyOfFile(folder->fd(), cheat_name);
                state = key == cheat.record->new_text ? "holds the new text of that add"
                                                      : "has changed since that add";
            }
            const std::optional<std::string> kept = KeptName(listing, cheat_name);
            if (!kept) {
                finding.message += "; " + shown_cheat + " " + state +
                                   "; no command can keep the old cheat beside it: no free name fits";
                return finding;
            }
            const std::string kept_path = Join(listing.path, *kept);
            finding.paths.push_back(kept_path);
            if (const auto w = quoted({backup, kept_path}); !w.empty()) {
                command = "mv -n -- " + w[0] + " " + w[1];
            }
            advice =
                shown_cheat + " " + state + "; to keep the old cheat beside it as " + ShowPath(kept_path);
        }
    }
    // Each branch that gets here has set `advice`, so an empty command means that a name could not
    // be quoted.
    if (command.empty()) {
        finding.message +=
            "; " + advice + ", move it by hand: a name holds a character a command line cannot show";
        return finding;
    }
    finding.command = std::move(command);
    // Reads the command from the finding, because the local string was moved from just above.
    finding.message += "; " + advice + ", run in the collection folder: " + finding.command;
    return finding;
}

std::optional<std::string> FirstLineOf(const CollectionStore& store, const std::string& native_path) {
    const NativeSplit split = SplitNativePath(native_path);
    const std::optional<FolderChain> folder = store.OpenFolder(split.folder);
    // O_NOFOLLOW makes a symbolic link fail instead of reading its target, and O_NONBLOCK keeps
    // the open from waiting on a named pipe, which the S_ISREG test then refuses.
    const UniqueFd fd(
        folder ? ::openat(folder->fd(), split.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
               : -1);
    struct stat st {};
    // Takes the first failure in order: folder, open, stat, then EINVAL for something that is not
    // a regular file. The read below happens only when this is 0.
    int error = !fd                           ? (folder ? errno : ENOENT)
                : ::fstat(fd.get(), &st) != 0 ? errno
                : !S_ISREG(st.st_mode)        ? EINVAL
                                              : 0;
    constexpr std::size_t kMaxLine = 4096; // an entry holds at most 4095 characters
    std::string bytes(kMaxLine, '\0');
    ssize_t got = 0;
    if (error == 0 && (got = ReadAllAt(fd.get(), bytes.data(), bytes.size(), 0)) < 0) {
        error = errno;
    }
    if (error != 0) {
        throw ScanError(Failure(native_path, error));
    }
    bytes.resize(static_cast<std::size_t>(got));
    const std::size_t end = bytes.find_first_of("\r\n");
    // A 4095-byte file without a line break is returned whole, and so is a 4095-byte line whose
    // break is byte 4096. Only 4096 bytes without a break are too long.
    if (end == std::string::npos && bytes.size() >= kMaxLine) {
        return std::nullopt; // a file that is all one line, longer than any game name
    }
    // Without a break `end` is npos, so min keeps all the bytes. An empty file gives an empty
    // string, not nothing.
    bytes.resize(std::min(end, bytes.size()));
    return bytes;
}

// Goes one UTF-8 sequence at a time, so a character is copied whole or the text is refused. Empty
// text gives '', which a shell still takes as one word.
std::optional<std::string> ShellQuoted(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        // U+0080 to U+009F are the bytes C2 80 to C2 9F; C2 A0, the no-break space, is let
        // through.
        if (length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0 && byte == 0xC2) {
            return std::nullopt; // a C1 control character
        }
        if (byte == '\'') {
            // it's becomes 'it'\''s', since nothing can be escaped inside single quotes.
            out += "'\\''"; // end the quote, an escaped quote, quote again
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "'";
}

// Works only from the findings already in the report and does not search for new files. Each one
// ends as mended, refused with a reason, or listed in removal_errors, and the rest are still
// tried.
void RemoveStaleTempFiles(const CollectionStore& store, Report& report, std::int64_t now) {
    const auto remove = [&](FindingList& findings, std::size_t i) {
        // Passes over other kinds of finding, files that were too young at the check, and ones
        // already mended.
        if (findings.kind(i) != FindingKind::TempFile || !findings.relistable(i) || findings.mended(i)) {
            return;
        }
        const std::string path(findings.path(i));
        const NativeSplit split = SplitNativePath(path);
        // The check and the removal go through one descriptor of the file's folder, which must
        // still be inside the collection: a link changed since the check may lead out of it.
        const std::optional<FolderChain> folder = store.OpenFolder(split.folder);
        // Copied before another call can change errno; it means something only when no folder was
        // returned.
        const int error = errno;
        // These three errors mean that the path no longer leads to a folder, which is a change
        // since the check and is refused below. Others, such as EACCES, are reported as failures.
        if (!folder && error != ENOENT && error != ENOTDIR && error != ELOOP) {
            report.removal_errors.push_back(ShowPath(path) + ": " + SystemErrorText(error));
            return;
        }
        if (!folder || folder->outside()) {
            findings.Refuse(i, "its folder has gone or moved since the check");
            return;
        }
        struct stat st {};
        // The link itself is examined, so a symbolic link that has taken the name is refused by
        // the S_ISREG test instead of being judged by its target.
        if (::fstatat(folder->fd(), split.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                findings.SetMended(i); // gone already
            } else {
                report.removal_errors.push_back(ShowPath(path) + ": " + SystemErrorText(errno));
            }
            return;
        }
        // The age is measured again with the same `now`. A file written since the check has a time
        // close to `now` or after it, so its age is small or negative and it stays.
        if (!S_ISREG(st.st_mode) || now - st.st_mtim.tv_sec < kStaleTempSeconds) {
            findings.Refuse(i, "it was changed since the check, so a write may still be using it");
            return;
        }
        // A file that disappears between the stat and this call counts as removed, as the result
        // is the same.
        if (::unlinkat(folder->fd(), split.name.c_str(), 0) != 0 && errno != ENOENT) {
            report.removal_errors.push_back(ShowPath(path) + ": " + SystemErrorText(errno));
            return;
        }
        findings.SetMended(i);
    };
    for (std::size_t i = 0; i < report.collection_findings.size(); ++i) {
        remove(report.collection_findings, i);
    }
    // Each type keeps its own findings. The reference is needed so that the marks land in the
    // report and not in a copy.
    for (TypeReport& type : report.types) {
        for (std::size_t i = 0; i < type.findings.size(); ++i) {
            remove(type.findings, i);
        }
    }
}

} // namespace vantorel::check
