// SPDX-License-Identifier: GPL-3.0-or-later
// --relist: the one operation of the checker that writes.
#include "cheat_file.h"
#include "checker.h"
#include "collection_lock.h"
#include "display.h"
#include "errors.h"
#include "game_list.h"
#include "leftover_files.h"
#include "line_text.h"

#include <ctime>

namespace vantorel::check {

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

} // namespace vantorel::check
