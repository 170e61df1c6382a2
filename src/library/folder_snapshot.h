// SPDX-License-Identifier: GPL-3.0-or-later
// One folder of the collection read once: its entries indexed by their case-folded
// Windows-1252 names, so that names can be looked up by the matching rules without touching
// the disk again. vantorel-check reads the collection through it.
#pragma once

#include "collection_paths.h"
#include "name_match.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// Groups of equal keys: a hash index over the keys of members 0 to n - 1, which the caller
// gives by `key_of(member)` both to Build and to Head (it holds no copy of them, so that an index
// over hundreds of thousands of names costs 8 bytes a member and its hash slots). Each key
// belongs to one group, whose members are chained in the order given.
class KeyGroups {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // `use[i]` false leaves member i out of every group (when `use` is not empty).
    template <typename KeyOf>
    void Build(std::uint32_t members, KeyOf key_of, const std::vector<bool>& use = {});

    // The first member of the group of `key`, or kNone.
    template <typename KeyOf> std::uint32_t Head(std::string_view key, KeyOf key_of) const;
    std::uint32_t HeadOf(std::uint32_t member) const { return head_[member]; }
    // The member after `member` in its group, or kNone.
    std::uint32_t Next(std::uint32_t member) const { return next_[member]; }
    bool Alone(std::uint32_t member) const { return head_[member] == member && next_[member] == kNone; }

private:
    struct Slot {
        std::uint32_t head; // a group's first member, or kNone
        std::uint32_t tag;  // high bits of its key's hash
    };
    std::vector<Slot> slots_; // open addressing
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> next_;
    std::size_t mask_ = 0;
};

enum class EntryKind : std::uint8_t { File, Folder, Link, Other };

// Twelve bytes: a folder may hold hundreds of thousands of cheats. A name on disk is at most
// 255 bytes (NAME_MAX), and its folded Windows-1252 form no longer.
struct FolderEntry {
    std::uint32_t name_at = 0; // the name on disk (normally UTF-8), in the arena
    std::uint32_t fold_at = 0; // the folded form of its Windows-1252 form, in the arena
    std::uint8_t name_size = 0;
    std::uint8_t fold_size = 0;
    bool cp1252 = true; // the name on disk is UTF-8 of Windows-1252 text (a collection path can name it)
    EntryKind kind = EntryKind::Other; // a symbolic link is a Link, whatever it leads to
};
static_assert(sizeof(FolderEntry) == 12);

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
    // Held once: a snapshot of a large folder is large, and is only ever moved.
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
    std::string arena_; // the names and folded names of the entries
    KeyGroups by_fold_; // the entries that differ only in case share a group
    // For the first member of each group of several: the first of them in byte order. And the
    // members of such groups by their exact names (built only when there are any).
    std::map<std::uint32_t, std::uint32_t> first_in_order_;
    KeyGroups by_name_;
    std::vector<Leftover> leftovers_;
};

template <typename KeyOf>
void KeyGroups::Build(std::uint32_t members, KeyOf key_of, const std::vector<bool>& use) {
    head_.assign(members, kNone);
    next_.assign(members, kNone);
    std::vector<std::uint32_t> tail(members, kNone); // each group's last member, while building
    // At most three slots in four taken: short probes, and about 11 bytes a member.
    std::size_t capacity = 16;
    while (3 * capacity < 4 * std::size_t{members}) {
        capacity *= 2;
    }
    slots_.assign(capacity, Slot{kNone, 0});
    mask_ = capacity - 1;
    const std::hash<std::string_view> hash;
    for (std::uint32_t i = 0; i < members; ++i) {
        if (!use.empty() && !use[i]) {
            continue;
        }
        const std::string_view key = key_of(i);
        const std::size_t h = hash(key);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
            const std::uint32_t head = slots_[slot].head;
            if (head == kNone) {
                slots_[slot] = Slot{i, tag};
                head_[i] = i;
                tail[i] = i;
                break;
            }
            if (slots_[slot].tag == tag && key_of(head) == key) {
                head_[i] = head;
                next_[tail[head]] = i;
                tail[head] = i;
                break;
            }
        }
    }
}

template <typename KeyOf> std::uint32_t KeyGroups::Head(std::string_view key, KeyOf key_of) const {
    if (slots_.empty()) {
        return kNone;
    }
    const std::size_t h = std::hash<std::string_view>()(key);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
        const Slot& s = slots_[slot];
        if (s.head == kNone || (s.tag == tag && key_of(s.head) == key)) {
            return s.head;
        }
    }
}

// Reads the open folder once; the descriptor stays the caller's. Entries of unknown type are
// looked up with one fstatat each, links are not followed. Leftovers are kept apart whatever
// `keep` says. Throws std::system_error when the folder cannot be read.
FolderSnapshot ReadFolder(int folder, EntryFilter keep);

} // namespace vantorel
