// The VO2/VCO2, RER and energy estimate set-ups: opened on their own and from the main chart's
// "Setup Function" on a document, what they write and what Cancel hands back.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/CBlock.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "setup/SetupSettings.h"
#include "setup/ui/CEnergyEstimationDialog.h"
#include "setup/ui/CRERDialog.h"
#include "setup/ui/CVO2CalculationDialog.h"
#include "setup/ui/SetupDialogFixture.h"
#include "support/TestSupport.h"

using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

// The pointer from FindControl is dereferenced without a test, so `id` must name a control of this
// type in `dialog`. Where a control may be absent, keep the pointer and assert on it instead.
CFloatSpin& MetabolicSpin(wxWindow& dialog, int id) { return *FindControl<CFloatSpin>(dialog, id); }
wxComboBox& MetabolicList(wxWindow& dialog, int id) { return *FindControl<wxComboBox>(dialog, id); }
wxString MetabolicLabel(wxWindow& dialog, int id) { return FindControl<wxStaticText>(dialog, id)->GetLabel(); }

// Reads the channel ids that the list carries as client data, in display order. Comparing ids
// rather than titles lets a test tell two entries with the same title apart, and the position of
// an id in the result is the selection index the dialog should show for it.
std::vector<int> ListedIds(const wxComboBox& list)
{
    std::vector<int> ids;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        ids.push_back(static_cast<int>(reinterpret_cast<wxIntPtr>(list.GetClientData(i))));
    return ids;
}

std::vector<float> GasCursors(wxWindow& dialog)
{
    int mode = 0;
    std::vector<float> positions;
    FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH)->GetCursorLocations(mode, positions);
    // Callers index elements 0 and 1 directly. Padding with -9, which lies outside -1 to 1, turns
    // a missing cursor into a failed comparison instead of a read past the end.
    positions.resize(2, -9.0f);
    return positions;
}

// Chooses entry `index` of a list as the user does (titles may repeat).
void ChooseEntry(wxComboBox& list, int index)
{
    // SetSelection changes the list without sending an event, so the dialog would not notice it.
    // The event built below carries the index and the list itself, as one from a user's choice
    // would.
    list.SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, list.GetId());
    event.SetEventObject(&list);
    event.SetInt(index);
    list.HandleWindowEvent(event);
    testsupport::RunPendingEvents();
}

// Moves the cursors and then announces the move on behalf of the graph, because the dialog updates
// its spins from the event and not from SetCursors. The positions use the scale described at
// GasCursors, and either one may be the upper.
void DragGasCursors(wxWindow& dialog, float first, float second)
{
    CGenGraph& graph = *FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH);
    graph.SetCursors(first, second);
    PostTvxCommandEvent(&graph, wxEVT_TVX_CHART_CURSORS_MOVE, graph.GetId());
    // The announcement is queued, so its handler has to run here. Otherwise the caller would read
    // the spins as they were before the drag.
    testsupport::RunPendingEvents();
}

// What no set-up of these three may change in a record.
void ExpectIdentityKept(const CCompChannelSettings& after, const CCompChannelSettings& before)
{
    // `after` and `before` are often the same record at two times, so `before` has to be a copy
    // taken ahead of the dialog; a reference would compare the record with itself. Parameter 0
    // belongs to this group, while parameters 1 to 4 are the ones the dialogs write.
    EXPECT_EQ(after.m_fn_type, before.m_fn_type);
    EXPECT_EQ(after.m_sub_fn_type, before.m_sub_fn_type);
    EXPECT_EQ(after.m_label, before.m_label);
    EXPECT_EQ(after.m_fn_str, before.m_fn_str);
    EXPECT_EQ(after.m_param[0], before.m_param[0]);
}

// The fixture brings the document `doc` and helpers such as AddComputed and EditRecord from its
// base. It adds the display range, because the VO2 dialog turns percentages into units, and back,
// with the range of the chosen gas channel.
class Vo2Setup : public setuptest::SetupDialogTest
{
protected:
    // Analog channel `id` shown from `bottom` to `top` in `units`.
    void DisplayRange(int id, double top, double bottom, const wxString& units = wxT("%O2"))
    {
        // The settings are copied, changed and handed back whole. Take working copies for a dialog
        // after this call, or they still hold the former range. The arguments run top first, then
        // bottom: DisplayRange(0, 20.0, 0.0) shows 0 to 20.
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings& u = s.m_analog_units[static_cast<size_t>(id)];
        u.m_scale_max = top;
        u.m_scale_min = bottom;
        u.m_unit_name = units;
        doc->SetAcquisitionSettings(s, false, false);
    }
};

