// The blood-pressure analysis dialog on documents built in memory: arterial 120/80 beats of 800
// points (75 per minute) on channel 0 and a ventricular pressure relaxing with tau 40 ms on
// channel 1, both at 1000 samples/s and shown point for point by the data module's display fill.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CBPcalculationsdialog.h"
#include "common/ResultLabels.h"
#include "analysis/BPWaves.h"
#include "datamodule/SignalBlocks.h"
#include "dsp/PerCycleSignals.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "graphs/ui/PlotTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/PhysioNetRecord.h"
#include "support/PressurePulses.h"
#include "support/PulseReference.h"
#include "support/TestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

namespace {

using BPDlg = CBPcalculationsdialog;

using bpwaves::kBeat;
using bpwaves::kShift;
constexpr double kRate = 1000.0;
constexpr int kPoints = 8000;

double Arterial(long i)
{
    return bpwaves::ArterialBeat(i);
}

double Ventricular(long i)
{
    return bpwaves::VentricularBeat(i);
}

// Beats of 600 and 400 points in turn from sample 0 (120 per minute over a pair), each a
// half-cosine rise over 150 points from 80 and a half-cosine fall over the rest; the systolic
// peak swings between 110 and 150 over 4 s as breathing moves it.
constexpr long kLongBeat = 600;
constexpr long kShortBeat = 400;
double AlternatingArterial(long i)
{
    const long pair = kLongBeat + kShortBeat;
    const long in_pair = i % pair;
    const long phi = in_pair < kLongBeat ? in_pair : in_pair - kLongBeat;
    const long beat = in_pair < kLongBeat ? kLongBeat : kShortBeat;
    const long beat_start = i - phi;
    const double peak = 130.0 + 20.0 * std::sin(2.0 * M_PI * static_cast<double>(beat_start) / 4000.0);
    const double height = peak - 80.0;
    if (phi < 150)
        return 80.0 + height * (1.0 - std::cos(M_PI * phi / 150.0)) / 2.0;
    return 80.0 + height * (1.0 + std::cos(M_PI * (phi - 150) / (beat - 150.0))) / 2.0;
}

class BPDialogTest : public framecommands::FrameCommandTest
{
public:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
    }
    void TearDown() override
    {
        dialog.reset();
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // Blocks of `points` samples (one per entry of `starts_ms`); pressure 1 flat when `flat`.
    void MakeRecording(int points = kPoints, std::vector<long> starts_ms = {0}, bool flat = false,
                       double display_start = 0.0)
    {
        std::vector<signaltest::Signal> signals = {
            [this, flat](int i) { return flat ? 100.0f : static_cast<float>(wave(i)); },
            [](int i) { return static_cast<float>(Ventricular(i)); }};
        for (size_t b = 0; b < starts_ms.size(); ++b) {
            CBlock& block = signaltest::AddSignalBlock(doc->m_data_module, static_cast<int>(b), points, signals,
                                                       kRate, starts_ms[b]);
            for (const auto& [at, text] : marks)
                if (b == 0)
                    block.AddMark(text, at, -1);
        }
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("Aortic"));
        s.m_analog_units[1].SetTitle(wxT("LV"));
        for (size_t c = 0; c < unit_names.size(); ++c)
            s.m_analog_units[c].m_unit_name = unit_names[c];
        for (int c = 0; c < 2; ++c) {
            s.m_analog_units[c].m_scale_max = 200.0;
            s.m_analog_units[c].m_scale_min = 0.0;
        }
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        double start = display_start;
        double time = points / kRate - display_start;
        ASSERT_EQ(doc->m_data_module.GetDataToDisplay(start, time), 0);
        for (CDisplayChannel* channel : doc->GetDisplayChPointerVector())
            channel->SetScale(200.0, 0.0);
        CDisplayChannel::SetCursorPositions(0, static_cast<long>(time * kRate) - 1);
    }

    BPDlg& Open()
    {
        dialog = std::make_unique<BPDlg>(nullptr, wxID_ANY, wxT("Blood Pressure Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        Idle();
        return *dialog;
    }
    void Idle()
    {
        wxIdleEvent idle;
        dialog->OnIdle(idle);
    }
    void Cursors(float a, float b)
    {
        dialog->m_raw_graph->SetCursors(a, b);
        wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, BPDlg::ID_RAW_GRAPH);
        dialog->GetEventHandler()->ProcessEvent(moved);
        Idle();
    }
    void Command(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(dialog.get());
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    // Chooses `text` in combo `id` as a user does (the selection event included).
    void Choose(int id, const std::string& text)
    {
        EXPECT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxWindow>(*dialog, id), text)) << text;
    }
    void Calculate()
    {
        Command(BPDlg::ID_CALCULATE, wxEVT_BUTTON);
        Idle();
    }
    // "File" with windows of `seconds` repeated every `seconds`, then "Calculate".
    void CalculateFileWindows(const std::string& seconds)
    {
        Choose(BPDlg::ID_SELECTION_COMBO, "File");
        testsupport::SetControlValue(dialog->m_duration_spin, seconds);
        Choose(BPDlg::ID_REPEAT_COMBO, " Repeat Every");
        testsupport::SetControlValue(dialog->m_repeat_spin, seconds);
        Calculate();
    }
    std::string Cell(int row, int param)
    {
        const CResultsTable& table = dialog->GetResultsTable();
        for (int c = 0; c < table.Cols(); ++c)
            if (table.ColLabels()[c] == Online_BP_Short_Labels[param])
                return table.Cells()[static_cast<size_t>(row * table.Cols() + c)].utf8_string();
        return "<no column>";
    }

    // The first pressure.
    std::function<double(long)> wave = Arterial;
    std::vector<std::pair<long, wxString>> marks;
    // The unit names of channels 0, 1, ... (the default where none is given).
    std::vector<wxString> unit_names;
    std::unique_ptr<BPDlg> dialog;
};

} // namespace

// Without a stored channel the module opens on the first channel recording a pressure; a stored
// channel wins.
TEST_F(BPDialogTest, OpensOnThePressureChannel)
{
    unit_names = {wxT("mV"), wxT(" mmHg ")};
    MakeRecording();
    BPDlg& d = Open();
    EXPECT_EQ(d.m_pressure_channel_combo[0]->GetValue(), wxT("LV"));
    dialog.reset();

    COfflineCalcData record = doc->GetAdvAnalysisTableSettings(bpsettings::kAnalysisType);
    record.m_channels = {0, 1000, 1000, 1000, 1000};
    doc->SetAdvAnalysisTableSettings(bpsettings::kAnalysisType, record);
    EXPECT_EQ(Open().m_pressure_channel_combo[0]->GetValue(), wxT("Aortic"));
}

TEST_F(BPDialogTest, RecordDefaultsAndRoundTrip)
{
    MakeRecording();
    BPDlg& d = Open();
    EXPECT_EQ(d.m_pressure_channel_combo[0]->GetValue(), wxT("Aortic"));
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(d.m_pressure_channel_combo[k]->GetValue(), wxT("None")) << k;
    EXPECT_EQ(d.m_ecg_channel_combo->GetValue(), wxT("None"));
    EXPECT_EQ(d.m_tau_limit_spin[0]->GetValue(), 5);
    EXPECT_EQ(d.m_recovery_spin[0]->GetValue(), 5);
    EXPECT_EQ(d.m_relaxation_spin[0]->GetValue(), 50);
    EXPECT_EQ(d.m_dpdt_a_spin[0]->GetValue(), 5);
    EXPECT_EQ(d.m_dpdt_b_spin[0]->GetValue(), 10);
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 5);
    EXPECT_TRUE(d.m_use_derivative_check->GetValue());
    EXPECT_EQ(d.m_selection_combo->GetValue(), wxT("Selection"));

    // Entry 35 decides the derivative box; unused entries keep their values; bad values are
    // brought into range and an unknown channel id selects the first entry.
    struct Case
    {
        std::vector<double> params;
        bool derivative;
    };
    for (const Case& c : {Case{std::vector<double>(35, 1.0), true}, Case{std::vector<double>(36, 0.0), false}}) {
        COfflineCalcData record;
        record.m_params = c.params;
        record.m_params[6] = 6.5;
        record.m_params[13] = 13.5;
        record.m_params[20] = std::nan("");
        record.m_params[27] = 1e300;
        record.m_params[0] = std::numeric_limits<double>::infinity();
        record.m_params[34] = std::nan("");
        record.m_channels = {77, -5};
        doc->SetAdvAnalysisTableSettings(1, record);
        BPDlg& again = Open();
        EXPECT_EQ(again.m_use_derivative_check->GetValue(), c.derivative);
        EXPECT_EQ(again.m_tau_limit_spin[0]->GetValue(), 15);
        EXPECT_EQ(again.m_sensitivity_spin->GetValue(), 2);
        EXPECT_EQ(again.m_pressure_channel_combo[0]->GetValue(), wxT("Aortic"));
        const COfflineCalcData* saved = again.GetAnalysisSettings();
        ASSERT_EQ(saved->m_params.size(), 36u);
        ASSERT_EQ(saved->m_channels.size(), 5u);
        EXPECT_EQ(saved->m_params[6], 6.5);
        EXPECT_EQ(saved->m_params[13], 13.5);
        EXPECT_TRUE(std::isnan(saved->m_params[20]));
        EXPECT_EQ(saved->m_params[27], 1e300);
        EXPECT_EQ(saved->m_params[35], c.derivative ? 1.0 : 0.0);
    }
}

