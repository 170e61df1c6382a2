// SPDX-License-Identifier: GPL-3.0-or-later
// Every modal dialog that asks for one answer (the error box, the file and print dialogs) goes
// through Exec, so that a test can answer it: the real dialog is built as users see it, and a
// prepared answer closes it instead of a person. The program's own windows, Add Cheats and
// About, are shown with exec() directly: a test works in them while they are up, as a user
// does, and any answer still asked for inside them goes through Exec.
#pragma once

#include <functional>

class QDialog;

namespace vantorel::dialogs {

// Receives the dialog about to be shown and ends it, e.g. with accept(), reject() or a click
// on one of its buttons.
using Answer = std::function<void(QDialog&)>;

// The next Exec calls are answered by these, first queued first.
void SetNextAnswer(Answer answer);

// Answers every Exec for which no answer is queued (none: the dialog is shown).
void SetDefaultAnswer(Answer answer);

// Drops every prepared answer.
void ClearAnswers();

// Shows `dialog` modally, or hands it to the prepared answer; returns its result code.
int Exec(QDialog& dialog);

} // namespace vantorel::dialogs
