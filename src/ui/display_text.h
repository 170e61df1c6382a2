// SPDX-License-Identifier: GPL-3.0-or-later
// Cheat texts (Windows-1252 bytes, CR LF breaks) to and from the text Qt's widgets hold.
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace vantorel {

// The text as a text area shows it: decoded, each line break one '\n', cut at the first NUL.
QString ToDisplayText(std::string_view bytes);

// A text area's text as a cheat text: '\n', U+2029 (paragraph) and U+2028 (line separator)
// become CR LF. Throws UnencodableCharacter for the first character Windows-1252 cannot hold.
std::string FromDisplayText(QStringView text);

// A single-line text (a game name) as bytes; nothing is treated as a line break.
std::string ToCp1252Bytes(QStringView text);

// Windows-1252 bytes as they read, with no line-break handling (names and messages).
QString FromCp1252Bytes(std::string_view bytes);

} // namespace vantorel
