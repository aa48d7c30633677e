// The calcium-transient dialog over a document built in memory: channel 0 holds five whole
// calcium transients and a sixth cut by the data end, channel 1 a flat trace. Opening from the
// main frame, the record, the detection between the cursors, the results sheet, the average with
// its markers, the graph menu, the scales and the average-transient export.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CCAcalculationsdialog.h"

#include "analysis/AutoMarkSignals.h"
#include "analysis/CalciumSignals.h"
#include "common/Events.h"
#include "common/SafeSave.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/PlotTestSupport.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using testsupport::RunPendingEvents;

namespace {

constexpr int ID_CA_COMMAND = 11074;
constexpr double FLAT_MAX = 10.0, FLAT_MIN = 0.0;

std::string CaText(const wxString& s) { return s.utf8_string(); }

void SendCaIdle(wxWindow* window)
{
    wxIdleEvent idle;
    window->GetEventHandler()->ProcessEvent(idle);
}

void SendCaMenu(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// The items of every graph menu the dialog popped up.
struct CaPopupRecorder
{
    CaPopupRecorder()
    {
        CCalculationsDialogBase::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            std::vector<std::string> items;
            for (wxMenuItem* item : menu.GetMenuItems())
                items.push_back(CaText(item->GetItemLabelText()) + (item->IsCheckable() ? "[check]" : ""));
            menus.push_back(items);
        });
    }
    ~CaPopupRecorder() { CCalculationsDialogBase::SetPopupHook(nullptr); }
    std::vector<std::vector<std::string>> menus;
};

class CaDialogTest : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        wxString name = testsupport::U(dir.File("cells7.tvxdat"));
        doc->SetFileName(name);
        RegisterAnalysisModules(program_dialogs);
    }
    void TearDown() override
    {
        for (wxWindow* w : windows)
            w->Destroy();
        RunPendingEvents();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // Channel 0 the transients (shown over 0 .. 500), channel 1 flat at 3 (0 .. 10).
    void MakeRecording(const std::deque<float>& transients = catest::Transients(), const wxString& unit = wxT("uM"))
    {
        const int points = static_cast<int>(transients.size());
        std::vector<signaltest::Signal> signals = {[transients](int i) { return transients[static_cast<size_t>(i)]; },
                                                   [](int) { return 3.0f; }};
        signaltest::AddSignalBlock(doc->m_data_module, 0, points, signals, catest::RATE);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Calcium"));
        s.m_analog_units[0].m_unit_name = unit;
        s.m_analog_units[1].SetTitle(wxT("Flat"));
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        for (int id = 0; id < 2; ++id) {
            int key = id;
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
            ASSERT_NE(channel, nullptr);
            if (id == 0)
                automarktest::FillDisplay(*channel, transients, catest::SCALE_MAX, catest::SCALE_MIN);
            else
                automarktest::FillDisplay(*channel, std::deque<float>(static_cast<size_t>(points), 3.0f), FLAT_MAX,
                                          FLAT_MIN);
        }
        CDisplayChannel::m_current_display_speed = static_cast<float>(catest::RATE);
        CDisplayChannel::SetCursorPositions(-1, -1);
    }

    // The dialog bound to the document after its first idle passes.
    CCAcalculationsdialog* Open(const COfflineCalcData* record = nullptr)
    {
        if (record)
            doc->SetAdvAnalysisTableSettings(6, *record);
        auto* d = new CCAcalculationsdialog(nullptr, wxID_ANY, wxT("Calcium Transients Calculations Dialog"));
        windows.push_back(d);
        d->UpdateDialogWithData(doc.get());
        Idle(d);
        return d;
    }
    static void Idle(CCAcalculationsdialog* d)
    {
        SendCaIdle(d);
        SendCaIdle(d);
    }
    static void MoveCursors(CCAcalculationsdialog* d, float a, float b)
    {
        d->m_raw_graph->SetCursors(a, b);
        wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CCalculationsDialogBase::ID_RAW_GRAPH);
        d->GetEventHandler()->ProcessEvent(moved);
        Idle(d);
    }
    CMainFrame& BuildFrame()
    {
        CMainFrame& f = Build();
        f.SetChartDialogs(&program_dialogs);
        return f;
    }

    CWxChartDialogs program_dialogs;
    std::vector<wxWindow*> windows;
};

wxString Cell(CCAcalculationsdialog* d, int r, int c) { return d->m_table->GetCellValue(r, c); }

// The sheet column of parameter p when every column is shown.
int ColumnOf(int p) { return p; }

} // namespace

