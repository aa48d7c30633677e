// The ECG analysis dialog on documents built in memory: its controls and record, the presets, the
// flags its controls raise, detection with classification, groups, hand ticks and the outlier
// text through "Calculate", OK and Cancel through the program's dispatch and the main frame.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CECGcalculationsdialog.h"

#include "analysis/AutoMarkSignals.h"
#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "common/Events.h"
#include "common/SafeSave.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/SignalBlocks.h"
#include "dsp/PerCycleSignals.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/PlotTestSupport.h"
#include "support/TestSupport.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "support/PhysioNetRecord.h"
#include "support/TestNoise.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using EcgDlg = CECGcalculationsdialog;

namespace {

constexpr double ECG_RATE = 1000.0;

std::string EcgText(const wxString& s) { return s.utf8_string(); }

// R waves every 800 samples from 500: `count` of them in `size` samples.
std::deque<float> EcgBeats(int count, long size, unsigned seed = 7)
{
    std::vector<long> r;
    for (int k = 0; k < count; ++k)
        r.push_back(500 + 800L * k);
    signals::EcgOptions o;
    o.noise = 0.005;
    o.wander = 0.05;
    o.variation = 0.2;
    o.seed = seed;
    return signals::Ecg(size, r, o);
}

class EcgDialogTest : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        wxString name = testsupport::U(dir.File("ecg.tvxdat"));
        doc->SetFileName(name);
    }
    void TearDown() override
    {
        for (wxWindow* w : windows)
            w->Destroy();
        windows.clear();
        testsupport::RunPendingEvents();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // One block per entry of `ecg` (channel 0, shown over -1..2, the first block on the display)
    // beside a pressure on channel 1; the blocks a minute apart.
    void MakeRecording(const std::vector<std::deque<float>>& ecg, const wxString& title0 = wxT("ECG"),
                       const wxString& title1 = wxT("LV Pressure"), std::vector<double> rates = {})
    {
        rates.resize(ecg.size(), ECG_RATE);
        for (size_t b = 0; b < ecg.size(); ++b) {
            const std::deque<float>& e = ecg[b];
            signaltest::AddSignalBlock(doc->m_data_module, static_cast<int>(b), static_cast<int>(e.size()),
                                       {[&e](int i) { return e[static_cast<size_t>(i)]; }, automarktest::Pressure},
                                       rates[b], static_cast<long>(b) * 60000);
        }
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(title0);
        s.m_analog_units[1].SetTitle(title1);
        for (size_t c = 0; c < unit_names.size(); ++c)
            s.m_analog_units[c].m_unit_name = unit_names[c];
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        for (int id = 0; id < 2; ++id) {
            int key = id;
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
            ASSERT_NE(channel, nullptr);
            if (id == 0)
                automarktest::FillDisplay(*channel, ecg.front(), 2.0, -1.0);
            else
                automarktest::FillDisplay(*channel, automarktest::PressurePoints(static_cast<int>(ecg.front().size())),
                                          200.0, 0.0);
        }
        CDisplayChannel::m_current_display_speed = static_cast<float>(ECG_RATE);
    }
    void StoreRecord(const std::vector<double>& params, std::vector<int> channels = {})
    {
        COfflineCalcData record = doc->GetAdvAnalysisTableSettings(EcgDlg::kAnalysisType);
        record.m_params = params;
        record.m_channels = std::move(channels);
        doc->SetAdvAnalysisTableSettings(EcgDlg::kAnalysisType, record);
    }
    // The unit names of channels 0 and 1 (the default where none is given).
    std::vector<wxString> unit_names;

    EcgDlg* Open()
    {
        auto* d = new EcgDlg(nullptr, wxID_ANY, wxT("ECG Calculations Dialog :"));
        windows.push_back(d);
        d->UpdateDialogWithData(doc.get());
        return d;
    }
    // The whole file, the defaults otherwise.
    EcgDlg* OpenOnFile()
    {
        EcgDlg* d = Open();
        EXPECT_TRUE(testsupport::SetControlValue(d->m_data_range_combo, "Complete File"));
        return d;
    }
    static void Calculate(EcgDlg* d) { EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_CALCULATE)); }
    static void Tick(EcgDlg* d, unsigned line, bool ticked)
    {
        d->m_group_cycles_list->Check(line, ticked);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, EcgDlg::ID_GROUP_CYCLES);
        event.SetInt(static_cast<int>(line));
        event.SetEventObject(d->m_group_cycles_list);
        d->m_group_cycles_list->GetEventHandler()->ProcessEvent(event);
    }
    static std::vector<std::string> Lines(const wxItemContainerImmutable& list)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list.GetCount(); ++i)
            out.push_back(EcgText(list.GetString(i)));
        return out;
    }
    static void SelectGroup(EcgDlg* d, int g)
    {
        d->m_cycle_list->SetSelection(g);
        wxCommandEvent event(wxEVT_LISTBOX, EcgDlg::ID_CYCLE_LIST);
        event.SetInt(g);
        event.SetEventObject(d->m_cycle_list);
        d->m_cycle_list->GetEventHandler()->ProcessEvent(event);
    }

    std::vector<wxWindow*> windows;
};

} // namespace

TEST_F(EcgDialogTest, NewDialogShowsTheDefaultsAndChoosesTheChannel)
{
    MakeRecording({EcgBeats(4, 3600)});
    EcgDlg* d = Open();
    EXPECT_EQ(EcgText(d->m_data_range_combo->GetValue()), "Selection");
    EXPECT_EQ(d->m_average_spin->GetValue(), 5);
    EXPECT_EQ(EcgText(d->m_average_unit_combo->GetValue()), "beats");
    EXPECT_EQ(d->m_qrs_width_spin->GetValue(), 35);
    EXPECT_EQ(d->m_pre_p_baseline_spin->GetValue(), 20);
    EXPECT_EQ(d->m_max_pr_spin->GetValue(), 100);
    EXPECT_EQ(d->m_max_rt_spin->GetValue(), 200);
    EXPECT_EQ(EcgText(d->m_qtc_type_combo->GetValue()), "Bazett");
    EXPECT_EQ(d->m_st_point_spin->GetValue(), 50);
    EXPECT_EQ(EcgText(d->m_isoelectric_combo->GetValue()), "Flattest stretch before the QRS");
    EXPECT_EQ(d->m_sensitivity_spin->GetValue(), 2);
    for (CFloatSpin* spin : {d->m_p_begin_percent_spin, d->m_p_end_percent_spin, d->m_q_begin_percent_spin,
                             d->m_s_end_percent_spin, d->m_t_begin_percent_spin, d->m_t_end_percent_spin})
        EXPECT_EQ(spin->GetValue(), 0.0);
    EXPECT_EQ(d->m_notebook->GetPageCount(), 5u);
    EXPECT_EQ(d->m_info_text, d->m_notebook->GetPage(4));
    // No stored record: channel id 0, loaded from the display.
    EXPECT_EQ(d->m_channel_id, 0);
    EXPECT_EQ(d->m_calc_data.m_channels, std::vector<int>{0});
    ASSERT_NE(d->m_display_channel, nullptr);
    EXPECT_EQ(d->m_num_samples, 3600);
    EXPECT_TRUE(d->m_reclassify);
    EXPECT_EQ(d->m_classifier.BeatCount(), 0) << "nothing computes before Calculate";
}

TEST_F(EcgDialogTest, StoredChannelMissingTakesTheLastEcgTitleElseTheFirst)
{
    struct Case
    {
        const char* title0;
        const char* title1;
        int expected;
    };
    const Case cases[] = {{"ECG lead I", "ECG lead II", 1}, {"ECG", "LV Pressure", 0}, {"Flow", "Pressure", 0}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        MakeRecording({EcgBeats(3, 3000)}, wxString::FromUTF8(c.title0), wxString::FromUTF8(c.title1));
        StoreRecord({}, {77});
        EcgDlg* d = Open();
        EXPECT_EQ(d->m_channel_id, c.expected) << c.title0 << " / " << c.title1;
        EXPECT_EQ(d->m_calc_data.m_channels, std::vector<int>{c.expected});
    }
}

// Without a stored channel the module opens on the first channel recording a voltage.
TEST_F(EcgDialogTest, OpensOnAChannelRecordingAVoltage)
{
    struct Case
    {
        std::vector<wxString> units;
        int expected;
    };
    const Case cases[] = {{{wxT("mmHg"), wxT("mV")}, 1}, {{wxT("cmH2O"), wxT("V")}, 1},
                          {{wxT("mmHg"), wxT("kPa")}, 0}, {{wxT("mV"), wxT("mV")}, 0}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        unit_names = c.units;
        MakeRecording({EcgBeats(3, 3000)}, wxT("Lead"), wxT("Pressure"));
        EcgDlg* d = Open();
        EXPECT_EQ(d->m_channel_id, c.expected) << c.units[0] << " / " << c.units[1];
        EXPECT_EQ(d->m_calc_data.m_channels, std::vector<int>{c.expected});
    }
}

TEST_F(EcgDialogTest, RecordLoadsIntoTheControlsAndSavesBack)
{
    MakeRecording({EcgBeats(4, 3600)});
    std::vector<double> params(40, 0.0);
    params[0] = 2;
    params[1] = 7;
    params[2] = -10;
    params[3] = 30;
    params[4] = 250;
    params[6] = 20;
    params[7] = 100;
    params[8] = 200;
    params[12] = 4.5;
    params[14] = 900;
    params[16] = 800;
    params[17] = 0.625;
    params[18] = -0.25;
    params[32] = 50;
    params[39] = 123; // past the record's 33 entries
    StoreRecord(params, {0});
    EcgDlg* d = Open();
    EXPECT_EQ(EcgText(d->m_data_range_combo->GetValue()), "Complete File");
    EXPECT_EQ(d->m_average_spin->GetValue(), 10);
    EXPECT_EQ(EcgText(d->m_average_unit_combo->GetValue()), "seconds");
    EXPECT_EQ(d->m_max_r_amplitude_spin->GetValue(), 4.5);

    const std::vector<double>& saved = d->GetAnalysisSettings()->m_params;
    ASSERT_EQ(saved.size(), 33u);
    EXPECT_EQ(saved[2], -10.0);
    EXPECT_EQ(saved[1], d->m_sensitivity_spin->GetValue());
    EXPECT_EQ(saved[17], 0.625);
    EXPECT_EQ(saved[18], -0.25);
    EXPECT_EQ(saved[32], 50.0);
    // The averaged-beat window: -(20 + 100) ms to +202 ms.
    EXPECT_DOUBLE_EQ(d->m_axis_limits[3], -0.12);
    EXPECT_NEAR(d->m_axis_limits[2], 0.202, 1e-7);
    EXPECT_TRUE(wxString(d->m_report).StartsWith(wxT("Plotrella2 ECG Analysis\n\nChannel: \t ECG \nSettings:\n")))
        << EcgText(d->m_report);
    EXPECT_TRUE(d->m_report.Contains(wxT("\t Selection Type: File \n")));
    EXPECT_FALSE(d->m_report.Contains(wxT("Selection Duration")));

    // Positive averaging loads as beats; a record of 32 entries only resets the data range.
    params.assign(33, 0.0);
    params[1] = 3;
    params[2] = 7;
    d->m_calc_data.m_params = params;
    d->LoadParameterData();
    EXPECT_EQ(d->m_average_spin->GetValue(), 7);
    EXPECT_EQ(EcgText(d->m_average_unit_combo->GetValue()), "beats");
    EXPECT_EQ(d->GetAnalysisSettings()->m_params[2], 7.0);
    testsupport::SetControlValue(d->m_data_range_combo, "Current Block");
    d->m_calc_data.m_params.assign(32, 0.0);
    d->LoadParameterData();
    EXPECT_EQ(EcgText(d->m_data_range_combo->GetValue()), "Selection");
    EXPECT_EQ(d->m_sensitivity_spin->GetValue(), 3);
    EXPECT_EQ(d->GetAnalysisSettings()->m_params.size(), 33u);
}