TEST_F(BPDialogTest, SettingsAndSelectionPagesShowWhatTheChoicesNeed)
{
    MakeRecording();
    BPDlg& d = Open();
    EXPECT_TRUE(d.m_recovery_spin[0]->IsShown());
    EXPECT_FALSE(d.m_tau_limit_spin[0]->IsShown());
    EXPECT_FALSE(d.m_dpdt_b_spin[0]->IsShown());
    EXPECT_FALSE(d.m_pressure_label[1]->IsShown()); // pressure 2 on "None"
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "LV");
    Choose(BPDlg::ID_PRESSURE1_TYPE + 1, "Ventricular Pressure");
    for (auto* spins : {&d.m_tau_limit_spin, &d.m_recovery_spin, &d.m_relaxation_spin, &d.m_dpdt_a_spin,
                        &d.m_dpdt_b_spin})
        EXPECT_TRUE((*spins)[1]->IsShown());
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "None");
    EXPECT_TRUE(d.m_pressure_label[1]->IsShown()); // a channel change alone keeps the column
    Choose(BPDlg::ID_PRESSURE1_TYPE + 1, "Arterial Pressure");
    EXPECT_FALSE(d.m_pressure_label[1]->IsShown());
    EXPECT_FALSE(d.m_recovery_spin[1]->IsShown());

    EXPECT_FALSE(d.m_start_spin->IsShown() && d.m_selection_page_sizer->IsShown(d.m_repeat_grid));
    Choose(BPDlg::ID_SELECTION_COMBO, "File");
    EXPECT_TRUE(d.m_selection_page_sizer->IsShown(d.m_repeat_grid));
    EXPECT_FALSE(d.m_repeat_spin->IsShown());
    Choose(BPDlg::ID_REPEAT_COMBO, " Repeat Every");
    EXPECT_TRUE(d.m_repeat_spin->IsShown());
    EXPECT_TRUE(d.m_repeat_unit_label->IsShown());
    Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
    EXPECT_FALSE(d.m_selection_page_sizer->IsShown(d.m_repeat_grid));
    EXPECT_EQ(d.m_repeat_combo->GetSelection(), 0);
    EXPECT_FALSE(d.m_repeat_spin->IsShown());

    // A typed value that is not a number leaves an integer spin as it was; one out of range is
    // brought into it.
    EXPECT_FALSE(testsupport::SetControlValue(d.m_sensitivity_spin, "abc") &&
                 d.m_sensitivity_spin->GetValue() != 5);
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 5);
    testsupport::SetControlValue(d.m_sensitivity_spin, "1000");
    EXPECT_EQ(d.m_sensitivity_spin->GetValue(), 100);
}

TEST_F(BPDialogTest, SelectionAnalysisFindsTheBeatsWithEitherRule)
{
    MakeRecording();
    BPDlg& d = Open();
    // Boundaries at 400, 1200, ..., 7600 lie between the cursors: ten boundaries, nine beats.
    for (const bool derivative : {true, false}) {
        testsupport::SetControlValue(d.m_use_derivative_check, derivative ? "1" : "0");
        for (const auto& [a, b] : {std::pair{100.0f, 7900.0f}, std::pair{7900.0f, 100.0f}}) {
            Cursors(a, b);
            // Both rules, on the upstrokes' slopes and on their rise in pressure, find every
            // beat that starts between the cursors.
            const int beats = 9;
            ASSERT_EQ(d.m_num_rows, beats) << derivative << " " << a;
            ASSERT_EQ(d.m_cycle_bounds.size(), static_cast<size_t>(beats + 1));
            for (int bound : d.m_cycle_bounds)
                EXPECT_TRUE(bound > 100 && bound < 7900 && (bound - kShift) % kBeat <= 1) << bound;
            ASSERT_EQ(d.m_cycle_list->GetCount(), static_cast<unsigned>(beats));
            for (const auto& row : d.m_row_values) {
                EXPECT_NEAR(row[2], 75.0, 0.1);
                EXPECT_NEAR(row[8], 120.0, 0.05);
                EXPECT_NEAR(row[9], 80.0, 0.05);
                EXPECT_NEAR(row[13], 93.33, 0.3);
            }
            EXPECT_EQ(d.m_table->GetNumberRows(), beats + 1 + 6);
        }
    }
    // One boundary between the cursors keeps the previous beats.
    const int before = d.m_num_rows;
    Cursors(300.0f, 900.0f);
    EXPECT_EQ(d.m_num_rows, before);
}

TEST_F(BPDialogTest, DraggingACursorRecalculatesAtTheNextIdlePass)
{
    MakeRecording();
    BPDlg& d = Open();
    // The whole screen, so every point of the graph can be reached with the pointer.
    d.SetSize(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    d.Raise();
    Cursors(100.0f, 7900.0f);
    ASSERT_EQ(d.m_num_rows, 9);
    // The X server places and maps the window in its own time, and the new size is laid out after.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d.m_raw_graph));
    // The second cursor, dragged from its place to the graph's middle.
    const wxSize size = d.m_raw_graph->GetClientSize();
    const int y = size.GetHeight() / 2;
    const wxPoint from = d.m_raw_graph->ClientToScreen(wxPoint(size.GetWidth() * 7900 / kPoints, y));
    const wxPoint to = d.m_raw_graph->ClientToScreen(wxPoint(size.GetWidth() / 2, y));
    // The cursor follows while the button is held; the program has been handed each event.
    int mode = 0;
    std::vector<float> cursors;
    bool followed = false;
    ASSERT_TRUE(testsupport::DragPointer(from, to, 4, [&] {
        followed = testsupport::PumpUntil([&] {
            d.m_raw_graph->GetCursorLocations(mode, cursors);
            return cursors.size() == 2 && cursors[1] < 4500.0f;
        });
    }));
    EXPECT_TRUE(followed);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return d.m_num_rows == 4; })) << d.m_num_rows;
    EXPECT_EQ(d.m_table->GetNumberRows(), 4 + 1 + 6);
}

TEST_F(BPDialogTest, NotesComeFromTheShownMarksOfEachBeat)
{
    // Beat 3 spans display points 2000 to 2800 (from the first boundary at 400).
    marks = {{2100, wxT("Baro.P.= 755mmHg Temp.= 21.5degC:")}, {2500, wxT("second")}, {3300, wxT("Baro.P.=760mmHg")}};
    MakeRecording();
    BPDlg& d = Open();
    Cursors(100.0f, 7900.0f);
    ASSERT_EQ(d.m_num_rows, 9);
    EXPECT_EQ(d.m_row_values[2][112], 755.0);
    EXPECT_DOUBLE_EQ(d.m_row_values[2][113], 21.5);
    EXPECT_EQ(d.m_row_texts[2], wxT("Baro.P.= 755mmHg Temp.= 21.5degC:second"));
    EXPECT_EQ(d.m_row_values[3][112], 760.0);
    EXPECT_EQ(d.m_row_values[0][112], 0.0);
    EXPECT_EQ(d.m_row_texts[0], wxString());
    EXPECT_EQ(Cell(1 + 2, 114), "Baro.P.= 755mmHg Temp.= 21.5degC:second");
}

