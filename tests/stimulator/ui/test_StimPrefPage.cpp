// The Stimulator page in a bare frame, on a copy of acquisition settings.
#include "stimulator/ui/CStimPrefPanel.h"

#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace stimlayout;
using testsupport::RunPendingEvents;
using testsupport::SetControlValue;

namespace stimpage_test {

// Builds a record whose mask 0x7ff has bits 0 to 10 set, so protocols 0 to 10 are allowed unless a
// test narrows it. Clearing the entry flags starts the page in time-off mode with msec units,
// because bit 0 selects frequency mode and bits 1, 2 and 3 select sec for width, time off and
// inter-train. With the segment count of -8 the tests below expect 16 rows in the one-voltage
// table and 8 in the time and voltage table.
CDacChannelSettings PageOutput(int protocol, std::uint32_t features = 0, std::uint32_t mask = 0x7ff)
{
    CDacChannelSettings r;
    r.m_limits.m_protocol_mask = mask;
    r.m_limits.m_features = features;
    r.m_limits.m_num_segments = -8;
    r.m_protocol = protocol;
    r.m_entry_flags = 0u;
    return r;
}

// The page keeps a pointer to the fixture's settings and writes into them, so a test drives the
// controls and then reads the result through Rec(). The settings are a member and the window is
// destroyed in TearDown(), so the records outlive the page that points at them.
class PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Stimulator"), wxPoint(0, 0), wxSize(900, 640));
        page = new CStimPrefPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The hook is static and shared by all panels, while the lambda captures this fixture. It
        // collects the menu labels so a test can compare them.
        CStimPrefPanel::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            for (wxMenuItem* item : menu.GetMenuItems())
                menu_labels.push_back(item->GetItemLabelText().utf8_string());
        });
    }
    void TearDown() override
    {
        // The hook must go before the fixture does, or a later popup would call into a destroyed
        // object.
        CStimPrefPanel::SetPopupHook(nullptr);
        // Destroy() on a top-level window only schedules the deletion. Running the pending events
        // afterwards lets it happen inside this test instead of leaking into the next one.
        frame->Destroy();
        RunPendingEvents();
    }
    // Replaces all records, sets the count to match and only then hands the settings to the page.
    // Moving in a new vector invalidates references from an earlier Rec(), so fetch them again
    // after each call.
    void Load(std::vector<CDacChannelSettings> outputs)
    {
        settings.m_dac_settings = std::move(outputs);
        settings.m_num_dac_ch = static_cast<int>(settings.m_dac_settings.size());
        page->SetAcquisitionSettings(&settings);
    }
    // Sends the idle event straight to the page, so deferred work such as the preview rebuild
    // happens at a point the test chooses.
    void Idle()
    {
        wxIdleEvent idle;
        page->ProcessWindowEvent(idle);
    }
    wxWindow* Control(Row row) { return page->GetRowControl(row); }
    // Reads a row in the unit it displays, not in the seconds kept in the record. Rows hold either
    // a CFloatSpin or a wxSpinCtrl; the static_cast relies on there being no third kind.
    double Value(Row row)
    {
        if (auto* spin = dynamic_cast<CFloatSpin*>(Control(row)))
            return spin->GetValue();
        return static_cast<wxSpinCtrl*>(Control(row))->GetValue();
    }
    bool Set(Row row, double value)
    {
        // FromCDouble() writes a decimal point whatever the current locale is, so the text is the
        // same under a comma locale.
        return SetControlValue(Control(row), wxString::FromCDouble(value).utf8_string());
    }
    std::vector<std::string> Entries(wxComboBox* choice)
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            out.push_back(choice->GetString(i).utf8_string());
        return out;
    }
    CDacChannelSettings& Rec(size_t i = 0) { return settings.m_dac_settings[i]; }

    wxFrame* frame = nullptr;
    CStimPrefPanel* page = nullptr;
    CAcquisitionSettings settings;
    std::vector<std::string> menu_labels;
};

} // namespace stimpage_test

using namespace stimpage_test;