TEST_F(CaDialogTest, MainFrameOpensOnRecordedTimeAndStoresOnOK)
{
    testsupport::ScopedDialogExpectations expect;
    BuildFrame();
    wxString name = testsupport::U(dir.File("cells7.tvxdat"));
    doc->SetFileName(name); // the new frame starts the document afresh
    Send(ID_CA_COMMAND); // no recorded time: no dialog
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);

    MakeRecording();
    const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(6);
    testsupport::ExpectDialog(
        "cells7",
        [](wxDialog& dialog) {
            auto& d = static_cast<CCAcalculationsdialog&>(dialog);
            EXPECT_TRUE(testsupport::SetControlValue(d.m_dpdt_a_spin, "20"));
        },
        wxID_CANCEL);
    Send(ID_CA_COMMAND);
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(6), before) << "Cancel stores nothing";

    testsupport::ExpectDialog(
        "cells7",
        [](wxDialog& dialog) {
            auto& d = static_cast<CCAcalculationsdialog&>(dialog);
            // Closed right after the change: the record holds it all the same.
            EXPECT_TRUE(testsupport::SetControlValue(d.m_dpdt_a_spin, "20"));
            EXPECT_TRUE(d.m_recalc_pending);
        },
        wxID_OK);
    Send(ID_CA_COMMAND);
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(6);
    EXPECT_EQ(stored.m_analysis_type, 6);
    EXPECT_EQ(stored.m_channels, std::vector<std::int32_t>{0});
    EXPECT_EQ(stored.m_params, (std::vector<double>{10.0, 20.0, 10.0}));
}

TEST_F(CaDialogTest, RecordIntoControls)
{
    MakeRecording();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::vector<std::int32_t> channels;
        std::vector<double> params;
        int channel_item;
        double tau, a, b;
    } cases[] = {
        {{}, {}, 0, 10, 5, 10},                 // no channel: id 0; no settings: the initial values
        {{1}, {7}, 1, 7, 5, 10},                // fewer than three settings keep the others
        {{42}, {nan, inf, -inf}, 0, 10, 1e6, -1e6}, // an id no longer present: the first channel
        {{1, 9, 9}, {1e300, 33.5, 2, 4, 5}, 1, 100, 33.5, 2}, // the fit level is a percentage
        {{0}, {10, 250, -20}, 0, 10, 250, -20},               // levels in nM, or below zero
        {{0}, {10, 3e6, -3e6}, 0, 10, 1e6, -1e6},             // beyond any channel: the bounds
    };
    for (const Case& c : cases) {
        COfflineCalcData record;
        record.m_analysis_type = 6;
        record.m_channels = c.channels;
        record.m_params = c.params;
        CCAcalculationsdialog* d = Open(&record);
        SCOPED_TRACE(c.channel_item);
        EXPECT_EQ(d->m_channel_combo->GetSelection(), c.channel_item);
        EXPECT_DOUBLE_EQ(d->m_tau_limit_spin->GetValue(), c.tau);
        EXPECT_DOUBLE_EQ(d->m_dpdt_a_spin->GetValue(), c.a);
        EXPECT_DOUBLE_EQ(d->m_dpdt_b_spin->GetValue(), c.b);
        EXPECT_EQ(d->GetAnalysisSettings()->m_channels[0], c.channel_item);
        EXPECT_EQ(d->GetAnalysisSettings()->m_params, (std::vector<double>{c.tau, c.a, c.b}));
        EXPECT_EQ(CaText(d->GetTitle()), "cells7");
    }
}

