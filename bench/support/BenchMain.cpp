// The entry point every benchmark program shares: the toolkit's base is initialised (strings,
// streams and the C-locale number module need it), events the measured code posts are dropped
// instead of piling up in a queue nobody runs, then the benchmarks named on the command line run
// and the goals of those that ran are checked.
#include "common/Events.h"
#include "BenchGoals.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

namespace {

class DropEvents : public CTvxEventSink
{
public:
    void Post(wxEvtHandler*, const wxEvent&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    DropEvents drop;
    SetTvxEventSink(&drop);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGoals();
    benchmark::Shutdown();
    SetTvxEventSink(nullptr);
    return 0;
}