TEST_F(PageTest, LoadingChoices)
{
    Load({PageOutput(2), PageOutput(1)});
    EXPECT_EQ(Entries(page->GetStimChoice()), (std::vector<std::string>{"Stim 1", "Stim 2"}));
    EXPECT_TRUE(page->GetImportButton()->IsShown());
    EXPECT_EQ(page->GetProtocolChoice()->GetStringSelection(), wxT("Train"));

    // Mask 0x101 has only bits 0 and 8 set, which is why the protocol list below shrinks to Off
    // and the entry for protocol 8. With a single output there is also nothing to import from, so
    // the button goes away.
    CDacChannelSettings hv = PageOutput(8, (1u << 5) | (1u << 6) | (1u << 7) | (1u << 10) | (1u << 11) | (1u << 12) |
                                           (1u << 13) | (1u << 14),
                                    0x101);
    Load({hv});
    EXPECT_FALSE(page->GetImportButton()->IsShown());
    EXPECT_EQ(Entries(page->GetProtocolChoice()), (std::vector<std::string>{"Off", "HV Train mA"}));
    EXPECT_EQ(Entries(page->GetTimeResolutionChoice()),
              (std::vector<std::string>{"0.01 msec", "0.10 msec", "1.00 msec", "10.00 msec", "1 ms", "2 ms", "5 ms",
                                        "10 ms", "100 ms"}));
    EXPECT_EQ(page->GetStepsAmplitudeLabel()->GetLabel(), wxT("Amplitude (mA)"));

    {
        SCOPED_TRACE("Step without repetition hides its repeat rows");
        Load({PageOutput(4)});
        EXPECT_FALSE(Control(ROW_TRAINS)->IsShown());
        // Feature bit 2 is the only difference from the load before, so it alone brings the repeat
        // rows back for protocol 4.
        Load({PageOutput(4, 4u)});
        EXPECT_TRUE(Control(ROW_TRAINS)->IsShown());
        EXPECT_EQ(static_cast<wxStaticText*>(page->GetRowLabel(ROW_TRAINS))->GetLabel(), wxT("Repeat Count"));
    }
}

TEST_F(PageTest, DamagedRecordsFallBackToOffAndCodeZero)
{
    // Each value here is out of range or a possible zero divisor: protocol 42 is beyond the mask,
    // code 17 has no entry in the list, and frequency mode is on with a frequency of 0. Equal
    // amplitude limits and zero segments leave empty ranges for the controls and the table.
    CDacChannelSettings bad = PageOutput(42);
    bad.m_time_res_code = 17;
    bad.m_frequency = 0.0f;
    bad.m_pulse_width = bad.m_time_off = 0.0f;
    bad.m_entry_flags = 1u;
    bad.m_limits.m_min_amplitude = bad.m_limits.m_max_amplitude = 1.0f;
    bad.m_limits.m_num_segments = 0;
    Load({bad});
    EXPECT_EQ(page->GetProtocolChoice()->GetStringSelection(), wxT("Off"));
    EXPECT_EQ(page->GetTimeResolutionChoice()->GetSelection(), 0);
    // Every protocol goes through the same path from the same damaged record: choose, write back,
    // then idle to build the preview. A division by a zero frequency, period or range in any of
    // these steps would show up as an infinity or NaN in the record, the samples or a control.
    for (const char* protocol : {"Off", "Pulse", "Train", "S1-S2-S3", "Custom_Voltage"}) {
        SCOPED_TRACE(protocol);
        ASSERT_TRUE(SetControlValue(page->GetProtocolChoice(), protocol));
        page->UpdateAcquisitionSettings();
        Idle();
        const CDacChannelSettings& r = Rec();
        for (float v : {r.m_frequency, r.m_time_off, r.m_pulse_width, r.m_intertrain, r.m_amplitude})
            EXPECT_TRUE(std::isfinite(v));
        for (float v : page->GetPreviewSamples())
            ASSERT_TRUE(std::isfinite(v));
        for (int row = 0; row < ROW_TOTAL; ++row)
            EXPECT_TRUE(std::isfinite(Value(static_cast<Row>(row))));
    }
    // Writing back must replace the damaged codes in the record too, so 42 and 17 both end as 0
    // and are not carried on behind a page that shows valid choices.
    SetControlValue(page->GetProtocolChoice(), "Off");
    page->UpdateAcquisitionSettings();
    EXPECT_EQ(Rec().m_protocol, 0);
    EXPECT_EQ(Rec().m_time_res_code, 0);
}