TEST_F(CaDialogTest, TransientsFillListSheetAverageAndGraph)
{
    MakeRecording();
    CCAcalculationsdialog* d = Open();
    ASSERT_EQ(d->m_num_rows, catest::TRANSIENTS);
    ASSERT_EQ(d->m_cycle_list->GetCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(CaText(d->m_cycle_list->GetString(i)), std::to_string(i + 1));
        EXPECT_TRUE(d->m_cycle_list->IsChecked(i));
    }
    EXPECT_EQ(d->m_cycle_list->GetSelection(), 0);
    EXPECT_EQ(d->m_window_length, 1200);

    // Sheet: units row, one row per transient, blank, #, Mean, SD, Max, Min.
    EXPECT_EQ(d->m_units_row, 1);
    EXPECT_EQ(d->m_table->GetNumberRows(), 5 + 1 + 6);
    EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(2))), "/sec");
    EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(12))), "uM*sec");
    EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(9))), "msec");
    EXPECT_EQ(CaText(Cell(d, 1, 0)), "Yes");
    EXPECT_NEAR(std::stod(CaText(Cell(d, 2, ColumnOf(8)))), catest::AMPLITUDE, 0.01);
    EXPECT_NEAR(std::stod(CaText(Cell(d, 2, ColumnOf(11)))), catest::PERIOD, 0.01);

    // Info text: the three selection lines of the whole display.
    EXPECT_EQ(d->m_sel_duration, catest::POINTS / catest::RATE);
    EXPECT_EQ(d->m_info_text->GetValue(), CCAAverage::InfoText(d->m_sel_start, d->m_sel_duration));
    EXPECT_EQ(d->m_info_text->GetNumberOfLines(), 4); // three lines and the empty one after the last

    // Graph: average green and selected red, both one pixel wide by the default styles; four
    // markers of transient 0, whose window starts at point 0.
    ASSERT_EQ(d->m_graph_series.size(), 4u);
    EXPECT_EQ(d->m_series_colours[2], *wxGREEN);
    EXPECT_EQ(d->m_series_colours[3], *wxRED);
    EXPECT_TRUE(d->m_series_styles.empty());
    EXPECT_EQ(d->m_average_points.size(), 1200u);
    EXPECT_EQ(d->m_selected_points.size(), 1200u);
    EXPECT_EQ(d->Average().size(), 1200u);
    ASSERT_EQ(d->m_cursor_labels.size(), 4u);
    EXPECT_EQ(CaText(d->m_cursor_labels[0]), "Min");
    EXPECT_FLOAT_EQ(d->m_cursor_positions[0], static_cast<float>(catest::FIRST));
    EXPECT_FLOAT_EQ(d->m_cursor_positions[2], static_cast<float>(catest::FIRST + catest::RISE));
    EXPECT_EQ(CaText(d->m_y_axis->GetTitle()), "Calcium (uM)");
    EXPECT_EQ(CaText(d->m_x_axis->GetTitle()), "Time (ms)");
    double max = 0, min = 0;
    d->m_x_axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 1200.0);
    EXPECT_DOUBLE_EQ(min, 0.0);
    for (const std::vector<CRealPoint>* series : d->m_graph_series)
        for (const CRealPoint& p : *series)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // Selecting transient 3: its window starts a tenth of the window before its start.
    d->m_cycle_list->SetSelection(2);
    wxCommandEvent select(wxEVT_LISTBOX, CCalculationsDialogBase::ID_CYCLE_LIST);
    d->GetEventHandler()->ProcessEvent(select);
    Idle(d);
    EXPECT_FLOAT_EQ(d->m_cursor_positions[0], 120.0f);
    EXPECT_TRUE(d->m_table->IsInSelection(1 + 2, 1));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ca-dialog.png"));
    // On the canvas: the average in green, the selected transient in red.
    RunPendingEvents();
    const wxImage picture = d->m_xy_graph->CopyImage();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_GT(plottest::CountColour(picture, *wxGREEN), 100);
    EXPECT_GT(plottest::CountColour(picture, *wxRED), 100);

    // Unticking transient 2 changes its cell, the summaries and the average, with no new detection.
    const std::vector<double> average_before = d->Average();
    const wxString count_before = Cell(d, 1 + 5 + 1, ColumnOf(8));
    d->m_cycle_list->Check(1, false);
    wxCommandEvent tick(wxEVT_CHECKLISTBOX, CCalculationsDialogBase::ID_CYCLE_LIST);
    tick.SetInt(1);
    d->GetEventHandler()->ProcessEvent(tick);
    Idle(d);
    EXPECT_FALSE(d->m_cycle_list->IsChecked(1)) << "a new detection would have ticked it again";
    EXPECT_EQ(CaText(Cell(d, 2, 0)), "No");
    EXPECT_EQ(CaText(count_before), "5");
    EXPECT_EQ(CaText(Cell(d, 1 + 5 + 1, ColumnOf(8))), "4");
    EXPECT_NE(d->Average(), average_before);
    EXPECT_EQ(d->m_row_values[1][0], 0.0);
}

