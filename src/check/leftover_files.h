// SPDX-License-Identifier: GPL-3.0-or-later
// Files that interrupted writes leave behind: a write's temporary file (".vantorel-*.tmp") and
// the old cheat that an add keeps while it replaces it (".vantorel-*.bak"). What the checker says
// of them, and the one change --relist makes: removing temporary files no write still uses.
//
// The advice on a backup comes from what is on disk, never from clocks: the backup is compared
// with the cheat file it belongs to (found by the record in its name, BackupRecord, or for a
// backup that holds none by its first line) by device and inode, then by size and bytes.
//  - The cheat is the backup's own file, or holds the same bytes: the cheat is unchanged, and the
//    command removes the backup, only while the two still hold the same bytes
//    ("cmp -s -- B C && rm -- B").
//  - The cheat file is gone: the command puts the backup back, never over a file that has
//    appeared there since ("mv -n -- B C").
//  - The cheat differs: the text the add was writing (its key is in the record) or a later one.
//    No command ever overwrites it: the command keeps the old cheat beside it under a name no
//    entry of the folder has in any case, "Name (kept).vrl" (or "(kept 2)" and on), with
//    "mv -n -- B K".
#pragma once

#include "checker.h"
#include "collection_paths.h"
#include "collection_store.h"
#include "folder_scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::check {

// A temporary file that has not been modified for this long belongs to no running write.
inline constexpr std::int64_t kStaleTempSeconds = std::int64_t{10} * 60;

// The temp-file finding of a leftover temporary file of `listing`, judged at the time `now`.
Finding TempFileFinding(const Listing& listing, const Leftover& leftover, std::int64_t now);

// The cheat file a backup belongs to, as the checker found it.
struct BackupCheat {
    std::string path;                   // its native path; "" when not known
    std::optional<BackupRecord> record; // what the backup's name records
    std::string why_unknown;            // when `path` is ""
};

// The backup-file finding of a backup of `listing` whose first line is `game` (Windows-1252, ""
// when it has no usable one), which belongs to `cheat`. Throws ScanError when a file it must
// compare cannot be read.
Finding BackupFileFinding(const CollectionStore& store, const Listing& listing, const Leftover& leftover,
                          std::string_view game, const BackupCheat& cheat);

// The first line of a backup (a cheat file begins with its game's name): up to its first line
// break, or the whole file when it has none; nothing when that is longer than a game name can be
// (4095 bytes). Throws ScanError when it cannot be read.
std::optional<std::string> FirstLineOf(const CollectionStore& store, const std::string& native_path);

// `text` as one single-quoted shell word; nothing when it holds a control character or bytes
// that are not UTF-8, which a command shown on one line cannot carry.
std::optional<std::string> ShellQuoted(std::string_view text);

// Removes every temporary file found that still has not been modified for kStaleTempSeconds
// (checked again just before), and marks its finding mended. Failures go to removal_errors.
void RemoveStaleTempFiles(const CollectionStore& store, Report& report, std::int64_t now);

} // namespace vantorel::check
