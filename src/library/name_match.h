// SPDX-License-Identifier: GPL-3.0-or-later
// Which entry of a folder a collection name means. Names are matched without regard to case on
// every file system, so several entries can match one name; the two rules here pick one of
// them, and every lookup of the program and of vantorel-check goes through them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantorel {

enum class MatchRule : unsigned char {
    // Cheat files and folders: the name stored exactly as written when it is there, else the
    // first match in byte order.
    ExactFirst,
    // List files: the first match in byte order, so that the three spellings of a type's list
    // name (which differ only in case) all name one file.
    FirstInByteOrder,
};

// Of `matches` (names on disk that all match the wanted name without regard to case), the one
// `rule` picks: its index. `exact` is the wanted name in UTF-8, as it would be stored.
std::size_t ChooseMatch(std::span<const std::string_view> matches, std::string_view exact, MatchRule rule);

// Whether the UTF-8 name on disk is, case-folded, the case-folded Windows-1252 name `folded`.
// A name with no Windows-1252 form (or that is not UTF-8) matches none.
bool FoldsTo(std::string_view utf8, std::string_view folded);

// The entry of the open folder `folder` that the Windows-1252 name `level` means by `rule`, as
// it is named on disk; nothing when none matches. Reads the folder once, allocating nothing per
// entry; in a folder that tells case apart, a name stored exactly so is found by ExactFirst with
// one fstatat.
std::optional<std::string> FindInFolder(int folder, std::string_view level, MatchRule rule);

} // namespace vantorel