// A noisy train in nM on a raised baseline, as a physiologist records it: with the module's
// defaults the sheet shows every decay constant within 5 % of the train's 300 ms.
TEST_F(CaDialogTest, NoisyTrainOnARaisedBaselineGivesItsDecayConstants)
{
    MakeRecording(catest::NoisyTrain(100.0));
    CCAcalculationsdialog* d = Open();
    ASSERT_EQ(d->m_num_rows, catest::NOISY_COUNT - 1);
    for (int r = 0; r < d->m_num_rows; ++r)
        for (int p : {13, 14, 15}) {
            const double tau = std::stod(CaText(Cell(d, d->m_units_row + r, ColumnOf(p))));
            EXPECT_NEAR(tau, catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "row " << r << " column " << p;
        }
    d->SetSize(1100, 800);
    d->Show();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ca-noisy-train.png"));
}

// Transients paced at 3 Hz, each rising on the last one's decay of 300 ms, 280 ms into it, under
// noise of 1 % of their amplitude: over the whole recording and from a selection that opens on
// the second transient's peak (no transient from rest before it), the sheet reads every row's
// Tau W, Tau L and Tau G within 5 % of the 300 ms the train was made with, and the status counts
// the transients with nothing left unread.
TEST_F(CaDialogTest, TransientsPacedAt3HzShowTheirDecayConstants)
{
    catest::CaTrain train;
    train.amplitude = 200.0;
    train.rise_ms = 20.0;
    train.period_ms = 1000.0 / 3.0;
    train.count = 6;
    train.noise = 2.0;
    MakeRecording(train.Samples(), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    const auto expect_decays = [&](int rows) {
        ASSERT_EQ(d->m_num_rows, rows);
        EXPECT_EQ(CaText(d->m_status_text->GetLabel()), std::to_string(rows) + " transients found");
        for (int r = 0; r < d->m_num_rows; ++r)
            for (int p : {13, 14, 15}) {
                const double tau = std::stod(CaText(Cell(d, d->m_units_row + r, ColumnOf(p))));
                EXPECT_NEAR(tau, train.tau_ms, 0.05 * train.tau_ms) << "row " << r << " column " << p;
            }
    };
    expect_decays(train.count - 1);
    MoveCursors(d, static_cast<float>(train.Onset(1) + train.rise_ms), static_cast<float>(train.Points()));
    expect_decays(train.count - 3);
}

// Ten transients with a 20-ms rise, 300 ms decay and noise of 0.7 % of their amplitude, for three
// noise draws: every row of the sheet reads Tau W, Tau L and Tau G within 5 % of 300 ms.
class CaDyeTest : public CaDialogTest, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(CaDyeTest, NoisyTransientsGiveTheirDecayConstants)
{
    MakeRecording(catest::DyeTrain(GetParam()), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    ASSERT_GE(d->m_num_rows, catest::DYE_COUNT - 1);
    for (int r = 0; r < catest::DYE_COUNT - 1; ++r)
        for (int p : {13, 14, 15}) {
            const double tau = std::stod(CaText(Cell(d, d->m_units_row + r, ColumnOf(p))));
            EXPECT_NEAR(tau, catest::DYE_TAU_MS, 0.05 * catest::DYE_TAU_MS) << "row " << r << " column " << p;
        }
}

INSTANTIATE_TEST_SUITE_P(NoiseDraws, CaDyeTest, ::testing::Values(11u, 12u, 13u));

// Transients rising over 20 ms by 400 nM, noise SD 1 nM, on baselines of 0 and 100 nM: each
// row's rise is the 20 ms from where the upstroke leaves the baseline's noise band to the peak,
// its amplitude 400 and its Min the baseline; the averaged transient, aligned on the onsets,
// keeps the whole 400; the sheet labels the values in the channel's unit.
class CaRiseTest : public CaDialogTest
{
protected:
    void Check(double baseline)
    {
        MakeRecording(catest::NoisyTrain(baseline), wxT("nM"));
        CCAcalculationsdialog* d = Open();
        ASSERT_EQ(d->m_num_rows, catest::NOISY_COUNT - 1);
        EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(3))), "nM");
        EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(5))), "nM/sec");
        EXPECT_EQ(CaText(Cell(d, 0, ColumnOf(12))), "nM*sec");
        EXPECT_EQ(CaText(d->m_y_axis->GetTitle()), "Calcium (nM)");
        for (int r = 0; r < d->m_num_rows; ++r) {
            const auto value = [&](int p) { return std::stod(CaText(Cell(d, d->m_units_row + r, ColumnOf(p)))); };
            EXPECT_NEAR(value(9), static_cast<double>(catest::NOISY_RISE), 2.0) << "Rise, row " << r;
            EXPECT_NEAR(value(8), catest::NOISY_AMPLITUDE, 5.0) << "Amplitude, row " << r;
            EXPECT_NEAR(value(4), baseline, 4.0) << "Min, row " << r;
            EXPECT_NEAR(value(13), catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "Tau W, row " << r;
        }
        const std::vector<double>& average = d->Average();
        ASSERT_FALSE(average.empty());
        EXPECT_NEAR(*std::max_element(average.begin(), average.end()) - average.front(), catest::NOISY_AMPLITUDE,
                    5.0);

        // One transient chosen from inside the decay of the one before it (290 ms after that
        // one's start) to the end of its own decay: it starts at its onset all the same.
        const float from = static_cast<float>(catest::NOISY_FIRST + 290);
        const float to = static_cast<float>(catest::NOISY_FIRST + 2 * catest::NOISY_PERIOD - 100);
        MoveCursors(d, from, to);
        ASSERT_EQ(d->m_num_rows, 1);
        const auto value = [&](int p) { return std::stod(CaText(Cell(d, d->m_units_row, ColumnOf(p)))); };
        EXPECT_NEAR(value(9), static_cast<double>(catest::NOISY_RISE), 2.0) << "Rise";
        EXPECT_NEAR(value(8), catest::NOISY_AMPLITUDE, 5.0) << "Amplitude";
        EXPECT_NEAR(value(4), baseline, 4.0) << "Min";
        EXPECT_NEAR(value(13), catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "Tau W";
        EXPECT_NEAR(d->m_row_values[0][20], catest::NOISY_FIRST + catest::NOISY_PERIOD, 2.0) << "onset";
        if (baseline == 100.0) {
            d->SetSize(1100, 800);
            d->Show();
            RunPendingEvents();
            EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ca-one-transient-onset.png"));
        }
    }
};