TEST_F(PageTest, WriteBackOfUnitsAndModes)
{
    // One row of the table: the number typed, the seconds expected in the record and the entry
    // flag that remembers the unit. Typing 5 gives 0.005 with msec and 5.0 with sec, so the factor
    // of 1000 must depend on the unit chosen.
    struct Case
    {
        const char* what;
        const char* unit; // the unit chosen on the row
        Row row;
        double entered;
        float stored;
        unsigned bit;
    };
    const Case cases[] = {
        {"width in msec", "msec", ROW_WIDTH, 5, 0.005f, 2u},
        {"width in sec", "sec", ROW_WIDTH, 5, 5.0f, 2u},
        {"time off in msec", "msec", ROW_FREQUENCY, 40, 0.04f, 4u},
        {"time off in sec", "sec", ROW_FREQUENCY, 0.25, 0.25f, 4u},
        {"inter-train in msec", "msec", ROW_INTER, 30, 0.03f, 8u},
        {"inter-train in sec", "sec", ROW_INTER, 0.3, 0.3f, 8u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record per case clears the flags, so a bit left by an earlier sec case cannot
        // satisfy a later one.
        CDacChannelSettings r = PageOutput(1);
        r.m_pulse_width = 0.001f;
        r.m_time_off = 0.001f;
        r.m_intertrain = 0.01f;
        Load({r});
        wxComboBox* unit = c.row == ROW_WIDTH ? page->GetWidthUnitChoice()
                           : c.row == ROW_INTER ? page->GetInterUnitChoice()
                                                : page->GetOffUnitChoice();
        // The unit comes first so that the number is entered in that unit.
        ASSERT_TRUE(SetControlValue(unit, c.unit));
        ASSERT_TRUE(Set(c.row, c.entered));
        page->UpdateAcquisitionSettings();
        const float stored = c.row == ROW_WIDTH ? Rec().m_pulse_width
                             : c.row == ROW_INTER ? Rec().m_intertrain
                                                  : Rec().m_time_off;
        EXPECT_NEAR(stored, c.stored, 1e-6);
        // The flag is checked both ways: set for sec and clear for msec. Without it the next load
        // could not tell which unit to show.
        EXPECT_EQ((Rec().m_entry_flags & c.bit) != 0, std::string(c.unit) == "sec");
    }

    {
        SCOPED_TRACE("2 ms on and 8 ms off: 100 Hz, and back to 8 ms");
        CDacChannelSettings r = PageOutput(2);
        r.m_pulse_width = 0.002f;
        r.m_time_off = 0.008f;
        Load({r});
        // The mode change alone updates the record; no UpdateAcquisitionSettings() call is needed.
        // The period is 2 ms + 8 ms = 10 ms, so the frequency is 1 / 0.010 s = 100 Hz. Going back,
        // 10 ms less the 2 ms width gives 8 ms.
        ASSERT_TRUE(SetControlValue(page->GetFreqModeChoice(), "Frequency"));
        EXPECT_NEAR(Rec().m_frequency, 100.0f, 1e-3);
        EXPECT_EQ(Rec().m_entry_flags & 1u, 1u);
        EXPECT_NEAR(Value(ROW_FREQUENCY), 100.0, 1e-3);
        // The unit list belongs to the mode: a frequency offers Hz alone, while a time off offers
        // msec and sec.
        EXPECT_EQ(Entries(page->GetOffUnitChoice()), std::vector<std::string>{"Hz"});
        ASSERT_TRUE(SetControlValue(page->GetFreqModeChoice(), "Time Off"));
        EXPECT_NEAR(Rec().m_time_off, 0.008f, 1e-6);
        EXPECT_NEAR(Value(ROW_FREQUENCY), 8.0, 1e-3);
    }
    {
        SCOPED_TRACE("a width change of 2.5 ms shows and stores unchanged");
        CDacChannelSettings r = PageOutput(2, 1u << 15);
        // Unlike the pulse width and time off, which are kept in seconds, this field is kept in
        // milliseconds. Scaling it by 1000 on load or store would turn 2.5 into 2500 or 0.0025.
        // Feature bit 15 makes its row visible.
        r.m_delta_pulse_width = 2.5f;
        Load({r});
        EXPECT_TRUE(Control(ROW_DELTA_ON)->IsShown());
        EXPECT_EQ(static_cast<wxStaticText*>(page->GetRowUnit(ROW_DELTA_ON))->GetLabel(), wxT("msec"));
        EXPECT_EQ(Value(ROW_DELTA_ON), 2.5);
        page->UpdateAcquisitionSettings();
        EXPECT_FLOAT_EQ(Rec().m_delta_pulse_width, 2.5f);
    }
    {
        SCOPED_TRACE("Off resets the record but the controls keep their values");
        CDacChannelSettings r = PageOutput(2);
        r.m_amplitude = 2.0f;
        r.m_custom = {1.0f, 2.0f};
        Load({r});
        ASSERT_TRUE(SetControlValue(page->GetProtocolChoice(), "Off"));
        // Choosing Off clears the record at once but leaves the spin at 2.0. The later write-back
        // therefore puts 2.0 into the record again under protocol 0, while the custom list stays
        // empty.
        EXPECT_FLOAT_EQ(Rec().m_amplitude, 0.0f);
        EXPECT_EQ(Value(ROW_AMPLITUDE), 2.0);
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_protocol, 0);
        EXPECT_FLOAT_EQ(Rec().m_amplitude, 2.0f);
        EXPECT_TRUE(Rec().m_custom.empty());
    }
    {
        SCOPED_TRACE("changing the stimulator loads it, then writes the controls back into it");
        CDacChannelSettings a = PageOutput(1);
        CDacChannelSettings b = PageOutput(2);
        b.m_amplitude = 1.5f;
        settings.m_start_stimulator = 0;
        Load({a, b});
        // SetValue() on a checkbox sends no event, so the page learns of the tick only if it reads
        // the control. Loading Stim 2 sets the checkbox from the settings first, and the
        // write-back that follows then stores the old 0.
        page->GetStartCheck()->SetValue(true);
        ASSERT_TRUE(SetControlValue(page->GetStimChoice(), "Stim 2"));
        // The page points into the settings' own vector rather than at a copy, so the comparison
        // is by address.
        EXPECT_EQ(page->GetCurrentSettings(), &Rec(1));
        EXPECT_EQ(Value(ROW_AMPLITUDE), 1.5);
        EXPECT_EQ(settings.m_start_stimulator, 0); // loaded over the unsaved tick
    }
}