TEST_F(BPDialogTest, NotesFollowTheMarksWhenTheDisplayStartsMidBlock)
{
    // The display starts 1.6 s into the block (two whole beats): block sample 3700 is display
    // point 2100, inside the third beat between the cursors.
    // The numbers keep their point in a locale whose decimal separator is a comma.
    marks = {{3700, wxT("Baro.P.= 755mmHg Temp.= 21.5degC:")}};
    MakeRecording(kPoints, {0}, false, 1.6);
    testsupport::CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    BPDlg& d = Open();
    Cursors(100.0f, 6300.0f);
    ASSERT_GE(d.m_num_rows, 3);
    ASSERT_EQ(d.m_cycle_bounds[2], 2000);
    EXPECT_EQ(d.m_row_values[2][112], 755.0);
    EXPECT_EQ(d.m_row_values[2][113], 21.5);
    for (int r = 0; r < d.m_num_rows; ++r)
        if (r != 2) {
            EXPECT_EQ(d.m_row_texts[static_cast<size_t>(r)], wxString()) << r;
        }
}

TEST_F(BPDialogTest, TemplateRestoresEveryControl)
{
    MakeRecording();
    BPDlg& d = Open();
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "LV");
    Choose(BPDlg::ID_PRESSURE1_TYPE + 1, "Ventricular Pressure");
    Choose(BPDlg::ID_ECG_CHANNEL, "Aortic");
    Choose(BPDlg::ID_SELECTION_COMBO, "File");
    Choose(BPDlg::ID_REPEAT_COMBO, " Repeat Every");
    const std::vector<std::pair<int, std::string>> spins = {
        {BPDlg::ID_TAU_LIMIT1 + 1, "12"}, {BPDlg::ID_RECOVERY1 + 1, "30"}, {BPDlg::ID_RELAXATION1 + 1, "70"},
        {BPDlg::ID_DPDT_A1 + 1, "20"},    {BPDlg::ID_DPDT_B1 + 1, "40"},   {BPDlg::ID_START_SPIN, "3"},
        {BPDlg::ID_DURATION_SPIN, "7"},   {BPDlg::ID_REPEAT_SPIN, "9"},    {BPDlg::ID_SENSITIVITY, "11"}};
    for (const auto& [id, value] : spins)
        testsupport::SetControlValue(testsupport::FindControl<wxWindow>(d, id), value);
    testsupport::SetControlValue(d.m_use_ecg_check, "1");
    testsupport::SetControlValue(d.m_use_derivative_check, "0");
    testsupport::TempDir dir;
    const std::string path = dir.File("bp.tvxatf");
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(path);
        ASSERT_TRUE(testsupport::ClickButton(d, BPDlg::ID_SAVE_TEMPLATE));
    }
    const COfflineCalcData saved = d.m_calc_data;

    // Everything back to the defaults of an empty record, then the template.
    d.m_calc_data = COfflineCalcData();
    d.m_calc_data.m_analysis_type = 1;
    d.LoadParameterData();
    ASSERT_EQ(d.m_sensitivity_spin->GetValue(), 5);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(path);
        ASSERT_TRUE(testsupport::ClickButton(d, BPDlg::ID_LOAD_TEMPLATE));
    }
    for (const auto& [id, value] : spins)
        EXPECT_EQ(testsupport::FindControl<wxSpinCtrl>(d, id)->GetValue(), std::stoi(value)) << id;
    EXPECT_EQ(d.m_pressure_channel_combo[1]->GetValue(), wxT("LV"));
    EXPECT_EQ(d.m_pressure_type_combo[1]->GetSelection(), 1);
    EXPECT_EQ(d.m_ecg_channel_combo->GetValue(), wxT("Aortic"));
    EXPECT_EQ(d.m_selection_combo->GetSelection(), 1);
    EXPECT_EQ(d.m_repeat_combo->GetSelection(), 1);
    EXPECT_TRUE(d.m_use_ecg_check->GetValue());
    EXPECT_FALSE(d.m_use_derivative_check->GetValue());
    EXPECT_EQ(d.GetAnalysisSettings()->m_params, saved.m_params);
    EXPECT_EQ(d.GetAnalysisSettings()->m_channels, saved.m_channels);
}

TEST_F(BPDialogTest, FirstCalculatePrunesUnconnectedPressuresOnceAndWritesTheReport)
{
    MakeRecording();
    BPDlg& d = Open();
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "LV");
    Calculate();
    for (int bit = 60; bit <= 85; ++bit)
        EXPECT_FALSE(d.m_calc_data.m_columns.test(static_cast<size_t>(bit))) << bit;
    EXPECT_TRUE(d.m_calc_data.m_columns.test(34));
    EXPECT_EQ(Cell(0, 60), "<no column>");
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 2, "LV");
    Calculate();
    EXPECT_FALSE(d.m_calc_data.m_columns.test(60));
    EXPECT_FALSE(d.m_calc_data.m_columns.test(127));

    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "None");
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 2, "None");
    Calculate();
    const wxString report = d.m_info_text->GetValue();
    EXPECT_TRUE(report.StartsWith(wxT("Channels :\nPressure1: \tAortic\nPressure2: \tNot Selected\n"))) << report;
    EXPECT_TRUE(report.Contains(wxT("Selection Start:\t"))) << report;
    EXPECT_TRUE(report.Contains(wxT("Selection Duration:\t"))) << report;
    EXPECT_TRUE(report.Contains(wxT("Selection Stop: "))) << report;
}

TEST_F(BPDialogTest, ChannelLabelsAndTheReportsSelectionInTheDatasOwnTime)
{
    // Shown from 2 s on; the cursors 0.5 s into the display and 1.5 s later.
    MakeRecording(kPoints, {0}, false, 2.0);
    BPDlg& d = Open();
    for (int k = 1; k <= 4; ++k) {
        const wxString label = wxString::Format(wxT("Pressure %d"), k);
        EXPECT_NE(testsupport::FindNthControl(
                      d, [&](wxWindow* w) { return dynamic_cast<wxStaticText*>(w) && w->GetLabel() == label; }, 0),
                  nullptr)
            << label;
    }
    Cursors(500.0f, 2000.0f);
    Calculate();
    // Elapsed time (the mode of a new or imported file): seconds from the file start, no date.
    const wxString report = d.m_info_text->GetValue();
    EXPECT_TRUE(report.Contains(wxT("Selection Start:\t2.500 sec\nSelection Duration:\t1.5\tsec\n"
                                    "Selection Stop: 4.000 sec\n")))
        << report;
}

TEST_F(BPDialogTest, ArterialTausStayEmptyAndOutOfTheSummaries)
{
    MakeRecording();
    BPDlg& d = Open();
    Choose(BPDlg::ID_PRESSURE1_CHANNEL + 1, "LV");
    Choose(BPDlg::ID_PRESSURE1_TYPE + 1, "Ventricular Pressure");
    Idle();
    Cursors(100.0f, 7900.0f);
    ASSERT_EQ(d.m_num_rows, 9);
    const int rows = 9;
    EXPECT_EQ(d.m_row_values[0][22], -1.0); // arterial Tau W keeps its value
    // Rows 1 to 9 hold the beats, row 10 is blank, then "#", "Mean", "SD", "Max", "Min".
    const int count_row = 1 + rows + 1;
    for (int p : {22, 23, 24}) {
        for (int r = 1; r <= rows; ++r)
            EXPECT_EQ(Cell(r, p), "") << r << " " << p;
        EXPECT_EQ(Cell(count_row, p), "0") << p;
        EXPECT_NE(Cell(count_row + 1, p), "-1.000") << p;
    }
    // The ventricular pressure's Tau W near 40 ms, in its rows and its summary.
    EXPECT_NEAR(d.m_row_values[0][48], 40.0, 6.0);
    EXPECT_EQ(Cell(count_row, 48), "9");
    EXPECT_NEAR(std::stod(Cell(count_row + 1, 48)), 40.0, 6.0);
}