TEST_F(EcgDialogTest, PresetsSetTheirSevenControlsAndCancelSetsNone)
{
    MakeRecording({EcgBeats(4, 3600)});
    EcgDlg* d = Open();
    const std::vector<std::string> species = {"Human", "Mouse", "Rat", "Rabbit",
                                              "Pig", "Guinea Pig", "Small Dog", "Large Dog"};
    auto seven = [d] {
        return std::vector<int>{d->m_min_rate_spin->GetValue(),     d->m_max_rate_spin->GetValue(),
                                d->m_qrs_width_spin->GetValue(),    d->m_pre_p_baseline_spin->GetValue(),
                                d->m_max_pr_spin->GetValue(),       d->m_max_rt_spin->GetValue(),
                                d->m_st_point_spin->GetValue()};
    };
    {
        testsupport::ScopedDialogExpectations expect;
        // Every species in view, none behind a scroll bar.
        testsupport::ExpectSingleChoice(1, {.entries = species,
                                            .caption = "ECG Preset Dialog",
                                            .shown_whole = "ecg-preset-choice.png"});
        d->m_reclassify = d->m_recalc_pending = false;
        testsupport::ClickButton(*d, EcgDlg::ID_LOAD_PRESETS);
    }
    EXPECT_EQ(seven(), (std::vector<int>{100, 1000, 10, 10, 50, 80, 5}));
    EXPECT_EQ(d->m_sensitivity_spin->GetValue(), 2) << "only the seven controls";
    EXPECT_TRUE(d->m_reclassify);
    EXPECT_TRUE(d->m_recalc_pending);
    EXPECT_EQ(d->m_calc_data.m_params[8], 80.0) << "the record is saved";

    const std::vector<int> before = seven();
    d->m_calc_data.m_params.clear();
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectSingleChoice(-1);
        d->m_reclassify = d->m_recalc_pending = false;
        testsupport::ClickButton(*d, EcgDlg::ID_LOAD_PRESETS);
    }
    EXPECT_EQ(seven(), before);
    EXPECT_EQ(d->m_calc_data.m_params.size(), 33u);
    EXPECT_TRUE(d->m_reclassify);
    EXPECT_TRUE(d->m_recalc_pending);
}

TEST_F(EcgDialogTest, ControlsRaiseOnlyTheirFlagsAndNothingComputes)
{
    MakeRecording({EcgBeats(6, 5200)});
    EcgDlg* d = OpenOnFile();
    struct Case
    {
        int id;
        const char* value;
        bool reclassify;
        bool regroup;
        bool recalc;
        bool graph;
    };
    const Case cases[] = {
        {EcgDlg::ID_MIN_RATE, "20", false, true, false, false},
        {EcgDlg::ID_MAX_R_AMPLITUDE, "7.5", false, true, false, false},
        {EcgDlg::ID_MIN_MINIMUM, "-3", false, true, false, false},
        {EcgDlg::ID_MAX_ACTIVITY, "9000", false, true, false, false},
        {EcgDlg::ID_QRS_WIDTH, "40", true, false, true, false},
        {EcgDlg::ID_SENSITIVITY, "4", true, false, true, false},
        {EcgDlg::ID_ST_POINT, "30", true, false, true, false},
        {EcgDlg::ID_T_END_PERCENT, "12.5", true, false, true, false},
        {EcgDlg::ID_Q_BEGIN_METHOD, "-ve IsoElec. Cross. +", true, false, true, false},
        {EcgDlg::ID_DATA_RANGE, "Current Block", true, false, true, false},
        {EcgDlg::ID_AVERAGE_UNIT, "seconds", true, false, true, false},
        {EcgDlg::ID_AVERAGE, "8", false, true, true, false},
        {EcgDlg::ID_QTC_TYPE, "Hodge", false, false, false, true},
    };
    for (const Case& c : cases) {
        d->m_reclassify = d->m_regroup = d->m_recalc_pending = d->m_graph_pending = false;
        ASSERT_TRUE(testsupport::SetControlValue(d->FindWindow(c.id), c.value)) << c.id;
        EXPECT_EQ(d->m_reclassify, c.reclassify) << c.id;
        EXPECT_EQ(d->m_regroup, c.regroup) << c.id;
        EXPECT_EQ(d->m_recalc_pending, c.recalc) << c.id;
        EXPECT_EQ(d->m_graph_pending, c.graph) << c.id;
    }
    // A cursor move of the raw graph asks for a new detection.
    d->m_reclassify = d->m_recalc_pending = false;
    wxCommandEvent move(wxEVT_TVX_CHART_CURSORS_MOVE, CCalculationsDialogBase::ID_RAW_GRAPH);
    d->m_raw_graph->GetEventHandler()->ProcessEvent(move);
    EXPECT_TRUE(d->m_reclassify);
    EXPECT_TRUE(d->m_recalc_pending);
    testsupport::RunPendingEvents();
    EXPECT_FALSE(d->m_recalc_pending) << "the idle pass only clears the request";
    EXPECT_EQ(d->m_classifier.BeatCount(), 0);
    EXPECT_TRUE(d->m_cycle_list->IsEmpty());
}

TEST_F(EcgDialogTest, CalculateGroupsTheBeatsAndHandTicksReachTheOutlierText)
{
    // 13 R waves: 12 beats, groups 1-5 and 6-10, beats 11 and 12 in none.
    MakeRecording({EcgBeats(13, 10600)});
    EcgDlg* d = OpenOnFile();
    d->m_raw_graph->SetCursors(10599.0f, 0.0f); // the display pass looks between them
    Calculate(d);
    const std::vector<double>& p = d->m_calc_data.m_params;
    EXPECT_EQ(p[17], static_cast<float>(d->m_derivative_max / 2.0));
    EXPECT_EQ(p[18], static_cast<float>(d->m_derivative_min / 2.0));
    EXPECT_GT(d->m_derivative_max, 0.0);
    ASSERT_EQ(d->m_classifier.BeatCount(), 12);
    EXPECT_EQ(d->m_beat_windows.size(), 12u);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(Lines(*d->m_cycle_list), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(d->m_cycle_list->IsChecked(0));
    EXPECT_EQ(Lines(*d->m_group_cycles_list), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(EcgText(d->m_info_text->GetValue()), "Outliers \n\n\n\nCycles Marked OK.\n\n");
    // The generated T waves peak 300 ms after R, past the default R-T window of 200 ms; their P
    // waves peak 160 ms before R (0.15 mV, 15 ms wide), before the default P-R window of 100 ms,
    // which holds only the baseline's noise: no P wave, and none too low, within that window.
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()),
              "Done: 2 of 2 groups have no T end: the Maximum RT (200 ms) is shorter than the T wave (a longer "
              "Maximum RT reads its end); 2 of 2 groups show no P wave: 2 with no wave above the baseline's noise within the Maximum P-R (100 ms) "
              "before the QRS");
    EXPECT_FALSE(std::isfinite(d->m_row_values[0][26])) << "P begin";
    EXPECT_FALSE(d->m_reclassify);
    EXPECT_FALSE(d->m_regroup);
    // The raw graph marks the R waves found on the display.
    EXPECT_EQ(std::count(d->m_r_marks.begin(), d->m_r_marks.end(), 1.0f), 13);

    // Unticking beat 3 makes it a manual outlier; beat 8 of group 2 likewise.
    Tick(d, 2, false);
    EXPECT_EQ(d->m_classifier_data[2].m_state, -2);
    EXPECT_TRUE(d->m_cycles_edited);
    SelectGroup(d, 1);
    EXPECT_EQ(Lines(*d->m_group_cycles_list), (std::vector<std::string>{"6", "7", "8", "9", "10"}));
    Tick(d, 2, false);
    EXPECT_EQ(EcgText(d->m_info_text->GetValue()),
              "Outliers \n\nGroup#:\t 1\tcycle#\t3\tManual\nGroup#:\t 2\tcycle#\t8\tManual\n\n\nCycles Marked OK.\n\n");
    // Ticked again by hand: state 2, listed as marked OK.
    Tick(d, 2, true);
    EXPECT_EQ(d->m_classifier_data[7].m_state, 2);
    EXPECT_TRUE(d->m_info_text->GetValue().EndsWith(wxT("Cycles Marked OK.\n\nGroup#:\t 2\tcycle#\t8\n")));

    // A new classification asks whether to keep the hand states: kept on Yes ...
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_YES, {.message = "Remember manually selected cycles?",
                                                 .caption = "Outlier Detection"});
        ASSERT_TRUE(testsupport::SetControlValue(d->m_max_noise_spin, "9000"));
        Calculate(d);
    }
    EXPECT_EQ(d->m_classifier_data[2].m_state, -2);
    EXPECT_EQ(d->m_classifier_data[7].m_state, 2);
    // ... kept when the question is closed by Escape or its close box, no answer at all ...
    for (const testsupport::Dismissal how : {testsupport::Dismissal::Escape, testsupport::Dismissal::CloseBox}) {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBoxDismissed(how, {.message = "Remember manually selected cycles?"});
        ASSERT_TRUE(testsupport::SetControlValue(d->m_max_noise_spin, how == testsupport::Dismissal::Escape ? "8800" : "8900"));
        Calculate(d);
        EXPECT_TRUE(d->m_cycles_edited);
        EXPECT_EQ(d->m_classifier_data[2].m_state, -2);
        EXPECT_EQ(d->m_classifier_data[7].m_state, 2);
    }
    // ... and on No every beat is classified again.
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_NO, {.message = "Remember manually selected cycles?"});
        ASSERT_TRUE(testsupport::SetControlValue(d->m_max_noise_spin, "8000"));
        Calculate(d);
    }
    EXPECT_FALSE(d->m_cycles_edited);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(d->m_classifier_data[static_cast<size_t>(k)].m_state, 1) << k;
    EXPECT_EQ(EcgText(d->m_info_text->GetValue()), "Outliers \n\n\n\nCycles Marked OK.\n\n");

    // An R amplitude limit above every beat rejects them all: no group is left.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_min_r_amplitude_spin, "50"));
    Calculate(d);
    EXPECT_EQ(d->m_classifier.BeatCount(), 12);
    EXPECT_TRUE(d->m_cycle_list->IsEmpty());
    EXPECT_TRUE(d->m_group_cycles_list->IsEmpty());

    EXPECT_TRUE(testsupport::SetControlValue(d->m_min_r_amplitude_spin, "0"));
    Calculate(d);
    Tick(d, 0, false);
    d->m_notebook->SetSelection(4);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-setup.png"));
    d->m_setup_splitter->SetSashPosition(700);
    const char* pages[] = {"ecg-channels.png", "ecg-settings.png", "ecg-artifacts.png", "ecg-detection.png"};
    for (size_t page = 0; page < 4; ++page) {
        d->m_notebook->SetSelection(page);
        EXPECT_TRUE(testsupport::SaveShownScreenshot(d, pages[page]));
    }
}

TEST_F(EcgDialogTest, DetectionFindingNothingClearsTheGroupsAndSaysSo)
{
    MakeRecording({EcgBeats(8, 6800)});
    EcgDlg* d = OpenOnFile();
    Calculate(d);
    ASSERT_FALSE(d->m_cycle_list->IsEmpty());
    ASSERT_FALSE(d->m_info_text->IsEmpty());
    // A maximum rate of 0 detects nothing, on the display as in the data.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_max_rate_spin, "0"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_qrs_width_spin, "36"));
    Calculate(d);
    EXPECT_EQ(d->m_classifier.BeatCount(), 0);
    EXPECT_TRUE(d->m_cycle_list->IsEmpty());
    EXPECT_TRUE(d->m_group_cycles_list->IsEmpty());
    EXPECT_TRUE(d->m_info_text->IsEmpty());
    EXPECT_EQ(d->m_group_starts, std::vector<int>{0});
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()), "No cycles found");
    EXPECT_EQ(std::count(d->m_r_marks.begin(), d->m_r_marks.end(), 1.0f), 0);
}