TEST_F(CaRiseTest, ZeroBaseline)
{
    Check(0.0);
}

TEST_F(CaRiseTest, RaisedBaseline)
{
    Check(100.0);
}

// The stretch chosen in the module stays through a channel switch and back.
TEST_F(CaDialogTest, ChannelSwitchKeepsTheChosenStretch)
{
    MakeRecording();
    CCAcalculationsdialog* d = Open();
    ASSERT_EQ(d->m_num_rows, catest::TRANSIENTS);
    MoveCursors(d, 900.0f, 1700.0f);
    ASSERT_EQ(d->m_num_rows, 1);
    ASSERT_TRUE(testsupport::SetControlValue(d->m_channel_combo, "Flat"));
    Idle(d);
    EXPECT_EQ(d->m_num_rows, 0);
    ASSERT_TRUE(testsupport::SetControlValue(d->m_channel_combo, "Calcium"));
    Idle(d);
    int mode = 0;
    std::vector<float> cursors;
    d->m_raw_graph->GetCursorLocations(mode, cursors);
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_FLOAT_EQ(std::min(cursors[0], cursors[1]), 900.0f);
    EXPECT_FLOAT_EQ(std::max(cursors[0], cursors[1]), 1700.0f);
    EXPECT_EQ(d->m_num_rows, 1);
    EXPECT_EQ(d->m_sel_duration, 0.8);
}

// Selections without a whole transient, and a flat channel: no row in the list or the sheet, a
// status line that says why, nothing drawn that is not finite.
TEST_F(CaDialogTest, CursorsChannelsAndFlatTraces)
{
    MakeRecording();
    // One main-chart cursor at c: points 0 to c.
    CDisplayChannel::SetCursorPositions(2600, -1);
    CCAcalculationsdialog* d = Open();
    EXPECT_EQ(d->m_sel_duration, 2.6);
    EXPECT_EQ(d->m_num_rows, 2) << "onsets at 50, 1050 and 2050";
    EXPECT_EQ(CaText(d->m_status_text->GetLabel()), "2 transients found");

    // One transient from its baseline to the selection's end: one row, the window its length.
    MoveCursors(d, 1700.0f, 900.0f);
    ASSERT_EQ(d->m_num_rows, 1);
    EXPECT_EQ(d->m_window_length, 650);
    EXPECT_EQ(d->m_table->GetNumberRows(), 1 + 1 + 6);
    EXPECT_EQ(d->m_row_values[0][20], 1050.0);
    EXPECT_EQ(CaText(d->m_status_text->GetLabel()), "1 transient found");

    const auto expect_none = [&](const wxString& status) {
        EXPECT_EQ(d->m_num_rows, 0);
        EXPECT_EQ(d->m_cycle_list->GetCount(), 0u);
        EXPECT_EQ(d->m_table->GetNumberRows(), 1 + 6);
        EXPECT_EQ(CaText(Cell(d, d->m_units_row, ColumnOf(8))), "");
        EXPECT_EQ(CaText(d->m_status_text->GetLabel().Left(status.length())), CaText(status));
        EXPECT_TRUE(d->m_selected_points.empty());
        double max = 0, min = 0;
        d->m_x_axis->GetScale(max, min);
        EXPECT_GT(max, min);
        for (const float x : d->m_cursor_positions)
            EXPECT_TRUE(std::isfinite(x));
    };
    // Inside one decay; from the middle of a rise to the next baseline; both cursors on a point.
    MoveCursors(d, 1900.0f, 1200.0f);
    expect_none(wxT("No transients: nothing between the cursors rises clear of the channel's noise (SD "));
    MoveCursors(d, 1060.0f, 1900.0f);
    expect_none(wxT("No whole transient between the cursors: a transient needs its baseline, its rise and its fall "
                    "inside the selection"));
    MoveCursors(d, 500.0f, 500.0f);
    expect_none(wxT("No transients: the selection holds fewer than three points"));

    // The flat channel (the stretch kept through the switch): no row; the slope trace flat;
    // buffers finite.
    MoveCursors(d, 0.0f, static_cast<float>(catest::POINTS));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_channel_combo, "Flat"));
    Idle(d);
    EXPECT_EQ(d->GetAnalysisSettings()->m_channels[0], 1);
    expect_none(wxT("No transients: the channel does not change between the cursors"));
    ASSERT_EQ(d->m_raw_samples.size(), static_cast<size_t>(2 * catest::POINTS));
    for (size_t i = 0; i < d->m_raw_samples.size(); ++i)
        ASSERT_TRUE(std::isfinite(d->m_raw_samples[i])) << i;
    EXPECT_FLOAT_EQ(d->m_raw_samples[catest::POINTS + 100], d->m_raw_samples[catest::POINTS + 3000]);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], FLAT_MAX) << "autoscale takes the new channel's scale";
}

