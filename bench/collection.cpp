// SPDX-License-Identifier: GPL-3.0-or-later
// Adding a cheat to a type folder of 100,000 cheat files, against the least work an add must do.
//
// The collection lies in a fresh folder under the temporary folder ($TMPDIR, else /tmp): its
// file system is printed first, since the floors below cost what its fsync costs. Cheats/PC
// holds 100,000 cheat files whose names are listed in pclist.txt (5 to 60 letters, digits and
// inner spaces, about 3.4 MB of list).
//
//  - BM_AddNewName: SaveNewCheat of a name that is not there yet (a fresh one each iteration);
//  - BM_AddExistingName: SaveNewCheat of a name stored exactly so (it replaces that cheat);
//  - BM_WriteFloor/new and /existing: the same two files written with the same bytes as safely
//    as the add writes them, and nothing else: for each, a temporary file beside it written,
//    fsync-ed, renamed over it, and its folder fsync-ed;
//  - BM_ReaddirPass: one readdir pass over Cheats/PC, what an add of a new name must read to
//    know that no other spelling of that name is stored.
// Every add lists its name once more, and so does the floor, so the list grows alike in both.
//
// After the runs a summary gives each ratio from the medians of real time when the run has
// --benchmark_repetitions (from the single run otherwise), e.g.
//   build/bench/collection --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true

#include "bench_support.h"
#include "cheat_library.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace {

using vantorel::bench::Random;

constexpr std::size_t kCheatFiles = 100'000;
constexpr const char* kListFile = "pclist.txt";
constexpr const char* kCheatFolder = "Cheats/PC";
constexpr std::string_view kBody = "Infinite lives\r\n  8100A2C4 0063\r\nMax money\r\n  8100A2C8 FFFF";

[[noreturn]] void Fail(const char* what) {
    std::perror(what);
    std::exit(EXIT_FAILURE);
}

// A game name of 5 to 60 letters, digits and spaces, a space never first or last; the number
// at its end makes each one unique.
std::string GameName(Random& random, std::size_t number) {
    static constexpr std::string_view kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789   ";
    std::string name;
    const std::string suffix = " " + std::to_string(number);
    const std::size_t length =
        random.Between(std::max<std::size_t>(5, suffix.size() + 1), 60) - suffix.size();
    for (std::size_t i = 0; i < length; ++i) {
        name.push_back(kChars[random.Between(0, i == 0 ? 61 : kChars.size() - 1)]);
    }
    return name + suffix;
}

void WriteFileOrDie(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::close(fd) != 0) {
        Fail(path.c_str());
    }
}

std::string ReadFileOrDie(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        Fail(path.c_str());
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        Fail(path.c_str());
    }
    ::close(fd);
    return bytes;
}

// The bytes an add writes to a cheat file: the name, four empty lines, the body, each line ended.
std::string CheatFileBytes(const std::string& game) {
    return game + "\r\n\r\n\r\n\r\n\r\n" + std::string(kBody) + "\r\n";
}

// The collection, entered as the working folder while it lives.
class Collection {
public:
    Collection() : previous_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            Fail("collection: mkdtemp");
        }
        folder_ = name;
        std::filesystem::current_path(folder_);
        for (const vantorel::TMachineType type : vantorel::kMachineTypes) {
            std::string cheats(vantorel::CheatFolderPrefix(type)); // "Cheats\PC\" gives Cheats/PC
            cheats[6] = '/';
            cheats.pop_back();
            std::filesystem::create_directories(cheats);
            WriteFileOrDie(std::string(vantorel::NamesOf(type).main_list), "");
        }
        Random random(kCheatFiles);
        std::string list;
        for (std::size_t n = 0; n < kCheatFiles; ++n) {
            const std::string game = GameName(random, n);
            WriteFileOrDie(std::string(kCheatFolder) + "/" + game + ".vrl",
                           vantorel::ComposeCheatText(game, kBody));
            list += game + "\r\n";
            if (n == kCheatFiles / 2) {
                existing_ = game;
            }
        }
        WriteFileOrDie(kListFile, list);
        if (CheatFileBytes(existing_) != vantorel::ComposeCheatText(existing_, kBody)) {
            std::fprintf(stderr, "collection: the floor writes other bytes than an add\n");
            std::exit(EXIT_FAILURE);
        }
        ::sync();
        struct statfs fs {};
        ::statfs(".", &fs);
        std::printf("collection: %zu cheat files in %s/%s, file system type 0x%lx\n", kCheatFiles,
                    folder_.c_str(), kCheatFolder, static_cast<unsigned long>(fs.f_type));
    }
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;
    ~Collection() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    // A name listed and stored exactly so.
    const std::string& existing() const { return existing_; }
    // A name never used before in this run.
    std::string NewName() { return "New game " + std::to_string(++added_); }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::string existing_;
    std::size_t added_ = 0;
};

