// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_scan.h"

#include "errors.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <queue>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <utility>

namespace vantorel::check {

// Turns folders on disk into listings the checker can search without reading the disk again.
// ScanFolder takes one snapshot and classifies each entry, handing symbolic links to FollowLink,
// which asks the store where they lead. The FolderTree constructor repeats this for the folders it
// reaches and ties the listings together by index: an entry's `listing` points down, a listing's
// `parent` points back up. Resolve then walks those indexes in memory, so it sees the folders as
// they were when scanned. A folder that cannot be opened or read ends the whole scan with a
// ScanError worded by FolderError.
std::string FolderError(const std::string& path, int error) {
    return "cannot read folder " + (path.empty() ? std::string(".") : path) + ": " + SystemErrorText(error);
}

namespace {

// What the entry `name` of the open folder is, a link followed when `follow`.
EntryKind KindAt(int folder, const std::string& name, bool follow) {
    struct stat st {};
    // A failed stat gives Other instead of an error, so one entry that vanished or cannot be
    // reached does not stop the scan.
    if (::fstatat(folder, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Other;
    }
    if (S_ISREG(st.st_mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

// What the link `name` of `folder` (entry `index` of `listing`) leads to, by the store's rules.
void FollowLink(const CollectionStore& store, const FolderChain& folder, const std::string& name,
                const CheatPlaces& cheat_places, Listing& listing, std::uint32_t index) {
    DiskEntry& entry = listing.entries[index];
    entry.link = true;
    // Nothing outside is opened: the checker reads nothing there.
    const std::optional<StoreEntry> end = store.Follow(folder, name, false);
    if (!end || !end->exists) {
        return; // leads nowhere that can be read: Other
    }
    if (end->outside()) {
        // A stat learns the kind without opening the target. Only a file or folder is marked
        // `outside`; anything else stays a plain Other.
        entry.kind = KindAt(AT_FDCWD, end->path(), true);
        entry.outside = entry.kind != EntryKind::Other;
        return;
    }
    // The store has already followed the link to its end, so the name found there is not followed
    // again.
    entry.kind = KindAt(end->folder.fd(), end->name, false);
    std::string target = end->path();
    if (entry.kind == EntryKind::File && entry.cheat_file_name) {
        // A link to a file is judged only when its own name is a cheat file name; a link to a
        // folder is judged whatever it is called.
        entry.not_cheat_place = !cheat_places.Holds(*end);
    } else if (entry.kind == EntryKind::Folder) {
        // `end` holds the target's parent and name, while the folder itself is what must be
        // judged, so it is opened. One that cannot be opened counts as misplaced.
        const std::optional<FolderChain> folder_there = store.OpenFolder(target);
        entry.not_cheat_place = !folder_there || !cheat_places.Holds(*folder_there);
    }
    if (entry.not_cheat_place) {
        listing.misplaced_targets.emplace(index, std::move(target));
    }
}

} // namespace

Listing ScanFolder(const CollectionStore& store, const FolderChain& folder, const std::string& path,
                   EntryFilter keep, const CheatPlaces& cheat_places) {
    Listing listing;
    listing.path = path;
    try {
        listing.folder = ReadFolder(folder.fd(), keep);
    } catch (const std::system_error& e) {
        throw ScanError(FolderError(path, e.code().value()));
    }
    const std::vector<FolderEntry>& entries = listing.folder.entries();
    // Sized once before the loop: entry i matches snapshot entry i, and the references held here
    // and in FollowLink stay valid.
    listing.entries.resize(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        DiskEntry& entry = listing.entries[i];
        const std::string name(listing.folder.Name(i));
        entry.index = i;
        entry.cp1252 = entries[i].cp1252;
        entry.cheat_file_name = IsCheatFileName(name); // ".vrl" is ASCII: the same in UTF-8
        if (entries[i].kind == EntryKind::Link) {
            FollowLink(store, folder, name, cheat_places, listing, i);
        } else {
            entry.kind = entries[i].kind;
        }
    }
    return listing;
}

FolderTree::FolderTree(const CollectionStore& store, const std::string& path, EntryFilter keep,
                       const CheatPlaces& cheat_places, bool outside)
    : outside_(outside) {
    // The tree still gets one listing, with a path and no entries, so listings() is not empty;
    // Resolve answers from `outside_` before looking at it.
    if (outside_) {
        Listing root;
        root.path = path;
        listings_.push_back(std::move(root));
        return;
    }
    const auto open = [&](const std::string& folder) {
        // Set beforehand so that the error text has a reason even if the store returns nothing
        // without setting errno.
        errno = ENOENT;
        std::optional<FolderChain> chain = store.OpenFolder(folder);
        if (!chain) {
            throw ScanError(FolderError(folder, errno));
        }
        return std::move(*chain);
    };
    std::map<FolderId, std::int32_t> scanned;
    {
        const FolderChain root = open(path);
        listings_.push_back(ScanFolder(store, root, path, keep, cheat_places));
        // With the root recorded as listing 0, a link that leads back to it ends there instead of
        // starting an endless walk.
        scanned.emplace(root.id(), 0);
    }
    // The folder entries still to follow, by the links on their way and then their paths, so
    // that each real folder is scanned under its plainest name whatever order readdir gives.
    using Pending = std::tuple<std::uint32_t, std::string, std::uint32_t, std::uint32_t>;
    // std::greater puts the smallest tuple on top. With a real folder "b" and a link "a" to it,
    // (0, "b") comes out before (1, "a"), so the folder is scanned as "b" and "a" only receives
    // its index.
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    const auto push_folders = [&](std::uint32_t index, std::uint32_t links) {
        const Listing& listing = listings_[index];
        for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
            const DiskEntry& e = listing.entries[i];
            if (e.kind == EntryKind::Folder && !e.outside) {
                pending.emplace(links + (e.link ? 1 : 0), listing.PathOf(e), index, i);
            }
        }
    };
    push_folders(0, 0);
    while (!pending.empty()) {
        // Copied, not referenced, because pop() destroys the top element.
        auto [links, child_path, parent, entry] = pending.top();
        pending.pop();
        const FolderChain child = open(child_path);
        if (const auto known = scanned.find(child.id()); known != scanned.end()) {
            // The known listing may be an ancestor, so following `listing` indexes can run in a
            // circle; `parent` cannot.
            listings_[parent].entries[entry].listing = known->second;
            continue; // another name of a folder scanned already
        }
        const auto index = static_cast<std::int32_t>(listings_.size());
        Listing listing = ScanFolder(store, child, child_path, keep, cheat_places);
        listing.parent = static_cast<std::int32_t>(parent);
        listing.parent_entry = entry;
        listings_.push_back(std::move(listing));
        scanned.emplace(child.id(), index);
        // The parent is looked up afresh, since push_back may have moved the listings.
        listings_[parent].entries[entry].listing = index;
        push_folders(static_cast<std::uint32_t>(index), links);
    }
}

// With levels {a, b, c} and `first` 1, b is looked up in the root listing and c in the listing of
// b.
FolderTree::Resolved FolderTree::Resolve(const std::vector<std::string_view>& levels,
                                         std::size_t first) const {
    if (outside_) {
        return Resolved{std::nullopt, true, Hit{kRoot, 0}};
    }
    std::size_t current = 0;
    for (std::size_t i = first; i < levels.size(); ++i) {
        const Listing& listing = listings_[current];
        const auto found = listing.Find(levels[i]);
        if (!found) {
            return {};
        }
        const Hit hit{static_cast<std::uint32_t>(current), *found};
        // The last level is a hit whatever its kind, even a link that leads out; only levels that
        // must be passed through have to be folders.
        if (i + 1 == levels.size()) {
            return Resolved{hit};
        }
        const DiskEntry& entry = listing.entries[*found];
        if (entry.kind == EntryKind::Folder && entry.outside) {
            return Resolved{std::nullopt, true, hit};
        }
        if (entry.kind != EntryKind::Folder || entry.listing < 0) {
            return {};
        }
        current = static_cast<std::size_t>(entry.listing);
    }
    // Reached only when no levels remain from `first` on.
    return {};
}

} // namespace vantorel::check
