// The PV-loop volume, parallel-volume, admittance, wall-stress and sonomicrometry set-ups through
// the main chart's "Setup Function": what each shows, what OK stores, what Cancel leaves and how
// bad input is met.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "common/Events.h"
#include "common/NumberText.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CCompChannelSettings.h"
#include "setup/ParallelVolumeCalc.h"
#include "setup/PvVolumeRecord.h"
#include "setup/PvWaves.h"
#include "setup/ui/CAdVolCalcDialog.h"
#include "setup/ui/CPVLoopVolumeSimpleCalibration.h"
#include "setup/ui/CPvloopVolCalDlg.h"
#include "setup/ui/CSonometryDlg.h"
#include "setup/ui/CWallStressDlg.h"
#include "setup/ui/SetupDialogFixture.h"

namespace pvloopsetups {

using testsupport::FindControl;
using testsupport::SetControlValue;

// These short names serve the table of stored values further down, where a row gives the id of the
// field that must open empty, or 0 when it expects none. An id used there therefore has to differ
// from 0, or its check would be skipped.
constexpr int ID_ALPHA = CPVLoopVolumeSimpleCalibration::ID_ALPHA;
constexpr int ID_RHO = CPVLoopVolumeSimpleCalibration::ID_RHO;
constexpr int ID_LENGTH = CPVLoopVolumeSimpleCalibration::ID_LENGTH;
constexpr int ID_PARALLEL = CPVLoopVolumeSimpleCalibration::ID_PARALLEL;

// ListOf, SpinOf and LabelOf dereference what FindControl returns at once, so the id must belong
// to a control of that kind in the open dialog. For an absent control FindControl gives a null
// pointer, which is why a test that expects a control to be missing calls it directly and compares
// with nullptr.
wxComboBox& ListOf(wxWindow& dialog, int id) { return *FindControl<wxComboBox>(dialog, id); }
CFloatSpin& SpinOf(wxWindow& dialog, int id) { return *FindControl<CFloatSpin>(dialog, id); }
wxString LabelOf(wxWindow& dialog, int id) { return FindControl<wxStaticText>(dialog, id)->GetLabel(); }

// Whether two records hold the same sources and numbers (a value that is no number matching one).
bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    // The sizes are compared first because the loop below uses positions of a to index b.
    if (a.size() != b.size())
        return false;
    // By the floating-point rules NaN differs from itself, so comparing the vectors with == would
    // report a change even when a stored NaN came back untouched. Infinities need no such case:
    // inf == inf holds, and inf against -inf fails as it should.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}
// This looks at m_param, m_extra_param and m_raw_ch and at nothing else, so a changed function
// type would go unnoticed here. The tests that use it compare SettingsText before and after as
// well.
bool SameRecord(const CCompChannelSettings& a, const CCompChannelSettings& b)
{
    // m_param is a fixed array and m_extra_param a vector; copying the array lets both go through
    // SameNumbers. The source ids are integers, so std::equal is enough for them, and both arrays
    // have the same length because they are the same member of one type.
    const std::vector<double> pa(std::begin(a.m_param), std::end(a.m_param));
    const std::vector<double> pb(std::begin(b.m_param), std::end(b.m_param));
    return SameNumbers(pa, pb) && SameNumbers(a.m_extra_param, b.m_extra_param) &&
           std::equal(std::begin(a.m_raw_ch), std::end(a.m_raw_ch), std::begin(b.m_raw_ch));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Picks out the table row with an alpha too large for its field, so that a screenshot is taken for
// that row: 5e6 lies above this limit, while the other finite alphas, 1 and 2, lie below it.
constexpr double kPvFieldTop = 1000000.0;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs the set-ups on a document with a chart. A test adds computed channels, calls ShowChart,
// queues what should happen in the coming dialog and then calls SetupFunction, which opens it. The
// queued callback works the controls and its result id decides between OK and Cancel; afterwards
// the test reads the document's record. The expectation has to be queued before SetupFunction,
// because the dialog comes and goes inside that call.
class PvLoopSetup : public setuptest::SetupDialogTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the "C" locale set after it is the one the test body
        // runs under. The typed and expected texts use a decimal point; the admittance test
        // switches to a comma locale for one step only.
        SetupDialogTest::SetUp();
        std::setlocale(LC_ALL, "C");
    }

    // Replaces the display data of channel `id` with `fractions` of its display range.
    void ShowFractions(int id, const std::vector<float>& fractions)
    {
        int mapped = id;
        CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(mapped);
        // A fatal assertion inside a helper leaves the helper, not the test. If the channel is
        // missing, the failure is recorded here and the calling test carries on without the new
        // data.
        ASSERT_NE(channel, nullptr);
        const float bottom = static_cast<float>(channel->GetYMin());
        const float top = static_cast<float>(channel->GetYMax());
        channel->ReserveDataSize(static_cast<int>(fractions.size()), 1);
        // A fraction of 0 lands on the bottom of the display range and 1 on the top. With a range
        // of -10 to 10, for example, 0.75 becomes -10 + 0.75 * 20 = 5, so the same waves fit a
        // channel whatever its range is.
        for (float f : fractions)
            channel->AddData(bottom + f * (top - bottom));
    }
};

