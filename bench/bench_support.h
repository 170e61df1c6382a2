// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: the seconds of every timed run, kept by case name for the summary
// each program prints at its end, and their median; or, for the benchmarks timed by Google
// Benchmark itself, a reporter that keeps its medians for that summary; and the generator that
// makes their inputs.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::bench {

inline std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

inline double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs body once per iteration, timed by the wall clock; the time goes to Google Benchmark (for
// cases registered with UseManualTime) and to Samples()[name].
template <typename Body> void Timed(benchmark::State& state, const std::string& name, Body body) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        Samples()[name].push_back(seconds);
    }
}

// A small deterministic generator (SplitMix64): the same inputs on every machine and run.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Between(std::size_t low, std::size_t high) { // both ends included
        return low + static_cast<std::size_t>(Next() % (high - low + 1));
    }

private:
    std::uint64_t state_;
};

// Shows every run as the console reporter does and keeps the real time of each benchmark: the
// median when the run has repetitions, the single measurement otherwise.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") ||
                (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                medians_[run.run_name.str()] = seconds;
            }
        }
    }

    // The kept time of the benchmark named `stem`; names carry "/real_time" after the arguments
    // when the benchmark uses real time, and either name is found.
    std::optional<double> RealTime(const std::string& stem) const {
        for (const std::string& name : {stem, stem + "/real_time"}) {
            if (const auto it = medians_.find(name); it != medians_.end()) {
                return it->second;
            }
        }
        return std::nullopt;
    }

private:
    std::map<std::string, double> medians_;
};

} // namespace vantorel::bench
