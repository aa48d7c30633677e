// The respiratory module over a document holding a sinusoidal lung volume (1 L at 12 breaths per
// minute) and an airway pressure: its record, the breaths between the cursors recalculated at
// each cursor move, the Results text, the overlay, one breath, bad records and the main frame's
// command.
#include "analysis/ui/CRESPcalculationsdialog.h"

#include "analysis/AutoMarkSignals.h"
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/ModuleDialogFixture.h"
#include "common/Events.h"
#include "datamodule/SignalBlocks.h"
#include "graphs/ui/CGenGraph.h"
#include "support/BreathWaves.h"
#include "support/GuiTestSupport.h"
#include "support/TestNoise.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int RESP_POINTS = 6000; // 60 s at 100 points per second
constexpr int ID_RESP_COMMAND = 11077;

float LungVolume(int i)
{
    return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * 0.2 * i / 100.0 + 1.0));
}

float Airway(int i)
{
    return 10.0f * LungVolume(i);
}

class RESPModule : public ModuleDialogTest<CRESPcalculationsdialog>
{
public:
    using ModuleDialogTest::Settle;

    std::string FileName() const override { return "lung.tvxdat"; }

    struct Channel
    {
        const char* title;
        signaltest::Signal signal;
        double scale_max;
    };
    // One block at 100 points per second holding `channels` (ids 0, 1, ...), each shown point for
    // point over 0 .. its scale maximum.
    void MakeChannels(const std::vector<Channel>& channels)
    {
        std::vector<signaltest::Signal> signals;
        for (const Channel& c : channels)
            signals.emplace_back(c.signal);
        signaltest::AddSignalBlock(doc->m_data_module, 0, RESP_POINTS, signals, 100.0);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        for (size_t k = 0; k < channels.size(); ++k)
            s.m_analog_units[k].SetTitle(wxString::FromUTF8(channels[k].title));
        for (size_t k = 0; k < unit_names.size(); ++k)
            s.m_analog_units[k].m_unit_name = unit_names[k];
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        for (size_t k = 0; k < channels.size(); ++k) {
            int id = static_cast<int>(k);
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(id);
            ASSERT_NE(channel, nullptr);
            std::deque<float> points;
            for (int i = 0; i < RESP_POINTS; ++i)
                points.push_back(channels[k].signal(i));
            automarktest::FillDisplay(*channel, points, channels[k].scale_max, 0.0);
        }
        CDisplayChannel::m_current_display_speed = 100.0f;
    }

    // The unit names of channels 0, 1, ... (the default where none is given).
    std::vector<wxString> unit_names;

    void MakeRecording()
    {
        unit_names = {wxT("L"), wxT("cmH2O")};
        MakeChannels({{"Vol", LungVolume, 1.0}, {"Paw", Airway, 10.0}});
    }

    // Three volume channels: "Slow" 1 L at 12 breaths per minute, "Fast" 0.5 L at 40 breaths per
    // minute, and "Still", which never breathes; the chart's cursors around the whole recording.
    void MakeThreeVolumes()
    {
        unit_names = {wxT("L"), wxT("L"), wxT("L")};
        MakeChannels({{"Slow", LungVolume, 1.0},
                      {"Fast",
                       [](int i) {
                           return static_cast<float>(0.25 - 0.25 * std::cos(2.0 * M_PI * (40.0 / 60.0) * i / 100.0));
                       },
                       1.0},
                      {"Still", [](int) { return 0.3f; }, 1.0}});
        CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    }

    // Every breath of the rows at `rate` breaths per minute with `volume` litres.
    void ExpectBreaths(double rate, double volume)
    {
        ASSERT_GE(dialog->m_num_rows, 4);
        for (const std::vector<double>& row : dialog->m_row_values) {
            EXPECT_NEAR(row[2], rate, 0.01 * rate);
            EXPECT_NEAR(row[4], volume, 0.01 * volume);
        }
    }

