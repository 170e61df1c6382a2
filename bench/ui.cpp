// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on huge collections, each case beside the bare toolkit doing the same job:
//  (a) Form1 created and shown with a 100,000-entry PC list, beside a plain window with a
//      QListView on a QStringListModel filled from the same file and shown;
//  (b) switching between two 100,000-entry types, beside replacing that model's list;
//  (c) showing a 50 MB cheat, beside QPlainTextEdit::setPlainText of the decoded text.
// Runs on the offscreen platform; prints the median of each and the ratios at the end.
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sys/resource.h>

#include "logo.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGames = 100'000;
constexpr std::size_t kCheatBytes = 50'000'000;

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

std::string GameName(std::mt19937& random) {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ \xE9\xE8\xFC-:0123456789";
    std::uniform_int_distribution<int> length(5, 60);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : name) {
        c = letters[pick(random)];
    }
    name.front() = 'A' + static_cast<char>(random() % 26);
    return name;
}

void WriteList(const std::string& path, unsigned seed) {
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kGames; ++i) {
        out << GameName(random) << "\r\n";
    }
}

// A collection in a temporary folder, entered for the whole run.
struct Collection {
    Collection() {
        root = fs::temp_directory_path() / ("vantorel-ui-bench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
            fs::create_directories(root / "Cheats" / type);
        }
        WriteList((root / "pclist.txt").string(), 1);
        WriteList((root / "N64list.txt").string(), 2);
        for (const char* empty : {"psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"}) {
            std::ofstream(root / empty);
        }
        std::ofstream cheat(root / "Cheats" / "PC" / "Huge.vrl", std::ios::binary);
        std::mt19937 random(3);
        std::size_t written = 0;
        while (written < kCheatBytes) {
            const std::string line = "8" + std::to_string(random()) + " " + GameName(random) + "\r\n";
            cheat << line;
            written += line.size();
        }
        fs::current_path(root);
    }
    ~Collection() {
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root);
    }
    fs::path root;
};

QByteArray ReadAll(const char* path) {
    QFile file(QString::fromLatin1(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList SplitSorted(const QByteArray& bytes) {
    QStringList names = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    names.sort(Qt::CaseInsensitive);
    return names;
}

template <typename Body>
void Timed(benchmark::State& state, const std::string& name, Body body) {
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()[name].push_back(seconds);
    }
}

void ShowAndWait(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "window not exposed\n");
    }
    QCoreApplication::processEvents();
}

const QImage& Logo() {
    static const QImage logo = vantorel::DecodeLogo();
    return logo;
}

void BM_Form1CreatedAndShown(benchmark::State& state) {
    Timed(state, "a_form1", [] {
        vantorel::TForm1 form(Logo());
        ShowAndWait(form);
    });
}

void BM_FloorListWindowShown(benchmark::State& state) {
    Timed(state, "a_floor", [] {
        QWidget window;
        window.resize(725, 459);
        QStringListModel model;
        QListView view(&window);
        view.setUniformItemSizes(true);
        view.setGeometry(8, 32, 153, 369);
        view.setModel(&model);
        model.setStringList(SplitSorted(ReadAll("pclist.txt")));
        ShowAndWait(window);
    });
}

void BM_Form1SwitchesType(benchmark::State& state) {
    vantorel::TForm1 form(Logo());
    ShowAndWait(form);
    auto* pc = form.findChild<QRadioButton*>("RadioButton1");
    auto* n64 = form.findChild<QRadioButton*>("RadioButton2");
    bool to_n64 = true;
    Timed(state, "b_switch", [&] {
        (to_n64 ? n64 : pc)->setChecked(true);
        to_n64 = !to_n64;
        QCoreApplication::processEvents();
    });
}

void BM_FloorReplacesList(benchmark::State& state) {
    QWidget window;
    QStringListModel model;
    QListView view(&window);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    model.setStringList(SplitSorted(ReadAll("pclist.txt")));
    ShowAndWait(window);
    bool to_n64 = true;
    Timed(state, "b_floor", [&] {
        model.setStringList(SplitSorted(ReadAll(to_n64 ? "N64list.txt" : "pclist.txt")));
        to_n64 = !to_n64;
        QCoreApplication::processEvents();
    });
}

// Times only the switches onto the huge cheat: a small one in between resets the text area.
void BM_Form1LoadsHugeCheat(benchmark::State& state) {
    std::ofstream("pclist.txt", std::ios::binary) << "Huge\r\nSmall\r\n";
    std::ofstream("Cheats/PC/Small.vrl", std::ios::binary) << "small\r\n";
    vantorel::TForm1 form(Logo());
    ShowAndWait(form);
    auto* list = form.findChild<QListView*>("ListBox1");
    for (auto _ : state) {
        list->setCurrentIndex(list->model()->index(1, 0));
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        list->setCurrentIndex(list->model()->index(0, 0));
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()["c_cheat"].push_back(seconds);
    }
}

void BM_FloorSetPlainText(benchmark::State& state) {
    const QByteArray bytes = ReadAll("Cheats/PC/Huge.vrl");
    const QString text = QString::fromLatin1(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(545, 369);
    ShowAndWait(edit);
    for (auto _ : state) {
        edit.setPlainText(QStringLiteral("small"));
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        edit.setPlainText(text);
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()["c_floor"].push_back(seconds);
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

BENCHMARK(BM_Form1CreatedAndShown)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorListWindowShown)->UseManualTime()->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form1SwitchesType)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReplacesList)->UseManualTime()->Iterations(10)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form1LoadsHugeCheat)->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorSetPlainText)->UseManualTime()->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    Collection collection;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmedians (ms) and ratios to the bare-toolkit floor:\n");
    for (const auto& [ours, floor] : {std::pair{"a_form1", "a_floor"}, {"b_switch", "b_floor"}, {"c_cheat", "c_floor"}}) {
        const double a = Median(Samples()[ours]) * 1e3;
        const double b = Median(Samples()[floor]) * 1e3;
        std::printf("  %-8s %9.1f   %-8s %9.1f   ratio %.2f\n", ours, a, floor, b, b > 0 ? a / b : 0);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.0f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
