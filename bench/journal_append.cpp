// Appending table rows to the journal:
//   10 000 rows of ten tab-separated values into the editor, timed per block of 1 000 rows, so
//   the last block can be compared with the first (an append must not grow with the journal);
//   the same rows into a redirect file only (the file is opened per text and must stay linear).
// The editor needs the toolkit's windows: run with a display (DISPLAY set, Xvfb will do).
#include "app/ui/CJournalPanel.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "support/BenchWindows.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/richtext/richtextctrl.h>

namespace {

constexpr int ROWS = 10000;
constexpr int BLOCK = 1000;

wxString Row(int i)
{
    wxString row;
    for (int k = 0; k < 10; ++k)
        row += wxString::Format(wxT("%d.%03d\t"), i, k * 7);
    return row + wxT("\n");
}

bool StartWindows()
{
    return StartBenchWindows();
}

struct Journal
{
    Journal()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Journal"), wxDefaultPosition, wxSize(700, 500));
        panel = new CJournalPanel(frame);
        frame->Show();
        panel->LoadJournalFile(wxString());
    }
    ~Journal() { frame->Destroy(); }
    wxFrame* frame;
    CJournalPanel* panel;
};

void BM_JournalAppendToEditor(benchmark::State& state)
{
    if (!StartWindows()) {
        state.SkipWithError("no display for the editor");
        return;
    }
    double first = 0.0;
    double last = 0.0;
    for (auto _ : state) {
        Journal journal;
        for (int block = 0; block < ROWS / BLOCK; ++block) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < BLOCK; ++i)
                journal.panel->AddToJournal(Row(block * BLOCK + i));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (block == 0)
                first = seconds;
            last = seconds;
        }
        benchmark::DoNotOptimize(journal.panel->m_journal_ctrl->GetLastPosition());
    }
    state.counters["first_1000_s"] = first;
    state.counters["last_1000_s"] = last;
    // Goal: at most 2.
    state.counters["last_over_first"] = first > 0.0 ? last / first : 0.0;
}
BENCHMARK(BM_JournalAppendToEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JournalAppendToFile(benchmark::State& state)
{
    if (!StartWindows()) {
        state.SkipWithError("no display for the panel");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    const wxString path = wxFileName::CreateTempFileName(wxT("journal_bench"));
    for (auto _ : state) {
        state.PauseTiming();
        Journal journal;
        wxRemoveFile(path);
        journal.panel->m_redirect_file = path;
        journal.panel->m_send_to_journal = false;
        journal.panel->m_send_to_file = true;
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            journal.panel->AddToJournal(Row(i));
    }
    wxRemoveFile(path);
    state.SetItemsProcessed(state.iterations() * rows);
}
// Time per row stays flat from 1 000 to 10 000 rows.
BENCHMARK(BM_JournalAppendToFile)->Arg(1000)->Arg(ROWS)->Unit(benchmark::kMillisecond);

} // namespace