TEST_F(EcgDialogTest, FlatChannelAndEmptyDocumentGiveNoGroups)
{
    MakeRecording({std::deque<float>(4000, 0.3f)});
    EcgDlg* d = OpenOnFile();
    Calculate(d);
    EXPECT_EQ(d->m_derivative_max, 0.0);
    EXPECT_EQ(d->m_classifier.BeatCount(), 0);
    EXPECT_TRUE(d->m_cycle_list->IsEmpty());
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()), "No cycles found");

    // A document without channels: an empty channel box, nothing loaded, nothing to calculate.
    TearDown();
    SetUp();
    EcgDlg* empty = Open();
    EXPECT_EQ(empty->m_ecg_channel_combo->GetCount(), 0u);
    EXPECT_EQ(empty->m_display_channel, nullptr);
    Calculate(empty);
    EXPECT_TRUE(empty->m_cycle_list->IsEmpty());
    EXPECT_EQ(empty->GetAnalysisSettings()->m_params.size(), 33u);
}

TEST_F(EcgDialogTest, GroupsRestartInEachBlockInBeatsAndSeconds)
{
    // Two blocks of 8 beats, the second at half the rate (an R wave every 1.6 s): a beat of the
    // new block closes the open group and opens the next.
    std::deque<float> second = EcgBeats(9, 7600, 5);
    for (float& v : second)
        v *= 2.5f; // as steep at half the rate as the first block at its rate
    MakeRecording({EcgBeats(9, 7600, 3), second}, wxT("ECG"), wxT("LV Pressure"), {ECG_RATE, ECG_RATE / 2});
    EcgDlg* d = OpenOnFile();
    Calculate(d);
    ASSERT_EQ(d->m_classifier.BeatCount(), 16);
    EXPECT_EQ(d->m_classifier_data[8].m_block_number, 1);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0, 5, 8, 13}));
    // Groups of 2 s, counted in each block's own samples from its first beat: 4 beats at
    // 1000 samples/s, 3 at 500.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_average_unit_combo, "seconds"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_average_spin, "2"));
    Calculate(d);
    EXPECT_EQ(d->m_calc_data.m_params[2], -2.0);
    EXPECT_EQ(d->m_group_starts, (std::vector<int>{0, 4, 8, 11, 14}));
}

TEST_F(EcgDialogTest, BadInputIsRefusedAndTemplatesOfAnotherModuleChangeNothing)
{
    MakeRecording({EcgBeats(4, 3600)});
    // A stored record with values no control can hold is brought into the controls' ranges.
    std::vector<double> params(33, 0.0);
    params[1] = NAN;
    params[2] = 1e300;
    params[4] = -5;
    params[12] = INFINITY;
    StoreRecord(params, {0});
    EcgDlg* d = Open();
    EXPECT_EQ(d->m_sensitivity_spin->GetValue(), 2);
    EXPECT_EQ(d->m_average_spin->GetValue(), 100);
    EXPECT_EQ(d->m_max_rate_spin->GetValue(), 0);
    EXPECT_EQ(d->m_max_r_amplitude_spin->GetValue(), 10000.0);

    // Typed text that is no number is refused by the floating spin.
    d->m_min_noise_spin->SetValue(wxT("abc"));
    d->m_min_noise_spin->TakeTypedValue();
    EXPECT_EQ(d->m_min_noise_spin->GetValue(), 0.0);

    // A template of the blood-pressure module: the message, and the record stays.
    COfflineCalcData other;
    other.m_analysis_type = 1;
    other.m_params.assign(33, 99.0);
    const std::string path = dir.File("bp.tvxatf");
    ASSERT_TRUE(WriteAnalysisTemplate(testsupport::U(path), other));
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectFileDialog(path);
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "Error Loading Analysis Template file: \n\t Analysis types do not match.\n"});
        testsupport::ClickButton(*d, CCalculationsDialogBase::ID_LOAD_TEMPLATE);
    }
    EXPECT_EQ(d->m_calc_data.m_analysis_type, 2);
    EXPECT_EQ(d->m_calc_data.m_params[5], 0.0);
    EXPECT_EQ(d->m_sensitivity_spin->GetValue(), 2);
}

TEST_F(EcgDialogTest, DispatchStoresTheRecordOnOkOnly)
{
    MakeRecording({EcgBeats(4, 3600)});
    CWxChartDialogs dialogs;
    RegisterAnalysisModules(dialogs);
    ASSERT_TRUE(dialogs.HasAnalysisModule(2));
    COfflineCalcData record = doc->GetAdvAnalysisTableSettings(2);
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "ECG Calculations : ecg",
            [](wxDialog& dialog) {
                EXPECT_TRUE(testsupport::SetControlValue(dialog.FindWindow(EcgDlg::ID_QRS_WIDTH), "44"));
            },
            wxID_CANCEL);
        EXPECT_FALSE(dialogs.AnalysisModule(nullptr, 2, wxT("ECG Calculations Dialog :"), doc.get(), record));
    }
    EXPECT_TRUE(record.m_params.empty());
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "ECG Calculations : ecg",
            [](wxDialog& dialog) {
                EXPECT_TRUE(testsupport::SetControlValue(dialog.FindWindow(EcgDlg::ID_QRS_WIDTH), "44"));
            },
            wxID_OK);
        EXPECT_TRUE(dialogs.AnalysisModule(nullptr, 2, wxT("ECG Calculations Dialog :"), doc.get(), record));
    }
    ASSERT_EQ(record.m_params.size(), 33u);
    EXPECT_EQ(record.m_params[5], 44.0);
    EXPECT_EQ(record.m_channels, std::vector<int>{0});
}

TEST_F(EcgDialogTest, MainFrameCommandOpensTheModuleAndKeepsTheRecordOnOk)
{
    MakeRecording({EcgBeats(4, 3600)});
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    wxString name = testsupport::U(dir.File("ecg.tvxdat")); // the new frame starts a new file
    doc->SetFileName(name);
    auto fill = [](wxDialog& dialog) {
        EXPECT_TRUE(testsupport::SetControlValue(dialog.FindWindow(EcgDlg::ID_AVERAGE), "12"));
    };
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("ECG Calculations : ecg", fill, wxID_CANCEL);
        Send(11070);
    }
    EXPECT_TRUE(doc->GetAdvAnalysisTableSettings(2).m_params.empty());
    {
        // Groups of 3 beats over the file, calculated before OK: one sheet row per group.
        auto calculate = [](wxDialog& dialog) {
            EXPECT_TRUE(testsupport::SetControlValue(dialog.FindWindow(EcgDlg::ID_AVERAGE), "3"));
            EXPECT_TRUE(testsupport::SetControlValue(dialog.FindWindow(EcgDlg::ID_DATA_RANGE), "Complete File"));
            EXPECT_TRUE(testsupport::ClickButton(dialog, EcgDlg::ID_CALCULATE));
            auto& ecg = static_cast<EcgDlg&>(dialog);
            EXPECT_EQ(ecg.m_num_rows, 1);
            EXPECT_EQ(ecg.m_table->GetNumberRows(), 1 + 6);
            EXPECT_NEAR(ecg.m_row_values[0][2], 75.0, 0.1);
        };
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("ECG Calculations : ecg", calculate, wxID_OK);
        Send(11070);
    }
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(2);
    ASSERT_EQ(stored.m_params.size(), 33u);
    EXPECT_EQ(stored.m_params[2], 3.0);
    frame->SetChartDialogs(nullptr);
}

TEST_F(EcgDialogTest, SelectionBetweenTheCursorsInEitherOrderAndTheCurrentBlock)
{
    // R waves at 500, 1300, ... 9300: the cursors 6000 .. 2000 hold those from 2100 to 5300.
    MakeRecording({EcgBeats(12, 10000)});
    EcgDlg* d = Open();
    d->m_raw_graph->SetCursors(6000.0f, 2000.0f);
    Calculate(d);
    EXPECT_EQ(d->m_range_start, 2000);
    EXPECT_EQ(d->m_range_end, 6000);
    EXPECT_DOUBLE_EQ(d->m_sel_duration, 4.0);
    ASSERT_GE(d->m_classifier.BeatCount(), 1);
    for (int k = 0; k < d->m_classifier.BeatCount(); ++k) {
        EXPECT_GE(d->m_classifier_data[static_cast<size_t>(k)].m_r_index, 2000) << k;
        EXPECT_LT(d->m_classifier_data[static_cast<size_t>(k)].m_r_index, 6000) << k;
    }
    EXPECT_EQ(std::count(d->m_r_marks.begin(), d->m_r_marks.end(), 1.0f), 5);
    EXPECT_TRUE(d->m_report.Contains(wxT("\tSelection Duration:\t4\tsec\n"))) << EcgText(d->m_report);
    EXPECT_TRUE(d->m_report.Contains(wxT("\tSelection Stop: "))) << EcgText(d->m_report);

    // The current block takes every beat of the block, whatever the cursors.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_data_range_combo, "Current Block"));
    Calculate(d);
    EXPECT_EQ(d->m_range_start, -1);
    EXPECT_EQ(d->m_classifier.BeatCount(), 11);
    EXPECT_TRUE(d->m_report.Contains(wxT("\t Selection Type: Block \n")));
    EXPECT_FALSE(d->m_report.Contains(wxT("Selection Duration")));
}

TEST_F(EcgDialogTest, BeatTooNearTheStartKeepsItsRecordWithAnEmptyWindow)
{
    // The first R wave lies 80 ms from the start, closer than the 120 ms before R of a window.
    std::vector<long> r;
    for (long at = 80; at < 7000; at += 800)
        r.push_back(at);
    MakeRecording({signals::Ecg(7400, r, {})});
    EcgDlg* d = OpenOnFile();
    Calculate(d);
    ASSERT_EQ(d->m_classifier.BeatCount(), static_cast<int>(r.size()) - 1);
    ASSERT_EQ(d->m_beat_windows.size(), r.size() - 1);
    EXPECT_TRUE(d->m_beat_windows[0].empty());
    EXPECT_EQ(d->m_classifier_data[0].m_r_index, 80);
    // Without a window it has no noise, so it is an outlier; every other beat has its window.
    EXPECT_EQ(d->m_classifier_data[0].m_state, 0);
    for (size_t k = 1; k < d->m_beat_windows.size(); ++k) {
        ASSERT_EQ(d->m_beat_windows[k].size(), 322u) << k;
        EXPECT_EQ(d->m_beat_windows[k][120], d->m_channel_data[static_cast<size_t>(d->m_classifier_data[k].m_r_index)])
            << k;
    }
    // The first group holds it unticked beside five accepted beats.
    EXPECT_EQ(Lines(*d->m_group_cycles_list), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_FALSE(d->m_group_cycles_list->IsChecked(0));
    EXPECT_TRUE(d->m_info_text->GetValue().StartsWith(wxT("Outliers \n\nGroup#:\t 1\tcycle#\t1\n")));
}

// ---------------------------------------------------------------------------------------------
// Averaged beats, results, the ECG graph, its menu and scales, and the artifact plot

namespace {

std::string ReadEcgFile(const std::string& path)
{
    return testsupport::ReadAll(path);
}

// Rows equal entry by entry, an entry without a value (NaN) equal to one without.
bool SameRows(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (size_t k = 0; k < a[i].size(); ++k)
            if (!(a[i][k] == b[i][k] || (std::isnan(a[i][k]) && std::isnan(b[i][k]))))
                return false;
    }
    return true;
}

class EcgResultsTest : public EcgDialogTest
{
protected:
    // Sixteen R waves 800 samples apart: 15 beats in 3 groups of 5, calculated and drawn.
    EcgDlg* Calculated(int waves = 16)
    {
        MakeRecording({EcgBeats(waves, 500 + 800L * waves)});
        EcgDlg* d = OpenOnFile();
        Calculate(d);
        Idle(d);
        return d;
    }
    static void Idle(EcgDlg* d)
    {
        for (int i = 0; i < 2; ++i) {
            wxIdleEvent idle;
            d->GetEventHandler()->ProcessEvent(idle);
        }
    }
    static void Menu(EcgDlg* d, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(d);
        d->GetEventHandler()->ProcessEvent(event);
    }
    static void ChartEvent(EcgDlg* d, wxEventType type)
    {
        wxCommandEvent event(type, EcgDlg::ID_XY_GRAPH);
        event.SetEventObject(d->m_xy_graph);
        d->GetEventHandler()->ProcessEvent(event);
    }
    static int ColumnOf(EcgDlg* d, const char* label)
    {
        for (int c = 0; c < d->m_table->GetNumberCols(); ++c)
            if (EcgText(d->m_table->GetColLabelValue(c)) == label)
                return c;
        return -1;
    }
    // The ECG graph of group g marks a point only where the table shows a cell measured from it
    // (the point has a value then); any other marker waits at the window's last sample. Read
    // from the graph's markers and the table's cells.
    static void ExpectMarkersAsTheTableShows(EcgDlg* d, int g, const std::string& at)
    {
        struct Marker
        {
            const char* label;
            int entry;
            std::vector<const char*> cells;
        };
        const Marker markers[9] = {
            {"Pb", 26, {"PR", "P Duration"}},
            {"P", 27, {"P Amp."}},
            {"Pe", 28, {"P Duration"}},
            {"Qb", 29, {"PR", "QRS", "QT", "QR"}},
            {"R", 31, {}},
            {"Se", 33, {"QRS", "ST", "QATN"}},
            {"Tb", 34, {"ST", "T Duration", "T Area"}},
            {"T", 35, {"T Amp.", "QAT"}},
            {"Te", 36, {"QT", "T Duration", "TP Duration", "T Area", "QATN"}},
        };
        int mode = 0;
        std::vector<float> shown;
        d->m_xy_graph->GetCursorLocations(mode, shown);
        ASSERT_EQ(shown.size(), 9u) << at;
        const float last = static_cast<float>(d->m_beat_window_end - d->m_beat_window_start - 1);
        const std::vector<double>& row = d->m_row_values[static_cast<size_t>(g)];
        for (size_t m = 0; m < 9; ++m) {
            bool any = markers[m].cells.empty();
            for (const char* label : markers[m].cells) {
                const int c = ColumnOf(d, label);
                ASSERT_GE(c, 0) << label;
                any = any || !EcgText(d->m_table->GetCellValue(g + d->m_units_row, c)).empty();
            }
            const double point = row[static_cast<size_t>(markers[m].entry)];
            if (any) {
                ASSERT_TRUE(std::isfinite(point)) << markers[m].label << ", " << at;
                EXPECT_FLOAT_EQ(shown[m], static_cast<float>(point - d->m_beat_window_start))
                    << markers[m].label << ", " << at;
            } else {
                EXPECT_FLOAT_EQ(shown[m], last) << markers[m].label << " has no cell in the table, " << at;
            }
        }
    }
    // The dialog shown and placed, so its canvases have their size.
    static void Shown(EcgDlg* d)
    {
        d->Show();
        d->SetSize(wxSize(1200, 900));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return d->m_xy_graph->IsShownOnScreen(); }));
        testsupport::RunPendingEvents();
    }
};

} // namespace

