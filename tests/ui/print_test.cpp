// SPDX-License-Identifier: GPL-3.0-or-later
// PrintCheatText on printers set to PDF output, read back with poppler's tools. The same path
// through a real CUPS queue is in cups_print_test.cpp.
#include "application.h"
#include "cheat_printer.h"
#include "print_progress.h"
#include "print_test_support.h"
#include "ui_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace vantorel {
namespace {

using test_support::ExpectCheatPrinted;
using test_support::ExpectLinesInOrder;
using test_support::PdfPageCount;
using test_support::PdfPageTexts;
using test_support::WithoutSpaces;

// What a print reported, and a stop asked for once `stop_when` holds.
class RecordedProgress : public PrintProgress {
public:
    void Counted(int pages) override { counted.push_back(pages); }
    void Drawing(int page) override { last_page = page; }
    void Sending(qint64, qint64) override { ++sending; }
    bool Cancelled() override { return stop_when && stop_when(*this); }

    std::vector<int> counted;
    int last_page = 0;
    int sending = 0;
    std::function<bool(const RecordedProgress&)> stop_when;
};

class PrintTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    static std::unique_ptr<QPrinter> PdfPrinter(const QString& path,
                                                QPrinter::PrinterMode mode = QPrinter::ScreenResolution) {
        auto printer = std::make_unique<QPrinter>(mode);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }

    // Runs `during` from the event loop once the job lets events through.
    static void WhilePrinting(std::function<void()> during) { QTimer::singleShot(0, std::move(during)); }

    // The message of the failure `print` ends with; empty when it succeeds.
    static std::string FailureOf(const std::function<void()>& print) {
        try {
            print();
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return {};
    }

    QTemporaryDir folder;
    TextArea memo;
};

struct Layout {
    const char* name;
    QPrinter::PrinterMode mode;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;

    friend void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }
};

class PrintLayoutTest : public PrintTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(PrintLayoutTest, PrintsEveryLineInOrderOnThePagesItCounted) {
    test_support::ShowCheat(memo);
    const auto printer = PdfPrinter(Path("cheat.pdf"), GetParam().mode);
    printer->setPageSize(QPageSize(GetParam().size));
    printer->setPageOrientation(GetParam().orientation);

    RecordedProgress progress;

    const int pages = PrintCheatText(memo, WindowFont(), *printer, &progress).value();

