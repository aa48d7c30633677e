// The spike-sorting dialog on a recording built in memory: a spike train at 10 000 samples/s on
// channel 0 (shown point for point) and a flat channel 1. Its record, the detection and groups,
// the spike graph, scales, the average export, bad input, and the main frame's command.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CNeurocalculationdialog.h"

#include "analysis/AutoMarkSignals.h"
#include "common/Events.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/PlotTestSupport.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace spiketest {

constexpr int POINTS = 10000;
constexpr double RATE = 10000.0;
constexpr int ID_NEURO_COMMAND = 11078;

// Peak k at 250 + 500 k, 3 + k % 3 high, 5 samples either side, over a baseline of -0.5.
inline float Train(int i)
{
    const int k = i / 500;
    const int p = 250 + 500 * k;
    const double height = 3.0 + k % 3;
    const double shape = std::max(0.0, 1.0 - std::abs(i - p) / 5.0);
    return static_cast<float>(-0.5 + (height + 0.5) * shape);
}

std::string Utf8(const wxString& s) { return s.utf8_string(); }

class NeuroDialogTest : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        RegisterAnalysisModules(program_dialogs);
        wxString name = testsupport::U(dir.File("cell3.tvxdat"));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        for (wxWindow* w : windows)
            w->Destroy();
        testsupport::RunPendingEvents();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }
    // The spike train and the flat channel in one block (or the blocks `add` makes), shown point
    // for point from the display start `start` (seconds) for one second.
    void MakeRecording(const std::function<void()>& add = {}, double start = 0.0)
    {
        doc->m_data_module.m_block_list.clear();
        if (add)
            add();
        else
            signaltest::AddSignalBlock(doc->m_data_module, 0, POINTS, {Train, [](int) { return 0.0f; }}, RATE);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Spikes"));
        s.m_analog_units[1].SetTitle(wxT("Flat"));
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        doc->m_data_module.m_display_start = start;
        doc->m_data_module.m_display_span = POINTS / RATE;
        std::deque<float> spikes;
        std::deque<float> flat(POINTS, 0.0f);
        for (int i = 0; i < POINTS; ++i)
            spikes.push_back(Train(i));
        for (int id = 0; id < 2; ++id) {
            int key = id;
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
            ASSERT_NE(channel, nullptr);
            automarktest::FillDisplay(*channel, id == 0 ? spikes : flat, 6.0, -1.0);
        }
        CDisplayChannel::m_current_display_speed = static_cast<float>(RATE);
    }
    CNeurocalculationdialog* Open()
    {
        auto* d = new CNeurocalculationdialog(nullptr, wxID_ANY, wxT("Neuro Calculations Dialog"));
        windows.push_back(d);
        d->UpdateDialogWithData(doc.get());
        return d;
    }
    void Idle(wxWindow* w)
    {
        wxIdleEvent idle;
        w->GetEventHandler()->ProcessEvent(idle);
    }
    void Command(wxWindow* w, wxEventType type, int id, int selection = -1)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(w);
        event.SetInt(selection);
        w->GetEventHandler()->ProcessEvent(event);
    }
    // Minimum amplitude 1, duration 3 ms, groups of `size` `unit`, then "Find All Spikes".
    void Find(CNeurocalculationdialog* d, int size = 3, int unit = 0, double amplitude = 1.0)
    {
        d->m_min_amplitude_spin->SetValue(amplitude);
        d->m_spike_duration_spin->SetValue(3.0);
        d->m_average_spin->SetValue(size);
        d->m_average_unit_combo->SetSelection(unit);
        Command(d, wxEVT_SPINCTRLDOUBLE, CNeurocalculationdialog::ID_MIN_AMPLITUDE);
        Command(d, wxEVT_SPINCTRL, CNeurocalculationdialog::ID_AVERAGE);
        Command(d, wxEVT_BUTTON, CNeurocalculationdialog::ID_FIND_SPIKES);
        Idle(d);
    }
    void SelectGroup(CNeurocalculationdialog* d, int g)
    {
        d->m_cycle_list->SetSelection(g);
        Command(d, wxEVT_LISTBOX, CCalculationsDialogBase::ID_CYCLE_LIST, g);
        Idle(d);
    }

    CWxChartDialogs program_dialogs;
    std::vector<wxWindow*> windows;
};

} // namespace spiketest

