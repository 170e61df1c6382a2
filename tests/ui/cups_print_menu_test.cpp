// SPDX-License-Identifier: GPL-3.0-or-later
// "Print Cheat" from the main window's menu through a real queue: the source line, the print
// dialog's choices and what the dialog keeps between showings. cups_print_test.sh runs these
// against a scheduler of its own; without it they skip rather than reach the machine's printers.
#include "print_menu_test.h"
#include "print_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace vantorel {
namespace {

using test_support::kFooter;
using test_support::PrintMenuTest;

std::set<int> NewJobs(const std::set<int>& before) {
    std::set<int> added;
    for (const int id : test_support::CupsJobIds()) {
        if (before.count(id) == 0) {
            added.insert(id);
        }
    }
    return added;
}

class PrintMenuWithQueue : public PrintMenuTest {
protected:
    void SetUp() override {
        PrintMenuTest::SetUp();
        if (qEnvironmentVariableIsEmpty("VANTOREL_PRIVATE_CUPS")) {
            GTEST_SKIP() << "needs the private scheduler of cups_print_test.sh";
        }
        jobs_before_ = test_support::CupsJobIds();
    }
    // The queue's output files of this test's jobs go once the jobs are done.
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("VANTOREL_PRIVATE_CUPS")) {
            return;
        }
        const QDir out(qEnvironmentVariable("VANTOREL_CUPS_PDF_DIR"));
        for (const int id : NewJobs(jobs_before_)) {
            const QStringList pattern{QStringLiteral("*-job_%1.pdf").arg(id)};
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !out.entryList(pattern, QDir::Files).isEmpty(); }, 30'000))
                << "job " << id << " left no file";
            for (const QString& file : out.entryList(pattern, QDir::Files)) {
                QFile::remove(out.filePath(file));
            }
        }
    }

private:
    std::set<int> jobs_before_;
};

TEST_F(PrintMenuWithQueue, ACancelledDialogKeepsTheSourceLineAndPrintsNothing) {
    ShowAshen();
    int shown = 0;
    dialogs::SetNextAnswer([&](QDialog& dialog) {
        auto& print = dynamic_cast<QPrintDialog&>(dialog);
        ++shown;
        EXPECT_EQ(print.printer()->printerName(), "PDF"); // the scheduler's default
        EXPECT_FALSE(print.testOption(QAbstractPrintDialog::PrintToFile));
        EXPECT_FALSE(print.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_FALSE(print.testOption(QAbstractPrintDialog::PrintPageRange));
        dialog.reject();
    });
    const std::set<int> before = test_support::CupsJobIds();

    Print();

    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(program->Form1.MemoText(), "Ashen\r\n\r\nInfinite lives\r\n\r\n" + kFooter + "\r\n");
    EXPECT_TRUE(NewJobs(before).empty());
}

// Qt offers a CUPS printer's odd or even pages, a page range by another name.
TEST_F(PrintMenuWithQueue, TheShownDialogOffersNoChoiceOfPages) {
    ShowAshen();
    bool checked = false;
    dialogs::SetNextAnswer([&](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        auto* page_set = dialog.findChild<QComboBox*>("pageSetCombo");
        ASSERT_NE(page_set, nullptr);
        EXPECT_FALSE(page_set->isVisibleTo(&dialog));
        EXPECT_FALSE(page_set->isEnabled());
        EXPECT_EQ(page_set->currentIndex(), 0); // all pages
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            EXPECT_FALSE(label->isVisibleTo(&dialog) && label->text().contains("Page Set"))
                << label->text().toStdString();
        }
        checked = true;
        dialog.reject();
    });
    Print();
    EXPECT_TRUE(checked);
}

TEST_F(PrintMenuWithQueue, TheNextShowingStartsFromThePrinterAndSettingsChosenLastTime) {
    ShowAshen();
    const std::set<int> before = test_support::CupsJobIds();
    dialogs::SetNextAnswer([](QDialog& dialog) {
        auto* copies = dialog.findChild<QSpinBox*>("copies"); // as the user sets it
        ASSERT_NE(copies, nullptr);
        copies->setValue(2);
        dialog.accept();
    });
    Print();
    EXPECT_EQ(NewJobs(before).size(), 1u);
    QString printer;
    int copies = 0;
    dialogs::SetNextAnswer([&](QDialog& dialog) {
        printer = dynamic_cast<QPrintDialog&>(dialog).printer()->printerName();
        copies = dynamic_cast<QPrintDialog&>(dialog).printer()->copyCount();
        dialog.reject();
    });
    Print();
    EXPECT_EQ(printer, "PDF");
    EXPECT_EQ(copies, 2);
    EXPECT_TRUE(boxes.shown.empty());
    // Each use appends one more source line.
    EXPECT_EQ(program->Form1.MemoText(),
              "Ashen\r\n\r\nInfinite lives\r\n\r\n" + kFooter + "\r\n\r\n" + kFooter + "\r\n");
}