    CRESPcalculationsdialog& Open(const COfflineCalcData* record = nullptr)
    {
        if (record)
            doc->SetAdvAnalysisTableSettings(9, *record);
        dialog = new CRESPcalculationsdialog(nullptr, wxID_ANY, wxT("Respiratory Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        testsupport::RunPendingEvents();
        return *dialog;
    }

    // Moves the cursors as a drag does: the graph posts its cursor event.
    void MoveCursors(float first, float second)
    {
        dialog->m_raw_graph->SetCursors(first, second);
        wxCommandEvent event(wxEVT_TVX_CHART_CURSORS_MOVE, CCalculationsDialogBase::ID_RAW_GRAPH);
        dialog->m_raw_graph->GetEventHandler()->ProcessEvent(event);
        Settle();
    }
};

} // namespace

TEST_F(RESPModule, RecordDefaultsNoneAndBadRecords)
{
    MakeRecording();
    CRESPcalculationsdialog& d = Open();
    EXPECT_EQ(d.GetTitle().utf8_string(), "RESP Calculations : lung");
    EXPECT_EQ(d.m_volume_combo->GetStringSelection(), wxT("Vol"));
    // An empty record has no pressure channel.
    EXPECT_EQ(d.m_pressure_combo->GetStringSelection(), wxT("None"));
    const COfflineCalcData* saved = d.GetAnalysisSettings();
    EXPECT_EQ(saved->m_analysis_type, 9);
    EXPECT_EQ(saved->m_channels, (std::vector<int32_t>{0, 1000}));
    EXPECT_EQ(saved->m_params, (std::vector<double>{1, 70, 5}));
    EXPECT_EQ(d.m_pressure.size(), 0u);
    CloseDialog();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<int32_t> channels;
        std::vector<double> params;
        std::vector<int32_t> saved_channels;
        std::vector<double> saved_params;
    };
    const Case cases[] = {
        {{1, 0}, {10, 50, 8}, {1, 0}, {10, 50, 8}},
        {{77, -3, 5}, {nan, -7, 1e300, 4}, {0, 1000}, {1, 1, 100}},
        {{0}, {}, {0, 1000}, {1, 70, 5}},
    };
    for (const Case& c : cases) {
        COfflineCalcData record;
        record.m_channels = c.channels;
        record.m_params = c.params;
        CRESPcalculationsdialog& again = Open(&record);
        EXPECT_EQ(again.GetAnalysisSettings()->m_channels, c.saved_channels);
        EXPECT_EQ(again.GetAnalysisSettings()->m_params, c.saved_params);
        CloseDialog();
    }
}

// Without a stored channel the module opens on the first channel recording a volume, not on the
// calcium and voltage channels before it; a stored channel wins.
TEST_F(RESPModule, OpensOnTheVolumeChannel)
{
    unit_names = {wxT("nM"), wxT("mV"), wxT("L")};
    MakeChannels({{"Calcium", Airway, 10.0}, {"Vm", Airway, 10.0}, {"Vol", LungVolume, 1.0}});
    EXPECT_EQ(Open().m_volume_combo->GetStringSelection(), wxT("Vol"));
    CloseDialog();

    COfflineCalcData record;
    record.m_channels = {0, 1000};
    EXPECT_EQ(Open(&record).m_volume_combo->GetStringSelection(), wxT("Calcium"));
}