TEST_F(EcgResultsTest, CalculateFillsOneRowPerGroupAndDrawsTheEcgGraph)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    ASSERT_EQ(d->m_classifier.GroupCount(), 3);
    ASSERT_EQ(d->m_num_rows, 3);
    // R waves 800 ms apart at 1000 samples/s (found within a sample in the noise): 75 bpm.
    for (int g = 0; g < 3; ++g) {
        EXPECT_NEAR(d->m_row_values[g][3], 800.0, 0.5) << g;
        EXPECT_NEAR(d->m_row_values[g][2], 75.0, 0.05) << g;
        EXPECT_NEAR(d->m_row_values[g][1], 0.5 + 4.0 * g, 0.002) << g;
    }
    EXPECT_EQ(d->m_table->GetNumberRows(), 3 + 6);
    const int hr = ColumnOf(d, "HR");
    ASSERT_GE(hr, 0);
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(0, hr)), EcgText(wxString::Format(wxT("%.3f"), d->m_row_values[0][2])));
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(4, hr)), "3") << "the # row";
    // The R peak of every averaged beat sits at pre-P + P-R = 120 samples.
    EXPECT_NEAR(d->m_row_values[0][31], 120.0, 2.0);
    // The T waves (peaking 300 ms after R) outlast the default R-T window of 200 ms: no T end, so
    // no TP duration either.
    for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(std::isnan(d->m_row_values[g][36])) << g;
        EXPECT_TRUE(std::isnan(d->m_row_values[g][13])) << g;
    }

    // The ECG graph of group 1: the whole window while autoscaled, the channel's display range.
    EXPECT_EQ(d->m_graph_view, 0);
    EXPECT_NEAR(d->m_xy_scale[0], 0.202, 1e-6);
    EXPECT_NEAR(d->m_xy_scale[1], -0.12, 1e-6);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], d->m_axis_limits[0]);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[3], d->m_axis_limits[1]);
    EXPECT_EQ(d->m_beat_window_start, 0);
    EXPECT_EQ(d->m_beat_window_end, 321);
    EXPECT_EQ(d->m_average_beat.size(), 322u);
    EXPECT_EQ(d->m_beat_curves.size(), 4u);
    EXPECT_FALSE(d->m_current_beat_curve.empty());
    EXPECT_EQ(d->m_xy_graph->GetCursorCount(), 9);
    EXPECT_EQ(d->m_cursor_labels.size(), 9u);
    EXPECT_EQ(EcgText(d->m_cursor_labels[8]), "Te");
    EXPECT_FLOAT_EQ(d->m_cursor_positions[4], static_cast<float>(d->m_row_values[0][31]));
    EXPECT_EQ(d->m_baseline_curve.size(), 2u);

    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-dialog.png"));
    testsupport::RunPendingEvents();
    const wxImage picture = d->m_xy_graph->CopyImage();
    ASSERT_TRUE(picture.IsOk());
    EXPECT_GT(plottest::CountColour(picture, *wxRED), 50) << "the average";
    EXPECT_GT(plottest::CountColour(picture, *wxGREEN), 50) << "the baseline";
}

TEST_F(EcgResultsTest, RejectedSelectedBeatIsDrawnButNotAveraged)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    Tick(d, 1, false);
    d->m_group_cycles_list->SetSelection(1);
    wxCommandEvent select(wxEVT_LISTBOX, EcgDlg::ID_GROUP_CYCLES);
    d->GetEventHandler()->ProcessEvent(select);
    Idle(d);
    EXPECT_EQ(d->m_beat_curves.size(), 4u) << "the four accepted beats";
    EXPECT_FALSE(d->m_current_beat_curve.empty()) << "the rejected selected beat";
    std::deque<float> mean(322, 0.0f);
    for (int k : {0, 2, 3, 4})
        for (size_t i = 0; i < 322; ++i)
            mean[i] += d->m_beat_windows[static_cast<size_t>(k)][i] / 4.0f;
    ASSERT_EQ(d->m_average_beat.size(), 322u);
    for (size_t i = 0; i < 322; i += 7)
        EXPECT_NEAR(d->m_average_beat[i], mean[i], 1e-5) << i;
}

TEST_F(EcgResultsTest, GroupWithEveryBeatUntickedKeepsItsTimeAndHasNoAverage)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    for (unsigned line = 0; line < 5; ++line)
        Tick(d, line, false);
    Calculate(d);
    Idle(d);
    ASSERT_EQ(d->m_num_rows, 3);
    const int time = ColumnOf(d, "Time @R");
    const int qrs = ColumnOf(d, "QRS");
    const int p_amp = ColumnOf(d, "P Amp.");
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(0, time)), "0.500");
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(0, qrs)), "");
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(0, p_amp)), "") << "no amplitude either";
    EXPECT_EQ(EcgText(d->m_table->GetCellValue(3 + 1, qrs)), "2") << "the # row counts the other groups";
    // Its graph: the selected (rejected) beat alone, no average, no markers.
    EXPECT_TRUE(d->m_average_beat_curve.empty());
    EXPECT_TRUE(d->m_beat_curves.empty());
    EXPECT_FALSE(d->m_current_beat_curve.empty());
    EXPECT_EQ(d->m_xy_graph->GetCursorCount(), 0);
}

TEST_F(EcgResultsTest, DraggingTeRemeasuresTheGroupAndMarkersStayInTheWindow)
{
    testsupport::ScopedDialogExpectations expectations;
    // A window reaching past the T wave (R-T 500 ms; its slope is flat again 420 ms after R).
    MakeRecording({EcgBeats(16, 500 + 800L * 16)});
    EcgDlg* d = OpenOnFile();
    ASSERT_TRUE(testsupport::SetControlValue(d->m_max_rt_spin, "500"));
    Calculate(d);
    Idle(d);
    Shown(d);
    Idle(d);
    ASSERT_LT(d->m_row_values[0][35] + 40.0, d->m_row_values[0][36]) << "Te well after T";
    const std::vector<double> before = d->m_row_values[0];
    const wxString qt_mean_before = d->m_table->GetCellValue(3 + 2, ColumnOf(d, "QT"));
    // "Te" dragged 30 samples to the left with the pointer.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d->m_xy_graph));
    const wxSize size = d->m_xy_graph->GetClientSize();
    const float half = static_cast<float>(size.GetWidth() / 2);
    const float n = static_cast<float>(d->m_beat_window_end - d->m_beat_window_start);
    const auto pixel = [&](float samples) { return static_cast<int>(half * 2.0f * samples / n + 0.5f); };
    const float te = d->m_cursor_positions[8];
    const int y = size.GetHeight() / 2;
    ASSERT_TRUE(testsupport::DragPointer(d->m_xy_graph->ClientToScreen(wxPoint(pixel(te), y)),
                                         d->m_xy_graph->ClientToScreen(wxPoint(pixel(te - 30.0f), y)), 3));
    const std::vector<double>& after = d->m_row_values[0];
    EXPECT_NEAR(after[36], before[36] - 30.0, 3.0);
    EXPECT_NEAR(after[7], before[7] - (before[36] - after[36]), 1e-9) << "QT";
    EXPECT_NEAR(after[11], before[11] - (before[36] - after[36]), 1e-9) << "T Duration";
    EXPECT_NE(after[21], before[21]) << "T Area";
    // (The default P-R window holds no P wave of these beats: P begin and TP have no value.)
    for (int e : {13, 26, 29, 30, 31, 32, 33, 35}) {
        const double was = before[static_cast<size_t>(e)];
        const double is = after[static_cast<size_t>(e)];
        EXPECT_TRUE(is == was || (std::isnan(is) && std::isnan(was))) << e << ": " << is << " for " << was;
    }
    EXPECT_NE(d->m_table->GetCellValue(3 + 2, ColumnOf(d, "QT")), qt_mean_before) << "the summary rows";

    // Markers put before or past the window are held inside it; labels read inside the beat.
    std::vector<float> far = d->m_cursor_positions;
    far[0] = -50.0f;
    far[8] = 5000.0f;
    d->m_xy_graph->SetNumCursors(1, far, static_cast<int>(n), d->m_cursor_labels, true, d->m_cursor_values);
    ChartEvent(d, wxEVT_TVX_CHART_CURSORS_MOVE);
    EXPECT_DOUBLE_EQ(d->m_row_values[0][26], 0.0);
    EXPECT_DOUBLE_EQ(d->m_row_values[0][36], n - 1.0);
    EXPECT_EQ(d->m_cursor_values.size(), 9u);
}

