// SPDX-License-Identifier: GPL-3.0-or-later
// vantorel-check on a collection of 100,000 games per type, beside `find FOLDER -type f | wc -l`
// on the same folder: the least any tool that looks at every file must do (one readdir pass,
// no stat); and beside `find FOLDER -type f -readable | wc -l`, which also asks of every file
// whether it can be read (one faccessat each), as the check opens every cheat a list reaches.
// Each case runs whole processes or whole checks; the page cache is warm. The whole process's
// peak memory is given per file, above that of the program when it only prints its version.
//
// And a link "diamond": 18 folders, each holding two links to the next, so 2^18 names lead to
// the last one. Goal: a check under 0.1 s (each real folder is scanned once).
//
// And three collections that once took the checker quadratic time or memory, each timed as the
// whole vantorel-check process (its output to /dev/null) beside `find` on the same tree, with the
// process's peak resident memory:
//   - one name listed 320,000 times, as an add appends it each time (goal: under 1 s);
//   - 16,384 spellings of one name that differ only in case, each a file and all listed (goal:
//     under 0.5 s);
//   - 16,000,001 listed games without a cheat file, 16,000,001 findings (goal: under 20 s and
//     2 GB; about 30 s to make, kept in /tmp for the next run).
//
//   build/bench/check [FOLDER] [--benchmark_...]
//
// FOLDER defaults to /tmp/vantorel-check-100k, made by bench/make-check-collection.py when it
// does not exist yet. Prints the median of each case and its ratio to the find floor.
#include "bench_support.h"
#include "checker.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using vantorel::bench::Median;
using vantorel::bench::Samples;
using vantorel::bench::Timed;

std::string g_folder = "/tmp/vantorel-check-100k";

// The peak resident memory (KiB) of the last process Run waited for.
long g_last_peak_kib = 0;
std::map<std::string, long> g_peak_kib; // by case name: the checker's peak resident memory

// Runs a program with its output thrown away; its exit status.
int Run(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    g_last_peak_kib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Enters the 100,000-game collection, making it first when it does not exist yet.
void EnterCollection() {
    struct stat st {};
    if (::stat(g_folder.c_str(), &st) != 0) {
        std::printf("making %s (100,000 games per type, about a minute)\n", g_folder.c_str());
        if (Run({"python3", VANTOREL_COLLECTION_SCRIPT, g_folder}) != 0) {
            std::fprintf(stderr, "could not make %s\n", g_folder.c_str());
            std::exit(2);
        }
    }
    if (::chdir(g_folder.c_str()) != 0) {
        std::perror(g_folder.c_str());
        std::exit(2);
    }
}

void BM_FindFloor(benchmark::State& state) {
    EnterCollection();
    Timed(state, "find", [] {
        if (Run({"/bin/sh", "-c", "find \"$1\" -type f | wc -l", "sh", g_folder}) != 0) {
            std::abort();
        }
    });
}

void BM_FindReadableFloor(benchmark::State& state) {
    EnterCollection();
    Timed(state, "find_readable", [] {
        if (Run({"/bin/sh", "-c", "find \"$1\" -type f -readable | wc -l", "sh", g_folder}) != 0) {
            std::abort();
        }
    });
}

void BM_Program(benchmark::State& state) {
    EnterCollection();
    Timed(state, "program", [] {
        if (Run({VANTOREL_CHECK_PROGRAM, g_folder}) != 0) {
            std::abort(); // the generated collection is clean
        }
        g_peak_kib["program"] = std::max(g_peak_kib["program"], g_last_peak_kib);
    });
}

void BM_CheckInTurn(benchmark::State& state) {
    EnterCollection();
    Timed(state, "check_1", [] {
        const auto report = vantorel::check::CheckCollection({.threads = 1});
        benchmark::DoNotOptimize(report.types.data());
    });
}

void BM_CheckOnThreads(benchmark::State& state) {
    EnterCollection();
    Timed(state, "check_6", [] {
        const auto report = vantorel::check::CheckCollection({.threads = 6});
        benchmark::DoNotOptimize(report.types.data());
    });
}

constexpr int kDiamondFolders = 18;

// A fresh collection whose PC folder holds d0 ... d18: each of d0 to d17 holds the links a and
// b to the next, d18 one cheat file, listed through a path of links.
std::string MakeDiamond() {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantorel-diamond-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* list :
         {"pclist.txt", "N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"}) {
        std::FILE* f = std::fopen((root / list).c_str(), "wb");
        if (f == nullptr) {
            std::abort();
        }
        std::fclose(f);
    }
    for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
        fs::create_directories(root / "Cheats" / type);
    }
    std::string entry;
    for (int i = 0; i <= kDiamondFolders; ++i) {
        const fs::path folder = root / "Cheats/PC" / ("d" + std::to_string(i));
        fs::create_directory(folder);
        if (i < kDiamondFolders) {
            const std::string next = "../d" + std::to_string(i + 1);
            fs::create_directory_symlink(next, folder / "a");
            fs::create_directory_symlink(next, folder / "b");
            entry += (i == 0 ? "d0\\" : "") + std::string(i % 2 ? "b\\" : "a\\");
        }
    }
    std::FILE* cheat = std::fopen((root / "Cheats/PC/d18/z.vrl").c_str(), "wb");
    std::FILE* list = std::fopen((root / "pclist.txt").c_str(), "wb");
    if (cheat == nullptr || list == nullptr) {
        std::abort();
    }
    std::fputs("z\r\n", cheat);
    std::fputs((entry + "z\r\n").c_str(), list);
    std::fclose(cheat);
    std::fclose(list);
    return root.string();
}

