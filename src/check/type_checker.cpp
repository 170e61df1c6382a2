// SPDX-License-Identifier: GPL-3.0-or-later
#include "type_checker.h"

#include "collection_paths.h"
#include "display.h"
#include "errors.h"
#include "finding_text.h"
#include "game_list.h"

#include <algorithm>
#include <iterator>

namespace vantorel::check {

namespace {

// Every entry: a level of a list entry matches any name, a file without ".vrl" or a file where
// a folder was meant included, and the program then fails on it as the check must.
bool KeepInTypeFolder(const ScannedName&) {
    return true;
}

} // namespace

TypeReport TypeChecker::Run() {
    report_.type = type_;
    CheckNames();
    CheckListLink();
    const DiskEntry& folder = cheats_.entries[*cheats_.Find(Caption(type_))];
    tree_.emplace(store_, report_.cheat_folder, KeepInTypeFolder, cheat_places_, folder.outside);
    prefix_levels_ = PathLevels(CheatFolderPrefix(type_)).size();

    CheckListText();
    CheckEntries();
    CheckDisk();
    std::stable_sort(list_findings_.begin(), list_findings_.end(), [](const Finding& a, const Finding& b) {
        const std::size_t la = a.lines.empty() ? 0 : a.lines.front();
        const std::size_t lb = b.lines.empty() ? 0 : b.lines.front();
        return la != lb ? la < lb : a.kind < b.kind;
    });
    std::stable_sort(disk_findings_.begin(), disk_findings_.end(), [](const Finding& a, const Finding& b) {
        return a.paths.front() != b.paths.front() ? a.paths.front() < b.paths.front() : a.kind < b.kind;
    });
    for (auto* group : {&list_findings_, &disk_findings_}) {
        std::move(group->begin(), group->end(), std::back_inserter(report_.findings));
    }
    return std::move(report_);
}

// The list file and the type's folder, each found by the library's rule among the names that
// differ only in case (for the list, FindListFile: the first in byte order).
void TypeChecker::CheckNames() {
    const auto main = FindListFile(collection_.folder, type_);
    ListFile list = ReadListFile(store_, type_, names_.main_list);
    report_.list_path = std::move(list.name);
    report_.list_bytes = std::move(list.bytes);
    report_.list_is_relistable = true;
    if (main && collection_.Clashes(*main)) {
        std::string consequence = "every read and write of the list uses " + ShowPath(report_.list_path);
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
void TypeChecker::CheckListLink() {
    for (const DiskEntry& e : collection_.entries) {
        if (e.outside && collection_.Name(e) == report_.list_path) {
            structure_findings_.push_back(OutsideLinkOf(
                report_.list_path, "the windows read it, but adding a cheat of this type fails"));
        }
    }
}

} // namespace vantorel::check