// Opening alone already writes the band edges into the settings it is given, before OK. The test
// reads them from the record right after SetDialogParameters and again after GetSettings, when the
// percentages, sources and extra values have joined them.
TEST_F(Vo2Setup, NewRecordsOpenInPercentageModeWithTheirBandWritten)
{
    DisplayRange(0, 20.0, 0.0);
    // The oxygen record is added before the carbon dioxide one, and the copy is taken after both.
    // The order matters for the source lists at the end: a computed channel is offered to the
    // channels that follow it.
    const int k = AddComputed(4, 3, 0);
    const int k4 = AddComputed(4, 4, 0);
    CAcquisitionSettings copy = *doc->GetAcquisitionSettings();
    const CCompChannelSettings before = copy.m_comp_settings[static_cast<size_t>(k)];

    // The second argument is the sub-function, 3 for oxygen and 4 for carbon dioxide. It selects
    // the labels and the starting concentration, 21 against 0.04, and it should agree with the
    // sub-function of the record that is opened.
    CVO2CalculationDialog dialog(nullptr, 3);
    EXPECT_EQ(dialog.GetTitle(), wxT("Metabolic Output Calculation Dialog"));
    dialog.SetDialogParameters(doc.get(), &copy, k);
    EXPECT_EQ(MetabolicLabel(dialog, CVO2CalculationDialog::ID_GAS_LABEL), wxT("Oxygen Channel"));
    EXPECT_EQ(MetabolicLabel(dialog, CVO2CalculationDialog::ID_CONCENTRATION_LABEL), wxT("O2 Conc. in Inhaled Air"));
    EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_WEIGHT).GetValue(), 100.0);
    EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_CONCENTRATION).GetValue(), 21.0);
    EXPECT_TRUE(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_PERCENT)->GetValue());
    CFloatSpin& threshold = MetabolicSpin(dialog, CVO2CalculationDialog::ID_THRESHOLD);
    CFloatSpin& tolerance = MetabolicSpin(dialog, CVO2CalculationDialog::ID_TOLERANCE);
    EXPECT_EQ(threshold.GetValue(), 50.0);
    EXPECT_EQ(tolerance.GetValue(), 2.0);
    for (int id : {CVO2CalculationDialog::ID_THRESHOLD_UNITS, CVO2CalculationDialog::ID_TOLERANCE_UNITS})
        EXPECT_EQ(MetabolicLabel(dialog, id), wxT("Percentage of data viewed in graph"));
    EXPECT_EQ(threshold.GetMin(), 0.0);
    EXPECT_EQ(threshold.GetMax(), 100.0);
    EXPECT_EQ(tolerance.GetMax(), 100.0);
    EXPECT_EQ(threshold.GetIncrement(), 0.01);
    EXPECT_EQ(tolerance.GetIncrement(), 0.001);
    // A reference into `copy`, so it shows what the later GetSettings call writes without being
    // fetched again.
    const CCompChannelSettings& record = copy.m_comp_settings[static_cast<size_t>(k)];
    // The threshold is the middle of the band and the tolerance its full width. On 0 to 20, a
    // threshold of 50 % is 10 and a tolerance of 2 % is 0.4, so the edges lie 0.2 to either side:
    // 10.2 in parameter 1 and 9.8 in parameter 2.
    EXPECT_NEAR(record.m_param[1], 10.2, 1e-6);
    EXPECT_NEAR(record.m_param[2], 9.8, 1e-6);
    EXPECT_TRUE(FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH)->IsShown());
    EXPECT_NEAR(GasCursors(dialog)[0], 0.02f, 1e-6f);
    EXPECT_NEAR(GasCursors(dialog)[1], -0.02f, 1e-6f);
    // The computed channel being edited is missing from its own source list, so it cannot be
    // chosen as its own input.
    EXPECT_EQ(ListedIds(MetabolicList(dialog, CVO2CalculationDialog::ID_GAS)), (std::vector<int>{0, 1}));
    EXPECT_EQ(MetabolicList(dialog, CVO2CalculationDialog::ID_GAS).GetSelection(), 0);

    // OK in percentage mode stores all four, the two sources and exactly two extra values.
    dialog.GetSettings(&copy);
    // In percentage mode parameters 3 and 4 hold the threshold and tolerance as percentages, next
    // to the edges in units. A value of -1 in parameter 3 would mark the absolute mode instead.
    EXPECT_EQ(record.m_param[3], 50.0);
    EXPECT_EQ(record.m_param[4], 2.0);
    EXPECT_NEAR(record.m_param[1], 10.2, 1e-6);
    // The order is fixed: weight first, then the concentration in inhaled air.
    EXPECT_EQ(record.m_extra_param, (std::vector<double>{100.0, 21.0}));
    EXPECT_EQ(record.m_raw_ch[0], 0);
    ExpectIdentityKept(record, before);
    EXPECT_EQ(copy.m_comp_units[static_cast<size_t>(k)].m_unit_name, wxT("L/min/kg"));

    CVO2CalculationDialog co2(nullptr, 4);
    co2.SetDialogParameters(doc.get(), &copy, k4);
    EXPECT_EQ(MetabolicLabel(co2, CVO2CalculationDialog::ID_GAS_LABEL), wxT("Carbon Dioxide Channel"));
    EXPECT_EQ(MetabolicLabel(co2, CVO2CalculationDialog::ID_CONCENTRATION_LABEL), wxT("CO2 Conc. in Inhaled Air"));
    EXPECT_EQ(MetabolicSpin(co2, CVO2CalculationDialog::ID_CONCENTRATION).GetValue(), 0.04);
    // The oxygen channel precedes this one, so it appears after the analog channels under its
    // computed id, FIRST_COMPUTED plus its index.
    EXPECT_EQ(ListedIds(MetabolicList(co2, CVO2CalculationDialog::ID_GAS)),
              (std::vector<int>{0, 1, FIRST_COMPUTED + k}));
}

// A record in absolute mode shows its band in units, while opening writes the matching percentages
// into the record. Those percentages are what survives when another gas channel with a different
// range is chosen. The range here is symmetric about zero, so a missing offset in the conversion
// would show up.
TEST_F(Vo2Setup, AbsoluteRecordKeepsItsBandInBothFormsAndAnotherGasChannelTurnsToPercent)
{
    DisplayRange(0, 10.0, -10.0, wxT("mV"));
    DisplayRange(1, 100.0, 0.0);
    const int k = AddComputed(4, 3, 0);
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_param[1] = 3.0;
        r.m_param[2] = 1.0;
        // Parameter 3 at -1 is what makes the dialog open in absolute mode; the edges in
        // parameters 1 and 2 are then the source of the spin values.
        r.m_param[3] = -1.0;
        // One extra value is too few for weight and concentration. The dialog then falls back to
        // 100 and 21 for the pair and does not take the 80 as a weight.
        r.m_extra_param = {80.0};
    });
    CAcquisitionSettings copy = *doc->GetAcquisitionSettings();
    const CCompChannelSettings& record = copy.m_comp_settings[static_cast<size_t>(k)];
    CVO2CalculationDialog dialog(nullptr, 3);
    dialog.SetDialogParameters(doc.get(), &copy, k);
    CFloatSpin& threshold = MetabolicSpin(dialog, CVO2CalculationDialog::ID_THRESHOLD);
    CFloatSpin& tolerance = MetabolicSpin(dialog, CVO2CalculationDialog::ID_TOLERANCE);
    EXPECT_TRUE(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_ABSOLUTE)->GetValue());
    // The edges 3 and 1 give the middle (3 + 1) / 2 = 2 and the width 3 - 1 = 2, so both spins
    // show the same number for different reasons.
    EXPECT_EQ(threshold.GetValue(), 2.0);
    EXPECT_EQ(tolerance.GetValue(), 2.0);
    for (CFloatSpin* spin : {&threshold, &tolerance}) {
        // In absolute mode both spins take the limits of the display range. The step of 0.02 is a
        // thousandth of its span of 20.
        EXPECT_EQ(spin->GetMin(), -10.0);
        EXPECT_EQ(spin->GetMax(), 10.0);
        EXPECT_NEAR(spin->GetIncrement(), 0.02, 1e-9);
    }
    EXPECT_EQ(MetabolicLabel(dialog, CVO2CalculationDialog::ID_THRESHOLD_UNITS), wxT("mV"));
    // Although the spins show millivolts, the record now holds percentages: the middle 2 lies (2 +
    // 10) / 20 = 60 % up the range, and the width 2 is 2 / 20 = 10 % of it. The -1 that marked the
    // absolute mode is overwritten until GetSettings puts it back.
    EXPECT_NEAR(record.m_param[3], 60.0, 1e-6);
    EXPECT_NEAR(record.m_param[4], 10.0, 1e-6);
    EXPECT_NEAR(GasCursors(dialog)[0], 0.3f, 1e-6f);
    EXPECT_NEAR(GasCursors(dialog)[1], 0.1f, 1e-6f);
    EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_WEIGHT).GetValue(), 100.0) << "one extra value";
    EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_CONCENTRATION).GetValue(), 21.0);

    // Dragged cursors in either order give the same band, in units here.
    DragGasCursors(dialog, 0.1f, 0.3f);
    EXPECT_NEAR(threshold.GetValue(), 2.0, 1e-5);
    EXPECT_NEAR(tolerance.GetValue(), 2.0, 1e-5);
    // A spin edit moves the cursors.
    ASSERT_TRUE(SetControlValue(&threshold, "0"));
    EXPECT_NEAR(GasCursors(dialog)[0], 0.1f, 1e-5f);
    EXPECT_NEAR(GasCursors(dialog)[1], -0.1f, 1e-5f);

    // OK in absolute mode stores the edges and -1 twice.
    dialog.GetSettings(&copy);
    EXPECT_EQ(record.m_param[1], 1.0);
    // This -1 is the lower edge in millivolts and only happens to equal the marker that the next
    // two lines expect in parameters 3 and 4.
    EXPECT_EQ(record.m_param[2], -1.0);
    EXPECT_EQ(record.m_param[3], -1.0);
    EXPECT_EQ(record.m_param[4], -1.0);
    EXPECT_EQ(record.m_extra_param, (std::vector<double>{100.0, 21.0}));

    // The next gas channel: percentage mode with the percentages kept on its own range.
    CAcquisitionSettings again = *doc->GetAcquisitionSettings();
    CVO2CalculationDialog second(nullptr, 3);
    second.SetDialogParameters(doc.get(), &again, k);
    wxComboBox& gas = MetabolicList(second, CVO2CalculationDialog::ID_GAS);
    // Entry 1 is analog channel 1, shown from 0 to 100. The old edges in millivolts mean nothing
    // there, so the dialog carries the percentages over and leaves the absolute mode.
    ChooseEntry(gas, 1);
    EXPECT_TRUE(FindControl<wxRadioButton>(second, CVO2CalculationDialog::ID_PERCENT)->GetValue());
    EXPECT_NEAR(MetabolicSpin(second, CVO2CalculationDialog::ID_THRESHOLD).GetValue(), 60.0, 1e-5);
    EXPECT_NEAR(MetabolicSpin(second, CVO2CalculationDialog::ID_TOLERANCE).GetValue(), 10.0, 1e-5);
    const CCompChannelSettings& moved = again.m_comp_settings[static_cast<size_t>(k)];
    // On 0 to 100, a middle of 60 % and a width of 10 % give 60 plus and minus 5. The record
    // already holds these edges when the channel is chosen, without GetSettings.
    EXPECT_NEAR(moved.m_param[1], 65.0, 1e-4);
    EXPECT_NEAR(moved.m_param[2], 55.0, 1e-4);
}

