// SPDX-License-Identifier: GPL-3.0-or-later
#include "checker.h"

#include "collection_store.h"
#include "cp1252.h"
#include "display.h"
#include "finding_text.h"
#include "folder_scan.h"
#include "game_list.h"
#include "leftover_files.h"
#include "type_checker.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <numeric>
#include <thread>

namespace vantorel::check {

namespace {

constexpr std::string_view kCheatsFolder = "Cheats";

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

// What entry `found` of `listing` is, when a `kind` is needed there; nothing when it is one.
// `what_outside_misses`: a link out of the collection counts as missing (the Cheats folder, whose
// type folders the check could not find without reading outside).
std::optional<MissingPart> Require(const Listing& listing, std::optional<std::uint32_t> found, EntryKind kind,
                                   std::string what, std::string shown, bool what_outside_misses = false) {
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

// The temp-file and backup-file findings of a folder in which no cheat file lives.
void AddLeftovers(const Listing& listing, std::int64_t now, std::vector<Finding>& findings) {
    for (const Leftover& leftover : listing.leftovers()) {
        findings.push_back(leftover.kind == LeftoverKind::Temp
                               ? TempFileFinding(listing, leftover, now)
                               : BackupFileFinding(listing, leftover, "", std::nullopt,
                                                   "no cheat file lives in this folder"));
    }
}

} // namespace

Report CheckCollection(const CheckOptions& options) {
    Report report;
    const std::int64_t now = std::time(nullptr);
    const CollectionStore store;
    const std::optional<FolderChain> root = store.OpenFolder("");
    if (!root) {
        throw ScanError("cannot read folder .: " + std::string(std::strerror(errno)));
    }
    const CheatPlaces cheat_places(store);
    const Listing collection = ScanFolder(store, *root, "", KeepInCollectionFolder, cheat_places);
    for (const TMachineType type : kMachineTypes) {
        // The list file by the rule every read and write of it goes by.
        const std::string_view list = NamesOf(type).main_list;
        if (auto missing = Require(collection, FindListFile(collection.folder, type), EntryKind::File,
                                   "list file", Cp1252ToUtf8(list))) {
            report.missing.push_back(*missing);
        }
    }
    Listing cheats;
    const std::optional<std::uint32_t> cheats_entry = collection.Find(kCheatsFolder);
    if (auto missing = Require(collection, cheats_entry, EntryKind::Folder, "folder",
                               std::string(kCheatsFolder), true)) {
        report.missing.push_back(*missing);
    } else {
        const std::string path = collection.PathOf(collection.entries[*cheats_entry]);
        const std::optional<FolderChain> folder = store.OpenFolder(path);
        if (!folder) {
            throw ScanError("cannot read folder " + path + ": " + std::strerror(errno));
        }
        cheats = ScanFolder(store, *folder, path, KeepInCheatsFolder, cheat_places);
        if (collection.Clashes(*cheats_entry)) {
            report.collection_findings.push_back(CaseClashOf(collection, collection.SameFold(*cheats_entry),
                                                             "folders",
                                                             "only " + ShowPath(cheats.path) + " is read"));
        }
        for (const TMachineType type : kMachineTypes) {
            if (auto missing = Require(cheats, cheats.Find(Caption(type)), EntryKind::Folder, "folder",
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
            TypeChecker checker(kMachineTypes[k], store, cheat_places, collection, cheats, now);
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

unsigned CheckOptions::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, static_cast<unsigned>(kMachineTypes.size()));
}

} // namespace vantorel::check
