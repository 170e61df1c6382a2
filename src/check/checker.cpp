// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "cheat_file.h"
#include "collection_files.h"
#include "collection_lock.h"
#include "cp1252.h"
#include "display.h"
#include "errors.h"
#include "file_io.h"
#include "folder_scan.h"
#include "game_list.h"
#include "leftover_files.h"
#include "line_text.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <map>
#include <numeric>
#include <thread>
#include <unistd.h>

namespace vantorel::check {

namespace {

constexpr std::string_view kCheatsFolder = "Cheats";

// The Windows-1252 form of a name on disk (only for names whose DiskEntry says it has one).
std::string Cp1252Of(std::string_view name) {
    if (IsAscii(name)) {
        return std::string(name);
    }
    return TryUtf8ToCp1252(name).value_or(std::string());
}

bool KeepInCollectionFolder(const ScannedName& entry) {
    if (!entry.cp1252) {
        return false;
    }
    if (entry.folded == FoldCaseCp1252(kCheatsFolder)) {
        return true;
    }
    return std::any_of(kMachineTypes.begin(), kMachineTypes.end(), [&](TMachineType type) {
        return entry.folded == FoldCaseCp1252(NamesOf(type).main_list);
    });
}

bool KeepInCheatsFolder(const ScannedName& entry) {
    return entry.cp1252 && std::any_of(kMachineTypes.begin(), kMachineTypes.end(), [&](TMachineType type) {
               return entry.folded == FoldCaseCp1252(Caption(type));
           });
}

// Every entry: a level of a list entry matches any name, a file without ".vrl" or a file where
// a folder was meant included, and the program then fails on it as the check must.
bool KeepInTypeFolder(const ScannedName&) {
    return true;
}

std::string JoinShown(const std::vector<std::string>& paths) {
    std::string out;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ") + ShowPath(paths[i]);
    }
    return out;
}

std::string LinesText(const std::vector<std::size_t>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(lines[i]);
    }
    return out;
}

// Why the safe-name rule refuses a name: the first level it refuses, described. The decision is
// the library's (IsSafeCollectionPath on that one level); only the wording is made here.
std::string UnsafeReason(std::string_view cheat_path) {
    for (const std::string_view level : PathLevels(cheat_path)) {
        if (IsSafeCollectionPath(level)) {
            continue;
        }
        if (level.empty() || level == "." || level == "..") {
            return "it leaves the cheat folder";
        }
        for (const char c : level) {
            if (static_cast<unsigned char>(c) < 32 ||
                std::string_view("?*:\"<>|").find(c) != std::string_view::npos) {
                return "it holds " +
                       (static_cast<unsigned char>(c) < 32 ? std::string("a control character")
                                                           : "the character " + std::string(1, c)) +
                       ", which Windows cannot store";
            }
        }
        if (level.ends_with('.') || level.ends_with(' ')) {
            return "a level ends in a " + std::string(level.ends_with('.') ? "dot" : "space") +
                   ", which Windows cannot store";
        }
        return ShowName(level.substr(0, level.find('.'))) + " is a reserved device name on Windows";
    }
    return "it is refused";
}

// The breaks of a list as SplitLines reads them: CR LF, a lone CR, a lone LF.
struct BreakCounts {
    std::size_t crlf = 0, lf = 0, cr = 0;
};

BreakCounts CountBreaks(std::string_view text) {
    BreakCounts counts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++counts.crlf;
                ++i;
            } else {
                ++counts.cr;
            }
        } else if (text[i] == '\n') {
            ++counts.lf;
        }
    }
    return counts;
}

// The lines after the one that holds the list's first NUL: the names the windows never show.
std::vector<std::string> HiddenNames(std::string_view list, std::size_t nul) {
    std::size_t next = list.find_first_of("\r\n", nul);
    if (next == std::string_view::npos) {
        return {};
    }
    next += (list[next] == '\r' && next + 1 < list.size() && list[next + 1] == '\n') ? 2 : 1;
    const std::string rest = NormalizeLineBreaks(list.substr(next)); // keeps further NULs as they are
    std::vector<std::string> names;
    for (std::size_t start = 0; start < rest.size();) {
        const std::size_t end = rest.find("\r\n", start);
        names.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? rest.size() : end + 2;
    }
    return names;
}

