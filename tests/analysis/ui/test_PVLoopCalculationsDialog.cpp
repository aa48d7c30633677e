// The PV-loop analysis module: its record, set-up panel, detection on a recorded document,
// occlusion files, the average-loop export and the main frame's command.
#include "analysis/AutoMarkSignals.h"
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CPVLoopCalculationsDialog.h"
#include "datamodule/SignalBlocks.h"
#include "common/Events.h"
#include "common/SafeSave.h"
#include "common/SharedConstants.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/PlotTestSupport.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/COfflineCalcData.h"
#include "support/GuiTestSupport.h"
#include "support/PhasedPvLoop.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <limits>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using PvCalcDlg = CPVLoopCalculationsDialog;

namespace {

constexpr int kPVPoints = 3000;
constexpr int kPVLoop = 500;
constexpr int kPVCommand = 11068;

float LoopPressure(int i)
{
    return static_cast<float>(60.0 + 50.0 * std::sin(2.0 * M_PI * i / kPVLoop));
}
float LoopVolume(int i)
{
    return static_cast<float>(100.0 + 40.0 * std::cos(2.0 * M_PI * i / kPVLoop));
}
// Loops shrinking beat by beat, as under a caval occlusion: ESV, ESP and EDV change from loop to
// loop, so the relations can be fitted.
float OcclusionPressure(int i)
{
    const int beat = i / kPVLoop;
    return static_cast<float>(60.0 - 3.0 * beat + (50.0 - 5.0 * beat) * std::sin(2.0 * M_PI * i / kPVLoop));
}
float OcclusionVolume(int i)
{
    const int beat = i / kPVLoop;
    return static_cast<float>(100.0 - 6.0 * beat + (40.0 - 3.0 * beat) * std::cos(2.0 * M_PI * i / kPVLoop));
}
float LoopEcg(int i)
{
    return (i % kPVLoop) == 0 ? 1.0f : 0.0f;
}

class PVLoopDialogTest : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        RegisterAnalysisModules(program_dialogs);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        testsupport::RunPendingEvents();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // Pressure (id 0), volume (id 1) and ECG (id 2): six loops of 500 points at 1000 points/s,
    // shown point for point over 0..200.
    void MakeRecording(bool occlusion = false)
    {
        MakeRecordingOf({occlusion ? OcclusionPressure : LoopPressure, occlusion ? OcclusionVolume : LoopVolume,
                         LoopEcg});
    }
    void MakeRecordingOf(const std::vector<signaltest::Signal>& signals)
    {
        signaltest::AddSignalBlock(doc->m_data_module, 0, kPVPoints, signals, 1000.0);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        const wxString titles[] = {wxT("LV Pressure"), wxT("LV Volume"), wxT("ECG")};
        for (int id = 0; id < 3; ++id)
            s.m_analog_units[id].SetTitle(titles[id]);
        for (size_t c = 0; c < unit_names.size(); ++c)
            s.m_analog_units[c].m_unit_name = unit_names[c];
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        for (int id = 0; id < 3; ++id) {
            int key = id;
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
            ASSERT_NE(channel, nullptr);
            std::deque<float> points;
            for (int i = 0; i < kPVPoints; ++i)
                points.push_back(signals[static_cast<size_t>(id)](i));
            automarktest::FillDisplay(*channel, points, 200.0, 0.0);
        }
        CDisplayChannel::m_current_display_speed = 1000.0f;
        // The main chart's cursors around every beat.
        CDisplayChannel::SetCursorPositions(0, kPVPoints - 1);
    }
    // The unit names of channels 0, 1, ... (the default where none is given).
    std::vector<wxString> unit_names;
    // A record choosing pressure 0, volume 1 and no ECG.
    static COfflineCalcData Record()
    {
        COfflineCalcData r;
        r.m_analysis_type = 0;
        r.m_columns.set();
        r.m_channels = {0, 1, 0, -1};
        return r;
    }
    PvCalcDlg& Open(const COfflineCalcData* record = nullptr)
    {
        if (record)
            doc->SetAdvAnalysisTableSettings(0, *record);
        dialog = new PvCalcDlg(nullptr, wxID_ANY, wxT("PVLoop Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        Settle();
        return *dialog;
    }
    // The idle work the dialog asked for.
    void Settle()
    {
        for (int pass = 0; pass < 5 && (dialog->m_recalc_pending || dialog->m_graph_pending); ++pass) {
            if (dialog->m_recalc_pending)
                dialog->OnRawDataChanged();
            if (dialog->m_graph_pending)
                dialog->UpdateGraph();
        }
    }
    void Command(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    // Menu export `id` into `path` with file filter `filter`.
    void Export(int id, const std::string& path, int filter)
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path, {true, std::nullopt, filter});
        Command(id);
    }
    // The set-scale dialog of menu entry `id`, answered as it shows.
    void AnswerScale(int id, int answer)
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("Set Scale Dialog", [](wxDialog&) {}, answer);
        Command(id);
    }
    wxString Title() const { return wxT("PVLoop Calculations : ") + wxFileName(doc->GetFileName()).GetName(); }

    CWxChartDialogs program_dialogs;
    PvCalcDlg* dialog = nullptr;
};

std::string Choice(const wxComboBox* c)
{
    return c->GetStringSelection().utf8_string();
}

// An occlusion file as the module writes it, with two raw and no average points.
void WriteOcclusion(const std::string& path)
{
    COcclusionData r;
    r.m_espvr = wxT("2.000000*V + -10.000000");
    r.m_edpvr = wxT("0.500000*exp(0.010000*V)");
    r.m_v0_intercept = 5.0;
    r.m_display_text = wxT("ESPVR:\nP = 2*V");
    r.m_raw_x = {80.0, 90.0};
    r.m_raw_y = {100.0, 120.0};
    ASSERT_TRUE(r.WriteFile(wxString::FromUTF8(path)));
}

} // namespace

