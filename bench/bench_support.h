// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: the seconds of every timed run, kept by case name for the summary
// each program prints at its end, and their median.
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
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

} // namespace vantorel::bench
