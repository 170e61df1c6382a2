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
#include <map>
#include <memory>
#include <queue>
#include <stdlib.h>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace vantorel::check {

namespace {

std::string Describe(const std::string& path, int error) {
    return "cannot read folder " + (path.empty() ? std::string(".") : path) + ": " + std::strerror(error);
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

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

// Opens a folder to read and tells which real folder it is.
DirPtr OpenFolder(const std::string& path, FolderId& id) {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self {};
    if (fd < 0 || ::fstat(fd, &self) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw ScanError(Describe(path, error));
    }
    id = {self.st_dev, self.st_ino};
    DirPtr dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        throw ScanError(Describe(path, error));
    }
    return dir;
}

// Reads the open folder's entries into `listing` (whose path is set), indexed by folded name.
void ReadEntries(DIR* dir, Listing& listing, EntryFilter keep, const CollectionBounds& bounds) {
    const std::string& path = listing.path;
    std::vector<DiskEntry> entries;
    std::string arena;
    arena.reserve(4096); // on the heap from the start: string views into it survive moves
    std::string folded;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(dir);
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
        if (const auto leftover = LeftoverKindOf(name)) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode)) {
                listing.leftovers.push_back(Leftover{*leftover, std::string(name),
                                                     static_cast<std::int64_t>(st.st_size),
                                                     static_cast<std::int64_t>(st.st_mtim.tv_sec)});
            }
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
        unsigned char type = found->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN && ::fstatat(::dirfd(dir), found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        switch (type) {
        case DT_REG:
            entry.kind = EntryKind::File;
            break;
        case DT_DIR:
            entry.kind = EntryKind::Folder;
            break;
        case DT_LNK:
            // What the name leads to, as an open() through it would see it.
            entry.link = true;
            entry.kind =
                ::fstatat(::dirfd(dir), found->d_name, &st, 0) == 0 ? KindOf(st.st_mode) : EntryKind::Other;
            break;
        default:
            entry.kind = EntryKind::Other;
        }
        if (!keep(ScannedName{name, folded, entry.cp1252, entry.kind})) {
            continue;
        }
        if (entry.link && entry.kind != EntryKind::Other) {
            entry.outside = !bounds.Contains(Join(path, name));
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

CollectionBounds CollectionBounds::OfWorkingFolder() {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(".", nullptr), std::free);
    if (!real) {
        throw ScanError(Describe("", errno));
    }
    return CollectionBounds(real.get());
}

bool CollectionBounds::Contains(const std::string& native_path) const {
    std::unique_ptr<char, void (*)(void*)> real(::realpath(native_path.c_str(), nullptr), std::free);
    if (!real) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EACCES) {
            return true; // it leads nowhere that can be read
        }
        throw ScanError("cannot follow " + native_path + ": " + std::strerror(errno));
    }
    const std::string_view target = real.get();
    return real_ == "/" || target == real_ || (target.starts_with(real_) && target[real_.size()] == '/');
}

std::optional<Leftover::Kind> LeftoverKindOf(std::string_view name) {
    constexpr std::string_view kStart = ".vantorel-";
    if (name.size() <= kStart.size() + 4 || !name.starts_with(kStart)) {
        return std::nullopt;
    }
    if (name.ends_with(".tmp")) {
        return Leftover::Kind::Temp;
    }
    if (name.ends_with(".bak")) {
        return Leftover::Kind::Backup;
    }
    return std::nullopt;
}

FolderTree::FolderTree(const std::string& path, EntryFilter keep, const CollectionBounds& bounds,
                       bool outside)
    : outside_(outside) {
    Listing root;
    root.path = path;
    listings_.push_back(std::move(root));
    if (outside_) {
        return;
    }
    std::map<FolderId, std::int32_t> scanned;
    {
        FolderId id;
        DirPtr dir = OpenFolder(path, id);
        ReadEntries(dir.get(), listings_[0], keep, bounds);
        scanned.emplace(id, 0);
    }
    // The folder entries still to follow, by the links on their way and then their paths, so
    // that each real folder is scanned under its plainest name whatever order readdir gives.
    using Pending = std::tuple<std::uint32_t, std::string, std::uint32_t, std::uint32_t>;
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
        auto [links, child_path, parent, entry] = pending.top();
        pending.pop();
        struct stat st {};
        if (::stat(child_path.c_str(), &st) == 0) {
            if (const auto known = scanned.find({st.st_dev, st.st_ino}); known != scanned.end()) {
                listings_[parent].entries[entry].listing = known->second;
                continue; // another name of a folder scanned already
            }
        }
        FolderId id;
        DirPtr dir = OpenFolder(child_path, id);
        const auto index = static_cast<std::int32_t>(listings_.size());
        Listing child;
        child.path = std::move(child_path);
        child.parent = static_cast<std::int32_t>(parent);
        child.parent_entry = entry;
        listings_.push_back(std::move(child));
        ReadEntries(dir.get(), listings_.back(), keep, bounds);
        dir.reset();
        scanned.emplace(id, index);
        listings_[parent].entries[entry].listing = index;
        push_folders(static_cast<std::uint32_t>(index), links);
    }
}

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
    return {};
}

Listing ScanFolder(const std::string& path, EntryFilter keep, const CollectionBounds& bounds) {
    Listing listing;
    listing.path = path;
    FolderId id;
    DirPtr dir = OpenFolder(path, id);
    ReadEntries(dir.get(), listing, keep, bounds);
    return listing;
}

} // namespace vantorel::check