TEST_F(PageTest, CustomTables)
{
    {
        SCOPED_TRACE("one voltage per step down to the last filled cell; a gap is refused");
        Load({PageOutput(7)});
        CSheet* table = page->GetTable();
        ASSERT_TRUE(table->IsShown());
        ASSERT_EQ(table->GetNumberRows(), 16);
        // In this table the times follow from the step, 0.01 per row here, so the user can fill in
        // only the voltage column.
        EXPECT_TRUE(table->IsColReadOnly(0));
        EXPECT_EQ(table->GetCellValue(1, 0), wxT("0.01"));
        table->SetCellValue(0, 1, wxT("1"));
        table->SetCellValue(1, 1, wxT("-2"));
        // Cells 0 and 1 are filled and the rest are empty, so the list ends after two values.
        // Trailing empty rows are not stored as zeros.
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{1.0f, -2.0f}));
        // A value below an empty cell: the list is not cut short without a word.
        table->SetCellValue(3, 1, wxT("3"));
        // Row index 2 is empty above a filled index 3. Storing up to the gap would lose the 3 and
        // storing the cells closed up would move it one step earlier, so the previous list stays.
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{1.0f, -2.0f}));
        {
            // The write-back refuses silently, and TableReadable() is what reports the cell. Its
            // message counts rows from one, so index 2 is named as row 3.
            testsupport::ScopedDialogExpectations dialogs;
            testsupport::ExpectMessageBox(
                wxID_OK, {.message = "\"Voltage, row 3\" needs a number; the field was left empty. It keeps its value."});
            EXPECT_FALSE(page->TableReadable());
        }
        EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "stim-page-custom.png"));
    }
    {
        SCOPED_TRACE("time and voltage rows: empty rows skipped, limits only warn");
        Load({PageOutput(9)});
        CSheet* table = page->GetTable();
        ASSERT_EQ(table->GetNumberRows(), 8);
        EXPECT_FALSE(table->IsColReadOnly(0));
        // The second row is blank between filled ones. That is allowed here because each row
        // carries its own time, whereas in the one-voltage table a blank would shift the meaning
        // of the rows below.
        const char* const cells[][2] = {{"10", "1"}, {"", ""}, {"15", "2"}, {"20", "9"}};
        for (int i = 0; i < 4; ++i) {
            table->SetCellValue(i, 0, cells[i][0]);
            table->SetCellValue(i, 1, cells[i][1]);
        }
        testsupport::ScopedDialogExpectations dialogs;
        // The expectation has to be queued before the write-back that opens the box. The 9 in the
        // last row exceeds the limit of 5, yet it is still stored.
        testsupport::ExpectMessageBox(
            wxID_OK, {"Maximum time period is 500 msec \n Amplitude range from: -5 to 5", "Stimulator Parameter Exceeded"});
        page->UpdateAcquisitionSettings();
        // The list alternates time and voltage, with times converted from msec to seconds: the row
        // 10, 1 becomes 0.01, 1.0. Three filled rows give six values.
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{0.01f, 1.0f, 0.015f, 2.0f, 0.02f, 9.0f}));

        table->SetCellValue(3, 1, wxT("-1"));
        // Two pairs replace three, the second with a time of 0. Loading must show that zero as "0"
        // rather than as a blank cell, and must clear the row below that the old waveform used.
        Rec().m_custom = {0.01f, 1.0f, 0.0f, 2.0f};
        page->LoadDacSettingstoDialog();
        EXPECT_EQ(table->GetCellValue(1, 0), wxT("0"));
        EXPECT_EQ(table->GetCellValue(3, 1), wxT("")); // no stale rows
    }
    {
        SCOPED_TRACE("the table menu, copy and paste");
        CSheet* table = page->GetTable();
        // A synthetic right click on the grid runs the page's own handler, and the popup hook
        // receives the menu. The labels are appended to one list, so the exact comparison holds
        // only for the first click of the test.
        wxGridEvent click(table->GetId(), wxEVT_GRID_CELL_RIGHT_CLICK, table, 0, 0);
        table->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(menu_labels, (std::vector<std::string>{"Copy", "Paste"}));

        table->SetGridCursor(0, 0);
        // The text mixes the line endings CR LF, CR and LF, and each counts as a single row break.
        // Four rows of two cells make 8; the 99 falls in a third column the table does not have
        // and is neither counted nor stored.
        EXPECT_EQ(table->PasteText(wxT("1\t2\r\n3\t4\r5\t-1\n7\t1\t99\n")), 8);
        EXPECT_EQ(table->GetCellValue(2, 1), wxT("-1"));
        EXPECT_EQ(table->GetCellValue(3, 0), wxT("7"));
        EXPECT_EQ(table->GetNumberCols(), 2);
        // Copying puts tabs between columns and a line feed between rows, with none after the last
        // row.
        table->SelectBlock(0, 0, 1, 1);
        EXPECT_EQ(table->CopySelection(), wxT("1\t2\n3\t4"));

        // The menu's commands go through the clipboard.
        auto command = [&](int id) {
            wxCommandEvent e(wxEVT_MENU, id);
            page->GetEventHandler()->ProcessEvent(e);
        };
        // The copy is taken while the 2 by 2 block is still selected; only then does the cursor
        // move to the paste position. The block lands on rows 4 and 5 with its shape intact.
        command(CStimPrefPanel::ID_TABLE_COPY);
        table->SetGridCursor(4, 0);
        command(CStimPrefPanel::ID_TABLE_PASTE);
        EXPECT_EQ(table->GetCellValue(4, 0), wxT("1"));
        EXPECT_EQ(table->GetCellValue(5, 1), wxT("4"));

        // Rows beyond the table are dropped; megabytes cost no more than the cells.
        wxString big;
        for (int i = 0; i < 200000; ++i)
            big += wxT("1.5\t2\n");
        // From row 6, column 1 only two cells remain, rows 6 and 7 of the last column. The first
        // field of each line goes there and the second falls outside, so the last cell holds 1.5
        // and the count is 2.
        table->SetGridCursor(6, 1);
        EXPECT_EQ(table->PasteText(big), 2);
        EXPECT_EQ(table->GetNumberRows(), 8);
        EXPECT_EQ(table->GetCellValue(7, 1), wxT("1.5"));

        // A paste into the read-only time column of the voltage table leaves it.
        Load({PageOutput(7)});
        table->SetGridCursor(0, 0);
        // The field for the read-only column is skipped but still uses up its column, so the 4
        // lands under voltage and not one cell to the left.
        table->PasteText(wxT("x\t4\n"));
        EXPECT_EQ(table->GetCellValue(0, 0), wxT("0.00"));
        EXPECT_EQ(table->GetCellValue(0, 1), wxT("4"));
    }
}

