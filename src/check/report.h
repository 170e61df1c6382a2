// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's two outputs: lines for people, one JSON document for scripts. Both are written
// as they are made, finding by finding, so a report of millions of findings is never held as text.
#pragma once

#include "checker.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vantorel::check {

// Where an output goes: a stream (stdout), or a string.
class Output {
public:
    explicit Output(std::FILE* stream) : stream_(stream) {}
    explicit Output(std::string& text) : text_(&text) {}
    void Append(std::string_view bytes);
    // Whether a write to the stream failed (a full disk, a closed pipe).
    bool failed() const { return failed_; }

private:
    std::FILE* stream_ = nullptr;
    std::string* text_ = nullptr;
    bool failed_ = false;
};

// One header line per machine type with its findings below it, indented, one line each
// ("  <kind>  <message>"), then one summary line. Findings about no one type come first under
// "Collection". Stable: the same collection always gives the same text.
void WriteText(const Report& report, Output& out);
std::string FormatText(const Report& report);

// The summary line alone (the last line of FormatText).
std::string SummaryLine(const Report& report);

// One JSON document, UTF-8:
//   {"folder": F, "status": S, "exit_status": 0|1|2, "error": E?, "missing": [M...],
//    "collection_findings": [X...], "types": [T...], "removal_errors": [R...]?, "summary": U}
// - S: "clean" (no findings), "findings", "mended" (every finding mended by --relist) or
//   "cannot-check" (not a collection, or E: the check failed for another reason).
// - M: {"what": "list file"|"folder", "name", "note"}: a part that must exist and does not.
// - T: {"type", "list_file", "cheat_folder", "listed", "cheat_files", "relist_error"?,
//   "findings": [X...]}; "relist_error" when --relist could not append to that list.
// - X: {"kind", "message", "lines", "names", "paths", "relistable"?, "not_relistable_because"?,
//   "command"?, "mended"}: "relistable" (and "not_relistable_because" when false) for orphans
//   and temporary files, "command" for backups (a string, or null where none can be given).
//   "kind" is one of the tags KindTag gives.
// - R: the temporary files --relist could not remove, and why (only when there are any).
// - U: {"findings", "open", "mended", "by_kind": {tag: count} for every kind}.
// Names are converted from Windows-1252. Paths, the list file and the folders are the bytes of
// names on disk: a byte that is not part of UTF-8 is written as the escape \udcXX of the lone
// surrogate U+DC00 + byte (U+DC80 to U+DCFF), as Python's "surrogateescape" reads it back, so a
// script gets the exact name: os.fsencode(path) in Python. Every other string is valid UTF-8.
void WriteJson(const Report& report, std::string_view folder, std::string_view error, Output& out);
std::string FormatJson(const Report& report, std::string_view folder, std::string_view error = {});

// A JSON string literal for bytes: UTF-8 as it is, every other byte as \udcXX (see WriteJson).
std::string JsonString(std::string_view bytes);

} // namespace vantorel::check
