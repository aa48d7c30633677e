// The set-ups with a graph: opened on their own and from the main chart's "Setup Function" on a
// document, what OK stores and what Cancel leaves.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "setup/SetupSettings.h"
#include "setup/ui/CAutoCorellationDialog.h"
#include "setup/ui/CFilterDlg.h"
#include "setup/ui/CPeriodicSetupDlg.h"
#include "setup/ui/CPowerDlg.h"
#include "setup/ui/CTemplateDialog.h"
#include "setup/ui/SetupDialogFixture.h"
#include "support/TestSupport.h"

using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

CGenGraph& GraphOf(wxWindow& dialog, int id) { return *FindControl<CGenGraph>(dialog, id); }
CFloatSpin& SpinOf(wxWindow& dialog, int id) { return *FindControl<CFloatSpin>(dialog, id); }
wxString LabelOf(wxWindow& dialog, int id) { return FindControl<wxStaticText>(dialog, id)->GetLabel(); }

// Cursor i's position as the owner reads it (in points for point cursors).
float CursorAt(CGenGraph& graph, int i)
{
    // The mode is an output that is not needed here. -1 reports a missing cursor and cannot be
    // mistaken for a position while the cursors are in points; for line cursors, where -1 is the
    // bottom of the graph, this helper would be ambiguous.
    int mode = 0;
    std::vector<float> values;
    graph.GetCursorLocations(mode, values);
    return static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : -1.0f;
}

// Moves a graph's two cursors as a drag does, and lets the owner hear of it.
void DragCursors(CGenGraph& graph, float first, float second)
{
    // SetCursors moves the cursors without telling the dialog, so the move event is posted by
    // hand. It is queued, and pumping it before returning lets callers read the spins right after
    // the drag.
    graph.SetCursors(first, second);
    PostTvxCommandEvent(&graph, wxEVT_TVX_CHART_CURSORS_MOVE, graph.GetId());
    testsupport::RunPendingEvents();
}

TEST(AutoCorrelationSetup, CursorsCutTheTemplateInChannelUnits)
{
    std::vector<float> points(10);
    // The samples rise from 0.0 to 0.9 on the graph's scale of 0 to 1. With a range of 10 and a
    // minimum of -5, a sample p stands for p * 10 - 5 channel units: 0.2 becomes -3.
    for (int i = 0; i < 10; ++i)
        points[static_cast<size_t>(i)] = 0.1f * static_cast<float>(i);
    CCompChannelSettings record;
    record.m_extra_param = {9.0};
    const CCompChannelSettings before = record;

    CAutoCorellationDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 12079);
    dialog.SetDialogParameters(&record, points.data(), 10, 10.0f, -5.0f);
    CGenGraph& graph = GraphOf(dialog, CAutoCorellationDialog::ID_GRAPH);
    EXPECT_EQ(graph.GetCursorCount(), 2);
    EXPECT_EQ(graph.GetNumPoints(), 10);

    // Untouched cursors: points 2 to 6; 0.5 is stored as 0 and 0.6 as 1 with range 10, minimum -5.
    dialog.GetCompChSettingsFromDialog(&record);
    // The cursors start at a quarter and three quarters of the points, 10 / 4 = 2 and 30 / 4 = 7
    // in whole numbers. The point under the right cursor is left out, which gives 7 - 2 = 5
    // entries and replaces the single 9.0 stored before.
    ASSERT_EQ(record.m_extra_param.size(), 5u);
    EXPECT_NEAR(record.m_extra_param[0], -3.0, 1e-5);
    EXPECT_NEAR(record.m_extra_param[3], 0.0, 1e-5);
    EXPECT_NEAR(record.m_extra_param[4], 1.0, 1e-5);
    const std::vector<double> forward = record.m_extra_param;

    // Cursors that have crossed must give the same run, so the two positions are put in order
    // before cutting. This and the moves below go without an event, as the dialog reads the
    // cursors at OK.
    graph.SetCursors(7.0f, 2.0f);
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_extra_param, forward);

    // Equal positions enclose no point. OK then stores an empty template; it does not fall back to
    // the one stored before.
    graph.SetCursors(4.0f, 4.0f);
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_TRUE(record.m_extra_param.empty());

    // Cursors beyond the points stop at the last one.
    graph.SetCursors(-4.0f, 40.0f);
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_extra_param.size(), 10u);

    // Opened on the whole stored template, OK keeps all of it.
    CAutoCorellationDialog whole(nullptr);
    // The last argument places the cursors around all points. Without it they would start at 2 and
    // 7 again, and a mere OK would cut the stored ten entries down to five.
    whole.SetDialogParameters(&record, points.data(), 10, 10.0f, -5.0f, true);
    whole.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_extra_param.size(), 10u);

    // No points: the graph hides and OK keeps the template.
    CAutoCorellationDialog empty(nullptr);
    empty.SetDialogParameters(&record, nullptr, 10, 10.0f, -5.0f);
    EXPECT_FALSE(GraphOf(empty, CAutoCorellationDialog::ID_GRAPH).IsShown());
    record = before;
    empty.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_extra_param, before.m_extra_param);
}