// Under a comma locale the custom tables read "0,5" as the 0.5 V typed. A cell that is no number
// keeps the waveform stored before, and OK names the cell's column and row and puts the table's
// cursor on it; the message comes at once when the text is typed into the cell.
TEST_F(PageTest, CustomTablesReadTypedNumbersAndRefuseTheRest)
{
    // The locale object has to stay in scope for the whole test, since both loading and reading
    // the cells depend on it. A missing locale fails the test at once instead of running it with a
    // decimal point.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    testsupport::ScopedDialogExpectations dialogs;
    {
        SCOPED_TRACE("time and voltage rows");
        Load({PageOutput(9)});
        CSheet* table = page->GetTable();
        const char* const cells[][2] = {{"10", "1"}, {"20", "0,5"}, {"30,5", "-1"}};
        for (int i = 0; i < 3; ++i) {
            table->SetCellValue(i, 0, cells[i][0]);
            table->SetCellValue(i, 1, cells[i][1]);
        }
        page->UpdateAcquisitionSettings();
        // The time column takes commas as well: "30,5" msec is stored as 0.0305 s.
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{0.01f, 1.0f, 0.02f, 0.5f, 0.0305f, -1.0f}));
        EXPECT_TRUE(page->TableReadable());

        // The cell must be a number as a whole. Accepting the leading "0,5" and dropping the rest
        // would hide a typing mistake.
        table->SetCellValue(1, 1, wxT("0,5 V"));
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{0.01f, 1.0f, 0.02f, 0.5f, 0.0305f, -1.0f}));
        // The cursor is parked on another cell first, so finding it at row 1, column 1 afterwards
        // proves that the refusal moved it.
        table->SetGridCursor(0, 0);
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "\"Voltage, row 2\" needs a number; \"0,5 V\" is not one. The field keeps its value."});
        EXPECT_FALSE(page->TableReadable());
        EXPECT_EQ(table->GetGridCursorRow(), 1);
        EXPECT_EQ(table->GetGridCursorCol(), 1);
    }
    {
        SCOPED_TRACE("one voltage per step");
        Load({PageOutput(7)});
        CSheet* table = page->GetTable();
        table->SetCellValue(0, 1, wxT("1"));
        table->SetCellValue(1, 1, wxT("0,5"));
        table->SetCellValue(2, 1, wxT("2"));
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{1.0f, 0.5f, 2.0f}));
        // Emptying the middle cell makes a gap. The stored three values stay complete; they are
        // not shortened to the single value above it.
        table->SetCellValue(1, 1, wxT(""));
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{1.0f, 0.5f, 2.0f}));
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "\"Voltage, row 2\" needs a number; the field was left empty. It keeps its value."});
        EXPECT_FALSE(page->TableReadable());
        table->SetCellValue(1, 1, wxT("0,25"));
        EXPECT_TRUE(page->TableReadable());
        page->UpdateAcquisitionSettings();
        EXPECT_EQ(Rec().m_custom, (std::vector<float>{1.0f, 0.25f, 2.0f}));

        // Typed into the cell: the edit is refused when it ends, naming the cell as OK does.
        table->SetGridCursor(3, 1);
        table->EnableCellEditControl();
        ASSERT_TRUE(table->IsCellEditControlShown());
        // GetCellEditor() returns a counted reference that the caller must release with DecRef().
        // The text control stays usable after that because the grid still holds the open editor.
        wxGridCellEditor* cell_editor = table->GetCellEditor(3, 1);
        auto* editor = dynamic_cast<wxTextCtrl*>(cell_editor->GetControl());
        cell_editor->DecRef();
        ASSERT_NE(editor, nullptr);
        editor->SetValue(wxT("0,5 V"));
        // Must be queued before SaveEditControlValue(), which ends the edit and so raises the
        // message.
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "\"Voltage, row 4\" needs a number; \"0,5 V\" is not one. The field keeps its value."});
        table->SaveEditControlValue();
        table->DisableCellEditControl();
        RunPendingEvents();
        // The refused text does not reach the table; the cell has the empty value it held before
        // the edit.
        EXPECT_EQ(table->GetCellValue(3, 1), wxT(""));
    }
}

