// The action-potential module over a document holding a synthetic 1 Hz train: its record, a
// Selection calculation with its table, overlay and markers, the cycle list, Block and File over
// every block, the scale commands, bad records, and the main frame's command.
#include "analysis/ui/CAPcalculationsdialog.h"

#include "analysis/APSignals.h"
#include "analysis/AutoMarkSignals.h"
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/ModuleDialogFixture.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int AP_POINTS = 5000;
constexpr int ID_AP_COMMAND = 11075;

class APModule : public ModuleDialogTest<CAPcalculationsdialog>
{
protected:
    std::string FileName() const override { return "heart3.tvxdat"; }

    // `blocks` blocks of the train on channel 0, ten seconds apart, the first one shown point for
    // point over -100 .. 40 mV, with a mark in its second cycle.
    // With `flat_channel`, channel 1 ("Flat") holds -80 mV throughout.
    // One block of `train` on channel 0, shown point for point over -100 .. 50 mV.
    void MakeRecordingOf(const aptest::ApTrain& train)
    {
        const std::deque<float> points = train.Samples();
        const std::vector<signaltest::Signal> signals = {
            [points](int i) { return points[static_cast<size_t>(i)]; }};
        signaltest::AddSignalBlock(doc->m_data_module, 0, static_cast<int>(points.size()), signals, train.rate);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Vm"));
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        int key = 0;
        CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
        ASSERT_NE(channel, nullptr);
        automarktest::FillDisplay(*channel, points, 50.0, -100.0);
        CDisplayChannel::m_current_display_speed = static_cast<float>(train.rate);
    }

    // The cells of the column titled `label` in the table's cycle rows, as numbers.
    std::vector<double> TableColumn(const wxString& label) const
    {
        const CResultsTable& table = dialog->GetResultsTable();
        std::vector<double> out;
        for (int c = 0; c < table.Cols(); ++c)
            if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label)
                for (int r = 1; r <= dialog->m_num_rows; ++r) {
                    double value = std::numeric_limits<double>::quiet_NaN();
                    EXPECT_TRUE(table.Cell(r, c).ToCDouble(&value))
                        << label << " row " << r << ": " << table.Cell(r, c);
                    out.push_back(value);
                }
        return out;
    }

    void MakeRecording(int blocks = 1, bool flat_channel = false)
    {
        std::vector<signaltest::Signal> signals = {[](int i) { return aptest::ApTrainSample(i); }};
        if (flat_channel)
            signals.push_back([](int) { return -80.0f; });
        for (int b = 0; b < blocks; ++b) {
            CBlock& block = signaltest::AddSignalBlock(doc->m_data_module, b, AP_POINTS, signals, 1000.0,
                                                       b * 10000L);
            if (b == 0)
                block.AddMark(wxString(wxT("drug")), 1500L, -1);
        }
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Vm"));
        if (flat_channel)
            s.m_analog_units[1].SetTitle(wxT("Flat"));
        for (size_t c = 0; c < unit_names.size(); ++c)
            s.m_analog_units[c].m_unit_name = unit_names[c];
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        int key = 0;
        CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
        ASSERT_NE(channel, nullptr);
        std::deque<float> points;
        for (int i = 0; i < AP_POINTS; ++i)
            points.push_back(aptest::ApTrainSample(i));
        automarktest::FillDisplay(*channel, points, 40.0, -100.0);
        CDisplayChannel::m_current_display_speed = 1000.0f;
    }

    CAPcalculationsdialog& Open(const COfflineCalcData* record = nullptr)
    {
        if (record)
            doc->SetAdvAnalysisTableSettings(7, *record);
        dialog = new CAPcalculationsdialog(nullptr, wxID_ANY, wxT("Action Potential Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        testsupport::RunPendingEvents();
        return *dialog;
    }

    void Calculate(float first, float second)
    {
        dialog->m_raw_graph->SetCursors(first, second);
        ASSERT_TRUE(testsupport::ClickButton(*dialog, CAPcalculationsdialog::ID_CALCULATE));
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !dialog->m_graph_pending && !dialog->m_recalc_pending; }));
    }

    void Toggle(wxCheckListBox& list, unsigned item, bool on)
    {
        list.Check(item, on);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list.GetId());
        event.SetInt(static_cast<int>(item));
        event.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !dialog->m_graph_pending; }));
    }

    // The unit names of channels 0, 1, ... (the default where none is given).
    std::vector<wxString> unit_names;

    std::vector<double> Column(int entry) const
    {
        std::vector<double> out;
        for (const std::vector<double>& row : dialog->m_row_values)
            out.push_back(row.at(static_cast<size_t>(entry)));
        return out;
    }
};

} // namespace