TEST_F(EcgResultsTest, GetParametersTakesThePercentagesFromTheMarkedPoints)
{
    testsupport::ScopedDialogExpectations expectations;
    // A P-R window of 200 ms holds the generated P waves (160 ms before R).
    MakeRecording({EcgBeats(16, 500 + 800L * 16)});
    EcgDlg* d = OpenOnFile();
    ASSERT_TRUE(testsupport::SetControlValue(d->m_max_pr_spin, "200"));
    Calculate(d);
    Idle(d);
    const ECGBoundaryPercents expected = ECGBoundaryPercentsOf(d->m_row_values[0], d->m_average_beat);
    // While the artifact plot is shown nothing changes.
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_ARTIFACT_PLOT));
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_GET_PARAMETERS));
    EXPECT_EQ(d->m_p_begin_percent_spin->GetValue(), 0.0);
    Menu(d, EcgDlg::ID_VIEW_ECG_GRAPH);
    EXPECT_EQ(d->m_graph_view, 0);
    // A P amplitude of 0 leaves the two P controls as they were.
    d->m_p_begin_percent_spin->SetValue(7.0);
    d->m_p_end_percent_spin->SetValue(8.0);
    const double p_amplitude = d->m_row_values[0][14];
    d->m_row_values[0][14] = 0.0;
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_GET_PARAMETERS));
    EXPECT_EQ(d->m_p_begin_percent_spin->GetValue(), 7.0);
    EXPECT_EQ(d->m_p_end_percent_spin->GetValue(), 8.0);
    d->m_row_values[0][14] = p_amplitude;
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_GET_PARAMETERS));
    CFloatSpin* spins[6] = {d->m_p_begin_percent_spin, d->m_p_end_percent_spin,   d->m_q_begin_percent_spin,
                            d->m_s_end_percent_spin,   d->m_t_begin_percent_spin, d->m_t_end_percent_spin};
    const int entries[6] = {20, 22, 24, 26, 28, 30};
    for (int i = 0; i < 6; ++i) {
        // The T waves lie past the window: no T amplitude, so the two T controls stay.
        ASSERT_EQ(expected.m_valid[i], i < 4) << i;
        EXPECT_DOUBLE_EQ(d->m_calc_data.m_params[static_cast<size_t>(entries[i])], spins[i]->GetValue()) << i;
    }
    EXPECT_EQ(spins[4]->GetValue(), 0.0);
    EXPECT_EQ(spins[5]->GetValue(), 0.0);
    EXPECT_NEAR(spins[0]->GetValue(), std::clamp(expected.m_value[0], -100.0, 100.0), 0.01);
}

TEST_F(EcgResultsTest, ExportWritesTheWholeAverageAndReportsAFailedWrite)
{
    EcgDlg* d = Calculated();
    const std::string path = testsupport::U(dir.File("avg.txt")).utf8_string();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(path, {.save = true});
        Menu(d, EcgDlg::ID_EXPORT_AVG);
    }
    const std::string whole = ReadEcgFile(path);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 323);
    EXPECT_EQ(whole.rfind("Average ECG Cycle Data\n", 0), 0u);
    EXPECT_EQ(whole.find(','), std::string::npos);

    // Zoomed in on the X axis the graph shows part of the window; the export stays whole.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectScaleDialog("0.05", "-0.05");
        Menu(d, EcgDlg::ID_SET_X_SCALE);
        Idle(d);
        EXPECT_EQ(d->m_beat_window_start, 70);
        testsupport::ExpectFileDialog(path, {.save = true});
        Menu(d, EcgDlg::ID_EXPORT_AVG);
    }
    EXPECT_EQ(ReadEcgFile(path), whole);

    // A write that fails names the path and leaves the old file as it was.
    {
        testsupport::ScopedDialogExpectations expectations;
        CSafeSaveWriteLimit full_disk(10);
        testsupport::ExpectFileDialog(path, {.save = true});
        testsupport::ExpectMessageBox(wxID_OK, {.message = "The file could not be written:\n" + path});
        Menu(d, EcgDlg::ID_EXPORT_AVG);
    }
    EXPECT_EQ(ReadEcgFile(path), whole);
}

TEST_F(EcgResultsTest, GraphMenuAndScalesOfTheEcgGraph)
{
    EcgDlg* d = Calculated();
    std::vector<std::string> items;
    CCalculationsDialogBase::SetPopupHook([&](wxWindow&, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems())
            items.push_back(EcgText(item->GetItemLabelText()) + (item->IsCheckable() ? "[check]" : "") +
                            (item->IsCheckable() && item->IsChecked() ? "[ticked]" : ""));
    });
    EXPECT_TRUE(testsupport::ClickButton(*d, CCalculationsDialogBase::ID_GRAPH_MENU_BUTTON));
    CCalculationsDialogBase::SetPopupHook(nullptr);
    EXPECT_EQ(items, (std::vector<std::string>{"Copy Graph", "View ECG Graph", "View Artifact Graph",
                                               "Export Avg. Data", "Set X axis Scale", "Set Y axis Scale",
                                               "AutoScale X axis[check]", "AutoScale Y axis[check]"}));

    testsupport::ScopedDialogExpectations expectations;
    // A range wider than the window is cut back to it.
    testsupport::ExpectScaleDialog("1", "-1");
    Menu(d, EcgDlg::ID_SET_X_SCALE);
    EXPECT_FALSE(d->m_autoscale_ecg_x);
    Idle(d);
    EXPECT_NEAR(d->m_xy_scale[0], 0.202, 1e-6);
    EXPECT_NEAR(d->m_xy_scale[1], -0.12, 1e-6);
    // A minimum inside the window shifts the markers by the samples before it.
    testsupport::ExpectScaleDialog("0.202", "-0.05");
    Menu(d, EcgDlg::ID_SET_X_SCALE);
    Idle(d);
    EXPECT_EQ(d->m_beat_window_start, 70);
    EXPECT_FLOAT_EQ(d->m_cursor_positions[4], static_cast<float>(d->m_row_values[0][31] - 70.0));
    EXPECT_EQ(d->m_average_beat.size(), 322u) << "the whole window is still averaged";
    Menu(d, EcgDlg::ID_AUTOSCALE_X);
    Idle(d);
    EXPECT_TRUE(d->m_autoscale_ecg_x);
    EXPECT_EQ(d->m_beat_window_start, 0);

    // The typed numbers are the range; Cancel changes nothing but the flag.
    testsupport::ExpectScaleDialog("12", "0");
    Menu(d, EcgDlg::ID_SET_Y_SCALE);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], 12.0);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[3], 0.0);
    Menu(d, EcgDlg::ID_AUTOSCALE_Y);
    EXPECT_TRUE(d->m_autoscale_ecg_y);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], d->m_display_channel->GetYMax());
    EXPECT_DOUBLE_EQ(d->m_xy_scale[3], d->m_display_channel->GetYMin());
    testsupport::ExpectScaleDialog("9", "1", wxID_CANCEL);
    Menu(d, EcgDlg::ID_SET_Y_SCALE);
    EXPECT_FALSE(d->m_autoscale_ecg_y);
    EXPECT_DOUBLE_EQ(d->m_xy_scale[2], d->m_display_channel->GetYMax());
    Idle(d);
}

TEST_F(EcgResultsTest, ChangedSettingsAskBeforeTheNextRedraw)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    const std::vector<std::vector<double>> rows = d->m_row_values;
    ASSERT_TRUE(testsupport::SetControlValue(d->m_max_pr_spin, "120"));
    ASSERT_TRUE(d->m_reclassify);
    d->m_graph_pending = true;
    testsupport::ExpectMessageBox(wxID_NO, {.message = "Settings changed. Recalculate Data?",
                                            .caption = "Recalculate Data"});
    Idle(d);
    EXPECT_TRUE(SameRows(d->m_row_values, rows)) << "No draws the previous groups";
    EXPECT_EQ(d->m_xy_graph->GetCursorCount(), 9);
    EXPECT_TRUE(d->m_reclassify);
    d->m_graph_pending = true;
    testsupport::ExpectMessageBox(wxID_YES, {.message = "Settings changed. Recalculate Data?"});
    Idle(d);
    EXPECT_FALSE(d->m_reclassify);
    EXPECT_EQ(d->m_num_rows, 3);
    EXPECT_EQ(d->m_row_values[0][31], rows[0][31] + 20.0) << "R placed with the new P-R window";
}

// R amplitude limits that no beat of the lead meets (as limits in mV set against a lead recorded
// in uV would be): no group, and the status says the amplitudes lie outside the limits, where it
// said only that no complete group was found.
TEST_F(EcgResultsTest, RAmplitudeLimitsNoBeatMeetsAreNamedByTheStatus)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    ASSERT_EQ(d->m_num_rows, 3);
    ASSERT_TRUE(testsupport::SetControlValue(d->m_min_r_amplitude_spin, "100"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_max_r_amplitude_spin, "1000"));
    Calculate(d);
    Idle(d);
    EXPECT_EQ(d->m_num_rows, 0);
    const std::string status = EcgText(d->m_status_text->GetLabel());
    EXPECT_EQ(status.rfind("No complete group of beats found: the R amplitudes of all", 0), 0u) << status;
    EXPECT_NE(status.find("outside the limits of 100 to 1000"), std::string::npos) << status;
}

TEST_F(EcgResultsTest, CalculateFindingNoGroupClearsRowsTableAndGraph)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    ASSERT_EQ(d->m_num_rows, 3);
    ASSERT_TRUE(testsupport::SetControlValue(d->m_average_spin, "100"));
    Calculate(d);
    Idle(d);
    EXPECT_EQ(d->m_num_rows, 0);
    EXPECT_TRUE(d->m_row_values.empty());
    EXPECT_EQ(d->m_table->GetNumberRows(), 6);
    EXPECT_EQ(d->m_xy_graph->GetCursorCount(), 0);
    EXPECT_TRUE(d->m_average_beat.empty());
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()), "No complete group of beats found");
    // "Get Parameters" and a marker event find no row and change nothing.
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_GET_PARAMETERS));
    ChartEvent(d, wxEVT_TVX_CHART_CURSORS_MOVE);
    EXPECT_TRUE(d->m_row_values.empty());
}

TEST_F(EcgResultsTest, NoiseAloneGivesNoRowAndTheStatusSaysWhy)
{
    // 30 s of noise through a 5 Hz low-pass, as an amplifier with no lead on it shows: the
    // detector's thresholds are crossed and it groups what it finds, but no QRS repeats from one
    // of those "beats" to the next. The table shows no row beside the status that says why.
    testsupport::ScopedDialogExpectations expectations;
    const std::vector<double> noise = testsupport::LowPassedNoise(30000, ECG_RATE, 5.0, 0.1, 3);
    MakeRecording({std::deque<float>(noise.begin(), noise.end())});
    EcgDlg* d = OpenOnFile();
    // A second press without a change says the same.
    for (int press = 0; press < 2; ++press) {
        Calculate(d);
        Idle(d);
        ASSERT_GE(d->m_classifier.BeatCount(), 15) << press; // what the detector took for beats
        EXPECT_TRUE(d->m_cycle_list->IsEmpty()) << press;
        EXPECT_EQ(d->m_num_rows, 0) << press;
        EXPECT_TRUE(d->m_row_values.empty()) << press;
        EXPECT_EQ(d->m_table->GetNumberRows(), 6) << press;
        EXPECT_TRUE(d->m_average_beat.empty()) << press;
        EXPECT_EQ(d->m_xy_graph->GetCursorCount(), 0) << press;
        EXPECT_EQ(EcgText(d->m_status_text->GetLabel()),
                  "No cycles found: no QRS repeats from beat to beat above the channel's noise (noise alone)")
            << press;
        // Nor does the raw graph mark what the detector took for R waves.
        EXPECT_EQ(std::count(d->m_r_marks.begin(), d->m_r_marks.end(), 1.0f), 0) << press;
    }
}

TEST_F(EcgResultsTest, ArtifactPlotBeforeACalculationHasEmptyAxes)
{
    testsupport::ScopedDialogExpectations expectations;
    MakeRecording({EcgBeats(8, 7000)});
    EcgDlg* d = OpenOnFile();
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_ARTIFACT_PLOT));
    EXPECT_EQ(d->m_graph_view, 1);
    EXPECT_TRUE(d->m_accepted_points.empty());
    EXPECT_TRUE(d->m_artifact_polygon.empty());
    // A double click finds nothing; "Get Parameters" takes nothing.
    plottest::Mouse(d->m_xy_graph, wxEVT_LEFT_DCLICK, 5, 5, false);
    testsupport::RunPendingEvents();
    Idle(d);
    EXPECT_EQ(d->m_cycle_list->GetCount(), 0u);
}

