// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as a Windows user expects them in the windows' controls, installed by each window on its
// own controls whatever their class.
#pragma once

#include <initializer_list>

class QAbstractButton;
class QWidget;

namespace vantorel {

// A key pressed with Alt held and Ctrl not held types nothing into these edit boxes and text
// areas (Alt+letter is a command key). Ctrl+Alt still types: some keyboards send AltGr so.
void KeepAltFromTyping(std::initializer_list<QWidget*> text_controls);

// Enter on a focused push button presses it, as Space does.
void PressOnEnter(std::initializer_list<QAbstractButton*> buttons);

} // namespace vantorel