using spiketest::NeuroDialogTest;
using spiketest::Utf8;

TEST_F(NeuroDialogTest, OwnRecordDefaultsAndStoredSettings)
{
    MakeRecording();
    // The PV loop's record holds settings: the spike module starts from its own defaults.
    COfflineCalcData pv;
    pv.m_channels = {1};
    pv.m_params = {0.0, 50.0, 7.0, 4.0};
    doc->SetAdvAnalysisTableSettings(0, pv);
    CNeurocalculationdialog* d = Open();
    EXPECT_EQ(Utf8(d->GetTitle()), "Spike Sorting : cell3");
    EXPECT_EQ(d->m_spike_channel_combo->GetSelection(), 0);
    EXPECT_EQ(Utf8(d->m_spike_channel_combo->GetValue()), "Spikes");
    EXPECT_TRUE(d->m_complete_block_radio->GetValue());
    EXPECT_EQ(d->m_min_amplitude_spin->GetValue(), 0.0);
    EXPECT_EQ(d->m_average_spin->GetValue(), 1);
    EXPECT_EQ(Utf8(d->m_average_unit_combo->GetValue()), "beats");
    EXPECT_EQ(Utf8(d->m_spike_duration_spin->GetTextValue()), "10");
    const COfflineCalcData saved = *d->GetAnalysisSettings();
    EXPECT_EQ(saved.m_analysis_type, 10);
    EXPECT_EQ(saved.m_params, (std::vector<double>{1.0, 0.0, 10.0, 1.0}));
    EXPECT_EQ(saved.m_channels, std::vector<std::int32_t>{0});
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(0), pv);

    // A stored group of 5 seconds, a 3 ms duration and a channel that no longer exists.
    COfflineCalcData stored;
    stored.m_channels = {42};
    stored.m_params = {0.0, 2.0, 3.0, -5.0};
    doc->SetAdvAnalysisTableSettings(10, stored);
    CNeurocalculationdialog* again = Open();
    EXPECT_TRUE(again->m_selection_radio->GetValue());
    EXPECT_EQ(Utf8(again->m_average_unit_combo->GetValue()), "seconds");
    EXPECT_EQ(again->m_average_spin->GetValue(), 5);
    const COfflineCalcData back = *again->GetAnalysisSettings();
    EXPECT_EQ(back.m_params, (std::vector<double>{0.0, 2.0, 3.0, -5.0}));
    EXPECT_EQ(back.m_channels, std::vector<std::int32_t>{0}) << "the first channel's id replaces a stale one";
    EXPECT_NEAR(again->m_min_view_time, -0.0015, 1e-9);
    EXPECT_NEAR(again->m_max_view_time, 0.0015, 1e-9);

    // NaN, infinities and huge values come into the controls' ranges.
    stored.m_params = {1.0, std::nan(""), 1e300, -std::numeric_limits<double>::infinity()};
    doc->SetAdvAnalysisTableSettings(10, stored);
    CNeurocalculationdialog* odd = Open();
    EXPECT_EQ(odd->m_min_amplitude_spin->GetValue(), 0.0);
    EXPECT_EQ(odd->m_spike_duration_spin->GetValue(), 10000.0);
    EXPECT_EQ(odd->m_average_spin->GetValue(), 100);
    EXPECT_EQ(Utf8(odd->m_average_unit_combo->GetValue()), "seconds");
}

