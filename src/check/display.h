// SPDX-License-Identifier: GPL-3.0-or-later
// How names and paths are shown in the checker's one-line messages.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::check {

// A Windows-1252 name as UTF-8, with control characters (C0, DEL and C1) written as \xNN so
// that every message stays on one line.
std::string ShowName(std::string_view cp1252);

// ShowName in double quotes.
std::string Quoted(std::string_view cp1252);

// A native path (UTF-8 on disk) with control characters written as \xNN and bytes that are not
// UTF-8 written as \xNN too.
std::string ShowPath(std::string_view native);

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text);

// A count and its noun: "1 finding", "2 findings".
std::string Plural(std::size_t n, std::string_view one, std::string_view many);

} // namespace vantorel::check
