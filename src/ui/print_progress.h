// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window of a print: which page is being drawn of how many, or how much of the
// printout has been sent to the printer, and a Cancel button.
#pragma once

#include "cheat_printer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <chrono>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantorel {

// Not modal: every window goes on answering while it is up. It shows itself only once the print
// has run for kShowAfter, so a short print never flashes it, and it takes the focus from no
// window. Cancel, Escape and its close button all ask the print to stop.
class PrintProgressWindow final : public QDialog, public PrintProgress {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShowAfter{1000};

    // The print starts now.
    explicit PrintProgressWindow(QWidget* parent);

    void Counted(int pages) override;
    void Drawing(int page) override;
    void Sending(qint64 sent, qint64 size) override;
    bool Cancelled() override;

    void reject() override;

private:
    void ShowWhenDue();

    QElapsedTimer running_;
    bool cancelled_ = false;
    bool shown_ = false;
    int pages_ = 0; // the printout's pages as far as they are known
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace vantorel
