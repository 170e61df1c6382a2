// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a cheat out of the program: the source line it carries and the exported file.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The source line every exported or printed cheat ends with, in Windows-1252 ("´" and "©").
inline constexpr std::string_view SourceFooter =
    "Source: Vantorel\xB4s Cheat Collection \xA9 www.vantorel.example";

// Ends the text's last line, then adds the source line: "" -> CR LF footer CR LF; a text
// ending CR LF gets an empty line before the footer; any other text gets none. What is added
// depends only on the text's last two bytes, so a text area can take it at its end from
// AppendSourceFooter of those alone, without its whole text being copied.
std::string AppendSourceFooter(std::string_view text);

// Writes the text's bytes unchanged to `native_path`, the path exactly as the user chose it,
// replacing any file there atomically (a symbolic link is written through: the file it leads to
// is replaced). Where the folder takes no new file, an existing file is rewritten in place,
// keeping its old bytes should that fail (InPlace::Rewrite). Failure messages name the path in
// UTF-8. Throws CannotCreateFile or StreamWriteError as WriteFileIn does.
void ExportCheat(std::string_view text, const std::string& native_path);

} // namespace vantorel
