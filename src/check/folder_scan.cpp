// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_scan.h"

#include "cp1252.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace vantorel::check {

namespace {

std::string Describe(const std::string& path, int error) {
    return "cannot read folder " + (path.empty() ? std::string(".") : path) + ": " + std::strerror(error);
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

bool EndsInVrl(std::string_view folded_or_ascii) {
    if (folded_or_ascii.size() < 4) {
        return false;
    }
    return FoldCaseCp1252(folded_or_ascii.substr(folded_or_ascii.size() - 4)) == ".vrl";
}

using FolderId = std::pair<dev_t, ino_t>;

void ScanInto(std::vector<Listing>& listings, std::size_t index, EntryFilter keep, bool recurse,
              std::set<FolderId>& ancestors) {
    const std::string path = listings[index].path;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.empty() ? "." : path.c_str()), ::closedir);
    if (!dir) {
        throw ScanError(Describe(path, errno));
    }
    struct stat self {};
    if (::fstat(::dirfd(dir.get()), &self) != 0) {
        throw ScanError(Describe(path, errno));
    }
    const FolderId id{self.st_dev, self.st_ino};
    ancestors.insert(id);

    std::vector<DiskEntry> entries;
    std::string arena;
    arena.reserve(4096); // on the heap from the start: string views into it survive moves
    std::string cp1252;
    std::string folded;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(dir.get());
        if (found == nullptr) {
            if (errno != 0) {
                throw ScanError(Describe(path, errno));
            }
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DiskEntry entry;
        // Windows-1252 text keeps ASCII as it is; only other names need the codec.
        if (IsAscii(name)) {
            FoldCaseCp1252(name, folded);
        } else if (auto bytes = TryUtf8ToCp1252(name)) {
            FoldCaseCp1252(*bytes, folded);
        } else {
            entry.cp1252 = false;
            folded.clear();
        }
        switch (found->d_type) {
        case DT_REG:
            entry.kind = EntryKind::File;
            break;
        case DT_DIR:
            entry.kind = EntryKind::Folder;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // What the name leads to, as an open() through it would see it.
            struct stat st {};
            entry.kind = ::fstatat(::dirfd(dir.get()), found->d_name, &st, 0) == 0 ? KindOf(st.st_mode)
                                                                                   : EntryKind::Other;
            break;
        }
        default:
            entry.kind = EntryKind::Other;
        }
        if (!keep(ScannedName{name, folded, entry.cp1252, entry.kind})) {
            continue;
        }
        entry.cheat_file_name = EndsInVrl(entry.cp1252 ? std::string_view(folded) : name);
        entry.name_at = static_cast<std::uint32_t>(arena.size());
        entry.name_size = static_cast<std::uint32_t>(name.size());
        arena.append(name);
        entry.fold_at = static_cast<std::uint32_t>(arena.size());
        entry.fold_size = static_cast<std::uint32_t>(folded.size());
        arena.append(folded);
        entries.push_back(entry);
    }
    dir.reset();

    Listing& listing = listings[index];
    listing.arena = std::move(arena);
    listing.entries = std::move(entries);
    std::vector<std::string_view> keys;
    std::vector<bool> use;
    keys.reserve(listing.entries.size());
    use.reserve(listing.entries.size());
    for (const DiskEntry& e : listing.entries) {
        keys.push_back(listing.Folded(e));
        use.push_back(e.cp1252);
    }
    listing.by_fold.Build(std::move(keys), use);

    for (std::size_t i = 0; recurse && i < listings[index].entries.size(); ++i) {
        if (listings[index].entries[i].kind != EntryKind::Folder) {
            continue;
        }
        std::string child_path = listings[index].PathOf(listings[index].entries[i]);
        struct stat st {};
        if (::stat(child_path.c_str(), &st) == 0 && ancestors.count({st.st_dev, st.st_ino}) != 0) {
            continue; // a symbolic link back to a folder above: scanned there already
        }
        Listing child;
        child.path = std::move(child_path);
        listings.push_back(std::move(child));
        const std::size_t child_index = listings.size() - 1;
        listings[index].entries[i].listing = static_cast<std::int32_t>(child_index);
        ScanInto(listings, child_index, keep, true, ancestors);
    }
    ancestors.erase(id);
}

} // namespace

