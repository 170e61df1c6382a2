// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_snapshot.h"

#include "cp1252.h"
#include "unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace vantorel {

// Looks up by folded name first and turns to exact names only for a group of several. A name that
// folds to nothing in the folder gives nullopt.
std::optional<std::uint32_t> FolderSnapshot::Find(std::string_view level, MatchRule rule) const {
    // Kept per thread so that repeated lookups reuse its storage and lookups on two threads do not
    // share it.
    thread_local std::string wanted;
    FoldCaseCp1252(level, wanted);
    const std::uint32_t head = by_fold_.Head(wanted, [this](std::uint32_t i) { return Folded(i); });
    if (head == KeyGroups::kNone) {
        return std::nullopt;
    }
    if (by_fold_.Next(head) == KeyGroups::kNone) {
        return head; // the one match, whatever its case
    }
    // ChooseMatch over the group, answered from what ReadFolder worked out once: the exact name
    // when the rule prefers it and it is there, else the first in byte order.
    if (rule == MatchRule::ExactFirst) {
        // by_name_ holds only members of groups of several, so this lookup has meaning only after
        // the single match has returned above. Its keys are names as on disk, hence the conversion
        // to UTF-8.
        if (const std::uint32_t exact =
                by_name_.Head(Cp1252ToUtf8(level), [this](std::uint32_t i) { return Name(i); });
            exact != KeyGroups::kNone) {
            return exact;
        }
    }
    // at() finds a value here because ReadFolder records one under the head of each group of
    // several.
    return first_in_order_.at(head);
}

std::vector<std::uint32_t> FolderSnapshot::SameFold(std::uint32_t index) const {
    // Such a name is in no fold group, so the walk below would miss even the entry itself.
    if (!entries_[index].cp1252) {
        return {index};
    }
    std::vector<std::uint32_t> members;
    // Starts at the group's head, not at `index`, because the chain only runs forward and would
    // skip the members read earlier.
    for (std::uint32_t i = by_fold_.HeadOf(index); i != KeyGroups::kNone; i = by_fold_.Next(i)) {
        members.push_back(i);
    }
    std::sort(members.begin(), members.end(),
              [&](std::uint32_t a, std::uint32_t b) { return Name(a) < Name(b); });
    return members;
}

FolderSnapshot ReadFolder(int folder, EntryFilter keep) {
    // Opening "." gives a descriptor with a read position of its own, so the caller's does not
    // move and closedir leaves it open.
    UniqueFd own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(own ? ::fdopendir(own.get()) : nullptr, ::closedir);
    if (!dir) {
        throw std::system_error(errno, std::generic_category());
    }
    // Released only once fdopendir has succeeded: until then `own` must close the descriptor,
    // afterwards closedir does, and it must not be closed twice.
    own.release(); // the stream has it now
    const int fd = ::dirfd(dir.get());
    FolderSnapshot snapshot;
    std::vector<FolderEntry>& entries = snapshot.entries_;
    std::string& arena = snapshot.arena_;
    std::string folded;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, and an
        // earlier call may have left it set.
        errno = 0;
        const dirent* found = ::readdir(dir.get());
        if (found == nullptr) {
            if (errno != 0) {
                throw std::system_error(errno, std::generic_category());
            }
            break;
        }
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = found->d_type;
        struct stat st {};
        const bool leftover = LeftoverKindOf(name).has_value();
        // A leftover is looked up even when its type is known, since its size and time are
        // recorded.
        if ((type == DT_UNKNOWN || leftover) && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        if (leftover) {
            if (type == DT_REG) {
                snapshot.leftovers_.push_back(Leftover{*LeftoverKindOf(name), std::string(name),
                                                       static_cast<std::int64_t>(st.st_size),
                                                       static_cast<std::int64_t>(st.st_mtim.tv_sec)});
            }
            // A folder or link with a leftover's name ends here too, and appears in neither list.
            continue;
        }
        FolderEntry entry;
        // Windows-1252 text keeps ASCII as it is; only other names need the codec.
        if (IsAscii(name)) {
            FoldCaseCp1252(name, folded);
        } else if (auto bytes = TryUtf8ToCp1252(name)) {
            FoldCaseCp1252(*bytes, folded);
        } else {
            entry.cp1252 = false;
            folded.clear();
        }
        entry.kind = type == DT_REG   ? EntryKind::File
                     : type == DT_DIR ? EntryKind::Folder
                     : type == DT_LNK ? EntryKind::Link
                                      : EntryKind::Other;
        // Both views last only for this call: the next readdir may overwrite the name, and
        // `folded` is reused.
        if (!keep(ScannedName{name, folded, entry.cp1252, entry.kind})) {
            continue;
        }
        // Offsets stay right when the arena reallocates, where pointers would not. A first kept
        // name of 10 bytes gets name_at 0 and its folded form fold_at 10.
        entry.name_at = static_cast<std::uint32_t>(arena.size());
        entry.name_size = static_cast<std::uint8_t>(name.size());
        arena.append(name);
        entry.fold_at = static_cast<std::uint32_t>(arena.size());
        entry.fold_size = static_cast<std::uint8_t>(folded.size());
        arena.append(folded);
        entries.push_back(entry);
    }
    // The arena is complete: give back what its growth left over, before anything points into it.
    arena.shrink_to_fit();
    entries.shrink_to_fit();
    std::vector<bool> use(entries.size());
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        // Names that are not Windows-1252 text all have an empty folded form, and would otherwise
        // form one false group.
        use[i] = entries[i].cp1252;
    }
    snapshot.by_fold_.Build(
        static_cast<std::uint32_t>(entries.size()), [&](std::uint32_t i) { return snapshot.Folded(i); }, use);
    // Groups of several (names that differ only in case) are rare: only their members are indexed
    // by exact name, and each group's first in byte order is found once here.
    std::vector<bool> in_group(entries.size(), false);
    bool any_group = false;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (!use[i] || snapshot.by_fold_.Alone(i)) {
            continue;
        }
        in_group[i] = any_group = true;
        // Members come in index order, so the head enters itself first and later ones replace it
        // only when they sort earlier. With "pclist.txt" at 3 and "PCLIST.TXT" at 7, key 3 first
        // maps to 3, then to 7.
        const auto [first, fresh] = snapshot.first_in_order_.try_emplace(snapshot.by_fold_.HeadOf(i), i);
        if (!fresh && snapshot.Name(i) < snapshot.Name(first->second)) {
            first->second = i;
        }
    }
    if (any_group) {
        snapshot.by_name_.Build(
            static_cast<std::uint32_t>(entries.size()), [&](std::uint32_t i) { return snapshot.Name(i); },
            in_group);
    }
    return snapshot;
}

} // namespace vantorel