TEST_F(RESPModule, BreathsFollowTheCursorsAndCalculateWritesTheResults)
{
    MakeRecording();
    CRESPcalculationsdialog& d = Open();
    Settle();
    // Opening loads the channel and finds the breaths between the cursors on the next idle.
    MoveCursors(0.0f, static_cast<float>(RESP_POINTS));
    ASSERT_GE(d.m_num_rows, 10);
    for (const std::vector<double>& row : d.m_row_values) {
        EXPECT_NEAR(row[2], 12.0, 0.05);
        EXPECT_NEAR(row[4], 1.0, 2e-3);
        EXPECT_NEAR(row[3], 12.0, 0.1);
    }
    // Without a pressure channel compliance, resistance and conductance are empty cells; VE is
    // a volume a minute.
    const CResultsTable& table = d.GetResultsTable();
    EXPECT_EQ(table.Cols(), 14);
    for (int c = 0; c < table.Cols(); ++c) {
        const wxString label = table.ColLabels()[static_cast<size_t>(c)];
        if (label == wxT("VE")) {
            EXPECT_EQ(table.Cell(0, c), wxT("L/min"));
        }
        if (label != wxT("Compliance") && label != wxT("Resistance") && label != wxT("Conductance"))
            continue;
        for (int r = 1; r <= d.m_num_rows; ++r)
            EXPECT_EQ(table.Cell(r, c), wxString()) << label << " row " << r;
    }
    EXPECT_EQ(d.m_window_length, 600);
    EXPECT_EQ(d.m_selected_points.size(), 600u);
    EXPECT_TRUE(d.m_info_text->GetValue().empty());

    // A cursor move recalculates; the Results text waits for Calculate.
    const int all = d.m_num_rows;
    MoveCursors(0.0f, 3000.0f);
    EXPECT_LT(d.m_num_rows, all);
    EXPECT_TRUE(d.m_info_text->GetValue().empty());

    testsupport::SetControlValue(d.m_pressure_combo, "Paw");
    Settle();
    ASSERT_EQ(d.m_pressure.size(), static_cast<size_t>(RESP_POINTS));
    // A channel load puts the cursors back where the chart has them.
    MoveCursors(0.0f, 3000.0f);
    ASSERT_TRUE(testsupport::ClickButton(d, CRESPcalculationsdialog::ID_CALCULATE));
    Settle();
    EXPECT_TRUE(d.m_info_text->GetValue().StartsWith(
        wxT("Volume Channel: \tVol\nPressure Channel: \tPaw\nSelection Start:\t")));
    EXPECT_EQ(d.m_notebook->GetSelection(), 2);
    EXPECT_NEAR(d.m_row_values.at(0)[11], 0.1, 0.01);
    EXPECT_FALSE(d.m_calc_data.m_columns.test(127));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "resp_module.png"));

    // One breath: listed and in the table, but not drawn.
    d.m_selected_points.clear();
    const int first = d.m_cycle_bounds.at(0);
    MoveCursors(static_cast<float>(first - 50), static_cast<float>(first + 900));
    ASSERT_EQ(d.m_num_rows, 1);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 1u);
    EXPECT_EQ(d.GetResultsTable().Rows(), 1 + 1 + 6);
    EXPECT_TRUE(d.m_selected_points.empty());
}

