// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_file.h"

#include "cheat_backup.h"
#include "collection_paths.h"
#include "collection_store.h"
#include "cp1252.h"
#include "errors.h"
#include "game_list.h"
#include "line_text.h"

#include <algorithm>

namespace vantorel {

namespace {

// Where a backup in the cheat's folder is, as failure messages name collection paths.
std::string ShownBackup(const StoreEntry& cheat, const CheatBackup& backup) {
    std::string path = TryUtf8ToCp1252(Join(cheat.folder.path(), backup.name())).value_or(backup.name());
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

std::string CheatFileName(TMachineType type, std::string_view name) {
    std::string path(CheatFolderPrefix(type));
    path.append(name);
    path.append(".vrl");
    return path;
}

std::string LoadCheatText(TMachineType type, std::string_view name) {
    const std::string path = CheatFileName(type, name);
    const CollectionStore store;
    const std::optional<StoreEntry> cheat =
        IsSafeCollectionPath(path) ? store.Find(path, MatchRule::ExactFirst) : std::nullopt;
    if (!cheat) {
        throw CannotOpenFile(path);
    }
    try {
        // Most cheats already break every line with CR LF: normalised in place, they are not
        // copied again on their way to the text area.
        std::string text = store.Read(*cheat, {path}, kMaxCheatBytes);
        NormalizeLineBreaksInPlace(text);
        return text;
    } catch (const FileTooLarge&) {
        throw TextExceedsMemoCapacity();
    }
}

std::string ComposeCheatText(std::string_view name, std::string_view body) {
    std::string text = AppendLine("", name);
    for (int i = 0; i < 4; ++i) {
        AppendLineInPlace(text, "");
    }
    AppendLineInPlace(text, body);
    return text;
}

void SaveNewCheat(TMachineType type, std::string_view name, std::string_view body) {
    const CollectionStore store;
    GameListUpdate list(store, type);
    list.AppendGameName(name); // step 1
    const std::string path = CheatFileName(type, name);
    const std::optional<StoreEntry> cheat =
        IsSafeCollectionPath(path) ? store.Find(path, MatchRule::ExactFirst, true) : std::nullopt;
    if (!cheat || !CheatPlaces(store).Holds(*cheat)) {
        throw CannotCreateFile(path);
    }
    // Checked before anything is written, so that a list linked out of the collection leaves no
    // unlisted cheat behind.
    list.RequireWritable();
    // A cheat written anew stays when step 3 fails (an orphan that --relist can list); one that
    // replaced an old cheat gives way to it again.
    const std::string text = ComposeCheatText(name, body);
    std::optional<CheatBackup> backup = CheatBackup::Keep(*cheat, text, {path});
    store.Write(*cheat, text, {path}); // step 2
    if (backup) {
        backup->Replaced();
    }
    try {
        list.Write(); // step 3
    } catch (const CheatError& failure) {
        if (backup && !backup->Restore()) {
            throw OldCheatKept(failure, ShownBackup(*cheat, *backup));
        }
        throw;
    }
    if (backup) {
        backup->Commit();
    }
}

} // namespace vantorel