TEST_F(APModule, RecordDefaultsRoundTripAndBadRecords)
{
    MakeRecording();
    CAPcalculationsdialog& d = Open();
    EXPECT_EQ(d.GetTitle().utf8_string(), "AP Calculations : heart3");
    EXPECT_EQ(d.m_channel_combo->GetStringSelection().utf8_string(), "Vm");
    EXPECT_EQ(d.m_selection_combo->GetStringSelection().utf8_string(), "Selection");
    EXPECT_EQ(d.m_kind_combo->GetStringSelection().utf8_string(), "Cardiac AP");
    EXPECT_EQ(d.m_sensitivity->GetValue(), 2);
    EXPECT_EQ(d.m_recovery[0]->GetValue(), 30);
    EXPECT_EQ(d.m_recovery[1]->GetValue(), 60);
    EXPECT_EQ(d.m_recovery[2]->GetValue(), 90);
    const COfflineCalcData* saved = d.GetAnalysisSettings();
    EXPECT_EQ(saved->m_analysis_type, 7);
    EXPECT_EQ(saved->m_channels, std::vector<int32_t>{0});
    EXPECT_EQ(saved->m_params, (std::vector<double>{0, 2, 30, 60, 90, 0}));
    // The channel load: the thresholds are the extremes over the sensitivity shown at the save.
    EXPECT_FLOAT_EQ(d.m_upper_threshold, d.m_ap_signal.DerivativeMax() / 2.0f);
    testsupport::SetControlValue(d.m_sensitivity, "4");
    EXPECT_FLOAT_EQ(d.m_upper_threshold, d.m_ap_signal.DerivativeMax() / 2.0f);
    d.SaveParameterData();
    EXPECT_FLOAT_EQ(d.m_upper_threshold, d.m_ap_signal.DerivativeMax() / 4.0f);
    d.Destroy();
    dialog = nullptr;

    // A stored record reloads its own numbers; bad ones are brought into the spins' ranges.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<int32_t> channels;
        std::vector<double> params;
        std::vector<double> saved;
    };
    const Case cases[] = {
        {{0}, {1, 5, 20, 50, 80, 0}, {1, 5, 20, 50, 80, 0}},
        {{999, 4, -3}, {nan, -7, 400, nan, -1, 9, 1e300, 3}, {0, 2, 100, 60, 0, 0}},
        {{}, {2}, {2, 2, 30, 60, 90, 0}},
    };
    for (const Case& c : cases) {
        COfflineCalcData record;
        record.m_channels = c.channels;
        record.m_params = c.params;
        CAPcalculationsdialog& again = Open(&record);
        EXPECT_EQ(again.GetAnalysisSettings()->m_params, c.saved);
        EXPECT_EQ(again.GetAnalysisSettings()->m_channels, std::vector<int32_t>{0});
        again.Destroy();
        dialog = nullptr;
    }
}

// Without a stored channel the module opens on the first channel recording a voltage, not on a
// calcium channel before it; a stored channel wins.
TEST_F(APModule, OpensOnTheVoltageChannel)
{
    unit_names = {wxT("nM"), wxT("mV")};
    MakeRecording(1, true);
    EXPECT_EQ(Open().m_channel_combo->GetStringSelection(), wxT("Flat"));
    CloseDialog();

    COfflineCalcData record;
    record.m_channels = {0};
    EXPECT_EQ(Open(&record).m_channel_combo->GetStringSelection(), wxT("Vm"));
}