Finding Make(FindingKind kind, std::string message) {
    Finding finding;
    finding.kind = kind;
    finding.message = std::move(message);
    return finding;
}

// Two or more entries of one folder that differ only in case.
Finding CaseClashOf(const Listing& listing, const std::vector<std::uint32_t>& members, std::string_view what,
                    std::string_view consequence) {
    Finding finding = Make(FindingKind::CaseClash, "");
    std::vector<std::string> reached;
    for (const std::uint32_t i : members) {
        finding.paths.push_back(listing.PathOf(listing.entries[i]));
        if (listing.entries[i].reached) {
            reached.push_back(finding.paths.back());
        }
    }
    finding.message = std::string(what) + " " + JoinShown(finding.paths) +
                      " differ only in case: where case is ignored only one of them can exist";
    if (!consequence.empty()) {
        finding.message += "; " + std::string(consequence);
    } else if (!reached.empty()) {
        finding.message += "; the list reaches " + JoinShown(reached);
    } else {
        finding.message += "; the list reaches none of them";
    }
    return finding;
}

// What a symbolic link holds, as `ls -l` shows it.
std::string LinkText(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return target;
}

// A link out of the collection, and the list lines that reach through it.
Finding OutsideLinkOf(const std::string& path, std::string_view consequence,
                      const std::vector<std::size_t>& lines = {}) {
    Finding finding =
        Make(FindingKind::OutsideLink, ShowPath(path) + " is a link that leads out of the collection (to " +
                                           ShowPath(LinkText(path)) + "): " + std::string(consequence));
    finding.paths.push_back(path);
    finding.lines = lines;
    if (!lines.empty()) {
        finding.message += "; " + std::string(lines.size() == 1 ? "line " : "lines ") + LinesText(lines) +
                           (lines.size() == 1 ? " reaches" : " reach") + " through it";
    }
    return finding;
}

constexpr std::string_view kNothingChecked = "nothing under it is checked, and adding a cheat under it fails";

class TypeChecker {
public:
    TypeChecker(TMachineType type, const Listing& collection, const Listing& cheats,
                const CollectionBounds& bounds, std::int64_t now)
        : type_(type), names_(NamesOf(type)), collection_(collection), cheats_(cheats), bounds_(bounds),
          now_(now) {}

    TypeReport Run() {
        report_.type = type_;
        CheckNames();
        report_.list_bytes = ReadWholeFile(report_.list_path, {names_.main_list}, kMaxListBytes);
        CheckListLink();
        const DiskEntry& folder = cheats_.entries[*cheats_.Find(Caption(type_))];
        tree_.emplace(report_.cheat_folder, KeepInTypeFolder, bounds_, folder.outside);
        prefix_levels_ = PathLevels(CheatFolderPrefix(type_)).size() - 1;

        CheckListText();
        CheckEntries();
        CheckDisk();
        std::stable_sort(list_findings_.begin(), list_findings_.end(),
                         [](const Finding& a, const Finding& b) {
                             const std::size_t la = a.lines.empty() ? 0 : a.lines.front();
                             const std::size_t lb = b.lines.empty() ? 0 : b.lines.front();
                             return la != lb ? la < lb : a.kind < b.kind;
                         });
        std::stable_sort(disk_findings_.begin(), disk_findings_.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.paths.front() != b.paths.front() ? a.paths.front() < b.paths.front()
                                                                       : a.kind < b.kind;
                         });
        for (auto* group : {&list_findings_, &disk_findings_}) {
            std::move(group->begin(), group->end(), std::back_inserter(report_.findings));
        }
        return std::move(report_);
    }

