// The spirometer set-up and the flow-head calibration: opened from the main chart's "Setup
// Function" and the main frame's flow-head calibration call on a document with recorded syringe
// strokes, what OK stores, what Cancel leaves, the calibrations and the calibration file.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/CFloatSpin.h"
#include "datamodule/CDataModule.h"
#include "graphs/ScaleEntry.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "common/SafeSave.h"
#include "model/CDisplayChannel.h"
#include "setup/FlowCalFile.h"
#include "setup/StrokeCalibration.h"
#include "setup/ui/CFlowHeadCalDlg.h"
#include "setup/ui/CSpiroCalDlg.h"
#include "setup/ui/GraphCursors.h"
#include "setup/ui/SetupDialogFixture.h"
#include "support/TestSupport.h"

using testsupport::ClickButton;
using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

// Used both to generate the strokes and to work out the mean a stroke must have, so the recorded
// flow and the expected baseline rest on the same figure.
constexpr double kFlowPi = 3.14159265358979323846;
// Rows of zero flow before the first stroke. Cursor positions below count on rows 0 to 199 being
// flat, such as 150 and 50, so shortening the rest moves those cursors into a stroke.
constexpr int kRestRows = 200;
constexpr int kStrokes = 4;

// 2 s without flow, then four syringe strokes (half sines of 1.2 s, alternating) 2 s apart, at
// 100 samples per second: the 10 s the chart shows.
double SyringeFlow(int i)
{
    // Without this return, a row just before the strokes would give a negative remainder: row 199
    // has k = 0 and at = -1, which is a small negative flow instead of zero.
    if (i < kRestRows)
        return 0.0;
    // Each stroke owns 200 rows: 120 of flow, then 80 at rest. Row 410 gives k = 1 and at = 10,
    // early in the second stroke; row 330 gives k = 0 and at = 130, the rest after the first.
    const int k = (i - kRestRows) / 200;
    const int at = (i - kRestRows) % 200;
    if (k >= kStrokes || at >= 120)
        return 0.0;
    // Even strokes are positive and odd ones negative. The half-row offset samples the half sine
    // at the middle of each row, so the 120 values are symmetrical and the first and last are
    // small but not zero.
    return (k % 2 ? -0.35 : 0.35) * std::sin(kFlowPi * (at + 0.5) / 120.0);
}

// The control must exist and be a wxTextCtrl, as the pointer is used unchecked. Tests that expect
// a field to be absent compare FindControl with nullptr instead.
wxString TextOf(wxWindow& dialog, int id)
{
    return FindControl<wxTextCtrl>(dialog, id)->GetValue();
}
// False both for a hidden control and for an id the dialog does not have. IsShown reads the
// control's own flag, so this also works on a dialog that was never put on screen.
bool Shown(wxWindow& dialog, int id)
{
    wxWindow* w = dialog.FindWindow(id);
    return w && w->IsShown();
}
// Returns a reference into the dialog, valid only while the dialog lives, so it is fetched inside
// the callback that fills the dialog.
CGenGraph& GraphIn(wxWindow& dialog, int id)
{
    return *FindControl<CGenGraph>(dialog, id);
}

// Supplies the recording that the set-up tests share. Settings are read back with Record(k) after
// Setup returns, since that is when the dialog's answer has taken effect.
class SpirometerOnChart : public setuptest::SetupDialogTest
{
protected:
    // 200 + 4 x 200 = 1000 rows at 100 per second, which is 10 s. The calibration test requires
    // the dialog to show exactly this many points.
    void AddBlocks() override { AddBlock(0, kRestRows + kStrokes * 200, 100.0, SyringeFlow); }

    // Opens "Setup Function" of computed channel k, runs `fill` in the dialog and answers `code`.
    void Setup(int k, const std::function<void(CSpiroCalDlg&)>& fill, int code)
    {
        testsupport::ScopedDialogExpectations expectations;
        // The downcast is unchecked, so the title given here has to be that of a CSpiroCalDlg.
        // `fill` is held by reference, which is enough because the dialog opens and closes within
        // this call.
        testsupport::ExpectDialog(
            "Spirometer Calibration Dialog", [&](wxDialog& dialog) { fill(static_cast<CSpiroCalDlg&>(dialog)); },
            code);
        // Comes last because the answer to the dialog has to be registered before the dialog
        // opens.
        SetupFunction(k);
    }
};