TEST(PowerSetup, EdgesSnapToTheResolutionAndFollowTheCursors)
{
    CCompChannelSettings record;
    // The record as this dialog uses it: m_param[0] is the sampling rate, m_param[1] the upper and
    // m_param[2] the lower edge, m_param[3] the window length and m_param[4] the position in the
    // resolution list, where 0 is 10 Hz. The 4321 is an odd value that would betray a write.
    record.m_param[0] = 1000.0;
    record.m_param[1] = 33.0;
    record.m_param[2] = 27.0;
    record.m_param[3] = 4321.0;
    record.m_param[4] = 0.0;
    const CCompChannelSettings before = record;
    CPowerDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 16453);
    dialog.SetDialogParameters(&record);
    EXPECT_EQ(record.m_param[1], before.m_param[1]); // filling leaves the record
    // Edges snap down to a multiple of the resolution, not to the nearest one: with 10 Hz, 27
    // becomes 20 and 33 becomes 30.
    EXPECT_EQ(SpinOf(dialog, CPowerDlg::ID_LOW).GetValue(), 20.0);
    EXPECT_EQ(SpinOf(dialog, CPowerDlg::ID_HIGH).GetValue(), 30.0);
    EXPECT_EQ(SpinOf(dialog, CPowerDlg::ID_LOW).GetIncrement(), 10.0);
    // The axis runs from 0 to half the sampling rate, here 500 Hz, and the window is the
    // reciprocal of the resolution: 1 / 10 Hz = 0.1 s.
    EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_AXIS_LOW), wxT("0"));
    EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_AXIS_MIDDLE), wxT("250"));
    EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_AXIS_HIGH), wxT("500"));
    EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_WINDOW_TEXT), wxT("Corresponds to 0.1 Second Window"));
    CGenGraph& graph = GraphOf(dialog, CPowerDlg::ID_GRAPH);
    EXPECT_EQ(graph.m_graph_type, 1);
    // 5000 points over 500 Hz make ten points per hertz, so a cursor stands at ten times its edge:
    // 20 Hz at 200, 30 Hz at 300.
    EXPECT_EQ(graph.GetNumPoints(), 5000);
    EXPECT_EQ(CursorAt(graph, 0), 200.0f);
    EXPECT_EQ(CursorAt(graph, 1), 300.0f);

    // A finer resolution re-snaps both edges and changes the spins' step.
    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CPowerDlg::ID_RESOLUTION), "0.1 Hz"));
    EXPECT_EQ(SpinOf(dialog, CPowerDlg::ID_HIGH).GetIncrement(), 0.1);
    EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_WINDOW_TEXT), wxT("Corresponds to 10 Second Window"));

    // Crossed cursors swap; OK stores the snapped edges and never the window length.
    DragCursors(graph, 456.0f, 123.0f);
    // 456 and 123 are 45.6 and 12.3 Hz in points of 0.1 Hz. After the swap the cursors themselves
    // are put back in order too, so the first one stands at the lower edge again.
    EXPECT_NEAR(SpinOf(dialog, CPowerDlg::ID_LOW).GetValue(), 12.3, 1e-5);
    EXPECT_NEAR(SpinOf(dialog, CPowerDlg::ID_HIGH).GetValue(), 45.6, 1e-5);
    EXPECT_EQ(CursorAt(graph, 0), 123.0f);
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_NEAR(record.m_param[2], 12.3, 1e-5);
    EXPECT_NEAR(record.m_param[1], 45.6, 1e-5);
    // The record keeps the position in the resolution list, not the resolution: 0.1 Hz is entry 2.
    EXPECT_EQ(record.m_param[4], 2.0);
    EXPECT_EQ(record.m_param[3], 4321.0);
    EXPECT_EQ(record.m_param[0], 1000.0);

    // A spin text outside the range is not taken past it.
    SetControlValue(&SpinOf(dialog, CPowerDlg::ID_HIGH), "9000");
    EXPECT_LE(SpinOf(dialog, CPowerDlg::ID_HIGH).GetValue(), 500.0);
}

TEST(PowerSetup, ARealDragMovesTheUpperEdgeAndTheReadBackIsTraced)
{
    CCompChannelSettings record;
    // A rate of 100 gives an axis of 0 to 50 Hz, on which the upper edge of 30 Hz stands at 0.6 of
    // the width. Pressing there picks that cursor, and letting go at 0.8 asks for about 40 Hz.
    record.m_param[0] = 100.0;
    record.m_param[1] = 30.0;
    record.m_param[2] = 10.0;
    record.m_param[4] = 1.0;
    CPowerDlg dialog(nullptr);
    dialog.SetDialogParameters(&record);
    dialog.Show();
    CGenGraph& graph = GraphOf(dialog, CPowerDlg::ID_GRAPH);
    dialog.Raise();
    // The pointer positions below are computed from the size of the graph, which is not final
    // until the shown dialog has been laid out.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(&graph));
    const wxSize size = graph.GetClientSize();
    const auto at = [&](double fraction) {
        return graph.ClientToScreen(wxPoint(static_cast<int>(fraction * (size.x - 1)), size.y / 2));
    };
    // Pressed at 0.6 of the width, through 0.7 to 0.8.
    ASSERT_TRUE(testsupport::DragPointer(at(0.6), at(0.8), 2));
    // The drag arrives as real pointer events and is handled in the event loop, so the test waits
    // for the result. The bounds of 35 and 45 leave room around the expected 40 for the pixel
    // steps of the graph.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return dialog.GetBand().m_high > 35.0; }));
    EXPECT_LT(dialog.GetBand().m_high, 45.0);
    EXPECT_EQ(dialog.GetBand().m_low, 10.0);
    EXPECT_EQ(dialog.GetBand().m_high, std::floor(dialog.GetBand().m_high)) << "snapped to 1 Hz";
    dialog.Hide();

    testsupport::TempDir dir;
    SetTraceLogPath(wxString::FromUTF8(dir.File("trace.log")));
    dialog.GetCompChSettingsFromDialog(&record);
    SetTraceLogPath(wxString());
    // The expected line is formatted from the stored record with the same conversions, as the
    // upper edge depends on where the drag ended. The lower edge and the resolution position are
    // given as fixed numbers, since the drag must not change them.
    EXPECT_EQ(testsupport::ReadAll(dir.File("trace.log")),
              std::string(wxString::Format("CPowerDlg::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = "
                                           "%f param4 = %f\n",
                                           record.m_param[1], 10.0, record.m_param[3], 1.0)
                              .ToStdString()));
}

