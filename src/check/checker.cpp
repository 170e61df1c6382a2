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
#include <ctime>
#include <exception>
#include <numeric>
#include <system_error>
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
void AddLeftovers(const CollectionStore& store, const Listing& listing, std::int64_t now,
                  FindingList& findings) {
    for (const Leftover& leftover : listing.leftovers()) {
        BackupCheat none;
        none.why_unknown = "no cheat file lives in this folder";
        findings.Add(leftover.kind == LeftoverKind::Temp
                         ? TempFileFinding(listing, leftover, now)
                         : BackupFileFinding(store, listing, leftover, "", none));
    }
}

// The parts of the collection every type's check reads: the collection folder and Cheats, each
// read once, and what is missing of them.
struct Parts {
    CollectionStore store;
    std::optional<CheatPlaces> cheat_places;
    Listing collection;
    Listing cheats;
    std::vector<MissingPart> missing;
    std::optional<std::uint32_t> cheats_entry;
};

void ReadParts(Parts& parts) {
    const CollectionStore& store = parts.store;
    const std::optional<FolderChain> root = store.OpenFolder("");
    if (!root) {
        throw ScanError(FolderError("", errno));
    }
    parts.cheat_places.emplace(store);
    const CheatPlaces& cheat_places = *parts.cheat_places;
    parts.collection = ScanFolder(store, *root, "", KeepInCollectionFolder, cheat_places);
    const Listing& collection = parts.collection;
    for (const TMachineType type : kMachineTypes) {
        // The list file by the rule every read and write of it goes by.
        const std::string_view list = NamesOf(type).main_list;
        if (auto missing = Require(collection, FindListFile(collection.folder, type), EntryKind::File,
                                   "list file", Cp1252ToUtf8(list))) {
            parts.missing.push_back(*missing);
        }
    }
    parts.cheats_entry = collection.Find(kCheatsFolder);
    if (auto missing = Require(collection, parts.cheats_entry, EntryKind::Folder, "folder",
                               std::string(kCheatsFolder), true)) {
        parts.missing.push_back(*missing);
        return;
    }
    const std::string path = collection.PathOf(collection.entries[*parts.cheats_entry]);
    const std::optional<FolderChain> folder = store.OpenFolder(path);
    if (!folder) {
        throw ScanError(FolderError(path, errno));
    }
    parts.cheats = ScanFolder(store, *folder, path, KeepInCheatsFolder, cheat_places);
    for (const TMachineType type : kMachineTypes) {
        if (auto missing = Require(parts.cheats, parts.cheats.Find(Caption(type)), EntryKind::Folder,
                                   "folder", std::string(kCheatsFolder) + "/" + std::string(Caption(type)))) {
            parts.missing.push_back(*missing);
        }
    }
}

} // namespace

TypeReport CheckType(TMachineType type) {
    Parts parts;
    ReadParts(parts);
    if (!parts.missing.empty()) {
        throw ScanError("it is not a collection: " + parts.missing.front().what + " " +
                        ShowPath(parts.missing.front().name) + " is missing");
    }
    return TypeChecker(type, parts.store, *parts.cheat_places, parts.collection, parts.cheats,
                       std::time(nullptr))
        .Run();
}

Report CheckCollection(const CheckOptions& options) {
    Report report;
    const std::int64_t now = std::time(nullptr);
    Parts parts;
    ReadParts(parts);
    const CollectionStore& store = parts.store;
    const CheatPlaces& cheat_places = *parts.cheat_places;
    const Listing& collection = parts.collection;
    const Listing& cheats = parts.cheats;
    report.missing = std::move(parts.missing);
    if (parts.cheats_entry && collection.Clashes(*parts.cheats_entry)) {
        report.collection_findings.Add(CaseClashOf(collection, collection.SameFold(*parts.cheats_entry),
                                                   "folders", "only " + ShowPath(cheats.path) + " is read"));
    }
    if (!report.missing.empty()) {
        report.collection_findings.clear();
        return report;
    }
    AddLeftovers(store, collection, now, report.collection_findings);
    AddLeftovers(store, cheats, now, report.collection_findings);
    // The six types share nothing but the two listings above, which they only read: each is
    // checked on a thread of its own (or in turn), and the reports are kept in type order.
    report.types.resize(kMachineTypes.size());
    std::vector<std::exception_ptr> failures(kMachineTypes.size());
    const auto check_type = [&](std::size_t k) {
        try {
            report.types[k] =
                TypeChecker(kMachineTypes[k], store, cheat_places, collection, cheats, now).Run();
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
        const auto work = [&] {
            for (std::size_t k; (k = next.fetch_add(1)) < kMachineTypes.size();) {
                check_type(k);
            }
        };
        {
            // Threads that cannot be started are done without: those started take every type, and
            // with none started the check is made here in turn. Each thread is joined as the pool goes.
            std::vector<std::jthread> pool;
            try {
                pool.reserve(threads);
                for (std::size_t t = 0; t < threads; ++t) {
                    pool.emplace_back(work);
                }
            } catch (const std::system_error&) {
            }
            if (pool.empty()) {
                work();
            }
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

namespace {

std::size_t CountMended(const FindingList& findings) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        n += findings.mended(i) ? 1 : 0;
    }
    return n;
}

} // namespace

std::size_t Report::MendedCount() const {
    std::size_t n = CountMended(collection_findings);
    for (const TypeReport& t : types) {
        n += CountMended(t.findings);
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
