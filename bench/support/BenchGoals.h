// The speed goals of the benchmark programs and their check after a run.
//
// Every goal is a figure taken from the runs of one program, set against a limit:
//   - most are ratios of two benchmarks of the same run (the measured code over its floor or
//     reference), from their wall-clock times per iteration, or per item when the two process
//     different numbers of items;
//   - some are a counter a benchmark reports (a percentile in ms, a rate), or a benchmark's own
//     wall-clock time per iteration in ms.
// One table holds the goals of all programs, by program (bench/README.md lists them). After its run
// a program reports every goal of its own, with "goal met" or "goal missed" beside the figure; a
// goal whose benchmark the run did not produce (renamed, gone, failed) is missed, and says which.
// Only a goal whose benchmarks the run's --benchmark_filter left out is not checked.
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

// The goals of one program, by its name without "bench_" (empty for a program without goals).
const std::vector<Goal>& Goals(const std::string& program);
// Checks that every benchmark a program's goals name is among `listed` (the names
// --benchmark_list_tests prints); prints each one missing and returns their number.
int CheckGoalNames(const std::string& program, const std::vector<std::string>& listed);
// Prints a program's goals, each with its limit and the benchmarks it names (--goals).
void PrintGoalList(const std::string& program);

// The name of the running program without "bench_"; each program is built with its own.
const char* ProgramName();

// A console reporter that also keeps every run for the goal check.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    explicit GoalReporter(std::string program);
    void ReportRuns(const std::vector<Run>& runs) override;
    // Prints one line per goal of the program. Returns the number of goals missed.
    int PrintGoals() const;

private:
    // The goal's figure in `value`, or why there is none.
    // `sides`, for a ratio of two runs' times, gets both times ("812 ms / 401 ms").
    std::string Check(const Goal& goal, double& value, std::string* sides = nullptr) const;

    std::string m_program;
    std::map<std::string, Run> m_runs;
    // Benchmarks that ended with an error, and the error.
    std::map<std::string, std::string> m_failed;
};

} // namespace bench
