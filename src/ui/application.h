// SPDX-License-Identifier: GPL-3.0-or-later
// What every window shares: the application title, the one error box and guarded handlers.
#pragma once

#include <QFont>
#include <QString>
#include <exception>
#include <new>

class QWidget;

namespace vantorel {

// The title from an executable's file name: cut before its first ".", every letter after the
// first in lower case ("AbcDef.old.exe" gives "Abcdef").
QString TitleFromFileName(const QString& file_name);

// The title of this program, from the real file name of its executable (links resolved).
QString ApplicationTitle();

// The box text for a failure's message: a "." is added when the message is not empty and its
// last character comes after "." (a letter or a digit gains one; ".", ")", "!" do not).
QString ErrorBoxText(const QString& message);

// A failure's message as the user reads it (library messages are Windows-1252 bytes).
QString MessageOf(const std::exception& failure);

// The one application error box: modal, a stop icon, one OK button, the title as caption.
void ShowErrorBox(const QString& message);

// Runs a handler's body; a failure ends it there and goes to the error box, so no exception
// ever reaches Qt's event loop. What the body did before the failure stays done. An allocation
// that fails anywhere in it shows "Out of memory".
template <typename Body> void Guarded(Body&& body) noexcept {
    try {
        body();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(QStringLiteral("Out of memory"));
    } catch (const std::exception& failure) {
        ShowErrorBox(MessageOf(failure));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown failure"));
    }
}

// The faces standing in for the ones the windows ask for: "MS Sans Serif" and "Arial".
void InstallFontSubstitutions();

// The windows' own font: "MS Sans Serif", 8 points, regular.
QFont WindowFont();

} // namespace vantorel
