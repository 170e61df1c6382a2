// SPDX-License-Identifier: GPL-3.0-or-later
// --relist: the one operation of the checker that writes.
#include "checker.h"
#include "collection_store.h"
#include "display.h"
#include "errors.h"
#include "game_list.h"
#include "leftover_files.h"

#include <ctime>

namespace vantorel::check {

void Relist(Report& report) {
    const CollectionStore store;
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
        try {
            // The same locked update as an add's: the list re-read, compared with what was
            // checked, the names appended by the add's rule and written back to the file read.
            GameListUpdate list(store, type_report.type);
            if (list.read().name != type_report.list_path || list.read().bytes != type_report.list_bytes) {
                type_report.relist_error = ShowPath(type_report.list_path) + " changed while it was checked";
                continue;
            }
            for (const Finding* orphan : orphans) {
                list.AppendGameName(orphan->names.front());
            }
            list.Write();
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
    RemoveStaleTempFiles(store, report, std::time(nullptr));
}

} // namespace vantorel::check
