// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_file.h"

#include "cheat_backup.h"
#include "collection_files.h"
#include "collection_lock.h"
#include "errors.h"
#include "game_list.h"
#include "inside_collection.h"
#include "line_text.h"

namespace vantorel {

std::string CheatFileName(TMachineType type, std::string_view name) {
    std::string path(CheatFolderPrefix(type));
    path.append(name);
    path.append(".vrl");
    return path;
}

std::string LoadCheatText(TMachineType type, std::string_view name) {
    const std::string path = CheatFileName(type, name);
    if (!IsSafeCollectionPath(path)) {
        throw CannotOpenFile(path);
    }
    try {
        // Most cheats already break every line with CR LF: normalised in place, they are not
        // copied again on their way to the text area.
        std::string text = ReadCollectionFile(path, kMaxCheatBytes);
        NormalizeLineBreaksInPlace(text);
        return text;
    } catch (const FileTooLarge&) {
        throw TextExceedsMemoCapacity();
    }
}

std::string ComposeCheatText(std::string_view name, std::string_view body) {
    std::string text = AppendLine("", name);
    for (int i = 0; i < 4; ++i) {
        text = AppendLine(text, "");
    }
    return AppendLine(text, body);
}

void SaveNewCheat(TMachineType type, std::string_view name, std::string_view body) {
    const MachineTypeNames& names = NamesOf(type);
    const CollectionLock lock(names.add_write_list);
    // Step 1 is AppendGameName, taken apart: the NUL check needs the list before the name, and
    // step 3 writes back the very file read here.
    ListFile read = ReadListFile(type, names.add_read_list);
    std::string list = std::move(read.bytes); // a list of many names is not copied here
    NormalizeLineBreaksInPlace(list);
    if (list.find('\0') != std::string::npos) {
        throw ListHoldsNul(names.add_read_list);
    }
    const std::string path = CheatFileName(type, name);
    const std::optional<std::string> cheat =
        IsSafeCollectionPath(path) ? ResolveForWriting(path) : std::nullopt;
    if (!cheat) {
        throw CannotCreateFile(path);
    }
    // Both targets are checked before anything is written, so that a list linked out of the
    // collection leaves no unlisted cheat behind.
    RequireInsideCollection(*cheat, {path});
    RequireInsideCollection(read.path, {names.add_write_list});
    // A cheat written anew stays when step 3 fails (an orphan that --relist can list); one that
    // replaced an old cheat gives way to it again.
    std::optional<CheatBackup> backup = CheatBackup::Keep(*cheat, {path});
    try {
        WriteCollectionFileAt(*cheat, ComposeCheatText(name, body), path);
    } catch (...) {
        if (backup) {
            backup->Discard(); // the old file was never replaced
        }
        throw;
    }
    try {
        WriteListFile(type, read, AppendLine(list, name));
    } catch (...) {
        if (backup) {
            backup->Restore();
        }
        throw;
    }
    if (backup) {
        backup->Discard();
    }
}

} // namespace vantorel
