// SPDX-License-Identifier: GPL-3.0-or-later
// The check of one machine type: its list file and its cheat folder, read once each. The list's
// text and entries are checked in list_checks.cpp, the files on disk in disk_checks.cpp.
#pragma once

#include "checker.h"
#include "collection_paths.h"
#include "folder_scan.h"
#include "leftover_files.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::check {

class TypeChecker {
public:
    TypeChecker(TMachineType type, const CollectionStore& store, const CheatPlaces& cheat_places,
                const Listing& collection, const Listing& cheats, std::int64_t now)
        : type_(type), names_(NamesOf(type)), store_(store), cheat_places_(cheat_places),
          collection_(collection), cheats_(cheats), now_(now) {}

    // The type's report: the findings about the list file and the type's folder themselves (case
    // clashes, a list read through a link), then list findings by line, then findings on disk by
    // path.
    TypeReport Run();

private:
    // An entry of the list, in its bytes.
    struct Entry {
        std::uint32_t begin = 0, size = 0;
    };
    std::string_view NameOf(Entry entry) const {
        return std::string_view(report_.list_bytes).substr(entry.begin, entry.size);
    }

    void CheckNames(std::vector<Finding>& structure);
    void CheckListLink(std::vector<Finding>& structure);

    // list_checks.cpp
    void CheckListText();
    void CheckEntries();
    void ReportSharedNames(const std::vector<std::uint32_t>& exact_next,
                           const std::vector<std::uint32_t>& heads,
                           const std::vector<std::uint32_t>& fold_next);
    void CheckReadable(std::vector<std::pair<FolderTree::Hit, std::uint32_t>>& reached);
    DiskEntry* Reach(std::string_view name);

    // disk_checks.cpp
    void CheckDisk();
    void Walk(std::size_t index, const std::string& prefix, std::optional<Unlisted> unnamed_because,
              bool in_clash);
    void CheckUnreached(const Listing& listing, const DiskEntry& entry,
                        std::optional<Unlisted> unnamed_because, const std::string& file_name, bool in_clash);
    void CheckLeftovers(std::size_t index);
    BackupCheat RecordedCheat(std::size_t index, const BackupRecord& record,
                              const std::optional<std::string>& game,
                              const std::map<std::uint64_t, std::uint32_t>& by_key) const;
    BackupCheat CheatOfGame(std::size_t index, const std::string& game) const;

    TMachineType type_;
    const MachineTypeNames& names_;
    const CollectionStore& store_;
    const CheatPlaces& cheat_places_;
    const Listing& collection_;
    const Listing& cheats_;
    std::int64_t now_;
    // Where the list's link leads, when that is among the cheats.
    std::optional<std::string> list_among_cheats_;
    // The list lines that reach through each link out of the collection, by the link's entry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::size_t>> outside_lines_;
    TypeReport report_;
    std::optional<FolderTree> tree_;
    std::size_t prefix_levels_ = 0;
    std::vector<Entry> entries_;
    std::vector<Entry> hidden_;
    std::size_t nul_ = std::string::npos;
    std::string path_; // a cheat path being composed, its storage reused
};

} // namespace vantorel::check
