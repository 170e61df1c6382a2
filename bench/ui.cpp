// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on huge collections:
//  - the game list at 100,000 and 1,000,000 entries: the program's start-up as a whole process
//    (time and peak memory) and switching between two types of that size, each beside the bound
//    of list_bound.h measured in the same run (the bound's start-up is a process of its own),
//    and Form1 created and shown and the switch beside a QListView on a QStringListModel;
//  - showing cheats in Memo1: ui_text_area.cpp, in a collection of its own.
// Runs on the offscreen platform; prints the median of each and the ratios at the end, e.g.
//   build/bench/ui --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true --benchmark_filter=List
#include "bench_support.h"
#include "list_bound.h"
#include "logo.h"
#include "program.h"
#include "ui_text_area.h"

#include <QApplication>
#include <QListView>
#include <QRadioButton>
#include <QStringListModel>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using vantorel::bench::Median;
using vantorel::bench::Samples;
using vantorel::bench::Timed;

namespace fs = std::filesystem;

constexpr int kGames = 100'000;

std::string GameName(std::mt19937& random) {
    static const std::string letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ \xE9\xE8\xFC-:0123456789";
    std::uniform_int_distribution<int> length(5, 60);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    std::string name(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : name) {
        c = letters[pick(random)];
    }
    name.front() = 'A' + static_cast<char>(random() % 26);
    return name;
}

void WriteList(const std::string& path, unsigned seed, int entries = kGames) {
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < entries; ++i) {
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

// ---- The game list ---------------------------------------------------------------------
// Each list size has a collection of its own (PC and N64 lists of that many entries), which
// every list case enters when it starts, so that no other case's files change what it reads.

class ListCollections {
public:
    ListCollections()
        : root_(fs::temp_directory_path() / ("vantorel-ui-lists-" + std::to_string(::getpid()))) {}
    ListCollections(const ListCollections&) = delete;
    ListCollections& operator=(const ListCollections&) = delete;
    ~ListCollections() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Enters the collection whose two lists hold `entries` entries each, made on first use.
    // Returns the folder to go back to.
    fs::path Enter(int entries) {
        fs::path previous = fs::current_path();
        const fs::path folder = root_ / std::to_string(entries);
        if (!fs::exists(folder)) {
            for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
                fs::create_directories(folder / "Cheats" / type);
            }
            WriteList((folder / "pclist.txt").string(), 1, entries);
            WriteList((folder / "N64list.txt").string(), 2, entries);
            for (const char* empty : {"psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"}) {
                std::ofstream(folder / empty);
            }
        }
        fs::current_path(folder);
        return previous;
    }

private:
    fs::path root_;
};

ListCollections* g_lists = nullptr;

// Inside the list collection of the case's size for as long as it lives.
class InListCollection {
public:
    explicit InListCollection(const benchmark::State& state)
        : previous_(g_lists->Enter(static_cast<int>(state.range(0)))) {}
    InListCollection(const InListCollection&) = delete;
    InListCollection& operator=(const InListCollection&) = delete;
    ~InListCollection() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

std::string ListCase(const char* what, const benchmark::State& state) {
    return std::string(what) + "/" + std::to_string(state.range(0));
}

std::map<std::string, std::vector<double>>& PeakMiB() {
    static std::map<std::string, std::vector<double>> peaks;
    return peaks;
}

// Runs `program` with `argument` (if any) in the working folder and waits for it; the peak
// resident memory in MiB that it prints as its last line.
double RunProcess(const char* program, const char* argument) {
    std::vector<char*> argv = {const_cast<char*>(program)};
    if (argument != nullptr) {
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::perror("pipe");
        std::exit(EXIT_FAILURE);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", program, std::strerror(spawned));
        std::exit(EXIT_FAILURE);
    }
    std::string printed;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) {
        printed.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", program);
        std::exit(EXIT_FAILURE);
    }
    return std::atof(printed.c_str()) / 1024.0;
}

// The program's start-up as a whole process: this executable run with --start-up, which
// creates the three windows as the program does, shows Form1 and exits once it is painted.
void BM_ListStartUpProcess(benchmark::State& state) {
    const InListCollection inside(state);
    const std::string name = ListCase("startup", state);
    Timed(state, name, [&] { PeakMiB()[name].push_back(RunProcess("/proc/self/exe", "--start-up")); });
}

void BM_ListBoundProcess(benchmark::State& state) {
    const InListCollection inside(state);
    const std::string name = ListCase("startup_bound", state);
    Timed(state, name, [&] { PeakMiB()[name].push_back(RunProcess(VANTOREL_LIST_BOUND_PROGRAM, nullptr)); });
}

int StartUp(int argc, char* argv[]) {
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    vantorel::Program program;
    ShowAndWait(program.Form1);
    std::printf("%ld\n", list_bound::PeakKiB());
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS); // start-up ends here; tearing the windows down is not part of it
}

void BM_ListForm1Shown(benchmark::State& state) {
    const InListCollection inside(state);
    Timed(state, ListCase("form1", state), [] {
        vantorel::TForm1 form(Logo());
        ShowAndWait(form);
    });
}