TEST_F(SpirometerOnChart, NewChannelsOpenWithTheirDefaultsAndOKStoresThem)
{
    const int k2 = AddComputed(4, 2, 0);
    const int k8 = AddComputed(4, 8, 0);
    ShowChart();
    Setup(
        k2,
        [&](CSpiroCalDlg& dialog) {
            EXPECT_EQ(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD)->GetSelection(), 0);
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CSpiroCalDlg::ID_RESET_TYPE)->GetValue(), wxT("No Reset"));
            // The value field belongs to "Reset After"; with "No Reset" there is nothing to enter.
            EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_RESET_VALUE));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_BASELINE), wxT("5.000000"));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION), wxT("0.450000"));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_PRESSURE), wxT("760.000000"));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_INHALED), wxT("0.000000"));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_HUMIDITY), wxT("60"));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_EXHALED), wxT("29"));
            EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_CALIBRATION));
            EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_LOAD));
            EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_GRAPH));
            EXPECT_GT(dialog.GetDisplayPoints(), 0);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "spirometer_setup.png"));
            // The dialog is hidden again after the screenshot, before the expected answer closes
            // it.
            dialog.Hide();
        },
        wxID_OK);
    // Element 0 is the pressure, 3 the index of the flow head, 4 the exhaled and 5 the humidity
    // entry, and 6 the baseline mode. The other tests read the same positions, so a change of
    // layout has to be made in all of them.
    EXPECT_EQ(Record(k2).m_extra_param, (std::vector<double>{760, 0, 0, 0, 29, 60, 0}));
    EXPECT_EQ(Record(k2).m_param[1], 0.0);

    Setup(
        k8,
        [&](CSpiroCalDlg& dialog) {
            EXPECT_EQ(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD)->GetSelection(), 1);
            EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_RESET_TYPE));
            // Shown() would be false for a hidden field too. The null pointer proves that this
            // sub-function does not have the field at all.
            EXPECT_EQ(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_INHALED), nullptr);
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_EXHALED), wxT("25"));
        },
        wxID_OK);
    EXPECT_EQ(Record(k8).m_extra_param, (std::vector<double>{760, 25, 23.8, 1, 25, 50, 0}));

    // Sub-functions 0 and 1 show no atmospheric rows.
    for (int sub : {0, 1}) {
        const int k = AddComputed(4, sub, 0);
        ShowChart();
        Setup(
            k,
            [&](CSpiroCalDlg& dialog) {
                EXPECT_EQ(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_PRESSURE), nullptr);
                // A failing ASSERT inside the lambda leaves only the lambda; the dialog is still
                // answered and the checks after Setup still run.
                ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD), "Flow head 3"));
                ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_BASELINE_MODE),
                                            "Baseline = "));
            },
            wxID_OK);
        // "Flow head 3" is stored as index 2 and "Baseline = " as mode 1. The pressure of 760 is
        // in the record even though the dialog had no field for it.
        EXPECT_EQ(Record(k).m_extra_param, (std::vector<double>{760, 0, 0, 2, 0, 50, 1})) << sub;
    }
}