TEST_F(BPDialogTest, OverlayAveragesTheTickedBeatsAndMarksTheSelectedOne)
{
    MakeRecording();
    BPDlg& d = Open();
    Cursors(100.0f, 7900.0f);
    ASSERT_EQ(d.m_num_rows, 9);
    EXPECT_EQ(d.m_max_beat_length, 880);
    // Each window starts a tenth of the window before the beat's end-diastole.
    EXPECT_EQ(d.m_overlay.SelectedStart(), static_cast<long>(d.m_row_values[0][117]) - 88);
    ASSERT_FALSE(d.m_overlay.Average().empty());
    EXPECT_EQ(d.m_overlay.NumTicked(), 9);
    EXPECT_EQ(d.m_marker_labels, (std::vector<wxString>{wxT("ED"), wxT("ES")}));

    // Markers in the table's order, "D" and "ED" below their points, "S" above.
    for (unsigned i = 0; i < 8; ++i)
        d.m_show_on_graph_list->Check(i, i == 1 || i == 2 || i == 3);
    Command(BPDlg::ID_SHOW_ON_GRAPH, wxEVT_CHECKLISTBOX);
    Idle();
    ASSERT_EQ(d.m_marker_labels, (std::vector<wxString>{wxT("D"), wxT("ED"), wxT("S")}));
    const auto height = [&](int entry) { return d.m_overlay.Normalised(Arterial(static_cast<long>(d.m_row_values[0][entry]))); };
    EXPECT_NEAR(d.m_marker_y[0], std::max(0.0, height(121) - 0.05), 1e-4);
    EXPECT_NEAR(d.m_marker_y[1], std::max(0.0, height(117) - 0.05), 1e-4);
    EXPECT_NEAR(d.m_marker_y[2], std::min(1.0, height(120) + 0.05), 1e-4);

    // Unticking beat 2 and selecting beat 4: its entry 0 drops, the summary counts 8, the sheet
    // follows the list.
    EXPECT_EQ(Cell(1 + 9 + 1, 2), "9");
    d.m_cycle_list->Check(1, false);
    d.m_cycle_list->SetSelection(3);
    Command(BPDlg::ID_CYCLE_LIST, wxEVT_CHECKLISTBOX);
    Idle();
    EXPECT_EQ(d.m_row_values[1][0], 0.0);
    EXPECT_EQ(d.m_overlay.NumTicked(), 8);
    EXPECT_EQ(Cell(1 + 9 + 1, 2), "8");
    EXPECT_TRUE(d.m_table->IsInSelection(1 + 3, 0));
    EXPECT_EQ(d.m_overlay.SelectedStart(), static_cast<long>(d.m_row_values[3][117]) - 88);
}

TEST_F(BPDialogTest, CanvasShowsTheAverageInGreenAndTheSelectedBeatInRed)
{
    MakeRecording();
    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    Cursors(100.0f, 7900.0f);
    const auto picture = [&] {
        Idle();
        d.m_xy_graph->Refresh();
        d.m_xy_graph->Update();
        testsupport::RunPendingEvents();
        return d.m_xy_graph->CopyImage();
    };
    // No line selected: the average alone.
    d.m_cycle_list->SetSelection(wxNOT_FOUND);
    Command(BPDlg::ID_CYCLE_LIST, wxEVT_LISTBOX);
    wxImage image = picture();
    ASSERT_TRUE(image.IsOk());
    EXPECT_GT(plottest::CountColour(image, wxColour(0, 255, 0), 40), 50);
    EXPECT_EQ(plottest::CountColour(image, wxColour(255, 0, 0), 40), 0);
    // The selected beat drawn over it in red.
    d.m_cycle_list->SetSelection(4);
    Command(BPDlg::ID_CYCLE_LIST, wxEVT_LISTBOX);
    image = picture();
    EXPECT_GT(plottest::CountColour(image, wxColour(255, 0, 0), 40), 50);
}

TEST_F(BPDialogTest, YScaleIsSetKeptAndReturnedToThePressureRange)
{
    MakeRecording();
    BPDlg& d = Open();
    Cursors(100.0f, 7900.0f);
    const auto set_scale = [&](const std::string& max, const std::string& min, bool refused) {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Set Scale Dialog",
            [&](wxDialog& dialog) {
                testsupport::SetControlValue(testsupport::FindControl<wxWindow>(dialog, CSetScaleDlg::ID_MAX_CTRL), max);
                testsupport::SetControlValue(testsupport::FindControl<wxWindow>(dialog, CSetScaleDlg::ID_MIN_CTRL), min);
                if (refused) {
                    EXPECT_FALSE(dialog.TransferDataFromWindow());
                }
            },
            refused ? wxID_CANCEL : wxID_OK);
        if (refused)
            testsupport::ExpectMessageBox(wxID_OK);
        Command(BPDlg::ID_SET_Y_SCALE);
        Idle();
    };
    set_scale("150", "50", false);
    EXPECT_EQ(d.m_xy_scale[2], 150.0);
    EXPECT_EQ(d.m_xy_scale[3], 50.0);
    EXPECT_FALSE(d.m_auto_y);
    double max = 0.0;
    double min = 0.0;
    d.m_y_axis->GetScale(max, min);
    EXPECT_EQ(max, 150.0);
    Choose(BPDlg::ID_PRESSURE1_CHANNEL, "LV");
    Choose(BPDlg::ID_PRESSURE1_CHANNEL, "Aortic");
    Idle();
    EXPECT_EQ(d.m_xy_scale[2], 150.0);

    set_scale("12", "-5", false);
    EXPECT_EQ(d.m_xy_scale[2], 12.0);
    EXPECT_EQ(d.m_xy_scale[3], -5.0);
    set_scale("0", "-5", false);
    EXPECT_EQ(d.m_xy_scale[2], 0.0);
    set_scale("10", "20", true);
    EXPECT_EQ(d.m_xy_scale[2], 0.0);
    EXPECT_EQ(d.m_xy_scale[3], -5.0);

    Command(BPDlg::ID_AUTOSCALE_Y);
    EXPECT_TRUE(d.m_auto_y);
    EXPECT_EQ(d.m_xy_scale[2], 200.0);
    EXPECT_EQ(d.m_xy_scale[3], 0.0);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog("Set Scale Dialog", {}, wxID_CANCEL);
        Command(BPDlg::ID_SET_Y_SCALE);
    }
    EXPECT_FALSE(d.m_auto_y);
    EXPECT_EQ(d.m_xy_scale[2], 200.0);

    // The graph menu offers its three entries.
    std::vector<int> ids;
    CCalculationsDialogBase::SetPopupHook([&](wxWindow&, wxMenu& menu) { ids = framecommands::ItemIds(menu); });
    Command(BPDlg::ID_GRAPH_MENU_BUTTON, wxEVT_BUTTON);
    CCalculationsDialogBase::SetPopupHook({});
    EXPECT_EQ(ids, (std::vector<int>{BPDlg::ID_COPY_GRAPH, BPDlg::ID_SET_Y_SCALE, BPDlg::ID_AUTOSCALE_Y}));
}

TEST_F(BPDialogTest, WholeFileGivesOneRowPerWindowAndSelectionRestoresTheGraph)
{
    MakeRecording(60000, {0, 120000});
    BPDlg& d = Open();
    Choose(BPDlg::ID_SELECTION_COMBO, "File");
    // The defaults (start 0, duration 0) give no window: the list and the sheet are emptied.
    Cursors(100.0f, 7900.0f);
    ASSERT_GT(d.m_num_rows, 0); // the selection found before "File" was chosen
    Calculate();
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
    EXPECT_EQ(d.m_table->GetNumberRows(), 1 + 6);
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("No cycles found"));

    testsupport::SetControlValue(d.m_duration_spin, "10");
    Choose(BPDlg::ID_REPEAT_COMBO, " Repeat Every");
    testsupport::SetControlValue(d.m_repeat_spin, "10");
    Calculate();
    EXPECT_EQ(d.m_num_rows, 12); // six windows of 10 s in each 60 s block, the last ending at its end
    // The status ends on the done line, not on the last window's progress text.
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("Done: 12 windows with cycles"));
    EXPECT_TRUE(d.m_calc_data.m_columns.test(127));
    EXPECT_EQ(d.m_time_of_day, 1);
    // The graph pane stays beside the set-up panel.
    EXPECT_TRUE(d.m_setup_splitter->IsSplit());
    EXPECT_GT(d.m_graph_panel->GetSize().x, 0);
    ASSERT_EQ(d.m_row_values.size(), 12u);
    EXPECT_NEAR(d.m_row_values[0][2], 75.0, 0.5);
    EXPECT_EQ(d.m_row_values[5][1], 50.0);
    EXPECT_EQ(d.m_row_values[6][1], 120.0);
    EXPECT_EQ(Cell(1, 1), "2026-12-16 09:30:00.000");
    EXPECT_EQ(Cell(1 + 6, 1), "2026-12-16 09:32:00.000"); // the second block, 120 s later
    // The footer says what was analysed, not the selection on show.
    const wxString report = d.m_info_text->GetValue();
    EXPECT_TRUE(report.Contains(wxT("Analysed:\tWhole file\nWindow:\t10\tsec from 0 sec into each block\n"
                                    "Repeated every:\t10\tsec\nWindows with cycles:\t12\n")))
        << report;
    EXPECT_FALSE(report.Contains(wxT("Selection Duration"))) << report;
    // Ticks change nothing until the next "Calculate".
    const std::string count = Cell(1 + 12 + 1, 2);
    d.m_cycle_list->Check(0, false);
    Command(BPDlg::ID_CYCLE_LIST, wxEVT_CHECKLISTBOX);
    Idle();
    EXPECT_EQ(Cell(1 + 12 + 1, 2), count);

    // An interval of 0 s ends each block after its first window.
    testsupport::SetControlValue(d.m_repeat_spin, "0");
    Calculate();
    EXPECT_EQ(d.m_num_rows, 2);
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("Done: 2 windows with cycles"));

    Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
    Calculate();
    EXPECT_TRUE(d.m_setup_splitter->IsSplit());
    EXPECT_FALSE(d.m_calc_data.m_columns.test(127));
    EXPECT_EQ(d.m_time_of_day, 0);
}