void BM_LinkDiamond(benchmark::State& state) {
    const std::string root = MakeDiamond();
    if (::chdir(root.c_str()) != 0) {
        std::abort();
    }
    Timed(state, "diamond", [] {
        const auto report = vantorel::check::CheckCollection({.threads = 1});
        if (report.FindingCount() != 0) {
            std::abort(); // the one entry reaches the one cheat file
        }
        benchmark::DoNotOptimize(report.types.data());
    });
    std::filesystem::remove_all(root);
    if (::chdir("/") != 0) {
        std::abort();
    }
}

// Writes `bytes` to a new file at `path`.
void Put(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
}

// A collection at /tmp/vantorel-check-NAME whose PC list holds `list` and whose Cheats/PC holds
// `cheats` (each "name.vrl"); made once, kept for later runs.
std::string Collection(const std::string& name, const std::function<std::string()>& list,
                       const std::function<std::vector<std::string>()>& cheats) {
    namespace fs = std::filesystem;
    const std::string root = "/tmp/vantorel-check-" + name;
    if (fs::exists(root + "/done")) {
        return root;
    }
    std::printf("making %s\n", root.c_str());
    fs::remove_all(root);
    for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
        fs::create_directories(root + "/Cheats/" + type);
    }
    for (const char* other : {"N64list.txt", "psx2list.txt", "psxlist.txt", "DClist.txt", "GBList.txt"}) {
        Put(root + "/" + other, "");
    }
    Put(root + "/pclist.txt", list());
    for (const std::string& cheat : cheats()) {
        Put(root + "/Cheats/PC/" + cheat + ".vrl", cheat + "\r\n\r\n\r\n\r\n\r\ncode\r\n");
    }
    Put(root + "/done", "");
    return root;
}

const std::string kOneName = "Moss Kart Derby";

std::string OneNameListed() {
    return Collection(
        "one-name-320k",
        [] {
            std::string list;
            for (int i = 0; i < 320000; ++i) {
                list += kOneName + "\r\n";
            }
            return list;
        },
        [] { return std::vector<std::string>{kOneName}; });
}

// The 2^14 spellings of a name of 14 letters.
std::vector<std::string> Spellings() {
    const std::string letters = "brambleknights";
    std::vector<std::string> spellings;
    for (unsigned bits = 0; bits < (1u << letters.size()); ++bits) {
        std::string spelling = letters;
        for (std::size_t k = 0; k < letters.size(); ++k) {
            if ((bits >> k & 1u) != 0) {
                spelling[k] = static_cast<char>(spelling[k] - 'a' + 'A');
            }
        }
        spellings.push_back(spelling);
    }
    return spellings;
}

std::string CaseSpellings() {
    return Collection(
        "spellings-16k",
        [] {
            std::string list;
            for (const std::string& spelling : Spellings()) {
                list += spelling + "\r\n";
            }
            return list;
        },
        Spellings);
}

std::string MissingCheats() {
    return Collection(
        "missing-16m",
        [] {
            std::string list;
            list.reserve(16000001 * 15);
            for (int i = 0; i < 16000001; ++i) {
                list += "Gone " + std::to_string(10000000 + i) + "\r\n";
            }
            return list;
        },
        [] { return std::vector<std::string>{}; });
}

// The three collections above, by the name of their case.
struct Hard {
    const char* name;
    std::string (*make)();
    double goal_seconds;
};
const Hard kHard[] = {
    {"one name listed 320,000 times", OneNameListed, 1.0},
    {"16,384 spellings of one name", CaseSpellings, 0.5},
    {"16,000,001 missing cheats", MissingCheats, 20.0},
};

