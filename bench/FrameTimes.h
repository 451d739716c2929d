#pragma once
// Times of single frames and pointer moves within a benchmark's iterations, reported as the
// worst and the middle one beside the goal they are held to (a counter per figure, the goals in
// the label).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class FrameTimes {
public:
    // Runs `step` and records its wall time in milliseconds.
    template <typename Step>
    double time(Step&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        times_.push_back(ms);
        return ms;
    }

    bool empty() const { return times_.empty(); }
    size_t count() const { return times_.size(); }
    double worst() const { return times_.empty() ? 0 : *std::max_element(times_.begin(), times_.end()); }
    double middle() const {
        if (times_.empty()) return 0;
        std::vector<double> sorted = times_;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        return sorted[sorted.size() / 2];
    }

    // Adds `<name>_max` and `<name>_median` (ms) to the benchmark's counters. With
    // TAVRIK_BENCH_FRAMES set, also lists every time in order, to tell a lone slow frame from a
    // run of them.
    void report(benchmark::State& state, const std::string& name) const {
        if (std::getenv("TAVRIK_BENCH_FRAMES")) {
            std::fprintf(stderr, "%s:", name.c_str());
            for (double t : times_) std::fprintf(stderr, " %.1f", t);
            std::fprintf(stderr, "\n");
        }
        state.counters[name + "_max"] = worst();
        state.counters[name + "_median"] = middle();
    }

private:
    std::vector<double> times_;
};

// "goal: frame <= 4 ms, pointer <= 2 ms" and the like, as the benchmark's label.
inline std::string goalLabel(const char* text, double ratio) {
    char label[160];
    std::snprintf(label, sizeof label, "%gx, goal: %s", ratio, text);
    return label;
}
