// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a 10,000-line cheat to a PDF file through PrintCheatText, beside QTextDocument::print
// of the same text on a printer of the same settings, with the same font; the longest the print
// keeps events waiting; and the time the pages take to count ahead, before the first is drawn.
// Runs on the offscreen platform; prints the medians and ratios at the end.
#include "application.h"
#include "bench_support.h"
#include "cheat_export.h"
#include "cheat_printer.h"
#include "program.h"
#include "text_area.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using vantorel::bench::Median;
using vantorel::bench::Samples;
using vantorel::bench::Timed;

constexpr int kLines = 10'000;

// Cheat lines as the collection holds them: names, codes, the odd empty line, with the source
// line at the end as "Print Cheat" leaves it.
std::string CheatText() {
    std::mt19937 random(7);
    static const char* const kWords[] = {"Infinite", "lives", "health", "Max",  "money",
                                         "Unlock",   "all",   "levels", "Have", "weapons",
                                         "Caf\xE9",  "\xA9",  "Boss",   "ammo"};
    std::string text;
    for (int i = 0; i < kLines - 2; ++i) {
        if (random() % 12 == 0) {
            text += "\r\n";
            continue;
        }
        std::string line;
        for (unsigned n = 2 + random() % 5; n > 0; --n) {
            line += std::string(kWords[random() % std::size(kWords)]) + " ";
        }
        char code[32];
        std::snprintf(code, sizeof code, "%08X %04X", static_cast<unsigned>(random()),
                      static_cast<unsigned>(random() % 0x10000));
        text += line + code + "\r\n";
    }
    return vantorel::AppendSourceFooter(text);
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

QString OutputPath(const char* name) {
    return QDir::temp().filePath(QString::fromLatin1(name));
}

// The longest time between two runs of a timer that fires whenever events run.
class EventGaps {
public:
    EventGaps() {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ms_ = std::max(longest_ms_, since_.restart()); });
    }
    void Start() {
        longest_ms_ = 0;
        since_.start();
        timer_.start(0);
    }
    qint64 Stop() {
        timer_.stop();
        return std::max(longest_ms_, since_.elapsed());
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ms_ = 0;
};

void BM_PrintCheatText(benchmark::State& state) {
    vantorel::TextArea memo;
    memo.SetBytes(CheatText());
    const QString path = OutputPath("vantorel-print-bench.pdf");
    int pages = 0;
    qint64 longest_gap_ms = 0;
    EventGaps gaps;
    Timed(state, "print_cheat_text", [&] {
        const auto printer = PdfPrinter(path);
        gaps.Start();
        pages = vantorel::PrintCheatText(memo, vantorel::WindowFont(), *printer).value();
        longest_gap_ms = std::max(longest_gap_ms, gaps.Stop());
    });
    state.counters["pages"] = pages;
    state.counters["longest_event_gap_ms"] = static_cast<double>(longest_gap_ms);
    QFile::remove(path);
}

// The text decoded for the floor apart from the program: Windows-1252 is Latin-1 but for
// 0x80-0x9F, and the cheat text uses none of those bytes.
QString PlainText(const std::string& cp1252) {
    if (std::any_of(cp1252.begin(), cp1252.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0;
        })) {
        std::fprintf(stderr, "print: the floor's text holds a byte it does not decode\n");
        std::exit(EXIT_FAILURE);
    }
    return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Times the print from its start until its pages are counted, then stops it.
class TimeTheCount : public vantorel::PrintProgress {
public:
    TimeTheCount() { running_.start(); }
    void Counted(int pages) override {
        counted = pages;
        seconds = static_cast<double>(running_.nsecsElapsed()) * 1e-9;
    }
    void Drawing(int) override {}
    void Sending(qint64, qint64) override {}
    bool Cancelled() override { return counted > 0; }

    int counted = 0;
    double seconds = 0;

private:
    QElapsedTimer running_;
};

// From the start of the print (the memo's text read, the printer's widths measured) until the
// first page may be drawn.
void BM_CountAhead(benchmark::State& state) {
    vantorel::TextArea memo;
    memo.SetBytes(CheatText());
    const QString path = OutputPath("vantorel-print-bench-count.pdf");
    int counted = 0;
    for (auto _ : state) {
        const auto printer = PdfPrinter(path);
        TimeTheCount progress;
        vantorel::PrintCheatText(memo, vantorel::WindowFont(), *printer, &progress);
        counted = progress.counted;
        state.SetIterationTime(progress.seconds);
        Samples()["count_ahead"].push_back(progress.seconds);
    }
    state.counters["pages_counted"] = counted;
}

void BM_QTextDocumentPrint(benchmark::State& state) {
    QTextDocument document;
    document.setDefaultFont(vantorel::WindowFont());
    document.setPlainText(PlainText(CheatText()));
    const QString path = OutputPath("vantorel-print-bench-floor.pdf");
    Timed(state, "qtextdocument_print", [&] {
        const auto printer = PdfPrinter(path);
        document.print(printer.get());
    });
    QFile::remove(path);
}

} // namespace

BENCHMARK(BM_PrintCheatText)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextDocumentPrint)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountAhead)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double ours = Median(Samples()["print_cheat_text"]) * 1e3;
    const double floor = Median(Samples()["qtextdocument_print"]) * 1e3;
    const double count = Median(Samples()["count_ahead"]) * 1e3;
    std::printf(
        "\nmedians (ms): PrintCheatText %.1f   QTextDocument::print %.1f   ratio %.2f (goal <= 1.5)\n", ours,
        floor, floor > 0 ? ours / floor : 0);
    std::printf("counting the pages ahead: %.2f ms, %.3f of the print (goal <= 0.02)\n", count,
                ours > 0 ? count / ours : 0);
    return 0;
}
