// SPDX-License-Identifier: GPL-3.0-or-later
// Names and paths of the collection: composed paths as the program writes them
// ("Cheats\PC\Name.vrl", Windows-1252), the names Windows could store, native paths on disk,
// and the hidden files that an interrupted write leaves behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// The folder levels of a composed path. "\" and "/" both separate levels, and a run of them
// separates two levels once, as on Windows: ".sky//Gate" is the folder ".sky" and "Gate".
std::vector<std::string_view> PathLevels(std::string_view composed);
// The same into `levels`, its storage reused.
void PathLevels(std::string_view composed, std::vector<std::string_view>& levels);

// The first level of a composed path that the safe-name rule refuses, and why.
struct UnsafeLevel {
    enum class Reason {
        ParentFolder,       // "..", which names the folder above
        SameFolder,         // ".", which names its own folder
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

// The safe-name rule: a composed path's levels must stay inside the folders they name and be
// names Windows could store too. No level is "." or "..", none holds ? * : " < > | or a byte
// below 32, none is a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9,
// LPT0-LPT9 and COM or LPT with a superscript 1, 2 or 3; in any case, alone or before an
// extension, spaces between the two ignored: "CON .txt") and none ends in a dot or a space.
std::optional<UnsafeLevel> FirstUnsafeLevel(std::string_view composed);
// The same for the levels PathLevels gave.
std::optional<UnsafeLevel> FirstUnsafeLevel(const std::vector<std::string_view>& levels);
inline bool IsSafeCollectionPath(std::string_view composed) {
    return !FirstUnsafeLevel(composed);
}

// Whether a Windows-1252 name ends in ".vrl" in any case: the name of a cheat file.
bool IsCheatFileName(std::string_view cp1252);

// Native paths ("/"-separated, UTF-8 levels): `name` in `folder` ("" is the working folder).
std::string Join(const std::string& folder, std::string_view name);

// A native path cut before its last level: "a/b/c" is {"a/b", "c"}, "c" is {".", "c"} and
// "/c" is {"/", "c"}.
struct NativeSplit {
    std::string folder;
    std::string name;
};
NativeSplit SplitNativePath(const std::string& path);

// The hidden files a write leaves beside its target while it runs, and behind when it is
// killed: ".vantorel-XXXXXX.tmp", the new bytes before they are renamed into place, and
// ".vantorel-XXXXXX.bak", the old cheat that an add keeps while it replaces it.
enum class LeftoverKind : std::uint8_t { Temp, Backup };

// A fresh name of that kind, with six random letters and digits.
std::string NewLeftoverName(LeftoverKind kind);

// Whether a name on disk is one of those.
std::optional<LeftoverKind> LeftoverKindOf(std::string_view name);

// What an add's backup records in its own name, so that vantorel-check can tell, without
// comparing clocks, which cheat file the backup belongs to and whether that file still holds
// the text the add was writing: ".vantorel-XXXXXX-NNNNNNNNNNNNNNNN-TTTTTTTTTTTTTTTT.bak", with
//   N: RecordKey of the cheat file's name on disk, case-folded as its Windows-1252 form (so a
//      folder that ignores case finds the same file), and
//   T: RecordKey of the new cheat text the add was putting in the file's place.
// A file that still holds bytes whose key is T holds that add's text (or the same text written
// since); one whose key differs was changed after it.
struct BackupRecord {
    std::uint64_t cheat_name = 0;
    std::uint64_t new_text = 0;
};

// A fresh backup name that holds `record`.
std::string NewBackupName(const BackupRecord& record);

// The record in a backup's name; nothing for a name that holds none (made by hand, say).
std::optional<BackupRecord> BackupRecordOf(std::string_view name);

// The 64-bit key of bytes (FNV-1a): equal bytes give equal keys. Bytes read in pieces are keyed
// by passing each piece's key on to the next piece.
inline constexpr std::uint64_t kRecordKeyStart = 0xCBF29CE484222325ull;
std::uint64_t RecordKey(std::string_view bytes, std::uint64_t key = kRecordKeyStart);

// The key N of a cheat file's name, from the folded Windows-1252 form of its name on disk.
std::uint64_t CheatNameKey(std::string_view folded_cp1252);

} // namespace vantorel
