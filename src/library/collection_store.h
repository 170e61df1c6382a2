// SPDX-License-Identifier: GPL-3.0-or-later
// The collection store: every file operation on the collection goes through it, by the program,
// vantorel-check and --relist alike. It owns the rules about the collection's files on disk:
// which entry a name means (name_match.h), where links may lead, and where writes may land.
//
// It opens the working folder once and works relative to that descriptor. Each level of a path
// is opened with openat(O_NOFOLLOW | O_DIRECTORY) from the folder above it, so the kernel never
// follows a link for the store. A link met on the way is read with readlinkat and followed by
// the store itself, level by level from the folder that holds it: ".." goes back along the
// folders walked, never above the working folder, and an absolute link counts only when it
// names the working folder's own real path. A link that would lead above the working folder
// leads outside: it is followed for reading only (by the kernel, as any read of the user's
// files would be), and every write through it is refused. A write, its temporary file, its
// rename, a backup and an unlink all happen relative to the descriptor of the folder found so,
// which stays that folder whatever is renamed or swapped meanwhile: no link swapped in at any
// moment can make them land outside. (What they cannot stop is another user moving a whole
// folder of the collection elsewhere while it is written: the write then lands in that folder,
// wherever it went, never in a file that was not the collection's.)
#pragma once

#include "file_io.h"
#include "name_match.h"
#include "unique_fd.h"

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vantorel {

// A folder's identity on disk.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

// An open folder of the collection, with the open folders above it up to the working folder: a
// link's ".." goes back along them. A folder reached through a link that leads out of the
// collection is outside: it was opened by the kernel, and nothing is written in it.
class FolderChain {
public:
    int fd() const { return levels_.back().fd.get(); }
    FolderId id() const { return levels_.back().id; }
    // The native path from the working folder ("" for itself) by the names the chain went
    // through, links resolved; for a folder outside, the path the kernel followed.
    const std::string& path() const { return levels_.back().path; }
    bool outside() const { return outside_; }
    // Whether `folder` is this folder or one above it.
    bool Holds(FolderId folder) const;

private:
    friend class CollectionStore;
    struct Level {
        UniqueFd fd;
        FolderId id;
        std::string path;
    };
    std::vector<Level> levels_;
    bool outside_ = false;
};

// An entry as the store found it: the folder that holds it, open, and its name there. Every link
// on the way, the entry's own included, has been followed.
struct StoreEntry {
    FolderChain folder;
    std::string name; // as on disk; for a file to be made, the composed name in UTF-8
    bool exists = false;

    bool outside() const { return folder.outside(); }
    // The native path from the working folder (or outside, for an entry outside).
    std::string path() const;
};

class CollectionStore {
public:
    // Opens the working folder. Where it cannot be opened, every operation fails as a missing
    // file does.
    CollectionStore();
    CollectionStore(const CollectionStore&) = delete;
    CollectionStore& operator=(const CollectionStore&) = delete;

    // The working folder's descriptor, or -1.
    int root() const { return root_.get(); }

    // The entry a composed path names ("\" or "/" between levels, Windows-1252; PathLevels):
    // each folder level by the cheat-name rule (MatchRule::ExactFirst), the last one by `rule`.
    // Nothing when a level has no match or a folder level is no folder. With `may_be_new`, a
    // missing last level is the file to make under the composed name.
    std::optional<StoreEntry> Find(std::string_view composed, MatchRule rule, bool may_be_new = false) const;

    // The folder that a native path of names on disk names ("" for the working folder), links
    // followed as Find follows them; nothing when it is missing or no folder.
    std::optional<FolderChain> OpenFolder(const std::string& native_path) const;

    // The entry `name` (as on disk) of `folder`, its link followed when it is one; nothing when
    // it cannot be read (a link to nowhere, a loop of links). Without `open_outside`, a link out
    // of the collection is only named: its entry's folder holds no descriptor, and nothing
    // outside is opened.
    std::optional<StoreEntry> Follow(const FolderChain& folder, const std::string& name,
                                     bool open_outside = true) const;

    // Reads the regular file at `entry` whole (see OpenForReading and ReadOpenFile).
    std::string Read(const StoreEntry& entry, const ShownName& shown, std::size_t max_bytes) const;

    // Writes `bytes` to `entry` as WriteFileIn does, with InPlace::ExtendOnly. An entry outside
    // the collection fails with CannotCreateFile.
    void Write(const StoreEntry& entry, std::string_view bytes, const ShownName& shown) const;

private:
    class Walk;

    UniqueFd root_;
    FolderId root_id_;
    std::string root_real_; // the working folder's real path, for absolute links
};

// Where the store writes cheats: files named as cheat files (".vrl" in any case) inside the
// collection's Cheats folder, as Find finds it, whatever links led there. So no cheat write
// lands on a list file, outside Cheats, or on a file that is no cheat.
class CheatPlaces {
public:
    explicit CheatPlaces(const CollectionStore& store);

    // Whether `folder` is the Cheats folder or lies below it, inside the collection.
    bool Holds(const FolderChain& folder) const;
    // Whether a cheat may be written at `entry`.
    bool Holds(const StoreEntry& entry) const;

private:
    std::optional<FolderId> cheats_;
};

} // namespace vantorel