TEST(PowerSetup, NoCurveFromABadRateAndAnUnlistedResolutionIsKept)
{
    for (const double rate : {0.0, -50.0, std::nan(""), 1.0e9}) {
        CCompChannelSettings record;
        record.m_param[0] = rate;
        record.m_param[1] = 10.0;
        record.m_param[2] = 1.0;
        // No entry of the resolution list has position 5. The list stays without a selection, and
        // OK leaves the stored number alone rather than replacing it with a default.
        record.m_param[4] = 5.0;
        CPowerDlg dialog(nullptr);
        dialog.SetDialogParameters(&record);
        EXPECT_EQ(GraphOf(dialog, CPowerDlg::ID_GRAPH).GetNumPoints(), 0) << rate;
        // A rate of zero, below zero, NaN or 1e9 yields no curve at all instead of a wrong or a
        // huge one, and the graph gets no points.
        EXPECT_TRUE(dialog.GetBandCurve().empty()) << rate;
        EXPECT_EQ(FindControl<wxComboBox>(dialog, CPowerDlg::ID_RESOLUTION)->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(LabelOf(dialog, CPowerDlg::ID_WINDOW_TEXT).empty());
        dialog.GetCompChSettingsFromDialog(&record);
        EXPECT_EQ(record.m_param[4], 5.0) << rate;
    }
}

using setuptest::FirRecord;

TEST(FilterSetup, CursorsAndSpinsFeedTheCutoffsAndThePreview)
{
    // The arguments are the rate, the low cut-off, the high cut-off, the order and the window.
    // They go to m_param[0], [2], [1], [3] and [4]: the low cut-off sits behind the high one, as
    // the edges do in the power record.
    CCompChannelSettings record = FirRecord(1000.0, 0.0, 500.0, 51.0, 0.0);
    CFilterDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 16458);
    dialog.SetDialogParameters(&record);
    CGenGraph& graph = GraphOf(dialog, CFilterDlg::ID_GRAPH);
    EXPECT_EQ(graph.m_graph_type, 1);
    ASSERT_EQ(dialog.GetResponse().size(), 512u);
    // With the cut-offs at 0 and at half the rate nothing is filtered. The preview draws full pass
    // at 0.9, so that level stands for no attenuation in the checks below.
    EXPECT_NEAR(dialog.GetResponse()[256], 0.9f, 1e-3);
    EXPECT_EQ(CursorAt(graph, 0), 0.0f);
    // The 512 points cover 0 to 500 Hz, and 500 Hz itself lies at 512, one past the last point. A
    // cut-off f stands at f / 500 * 512.
    EXPECT_EQ(CursorAt(graph, 1), 512.0f);
    EXPECT_EQ(LabelOf(dialog, CFilterDlg::ID_AXIS_LOW), wxT("0"));
    EXPECT_EQ(LabelOf(dialog, CFilterDlg::ID_AXIS_MIDDLE), wxT("250"));
    EXPECT_EQ(LabelOf(dialog, CFilterDlg::ID_AXIS_HIGH), wxT("500"));
    EXPECT_EQ(SpinOf(dialog, CFilterDlg::ID_LOW).GetIncrement(), 10.0);
    EXPECT_EQ(SpinOf(dialog, CFilterDlg::ID_HIGH).GetIncrement(), 0.01);

    ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_LOW), "100"));
    // 100 Hz is 100 / 500 * 512 = 102.4, which the cursor takes as the whole point 102.
    EXPECT_EQ(CursorAt(graph, 0), 102.0f);
    // High at Nyquist with a low cut-off: a high-pass.
    EXPECT_LT(dialog.GetResponse()[20], 0.6f);

    // Cursor 1 dragged past cursor 2: a band-stop, stored as dragged.
    DragCursors(graph, 307.2f, 102.4f);
    // 307.2 points are 300 Hz and 102.4 points are 100 Hz. Unlike in the power dialog, crossed
    // cursors are not swapped, because a low cut-off above the high one is how this record
    // expresses a band-stop. Point 205, at about 200 Hz, is then blocked and point 20, at about 20
    // Hz, passes.
    EXPECT_NEAR(dialog.GetLowCutoff(), 300.0, 1e-3);
    EXPECT_NEAR(dialog.GetHighCutoff(), 100.0, 1e-3);
    EXPECT_LT(dialog.GetResponse()[205], 0.6f);
    EXPECT_NEAR(dialog.GetResponse()[20], 0.9f, 0.02);

    // An even order is stored as typed; the window as chosen.
    ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_ORDER), "60"));
    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CFilterDlg::ID_WINDOW), "Blackman Window"));
    const CCompChannelSettings before = record;
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_NEAR(record.m_param[2], 300.0, 1e-3);
    EXPECT_NEAR(record.m_param[1], 100.0, 1e-3);
    EXPECT_EQ(record.m_param[3], 60.0);
    EXPECT_EQ(record.m_param[4], 4.0);
    EXPECT_EQ(record.m_param[0], before.m_param[0]);
}

TEST(FilterSetup, BadStoredValuesAreShownSafelyAndKept)
{
    // A window without a list entry keeps its value; an unusable rate draws nothing.
    for (const double rate : {0.0, -10.0, std::nan(""), 1.0e9}) {
        // Without a usable rate there is no half rate to limit the cut-offs by. The stored 1 and 2
        // still have to come back from OK, so that a bad rate does not cost the other settings.
        CCompChannelSettings record = FirRecord(rate, 1.0, 2.0, 51.0, 9.0);
        CFilterDlg dialog(nullptr);
        dialog.SetDialogParameters(&record);
        EXPECT_TRUE(dialog.GetResponse().empty()) << rate;
        EXPECT_EQ(GraphOf(dialog, CFilterDlg::ID_GRAPH).GetNumPoints(), 0) << rate;
        EXPECT_EQ(FindControl<wxComboBox>(dialog, CFilterDlg::ID_WINDOW)->GetSelection(), wxNOT_FOUND);
        dialog.GetCompChSettingsFromDialog(&record);
        EXPECT_EQ(record.m_param[4], 9.0) << rate;
        EXPECT_EQ(record.m_param[2], 1.0) << rate;
        EXPECT_EQ(record.m_param[1], 2.0) << rate;
    }
    // A cut-off that is no number shows an empty field, is previewed as 0 and survives OK until
    // it is set; the other one is taken as set.
    {
        CCompChannelSettings record = FirRecord(1000.0, std::nan(""), HUGE_VAL, 51.0, 0.0);
        CFilterDlg dialog(nullptr);
        dialog.SetDialogParameters(&record);
        EXPECT_EQ(SpinOf(dialog, CFilterDlg::ID_LOW).GetTextValue(), wxString());
        EXPECT_EQ(SpinOf(dialog, CFilterDlg::ID_HIGH).GetTextValue(), wxString());
        EXPECT_EQ(dialog.GetLowCutoff(), 0.0);
        CCompChannelSettings out = record;
        dialog.GetCompChSettingsFromDialog(&out);
        EXPECT_TRUE(std::isnan(out.m_param[2]));
        EXPECT_EQ(out.m_param[1], HUGE_VAL);
        // Setting the high cut-off ends the protection of that value alone: 300 replaces the
        // infinity, while the NaN behind the other field is still untouched and still kept.
        ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_HIGH), "300"));
        EXPECT_EQ(dialog.GetLowCutoff(), 0.0);
        dialog.GetCompChSettingsFromDialog(&out);
        EXPECT_TRUE(std::isnan(out.m_param[2]));
        EXPECT_EQ(out.m_param[1], 300.0);
    }
    // Stored values outside the spins' ranges survive OK untouched.
    CCompChannelSettings record = FirRecord(100.0, 70.0, 80.0, 701.0, 1.0);
    // A rate of 100 has its half at 50 Hz, so the cut-offs of 70 and 80 lie beyond it. Limiting
    // them, or the order of 701, while the dialog is filled would change the record on a mere OK.
    CFilterDlg dialog(nullptr);
    dialog.SetDialogParameters(&record);
    SetControlValue(&SpinOf(dialog, CFilterDlg::ID_ORDER), "abc");
    EXPECT_EQ(SpinOf(dialog, CFilterDlg::ID_ORDER).GetValue(), 701.0);
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 70.0);
    EXPECT_EQ(record.m_param[1], 80.0);
    EXPECT_EQ(record.m_param[3], 701.0);
}

// Builds a record in either form. m_param[1] and m_param[2] are the upper and lower threshold in
// channel units; m_param[3] and m_param[4] are level and width in percent, or both -1 when the
// thresholds are meant as absolute values.
CCompChannelSettings PeriodicRecord(double upper, double lower, double level, double width, int sub = 0)
{
    CCompChannelSettings record;
    record.m_fn_type = 1;
    record.m_sub_fn_type = sub;
    record.m_param[0] = 100.0;
    record.m_param[1] = upper;
    record.m_param[2] = lower;
    record.m_param[3] = level;
    record.m_param[4] = width;
    record.m_extra_param = {30.0, 1.0, 40.0, 180.0};
    return record;
}