// Switching between the modes converts the numbers in the spins and nothing else, so going there
// and back must return the same values and leave the settings text equal. Afterwards a drag is
// read in the mode that is current, here percentages.
TEST_F(Vo2Setup, ModeSwitchesRoundTripWithoutTouchingTheRecordAndDragsFollowTheMode)
{
    DisplayRange(0, 20.0, 0.0);
    const int k = AddComputed(4, 3, 0);
    CAcquisitionSettings copy = *doc->GetAcquisitionSettings();
    CVO2CalculationDialog dialog(nullptr, 3);
    dialog.SetDialogParameters(doc.get(), &copy, k);
    CFloatSpin& threshold = MetabolicSpin(dialog, CVO2CalculationDialog::ID_THRESHOLD);
    CFloatSpin& tolerance = MetabolicSpin(dialog, CVO2CalculationDialog::ID_TOLERANCE);
    ASSERT_TRUE(SetControlValue(&threshold, "37.25"));
    ASSERT_TRUE(SetControlValue(&tolerance, "4.125"));
    // The snapshot follows the two spin edits, so nothing but the mode switches lies between it
    // and the comparison below.
    const std::string opened = setuptest::SettingsText(copy);

    ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_ABSOLUTE), "1"));
    // On a range of 20, 37.25 % is 7.45 and 4.125 % is 0.825. The lower end is 0, so no offset is
    // added to the threshold.
    EXPECT_NEAR(threshold.GetValue(), 7.45, 1e-9);
    EXPECT_NEAR(tolerance.GetValue(), 0.825, 1e-9);
    EXPECT_EQ(MetabolicLabel(dialog, CVO2CalculationDialog::ID_TOLERANCE_UNITS), wxT("%O2"));
    ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_PERCENT), "1"));
    // The narrow limit of 1e-12 matters: a value rounded to the decimals of a spin on its way
    // through the units would miss it.
    EXPECT_NEAR(threshold.GetValue(), 37.25, 1e-12);
    EXPECT_NEAR(tolerance.GetValue(), 4.125, 1e-12);
    EXPECT_EQ(setuptest::SettingsText(copy), opened) << "the radio buttons leave the record";

    // The positions 0.1 and 0.3 are 11 and 13 on this range. Their middle, 12, is 60 % of 20 and
    // their distance, 2, is 10 %.
    DragGasCursors(dialog, 0.1f, 0.3f);
    EXPECT_NEAR(threshold.GetValue(), 60.0, 1e-4);
    EXPECT_NEAR(tolerance.GetValue(), 10.0, 1e-4);

    // With the graph hidden a spin edit places nothing.
    FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH)->Hide();
    // Were the cursors placed, 20 % would put the band at 4 plus and minus 1, and the upper cursor
    // at (5 - 10) / 10 = -0.5. The 0.3 read below is the upper position left from the drag.
    ASSERT_TRUE(SetControlValue(&threshold, "20"));
    EXPECT_NEAR(GasCursors(dialog)[0], 0.3f, 1e-5f);

    testsupport::TempDir dir;
    // The trace goes to the temporary file just for the GetSettings call, so the file can be
    // compared as a whole. The path must be reset before `dir` goes out of scope, or later
    // messages would be aimed at a removed folder.
    SetTraceLogPath(wxString::FromUTF8(dir.File("trace.log")));
    dialog.GetSettings(&copy);
    SetTraceLogPath(wxString());
    EXPECT_EQ(testsupport::ReadAll(dir.File("trace.log")),
              wxString::Format("CVO2CalculationDialog::GetSettings: m_cur_ch_index = %d \n\t: ch1 = 0 ch2 = 0 \n", k)
                  .ToStdString());
    // The hidden graph stops the cursors from moving but not the edit itself: the 20 % typed above
    // is stored.
    EXPECT_EQ(copy.m_comp_settings[static_cast<size_t>(k)].m_param[3], 20.0);
}