// Loops of 500 ms whose relaxation is a straight fall from 90 to 2 mmHg over 150 ms at 60 uL
// after filling (2 to 8 mmHg, 60 to 120 uL, 200 ms), isovolumic contraction (8 to 90 mmHg,
// 50 ms) and ejection (120 to 60 uL, 100 ms): no exponential describes the fall, so the Tau
// Logistic and Tau Glantz cells are empty and the status line says in how many loops and why;
// EDP reads the 8 mmHg at the onset of contraction.
TEST_F(PVLoopDialogTest, RelaxationFitsThatDoNotApplyAreEmptyAndTheStatusSaysWhy)
{
    const auto phase = [](int i) { return static_cast<double>(i % kPVLoop); };
    const signaltest::Signal pressure = [phase](int i) {
        const double ms = phase(i);
        const double p = ms < 200   ? 2.0 + 6.0 * ms / 200.0
                         : ms < 250 ? 8.0 + 82.0 * (ms - 200.0) / 50.0
                         : ms < 350 ? 90.0 + 10.0 * std::sin(M_PI * (ms - 250.0) / 100.0)
                                    : 90.0 - 88.0 * (ms - 350.0) / 150.0;
        return static_cast<float>(p);
    };
    const signaltest::Signal volume = [phase](int i) {
        const double ms = phase(i);
        const double v = ms < 200 ? 60.0 + 60.0 * ms / 200.0 : ms < 250 ? 120.0 : ms < 350 ? 120.0 - 0.6 * (ms - 250.0) : 60.0;
        return static_cast<float>(v);
    };
    MakeRecordingOf({pressure, volume, LoopEcg});
    const COfflineCalcData record = Record();
    PvCalcDlg& d = Open(&record);
    ASSERT_GE(d.m_num_rows, 4);
    const CResultsTable& table = d.GetResultsTable();
    int checked = 0;
    for (int c = 0; c < table.Cols(); ++c) {
        const wxString label = table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both);
        if (label == wxT("Tau Logistic") || label == wxT("Tau Glantz")) {
            ++checked;
            for (int r = 1; r <= d.m_num_rows; ++r)
                EXPECT_EQ(table.Cell(r, c), wxString()) << label << " row " << r;
        }
        if (label == wxT("EDP")) {
            ++checked;
            for (int r = 1; r <= d.m_num_rows; ++r)
                EXPECT_NEAR(std::stod(table.Cell(r, c).utf8_string()), 8.0, 0.05) << "EDP row " << r;
        }
    }
    EXPECT_EQ(checked, 3);
    const wxString status = d.m_status_text->GetLabel();
    const wxString loops = wxString::Format(wxT("%d of %d loops"), d.m_num_rows, d.m_num_rows);
    EXPECT_NE(status.Find(wxT("Tau Logistic empty in ") + loops), wxNOT_FOUND) << status;
    EXPECT_NE(status.Find(wxT("Tau Glantz empty in ") + loops + wxT(": tau outside the fitted stretch")), wxNOT_FOUND)
        << status;
    dialog->SetSize(wxSize(1100, 800));
    dialog->Show();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "pv_relaxation_fits_empty.png"));
}

// Steady loops of known phases (testsupport::PhasedPvLoop at 60 a minute, 0.1 mmHg of noise on
// the pressure), read from the table as a user reads them: maxPwr the ejection's 100 mmHg x
// 240 uL/s x 1.33e-4 = 3.19 mW in every row (it read 0.128, the filling's 8 mmHg x 120 uL/s),
// Tau Glantz and Tau Logistic the relaxation's 30 ms (Glantz read 27.6), SW the loop's area
// x 1.33e-4 = 0.729 mJ; the loops are of one load, so PVA, PE and Eff are empty (they read
// 0.000) and the status line says there is no ESPVR and why.
TEST_F(PVLoopDialogTest, SteadyLoopsReadTheirPowerRelaxationAndNoPva)
{
    testsupport::PhasedPvLoop loop;
    loop.offset_ms = 850.0; // the recording opens in a relaxation
    loop.pressure_noise = 0.1;
    const std::deque<float> pressure = loop.Pressure(3);
    const std::deque<float> volume = loop.Volume(3);
    MakeRecordingOf({[pressure](int i) { return pressure[static_cast<size_t>(i)]; },
                     [volume](int i) { return volume[static_cast<size_t>(i)]; }, LoopEcg});
    const COfflineCalcData record = Record();
    PvCalcDlg& d = Open(&record);
    ASSERT_EQ(d.m_num_rows, 2); // the loops starting at 150 and 1150 ms; the one at 2150 is cut
    const CResultsTable& table = d.GetResultsTable();
    const auto column = [&](const wxString& label) {
        for (int c = 0; c < table.Cols(); ++c)
            if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label)
                return c;
        ADD_FAILURE() << "no column " << label;
        return 0;
    };
    const auto value = [&](int r, const wxString& label) {
        double v = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(table.Cell(r, column(label)).ToCDouble(&v)) << label << " row " << r;
        return v;
    };
    for (int r = 1; r <= d.m_num_rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(value(r, wxT("maxPwr")), 1.33e-4 * loop.MaxPower(), 0.02);
        EXPECT_NEAR(value(r, wxT("Tau Glantz")), 30.0, 1.5);
        EXPECT_NEAR(value(r, wxT("Tau Logistic")), 30.0, 1.5);
        EXPECT_NEAR(value(r, wxT("SW")), 1.33e-4 * testsupport::PhasedPvLoop::Area(), 0.01);
        for (const wxString& empty : {wxString(wxT("PVA")), wxString(wxT("PE")), wxString(wxT("Eff"))})
            EXPECT_EQ(table.Cell(r, column(empty)), wxString()) << empty;
    }
    const wxString status = d.m_status_text->GetLabel();
    EXPECT_NE(status.Find(wxT("PVA, PE and Eff empty: no ESPVR, the loops are of one load (their ESVs span under 5 % "
                              "of the SV)")),
              wxNOT_FOUND)
        << status;
    dialog->SetSize(wxSize(1100, 800));
    dialog->Show();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "pv_steady_loops.png"));
}

// The same loops at a catheter's noise (1 mmHg on the pressure, 0.5 uL on the volume): the table
// shows each of the two whole loops once (noise made loops of its own), each row with
// the rate of 60 a minute, EDV 120 and ESV 60 uL within 2 % of the stroke volume and maxPwr
// 3.19 mW within 5 %; dPmax the contraction's 82 mmHg over 50 ms, 1640 mmHg/s, within 2 % and
// three SDs of the noise of a line through the 30 samples of its middle half (63 mmHg/s), and
// dPmin the steepest slope of the relaxation, which rounds into its fall over 3 ms as a heart's
// does (PhasedPvLoop::DpDtMin, -2270 mmHg/s, some 0.77 of 88 mmHg / 30 ms), within 20 % (read on
// differences of means whose noise is a twentieth of the slope, the lowest of them up to three
// of their SDs below it).
TEST_F(PVLoopDialogTest, NoisyLoopsReadOncePerBeatWithTheirRateAndVolumes)
{
    testsupport::PhasedPvLoop loop;
    loop.offset_ms = 850.0;
    loop.pressure_noise = 1.0;
    loop.volume_noise = 0.5;
    loop.relaxation_onset_ms = 3.0;
    const std::deque<float> pressure = loop.Pressure(3);
    const std::deque<float> volume = loop.Volume(3);
    MakeRecordingOf({[pressure](int i) { return pressure[static_cast<size_t>(i)]; },
                     [volume](int i) { return volume[static_cast<size_t>(i)]; }, LoopEcg});
    const COfflineCalcData record = Record();
    PvCalcDlg& d = Open(&record);
    ASSERT_EQ(d.m_num_rows, 2); // the loops starting at 150 and 1150 ms; the one at 2150 is cut
    const CResultsTable& table = d.GetResultsTable();
    const auto value = [&](int r, const wxString& label) {
        for (int c = 0; c < table.Cols(); ++c)
            if (table.ColLabels()[static_cast<size_t>(c)].Strip(wxString::both) == label) {
                double v = std::numeric_limits<double>::quiet_NaN();
                EXPECT_TRUE(table.Cell(r, c).ToCDouble(&v)) << label << " row " << r;
                return v;
            }
        ADD_FAILURE() << "no column " << label;
        return 0.0;
    };
    for (int r = 1; r <= d.m_num_rows; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(value(r, wxT("HR")), 60.0, 0.3);
        EXPECT_NEAR(value(r, wxT("EDV")), 120.0, 1.2);
        EXPECT_NEAR(value(r, wxT("ESV")), 60.0, 1.2);
        EXPECT_NEAR(value(r, wxT("maxPwr")), 1.33e-4 * loop.MaxPower(), 0.05 * 1.33e-4 * loop.MaxPower());
        EXPECT_NEAR(value(r, wxT("dPmax")), 1640.0, 0.02 * 1640.0 + 3.0 * 1000.0 * std::sqrt(12.0 / (30.0 * 899.0)));
        const double fall = loop.DpDtMin();
        EXPECT_NEAR(value(r, wxT("dPmin")), fall, 0.2 * std::fabs(fall));
    }
    dialog->SetSize(wxSize(1100, 800));
    dialog->Show();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "pv_noisy_loops.png"));
}

