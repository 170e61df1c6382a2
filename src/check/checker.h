// SPDX-License-Identifier: GPL-3.0-or-later
// The collection checker: what vantorel-check finds in a collection, and --relist.
//
// Everything works on the collection in the current working folder, like the library.
// CheckCollection only reads; Relist is the one operation that writes, and only list files.
#pragma once

#include "finding_list.h"
#include "machine_type.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

struct TypeReport {
    TMachineType type{};
    std::string list_path;       // the list file as found on disk, e.g. "pclist.txt"
    std::string cheat_folder;    // the type's cheat folder as found on disk, e.g. "Cheats/PC"
    std::string list_bytes;      // the list file as it was read
    std::size_t listed = 0;      // entries the main window shows (before any NUL)
    std::size_t cheat_files = 0; // cheat files (*.vrl) under the cheat folder
    // The findings about the list file and the cheat folder themselves, then list findings by
    // line, then findings on disk by path.
    FindingList findings;
    std::string relist_error;        // --relist failed for this type: the failure's message
    bool list_is_relistable = false; // the list may take appended names (no NUL)
};

// A part of the collection that must exist for a check: its absence is not a finding.
struct MissingPart {
    std::string what; // "list file", "folder"
    std::string name; // e.g. "GBList.txt", "Cheats/GB" (UTF-8)
    std::string note; // "" when absent, else e.g. "is a folder" when something else has its name
};

struct Report {
    std::vector<MissingPart> missing;        // not empty: not a collection, nothing checked
    FindingList collection_findings;         // about no one type (the Cheats folder itself)
    std::vector<TypeReport> types;           // every type, in kMachineTypes order, when checked
    std::vector<std::string> removal_errors; // temporary files --relist could not remove

    bool Checked() const { return missing.empty(); }
    std::size_t FindingCount() const;
    // Findings that --relist did not mend.
    std::size_t OpenFindingCount() const;
    std::size_t MendedCount() const;
    bool RelistFailed() const;
};

struct CheckOptions {
    // Types checked at once, each on a thread of its own; 1 checks them in turn. The report is
    // the same either way.
    unsigned threads = DefaultThreads();

    static unsigned DefaultThreads();
};

// Checks the collection in the working folder. Reads each list file once and each cheat folder
// (with its sub-folders) once; writes nothing. Throws ScanError or a CheatError when a part of
// the collection exists but cannot be read.
Report CheckCollection(const CheckOptions& options = {});

// Checks one type of the collection in the working folder anew, as CheckCollection does.
TypeReport CheckType(TMachineType type);

// Appends every relistable orphan's game name to its type's list, in path order, by the rule of
// adding a cheat: the list file (FindListFile) read, its line breaks made CR LF, each name
// appended with AppendLine, and one write back to the file read, as an add writes it. Each list's
// re-read, comparison and write are made under the CollectionLock, as an add's are. A list that
// changed since the check (an add beside it) is checked again under the lock, and the type's
// report replaced by that check, whose orphans are then appended; should the list change even
// under the lock (a file system that refuses locks, a hand edit), it is read and checked again, at
// most kRelistAttempts times in all. Failures are recorded in the type's relist_error. Then
// removes the temporary files that have not been modified for ten minutes (RemoveStaleTempFiles);
// nothing else is written.
void Relist(Report& report);
inline constexpr int kRelistAttempts = 5;

// 0 clean (or every finding mended by --relist), 1 findings, 2 not checked or a relist failed.
int ExitStatus(const Report& report);

} // namespace vantorel::check