// Covers the cases in which no percentage can be worked out: a range whose ends are equal, and a
// gas channel that does not exist. What the dialog cannot convert or select has to stay in the
// record as it was stored.
TEST_F(Vo2Setup, EmptyRangesMissingChannelsAndBrokenRecordsWriteNothingBroken)
{
    // With top and bottom both at 5, the span is 0, and a conversion to percent would divide by
    // it.
    DisplayRange(0, 5.0, 5.0);
    const int k = AddComputed(4, 3, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_param[1] = 3.0;
        r.m_param[2] = 1.0;
        r.m_param[3] = -1.0;
        r.m_raw_ch[1] = 77; // switched off: not listed
    });
    CAcquisitionSettings copy = *doc->GetAcquisitionSettings();
    // A copy, not a reference, since the same record is opened, stored and later filled with
    // broken values before the comparison at the end.
    const CCompChannelSettings before = copy.m_comp_settings[static_cast<size_t>(k)];
    {
        CVO2CalculationDialog dialog(nullptr, 3);
        dialog.SetDialogParameters(doc.get(), &copy, k);
        const CCompChannelSettings& record = copy.m_comp_settings[static_cast<size_t>(k)];
        EXPECT_EQ(record.m_param[3], -1.0) << "an empty range converts nothing";
        EXPECT_EQ(record.m_param[4], before.m_param[4]);
        // The middle of the stored edges, (3 + 1) / 2, needs no range, so absolute mode still
        // works here.
        EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_THRESHOLD).GetValue(), 2.0);
        EXPECT_EQ(MetabolicList(dialog, CVO2CalculationDialog::ID_VOLUME).GetSelection(), wxNOT_FOUND);
        // Percent cannot be reached: the spins keep their values and their mode.
        ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_PERCENT), "1"));
        // The click on the percent button is undone by the dialog. If the button stayed down, the
        // 2 in the spin would be read as 2 % instead of 2 units.
        EXPECT_TRUE(FindControl<wxRadioButton>(dialog, CVO2CalculationDialog::ID_ABSOLUTE)->GetValue());
        EXPECT_EQ(MetabolicSpin(dialog, CVO2CalculationDialog::ID_THRESHOLD).GetValue(), 2.0);
        dialog.GetSettings(&copy);
        EXPECT_EQ(record.m_raw_ch[1], 77) << "a list without a selection keeps its stored channel";
        EXPECT_EQ(record.m_param[1], 3.0);
        EXPECT_EQ(record.m_param[2], 1.0);
    }

    // Values that are not finite or far too large never come back as such.
    CCompChannelSettings& broken = copy.m_comp_settings[static_cast<size_t>(k)];
    broken.m_param[1] = std::numeric_limits<double>::infinity();
    broken.m_param[2] = nan;
    broken.m_param[3] = nan;
    broken.m_param[4] = 1e300;
    broken.m_extra_param = {nan, 1e300, 5.0};
    // No listed channel has this id. The gas list therefore opens without a selection, there is no
    // display range, and the graph has nothing to show.
    broken.m_raw_ch[0] = 4000;
    CVO2CalculationDialog dialog(nullptr, 3);
    dialog.SetDialogParameters(doc.get(), &copy, k);
    EXPECT_EQ(MetabolicList(dialog, CVO2CalculationDialog::ID_GAS).GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH)->IsShown());
    dialog.GetSettings(&copy);
    EXPECT_EQ(broken.m_raw_ch[0], 4000);
    // The threshold and tolerance went in as NaN and 1e300 and must come out finite. The edges
    // follow another rule: they are derived from the range, and with no range they are not
    // rewritten.
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(broken.m_param[i])) << i;
    EXPECT_TRUE(std::isinf(broken.m_param[1])) << "without a range the stored edges stay as they are";
    // The list went in with three values. Weight and concentration keep their stored numbers,
    // broken as they are, while the surplus 5.0 is dropped.
    ASSERT_EQ(broken.m_extra_param.size(), 2u);
    EXPECT_TRUE(std::isnan(broken.m_extra_param[0])) << "a weight that is no number is kept";
    EXPECT_EQ(broken.m_extra_param[1], 1e300);
    ExpectIdentityKept(broken, before);

    // A later gas channel with a display channel shows the graph again.
    CVO2CalculationDialog later(nullptr, 3);
    // This dialog opens on the record that still names channel 4000, so its graph starts hidden.
    // The height has to be measured before the choice, because showing the graph makes the dialog
    // grow.
    later.SetDialogParameters(doc.get(), &copy, k);
    const int hidden_height = later.GetSize().y;
    ChooseEntry(MetabolicList(later, CVO2CalculationDialog::ID_GAS), 1);
    EXPECT_TRUE(FindControl<CGenGraph>(later, CVO2CalculationDialog::ID_GRAPH)->IsShown());
    EXPECT_GT(later.GetSize().y, hidden_height);
}

// ---- RER

// The source settings with computed channel k a spirometry record of sub-function `sub`, its
// parameters 1 to 4, extra parameters and every source `source`.
CAcquisitionSettings MetabolicSettings(int k, int sub, std::vector<double> params, std::vector<double> extra,
                                       int source)
{
    // Starts from the shared source settings and rewrites computed channel `k` alone. `params`
    // must hold at least four values, as the loop reads indices 0 to 3 and stores them in
    // parameters 1 to 4.
    CAcquisitionSettings s = setuptest::SourceSettings();
    CCompChannelSettings& r = s.m_comp_settings[static_cast<size_t>(k)];
    r.m_fn_type = 4;
    r.m_sub_fn_type = sub;
    // Parameter 0 gets a fixed value that is not among the arguments. ExpectIdentityKept compares
    // it afterwards, so a dialog that wrote one parameter too early would be caught.
    r.m_param[0] = 100.0;
    for (int i = 0; i < 4; ++i)
        r.m_param[i + 1] = params[static_cast<size_t>(i)];
    r.m_extra_param = std::move(extra);
    for (int& ch : r.m_raw_ch)
        ch = source;
    return s;
}

// The parameters are, in order, the averaging value, the flow, the type index and the delta time.
// The defaults open as type 0 with flow 50 and delta 8, two values that this type does not show.
CAcquisitionSettings RerSettings(int k, std::vector<double> params = {10, 50, 0, 8})
{
    return MetabolicSettings(k, 5, std::move(params), {}, 1);
}

// Even without a change, OK must store the same four parameters, including those whose rows are
// hidden in type 0.
TEST(RerSetup, NewRecordOpensAsTypeZeroAndOKStoresItsDefaults)
{
    CRERDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxT("RER Calculation Dialog"));
    wxComboBox& first = MetabolicList(dialog, CRERDialog::ID_FIRST);
    // Before SetDialogParameters the lists hold one placeholder entry; the call replaces it with
    // the real channels.
    ASSERT_EQ(first.GetCount(), 1u);
    EXPECT_EQ(first.GetString(0), wxT("Ch1"));
    EXPECT_EQ(MetabolicList(dialog, CRERDialog::ID_SECOND).GetString(0), wxT("Ch1"));

    CAcquisitionSettings s = RerSettings(2);
    const CCompChannelSettings before = s.m_comp_settings[2];
    dialog.SetDialogParameters(&s, 2);
    EXPECT_EQ(MetabolicList(dialog, CRERDialog::ID_TYPE).GetValue(), wxT("From VO2 & VCO2 Data"));
    // The ids from 128 are computed channels. Channel 2 is being edited, so computed channels 0
    // and 1, ids 128 and 129, are offered. The stored source 1 stands at index 1 of this list.
    EXPECT_EQ(ListedIds(first), (std::vector<int>{0, 1, 65, 96, 128, 129}));
    EXPECT_EQ(first.GetSelection(), 1);
    EXPECT_EQ(MetabolicSpin(dialog, CRERDialog::ID_AVERAGE).GetValue(), 10.0);
    // The delta is filled in although type 0 hides its row, which is why OK can return it
    // unchanged.
    EXPECT_EQ(MetabolicSpin(dialog, CRERDialog::ID_DELTA).GetValue(), 8.0);
    EXPECT_FALSE(MetabolicSpin(dialog, CRERDialog::ID_FLOW).IsShown());
    EXPECT_FALSE(MetabolicSpin(dialog, CRERDialog::ID_DELTA).IsShown());
    EXPECT_FALSE(FindControl<wxStaticText>(dialog, CRERDialog::ID_DELTA_LABEL)->IsShown());
    EXPECT_EQ(MetabolicLabel(dialog, CRERDialog::ID_FIRST_LABEL), wxT("VO2 Channel"));

    testsupport::TempDir dir;
    SetTraceLogPath(wxString::FromUTF8(dir.File("trace.log")));
    dialog.GetSettings(&s);
    SetTraceLogPath(wxString());
    EXPECT_EQ(testsupport::ReadAll(dir.File("trace.log")),
              "CRERDialog::GetSettings: m_cur_ch_index = 2 \n\t: ch1 = 1 ch2 = 1 \n");
    const CCompChannelSettings& r = s.m_comp_settings[2];
    EXPECT_EQ((std::vector<double>{r.m_param[1], r.m_param[2], r.m_param[3], r.m_param[4]}),
              (std::vector<double>{10, 50, 0, 8}));
    ExpectIdentityKept(r, before);
}

