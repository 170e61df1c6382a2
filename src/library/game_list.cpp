// SPDX-License-Identifier: GPL-3.0-or-later
#include "game_list.h"

#include "collection_files.h"
#include "line_text.h"

namespace vantorel {

std::vector<std::string> LoadGameList(TMachineType type) {
    return SplitLines(ReadCollectionFile(NamesOf(type).main_list, kMaxListBytes));
}

std::string ListTextForAdd(TMachineType type) {
    return NormalizeLineBreaks(ReadCollectionFile(NamesOf(type).add_read_list, kMaxListBytes));
}

std::string AppendGameName(TMachineType type, std::string_view name) {
    return AppendLine(ListTextForAdd(type), name);
}

} // namespace vantorel