// ---- Wall stress and sonomicrometry

TEST_F(PvLoopSetup, WallStressAndSonometryChooseThreeEarlierSources)
{
    // The order of these four calls is what the test is about. A set-up offers the raw channels 0
    // and 1 and the computed channels added before its own, a computed channel having the id 128
    // plus its index. The stress channel may therefore list the first one but not the one added
    // after it, while the sonomicrometry channel lists the three before it.
    const int earlier = AddComputed(2, 0, 0);
    const int stress = AddComputed(17, 5, 0);
    const int later = AddComputed(2, 0, 0);
    const int sono = AddComputed(20, 0, 1);
    (void)later;
    // A source that is no longer listed keeps its id unless a channel is chosen.
    EditRecord(stress, [](CCompChannelSettings& r) {
        // Slot 2 is the third source of the dialog and gets an id that its list does not offer.
        // Slot 3 lies beyond the three sources, so 7 shows whether OK writes past them.
        r.m_raw_ch[2] = 50;
        r.m_raw_ch[3] = 7;
    });
    ShowChart();
    {
        // The snapshot is taken after the record was edited and the chart shown, so the comparison
        // at the end covers just the cancelled dialog. The inner block also ends this pass's
        // expectations before the OK pass queues its own.
        const std::string before = SettingsText();
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Wall Stress Dialog",
            [&](wxDialog& dialog) { ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE).SetSelection(1); }, wxID_CANCEL);
        SetupFunction(stress);
        EXPECT_EQ(SettingsText(), before);
    }
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectDialog(
        "Wall Stress Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CWallStressDlg::ID_DIALOG);
            // The three lists have consecutive ids, so a list is reached by adding its position to
            // the first id.
            for (int i = 0; i < CThreeSourceDlg::kSources; ++i)
                EXPECT_EQ(setuptest::OfferedIds(ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE + i)),
                          (std::vector<int> {0, 1, 128 + earlier}));
            EXPECT_EQ(setuptest::ChosenId(ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE)), 0);
            // The stored 50 is not in the list, so nothing is selected. That empty selection is
            // what later tells OK to leave the slot alone.
            EXPECT_EQ(setuptest::ChosenId(ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE + 2)), -1);
            // SetSelection takes a position in the list and not a channel id: position 2 of {0, 1,
            // 128 + earlier} is the computed channel.
            ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE).SetSelection(2);
            ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE + 1).SetSelection(2);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "wall_stress.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(stress);
    EXPECT_EQ(Record(stress).m_raw_ch[0], 128 + earlier);
    EXPECT_EQ(Record(stress).m_raw_ch[1], 128 + earlier);
    // The third list was never touched, so its unlisted 50 survives OK next to two slots that did
    // change.
    EXPECT_EQ(Record(stress).m_raw_ch[2], 50);
    EXPECT_EQ(Record(stress).m_raw_ch[3], 7);

    testsupport::ExpectDialog(
        "Sonometry Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CSonometryDlg::ID_DIALOG);
            // The stress channel and the one after it now count as earlier channels and are
            // offered too. The list grows with the position of the channel being set up, not with
            // its function type.
            EXPECT_EQ(setuptest::OfferedIds(ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE)),
                      (std::vector<int> {0, 1, 128 + earlier, 128 + stress, 128 + later}));
            ListOf(dialog, CThreeSourceDlg::ID_FIRST_SOURCE + 2).SetSelection(0);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "sonometry.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(sono);
    // The first two slots still hold the source 1 given to AddComputed, as their lists were not
    // touched. The third took position 0 of its list, which is channel 0.
    EXPECT_EQ(Record(sono).m_raw_ch[0], 1);
    EXPECT_EQ(Record(sono).m_raw_ch[1], 1);
    EXPECT_EQ(Record(sono).m_raw_ch[2], 0);
    EXPECT_EQ(Record(sono).m_fn_type, 20);
}

// ---- PV-loop simple volume calibration