void BM_ListToolkitShown(benchmark::State& state) {
    const InListCollection inside(state);
    Timed(state, ListCase("form1_toolkit", state), [] {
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

void BM_ListSwitch(benchmark::State& state) {
    const InListCollection inside(state);
    vantorel::TForm1 form(Logo());
    ShowAndWait(form);
    auto* pc = form.findChild<QRadioButton*>("RadioButton1");
    auto* n64 = form.findChild<QRadioButton*>("RadioButton2");
    bool to_n64 = true;
    Timed(state, ListCase("switch", state), [&] {
        (to_n64 ? n64 : pc)->setChecked(true);
        to_n64 = !to_n64;
        QCoreApplication::processEvents();
    });
}

void BM_ListToolkitSwitch(benchmark::State& state) {
    const InListCollection inside(state);
    QWidget window;
    QStringListModel model;
    QListView view(&window);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    model.setStringList(SplitSorted(ReadAll("pclist.txt")));
    ShowAndWait(window);
    bool to_n64 = true;
    Timed(state, ListCase("switch_toolkit", state), [&] {
        model.setStringList(SplitSorted(ReadAll(to_n64 ? "N64list.txt" : "pclist.txt")));
        to_n64 = !to_n64;
        QCoreApplication::processEvents();
    });
}

// The bound of a switch: the next list sorted in place of the last one, in this process.
void BM_ListBound(benchmark::State& state) {
    const InListCollection inside(state);
    list_bound::SortedLines shown = list_bound::Sort("pclist.txt");
    bool to_n64 = true;
    Timed(state, ListCase("switch_bound", state), [&] {
        shown = list_bound::Sort(to_n64 ? "N64list.txt" : "pclist.txt");
        to_n64 = !to_n64;
        benchmark::DoNotOptimize(shown.lines.data());
    });
}

// "1.23x", and against the goal where one is set.
std::string Ratio(double ours, double bound, bool goal) {
    char text[64];
    const double ratio = ours / bound;
    std::snprintf(text, sizeof text, goal ? "%.2fx [<= 2] %s" : "%.2fx", ratio,
                  ratio <= 2 ? "met" : "MISSED");
    return text;
}

// Each list case's median beside the bound measured in this run; the goals hold at a million
// entries. The toolkit's QListView on a QStringListModel doing the same is shown for reference.
void PrintListSummary() {
    const auto has = [](const std::string& name) { return Samples().count(name) != 0; };
    const auto ms = [](const std::string& name) { return Median(Samples()[name]) * 1e3; };
    const auto mib = [](const std::string& name) { return Median(PeakMiB()[name]); };
    for (const int entries : {100'000, 1'000'000}) {
        const std::string n = "/" + std::to_string(entries);
        const bool goal = entries == 1'000'000;
        std::printf(
            "\ngame list of %d entries, medians; bound = read + line offsets + 8-byte folded prefix sort\n",
            entries);
        if (has("startup" + n) && has("startup_bound" + n)) {
            const double t = ms("startup" + n), tb = ms("startup_bound" + n);
            const double m = mib("startup" + n), mb = mib("startup_bound" + n);
            std::printf("  start-up, whole process %8.1f ms %6.1f MiB   bound %7.1f ms %6.1f MiB   time %s   "
                        "memory %s\n",
                        t, m, tb, mb, Ratio(t, tb, goal).c_str(), Ratio(m, mb, goal).c_str());
        }
        if (has("switch" + n) && has("switch_bound" + n)) {
            const double t = ms("switch" + n), tb = ms("switch_bound" + n);
            std::printf(
                "  type switch             %8.1f ms              bound %7.1f ms              time %s\n", t,
                tb, Ratio(t, tb, goal).c_str());
        }
        for (const auto& [ours, peer, what] :
             {std::tuple{"form1", "form1_toolkit", "Form1 created and shown"},
              {"switch", "switch_toolkit", "type switch"}}) {
            if (has(ours + n) && has(peer + n)) {
                std::printf("  %-23s %8.1f ms   toolkit peer %7.1f ms   %s\n", what, ms(ours + n),
                            ms(peer + n), Ratio(ms(ours + n), ms(peer + n), false).c_str());
            }
        }
    }
}

} // namespace

// The list cases at today's size and at a million entries.
void ListSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ListStartUpProcess)->Apply(ListSizes)->Iterations(5);
BENCHMARK(BM_ListBoundProcess)->Apply(ListSizes)->Iterations(5);
BENCHMARK(BM_ListForm1Shown)->Apply(ListSizes)->Iterations(5);
BENCHMARK(BM_ListToolkitShown)->Apply(ListSizes)->Iterations(5);
BENCHMARK(BM_ListSwitch)->Apply(ListSizes)->Iterations(10);
BENCHMARK(BM_ListToolkitSwitch)->Apply(ListSizes)->Iterations(10);
BENCHMARK(BM_ListBound)->Apply(ListSizes)->Iterations(10);

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::string_view(argv[1]) == "--start-up") {
        return StartUp(argc, argv);
    }
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();
    Collection collection;
    ListCollections lists;
    g_lists = &lists;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    PrintListSummary();
    PrintTextAreaSummary();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.0f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