TEST_F(EcgResultsTest, OtherBlockRateGivesTheSameTimes)
{
    testsupport::ScopedDialogExpectations expectations;
    // A 500 samples/s block beside a 1000 samples/s one: its R waves every 400 samples.
    std::vector<long> half;
    for (int k = 0; k < 11; ++k)
        half.push_back(250 + 400L * k);
    signals::EcgOptions o;
    const std::deque<float> slow_full = signals::Ecg(2 * (250 + 400L * 11), [&] {
        std::vector<long> r;
        for (long at : half)
            r.push_back(2 * at);
        return r;
    }(), o);
    std::deque<float> slow;
    for (size_t i = 0; i < slow_full.size(); i += 2)
        slow.push_back(slow_full[i]);
    MakeRecording({EcgBeats(11, 500 + 800L * 11), slow}, wxT("ECG"), wxT("LV Pressure"), {1000.0, 500.0});
    EcgDlg* d = OpenOnFile();
    Calculate(d);
    ASSERT_EQ(d->m_num_rows, 4);
    for (int g = 0; g < 4; ++g)
        EXPECT_NEAR(d->m_row_values[g][3], 800.0, 2.0) << g;
    EXPECT_NEAR(d->m_row_values[2][1], 60.0 + 0.5, 0.004) << "the second block's first R wave";
    // Its points are in its own samples, its durations in ms like the first block's.
    EXPECT_NEAR(d->m_row_values[3][31], 60.0, 1.0);
    EXPECT_NEAR(d->m_row_values[3][6], d->m_row_values[0][6], 12.0);
}

TEST_F(EcgResultsTest, ArtifactPlotLimitsRectangleCornersAndDoubleClick)
{
    testsupport::ScopedDialogExpectations expectations;
    EcgDlg* d = Calculated();
    EXPECT_TRUE(testsupport::ClickButton(*d, EcgDlg::ID_ARTIFACT_PLOT));
    EXPECT_EQ(d->m_graph_view, 1);
    const int beats = d->m_classifier.BeatCount();
    const CECGClassifierData low = d->m_classifier_data[static_cast<size_t>(beats)];
    const CECGClassifierData high = d->m_classifier_data[static_cast<size_t>(beats) + 1];
    // Y: R amplitude, X: rate, each the data range plus a tenth of its span on both sides.
    const float y_span = static_cast<float>(high.m_r_amplitude - low.m_r_amplitude);
    EXPECT_NEAR(d->m_axis_limits[8], high.m_r_amplitude + y_span / 10.0f, 1e-9);
    EXPECT_NEAR(d->m_axis_limits[9], low.m_r_amplitude - y_span / 10.0f, 1e-9);
    EXPECT_NEAR(d->m_axis_limits[7], 60.0 / high.m_rr_interval, 1e-9);
    EXPECT_EQ(d->m_accepted_points.size() + d->m_rejected_points.size() + d->m_selected_point.size(),
              static_cast<size_t>(beats));
    EXPECT_EQ(d->m_selected_point.size(), 1u);
    // The default limits lie outside the data: the rectangle sits on its edge.
    ASSERT_EQ(d->m_artifact_polygon.size(), 4u);
    EXPECT_NEAR(d->m_artifact_polygon[0].y, -1.0 + 2.0 / 12.0, 1e-5);
    EXPECT_NEAR(d->m_artifact_polygon[2].y, 1.0 - 2.0 / 12.0, 1e-5);
    EXPECT_EQ(d->m_xy_graph->GetCursorMode(), 4);

    // A wider manual range is cut back at the next redraw.
    testsupport::ExpectScaleDialog("1000", "-1000");
    Menu(d, EcgDlg::ID_SET_Y_SCALE);
    Idle(d);
    EXPECT_NEAR(d->m_axis_limits[8], high.m_r_amplitude + y_span / 10.0f, 1e-9);
    EXPECT_NEAR(d->m_axis_limits[9], low.m_r_amplitude - y_span / 10.0f, 1e-9);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-artifact-plot.png"));

    // Each corner's edge dragged with the mouse: 0 X lower, 1 Y lower, 2 X upper, 3 Y upper.
    // The rate spins take whole beats per minute.
    Shown(d);
    Menu(d, EcgDlg::ID_VIEW_ARTIFACT_GRAPH);
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d->m_xy_graph));
    testsupport::RunPendingEvents();
    const wxSize size = d->m_xy_graph->GetClientSize();
    const CGraphCoords coords = CGraphCoords::FromClientSize(size.GetWidth(), size.GetHeight());
    for (int corner = 0; corner < 4; ++corner) {
        d->m_regroup = false;
        const std::vector<CRealPoint> polygon = d->m_artifact_polygon;
        const CRealPoint& a = polygon[static_cast<size_t>((corner + 3) % 4)];
        const CRealPoint& b = polygon[static_cast<size_t>(corner)];
        const int px = static_cast<int>(coords.ToPixelX(static_cast<float>((a.x + b.x) / 2)));
        const int py = static_cast<int>(coords.ToPixelY(static_cast<float>((a.y + b.y) / 2)));
        const bool vertical = corner % 2 == 0;
        const int shift = corner < 2 ? 12 : -12;
        const wxPoint target(vertical ? px + shift : px, vertical ? py : py - shift);
        if (corner == 0) {
            // The first with the pointer, the others by events sent to the canvas.
            ASSERT_TRUE(testsupport::DragPointer(d->m_xy_graph->ClientToScreen(wxPoint(px, py)),
                                                 d->m_xy_graph->ClientToScreen(target), 1));
        } else {
            plottest::Press(d->m_xy_graph, px, py);
            plottest::DragTo(d->m_xy_graph, target.x, target.y);
            testsupport::RunPendingEvents();
            plottest::Release(d->m_xy_graph, target.x, target.y);
        }
        testsupport::RunPendingEvents();
        EXPECT_TRUE(d->m_regroup) << corner;
        const double moved = vertical ? CECGArtifactGeometry::FromGraph(d->m_artifact_polygon[corner].x,
                                                                        {0, 0, d->m_axis_limits[10], d->m_axis_limits[11]})
                                      : CECGArtifactGeometry::FromGraph(d->m_artifact_polygon[corner].y,
                                                                        {0, 0, d->m_axis_limits[8], d->m_axis_limits[9]});
        switch (corner) {
        case 0:
            EXPECT_EQ(d->m_min_rate_spin->GetValue(), static_cast<int>(moved));
            EXPECT_NEAR(d->m_calc_data.m_params[3], moved, 1e-9);
            break;
        case 1:
            EXPECT_NEAR(d->m_min_r_amplitude_spin->GetValue(), moved, 1e-3);
            break;
        case 2:
            EXPECT_EQ(d->m_max_rate_spin->GetValue(), static_cast<int>(moved));
            break;
        case 3:
            EXPECT_NEAR(d->m_max_r_amplitude_spin->GetValue(), moved, 1e-3);
            break;
        }
    }
    // The next classification uses the whole number the rate spin shows.
    d->SaveParameterData();
    EXPECT_EQ(d->m_calc_data.m_params[3], static_cast<double>(d->m_min_rate_spin->GetValue()));

    // A double click on a beat selects its group and line; on an empty spot nothing changes.
    const int k = 7; // group 1, line 2
    const CECGClassifierData& beat = d->m_classifier_data[static_cast<size_t>(k)];
    const ECGArtifactAxis x_axis{0, 0, d->m_axis_limits[10], d->m_axis_limits[11]};
    const ECGArtifactAxis y_axis{0, 0, d->m_axis_limits[8], d->m_axis_limits[9]};
    const float gx = static_cast<float>(CECGArtifactGeometry::ToGraph(CECGArtifactGeometry::Quantity(beat, 0), x_axis));
    const float gy = static_cast<float>(CECGArtifactGeometry::ToGraph(CECGArtifactGeometry::Quantity(beat, 1), y_axis));
    plottest::Mouse(d->m_xy_graph, wxEVT_LEFT_DCLICK, static_cast<int>(coords.ToPixelX(gx) + 0.5f),
                    static_cast<int>(coords.ToPixelY(gy) + 0.5f), false);
    testsupport::RunPendingEvents();
    float mx = 0.0f;
    float my = 0.0f;
    d->m_xy_graph->GetMousePosition(mx, my);
    const int hit = CECGArtifactGeometry::HitBeat(d->m_classifier_data, beats, 0, 1, x_axis, y_axis, mx, my);
    ASSERT_GE(hit, 5);
    ASSERT_LT(hit, 10);
    EXPECT_EQ(d->m_cycle_list->GetSelection(), hit / 5);
    EXPECT_EQ(d->m_group_cycles_list->GetSelection(), hit % 5);
    plottest::Mouse(d->m_xy_graph, wxEVT_LEFT_DCLICK, 1, 1, false);
    testsupport::RunPendingEvents();
    EXPECT_EQ(d->m_cycle_list->GetSelection(), hit / 5);
    // With the ECG graph shown a double click selects nothing.
    Menu(d, EcgDlg::ID_VIEW_ECG_GRAPH);
    plottest::Mouse(d->m_xy_graph, wxEVT_LEFT_DCLICK, static_cast<int>(coords.ToPixelX(gx) + 0.5f),
                    static_cast<int>(coords.ToPixelY(gy) + 0.5f), false);
    d->m_cycle_list->SetSelection(0);
    testsupport::RunPendingEvents();
    EXPECT_EQ(d->m_cycle_list->GetSelection(), 0);
}

