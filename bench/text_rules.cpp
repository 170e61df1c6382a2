// SPDX-License-Identifier: GPL-3.0-or-later
// The text rules and the list read against the least work that gives the same result.
//
// Each measured function runs beside its floor:
//  - NormalizeLineBreaks against copying the same bytes into a new std::string, on text that is
//    CR LF throughout and on text where about one break in ten is a lone LF;
//  - SplitLines against building the same std::vector<std::string> from offsets found before
//    the timing starts (reserved, then one emplace_back per entry);
//  - a list file's read as vantorel-check makes it (ReadListFile, then SplitLines) against
//    opening, fstat-ing and reading the same file whole into a std::string, plus that same
//    vector floor.
// SplitLines reads the CR LF text. Every iteration builds a fresh result and frees the previous
// one, as a real call does. Each benchmark starts with the allocator's free memory handed back,
// so that the order of the runs cannot change which memory is warm: at 64 MiB each fresh text
// comes from newly mapped memory and its first touch is part of the cost of the function and of
// its floor alike (the "faults" column counts the pages first touched in an iteration).
//
// After the runs a summary gives each ratio from the medians of real time when the run has
// --benchmark_repetitions (from the single run otherwise), e.g.
//   build/bench/text_rules --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true

#include "bench_support.h"
#include "cheat_library.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using vantorel::bench::Random;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kListEntries = 100'000;
constexpr const char* kListFile = "pclist.txt"; // the PC list as the main window names it

enum class Breaks { CrLf, OneLoneLfInTen };

// Lines of 20 to 80 printable characters, as long as the next line fits in `size` bytes.
std::string MakeCheatText(std::size_t size, Breaks breaks) {
    Random random(size + static_cast<std::uint64_t>(breaks));
    std::string text;
    text.reserve(size);
    for (;;) {
        const std::size_t length = random.Between(20, 80);
        const bool lone_lf = breaks == Breaks::OneLoneLfInTen && random.Next() % 10 == 0;
        if (text.size() + length + (lone_lf ? 1 : 2) > size) {
            return text;
        }
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(random.Between(0x20, 0x7E)));
        }
        text.append(lone_lf ? "\n" : "\r\n");
    }
}

// Game names of 5 to 60 printable characters, one per CR LF line.
std::string MakeListText(std::size_t entries) {
    Random random(entries);
    std::string text;
    for (std::size_t n = 0; n < entries; ++n) {
        const std::size_t length = random.Between(5, 60);
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(random.Between(0x20, 0x7E)));
        }
        text.append("\r\n");
    }
    return text;
}

const std::string& CheatText(std::size_t size, Breaks breaks) {
    static std::map<std::pair<std::size_t, Breaks>, std::string> made;
    auto [it, fresh] = made.try_emplace({size, breaks});
    if (fresh) {
        it->second = MakeCheatText(size, breaks);
    }
    return it->second;
}

// Where each entry of a CR LF text starts and ends, found before any timing.
using Offsets = std::vector<std::pair<std::size_t, std::size_t>>;

Offsets EntryOffsets(std::string_view text) {
    Offsets offsets;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", start)) {
        offsets.emplace_back(start, at);
        start = at + 2;
    }
    if (start < text.size()) {
        offsets.emplace_back(start, text.size());
    }
    return offsets;
}

// The vector floor: what SplitLines must at least do once the entries are known.
std::vector<std::string> BuildFromOffsets(std::string_view text, const Offsets& offsets) {
    std::vector<std::string> lines;
    lines.reserve(offsets.size());
    for (const auto& [begin, end] : offsets) {
        lines.emplace_back(text.data() + begin, end - begin);
    }
    return lines;
}

