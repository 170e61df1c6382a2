// SPDX-License-Identifier: GPL-3.0-or-later
// Files that interrupted writes leave behind: a write's temporary file (".vantorel-*.tmp") and
// the old cheat that an add keeps while it replaces it (".vantorel-*.bak"). What the checker says
// of them, and the one change --relist makes: removing temporary files no write still uses.
#pragma once

#include "checker.h"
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

// The backup-file finding of a backup of `listing` that holds the old cheat of `game`
// (Windows-1252). `cheat_path`: the native path it goes back to; without one the finding says
// `why_not` instead of giving a command.
Finding BackupFileFinding(const Listing& listing, const Leftover& leftover, std::string_view game,
                          const std::optional<std::string>& cheat_path, std::string_view why_not);

// The first line of a backup (a cheat file begins with its game's name), at most 4096 bytes;
// nothing when no line break ends it within them. Throws ScanError when it cannot be read.
std::optional<std::string> FirstLineOf(const CollectionStore& store, const std::string& native_path);

// Whether the file at `cheat_path` (links followed by the store) had its status last changed
// before the backup at `backup_path` was made; false when no file is there. Throws ScanError
// when either cannot be read.
bool ChangedBefore(const CollectionStore& store, const std::string& cheat_path,
                   const std::string& backup_path);

// `text` as one single-quoted shell word; nothing when it holds a control character or bytes
// that are not UTF-8, which a command shown on one line cannot carry.
std::optional<std::string> ShellQuoted(std::string_view text);

// Removes every temporary file found that still has not been modified for kStaleTempSeconds
// (checked again just before), and marks its finding mended. Failures go to removal_errors.
void RemoveStaleTempFiles(const CollectionStore& store, Report& report, std::int64_t now);

} // namespace vantorel::check