TEST_F(EcgResultsTest, Record100WithTheHumanPresetShowsWavePointsWithinPhysiologicalBounds)
{
    testsupport::ScopedDialogExpectations expectations;
    // Lead MLII of record 100, its first five minutes at 360 samples per second.
    const std::vector<float> lead = testsupport::Record100Lead(300);
    ASSERT_EQ(lead.size(), 300u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    MakeRecording({std::deque<float>(lead.begin(), lead.end())}, wxT("ECG"), wxT("LV Pressure"), {360.0});
    CDisplayChannel::m_current_display_speed = 360.0f;
    EcgDlg* d = OpenOnFile();
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectSingleChoice(0);
        testsupport::ClickButton(*d, EcgDlg::ID_LOAD_PRESETS);
    }
    ASSERT_EQ(d->m_max_rt_spin->GetValue(), 400);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 70);
    const int qrs = ColumnOf(d, "QRS");
    const int pr = ColumnOf(d, "PR");
    const int qt = ColumnOf(d, "QT");
    ASSERT_GE(qrs, 0);
    ASSERT_GE(pr, 0);
    ASSERT_GE(qt, 0);
    int without_t_end = 0;
    for (int g = 0; g < d->m_num_rows; ++g) {
        double v = 0.0;
        ASSERT_TRUE(d->m_table->GetCellValue(g, qrs).ToCDouble(&v)) << g;
        // The median beat's q wave leaves the PR level 50 ms before R, its s wave is back at the
        // ST level 28 ms after R: a QRS of 78 ms, within the onset's and the end's tolerances
        // (8 and 12 ms).
        EXPECT_NEAR(v, 78.0, 20.0) << "QRS, group " << g;
        ASSERT_TRUE(d->m_table->GetCellValue(g, pr).ToCDouble(&v)) << g;
        EXPECT_GE(v, 120.0) << "PR, group " << g;
        EXPECT_LE(v, 220.0) << "PR, group " << g;
        // A T wave is never a few milliseconds long.
        const wxString t_cell = d->m_table->GetCellValue(g, ColumnOf(d, "T Duration"));
        if (!t_cell.IsEmpty()) {
            ASSERT_TRUE(t_cell.ToCDouble(&v)) << g;
            EXPECT_GE(v, 40.0) << "T Duration, group " << g;
        }
        // The T wave is a dip below the level after a depressed ST segment (a low U wave after
        // it): on the median beat it rises back through the level before the P wave (-0.333 mV)
        // 312 ms after R, a QT of 362 ms (the delineators' T end tolerance 30 ms), as lead V5 of
        // the same beats and the tangent rule read it (test_ECGTWave); QTc (Bazett) in the normal
        // adult range.
        const wxString qt_cell = d->m_table->GetCellValue(g, qt);
        if (qt_cell.IsEmpty()) {
            ++without_t_end;
            continue;
        }
        ASSERT_TRUE(qt_cell.ToCDouble(&v)) << g;
        EXPECT_NEAR(v, 362.0, 30.0) << "QT, group " << g;
        double rr_ms = 0.0;
        double qtc = 0.0;
        ASSERT_TRUE(d->m_table->GetCellValue(g, ColumnOf(d, "R-R Interval")).ToCDouble(&rr_ms)) << g;
        ASSERT_TRUE(d->m_table->GetCellValue(g, ColumnOf(d, "QTc")).ToCDouble(&qtc)) << g;
        EXPECT_NEAR(qtc, v / std::sqrt(rr_ms / 1000.0), 0.5) << "QTc, group " << g;
        EXPECT_GE(qtc, 350.0) << "QTc, group " << g;
        EXPECT_LE(qtc, 450.0) << "QTc, group " << g;
    }
    // A group holding a beat coupled to a premature one keeps the T end of its other beats; one
    // the noise leaves without has the status line say how many and why.
    EXPECT_LE(without_t_end, 2);
    const std::string status = EcgText(d->m_status_text->GetLabel());
    if (without_t_end == 0) {
        EXPECT_EQ(status, "Done: Calculating Groups");
    } else {
        EXPECT_EQ(status.rfind(wxString::Format(wxT("Done: %d of %d groups have no T end"), without_t_end,
                                                d->m_num_rows)
                                   .utf8_string(),
                               0),
                  0u)
            << status;
    }
    // The last group has no next P wave to end its TP stretch.
    const int tp = ColumnOf(d, "TP Duration");
    EXPECT_GE(tp, 0) << "the TP column's label";
    if (tp >= 0) {
        EXPECT_EQ(EcgText(d->m_table->GetCellValue(d->m_num_rows - 1, tp)), "");
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-record100-human.png"));

    // One beat a row: the first beat has no R-R pair; no row shows a negative duration, and the
    // wave points of every beat come in their order.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_average_spin, "1"));
    Calculate(d);
    Idle(d);
    ASSERT_GE(d->m_num_rows, 360);
    const int hr = ColumnOf(d, "HR");
    const int rr = ColumnOf(d, "R-R Interval");
    const int delta = ColumnOf(d, "Delta RR ");
    const int t_duration = ColumnOf(d, "T Duration");
    const int p_duration = ColumnOf(d, "P Duration");
    ASSERT_GE(std::min({hr, rr, delta, t_duration, p_duration}), 0);
    for (int column : {hr, rr, delta})
        EXPECT_EQ(EcgText(d->m_table->GetCellValue(0, column)), "") << "first beat, column " << column;
    int negative = 0;
    for (int g = 0; g < d->m_num_rows; ++g) {
        for (int column : {pr, qrs, qt, t_duration, p_duration}) {
            double v = 0.0;
            if (d->m_table->GetCellValue(g, column).ToCDouble(&v) && v < 0.0) {
                ++negative;
                ADD_FAILURE() << "beat " << g + 1 << ", column " << column << ": " << v;
            }
        }
        // A single beat's T wave is not a few milliseconds of noise either.
        double t = 0.0;
        if (d->m_table->GetCellValue(g, t_duration).ToCDouble(&t)) {
            EXPECT_GE(t, 40.0) << "T Duration, beat " << g + 1;
        }
        // Pb, P, Pe, Qb, R, Se, Tb, T, Te: each that has a value at or after the one before.
        const std::vector<double>& row = d->m_row_values[static_cast<size_t>(g)];
        double before = -1.0;
        for (int entry : kECGMarkerEntries) {
            const double at = row[static_cast<size_t>(entry)];
            if (!std::isfinite(at))
                continue;
            EXPECT_GE(at, before) << "beat " << g + 1 << ", entry " << entry;
            before = at;
        }
    }
    EXPECT_EQ(negative, 0);
    // The markers of a beat's graph in the same order.
    SelectGroup(d, 1);
    Idle(d);
    ASSERT_EQ(d->m_cursor_labels.size(), 9u);
    const std::vector<std::string> labels = {"Pb", "P", "Pe", "Qb", "R", "Se", "Tb", "T", "Te"};
    for (size_t m = 0; m < 9; ++m)
        EXPECT_EQ(EcgText(d->m_cursor_labels[m]), labels[m]);
    for (size_t m = 1; m < 9; ++m)
        EXPECT_GE(d->m_cursor_positions[m], d->m_cursor_positions[m - 1]) << labels[m];
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-record100-per-beat.png"));
}

namespace {

// The cell of `label`'s column in group g's row, as the table shows it.
std::string EcgCell(EcgDlg* d, int g, int column)
{
    return EcgText(d->m_table->GetCellValue(g + d->m_units_row, column));
}

// The "Human" preset through the preset dialog.
void LoadHumanPreset(EcgDlg* d)
{
    testsupport::ScopedDialogExpectations expect;
    testsupport::ExpectSingleChoice(0);
    testsupport::ClickButton(*d, EcgDlg::ID_LOAD_PRESETS);
}

} // namespace

TEST_F(EcgResultsTest, Record100WithTheOpeningValuesShowsNoTWaveItsWindowEndsBefore)
{
    testsupport::ScopedDialogExpectations expectations;
    // Lead MLII of record 100, its first two minutes, with the dialog as it opens: a beat to 200
    // ms after R. The T wave is a dip after a depressed ST segment that is back at the level 312
    // ms after R on the median beat (the Human preset's test above): no window holds it whole, so
    // no group has a QT, nor anything read on the T wave (its height, area and apex times), and
    // the graph marks no T peak; the status says why.
    const std::vector<float> lead = testsupport::Record100Lead(120);
    ASSERT_EQ(lead.size(), 120u * 360u) << "record 100 is not in " << testsupport::PhysioNetDir();
    MakeRecording({std::deque<float>(lead.begin(), lead.end())}, wxT("ECG"), wxT("LV Pressure"), {360.0});
    CDisplayChannel::m_current_display_speed = 360.0f;
    EcgDlg* d = OpenOnFile();
    ASSERT_EQ(d->m_max_rt_spin->GetValue(), 200);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 20);
    for (int g = 0; g < d->m_num_rows; ++g) {
        SelectGroup(d, g);
        Idle(d);
        for (const char* label : {"QT", "T Amp.", "T Area", "QAT", "QATN"}) {
            const int column = ColumnOf(d, label);
            ASSERT_GE(column, 0) << label;
            EXPECT_EQ(EcgCell(d, g, column), "") << label << ", group " << g;
        }
        ExpectMarkersAsTheTableShows(d, g, "group " + std::to_string(g));
    }
    EXPECT_NE(EcgText(d->m_status_text->GetLabel()).find("the Maximum RT (200 ms) is shorter than the T wave"),
              std::string::npos)
        << EcgText(d->m_status_text->GetLabel());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-record100-defaults.png"));
}

TEST_F(EcgResultsTest, At150BpmTheLevelIsTheBaselineAndThePWaveFollowsThePreviousT)
{
    testsupport::ScopedDialogExpectations expectations;
    // 150 bpm (R-R 400 ms) at 1000 samples/s with known wave points on a baseline of 0: P wave
    // 148 to 68 ms before R, Q begin 35 ms before R, S end 35 ms after, the T wave over 120 to
    // 205 ms after R: PR 113 ms, QRS 70 ms, QT 240 ms, T duration 85 ms, P duration 80 ms. The
    // "Human" preset's window (from 360 ms before R) holds the previous T wave, and its longest
    // P-R (240 ms) reaches back into it; the level is the one a flat stretch shows.
    const ecgtest::KnownWaves waves{400, 148, 205};
    MakeRecording({ecgtest::KnownWavesEcg(500 + 40 * 400 + 600, 500, waves)});
    EcgDlg* d = OpenOnFile();
    LoadHumanPreset(d);
    ASSERT_EQ(d->m_max_pr_spin->GetValue(), 240);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 5);
    const auto column = [d](const char* label) {
        const int c = ColumnOf(d, label);
        EXPECT_GE(c, 0) << label;
        return c;
    };
    struct Expected
    {
        const char* label;
        double value;
        double within;
    };
    const Expected expected[] = {
        {"R-R Interval", 400.0, 0.001}, {"HR", 150.0, 0.001}, {"PR", 113.0, 2.0},
        {"QRS", 70.0, 2.0},             {"QT", 240.0, 3.0},   {"QTc", 240.0 / std::sqrt(0.4), 5.0},
        {"T Duration", 85.0, 3.0},      {"P Duration", 80.0, 2.0}, {"P Amp.", 0.15, 0.002},
        {"T Amp.", 0.35, 0.002},
    };
    for (int g = 0; g < d->m_num_rows; ++g)
        for (const Expected& e : expected) {
            double v = 0.0;
            ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, column(e.label))).ToCDouble(&v)) << e.label << ", group " << g;
            EXPECT_NEAR(v, e.value, e.within) << e.label << ", group " << g;
        }
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()), "Done: Calculating Groups");
    // The level drawn under the beat is the baseline, not the mean of the window (0.05 here).
    EXPECT_NEAR(d->m_row_values[0][37], 0.0, 1e-6);
    // The line the T wave's height is read against is drawn under it, from its onset (120 ms after
    // R) to its end (205 ms), at the baseline of 0: the T wave's top (0.35) stands T Amp. above it.
    ASSERT_EQ(d->m_t_baseline_curve.size(), 2u);
    const double shown = d->m_beat_window_end - d->m_beat_window_start;
    const double r_at = d->m_cursor_positions[4];
    const double y_span = d->m_xy_scale[2] - d->m_xy_scale[3];
    EXPECT_NEAR(d->m_t_baseline_curve[0].x * shown - r_at, 120.0, 3.0);
    EXPECT_NEAR(d->m_t_baseline_curve[1].x * shown - r_at, 205.0, 3.0);
    for (const CRealPoint& at : d->m_t_baseline_curve)
        EXPECT_NEAR(at.y * y_span + d->m_xy_scale[3], 0.0, 0.002);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-150-bpm-human.png"));
}

TEST_F(EcgResultsTest, DownwardQRSOfRecord03700181GivesTheBeatsAndIntervalsOfTheQRS)
{
    testsupport::ScopedDialogExpectations expectations;
    // Lead MCL1 of the ICU record, its first minute at 500 samples/s: a deep QS complex each beat.
    const std::vector<float> lead = testsupport::Record03700181Lead(60);
    ASSERT_EQ(lead.size(), 60u * 500u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    // The beats found apart from the module: the deepest point of each stretch below half the
    // lead's lowest value.
    const std::vector<long> nadirs = ecgtest::DownwardQRSNadirs(lead, 100);
    ASSERT_GT(nadirs.size(), 100u);
    MakeRecording({std::deque<float>(lead.begin(), lead.end())}, wxT("ECG"), wxT("LV Pressure"), {500.0});
    CDisplayChannel::m_current_display_speed = 500.0f;
    EcgDlg* d = OpenOnFile();
    LoadHumanPreset(d);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 20);
    const int time = ColumnOf(d, "Time @R");
    const int rr = ColumnOf(d, "R-R Interval");
    const int qrs = ColumnOf(d, "QRS");
    const int pr = ColumnOf(d, "PR");
    const int p_duration = ColumnOf(d, "P Duration");
    const int r_amplitude = ColumnOf(d, "R Amp.");
    const int st = ColumnOf(d, "ST");
    ASSERT_GE(std::min({time, rr, qrs, pr, p_duration, r_amplitude, st}), 0);
    auto nearest = [&](double seconds) {
        const long at = std::lround(seconds * 500.0);
        const auto it = std::lower_bound(nadirs.begin(), nadirs.end(), at);
        long best = 1000000;
        for (auto j = it == nadirs.begin() ? it : it - 1; j != nadirs.end() && j <= it; ++j)
            best = std::min(best, std::labs(*j - at));
        return std::make_pair(best, it);
    };
    for (int g = 0; g < d->m_num_rows; ++g) {
        double t = 0.0;
        ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, time)).ToCDouble(&t)) << EcgCell(d, g, time);
        // Each group's first beat lies on a QS nadir (within 10 ms), not on the T wave 200 ms on.
        const auto [distance, at] = nearest(t);
        EXPECT_LE(distance, 5) << "group " << g << " at " << t << " s";
        // Its R-R: the mean interval of the independent beats over the group's span (5 beats).
        double v = 0.0;
        if (wxString::FromUTF8(EcgCell(d, g, rr)).ToCDouble(&v) && at != nadirs.end() && at + 5 < nadirs.end()) {
            const auto first = std::abs(*at - std::lround(t * 500.0)) <= 5 ? at : at - 1;
            const double reference = (first[5] - first[0]) * 2.0 / 5.0;
            EXPECT_NEAR(v, reference, 4.0) << "R-R, group " << g;
        }
        // The intervals come from the QRS: a QS of 100 to 160 ms, no negative duration.
        ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, qrs)).ToCDouble(&v)) << g;
        EXPECT_GE(v, 60.0) << "QRS, group " << g;
        EXPECT_LE(v, 160.0) << "QRS, group " << g;
        ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, r_amplitude)).ToCDouble(&v)) << g;
        EXPECT_LT(v, -0.2) << "the QS deflection, group " << g;
        // The P waves of this lead are ripples of a few microvolts: a P wave shown lasts as one
        // does (40 ms at least), with a PR past it.
        if (wxString::FromUTF8(EcgCell(d, g, p_duration)).ToCDouble(&v)) {
            EXPECT_GE(v, 40.0) << "P Duration, group " << g;
            double pr_value = 0.0;
            ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, pr)).ToCDouble(&pr_value)) << g;
            EXPECT_GE(pr_value, v) << "PR, group " << g;
        }
        // The T wave rises out of a short ST segment above the level: it begins where that
        // segment's slope gives way to the T wave's, after the QRS and before the T peak.
        const std::vector<double>& points = d->m_row_values[static_cast<size_t>(g)];
        if (std::isfinite(points[34])) {
            EXPECT_GE(points[34], points[33]) << "T begin after the QRS, group " << g;
            EXPECT_LT(points[34], points[35]) << "T begin before the T peak, group " << g;
            ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, st)).ToCDouble(&v)) << g;
            EXPECT_NEAR(v, (points[34] - points[33]) * 2.0, 1e-6) << "ST, group " << g;
        }
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-03700181-mcl1.png"));
}

