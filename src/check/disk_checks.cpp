// SPDX-License-Identifier: GPL-3.0-or-later
// A type's cheat folder on disk: case clashes, cheat files no entry reaches, links out of the
// collection, and the files that interrupted writes left.
#include "cheat_file.h"
#include "collection_paths.h"
#include "cp1252.h"
#include "display.h"
#include "finding_text.h"
#include "game_list.h"
#include "leftover_files.h"
#include "type_checker.h"

namespace vantorel::check {

namespace {

// The Windows-1252 form of a name on disk (only for names whose DiskEntry says it has one).
std::string Cp1252Of(std::string_view name) {
    if (IsAscii(name)) {
        return std::string(name);
    }
    return TryUtf8ToCp1252(name).value_or(std::string());
}

} // namespace

// Every file and folder under the cheat folder: case clashes, cheat files no entry reaches,
// links out of the collection, and files that interrupted writes left.
void TypeChecker::CheckDisk() {
    if (tree_->outside()) {
        disk_findings_.push_back(
            OutsideLinkOf(report_.cheat_folder, kNothingChecked, outside_lines_[{FolderTree::kRoot, 0}]));
        return;
    }
    const DiskEntry& folder = cheats_.entries[*cheats_.Find(Caption(type_))];
    if (folder.not_cheat_place) {
        disk_findings_.push_back(MisplacedLinkOf(report_.cheat_folder, folder.leads_to, true, true));
    }
    Walk(0, std::string(), nullptr, false);
}

// `prefix`: the game name of the folder (Windows-1252, levels joined by "\"), valid when no
// entry is known to be unable to name it (`unnamed_because` null); `in_clash`: the folder, or
// one above it, differs from another only in case.
void TypeChecker::Walk(std::size_t index, const std::string& prefix, const char* unnamed_because,
                       bool in_clash) {
    const Listing& listing = tree_->listings()[index];
    CheckLeftovers(index);
    for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
        const bool clash = listing.Clashes(i);
        if (clash && listing.FirstOfFold(i)) {
            disk_findings_.push_back(CaseClashOf(listing, listing.SameFold(i), "names", ""));
        }
        const DiskEntry& entry = listing.entries[i];
        if (entry.kind != EntryKind::Folder && (entry.kind != EntryKind::File || !entry.cheat_file_name)) {
            continue;
        }
        if (entry.outside) {
            disk_findings_.push_back(OutsideLinkOf(
                listing.PathOf(entry),
                entry.kind == EntryKind::Folder ? kNothingChecked
                                                : "the windows read it, but adding a cheat of its name fails",
                entry.kind == EntryKind::Folder ? outside_lines_[{index, i}] : std::vector<std::size_t>{}));
        }
        if (entry.not_cheat_place) {
            const bool folder = entry.kind == EntryKind::Folder; // its files are reported one by one
            disk_findings_.push_back(MisplacedLinkOf(listing.PathOf(entry), entry.leads_to, folder,
                                                     folder || entry.reached || entry.reached_hidden));
        }
        // A list entry names each level in Windows-1252, and a "\" in it always starts a new
        // level: a name on disk that is not Windows-1252 text, or holds a "\", no entry can name.
        const char* because = unnamed_because;
        std::string name;
        if (because == nullptr && !entry.cp1252) {
            because = "its name on disk is not Windows-1252 text";
        } else if (because == nullptr) {
            name = Cp1252Of(listing.Name(entry));
            if (name.find('\\') != std::string::npos) {
                because = "its name on disk holds a \\, which a list entry reads as a folder separator";
            }
        }
        if (entry.kind == EntryKind::Folder) {
            // Each folder is walked once, under the name it was scanned through; its other
            // names (links to it) name the same files.
            const bool scanned_here =
                entry.listing >= 0 &&
                tree_->listings()[entry.listing].parent == static_cast<std::int32_t>(index) &&
                tree_->listings()[entry.listing].parent_entry == i;
            if (scanned_here) {
                Walk(static_cast<std::size_t>(entry.listing), because ? std::string() : prefix + name + "\\",
                     because, in_clash || clash);
            }
            continue;
        }
        ++report_.cheat_files;
        if (entry.reached || entry.reached_hidden || entry.not_cheat_place) {
            continue;
        }
        CheckUnreached(listing, entry, because, because ? std::string() : prefix + name, in_clash || clash);
    }
}