// The breaths shown are always those of the channel chosen: after a switch, after reopening, and
// none (with a message saying it is flat) on a channel pinned at one value.
TEST_F(RESPModule, BreathsFollowTheChannelAndReopening)
{
    MakeThreeVolumes();
    CRESPcalculationsdialog& d = Open();
    Settle();
    ExpectBreaths(12.0, 1.0);

    ASSERT_TRUE(testsupport::SetControlValue(d.m_volume_combo, "Fast"));
    Settle();
    ExpectBreaths(40.0, 0.5);

    // The stretch chosen in the module stays through a channel switch: the first 30 s hold 6
    // slow and 20 fast breath starts.
    MoveCursors(0.0f, 3000.0f);
    ASSERT_TRUE(testsupport::SetControlValue(d.m_volume_combo, "Slow"));
    Settle();
    EXPECT_LE(d.m_num_rows, 6);
    ExpectBreaths(12.0, 1.0);
    ASSERT_TRUE(testsupport::SetControlValue(d.m_volume_combo, "Fast"));
    Settle();
    EXPECT_LE(d.m_num_rows, 20);
    ExpectBreaths(40.0, 0.5);

    const COfflineCalcData record = *d.GetAnalysisSettings();
    CloseDialog();
    CRESPcalculationsdialog& again = Open(&record);
    Settle();
    EXPECT_EQ(again.m_volume_combo->GetStringSelection(), wxT("Fast"));
    ExpectBreaths(40.0, 0.5);

    ASSERT_TRUE(testsupport::SetControlValue(again.m_volume_combo, "Still"));
    Settle();
    EXPECT_EQ(again.m_num_rows, 0);
    EXPECT_TRUE(again.m_row_values.empty());
    EXPECT_EQ(again.m_cycle_list->GetCount(), 0u);
    // The still channel holds 0.3 L throughout, a spirometer pinned there: it said only that no
    // breath stood above the noise.
    const wxString no_breath =
        wxT("Status: no breath found: the volume channel is flat (pinned at one value) between the cursors");
    EXPECT_EQ(again.m_status_label->GetLabel(), no_breath);
    ASSERT_TRUE(testsupport::ClickButton(again, CRESPcalculationsdialog::ID_CALCULATE));
    Settle();
    EXPECT_EQ(again.m_num_rows, 0);
    EXPECT_EQ(again.m_status_label->GetLabel(), no_breath);
}

TEST_F(RESPModule, FrameCommandStoresTheRecordOnOkOnly)
{
    MakeRecording();
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("lung.tvxdat"));
    doc->SetFileName(name);
    const COfflineCalcData before = doc->GetAdvAnalysisTableSettings(9);
    const auto fill = [](wxDialog& dlg) {
        auto& d = static_cast<CRESPcalculationsdialog&>(dlg);
        testsupport::SetControlValue(d.m_pressure_combo, "Paw");
        testsupport::SetControlValue(d.m_sensitivity, "9");
    };
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("RESP Calculations : lung", fill, wxID_CANCEL);
        Send(ID_RESP_COMMAND);
    }
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(9), before);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("RESP Calculations : lung", fill, wxID_OK);
        Send(ID_RESP_COMMAND);
    }
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(9);
    EXPECT_EQ(stored.m_channels, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(stored.m_params, (std::vector<double>{1, 70, 9}));
}

// A 10-s view of 15 breaths a minute (1 L, minima at 0.1 s + 4 k s): the cursors from 4 s to 14 s
// hold the minima at 4.1, 8.1 and 12.1 s and the next inspiration's rise; the table shows both
// whole breaths, the last one too, at 15 breaths a minute and 1 L.
TEST_F(RESPModule, TenSecondViewCountsItsLastBreath)
{
    unit_names = {wxT("L")};
    MakeChannels({{"Vol",
                   [](int i) {
                       return static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * 0.25 * (i / 100.0 - 0.1)));
                   },
                   1.0}});
    CRESPcalculationsdialog& d = Open();
    Settle();
    MoveCursors(400.0f, 1400.0f);
    ASSERT_EQ(d.m_num_rows, 2);
    EXPECT_EQ(d.m_status_label->GetLabel(), wxT("Status: 2 breaths found"));
    const CResultsTable& table = d.GetResultsTable();
    int checked = 0;
    for (int c = 0; c < table.Cols(); ++c) {
        const wxString label = table.ColLabels()[static_cast<size_t>(c)];
        if (label != wxT("Rate") && label != wxT("VT"))
            continue;
        ++checked;
        for (int r = 1; r <= d.m_num_rows; ++r) {
            double value = 0.0;
            ASSERT_TRUE(table.Cell(r, c).ToCDouble(&value)) << label << " row " << r;
            EXPECT_NEAR(value, label == wxT("Rate") ? 15.0 : 1.0, label == wxT("Rate") ? 0.1 : 0.002)
                << label << " row " << r;
        }
    }
    EXPECT_EQ(checked, 2);
}