void KeyGroups::Build(std::vector<std::string_view> keys, const std::vector<bool>& use) {
    keys_ = std::move(keys);
    const std::size_t n = keys_.size();
    head_.assign(n, kNone);
    next_.assign(n, kNone);
    tail_.assign(n, kNone);
    std::size_t capacity = 16;
    while (capacity < 2 * n) {
        capacity *= 2;
    }
    slots_.assign(capacity, Slot{kNone, 0});
    mask_ = capacity - 1;
    const std::hash<std::string_view> hash;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!use.empty() && !use[i]) {
            continue;
        }
        const std::size_t h = hash(keys_[i]);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
            const std::uint32_t head = slots_[slot].head;
            if (head == kNone) {
                slots_[slot] = Slot{i, tag};
                head_[i] = i;
                tail_[i] = i;
                break;
            }
            if (slots_[slot].tag == tag && keys_[head] == keys_[i]) {
                head_[i] = head;
                next_[tail_[head]] = i;
                tail_[head] = i;
                break;
            }
        }
    }
}

std::uint32_t KeyGroups::Head(std::string_view key) const {
    if (slots_.empty()) {
        return kNone;
    }
    const std::size_t h = std::hash<std::string_view>()(key);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
        const Slot& s = slots_[slot];
        if (s.head == kNone || (s.tag == tag && keys_[s.head] == key)) {
            return s.head;
        }
    }
}

std::optional<std::uint32_t> Listing::Find(std::string_view level) const {
    thread_local std::string wanted;
    FoldCaseCp1252(level, wanted);
    const std::uint32_t head = by_fold.Head(wanted);
    if (head == KeyGroups::kNone) {
        return std::nullopt;
    }
    if (by_fold.Next(head) == KeyGroups::kNone) {
        return head; // the one match, whatever its case
    }
    const std::string exact = Cp1252ToUtf8(level);
    std::uint32_t first = head;
    for (std::uint32_t i = head; i != KeyGroups::kNone; i = by_fold.Next(i)) {
        if (Name(entries[i]) == exact) {
            return i;
        }
        if (Name(entries[i]) < Name(entries[first])) {
            first = i;
        }
    }
    return first;
}

std::vector<std::uint32_t> Listing::SameFold(std::uint32_t index) const {
    if (!entries[index].cp1252) {
        return {index};
    }
    std::vector<std::uint32_t> members;
    for (std::uint32_t i = by_fold.HeadOf(index); i != KeyGroups::kNone; i = by_fold.Next(i)) {
        members.push_back(i);
    }
    std::sort(members.begin(), members.end(),
              [&](std::uint32_t a, std::uint32_t b) { return Name(entries[a]) < Name(entries[b]); });
    return members;
}

FolderTree::FolderTree(const std::string& path, EntryFilter keep) {
    Listing root;
    root.path = path;
    listings_.push_back(std::move(root));
    std::set<FolderId> ancestors;
    ScanInto(listings_, 0, keep, true, ancestors);
}

std::optional<FolderTree::Hit> FolderTree::Resolve(const std::vector<std::string_view>& levels,
                                                   std::size_t first) const {
    std::size_t current = 0;
    for (std::size_t i = first; i < levels.size(); ++i) {
        const Listing& listing = listings_[current];
        const auto found = listing.Find(levels[i]);
        if (!found) {
            return std::nullopt;
        }
        if (i + 1 == levels.size()) {
            return Hit{static_cast<std::uint32_t>(current), *found};
        }
        const DiskEntry& entry = listing.entries[*found];
        if (entry.kind != EntryKind::Folder || entry.listing < 0) {
            return std::nullopt;
        }
        current = static_cast<std::size_t>(entry.listing);
    }
    return std::nullopt;
}

Listing ScanFolder(const std::string& path, EntryFilter keep) {
    std::vector<Listing> listings(1);
    listings[0].path = path;
    std::set<FolderId> ancestors;
    ScanInto(listings, 0, keep, false, ancestors);
    return std::move(listings[0]);
}

} // namespace vantorel::check