// Without a stored pressure channel the module opens on the first channel recording a pressure.
TEST_F(PVLoopDialogTest, WithoutARecordThePressureIsTheFirstChannelInPressureUnits)
{
    unit_names = {wxT("mV"), wxT("uL"), wxT("mmHg")};
    MakeRecording();
    PvCalcDlg& d = Open();
    EXPECT_EQ(Choice(d.m_pressure_choice), "ECG");
    const COfflineCalcData stored = Record();
    EXPECT_EQ(Choice(Open(&stored).m_pressure_choice), "LV Pressure");
}

// Without a record Volume opens on the first channel in a volume unit (not the pressure's), and
// the volume unit, with the CO's, is the channel's.
TEST_F(PVLoopDialogTest, WithoutARecordTheVolumeIsTheFirstChannelInAVolumeUnitAndGivesItsUnit)
{
    unit_names = {wxT("mmHg"), wxT("mV"), wxT("mL")};
    MakeRecording();
    PvCalcDlg& d = Open();
    EXPECT_EQ(Choice(d.m_pressure_choice), "LV Pressure");
    EXPECT_EQ(Choice(d.m_volume_choice), "ECG");
    EXPECT_EQ(Choice(d.m_volume_units_choice), "mL");
    EXPECT_EQ(d.m_units[14], wxT("mL/min"));
    d.Destroy();
    dialog = nullptr;

    unit_names = {wxT("mmHg"), wxT("uL"), wxT("mV")};
    doc->m_data_module.m_block_list.clear();
    MakeRecording();
    PvCalcDlg& again = Open();
    EXPECT_EQ(Choice(again.m_volume_choice), "LV Volume");
    EXPECT_EQ(Choice(again.m_volume_units_choice), "uL");
    EXPECT_EQ(again.m_units[14], wxT("ul/min"));
    EXPECT_EQ(again.m_num_rows, 5);
}

// A volume channel in a unit the uL / mL choice cannot name gives its own unit to the volumes,
// the CO and the elastance, and the energies and powers the prefix that mmHg times that unit
// (times 1.33e-4 J per mmHg*mL) carries: kilo for litres, micro for nanolitres. The choice
// cannot change those texts and is disabled; a channel in uL enables it again.
TEST_F(PVLoopDialogTest, VolumeChannelInLitresOrNanolitresLabelsTheResultsInItsOwnUnit)
{
    struct Case
    {
        const wchar_t* unit;
        const char* volume;
        const char* co;
        const char* sw;
        const char* power;
        const char* preload_power;
        const char* elastance;
    };
    const Case cases[] = {
        {L"L", "L", "L/min", "kJoule", "kWatt", "kWatt/(L*L)", "mmHg/L"},
        {L"nL", "nL", "nL/min", "uJoule", "uWatt", "uWatt/(nL*nL)", "mmHg/nL"},
    };
    for (const Case& c : cases) {
        unit_names = {wxT("mmHg"), c.unit, wxT("mV")};
        doc->m_data_module.m_block_list.clear();
        MakeRecording();
        PvCalcDlg& d = Open();
        ASSERT_EQ(Choice(d.m_volume_choice), "LV Volume");
        EXPECT_FALSE(d.m_volume_units_choice->IsEnabled()) << c.volume;
        for (int k = 9; k <= 13; ++k)
            EXPECT_EQ(d.m_units[static_cast<size_t>(k)].utf8_string(), c.volume) << k;
        EXPECT_EQ(d.m_units[14].utf8_string(), c.co);
        for (int k : {16, 20, 21})
            EXPECT_EQ(d.m_units[static_cast<size_t>(k)].utf8_string(), c.sw) << k;
        EXPECT_EQ(d.m_units[17].utf8_string(), c.power);
        EXPECT_EQ(d.m_units[18].utf8_string(), c.preload_power);
        EXPECT_EQ(d.m_units[19].utf8_string(), c.elastance);
        EXPECT_EQ(d.m_units[15], wxT("%"));
        // The sheet's units row shows them.
        int co = -1;
        for (int col = 0; col < d.m_table->GetNumberCols(); ++col)
            if (d.m_table->GetColLabelValue(col).Trim(true).Trim(false) == wxT("CO"))
                co = col;
        ASSERT_GE(co, 0);
        EXPECT_EQ(d.m_table->GetCellValue(0, co).utf8_string(), c.co);
        EXPECT_EQ(d.m_num_rows, 5);
        d.Destroy();
        dialog = nullptr;
    }
    unit_names = {wxT("mmHg"), wxT("uL"), wxT("mV")};
    doc->m_data_module.m_block_list.clear();
    MakeRecording();
    PvCalcDlg& d = Open();
    EXPECT_TRUE(d.m_volume_units_choice->IsEnabled());
    EXPECT_EQ(d.m_units[9], wxT("uL"));
    EXPECT_EQ(d.m_units[16], wxT("mJoules"));
}

// The PV graph draws the loops of the channels chosen: after switching Volume, after OK and
// reopening, and after choosing a loop. The volume swings over 60 .. 140 on an axis of 0 .. 200:
// every loop point lies between 0.3 and 0.7 of the graph's width.
TEST_F(PVLoopDialogTest, GraphShowsTheLoopsOfTheChosenChannels)
{
    unit_names = {wxT("mmHg"), wxT("uL"), wxT("V")};
    MakeRecording();
    COfflineCalcData record = Record();
    record.m_channels = {0, 2, 0, -1}; // Volume on the ECG
    PvCalcDlg& d = Open(&record);
    d.SetSize(1200, 800);
    d.Show();
    const auto loops_drawn = [](PvCalcDlg& shown) {
        std::vector<CRealPoint>* loops = &shown.m_relations->m_loop_points;
        if (std::find(shown.m_graph_series.begin(), shown.m_graph_series.end(), loops) == shown.m_graph_series.end() ||
            loops->empty())
            return false;
        double lo = 1.0, hi = 0.0;
        for (const CRealPoint& p : *loops) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        EXPECT_NEAR(lo, 0.3, 0.01);
        EXPECT_NEAR(hi, 0.7, 0.01);
        return true;
    };
    ASSERT_TRUE(testsupport::SetControlValue(d.m_volume_choice, "LV Volume"));
    Settle();
    ASSERT_EQ(d.m_num_rows, 5);
    EXPECT_TRUE(loops_drawn(d)) << "after the switch";
    EXPECT_EQ(d.m_x_axis->GetTitle(), wxT("LV Volume (uL)"));
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "pvloop-switched-volume.png"));

    // OK stores the choice; the module opened again draws the loops at once and after a click on
    // a loop in the list.
    const COfflineCalcData stored = *d.GetAnalysisSettings();
    EXPECT_EQ(stored.m_channels[1], 1);
    d.Destroy();
    dialog = nullptr;
    PvCalcDlg& back = Open(&stored);
    back.SetSize(1200, 800);
    back.Show();
    ASSERT_EQ(back.m_num_rows, 5);
    EXPECT_TRUE(loops_drawn(back)) << "after reopening";
    back.m_cycle_list->SetSelection(2);
    Command(CCalculationsDialogBase::ID_CYCLE_LIST, wxEVT_LISTBOX);
    Settle();
    EXPECT_TRUE(loops_drawn(back)) << "after choosing a loop";
    EXPECT_FALSE(back.m_relations->m_sel_loop_points.empty());
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&back, "pvloop-reopened.png"));
}