TEST_F(PvLoopSetup, SimpleCalibrationStoresAlphaRhoAndLength)
{
    // Both channels have function type 17 and differ in the sub type. Sub type 1 opens the form
    // with rho and length, sub type 0 the shorter one with alpha and the parallel volume; the same
    // dialog class serves both.
    const int baan = AddComputed(17, 1, 1);
    const int volume = AddComputed(17, 0, 1);
    ShowChart();
    {
        const std::string before = SettingsText();
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "PVLoop Volume Simple Calibration",
            [&](wxDialog& dialog) {
                // ASSERT_TRUE leaves only this callback when it fails. The dialog is still closed
                // with Cancel and the comparison below still runs.
                ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "3"));
            },
            wxID_CANCEL);
        SetupFunction(baan);
        EXPECT_EQ(SettingsText(), before);
    }
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    // A new entry {1, 1, 4}: rho shown as stored; OK keeps the rule of a hundred times the number.
    testsupport::ExpectDialog(
        "PVLoop Volume Simple Calibration",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CPVLoopVolumeSimpleCalibration::ID_DIALOG);
            EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA).GetValue(), 1);
            EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO).GetValue(), 1);
            EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_LENGTH).GetValue(), 4);
            EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_PARALLEL).GetValue(), 0);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "pv_simple_volume.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(baan);
    // The four numbers are alpha, rho times 100, length and the rho unit. The field showed 1 for a
    // stored 1, and OK then stores 1 * 100 = 100, so even an untouched OK changes a new entry.
    EXPECT_EQ(Record(baan).m_extra_param, (std::vector<double> {1, 100, 4, 0}));
    // The factor is rho times the length squared, divided by alpha and by 1000: 1 * 4 * 4 / 1 /
    // 1000 = 0.016.
    EXPECT_DOUBLE_EQ(Record(baan).m_param[2], 0.016);

    testsupport::ExpectDialog(
        "PVLoop Volume Simple Calibration",
        [&](wxDialog& dialog) {
            ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO), "150"));
            ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_LENGTH), "5"));
            // Text that is no number is not taken.
            EXPECT_FALSE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_LENGTH), "five"));
            ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_PARALLEL), "12"));
        },
        wxID_OK);
    SetupFunction(baan);
    EXPECT_EQ(Record(baan).m_extra_param, (std::vector<double> {1, 15000, 5, 0}));
    // The same rule with the typed numbers: 150 * 5 * 5 / 1 / 1000 = 3.75. The refused text "five"
    // left the length at 5. The parallel value goes to m_param[1], outside the four extra numbers.
    EXPECT_DOUBLE_EQ(Record(baan).m_param[2], 3.75);
    EXPECT_EQ(Record(baan).m_param[1], 12);

    // Reopened it shows 150; alpha 0 and rho 0 in uS are refused with a message and stay open.
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) -> int {
        // The stored 15000 is divided by 100 again for display, so from now on opening and storing
        // are each other's inverse.
        EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO).GetValue(), 150);
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "0");
        // The message box is queued before TransferDataFromWindow because the box opens inside
        // that call. The same call stands for pressing OK here: false means that the dialog would
        // stay open.
        testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "1");
        SetControlValue(FindControl<wxChoice>(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO_UNITS), "uS");
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO), "0");
        testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        // No expectation left means that both refusals did show their message. Without this check
        // a refusal without a message would go unnoticed until the hook was used again.
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO), "2000");
        // The result follows what the dialog accepts. If the last number were refused, the dialog
        // would end as Cancel and the record check below would fail.
        return dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    SetupFunction(baan);
    // In uS the stored number is a million divided by the number shown: 1000000 / 2000 = 500, with
    // 1 as the unit. This is why 0 has to be refused in that unit, as it has no finite
    // counterpart.
    EXPECT_EQ(Record(baan).m_extra_param, (std::vector<double> {1, 500, 5, 1}));

    // The parallel-volume form keeps only alpha.
    testsupport::ExpectDialog(
        "PVLoop Volume Simple Calibration",
        [&](wxDialog& dialog) {
            // FindControl is called directly here, as SpinOf would dereference the null pointer
            // that this line expects.
            EXPECT_EQ(FindControl<CFloatSpin>(dialog, CPVLoopVolumeSimpleCalibration::ID_RHO), nullptr);
            ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "4"));
        },
        wxID_OK);
    SetupFunction(volume);
    EXPECT_EQ(Record(volume).m_extra_param, (std::vector<double> {4, 0, 0, 0}));
    // Without rho and length the factor is 1 / alpha, so alpha 4 gives 0.25.
    EXPECT_EQ(Record(volume).m_param[2], 0.25);
}