// Beats of 600 and 400 ms in turn: each row gives its own beat's rate (100 or 150 bpm) and
// cycle length, the last beat too, though the peaks after it are higher; the Mean row of HR is
// the rate over the mean beat (60 000 x beats / their total length: 120 bpm for pairs), not the
// mean of the rates (125).
TEST_F(BPDialogTest, PerBeatRowsAndTheMeanRateComeFromWholeBeats)
{
    wave = AlternatingArterial;
    MakeRecording();
    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    Cursors(300.0f, 5200.0f);
    ASSERT_GE(d.m_num_rows, 8);
    ASSERT_EQ(d.m_cycle_bounds.size(), static_cast<size_t>(d.m_num_rows) + 1);
    double total = 0.0;
    for (int k = 0; k < d.m_num_rows; ++k) {
        const long b0 = d.m_cycle_bounds[static_cast<size_t>(k)];
        const long b1 = d.m_cycle_bounds[static_cast<size_t>(k) + 1];
        // Each boundary lies on a known beat start, inside the selection.
        ASSERT_TRUE(b0 % 1000 == 0 || b0 % 1000 == 600) << b0;
        ASSERT_TRUE(b1 % 1000 == 0 || b1 % 1000 == 600) << b1;
        ASSERT_GT(b0, 300);
        ASSERT_LT(b1, 5200);
        const double beat = b0 % 1000 == 0 ? kLongBeat : kShortBeat;
        ASSERT_EQ(b1 - b0, beat) << k;
        total += beat;
        EXPECT_NEAR(std::stod(Cell(1 + k, 2)), 60000.0 / beat, 0.001) << k;
        EXPECT_NEAR(std::stod(Cell(1 + k, 5)), beat, 2.0) << k; // DURc, ms
    }
    const int beats = d.m_num_rows;
    // Summary rows: "#", "Mean", ...
    EXPECT_EQ(Cell(1 + beats + 1, 2), std::to_string(beats));
    EXPECT_NEAR(std::stod(Cell(1 + beats + 2, 2)), 60000.0 * beats / total, 0.001);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-alternating-beats.png"));
}

namespace {

// 72.6 beats a minute: each window of 10 s opens a tenth of a period later in its beat than the
// one before, so that ten windows open on every phase of a cycle.
constexpr double kPhasedBpm = 72.6;

// 100 s of pulses at kPhasedBpm of `shape` under `noise`, in mmHg, analysed in "File" windows of
// 10 s every 10 s and in selections of 6.5 beats opening at every tenth of a cycle (on the upstroke,
// the peak, the notch, the dicrotic wave, the fall). Each row reads what its whole beats hold,
// written down from the generator: the heart rate, the cycle length (clean), the diastolic
// pressure at the beats' feet and the systolic peaks. The part of a beat before the first foot is no beat: a
// window opening on an upstroke read Pmin up to 5 mmHg and HR up to 1.2 bpm high, and a cursor on
// an upstroke made row 1 of a part-beat (Pmin 118 mmHg).
void ExpectWholeBeatsFromEveryPhase(BPDialogTest& test, pulsetest::Shape shape, pulsetest::Noise noise)
{
    const pulsetest::Wave w = pulsetest::MakeWave(kPhasedBpm, 100.0, kRate, shape, noise, 5u);
    auto samples = std::make_shared<std::vector<double>>(w.samples);
    test.wave = [samples](long i) { return (*samples)[static_cast<size_t>(i)]; };
    test.unit_names = {wxT("mmHg")};
    test.MakeRecording(100000);
    BPDlg& d = test.Open();
    const bool clean = noise.kind == pulsetest::NoiseKind::None;
    // The foot of a noisy trace is its lowest sample before the upstroke.
    const double pressure_tolerance = clean ? 0.2 : 2.0;
    const double rate_tolerance = clean ? 0.06 : 0.3;
    const double period_ms = 60000.0 / kPhasedBpm;
    // The beats whose onsets lie in [from, to): the whole beats are those between them.
    const auto Onsets = [&w](double from, double to) {
        std::vector<pulsetest::Beat> inside;
        for (const pulsetest::Beat& b : w.beats)
            if (b.onset >= from && b.onset < to)
                inside.push_back(b);
        return inside;
    };

    test.CalculateFileWindows("10");
    ASSERT_EQ(d.m_num_rows, 10);
    for (int k = 0; k < 10; ++k) {
        const std::vector<pulsetest::Beat> beats = Onsets(k * 10000.0, (k + 1) * 10000.0);
        const double phase = std::fmod(k * 10000.0 - w.beats[0].onset + 10.0 * w.period, w.period) / w.period;
        SCOPED_TRACE(testing::Message() << "window " << k << ", opening " << phase << " of a cycle after a foot");
        double diastolic = 0.0, systolic = 0.0;
        for (size_t j = 0; j + 1 < beats.size(); ++j) {
            diastolic += beats[j].diastolic;
            systolic += beats[j].systolic;
        }
        diastolic /= static_cast<double>(beats.size() - 1);
        systolic /= static_cast<double>(beats.size() - 1);
        EXPECT_NEAR(std::stod(test.Cell(1 + k, 2)), kPhasedBpm, rate_tolerance);
        // The cycle duration runs between the curvature peaks before the systolic rises, which
        // noise moves.
        if (clean) {
            EXPECT_NEAR(std::stod(test.Cell(1 + k, 5)), period_ms, 1.0);
        }
        EXPECT_NEAR(std::stod(test.Cell(1 + k, 9)), diastolic, pressure_tolerance);
        EXPECT_NEAR(std::stod(test.Cell(1 + k, 8)), systolic, clean ? 0.2 : 2.0);
    }

    test.Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
    test.Calculate();
    for (int tenth = 0; tenth < 10; ++tenth) {
        const double from = w.beats[20].onset + (tenth + 0.5) * w.period / 10.0;
        const double to = from + 6.5 * w.period;
        SCOPED_TRACE(testing::Message() << "selection from " << (tenth + 0.5) / 10.0 << " of a cycle");
        test.Cursors(static_cast<float>(from), static_cast<float>(to));
        const std::vector<pulsetest::Beat> beats = Onsets(std::ceil(from), to);
        ASSERT_EQ(d.m_num_rows, static_cast<int>(beats.size()) - 1);
        for (int r = 0; r < d.m_num_rows; ++r) {
            EXPECT_NEAR(std::stod(test.Cell(1 + r, 2)), kPhasedBpm, clean ? 0.1 : 1.0) << "row " << r + 1;
            EXPECT_NEAR(std::stod(test.Cell(1 + r, 9)), beats[static_cast<size_t>(r)].diastolic, pressure_tolerance)
                << "row " << r + 1;
        }
    }
}

} // namespace

TEST_F(BPDialogTest, WindowsAndSelectionsOpeningOnEveryPhaseReadWholeBeats)
{
    ExpectWholeBeatsFromEveryPhase(*this, pulsetest::Shape::Plain, {});
}

TEST_F(BPDialogTest, WindowsAndSelectionsOpeningOnEveryPhaseOfNoisyNotchedPulsesReadWholeBeats)
{
    ExpectWholeBeatsFromEveryPhase(*this, pulsetest::Shape::Dicrotic, {pulsetest::NoiseKind::White, 1.0});
}

