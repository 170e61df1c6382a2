// SPDX-License-Identifier: GPL-3.0-or-later
// A type's list file: its line breaks, a NUL, and each entry against the cheat folder.
#include "cheat_file.h"
#include "collection_paths.h"
#include "cp1252.h"
#include "display.h"
#include "finding_text.h"
#include "game_list.h"
#include "line_text.h"
#include "type_checker.h"

#include <algorithm>

namespace vantorel::check {

void TypeChecker::CheckListText() {
    const std::string& bytes = report_.list_bytes;
    const LineBreaks breaks = CountLineBreaks(bytes);
    const int kinds = (breaks.crlf > 0) + (breaks.lone_lf > 0) + (breaks.lone_cr > 0);
    if (kinds > 1) {
        std::string counts;
        const auto add = [&](std::size_t n, std::string_view what) {
            if (n > 0) {
                counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(what);
            }
        };
        add(breaks.crlf, "CR LF");
        add(breaks.lone_lf, "lone LF");
        add(breaks.lone_cr, "lone CR");
        list_findings_.push_back(MakeFinding(FindingKind::MixedBreaks,
                                             ShowPath(report_.list_path) + " mixes line breaks: " + counts));
    }

    entries_ = SplitLines(bytes);
    report_.listed = entries_.size();
    nul_ = bytes.find('\0');
    if (nul_ != std::string::npos) {
        report_.list_is_relistable = false;
        const std::size_t line = CountLineBreaks(std::string_view(bytes).substr(0, nul_)).total() + 1;
        // The lines after the one that holds the NUL (further NULs kept as they are): the names
        // the windows never show.
        std::size_t index = 0;
        ForEachLine(bytes, [&](std::size_t begin, std::size_t end) {
            if (++index > line) {
                hidden_.emplace_back(bytes, begin, end - begin);
            }
        });
        std::size_t with_files = 0;
        for (const std::string& name : hidden_) {
            if (!name.empty()) {
                if (DiskEntry* file = Reach(name)) {
                    file->reached_hidden = true;
                    ++with_files;
                }
            }
        }
        Finding finding = MakeFinding(FindingKind::ListNul,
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

// The cheat file a list name reaches, or nothing.
DiskEntry* TypeChecker::Reach(const std::string& name) {
    const std::string path = CheatFileName(type_, name);
    const auto hit = tree_->Resolve(PathLevels(path), prefix_levels_).hit;
    if (!hit) {
        return nullptr;
    }
    DiskEntry& entry = tree_->entry(*hit);
    return entry.kind == EntryKind::File ? &entry : nullptr;
}

std::string TypeChecker::ExpectedPath(const std::string& name) const {
    const std::string path = CheatFileName(type_, name);
    const auto levels = PathLevels(path);
    std::string native = report_.cheat_folder;
    for (std::size_t i = prefix_levels_; i < levels.size(); ++i) {
        native = Join(native, Cp1252ToUtf8(levels[i]));
    }
    return native;
}

void TypeChecker::CheckEntries() {
    std::vector<std::uint32_t> named; // indices of non-empty entries
    named.reserve(entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].empty()) {
            Finding finding =
                MakeFinding(FindingKind::EmptyEntry, "line " + std::to_string(i + 1) + " is empty");
            finding.lines.push_back(i + 1);
            finding.names.emplace_back();
            list_findings_.push_back(std::move(finding));
        } else {
            named.push_back(i);
        }
    }

    // Names that share one cheat file: the levels of their paths equal once folded, whichever
    // separators (and how many in a row) stand between them.
    std::string arena;
    std::vector<std::size_t> at(entries_.size() + 1, 0);
    std::string folded;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const std::string path = CheatFileName(type_, entries_[i]);
        for (const std::string_view level : PathLevels(path)) {
            FoldCaseCp1252(level, folded);
            arena += folded;
            arena += '\\';
        }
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
        const std::optional<UnsafeLevel> unsafe = FirstUnsafeLevel(path);
        const bool safe = !unsafe;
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
        Finding finding = MakeFinding(FindingKind::Missing, "");
        finding.lines.push_back(i + 1);
        finding.names.push_back(name);
        if (!safe) {
            finding.kind = FindingKind::UnsafeName;
            finding.message = line + ": the safe-name rule refuses this name (" + UnsafeReason(*unsafe) +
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
void TypeChecker::ReportSharedFile(const std::vector<std::uint32_t>& group,
                                   std::vector<bool>& first_of_name) {
    const bool identical = std::all_of(
        group.begin(), group.end(), [&](std::uint32_t i) { return entries_[i] == entries_[group.front()]; });
    Finding finding = MakeFinding(identical ? FindingKind::Duplicate : FindingKind::CaseDuplicate, "");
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
            listed +=
                (listed.empty() ? "" : ", ") + Quoted(entries_[i]) + " (line " + std::to_string(i + 1) + ")";
        }
        finding.message = listed +
                          (only_case ? " differ only in case"
                                     : " differ only in case or in the separators between their levels") +
                          ": they share one cheat file";
    }
    list_findings_.push_back(std::move(finding));
}

} // namespace vantorel::check