// The recording the fault was seen on: one transient (baseline 100 nM, amplitude 300, 300 ms,
// rise 20 ms) in 3 s at 1000 points a second with noise of 2 % and 3 % of its amplitude. The sheet
// shows one row, not a row per noise wiggle: Time 0.500 s, Max, Min and Amplitude within 3 % of
// the amplitude of the peak of 400, the baseline of 100 and the amplitude of 300, and Tau W, Tau L and Tau G within 5 % of 300 ms; the status
// says one transient.
class CaOneNoisyTransientTest : public CaDialogTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(CaOneNoisyTransientTest, ReadsOneRowWithItsDecay)
{
    const double noise = GetParam();
    MakeRecording(catest::OneTransient(noise).Samples(), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    ASSERT_EQ(d->m_num_rows, 1);
    EXPECT_EQ(d->m_table->GetNumberRows(), 1 + 1 + 6);
    EXPECT_EQ(CaText(d->m_status_text->GetLabel()), "1 transient found");
    const auto value = [&](int p) { return std::stod(CaText(Cell(d, d->m_units_row, ColumnOf(p)))); };
    EXPECT_NEAR(value(1), 0.500, 0.003) << "Time";
    // The generator's peak of 400, baseline of 100 and amplitude of 300, each within 3 % of the
    // amplitude (a single sample reads Max 408.7 and 413.5, Min 89.2 and 83.7).
    EXPECT_NEAR(value(3), 400.0, 9.0) << "Max";
    EXPECT_NEAR(value(4), 100.0, 9.0) << "Min";
    EXPECT_NEAR(value(8), 300.0, 9.0) << "Amplitude";
    for (int p : {13, 14, 15})
        EXPECT_NEAR(value(p), 300.0, 15.0) << "column " << p;
    // Slopes, nM/sec. The rise 300 (1 - (1 - t / 20 ms)^2), steepest at its onset (30000 nM/sec,
    // a kink no reading through the noise sees), crosses a quarter and three quarters of its height
    // at 2.7 and 10 ms; over its samples 3 to 9 it rises as a line of 300 x 2 (1 - 6 / 20) / 20 ms
    // = 21000 nM/sec, read within three SDs of the noise of that line's slope (noise x 1000 / root
    // 28) and the 1500 nM/sec the line's middle moving by a sample makes (the noisy trace may cross
    // either level a sample off). The decay falls fastest at the peak, 300 nM / 300 ms = 1000
    // nM/sec, read within 5 % and the 1.25 noise SDs of Max over 300 ms. (The largest and smallest
    // derivative samples read 26591 and -6018 at 2 % noise, 26762 and -9025 at 3 %.)
    EXPECT_NEAR(value(5), 21000.0, 3.0 * noise * 1000.0 / std::sqrt(28.0) + 1500.0) << "Max Slope";
    EXPECT_NEAR(value(6), -1000.0, 50.0 + 1.25 * noise / 0.3) << "Min Slope";
    d->SetSize(1100, 800);
    d->Show();
    RunPendingEvents();
    EXPECT_TRUE(
        testsupport::SaveShownScreenshot(d, noise < 7.0 ? "ca-one-transient-2pc.png" : "ca-one-transient-3pc.png"));
}

INSTANTIATE_TEST_SUITE_P(NoiseLevels, CaOneNoisyTransientTest, ::testing::Values(6.0, 9.0));

// DPDT A and B typed into their fields on a noisy transient that decays to 0 (300 exp(-t / 300
// ms) at 2 % noise): the decay falls through 75 and 50 nM at 75 / 0.3 = 250 and 50 / 0.3 = 167
// nM/sec, 416 and 538 ms after its peak, read by a line over up to 300 samples either side;
// the table shows each within 3 % and three SDs of that line's noise (6 x 1000 / root(300 x 301 x
// 601 / 3) = 1.4 nM/sec). A derivative sample at the first sample below the level reads the
// noise's draw there, some 1600 nM/sec SD.
TEST_F(CaDialogTest, LevelSlopesTypedInReadTheDecaysSlope)
{
    MakeRecording(catest::OneTransient(6.0, 0.0).Samples(), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    ASSERT_EQ(d->m_num_rows, 1);
    ASSERT_TRUE(testsupport::SetControlValue(d->m_dpdt_a_spin, "75"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_dpdt_b_spin, "50"));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !d->m_recalc_pending; }));
    ASSERT_EQ(d->m_num_rows, 1);
    const auto value = [&](int p) { return std::stod(CaText(Cell(d, d->m_units_row, ColumnOf(p)))); };
    EXPECT_NEAR(value(17), -250.0, 0.03 * 250.0 + 3.0 * 1.4) << "dPdT A";
    EXPECT_NEAR(value(18), -50.0 / 0.3, 0.03 * 50.0 / 0.3 + 3.0 * 1.4) << "dPdT B";
}

