// SPDX-License-Identifier: GPL-3.0-or-later
#include "type_checker.h"

#include "collection_paths.h"
#include "display.h"
#include "errors.h"
#include "finding_text.h"
#include "game_list.h"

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
    std::vector<Finding> structure;
    CheckNames(structure);
    CheckListLink(structure);
    report_.findings = FindingList(type_, report_.cheat_folder);
    for (Finding& finding : structure) {
        report_.findings.Add(std::move(finding));
    }
    const DiskEntry& folder = cheats_.entries[*cheats_.Find(Caption(type_))];
    tree_.emplace(store_, report_.cheat_folder, KeepInTypeFolder, cheat_places_, folder.outside);
    prefix_levels_ = PathLevels(CheatFolderPrefix(type_)).size();

    const std::size_t list_from = report_.findings.size();
    CheckListText();
    CheckEntries();
    const std::size_t disk_from = report_.findings.size();
    CheckDisk();
    report_.findings.SortByLine(list_from, disk_from);
    report_.findings.SortByPath(disk_from);
    return std::move(report_);
}

// The list file and the type's folder, each found by the library's rule among the names that
// differ only in case (for the list, FindListFile: the first in byte order).
void TypeChecker::CheckNames(std::vector<Finding>& structure) {
    const auto main = FindListFile(collection_.folder, type_);
    ListFile list = ReadListFile(store_, type_, names_.main_list);
    if (cheat_places_.Holds(list.entry.folder)) {
        list_among_cheats_ = list.entry.path();
    }
    report_.list_path = std::move(list.name);
    report_.list_bytes = std::move(list.bytes);
    report_.list_is_relistable = !list_among_cheats_;
    if (main && collection_.Clashes(*main)) {
        std::string consequence = "every read and write of the list uses " + ShowPath(report_.list_path);
        structure.push_back(CaseClashOf(collection_, collection_.SameFold(*main), "list files", consequence));
    }

    const auto folder = cheats_.Find(Caption(type_));
    report_.cheat_folder = cheats_.PathOf(cheats_.entries[*folder]);
    if (cheats_.Clashes(*folder)) {
        structure.push_back(CaseClashOf(cheats_, cheats_.SameFold(*folder), "folders",
                                        "only " + ShowPath(report_.cheat_folder) + " is read"));
    }
}

// A list file may be read through a link that leads out of the collection or among the cheats,
// never written.
void TypeChecker::CheckListLink(std::vector<Finding>& structure) {
    if (list_among_cheats_) {
        structure.push_back(ListAmongCheatsOf(report_.list_path, *list_among_cheats_));
    }
    for (const DiskEntry& e : collection_.entries) {
        if (e.outside && collection_.Name(e) == report_.list_path) {
            structure.push_back(OutsideLinkOf(report_.list_path,
                                              "the windows read it, but adding a cheat of this type fails"));
        }
    }
}

} // namespace vantorel::check
