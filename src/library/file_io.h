// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and atomic whole-file writes of one file in an open folder. The collection
// store walks to the folder; exports open the folder the user chose.
#pragma once

#include "errors.h"
#include "unique_fd.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vantorel {

// How a file is named in failure messages: the path as the program composed it.
struct ShownName {
    std::string_view text;
    CheatError::Encoding encoding = CheatError::Encoding::Cp1252;
};

// Whether a failed write's errno says the disk, the quota or the file-size limit has no room.
bool IsOutOfSpace(int error);

// Whether a failed fchmod or fchown's errno says the file system keeps no modes or owners (vfat
// through FUSE: ENOSYS), or this user may not give them: such a failure changes nothing.
bool KeepsNoModes(int error);

// Creates a new hidden temporary file in the open folder `folder` (NewLeftoverName, O_EXCL, never
// through a link) for writing, with `mode` less the umask; its name goes to `name`. An empty
// descriptor with errno set when none can be made.
UniqueFd CreateTempFileIn(int folder, mode_t mode, std::string& name);

// Opens `name` in the open folder `folder` (AT_FDCWD for the working folder) for reading. Only a
// regular file is opened, and the open never waits (a FIFO or a device in its place is refused);
// a symbolic link is followed only when `follow_links`. Throws CannotOpenFile.
UniqueFd OpenForReading(int folder, const std::string& name, bool follow_links, const ShownName& shown);

// The same open without a failure of its own: an empty descriptor and `error` set to the errno
// (EINVAL for a file that is no regular file) when it fails, else `error` 0.
UniqueFd TryOpenForReading(int folder, const std::string& name, bool follow_links, int& error);

// Takes the open file's bytes whole. A file of more than `max_bytes` fails with FileTooLarge
// before anything is allocated for it (also when it grows past that while it is read). Throws
// FileTooLarge or StreamReadError (a read that fails).
std::string ReadOpenFile(int fd, const ShownName& shown, std::size_t max_bytes);

// What a write does where no temporary file can be made beside an existing file (a folder the
// user may not add names to, holding a file they may write).
enum class InPlace {
    // Rewrite the file in place, keeping its old bytes until the new ones are written: an export,
    // whose file the user chose to replace. The new length is reached first, by writing the new
    // bytes that lie past the old end, then the old bytes' place is overwritten (which needs no
    // new room) and the file cut to its new length. A failure at any step (a full disk, the
    // file-size limit) puts the old bytes back and cuts the file to its old length; only a kill in
    // the middle can leave a mix of the two.
    Rewrite,
    // Only extend it: when the new content starts with the file's current bytes, the rest is
    // written at its end and synced, and any failure cuts the file back to its old length, so
    // the old bytes stay whole (a kill during that write can leave part of the new bytes after
    // them, never fewer bytes). Any other content fails with CannotCreateFile and changes
    // nothing. The collection's own files are written so.
    ExtendOnly,
};

// Replaces the regular file `name` in the open folder `folder`, or creates it, with `bytes`.
//
// The bytes go to a hidden temporary file in the same folder (NewLeftoverName), created anew
// with mode 0666 less the umask, then written, synced and renamed over `name`, all relative to
// `folder`: a failed write leaves the old file byte for byte as it was, a reader never sees half
// a file, and nothing lands outside `folder`. Consequences:
//  - a symbolic link in the place of `name` is not written through: the write fails;
//  - a hard-linked file is split by the rename: the other names keep the old content;
//  - an existing file keeps its permission bits and, where allowed, its owner (both best effort
//    where the file system keeps no modes: vfat through FUSE, say);
//  - in a folder where no temporary file can be made, an existing writable file is written in
//    place as `in_place` says.
// Throws CannotCreateFile (missing folder, read-only file, a folder, link, pipe or device in
// the way, a name the file system refuses) or StreamWriteError (a short or failed write, fsync
// or close: full disk, file-size limit, I/O error).
void WriteFileIn(int folder, const std::string& name, std::string_view bytes, const ShownName& shown,
                 InPlace in_place);

// The file a chain of symbolic links ends at, even when that file does not exist yet (a loop of
// links gives a path whose open fails with ELOOP). Only for paths the user chose: the
// collection's own paths are followed by the collection store.
std::string FollowLinks(std::string path);

} // namespace vantorel
