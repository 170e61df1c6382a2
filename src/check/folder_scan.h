// SPDX-License-Identifier: GPL-3.0-or-later
// The collection's folders as the checker reads them: each folder once, through the collection
// store (so links are followed exactly as the program follows them), with what the checker
// learns of each entry on top of the store's snapshot.
#pragma once

#include "collection_paths.h"
#include "collection_store.h"
#include "folder_snapshot.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

// A folder could not be read: the check cannot be completed.
class ScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "cannot read folder PATH: why", for a ScanError.
std::string FolderError(const std::string& path, int error);

// What the checker knows of one entry of a scanned folder: twelve bytes, as a collection holds
// one for each of its files.
struct DiskEntry {
    std::uint32_t index = 0;           // in the listing's snapshot
    std::int32_t listing = -1;         // for a scanned folder: its Listing's index in the tree
    EntryKind kind = EntryKind::Other; // File, Folder or Other: for a link, what it leads to
    bool cp1252 : 1 = true;            // the name on disk is UTF-8 of Windows-1252 text
    bool cheat_file_name : 1 = false;  // the name ends in ".vrl" in any case
    bool link : 1 = false;             // a symbolic link
    bool outside : 1 = false;          // a link that leads out of the collection: never followed
    // A link, named as a cheat file or a folder where cheats live, that leads where the store
    // writes no cheat (CheatPlaces): a list file, out of Cheats, a file not named ".vrl". Where
    // it leads is in the listing's misplaced_targets.
    bool not_cheat_place : 1 = false;
    bool reached : 1 = false;        // a visible list entry names it
    bool reached_hidden : 1 = false; // only an entry after a NUL names it
    // For a cheat file a list entry reaches: 0 when it opens for reading, else the errno of the
    // open; -1 while it was not opened.
    std::int16_t open_error = -1;
};
static_assert(sizeof(DiskEntry) == 12);

struct Listing {
    std::string path;               // native path from the collection folder ("" for the folder itself)
    FolderSnapshot folder;          // the store's snapshot of it
    std::vector<DiskEntry> entries; // one for each of the snapshot's entries
    // Where each misplaced link (DiskEntry::not_cheat_place) leads, by its entry's index: the
    // native path from the collection folder.
    std::map<std::uint32_t, std::string> misplaced_targets;
    // In a FolderTree: the folder entry this folder was scanned through (the first of the
    // names that reach it, by fewest links and then byte order); -1 for the tree's own folder.
    std::int32_t parent = -1;
    std::uint32_t parent_entry = 0;

    std::string_view Name(const DiskEntry& e) const { return folder.Name(e.index); }
    std::string_view Folded(const DiskEntry& e) const { return folder.Folded(e.index); }
    std::string PathOf(const DiskEntry& e) const { return Join(path, Name(e)); }
    const std::vector<Leftover>& leftovers() const { return folder.leftovers(); }

    // The entry that a Windows-1252 level of a cheat path names, by the cheat-name rule.
    std::optional<std::uint32_t> Find(std::string_view level) const {
        return folder.Find(level, MatchRule::ExactFirst);
    }
    std::vector<std::uint32_t> SameFold(std::uint32_t index) const { return folder.SameFold(index); }
    bool Clashes(std::uint32_t index) const { return folder.Clashes(index); }
    bool FirstOfFold(std::uint32_t index) const { return folder.FirstOfFold(index); }
};

// Reads `folder`, found by the store at the native path `path`, once; each link is followed
// by the store. Throws ScanError when the folder cannot be read.
Listing ScanFolder(const CollectionStore& store, const FolderChain& folder, const std::string& path,
                   EntryFilter keep, const CheatPlaces& cheat_places);

// A tree of listings: one folder and every folder reachable from it, each real folder (by
// device and inode) read once however many names lead to it. Links that lead out of the
// collection are not followed.
class FolderTree {
public:
    // Scans `path` and every folder below it. `outside`: `path` itself leads out of the
    // collection, so nothing is read. Throws ScanError.
    FolderTree(const CollectionStore& store, const std::string& path, EntryFilter keep,
               const CheatPlaces& cheat_places, bool outside = false);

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