// "1 Liter = ... Volts" holds a gain code, not volts per litre: the line under the field shows the
// gain k the number stands for, for the flow head chosen, as the user types.
TEST_F(SpirometerOnChart, TheCalibrationFieldShowsTheGainItsNumberStandsFor)
{
    const int k = AddComputed(4, 0, 0);
    ShowChart();
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            auto* gain = FindControl<wxStaticText>(dialog, CSpiroCalDlg::ID_CALIBRATION_GAIN);
            ASSERT_NE(gain, nullptr);
            // The default 0.45: k = 1.3 - 2 x 0.45 / 1.1 = 0.48182.
            EXPECT_EQ(gain->GetLabel().utf8_string(), "(a gain code, not volts: k = 0.4818)");
            // Typed rather than set, because the gain line has to follow the user's own input. The
            // text stays 0.11 through the loop below, so only the choice of head changes the gain
            // shown.
            ASSERT_TRUE(testsupport::TypeAndTab(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_CALIBRATION), "0.11"));
            // k = 1.3 - 0.22 / 1.1 = 1.1; the second head times 5, the third divided by 0.264.
            struct Case
            {
                const char* head;
                const char* shown;
            };
            // The gain is shown with four significant digits: 1.1 / 0.264 = 4.1667 appears as
            // 4.167, while 1.1 and 5.5 get no trailing zeros.
            for (const Case& c : {Case{"Flow head 1", "(a gain code, not volts: k = 1.1)"},
                                  Case{"Flow head 2", "(a gain code, not volts: k = 5.5)"},
                                  Case{"Flow head 3", "(a gain code, not volts: k = 4.167)"}}) {
                ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD), c.head));
                EXPECT_EQ(gain->GetLabel().utf8_string(), c.shown) << c.head;
                EXPECT_TRUE(gain->IsShown());
            }
            EXPECT_FALSE(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_CALIBRATION)->GetToolTipText().empty());
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "spirometer_calibration_gain.png"));
            // The calibrated head has no such field, and no line for it.
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD), "Calibrated"));
            EXPECT_FALSE(gain->IsShown());
            dialog.Hide();
        },
        wxID_CANCEL);
}

// The record starts with a reset value that does not fit its reset type. Opening the dialog puts
// that right, and the correction outlives Cancel, while everything entered in the dialog is
// dropped.
TEST_F(SpirometerOnChart, CancelKeepsOnlyTheResetCorrection)
{
    const int k = AddComputed(4, 1, 0);
    // m_param[2] = 2 means "Reset Every Cycle", which uses no value, so the 3 in m_param[1] is
    // left over and is what gets corrected to 0.
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_param[1] = 3.0;
        r.m_param[2] = 2.0;
    });
    // A copy, taken before the dialog opens, so that the comparison at the end is with the old
    // contents and not with the record itself.
    const std::vector<double> extra = Record(k).m_extra_param;
    ShowChart();
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            EXPECT_EQ(FindControl<wxComboBox>(dialog, CSpiroCalDlg::ID_RESET_TYPE)->GetValue(),
                      wxT("Reset Every Cycle"));
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_CALIBRATION), "0.9"));
            // Picks a type that differs from the stored one, so that m_param[2] still being 2
            // afterwards shows that the choice was discarded.
            ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, CSpiroCalDlg::ID_RESET_TYPE), "Reset After"));
            EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_RESET_VALUE));
        },
        wxID_CANCEL);
    EXPECT_EQ(Record(k).m_param[1], 0.0);
    EXPECT_EQ(Record(k).m_param[2], 2.0);
    // The default calibration, not the 0.9 entered before Cancel.
    EXPECT_EQ(Record(k).m_param[4], 0.45);
    EXPECT_EQ(Record(k).m_extra_param, extra);
}