std::vector<float> Wave()
{
    std::vector<float> points(100);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = 0.5f + 0.4f * std::sin(0.3f * static_cast<float>(i));
    return points;
}

TEST(PeriodicSetup, AbsoluteRecordShowsUnitsScaleAndLinesAndOKKeepsIt)
{
    CCompChannelSettings record = PeriodicRecord(2.0, 1.0, -1.0, -1.0);
    const CCompChannelSettings before = record;
    std::vector<float> wave = Wave();
    CPeriodicSetupDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 10000);
    dialog.SetDialogParameters(&record, wxT("mmHg"), 5.0f, 0.0f, wave.data(), static_cast<int>(wave.size()));
    EXPECT_EQ(record.m_param[3], before.m_param[3]) << "filling leaves the record";
    CFloatSpin& threshold = SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD);
    CFloatSpin& tolerance = SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE);
    // The dialog shows the thresholds 2 and 1 as their middle, 1.5, and their full distance, 1.0.
    // The tolerance is thus twice the distance from the middle to either line.
    EXPECT_DOUBLE_EQ(threshold.GetValue(), 1.5);
    EXPECT_DOUBLE_EQ(tolerance.GetValue(), 1.0);
    for (CFloatSpin* spin : {&threshold, &tolerance}) {
        EXPECT_EQ(spin->GetMin(), 0.0);
        EXPECT_EQ(spin->GetMax(), 5.0);
        // The step is a thousandth of the scale: 5 / 1000 = 0.005.
        EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.005);
    }
    EXPECT_EQ(LabelOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD_UNITS), wxT("mmHg"));
    EXPECT_EQ(LabelOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE_UNITS), wxT("mmHg"));
    CGenGraph& graph = GraphOf(dialog, CPeriodicSetupDlg::ID_GRAPH);
    EXPECT_TRUE(graph.IsShown());
    EXPECT_EQ(graph.GetCursorMode(), 2);
    // Line positions run from -1 at the bottom to 1 at the top. On a scale of 0 to 5 the threshold
    // 2 is at 2 * 2 / 5 - 1 = -0.2 and the threshold 1 at -0.6.
    EXPECT_NEAR(graph.GetCursorLocation(0), -0.2f, 1e-5);
    EXPECT_NEAR(graph.GetCursorLocation(1), -0.6f, 1e-5);
    // Opened on its own the dialog has no channels to offer, and averaging belongs to the count
    // sub-function, so both controls are hidden.
    EXPECT_FALSE(FindControl<wxComboBox>(dialog, CPeriodicSetupDlg::ID_CHANNEL)->IsShown());
    EXPECT_FALSE(FindControl<CFloatSpin>(dialog, CPeriodicSetupDlg::ID_AVERAGE)->IsShown());

    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[1], 2.0);
    EXPECT_EQ(record.m_param[2], 1.0);
    // The two -1 must come back as well: they mark the record as absolute, and a percentage
    // written here would change how the thresholds are read the next time.
    EXPECT_EQ(record.m_param[3], -1.0);
    EXPECT_EQ(record.m_param[4], -1.0);
    EXPECT_EQ(record.m_extra_param, before.m_extra_param);
    EXPECT_EQ(record.m_raw_ch[1], before.m_raw_ch[1]);
}

TEST(PeriodicSetup, PercentRecordsKeepTheirValuesAndModesSwitch)
{
    struct Case
    {
        float top, bottom;
        // Upper and lower are the level plus and minus half the width, taken of the scale. On -5
        // to 5, 60 ± 10 % are 70 % and 50 %, that is 2 and 0; on 0 to 10, 50 ± 25 % give 7.5 and
        // 2.5.
        double level, width, upper, lower;
    } cases[] = {
        {5.0f, -5.0f, 60.0, 20.0, 2.0, 0.0},
        {10.0f, 0.0f, 50.0, 50.0, 7.5, 2.5}, // a 50 % tolerance is kept past the 0..40 range
    };
    for (const Case& c : cases) {
        // The 9.0 for both thresholds fits neither case: in percent mode the percentages rule, and
        // OK computes the thresholds afresh.
        CCompChannelSettings record = PeriodicRecord(9.0, 9.0, c.level, c.width);
        CPeriodicSetupDlg dialog(nullptr);
        dialog.SetDialogParameters(&record, wxT("V"), c.top, c.bottom, nullptr, 0);
        EXPECT_TRUE(dialog.InPercentMode());
        EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), c.level);
        EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), c.width);
        EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetMin(), 1.0);
        EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetMax(), 99.0);
        EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetMin(), 0.0);
        EXPECT_FALSE(GraphOf(dialog, CPeriodicSetupDlg::ID_GRAPH).IsShown()) << "no samples: no preview";
        EXPECT_EQ(LabelOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD_UNITS), wxT("Percentage of data viewed in graph"));
        dialog.GetCompChSettingsFromDialog(&record);
        EXPECT_EQ(record.m_param[3], c.level);
        EXPECT_EQ(record.m_param[4], c.width);
        EXPECT_NEAR(record.m_param[1], c.upper, 1e-9);
        EXPECT_NEAR(record.m_param[2], c.lower, 1e-9);
    }

    // 50 % and 10 % on 0..10 become 5 and 1 and back.
    CCompChannelSettings record = PeriodicRecord(0.0, 0.0, 50.0, 10.0);
    CPeriodicSetupDlg dialog(nullptr);
    dialog.SetDialogParameters(&record, wxT("V"), 10.0f, 0.0f, nullptr, 0);
    ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_ABSOLUTE), "1"));
    EXPECT_FALSE(dialog.InPercentMode());
    // Changing the mode converts the values shown. The threshold is a position on the scale and so
    // also depends on its bottom, here 0; the tolerance is a distance and depends on the span
    // alone.
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), 5.0, 1e-9);
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), 1.0, 1e-9);
    EXPECT_EQ(LabelOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE_UNITS), wxT("V"));
    ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_PERCENT), "1"));
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), 50.0, 1e-9);
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), 10.0, 1e-9);
}