TEST_F(PageTest, ImportFromAnotherStimulator)
{
    // The two outputs differ in their amplitude limits, 10 and 2, so that the import can be seen
    // to copy the settings while leaving the limits behind.
    CDacChannelSettings a = PageOutput(1);
    a.m_limits.m_max_amplitude = 10.0f;
    CDacChannelSettings b = PageOutput(2);
    b.m_amplitude = 3.0f;
    b.m_num_pulses = 4;
    b.m_limits.m_max_amplitude = 2.0f;
    testsupport::ScopedDialogExpectations dialogs;
    const testsupport::SingleChoiceCheck check{std::vector<std::string>{"Stim 1", "Stim 2"}, std::nullopt,
                                               std::string("Stimulator Import")};

    Load({a, b});
    // An index of -1 cancels the choice, and the output must then keep its own protocol.
    testsupport::ExpectSingleChoice(-1, check);
    ASSERT_TRUE(testsupport::ClickButton(*page, CStimPrefPanel::ID_IMPORT));
    EXPECT_EQ(Rec(0).m_protocol, 1);

    testsupport::ExpectSingleChoice(1, check);
    ASSERT_TRUE(testsupport::ClickButton(*page, CStimPrefPanel::ID_IMPORT));
    EXPECT_EQ(Rec(0).m_protocol, 2);
    EXPECT_FLOAT_EQ(Rec(0).m_amplitude, 3.0f);
    EXPECT_EQ(Rec(0).m_limits.m_max_amplitude, 10.0f); // its own limits
    EXPECT_EQ(page->GetProtocolChoice()->GetStringSelection(), wxT("Train"));
    EXPECT_EQ(Value(ROW_COUNT), 4);

    // A protocol this output does not allow: a message, and neither record changes.
    CDacChannelSettings narrow = PageOutput(1, 0, 0x3);
    // Mask 0x3 allows protocols 0 and 1 only, so the Train of the second output, protocol 2,
    // cannot be taken over. The check has to come before anything is copied, or the first record
    // would be left half changed.
    Load({narrow, b});
    // The two dialogs are queued in the order they open: first the choice, then the refusal.
    testsupport::ExpectSingleChoice(1, check);
    testsupport::ExpectMessageBox(
        wxID_OK, {"Stimulator does not support the chosen protocol, unable to copy settings", "Message Dialog"});
    ASSERT_TRUE(testsupport::ClickButton(*page, CStimPrefPanel::ID_IMPORT));
    EXPECT_EQ(Rec(0).m_protocol, 1);
    EXPECT_EQ(Rec(0).m_limits.m_protocol_mask, 0x3u);
    EXPECT_EQ(Rec(1).m_protocol, 2);
    EXPECT_FLOAT_EQ(Rec(1).m_amplitude, 3.0f);
}

