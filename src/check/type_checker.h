// SPDX-License-Identifier: GPL-3.0-or-later
// The check of one machine type: its list file and its cheat folder, read once each. The list's
// text and entries are checked in list_checks.cpp, the files on disk in disk_checks.cpp.
#pragma once

#include "checker.h"
#include "folder_scan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::check {

class TypeChecker {
public:
    TypeChecker(TMachineType type, const CollectionStore& store, const CheatPlaces& cheat_places,
                const Listing& collection, const Listing& cheats, std::int64_t now)
        : type_(type), names_(NamesOf(type)), store_(store), cheat_places_(cheat_places),
          collection_(collection), cheats_(cheats), now_(now) {}

    // The type's report: list findings by line, then findings on disk by path.
    TypeReport Run();

    // The findings about the list file and the type's folder themselves (case clashes, a list
    // read through a link), which lead the type's report.
    std::vector<Finding> TakeStructureFindings() { return std::move(structure_findings_); }

private:
    void CheckNames();
    void CheckListLink();

    // list_checks.cpp
    void CheckListText();
    void CheckEntries();
    void ReportSharedFile(const std::vector<std::uint32_t>& group, std::vector<bool>& first_of_name);
    DiskEntry* Reach(const std::string& name);
    std::string ExpectedPath(const std::string& name) const;

    // disk_checks.cpp
    void CheckDisk();
    void Walk(std::size_t index, const std::string& prefix, const char* unnamed_because, bool in_clash);
    void CheckUnreached(const Listing& listing, const DiskEntry& entry, const char* unnamed_because,
                        const std::string& file_name, bool in_clash);
    void CheckLeftovers(std::size_t index);
    std::optional<std::string> BackupTarget(std::size_t index, const std::string& game,
                                            std::string& why_not) const;

    TMachineType type_;
    const MachineTypeNames& names_;
    const CollectionStore& store_;
    const CheatPlaces& cheat_places_;
    const Listing& collection_;
    const Listing& cheats_;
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

} // namespace vantorel::check