TEST(PeriodicSetup, LinesAreLimitedAndExtraParametersAlwaysFour)
{
    CCompChannelSettings record = PeriodicRecord(0.0, 0.0, 50.0, 20.0, CPeriodicSetupDlg::COUNT_SUB_FUNCTION);
    record.m_extra_param = {12.0};
    std::vector<float> wave = Wave();
    CPeriodicSetupDlg dialog(nullptr);
    dialog.SetDialogParameters(&record, wxT("V"), 10.0f, 0.0f, wave.data(), static_cast<int>(wave.size()));
    EXPECT_TRUE(FindControl<CFloatSpin>(dialog, CPeriodicSetupDlg::ID_AVERAGE)->IsShown());
    // With one stored entry the averaging is taken from it and the others read as 0: artifact
    // switch off, low rate 0.
    EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_AVERAGE).GetValue(), 12.0);
    EXPECT_FALSE(FindControl<wxCheckBox>(dialog, CPeriodicSetupDlg::ID_ARTIFACT)->GetValue());
    EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_RATE_LOW).GetValue(), 0.0);

    CGenGraph& graph = GraphOf(dialog, CPeriodicSetupDlg::ID_GRAPH);
    DragCursors(graph, 1.0f, 0.6f); // the top counts as 99 %
    // Position 1.0 is the top, held to 99 %, and 0.6 is (0.6 + 1) / 2 = 80 %. The middle of the
    // two is 89.5 and the distance 19. At the bottom, -1 and -0.6 give 1 % and 20 %, so 10.5 and
    // again 19.
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), 89.5, 1e-4);
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), 19.0, 1e-4);
    DragCursors(graph, -1.0f, -0.6f); // the bottom as 1 %
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), 10.5, 1e-4);
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), 19.0, 1e-4);
    // A tolerance beyond the spin's range is not taken: the lines snap back to the spins.
    DragCursors(graph, 0.9f, -0.9f);
    EXPECT_NEAR(SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE).GetValue(), 19.0, 1e-4);
    // 0.9 and -0.9 are 95 % and 5 %, a tolerance of 90, beyond the 40 that the spin takes. The
    // lines return to a distance of 19 % of the 2.0 between bottom and top, which is 0.38.
    EXPECT_NEAR(graph.GetCursorLocation(0) - graph.GetCursorLocation(1), 0.38f, 1e-4);

    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_extra_param, (std::vector<double>{12.0, 0.0, 0.0, 0.0}));

    // Stored extra values beyond the usual ranges survive OK, and so do values that are no number
    // (their fields show nothing).
    record.m_extra_param = {20000.0, 1.0, std::nan(""), 250000.0};
    CPeriodicSetupDlg wide(nullptr);
    wide.SetDialogParameters(&record, wxT("V"), 10.0f, 0.0f, nullptr, 0);
    EXPECT_EQ(SpinOf(wide, CPeriodicSetupDlg::ID_RATE_LOW).GetTextValue(), wxString());
    wide.GetCompChSettingsFromDialog(&record);
    ASSERT_EQ(record.m_extra_param.size(), 4u);
    EXPECT_EQ(record.m_extra_param[0], 20000.0);
    EXPECT_EQ(record.m_extra_param[1], 1.0);
    EXPECT_TRUE(std::isnan(record.m_extra_param[2]));
    EXPECT_EQ(record.m_extra_param[3], 250000.0);
}

// In both modes, with the averaging row shown, every spin shows its field and both arrows.
TEST(PeriodicSetup, ShowsEveryControlWhole)
{
    std::vector<float> wave = Wave();
    for (const bool absolute : {false, true}) {
        // Set up before the dialog is made, so that warnings from its creation and first layout
        // are collected too.
        testsupport::ToolkitWarningWatch layout;
        CCompChannelSettings record = absolute ? PeriodicRecord(2.0, 1.0, -1.0, -1.0, CPeriodicSetupDlg::COUNT_SUB_FUNCTION)
                                               : PeriodicRecord(0.0, 0.0, 50.0, 20.0, CPeriodicSetupDlg::COUNT_SUB_FUNCTION);
        CPeriodicSetupDlg dialog(nullptr);
        dialog.SetDialogParameters(&record, wxT("mmHg"), 250.0f, -250.0f, wave.data(), static_cast<int>(wave.size()));
        const std::string picture = absolute ? "periodic-setup-absolute.png" : "periodic-setup-percent.png";
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, picture));
        testsupport::ExpectNothingCutOff(dialog, picture);
        dialog.Hide();
        EXPECT_TRUE(layout.m_messages.empty()) << picture;
    }
}

TEST(PeriodicSetup, ZeroSpanOpensInAbsoluteModeWithoutNaN)
{
    CCompChannelSettings record = PeriodicRecord(4.0, 2.0, 60.0, 20.0);
    CPeriodicSetupDlg dialog(nullptr);
    dialog.SetDialogParameters(&record, wxT("V"), 3.0f, 3.0f, nullptr, 0);
    // The record is in percent, 60 and 20, but with top equal to bottom a value cannot be turned
    // into a share of the span without dividing by zero. The dialog therefore starts in absolute
    // mode and blocks the way back to percent.
    EXPECT_FALSE(dialog.InPercentMode());
    EXPECT_FALSE(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_PERCENT)->IsEnabled());
    dialog.GetCompChSettingsFromDialog(&record);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(record.m_param[i])) << i;
    // The stored thresholds are used as they are, not computed from the percentages, which on a
    // span of zero would give 3 for both.
    EXPECT_EQ(record.m_param[1], 4.0);
    EXPECT_EQ(record.m_param[2], 2.0);
}

// A vertical drag of `dy` (fraction of the scale) at template point `x`, as the graph reports it.
void DragTemplate(CGenGraph& graph, float x, float dy)
{
    // The event itself carries neither point nor offset; the dialog takes them from the graph, so
    // both are set before it is posted.
    graph.m_cursor_values[0] = x;
    graph.m_offset = dy;
    PostTvxCommandEvent(&graph, wxEVT_TVX_CHART_OFFSET_CHANGE, graph.GetId());
    testsupport::RunPendingEvents();
}

wxComboBox& ListOf(wxWindow& dialog, int id) { return *FindControl<wxComboBox>(dialog, id); }