TEST_F(PageTest, PreviewAtIdle)
{
    CDacChannelSettings r = PageOutput(2);
    r.m_time_res_code = 0;
    r.m_amplitude = 2.0f;
    r.m_pulse_width = 0.001f;
    r.m_time_off = 0.002f;
    r.m_num_pulses = 5;
    r.m_num_trains = 3;
    r.m_intertrain = 0.005f;
    Load({r});
    // The graph is activated and idled once so that the count taken next already includes the
    // first build.
    page->ActivateGraph();
    Idle();
    const int builds = page->GetPreviewBuilds();
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(Set(ROW_AMPLITUDE, 0.1 * i));
    // Twenty edits only mark the preview as out of date. The first idle event rebuilds it once and
    // the second finds nothing to do, which keeps dragging a value cheap.
    EXPECT_EQ(page->GetPreviewBuilds(), builds);
    Idle();
    Idle();
    EXPECT_EQ(page->GetPreviewBuilds(), builds + 1);
    EXPECT_FALSE(page->GetPreviewSamples().empty());
    EXPECT_EQ(page->GetStatus()->GetLabel(), wxT("Status: Ok"));
    // The last edit sets 0.1 * 20 = 2.0, so the pulses run from 0 to 2. The axis adds a margin of
    // 0.110 at each end, giving 2.110 and -0.110.
    EXPECT_EQ(page->GetValueLabel(0)->GetLabel(), wxT("2.110"));
    EXPECT_EQ(page->GetValueLabel(2)->GetLabel(), wxT("-0.110"));
    EXPECT_FLOAT_EQ(Rec().m_amplitude, 2.0f);

    // Too few custom pairs keep the graph and its labels as they were.
    ASSERT_TRUE(SetControlValue(page->GetProtocolChoice(), "Custom_Time_Voltage"));
    page->GetTable()->SetCellValue(0, 0, wxT("10"));
    page->GetTable()->SetCellValue(0, 1, wxT("1"));
    Idle();
    EXPECT_EQ(page->GetValueLabel(0)->GetLabel(), wxT("2.110"));
    page->GetTable()->SetCellValue(1, 0, wxT("20"));
    page->GetTable()->SetCellValue(1, 1, wxT("-1"));
    // The second pair makes the waveform drawable. UpdateGraph() requests the rebuild and the idle
    // event carries it out, turning the two pairs into six points.
    page->UpdateGraph();
    Idle();
    EXPECT_EQ(page->GetPreviewPoints().size(), 6u);

    ASSERT_TRUE(SetControlValue(page->GetProtocolChoice(), "Train"));
    Idle();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "stim-page-train.png"));
}

