// SPDX-License-Identifier: GPL-3.0-or-later
#include "print_progress.h"

#include "application.h"
#include "window_layout.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace vantorel {

namespace {

// Layout in client pixels at a 13-pixel window font.
constexpr QSize kClientSize{300, 89};
constexpr Place kStatus{8, 8, 284, 17};
constexpr Place kBar{8, 32, 284, 17};
constexpr Place kCancel{113, 57, 75, 25};

} // namespace

PrintProgressWindow::PrintProgressWindow(QWidget* parent) : QDialog(parent) {
    running_.start();
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_ShowWithoutActivating); // typing in the main window goes on there
    setWindowTitle(QStringLiteral("Printing"));
    setFont(WindowFont());

    const LayoutScale scale(font());
    setFixedSize(scale(kClientSize));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setGeometry(scale(kStatus));

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setTextVisible(false); // the status says how far
    bar_->setAccessibleName(QStringLiteral("Print progress"));
    bar_->setRange(0, 0); // busy until the pages are counted
    bar_->setGeometry(scale(kBar));

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setGeometry(scale(kCancel));
    connect(cancel_, &QPushButton::clicked, this, &PrintProgressWindow::reject);

    status_->setText(QStringLiteral("Counting the pages"));
}

void PrintProgressWindow::Counted(int pages) {
    pages_ = pages;
}

void PrintProgressWindow::Drawing(int page) {
    pages_ = std::max(pages_, page); // an edit made while printing can make the printout longer
    const QLocale locale;
    status_->setText(
        QStringLiteral("Printing page %1 of %2").arg(locale.toString(page), locale.toString(pages_)));
    bar_->setRange(0, pages_);
    bar_->setValue(page - 1);
    ShowWhenDue();
}

void PrintProgressWindow::Sending(qint64 sent, qint64 size) {
    status_->setText(QStringLiteral("Sending the printout to the printer"));
    bar_->setRange(0, 1000);
    bar_->setValue(size > 0 ? static_cast<int>(sent * 1000 / size) : 1000);
    ShowWhenDue();
}

bool PrintProgressWindow::Cancelled() {
    ShowWhenDue();
    return cancelled_;
}

// The window stays up, saying so, until the print has stopped and its owner closes it.
void PrintProgressWindow::reject() {
    cancelled_ = true;
    cancel_->setEnabled(false);
    status_->setText(QStringLiteral("Stopping the print"));
}

void PrintProgressWindow::ShowWhenDue() {
    if (!shown_ && !cancelled_ && running_.elapsed() >= kShowAfter.count()) {
        shown_ = true;
        show();
    }
}

} // namespace vantorel