TEST_F(NeuroDialogTest, FindAllSpikesGroupsListsAndDraws)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    d->Show();
    testsupport::RunPendingEvents();
    Find(d);
    // 20 maxima, 20 spikes, groups of 3: spikes 18 and 19 make no whole group.
    EXPECT_EQ(SpikeCount(d->m_spikes), 20);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0, 3, 6, 9, 12, 15, 18}));
    EXPECT_EQ(d->m_cycle_list->GetCount(), 6u);
    ASSERT_EQ(d->m_num_rows, 6);
    EXPECT_DOUBLE_EQ(d->m_row_values[1][1], 1750 / spiketest::RATE);
    // Group 2 holds spikes 3, 4 and 5 high (mean 4) over -0.5, 5 samples either side: a spike h
    // high is 10 (1 - (h / 2 + 0.5) / (h + 0.5)) samples wide at half its height.
    EXPECT_NEAR(d->m_row_values[1][2], 4.0, 1e-5);
    double width = 0.0;
    for (double h : {3.0, 4.0, 5.0})
        width += 10.0 * (1.0 - (h / 2.0 + 0.5) / (h + 0.5)) / 3.0;
    EXPECT_NEAR(d->m_row_values[1][3], width / spiketest::RATE * 1000.0, 1e-6);
    EXPECT_EQ(d->m_table->GetNumberRows(), 12);
    EXPECT_EQ(Utf8(d->m_info_text->GetValue()), "Outliers \n\n");
    EXPECT_EQ(Utf8(d->m_status_text->GetLabel()), "Done: Creating Groups");
    // The raw strip marks every maximum between the cursors (3000 .. 7000).
    for (int p = 3250; p <= 6750; p += 500)
        EXPECT_EQ(d->m_peak_marks[static_cast<size_t>(p)], 1.0f) << p;
    EXPECT_EQ(std::count(d->m_peak_marks.begin(), d->m_peak_marks.end(), 1.0f), 8);

    // Group 3: its spikes listed, its row selected, grey curves, the first spike black, the
    // average red in the canvas.
    SelectGroup(d, 2);
    ASSERT_EQ(d->m_group_cycles_list->GetCount(), 3u);
    EXPECT_EQ(Utf8(d->m_group_cycles_list->GetString(0)), "7");
    EXPECT_TRUE(d->m_group_cycles_list->IsChecked(2));
    EXPECT_TRUE(d->m_table->IsInSelection(2, 1));
    EXPECT_EQ(d->m_group_spike_curves.size(), 2u);
    EXPECT_FALSE(d->m_selected_spike_curve.empty());
    ASSERT_EQ(d->m_average_spike.size(), 30u);
    // Spikes 7, 8 and 9 are 3, 4 and 5 high over -0.5; the window has its peak at sample 15.
    EXPECT_NEAR(d->m_average_spike[15], (3.0 + 4.0 + 5.0) / 3.0, 1e-5);
    EXPECT_EQ(d->m_series_colours.back(), wxColour(255, 0, 0));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return d->m_xy_graph->IsShownOnScreen(); }));
    const wxImage picture = d->m_xy_graph->CopyImage();
    EXPECT_GT(plottest::CountColour(picture, wxColour(255, 0, 0)), 0) << "the red average";
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "spike-dialog.png"));

    // A table cell selects its group; a summary row changes nothing.
    wxGridEvent cell(CCalculationsDialogBase::ID_TABLE, wxEVT_GRID_SELECT_CELL, d->m_table, 4, 1);
    d->GetEventHandler()->ProcessEvent(cell);
    EXPECT_EQ(d->m_cycle_list->GetSelection(), 4);
    wxGridEvent summary(CCalculationsDialogBase::ID_TABLE, wxEVT_GRID_SELECT_CELL, d->m_table, 8, 1);
    d->GetEventHandler()->ProcessEvent(summary);
    EXPECT_EQ(d->m_cycle_list->GetSelection(), 4);

    // No line of "Cycles in Group" selected: no black curve.
    d->m_group_cycles_list->SetSelection(wxNOT_FOUND);
    Command(d, wxEVT_LISTBOX, CNeurocalculationdialog::ID_GROUP_CYCLES);
    Idle(d);
    EXPECT_TRUE(d->m_selected_spike_curve.empty());

    // Seconds: one second a group over the whole block closes no group before sample 9999.
    Find(d, 1, 1);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0}));
    EXPECT_EQ(d->m_num_rows, 0);

    // A detection that finds nothing clears the groups, rows and graph and says so.
    Find(d, 3, 0, 50.0);
    EXPECT_EQ(SpikeCount(d->m_spikes), 0);
    EXPECT_EQ(d->m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d->m_num_rows, 0);
    EXPECT_TRUE(d->m_average_curve.empty());
    EXPECT_EQ(Utf8(d->m_status_text->GetLabel()), "No spikes found");
}