// A stored value a field cannot show (no number, or outside the field's range) is not replaced by
// the number the field held: OK without edits writes the record back as it was.
TEST_F(PvLoopSetup, SimpleCalibrationKeepsStoredValuesItsFieldsCannotShow)
{
    using pvvolume::Fields;
    const int baan = AddComputed(17, 1, 1);
    const int volume = AddComputed(17, 0, 1);
    ShowChart();
    // One row is a record that is stored, opened and closed with OK. The field named in
    // empty_field must show no text; rows with 0 skip that check. The rows follow a pattern: a NaN
    // or an infinity opens an empty field, while a finite number out of range names no empty
    // field.
    struct Case
    {
        const char* what;
        int k;
        Fields fields; // alpha, rho as shown, length, parallel, rho units
        int empty_field;
    };
    // The limits differ between the forms: 5e5 is already too large as a parallel volume, while
    // the conductance row needs 2e6. In the uS row an infinite rho stands for a stored 0, since
    // 1000000 / 0 is what the field would have to show.
    const Case cases[] = {
        {"parallel conductance no number", baan, {1, 150, 5, kNaN, pvvolume::RHO_OHM_CM}, ID_PARALLEL},
        {"parallel conductance above range", baan, {1, 150, 5, 2e6, pvvolume::RHO_OHM_CM}, 0},
        {"parallel volume no number", volume, {2, 0, 0, kNaN, pvvolume::RHO_OHM_CM}, ID_PARALLEL},
        {"parallel volume below range", volume, {2, 0, 0, -3, pvvolume::RHO_OHM_CM}, 0},
        {"parallel volume above range", volume, {2, 0, 0, 5e5, pvvolume::RHO_OHM_CM}, 0},
        {"alpha above range", baan, {5e6, 150, 5, 0, pvvolume::RHO_OHM_CM}, 0},
        {"alpha infinite", volume, {kInf, 0, 0, 1, pvvolume::RHO_OHM_CM}, ID_ALPHA},
        {"rho no number", baan, {1, kNaN, 5, 0, pvvolume::RHO_OHM_CM}, ID_RHO},
        {"rho 0 in uS, shown as no number", baan, {1, kInf, 5, 0, pvvolume::RHO_MICRO_S}, ID_RHO},
        {"rho above range", baan, {1, 2e6, 5, 0, pvvolume::RHO_OHM_CM}, 0},
        {"length no number", baan, {1, 150, kNaN, 0, pvvolume::RHO_OHM_CM}, ID_LENGTH},
        {"length below range", baan, {1, 150, -2, 0, pvvolume::RHO_OHM_CM}, 0},
    };
    testsupport::ScopedDialogExpectations expectations;
    for (const Case& c : cases) {
        // Store turns the numbers as shown into the stored ones, and its second argument picks the
        // form with rho and length. The table can thus be written in the units of the dialog.
        EditRecord(c.k, [&](CCompChannelSettings& r) { pvvolume::Store(c.fields, c.k == baan, r); });
        // The copy is taken after Store, so it holds the odd value in its stored form. Taken
        // earlier, it would compare against the row before.
        const CCompChannelSettings before = Record(c.k);
        const std::string text = SettingsText();
        testsupport::ExpectDialog(
            "PVLoop Volume Simple Calibration",
            [&](wxDialog& dialog) {
                if (c.empty_field) {
                    EXPECT_EQ(SpinOf(dialog, c.empty_field).GetTextValue(), wxString()) << c.what;
                }
                // The finite test keeps the infinite alpha out, since that row shows an empty
                // field and would overwrite the picture of the wide number.
                if (c.fields.alpha > kPvFieldTop && std::isfinite(c.fields.alpha)) {
                    EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "pv_simple_volume_wide.png"));
                }
                // Asks for acceptance explicitly, so that a refused row is reported with its name
                // from the table.
                EXPECT_TRUE(dialog.TransferDataFromWindow()) << c.what;
            },
            wxID_OK);
        SetupFunction(c.k);
        EXPECT_TRUE(SameRecord(Record(c.k), before)) << c.what;
        EXPECT_EQ(SettingsText(), text) << c.what;
    }

    // A number typed into the empty field is taken.
    EditRecord(volume, [&](CCompChannelSettings& r) { pvvolume::Store({2, 0, 0, kNaN}, false, r); });
    // Zero is the telling number to type: it shows that an empty field which received 0 is told
    // apart from one left empty.
    testsupport::ExpectDialog(
        "PVLoop Volume Simple Calibration",
        [&](wxDialog& dialog) { ASSERT_TRUE(SetControlValue(&SpinOf(dialog, ID_PARALLEL), "0")); }, wxID_OK);
    SetupFunction(volume);
    EXPECT_EQ(Record(volume).m_param[1], 0);

    // An alpha that is no number is refused by name; Cancel then leaves the record.
    EditRecord(volume, [&](CCompChannelSettings& r) { pvvolume::Store({kNaN, 0, 0, 4}, false, r); });
    const std::string text = SettingsText();
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) -> int {
        // A NaN alpha opens empty like the infinite one in the table above but is refused by OK.
        // Infinity passes a test for "above 0"; NaN passes no comparison at all.
        EXPECT_EQ(SpinOf(dialog, ID_ALPHA).GetTextValue(), wxString());
        testsupport::ExpectMessageBox(
            wxID_OK, {std::string("Alpha must be a number above 0: every volume is divided by it."), {}});
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        return wxID_CANCEL;
    });
    SetupFunction(volume);
    EXPECT_EQ(SettingsText(), text);
}

// ---- Parallel-volume calibration from the calculate button

