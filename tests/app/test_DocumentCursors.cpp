// Find, go-to-time, the paused display and the scope (sweep) display through the document.
#include "DocumentFixture.h"
#include "common/NumberText.h"

#include <cmath>

using namespace doctest;

namespace {

// Both cursors shown at display indexes a and b.
void Cursors(long a, long b)
{
    CDisplayChannel::m_num_cursors = 2;
    CDisplayChannel::SetCursorPositions(a, b);
}

} // namespace

TEST_F(DocumentTest, FindWidensAndCentresTheWindowOnTheFoundCursors)
{
    MakeInitialized();
    EXPECT_EQ(doc->FindAndPlaceCursors(false), 21); // nothing recorded: the code, nothing moves
    EXPECT_DOUBLE_EQ(doc->m_display_length, 10.0);

    AddBlock(0, 10000); // 100 s at 100 samples per second
    ShowChannels({0, 1});
    doc->m_display_start = 10.0;
    doc->m_display_length = 10.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    ASSERT_FLOAT_EQ(doc->m_display_rate, 100.0f);
    // Cursor 1 stays, cursor 2 keeps its old place: 10 s and 40 s, 30 s apart in a 10 s window.
    CFindCalculation find = doc->GetFindCalcData();
    find.m_find_type = {0, 1};
    find.m_add_mark = {false, false};
    doc->SetFindCalcData(find);
    Cursors(0, 3000);
    ASSERT_EQ(doc->FindAndPlaceCursors(false), 0);
    EXPECT_NEAR(doc->m_display_length, 45.0, 1e-9);
    EXPECT_NEAR(doc->m_display_start, 2.5, 1e-9);
    EXPECT_NEAR(doc->m_data_module.GetDisplayStartTime(), 2.5, 1e-9);
    // The cursors sit on the same file times in the new window.
    EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), 750, 1);
    EXPECT_NEAR(CDisplayChannel::GetCursor2PointIndex(), 3750, 1);

    // A found span shorter than the window keeps the length and still centres.
    Cursors(3750, 4750); // 40 s and 50 s
    ASSERT_EQ(doc->FindAndPlaceCursors(false), 0);
    EXPECT_NEAR(doc->m_display_length, 45.0, 1e-9);
    EXPECT_NEAR(doc->m_display_start, 22.5, 1e-9);
}

// The display preference allows 1000 points (10 s at 100 samples per second). Find's wider
// windows are shown all the same, both cursors on their file times and the read-out giving their
// distance: a pair 9 s apart widened to 13.5 s, and cursor 2 on "Block End" of the 100 s file.
TEST_F(DocumentTest, FindShowsBothCursorsBeyondThePreferredDisplayPointLimit)
{
    MakeInitialized();
    AddBlock(0, 10000); // 100 s at 100 samples per second
    ShowChannels({0, 1});
    doc->m_data_module.m_display_settings.m_max_display_points = 1000;
    doc->m_display_start = 10.0;
    doc->m_display_length = 5.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    struct Case
    {
        int cursor2_type;
        double t1, t2, start, length;
        const char* reads;
    };
    // (The block's end is the end of its last sample's interval: the cursor goes on that sample.)
    for (const Case c : {Case{1, 20.0, 29.0, 17.75, 13.5, "T2-T1 = 9.000 sec"},
                         Case{3, 10.0, 99.99, 0.0, 100.0, "T2-T1 = 1:29.990 "}}) {
        SCOPED_TRACE(c.reads);
        CFindCalculation find = doc->GetFindCalcData();
        find.m_find_type = {0, c.cursor2_type};
        find.m_add_mark = {false, false};
        doc->SetFindCalcData(find);
        const double start = doc->m_display_start;
        // Cursor 1 stays; cursor 2 goes to the block's end (from 12 s) or stays.
        const double old2 = c.cursor2_type == 1 ? c.t2 : 12.0;
        Cursors(std::lround((c.t1 - start) * 100.0), std::lround((old2 - start) * 100.0));
        ASSERT_EQ(doc->FindAndPlaceCursors(false), 0);
        EXPECT_NEAR(doc->m_display_length, c.length, 1e-9);
        EXPECT_NEAR(doc->m_display_start, c.start, 1e-9);
        EXPECT_NEAR(doc->m_data_module.GetDisplayStartTime(), c.start, 1e-9);
        EXPECT_EQ(doc->m_data_module.GetDisplayChPointerVector().front()->GetDisplayDataSize(),
                  std::lround(c.length * 100.0));
        EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), (c.t1 - c.start) * 100.0, 1);
        EXPECT_NEAR(CDisplayChannel::GetCursor2PointIndex(), (c.t2 - c.start) * 100.0, 1);
        wxString label;
        wxString value;
        EXPECT_EQ(doc->GetTimeLabel(label, value, false), wxString::FromUTF8(c.reads));
        // The window is in place for every later redraw too.
        ASSERT_EQ(doc->SetDisplayTime(), 0);
        EXPECT_NEAR(doc->m_display_length, c.length, 1e-9);
    }
}