TEST_F(SpirometerOnChart, SyringeStrokesCalibrateTheFixedHeadAndTheBaseline)
{
    const int k = AddComputed(4, 1, 0);
    ShowChart();
    // Filled inside the dialog callback and needed again after OK, to check the stored
    // calibration.
    double expected = 0.0;
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            const int n = dialog.GetDisplayPoints();
            ASSERT_EQ(n, kRestRows + kStrokes * 200);
            CGenGraph& graph = GraphIn(dialog, CSpiroCalDlg::ID_GRAPH);
            // The first cursor starts a third of the way along, read here on a scale from -1 to 1.
            // With 1000 points, n / 3 is 333 and the location is 2 x 333 / 1000 - 1 = -0.334.
            EXPECT_FLOAT_EQ(graph.GetCursorLocation(0), 2.0f * (n / 3) / n - 1.0f);

            // Cursors around the strokes.
            graph.SetCursors(150.0f, static_cast<float>(n - 1));
            std::vector<double> d;
            // Rebuilds the dialog's input: the points from the first cursor up to but not
            // including the second, each less the flow at the first cursor.
            for (int i = 150; i < n - 1; ++i)
                d.push_back(SyringeFlow(i) - SyringeFlow(150));
            ASSERT_TRUE(strokecal::FixedHeadCalibration(d, CDisplayChannel::m_current_display_speed, 1.0, 0,
                                                        expected));
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
            // The field holds six decimals, so rounding alone can move the value by up to
            // 0.0000005; the tolerance allows for that.
            EXPECT_NEAR(scaleentry::ParseEntry(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION)), expected, 1e-6);
            // Shows that the button changed the field; without this, a result left at the default
            // could go unnoticed if the expected value happened to be close to it.
            EXPECT_NE(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION), wxT("0.450000"));

            // A volume that is not a positive number is refused with a message; the calibration
            // shown stays.
            const wxString calibrated = TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION);
            // The last two entries are the subtle ones: a lenient parser would read 1 from "1,5"
            // and accept "nan" as a number, although it is not greater than 0.
            for (const char* junk : {"abc", "", "0", "-1", "1,5", "nan"}) {
                ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_VOLUME), junk));
                // Registered anew on each pass, before the click, because every refused volume
                // brings up its own message.
                testsupport::ExpectMessageBox(wxID_OK,
                                              {"Error: The syringe volume must be a number greater than 0",
                                               "Warning Dialog"});
                ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
                EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION), calibrated) << junk;
            }
            // So is a typed baseline that is no number.
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_VOLUME), "1"));
            ASSERT_TRUE(
                SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_BASELINE_MODE), "Baseline = "));
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_BASELINE), "x"));
            testsupport::ExpectMessageBox(wxID_OK, {"Error: The baseline must be a number", "Warning Dialog"});
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION), calibrated);
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_BASELINE_MODE),
                                        "Baseline: Use first"));
            // A cursor outside the points: nothing happens.
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_CALIBRATION), "0.715000"));
            // Only the first cursor is outside the points, which run from 0 to 999; 500 is a valid
            // position. One bad cursor is enough to stop the calibration.
            graph.SetCursors(-5.0f, 500.0f);
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
            EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_CALIBRATION), wxT("0.715000"));
            // Puts the calibrated value back in place of the marker, since OK stores whatever the
            // field holds.
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_CALIBRATION),
                                        std::string(scaleentry::FormatEntry(expected).utf8_str())));

            // "Baseline = " shows the button, which takes the mean between the cursors.
            EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_SET_BASELINE));
            ASSERT_TRUE(
                SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_BASELINE_MODE), "Baseline = "));
            EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_SET_BASELINE));
            EXPECT_EQ(FindControl<wxStaticText>(dialog, CSpiroCalDlg::ID_BASELINE_UNITS)->GetLabel(), wxString());
            // Exactly the 120 rows of the first stroke. The mean of a half sine is 2 / pi of its
            // peak, so 0.35 gives about 0.2228. Counting row 320, which is zero, as well would
            // give about 0.2210 and miss the tolerance.
            graph.SetCursors(kRestRows, kRestRows + 120);
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_SET_BASELINE));
            EXPECT_NEAR(scaleentry::ParseEntry(TextOf(dialog, CSpiroCalDlg::ID_BASELINE)), 0.35 * 2.0 / kFlowPi, 1e-3);
            // The mean of a stroke is no true baseline. It is set back to 0 so that the volume
            // computed after OK is not shifted by it.
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_BASELINE), "0"));
        },
        wxID_OK);
    EXPECT_NEAR(Record(k).m_param[4], expected, 1e-6);
    EXPECT_EQ(Record(k).m_param[3], 0.0);
    EXPECT_EQ(Record(k).m_extra_param[6], 1.0);
    // The channel was computed again with the new calibration: the first stroke is 1 L.
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    int id = FIRST_COMPUTED + k;
    const CDisplayChannel* volume = doc->FindDsplChannelByMappedIndex(id);
    ASSERT_NE(volume, nullptr);
    // Both rows are at rest: 190 before the first stroke and 370 after it ended at row 320. Their
    // difference is therefore the whole first stroke and nothing of the second, which starts at
    // row 400.
    EXPECT_NEAR(volume->GetOfflineValueAtCursor(kRestRows + 170) - volume->GetOfflineValueAtCursor(kRestRows - 10),
                1.0, 0.02);
}

