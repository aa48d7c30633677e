// The go-to-time dialog: its fields read as whole numbers and summed to seconds, and the main
// frame's go-to-time command through the program's chart dialogs, answered OK and Cancel.
#include <wx/textctrl.h>

#include "model/CDisplayChannel.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "windows/ui/CGoToTimeDialog.h"
#include "windows/ui/CWxChartDialogs.h"

namespace gototimedialog {

using testsupport::FindControl;
using testsupport::SetControlValue;

// The id behind the Tools menu's Go To Time... item.
constexpr int GOTO_COMMAND = 11060;
// The order is a contract with Fill, which puts value i into field i, so every list below reads
// days, hours, minutes, seconds.
const int kFields[] = {CGoToTimeDialog::ID_DAYS, CGoToTimeDialog::ID_HOURS, CGoToTimeDialog::ID_MINUTES,
                       CGoToTimeDialog::ID_SECONDS};

// Types the values from the days field on. A list shorter than four would leave the later fields
// as they were, and one longer than four would index past kFields. A failed ASSERT returns from
// Fill only, so the calling test goes on.
void Fill(wxWindow& dialog, const std::vector<std::string>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, kFields[i]), values[i])) << i;
}

TEST(GoToTimeDialog, FieldsAreReadAsWholeNumbersAndSummed)
{
    auto* dialog = new CGoToTimeDialog(nullptr, 10524, wxT("GoToTime Dialog"), wxDefaultPosition, wxSize(400, 300),
                                       wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    for (int id : kFields)
        EXPECT_EQ(FindControl<wxTextCtrl>(*dialog, id)->GetValue(), wxT("0")) << id;
    EXPECT_EQ(dialog->GetTime(), 0);

    struct Case
    {
        std::vector<std::string> fields;
        long total;
    };
    // The first total is 86400 + 7200 + 180 + 4 = 93784. Ninety minutes are neither refused nor
    // carried, a sign is kept (60 - 10 = 50), and reading stops at the first character that is no
    // digit, so 1.5 gives 1 and abc gives 0. The last total, 30000 * 86400, is beyond a 32-bit
    // int.
    const Case cases[] = {
        {{"1", "2", "3", "4"}, 93784},     {{"0", "0", "90", "0"}, 5400}, {{"0", "0", "0", "1.5"}, 1},
        {{"abc", "", "0", "0"}, 0},        {{"0", "0", "0", "12abc"}, 12}, {{"0", "0", "0", " 7"}, 7},
        {{"0", "0", "1", "-10"}, 50},      {{"30000", "0", "0", "0"}, 2592000000L},
    };
    for (const Case& c : cases) {
        Fill(*dialog, c.fields);
        EXPECT_EQ(dialog->GetTime(), c.total) << c.fields[0] << " " << c.fields[3];
    }
    // The last case left 30000 days behind. Four different values are typed so that two swapped
    // members would show up.
    Fill(*dialog, {"1", "2", "3", "4"});
    EXPECT_EQ(dialog->GetTime(), 93784);
    EXPECT_EQ(dialog->m_days, 1);
    EXPECT_EQ(dialog->m_hours, 2);
    EXPECT_EQ(dialog->m_minutes, 3);
    EXPECT_EQ(dialog->m_seconds, 4);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "go-to-time.png"));
    // Destroy on a top-level window only queues the deletion, hence the run of pending events
    // after it.
    dialog->Destroy();
    testsupport::RunPendingEvents();
}

class GoToTimeCommandTest : public framecommands::FrameCommandTest
{
protected:
    // A hundred seconds of data shown ten at a time from the start, under the program's dialogs.
    void BuildWithData()
    {
        Build().SetChartDialogs(&chart_dialogs);
        // 10000 points at 100 per second make the hundred seconds.
        AddBlock(0, 10000, 100.0);
        ShowChannels({0, 1});
        doc->m_display_start = 0.0;
        doc->m_display_length = 10.0;
        ASSERT_EQ(doc->SetDisplayTime(), 0);
    }
    // Runs the command with the dialog answered `code` after `fields` were typed.
    void GoTo(const std::vector<std::string>& fields, int code)
    {
        // The answer has to be registered before Send, because the dialog is opened and closed
        // inside the command.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "GoToTime Dialog", [fields](wxDialog& dialog) { Fill(dialog, fields); }, code);
        Send(GOTO_COMMAND);
    }

    // The frame is given this object's address. As a fixture member it outlives the test body and
    // TearDown.
    CWxChartDialogs chart_dialogs;
};

TEST_F(GoToTimeCommandTest, OkCentresTheDisplayOnTheTimeAndCancelLeavesIt)
{
    BuildWithData();
    GoTo({"0", "0", "1", "-10"}, wxID_OK);
    // One minute less ten seconds is 50 s, and half of the ten seconds shown lies before it: 50 -
    // 5 = 45.
    EXPECT_NEAR(doc->m_display_start, 45.0, 1e-9);
    const double points = doc->m_display_length * doc->m_display_rate;
    EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), 0.33 * points, 1.0);
    EXPECT_NEAR(CDisplayChannel::GetCursor2PointIndex(), 0.66 * points, 1.0);

    // An accepted 20 s would move the start to 15, so an unchanged 45 shows that Cancel had no
    // effect.
    GoTo({"0", "0", "0", "20"}, wxID_CANCEL);
    EXPECT_NEAR(doc->m_display_start, 45.0, 1e-9);
}

TEST_F(GoToTimeCommandTest, TimesBeyondTheFileGoToItsEndHoweverLarge)
{
    BuildWithData();
    GoTo({"0", "0", "0", "1000"}, wxID_OK);
    // The start reached by a modest overshoot, 1000 s in a 100 s file, becomes the reference for
    // the huge times below.
    const double end_start = doc->m_display_start;
    EXPECT_GT(end_start, 80.0);
    // Seconds whose milliseconds exceed 64 bits once wrapped round to a time inside the file.
    for (const char* seconds : {"18446744073709557", "99999999999999999999"}) {
        // Going back to zero keeps an ignored command from passing. The first value is
        // 18446744073709557000 ms, 5384 more than 2^64, so wrapped round it would mean about 5.4
        // s. The second does not fit 64 bits even as seconds.
        doc->m_display_start = 0.0;
        GoTo({"0", "0", "0", seconds}, wxID_OK);
        EXPECT_NEAR(doc->m_display_start, end_start, 1e-9) << seconds;
    }
    GoTo({"30000", "0", "0", "0"}, wxID_OK);
    EXPECT_NEAR(doc->m_display_start, end_start, 1e-9);
}

TEST_F(GoToTimeCommandTest, AFileWithoutDataOpensNoDialog)
{
    Build().SetChartDialogs(&chart_dialogs);
    testsupport::ScopedDialogExpectations expect;
    Send(GOTO_COMMAND);
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

} // namespace gototimedialog
