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
#include "support/GuiTestSupport.h"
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
protected:
    std::string FileName() const override { return "lung.tvxdat"; }

    struct Channel
    {
        const char* title;
        float (*signal)(int);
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

    void MakeRecording() { MakeChannels({{"Vol", LungVolume, 1.0}, {"Paw", Airway, 10.0}}); }

    // Three volume channels: "Slow" 1 L at 12 breaths per minute, "Fast" 0.5 L at 40 breaths per
    // minute, and "Still", which never breathes; the chart's cursors around the whole recording.
    void MakeThreeVolumes()
    {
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
// none (with a message) on a channel without breaths.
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
    EXPECT_EQ(again.m_status_label->GetLabel(), wxT("Status: no breath found"));
    ASSERT_TRUE(testsupport::ClickButton(again, CRESPcalculationsdialog::ID_CALCULATE));
    Settle();
    EXPECT_EQ(again.m_num_rows, 0);
    EXPECT_EQ(again.m_status_label->GetLabel(), wxT("Status: no breath found"));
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
