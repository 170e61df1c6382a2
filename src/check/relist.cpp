// SPDX-License-Identifier: GPL-3.0-or-later
// --relist: the one operation of the checker that writes.
#include "checker.h"
#include "collection_store.h"
#include "display.h"
#include "errors.h"
#include "folder_scan.h"
#include "game_list.h"
#include "leftover_files.h"

#include <ctime>

namespace vantorel::check {

namespace {

// The orphans of the type's report that --relist appends, in report order (by path).
std::vector<std::size_t> RelistableOrphans(const TypeReport& type) {
    std::vector<std::size_t> orphans;
    for (std::size_t i = 0; i < type.findings.size(); ++i) {
        if (type.findings.kind(i) == FindingKind::Orphan && type.findings.relistable(i) &&
            !type.findings.mended(i)) {
            orphans.push_back(i);
        }
    }
    return orphans;
}

// Appends the type's relistable orphans to its list, under the lock. An add beside it that
// changed the list since the check made the plan stale: the type is checked again under the
// lock, where no add can change it, and that check's orphans appended instead.
void RelistType(const CollectionStore& store, TypeReport& type_report) {
    std::vector<std::size_t> orphans = RelistableOrphans(type_report);
    if (orphans.empty()) {
        return;
    }
    // The same locked update as an add's: the list re-read, compared with what was checked, the
    // names appended by the add's rule and written back to the file read.
    GameListUpdate list(store, type_report.type);
    for (int attempt = 1;; ++attempt) {
        if (list.read().name == type_report.list_path && list.read().bytes == type_report.list_bytes) {
            break;
        }
        if (attempt == kRelistAttempts) {
            type_report.relist_error = ShowPath(type_report.list_path) + " changed while it was checked, " +
                                       std::to_string(kRelistAttempts) + " times";
            return;
        }
        type_report = CheckType(type_report.type);
        orphans = RelistableOrphans(type_report);
        if (orphans.empty()) {
            return;
        }
        list.Reread(); // the same list, unless it changes even under the lock
    }
    for (const std::size_t i : orphans) {
        list.AppendGameName(type_report.findings.name(i));
    }
    list.Write();
    for (const std::size_t i : orphans) {
        type_report.findings.SetMended(i);
    }
    for (std::size_t i = 0; i < type_report.findings.size(); ++i) {
        if (type_report.findings.kind(i) == FindingKind::MixedBreaks) {
            type_report.findings.SetMended(i); // the rewrite made every break CR LF
        }
    }
}

} // namespace

void Relist(Report& report) {
    const CollectionStore store;
    for (TypeReport& type_report : report.types) {
        try {
            RelistType(store, type_report);
        } catch (const CheatError& e) {
            type_report.relist_error = MessageInUtf8(e, ShowName);
        } catch (const ScanError& e) {
            type_report.relist_error = e.what();
        }
    }
    RemoveStaleTempFiles(store, report, std::time(nullptr));
}

} // namespace vantorel::check