// A 20 kS/s trace with noise of SD 5 uV and 69 spikes at known times 6 to 10 ms apart: shape A
// 100 uV high and 0.4 ms wide at half its height, shape B 60 uV high and 1.0 ms wide. With a
// minimum amplitude of 30 and a 3 ms duration every spike is one row, at its own time, with its shape's height and width (the noisy peak sample lies
// within 3 noise SD of the true height, the width within 0.25 ms: the peak sample of a noisy broad
// spike lies above its true height, and its half level with it), and "Plot" shows the two shapes
// as two separate clusters of Height against Width.
TEST_F(NeuroDialogTest, EachSpikeOnceWithItsHeightAndWidth)
{
    constexpr double rate = 20000.0;
    constexpr int points = 12000; // 0.6 s
    struct Spike
    {
        double t_ms;
        bool b;
    };
    std::vector<Spike> spikes;
    for (int k = 0; k < 69; ++k)
        spikes.push_back({10.0 + 8.0 * k + (k * 37 % 3), k % 7 == 1 || k % 7 == 3 || k % 7 == 5});
    // Gaussian peaks: FWHM = 2.3548 sigma.
    const auto shape = [](double dt_ms, bool b) {
        const double height = b ? 60.0 : 100.0;
        const double sigma = (b ? 1.0 : 0.4) / 2.3548;
        return height * std::exp(-0.5 * (dt_ms / sigma) * (dt_ms / sigma));
    };
    std::vector<float> trace(points);
    std::mt19937 engine(1234);
    std::normal_distribution<double> noise(0.0, 5.0);
    for (int i = 0; i < points; ++i) {
        const double t = i * 1000.0 / rate;
        double v = noise(engine);
        for (const Spike& s : spikes)
            if (std::fabs(t - s.t_ms) < 3.0)
                v += shape(t - s.t_ms, s.b);
        trace[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    MakeRecording([&] {
        signaltest::AddSignalBlock(doc->m_data_module, 0, points,
                                   {[&](int i) { return trace[static_cast<size_t>(i)]; }, [](int) { return 0.0f; }},
                                   rate);
    });
    CDisplayChannel::m_current_display_speed = static_cast<float>(rate);
    CNeurocalculationdialog* d = Open();
    d->SetSize(1200, 800);
    d->Show();
    testsupport::RunPendingEvents();
    Find(d, 1, 0, 30.0);

    const int expected = static_cast<int>(spikes.size());
    ASSERT_EQ(d->m_num_rows, expected);
    const CResultsTable& table = d->GetResultsTable();
    const int first = table.UnitsRow();
    int time_col = -1, height_col = -1, width_col = -1;
    for (int c = 0; c < table.Cols(); ++c) {
        const wxString label = table.ColLabels()[static_cast<size_t>(c)];
        if (label == wxT("Time"))
            time_col = c;
        if (label == wxT("Height"))
            height_col = c;
        if (label == wxT("Width"))
            width_col = c;
    }
    ASSERT_GE(time_col, 0);
    ASSERT_GE(height_col, 0);
    ASSERT_GE(width_col, 0);
    for (int r = 0; r < expected; ++r) {
        const Spike& s = spikes[static_cast<size_t>(r)];
        const double time = std::stod(Utf8(table.Cell(first + r, time_col)));
        const double height = std::stod(Utf8(table.Cell(first + r, height_col)));
        const double width = std::stod(Utf8(table.Cell(first + r, width_col)));
        EXPECT_NEAR(time, s.t_ms / 1000.0, 0.0006) << "row " << r;
        EXPECT_NEAR(height, s.b ? 60.0 : 100.0, 15.0) << "row " << r;
        EXPECT_NEAR(width, s.b ? 1.0 : 0.4, 0.25) << "row " << r;
    }

    // Plot Height vs Width: one point a spike, shape A high and narrow, shape B low and wide.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_plot_y_combo, "Height"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_plot_x_combo, "Width"));
    ASSERT_TRUE(testsupport::ClickButton(*d, CNeurocalculationdialog::ID_CLASSIFIER_PLOT));
    Idle(d);
    ASSERT_EQ(d->m_measure_points.size(), static_cast<size_t>(expected));
    const double* scale = d->m_measure_scale;
    for (int r = 0; r < expected; ++r) {
        const CRealPoint& p = d->m_measure_points[static_cast<size_t>(r)];
        const double width = scale[1] + p.x * (scale[0] - scale[1]);
        const double height = scale[3] + p.y * (scale[2] - scale[3]);
        const bool b = spikes[static_cast<size_t>(r)].b;
        EXPECT_NEAR(width, b ? 1.0 : 0.4, 0.25) << r;
        EXPECT_NEAR(height, b ? 60.0 : 100.0, 15.0) << r;
        // The clusters apart: A above 80 uV and narrower than 0.7 ms, B the opposite.
        EXPECT_EQ(height < 80.0, b) << r;
        EXPECT_EQ(width > 0.7, b) << r;
    }
    EXPECT_EQ(Utf8(d->m_x_axis->GetTitle()), "Width (msec)");
    EXPECT_EQ(d->m_series_styles, std::vector<int>{0});
    testsupport::RunPendingEvents();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return d->m_xy_graph->IsShownOnScreen(); }));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "spike-height-width.png"));
}