// The type decides the labels and the visible rows: type 0 hides flow and delta, the closed
// chamber shows delta, and the open chamber shows both. Hiding a row must not lose its value, so
// the flow is edited, hidden again and then looked for in the record.
TEST(RerSetup, TypesRelabelAndShowRowsAndEveryValueIsStored)
{
    CAcquisitionSettings s = RerSettings(1);
    CRERDialog dialog(nullptr);
    dialog.SetDialogParameters(&s, 1);
    wxComboBox& type = MetabolicList(dialog, CRERDialog::ID_TYPE);
    ASSERT_TRUE(SetControlValue(&type, "Closed Small Animal Chamber"));
    EXPECT_EQ(MetabolicLabel(dialog, CRERDialog::ID_FIRST_LABEL), wxT("O2 Channel"));
    EXPECT_EQ(MetabolicLabel(dialog, CRERDialog::ID_SECOND_LABEL), wxT("CO2 Channel"));
    EXPECT_TRUE(MetabolicSpin(dialog, CRERDialog::ID_DELTA).IsShown());
    EXPECT_FALSE(MetabolicSpin(dialog, CRERDialog::ID_FLOW).IsShown());
    // Taken with the delta row visible and the flow row hidden, so the growth below comes from the
    // flow row.
    const int closed_height = dialog.GetSize().y;
    ASSERT_TRUE(SetControlValue(&type, "Open Small Animal Chamber"));
    EXPECT_TRUE(MetabolicSpin(dialog, CRERDialog::ID_FLOW).IsShown());
    EXPECT_TRUE(FindControl<wxStaticText>(dialog, CRERDialog::ID_FLOW_LABEL)->IsShown());
    EXPECT_GT(dialog.GetSize().y, closed_height) << "the dialog fits its rows";
    ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_FLOW), "120"));
    ASSERT_TRUE(SetControlValue(&type, "From VO2 & VCO2 Data"));
    EXPECT_FALSE(MetabolicSpin(dialog, CRERDialog::ID_FLOW).IsShown());
    // SetControlValue reports false when the control refuses the text. The refused 0 and "abc"
    // leave 8 and 10 in place, as the stored parameters 4 and 1 show.
    EXPECT_FALSE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_DELTA), "0")) << "below the delta's range";
    EXPECT_FALSE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_AVERAGE), "abc"));
    dialog.GetSettings(&s);
    EXPECT_EQ(s.m_comp_settings[1].m_param[2], 120.0);
    EXPECT_EQ(s.m_comp_settings[1].m_param[3], 0.0);
    EXPECT_EQ(s.m_comp_settings[1].m_param[4], 8.0);
    EXPECT_EQ(s.m_comp_settings[1].m_param[1], 10.0);

    // Stored types: 1.9 opens as 1; a type outside the list shows no type, the rows of type 0,
    // and OK keeps it.
    const struct
    {
        // A fraction is cut off, not rounded, so 1.9 selects index 1 and OK then stores 1. For 7
        // and -3 there is no entry to select, and OK leaves the stored number alone instead of
        // writing wxNOT_FOUND.
        double stored;
        int selection;
        double kept;
    } cases[] = {{1.9, 1, 1.0}, {7.0, wxNOT_FOUND, 7.0}, {-3.0, wxNOT_FOUND, -3.0}};
    for (const auto& c : cases) {
        CAcquisitionSettings t = RerSettings(1, {10, 50, c.stored, 8});
        CRERDialog stored(nullptr);
        stored.SetDialogParameters(&t, 1);
        EXPECT_EQ(MetabolicList(stored, CRERDialog::ID_TYPE).GetSelection(), c.selection) << c.stored;
        if (c.selection < 0) {
            EXPECT_EQ(MetabolicLabel(stored, CRERDialog::ID_FIRST_LABEL), wxT("VO2 Channel"));
            EXPECT_FALSE(MetabolicSpin(stored, CRERDialog::ID_DELTA).IsShown());
        }
        stored.GetSettings(&t);
        EXPECT_EQ(t.m_comp_settings[1].m_param[3], c.kept) << c.stored;
    }
}

// A spin or list that cannot show its stored value must not replace it on OK. The record mixes
// NaN, a huge number, a negative delta and two sources that are not listed.
TEST(RerSetup, UnlistedSourcesAndValuesThatAreNotFiniteAreKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CAcquisitionSettings s = RerSettings(0, {nan, 1e12, 0, -5});
    s.m_comp_settings[0].m_raw_ch[0] = -1;
    s.m_comp_settings[0].m_raw_ch[1] = 300;
    CRERDialog dialog(nullptr);
    dialog.SetDialogParameters(&s, 0);
    // Computed channel 0 has no computed channel before it, so its list ends with the other
    // channels and holds no id from 128 up.
    EXPECT_EQ(ListedIds(MetabolicList(dialog, CRERDialog::ID_FIRST)), (std::vector<int>{0, 1, 65, 96}));
    EXPECT_EQ(MetabolicList(dialog, CRERDialog::ID_FIRST).GetSelection(), wxNOT_FOUND);
    dialog.GetSettings(&s);
    const CCompChannelSettings& r = s.m_comp_settings[0];
    EXPECT_EQ(r.m_raw_ch[0], -1);
    EXPECT_EQ(r.m_raw_ch[1], 300);
    EXPECT_TRUE(std::isnan(r.m_param[1])) << "a value that is no number is kept, not replaced";
    EXPECT_EQ(r.m_param[2], 1e12) << "stored values outside the range are kept";
    EXPECT_EQ(r.m_param[4], -5.0);
}

// ---- Energy estimate

CAcquisitionSettings EnergySettings(int k, std::vector<double> params, std::vector<double> extra)
{
    // Parameters 1 to 4 are the stage count, the metres, the equipment index and the units index.
    // `extra` holds the stages as pairs, duration first and then the value of the second column.
    return MetabolicSettings(k, 6, std::move(params), std::move(extra), 0);
}

CSheet& StageSheet(wxWindow& dialog) { return *FindControl<CSheet>(dialog, CEnergyEstimationDialog::ID_TABLE); }