    ExpectCheatPrinted(PdfPageTexts(Path("cheat.pdf")));
    EXPECT_GE(pages, 2);
    EXPECT_EQ(PdfPageCount(Path("cheat.pdf")), pages);
    EXPECT_EQ(progress.counted, std::vector<int>{pages});
    EXPECT_EQ(progress.last_page, pages);
    EXPECT_EQ(progress.sending, 0); // a PDF file is not sent anywhere
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintLayoutTest,
                         ::testing::Values(Layout{"screen_a4", QPrinter::ScreenResolution, QPageSize::A4,
                                                  QPageLayout::Portrait},
                                           Layout{"high_letter_landscape", QPrinter::HighResolution,
                                                  QPageSize::Letter, QPageLayout::Landscape}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Word {
    QString text;
    double x; // left edge, in points from the page's corner
    double y; // top edge (the font's ascent above the baseline)
};

std::vector<Word> FirstPageWords(const QString& pdf) {
    const QString html = test_support::Run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([-0-9.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<Word> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Where the real printer puts the lines, in its device pixels from the printable area's corner:
// text lines advance by the text's height plus 2, an empty one by the font's height (11 pixels
// for 8 points at 96 per inch), and a tab goes to the next multiple of 8 average widths.
TEST_F(PrintTest, PlacesLinesFromThePrintableCornerByTheirAdvances) {
    memo.SetBytes("First line\r\nab\tTabbed\r\n\r\nAfter empty");
    const auto printer = PdfPrinter(Path("placed.pdf"));
    ASSERT_EQ(printer->resolution(), 96);
    PrintCheatText(memo, WindowFont(), *printer);

    const QFontMetrics metrics(WindowFont(), printer.get());
    const QPointF corner = printer->pageLayout().paintRectPixels(96).topLeft();
    std::map<QString, QPointF> at; // each word's place in pixels from the corner
    for (const Word& word : FirstPageWords(Path("placed.pdf"))) {
        at[word.text] = QPointF(word.x, word.y) * (96.0 / 72.0) - corner;
    }
    ASSERT_EQ(at.size(), 6u);
    const double text_advance = metrics.height() + 2;
    EXPECT_NEAR(at["First"].x(), 0, 0.01);
    EXPECT_NEAR(at["First"].y(), 0, 1.5); // the PDF's ascent for the font differs a little
    EXPECT_NEAR(at["ab"].y() - at["First"].y(), text_advance, 0.01);
    EXPECT_NEAR(at["Tabbed"].x(), 8 * metrics.averageCharWidth(), 0.01);
    EXPECT_NEAR(at["After"].y() - at["ab"].y(), text_advance + 11, 0.01);
}

// The text prints in the window-text colour; a dark desktop theme's light one would leave the
// page blank, so that prints black.
TEST_F(PrintTest, TextPrintsInTheWindowTextColourOrBlackWhereThatIsLight) {
    const QPalette before = QGuiApplication::palette();
    const std::tuple<const char*, QColor, QColor> cases[] = {
        {"usual", Qt::black, Qt::black},
        {"dark blue", QColor(0x20, 0x20, 0x70), QColor(0x20, 0x20, 0x70)},
        {"dark theme", QColor(0xdf, 0xdf, 0xdf), Qt::black},
        {"white", Qt::white, Qt::black},
    };
    for (const auto& [theme, window_text, printed] : cases) {
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, window_text);
        QGuiApplication::setPalette(palette);
        memo.SetBytes("MMMM WWWW");
        const QString pdf = Path("colour.pdf");
        PrintCheatText(memo, WindowFont(), *PdfPrinter(pdf));
        QGuiApplication::setPalette(before);

        // Drawn without smoothing, every pixel of the text has the printed colour.
        test_support::Run(QStringLiteral("pdftoppm"),
                          {"-r", "150", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", "-f", "1",
                           "-l", "1", pdf, Path("colour")});
        const QImage page(Path("colour.png"));
        ASSERT_FALSE(page.isNull()) << theme;
        std::map<QRgb, int> inked;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (const QRgb pixel = page.pixel(x, y) & RGB_MASK; pixel != 0xffffff) {
                    ++inked[pixel];
                }
            }
        }
        ASSERT_EQ(inked.size(), 1u) << theme;
        EXPECT_EQ(QColor(inked.begin()->first), printed) << theme;
        EXPECT_GT(inked.begin()->second, 100) << theme;
    }
}

// The pages are counted ahead with widths of its own: on a page one printed line high, every
// line broken one character early or late would be a page more or less. At the resolution Print
// Cheat prints at.
TEST_F(PrintTest, CountsAheadThePagesOfLinesOfEveryCharacterAndWidth) {
    std::mt19937 random(5);
    std::string text;
    for (int line = 0; line < 600; ++line) {
        for (int n = std::uniform_int_distribution<int>(1, 160)(random); n > 0; --n) {
            char c = 0;
            do {
                c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
            } while (c == '\r' || c == '\n' || c == '\f');
            text += c;
        }
        text += "\r\n";
    }
    memo.SetBytes(text);
    const auto printer = PdfPrinter(Path("narrow.pdf"), QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QSizeF(180, 24), QPageSize::Point));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    RecordedProgress progress;

    const int pages = PrintCheatText(memo, WindowFont(), *printer, &progress).value();

    EXPECT_GT(pages, 1200); // most lines are broken
    EXPECT_EQ(progress.counted, std::vector<int>{pages});
}

TEST_F(PrintTest, ReadsEachLineJustBeforeItIsDrawn) {
    memo.SetBytes("L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5");
    // After the first line the text shrinks to three lines and changes: the rest print as
    // the memo then holds them, and the lines it no longer has print empty.
    WhilePrinting([this] { memo.SetBytes("X0\r\nX1\r\nX2"); });

    PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("edited.pdf")));

    const QStringList pages = PdfPageTexts(Path("edited.pdf"));
    ExpectLinesInOrder(pages, {"L0", "X1", "X2"});
}