TEST_F(SpirometerOnChart, CalibratedHeadLoadsACurveAndCalibratesItsGain)
{
    testsupport::TempDir dir;
    const std::string good = dir.File("syringe head.tvxfcd");
    // A flat curve: 101 equal values, 0.005 apart. The count is what the later size checks look
    // for.
    ASSERT_TRUE(flowcal::SaveFlowCalFile(testsupport::U(good), 0.005, std::vector<double>(101, 0.5), 101));
    const std::string bad = dir.File("empty.tvxfcd");
    // Saving a curve without values succeeds; it is loading it in the dialog that is refused.
    ASSERT_TRUE(flowcal::SaveFlowCalFile(testsupport::U(bad), 0.005, {}, 0));
    const int k = AddComputed(4, 1, 0);
    ShowChart();
    double gain = 0.0;
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD), "Calibrated"));
            EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_LOAD));
            EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_CALIBRATION));
            GraphIn(dialog, CSpiroCalDlg::ID_GRAPH).SetCursors(150.0f, static_cast<float>(dialog.GetDisplayPoints() - 1));

            // With the calibrated head chosen but no curve loaded, the button only reports the
            // error and the gain stays at 1.
            testsupport::ExpectMessageBox(wxID_OK, {"Error: No calibration File Loaded", "Message Dialog"});
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
            EXPECT_EQ(dialog.GetCurve().gain, 1.0);

            testsupport::ExpectFileDialog(good, {.save = false});
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_LOAD));
            EXPECT_EQ(FindControl<wxStaticText>(dialog, CSpiroCalDlg::ID_CURVE_NAME)->GetLabel(), wxT("syringe head"));
            EXPECT_EQ(dialog.GetCurve().values.size(), 101u);

            // A file without values is refused and the curve stays.
            testsupport::ExpectFileDialog(bad);
            testsupport::ExpectMessageBox(wxID_OK);
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_LOAD));
            EXPECT_EQ(dialog.GetCurve().values.size(), 101u);
            EXPECT_EQ(FindControl<wxStaticText>(dialog, CSpiroCalDlg::ID_CURVE_NAME)->GetLabel(), wxT("syringe head"));

            // The same click as before now works, because a curve is loaded. The refused file in
            // between must not have disturbed it.
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_CALIBRATE));
            gain = dialog.GetCurve().gain;
            EXPECT_NE(gain, 1.0);
        },
        wxID_OK);
    const std::vector<double>& extra = Record(k).m_extra_param;
    // A calibrated head makes the record longer: 13 leading values, then the curve itself. Among
    // the leading ones, element 3 is the index of the "Calibrated" head, 7 the step of the curve
    // and 9 its gain.
    ASSERT_EQ(extra.size(), 13u + 101u);
    EXPECT_EQ(extra[3], 3.0);
    EXPECT_EQ(extra[7], 0.005);
    EXPECT_EQ(extra[8], 2.0);
    EXPECT_EQ(extra[9], gain);
    // The name of the curve is the file name without folder and extension.
    EXPECT_EQ(Record(k).m_fn_str, wxT("syringe head"));

    // Reopened, the curve is there and OK keeps it.
    const std::vector<double> stored = extra;
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            EXPECT_EQ(FindControl<wxStaticText>(dialog, CSpiroCalDlg::ID_CURVE_NAME)->GetLabel(), wxT("syringe head"));
            EXPECT_EQ(dialog.GetCurve().values.size(), 101u);
        },
        wxID_OK);
    EXPECT_EQ(Record(k).m_extra_param, stored);
}