TEST_F(NeuroDialogTest, SelectionSearchesBetweenTheCursorsEvenGivenBackwards)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    d->m_selection_radio->SetValue(true);
    Command(d, wxEVT_RADIOBUTTON, CNeurocalculationdialog::ID_SELECTION);
    d->m_raw_graph->SetCursors(7000.0f, 3000.0f);
    Find(d);
    // Maxima at 3250 .. 6750 between the cursors, each a spike.
    EXPECT_EQ(SpikeCount(d->m_spikes), 8);
    EXPECT_EQ(d->m_range_start, 3000);
    EXPECT_EQ(d->m_range_stop, 7000);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0, 3, 6}));
    EXPECT_DOUBLE_EQ(d->m_row_values[0][1], 3250 / spiketest::RATE);
    // Time counts from the block's start, and so does its clock time.
    EXPECT_EQ(d->m_sel_start, signaltest::DayStart());
    EXPECT_EQ(d->GetAnalysisSettings()->m_params[0], 0.0);
    // Seconds are counted from the selection's start: no group closes within 0.4 s.
    Find(d, 1, 1);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0}));
}

TEST_F(NeuroDialogTest, FlatChannelAndZeroDurationGiveNoRows)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    d->m_spike_channel_combo->SetSelection(1);
    Command(d, wxEVT_COMBOBOX, CNeurocalculationdialog::ID_SPIKE_CHANNEL);
    Find(d);
    EXPECT_EQ(SpikeCount(d->m_spikes), 0);
    EXPECT_EQ(Utf8(d->m_status_text->GetLabel()), "No spikes found");
    EXPECT_EQ(d->GetAnalysisSettings()->m_channels[0], 1);

    d->m_spike_channel_combo->SetSelection(0);
    Command(d, wxEVT_COMBOBOX, CNeurocalculationdialog::ID_SPIKE_CHANNEL);
    d->m_spike_duration_spin->SetValue(0.0);
    Command(d, wxEVT_SPINCTRLDOUBLE, CNeurocalculationdialog::ID_SPIKE_DURATION);
    d->m_min_amplitude_spin->SetValue(1.0);
    Command(d, wxEVT_BUTTON, CNeurocalculationdialog::ID_FIND_SPIKES);
    Idle(d);
    EXPECT_GT(SpikeCount(d->m_spikes), 0);
    EXPECT_TRUE(d->m_spike_snippets.empty());
    EXPECT_EQ(d->m_num_rows, 0);
    for (const auto* series : d->m_graph_series)
        if (series) {
            EXPECT_TRUE(series->empty());
        }
}