TEST_F(APModule, SelectionGivesOneRowPerCycleAndTheOverlay)
{
    MakeRecording();
    CAPcalculationsdialog& d = Open();
    d.m_show_on_graph->Check(0);
    d.m_show_on_graph->Check(1);
    Calculate(4999.0f, 0.0f); // cursors in either order
    // Take-offs at 100, 1100, ... 4100: four cycles from take-off to take-off.
    ASSERT_EQ(d.m_num_rows, 4);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 4u);
    for (double period : Column(2))
        EXPECT_NEAR(period, 1.0, 1e-9);
    for (double rate : Column(3))
        EXPECT_NEAR(rate, 60.0, 1e-6);
    EXPECT_EQ(d.m_row_texts.at(1).utf8_string(), "drug");
    EXPECT_FALSE(d.m_calc_data.m_columns.test(127));
    EXPECT_EQ(d.m_window_length, 1200);
    EXPECT_TRUE(d.m_info_text->GetValue().StartsWith(wxT("Action Potential Channel 1: \tSelection Start:\t")));
    EXPECT_TRUE(d.m_info_text->GetValue().Contains(wxT("Selection Duration:\t4.999\tsec\n")));
    // The table: units row, four cycles, the summary rows.
    EXPECT_EQ(d.GetResultsTable().Rows(), 1 + 4 + 6);
    // Average (green) and selected cycle (red), markers in list order.
    EXPECT_EQ(d.m_average_points.size(), 1200u);
    EXPECT_FALSE(d.m_selected_points.empty());
    ASSERT_EQ(d.m_cursor_labels.size(), 2u);
    EXPECT_EQ(d.m_cursor_labels[0].utf8_string(), "D");
    EXPECT_EQ(d.m_cursor_labels[1].utf8_string(), "dAmax");
    EXPECT_TRUE(d.m_setup_splitter->IsSplit());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "ap_module.png"));

    // The same cycles with the cursors the other way round.
    const std::vector<double> times = Column(1);
    Calculate(0.0f, 4999.0f);
    EXPECT_EQ(Column(1), times);

    // Unchecking a cycle drops it from the average and the summary rows.
    Toggle(*d.m_cycle_list, 0, false);
    EXPECT_EQ(d.m_row_values[0][0], 0.0);
    EXPECT_EQ(d.m_overlay.Overlay().NumTicked(), 3);
    // Nothing checked: no average curve, nothing non-finite drawn.
    for (unsigned i = 1; i < 4; ++i)
        Toggle(*d.m_cycle_list, i, false);
    EXPECT_TRUE(d.m_average_points.empty());
    for (const CRealPoint& p : d.m_selected_points)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    // A selection without a cycle shows no row of the calculation before it, and says why: the
    // slow diastolic rise from 450 to 950 is no upstroke; from 950 to 1900 one action potential
    // is no cycle from take-off to take-off.
    Calculate(450.0f, 950.0f);
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d.m_status_label->GetLabel().utf8_string(),
              "Status: no cycle found: no upstroke rises clear of the channel's noise");
    Calculate(950.0f, 1900.0f);
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_status_label->GetLabel().utf8_string(),
              "Status: no cycle found: one action potential, and a cycle runs from one take-off to the next");
}

