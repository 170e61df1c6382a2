// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_dialog.h"

#include <QComboBox>
#include <QLabel>

namespace vantorel {

PrintDialog::PrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
    setObjectName(QStringLiteral("PrintDialog1"));
    setOptions(QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
}

// Qt offers a CUPS printer's "Page Set" (all, odd or even pages), a page range by another name,
// and shows it again each time the dialog is shown: it is hidden then, and left at all pages.
void PrintDialog::setVisible(bool visible) {
    QPrintDialog::setVisible(visible);
    if (!visible) {
        return;
    }
    if (auto* page_set = findChild<QComboBox*>(QStringLiteral("pageSetCombo"))) {
        page_set->setCurrentIndex(0);
        page_set->setEnabled(false);
        page_set->hide();
        for (auto* label : findChildren<QLabel*>()) {
            if (label->buddy() == page_set) {
                label->hide();
            }
        }
    }
}

} // namespace vantorel
