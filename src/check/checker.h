// SPDX-License-Identifier: GPL-3.0-or-later
// The collection checker: what vantorel-check finds in a collection, and --relist.
//
// Everything works on the collection in the current working folder, like the library.
// CheckCollection only reads; Relist is the one operation that writes, and only list files.
#pragma once

#include "machine_type.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::check {

// Kinds of findings, in the order a type's report lists them when they share a line.
enum class FindingKind {
    ListNul,       // the list holds a NUL: the names after it are hidden
    MixedBreaks,   // the list mixes CR LF, lone LF and lone CR line breaks
    EmptyEntry,    // an empty list entry
    UnsafeName,    // a listed name, or a cheat file's name on disk, refused by the safe-name rule
    Missing,       // a listed game whose cheat file is missing
    Duplicate,     // a name listed more than once
    CaseDuplicate, // several listed names that differ only in case (or "\" against "/")
    CaseClash,     // several files or folders that differ only in case
    Orphan,        // a cheat file that no list entry reaches
    OutsideLink,   // a symbolic link that leads out of the collection: not followed
    MisplacedLink, // a cheat file or folder linked where no cheat is written: adds through it fail
    TempFile,      // a temporary file that an interrupted write left behind
    BackupFile,    // the old cheat that an interrupted add kept while it replaced it
};

// The stable tag of a kind, as printed and in --json: "nul", "mixed-breaks", "empty-entry",
// "unsafe-name", "missing", "duplicate", "case-duplicate", "case-clash", "orphan",
// "outside-link", "misplaced-link", "temp-file", "backup-file".
std::string_view KindTag(FindingKind kind);

struct Finding {
    FindingKind kind;
    std::string message;            // one line of UTF-8 text, names shown with controls escaped
    std::vector<std::size_t> lines; // list file lines (from 1) it is about
    std::vector<std::string> names; // game names, Windows-1252 as in the list or derived from disk
    std::vector<std::string> paths; // paths on disk (native, relative to the collection folder)

    // Orphans: whether --relist may append `names[0]`, and why not. Temporary files: whether
    // --relist may remove it (it has not been modified for ten minutes), and why not.
    bool relistable = false;
    std::string not_relistable_because;
    // Mended by --relist: an orphan appended to its list, mixed line breaks that the rewrite
    // of the list made CR LF throughout, or a temporary file removed.
    bool mended = false;
    // Backup files: the shell command, run in the collection folder, that puts the old cheat
    // back; empty when none can be given safely.
    std::string command;
};

struct TypeReport {
    TMachineType type{};
    std::string list_path;           // the list file as found on disk, e.g. "pclist.txt"
    std::string cheat_folder;        // the type's cheat folder as found on disk, e.g. "Cheats/PC"
    std::string list_bytes;          // the list file as it was read
    std::size_t listed = 0;          // entries the main window shows (before any NUL)
    std::size_t cheat_files = 0;     // cheat files (*.vrl) under the cheat folder
    std::vector<Finding> findings;   // list findings by line, then findings on disk by path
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
    std::vector<MissingPart> missing;         // not empty: not a collection, nothing checked
    std::vector<Finding> collection_findings; // about no one type (the Cheats folder itself)
    std::vector<TypeReport> types;            // every type, in kMachineTypes order, when checked
    std::vector<std::string> removal_errors;  // temporary files --relist could not remove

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

// Appends every relistable orphan's game name to its type's list, in path order, by the rule of
// adding a cheat: the list file (FindListFile) read, its line breaks made CR LF, each name
// appended with AppendLine, and one write back to the file read, as an add writes it. A list that
// changed since the check is left alone. Each list's re-read, comparison and write are made under
// the CollectionLock, as an add's are. Failures are recorded in the type's relist_error. Then
// removes the temporary files that have not been modified for ten minutes (RemoveStaleTempFiles);
// nothing else is written.
void Relist(Report& report);

// 0 clean (or every finding mended by --relist), 1 findings, 2 not checked or a relist failed.
int ExitStatus(const Report& report);

} // namespace vantorel::check
