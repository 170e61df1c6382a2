// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a cheat in Memo1, beside the floor of any text area in the same run (show_floor.h:
// the file read, decoded to UTF-8 through a table and its line starts found with memchr, in
// plain code of its own). Cheats of 50 MB, 10 MB, 100 KB and 1 KB, in a collection of their own:
// no list case's files change. Prints each median, its ratio to the floor and the peak memory
// growth of each case, in bytes for each byte of the cheat.
#include "ui_text_area.h"

#include "bench_support.h"
#include "logo.h"
#include "program.h"
#include "show_floor.h"
#include "text_area.h"

#include <QApplication>
#include <QListView>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>

namespace {

using vantorel::bench::Median;

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

struct Case {
    const char* game;
    std::size_t bytes;
};
// The 1 KB cheat has no goal: it shows what any show costs this window, whatever the text.
constexpr Case kCases[] = {{"Cheat 50 MB", 50'000'000},
                           {"Cheat 10 MB", 10'000'000},
                           {"Cheat 100 KB", 100'000},
                           {"Cheat 1 KB", 1'000}};
constexpr const char* kSmall = "Small";

struct Figures {
    std::vector<double> seconds;
    std::vector<double> peak_growth_mib; // peak resident memory during the case, over the memory before it
};
std::map<std::string, Figures>& Results() {
    static std::map<std::string, Figures> results;
    return results;
}

// Cheat-like lines of 20 to 80 characters with a few accented letters, CR LF breaks.
void WriteCheat(const fs::path& path, std::size_t bytes, unsigned seed) {
    static const std::string letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ \xE9\xE8\xFC-:0123456789";
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(10, 70);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string text;
    text.reserve(bytes + 100);
    while (text.size() < bytes) {
        text += "8" + std::to_string(random() % 100'000'000) + " ";
        for (int n = length(random); n > 0; --n) {
            text += letters[pick(random)];
        }
        text += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

// A collection of its own for these cases, entered while one runs.
class CheatCollection {
public:
    CheatCollection()
        : root_(fs::temp_directory_path() / ("vantorel-text-bench-" + std::to_string(::getpid()))) {
        for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
            fs::create_directories(root_ / "Cheats" / type);
        }
        std::ofstream list(root_ / "pclist.txt", std::ios::binary);
        unsigned seed = 1;
        for (const Case& c : kCases) {
            list << c.game << "\r\n";
            WriteCheat(root_ / "Cheats" / "PC" / (std::string(c.game) + ".vrl"), c.bytes, seed++);
        }
        list << kSmall << "\r\n";
        std::ofstream(root_ / "Cheats" / "PC" / (std::string(kSmall) + ".vrl"), std::ios::binary)
            << "small\r\n";
        for (const char* empty : {"N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"}) {
            std::ofstream(root_ / empty);
        }
    }
    ~CheatCollection() { fs::remove_all(root_); }

    // The working folder is this collection until the returned guard goes.
    struct Entered {
        explicit Entered(const fs::path& root) : before(fs::current_path()) { fs::current_path(root); }
        ~Entered() { fs::current_path(before); }
        fs::path before;
    };
    Entered Enter() const { return Entered(root_); }

private:
    fs::path root_;
};

const CheatCollection& Collection() {
    static const CheatCollection collection;
    return collection;
}

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::stol(line.substr(length + 1));
        }
    }
    return -1;
}

// Measures one run of `body`: its time, and how far the resident memory rose above what it was
// before (freed memory handed back first, the peak reset).
template <typename Body> void Measure(const std::string& name, benchmark::State& state, Body body) {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM starts again from VmRSS
    const long before = StatusKiB("VmRSS:");
    const auto start = Clock::now();
    body();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double growth = (StatusKiB("VmHWM:") - before) / 1024.0;
    state.SetIterationTime(seconds);
    state.counters["peak_growth_MiB"] = growth;
    Results()[name].seconds.push_back(seconds);
    Results()[name].peak_growth_mib.push_back(growth);
}

// Counts the text area's paints, to make sure each timed show ends painted.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

void BM_Form1ShowsCheat(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const auto entered = Collection().Enter();
    vantorel::TForm1 form(vantorel::DecodeLogo());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
        return;
    }
    auto* list = form.findChild<QListView*>("ListBox1");
    auto* memo = form.findChild<vantorel::TextArea*>("Memo1");
    const auto row = [list](const char* name) {
        return list->model()
            ->match(list->model()->index(0, 0), Qt::DisplayRole, QString::fromLatin1(name), 1,
                    Qt::MatchExactly)
            .front();
    };
    PaintCounter paints;
    memo->viewport()->installEventFilter(&paints);
    for (auto _ : state) {
        list->setCurrentIndex(row(kSmall)); // the text area holds a small text before each show
        QCoreApplication::processEvents();
        paints.paints = 0;
        Measure(c.game, state, [&] {
            list->setCurrentIndex(row(c.game));
            QCoreApplication::processEvents();
        });
        if (paints.paints == 0 || memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) < long(c.bytes)) {
            state.SkipWithError("the cheat was not shown and painted");
            break;
        }
    }
}