TEST(TemplateSetup, StoredTemplateToolsAndDrags)
{
    CChannelUnitsSettings units;
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    CCompChannelSettings record;
    record.m_fn_type = 16;
    record.m_sub_fn_type = 1;
    // The record holds a pointer to the units, which have to outlive both dialogs filled from it.
    // The scale of -5 to 5 gives the span of 10 that turns drag fractions into channel units.
    record.m_units[0] = &units;
    record.m_param[1] = 0.2;
    record.m_param[2] = 7.0; // more than a third of the extra parameters: lowered to 3
    // The values are three curves of n points one behind the other: template 0, 1, 2, upper curve
    // 0.5, 1.5, 2.5 and lower curve -0.5, 0.5, 1.5. The dialog keeps the outer two as offsets from
    // the template, here +0.5 and -0.5. Ten entries allow n = 10 / 3 = 3, and the 99 is left over.
    record.m_extra_param = {0.0, 1.0, 2.0, 0.5, 1.5, 2.5, -0.5, 0.5, 1.5, 99.0};
    const CCompChannelSettings before = record;

    CTemplateDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetId(), 16794);
    dialog.SetDialogParameters(&record, nullptr);
    EXPECT_EQ(dialog.GetCurves().Size(), 3);
    CFloatSpin& tolerance = SpinOf(dialog, CTemplateDialog::ID_TOLERANCE);
    EXPECT_EQ(tolerance.GetMax(), 5.0);
    EXPECT_DOUBLE_EQ(tolerance.GetIncrement(), 0.05);
    // Sub-function 1 is the variable type, which has no single tolerance to set. Without data, a
    // null pointer here, there is nothing to cut a new template from, so the button to create one
    // is hidden.
    EXPECT_FALSE(tolerance.IsShown());
    EXPECT_FALSE(FindControl<wxButton>(dialog, CTemplateDialog::ID_CREATE)->IsShown());

    // Freehand on the lower curve, then block move on the upper: the lower returns to lock.
    ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_LOW_TOOL), "freehand Move using"));
    EXPECT_TRUE(FindControl<wxSpinCtrl>(dialog, CTemplateDialog::ID_LOW_WIDTH)->IsShown());
    CGenGraph& graph = GraphOf(dialog, CTemplateDialog::ID_TEMPLATE_GRAPH);
    DragTemplate(graph, 1.0f, 0.1f); // 0.1 of a span of 10: 1 unit
    EXPECT_NEAR(dialog.GetCurves().m_low_offset[1], -0.5 + 1.0, 1e-5);
    // A freehand move pulls the neighbours along by a bell-shaped weight. One point away it is
    // exp(-0.5) = 0.6065 at this width, so the low offset there goes from -0.5 to 0.1065, while
    // the dragged point moves by the full unit.
    EXPECT_NEAR(dialog.GetCurves().m_low_offset[0], -0.5 + 0.6065, 1e-3);
    ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_HIGH_TOOL), "Block Move curve"));
    // A drag gives a point and an offset but no curve, so one curve at most may have a tool.
    // Choosing one for the upper curve sets the lower list back to entry 0, lock, and hides its
    // width field.
    EXPECT_EQ(ListOf(dialog, CTemplateDialog::ID_LOW_TOOL).GetSelection(), 0);
    EXPECT_FALSE(FindControl<wxSpinCtrl>(dialog, CTemplateDialog::ID_LOW_WIDTH)->IsShown());
    // -0.05 of the span of 10 is -0.5 units. A block move shifts each point alike, and so the
    // upper offsets of 0.5 end at 0.
    DragTemplate(graph, 0.0f, -0.05f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(dialog.GetCurves().m_high_offset[static_cast<size_t>(i)], 0.0, 1e-5) << i;

    // Reset answered No keeps the curve; the list returns to lock either way.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_NO, {"Are you sure you want to reset the tolerances", "Reset Tolerances"});
        ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_LOW_TOOL), "Reset curve"));
    }
    EXPECT_EQ(ListOf(dialog, CTemplateDialog::ID_LOW_TOOL).GetSelection(), 0);
    EXPECT_NEAR(dialog.GetCurves().m_low_offset[1], 0.5, 1e-5);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_YES);
        ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_LOW_TOOL), "Reset curve"));
    }
    // Reset sets the offsets to 0, which lays the curve on the template; it does not return to the
    // stored -0.5.
    EXPECT_EQ(dialog.GetCurves().m_low_offset, std::vector<float>(3, 0.0f));

    // Switching to fixed and back keeps the shaped curves until the tolerance moves.
    ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_TYPE), "fixed"));
    EXPECT_TRUE(tolerance.IsShown());
    ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_TYPE), "Variable"));
    EXPECT_NEAR(dialog.GetCurves().m_high_offset[0], 0.0, 1e-5);
    EXPECT_FALSE(tolerance.IsShown());

    EXPECT_EQ(record.m_extra_param, before.m_extra_param) << "editing leaves the record until OK";
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 3.0);
    ASSERT_EQ(record.m_extra_param.size(), 9u);
    // Entry 6 is the first point of the lower curve, written as template plus offset: 0 + 0. Nine
    // entries remain, three times n, so the left-over 99 is gone.
    EXPECT_EQ(record.m_extra_param[6], 0.0);
    EXPECT_NEAR(record.m_extra_param[3], 0.0, 1e-5);
    EXPECT_EQ(record.m_sub_fn_type, 1);

    // A negative n opens with no template; OK stores none.
    record.m_param[2] = -4.0;
    CTemplateDialog empty(nullptr);
    empty.SetDialogParameters(&record, nullptr);
    EXPECT_EQ(empty.GetCurves().Size(), 0);
    DragTemplate(GraphOf(empty, CTemplateDialog::ID_TEMPLATE_GRAPH), 0.0f, 0.5f);
    empty.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 0.0);
    EXPECT_TRUE(record.m_extra_param.empty());
}

// The tests on this fixture share one course: add computed channels, show the chart, queue what to
// do with the dialog, and let SetupFunction open it. After OK they read the record; for Cancel
// they compare the settings as text with those taken just before.
class GraphSetupOnChart : public setuptest::SetupDialogTest
{
};

