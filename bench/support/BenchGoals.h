// The speed goals of the benchmark programs and their check after a run.
//
// Every goal is a figure taken from the runs of one program, set against a limit:
//   - most are ratios of two benchmarks of the same run (the measured code over its floor or
//     reference), from their wall-clock times per iteration, or per item when the two process
//     different numbers of items;
//   - some are a counter a benchmark reports (a percentile in ms, a rate), or a benchmark's own
//     wall-clock time per iteration in ms.
// One table holds the goals of all programs (bench/README.md lists them); a program reports each
// goal whose benchmarks it ran, with "goal met" or "goal missed" beside the figure.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Goal
{
    // What the figure is, as printed.
    std::string label;
    // Benchmark names: the function name, then "/" and the arguments as Google Benchmark prints
    // them (for example "BM_Fill_Copy/summary:0"), without the run options.
    std::string measured;
    // The floor or reference; empty when the figure is a counter or the time of `measured`.
    std::string reference;
    // A counter of `measured` as the figure; empty for times.
    std::string counter;
    // The figure is divided by this (a unit's rate, windows per iteration).
    double divisor = 1.0;
    // True: the figure must be at least `limit`; otherwise at most.
    bool at_least = false;
    double limit = 0.0;
    // True: the two benchmarks are compared per item (their items-per-second counters).
    bool per_item = false;
};

const std::vector<Goal>& Goals();

// A console reporter that also keeps every run for the goal check.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints one line per goal whose benchmarks ran. Returns the number of goals missed.
    int PrintGoals() const;

private:
    std::map<std::string, Run> m_runs;
};

} // namespace bench