void TypeChecker::CheckUnreached(const Listing& listing, const DiskEntry& entry, const char* unnamed_because,
                                 const std::string& file_name, bool in_clash) {
    Finding finding = MakeFinding(FindingKind::Orphan, "");
    finding.paths.push_back(listing.PathOf(entry));
    const std::string shown = ShowPath(finding.paths.back());
    if (unnamed_because != nullptr) {
        finding.message = shown + ": no list entry can reach it";
        finding.not_relistable_because = unnamed_because;
        disk_findings_.push_back(std::move(finding));
        return;
    }
    const std::string game = file_name.substr(0, file_name.size() - 4);
    finding.names.push_back(game);
    const std::string path = CheatFileName(type_, game);
    if (const std::optional<UnsafeLevel> unsafe = FirstUnsafeLevel(path)) {
        finding.kind = FindingKind::UnsafeName;
        finding.message = shown + ": the safe-name rule refuses its game name " + Quoted(game) + " (" +
                          UnsafeReason(*unsafe) + "), and no list entry reaches it";
        disk_findings_.push_back(std::move(finding));
        return;
    }
    finding.message = shown + ": game " + Quoted(game) + " is not listed";
    if (in_clash) {
        finding.not_relistable_because = "its name differs from another only in case";
    } else if (game.empty()) {
        finding.not_relistable_because = "its game name is empty";
    } else if (nul_ != std::string::npos) {
        finding.not_relistable_because = "the list holds a NUL character";
    } else {
        finding.relistable = true;
    }
    disk_findings_.push_back(std::move(finding));
}

void TypeChecker::CheckLeftovers(std::size_t index) {
    const Listing& listing = tree_->listings()[index];
    for (const Leftover& leftover : listing.leftovers()) {
        if (leftover.kind == LeftoverKind::Temp) {
            disk_findings_.push_back(TempFileFinding(listing, leftover, now_));
            continue;
        }
        const std::string backup = Join(listing.path, leftover.name);
        const std::optional<std::string> game = FirstLineOf(store_, backup);
        std::string why_not;
        std::optional<std::string> target = game ? BackupTarget(index, *game, why_not) : std::nullopt;
        if (!game) {
            why_not = "its first line is longer than a game name can be";
        }
        if (target && ChangedBefore(store_, *target, backup)) {
            // An add makes the backup first and then puts the new cheat in place, so a cheat
            // older than the backup is not the one that replaced it: a first line need not be
            // the cheat's own name, and that file may hold another game's cheat.
            why_not = "its first line, " + Quoted(*game) + ", names " + ShowPath(*target) +
                      ", which was last changed before the backup was made: it may be another game's cheat";
            target.reset();
        }
        disk_findings_.push_back(BackupFileFinding(listing, leftover, game.value_or(""), target, why_not));
    }
}

// Where the old cheat of `game` goes back to when its backup lies in the folder `index`: the
// cheat file that the game's name reaches there, by the rule an add writes by.
std::optional<std::string> TypeChecker::BackupTarget(std::size_t index, const std::string& game,
                                                     std::string& why_not) const {
    const std::string path = CheatFileName(type_, game);
    if (!IsSafeCollectionPath(path)) { // the empty name is allowed: its cheat is ".vrl"
        why_not = "its first line, " + Quoted(game) + ", is no game name the windows can add";
        return std::nullopt;
    }
    std::vector<std::string_view> levels = PathLevels(path);
    const std::string_view file = levels.back();
    levels.pop_back();
    std::size_t folder = 0;
    if (levels.size() > prefix_levels_) {
        const auto hit = tree_->Resolve(levels, prefix_levels_).hit;
        const DiskEntry* entry = hit ? &tree_->listings()[hit->listing].entries[hit->entry] : nullptr;
        folder = entry != nullptr && entry->kind == EntryKind::Folder && entry->listing >= 0
                     ? static_cast<std::size_t>(entry->listing)
                     : SIZE_MAX;
    }
    const Listing& listing = tree_->listings()[index];
    if (folder != index) {
        why_not = "its first line, " + Quoted(game) + ", names a cheat in another folder";
        return std::nullopt;
    }
    const auto found = listing.Find(file);
    if (!found) {
        return Join(listing.path, Cp1252ToUtf8(file));
    }
    if (listing.entries[*found].kind != EntryKind::File) {
        why_not = ShowPath(listing.PathOf(listing.entries[*found])) + " is not a file";
        return std::nullopt;
    }
    return listing.PathOf(listing.entries[*found]);
}

} // namespace vantorel::check
