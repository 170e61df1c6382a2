// SPDX-License-Identifier: GPL-3.0-or-later
// The checker's two outputs: lines for people, one JSON document for scripts.
#pragma once

#include "checker.h"

#include <string>
#include <string_view>

namespace vantorel::check {

// One header line per machine type with its findings below it, indented, one line each
// ("  <kind>  <message>"), then one summary line. Findings about no one type come first under
// "Collection". Stable: the same collection always gives the same text.
std::string FormatText(const Report& report);

// The summary line alone (the last line of FormatText).
std::string SummaryLine(const Report& report);

// One JSON document (UTF-8, names converted from Windows-1252, every string escaped):
// {"folder", "status": "clean"|"findings"|"cannot-check", "exit_status", "missing": [...],
//  "collection_findings": [...], "types": [{"type", "list_file", "cheat_folder", "listed",
//  "cheat_files", "relist_error"?, "findings": [{"kind", "message", "lines", "names", "paths",
//  "relistable"?, "not_relistable_because"?, "mended"}]}], "summary": {"findings", "open",
//  "mended", "by_kind"}}; `error` is set when the check failed for another reason.
std::string FormatJson(const Report& report, std::string_view folder, std::string_view error = {});

// A JSON string literal for UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view utf8);

} // namespace vantorel::check