TEST_F(DocumentTest, GoToTimePutsTheCursorsInThirdsOfTheWindow)
{
    MakeInitialized();
    AddBlock(0, 10000); // 100 s
    ShowChannels({0, 1});
    doc->m_display_length = 10.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    Cursors(1, 2);
    EXPECT_EQ(doc->GoToTime(50), 0);
    EXPECT_NEAR(doc->m_display_start, 45.0, 1e-9);
    const double points = doc->m_display_length * doc->m_display_rate;
    EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), 0.33 * points, 1.0);
    EXPECT_NEAR(CDisplayChannel::GetCursor2PointIndex(), 0.66 * points, 1.0);

    // Time 0 is not greater than 0: nothing moves.
    EXPECT_EQ(doc->GoToTime(0), 0);
    EXPECT_NEAR(doc->m_display_start, 45.0, 1e-9);
    EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), 0.33 * points, 1.0);
}

TEST_F(DocumentTest, PauseAndResumeNeedARunningRecording)
{
    MakeInitialized();
    AddBlock(0, 1000);
    ShowChannels({0, 1});
    doc->m_display_start = 3.0;
    EXPECT_EQ(doc->OnPauseDisplay(), 8);
    EXPECT_EQ(doc->OnResumeDisplay(), 8);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 3.0);
}

class ScopeDocumentTest : public DocumentTest
{
protected:
    // Sweeps of 2 s and 4 s in scope mode `mode`.
    void MakeScope(int mode = 1)
    {
        MakeInitialized();
        AddBlock(0, 200);
        AddBlock(1, 400);
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
        s.m_ch_displayed.reset();
        s.m_ch_displayed.set(0);
        s.m_ch_displayed.set(1);
        s.m_acq_mode = mode;
        doc->SetAcquisitionSettings(s, false, false);
    }
};

TEST_F(ScopeDocumentTest, SetDisplaySweepStartsTheScopeState)
{
    MakeScope();
    int sweep = 1;
    doc->SetDisplaySweep(sweep);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 1);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 2.0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 4.0);
    EXPECT_DOUBLE_EQ(doc->m_scope_display[0], 4.0);
    EXPECT_DOUBLE_EQ(doc->m_scope_display[1], 0.0);
    EXPECT_DOUBLE_EQ(doc->m_scope_display[2], 2.0);
    EXPECT_DOUBLE_EQ(doc->m_scope_display[3], 4.0);

    // A sweep past the last is clamped by the data module and the document keeps its choice.
    sweep = 7;
    doc->SetDisplaySweep(sweep);
    EXPECT_EQ(sweep, 1);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 1);

    // Overlaying sweeps reports the longest span.
    doc->m_scope_display[3] = 0.0;
    doc->UpdateScopeDisplayGraph({1, 1}, false);
    EXPECT_DOUBLE_EQ(doc->m_scope_display[3], 4.0);
}

TEST_F(ScopeDocumentTest, DisplayCommandsShowTheCurrentSweepInScopeMode)
{
    MakeScope(2);
    int sweep = 0;
    doc->SetDisplaySweep(sweep);
    ASSERT_DOUBLE_EQ(doc->m_display_length, 2.0);

    // Doubling re-displays the current sweep; the undo pair holds the window before.
    doc->m_display_length = 1.5;
    doc->OnDisplayDouble();
    EXPECT_DOUBLE_EQ(doc->m_undo_display_length, 1.5);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 2.0);

    // A stored display time is taken for the sweep the same way.
    doc->m_data_module.SetDisplayTimesVector({1.0});
    doc->m_display_length = 1.5;
    doc->OnSetDisplayFromMenu(0);
    EXPECT_DOUBLE_EQ(doc->m_undo_display_length, 1.5);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 2.0); // the whole current sweep
    doc->m_display_length = 1.5;
    doc->OnSetDisplayFromMenu(3); // no such entry: nothing changes
    EXPECT_DOUBLE_EQ(doc->m_display_length, 1.5);

    // A view showing "all data" shows the whole current sweep.
    doc->SetCurrentSweepIndex(1);
    doc->CreateNewView();
    doc->GetCurrentView()->m_display_time = CMainWinChView::ALL_DATA;
    doc->m_display_length = 0.5;
    ASSERT_EQ(doc->UpdateCurrentView(), 0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 2.0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 4.0);
}