// A premature beat in every five at 75 a minute (0.6 of the cycle after the beat before it, then
// the compensating pause) has a row of its own: over a selection of 15 beats the table reads
// 75 bpm for the regular beats, 125 for the one cut short by the premature beat and 53.6 for the
// premature beat, whose pause runs 1120 ms (the two were one row of 37.5 bpm), each within what
// 3 ms of the beat's length makes (a premature upstroke lifts off the falling pressure of the beat
// before it, whose lowest point lies 2 ms after the onset).
TEST_F(BPDialogTest, APrematureBeatHasARowOfItsOwn)
{
    const pulsetest::Wave w = pulsetest::MakeWave(75.0, 30.0, kRate, pulsetest::Shape::Ectopic, {}, 5u);
    auto samples = std::make_shared<std::vector<double>>(w.samples);
    wave = [samples](long i) { return (*samples)[static_cast<size_t>(i)]; };
    unit_names = {wxT("mmHg")};
    MakeRecording(30000);
    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
    Calculate();
    const double from = w.beats[2].onset - 0.5 * w.period;
    const double to = w.beats[17].onset + 0.5 * w.period;
    Cursors(static_cast<float>(from), static_cast<float>(to));
    ASSERT_EQ(d.m_num_rows, 15);
    for (int r = 0; r < d.m_num_rows; ++r) {
        const double length = w.beats[static_cast<size_t>(r) + 3].onset - w.beats[static_cast<size_t>(r) + 2].onset;
        EXPECT_NEAR(std::stod(Cell(1 + r, 2)), 60000.0 / length, 60000.0 * 3.0 / (length * length)) << "row " << r + 1;
        // The beat cut short (the fourth of every five) never falls back to its end-diastolic
        // pressure: its fill time is empty, not 0.000. Nor, here, does the beat after the
        // pause, which starts lower than the regular beats end; a regular beat's lies within it.
        const std::string fill = Cell(1 + r, 6);
        if ((r + 2) % 5 == 3 || (r + 2) % 5 == 0) {
            EXPECT_EQ(fill, "") << "row " << r + 1;
        } else {
            ASSERT_NE(fill, "") << "row " << r + 1;
            EXPECT_GT(std::stod(fill), 0.0) << "row " << r + 1;
            EXPECT_LT(std::stod(fill), length) << "row " << r + 1;
        }
    }
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-premature-beats.png"));
}

// A ventricle at 75 a minute under 1 mmHg of white noise: from each onset a half-cosine rise from
// 8 to 100 mmHg over 100 ms, a relaxation 100 exp(-t / 30 ms) down to 4 mmHg and a filling back
// to 8 at the next onset; 15 ms into the relaxation of the beat begun at 4000 ms a premature beat
// rises from 60.7 mmHg (100 exp(-1/2)) to 100 as steeply, relaxes and fills the same way until
// the regular beat at 5600 ms (the one due at 4800 is lost in the pause). Over the recording the
// table shows the premature beat in a row of its own (it was merged into the beat before as a
// dicrotic wave, one row of 37.5 bpm): its HR that of its 1485-ms cycle, 40.4 bpm, Pmax 100 and
// Pmin 60.7 mmHg, the beat it cuts short 115 ms long, 522 bpm, each within what 15 ms of the
// premature onset makes; and every regular beat's EDP the 8 mmHg at its foot, 8.0 on average
// within 0.2 mmHg, as the filling's line reads through the noise (one sample at a cycle start a
// few ms up the upstroke read 8.1 to 8.6 on average).
TEST_F(BPDialogTest, APrematureBeatEarlyInANoisyRelaxationHasItsOwnRowAndEdpIsReadThroughTheNoise)
{
    constexpr double kPeriod = 800.0, kTau = 30.0, kPremature = 4000.0 + 100.0 + 15.0;
    const double relaxed = 100.0 + kTau * std::log(100.0 / 4.0);
    const auto clean = [&](double ms) {
        if (ms >= kPremature && ms < 5600.0) {
            const double t = ms - kPremature;
            const double from = 100.0 * std::exp(-15.0 / kTau);
            if (t < 100.0)
                return from + (100.0 - from) * (1.0 - std::cos(M_PI * t / 100.0)) / 2.0;
            if (t < relaxed)
                return 100.0 * std::exp(-(t - 100.0) / kTau);
            return 4.0 + 4.0 * (t - relaxed) / (5600.0 - kPremature - relaxed);
        }
        const double t = std::fmod(ms, kPeriod);
        if (t < 100.0)
            return 8.0 + 46.0 * (1.0 - std::cos(M_PI * t / 100.0));
        if (t < relaxed)
            return 100.0 * std::exp(-(t - 100.0) / kTau);
        return 4.0 + 4.0 * (t - relaxed) / (kPeriod - relaxed);
    };
    const std::vector<double> noise = testsupport::WhiteNoise(10000, 1.0, 7u);
    auto samples = std::make_shared<std::vector<double>>();
    for (long i = 0; i < 10000; ++i)
        samples->push_back(clean(static_cast<double>(i)) + noise[static_cast<size_t>(i)]);
    wave = [samples](long i) { return (*samples)[static_cast<size_t>(i)]; };
    unit_names = {wxT("mmHg")};
    MakeRecording(10000);
    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
    Calculate();
    // From mid-diastole before the beat at 800 ms to mid-diastole after the one at 8800.
    Cursors(400.0f, 9400.0f);
    // The beats at 800 to 4000, the premature one, those at 5600 to 8000: the last row is the
    // beat at 8000 (8800's has no cycle after it to close its row).
    ASSERT_EQ(d.m_num_rows, 10);
    const auto value = [&](int row, int param) { return std::stod(Cell(row, param)); };
    const int premature = 6; // rows from 1: 800, 1600, 2400, 3200, 4000, premature
    const double early = 60000.0 * 15.0 / (115.0 * 115.0), late = 60000.0 * 15.0 / (1485.0 * 1485.0);
    EXPECT_NEAR(value(premature - 1, 2), 60000.0 / 115.0, early) << "HR of the beat cut short";
    EXPECT_NEAR(value(premature, 2), 60000.0 / 1485.0, late) << "HR of the premature beat";
    EXPECT_NEAR(value(premature, 8), 100.0, 4.0) << "Pmax of the premature beat";
    EXPECT_NEAR(value(premature, 9), 100.0 * std::exp(-15.0 / kTau), 3.0) << "Pmin of the premature beat";
    double sum = 0.0;
    int count = 0;
    for (int r = 1; r <= d.m_num_rows; ++r) {
        if (r == premature - 1 || r == premature)
            continue;
        EXPECT_NEAR(value(r, 2), 75.0, 1.5) << "HR row " << r;
        sum += value(r, 18);
        ++count;
    }
    EXPECT_NEAR(sum / count, 8.0, 0.2) << "mean EDP of the regular beats";
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-early-premature-beat-under-noise.png"));
}

