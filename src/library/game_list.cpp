// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list.h"

#include "errors.h"
#include "file_io.h"
#include "line_text.h"
#include "name_match.h"

#include <algorithm>
#include <cstdint>

namespace vantorel {

// The result is an index into this snapshot's entries and means nothing in another one.
std::optional<std::uint32_t> FindListFile(const FolderSnapshot& working_folder, TMachineType type) {
    return working_folder.Find(NamesOf(type).main_list, kListFileRule);
}

ListFile ReadListFile(const CollectionStore& store, TMachineType type, std::string_view shown) {
    const std::optional<FolderChain> root = store.OpenFolder("");
    // Each step runs only if the one before gave something, so a folder that does not open, a name
    // without a match and an entry that Follow does not give all end in the same CannotOpenFile.
    std::optional<std::string> name =
        root ? FindInFolder(root->fd(), NamesOf(type).main_list, kListFileRule) : std::nullopt;
    std::optional<StoreEntry> entry = name ? store.Follow(*root, *name) : std::nullopt;
    if (!entry) {
        throw CannotOpenFile(shown);
    }
    std::string bytes = store.Read(*entry, {shown}, kMaxListBytes);
    return {std::move(*name), std::move(*entry), std::move(bytes)};
}

ShownGameList LoadGameList(TMachineType type, std::size_t capacity) {
    static_assert(kMaxListBytes <= UINT32_MAX, "an entry's start must fit its 32 bits");
    const CollectionStore store;
    std::string bytes = ReadListFile(store, type, NamesOf(type).main_list).bytes;
    // Counted over the whole file, so that `cut` is known even though storing stops at `capacity`:
    // with 5 entries and a capacity of 3, the first three are kept and sorted, and `cut` is true.
    const std::size_t count = CountEntries(bytes);
    std::vector<DisplayEntry> entries;
    entries.reserve(std::min(count, capacity));
    ForEachEntry(bytes, [&](std::size_t begin, std::size_t end) {
        if (entries.size() < capacity) {
            entries.push_back({DisplayKey(std::string_view(bytes).substr(begin, end - begin)),
                               static_cast<std::uint32_t>(begin)});
        }
    });
    SortForDisplay(bytes, entries);
    std::vector<std::uint32_t> starts;
    starts.reserve(entries.size());
    for (const DisplayEntry& entry : entries) {
        starts.push_back(entry.start);
    }
    // Starts are offsets, so they stay valid when the bytes move into the result.
    return ShownGameList(std::move(bytes), std::move(starts), count > capacity);
}

// Members are initialised in the order of their declaration, which matters here: the lock is held
// before the list is read, and WritableWhereRead needs read_. The store is kept by reference and
// must outlive this object.
GameListUpdate::GameListUpdate(const CollectionStore& store, TMachineType type)
    : store_(store), type_(type), names_(NamesOf(type)), lock_(store, names_.add_write_list),
      read_(ReadListFile(store, type, names_.add_read_list)), writable_(WritableWhereRead()) {
}

// A list reached through a link out of the collection, or into its cheat folders, is never
// written: the write would land outside, or over a cheat (perhaps the one being added).
bool GameListUpdate::WritableWhereRead() const {
    return !read_.entry.outside() && !CheatPlaces(store_).Holds(read_.entry.folder);
}

void GameListUpdate::Reread() {
    read_ = ReadListFile(store_, type_, names_.add_read_list);
    // Decided anew, since the name may now lead to another place.
    writable_ = WritableWhereRead();
    text_.clear();
    taken_ = false;
}

void GameListUpdate::AppendGameName(std::string_view name) {
    if (!taken_) {
        // From here read().bytes no longer holds the list and text() answers from text_, until
        // Reread fetches it again.
        text_ = std::move(read_.bytes); // a list of many names is not copied here
        taken_ = true;
        NormalizeLineBreaksInPlace(text_);
        if (text_.find('\0') != std::string::npos) {
            throw ListHoldsNul(names_.add_read_list);
        }
    }
    AppendLineInPlace(text_, name);
}

void GameListUpdate::RequireWritable() const {
    if (!writable_) {
        throw CannotCreateFile(names_.add_write_list);
    }
}

void GameListUpdate::Write() const {
    // Checked here as well, for a caller that did not ask beforehand.
    RequireWritable();
    // Only the bytes were moved out of read_, so its entry still names the file read.
    store_.Write(read_.entry, text(), {names_.add_write_list});
}

} // namespace vantorel