TEST_F(PVLoopDialogTest, WithoutARecordTheDefaultsShowAndTheSameChannelDetectsNothing)
{
    MakeRecording();
    PvCalcDlg& d = Open();
    EXPECT_EQ(Choice(d.m_pressure_choice), "LV Pressure");
    // No channel in a volume unit: the second channel.
    EXPECT_EQ(Choice(d.m_volume_choice), "LV Volume");
    EXPECT_EQ(Choice(d.m_ecg_choice), "None");
    EXPECT_EQ(Choice(d.m_espvr_fit_choice), "Linear");
    EXPECT_EQ(Choice(d.m_volume_units_choice), "uL");
    EXPECT_EQ(d.m_tau_limit_spin->GetValue(), 5);
    EXPECT_EQ(d.m_es_offset_spin->GetValue(), 0);
    EXPECT_EQ(d.m_ed_offset_spin->GetValue(), 0);
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 4);
    EXPECT_EQ(d.m_calc_data.m_channels.size(), 4u);
    EXPECT_TRUE(testsupport::SetControlValue(d.m_volume_choice, "LV Pressure"));
    Settle();
    EXPECT_EQ(d.m_num_rows, 0) << "pressure and volume are one channel";
    EXPECT_EQ(d.GetAnalysisSettings()->m_texts,
              (std::vector<wxString>{wxT("#FF0000"), wxT("#00FF00"), wxT("#0000FF"), wxT("#000000"), wxT("#C0C0C0"),
                                     wxT("#0000FF")}));
    EXPECT_EQ(d.m_trace_table->GetNumberRows(), 6);

    // Choosing the volume channel detects the loops: five between the boundaries of six beats.
    EXPECT_TRUE(testsupport::SetControlValue(d.m_volume_choice, "LV Volume"));
    Settle();
    ASSERT_EQ(d.m_num_rows, 5);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 5u);
    EXPECT_EQ(d.m_calc_data.m_channels, (std::vector<int>{0, 1, 0, -1}));
    EXPECT_EQ(d.m_calc_data.m_params, (std::vector<double>{5, 0, 0, 0, 4, 0, 0, 0}));
    for (const auto& row : d.m_row_values)
        EXPECT_NEAR(row[2], 120.0, 0.5);
    EXPECT_EQ(d.m_table->GetNumberRows(), 5 + 1 + 6);
    EXPECT_EQ(d.m_table->GetCellValue(0, 1), wxT("sec"));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "pvloop-setup.png"));
}

// A channel pinned at one value (a third channel holding 90 throughout) chosen as the volume or
// the pressure: the five loops shown go, and the status names the flat channel. Before, a flat
// volume read five loops of SV 0 and EF 0 % (the status spoke only of the relaxation fits), and a
// flat pressure kept the loops shown with nothing said.
TEST_F(PVLoopDialogTest, AFlatChannelShowsNoLoopAndSaysWhichIsFlat)
{
    MakeRecordingOf({LoopPressure, LoopVolume, [](int) { return 90.0f; }});
    PvCalcDlg& d = Open();
    ASSERT_EQ(d.m_num_rows, 5);
    EXPECT_TRUE(testsupport::SetControlValue(d.m_volume_choice, "ECG"));
    Settle();
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d.m_status_text->GetLabel(),
              wxT("No loop: the volume channel is flat (pinned at one value) between the cursors"));
    EXPECT_TRUE(testsupport::SetControlValue(d.m_volume_choice, "LV Volume"));
    Settle();
    ASSERT_EQ(d.m_num_rows, 5);
    EXPECT_TRUE(testsupport::SetControlValue(d.m_pressure_choice, "ECG"));
    Settle();
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_status_text->GetLabel(),
              wxT("No loop: the pressure channel is flat (pinned at one value) between the cursors"));
}

TEST_F(PVLoopDialogTest, StoredRecordFillsTheControlsAndBadValuesAreBroughtIntoRange)
{
    MakeRecording();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<int> channels;
        std::vector<double> params;
        std::vector<wxString> colours;
        std::string pressure, volume, ecg, fit;
        int tau, es_offset, sensitivity, ed_offset;
        std::string units;
        bool use_ecg;
    } cases[] = {
        {{1, 0, 1, 2}, {7, -20, 1, 1, 6, 1, 30, 1}, {wxT("#102030")}, "LV Volume", "LV Pressure", "ECG",
         "Quadratic", 7, -20, 6, 30, "mL", true},
        {{0, 1, 2, -1}, {nan, 1e300, -1e300, nan, 1e9, 7, -500}, {wxT("bad"), wxT("#00ff00"), wxT("#1"), wxT("#000000"),
         wxT("#C0C0C0"), wxT("#0000FF"), wxT("#123456"), wxT("#654321")}, "LV Pressure", "LV Volume", "None", "Linear",
         5, 100, 10, -100, "uL", false},
        {{-7, 99}, {}, {}, "LV Pressure", "LV Volume", "None", "Linear", 5, 0, 4, 0, "uL", false},
        {{0, 1, -1, 2}, {}, {}, "LV Pressure", "LV Volume", "ECG", "Linear", 5, 0, 4, 0, "uL", false},
    };
    for (const Case& c : cases) {
        COfflineCalcData r = Record();
        r.m_channels = c.channels;
        r.m_params = c.params;
        r.m_texts = c.colours;
        PvCalcDlg& d = Open(&r);
        SCOPED_TRACE(c.pressure + " " + c.fit);
        EXPECT_EQ(Choice(d.m_pressure_choice), c.pressure);
        EXPECT_EQ(Choice(d.m_volume_choice), c.volume);
        EXPECT_EQ(Choice(d.m_ecg_choice), c.ecg);
        EXPECT_EQ(Choice(d.m_espvr_fit_choice), c.fit);
        EXPECT_EQ(d.m_tau_limit_spin->GetValue(), c.tau);
        EXPECT_EQ(d.m_es_offset_spin->GetValue(), c.es_offset);
        EXPECT_EQ(d.m_sensitivity_spin->GetValue(), c.sensitivity);
        EXPECT_EQ(d.m_ed_offset_spin->GetValue(), c.ed_offset);
        EXPECT_EQ(Choice(d.m_volume_units_choice), c.units);
        EXPECT_EQ(d.m_use_ecg_check->GetValue(), c.use_ecg);
        EXPECT_GE(d.m_calc_data.m_channels.size(), 4u);
        const std::vector<wxString> saved = d.GetAnalysisSettings()->m_texts;
        ASSERT_EQ(saved.size(), 6u);
        if (!c.colours.empty() && c.colours[0] == wxT("#102030")) {
            EXPECT_EQ(saved[0], wxT("#102030"));
        }
        if (c.colours.size() > 2) {
            EXPECT_EQ(saved[0], wxT("#FF0000")) << "a colour that does not parse keeps its default";
            EXPECT_EQ(saved[1], wxT("#00FF00"));
            EXPECT_EQ(saved[2], wxT("#0000FF"));
        }
        if (c.units == "mL") {
            EXPECT_EQ(d.m_units[9], wxT("mL"));
        }
        dialog->Destroy();
        dialog = nullptr;
        testsupport::RunPendingEvents();
    }
}

