// SPDX-License-Identifier: GPL-3.0-or-later
// PrintCheatText through a real CUPS queue: QPrinter, the private PDF, libcups, cups-pdf, read
// back with poppler's tools. cups_print_test.sh runs these against a scheduler of their own;
// without it they skip rather than reach the machine's printers.
#include "application.h"
#include "cheat_printer.h"
#include "print_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cups/cups.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace vantorel {
namespace {

using test_support::CupsJobIds;
using test_support::ExpectCheatPrinted;
using test_support::PdfInfo;
using test_support::PdfPageCount;
using test_support::PdfPageTexts;

QStringList PrintFiles() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vantorel-print-*")}, QDir::Files | QDir::Hidden);
}

void Lpadmin(const std::string& arguments) {
    ASSERT_EQ(std::system(("lpadmin " + arguments + " 2>/dev/null").c_str()), 0) << arguments;
}

class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VANTOREL_PRIVATE_CUPS")) {
            GTEST_SKIP() << "needs the private scheduler of cups_print_test.sh";
        }
        ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("PDF")); // the script's queue
        ASSERT_TRUE(AnyPrinterInstalled());
        test_support::ShowCheat(memo);
    }
    // cups-pdf's files go, even when a check stopped the test early.
    void TearDown() override {
        std::system("cupsaccept PDF");
        for (const QString& pdf : outputs) {
            QFile::remove(pdf);
        }
    }

    // The job PrintCheatText added to the queue: exactly one, or 0.
    static int NewJob(const std::set<int>& before) {
        std::set<int> added;
        for (int id : CupsJobIds(CUPS_WHICHJOBS_ALL)) {
            if (before.count(id) == 0) {
                added.insert(id);
            }
        }
        EXPECT_EQ(added.size(), 1u);
        return added.size() == 1 ? *added.begin() : 0;
    }

    // Waits (bounded) for cups-pdf's file of job `id`. Once the job is completed the file is
    // whole, and a stale file of the same name has been written over.
    QString WaitForOutput(int id) {
        const QDir out(qEnvironmentVariable("VANTOREL_CUPS_PDF_DIR"));
        const QStringList pattern{QStringLiteral("*-job_%1.pdf").arg(id)};
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30'000) {
            if (CupsJobIds(CUPS_WHICHJOBS_COMPLETED).count(id) == 1) {
                const QStringList found = out.entryList(pattern, QDir::Files);
                if (found.size() == 1) {
                    outputs << out.filePath(found.front());
                    return outputs.back();
                }
            }
            QTest::qWait(50);
        }
        ADD_FAILURE() << "job " << id << " gave no PDF in " << out.path().toStdString();
        return {};
    }

    TextArea memo;
    QStringList outputs;
};

TEST_F(CupsPrintTest, PrintsThroughTheQueueEveryLineOnThePagesItCounted) {
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // While the job runs, its PDF exists and only its owner may read it.
    QStringList during;
    std::filesystem::perms permissions = std::filesystem::perms::unknown;
    QTimer::singleShot(0, [&] {
        during = PrintFiles();
        if (during.size() == 1) {
            permissions =
                std::filesystem::status(QDir(QDir::tempPath()).filePath(during.front()).toStdString())
                    .permissions();
        }
    });
    const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);

    const int pages = PrintCheatText(memo, WindowFont(), printer).value();

    EXPECT_EQ(during.size(), 1);
    EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(PrintFiles().isEmpty()) << "left behind: " << PrintFiles().join(u' ').toStdString();
    const int job = NewJob(before);
    ASSERT_NE(job, 0);
    const QString pdf = WaitForOutput(job);
    ASSERT_FALSE(pdf.isEmpty());
    ExpectCheatPrinted(PdfPageTexts(pdf));
    EXPECT_GE(pages, 2);
    EXPECT_EQ(PdfPageCount(pdf), pages);
    EXPECT_TRUE(PdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842")));
}

// cups-pdf makes collated copies itself, so the copies reach the paper; the page size too. It
// turns landscape pages onto the upright sheet whatever orientation the job asks for, so that
// part is seen only as whole landscape pages coming out.
TEST_F(CupsPrintTest, TheDialogsCopiesAndPageSizeReachTheQueue) {
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setCopyCount(2);
    printer.setCollateCopies(true);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
    const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);

    const int pages = PrintCheatText(memo, WindowFont(), printer).value();

    const int job = NewJob(before);
    ASSERT_NE(job, 0);
    const QString pdf = WaitForOutput(job);
    ASSERT_FALSE(pdf.isEmpty());
    const QStringList printed = PdfPageTexts(pdf);
    ASSERT_EQ(printed.size(), 2 * pages);
    ExpectCheatPrinted(printed.mid(0, pages));
    EXPECT_EQ(printed.mid(pages), printed.mid(0, pages));
    EXPECT_TRUE(PdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("612 x 792")));
}

