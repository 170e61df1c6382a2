// SPDX-License-Identifier: GPL-3.0-or-later
// The six machine-type radio buttons that both the main window and Add Cheats show.
#pragma once

#include "machine_type.h"

#include <QRect>
#include <array>

class QRadioButton;
class QWidget;

namespace vantorel {

using MachineTypeButtons = std::array<QRadioButton*, 6>;

// RadioButton1 (PC) to RadioButton6 (GB) at `places`, left to right, each covering the right
// edge of the one before it; PC selected. Only the selected one is a stop in the tab order (the
// arrow keys still move between them).
MachineTypeButtons MakeMachineTypeButtons(QWidget* parent, const std::array<QRect, 6>& places);

// The machine type of the selected button.
TMachineType SelectedMachineType(const MachineTypeButtons& buttons);

} // namespace vantorel