TEST_F(NeuroDialogTest, ScalesFromMenusAndAxisPanels)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    Find(d);
    SelectGroup(d, 0);
    // The X axis follows the window while autoscaled.
    EXPECT_NEAR(d->m_xy_scale[0], 0.0015, 1e-9);
    EXPECT_NEAR(d->m_xy_scale[1], -0.0015, 1e-9);

    const auto set_scale = [&](int command, const std::string& max, const std::string& min, int answer) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [&](wxDialog& dialog) {
                EXPECT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxTextCtrl>(dialog, 16451), max));
                EXPECT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxTextCtrl>(dialog, 16452), min));
            },
            answer);
        Command(d, wxEVT_MENU, command);
        Idle(d);
    };
    set_scale(CCalculationsDialogBase::ID_SET_Y_SCALE, "2", "-1", wxID_OK);
    EXPECT_EQ(d->m_xy_scale[2], 2.0);
    EXPECT_EQ(d->m_xy_scale[3], -1.0);
    EXPECT_FALSE(d->m_y_autoscale);
    Command(d, wxEVT_MENU, CCalculationsDialogBase::ID_AUTOSCALE_Y);
    EXPECT_TRUE(d->m_y_autoscale);
    EXPECT_EQ(d->m_xy_scale[2], 6.0);
    EXPECT_EQ(d->m_xy_scale[3], -1.0);
    set_scale(CCalculationsDialogBase::ID_SET_Y_SCALE, "5", "4", wxID_CANCEL);
    EXPECT_EQ(d->m_xy_scale[2], 6.0) << "Cancel keeps the range";
    EXPECT_FALSE(d->m_y_autoscale) << "but autoscale stays off";
    // The typed numbers are the range.
    set_scale(CCalculationsDialogBase::ID_SET_Y_SCALE, "12", "0", wxID_OK);
    EXPECT_EQ(d->m_xy_scale[2], 12.0);
    EXPECT_EQ(d->m_xy_scale[3], 0.0);

    // A range typed on the X axis panel (ms) is kept in seconds, within the window.
    d->m_x_axis->SetTitleAndScaling(wxT("Time (msec)"), 1.0, -5.0, 0, 5, false, wxT("%4.2f"), *wxBLACK);
    Command(d, wxEVT_TVX_AXIS_CHANGESCALE, CCalculationsDialogBase::ID_X_AXIS);
    EXPECT_FALSE(d->m_x_autoscale);
    EXPECT_NEAR(d->m_xy_scale[0], 0.001, 1e-12);
    EXPECT_NEAR(d->m_xy_scale[1], -0.0015, 1e-9);
    Idle(d);
    EXPECT_EQ(d->m_first_shown_sample, 0);
    EXPECT_EQ(d->m_last_shown_sample, 24);
    // A wider range is clamped at the next redraw; autoscale brings the window back.
    set_scale(CCalculationsDialogBase::ID_SET_X_SCALE, "1", "-1", wxID_OK);
    EXPECT_NEAR(d->m_xy_scale[0], 0.0015, 1e-9);
    Command(d, wxEVT_TVX_AXIS_AUTOSCALE, CCalculationsDialogBase::ID_X_AXIS);
    EXPECT_TRUE(d->m_x_autoscale);

    // The graph menu, recorded through the pop-up seam; "View NEURO Graph" redraws.
    std::vector<std::string> items;
    CCalculationsDialogBase::SetPopupHook([&](wxWindow&, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            items.push_back(Utf8(item->GetItemLabelText()));
    });
    Command(d, wxEVT_BUTTON, CCalculationsDialogBase::ID_GRAPH_MENU_BUTTON);
    CCalculationsDialogBase::SetPopupHook(nullptr);
    EXPECT_EQ(items, (std::vector<std::string>{"Copy Graph", "View NEURO Graph", "Export Avg. Data", "Set X axis Scale",
                                               "Set Y axis Scale", "AutoScale X axis", "AutoScale Y axis"}));
    Command(d, wxEVT_MENU, CNeurocalculationdialog::ID_VIEW_NEURO_GRAPH);
    EXPECT_TRUE(d->m_graph_pending);
}

