// SPDX-License-Identifier: GPL-3.0-or-later
// The wording the checker's findings share: lists of paths and lines, why the safe-name rule
// refuses a name, case clashes and links out of the collection.
#pragma once

#include "checker.h"
#include "collection_paths.h"
#include "folder_scan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

Finding MakeFinding(FindingKind kind, std::string message);

// Paths shown and joined: "a", "a and b", "a, b and c".
std::string JoinShown(const std::vector<std::string>& paths);

// Line numbers joined by ", ".
std::string LinesText(const std::vector<std::size_t>& lines);

// Why the safe-name rule refuses a name, from the first level it refuses.
std::string UnsafeReason(const UnsafeLevel& unsafe);

// Two or more entries of one folder that differ only in case. `consequence` is said after the
// clash; without one, which of them the list reaches.
Finding CaseClashOf(const Listing& listing, const std::vector<std::uint32_t>& members, std::string_view what,
                    std::string_view consequence);

// A link out of the collection, and the list lines that reach through it.
Finding OutsideLinkOf(const std::string& path, std::string_view consequence,
                      const std::vector<std::size_t>& lines = {});

// A cheat file (or a folder of cheats) whose link leads to `leads_to`, where the program writes no
// cheat; `reached`: a list entry reaches it.
Finding MisplacedLinkOf(const std::string& path, const std::string& leads_to, bool folder, bool reached);
// A list file whose link leads to `leads_to`, among the cheats, where no list is written.
Finding ListAmongCheatsOf(const std::string& path, const std::string& leads_to);

// The consequence of a folder that leads out of the collection.
inline constexpr std::string_view kNothingChecked =
    "nothing under it is checked, and adding a cheat under it fails";

} // namespace vantorel::check