// A membrane potential recorded in volts: the table's potentials and slopes read in V, not in the
// mV the module's table names by default (Amp 0.09 was shown as "0.09 mV" for 90 mV); the times
// keep their units.
TEST_F(APModule, APotentialInVoltsIsLabelledWithIt)
{
    unit_names = {wxT("V")};
    MakeRecording();
    CAPcalculationsdialog& d = Open();
    Calculate(0.0f, 4999.0f);
    ASSERT_EQ(d.m_num_rows, 4);
    const CResultsTable& table = d.GetResultsTable();
    const auto unit_of = [&table](const wxString& label) {
        for (int c = 0; c < table.Cols(); ++c)
            if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label)
                return table.Cell(0, c).Strip(wxString::both).utf8_string();
        return std::string("(no column)");
    };
    EXPECT_EQ(unit_of(wxT("Max")), "V");
    EXPECT_EQ(unit_of(wxT("Amp")), "V");
    EXPECT_EQ(unit_of(wxT("Max dAdt")), "V/sec");
    EXPECT_EQ(unit_of(wxT("Period")), "sec");
    EXPECT_EQ(unit_of(wxT("Dur.")), "ms");
}

TEST_F(APModule, OneCycleStillWritesTheTable)
{
    MakeRecording();
    CAPcalculationsdialog& d = Open();
    Calculate(300.0f, 2350.0f);
    ASSERT_EQ(d.m_num_rows, 1);
    EXPECT_EQ(d.GetResultsTable().Rows(), 1 + 1 + 6);
    EXPECT_TRUE(d.m_average_points.empty());
}

TEST_F(APModule, BlockAndFileGiveTheRowsOfEveryBlock)
{
    MakeRecording(2);
    CAPcalculationsdialog& d = Open();
    std::vector<std::vector<double>> first;
    for (const char* mode : {"Block", "File"}) {
        ASSERT_TRUE(testsupport::SetControlValue(d.m_selection_combo, mode));
        Calculate(0.0f, 10.0f);
        EXPECT_EQ(d.m_num_rows, 8) << mode;
        EXPECT_TRUE(d.m_calc_data.m_columns.test(127));
        EXPECT_EQ(d.m_time_of_day, 1);
        EXPECT_FALSE(d.m_setup_splitter->IsSplit());
        EXPECT_TRUE(d.m_status_text->GetLabel().StartsWith(wxT("Analyzing Block: "))) << d.m_status_text->GetLabel();
        if (first.empty()) {
            first = d.m_row_values;
        } else {
            ASSERT_EQ(d.m_row_values.size(), first.size());
            for (size_t i = 0; i < first.size(); ++i)
                for (size_t k = 0; k < first[i].size(); ++k)
                    EXPECT_TRUE(d.m_row_values[i][k] == first[i][k] ||
                                (std::isnan(d.m_row_values[i][k]) && std::isnan(first[i][k])))
                        << i << " " << k;
        }
        // The plateau falls slowly from +20 to 0 mV between the upstroke and the repolarisation:
        // Plto is its middle, 10 mV, and Amp its height above EDV, the -80 mV at the take-off
        // (not the cycle's -85 mV start, from which the potential rises slowly all through
        // diastole): 90 mV.
        const CResultsTable& table = d.GetResultsTable();
        int shown = 0;
        for (int c = 0; c < table.Cols(); ++c) {
            const wxString label = table.ColLabels()[static_cast<size_t>(c)];
            if (label != wxT("Plto") && label != wxT("Amp"))
                continue;
            ++shown;
            for (int r = 1; r <= d.m_num_rows; ++r) {
                double value = 0.0;
                ASSERT_TRUE(table.Cell(r, c).ToCDouble(&value)) << label << " row " << r << ": " << table.Cell(r, c);
                EXPECT_NEAR(value, label == wxT("Plto") ? 10.0 : 90.0, 0.5) << label << " row " << r;
            }
        }
        EXPECT_EQ(shown, 2);
    }
    // The second block's cycles count from the file start, ten seconds later.
    EXPECT_NEAR(first[4][1] - first[0][1], 10.0, 1e-6);
    // Back to Selection: the graph pane returns.
    ASSERT_TRUE(testsupport::SetControlValue(d.m_selection_combo, "Selection"));
    Calculate(0.0f, 4999.0f);
    EXPECT_TRUE(d.m_setup_splitter->IsSplit());
    EXPECT_FALSE(d.m_calc_data.m_columns.test(127));
}