namespace {

// The number shown in the table of `d` in row `row` (1 for the first breath) of the column
// labelled `label`; NaN when the cell holds no number.
double Shown(CRESPcalculationsdialog& d, const wxString& label, int row)
{
    const CResultsTable& table = d.GetResultsTable();
    for (int c = 0; c < table.Cols(); ++c)
        if (table.ColLabels()[static_cast<size_t>(c)] == label) {
            double value = 0.0;
            return table.Cell(row, c).ToCDouble(&value) ? value : std::numeric_limits<double>::quiet_NaN();
        }
    return std::numeric_limits<double>::quiet_NaN();
}

wxString UnitShown(CRESPcalculationsdialog& d, const wxString& label)
{
    const CResultsTable& table = d.GetResultsTable();
    for (int c = 0; c < table.Cols(); ++c)
        if (table.ColLabels()[static_cast<size_t>(c)] == label)
            return table.Cell(0, c);
    return wxT("<no column>");
}

// A ventricular volume in mL: 70 mL ejected at 75 beats a minute, from 120 mL.
float VentricularVolume(int i)
{
    return static_cast<float>(120.0 - 35.0 * (1.0 - std::cos(2.0 * M_PI * 1.25 * i / 100.0)));
}

} // namespace

// A ventricular volume in mL beside three spirometer volumes in L: the module opens on the first
// spirometer, not on the heart's volume before it (which it showed as "VT 70.000 Liters" and
// "VE 5250 L/min"); chosen, the heart's volume is shown in litres, and the status says so.
TEST_F(RESPModule, OpensOnTheBreathingVolumeAndShowsMillilitresInLitres)
{
    unit_names = {wxT("mL"), wxT("L"), wxT("L"), wxT("L")};
    MakeChannels({{"LV volume", VentricularVolume, 200.0},
                  {"Spirometer 1", LungVolume, 1.0},
                  {"Spirometer 2", LungVolume, 1.0},
                  {"Spirometer 3", LungVolume, 1.0}});
    CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    CRESPcalculationsdialog& d = Open();
    Settle();
    EXPECT_EQ(d.m_volume_combo->GetStringSelection(), wxT("Spirometer 1"));
    ASSERT_GE(d.m_num_rows, 10);
    EXPECT_NEAR(Shown(d, wxT("VT"), 1), 1.0, 0.002);
    EXPECT_EQ(d.m_status_label->GetLabel(), wxString::Format(wxT("Status: %d breaths found"), d.m_num_rows));

    ASSERT_TRUE(testsupport::SetControlValue(d.m_volume_combo, "LV volume"));
    Settle();
    ASSERT_GE(d.m_num_rows, 70);
    EXPECT_EQ(UnitShown(d, wxT("VT")), wxT("Liters"));
    EXPECT_EQ(UnitShown(d, wxT("VE")), wxT("L/min"));
    for (int r = 1; r <= d.m_num_rows; ++r) {
        EXPECT_NEAR(Shown(d, wxT("Rate"), r), 75.0, 1.0) << r;
        EXPECT_NEAR(Shown(d, wxT("VT"), r), 0.070, 0.0005) << r;
        EXPECT_NEAR(Shown(d, wxT("VE"), r), 5.25, 0.08) << r;
        // 35 mL x 2 pi x 1.25 / s.
        EXPECT_NEAR(Shown(d, wxT("PIF"), r), 0.035 * 2.0 * M_PI * 1.25, 0.01) << r;
    }
    EXPECT_EQ(d.m_status_label->GetLabel(),
              wxString::Format(wxT("Status: %d breaths found; mL shown as litres"), d.m_num_rows));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "resp-volume-in-millilitres.png"));
}