private:
    // The list file and the type's folder, each found by the library's rule among the names that
    // differ only in case (for the list, FindListFile: the first in byte order).
    void CheckNames() {
        const auto main = collection_.Find(names_.main_list);
        const std::optional<std::string> list = FindListFile(type_);
        if (!list) {
            throw CannotOpenFile(names_.main_list);
        }
        report_.list_path = *list;
        report_.list_is_relistable = true;
        if (collection_.Clashes(*main)) {
            std::string consequence = "every read and write of the list uses " + ShowPath(*list);
            structure_findings_.push_back(
                CaseClashOf(collection_, collection_.SameFold(*main), "list files", consequence));
        }

        const auto folder = cheats_.Find(Caption(type_));
        report_.cheat_folder = cheats_.PathOf(cheats_.entries[*folder]);
        if (cheats_.Clashes(*folder)) {
            structure_findings_.push_back(CaseClashOf(cheats_, cheats_.SameFold(*folder), "folders",
                                                      "only " + ShowPath(report_.cheat_folder) + " is read"));
        }
    }

    // A list file may be read through a link that leads out of the collection, never written.
    void CheckListLink() {
        for (const DiskEntry& e : collection_.entries) {
            if (e.outside && collection_.Name(e) == report_.list_path) {
                structure_findings_.push_back(OutsideLinkOf(
                    report_.list_path, "the windows read it, but adding a cheat of this type fails"));
            }
        }
    }

    void CheckListText() {
        const std::string& bytes = report_.list_bytes;
        const BreakCounts breaks = CountBreaks(bytes);
        const int kinds = (breaks.crlf > 0) + (breaks.lf > 0) + (breaks.cr > 0);
        if (kinds > 1) {
            std::string counts;
            const auto add = [&](std::size_t n, std::string_view what) {
                if (n > 0) {
                    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(what);
                }
            };
            add(breaks.crlf, "CR LF");
            add(breaks.lf, "lone LF");
            add(breaks.cr, "lone CR");
            list_findings_.push_back(Make(FindingKind::MixedBreaks,
                                          ShowPath(report_.list_path) + " mixes line breaks: " + counts));
        }

        entries_ = SplitLines(bytes);
        report_.listed = entries_.size();
        nul_ = bytes.find('\0');
        if (nul_ != std::string::npos) {
            report_.list_is_relistable = false;
            const std::size_t line = CountLines(std::string_view(bytes).substr(0, nul_)) + 1;
            hidden_ = HiddenNames(bytes, nul_);
            std::size_t with_files = 0;
            for (const std::string& name : hidden_) {
                if (!name.empty()) {
                    if (DiskEntry* file = Reach(name)) {
                        file->reached_hidden = true;
                        ++with_files;
                    }
                }
            }
            Finding finding = Make(FindingKind::ListNul,
                                   "line " + std::to_string(line) +
                                       " holds a NUL character: the windows show nothing after it, so it "
                                       "hides the rest of that line and " +
                                       Plural(hidden_.size(), "later line", "later lines") + " (" +
                                       std::to_string(with_files) + " with a cheat file), and adding a " +
                                       "cheat to this list fails");
            finding.lines.push_back(line);
            list_findings_.push_back(std::move(finding));
        }
    }

    static std::size_t CountLines(std::string_view text) {
        const BreakCounts b = CountBreaks(text);
        return b.crlf + b.lf + b.cr;
    }

    // The cheat file a list name reaches, or nothing.
    DiskEntry* Reach(const std::string& name) {
        const std::string path = CheatFileName(type_, name);
        const auto hit = tree_->Resolve(PathLevels(path), prefix_levels_).hit;
        if (!hit) {
            return nullptr;
        }
        DiskEntry& entry = tree_->entry(*hit);
        return entry.kind == EntryKind::File ? &entry : nullptr;
    }

    std::string ExpectedPath(const std::string& name) const {
        const std::string path = CheatFileName(type_, name);
        const auto levels = PathLevels(path);
        std::string native = report_.cheat_folder;
        for (std::size_t i = prefix_levels_; i < levels.size(); ++i) {
            native = Join(native, Cp1252ToUtf8(levels[i]));
        }
        return native;
    }

    void CheckEntries() {
        std::vector<std::uint32_t> named; // indices of non-empty entries
        named.reserve(entries_.size());
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].empty()) {
                Finding finding =
                    Make(FindingKind::EmptyEntry, "line " + std::to_string(i + 1) + " is empty");
                finding.lines.push_back(i + 1);
                finding.names.emplace_back();
                list_findings_.push_back(std::move(finding));
            } else {
                named.push_back(i);
            }
        }

        // Names that share one cheat file: equal once folded, with "/" taken as "\".
        std::string arena;
        std::vector<std::size_t> at(entries_.size() + 1, 0);
        std::string folded;
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            FoldCaseCp1252(entries_[i], folded);
            std::replace(folded.begin(), folded.end(), '/', '\\');
            arena += folded;
            at[i + 1] = arena.size();
        }
        std::vector<std::string_view> keys(entries_.size());
        std::vector<bool> use(entries_.size());
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            keys[i] = std::string_view(arena).substr(at[i], at[i + 1] - at[i]);
            use[i] = !entries_[i].empty();
        }
        KeyGroups groups;
        groups.Build(std::move(keys), use);
        std::vector<bool> first_of_name(entries_.size(), true);
        for (const std::uint32_t i : named) {
            if (groups.HeadOf(i) == i && groups.Next(i) != KeyGroups::kNone) {
                std::vector<std::uint32_t> group;
                for (std::uint32_t k = i; k != KeyGroups::kNone; k = groups.Next(k)) {
                    group.push_back(k);
                }
                ReportSharedFile(group, first_of_name);
            }
        }

        for (const std::uint32_t i : named) {
            if (!first_of_name[i]) {
                continue; // the same name once more: reported as a duplicate, checked once
            }
            const std::string& name = entries_[i];
            const std::string path = CheatFileName(type_, name);
            const FolderTree::Resolved resolved = tree_->Resolve(PathLevels(path), prefix_levels_);
            const bool safe = IsSafeCollectionPath(path);
            if (safe && resolved.outside) {
                // The windows may read it through the link; the check does not look outside.
                outside_lines_[{resolved.link.listing, resolved.link.entry}].push_back(i + 1);
                continue;
            }
            const auto& hit = resolved.hit;
            DiskEntry* entry = hit ? &tree_->entry(*hit) : nullptr;
            if (entry != nullptr && entry->kind == EntryKind::File) {
                entry->reached = true;
            }
            if (safe && entry != nullptr && entry->kind == EntryKind::File) {
                continue; // the usual case: nothing to report
            }
            const std::string line = "line " + std::to_string(i + 1) + " " + Quoted(name);
            Finding finding = Make(FindingKind::Missing, "");
            finding.lines.push_back(i + 1);
            finding.names.push_back(name);
            if (!safe) {
                finding.kind = FindingKind::UnsafeName;
                finding.message = line + ": the safe-name rule refuses this name (" + UnsafeReason(path) +
                                  "), so the windows cannot read its cheat";
                if (entry != nullptr && entry->kind == EntryKind::File) {
                    finding.paths.push_back(tree_->listing(*hit).PathOf(*entry));
                    finding.message += " " + ShowPath(finding.paths.back());
                }
            } else if (entry == nullptr) {
                finding.paths.push_back(ExpectedPath(name));
                finding.message = line + ": no cheat file " + ShowPath(finding.paths.back());
            } else {
                finding.paths.push_back(tree_->listing(*hit).PathOf(*entry));
                finding.message = line + ": its cheat file " + ShowPath(finding.paths.back()) + " is " +
                                  (entry->kind == EntryKind::Folder ? "a folder" : "not a readable file");
            }
            list_findings_.push_back(std::move(finding));
        }
    }

    // A group of entries in line order that name one cheat file.
    void ReportSharedFile(const std::vector<std::uint32_t>& group, std::vector<bool>& first_of_name) {
        const bool identical = std::all_of(group.begin(), group.end(), [&](std::uint32_t i) {
            return entries_[i] == entries_[group.front()];
        });
        Finding finding = Make(identical ? FindingKind::Duplicate : FindingKind::CaseDuplicate, "");
        for (const std::uint32_t i : group) {
            finding.lines.push_back(i + 1);
            finding.names.push_back(entries_[i]);
        }
        for (std::size_t k = 1; k < group.size(); ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                if (entries_[group[j]] == entries_[group[k]]) {
                    first_of_name[group[k]] = false;
                }
            }
        }
        if (identical) {
            finding.message = Quoted(entries_[group.front()]) + " is listed " + std::to_string(group.size()) +
                              " times: lines " + LinesText(finding.lines);
        } else {
            const bool only_case = std::all_of(group.begin(), group.end(), [&](std::uint32_t i) {
                return FoldCaseCp1252(entries_[i]) == FoldCaseCp1252(entries_[group.front()]);
            });
            std::string listed;
            for (const std::uint32_t i : group) {
                listed += (listed.empty() ? "" : ", ") + Quoted(entries_[i]) + " (line " +
                          std::to_string(i + 1) + ")";
            }
            finding.message =
                listed + (only_case ? " differ only in case" : " differ only in case or in \\ against /") +
                ": they share one cheat file";
        }
        list_findings_.push_back(std::move(finding));
    }

    // Every file and folder under the cheat folder: case clashes, cheat files no entry reaches,
    // links out of the collection, and files that interrupted writes left.
    void CheckDisk() {
        if (tree_->outside()) {
            disk_findings_.push_back(
                OutsideLinkOf(report_.cheat_folder, kNothingChecked, outside_lines_[{FolderTree::kRoot, 0}]));
            return;
        }
        Walk(0, std::string(), nullptr, false);
    }

    // `prefix`: the game name of the folder (Windows-1252, levels joined by "\"), valid when no
    // entry is known to be unable to name it (`unnamed_because` null); `in_clash`: the folder, or
    // one above it, differs from another only in case.
    void Walk(std::size_t index, const std::string& prefix, const char* unnamed_because, bool in_clash) {
        const Listing& listing = tree_->listings()[index];
        CheckLeftovers(index);
        for (std::uint32_t i = 0; i < listing.entries.size(); ++i) {
            const bool clash = listing.Clashes(i);
            if (clash && listing.by_fold.HeadOf(i) == i) {
                disk_findings_.push_back(CaseClashOf(listing, listing.SameFold(i), "names", ""));
            }
            const DiskEntry& entry = listing.entries[i];
            if (entry.kind != EntryKind::Folder &&
                (entry.kind != EntryKind::File || !entry.cheat_file_name)) {
                continue;
            }
            if (entry.outside) {
                disk_findings_.push_back(
                    OutsideLinkOf(listing.PathOf(entry),
                                  entry.kind == EntryKind::Folder
                                      ? kNothingChecked
                                      : "the windows read it, but adding a cheat of its name fails",
                                  entry.kind == EntryKind::Folder ? outside_lines_[{index, i}]
                                                                  : std::vector<std::size_t>{}));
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
                    Walk(static_cast<std::size_t>(entry.listing),
                         because ? std::string() : prefix + name + "\\", because, in_clash || clash);
                }
                continue;
            }
            ++report_.cheat_files;
            if (entry.reached || entry.reached_hidden) {
                continue;
            }
            CheckUnreached(listing, entry, because, because ? std::string() : prefix + name,
                           in_clash || clash);
        }
    }

    void CheckUnreached(const Listing& listing, const DiskEntry& entry, const char* unnamed_because,
                        const std::string& file_name, bool in_clash) {
        Finding finding = Make(FindingKind::Orphan, "");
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
        if (!IsSafeCollectionPath(path)) {
            finding.kind = FindingKind::UnsafeName;
            finding.message = shown + ": the safe-name rule refuses its game name " + Quoted(game) + " (" +
                              UnsafeReason(path) + "), and no list entry reaches it";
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

    void CheckLeftovers(std::size_t index) {
        const Listing& listing = tree_->listings()[index];
        for (const Leftover& leftover : listing.leftovers) {
            if (leftover.kind == Leftover::Kind::Temp) {
                disk_findings_.push_back(TempFileFinding(listing, leftover, now_));
                continue;
            }
            const std::optional<std::string> game = FirstLineOf(Join(listing.path, leftover.name));
            std::string why_not;
            const std::optional<std::string> target =
                game ? BackupTarget(index, *game, why_not) : std::nullopt;
            if (!game) {
                why_not = "its first line is longer than a game name can be";
            }
            disk_findings_.push_back(
                BackupFileFinding(listing, leftover, game.value_or(""), target, why_not));
        }
    }

    // Where the old cheat of `game` goes back to when its backup lies in the folder `index`: the
    // cheat file that the game's name reaches there, by the rule an add writes by.
    std::optional<std::string> BackupTarget(std::size_t index, const std::string& game,
                                            std::string& why_not) const {
        const std::string path = CheatFileName(type_, game);
        if (game.empty() || !IsSafeCollectionPath(path)) {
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

public:
    std::vector<Finding> TakeStructureFindings() { return std::move(structure_findings_); }

private:
    TMachineType type_;
    const MachineTypeNames& names_;
    const Listing& collection_;
    const Listing& cheats_;
    const CollectionBounds& bounds_;
    std::int64_t now_;
    // The list lines that reach through each link out of the collection, by the link's entry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> outside_lines_;
    TypeReport report_;
    std::optional<FolderTree> tree_;
    std::size_t prefix_levels_ = 0;
    std::vector<std::string> entries_;
    std::vector<std::string> hidden_;
    std::size_t nul_ = std::string::npos;
    std::vector<Finding> structure_findings_;
    std::vector<Finding> list_findings_;
    std::vector<Finding> disk_findings_;
};

// What has `name` in `listing`, or why it is missing.
// `what_outside_misses`: a link out of the collection counts as missing (the Cheats folder, whose
// type folders the check could not find without reading outside).
std::optional<MissingPart> Require(const Listing& listing, std::string_view name, EntryKind kind,
                                   std::string what, std::string shown, bool what_outside_misses = false) {
    const auto found = listing.Find(name);
    if (!found) {
        return MissingPart{std::move(what), std::move(shown), ""};
    }
    const EntryKind actual = listing.entries[*found].kind;
    if (actual == kind && what_outside_misses && listing.entries[*found].outside) {
        return MissingPart{std::move(what), std::move(shown), "leads out of the collection"};
    }
    if (actual == kind) {
        return std::nullopt;
    }
    return MissingPart{std::move(what), std::move(shown),
                       actual == EntryKind::Folder ? "is a folder"
                       : actual == EntryKind::File ? "is a file"
                                                   : "is not readable"};
}

} // namespace

std::string_view KindTag(FindingKind kind) {
    switch (kind) {
    case FindingKind::ListNul:
        return "nul";
    case FindingKind::MixedBreaks:
        return "mixed-breaks";
    case FindingKind::EmptyEntry:
        return "empty-entry";
    case FindingKind::UnsafeName:
        return "unsafe-name";
    case FindingKind::Missing:
        return "missing";
    case FindingKind::Duplicate:
        return "duplicate";
    case FindingKind::CaseDuplicate:
        return "case-duplicate";
    case FindingKind::CaseClash:
        return "case-clash";
    case FindingKind::Orphan:
        return "orphan";
    case FindingKind::OutsideLink:
        return "outside-link";
    case FindingKind::TempFile:
        return "temp-file";
    case FindingKind::BackupFile:
        return "backup-file";
    }
    return "?";
}

// The temp-file and backup-file findings of a folder in which no cheat file lives.
void AddLeftovers(const Listing& listing, std::int64_t now, std::vector<Finding>& findings) {
    for (const Leftover& leftover : listing.leftovers) {
        findings.push_back(leftover.kind == Leftover::Kind::Temp
                               ? TempFileFinding(listing, leftover, now)
                               : BackupFileFinding(listing, leftover, "", std::nullopt,
                                                   "no cheat file lives in this folder"));
    }
}

Report CheckCollection(const CheckOptions& options) {
    Report report;
    const std::int64_t now = std::time(nullptr);
    const CollectionBounds bounds = CollectionBounds::OfWorkingFolder();
    const Listing collection = ScanFolder("", KeepInCollectionFolder, bounds);
    for (const TMachineType type : kMachineTypes) {
        const std::string_view list = NamesOf(type).main_list;
        if (auto missing = Require(collection, list, EntryKind::File, "list file", Cp1252ToUtf8(list))) {
            report.missing.push_back(*missing);
        }
    }
    Listing cheats;
    if (auto missing = Require(collection, kCheatsFolder, EntryKind::Folder, "folder",
                               std::string(kCheatsFolder), true)) {
        report.missing.push_back(*missing);
    } else {
        const std::uint32_t index = *collection.Find(kCheatsFolder);
        cheats = ScanFolder(collection.PathOf(collection.entries[index]), KeepInCheatsFolder, bounds);
        if (collection.Clashes(index)) {
            report.collection_findings.push_back(CaseClashOf(collection, collection.SameFold(index),
                                                             "folders",
                                                             "only " + ShowPath(cheats.path) + " is read"));
        }
        for (const TMachineType type : kMachineTypes) {
            if (auto missing = Require(cheats, Caption(type), EntryKind::Folder, "folder",
                                       std::string(kCheatsFolder) + "/" + std::string(Caption(type)))) {
                report.missing.push_back(*missing);
            }
        }
    }
    if (!report.missing.empty()) {
        report.collection_findings.clear();
        return report;
    }
    AddLeftovers(collection, now, report.collection_findings);
    AddLeftovers(cheats, now, report.collection_findings);
    // The six types share nothing but the two listings above, which they only read: each is
    // checked on a thread of its own (or in turn), and the reports are kept in type order.
    report.types.resize(kMachineTypes.size());
    std::vector<std::exception_ptr> failures(kMachineTypes.size());
    const auto check_type = [&](std::size_t k) {
        try {
            TypeChecker checker(kMachineTypes[k], collection, cheats, bounds, now);
            TypeReport type_report = checker.Run();
            std::vector<Finding> structure = checker.TakeStructureFindings();
            type_report.findings.insert(type_report.findings.begin(),
                                        std::make_move_iterator(structure.begin()),
                                        std::make_move_iterator(structure.end()));
            report.types[k] = std::move(type_report);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    const std::size_t threads = std::min<std::size_t>(options.threads, kMachineTypes.size());
    if (threads <= 1) {
        for (std::size_t k = 0; k < kMachineTypes.size(); ++k) {
            check_type(k);
        }
    } else {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t k; (k = next.fetch_add(1)) < kMachineTypes.size();) {
                    check_type(k);
                }
            });
        }
        for (std::thread& thread : pool) {
            thread.join();
        }
        // A type that failed beside the others (out of file descriptors, say) is checked again
        // alone, so the report never depends on how the threads met.
        for (std::size_t k = 0; k < kMachineTypes.size(); ++k) {
            if (failures[k]) {
                failures[k] = nullptr;
                check_type(k);
            }
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure); // the first type's failure, as a check in turn gives
        }
    }
    return report;
}