namespace {

// The dialog as it opens (QRS width 35 ms, P-R 100 ms, R-T 200 ms) on the first two minutes of a
// real lead: each group's QRS where the slopes of its averaged beat (as the graph shows it) put
// it, and a P wave shown only before that QRS.
class EcgDefaultsOnRealLeadTest : public EcgResultsTest
{
protected:
    // `onset` and `end`: the QRS bounds read off the lead's median beat, in samples from R
    // (python3 scripts/ecg_median_beat.py RECORD LEAD --seconds 120 --png FILE).
    void Check(const char* name, const std::vector<float>& lead, double rate, long onset, long end,
               const char* screenshot)
    {
        testsupport::ScopedDialogExpectations expectations;
        ASSERT_GT(lead.size(), 100u * rate) << name << " is not in " << testsupport::PhysioNetDir();
        MakeRecording({std::deque<float>(lead.begin(), lead.end())}, wxT("ECG"), wxT("LV Pressure"), {rate});
        CDisplayChannel::m_current_display_speed = static_cast<float>(rate);
        EcgDlg* d = OpenOnFile();
        ASSERT_EQ(d->m_qrs_width_spin->GetValue(), 35);
        ASSERT_EQ(d->m_max_pr_spin->GetValue(), 100);
        ASSERT_EQ(d->m_max_rt_spin->GetValue(), 200);
        Calculate(d);
        Shown(d);
        ASSERT_GE(d->m_num_rows, 20) << name;
        const int qrs = ColumnOf(d, "QRS");
        const int pr = ColumnOf(d, "PR");
        const int p_duration = ColumnOf(d, "P Duration");
        ASSERT_GE(std::min({qrs, pr, p_duration}), 0);
        const double ms = 1000.0 / rate;
        for (int g = 0; g < d->m_num_rows; ++g) {
            SelectGroup(d, g);
            Idle(d);
            ASSERT_EQ(d->m_average_group, g) << name;
            ASSERT_FALSE(d->m_average_beat.empty()) << name << ", group " << g;
            const std::vector<double>& row = d->m_row_values[static_cast<size_t>(g)];
            // Within the delineators' tolerances of the reading: 8 ms at the onset, 12 at the end;
            // the QRS cell the user reads within both.
            const double r = row[31];
            EXPECT_NEAR((row[29] - r) * ms, static_cast<double>(onset) * ms, 8.0) << name << ", Qb, group " << g;
            EXPECT_NEAR((row[33] - r) * ms, static_cast<double>(end) * ms, 12.0) << name << ", Se, group " << g;
            double v = 0.0;
            ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, qrs)).ToCDouble(&v)) << name << ", group " << g;
            EXPECT_NEAR(v, static_cast<double>(end - onset) * ms, 20.0) << name << ", QRS, group " << g;
            ExpectMarkersAsTheTableShows(d, g, std::string(name) + ", group " + std::to_string(g));
            // A P wave shown lies wholly before the QRS (never its r wave), its PR past it.
            if (wxString::FromUTF8(EcgCell(d, g, pr)).ToCDouble(&v)) {
                EXPECT_LT(row[27], r + static_cast<double>(onset)) << name << ", P peak, group " << g;
                EXPECT_LE(row[28], r + static_cast<double>(onset)) << name << ", P end, group " << g;
                double p = 0.0;
                ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, p_duration)).ToCDouble(&p)) << name << ", group " << g;
                EXPECT_GE(v, p) << name << ", PR, group " << g;
            }
        }
        EXPECT_TRUE(testsupport::SaveShownScreenshot(d, screenshot));
    }
};

} // namespace

TEST_F(EcgDefaultsOnRealLeadTest, QSLeadOfRecord03700181)
{
    // The QS wave leaves the baseline 56 ms before its deepest point and its return has flattened
    // at the raised ST level 66 ms after it.
    Check("03700181 MCL1", testsupport::Record03700181Lead(120), 500.0, -28, 33, "ecg-03700181-mcl1-defaults.png");
}

TEST_F(EcgDefaultsOnRealLeadTest, RSLeadVOfRecordA103l)
{
    // The r wave leaves the PR level 48 ms before the S wave's nadir, the S wave's return is flat
    // 40 ms after it.
    Check("a103l V", testsupport::RecordA103lLead(1, 120), 250.0, -12, 10, "ecg-a103l-v-defaults.png");
}

TEST_F(EcgResultsTest, AShortPWaveTheTableEmptiesHasNoMarkersOnTheGraph)
{
    testsupport::ScopedDialogExpectations expectations;
    // 75 bpm at 1000 samples/s, a P wave of 0.15 mV lasting 36 ms (beginning 150 ms before R):
    // clear of the flat baseline, but shorter than the 40 ms ("Human": half the typical QRS of
    // 80 ms) a P wave lasts. The table leaves its cells empty, and the graph marks no Pb, P or
    // Pe on it; the other points are marked where the table measures them from.
    ecgtest::KnownWaves waves{800, 150, 300};
    waves.p_width = 36;
    MakeRecording({ecgtest::KnownWavesEcg(500 + 40 * 800 + 600, 500, waves)});
    EcgDlg* d = OpenOnFile();
    LoadHumanPreset(d);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 5);
    const int pr = ColumnOf(d, "PR");
    const int p_duration = ColumnOf(d, "P Duration");
    const int p_amplitude = ColumnOf(d, "P Amp.");
    const int qt = ColumnOf(d, "QT");
    const int tp = ColumnOf(d, "TP Duration");
    ASSERT_GE(std::min({pr, p_duration, p_amplitude, qt, tp}), 0);
    for (int g = 0; g < d->m_num_rows; ++g) {
        SelectGroup(d, g);
        Idle(d);
        ASSERT_EQ(d->m_average_group, g);
        // No P wave, and so no stretch from the T end to the next one.
        for (const int c : {pr, p_duration, p_amplitude, tp})
            EXPECT_EQ(EcgCell(d, g, c), "") << "group " << g << ", column " << c;
        double v = 0.0;
        ASSERT_TRUE(wxString::FromUTF8(EcgCell(d, g, qt)).ToCDouble(&v)) << g;
        EXPECT_NEAR(v, 300.0 + 35.0, 3.0) << "QT, group " << g;
        ExpectMarkersAsTheTableShows(d, g, "group " + std::to_string(g));
        const float last = static_cast<float>(d->m_beat_window_end - d->m_beat_window_start - 1);
        for (size_t m = 0; m < 3; ++m)
            EXPECT_FLOAT_EQ(d->m_cursor_positions[m], last) << "P marker " << m << ", group " << g;
    }
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()),
              EcgText(wxString::Format(wxT("Done: Calculating Groups; left empty, as no heart has them: %d P waves "
                                           "under 40 ms"),
                                       d->m_num_rows)));
    // A marker moved elsewhere leaves the P wave's points as they were, its cells empty.
    SelectGroup(d, 0);
    Idle(d);
    const std::vector<double> before = d->m_row_values[0];
    std::vector<float> moved = d->m_cursor_positions;
    moved[8] -= 20.0f;
    const int n = d->m_beat_window_end - d->m_beat_window_start;
    d->m_xy_graph->SetNumCursors(1, moved, n, d->m_cursor_labels, true, d->m_cursor_values);
    ChartEvent(d, wxEVT_TVX_CHART_CURSORS_MOVE);
    for (const size_t e : {26u, 27u, 28u})
        EXPECT_EQ(d->m_row_values[0][e], before[e]) << e;
    EXPECT_EQ(EcgCell(d, 0, p_duration), "");
    ExpectMarkersAsTheTableShows(d, 0, "after Te moved");
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-short-p-wave.png"));
}

TEST_F(EcgResultsTest, WrappedQRSComplexesShowNoIntervalAHeartCannotHave)
{
    testsupport::ScopedDialogExpectations expectations;
    // A damaged recording: 75 bpm, every QRS beyond the unit's range of +-1 mV and stored wrapped
    // (an R wave of 2.2 mV reads 0.2 mV past a jump of 2 mV).
    ecgtest::KnownWaves waves{800, 150, 300};
    std::deque<float> ecg = ecgtest::KnownWavesEcg(500 + 40 * 800 + 600, 500, waves);
    for (float& v : ecg) {
        const double x = 2.2 * v + 1.0;
        v = static_cast<float>(x - 2.0 * std::floor(x / 2.0) - 1.0);
    }
    MakeRecording({ecg});
    EcgDlg* d = OpenOnFile();
    LoadHumanPreset(d);
    Calculate(d);
    Shown(d);
    ASSERT_GE(d->m_num_rows, 5);
    const int pr = ColumnOf(d, "PR");
    const int qrs = ColumnOf(d, "QRS");
    const int qt = ColumnOf(d, "QT");
    const int t_duration = ColumnOf(d, "T Duration");
    const int p_duration = ColumnOf(d, "P Duration");
    ASSERT_GE(std::min({pr, qrs, qt, t_duration, p_duration}), 0);
    // The QRS measured across the wrap is a few milliseconds: no number. What is shown is what a
    // heart can have.
    const auto number = [d](int g, int column) {
        double v = NAN;
        const std::string text = EcgCell(d, g, column);
        if (!text.empty()) {
            EXPECT_TRUE(wxString::FromUTF8(text).ToCDouble(&v)) << text;
        }
        return v;
    };
    for (int g = 0; g < d->m_num_rows; ++g) {
        SelectGroup(d, g);
        Idle(d);
        ExpectMarkersAsTheTableShows(d, g, "group " + std::to_string(g));
        EXPECT_EQ(EcgCell(d, g, qrs), "") << "group " << g;
        EXPECT_FALSE(number(g, qt) < 200.0) << "group " << g;
        EXPECT_FALSE(number(g, t_duration) < 40.0) << "group " << g;
        EXPECT_FALSE(number(g, pr) < number(g, p_duration)) << "group " << g;
        // The P wave (0.33 mV over 80 ms) lies inside the unit's range: it is shown.
        EXPECT_NEAR(number(g, p_duration), 80.0, 10.0) << "group " << g;
    }
    EXPECT_EQ(EcgText(d->m_status_text->GetLabel()),
              EcgText(wxString::Format(wxT("Done: Calculating Groups; left empty, as no heart has them: %d QRS under "
                                           "40 ms"),
                                       d->m_num_rows)));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d, "ecg-wrapped-qrs.png"));
}