TEST_F(PvLoopSetup, CalculateButtonRunsTheCalibrationOnRecordedCycles)
{
    const int volume = AddComputed(17, 0, 1);
    EditRecord(volume, [](CCompChannelSettings& r) {
        // For this channel slot 0 is the volume source and slot 1 the pressure source. The 7 is a
        // parallel volume that can be recognised later, to see whether it was kept or replaced.
        r.m_raw_ch[1] = 0;
        r.m_param[1] = 7;
    });
    ShowChart();
    const setuptest::PvWaves waves = setuptest::MakePvWaves(6);
    const int n = static_cast<int>(waves.pressure.size());
    // The pressure goes to channel 0 and the volume to channel 1, matching the two source slots of
    // the record.
    ShowFractions(0, waves.pressure);
    ShowFractions(1, waves.volume);
    int volume_id = 1;
    CDisplayChannel* volume_channel = doc->FindDsplChannelByMappedIndex(volume_id);
    ASSERT_NE(volume_channel, nullptr);
    // The expected result comes from the calculation itself, fed with the whole range 0 to n, the
    // axis limits of the volume channel and alpha 2. The test therefore checks that the dialog
    // passes on the right data and shows the result, not the formula. The 2.0 has to equal the
    // alpha typed into the dialog below.
    const auto expected = parallelvolume::Calculate(parallelvolume::WorkingArray(waves.pressure, waves.volume), n,
                                                    0.0f, static_cast<float>(n),
                                                    static_cast<float>(volume_channel->GetYMax()),
                                                    static_cast<float>(volume_channel->GetYMin()), 2.0);
    // The checks below dereference expected, so the test must stop here if the calculation gave no
    // result.
    ASSERT_TRUE(expected);

    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) -> int {
        EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_PARALLEL).GetValue(), 7);
        // Alpha 0: the reminder, then the refusal; the calibration does not open.
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "0");
        // Two boxes are queued for a single click, and no calibration dialog with them. That the
        // queue is empty after the click shows that both appeared.
        testsupport::ExpectMessageBox(wxID_OK);
        testsupport::ExpectMessageBox(wxID_OK);
        EXPECT_TRUE(testsupport::ClickButton(dialog, CPVLoopVolumeSimpleCalibration::ID_CALCULATE));
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
        SetControlValue(&SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA), "2");
        // OK before anything was calculated keeps the stored parallel value.
        testsupport::ExpectMessageBox(wxID_OK);
        // The queue follows the order in which the click opens things: first the reminder about
        // alpha, then the calibration dialog. This callback does nothing, so OK comes with the
        // cursors where they started.
        testsupport::ExpectDialog("PVLoop Volume Calibration Dialog", [](wxDialog&) {}, wxID_OK);
        EXPECT_TRUE(testsupport::ClickButton(dialog, CPVLoopVolumeSimpleCalibration::ID_CALCULATE));
        EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_PARALLEL).GetValue(), 7);
        testsupport::ExpectMessageBox(
            wxID_OK, {std::string("Please set the alpha value before calculating the parallel volume."), {}});
        testsupport::ExpectDialog(
            "PVLoop Volume Calibration Dialog",
            [&](wxDialog& calibration) {
                // The volume list is fixed to the source of the channel being set up, while the
                // pressure list offers both raw channels.
                EXPECT_EQ(setuptest::OfferedIds(ListOf(calibration, CPvloopVolCalDlg::ID_VOLUME)), (std::vector<int> {1}));
                EXPECT_EQ(setuptest::OfferedIds(ListOf(calibration, CPvloopVolCalDlg::ID_PRESSURE)), (std::vector<int> {0, 1}));
                EXPECT_EQ(setuptest::ChosenId(ListOf(calibration, CPvloopVolCalDlg::ID_PRESSURE)), 0);
                // Both cursors start at the first point: nothing is calculated yet.
                EXPECT_EQ(LabelOf(calibration, CPvloopVolCalDlg::ID_PARALLEL), wxT("Parallel Volume:"));
                auto* graph = FindControl<CGenGraph>(calibration, CPvloopVolCalDlg::ID_RAW_GRAPH);
                // Setting the cursors is followed by a hand-made event sent to the dialog, as a
                // drag with the mouse would report it. The cursors must be set first because the
                // handler works on their current positions.
                auto drag = [&](float a, float b) {
                    graph->SetCursors(a, b);
                    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CPvloopVolCalDlg::ID_RAW_GRAPH);
                    calibration.GetEventHandler()->ProcessEvent(moved);
                };
                // One boundary between the cursors calculates nothing.
                drag(50.0f, 100.0f);
                EXPECT_EQ(LabelOf(calibration, CPvloopVolCalDlg::ID_PARALLEL), wxT("Parallel Volume:"));
                drag(0.0f, static_cast<float>(n));
                auto* table = FindControl<CSheet>(calibration, CPvloopVolCalDlg::ID_TABLE);
                // Waves made with the argument 6 give five complete cycles over the whole range,
                // so the last row is 4. It is an ASSERT because the cells of that row are read
                // next.
                ASSERT_EQ(table->GetNumberRows(), 5);
                EXPECT_EQ(table->GetColLabelValue(0), wxT("EDV"));
                // The cells hold text, so the expected number goes through the same formatter with
                // six decimals. Column 0 is compared with edv, column 1 with esv.
                EXPECT_EQ(table->GetCellValue(0, 0),
                          wxString::FromUTF8(numtext::FormatFixed(expected->cycles[0].edv, 6)));
                EXPECT_EQ(table->GetCellValue(4, 1),
                          wxString::FromUTF8(numtext::FormatFixed(expected->cycles[4].esv, 6)));
                // Only the beginning of the label is compared, so the text may continue after the
                // number. The label is kept to prove later that it did not change.
                const wxString shown = LabelOf(calibration, CPvloopVolCalDlg::ID_PARALLEL);
                EXPECT_TRUE(shown.StartsWith(wxT("Parallel Volume = ") +
                                             wxString::FromUTF8(numtext::FormatFixed(expected->fit.parallel, 6))))
                    << shown;
                EXPECT_EQ(LabelOf(calibration, CPvloopVolCalDlg::ID_R_VALUE), wxT("R Value = 1.000000"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&calibration, "parallel_volume.png"));
                // The same channel in both lists calculates nothing: the texts stay.
                // (The lists are read again on every cursor move.)
                wxComboBox& pressure = ListOf(calibration, CPvloopVolCalDlg::ID_PRESSURE);
                // With the pressure list on channel 1 both lists name the volume channel. The drag
                // that follows also moves the cursors and swaps them, so a recalculation would
                // have different input; label and table must still show the old result.
                pressure.SetSelection(1);
                drag(90.0f, 10.0f);
                EXPECT_EQ(LabelOf(calibration, CPvloopVolCalDlg::ID_PARALLEL), shown);
                EXPECT_EQ(table->GetNumberRows(), 5);
                // Going back to the right channel and the whole range calculates the result again,
                // so that OK hands over the value the test expects.
                pressure.SetSelection(0);
                drag(0.0f, static_cast<float>(n));
                calibration.Hide();
            },
            wxID_OK);
        EXPECT_TRUE(testsupport::ClickButton(dialog, CPVLoopVolumeSimpleCalibration::ID_CALCULATE));
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
        // The tolerance has a relative part for large results and a fixed part that still leaves
        // room when the result is close to 0.
        EXPECT_NEAR(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_PARALLEL).GetValue(), expected->fit.parallel,
                    1e-9 * std::fabs(expected->fit.parallel) + 1e-9);
        EXPECT_EQ(SpinOf(dialog, CPVLoopVolumeSimpleCalibration::ID_ALPHA).GetValue(), 2);
        return dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    SetupFunction(volume);
    EXPECT_EQ(Record(volume).m_raw_ch[0], 1);
    EXPECT_EQ(Record(volume).m_raw_ch[1], 0);
    // The calibrated value replaced the 7 in the record, although the calibration dialog itself
    // only filled the field: it is the outer OK that stores it.
    EXPECT_DOUBLE_EQ(Record(volume).m_param[1], expected->fit.parallel);
    EXPECT_EQ(Record(volume).m_extra_param, (std::vector<double> {2, 0, 0, 0}));
}

