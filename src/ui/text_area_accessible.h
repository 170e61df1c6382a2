// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers see of a text area: its text, caret and selection in UTF-16 offsets, as
// Qt's accessibility counts them, answered from Scintilla's index of each line's first offset.
// No question and no edit walks the text from its start, so a 50 MB cheat reads and types as
// fast as a small one, with or without a screen reader.
#pragma once

namespace vantorel {

class TextArea;

// Gives `area` this accessible object in place of QScintilla's, whose offsets are counted from
// the start of the text on every edit and every repaint. Edits, caret moves and selection
// changes are told to screen readers while any is listening.
void MakeAccessible(TextArea* area);

} // namespace vantorel