// Uses the dialog directly, with no document, chart or modal answer: a record goes in through
// SetDialogParameters and comes out through GetCompChSettingsFromDialog.
TEST(SpirometerPreferences, LoneRecordWithoutDataHidesTheGraphAndCalibration)
{
    CCompChannelSettings record;
    record.m_fn_type = 4;
    record.m_sub_fn_type = 7;
    record.m_param[1] = 4.0;
    record.m_param[2] = 3.0;
    // Only four values, fewer than the seven that are stored afterwards, and a flow-head index of
    // 7 where the list ends at 3.
    record.m_extra_param = {750, 22, 10, 7};
    CSpiroCalDlg dialog(nullptr, 7);
    // The null pointer and the zeros stand for no recorded data, which is why the graph and the
    // calibrate button are hidden.
    dialog.SetDialogParameters(&record, nullptr, 0, 0.0f, 0.0f);
    EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_GRAPH));
    EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_CALIBRATE));
    // m_param[2] = 3 is the reset type that takes a value, so the field is shown and holds the 4
    // from m_param[1].
    EXPECT_TRUE(Shown(dialog, CSpiroCalDlg::ID_RESET_VALUE));
    EXPECT_EQ(TextOf(dialog, CSpiroCalDlg::ID_RESET_VALUE), wxT("4.000000"));
    // A flow-head type beyond the list shows the first entry.
    EXPECT_EQ(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD)->GetSelection(), 0);
    ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_BASELINE_MODE), "Baseline = "));
    // With data, this mode brings up the button. Here there are no points between cursors to
    // average, so it stays hidden.
    EXPECT_FALSE(Shown(dialog, CSpiroCalDlg::ID_SET_BASELINE));
    ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_HUMIDITY), "60"));
    ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CSpiroCalDlg::ID_INHALED), "40.9"));
    dialog.GetCompChSettingsFromDialog(&record);
    EXPECT_EQ(record.m_param[2], 3.0);
    EXPECT_EQ(record.m_param[1], 4.0);
    // Storing fills the short list up to the usual seven values. Element 2 is worked out anew and
    // no longer the 10 it came in with, and the head index 7 becomes the 0 that the list showed.
    ASSERT_EQ(record.m_extra_param.size(), 7u);
    EXPECT_NEAR(record.m_extra_param[2], 33.18, 1e-9);
    EXPECT_EQ(record.m_extra_param[3], 0.0);
}

// ---------------------------------------------------------------- the flow-head calibration

class FlowHeadOnDocument : public SpirometerOnChart
{
protected:
    // The main frame's "Calibrate FlowHead..." call.
    void Calibrate(const std::function<void(CFlowHeadCalDlg&)>& fill)
    {
        // Always answers OK, since the curve is saved by the dialog's own buttons and not by how
        // the dialog is closed.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "FlowHead Calibration Dialog", [&](wxDialog& dialog) { fill(static_cast<CFlowHeadCalDlg&>(dialog)); },
            wxID_OK);
        program_dialogs.FlowHeadCalibration(frame, doc.get());
    }
};

