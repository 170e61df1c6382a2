// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_export.h"

#include "file_io.h"
#include "line_text.h"

namespace vantorel {

std::string AppendSourceFooter(std::string_view text) {
    return AppendLine(AppendLine(text, ""), SourceFooter);
}

void ExportCheat(std::string_view text, const std::string& native_path) {
    WriteWholeFile(native_path, text, {native_path, CheatError::Encoding::Utf8}, InPlace::Rewrite);
}

} // namespace vantorel