// The trains the fault was seen on, read from the table as a user reads it: at 120 a minute with
// 0.2 mV of noise on a flat rest at -80 mV every row reads Period 0.500 s and Freq. 120/min (they
// read 0.331 to 0.625 s and 96 to 181/min when a cycle started at the rest's lowest noise sample),
// EDV -80 and Amp 90 mV, Rise 1 ms and Dur 250 ms; a pacemaker's diastole rising 20 mV over 100 ms into a 40-ms upstroke
// (its diastolic slope above a twentieth of the steepest) reads EDV -60 and Amp 70 mV, the
// take-off, not the foot of the ramp at -80. The same at 0.5 mV for a noise draw whose derivative
// is steeper on the diastole than the slow upstroke (the rows read Rise -355 ms and Dur -147 ms).
class APRegularTrain : public APModule
{
protected:
    void Check(double upstroke_ms, double ramp_mv, const char* screenshot, double noise_mv = 0.2, unsigned seed = 1)
    {
        aptest::ApTrain train;
        train.rate = 10000.0;
        train.period_ms = 500.0;
        train.count = 8;
        train.upstroke_ms = upstroke_ms;
        train.ramp_mv = ramp_mv;
        train.noise_mv = noise_mv;
        train.seed = seed;
        MakeRecordingOf(train);
        CAPcalculationsdialog& d = Open();
        Calculate(0.0f, static_cast<float>(train.Points() - 1));
        ASSERT_EQ(d.m_num_rows, train.count - 1);
        const std::vector<double> time = TableColumn(wxT("Time"));
        ASSERT_EQ(time.size(), static_cast<size_t>(train.count - 1));
        for (size_t r = 0; r < time.size(); ++r)
            EXPECT_NEAR(time[r], train.TakeOff(static_cast<int>(r)) / 1000.0, 0.003) << "row " << r;
        for (double period : TableColumn(wxT("Period")))
            EXPECT_NEAR(period, 0.500, 0.002);
        for (double freq : TableColumn(wxT("Freq.")))
            EXPECT_NEAR(freq, 120.0, 0.5);
        for (double edv : TableColumn(wxT("EDV")))
            EXPECT_NEAR(edv, train.TakeOffMv(), 1.0);
        for (double amp : TableColumn(wxT("Amp")))
            EXPECT_NEAR(amp, train.plateau_mv - train.TakeOffMv(), 1.0);
        // Rise to the generator's peak (1 ms: within 0.3 ms; the slow upstroke's rounded top within
        // the time its half cosine spends within five noise SDs of the peak and half a millisecond:
        // 3.2 ms at 0.2 mV, 4.8 ms at 0.5 mV), Dur to where the repolarisation comes back to the
        // take-off level: the end of the repolarisation on a flat rest (250 ms, within 5 ms), its
        // steep crossing of -60 mV before a ramp (within 2 ms, the resolution of the slow
        // upstroke's take-off).
        const double top = upstroke_ms / 3.14159265358979323846 *
                               std::acos(1.0 - 10.0 * noise_mv / (train.peak_mv - train.TakeOffMv())) +
                           0.5;
        for (double rise : TableColumn(wxT("Rise")))
            EXPECT_NEAR(rise, upstroke_ms, upstroke_ms > 10.0 ? top : 0.3);
        // The slow upstroke's steepest rise, the generator's (peak - take-off) x pi / (2 x upstroke)
        // for its half cosine (3.53 V/s from -60 to +30 mV over 40 ms), and the repolarisation's
        // steepest fall, (plateau - rest) x pi / (2 x 75 ms) = -1.88 V/s, within 3 %: the extremes
        // of the three-sample derivative read 6.65 to 6.74 and -6.0 V/s at 0.5 mV.
        const double fall = (train.plateau_mv - train.rest_mv) * 3.14159265358979323846 /
                            (2.0 * (train.RepolarisationEnd() - train.PlateauEnd()));
        const std::vector<double> falls = TableColumn(wxT("Min dAdt"));
        EXPECT_EQ(falls.size(), time.size());
        for (double s : falls)
            EXPECT_NEAR(s / 1000.0, -fall, 0.03 * fall) << "Min dAdt, V/s";
        if (upstroke_ms > 10.0) {
            const double slope = (train.peak_mv - train.TakeOffMv()) * 3.14159265358979323846 / (2.0 * upstroke_ms);
            const std::vector<double> steepest = TableColumn(wxT("Max dAdt"));
            EXPECT_EQ(steepest.size(), time.size());
            for (double s : steepest)
                EXPECT_NEAR(s / 1000.0, slope, 0.03 * slope) << "Max dAdt, V/s";
        }
        const bool flat = ramp_mv == 0.0;
        for (double dur : TableColumn(wxT("Dur.")))
            EXPECT_NEAR(dur, flat ? train.RepolarisationEnd() : train.RepolarisedTo(train.TakeOffMv()),
                        flat ? 5.0 : 2.0);
        EXPECT_EQ(d.m_status_label->GetLabel().utf8_string(), "Status: 7 cycles found");
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, screenshot));
    }
};