// ---- Admittance

TEST_F(PvLoopSetup, AdmittanceNewEntryRoundTripsAndSpeciesLoadsItsPreset)
{
    // Sub type 2 is the volume form with a pressure list and the volume's own fields; sub type 3
    // is a conductance form without them.
    const int admittance_volume = AddComputed(17, 2, 0);
    const int blood = AddComputed(17, 3, 1);
    ShowChart();
    // A copy and not a reference, because the document's own record is about to be written by OK
    // and has to be compared with its earlier state.
    const CCompChannelSettings fresh = Record(admittance_volume);
    {
        const std::string before = SettingsText();
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Admittance Volume Calculation Dialog",
            [&](wxDialog& dialog) {
                // Choosing a species is the edit that changes the most at once: table, labels and
                // units. Cancel has to drop all of it.
                ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CAdVolCalcDialog::ID_SPECIES),
                                            "Large Animal"));
            },
            wxID_CANCEL);
        SetupFunction(admittance_volume);
        EXPECT_EQ(SettingsText(), before);
    }
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectDialog(
        "Admittance Volume Calculation Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CAdVolCalcDialog::ID_DIALOG);
            EXPECT_EQ(FindControl<wxChoice>(dialog, CAdVolCalcDialog::ID_SPECIES)->GetStringSelection(),
                      wxT("Rodent"));
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_SIGMA_EPSILON).GetValue(), 120);
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_GB_ES).GetValue(), 1635);
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_GB_ED).GetValue(), 2345);
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_STROKE_VOLUME).GetValue(), 25);
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_SEGMENT_LENGTH).GetValue(), 4.5);
            EXPECT_EQ(SpinOf(dialog, CAdVolCalcDialog::ID_BLOOD_RESISTIVITY).GetValue(), 2);
            // The table is stored row by row at the start of m_extra_param, two numbers to a row:
            // cell (1, 0) is number 2 and cell (1, 1) number 3. Six rows fill 0 to 11, and the
            // stroke volume follows at 12.
            auto* table = FindControl<CSheet>(dialog, CAdVolCalcDialog::ID_TABLE);
            EXPECT_EQ(table->GetCornerLabelValue(), wxT("Conductivity (uS)"));
            EXPECT_EQ(table->GetRowLabelValue(5), wxT("10000"));
            EXPECT_EQ(table->GetCellValue(4, 1), wxT("0.5"));
            EXPECT_EQ(setuptest::OfferedIds(ListOf(dialog, CAdVolCalcDialog::ID_MAGNITUDE)), (std::vector<int> {0, 1}));
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "admittance_volume.png"));
            FindControl<wxNotebook>(dialog, CAdVolCalcDialog::ID_NOTEBOOK)->SetSelection(1);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "admittance_volume_calibration.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(admittance_volume);
    // An untouched OK must give back exactly the numbers the new entry had, in spite of the
    // different units in which some fields show them.
    EXPECT_EQ(Record(admittance_volume).m_extra_param, fresh.m_extra_param);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Record(admittance_volume).m_param[i], fresh.m_param[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Record(admittance_volume).m_raw_ch[i], 0) << i;

    testsupport::ExpectDialog(
        "Admittance Volume Calculation Dialog",
        [&](wxDialog& dialog) {
            auto* table = FindControl<CSheet>(dialog, CAdVolCalcDialog::ID_TABLE);
            table->SetCellValue(0, 0, wxT("123"));
            // Choosing a species replaces what was typed.
            ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CAdVolCalcDialog::ID_SPECIES),
                                        "Large Animal"));
            // The preset wins over the typed 123 in both the cell and its row label. Edits meant
            // to last have to come after the species is chosen, as the 250 below does.
            EXPECT_EQ(table->GetCellValue(0, 0), wxT("4000"));
            EXPECT_EQ(table->GetRowLabelValue(0), wxT("4000"));
            EXPECT_EQ(LabelOf(dialog, CAdVolCalcDialog::ID_GB_ED_UNITS), wxT("mS"));
            EXPECT_EQ(LabelOf(dialog, CAdVolCalcDialog::ID_STROKE_VOLUME_UNITS), wxT("mL"));
            ASSERT_TRUE(SetControlValue(&SpinOf(dialog, CAdVolCalcDialog::ID_SIGMA_EPSILON), "250"));
            // Lengths outside the field's range are not taken.
            EXPECT_FALSE(SetControlValue(&SpinOf(dialog, CAdVolCalcDialog::ID_SEGMENT_LENGTH), "150"));
        },
        wxID_OK);
    SetupFunction(admittance_volume);
    EXPECT_EQ(Record(admittance_volume).m_param[2], 10);
    // The field shows thousandths of the stored number: 250 is stored as 250 * 1000 = 250000.
    EXPECT_EQ(Record(admittance_volume).m_param[1], 250000);
    EXPECT_EQ(Record(admittance_volume).m_extra_param[0], 4000);
    EXPECT_EQ(Record(admittance_volume).m_extra_param[13], 4.5);
    EXPECT_EQ(Units(admittance_volume).m_unit_name, wxT("mL"));

    // The conductance forms have neither the pressure list nor the volume's fields. OK refuses a
    // cell that is no number (empty too), naming its column; the numbers typed then are stored, a
    // decimal comma under a comma locale too.
    EditRecord(blood, [](CCompChannelSettings& r) {
        // These are the slots of the pressure source and of Gb-ES, for which this form has no
        // controls. The odd values 9 and 11 show whether OK leaves them alone.
        r.m_raw_ch[2] = 9;
        r.m_param[3] = 11;
    });
    // The locale is held in an optional because it has to begin inside the dialog callback and end
    // after SetupFunction returns, which no single block encloses.
    std::optional<testsupport::CommaLocale> comma;
    testsupport::ExpectDialog(
        "Admittance Volume Calculation Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.FindWindow(CAdVolCalcDialog::ID_PRESSURE), nullptr);
            EXPECT_EQ(dialog.FindWindow(CAdVolCalcDialog::ID_GB_ES), nullptr);
            auto* table = FindControl<CSheet>(dialog, CAdVolCalcDialog::ID_TABLE);
            struct Refused
            {
                int row, column;
                const char* text;
                const char* message;
            };
            // The messages count rows from 1 and the table from 0, so row 1 of the table is "row
            // 2" in the text. The last text looks like a number but is too large for a double, and
            // is refused like a word.
            for (const Refused& r :
                 {Refused{1, 0, "", "\"Magnitude (uS), row 2\" needs a number; the field was left empty. It keeps its value."},
                  Refused{1, 1, "steep", "\"Phase (deg), row 2\" needs a number; \"steep\" is not one. The field keeps its value."},
                  Refused{2, 0, "1e999", "\"Magnitude (uS), row 3\" needs a number; \"1e999\" is not one. The field keeps its value."}}) {
                SCOPED_TRACE(r.text);
                const wxString before = table->GetCellValue(r.row, r.column);
                table->SetCellValue(r.row, r.column, wxString::FromUTF8(r.text));
                testsupport::ExpectMessageBox(wxID_OK, {.message = r.message});
                EXPECT_FALSE(dialog.TransferDataFromWindow());
                // The good text is put back so that the next round has one bad cell and its
                // message can name only that one.
                table->SetCellValue(r.row, r.column, before);
            }
            // The comma locale lasts until the dialog's OK has read the table.
            comma.emplace();
            ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
            // One cell has a decimal comma and the other a point, so both ways of writing are read
            // under the comma locale: 2500.5 and 0.25 must come out.
            table->SetCellValue(1, 0, wxT("2500,5"));
            table->SetCellValue(1, 1, wxT("0.25"));
        },
        wxID_OK);
    SetupFunction(blood);
    // The comma locale ends as soon as the dialog is done, so the remaining checks run under the
    // former one.
    comma.reset();
    const CCompChannelSettings& stored = Record(blood);
    EXPECT_EQ(stored.m_raw_ch[2], 9);
    EXPECT_EQ(stored.m_param[3], 11);
    EXPECT_EQ(stored.m_extra_param[2], 2500.5);
    EXPECT_EQ(stored.m_extra_param[3], 0.25);
    EXPECT_EQ(Units(blood).m_unit_name, wxT("uS"));
}

