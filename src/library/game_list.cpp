// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list.h"

#include "collection_files.h"
#include "errors.h"
#include "file_io.h"
#include "line_text.h"

#include <algorithm>
#include <cstdint>

namespace vantorel {

std::optional<std::string> FindListFile(TMachineType type) {
    return FirstMatchInByteOrder(NamesOf(type).main_list);
}

ListFile ReadListFile(TMachineType type, std::string_view shown) {
    std::optional<std::string> path = FindListFile(type);
    if (!path) {
        throw CannotOpenFile(shown);
    }
    std::string bytes = ReadWholeFile(*path, {shown}, kMaxListBytes);
    return {std::move(*path), std::move(bytes)};
}

void WriteListFile(TMachineType type, const ListFile& read, std::string_view text) {
    WriteCollectionFileAt(read.path, text, NamesOf(type).add_write_list);
}

std::vector<std::string> LoadGameList(TMachineType type) {
    return SplitLines(ReadListFile(type, NamesOf(type).main_list).bytes);
}

ShownGameList LoadShownGameList(TMachineType type, std::size_t capacity) {
    static_assert(kMaxListBytes <= UINT32_MAX, "an entry's start must fit its 32 bits");
    std::string bytes = ReadListFile(type, NamesOf(type).main_list).bytes;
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
    return ShownGameList(std::move(bytes), std::move(starts), count > capacity);
}

std::string ListTextForAdd(TMachineType type) {
    std::string text = ReadListFile(type, NamesOf(type).add_read_list).bytes; // moved out
    NormalizeLineBreaksInPlace(text);
    return text;
}

std::string AppendGameName(TMachineType type, std::string_view name) {
    return AppendLine(ListTextForAdd(type), name);
}

} // namespace vantorel