// What no text area can beat: the file read, decoded and its lines indexed, by show_floor.h.
void BM_ShowFloor(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const auto entered = Collection().Enter();
    const std::string path = "Cheats/PC/" + std::string(c.game) + ".vrl";
    std::size_t lines = 0;
    for (auto _ : state) {
        show_floor::Shown shown; // freed after the timing, as a text area keeps its text
        Measure(std::string("floor ") + c.game, state, [&] {
            shown = show_floor::ReadDecodeIndex(path.c_str());
            benchmark::DoNotOptimize(shown.utf8.data.get());
            benchmark::DoNotOptimize(shown.line_starts.data());
        });
        lines = shown.line_starts.size();
    }
    state.counters["lines"] = double(lines);
}

} // namespace

// The huge cases run few times each; the small one often enough for a steady median.
BENCHMARK(BM_Form1ShowsCheat)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form1ShowsCheat)
    ->DenseRange(2, 3)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFloor)->DenseRange(0, 1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowFloor)->DenseRange(2, 3)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void PrintTextAreaSummary() {
    if (Results().empty()) {
        return;
    }
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf(
        "\nshowing a cheat in Memo1, medians beside the floor (read + table decode + memchr line index);\n"
        "peak memory growth in bytes for each byte of the cheat:\n");
    for (const Case& c : kCases) {
        const Figures& ours = Results()[c.game];
        const Figures& floor = Results()[std::string("floor ") + c.game];
        if (ours.seconds.empty() || floor.seconds.empty()) {
            continue;
        }
        const double t = Median(ours.seconds) * 1e3;
        const double f = Median(floor.seconds) * 1e3;
        const double per_byte = Median(ours.peak_growth_mib) * 1024 * 1024 / double(c.bytes);
        const double floor_per_byte = Median(floor.peak_growth_mib) * 1024 * 1024 / double(c.bytes);
        char goal[64] = "(reference)";
        if (c.bytes == 100'000) {
            std::snprintf(goal, sizeof goal, "[<= 2 ms] %s", verdict(t <= 2));
        } else if (c.bytes == kCases[0].bytes) {
            std::snprintf(goal, sizeof goal, "[<= 2x] %s", verdict(t <= 2 * f));
        } else if (c.bytes >= 1'000'000) {
            std::snprintf(goal, sizeof goal, "[<= 4x] %s", verdict(t <= 4 * f));
        }
        std::printf(
            "  %-13s %9.2f ms   floor %8.2f ms   ratio %5.2f %-14s   memory %5.2f B/B   floor %5.2f B/B",
            c.game, t, f, t / f, goal, per_byte, floor_per_byte);
        if (c.bytes == kCases[0].bytes) {
            std::printf(" [<= 3] %s", verdict(per_byte <= 3));
        }
        std::printf("\n");
    }
}