void Relist(Report& report) {
    for (TypeReport& type_report : report.types) {
        std::vector<Finding*> orphans;
        for (Finding& finding : type_report.findings) {
            if (finding.kind == FindingKind::Orphan && finding.relistable && !finding.mended) {
                orphans.push_back(&finding);
            }
        }
        if (orphans.empty()) {
            continue;
        }
        const MachineTypeNames& names = NamesOf(type_report.type);
        try {
            const CollectionLock lock(names.add_write_list);
            const ListFile read = ReadListFile(type_report.type, names.add_read_list);
            const std::string& current = read.bytes;
            if (read.path != type_report.list_path || current != type_report.list_bytes) {
                type_report.relist_error = ShowPath(type_report.list_path) + " changed while it was checked";
                continue;
            }
            std::string text = NormalizeLineBreaks(current);
            if (text.find('\0') != std::string::npos) {
                throw ListHoldsNul(names.add_read_list);
            }
            for (const Finding* orphan : orphans) {
                text = AppendLine(text, orphan->names.front());
            }
            WriteListFile(type_report.type, read, text);
        } catch (const CheatError& e) {
            type_report.relist_error = MessageInUtf8(e, ShowName);
            continue;
        }
        for (Finding* orphan : orphans) {
            orphan->mended = true;
        }
        for (Finding& finding : type_report.findings) {
            if (finding.kind == FindingKind::MixedBreaks) {
                finding.mended = true; // the rewrite made every break CR LF
            }
        }
    }
    RemoveStaleTempFiles(report, std::time(nullptr));
}