void BM_HardFind(benchmark::State& state, const Hard* hard) {
    const std::string root = hard->make();
    Timed(state, std::string(hard->name) + "/find", [&] {
        if (Run({"/bin/sh", "-c", "find \"$1\" -type f | wc -l", "sh", root}) != 0) {
            std::abort();
        }
    });
}

void BM_HardCheck(benchmark::State& state, const Hard* hard) {
    const std::string root = hard->make();
    long peak = 0;
    Timed(state, std::string(hard->name) + "/check", [&] {
        if (Run({VANTOREL_CHECK_PROGRAM, root}) != 1) {
            std::abort(); // each holds findings
        }
        peak = std::max(peak, g_last_peak_kib);
    });
    g_peak_kib[hard->name] = peak;
}

// First: a spawned process's peak memory starts from its parent's at the spawn, which is small
// only before the in-process checks below.
BENCHMARK_CAPTURE(BM_HardFind, one_name, &kHard[0])
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardCheck, one_name, &kHard[0])
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardFind, spellings, &kHard[1])
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardCheck, spellings, &kHard[1])
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardFind, missing, &kHard[2])
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HardCheck, missing, &kHard[2])
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FindFloor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindReadableFloor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Program)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckInTurn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckOnThreads)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkDiamond)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char* argv[]) {
    benchmark::Initialize(&argc, argv);
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [FOLDER] [--benchmark_...]\n", argv[0]);
        return 2;
    }
    if (argc == 2) {
        g_folder = argv[1];
    }
    // The empty program's memory, measured while this process is small: a child's peak counts
    // the pages it shares with its parent until it starts the program.
    Run({VANTOREL_CHECK_PROGRAM, "--version"});
    g_peak_kib["version"] = g_last_peak_kib;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto found = Samples().find("find");
    const double floor = found == Samples().end() ? 0 : Median(found->second) * 1e3;
    if (floor > 0) {
        std::printf("\nmedians (ms) on %s, ratio to `find FOLDER -type f | wc -l`:\n", g_folder.c_str());
    }
    // The threaded figures hold only with that many idle cores; the one-thread figure does not
    // depend on them.
    const std::string program = "vantorel-check, " +
                                std::to_string(vantorel::check::CheckOptions::DefaultThreads()) +
                                " threads (whole process)";
    const std::pair<const char*, std::string> cases[] = {
        {"find", "find floor"},
        {"find_readable", "find -readable floor"},
        {"program", program},
        {"check_1", "check in process, one thread"},
        {"check_6", "check in process, 6 threads"},
    };
    for (const auto& [name, title] : cases) {
        if (Samples().count(name) != 0) {
            const double ms = Median(Samples()[name]) * 1e3;
            std::printf("  %-45s %8.1f   ratio %.2f\n", title.c_str(), ms, floor > 0 ? ms / floor : 0);
        }
    }
    if (Samples().count("diamond") != 0) {
        std::printf(
            "link diamond of %d folders (2^%d paths), one check in turn: median %.3f ms (goal < 100 ms)\n",
            kDiamondFolders, kDiamondFolders, Median(Samples()["diamond"]) * 1e3);
    }
    for (const Hard& hard : kHard) {
        const std::string find = std::string(hard.name) + "/find", check = std::string(hard.name) + "/check";
        if (Samples().count(check) == 0) {
            continue;
        }
        const double find_s = Median(Samples()[find]), check_s = Median(Samples()[check]);
        std::printf("%s: vantorel-check median %.3f s (goal < %.1f s), find median %.4f s, ratio %.0f; "
                    "peak resident memory of the check %.0f MiB\n",
                    hard.name, check_s, hard.goal_seconds, find_s, find_s > 0 ? check_s / find_s : 0,
                    static_cast<double>(g_peak_kib[hard.name]) / 1024.0);
    }
    if (g_peak_kib.count("program") != 0) {
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(g_folder)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        const long empty = g_peak_kib["version"];
        std::printf("peak resident memory of the whole vantorel-check process: %.0f MiB, %.0f bytes a file "
                    "above the %.1f MiB it takes to print its version (%zu files)\n",
                    static_cast<double>(g_peak_kib["program"]) / 1024.0,
                    static_cast<double>(g_peak_kib["program"] - empty) * 1024.0 / static_cast<double>(files),
                    static_cast<double>(empty) / 1024.0, files);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of the in-process checks: %.0f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