TEST_F(GraphSetupOnChart, AutoCorrelationOKStoresTheRunAndCancelLeavesTheSettings)
{
    const int k = AddComputed(9, 0, 0);
    ShowChart();
    int shown = 0;
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "AutoCorrelation Dialog",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 12079);
                CGenGraph& graph = GraphOf(dialog, CAutoCorellationDialog::ID_GRAPH);
                shown = graph.GetNumPoints();
                EXPECT_TRUE(graph.IsShown());
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "autocorrelation.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    ASSERT_GT(shown, 0);
    // Whole-number division with the multiplication first. The difference is not simply half the
    // points: for 7 it gives 21 / 4 - 7 / 4 = 5 - 1 = 4, where 7 / 2 would be 3.
    EXPECT_EQ(static_cast<int>(Record(k).m_extra_param.size()), 3 * shown / 4 - shown / 4);

    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "AutoCorrelation Dialog",
            [&](wxDialog& dialog) {
                GraphOf(dialog, CAutoCorellationDialog::ID_GRAPH).SetCursors(0.0f, 1.0f);
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(GraphSetupOnChart, PowerOKStoresTheBandAndCancelLeavesTheSettings)
{
    const int k = AddComputed(10, 0, 0);
    // The stored window length, to be compared after OK: the text in the dialog is derived from
    // the resolution and must not find its way into this field.
    const double window = Record(k).m_param[3];
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Power Setup Dialog",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 16453);
                EXPECT_EQ(FindControl<wxComboBox>(dialog, CPowerDlg::ID_RESOLUTION)->GetValue(), wxT("0.1 Hz"));
                EXPECT_EQ(LabelOf(dialog, CPowerDlg::ID_WINDOW_TEXT), wxT("Corresponds to 10 Second Window"));
                const std::vector<float>& curve = static_cast<CPowerDlg&>(dialog).GetBandCurve();
                ASSERT_FALSE(curve.empty());
                EXPECT_EQ(curve.front(), 1.0f);
                EXPECT_EQ(curve.back(), 1.0f);
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPowerDlg::ID_LOW), "2"));
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPowerDlg::ID_HIGH), "8"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "power_band.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    EXPECT_DOUBLE_EQ(Record(k).m_param[2], 2.0);
    EXPECT_NEAR(Record(k).m_param[1], 8.0, 1e-5);
    EXPECT_EQ(Record(k).m_param[4], 2.0);
    EXPECT_EQ(Record(k).m_param[3], window);

    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Power Setup Dialog",
            [&](wxDialog& dialog) {
                DragCursors(GraphOf(dialog, CPowerDlg::ID_GRAPH), 5.0f, 30.0f);
                ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CPowerDlg::ID_RESOLUTION), "1 Hz"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(GraphSetupOnChart, FilterOKStoresTheCutoffsAndCancelLeavesTheSettings)
{
    const int k = AddComputed(7, 0, 0);
    const double rate = Record(k).m_param[0];
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Filter Setup Dialog",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 16458);
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_LOW), "10"));
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_HIGH), "30"));
                EXPECT_FALSE(static_cast<CFilterDlg&>(dialog).GetResponse().empty());
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "fir_filter.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    EXPECT_EQ(Record(k).m_param[2], 10.0);
    EXPECT_EQ(Record(k).m_param[1], 30.0);
    EXPECT_EQ(Record(k).m_param[0], rate);

    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Filter Setup Dialog",
            [&](wxDialog& dialog) {
                DragCursors(GraphOf(dialog, CFilterDlg::ID_GRAPH), 300.0f, 100.0f);
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CFilterDlg::ID_ORDER), "11"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(GraphSetupOnChart, PeriodicOffersEarlierChannelsStoresOnOKAndCancelLeavesTheSettings)
{
    const int first = AddComputed(1, 0, 0);
    const int k = AddComputed(1, 0, 1);
    // A percentage record with no second channel: the -1 in m_raw_ch[1] matches no list entry, so
    // the list opens without a selection and OK has to keep the -1.
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_raw_ch[1] = -1;
        r.m_param[3] = 50.0;
        r.m_param[4] = 10.0;
    });
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 10000);
                wxComboBox& list = *FindControl<wxComboBox>(dialog, CPeriodicSetupDlg::ID_CHANNEL);
                EXPECT_TRUE(list.IsShown());
                EXPECT_EQ(list.GetSelection(), wxNOT_FOUND);
                std::vector<int> ids;
                for (unsigned i = 0; i < list.GetCount(); ++i)
                    ids.push_back(static_cast<int>(reinterpret_cast<wxIntPtr>(list.GetClientData(i))));
                // The list offers the two inputs and the computed channel before this one. The
                // channel k itself is missing, so a rate cannot be timed by its own output.
                EXPECT_EQ(ids, (std::vector<int>{0, 1, FIRST_COMPUTED + first}));
                // Data in view: the percentages are of its range, and the dialog says so.
                EXPECT_TRUE(FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE)->IsShown());
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD), "40"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "periodic_setup.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    EXPECT_EQ(Record(k).m_raw_ch[1], -1) << "no channel chosen: the stored one is kept";
    EXPECT_EQ(Record(k).m_extra_param.size(), 4u);
    // The first channel shows its 200 rows, 0.25 × i for i = 0 … 199: 40 % ± 5 % of 0 … 49.75
    // are the thresholds 22.3875 and 17.4125, kept as values.
    int first_id = 0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    ASSERT_EQ(doc->FindDsplChannelByMappedIndex(first_id)->GetSize(), 200);
    EXPECT_NEAR(Record(k).m_param[1], 22.3875, 1e-4);
    EXPECT_NEAR(Record(k).m_param[2], 17.4125, 1e-4);
    // -1 in both fields turns the record into an absolute one. The percentages were of the data in
    // view at that moment, so they are spent once the thresholds are computed, and nothing has to
    // wait for a recording.
    EXPECT_EQ(Record(k).m_param[3], -1.0);
    EXPECT_EQ(Record(k).m_param[4], -1.0);
    EXPECT_FALSE(Record(k).m_percent_of_first_data);

    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                wxComboBox& list = *FindControl<wxComboBox>(dialog, CPeriodicSetupDlg::ID_CHANNEL);
                ASSERT_GT(list.GetCount(), 1u);
                ASSERT_TRUE(SetControlValue(&list, list.GetString(1).ToStdString()));
                // The record is absolute after the first OK, so 0.5 is a tolerance in channel
                // units here, not a percentage.
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE), "0.5"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(GraphSetupOnChart, TemplateCreatedInFixedModeStoresTheToleranceCurves)
{
    const int k = AddComputed(16, 0, 0);
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Template Match Dialog",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 16794);
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CTemplateDialog::ID_TOLERANCE), "0.5"));
                // The crossed cursors at 20 and 10 are put in order, and the point under the right
                // one is left out: 20 - 10 = 10 points.
                GraphOf(dialog, CTemplateDialog::ID_DATA_GRAPH).SetCursors(20.0f, 10.0f);
                ASSERT_TRUE(testsupport::ClickButton(dialog, CTemplateDialog::ID_CREATE));
                EXPECT_EQ(static_cast<CTemplateDialog&>(dialog).GetCurves().Size(), 10);
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "template_match.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    ASSERT_EQ(Record(k).m_param[2], 10.0);
    const std::vector<double>& extra = Record(k).m_extra_param;
    ASSERT_EQ(extra.size(), 30u);
    for (size_t i = 0; i < 10; ++i) {
        // The 30 entries are three curves of ten: template, template plus tolerance, template
        // minus tolerance. The template depends on the recording, so just the distances are fixed
        // numbers.
        EXPECT_NEAR(extra[10 + i], extra[i] + 0.5, 1e-5) << i;
        EXPECT_NEAR(extra[20 + i], extra[i] - 0.5, 1e-5) << i;
    }

    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Template Match Dialog",
            [&](wxDialog& dialog) {
                GraphOf(dialog, CTemplateDialog::ID_DATA_GRAPH).SetCursors(0.0f, 40.0f);
                ASSERT_TRUE(testsupport::ClickButton(dialog, CTemplateDialog::ID_CREATE));
                ASSERT_TRUE(SetControlValue(&ListOf(dialog, CTemplateDialog::ID_TYPE), "Variable"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

} // namespace

// A rate set up on an empty chart: its percentages would be taken from the empty axis (±5 V),
// which says nothing about the signal to come. The dialog says so and the record waits for the
// first screen recorded; in absolute values, or after Cancel, nothing waits.
class PeriodicSetupOnEmptyChart : public setuptest::SetupDialogTest
{
protected:
    // Leaves the document without a recorded block, so the chart has an empty axis and no data in
    // view.
    void AddBlocks() override {}
};

TEST_F(PeriodicSetupOnEmptyChart, PercentagesWaitForTheFirstScreenAndTheDialogSaysSo)
{
    const int k = AddComputed(1, 0, 0);
    ShowChart();
    ASSERT_EQ(Record(k).m_param[3], 60.0);
    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) { dialog.Hide(); }, wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
    EXPECT_FALSE(Record(k).m_percent_of_first_data);

    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                const wxStaticText* note = FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE);
                ASSERT_TRUE(note);
                EXPECT_TRUE(note->IsShown());
                EXPECT_EQ(note->GetLabel(), wxT("No data in view: the recording will take these percentages of the "
                                                "range of its first screen."));
                EXPECT_EQ(SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD).GetValue(), 60.0);
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "periodic_setup_empty_chart.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    EXPECT_TRUE(Record(k).m_percent_of_first_data);
    // With no data there is nothing to compute thresholds from, so the percentages stay in the
    // record instead of giving way to -1, and the flag says that they are still to be applied.
    EXPECT_EQ(Record(k).m_param[3], 60.0);

    // Absolute values say themselves what they are.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_ABSOLUTE), "1"));
                EXPECT_FALSE(FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE)->IsShown());
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    // Switching to absolute values clears the flag that the earlier OK had set. Left on, it would
    // mark thresholds entered as values as still waiting for the first screen.
    EXPECT_FALSE(Record(k).m_percent_of_first_data);
    EXPECT_EQ(Record(k).m_param[3], -1.0);
}