// A stage count of 0 opens as 20 stages. Equipment 0 uses the table alone, so the channel lists
// and the metres are hidden but still stored.
TEST(EnergySetup, NewRecordOpensWithTwentyZeroStagesAndOKStoresThem)
{
    CAcquisitionSettings s = EnergySettings(2, {0, 0, 0, 0}, {});
    const CCompChannelSettings before = s.m_comp_settings[2];
    CEnergyEstimationDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), wxT("Metabolic Energy Estimation Dialog"));
    dialog.SetDialogParameters(&s, 2);
    EXPECT_EQ(FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_EQUIPMENT)->GetStringSelection(),
              wxT("Estimated Power"));
    CSheet& sheet = StageSheet(dialog);
    ASSERT_EQ(sheet.GetNumberRows(), 20);
    EXPECT_EQ(sheet.GetCellValue(19, 1), wxT("0"));
    EXPECT_EQ(sheet.GetColLabelValue(0), wxT("Duration (min)"));
    EXPECT_EQ(sheet.GetColLabelValue(1), wxT("Energy"));
    EXPECT_TRUE(sheet.IsShown());
    EXPECT_FALSE(MetabolicList(dialog, CEnergyEstimationDialog::ID_RPM).IsShown());
    EXPECT_FALSE(MetabolicList(dialog, CEnergyEstimationDialog::ID_RESISTANCE).IsShown());
    EXPECT_FALSE(MetabolicSpin(dialog, CEnergyEstimationDialog::ID_METERS).IsShown());
    EXPECT_EQ(FindControl<wxSpinCtrl>(dialog, CEnergyEstimationDialog::ID_STAGES)->GetValue(), 20);
    dialog.GetSettings(&s);
    const CCompChannelSettings& r = s.m_comp_settings[2];
    EXPECT_EQ(r.m_param[1], 20.0);
    // Twenty stages of two values each make the 40 zeros.
    EXPECT_EQ(r.m_extra_param, std::vector<double>(40, 0.0));
    EXPECT_EQ(r.m_raw_ch[0], 0);
    EXPECT_EQ(r.m_raw_ch[1], 0) << "hidden lists are stored too";
    ExpectIdentityKept(r, before);
}

// Follows the stage table from the record to the cells and back: reading pairs, dropping negative
// rows, refusing text that is no number, and growing with the stage count.
TEST(EnergySetup, StoredStagesShowRowsAreReadAndTheStageCountResetsTheRest)
{
    // Two stages, (2, 50) and (3, 100), followed by a 5 without a partner. The odd value gets no
    // row, so cell (2, 0) shows the filler "0" instead.
    CAcquisitionSettings s = EnergySettings(1, {2, 0, 0, 0}, {2, 50, 3, 100, 5});
    CEnergyEstimationDialog dialog(nullptr);
    dialog.SetDialogParameters(&s, 1);
    CSheet& sheet = StageSheet(dialog);
    ASSERT_EQ(sheet.GetNumberRows(), 20);
    EXPECT_EQ(sheet.GetCellValue(0, 0), wxT("2.000000"));
    EXPECT_EQ(sheet.GetCellValue(0, 1), wxT("50.000000"));
    EXPECT_EQ(sheet.GetCellValue(1, 0), wxT("3.000000"));
    EXPECT_EQ(sheet.GetCellValue(1, 1), wxT("100.000000"));
    EXPECT_EQ(sheet.GetCellValue(2, 0), wxT("0"));

    // A negative row is left out; OK refuses a cell that is no number, naming its column, and
    // the stored stages stay.
    sheet.SetCellValue(0, 0, wxT("-1"));
    sheet.SetCellValue(2, 0, wxT("7"));
    sheet.SetCellValue(2, 1, wxT("abc"));
    wxSpinCtrl& stages = *FindControl<wxSpinCtrl>(dialog, CEnergyEstimationDialog::ID_STAGES);
    ASSERT_TRUE(SetControlValue(&stages, "5"));
    // The table does not shrink below 20 rows: five stages leave it as it was, including the 7
    // typed into the third row.
    EXPECT_EQ(sheet.GetNumberRows(), 20);
    EXPECT_EQ(sheet.GetCellValue(2, 0), wxT("7"));
    {
        testsupport::ScopedDialogExpectations expect;
        // The row in the message counts from 1, so "row 3" is the sheet's row 2. The text must
        // match in full, as it names both the column and the refused input.
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "\"Energy, row 3\" needs a number; \"abc\" is not one. The field keeps its value."});
        EXPECT_FALSE(dialog.TransferDataFromWindow());
    }
    // After the refusal the grid cursor stands on the offending cell, ready for the correction.
    EXPECT_EQ(sheet.GetGridCursorRow(), 2);
    EXPECT_EQ(sheet.GetGridCursorCol(), 1);
    dialog.GetSettings(&s);
    // GetSettings after a refused transfer keeps the stored list as it was, down to the unpaired 5
    // at its end.
    EXPECT_EQ(s.m_comp_settings[1].m_extra_param, (std::vector<double>{2, 50, 3, 100, 5}));
    // Under a comma locale "0,5" is half a unit.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    sheet.SetCellValue(2, 1, wxT("0,5"));
    EXPECT_TRUE(dialog.TransferDataFromWindow());
    dialog.GetSettings(&s);
    // The row (-1, 50) is dropped and the later rows move up, which leaves (3, 100), (7, 0.5) and
    // zeros. Of the 20 rows 19 remain, hence 19 * 2 values.
    std::vector<double> expected = {3, 100, 7, 0.5};
    expected.resize(19 * 2, 0.0);
    EXPECT_EQ(s.m_comp_settings[1].m_extra_param, expected);

    // The next opening shows the rows moved up; 30 stages add ten empty rows stored as zeros.
    CEnergyEstimationDialog again(nullptr);
    again.SetDialogParameters(&s, 1);
    EXPECT_EQ(StageSheet(again).GetCellValue(0, 0), wxT("3.000000"));
    ASSERT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(again, CEnergyEstimationDialog::ID_STAGES), "30"));
    ASSERT_EQ(StageSheet(again).GetNumberRows(), 30);
    EXPECT_TRUE(StageSheet(again).GetCellValue(25, 0).empty());
    // The 19 stored stages fill rows 0 to 18 and row 19 gets the filler "0". The rows from 20 on
    // were added by the new stage count and stay empty; GetSettings turns them into zeros, which
    // gives 30 * 2 = 60 values.
    EXPECT_EQ(StageSheet(again).GetCellValue(19, 0), wxT("0"));
    again.GetSettings(&s);
    EXPECT_EQ(s.m_comp_settings[1].m_param[1], 30.0);
    EXPECT_EQ(s.m_comp_settings[1].m_extra_param.size(), 60u);
    // `stages` belongs to the first dialog, which is still alive here.
    EXPECT_FALSE(SetControlValue(&stages, "abc"));
}

