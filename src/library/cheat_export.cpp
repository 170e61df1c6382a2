// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_export.h"

#include "collection_paths.h"
#include "file_io.h"
#include "line_text.h"

#include <fcntl.h>

namespace vantorel {

std::string AppendSourceFooter(std::string_view text) {
    std::string out(text);
    AppendLineInPlace(out, "");
    AppendLineInPlace(out, SourceFooter);
    return out;
}

void ExportCheat(std::string_view text, const std::string& native_path) {
    // Keeps the path as given, before links are followed, so that failures name the user's choice.
    const ShownName shown{native_path, CheatError::Encoding::Utf8};
    // Links are followed before the split, so folder and name belong to the file a link leads to;
    // split first, the write would replace the link itself.
    const NativeSplit target = SplitNativePath(FollowLinks(native_path));
    const UniqueFd folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        throw CannotCreateFile(shown.text, shown.encoding);
    }
    WriteFileIn(folder.get(), target.name, text, shown, InPlace::Rewrite);
}

} // namespace vantorel