// An ECG-like trace recorded before the set-up: spikes of 1 mV, 20 rows wide, every 800 rows at
// 1000 samples per second (75 beats per minute) over a baseline of 0, shown on a ±5 axis. A rate
// in percent takes its percentages of the data in view (0 to 1), not of the axis (where 40 to 60 %
// would be -1 to 1 and no beat would cross), says so, and finds every beat.
class PeriodicSetupOnData : public setuptest::SetupDialogTest
{
protected:
    void AddBlocks() override
    {
        // 8000 rows with a spike at each multiple of 800 make ten beats in eight seconds.
        AddBlock(0, 8000, 1000.0, [](int i) { return i % 800 < 20 ? 1.0 : 0.0; });
    }
    // A rate of input 0, timed by input 0, on the chart shown: its index.
    int AddRateOnTheChart()
    {
        const int k = AddComputed(1, 0, 0);
        EditRecord(k, [](CCompChannelSettings& r) { r.m_raw_ch[1] = 0; });
        ShowChart();
        return k;
    }
};

TEST_F(PeriodicSetupOnData, PercentagesAreOfTheDataInViewAndTheRateFindsTheBeats)
{
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_analog_units[0].m_scale_max = 5.0;
    s.m_analog_units[0].m_scale_min = -5.0;
    // The axis is widened before the rate is added and the chart is shown, so the dialog meets
    // data of 0 to 1 on a scale of -5 to 5. If the two ranges were the same, the test could not
    // tell which one the percentages are taken of.
    doc->SetAcquisitionSettings(s, false, false);
    const int k = AddRateOnTheChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_PERCENT)->GetValue());
                ASSERT_TRUE(testsupport::TypeAndTab(&SpinOf(dialog, CPeriodicSetupDlg::ID_THRESHOLD), "50"));
                ASSERT_TRUE(testsupport::TypeAndTab(&SpinOf(dialog, CPeriodicSetupDlg::ID_TOLERANCE), "20"));
                const wxStaticText* note = FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE);
                ASSERT_TRUE(note);
                EXPECT_TRUE(note->IsShown());
                EXPECT_TRUE(note->GetLabel().StartsWith(wxT("Percentages of the data in view, 0")))
                    << note->GetLabel();
                // The preview's lines stand where the thresholds are on the ±5 axis: 0.6 and 0.4
                // are 56 % and 54 % of it (cursor positions 0.12 and 0.08).
                int mode = 0;
                std::vector<float> lines;
                GraphOf(dialog, CPeriodicSetupDlg::ID_GRAPH).GetCursorLocations(mode, lines);
                ASSERT_GE(lines.size(), 2u);
                // The test does not depend on the order of the two lines: the larger position is
                // taken as the upper. A value v stands at v / 5 on this axis, so 0.6 gives 0.12.
                EXPECT_NEAR(std::max(lines[0], lines[1]), 0.12f, 1e-4f);
                EXPECT_NEAR(std::min(lines[0], lines[1]), 0.08f, 1e-4f);
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "periodic_setup_data_in_view.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    // 50 % ± 10 % of 0 … 1: the thresholds 0.6 and 0.4, kept as values.
    EXPECT_NEAR(Record(k).m_param[1], 0.6, 1e-6);
    EXPECT_NEAR(Record(k).m_param[2], 0.4, 1e-6);
    EXPECT_EQ(Record(k).m_param[3], -1.0);
    EXPECT_FALSE(Record(k).m_percent_of_first_data);

    ASSERT_EQ(doc->SetDisplayTime(), 0);
    int id = FIRST_COMPUTED + k;
    CDisplayChannel* rate = doc->FindDsplChannelByMappedIndex(id);
    ASSERT_TRUE(rate);
    ASSERT_GT(rate->GetSize(), 0);
    // From the second beat on: 60 s × 1000 / 800 rows = 75 beats per minute.
    const long last = rate->GetSize() - 1;
    // A rate needs two beats, so the early samples have no full interval behind them; the last one
    // has.
    EXPECT_NEAR(rate->GetOfflineValueAtCursor(last), 75.0, 1e-3);
}

// A flat trace in view (0.5 throughout, as with the leads off): its range says nothing, so a rate
// in percent cannot take its percentages of it. The set-up says that the data in view is flat and
// has nothing to count; the rate is 0 throughout, as the trace has no beats.
class PeriodicSetupOnFlatData : public PeriodicSetupOnData
{
protected:
    void AddBlocks() override
    {
        // 4000 equal samples have no span: lowest and highest are both 0.5, so a percentage of the
        // range would come out as 0.5 whatever it is.
        AddBlock(0, 4000, 1000.0, [](int) { return 0.5; });
    }
};

TEST_F(PeriodicSetupOnFlatData, TheSetUpSaysTheDataInViewIsFlat)
{
    const int k = AddRateOnTheChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_PERCENT)->GetValue());
                const wxStaticText* note = FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE);
                ASSERT_TRUE(note);
                EXPECT_TRUE(note->IsShown());
                EXPECT_TRUE(note->GetLabel().StartsWith(wxT("The data in view is flat, 0.500 "))) << note->GetLabel();
                EXPECT_TRUE(note->GetLabel().Contains(wxT("it has no beats or cycles to count"))) << note->GetLabel();
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "periodic_setup_flat_data.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    int id = FIRST_COMPUTED + k;
    CDisplayChannel* rate = doc->FindDsplChannelByMappedIndex(id);
    ASSERT_TRUE(rate);
    ASSERT_GT(rate->GetSize(), 0);
    // First, middle and last sample stand for the whole trace. The casts give the three positions
    // one type, which the braced list needs.
    for (long i : {0L, static_cast<long>(rate->GetSize()) / 2, static_cast<long>(rate->GetSize()) - 1})
        EXPECT_EQ(rate->GetOfflineValueAtCursor(i), 0.0) << i;
}