std::optional<Collection>& TheCollection() {
    static std::optional<Collection> collection; // made in main, removed before main returns
    return collection;
}

// ---- The floors ------------------------------------------------------------------------

void SyncFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        Fail(folder);
    }
    ::close(fd);
}

// What any atomic replacement must do: a temporary file beside the target, written, synced,
// renamed over it, and the folder synced so that the rename lasts.
void WriteAtomically(const char* folder, const std::string& path, std::string_view bytes) {
    std::string temp = std::string(folder) + "/.floor-XXXXXX.tmp";
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        Fail(path.c_str());
    }
    SyncFolder(folder);
}

void BM_WriteFloor(benchmark::State& state, bool existing) {
    Collection& collection = *TheCollection();
    std::string list = ReadFileOrDie(kListFile);
    for (auto _ : state) {
        const std::string game = existing ? collection.existing() : collection.NewName();
        list += game + "\r\n"; // the add's list text, found before it writes
        WriteAtomically(kCheatFolder, std::string(kCheatFolder) + "/" + game + ".vrl", CheatFileBytes(game));
        WriteAtomically(".", kListFile, list);
    }
}

void BM_ReaddirPass(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        DIR* dir = ::opendir(kCheatFolder);
        if (dir == nullptr) {
            Fail(kCheatFolder);
        }
        entries = 0;
        while (const dirent* entry = ::readdir(dir)) {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++entries;
        }
        ::closedir(dir);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// ---- The adds --------------------------------------------------------------------------

void BM_AddNewName(benchmark::State& state) {
    Collection& collection = *TheCollection();
    for (auto _ : state) {
        vantorel::SaveNewCheat(vantorel::TMachineType::PC, collection.NewName(), kBody);
    }
}

void BM_AddExistingName(benchmark::State& state) {
    Collection& collection = *TheCollection();
    for (auto _ : state) {
        vantorel::SaveNewCheat(vantorel::TMachineType::PC, collection.existing(), kBody);
    }
}

BENCHMARK_CAPTURE(BM_WriteFloor, new, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteFloor, existing, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaddirPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddNewName)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddExistingName)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The summary -----------------------------------------------------------------------

// The console output, then the ratios to the floors.
class SummaryReporter : public vantorel::bench::MedianReporter {
public:
    void PrintSummary() const {
        const auto floor_new = RealTime("BM_WriteFloor/new"),
                   floor_existing = RealTime("BM_WriteFloor/existing"), readdir = RealTime("BM_ReaddirPass"),
                   add_new = RealTime("BM_AddNewName"), add_existing = RealTime("BM_AddExistingName");
        std::printf("\nRatios from median real times (goal in brackets):\n");
        if (floor_new && readdir && add_new) {
            const double bound = *floor_new + *readdir;
            Line("add of a new name,      100,000 files", *add_new, bound, "write floor + readdir pass", 2.0);
        }
        if (floor_existing && add_existing) {
            Line("add of an existing name, 100,000 files", *add_existing, *floor_existing, "write floor",
                 1.3);
        }
    }

private:
    static void Line(const char* title, double measured, double floor, const char* floor_name, double goal) {
        const double ratio = measured / floor;
        std::printf("  %s  %7.2f ms vs %s %7.2f ms: %.2fx [<= %.1fx] %s\n", title, measured * 1e3, floor_name,
                    floor * 1e3, ratio, goal, ratio <= goal ? "met" : "MISSED");
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TheCollection().emplace();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    TheCollection().reset();
    reporter.PrintSummary();
    return 0;
}
