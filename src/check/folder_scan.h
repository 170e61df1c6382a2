// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over a folder of the collection: its entries read once with readdir and indexed by
// their case-folded Windows-1252 names, so that every list entry is matched against them by the
// library's rule without touching the disk again.
#pragma once

#include "collection_files.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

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

// A folder could not be read: the check cannot be completed.
class ScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class EntryKind : std::uint8_t { File, Folder, Other };

// The collection folder's real path: a symbolic link whose target's real path is not below it
// leads outside, and the checker never scans or reads through it.
class CollectionBounds {
public:
    // The working folder. Throws ScanError when its real path cannot be found.
    static CollectionBounds OfWorkingFolder();
    explicit CollectionBounds(std::string real_path) : real_(std::move(real_path)) {}

    // Whether the existing entry at `native_path` (relative to the working folder), with every
    // link followed, lies in the collection. A link that leads nowhere leads nowhere outside.
    bool Contains(const std::string& native_path) const;

private:
    std::string real_;
};

// Files that an interrupted write leaves in the folder it wrote to: ".vantorel-XXXXXX.tmp"
// (the temporary file of a write) and ".vantorel-XXXXXX.bak" (the old cheat an add replaced).
struct Leftover {
    enum class Kind : std::uint8_t { Temp, Backup } kind;
    std::string name;          // the name on disk
    std::int64_t size = 0;     // bytes
    std::int64_t modified = 0; // seconds since the epoch
};

// Whether a name on disk is one a write of this system leaves behind.
std::optional<Leftover::Kind> LeftoverKindOf(std::string_view name);

struct DiskEntry {
    std::uint32_t name_at = 0, name_size = 0; // the name on disk (normally UTF-8), in the arena
    std::uint32_t fold_at = 0, fold_size = 0; // the folded form of its Windows-1252 form, in the arena
    bool cp1252 = true;           // the name on disk is UTF-8 of Windows-1252 text (a list can name it)
    bool cheat_file_name = false; // the name ends in ".vrl" in any case
    EntryKind kind = EntryKind::Other;
    bool link = false;           // a symbolic link (kind is what it leads to)
    bool outside = false;        // a link that leads out of the collection: never followed
    bool reached = false;        // a visible list entry names it
    bool reached_hidden = false; // only an entry after a NUL names it
    std::int32_t listing = -1;   // for a scanned folder: its Listing's index in the tree
};

struct Listing {
    // by_fold holds string views into arena: a copy would point into the original's arena. A
    // move keeps them valid (the arena is on the heap from the start).
    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    Listing(Listing&&) = default;
    Listing& operator=(Listing&&) = default;

    std::string path;                // native path from the collection folder ("" for the folder itself)
    std::vector<DiskEntry> entries;  // in the order readdir gave them
    std::string arena;               // the names and folded names of the entries (never moves)
    KeyGroups by_fold;               // the entries that differ only in case share a group
    std::vector<Leftover> leftovers; // regular files a write left behind (in no other field)
    // In a FolderTree: the folder entry this folder was scanned through (the first of the
    // names that reach it, by fewest links and then byte order); -1 for the tree's own folder.
    std::int32_t parent = -1;
    std::uint32_t parent_entry = 0;

    std::string_view Name(const DiskEntry& e) const { return {arena.data() + e.name_at, e.name_size}; }
    std::string_view Folded(const DiskEntry& e) const { return {arena.data() + e.fold_at, e.fold_size}; }
    std::string PathOf(const DiskEntry& e) const { return Join(path, Name(e)); }

    // The entry that the Windows-1252 level names, by the library's rule: among the entries that
    // match it without regard to case, the exact name wins, else the first in byte order.
    std::optional<std::uint32_t> Find(std::string_view level) const;

    // The entries that differ from entries[index] only in case, itself included, in byte order.
    std::vector<std::uint32_t> SameFold(std::uint32_t index) const;
    bool Clashes(std::uint32_t index) const { return entries[index].cp1252 && !by_fold.Alone(index); }
};

// Which entries of a folder are kept: the collection's folder keeps only the list files and
// "Cheats", the Cheats folder its six type folders, a type folder everything.
struct ScannedName {
    std::string_view name;
    std::string_view folded; // empty when the name is not Windows-1252 text
    bool cp1252;
    EntryKind kind;
};
using EntryFilter = bool (*)(const ScannedName& entry);

// Reads the folder at `path` (native, relative to the working folder) once. Symbolic links and
// entries of unknown type are looked up with one fstatat each, and a link's target is checked
// against `bounds`. Throws ScanError when the folder cannot be opened or read.
Listing ScanFolder(const std::string& path, EntryFilter keep, const CollectionBounds& bounds);

// A tree of listings: one folder and every folder reachable from it, each real folder (by
// device and inode) read once however many names lead to it. Links that lead out of the
// collection are not followed.
class FolderTree {
public:
    // Scans `path` and every folder below it. `outside`: `path` itself leads out of the
    // collection, so nothing is read. Throws ScanError.
    FolderTree(const std::string& path, EntryFilter keep, const CollectionBounds& bounds,
               bool outside = false);

    const std::vector<Listing>& listings() const { return listings_; }

    struct Hit {
        std::uint32_t listing;
        std::uint32_t entry;
    };
    static constexpr std::uint32_t kRoot = UINT32_MAX;

    struct Resolved {
        std::optional<Hit> hit; // the entry the levels name
        bool outside = false;   // a folder level is a link out of the collection: not known
        Hit link{kRoot, 0};     // that link; listing kRoot when the tree's own folder leads out
    };
    // Follows the Windows-1252 levels [first, end) of a composed path from the root, as opening
    // the path would: no hit when a level has no match or a folder level names something that is
    // not a folder.
    Resolved Resolve(const std::vector<std::string_view>& levels, std::size_t first) const;
    bool outside() const { return outside_; }

    DiskEntry& entry(Hit hit) { return listings_[hit.listing].entries[hit.entry]; }
    const Listing& listing(Hit hit) const { return listings_[hit.listing]; }

private:
    std::vector<Listing> listings_;
    bool outside_ = false;
};

} // namespace vantorel::check
