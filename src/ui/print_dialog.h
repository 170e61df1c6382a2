// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's print dialog, PrintDialog1: the printer and its settings, with no page
// range, no selection, no printing to a file and no choice of odd or even pages.
#pragma once

#include <QPrintDialog>

namespace vantorel {

class PrintDialog : public QPrintDialog {
    Q_OBJECT

public:
    PrintDialog(QPrinter* printer, QWidget* parent);

    void setVisible(bool visible) override;
};

} // namespace vantorel