std::size_t Report::FindingCount() const {
    return std::accumulate(types.begin(), types.end(), collection_findings.size(),
                           [](std::size_t n, const TypeReport& t) { return n + t.findings.size(); });
}

std::size_t Report::MendedCount() const {
    auto n = static_cast<std::size_t>(std::count_if(collection_findings.begin(), collection_findings.end(),
                                                    [](const Finding& f) { return f.mended; }));
    for (const TypeReport& t : types) {
        n += static_cast<std::size_t>(
            std::count_if(t.findings.begin(), t.findings.end(), [](const Finding& f) { return f.mended; }));
    }
    return n;
}

std::size_t Report::OpenFindingCount() const {
    return FindingCount() - MendedCount();
}

bool Report::RelistFailed() const {
    return !removal_errors.empty() || std::any_of(types.begin(), types.end(), [](const TypeReport& t) {
        return !t.relist_error.empty();
    });
}

int ExitStatus(const Report& report) {
    if (!report.Checked() || report.RelistFailed()) {
        return 2;
    }
    return report.OpenFindingCount() > 0 ? 1 : 0;
}

} // namespace vantorel::check

namespace vantorel::check {

unsigned CheckOptions::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, static_cast<unsigned>(kMachineTypes.size()));
}

} // namespace vantorel::check