// Each line is cut after it is encoded: 5000 characters of two UTF-8 bytes each print 4096.
TEST_F(PrintTest, CutsEachLineAt4096CharactersAndCountsLinesByTheText) {
    const std::string accents(5000, '\xE9');
    memo.SetBytes("\xE9t\xE9\r\n" + accents + "\r\nlast\r\n");

    PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("cut.pdf")));

    const QStringList pages = PdfPageTexts(Path("cut.pdf"));
    EXPECT_EQ(WithoutSpaces(pages.join(QString())).count(QChar(0xE9)), 4096 + 2);
    ExpectLinesInOrder(pages, {"\xE9t\xE9", std::string(4096, '\xE9'), "last"});
}

TEST_F(PrintTest, ASecondPrintWhileOneRunsFailsAndTheFirstCompletes) {
    test_support::ShowCheat(memo);
    std::string second;
    WhilePrinting([&] {
        second = FailureOf([&] { PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("second.pdf"))); });
    });

    const int pages = PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("first.pdf"))).value();

    EXPECT_EQ(second, "Printing in progress");
    EXPECT_FALSE(QFile::exists(Path("second.pdf")));
    ExpectCheatPrinted(PdfPageTexts(Path("first.pdf")));
    EXPECT_EQ(PdfPageCount(Path("first.pdf")), pages);

    PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("later.pdf")));
    ExpectCheatPrinted(PdfPageTexts(Path("later.pdf")));
}

TEST_F(PrintTest, APrinterWithoutADrawingSurfaceIsNotValid) {
    memo.SetBytes("line");
    for (const QString& target : {QString(), Path("no-such-folder/out.pdf")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(FailureOf([&] { PrintCheatText(memo, WindowFont(), *PdfPrinter(target)); }),
                  "Printer selected is not valid");
    }
    PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("after.pdf")));
    ExpectLinesInOrder(PdfPageTexts(Path("after.pdf")), {"line"});
}

TEST_F(PrintTest, ACharacterWindows1252CannotHoldCannotBePrinted) {
    for (const char* typed : {"\u03a9", "\U0001F600"}) {
        SCOPED_TRACE(typed);
        memo.SetBytes("line\r\n");
        memo.insertAt(QString::fromUtf8(typed), 0, 2);
        EXPECT_EQ(FailureOf([&] { PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("omega.pdf"))); }),
                  "Character \"" + std::string(typed) + "\" cannot be printed");
        EXPECT_FALSE(QFile::exists(Path("omega.pdf")));
    }
}

TEST_F(PrintTest, AStoppedJobLeavesNoFileAndTheNextPrints) {
    test_support::ShowCheat(memo);
    RecordedProgress progress;
    progress.stop_when = [](const RecordedProgress& so_far) { return so_far.last_page == 2; };

    EXPECT_EQ(PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("stopped.pdf")), &progress), std::nullopt);
    EXPECT_FALSE(QFile::exists(Path("stopped.pdf")));

    const int pages = PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("next.pdf"))).value();
    ExpectCheatPrinted(PdfPageTexts(Path("next.pdf")));
    EXPECT_EQ(PdfPageCount(Path("next.pdf")), pages);
}