TEST_F(FlowHeadOnDocument, OpensOnTheFirstChannelAndSavesTheCurveASpirometerLoads)
{
    ShowChart();
    // Must outlive both dialogs: the file saved by the first is loaded by the second.
    testsupport::TempDir dir;
    const std::string path = dir.File("head.tvxfcd");
    Calibrate([&](CFlowHeadCalDlg& dialog) {
        EXPECT_EQ(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_BASELINE)->GetValue(), 10.0);
        EXPECT_EQ(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_VOLUME)->GetValue(), 3.0);
        EXPECT_EQ(FindControl<wxComboBox>(dialog, CFlowHeadCalDlg::ID_CHANNEL)->GetSelection(), 0);
        const int n = dialog.GetDisplayPoints();
        ASSERT_GT(n, 0);
        CGenGraph& flow = GraphIn(dialog, CFlowHeadCalDlg::ID_FLOW_GRAPH);
        const std::vector<float> cursors = FirstTwoCursors(flow);
        // The cursors start 2% in from either end: with 1000 points, at 20 and 980.
        EXPECT_EQ(cursors[0], static_cast<float>(n / 50));
        EXPECT_EQ(cursors[1], static_cast<float>(49 * n / 50));
        double top = 0.0;
        double bottom = 0.0;
        FindControl<CAxisPanel>(dialog, CFlowHeadCalDlg::ID_Y_AXIS)->GetScale(top, bottom);
        EXPECT_EQ(top, 0.1);
        EXPECT_EQ(bottom, 0.05);
        FindControl<CAxisPanel>(dialog, CFlowHeadCalDlg::ID_X_AXIS)->GetScale(top, bottom);
        EXPECT_EQ(top, 1.0);
        EXPECT_EQ(bottom, 0.0);
        // A volume beyond the spin's range is not taken as typed.
        SetControlValue(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_VOLUME), "500");
        EXPECT_LE(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_VOLUME)->GetValue(), 100.0);
        // Before any calibration the curve is a flat line given by its two end points.
        ASSERT_EQ(dialog.GetRawPoints().size(), 2u);
        EXPECT_EQ(dialog.GetRawPoints()[0].y, 0.5);
        EXPECT_EQ(dialog.GetRawPoints()[1].y, 0.5);

        // Only zero flow between the cursors: a message, no save.
        flow.SetCursors(0.0f, 150.0f);
        testsupport::ExpectMessageBox(wxID_OK);
        ASSERT_TRUE(ClickButton(dialog, CFlowHeadCalDlg::ID_CALIBRATE));
        EXPECT_EQ(dialog.GetResult().strokes, 0);

        // The strokes, 1 s of zero flow at the first cursor, 1 L.
        ASSERT_TRUE(SetControlValue(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_BASELINE), "1"));
        ASSERT_TRUE(SetControlValue(FindControl<CFloatSpin>(dialog, CFlowHeadCalDlg::ID_VOLUME), "1"));
        flow.SetCursors(50.0f, static_cast<float>(n - 1));
        // A calibration that finds strokes goes on to ask for a file name within the same click,
        // so the file dialog has to be expected beforehand.
        testsupport::ExpectFileDialog(path, {.save = true});
        ASSERT_TRUE(ClickButton(dialog, CFlowHeadCalDlg::ID_CALIBRATE));
        EXPECT_GT(dialog.GetResult().strokes, 0);
        EXPECT_EQ(dialog.GetRawPoints().size(), static_cast<size_t>(strokecal::LEVELS));
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "flowhead_calibration.png"));

        // A file that cannot be written (a full disk): the data module's message, in an error box.
        CSafeSaveWriteLimit full(10);
        testsupport::ExpectFileDialog(dir.File("other.tvxfcd"), {.save = true});
        testsupport::ExpectMessageBox(wxID_OK, {std::string(CDataModule::GetError(15).utf8_str()), "Error Dialog"});
        // Called directly, so the saving is tried again without another calibration.
        EXPECT_FALSE(dialog.SaveCalCurve());
    });
    // Read back from disk after the dialog has closed, which shows that the failed second save
    // left the first file usable.
    flowcal::FlowCalCurve curve;
    ASSERT_EQ(flowcal::LoadFlowCalFile(testsupport::U(path), curve), flowcal::LoadResult::Loaded);
    EXPECT_EQ(curve.version, 2);
    EXPECT_EQ(curve.step, 0.005);
    EXPECT_FALSE(curve.values.empty());

    // A spirometer channel loads it.
    const int k = AddComputed(4, 1, 0);
    ShowChart();
    Setup(
        k,
        [&](CSpiroCalDlg& dialog) {
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CSpiroCalDlg::ID_FLOW_HEAD), "Calibrated"));
            testsupport::ExpectFileDialog(path);
            ASSERT_TRUE(ClickButton(dialog, CSpiroCalDlg::ID_LOAD));
        },
        wxID_OK);
    // The same layout as for a hand-made curve: 13 leading values and then each value of the file.
    EXPECT_EQ(Record(k).m_extra_param.size(), 13u + curve.values.size());
    EXPECT_EQ(Record(k).m_fn_str, wxT("head"));
}

} // namespace
