// SPDX-License-Identifier: GPL-3.0-or-later
#include "cheat_printer.h"

#include "display_text.h"
#include "line_text.h"
#include "print_layout.h"
#include "text_area.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cups/cups.h>
#include <vector>

namespace vantorel {

namespace {

// Qt's engine key for the CUPS options its print dialog collects (banner pages, pages per sheet,
// reverse order, the printer's own options): name and value pairs.
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Characters print one by one, as the text area shows them: no ligatures and no kerning, so a
// run is as wide as its characters together and a prefix never wider than the whole.
QFont Unshaped(const QFont& font) {
    QFont unshaped(font);
    unshaped.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return unshaped;
}

// Thrown where the print lets events run once the user has asked it to stop; PrintCheatText
// ends the job as a failed one and returns.
struct StoppedByUser {};

// Stands in for a progress nobody follows.
class Unwatched final : public PrintProgress {
public:
    void Counted(int) override {}
    void Drawing(int) override {}
    void Sending(qint64, qint64) override {}
    bool Cancelled() override { return false; }
};

// Stands in for the printer service's callbacks: the user's events run in the middle of the job,
// which stops there once the user has asked it to.
void LetEventsRun(PrintProgress& progress) {
    QCoreApplication::processEvents();
    if (progress.Cancelled()) {
        throw StoppedByUser();
    }
}

// The page of a QPainter on a QPrinter. Sizes are the printer's device pixels. Events run after
// each page, so a line of many form feeds does not hold them up.
class PainterSurface final : public PrintSurface {
public:
    PainterSurface(QPainter& painter, QPrinter& printer, const QFont& font, PrintProgress& progress)
        : painter_(painter), printer_(printer), progress_(progress), metrics_(Unshaped(font), &printer),
          // The font's size in pixels at the printer's resolution, as a point size converts.
          font_height_(font.pixelSize() > 0 ? font.pixelSize()
                                            : qRound(font.pointSizeF() * printer.logicalDpiY() / 72.0)) {
        painter_.setFont(Unshaped(font));
        painter_.setPen(PrintedTextColour(QGuiApplication::palette().color(QPalette::WindowText)));
    }

    int TextWidth(std::string_view text) override {
        return metrics_.horizontalAdvance(FromCp1252Bytes(text));
    }
    // Every line of one font stands on the same height: ascent plus descent.
    int TextHeight(std::string_view) override { return metrics_.height(); }
    int FontHeight() override { return font_height_; }
    int AverageCharWidth() override { return metrics_.averageCharWidth(); }
    int PageWidth() override { return printer_.width(); }
    int PageHeight() override { return printer_.height(); }
    void DrawText(int x, int y, std::string_view text) override {
        painter_.drawText(QPoint(x, y + metrics_.ascent()), FromCp1252Bytes(text));
    }
    void NewPage() override {
        printer_.newPage();
        progress_.Drawing(++page_);
        LetEventsRun(progress_);
    }

private:
    QPainter& painter_;
    QPrinter& printer_;
    PrintProgress& progress_;
    const QFontMetrics metrics_;
    const int font_height_;
    int page_ = 1;
};

// The page as the page count measures it: the printer page's metrics, but a run's width summed
// from its characters' advances in 1/64 pixels and rounded as Qt rounds a run's. With shaping
// off (no ligatures, no kerning) that is the width Qt measures, at a hundredth of the cost.
class CountingSurface final : public PrintSurface {
public:
    CountingSurface(PainterSurface& page, const QFont& font, QPrinter& printer) : page_(page) {
        const QFontMetricsF metrics(Unshaped(font), &printer);
        for (std::size_t byte = 0; byte < advances_.size(); ++byte) {
            const char c = static_cast<char>(byte);
            advances_[byte] =
                qRound64(metrics.horizontalAdvance(FromCp1252Bytes(std::string_view(&c, 1))) * 64);
        }
    }