// A volume recorded in a unit that is no volume (a spirometer's voltage before calibration) is
// measured in that unit: its columns read it, and the status says so.
TEST_F(RESPModule, AVolumeInNoVolumeUnitIsLabelledWithIt)
{
    unit_names = {wxT("V")};
    MakeChannels({{"Spirometer", LungVolume, 1.0}});
    CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    CRESPcalculationsdialog& d = Open();
    Settle();
    ASSERT_GE(d.m_num_rows, 10);
    EXPECT_EQ(UnitShown(d, wxT("VT")), wxT("V"));
    EXPECT_EQ(UnitShown(d, wxT("VE")), wxT("V/min"));
    EXPECT_EQ(UnitShown(d, wxT("PIF")), wxT("V/sec"));
    EXPECT_EQ(UnitShown(d, wxT("Rate")), wxT("bpm"));
    EXPECT_NEAR(Shown(d, wxT("VT"), 1), 1.0, 0.002);
    EXPECT_EQ(d.m_status_label->GetLabel(),
              wxString::Format(wxT("Status: %d breaths found; V is no volume unit"), d.m_num_rows));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "resp-volume-in-no-volume-unit.png"));
}

// A pneumotachograph's flow in L/s (a minute of 15 breaths a minute of 0.5 L with an expiratory
// pause, under 5 mL/s of noise and an offset of 10 mL/s) is a flow, not a volume: the module
// measures the volume it integrates to, its columns in litres, and the status says so. Every
// whole breath is a row of 15 a minute, VT 0.5 L, VE 7.5 L/min and the generator's peak flows
// (they read VT as the flow's range, 1.31 "L/s", and PIF as its derivative).
TEST_F(RESPModule, AFlowInLitresASecondIsMeasuredAsTheVolumeItIntegratesTo)
{
    breathtest::Pattern p;
    p.tidal = 0.5;
    const breathtest::PatternTrace t = breathtest::MakePattern(p, 60.0, 100.0);
    const std::vector<double> noise = testsupport::WhiteNoise(t.clean.size(), 0.005, 4u);
    auto flow = std::make_shared<std::vector<double>>(t.clean.size(), 0.0);
    for (size_t i = 1; i + 1 < t.clean.size(); ++i)
        (*flow)[i] = (t.clean[i + 1] - t.clean[i - 1]) * 50.0 + 0.01 + noise[i];
    unit_names = {wxT("L/s")};
    MakeChannels({{"Flow", [flow](int i) { return static_cast<float>((*flow)[static_cast<size_t>(i)]); }, 1.0}});
    CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    CRESPcalculationsdialog& d = Open();
    Settle();
    ASSERT_EQ(d.m_num_rows, static_cast<int>(t.breaths.size()) - 1);
    EXPECT_EQ(UnitShown(d, wxT("VT")), wxT("Liters"));
    EXPECT_EQ(UnitShown(d, wxT("PIF")), wxT("L/sec"));
    for (int r = 1; r <= d.m_num_rows; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        const breathtest::Breath& b = t.breaths[static_cast<size_t>(r - 1)];
        EXPECT_NEAR(Shown(d, wxT("Rate"), r), 15.0, 0.15);
        EXPECT_NEAR(Shown(d, wxT("VT"), r), 0.5, 0.01);
        EXPECT_NEAR(Shown(d, wxT("VE"), r), 7.5, 0.2);
        EXPECT_NEAR(Shown(d, wxT("PIF"), r), b.peak_inspiratory_flow, 0.03 * b.peak_inspiratory_flow);
        EXPECT_NEAR(Shown(d, wxT("PEF"), r), b.peak_expiratory_flow, -0.03 * b.peak_expiratory_flow);
    }
    EXPECT_EQ(d.m_status_label->GetLabel(),
              wxString::Format(wxT("Status: %d breaths found; L/s integrated to a volume"), d.m_num_rows));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "resp-flow-integrated.png"));
}