TEST_F(APRegularTrain, NoisyFlatRest)
{
    Check(1.0, 0.0, "ap_noisy_rest.png");
}

TEST_F(APRegularTrain, SlowUpstrokeFromARamp)
{
    Check(40.0, 20.0, "ap_slow_upstroke.png");
}

TEST_F(APRegularTrain, SlowUpstrokeFromARampAtHalfAMillivolt)
{
    Check(40.0, 20.0, "ap_slow_upstroke_noisy.png", 0.5, 2);
}

// Atrial potentials, falling straight from the peak (+30 mV) to the rest (-80 mV), under 1 mV of
// noise low-passed at 1000 Hz (a tenth of the sampling rate, as an amplifier's filter leaves it):
// every row's Plto and Amp cells are empty and the status says why (a plateau was read on most of
// them when the noise's moving samples together was not counted); EDV -80 and Max 30 mV.
TEST_F(APModule, PotentialsWithoutAPlateauLeaveItsCellsEmptyAndSayWhy)
{
    aptest::ApTrain train;
    train.rate = 10000.0;
    train.period_ms = 400.0;
    train.count = 8;
    train.triangular = true;
    train.noise_mv = 1.0;
    train.noise_cutoff_hz = 1000.0;
    MakeRecordingOf(train);
    CAPcalculationsdialog& d = Open();
    Calculate(0.0f, static_cast<float>(train.Points() - 1));
    ASSERT_EQ(d.m_num_rows, train.count - 1);
    const CResultsTable& table = d.GetResultsTable();
    int shown = 0;
    for (int c = 0; c < table.Cols(); ++c) {
        const wxString label = table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both);
        if (label != wxT("Plto") && label != wxT("Amp"))
            continue;
        ++shown;
        for (int r = 1; r <= d.m_num_rows; ++r)
            EXPECT_EQ(table.Cell(r, c).Strip(wxString::both), wxString()) << label << " row " << r;
    }
    EXPECT_EQ(shown, 2);
    for (double edv : TableColumn(wxT("EDV")))
        EXPECT_NEAR(edv, train.rest_mv, 1.0);
    for (double high : TableColumn(wxT("Max")))
        EXPECT_NEAR(high, train.peak_mv, 4.0);
    EXPECT_EQ(d.m_status_label->GetLabel().utf8_string(),
              "Status: 7 cycles found; 7 fall straight back to rest, with no plateau: Plto and Amp empty");
}