    int TextWidth(std::string_view text) override {
        std::int64_t sum = 0;
        for (const char c : text) {
            sum += advances_[static_cast<unsigned char>(c)];
        }
        return static_cast<int>((sum + 32) >> 6);
    }
    int TextHeight(std::string_view text) override { return page_.TextHeight(text); }
    int FontHeight() override { return page_.FontHeight(); }
    int AverageCharWidth() override { return page_.AverageCharWidth(); }
    int PageWidth() override { return page_.PageWidth(); }
    int PageHeight() override { return page_.PageHeight(); }
    void DrawText(int, int, std::string_view) override {}
    void NewPage() override {}

private:
    PainterSurface& page_;
    std::array<std::int64_t, 256> advances_{};
};

// The memo's text as Windows-1252 for the printout: a character it cannot hold is one that
// cannot be printed (nothing is stored).
template <typename Read> auto Printable(Read read) {
    try {
        return read();
    } catch (const UnencodableCharacter& unencodable) {
        const char32_t code_point = unencodable.code_point();
        throw UnprintableCharacter(QString::fromUcs4(&code_point, 1).toStdString());
    }
}

// The memo's lines, `count` of them as counted when the job started, each read when it is asked
// for; the user's events run between two lines.
class MemoLines final : public PrintLineSource {
public:
    MemoLines(TextArea& memo, std::size_t count, PrintProgress& progress)
        : memo_(memo), count_(count), progress_(progress) {}

    std::size_t LineCount() override { return count_; }
    std::optional<std::string> Line(std::size_t index) override {
        return Printable([this, index] { return memo_.LineBytes(index); });
    }
    void BetweenLines() override { LetEventsRun(progress_); }

private:
    TextArea& memo_;
    const std::size_t count_;
    PrintProgress& progress_;
};

bool printing = false;

// One job at a time; the flag drops however the job ends.
class Job {
public:
    Job() {
        if (printing) {
            throw PrintingInProgress();
        }
        printing = true;
    }
    ~Job() { printing = false; }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
};

// Draws the job on `printer`, which must give a drawing surface. On a failure the pages drawn so
// far are closed off and the failure goes on; the caller discards the output.
int Draw(TextArea& memo, const QFont& font, QPrinter& printer, PrintProgress& progress) {
    printer.setDocName(QString());
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw PrinterNotValid();
    }
    try {
        PainterSurface surface(painter, printer, font, progress);
        // The lines and the pages are counted once, from the memo's text as it is now (a final
        // empty piece after the last break is no line); the text is not kept.
        std::size_t count = 0;
        {
            const std::string text = Printable([&memo] { return memo.Bytes(); });
            count = LineCount(text);
            CountingSurface counting(surface, font, printer);
            // A line costs a tenth of a microsecond to count: events run every so many.
            std::size_t counted = 0;
            progress.Counted(CountPages(text, counting, [&progress, &counted] {
                if (++counted % 1024 == 0) {
                    LetEventsRun(progress);
                }
            }));
        }
        progress.Drawing(1);
        MemoLines lines(memo, count, progress);
        const int pages = PrintLines(lines, surface);
        painter.end();
        return pages;
    } catch (...) {
        painter.end();
        throw;
    }
}

// The settings the dialog chose, as CUPS job options. The rendered PDF already has the page
// size and orientation; they are passed as well so the printer feeds and turns the paper to match.
int CupsOptions(QPrinter& printer, cups_option_t** options) {
    int count = 0;
    const auto add = [&](const QByteArray& name, const QByteArray& value) {
        count = cupsAddOption(name.constData(), value.constData(), count, options);
    };
    const int copies = printer.copyCount();
    add("copies", QByteArray::number(copies));
    if (copies > 1) {
        add("Collate", printer.collateCopies() ? "True" : "False");
    }
    const QPageLayout layout = printer.pageLayout();
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto: // binding on the long side of the page as it is read
        add("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    add("orientation-requested", landscape ? "4" : "3");
    add("media", layout.pageSize().key().toUtf8());
    // What the dialog's own CUPS pages chose comes last and wins.
    const QStringList chosen = printer.printEngine()->property(kCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) {
        if (chosen[i] != QLatin1String("page-set")) { // the dialog offers no choice of pages
            add(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
        }
    }
    return count;
}

// The CUPS queue of a printer: "printer/instance" names a set of saved options of "printer".
// A queue removed since the dialog chose it is no valid printer (CUPS itself would only say
// "No such file or directory").
QByteArray Destination(const QPrinter& printer) {
    const QByteArray name = printer.printerName().section(QLatin1Char('/'), 0, 0).toUtf8();
    cups_dest_t* destination = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (destination == nullptr) {
        throw PrinterNotValid();
    }
    cupsFreeDests(1, destination);
    return name;
}

// The job's CUPS options, owned until the job is handed over.
struct JobOptions {
    explicit JobOptions(QPrinter& printer) : count(CupsOptions(printer, &options)) {}
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions() { cupsFreeOptions(count, options); }

    cups_option_t* options = nullptr;
    int count;
};

[[noreturn]] void FailWithCupsReason() {
    const char* reason = cupsLastErrorString();
    throw PrinterServiceError(reason != nullptr && *reason != '\0' ? reason
                                                                   : ippErrorString(cupsLastError()));
}

// A connection to the scheduler of the job's own: the job can then be cancelled over the default
// one while its document is half sent on this one.
class JobConnection {
public:
    JobConnection()
        : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30'000,
                             nullptr)) {
        if (http_ == nullptr) {
            throw PrinterServiceError(std::strerror(errno));
        }
    }
    JobConnection(const JobConnection&) = delete;
    JobConnection& operator=(const JobConnection&) = delete;
    ~JobConnection() { Close(); }

    http_t* get() const { return http_; }
    // Drops the connection, and with it a request still being sent.
    void Close() {
        if (http_ != nullptr) {
            httpClose(http_);
            http_ = nullptr;
        }
    }

private:
    http_t* http_;
};

// Sends the PDF to the queue as one job, a piece at a time with events running in between; a job
// CUPS does not take fails with its reason. A job that is stopped or fails once it exists is
// cancelled in its queue, so no part of it prints.
void Submit(const QByteArray& destination, QFile& pdf, const JobOptions& job_options,
            PrintProgress& progress) {
    constexpr qint64 kPiece = 256 * 1024;
    JobConnection connection;
    const int job =
        cupsCreateJob(connection.get(), destination.constData(), "", job_options.count, job_options.options);
    if (job == 0) {
        FailWithCupsReason();
    }
    try {
        const qint64 size = pdf.size();
        progress.Sending(0, size);
        LetEventsRun(progress);
        if (cupsStartDocument(connection.get(), destination.constData(), job, "", CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE) {
            FailWithCupsReason();
        }
        std::vector<char> piece(kPiece);
        if (!pdf.seek(0)) {
            throw PrinterServiceError(pdf.errorString().toStdString());
        }
        for (qint64 sent = 0; sent < size;) {
            const qint64 read = pdf.read(piece.data(), std::min(kPiece, size - sent));
            if (read <= 0) {
                throw PrinterServiceError(pdf.errorString().toStdString());
            }
            if (cupsWriteRequestData(connection.get(), piece.data(), static_cast<std::size_t>(read)) !=
                HTTP_STATUS_CONTINUE) {
                FailWithCupsReason();
            }
            sent += read;
            progress.Sending(sent, size);
            LetEventsRun(progress);
        }
        if (cupsFinishDocument(connection.get(), destination.constData()) != IPP_STATUS_OK) {
            FailWithCupsReason();
        }
    } catch (...) {
        connection.Close();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.constData(), job, 0);
        throw;
    }
}

} // namespace