// DPDT A and B typed with the keyboard and left with Tab, on a transient from a baseline of 100 nM
// to 400 nM decaying as 300 exp(-t / 300 ms): at 250 and 150 nM it falls at (L - 100) / 0.3 s, 500
// and 167 nM/sec. The first sample at or below a level lies less than a sample's fall below it,
// and the slope is read half a sample on, so the table reads each within 1 %. Text that is no
// number is refused with the message every number field gives and the level stays; a level beyond
// any channel is brought to the field's bound.
TEST_F(CaDialogTest, LevelsAboveAHundredNanomolarReadTheDecaysSlope)
{
    const catest::CaTrain train = catest::OneTransient(0.0);
    MakeRecording(train.Samples(), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    d->Show();
    ASSERT_TRUE(testsupport::WaitUntilPlaced(d));
    ASSERT_EQ(d->m_num_rows, 1);
    const auto value = [&](int p) { return std::stod(CaText(Cell(d, d->m_units_row, ColumnOf(p)))); };
    const auto slope_at = [&](double level) { return -(level - train.base) / (train.tau_ms / 1000.0); };

    ASSERT_TRUE(testsupport::TypeAndTab(d->m_dpdt_a_spin, "250"));
    ASSERT_TRUE(testsupport::TypeAndTab(d->m_dpdt_b_spin, "150"));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !d->m_recalc_pending; }));
    ASSERT_EQ(d->m_num_rows, 1);
    EXPECT_NEAR(value(17), slope_at(250.0), 0.01 * 500.0) << "dPdT A";
    EXPECT_NEAR(value(18), slope_at(150.0), 0.01 * 500.0 / 3.0) << "dPdT B";
    EXPECT_EQ(d->GetAnalysisSettings()->m_params, (std::vector<double>{10.0, 250.0, 150.0}));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ca-levels-in-nm.png"));

    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK,
                                      {"\"DPDT A\" needs a number; \"abc\" is not one. The field keeps its value."});
        EXPECT_TRUE(testsupport::TypeAndTab(d->m_dpdt_a_spin, "abc"));
    }
    EXPECT_DOUBLE_EQ(d->m_dpdt_a_spin->GetValue(), 250.0);
    EXPECT_EQ(CaText(d->m_dpdt_a_spin->GetTextValue()), "250");

    struct Beyond
    {
        const char* typed;
        double taken;
    } beyond[] = {{"2e6", 1e6}, {"-5000000", -1e6}};
    for (const Beyond& b : beyond) {
        SCOPED_TRACE(b.typed);
        ASSERT_TRUE(testsupport::TypeAndTab(d->m_dpdt_b_spin, b.typed));
        EXPECT_DOUBLE_EQ(d->m_dpdt_b_spin->GetValue(), b.taken);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !d->m_recalc_pending; }));
        EXPECT_EQ(d->GetAnalysisSettings()->m_params, (std::vector<double>{10.0, 250.0, b.taken}));
    }
}

// Noise alone: no row, and a status that names the noise's SD in the channel's unit.
TEST_F(CaDialogTest, NoiseAloneShowsNoRowAndSaysWhy)
{
    catest::CaTrain noise;
    noise.count = 0;
    noise.first_ms = 3000.0;
    noise.noise = 6.0;
    MakeRecording(noise.Samples(), wxT("nM"));
    CCAcalculationsdialog* d = Open();
    EXPECT_EQ(d->m_num_rows, 0);
    EXPECT_EQ(d->m_table->GetNumberRows(), 1 + 6);
    const wxString status = d->m_status_text->GetLabel();
    const wxString head = wxT("No transients: nothing between the cursors rises clear of the channel's noise (SD ");
    ASSERT_TRUE(status.StartsWith(head)) << status;
    EXPECT_NEAR(std::stod(CaText(status.Mid(head.length()))), 6.0, 0.5) << status;
    EXPECT_TRUE(status.EndsWith(wxT(" nM)"))) << status;
}