namespace {

// A minute of breathing of 0.5 L with an expiratory pause under `noise` mL, its first
// inspiration 0.37 of a breath in, shown in the module between cursors around the minute: the
// table holds every whole breath (between the beginnings of the inspirations in the view), each
// read in its cells against the generator: the rate, VT, VE, PIF, PEF and the inspiration and
// expiration times, the peak flows within `flow` of theirs and the times within `times` of a breath.
void ExpectAMinuteOfBreaths(RESPModule& test, double per_minute, double noise, double flow = 0.015,
                            double times = 0.03, const char* screenshot = nullptr)
{
    breathtest::Breathing b;
    b.per_minute = per_minute;
    b.pause = true;
    b.tidal = 0.5;
    b.noise = noise / 1000.0;
    b.first = 0.37;
    const breathtest::Trace t = breathtest::MakeBreathing(b, 60.0, 100.0, 9u);
    auto samples = std::make_shared<std::vector<double>>(t.samples);
    test.unit_names = {wxT("L")};
    test.MakeChannels({{"Spirometer", [samples](int i) { return static_cast<float>((*samples)[static_cast<size_t>(i)]); },
                        0.6}});
    CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    CRESPcalculationsdialog& d = test.Open();
    test.Settle();
    ASSERT_EQ(d.m_num_rows, static_cast<int>(t.onsets.size()) - 1);
    const double seconds = t.period / 100.0;
    for (int r = 1; r <= d.m_num_rows; ++r) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_NEAR(Shown(d, wxT("Rate"), r), per_minute, (0.01 + 0.02 * noise) * per_minute);
        EXPECT_NEAR(Shown(d, wxT("VT"), r), 0.5, 0.001 + 0.006 * noise);
        EXPECT_NEAR(Shown(d, wxT("VE"), r), 0.5 * per_minute, (0.012 + 0.03 * noise) * 0.5 * per_minute);
        EXPECT_NEAR(Shown(d, wxT("PIF"), r), t.peak_inspiratory_flow, flow * t.peak_inspiratory_flow);
        EXPECT_NEAR(Shown(d, wxT("PEF"), r), t.peak_expiratory_flow, -flow * t.peak_expiratory_flow);
        EXPECT_NEAR(Shown(d, wxT("Insp. T"), r), 0.3 * seconds, times * seconds);
        EXPECT_NEAR(Shown(d, wxT("Exp T"), r), 0.7 * seconds, times * seconds);
    }
    EXPECT_EQ(d.m_status_label->GetLabel(), wxString::Format(wxT("Status: %d breaths found"), d.m_num_rows));
    if (screenshot) {
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, screenshot));
    }
}

} // namespace

// At 6 breaths a minute a one-minute view holds five whole breaths, the last followed by its
// expiratory pause: five rows (four before), with PIF within 1.5 % under 0.5 mL of noise (6 %
// high before: the peak of the noisy three-sample flow).
TEST_F(RESPModule, SlowBreathingInAMinuteViewGivesEveryWholeBreath)
{
    ExpectAMinuteOfBreaths(*this, 6.0, 0.5);
}

// At 30 breaths a minute with 0.5 mL of noise in the expiratory pause every row reads 30 a minute
// within 2 % (24.5 to 38.2 before: the boundaries followed the noise in the pause).
TEST_F(RESPModule, NoiseInThePauseLeavesEveryBreathsRate)
{
    ExpectAMinuteOfBreaths(*this, 30.0, 0.5);
}

// Under 5 mL of noise (1 % of VT) at 30 a minute every row's PIF and PEF read within 4 % of the
// breath's (PIF 1.43 L/sec for 1.309 before: the largest of the noisy flow); the noise on the
// volume's flat top leaves the end of the inspiration uncertain by about 70 ms.
TEST_F(RESPModule, PeakFlowsReadThroughTheNoise)
{
    ExpectAMinuteOfBreaths(*this, 30.0, 5.0, 0.04, 0.05, "resp-noisy-peak-flows.png");
}

