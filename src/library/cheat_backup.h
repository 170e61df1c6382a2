// SPDX-License-Identifier: GPL-3.0-or-later
// The old cheat file kept while an add that replaces it is not yet complete.
#pragma once

#include "collection_store.h"
#include "file_io.h"
#include "unique_fd.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// An add that replaces an existing cheat file keeps the old one under a hidden name in the same
// folder until the list is written: a second hard link to the old file, so the backup is that
// file byte for byte, with its permission bits and owner. Where no hard link can be made (vfat,
// exFAT, a file at its link limit or another user's file that fs.protected_hardlinks guards) the
// backup is a copy: written under a temporary name, synced, and only then renamed to its backup
// name, so that a backup is always whole (a kill during the copy leaves a temporary file, never a
// cut backup); the permission bits and owner are kept where the file system keeps them and this
// user may give them. Either way the folder is synced before the add goes on, so the backup's name
// is on disk before the old file's is taken over.
//
// The backup's name (NewBackupName) records which cheat file it belongs to and the key of the new
// text the add is writing there (BackupRecord), which is all vantorel-check needs to advise on a
// backup a kill left behind without comparing clocks or trusting a cheat's first line.
//
// A guard: unless committed, its end removes the backup while the old file was never replaced,
// and puts it back once the new cheat is in place. A backup that cannot be put back, or that a
// kill leaves behind, is then the only copy of the old cheat: nothing removes it by itself
// (vantorel-check reports it).
class [[nodiscard]] CheatBackup {
public:
    // Keeps the regular file at `cheat` (found by the store, its links followed), which an add is
    // about to replace with `new_text`. Nothing when no regular file is there. Throws
    // CannotCreateFile naming `shown` when no backup can be made (a folder that takes no new name,
    // an old file the copy cannot read), or StreamWriteError on a full disk.
    static std::optional<CheatBackup> Keep(const StoreEntry& cheat, std::string_view new_text,
                                           const ShownName& shown);

    CheatBackup(CheatBackup&& other) noexcept = default;
    CheatBackup& operator=(CheatBackup&&) = delete;
    CheatBackup(const CheatBackup&) = delete;
    CheatBackup& operator=(const CheatBackup&) = delete;
    ~CheatBackup();

    // The new cheat is in place of the old one: from now on the end of the guard puts it back.
    void Replaced() { state_ = State::Replaced; }
    // Puts the old file back in place of the new one now. False when it could not: the backup
    // then stays, and `name()` says where.
    [[nodiscard]] bool Restore();
    // The add is complete: the backup goes.
    void Commit();

    // The backup's name in the cheat's folder.
    const std::string& name() const { return backup_; }

private:
    enum class State { Kept, Replaced, Done };

    CheatBackup(UniqueFd folder, std::string target, std::string backup)
        : folder_(std::move(folder)), target_(std::move(target)), backup_(std::move(backup)) {}

    UniqueFd folder_;
    std::string target_;
    std::string backup_;
    State state_ = State::Kept;
};

} // namespace vantorel