TEST_F(CupsPrintTest, AQueueRefusingJobsFailsWithTheSchedulersReason) {
    ASSERT_EQ(std::system("cupsreject PDF"), 0);
    QPrinter printer(QPrinterInfo::defaultPrinter());
    const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);

    try {
        PrintCheatText(memo, WindowFont(), printer);
        ADD_FAILURE() << "a refused job looked printed";
    } catch (const PrinterServiceError& failure) {
        EXPECT_STREQ(failure.what(), "Destination \"PDF\" is not accepting jobs.");
    }
    EXPECT_EQ(CupsJobIds(CUPS_WHICHJOBS_ALL), before);
    EXPECT_TRUE(PrintFiles().isEmpty());

    // Once the queue takes jobs again, the next print goes through.
    ASSERT_EQ(std::system("cupsaccept PDF"), 0);
    PrintCheatText(memo, WindowFont(), printer);
    const int job = NewJob(before);
    ASSERT_NE(job, 0);
    EXPECT_FALSE(WaitForOutput(job).isEmpty());
}

// Stopped once the job is in the queue, before any of its document or half way through it, the
// job is cancelled there and nothing of it prints.
TEST_F(CupsPrintTest, AJobStoppedWhileBeingSentIsCancelledInItsQueue) {
    std::string pages; // a PDF of several pieces
    for (int i = 0; i < 2000; ++i) {
        pages += "Page " + std::to_string(i) + "\f\r\n";
    }
    memo.SetBytes(pages);
    struct StopWhileSending : PrintProgress {
        void Counted(int) override {}
        void Drawing(int) override {}
        void Sending(qint64 sent, qint64 size) override {
            last = sent;
            whole = size;
        }
        bool Cancelled() override { return last >= 0 && stop(last, whole); }
        std::function<bool(qint64, qint64)> stop;
        qint64 last = -1;
        qint64 whole = 0;
    };
    const std::pair<const char*, std::function<bool(qint64, qint64)>> rows[] = {
        {"before any byte", [](qint64 sent, qint64) { return sent == 0; }},
        {"part sent", [](qint64 sent, qint64 size) { return sent > 0 && sent < size; }},
    };
    for (const auto& [name, stop] : rows) {
        SCOPED_TRACE(name);
        QPrinter printer(QPrinterInfo::defaultPrinter());
        StopWhileSending progress;
        progress.stop = stop;
        const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);

        EXPECT_EQ(PrintCheatText(memo, WindowFont(), printer, &progress), std::nullopt);

        EXPECT_GT(progress.whole, 512 * 1024);
        EXPECT_TRUE(progress.last == 0 || progress.last < progress.whole) << progress.last;
        const int job = NewJob(before);
        ASSERT_NE(job, 0);
        EXPECT_EQ(test_support::CupsJobState(job), IPP_JSTATE_CANCELED);
        EXPECT_TRUE(PrintFiles().isEmpty());
    }

    // The queue takes the next job whole.
    test_support::ShowCheat(memo);
    QPrinter printer(QPrinterInfo::defaultPrinter());
    const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);
    const int pages_printed = PrintCheatText(memo, WindowFont(), printer).value();
    const int job = NewJob(before);
    ASSERT_NE(job, 0);
    const QString pdf = WaitForOutput(job);
    ASSERT_FALSE(pdf.isEmpty());
    ExpectCheatPrinted(PdfPageTexts(pdf));
    EXPECT_EQ(PdfPageCount(pdf), pages_printed);
}

TEST_F(CupsPrintTest, AQueueRemovedAfterItWasChosenIsNotValid) {
    Lpadmin("-p Gone -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");
    QPrinter printer(QPrinterInfo::printerInfo(QStringLiteral("Gone")));
    ASSERT_TRUE(printer.isValid());
    Lpadmin("-x Gone");

    const std::set<int> before = CupsJobIds(CUPS_WHICHJOBS_ALL);

    EXPECT_THROW(PrintCheatText(memo, WindowFont(), printer), PrinterNotValid);
    EXPECT_EQ(CupsJobIds(CUPS_WHICHJOBS_ALL), before);
    EXPECT_TRUE(PrintFiles().isEmpty());
}

} // namespace
} // namespace vantorel