TEST_F(PVLoopDialogTest, UnitsSettingsCursorsAndEcgRule)
{
    MakeRecording();
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    ASSERT_EQ(d.m_num_rows, 5);
    const auto values = d.m_row_values;

    // Millilitres change the unit texts only.
    EXPECT_TRUE(testsupport::SetControlValue(d.m_volume_units_choice, "mL"));
    Settle();
    EXPECT_EQ(d.m_units[9], wxT("mL"));
    EXPECT_EQ(d.m_units[16], wxT("Joule"));
    EXPECT_EQ(d.m_units[3], wxT("mmHg"));
    EXPECT_EQ(d.m_calc_data.m_params[7], 1.0);
    ASSERT_EQ(d.m_row_values.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        for (int k = 1; k < 39; ++k)
            EXPECT_EQ(d.m_row_values[i][static_cast<size_t>(k)], values[i][static_cast<size_t>(k)]) << k;

    // "Use ECG" without an ECG channel keeps the pressure-volume rule.
    EXPECT_TRUE(testsupport::SetControlValue(d.m_use_ecg_check, "1"));
    Settle();
    EXPECT_EQ(d.m_calc_data.m_params[3], 1.0);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(d.m_row_values[i][30], values[i][30]);

    // Cursors around two beats, then a quiet stretch that keeps them.
    d.m_raw_graph->SetCursors(300.0f, 1000.0f);
    Command(PvCalcDlg::ID_RAW_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE);
    Settle();
    EXPECT_EQ(d.m_num_rows, 1);
    EXPECT_EQ(d.m_table->GetNumberRows(), 1 + 1 + 6);
    d.m_raw_graph->SetCursors(1000.0f, 1050.0f);
    Command(PvCalcDlg::ID_RAW_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE);
    Settle();
    EXPECT_EQ(d.m_num_rows, 1);
    EXPECT_NEAR(d.m_sel_duration, 0.05, 1e-9);

    // A typed value that is no number leaves the spin control as it was; one out of range is
    // brought into it.
    EXPECT_FALSE(testsupport::SetControlValue(d.m_sensitivity_spin, "abc") &&
                 d.m_sensitivity_spin->GetValue() != 4);
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 4);
    testsupport::SetControlValue(d.m_sensitivity_spin, "40");
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 10);
    // The tau limit's largest value never falls.
    const int tau_max = d.m_tau_limit_spin->GetMax();
    EXPECT_GE(tau_max, PvCalcDlg::kTauLimitMax);
    d.RaiseTauLimitMax(3);
    EXPECT_EQ(d.m_tau_limit_spin->GetMax(), tau_max);
    d.RaiseTauLimitMax(tau_max + 20);
    EXPECT_EQ(d.m_tau_limit_spin->GetMax(), tau_max + 20);
}

TEST_F(PVLoopDialogTest, TemplatesRoundTripAndScalesFollowTheGraphKind)
{
    MakeRecording();
    testsupport::TempDir dir;
    COfflineCalcData r = Record();
    r.m_channels = {0, 1, 1, 2};
    r.m_params = {9, 12, 2, 1, 7, 1, -4, 1};
    r.m_texts = {wxT("#112233")};
    PvCalcDlg& d = Open(&r);
    const std::string path = dir.File("pv.tvxatf");
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path);
        Command(PvCalcDlg::ID_SAVE_TEMPLATE, wxEVT_BUTTON);
    }
    const COfflineCalcData saved = *d.GetAnalysisSettings();
    dialog->Destroy();
    dialog = nullptr;
    testsupport::RunPendingEvents();

    PvCalcDlg& e = Open();
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path);
        Command(PvCalcDlg::ID_LOAD_TEMPLATE, wxEVT_BUTTON);
    }
    Settle();
    EXPECT_EQ(Choice(e.m_ecg_choice), "ECG");
    EXPECT_EQ(Choice(e.m_espvr_fit_choice), "Quadratic");
    EXPECT_EQ(Choice(e.m_es_algorithm_choice), "Min dPdt");
    EXPECT_EQ(Choice(e.m_prsw_basis_choice), "Vmax");
    EXPECT_EQ(e.m_tau_limit_spin->GetValue(), 9);
    EXPECT_EQ(e.m_es_offset_spin->GetValue(), 12);
    EXPECT_EQ(e.m_ed_offset_spin->GetValue(), -4);
    EXPECT_EQ(e.m_sensitivity_spin->GetValue(), 7);
    EXPECT_TRUE(e.m_use_ecg_check->GetValue());
    EXPECT_EQ(*e.GetAnalysisSettings(), saved);

    // A template of another module changes nothing.
    COfflineCalcData other = Record();
    other.m_analysis_type = 1;
    const std::string other_path = dir.File("bp.tvxatf");
    ASSERT_TRUE(WriteAnalysisTemplate(wxString::FromUTF8(other_path), other));
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(other_path);
        testsupport::ExpectMessageBox(wxID_OK, {std::string("Error Loading Analysis Template file: \n\t Analysis "
                                                            "types do not match.\n"),
                                                std::nullopt});
        Command(PvCalcDlg::ID_LOAD_TEMPLATE, wxEVT_BUTTON);
    }
    EXPECT_EQ(*e.GetAnalysisSettings(), saved);

    // Scales: the set-scale dialog on the PV graph stores the range; on the markers view it
    // shows ±5 and keeps nothing; a cancelled one still stops the autoscaling.
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("Set Scale Dialog",
                                  [](wxDialog& s) {
                                      testsupport::SetControlValue(testsupport::FindControl<wxTextCtrl>(s, CSetScaleDlg::ID_MAX_CTRL), "150");
                                      testsupport::SetControlValue(testsupport::FindControl<wxTextCtrl>(s, CSetScaleDlg::ID_MIN_CTRL), "50");
                                  },
                                  wxID_OK);
        Command(PvCalcDlg::ID_SET_X_SCALE);
    }
    EXPECT_FALSE(e.m_ranges.auto_x[0]);
    EXPECT_EQ(e.m_xy_scale[0], 150.0);
    EXPECT_EQ(e.m_xy_scale[1], 50.0);
    Command(PvCalcDlg::ID_AUTOSCALE_X);
    EXPECT_TRUE(e.m_ranges.auto_x[0]);
    EXPECT_EQ(e.m_xy_scale[0], 200.0);
    Command(PvCalcDlg::ID_VIEW_MARKERS);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("Set Scale Dialog",
                                  [](wxDialog& s) {
                                      EXPECT_EQ(testsupport::FindControl<wxTextCtrl>(s, CSetScaleDlg::ID_MAX_CTRL)->GetValue(), wxT("5.000000"));
                                  },
                                  wxID_OK);
        Command(PvCalcDlg::ID_SET_Y_SCALE);
    }
    Command(PvCalcDlg::ID_VIEW_PVLOOPS + 3);
    AnswerScale(PvCalcDlg::ID_SET_Y_SCALE, wxID_CANCEL);
    EXPECT_FALSE(e.m_ranges.auto_y[3]);
    EXPECT_FALSE(e.m_ranges.auto_y[4]);
    EXPECT_TRUE(e.m_graph_pending);
}

