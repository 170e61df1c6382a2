// SPDX-License-Identifier: GPL-3.0-or-later
// Where the collection's own writes may land: inside the working folder, wherever links lead.
#pragma once

#include "file_io.h"

#include <string>

namespace vantorel {

// Every write of the collection's own files (a cheat file, a list file, --relist) goes to a file
// inside the working folder's real path, so that a collection unpacked from an archive cannot
// make the program write anywhere else through a planted symbolic link. Links that stay inside
// are written through as ever; reads may follow any link; exports, whose path the user chose,
// are not held to it. So a Cheats folder, type folder, cheat file or list file that is a link to
// another disk can be read but takes no adds.
//
// Throws CannotCreateFile naming `shown` unless the file at `native_path`, its links followed
// (also when it does not exist yet), lies inside the working folder's real path.
void RequireInsideCollection(const std::string& native_path, const ShownName& shown);

} // namespace vantorel
