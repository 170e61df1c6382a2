// SPDX-License-Identifier: GPL-3.0-or-later
// The cheat files: one per game, "Cheats\<type>\<name>.vrl", and adding a new cheat.
#pragma once

#include "machine_type.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// The largest cheat text shown, 64 MiB: the capacity of the main window's text area. A larger
// cheat file fails with "Text exceeds memo capacity" before any of it is read.
inline constexpr std::size_t kMaxCheatBytes = std::size_t{64} << 20;

// The composed path, e.g. "Cheats\N64\X.vrl"; the name goes in exactly as given.
std::string CheatFileName(TMachineType type, std::string_view name);

// The cheat's text with its line breaks made CR LF. A name that the safe-name rule refuses
// (IsSafeCollectionPath) fails as a missing file does.
std::string LoadCheatText(TMachineType type, std::string_view name);

// The name, four empty lines, the body and a final line break.
std::string ComposeCheatText(std::string_view name, std::string_view body);

// Adds a cheat in three steps, inside one GameListUpdate (under the collection lock), stopping
// at the first that fails:
//  1. read the list file and append the name (nothing written yet);
//  2. write the cheat file, replacing one of the same name (kept meanwhile as a CheatBackup);
//  3. write the list file back with the name at its end.
// When step 3 fails, a cheat that step 2 wrote anew stays, unlisted; one that replaced an old
// cheat file is undone, the old file put back byte for byte (should even that fail, the failure
// says where the old cheat is kept: OldCheatKept).
// A list holding a NUL fails after step 1 (its later names could never be shown), and so do,
// before anything is written, a name that the safe-name rule refuses, a cheat file that the
// store may not write (CheatPlaces: outside the collection's Cheats folder, or
// no ".vrl" file, whatever links lead there) and a list file read through a link out of the
// collection.
void SaveNewCheat(TMachineType type, std::string_view name, std::string_view body);

} // namespace vantorel