TEST_F(PVLoopDialogTest, OcclusionFilesSaveLoadAndRefuse)
{
    MakeRecording();
    testsupport::TempDir dir;
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    ASSERT_EQ(d.m_num_rows, 5);
    d.m_relations->m_espvr_text = wxT("2.000000*V + -10.000000");
    d.m_relations->m_edpvr_text = wxT("V");
    d.m_relations->m_v0 = 5.0;
    d.m_relations->m_esv_max = 80.0;
    d.m_relations->m_edv_max = 140.0;
    d.m_relations->m_fit_report_text = wxT("ESPVR:\nP = 2*V");

    // Saved under the occlusion extension, whatever was typed.
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(dir.File("run1.txt"), {true, std::nullopt, std::nullopt});
        Command(PvCalcDlg::ID_SAVE_OCCLUSION, wxEVT_BUTTON);
    }
    const std::string path = dir.File("run1.tvxocc");
    const std::string text = testsupport::ReadAll(path);
    EXPECT_EQ(text.rfind("BEGIN_PVLOOP_OCCULUSION_SETTING\n  ESPVR: 2.000000*V + -10.000000: \n  EDPVR: V: \n"
                         "  V0_intercept: 5.0000000000000000: \n  ESV_MAX_VALUE: 80.0000000000000000: \n"
                         "  EDV_MAX_VALUE: 140.0000000000000000: \n  ED_ES_DSPL_STR: ESPVR:^P = 2*V: \n",
                         0),
              0u);
    COcclusionData back;
    ASSERT_TRUE(back.ReadFile(wxString::FromUTF8(path)));
    EXPECT_EQ(back.m_average_x.size(), 1001u);
    EXPECT_EQ(back.m_raw_x.size(), static_cast<size_t>(d.m_cycle_bounds.back() - d.m_cycle_bounds.front()));
    EXPECT_NEAR(back.m_raw_x.front(), d.m_detection.PressureValues()[static_cast<size_t>(d.m_cycle_bounds.front())],
                1e-4);

    // Loaded twice: two records, eight entries in the display list, eight display-sheet rows.
    for (int k = 0; k < 2; ++k) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path, {false, std::nullopt, std::nullopt});
        Command(PvCalcDlg::ID_LOAD_OCCLUSION, wxEVT_BUTTON);
    }
    ASSERT_EQ(d.m_occlusions.size(), 2u);
    ASSERT_EQ(d.m_display_checklist->GetCount(), 9u + 8u);
    const char* suffixes[] = {":Loops", ":ESPVR", ":EDPVR", ":Avg"};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(d.m_display_checklist->GetString(9 + i), wxString(wxT("run1")) + suffixes[i % 4]);
    EXPECT_EQ(d.m_trace_table->GetNumberRows(), 8);
    EXPECT_EQ(d.m_trace_table->GetCellValue(7, 0), wxT("run1"));
    EXPECT_EQ(d.m_v0_source_choice->GetCount(), 3u);
    EXPECT_EQ(d.GetAnalysisSettings()->m_texts.size(), 8u);

    // A display-sheet colour picked through the colour dialog.
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("Choose the Graph Color",
                                  [](wxDialog& c) {
                                      testsupport::SetColourDialogColour(static_cast<wxColourDialog&>(c),
                                                                         wxColour(0x12, 0x34, 0x56));
                                  },
                                  wxID_OK);
        wxGridEvent click(PvCalcDlg::ID_TRACE_TABLE, wxEVT_GRID_CELL_LEFT_DCLICK, d.m_trace_table, 7, 1);
        d.GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(d.GetAnalysisSettings()->m_texts[7], wxT("#123456"));
    testsupport::FindControl<wxNotebook>(d, PvCalcDlg::ID_NOTEBOOK)->SetSelection(3);
    d.Layout();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "pvloop-occlusion.png"));

    // A file that does not read: the message, and nothing changes.
    const std::string bad = dir.File("bad.tvxocc");
    {
        std::ofstream(bad) << "BEGIN_PVLOOP_OCCULUSION_SETTING\n  EDPVR: V: \n";
    }
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(bad);
        testsupport::ExpectMessageBox(wxID_OK, {std::string("Error Loading Occlusion File"),
                                                std::string("Load Occlusion File")});
        Command(PvCalcDlg::ID_LOAD_OCCLUSION, wxEVT_BUTTON);
    }
    EXPECT_EQ(d.m_occlusions.size(), 2u);
    EXPECT_EQ(d.m_display_checklist->GetCount(), 17u);

    // A save that cannot be written says so, and leaves the old file.
    {
        CSafeSaveWriteLimit full_disk(100);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path);
        testsupport::ExpectMessageBox(wxID_OK);
        Command(PvCalcDlg::ID_SAVE_OCCLUSION, wxEVT_BUTTON);
    }
    EXPECT_EQ(testsupport::ReadAll(path), text);
}

TEST_F(PVLoopDialogTest, AverageLoopExportWritesTextOrCsvAndReportsAFailure)
{
    MakeRecording();
    testsupport::TempDir dir;
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    ASSERT_EQ(d.m_num_rows, 5);
    const std::string txt = dir.File("avg.txt");
    Export(PvCalcDlg::ID_EXPORT_AVG_LOOP, txt, 0);
    const std::string text = testsupport::ReadAll(txt);
    EXPECT_EQ(text.rfind("Average PV Loop Export \nSampling Speed: 1000\nPressure \t Volume\n ", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 1001 + 1);
    EXPECT_EQ(d.m_avg_loop_points.size(), 1001u);

    const std::string csv = dir.File("avg.csv");
    Export(PvCalcDlg::ID_EXPORT_AVG_LOOP, csv, 1);
    const std::string comma = testsupport::ReadAll(csv);
    EXPECT_EQ(comma.find('\t'), std::string::npos);
    EXPECT_NE(comma.find("Pressure , Volume"), std::string::npos);

    // No loop included: no points, and the file holds only its frame.
    for (unsigned i = 0; i < d.m_cycle_list->GetCount(); ++i)
        d.m_cycle_list->Check(i, false);
    Export(PvCalcDlg::ID_EXPORT_AVG_LOOP, txt, 0);
    EXPECT_EQ(testsupport::ReadAll(txt), "Average PV Loop Export \nSampling Speed: 1000\nPressure \t Volume\n \n");
    {
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(txt);
        testsupport::ExpectMessageBox(wxID_OK);
        Command(PvCalcDlg::ID_EXPORT_AVG_LOOP);
    }
    EXPECT_EQ(testsupport::ReadAll(txt), "Average PV Loop Export \nSampling Speed: 1000\nPressure \t Volume\n \n");
}

TEST_F(PVLoopDialogTest, MainFrameCommandStoresTheRecordOnOkOnly)
{
    MakeRecording(true);
    COfflineCalcData r = Record();
    doc->SetAdvAnalysisTableSettings(0, r);
    CMainFrame& f = Build();
    f.SetChartDialogs(&program_dialogs);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            Title().utf8_string(),
            [](wxDialog& shown) {
                auto& pv = static_cast<PvCalcDlg&>(shown);
                testsupport::SetControlValue(pv.m_sensitivity_spin, "6");
            },
            wxID_CANCEL);
        Send(kPVCommand);
    }
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(0).m_params, std::vector<double>{});
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            Title().utf8_string(),
            [](wxDialog& shown) {
                auto& pv = static_cast<PvCalcDlg&>(shown);
                testsupport::SetControlValue(pv.m_sensitivity_spin, "6");
                pv.OnRawDataChanged();
                pv.UpdateGraph();
                // The relations of the shrinking loops are fitted and reported.
                EXPECT_TRUE(pv.m_relations->m_espvr_text.Contains(wxT("*V + ")));
                EXPECT_NE(pv.m_info_text->GetValue().Find(wxT("Emax = \t")), wxNOT_FOUND);
            },
            wxID_OK);
        Send(kPVCommand);
    }
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(0);
    EXPECT_EQ(stored.m_analysis_type, 0);
    ASSERT_EQ(stored.m_params.size(), 8u);
    EXPECT_EQ(stored.m_params[CPVLoopSettings::SENSITIVITY], 6.0);
    EXPECT_EQ(stored.m_channels, (std::vector<int>{0, 1, 0, -1}));
    EXPECT_EQ(stored.m_texts.size(), 6u);
}