// The read floor: open, fstat, read whole into a string sized once.
std::string ReadFloor(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::abort();
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            std::abort();
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Starts every benchmark from the same allocator state, and reports how many pages each
// iteration touched for the first time (minor faults), so that a run shows whether its memory
// was fresh.
class Memory {
public:
    Memory() {
        ::malloc_trim(0); // hand back what earlier benchmarks freed
        faults_ = MinorFaults();
    }
    void Report(benchmark::State& state) const {
        state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults_),
                                                      benchmark::Counter::kAvgIterations);
    }

private:
    long faults_;
};

// The floors must give exactly what the functions give, or the comparison means nothing.
void CheckSame(bool same, const char* what) {
    if (!same) {
        std::fprintf(stderr, "text_rules: the floor of %s gives another result\n", what);
        std::exit(EXIT_FAILURE);
    }
}

// ---- NormalizeLineBreaks ---------------------------------------------------------------

void BM_CopyFloor(benchmark::State& state, Breaks breaks) {
    const std::string& text = CheatText(static_cast<std::size_t>(state.range(0)), breaks);
    const Memory memory;
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    memory.Report(state);
}

void BM_NormalizeLineBreaks(benchmark::State& state, Breaks breaks) {
    const std::string& text = CheatText(static_cast<std::size_t>(state.range(0)), breaks);
    const Memory memory;
    for (auto _ : state) {
        std::string normal = vantorel::NormalizeLineBreaks(text);
        benchmark::DoNotOptimize(normal.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    memory.Report(state);
}

// ---- SplitLines ------------------------------------------------------------------------

void BM_VectorFloor(benchmark::State& state) {
    const std::string& text = CheatText(static_cast<std::size_t>(state.range(0)), Breaks::CrLf);
    const Offsets offsets = EntryOffsets(text);
    CheckSame(BuildFromOffsets(text, offsets) == vantorel::SplitLines(text), "SplitLines");
    const Memory memory;
    for (auto _ : state) {
        std::vector<std::string> lines = BuildFromOffsets(text, offsets);
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    memory.Report(state);
    state.counters["lines"] = static_cast<double>(offsets.size());
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = CheatText(static_cast<std::size_t>(state.range(0)), Breaks::CrLf);
    const Memory memory;
    for (auto _ : state) {
        std::vector<std::string> lines = vantorel::SplitLines(text);
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    memory.Report(state);
}

// ---- ReadListFile ----------------------------------------------------------------------

// A temporary folder holding the list file, entered as the working folder while it lives.
class ListFolder {
public:
    ListFolder() : previous_(std::filesystem::current_path()) {
        std::string name = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("text_rules: mkdtemp");
            std::exit(EXIT_FAILURE);
        }
        folder_ = name;
        std::filesystem::current_path(folder_);
        text_ = MakeListText(kListEntries);
        std::FILE* file = std::fopen(kListFile, "wb");
        if (file == nullptr || std::fwrite(text_.data(), 1, text_.size(), file) != text_.size() ||
            std::fclose(file) != 0) {
            std::perror("text_rules: writing the list file");
            std::exit(EXIT_FAILURE);
        }
        offsets_ = EntryOffsets(text_);
    }
    ListFolder(const ListFolder&) = delete;
    ListFolder& operator=(const ListFolder&) = delete;
    ~ListFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    const Offsets& offsets() const { return offsets_; }
    std::size_t bytes() const { return text_.size(); }

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
    std::string text_;
    Offsets offsets_;
};

std::optional<ListFolder>& TheListFolder() {
    static std::optional<ListFolder> folder; // made in main, removed before main returns
    return folder;
}

std::vector<std::string> ReadAndSplitList() {
    const vantorel::CollectionStore store;
    return vantorel::SplitLines(
        vantorel::ReadListFile(store, vantorel::TMachineType::PC, "pclist.txt").bytes);
}

void BM_ReadAndVectorFloor(benchmark::State& state) {
    const ListFolder& folder = *TheListFolder();
    CheckSame(BuildFromOffsets(ReadFloor(kListFile), folder.offsets()) == ReadAndSplitList(), "ReadListFile");
    const Memory memory;
    for (auto _ : state) {
        std::vector<std::string> lines;
        {
            const std::string bytes = ReadFloor(kListFile);
            lines = BuildFromOffsets(bytes, folder.offsets());
        }
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.bytes()));
    memory.Report(state);
    state.counters["lines"] = static_cast<double>(folder.offsets().size());
}

void BM_ReadListFile(benchmark::State& state) {
    const ListFolder& folder = *TheListFolder();
    const Memory memory;
    for (auto _ : state) {
        std::vector<std::string> lines = ReadAndSplitList();
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * folder.bytes()));
    memory.Report(state);
}

void SizeArgs(benchmark::internal::Benchmark* b) {
    b->Arg(1 * kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_CopyFloor, crlf, Breaks::CrLf)->Apply(SizeArgs);
BENCHMARK_CAPTURE(BM_NormalizeLineBreaks, crlf, Breaks::CrLf)->Apply(SizeArgs);
BENCHMARK_CAPTURE(BM_CopyFloor, lone_lf, Breaks::OneLoneLfInTen)->Apply(SizeArgs);
BENCHMARK_CAPTURE(BM_NormalizeLineBreaks, lone_lf, Breaks::OneLoneLfInTen)->Apply(SizeArgs);
BENCHMARK(BM_VectorFloor)->Apply(SizeArgs);
BENCHMARK(BM_SplitLines)->Apply(SizeArgs);
BENCHMARK(BM_ReadAndVectorFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadListFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- The summary -----------------------------------------------------------------------

// The console output, then the ratios to the floors.
class SummaryReporter : public vantorel::bench::MedianReporter {
public:
    void PrintSummary() const {
        std::printf("\nRatios from median real times (goal in brackets):\n");
        for (const char* size : {"1048576", "67108864"}) {
            const std::string mib = std::string(size) == "1048576" ? "1 MiB" : "64 MiB";
            Throughput("NormalizeLineBreaks, CR LF throughout, " + mib, "BM_NormalizeLineBreaks/crlf/",
                       "BM_CopyFloor/crlf/", size, 0.5);
            Throughput("NormalizeLineBreaks, 1 lone LF in 10,  " + mib, "BM_NormalizeLineBreaks/lone_lf/",
                       "BM_CopyFloor/lone_lf/", size, 0.25);
            Time("SplitLines,                           " + mib, "BM_SplitLines/", "BM_VectorFloor/", size,
                 1.0);
        }
        Time("ReadListFile, 100,000 entries        ", "BM_ReadListFile", "BM_ReadAndVectorFloor", "", 1.5);
    }

private:
    std::optional<std::pair<double, double>> Pair(const std::string& measured,
                                                  const std::string& floor) const {
        const auto m = RealTime(measured), f = RealTime(floor);
        if (!m || !f) {
            return std::nullopt;
        }
        return std::make_pair(*m, *f);
    }

    void Throughput(const std::string& title, const std::string& measured, const std::string& floor,
                    const std::string& size, double goal) const {
        if (const auto times = Pair(measured + size, floor + size)) {
            const double ratio = times->second / times->first;
            std::printf("  %s  %9.1f us vs copy %9.1f us: %.2fx the copy's throughput [>= %.2fx] %s\n",
                        title.c_str(), times->first * 1e6, times->second * 1e6, ratio, goal,
                        ratio >= goal ? "met" : "MISSED");
        }
    }

    void Time(const std::string& title, const std::string& measured, const std::string& floor,
              const std::string& size, double goal) const {
        if (const auto times = Pair(measured + size, floor + size)) {
            const double ratio = times->first / times->second;
            std::printf("  %s  %9.1f us vs floor %9.1f us: %.2fx its time [<= %.2fx] %s\n", title.c_str(),
                        times->first * 1e6, times->second * 1e6, ratio, goal,
                        ratio <= goal ? "met" : "MISSED");
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TheListFolder().emplace();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    TheListFolder().reset();
    reporter.PrintSummary();
    return 0;
}
