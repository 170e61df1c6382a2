// SPDX-License-Identifier: GPL-3.0-or-later
// The list files: one per machine type, one game name per line, in the order of adding.
#pragma once

#include "machine_type.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The largest list file read, 256 MiB: a larger one fails as a file that cannot be opened, before
// any of it is held. The main window's list then takes at most 16,000,000 of its entries (past
// that, "Unable to insert a line").
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;

// The entries of the type's list file, read under the main window's name, in file order.
std::vector<std::string> LoadGameList(TMachineType type);

// The type's list text as the Add Cheats dialog reads it (under its read name), its line
// breaks made CR LF.
std::string ListTextForAdd(TMachineType type);

// That text with `name` appended. Writes nothing.
std::string AppendGameName(TMachineType type, std::string_view name);

} // namespace vantorel