TEST_F(DocumentTest, DisplayTimePresetGivesItsTimeOrSaysWhyNot)
{
    MakeInitialized();
    AddBlock(0, 100000, 50.0); // 2000 s at 50 samples per second
    ShowChannels({0, 1});
    doc->m_display_start = 0.0;
    doc->m_display_length = 10.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    doc->m_data_module.SetDisplayTimesVector({1800.0, 100.0});

    // 1800 s at 50 samples per second needs 90 000 points: a limit of 100 000 shows it whole,
    // from the file start (the window kept its centre at 5 s and met the start).
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_max_display_points = 100000;
    doc->SetDisplaySettings(settings);
    doc->OnSetDisplayFromMenu(0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 1800.0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 0.0);
    EXPECT_TRUE(ui.Calls("message").empty());

    // With 10 000 points the display holds 200 s: it says so and stays by the window it showed.
    settings.m_max_display_points = 10000;
    doc->SetDisplaySettings(settings);
    doc->m_display_start = 0.0;
    doc->m_display_length = 10.0;
    doc->OnSetDisplayFromMenu(0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 200.0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 0.0) << "not 800 s, the middle of the 1800 s asked for";
    const auto messages = ui.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args[0],
              "A display time of 30:00.000 cannot be shown: the display holds at most 10000 points per channel "
              "(Edit > Preferences > Options, Maximum display points), which at this recording's sampling speed "
              "is 3:20.000: the display shows that.");
    EXPECT_EQ(messages[0].args[1], "Display Time");

    // A window in the middle of the file keeps its centre.
    doc->m_display_start = 995.0;
    doc->m_display_length = 10.0;
    doc->OnSetDisplayFromMenu(0);
    EXPECT_DOUBLE_EQ(doc->m_display_start, 900.0);
    EXPECT_DOUBLE_EQ(doc->m_display_length, 200.0);
}

// A shorter display time leaves no cursor beyond the display: cursors that still fit keep their
// times, else both keep their places relative to the display.
TEST_F(DocumentTest, AShorterDisplayTimeKeepsTheCursorsOnTheDisplay)
{
    struct Case
    {
        double t1, t2;         // cursor times on a 10 s display from 0 s
        double new_t1, new_t2; // where they read on the 5 s display
    };
    const Case cases[] = {
        {1.0, 4.0, 1.0, 4.0},   // both fit: unchanged
        {3.0, 9.0, 1.5, 4.5},   // cursor 2 beyond 5 s: both at their relative places
        {6.0, 8.0, 3.0, 4.0},   // both beyond
        {9.0, 3.0, 4.5, 1.5},   // cursor 1 the later one
    };
    for (const Case& c : cases) {
        MakeInitialized();
        AddBlock(0, 3000); // 30 s at 100/s
        ShowChannels({0, 1});
        Cursors(0, 1);
        doc->m_display_start = 0.0;
        doc->m_display_length = 10.0;
        ASSERT_EQ(doc->SetDisplayTime(), 0);
        CDisplayChannel::SetCursorPositions(std::lround(c.t1 * 100), std::lround(c.t2 * 100));
        doc->m_display_length = 5.0;
        ASSERT_EQ(doc->SetDisplayTime(), 0);
        EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex() / 100.0, c.new_t1, 0.011) << c.t1 << " " << c.t2;
        EXPECT_NEAR(CDisplayChannel::GetCursor2PointIndex() / 100.0, c.new_t2, 0.011) << c.t1 << " " << c.t2;
        wxString label, value;
        EXPECT_EQ(doc->GetDataModule().GetTimeLabel(label, value, false).utf8_string(),
                  "T2-T1 = " + numtext::FormatFixed(std::fabs(c.new_t2 - c.new_t1), 3) + " sec");
    }
}