// The equipment decides which rows are shown, what the second column is called and which units are
// offered. The table is needed when the resistance is typed in by hand, so choosing a channel
// hides it and choosing "Manual" brings it back.
TEST(EnergySetup, EquipmentShowsItsRowsAndManualIsStoredAsMinusOne)
{
    CAcquisitionSettings s = EnergySettings(3, {0, 2.5, 1, 0}, {});
    // Source 0 is the RPM channel and source 1 the resistance channel. The two differ here so that
    // a swap between the lists would be noticed.
    s.m_comp_settings[3].m_raw_ch[0] = 96;
    s.m_comp_settings[3].m_raw_ch[1] = 65;
    CEnergyEstimationDialog dialog(nullptr);
    dialog.SetDialogParameters(&s, 3);
    wxComboBox& resistance = MetabolicList(dialog, CEnergyEstimationDialog::ID_RESISTANCE);
    // The entry "Manual" comes first under the id 1000 and shifts the channels by one. Both lists
    // therefore select index 3, for id 65 in this one and for id 96 in the RPM list, which has no
    // such entry.
    EXPECT_EQ(ListedIds(resistance), (std::vector<int>{1000, 0, 1, 65, 96, 128, 129, 130}));
    EXPECT_EQ(resistance.GetSelection(), 3);
    EXPECT_EQ(MetabolicList(dialog, CEnergyEstimationDialog::ID_RPM).GetSelection(), 3);
    EXPECT_EQ(MetabolicSpin(dialog, CEnergyEstimationDialog::ID_METERS).GetValue(), 2.5);
    EXPECT_TRUE(resistance.IsShown());
    EXPECT_FALSE(StageSheet(dialog).IsShown()) << "a resistance channel needs no table";
    wxChoice& units = *FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_UNITS);
    EXPECT_EQ(units.GetStringSelection(), wxT("kp"));

    ASSERT_TRUE(SetControlValue(&resistance, "Manual"));
    EXPECT_TRUE(StageSheet(dialog).IsShown());
    EXPECT_EQ(StageSheet(dialog).GetColLabelValue(1), wxT("Resistance"));
    ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_EQUIPMENT), "Threadmill"));
    // For this equipment the units list is refilled with a single entry, so the former choice of
    // kp cannot remain.
    ASSERT_EQ(units.GetCount(), 1u);
    EXPECT_EQ(units.GetStringSelection(), wxT("Degrees"));
    EXPECT_EQ(MetabolicLabel(dialog, CEnergyEstimationDialog::ID_RESISTANCE_LABEL), wxT("Inclination Channel"));
    EXPECT_EQ(StageSheet(dialog).GetColLabelValue(1), wxT("Inclination"));
    // Hidden rows are stored too.
    ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_EQUIPMENT),
                                "Estimated Power"));
    EXPECT_FALSE(resistance.IsShown());
    dialog.GetSettings(&s);
    const CCompChannelSettings& r = s.m_comp_settings[3];
    // The list's own id for "Manual", 1000, stays out of the record; -1 is stored in its place.
    EXPECT_EQ(r.m_raw_ch[1], -1);
    EXPECT_EQ(r.m_raw_ch[0], 96);
    EXPECT_EQ(r.m_param[2], 2.5);
    EXPECT_EQ(r.m_param[3], 0.0);
    EXPECT_EQ(r.m_param[4], 0.0);

    CEnergyEstimationDialog manual(nullptr);
    manual.SetDialogParameters(&s, 3);
    // Opening turns the stored -1 back into the first entry, so the choice of "Manual" survives a
    // round trip.
    EXPECT_EQ(MetabolicList(manual, CEnergyEstimationDialog::ID_RESISTANCE).GetSelection(), 0);
}

// The record asks for far more rows than a table should hold and names an equipment that does not
// exist. Opening has to stay within 1000 rows and say in the trace what was left out.
TEST(EnergySetup, HugeOrBrokenRecordsOpenBoundedAndKeepWhatIsNotChosen)
{
    // 1200 pairs and one value without a partner. The first 1000 pairs get rows, which leaves the
    // 200 stages that the trace message counts.
    std::vector<double> extra(2 * 1200 + 1, 1.0);
    CAcquisitionSettings s = EnergySettings(0, {1e9, std::numeric_limits<double>::quiet_NaN(), 7, 3}, extra);
    // In the RPM list -1 matches no entry. It means "Manual" for the resistance source alone, so
    // this list opens without a selection and OK keeps the -1.
    s.m_comp_settings[0].m_raw_ch[0] = -1;
    testsupport::TempDir dir;
    SetTraceLogPath(wxString::FromUTF8(dir.File("trace.log")));
    CEnergyEstimationDialog dialog(nullptr);
    dialog.SetDialogParameters(&s, 0);
    SetTraceLogPath(wxString());
    EXPECT_EQ(StageSheet(dialog).GetNumberRows(), 1000);
    EXPECT_NE(testsupport::ReadAll(dir.File("trace.log")).find("200 stages beyond row 1000"), std::string::npos);
    EXPECT_EQ(FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_EQUIPMENT)->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(StageSheet(dialog).IsShown()) << "an unknown equipment shows the rows of equipment 0";
    EXPECT_EQ(MetabolicList(dialog, CEnergyEstimationDialog::ID_RPM).GetSelection(), wxNOT_FOUND);
    dialog.GetSettings(&s);
    const CCompChannelSettings& r = s.m_comp_settings[0];
    // The stage count is stored as the 1000 rows the table really has, not as the 1e9 that came
    // in, so it agrees with the 2000 extra values.
    EXPECT_EQ(r.m_param[1], 1000.0);
    EXPECT_TRUE(std::isnan(r.m_param[2])) << "a value that is no number is kept, not replaced";
    EXPECT_EQ(r.m_param[3], 7.0);
    EXPECT_EQ(r.m_param[4], 3.0);
    EXPECT_EQ(r.m_raw_ch[0], -1);
    EXPECT_EQ(r.m_extra_param.size(), 2000u);
}

// The preferences' Channel page opens the RER and energy set-ups through the same calls, on the
// settings it edits: written after OK only.
TEST(MetabolicSetupCalls, RerAndEnergyWriteTheSettingsGivenOnlyAfterOK)
{
    CFunctionSetupDialogs setups;
    using chartfunctions::EFunctionDialog;
    // The two records sit in one settings object at channels 1 and 2, so the text comparison would
    // also reveal a dialog that wrote to the other one's channel.
    CAcquisitionSettings s = RerSettings(1);
    s.m_comp_settings[2] = EnergySettings(2, {0, 0, 0, 0}, {}).m_comp_settings[2];
    // Both set-ups edited and answered with `answer`; true when both report a write.
    const auto edit_both = [&](int answer) {
        // The expectations live as long as one run of the lambda, so the Cancel run and the OK run
        // each register their own pair. They have to be in place before the calls that open the
        // dialogs.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "RER Calculation Dialog",
            [](wxDialog& dialog) {
                // A failed ASSERT_ returns from the function it stands in, and that function must
                // return void. It is allowed in this inner lambda but would not compile in
                // `edit_both`, which returns a bool.
                ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_AVERAGE), "30"));
                dialog.Hide();
            },
            answer);
        testsupport::ExpectDialog(
            "Metabolic Energy Estimation Dialog",
            [](wxDialog& dialog) {
                StageSheet(dialog).SetCellValue(0, 1, wxT("250"));
                dialog.Hide();
            },
            answer);
        const bool rer = setups.SetupFunctionSettings(nullptr, EFunctionDialog::Rer, wxT("RER Calculation Dialog"), -1,
                                                      s, 1);
        const bool energy = setups.SetupFunctionSettings(nullptr, EFunctionDialog::Energy,
                                                         wxT("Metabolic Energy Estimation Dialog"), -1, s, 2);
        // Both dialogs get the same answer, so their results must agree. Without this line, a
        // single false would look the same as a proper Cancel in the combined result.
        EXPECT_EQ(rer, energy);
        return rer && energy;
    };
    // Taken before the first run, so the comparison after Cancel covers the whole settings and not
    // just the two edited fields.
    const std::string before = setuptest::SettingsText(s);
    EXPECT_FALSE(edit_both(wxID_CANCEL));
    EXPECT_EQ(setuptest::SettingsText(s), before);
    EXPECT_TRUE(edit_both(wxID_OK));
    EXPECT_EQ(s.m_comp_settings[1].m_param[1], 30.0);
    ASSERT_EQ(s.m_comp_settings[2].m_extra_param.size(), 40u);
    // Index 1 is the second column of the first row, the cell filled in above.
    EXPECT_EQ(s.m_comp_settings[2].m_extra_param[1], 250.0);
}