// A calculation that finds no cycle leaves no row of the one before it: not in the table, the cycle
// list or the rows an export writes, and says so.
TEST_F(APModule, ACalculationFindingNoCycleEmptiesTheRows)
{
    MakeRecording(2, true);
    CAPcalculationsdialog& d = Open();
    for (const char* mode : {"Block", "File", "Selection"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(testsupport::SetControlValue(d.m_channel_combo, "Vm"));
        ASSERT_TRUE(testsupport::SetControlValue(d.m_selection_combo, mode));
        Calculate(0.0f, 4999.0f);
        ASSERT_GE(d.m_num_rows, 3);
        ASSERT_TRUE(testsupport::SetControlValue(d.m_channel_combo, "Flat"));
        testsupport::RunPendingEvents();
        Calculate(0.0f, 4999.0f);
        EXPECT_EQ(d.m_num_rows, 0);
        EXPECT_TRUE(d.m_row_values.empty());
        EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
        EXPECT_EQ(d.GetResultsTable().Rows(), 1 + 0 + 6); // units row and the summary rows only
        EXPECT_TRUE(d.m_selected_points.empty());
        // Between the cursors the status says why; over blocks and the file that none was found.
        EXPECT_EQ(d.m_status_label->GetLabel().utf8_string(),
                  std::string(mode) == "Selection"
                      ? "Status: no cycle found: the channel does not change between the cursors"
                      : "Status: no cycle found");
    }
}

TEST_F(APModule, ScaleCommandsTakeOnlyUsableRanges)
{
    MakeRecording();
    CAPcalculationsdialog& d = Open();
    Calculate(0.0f, 4999.0f);
    const auto send_menu = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        d.GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !d.m_graph_pending; }));
    };
    {
        testsupport::ScopedDialogExpectations expect;
        // A maximum equal to the minimum is not taken.
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [](wxDialog& dlg) {
                auto& scale = static_cast<CSetScaleDlg&>(dlg);
                scale.m_max_ctrl->SetValue(wxT("5"));
                scale.m_min_ctrl->SetValue(wxT("5"));
            },
            wxID_CANCEL);
        send_menu(CCalculationsDialogBase::ID_SET_Y_SCALE);
    }
    EXPECT_DOUBLE_EQ(d.m_xy_scale[2], 40.0);
    EXPECT_DOUBLE_EQ(d.m_xy_scale[3], -100.0);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [](wxDialog& dlg) {
                auto& scale = static_cast<CSetScaleDlg&>(dlg);
                EXPECT_EQ(scale.m_max_ctrl->GetValue().utf8_string(), "40.000000");
                scale.m_max_ctrl->SetValue(wxT("30"));
                scale.m_min_ctrl->SetValue(wxT("-90"));
            },
            wxID_OK);
        send_menu(CCalculationsDialogBase::ID_SET_Y_SCALE);
    }
    EXPECT_DOUBLE_EQ(d.m_xy_scale[2], 30.0);
    EXPECT_DOUBLE_EQ(d.m_xy_scale[3], -90.0);
    EXPECT_FALSE(d.m_auto_scale_y);
    send_menu(CCalculationsDialogBase::ID_AUTOSCALE_Y);
    EXPECT_DOUBLE_EQ(d.m_xy_scale[2], 40.0);
    EXPECT_TRUE(d.m_auto_scale_y);
}

TEST_F(APModule, FrameCommandStoresTheRecordOnOkOnly)
{
    MakeRecording();
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("heart3.tvxdat"));
    doc->SetFileName(name);
    const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(7);
    const auto fill = [](wxDialog& dlg) {
        auto& d = static_cast<CAPcalculationsdialog&>(dlg);
        testsupport::SetControlValue(d.m_sensitivity, "7");
        testsupport::SetControlValue(d.m_recovery[1], "55");
        testsupport::PumpUntil([&] { return !d.m_graph_pending && !d.m_recalc_pending; });
    };
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("AP Calculations : heart3", fill, wxID_CANCEL);
        Send(ID_AP_COMMAND);
    }
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(7), before);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("AP Calculations : heart3", fill, wxID_OK);
        Send(ID_AP_COMMAND);
    }
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(7);
    EXPECT_EQ(stored.m_params, (std::vector<double>{0, 7, 30, 55, 90, 0}));
    EXPECT_EQ(stored.m_channels, std::vector<int32_t>{0});
}
