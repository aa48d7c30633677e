// The results table of the analysis modules at the size an hour of ECG gives: 10,000 rows x 30
// shown parameters. The fill (statistics and cell texts) is set against formatting the same
// 300,000 values with snprintf in the same format (goal: within 2x), and the refill of a sheet of
// that size through the sheet layer is timed under a display (goal: 100 ms).

#include "analysis/CResultsTable.h"
#include "graphs/ui/CSheet.h"
#include "support/BenchWindows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <wx/frame.h>

namespace {

constexpr int ROWS = 10000;
constexpr int PARAMS = 32; // row number, time and 30 results

struct Fixture
{
    Fixture()
    {
        for (int j = 0; j < PARAMS; ++j)
            labels.push_back(wxString::Format(wxT("P%d"), j));
        values.resize(ROWS);
        for (int i = 0; i < ROWS; ++i) {
            values[i].resize(PARAMS);
            values[i][0] = i + 1;
            values[i][1] = 0.8 * i;
            for (int j = 2; j < PARAMS; ++j)
                values[i][j] = 100.0 * std::sin(0.001 * i * j) + j;
        }
        table.m_num_labels = PARAMS;
        table.m_short_labels = labels.data();
        table.m_columns.set();
        table.m_num_rows = ROWS;
        table.m_row_values = &values;
        table.m_row_texts = &texts;
        table.m_ticks.assign(ROWS, true);
        table.m_number_format = wxT("%.3f");
    }
    std::vector<wxString> labels;
    std::vector<std::vector<double>> values;
    std::vector<wxString> texts;
    CResultsTable table;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_ResultsTableFill(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        f.table.Fill();
        benchmark::DoNotOptimize(f.table.Cells().data());
    }
}
BENCHMARK(BM_ResultsTableFill)->Unit(benchmark::kMillisecond);

// The reference: the values of the 30 result columns and the time, each formatted with snprintf
// into a cell string of the same kind.
void BM_SnprintfCells(benchmark::State& state)
{
    Fixture& f = Data();
    std::vector<wxString> cells(static_cast<size_t>(ROWS) * (PARAMS - 1));
    for (auto _ : state) {
        char buffer[64];
        size_t k = 0;
        for (int i = 0; i < ROWS; ++i)
            for (int j = 1; j < PARAMS; ++j) {
                const int n = std::snprintf(buffer, sizeof buffer, "%.3f", f.values[i][j]);
                cells[k++] = wxString::FromAscii(buffer, static_cast<size_t>(n));
            }
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_SnprintfCells)->Unit(benchmark::kMillisecond);

// A shown frame holding a sheet filled with the fixture's cells; gone with the object.
struct ShownSheet
{
    ShownSheet()
    {
        Fixture& f = Data();
        f.table.Fill();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("results"), wxPoint(0, 0), wxSize(900, 400));
        sheet = new CSheet(frame, wxID_ANY);
        sheet->SetCells(f.table.Cells(), f.table.Rows(), f.table.Cols());
        frame->Show();
        YieldUntil([this] { return sheet->IsShownOnScreen(); });
    }
    ~ShownSheet()
    {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxFrame* frame;
    CSheet* sheet;
};

void BM_ResultsSheetRefill(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    Fixture& f = Data();
    ShownSheet shown;
    bool flip = false;
    for (auto _ : state) {
        // Alternate two fills so that every pass changes the texts.
        std::vector<wxString>& cells = f.table.Cells();
        if (flip)
            cells[0] = cells[0] == wxT("Yes") ? wxString(wxT("No")) : wxString(wxT("Yes"));
        flip = !flip;
        shown.sheet->SetCells(cells, f.table.Rows(), f.table.Cols());
        shown.sheet->SetRowLabels(f.table.RowLabels());
        wxTheApp->Yield(true);
    }
}
BENCHMARK(BM_ResultsSheetRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first two fills of a dialog also size every column to its contents (measured on a sample of
// rows: every cell of 10,000 rows takes seconds).
void BM_ResultsSheetAutoSize(benchmark::State& state)
{
    if (!StartBenchWindows()) {
        state.SkipWithError("no display");
        return;
    }
    ShownSheet shown;
    CSheet* sheet = shown.sheet;
    for (auto _ : state) {
        sheet->BeginBatch();
        for (int c = 0; c < sheet->GetNumberCols(); ++c)
            sheet->AutoSizeColSampled(c);
        sheet->EndBatch();
        wxTheApp->Yield(true);
    }
}
BENCHMARK(BM_ResultsSheetAutoSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
