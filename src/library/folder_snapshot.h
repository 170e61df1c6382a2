// SPDX-License-Identifier: GPL-3.0-or-later
// One folder of the collection read once: its entries indexed by their case-folded
// Windows-1252 names, so that names can be looked up by the matching rules without touching
// the disk again. vantorel-check reads the collection through it.
#pragma once

#include "collection_paths.h"
#include "name_match.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// Groups of equal keys: a hash index over string views whose bytes the caller keeps alive (and
// in place). Each key belongs to one group, whose members are chained in the order given.
class KeyGroups {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // `use[i]` false leaves keys[i] out of every group (when `use` is not empty).
    void Build(std::vector<std::string_view> keys, const std::vector<bool>& use = {});

    // The first member of the group of `key`, or kNone.
    std::uint32_t Head(std::string_view key) const;
    std::uint32_t HeadOf(std::uint32_t member) const { return head_[member]; }
    // The member after `member` in its group, or kNone.
    std::uint32_t Next(std::uint32_t member) const { return next_[member]; }
    bool Alone(std::uint32_t member) const { return head_[member] == member && next_[member] == kNone; }

private:
    std::vector<std::string_view> keys_;
    struct Slot {
        std::uint32_t head; // a group's first member, or kNone
        std::uint32_t tag;  // high bits of its key's hash
    };
    std::vector<Slot> slots_; // open addressing
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> tail_;
    std::size_t mask_ = 0;
};

enum class EntryKind : std::uint8_t { File, Folder, Link, Other };

struct FolderEntry {
    std::uint32_t name_at = 0, name_size = 0; // the name on disk (normally UTF-8), in the arena
    std::uint32_t fold_at = 0, fold_size = 0; // the folded form of its Windows-1252 form, in the arena
    bool cp1252 = true; // the name on disk is UTF-8 of Windows-1252 text (a collection path can name it)
    EntryKind kind = EntryKind::Other; // a symbolic link is a Link, whatever it leads to
};

// A regular file that a write of this system left behind (LeftoverKindOf its name): kept apart
// from the entries.
struct Leftover {
    LeftoverKind kind = LeftoverKind::Temp;
    std::string name;          // the name on disk
    std::int64_t size = 0;     // bytes
    std::int64_t modified = 0; // seconds since the epoch
};

// Which entries ReadFolder keeps, judged from the name and its kind.
struct ScannedName {
    std::string_view name;
    std::string_view folded; // empty when the name is not Windows-1252 text
    bool cp1252 = false;
    EntryKind kind = EntryKind::Other;
};
using EntryFilter = bool (*)(const ScannedName& entry);

// What a folder holds, as read by ReadFolder.
class FolderSnapshot {
public:
    // by_fold_ holds string views into arena_: a copy would point into the original's arena. A
    // move keeps them valid (the arena is on the heap from the start).
    FolderSnapshot() = default;
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;
    FolderSnapshot(FolderSnapshot&&) = default;
    FolderSnapshot& operator=(FolderSnapshot&&) = default;

    const std::vector<FolderEntry>& entries() const { return entries_; } // in readdir's order
    const std::vector<Leftover>& leftovers() const { return leftovers_; }

    std::string_view Name(std::uint32_t i) const {
        return {arena_.data() + entries_[i].name_at, entries_[i].name_size};
    }
    std::string_view Folded(std::uint32_t i) const {
        return {arena_.data() + entries_[i].fold_at, entries_[i].fold_size};
    }

    // The entry that the Windows-1252 name `level` means by `rule`, as FindInFolder finds it on
    // disk. Constant time however many entries differ from it only in case.
    std::optional<std::uint32_t> Find(std::string_view level, MatchRule rule) const;

    // The entries that differ from entry `index` only in case, itself included, in byte order.
    std::vector<std::uint32_t> SameFold(std::uint32_t index) const;
    bool Clashes(std::uint32_t index) const { return entries_[index].cp1252 && !by_fold_.Alone(index); }
    // Whether entry `index` is the first in readdir's order of those that differ only in case.
    bool FirstOfFold(std::uint32_t index) const { return by_fold_.HeadOf(index) == index; }

private:
    friend FolderSnapshot ReadFolder(int folder, EntryFilter keep);

    std::vector<FolderEntry> entries_;
    std::string arena_; // the names and folded names of the entries (never moves)
    KeyGroups by_fold_; // the entries that differ only in case share a group
    // For the first member of each group of several: the first of them in byte order. And the
    // members of such groups by their exact names (built only when there are any).
    std::vector<std::uint32_t> first_in_order_;
    KeyGroups by_name_;
    std::vector<Leftover> leftovers_;
};

// Reads the open folder once; the descriptor stays the caller's. Entries of unknown type are
// looked up with one fstatat each, links are not followed. Leftovers are kept apart whatever
// `keep` says. Throws std::system_error when the folder cannot be read.
FolderSnapshot ReadFolder(int folder, EntryFilter keep);

} // namespace vantorel
