// SPDX-License-Identifier: GPL-3.0-or-later
// The old cheat file kept while an add that replaces it is not yet complete.
#pragma once

#include "collection_store.h"
#include "file_io.h"
#include "unique_fd.h"

#include <optional>
#include <string>

namespace vantorel {

// An add that replaces an existing cheat file keeps the old one under a hidden name in the same
// folder (NewLeftoverName: ".vantorel-XXXXXX.bak") until the list is written: a second hard link
// to the old file, so the backup is that file byte for byte, with its permission bits and owner.
// Where no hard link can be made (vfat, exFAT, a file at its link limit or another user's file
// that fs.protected_hardlinks guards) the backup is a copy, synced to disk: the same bytes, and
// the permission bits and owner where the file system keeps them and this user may give them.
//
// A guard: unless committed, its end removes the backup while the old file was never replaced,
// and puts it back once the new cheat is in place. A backup that cannot be put back, or that a
// kill leaves behind, is then the only copy of the old cheat: nothing removes it by itself
// (vantorel-check reports it).
class [[nodiscard]] CheatBackup {
public:
    // Keeps the regular file at `cheat` (found by the store, its links followed). Nothing when no
    // regular file is there. Throws CannotCreateFile naming `shown` when no backup can be made (a
    // folder that takes no new name, an old file the copy cannot read), or StreamWriteError on a
    // full disk.
    static std::optional<CheatBackup> Keep(const StoreEntry& cheat, const ShownName& shown);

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