TEST_F(BPDialogTest, FlatPressureGivesNoBeatsAndAFiniteRawGraph)
{
    MakeRecording(kPoints, {0}, true);
    BPDlg& d = Open();
    Cursors(100.0f, 7900.0f);
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("No pulses found: the channel shows no beats above its noise"));
    ASSERT_EQ(d.m_raw_points.size(), 2u * kPoints);
    EXPECT_TRUE(std::all_of(d.m_raw_points.begin(), d.m_raw_points.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(std::all_of(d.m_raw_points.begin() + kPoints, d.m_raw_points.end(), [](float v) { return v == 0.0f; }));
    Cursors(-1.0f, -1.0f);
    EXPECT_EQ(d.m_num_rows, 0);
}

namespace {

// 60 s of pressure: with `beats`, the arterial beats for 30 s, then noise on 80 mmHg (a transducer
// off the artery): white of 1 mmHg, or as a pressure amplifier's filter leaves an open
// transducer's noise, low-passed at 8 Hz, of 3 mmHg; without, the noise throughout.
std::function<double(long)> NoiseAfterBeats(bool beats, bool low_passed = false)
{
    auto noise = std::make_shared<std::vector<double>>(low_passed ? testsupport::LowPassedNoise(60000, kRate, 8.0, 3.0, 3u)
                                                                  : testsupport::WhiteNoise(60000, 1.0, 3u));
    return [noise, beats](long i) {
        return beats && i < 30000 ? Arterial(i) : 80.0 + (*noise)[static_cast<size_t>(i)];
    };
}

const wxString kNoPulses = wxT("No pulses found: the channel shows no beats above its noise");

// Runs `check` with the beats judged by slope (dP/dt), then by rise, as the check box chooses.
void ForEachRule(BPDlg& d, const std::function<void()>& check)
{
    for (const bool derivative : {true, false}) {
        SCOPED_TRACE(derivative ? "slope" : "rise");
        testsupport::SetControlValue(d.m_use_derivative_check, derivative ? "1" : "0");
        check();
    }
}

// A channel whose pulses stop: between the cursors over the noise the table and the cycle list
// empty and the status says why, after a selection of beats had filled them; back on the beats,
// the status counts the rows again. Over the file, the three 10-s windows of noise give no row
// and the status counts them.
void ExpectRowsOnlyOverTheBeats(BPDialogTest& test, bool low_passed)
{
    test.wave = NoiseAfterBeats(true, low_passed);
    test.unit_names = {wxT("mmHg")};
    test.MakeRecording(60000);
    BPDlg& d = test.Open();
    ForEachRule(d, [&] {
        test.Cursors(100.0f, 7900.0f);
        ASSERT_EQ(d.m_num_rows, 9);
        EXPECT_EQ(d.m_status_text->GetLabel(), wxT("9 beats found"));
        test.Cursors(35000.0f, 59000.0f);
        EXPECT_EQ(d.m_num_rows, 0);
        EXPECT_EQ(d.m_cycle_list->GetCount(), 0u);
        EXPECT_EQ(d.m_table->GetNumberRows(), 1 + 6);
        EXPECT_EQ(test.Cell(1, 2), ""); // the HR cell of the first summary row
        EXPECT_EQ(d.m_status_text->GetLabel(), kNoPulses);
    });
    EXPECT_TRUE(testsupport::SaveShownScreenshot(
        &d, low_passed ? "bp-channel-without-beats-low-passed.png" : "bp-channel-without-beats.png"));
    test.Cursors(100.0f, 7900.0f);
    EXPECT_EQ(d.m_num_rows, 9);
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("9 beats found"));

    test.CalculateFileWindows("10");
    ASSERT_EQ(d.m_num_rows, 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(std::stod(test.Cell(1 + r, 2)), 75.0, 0.5) << r;
    EXPECT_EQ(d.m_status_text->GetLabel(),
              wxT("Done: 3 windows with cycles; 3 without pulses, in which the channel shows no beats above its "
                  "noise"));
}

// A file of noise alone: no row between the cursors or over the file, and the status says why.
void ExpectNoRowsOverNoise(BPDialogTest& test, bool low_passed)
{
    test.wave = NoiseAfterBeats(false, low_passed);
    test.MakeRecording(60000);
    BPDlg& d = test.Open();
    ForEachRule(d, [&] {
        test.Cursors(100.0f, 59000.0f);
        EXPECT_EQ(d.m_num_rows, 0);
        EXPECT_EQ(d.m_status_text->GetLabel(), kNoPulses);
    });
    test.CalculateFileWindows("10");
    EXPECT_EQ(d.m_num_rows, 0);
    EXPECT_EQ(d.m_table->GetNumberRows(), 1 + 6);
    EXPECT_EQ(d.m_status_text->GetLabel(), kNoPulses);
}

} // namespace

TEST_F(BPDialogTest, AChannelWithoutBeatsGivesNoRowsAndSaysWhy)
{
    ExpectRowsOnlyOverTheBeats(*this, false);
}

// Noise low-passed at 8 Hz is smooth at the slope's time scale, so that the spread of the samples
// about their running mean does not see it: it gave 13 "beats" at 158 to 480 a minute between the
// cursors under "No pulses found".
TEST_F(BPDialogTest, AChannelWithoutBeatsUnderLowPassedNoiseGivesNoRowsAndSaysWhy)
{
    ExpectRowsOnlyOverTheBeats(*this, true);
}

TEST_F(BPDialogTest, AFileOfNoiseGivesNoRowsAndSaysWhy)
{
    ExpectNoRowsOverNoise(*this, false);
}

// 6 windows of 10 s at 293 to 363 "beats" a minute before.
TEST_F(BPDialogTest, AFileOfLowPassedNoiseGivesNoRowsAndSaysWhy)
{
    ExpectNoRowsOverNoise(*this, true);
}

TEST_F(BPDialogTest, ScreenshotAfterASelectionAnalysis)
{
    MakeRecording();
    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    Cursors(100.0f, 7900.0f);
    for (unsigned i = 0; i < 8; ++i)
        d.m_show_on_graph_list->Check(i, i < 3);
    d.m_cycle_list->SetSelection(2);
    Command(BPDlg::ID_CYCLE_LIST, wxEVT_LISTBOX);
    Idle();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-dialog.png"));
}

TEST_F(BPDialogTest, MainFrameCommandStoresTheRecordOnOkOnly)
{
    MakeRecording();
    CWxChartDialogs program_dialogs;
    RegisterAnalysisModules(program_dialogs);
    Build().SetChartDialogs(&program_dialogs);
    const auto send = [&](int answer, int sensitivity) {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            ("BP Calculations : " + wxFileName(doc->GetFileName()).GetName()).utf8_string(),
            [&](wxDialog& dialog) {
                auto* spin = testsupport::FindControl<wxWindow>(dialog, BPDlg::ID_SENSITIVITY);
                ASSERT_NE(spin, nullptr);
                testsupport::SetControlValue(spin, std::to_string(sensitivity));
            },
            answer);
        Send(11069);
    };
    send(wxID_CANCEL, 9);
    EXPECT_TRUE(doc->GetAdvAnalysisTableSettings(1).m_params.empty());
    send(wxID_OK, 9);
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(1);
    ASSERT_EQ(stored.m_params.size(), 36u);
    EXPECT_EQ(stored.m_params[34], 9.0);
    EXPECT_EQ(stored.m_channels.size(), 5u);
}

TEST_F(BPDialogTest, Record03700181WindowsGiveTheHeartRateOverTheirBeats)
{
    // The arterial pressure of ICU record 03700181 (125 samples per second, 600 s), analysed in
    // windows of 100 s every 100 s: its heart beats 1222 times in the 600 s, 122.3 per minute.
    const std::vector<float> abp = testsupport::Record03700181Pressure(600);
    ASSERT_EQ(abp.size(), 75000u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    signaltest::AddSignalBlock(doc->m_data_module, 0, 75000,
                               {[&](int i) { return abp[static_cast<size_t>(i)]; }, [](int) { return 0.0f; }},
                               125.0, 0);
    doc->m_data_module.UpdateTotalRecordingTime();
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_analog_units[0].SetTitle(wxT("ABP"));
    s.m_analog_units[0].m_scale_max = 200.0;
    s.m_analog_units[0].m_scale_min = 0.0;
    doc->SetAcquisitionSettings(s, false, false);
    doc->UpdateCurrentView();
    double start = 0.0;
    double time = 600.0;
    ASSERT_EQ(doc->m_data_module.GetDataToDisplay(start, time), 0);
    CDisplayChannel::SetCursorPositions(0, 74999);

    BPDlg& d = Open();
    d.SetSize(wxSize(1200, 800));
    // A 3-s selection: every beat is one beat of the regular trace (110 to 137 bpm, cycles of
    // 430 to 550 ms), none cut at the dicrotic notch, none running past the selection's end.
    Cursors(0.0f, 375.0f);
    ASSERT_GE(d.m_num_rows, 4);
    for (int k = 0; k < d.m_num_rows; ++k) {
        const double hr = std::stod(Cell(1 + k, 2));
        const double durc = std::stod(Cell(1 + k, 5));
        EXPECT_GT(hr, 110.0) << k;
        EXPECT_LT(hr, 137.0) << k;
        EXPECT_GT(durc, 430.0) << k;
        EXPECT_LT(durc, 550.0) << k;
    }
    EXPECT_LT(d.m_cycle_bounds.back(), 375);
    Choose(BPDlg::ID_SELECTION_COMBO, "File");
    testsupport::SetControlValue(d.m_duration_spin, "100");
    Choose(BPDlg::ID_REPEAT_COMBO, " Repeat Every");
    testsupport::SetControlValue(d.m_repeat_spin, "100");
    Calculate();
    ASSERT_EQ(d.m_num_rows, 6); // the window at 500 s ends at the data's end
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(d.m_row_values[static_cast<size_t>(k)][2], 122.3, 1.5) << "window " << k;
        sum += d.m_row_values[static_cast<size_t>(k)][2];
    }
    EXPECT_NEAR(sum / 6.0, 122.3, 1.0);
    // In 10-s windows each row's heart rate and mean cycle length (DURc) describe the same
    // beats: HR x DURc = 60 000 ms/min.
    testsupport::SetControlValue(d.m_duration_spin, "10");
    testsupport::SetControlValue(d.m_repeat_spin, "10");
    Calculate();
    ASSERT_EQ(d.m_num_rows, 60);
    EXPECT_EQ(d.m_status_text->GetLabel(), wxT("Done: 60 windows with cycles"));
    int close = 0;
    for (int k = 0; k < 60; ++k) {
        const std::vector<double>& row = d.m_row_values[static_cast<size_t>(k)];
        const double hr = std::stod(Cell(1 + k, 2));
        const double durc = std::stod(Cell(1 + k, 5));
        // Rounding of the shown values gives 0.1 %; an irregular beat whose end-diastole is
        // found off its pressure minimum (one window of the 60) up to 2 %.
        EXPECT_NEAR(hr * durc / 60000.0, 1.0, 0.02) << "window " << k << ": HR " << hr << " DURc " << durc;
        close += std::fabs(hr * durc / 60000.0 - 1.0) < 0.003;
        // Every window reads the rate of its own pulses, the weak ones of windows 26, 28 to 30
        // and 44 included, within 2 bpm of the trace's systolic peaks.
        std::size_t peaks = 0;
        const double reference = testsupport::ReferencePulseRate(abp, 125.0, k * 1250L, k * 1250L + 1250, peaks);
        ASSERT_GE(peaks, 15u) << "window " << k;
        EXPECT_NEAR(hr, reference, 2.0) << "window " << k;
        EXPECT_NEAR(row[2], hr, 0.001) << "window " << k;
    }
    EXPECT_GE(close, 59);
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-record03700181-windows.png"));
}

