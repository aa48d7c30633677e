// The entry point every benchmark program shares: the toolkit's base is initialised (strings,
// streams and the C-locale number module need it), events the measured code posts are dropped
// instead of piling up in a queue nobody runs, then the benchmarks named on the command line run
// and the program's goals are checked. Instead of running:
//   --goals        lists the program's goals;
//   --check-goals  checks that every benchmark its goals name is one the program has (exit code 1
//                  and the names when not), without running any.
#include "common/Events.h"
#include "BenchGoals.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DropEvents : public CTvxEventSink
{
public:
    void Post(wxEvtHandler*, const wxEvent&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    bool check_goals = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--goals") == 0) {
            bench::PrintGoalList(bench::ProgramName());
            return 0;
        }
        check_goals = check_goals || std::strcmp(argv[i], "--check-goals") == 0;
    }
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    DropEvents drop;
    SetTvxEventSink(&drop);
    if (check_goals) {
        // The library lists the names of the benchmarks it has into the reporter's stream.
        char list_flag[] = "--benchmark_list_tests=true";
        char* list_argv[] = {argv[0], list_flag, nullptr};
        int list_argc = 2;
        benchmark::Initialize(&list_argc, list_argv);
        std::ostringstream listing;
        benchmark::ConsoleReporter lister;
        lister.SetOutputStream(&listing);
        benchmark::RunSpecifiedBenchmarks(&lister);
        std::vector<std::string> names;
        std::istringstream lines(listing.str());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                names.push_back(line);
        const int missing = bench::CheckGoalNames(bench::ProgramName(), names);
        benchmark::Shutdown();
        SetTvxEventSink(nullptr);
        return missing == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::GoalReporter reporter(bench::ProgramName());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGoals();
    benchmark::Shutdown();
    SetTvxEventSink(nullptr);
    return 0;
}