// A stored value a field cannot show is kept by an untouched OK, as in the simple calibration.
TEST_F(PvLoopSetup, AdmittanceKeepsStoredValuesItsFieldsCannotShow)
{
    const int admittance_volume = AddComputed(17, 2, 0);
    ShowChart();
    const CCompChannelSettings fresh = Record(admittance_volume);
    // A row changes one number of a fresh record. The edit is a plain function pointer, which
    // works because the lambdas capture nothing; the constants they use belong to the namespace.
    struct Case
    {
        const char* what;
        int empty_field;
        void (*edit)(CCompChannelSettings&);
    };
    // The numbers are given as stored. For sigma/epsilon the field shows them divided by 1000, so
    // 2e11 would appear as 2e8 and -5000 as -5.
    const Case cases[] = {
        {"sigma/epsilon no number", CAdVolCalcDialog::ID_SIGMA_EPSILON,
         [](CCompChannelSettings& r) { r.m_param[1] = kNaN; }},
        {"sigma/epsilon above range", 0, [](CCompChannelSettings& r) { r.m_param[1] = 2e11; }},
        {"sigma/epsilon below range", 0, [](CCompChannelSettings& r) { r.m_param[1] = -5000; }},
        {"Gb-ES above range", 0, [](CCompChannelSettings& r) { r.m_param[3] = 5e5; }},
        {"Gb-ED no number", CAdVolCalcDialog::ID_GB_ED, [](CCompChannelSettings& r) { r.m_param[4] = -kInf; }},
        {"stroke volume no number", CAdVolCalcDialog::ID_STROKE_VOLUME,
         [](CCompChannelSettings& r) { r.m_extra_param[12] = kNaN; }},
        {"blood resistivity below range", 0, [](CCompChannelSettings& r) { r.m_extra_param[14] = -1; }},
    };
    testsupport::ScopedDialogExpectations expectations;
    for (const Case& c : cases) {
        EditRecord(admittance_volume, [&](CCompChannelSettings& r) {
            // Starting again from the fresh record keeps the odd value of one row from leaking
            // into the next.
            r = fresh;
            c.edit(r);
        });
        const CCompChannelSettings before = Record(admittance_volume);
        const std::string text = SettingsText();
        testsupport::ExpectDialog(
            "Admittance Volume Calculation Dialog",
            [&](wxDialog& dialog) {
                if (c.empty_field) {
                    EXPECT_EQ(SpinOf(dialog, c.empty_field).GetTextValue(), wxString()) << c.what;
                }
            },
            wxID_OK);
        SetupFunction(admittance_volume);
        EXPECT_TRUE(SameRecord(Record(admittance_volume), before)) << c.what;
        EXPECT_EQ(SettingsText(), text) << c.what;
    }
}

} // namespace pvloopsetups