TEST_F(PrintTest, AJobFailingMidwayLeavesNoFileAndTheNextPrints) {
    test_support::ShowCheat(memo);
    // A character the cheat text cannot hold is typed into a line still to be printed.
    WhilePrinting([this] { memo.insertAt(QStringLiteral("\u2192"), 20, 0); });

    EXPECT_EQ(FailureOf([&] { PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("failed.pdf"))); }),
              "Character \"\u2192\" cannot be printed"); // nothing is stored
    EXPECT_FALSE(QFile::exists(Path("failed.pdf")));

    test_support::ShowCheat(memo);
    const int pages = PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("next.pdf"))).value();
    ExpectCheatPrinted(PdfPageTexts(Path("next.pdf")));
    EXPECT_EQ(PdfPageCount(Path("next.pdf")), pages);
}

// The progress window of a print long in pages but cheap to draw (each page holds only a form
// feed): it comes up after a second, the other windows answer and paint while it is up, and its
// Cancel stops the print there, leaving nothing.
TEST_F(PrintTest, ALongPrintShowsItsProgressTheWindowsAnswerAndCancelStopsIt) {
    std::string form_feeds;
    for (int i = 0; i < 100'000; ++i) {
        form_feeds += "\f\r\n";
    }
    memo.SetBytes(form_feeds);
    QLineEdit other; // another window, which the user types in meanwhile
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int paints = 0;
    const test_support::EventCounter painted(&other, QEvent::Paint, paints);
    QElapsedTimer running; // started before the print's own clock
    running.start();
    PrintProgressWindow progress(nullptr);

    qint64 shown_after = -1;
    QString status;
    bool answered = false;
    bool cancelled = false;
    QTimer during; // runs only while the print lets events through
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!progress.isVisible() || cancelled) {
            return;
        }
        if (shown_after < 0) {
            shown_after = running.elapsed();
            status = progress.findChild<QLabel*>("Status")->text();
            paints = 0;
            QCoreApplication::postEvent(&other,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
            QCoreApplication::postEvent(&other,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
            return;
        }
        if (other.text() == "a" && paints > 0) {
            answered = true;
            QTest::mouseClick(progress.findChild<QPushButton*>("Cancel"), Qt::LeftButton);
            cancelled = true;
        }
    });
    during.start(10);

    const std::optional<int> pages =
        PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("long.pdf")), &progress);

    EXPECT_EQ(pages, std::nullopt);
    EXPECT_TRUE(answered);
    EXPECT_GE(shown_after, PrintProgressWindow::kShowAfter.count());
    const QString of_all = QStringLiteral(" of ") + QLocale().toString(100'001);
    EXPECT_TRUE(status.startsWith(QStringLiteral("Printing page ")) && status.endsWith(of_all))
        << status.toStdString();
    EXPECT_LT(progress.findChild<QProgressBar*>("Bar")->value(), 100'000);
    EXPECT_FALSE(QFile::exists(Path("long.pdf")));
    during.stop();

    memo.SetBytes("after");
    EXPECT_EQ(PrintCheatText(memo, WindowFont(), *PdfPrinter(Path("after.pdf"))), 1);
}

TEST_F(PrintTest, TheProgressWindowSaysHowFarAndShowsOnlyAfterASecond) {
    PrintProgressWindow progress(nullptr);
    const auto status = [&progress] { return progress.findChild<QLabel*>("Status")->text().toStdString(); };
    auto* bar = progress.findChild<QProgressBar*>("Bar");
    progress.Counted(3);
    progress.Drawing(1);
    EXPECT_EQ(status(), "Printing page 1 of 3");
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->maximum(), 3);
    progress.Drawing(5); // edits made the printout longer than counted
    EXPECT_EQ(status(), "Printing page 5 of 5");
    EXPECT_EQ(bar->value(), 4);
    progress.Sending(250, 1000);
    EXPECT_EQ(status(), "Sending the printout to the printer");
    EXPECT_EQ(bar->value() * 4, bar->maximum());
    EXPECT_FALSE(progress.isVisible()); // not a second yet

    // Escape asks to stop, as Cancel does; the window stays until the print has stopped.
    EXPECT_FALSE(progress.Cancelled());
    progress.show();
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.findChild<QPushButton*>("Cancel")->isEnabled());
}

} // namespace
} // namespace vantorel