TEST_F(PageTest, TimeResolutionAndFrequencyRange)
{
    CDacChannelSettings r = PageOutput(1, 1u << 10);
    r.m_limits.m_base_time_step = 0.00004f;
    // 2.5 ms lies halfway between two whole 1 ms steps, which separates rounding down, 2 ms, from
    // rounding up, 3 ms.
    r.m_pulse_width = 0.0025f;
    r.m_entry_flags = 1u; // frequency mode
    r.m_frequency = 100.0f;
    Load({r});
    ASSERT_TRUE(SetControlValue(page->GetTimeResolutionChoice(), "1 ms"));
    // The code is the position in the list: feature bit 10 adds "1 ms" after the four standing
    // entries 0 to 3.
    EXPECT_EQ(Rec().m_time_res_code, 4);
    // Times rounded down to whole 1 ms steps, and the width range starts at one step.
    EXPECT_NEAR(Rec().m_pulse_width, 0.002f, 1e-6);
    auto* width = static_cast<CFloatSpin*>(Control(ROW_WIDTH));
    EXPECT_NEAR(width->GetMin(), 1.0, 1e-6);
    EXPECT_NEAR(width->GetValue(), 2.0, 1e-6);
    // The frequency's range is the layout's, up to half the step rate (500 Hz), also after the
    // unit choice is made again.
    auto* frequency = static_cast<CFloatSpin*>(Control(ROW_FREQUENCY));
    // The shortest period needs one step on and one step off, 2 * 1 ms, and 1 / 0.002 s is 500 Hz.
    EXPECT_NEAR(frequency->GetMax(), 500.0, 1e-3);
    ASSERT_TRUE(SetControlValue(page->GetOffUnitChoice(), "Hz"));
    EXPECT_NEAR(frequency->GetMax(), 500.0, 1e-3);
    EXPECT_NEAR(frequency->GetValue(), 100.0, 1e-3);
}
