// SPDX-License-Identifier: GPL-3.0-or-later
// The text-area cases of the ui benchmark (ui_text_area.cpp).
#pragma once

// Prints the text-area cases' medians and ratios to their limit; nothing when none ran.
void PrintTextAreaSummary();