TEST_F(NeuroDialogTest, AverageExportWritesTheWholeWindowOrReportsTheFailure)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    Find(d);
    SelectGroup(d, 0);
    // The right half of the window only: the export still holds every sample.
    d->m_x_axis->SetTitleAndScaling(wxT("Time (msec)"), 1.5, 0.0, 0, 5, false, wxT("%4.2f"), *wxBLACK);
    Command(d, wxEVT_TVX_AXIS_CHANGESCALE, CCalculationsDialogBase::ID_X_AXIS);
    Idle(d);
    for (const char* name : {"avg.txt", "avg.csv"}) {
        const std::string path = dir.File(name);
        {
            testsupport::ScopedDialogExpectations expect;
            testsupport::ExpectFileDialog(path, {.save = true});
            Command(d, wxEVT_MENU, CCalculationsDialogBase::ID_EXPORT_AVG);
        }
        const std::string text = testsupport::ReadAll(path);
        ASSERT_EQ(text.rfind("Average NEURO Cycle Data\n", 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 31);
        // Spikes 1 to 3 are 3, 4 and 5 high over -0.5: the peak (sample 15) averages 4.
        EXPECT_NE(text.find("\n4.000000\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
    // A folder where the file should go cannot be replaced by it.
    const std::string blocked = dir.File("folder.txt");
    ASSERT_TRUE(wxFileName::Mkdir(testsupport::U(blocked)));
    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectFileDialog(blocked, {.save = true});
    testsupport::ExpectMessageBox(wxID_OK, {.message = "The file could not be written:\n" + blocked});
    Command(d, wxEVT_MENU, CCalculationsDialogBase::ID_EXPORT_AVG);
}

TEST_F(NeuroDialogTest, BadEntriesAndForeignTemplatesChangeNothing)
{
    MakeRecording();
    CNeurocalculationdialog* d = Open();
    d->m_min_amplitude_spin->SetValue(2.0);
    // A typed value that is no number is refused and the value shown again; values out of range
    // are brought into it (the record above covers loading such values).
    d->m_min_amplitude_spin->SetValue(wxString(wxT("abc")));
    d->m_min_amplitude_spin->TakeTypedValue();
    EXPECT_EQ(d->m_min_amplitude_spin->GetValue(), 2.0);
    EXPECT_EQ(Utf8(d->m_min_amplitude_spin->GetTextValue()), "2");

    COfflineCalcData other;
    other.m_analysis_type = 2;
    other.m_params = {0.0, 9.0, 9.0, 9.0};
    const wxString path = testsupport::U(dir.File("ecg.tvxatf"));
    ASSERT_TRUE(WriteAnalysisTemplate(path, other));
    const COfflineCalcData before = *d->GetAnalysisSettings();
    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectFileDialog(Utf8(path), {.save = false});
    testsupport::ExpectMessageBox(
        wxID_OK, {.message = "Error Loading Analysis Template file: \n\t Analysis types do not match.\n"});
    Command(d, wxEVT_BUTTON, CCalculationsDialogBase::ID_LOAD_TEMPLATE);
    EXPECT_EQ(*d->GetAnalysisSettings(), before);
}

TEST_F(NeuroDialogTest, AdvancedMenuItemFindsTheSpikesAndStoresTypeTenOnOkOnly)
{
    MakeRecording();
    COfflineCalcData pv;
    pv.m_params = {0.0, 50.0, 7.0, 4.0};
    doc->SetAdvAnalysisTableSettings(0, pv);
    CMainFrame& f = Build();
    f.SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("cell3.tvxdat"));
    doc->SetFileName(name);
    // The Advanced menu's item reaches the command.
    const int command = MenuCommand(wxT("Advanced"), wxT("Spike Sorting..."));
    ASSERT_EQ(command, spiketest::ID_NEURO_COMMAND);
    // The command's dialog on the shown recording: "Find All Spikes" lists its 20 spikes in groups
    // of 3 (6 rows); then 4 "beats" and "Selection" set, answered `answer`.
    const auto run = [&](int answer) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Spike Sorting : cell3",
            [this](wxDialog& dialog) {
                auto* d = dynamic_cast<CNeurocalculationdialog*>(&dialog);
                ASSERT_NE(d, nullptr);
                Find(d);
                EXPECT_EQ(SpikeCount(d->m_spikes), 20);
                EXPECT_EQ(d->m_num_rows, 6);
                EXPECT_TRUE(testsupport::SetControlValue(
                    testsupport::FindControl<wxWindow>(dialog, CNeurocalculationdialog::ID_AVERAGE), "4"));
                EXPECT_TRUE(testsupport::SetControlValue(
                    testsupport::FindControl<wxWindow>(dialog, CNeurocalculationdialog::ID_SELECTION), "1"));
            },
            answer);
        Send(command);
    };
    run(wxID_CANCEL);
    EXPECT_TRUE(doc->GetAdvAnalysisTableSettings(10).m_params.empty()) << "Cancel stores nothing";
    run(wxID_OK);
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(10);
    EXPECT_EQ(stored.m_analysis_type, 10);
    // Selection, amplitude 1 and 3 ms from the search, groups of 4.
    EXPECT_EQ(stored.m_params, (std::vector<double>{0.0, 1.0, 3.0, 4.0}));
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(0), pv);
    // Reopened, the dialog shows the stored settings.
    CNeurocalculationdialog* d = Open();
    EXPECT_EQ(d->m_average_spin->GetValue(), 4);
    EXPECT_TRUE(d->m_selection_radio->GetValue());
}