// ---- From the main chart

class MetabolicSetupOnChart : public Vo2Setup
{
};

// Cancel drops the user's edits but not the band that opening wrote. The edges are set to 0 before
// both openings, so 10.2 and 9.8 can only come from the opening itself.
TEST_F(MetabolicSetupOnChart, Vo2OKStoresAndCancelHandsBackTheBandWrittenAtOpening)
{
    DisplayRange(0, 20.0, 0.0);
    const int k = AddComputed(4, 3, 0);
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_param[1] = 0.0;
        r.m_param[2] = 0.0;
    });
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Metabolic Output Calculation Dialog",
            [&](wxDialog& dialog) {
                // The chart's dialog carries the sub-function number as its window id, the same 3
                // that the other tests pass to the constructor.
                EXPECT_EQ(dialog.GetId(), 3);
                EXPECT_TRUE(FindControl<CGenGraph>(dialog, CVO2CalculationDialog::ID_GRAPH)->IsShown());
                ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CVO2CalculationDialog::ID_WEIGHT), "70"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "vo2_setup.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(k);
    }
    // The weight comes from the edit, and the 21 is the concentration the dialog opened with.
    EXPECT_EQ(Record(k).m_extra_param, (std::vector<double>{70.0, 21.0}));
    EXPECT_NEAR(Record(k).m_param[1], 10.2, 1e-6);

    // Cancel after edits and drags: only the band written at opening comes back.
    EditRecord(k, [](CCompChannelSettings& r) {
        r.m_param[1] = 0.0;
        r.m_param[2] = 0.0;
    });
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Metabolic Output Calculation Dialog",
            [&](wxDialog& dialog) {
                // These positions stand for 15 and 5 on the range 0 to 20. Had Cancel kept the
                // drag, the edges below would read so instead of 10.2 and 9.8.
                DragGasCursors(dialog, 0.5f, -0.5f);
                ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CVO2CalculationDialog::ID_WEIGHT), "90"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_NEAR(Record(k).m_param[1], 10.2, 1e-6);
    EXPECT_NEAR(Record(k).m_param[2], 9.8, 1e-6);
    EXPECT_EQ(Record(k).m_param[3], 50.0);
    // The 70 was stored by the earlier OK; the 90 typed before Cancel must not appear.
    EXPECT_EQ(Record(k).m_extra_param, (std::vector<double>{70.0, 21.0}));
}

// Unlike the VO2 dialog, these two leave the record alone on opening, so after Cancel the settings
// text must be exactly the same. After OK the test also follows the values into the computed
// channels of the document's last block.
TEST_F(MetabolicSetupOnChart, RerAndEnergyOKStoreAndCancelLeavesTheSettings)
{
    // The last argument is the source channel. The energy record starts with a real channel as its
    // source, which is why its table is hidden once the ergometer is chosen.
    const int rer = AddComputed(4, 5, 0);
    const int energy = AddComputed(4, 6, 1);
    ShowChart();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "RER Calculation Dialog",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(SetControlValue(&MetabolicList(dialog, CRERDialog::ID_TYPE), "Open Small Animal Chamber"));
                ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_FLOW), "75"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "rer_setup.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(rer);
    }
    EXPECT_EQ(Record(rer).m_param[1], 10.0);
    EXPECT_EQ(Record(rer).m_param[2], 75.0);
    // The type is stored as its index in the list, with the open chamber at 2.
    EXPECT_EQ(Record(rer).m_param[3], 2.0);
    EXPECT_EQ(Record(rer).m_param[4], 8.0) << "a new RER channel's delta time";
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Metabolic Energy Estimation Dialog",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(
                    SetControlValue(FindControl<wxChoice>(dialog, CEnergyEstimationDialog::ID_EQUIPMENT), "Ergometer"));
                EXPECT_FALSE(StageSheet(dialog).IsShown()) << "the stored channel gives the resistance";
                ASSERT_TRUE(SetControlValue(&MetabolicList(dialog, CEnergyEstimationDialog::ID_RESISTANCE), "Manual"));
                EXPECT_TRUE(StageSheet(dialog).IsShown());
                StageSheet(dialog).SetCellValue(0, 0, wxT("2"));
                StageSheet(dialog).SetCellValue(0, 1, wxT("1.5"));
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "energy_setup.png"));
                dialog.Hide();
            },
            wxID_OK);
        SetupFunction(energy);
    }
    EXPECT_EQ(Record(energy).m_param[3], 1.0);
    // "Manual" was chosen in the dialog, so the source channel 1 given at creation is replaced by
    // -1.
    EXPECT_EQ(Record(energy).m_raw_ch[1], -1);
    ASSERT_EQ(Record(energy).m_extra_param.size(), 40u);
    EXPECT_EQ(Record(energy).m_extra_param[1], 1.5);
    // The block's channel is computed again from the stored record when the display is refilled
    // (the main frame does so on the settings-changed event).
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    const std::vector<CComputedDataChannel>& computed = doc->m_data_module.m_block_list.back().GetCompChannels();
    // Asserted rather than expected, because the lines below index the vector and would read past
    // its end otherwise.
    ASSERT_GT(computed.size(), static_cast<size_t>(energy));
    EXPECT_EQ(computed[static_cast<size_t>(energy)].GetSettings().m_extra_param, Record(energy).m_extra_param);
    EXPECT_EQ(computed[static_cast<size_t>(rer)].GetSettings().m_param[2], 75.0);

    // Taken after both OK runs, so the text includes the values just stored and a Cancel that
    // restored older ones would fail too.
    const std::string before = SettingsText();
    for (int k : {rer, energy}) {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            k == rer ? "RER Calculation Dialog" : "Metabolic Energy Estimation Dialog",
            [&](wxDialog& dialog) {
                // The gtest macros are written to be used in an unbraced if and else like this
                // one, so the else still pairs with this if.
                if (k == rer)
                    ASSERT_TRUE(SetControlValue(&MetabolicSpin(dialog, CRERDialog::ID_AVERAGE), "99"));
                else
                    ASSERT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(dialog, CEnergyEstimationDialog::ID_STAGES),
                                                "40"));
                dialog.Hide();
            },
            wxID_CANCEL);
        SetupFunction(k);
    }
    EXPECT_EQ(SettingsText(), before);
}

} // namespace