TEST_F(CaDialogTest, GraphMenuAndScales)
{
    MakeRecording();
    CCAcalculationsdialog* d = Open();
    CaPopupRecorder popups;
    wxCommandEvent button(wxEVT_BUTTON, CCalculationsDialogBase::ID_GRAPH_MENU_BUTTON);
    d->GetEventHandler()->ProcessEvent(button);
    ASSERT_EQ(popups.menus.size(), 1u);
    EXPECT_EQ(popups.menus[0], (std::vector<std::string>{"Copy Graph", "Export Avg. data", "Set Y axis Scale",
                                                         "AutoScale Y axis[check]"}));

    testsupport::ScopedDialogExpectations expect;
    const auto answer_scale = [](const std::string& max, const std::string& min, int code) {
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [max, min](wxDialog& dialog) {
                auto& scale = static_cast<CSetScaleDlg&>(dialog);
                EXPECT_TRUE(testsupport::SetControlValue(scale.m_max_ctrl, max));
                EXPECT_TRUE(testsupport::SetControlValue(scale.m_min_ctrl, min));
            },
            code);
    };
    answer_scale("2", "-1", wxID_OK);
    SendCaMenu(d, CCalculationsDialogBase::ID_SET_Y_SCALE);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], 2.0);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[3], -1.0);
    EXPECT_FALSE(d->m_auto_scale_y);

    // Cancel keeps the range; autoscale stays off.
    SendCaMenu(d, CCalculationsDialogBase::ID_AUTOSCALE_Y);
    EXPECT_TRUE(d->m_auto_scale_y);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], catest::SCALE_MAX);
    answer_scale("7", "3", wxID_CANCEL);
    SendCaMenu(d, CCalculationsDialogBase::ID_SET_Y_SCALE);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], catest::SCALE_MAX);
    EXPECT_FALSE(d->m_auto_scale_y);

    // The typed numbers are the range.
    answer_scale("12", "0", wxID_OK);
    SendCaMenu(d, CCalculationsDialogBase::ID_SET_Y_SCALE);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], 12.0);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[3], 0.0);
    Idle(d);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);

    // The X axis spans the averaging window after every redraw, whatever its panel reported.
    d->m_x_axis->SetTitleAndScaling(wxT("Time (ms)"), 300.0, 100.0, 0, 5, false, wxT("%4.2f"), *wxBLACK);
    wxCommandEvent changed(wxEVT_TVX_AXIS_CHANGESCALE, CCalculationsDialogBase::ID_X_AXIS);
    d->GetEventHandler()->ProcessEvent(changed);
    EXPECT_FALSE(d->m_auto_scale_x);
    Idle(d);
    double max = 0, min = 0;
    d->m_x_axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 1200.0);
    EXPECT_DOUBLE_EQ(min, 0.0);
}

TEST_F(CaDialogTest, ExportOfTheAverageTransient)
{
    MakeRecording();
    CCAcalculationsdialog* d = Open();
    testsupport::ScopedDialogExpectations expect;

    // Right after opening: the average of all transients, the same text for both filters.
    const std::string txt = dir.File("avg.txt");
    const std::string csv = dir.File("avg.csv");
    testsupport::ExpectFileDialog(txt, {true, "Tab Separated Text File (*.txt)|*.txt | Comma Separated Text File "
                                              "(*.csv)|*.csv",
                                        {}});
    SendCaMenu(d, CCAcalculationsdialog::ID_EXPORT_AVG_CYCLE);
    testsupport::ExpectFileDialog(csv, {true, {}, 1});
    SendCaMenu(d, CCAcalculationsdialog::ID_EXPORT_AVG_CYCLE);
    const std::string text = testsupport::ReadAll(txt);
    EXPECT_EQ(text, testsupport::ReadAll(csv));
    EXPECT_EQ(text, CaText(CCAAverage::ExportText(d->Average(), catest::RATE)));
    EXPECT_EQ(text.rfind("Average Cycle Export \nSampling Speed: 1000\nCa Concentration\n ", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 1200 + 1);

    // Nothing ticked: the header lines and the final blank line only.
    for (unsigned i = 0; i < d->m_cycle_list->GetCount(); ++i)
        d->m_cycle_list->Check(i, false);
    d->m_graph_pending = true;
    Idle(d);
    testsupport::ExpectFileDialog(txt);
    SendCaMenu(d, CCAcalculationsdialog::ID_EXPORT_AVG_CYCLE);
    EXPECT_EQ(testsupport::ReadAll(txt), "Average Cycle Export \nSampling Speed: 1000\nCa Concentration\n \n");

    // A file that cannot be written (the disk fills up): a message naming it, the file unchanged.
    {
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ExpectFileDialog(txt);
        testsupport::ExpectMessageBox(wxID_OK, {"The file could not be written:\n" + txt, {}});
        SendCaMenu(d, CCAcalculationsdialog::ID_EXPORT_AVG_CYCLE);
    }
    EXPECT_EQ(testsupport::ReadAll(txt), "Average Cycle Export \nSampling Speed: 1000\nCa Concentration\n \n");
    testsupport::ExpectFileDialogCancel();
    SendCaMenu(d, CCAcalculationsdialog::ID_EXPORT_AVG_CYCLE);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}
