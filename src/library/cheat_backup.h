// SPDX-License-Identifier: GPL-3.0-or-later
// The old cheat file kept while an add that replaces it is not yet complete.
#pragma once

#include "file_io.h"

#include <optional>
#include <string>

namespace vantorel {

// An add that replaces an existing cheat file keeps the old one under a hidden name in the same
// folder, ".vantorel-XXXXXX.bak", until the list is written: a second hard link to the old file,
// so the backup is that file byte for byte, with its permission bits and owner. Where no hard
// link can be made (vfat, exFAT, a file at its link limit or another user's file that
// fs.protected_hardlinks guards) the backup is a copy, synced to disk: the same bytes and
// permission bits, and the owner where this user may give it. When the list
// cannot be written the backup is renamed back over the new cheat; when it is written the backup
// is removed. A backup that a kill or a failed rename leaves behind is then the only copy of the
// old cheat: nothing removes it by itself (vantorel-check reports it).
class CheatBackup {
public:
    // Keeps the regular file at `native_path` (links followed). Nothing when no regular file is
    // there. Throws CannotCreateFile naming `shown` when no backup can be made (a folder that
    // takes no new name, an old file the copy cannot read), or StreamWriteError on a full disk.
    static std::optional<CheatBackup> Keep(const std::string& native_path, const ShownName& shown);

    // Puts the old file back in place of the new one; false (the backup staying) if it could not.
    bool Restore();
    // Removes the backup, once the old file is no longer wanted or was never replaced.
    void Discard();

private:
    CheatBackup(std::string target, std::string backup)
        : target_(std::move(target)), backup_(std::move(backup)) {}

    std::string target_;
    std::string backup_;
};

} // namespace vantorel