QColor PrintedTextColour(const QColor& window_text) {
    const double luminance =
        0.299 * window_text.redF() + 0.587 * window_text.greenF() + 0.114 * window_text.blueF();
    return luminance > 0.5 ? QColor(Qt::black) : window_text;
}

namespace {

int Print(TextArea& memo, const QFont& font, QPrinter& printer, PrintProgress& progress) {
    if (!printer.isValid()) {
        throw PrinterNotValid();
    }
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        try {
            return Draw(memo, font, printer, progress);
        } catch (const PrinterNotValid&) {
            throw; // nothing was written
        } catch (...) {
            QFile::remove(printer.outputFileName());
            throw;
        }
    }

    // Qt's own CUPS printing reports success for a job CUPS refuses, so the job goes through a
    // PDF of its own, laid out exactly as that printer would have drawn it. Everything is taken
    // from the printer before drawing: a print dialog shown meanwhile may change its settings.
    const QByteArray destination = Destination(printer);
    const JobOptions options(printer);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vantorel-print-XXXXXX.pdf"));
    if (!file.open() || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw PrinterNotValid();
    }
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file.fileName());
    pdf.setResolution(printer.resolution());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setFullPage(printer.fullPage());
    pdf.setColorMode(printer.colorMode());
    const int pages = Draw(memo, font, pdf, progress);
    Submit(destination, file, options, progress);
    return pages;
}

} // namespace

std::optional<int> PrintCheatText(TextArea& memo, const QFont& font, QPrinter& printer,
                                  PrintProgress* progress) {
    const Job job;
    Unwatched unwatched;
    try {
        return Print(memo, font, printer, progress != nullptr ? *progress : unwatched);
    } catch (const StoppedByUser&) {
        return std::nullopt;
    }
}

bool AnyPrinterInstalled() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

} // namespace vantorel