// A pulse wave recorded in a unit that is no pressure unit (a finger plethysmogram in "NU") is
// measured in that unit: its columns read "NU" and "NU/sec" in the table's unit row, and the
// status says that the channel is no pressure; a pressure in mmHg keeps "mmHg".
TEST_F(BPDialogTest, APulseWaveInItsOwnUnitIsLabelledWithIt)
{
    unit_names = {wxT("NU"), wxT("mmHg")};
    MakeRecording();
    COfflineCalcData record = doc->GetAdvAnalysisTableSettings(bpsettings::kAnalysisType);
    record.m_channels = {0, 1000, 1000, 1000, 1000};
    doc->SetAdvAnalysisTableSettings(bpsettings::kAnalysisType, record);
    BPDlg& d = Open();
    ASSERT_EQ(d.m_pressure_channel_combo[0]->GetValue(), wxT("Aortic"));
    Cursors(0.0f, 7999.0f);
    EXPECT_EQ(Cell(0, 8), "NU");
    EXPECT_EQ(Cell(0, 10), "NU/sec");
    EXPECT_EQ(Cell(0, 2), "bpm");
    EXPECT_EQ(d.m_status_text->GetLabel(),
              wxT("9 beats found. Pressure 1 is recorded in NU, which is no pressure unit: its values are given in NU."));
    ASSERT_EQ(d.m_num_rows, 9);
    EXPECT_NEAR(std::stod(Cell(1, 8)), 120.0, 0.5);
    d.SetSize(wxSize(1200, 800));
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-dialog-pulse-wave-in-NU.png"));

    Choose(BPDlg::ID_PRESSURE1_CHANNEL, "LV");
    Idle();
    EXPECT_EQ(Cell(0, 8), "mmHg");
    EXPECT_EQ(Cell(0, 10), "mmHg/sec");
}

// An arterial line flushed at 300 mmHg for 2 s from 8 s of 20 s of pulses at 75 a minute (the
// beats due under it lost), a transducer at the amplifier's top of 200 mmHg for 1 s, or one
// opened to be zeroed (0 mmHg for 3 s): between the cursors the row of the beat the plateau cuts
// keeps its number and time but shows no rate or pressure (across the flush it read 18.7 bpm and
// 303.1 mmHg) and is not ticked, the status says which beat and why, and the beats on either side
// read their 75 bpm and 120.6 mmHg peak (the generator's); the file window of the 20 s leaves
// that beat out (75 bpm, where it made 65.6) and says so.
namespace {

struct Plateau
{
    double seconds, mmHg;
    bool clipped;
};

class BPPlateauTest : public BPDialogTest, public testing::WithParamInterface<Plateau>
{
};

} // namespace

TEST_P(BPPlateauTest, TheBeatOfAFlushSaturationOrZeroingShowsNoValues)
{
    const Plateau plateau = GetParam();
    {
        pulsetest::Setting setting;
        setting.flush_at = 8.0;
        setting.flush_s = plateau.seconds;
        setting.flush_mmHg = plateau.mmHg;
        setting.flush_clipped = plateau.clipped;
        const pulsetest::Wave w = pulsetest::MakeWave(75.0, 20.0, kRate, pulsetest::Shape::Dicrotic, {}, 7u, setting);
        auto samples = std::make_shared<std::vector<double>>(w.samples);
        wave = [samples](long i) { return (*samples)[static_cast<size_t>(i)]; };
        unit_names = {wxT("mmHg")};
        MakeRecording(20000);
        BPDlg& d = Open();
        d.SetSize(wxSize(1200, 800));
        Choose(BPDlg::ID_SELECTION_COMBO, "Selection");
        Calculate();
        // From half a period before beat 2 to half a period after the last whole beat.
        Cursors(static_cast<float>(w.beats[2].onset - 0.5 * w.period),
                static_cast<float>(w.beats.back().onset - 0.5 * w.period));
        // Beats 2 to the last but one start between the cursors.
        const int rows = static_cast<int>(w.beats.size()) - 4;
        ASSERT_EQ(d.m_num_rows, rows);
        int cut = -1;
        for (int r = 0; r < rows; ++r) {
            const pulsetest::Beat& beat = w.beats[static_cast<size_t>(r) + 2];
            const double length = w.beats[static_cast<size_t>(r) + 3].onset - beat.onset;
            EXPECT_NEAR(std::stod(Cell(1 + r, 1)), beat.onset / kRate, 0.002) << "row " << r + 1;
            if (length > 1.5 * w.period) {
                cut = r;
                for (const int param : {2, 5, 8, 9, 16})
                    EXPECT_EQ(Cell(1 + r, param), "") << "row " << r + 1 << ", column " << param;
                EXPECT_EQ(d.GetResultsTable().Cells()[static_cast<size_t>((1 + r) * d.GetResultsTable().Cols())], "No");
                continue;
            }
            EXPECT_NEAR(std::stod(Cell(1 + r, 2)), 75.0, 0.1) << "row " << r + 1;
            EXPECT_NEAR(std::stod(Cell(1 + r, 8)), beat.systolic, 0.05) << "row " << r + 1;
        }
        ASSERT_GE(cut, 0);
        const std::string status = d.m_status_text->GetLabel().utf8_string();
        EXPECT_NE(status.find(wxString::Format("beat %d holds a flat or saturated stretch", cut + 1).utf8_string()),
                  std::string::npos)
            << status;
        // The mean of the ticked beats is the regular beats' rate.
        EXPECT_NEAR(std::stod(Cell(1 + rows + 2, 2)), 75.0, 0.1);
        testsupport::RunPendingEvents();
        if (plateau.mmHg > 250.0) {
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "bp-flush-row.png"));
        }

        CalculateFileWindows("20");
        ASSERT_EQ(d.m_num_rows, 1);
        EXPECT_NEAR(std::stod(Cell(1, 2)), 75.0, 0.1);
        EXPECT_NEAR(std::stod(Cell(1, 8)), w.beats[2].systolic, 0.1 + 0.02 * pulsetest::kPulse);
        const std::string done = d.m_status_text->GetLabel().utf8_string();
        EXPECT_NE(done.find("1 beat held a flat or saturated stretch"), std::string::npos) << done;
    }
}

INSTANTIATE_TEST_SUITE_P(FlushSaturationZeroing, BPPlateauTest,
                         testing::Values(Plateau{2.0, 300.0, false}, Plateau{1.0, 200.0, true}, Plateau{3.0, 0.0, false}));