TEST_F(PVLoopDialogTest, RelationsReportAndTheSevenViews)
{
    MakeRecording(true);
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    d.SetSize(wxSize(1200, 800));
    d.Show();
    testsupport::RunPendingEvents();
    ASSERT_GE(d.m_num_rows, 4);
    const wxString report = d.m_info_text->GetValue();
    for (const char* part : {"Selection Start: ", "Selection Duration:\t", "ESPVR:\n  Equation: \tP = ", "EDPVR:",
                             "PRSW (mmHg):", "Max dP vs EDV:", "PVA vs EDV:", "PVA vs ESP:", "Emax = \t"})
        EXPECT_NE(report.Find(wxString::FromUTF8(part)), wxNOT_FOUND) << part;
    const CPVLoopRelations& rel = *d.m_relations;
    EXPECT_TRUE(rel.m_espvr_text.Contains(wxT("*V + "))) << rel.m_espvr_text;
    EXPECT_FALSE(rel.m_espvr_curve.empty());
    // PVA and efficiency are in the rows and the sheet has no inf or NaN.
    for (const auto& row : d.m_row_values) {
        EXPECT_EQ(row[0], 1.0);
        EXPECT_NE(row[20], 0.0);
    }
    const CResultsTable& table = d.GetResultsTable();
    for (int row = 0; row < table.Rows(); ++row)
        for (int col = 0; col < table.Cols(); ++col) {
            const wxString cell = table.Cells()[static_cast<size_t>(row * table.Cols() + col)];
            EXPECT_FALSE(cell.Lower().Contains(wxT("nan")) || cell.Lower().Contains(wxT("inf"))) << cell;
        }

    // The PV loops view: loops in the "PV Loops" colour, markers and both relations.
    const auto picture = [&] {
        d.m_xy_graph->Refresh();
        d.m_xy_graph->Update();
        testsupport::RunPendingEvents();
        return d.m_xy_graph->CopyImage();
    };
    d.m_trace_colours[1] = wxColour(200, 100, 0);
    d.UpdateGraph();
    wxImage image = picture();
    ASSERT_TRUE(image.IsOk());
    EXPECT_GT(plottest::CountColour(image, wxColour(200, 100, 0), 30), 50);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "pvloop-dialog.png"));
    // "PV Loops" unchecked: no loops, the markers stay.
    d.m_display_checklist->Check(PvCalcDlg::SHOW_PV_LOOPS, false);
    d.UpdateGraph();
    const auto& series = d.m_xy_graph->GetSetStyles();
    EXPECT_EQ(std::count(d.m_graph_series.begin(), d.m_graph_series.end(), &d.m_relations->m_loop_points), 0);
    EXPECT_EQ(d.m_graph_series.front(), &d.m_relations->m_marker_points);
    EXPECT_FALSE(d.m_relations->m_marker_points.empty());
    EXPECT_EQ(series.front(), 0);
    EXPECT_EQ(plottest::CountColour(picture(), wxColour(200, 100, 0), 30), 0);

    // The E(t) view, then the markers view and back: each keeps its own time axis.
    double max = 0.0, min = 0.0;
    Command(PvCalcDlg::ID_VIEW_PVLOOPS + 5);
    EXPECT_EQ(d.m_graph_view, 5);
    d.m_x_axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, rel.m_et_points * 1000.0 / 1000.0);
    EXPECT_EQ(min, 0.0);
    d.m_y_axis->GetScale(max, min);
    EXPECT_EQ(CPVRange(max, min), CPVLoopRelations::EtAxisRange(rel.m_emax, rel.m_emin));
    EXPECT_FALSE(d.m_et_curve.empty());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "pvloop-et.png"));
    Command(PvCalcDlg::ID_VIEW_MARKERS);
    d.m_x_axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, rel.m_time_axis_max);
    // No ECG chosen: two empty places and the two traces.
    EXPECT_EQ(d.m_graph_series.size(), 4u);
    Command(PvCalcDlg::ID_VIEW_PVLOOPS + 5);
    d.m_x_axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, rel.m_et_points * 1000.0 / 1000.0);
    // Views 1 to 4: points, an empty place, the fitted line.
    for (int view = 1; view <= 4; ++view) {
        Command(PvCalcDlg::ID_VIEW_PVLOOPS + view);
        ASSERT_EQ(d.m_graph_series.size(), 3u) << view;
        EXPECT_EQ(d.m_graph_series[1], nullptr);
        EXPECT_FALSE(d.m_graph_series[0]->empty()) << view;
        EXPECT_FALSE(d.m_graph_series[2]->empty()) << view;
    }

    // Scales: a cancelled "Set X axis Scale" still ends the autoscaling; the PVA views share their
    // range; a PRSW basis change scales its X axis again; the E(t) view's X axis offers ±5 and
    // keeps nothing.
    Command(PvCalcDlg::ID_VIEW_PVLOOPS);
    AnswerScale(PvCalcDlg::ID_SET_X_SCALE, wxID_CANCEL);
    EXPECT_FALSE(d.m_ranges.auto_x[0]);
    Command(PvCalcDlg::ID_VIEW_PVLOOPS + 4);
    AnswerScale(PvCalcDlg::ID_SET_Y_SCALE, wxID_CANCEL);
    EXPECT_TRUE(d.m_ranges.auto_y[3]);
    EXPECT_FALSE(d.m_ranges.auto_y[4]);
    AnswerScale(PvCalcDlg::ID_SET_Y_SCALE, wxID_OK);
    EXPECT_FALSE(d.m_ranges.auto_y[3]);
    d.m_ranges.auto_x[1] = false;
    testsupport::SetControlValue(d.m_prsw_basis_choice, "Vmax");
    EXPECT_TRUE(d.m_ranges.auto_x[1]);
    Command(PvCalcDlg::ID_VIEW_PVLOOPS + 5);
    const std::pair<double, double> et_range = d.m_ranges.y_range[5];
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [](wxDialog& s) {
                EXPECT_EQ(testsupport::FindControl<wxTextCtrl>(s, CSetScaleDlg::ID_MAX_CTRL)->GetValue(), wxT("5.000000"));
                EXPECT_EQ(testsupport::FindControl<wxTextCtrl>(s, CSetScaleDlg::ID_MIN_CTRL)->GetValue(), wxT("-5.000000"));
            },
            wxID_OK);
        Command(PvCalcDlg::ID_SET_X_SCALE);
    }
    EXPECT_EQ(d.m_ranges.y_range[5], et_range);
}