TEST_F(NeuroDialogTest, BlockAtAnotherRateGivesTheSameTimesAsAlone)
{
    // The spike block recorded at 5000 samples/s follows a 10 000 samples/s block; the display
    // centre lies in it. Its Time column and groups match the same block analysed alone.
    const auto slow = [](int i) { return spiketest::Train(2 * i); };
    const auto rows_of = [&](bool beside) {
        MakeRecording(
            [&] {
                const auto flat = [](int) { return 0.0f; };
                if (beside)
                    signaltest::AddSignalBlock(doc->m_data_module, 0, spiketest::POINTS, {spiketest::Train, flat},
                                               spiketest::RATE);
                signaltest::AddSignalBlock(doc->m_data_module, beside ? 1 : 0, spiketest::POINTS, {slow, flat},
                                           spiketest::RATE / 2, beside ? 1000 : 0);
            },
            beside ? 1.0 : 0.0);
        CNeurocalculationdialog* d = Open();
        Find(d, 1, 1);
        return std::make_pair(d->m_row_values, d->m_group_starts);
    };
    const auto alone = rows_of(false);
    const auto beside = rows_of(true);
    ASSERT_FALSE(alone.first.empty());
    EXPECT_EQ(beside.first, alone.first);
    EXPECT_EQ(beside.second, alone.second);
    EXPECT_DOUBLE_EQ(alone.first[0][1], 250 / spiketest::RATE);
}