TEST_F(PrintMenuWithQueue, ASecondPrintConfirmedWhileOneRunsFailsWithPrintingInProgress) {
    ShowAshen();
    // Every print dialog is confirmed, the second one with 3 copies; error boxes are recorded.
    int print_dialogs = 0;
    dialogs::SetDefaultAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.shown.push_back({box->windowTitle(), box->text(), box->icon(), 1});
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (++print_dialogs == 2) {
            dialog.findChild<QSpinBox*>("copies")->setValue(3);
        }
        dialog.accept();
    });
    bool second_ran = false;
    QTimer::singleShot(0, [&] { // runs while the first job lets events through
        second_ran = true;
        Print();
    });
    const std::set<int> before = test_support::CupsJobIds();
    Print();

    EXPECT_TRUE(second_ran);
    EXPECT_EQ(boxes.Texts(), QStringList{"Printing in progress."});
    // Both commands appended their source line before they got that far.
    EXPECT_EQ(program->Form1.MemoText(),
              "Ashen\r\n\r\nInfinite lives\r\n\r\n" + kFooter + "\r\n\r\n" + kFooter + "\r\n");
    const std::set<int> added = NewJobs(before);
    ASSERT_EQ(added.size(), 1u); // the first job went through
    // ... with the settings it was confirmed with, not those of the dialog shown meanwhile.
    const QDir out(qEnvironmentVariable("VANTOREL_CUPS_PDF_DIR"));
    const QStringList pattern{QStringLiteral("*-job_%1.pdf").arg(*added.begin())};
    ASSERT_TRUE(QTest::qWaitFor([&] { return !out.entryList(pattern, QDir::Files).isEmpty(); }, 30'000));
    QTest::qWait(500); // cups-pdf renames the finished file into place
    EXPECT_EQ(test_support::PdfPageCount(out.filePath(out.entryList(pattern, QDir::Files).front())), 1);
}

// A print long in pages (each holds a form feed) from the menu: its progress window comes up,
// the main window answers and paints meanwhile, a second Print Cheat says it cannot, and Cancel
// stops the job before it reaches the queue.
TEST_F(PrintMenuWithQueue, ALongPrintCanBeCancelledFromItsProgressWindowWhileTheWindowsAnswer) {
    ShowAshen();
    std::string form_feeds;
    for (int i = 0; i < 100'000; ++i) {
        form_feeds += "\f\r\n";
    }
    program->Form1.SetMemoText(form_feeds);
    auto* edit = test_support::Find<QLineEdit>(&program->Form1, "Edit1");
    int paints = 0;
    const test_support::EventCounter painted(edit, QEvent::Paint, paints);

    dialogs::SetDefaultAnswer([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.shown.push_back({box->windowTitle(), box->text(), box->icon(), 1});
            box->button(QMessageBox::Ok)->click();
            return;
        }
        dialog.accept(); // both print dialogs
    });
    enum class Step { kWaiting, kTyped, kAsked, kCancelled } step = Step::kWaiting;
    QTimer during; // runs only while the first print lets events through
    QObject::connect(&during, &QTimer::timeout, [&] {
        auto* progress = program->Form1.findChild<QDialog*>("PrintProgress");
        if (progress == nullptr || !progress->isVisible()) {
            return;
        }
        switch (step) {
        case Step::kWaiting:
            edit->setFocus();
            paints = 0;
            QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
            QCoreApplication::postEvent(edit,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
            step = Step::kTyped;
            break;
        case Step::kTyped:
            if (edit->text() == "Ashenx" && paints > 0) {
                step = Step::kAsked;
                Print(); // a second Print Cheat, its dialog confirmed
            }
            break;
        case Step::kAsked:
            QTest::mouseClick(progress->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
            step = Step::kCancelled;
            break;
        case Step::kCancelled:
            break;
        }
    });
    during.start(10);
    const std::set<int> before = test_support::CupsJobIds();

    Print();
    during.stop();

    EXPECT_EQ(step, Step::kCancelled);
    EXPECT_EQ(boxes.Texts(), QStringList{"Printing in progress."});
    EXPECT_TRUE(NewJobs(before).empty());
    EXPECT_TRUE(
        QDir(QDir::tempPath()).entryList({QStringLiteral("vantorel-print-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(program->Form1.findChild<QDialog*>("PrintProgress"), nullptr);
    // Both commands appended their source line.
    EXPECT_EQ(program->Form1.MemoText(), form_feeds + "\r\n" + kFooter + "\r\n\r\n" + kFooter + "\r\n");
}

} // namespace
} // namespace vantorel