TEST_F(PVLoopDialogTest, V0SourceChoiceTakesTheRecordOrTheCurrentData)
{
    MakeRecording(true);
    testsupport::TempDir dir;
    const std::string with_v0 = dir.File("with.tvxocc");
    WriteOcclusion(with_v0);
    COcclusionData none;
    none.m_espvr = wxT("3.000000*V + -30.000000");
    none.m_edpvr = wxT("0.400000*exp(0.010000*V)");
    none.m_v0_intercept = INVALID_VALUE;
    none.m_raw_x = {80.0};
    none.m_raw_y = {100.0};
    const std::string without_v0 = dir.File("without.tvxocc");
    ASSERT_TRUE(none.WriteFile(wxString::FromUTF8(without_v0)));
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    for (const std::string& path : {with_v0, without_v0}) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path, {false, std::nullopt, std::nullopt});
        Command(PvCalcDlg::ID_LOAD_OCCLUSION, wxEVT_BUTTON);
    }
    ASSERT_EQ(d.m_v0_source_choice->GetCount(), 3u);
    const double fitted_v0 = d.m_relations->m_v0;

    // The record with V0: single-beat mode with its V0 and amplitude; Ees is fitted, b = -V0·Ees.
    d.m_v0_source_choice->SetSelection(1);
    Command(PvCalcDlg::ID_V0_SOURCE, wxEVT_COMBOBOX);
    EXPECT_TRUE(d.m_relations->m_use_occlusion);
    EXPECT_EQ(d.m_relations->m_v0, 5.0);
    EXPECT_EQ(d.m_relations->m_edpvr_amplitude, 0.5);
    // The file's own blanks and field ends come with the texts.
    EXPECT_TRUE(d.m_relations->m_fit_report_text.StartsWith(wxT("ESPVR:\nP = 2*V")));
    Settle();
    const CPVLoopRelations& rel = *d.m_relations;
    EXPECT_TRUE(rel.m_edpvr_text.StartsWith(wxT("0.500000*exp("))) << rel.m_edpvr_text;
    double vars[1] = {5.0};
    EXPECT_NEAR(d.m_relations->m_espvr_parser.Eval(vars), 0.0, 1e-4);
    EXPECT_NE(d.m_info_text->GetValue().Find(wxT("Intercept(V0) = \t5.000")), wxNOT_FOUND);

    // A record without V0: its formulas, the message, the V0 kept.
    d.m_v0_source_choice->SetSelection(2);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK, {std::string("No V0 saved in file, using current V0"),
                                                std::string("Invalid V0")});
        Command(PvCalcDlg::ID_V0_SOURCE, wxEVT_COMBOBOX);
    }
    EXPECT_EQ(d.m_relations->m_v0, 5.0);
    EXPECT_EQ(d.m_relations->m_espvr_text.Strip(wxString::both), wxT("3.000000*V + -30.000000"));
    EXPECT_DOUBLE_EQ(d.m_relations->m_edpvr_amplitude, 0.4);

    // " Current Data ": the fits of the current data again.
    d.m_v0_source_choice->SetSelection(0);
    Command(PvCalcDlg::ID_V0_SOURCE, wxEVT_COMBOBOX);
    EXPECT_FALSE(d.m_relations->m_use_occlusion);
    Settle();
    EXPECT_NEAR(d.m_relations->m_v0, fitted_v0, 1e-9);

    // The records' relations on the PV graph, the ESPVR stopping at nothing (no ESV maximum).
    d.m_display_checklist->Check(9 + 1);
    d.m_display_checklist->Check(4 + 9 + 2);
    Command(PvCalcDlg::ID_VIEW_PVLOOPS);
    ASSERT_EQ(d.m_occlusion_series.size(), 2u);
    EXPECT_FALSE(d.m_occlusion_series[0].empty());
    EXPECT_FALSE(d.m_occlusion_series[1].empty());
}

TEST_F(PVLoopDialogTest, ExportsAndTheDoubleClickOnALoop)
{
    MakeRecording(true);
    testsupport::TempDir dir;
    COfflineCalcData r = Record();
    PvCalcDlg& d = Open(&r);
    d.SetSize(wxSize(1200, 800));
    d.Show();
    testsupport::RunPendingEvents();
    ASSERT_GE(d.m_num_rows, 4);

    const std::string et = dir.File("et.txt");
    Export(PvCalcDlg::ID_EXPORT_EMAX, et, 0);
    EXPECT_EQ(testsupport::ReadAll(et),
              PVLoopEtExportText(d.m_relations->m_et_values, 1000.0, false));
    EXPECT_EQ(testsupport::ReadAll(et).rfind("E(t) Vs Time Export \nSampling Speed: 1000\nTime(ms) \t E(t)\n 0\t", 0), 0u);
    const std::string et_csv = dir.File("et.csv");
    Export(PvCalcDlg::ID_EXPORT_EMAX, et_csv, 1);
    EXPECT_EQ(testsupport::ReadAll(et_csv).find('\t'), std::string::npos);

    const std::string loops = dir.File("loops.txt");
    Export(PvCalcDlg::ID_EXPORT_PVLOOP, loops, 0);
    const std::string text = testsupport::ReadAll(loops);
    EXPECT_EQ(text.rfind("Selected PV Loops Export \nSampling Speed: 1000\nPressure \t Volume\n ", 0), 0u);
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')),
              3 + d.m_relations->m_loop_points.size() + 1);
    {
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(loops);
        testsupport::ExpectMessageBox(wxID_OK);
        Command(PvCalcDlg::ID_EXPORT_PVLOOP);
    }
    EXPECT_EQ(testsupport::ReadAll(loops), text);

    // A double click on a display point of loop 3 selects it.
    d.UpdateGraph();
    testsupport::RunPendingEvents();
    const wxSize size = d.m_xy_graph->GetClientSize();
    const size_t j = static_cast<size_t>(d.m_cycle_bounds[3] + kPVLoop / 4);
    const CPVScale scale = CPVScale::FromArray(d.m_xy_scale);
    const CRealPoint q = scale.Normalise(d.m_detection.VolumeValues()[j], d.m_detection.PressureValues()[j]);
    d.m_cycle_list->SetSelection(0);
    plottest::Mouse(d.m_xy_graph, wxEVT_LEFT_DCLICK, static_cast<int>(q.x * size.x),
                    static_cast<int>((1.0 - q.y) * size.y), true);
    float mx = 0.0f, my = 0.0f;
    d.m_xy_graph->GetMousePosition(mx, my);
    EXPECT_NEAR(mx, 2.0 * q.x - 1.0, 0.01);
    Command(PvCalcDlg::ID_XY_GRAPH, wxEVT_TVX_CHART_MOUSE_DBL_CLICK);
    EXPECT_EQ(d.m_cycle_list->GetSelection(), 3);
    EXPECT_TRUE(d.m_graph_pending);
}
