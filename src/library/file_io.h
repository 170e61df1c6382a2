// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and atomic whole-file writes on native (UTF-8, "/"-separated) paths.
#pragma once

#include "errors.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// How a file is named in failure messages: the path as the program composed it.
struct ShownName {
    std::string_view text;
    CheatError::Encoding encoding = CheatError::Encoding::Cp1252;
};

// The file a chain of symbolic links ends at, even when that file does not exist yet (a loop of
// links gives a path whose open fails with ELOOP).
std::string FollowLinks(std::string path);

// Takes the file's bytes whole. Only a regular file is read: the open never waits (a FIFO or a
// device in the file's place is refused, not read), and a file of more than `max_bytes` fails
// with FileTooLarge before anything is allocated for it (also when it grows past that while it is
// read). Throws CannotOpenFile (missing, not a regular file, not readable), FileTooLarge or
// StreamReadError (a read that fails after opening).
std::string ReadWholeFile(const std::string& native_path, const ShownName& shown, std::size_t max_bytes);

// What a write does where no temporary file can be made beside an existing target (a folder
// the user may not write to, holding a file they may).
enum class InPlace {
    // Rewrite the file in place: an export, whose file the user chose to replace.
    Rewrite,
    // Only extend it: when the new content starts with the file's current bytes, the rest is
    // written at its end and synced, and any failure cuts the file back to its old length, so
    // the old bytes stay whole (a kill during that write can leave part of the new bytes after
    // them, never fewer bytes). Any other content fails with CannotCreateFile and changes
    // nothing. The collection's own files are written so.
    ExtendOnly,
};

// Replaces the file's content with `bytes`, or creates it.
//
// The bytes go to a hidden temporary file in the target's folder (".vantorel-XXXXXX.tmp"),
// which is flushed, synced and then renamed over the target, so a failed write leaves the old
// file byte for byte as it was and a reader never sees half a file. Consequences:
//  - a symbolic link is written through: the file it points to is replaced, the link stays;
//  - a hard-linked target is split by the rename: the other names keep the old content;
//  - an existing target keeps its permission bits (and, where allowed, its owner);
//  - in a folder where no temporary file can be made, an existing writable file is written in
//    place as `in_place` says, the one write that is not atomic.
// Throws CannotCreateFile (missing folder, read-only target, a folder, pipe or device in the
// way, a name the file system refuses) or StreamWriteError (a short or failed write, fsync or close: full
// disk, file-size limit, I/O error).
void WriteWholeFile(const std::string& native_path, std::string_view bytes, const ShownName& shown,
                    InPlace in_place);

} // namespace vantorel
