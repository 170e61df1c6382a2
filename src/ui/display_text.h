// SPDX-License-Identifier: GPL-3.0-or-later
// Names and messages (Windows-1252 bytes) to and from the text Qt's widgets hold; the text
// areas hold their own (text_area.h).
#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace vantorel {

// A single-line text (a game name) as bytes; nothing is treated as a line break.
std::string ToCp1252Bytes(QStringView text);

// Windows-1252 bytes as they read, with no line-break handling (names and messages).
QString FromCp1252Bytes(std::string_view bytes);

} // namespace vantorel
