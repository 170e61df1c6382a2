// SPDX-License-Identifier: GPL-3.0-or-later
// Collection paths as the program composes them ("Cheats\PC\Name.vrl", Windows-1252) and the
// files they name, matched without regard to case on any file system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The folder levels of a composed path, cut at both "\" and "/".
std::vector<std::string_view> PathLevels(std::string_view composed);

// Whether a composed path stays inside the folders it names and could be stored on Windows
// too: no level is empty, "." or "..", none holds ? * : " < > | or a byte below 32, none is a
// reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9 and COM or
// LPT with a superscript 1, 2 or 3; in any case, alone or before an extension, spaces between
// the two ignored: "CON .txt") and none ends in a dot or a space.
bool IsSafeCollectionPath(std::string_view composed);

// The first level of a composed path that IsSafeCollectionPath refuses, and why.
struct UnsafeLevel {
    enum class Reason {
        LeavesFolder,       // empty, "." or ".."
        ControlCharacter,   // a byte below 32 (`character`)
        ForbiddenCharacter, // one of ? * : " < > | (`character`)
        EndsInDot,
        EndsInSpace,
        ReservedDeviceName, // CON, LPT1 and the others, alone or before an extension
    };
    std::string_view level; // a view into the composed path
    Reason reason;
    char character = '\0'; // the first byte the level may not hold, for the two character reasons
};
std::optional<UnsafeLevel> FirstUnsafeLevel(std::string_view composed);

// The native path of `name` in `folder` ("" for the working folder itself).
std::string Join(const std::string& folder, std::string_view name);

// The native path (UTF-8 levels joined by "/", relative to the working folder) of the existing
// entry the composed path names. Each level is matched without regard to case: an exact match
// wins, and among several others the first in byte order. Nothing when a level has no match.
// A folder that tells case apart (FolderTellsCaseApart) answers a name stored exactly so with
// one fstatat; every other lookup reads the folder once.
std::optional<std::string> ResolveExisting(std::string_view composed);

// The native path to write the composed path to: an existing file keeps the name it has on
// disk, a new one takes the composed name. Nothing when a folder level does not exist. Looked
// up as ResolveExisting does, so an add of a new name reads its folder once, and an add over a
// name stored exactly so in a folder that tells case apart reads none.
std::optional<std::string> ResolveForWriting(std::string_view composed);

// The entry of the working folder whose name matches `name` (Windows-1252) without regard to
// case, the first in byte order where several do: the same entry however `name` is spelt.
// Always a read of the folder, since an exact match does not win here.
std::optional<std::string> FirstMatchInByteOrder(std::string_view name);

// Whether the folder matches names by their case, judged from its file system and attributes:
// btrfs, xfs unless made to ignore the case of ASCII names ("mkfs.xfs -n version=ci"), and
// ext2/3/4 and tmpfs folders without the case-folding attribute (FS_CASEFOLD_FL).
// False for every other file system (vfat, exfat, FUSE, network ones and the rest, whose rules
// are unknown here) and for a folder that cannot be opened.
bool FolderTellsCaseApart(const std::string& native_folder);

// Reads a collection file whole, if it is a regular file of at most `max_bytes`; throws
// CannotOpenFile (or FileTooLarge) with the composed path.
std::string ReadCollectionFile(std::string_view composed, std::size_t max_bytes);

// Replaces or creates a collection file atomically, only inside the working folder
// (RequireInsideCollection; in a folder that takes no temporary file, an
// existing file may only be extended: InPlace::ExtendOnly); throws CannotCreateFile with the
// composed path or StreamWriteError. No folder is ever created.
void WriteCollectionFile(std::string_view composed, std::string_view bytes);

// The same, at a native path already found (`shown` names it in messages).
void WriteCollectionFileAt(const std::string& native_path, std::string_view bytes, std::string_view shown);

} // namespace vantorel
