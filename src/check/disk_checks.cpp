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

// Whether a name on disk is UTF-8 throughout.
bool DecodesAsUtf8(std::string_view name) {
    for (std::size_t i = 0; i < name.size();) {
        const auto sequence = DecodeUtf8Sequence(name.substr(i));
        if (!sequence) {
            return false;
        }
        i += sequence->length;
    }
    return true;
}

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
        report_.findings.Add(
            OutsideLinkOf(report_.cheat_folder, kNothingChecked, outside_lines_[{FolderTree::kRoot, 0}]));
        return;
    }
    const std::uint32_t folder = *cheats_.Find(Caption(type_));
    if (cheats_.entries[folder].not_cheat_place) {
        report_.findings.Add(
            MisplacedLinkOf(report_.cheat_folder, cheats_.misplaced_targets.at(folder), true, true));
    }
    Walk(0, std::string(), std::nullopt, false);
}

// `prefix`: the game name of the folder (Windows-1252, levels joined by "\"), valid when no
// entry is known to be unable to name it (no `unnamed_because`); `in_clash`: the folder, or
// one above it, differs from another only in case.
void TypeChecker::Walk(std::size_t index, const std::string& prefix, std::optional<Unlisted> unnamed_because,
                       bool in_clash) {
    const Listing& listing = tree_->listings()[index];
    CheckLeftovers(index);
    for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
        const bool clash = listing.Clashes(i);
        if (clash && listing.FirstOfFold(i)) {
            report_.findings.Add(CaseClashOf(listing, listing.SameFold(i), "names", ""));
        }
        const DiskEntry& entry = listing.entries[i];
        if (entry.kind != EntryKind::Folder && (entry.kind != EntryKind::File || !entry.cheat_file_name)) {
            continue;
        }
        if (entry.outside) {
            report_.findings.Add(OutsideLinkOf(
                listing.PathOf(entry),
                entry.kind == EntryKind::Folder ? kNothingChecked
                                                : "the windows read it, but adding a cheat of its name fails",
                entry.kind == EntryKind::Folder ? outside_lines_[{index, i}] : std::vector<std::size_t>{}));
        }
        if (entry.not_cheat_place) {
            const bool folder = entry.kind == EntryKind::Folder; // its files are reported one by one
            report_.findings.Add(MisplacedLinkOf(listing.PathOf(entry), listing.misplaced_targets.at(i),
                                                 folder, folder || entry.reached || entry.reached_hidden));
        }
        // A list entry names each level in Windows-1252, and a "\" in it always starts a new
        // level: a name on disk that is not Windows-1252 text, or holds a "\", no entry can name.
        std::optional<Unlisted> because = unnamed_because;
        std::string name;
        if (!because && !entry.cp1252) {
            because = DecodesAsUtf8(listing.Name(entry)) ? Unlisted::NotCp1252 : Unlisted::NotUtf8;
        } else if (!because) {
            name = Cp1252Of(listing.Name(entry));
            if (name.find('\\') != std::string::npos) {
                because = Unlisted::HoldsBackslash;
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

void TypeChecker::CheckUnreached(const Listing& listing, const DiskEntry& entry,
                                 std::optional<Unlisted> unnamed_because, const std::string& file_name,
                                 bool in_clash) {
    const std::string path = listing.PathOf(entry);
    if (unnamed_because) {
        report_.findings.AddOrphan(path, std::nullopt, *unnamed_because);
        return;
    }
    const std::string game = file_name.substr(0, file_name.size() - 4);
    if (FirstUnsafeLevel(CheatFileName(type_, game))) {
        report_.findings.AddUnsafeFile(path, game);
        return;
    }
    const Unlisted why = in_clash                    ? Unlisted::InClash
                         : game.empty()              ? Unlisted::EmptyName
                         : nul_ != std::string::npos ? Unlisted::ListHoldsNul
                                                     : Unlisted::No;
    report_.findings.AddOrphan(path, game, why);
}

void TypeChecker::CheckLeftovers(std::size_t index) {
    const Listing& listing = tree_->listings()[index];
    std::optional<std::map<std::uint64_t, std::uint32_t>> by_key; // built for the first backup
    for (const Leftover& leftover : listing.leftovers()) {
        if (leftover.kind == LeftoverKind::Temp) {
            report_.findings.Add(TempFileFinding(listing, leftover, now_));
            continue;
        }
        const std::string backup = Join(listing.path, leftover.name);
        const std::optional<std::string> game = FirstLineOf(store_, backup);
        BackupCheat cheat;
        if (const std::optional<BackupRecord> record = BackupRecordOf(leftover.name)) {
            if (!by_key) {
                by_key.emplace();
                for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
                    if (listing.entries[i].cp1252) {
                        by_key->emplace(CheatNameKey(listing.Folded(listing.entries[i])), i);
                    }
                }
            }
            cheat = RecordedCheat(index, *record, game, *by_key);
        } else if (!game) {
            cheat.why_unknown = "its first line is longer than a game name can be";
        } else {
            cheat = CheatOfGame(index, *game);
        }
        report_.findings.Add(BackupFileFinding(store_, listing, leftover, game.value_or(""), cheat));
    }
}

// The cheat file a backup of the folder `index` belongs to by its record: the entry whose folded
// name has the recorded key (by the cheat-name rule among those that differ only in case), or,
// when none has, the one its first line names if that name has the key.
BackupCheat TypeChecker::RecordedCheat(std::size_t index, const BackupRecord& record,
                                       const std::optional<std::string>& game,
                                       const std::map<std::uint64_t, std::uint32_t>& by_key) const {
    const Listing& listing = tree_->listings()[index];
    BackupCheat cheat;
    cheat.record = record;
    if (const auto found = by_key.find(record.cheat_name); found != by_key.end()) {
        // Of names that differ only in case, the one its first line names, as the add found it.
        std::uint32_t i = found->second;
        if (game && listing.Clashes(i)) {
            const std::string path = CheatFileName(type_, *game);
            const std::vector<std::string_view> levels = PathLevels(path);
            const auto named = levels.empty() ? std::nullopt : listing.Find(levels.back());
            if (named && listing.Folded(listing.entries[*named]) == listing.Folded(listing.entries[i])) {
                i = *named;
            }
        }
        cheat.path = listing.PathOf(listing.entries[i]);
        return cheat;
    }
    if (game) {
        BackupCheat named = CheatOfGame(index, *game);
        const std::string path = CheatFileName(type_, *game);
        const std::vector<std::string_view> levels = PathLevels(path);
        if (!named.path.empty() && CheatNameKey(FoldCaseCp1252(levels.back())) == record.cheat_name) {
            named.record = record;
            return named;
        }
    }
    cheat.why_unknown = "the cheat file it belongs to is gone, and its first line does not name it";
    return cheat;
}

// Where the old cheat of `game` goes back to when its backup lies in the folder `index`: the
// cheat file that the game's name reaches there, by the rule an add writes by. For a backup whose
// name records nothing.
BackupCheat TypeChecker::CheatOfGame(std::size_t index, const std::string& game) const {
    BackupCheat cheat;
    const std::string path = CheatFileName(type_, game);
    if (!IsSafeCollectionPath(path)) { // the empty name is allowed: its cheat is ".vrl"
        cheat.why_unknown = "its first line, " + Quoted(game) + ", is no game name the windows can add";
        return cheat;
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
        cheat.why_unknown = "its first line, " + Quoted(game) + ", names a cheat in another folder";
        return cheat;
    }
    const auto found = listing.Find(file);
    if (!found) {
        cheat.path = Join(listing.path, Cp1252ToUtf8(file));
        return cheat;
    }
    cheat.path = listing.PathOf(listing.entries[*found]);
    return cheat;
}

} // namespace vantorel::check