// Compliance, resistance and conductance are read against the pressure as recorded, and labelled
// with its unit: an airway pressure in cmH2O gives "Liters/cmH2O" (they read "Liters/mmHg"
// whatever the pressure), one in mmHg "Liters/mmHg"; a volume in mL is labelled in litres beside
// either. 1 L against 10 of the pressure's units: a compliance of 0.1 in both.
TEST_F(RESPModule, PressureColumnsCarryThePressuresUnit)
{
    unit_names = {wxT("L"), wxT("cmH2O"), wxT("mmHg")};
    MakeChannels({{"Vol", LungVolume, 1.0}, {"Paw", Airway, 10.0}, {"Pes", Airway, 10.0}});
    CDisplayChannel::SetCursorPositions(0, RESP_POINTS - 1);
    CRESPcalculationsdialog& d = Open();
    Settle();
    struct Case
    {
        const char* pressure;
        const char* compliance;
        const char* resistance;
        const char* conductance;
    };
    for (const Case& c : {Case{"Pes", "Liters/mmHg", "mmHg.s/Liters", "Liters/mmHg.s"},
                          Case{"Paw", "Liters/cmH2O", "cmH2O.s/Liters", "Liters/cmH2O.s"}}) {
        SCOPED_TRACE(c.pressure);
        ASSERT_TRUE(testsupport::SetControlValue(d.m_pressure_combo, c.pressure));
        Settle();
        ASSERT_GE(d.m_num_rows, 10);
        EXPECT_EQ(UnitShown(d, wxT("Compliance")), wxString(c.compliance));
        EXPECT_EQ(UnitShown(d, wxT("Resistance")), wxString(c.resistance));
        EXPECT_EQ(UnitShown(d, wxT("Conductance")), wxString(c.conductance));
        EXPECT_EQ(UnitShown(d, wxT("VT")), wxT("Liters"));
        EXPECT_NEAR(Shown(d, wxT("Compliance"), 1), 0.1, 0.002);
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "resp-pressure-in-cmh2o.png"));
}

// Breaths of 250 to 750 mL at 15 a minute, the first 2 s in, on a leak's wave as fast as they are
// (250 mL at 0.2 Hz, 1.25 breaths a wave) under 2 mL of noise: the wave and the breaths cannot be
// told apart (the end-expiratory level wanders by as much as the breaths fill), so the table shows
// no row and the status says why.
TEST_F(RESPModule, ABreathingVolumeOnAWaveAsFastAsItsBreathsSaysTheLevelWanders)
{
    static const std::vector<double> noise = testsupport::WhiteNoise(RESP_POINTS, 0.002, 2u);
    static std::vector<double> tidal;
    std::mt19937 random(2u);
    std::uniform_real_distribution<double> drawn(0.25, 0.75);
    tidal.clear();
    for (int k = 0; k < 15; ++k)
        tidal.push_back(drawn(random));
    unit_names = {wxT("L")};
    MakeChannels({{"Vol",
                   [](int i) {
                       const double t = i / 100.0, in = 1.6, out = 2.4;
                       const int k = static_cast<int>(std::floor((t - 2.0) / 4.0));
                       const double s = t - 2.0 - 4.0 * k;
                       double v = 0.0;
                       if (k >= 0 && k < static_cast<int>(tidal.size())) {
                           const double vt = tidal[static_cast<size_t>(k)];
                           v = s < in ? vt * (1.0 - std::cos(M_PI * s / in)) / 2.0
                                      : vt * (1.0 + std::cos(M_PI * (s - in) / out)) / 2.0;
                       }
                       return static_cast<float>(v + 0.25 * std::sin(2.0 * M_PI * 0.2 * t) +
                                                 noise[static_cast<size_t>(i)]);
                   },
                   1.5}});
    CRESPcalculationsdialog& d = Open();
    Settle();
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_TRUE(d.m_row_values.empty());
    EXPECT_EQ(d.m_status_label->GetLabel(),
              wxT("Status: no breath found: the end-expiratory level wanders by as much as the breaths fill (a leak "
                  "or drift of the spirometer)"));
}
