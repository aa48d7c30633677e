// The recording panel under a display: its start state, the deferred redraw, recording control
// through the real document, the arrow keys on the chart cursor, and recordings end to end from the
// playback-file device through the application's event routing, the main frame and the panel (the
// second one with the blood-pressure bar computing from a pressure wave).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include <wx/bmpbuttn.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/DocumentFixture.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/SharedConstants.h"
#include "common/WorkingFile.h"
#include "common/ui/mmMultiButton.h"
#include "datamodule/ui/CWxUiServices.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "model/CTvxOnlineCalcData.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/CPeriodicSetupDlg.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "support/BloodPressureRecording.h"
#include "support/ClockDriver.h"
#include "support/GuiTestSupport.h"
#include "support/PhysioNetRecord.h"
#include "support/PlaybackUnit.h"
#include "windows/ui/COnlineBars.h"
#include "windows/ui/CVoltmeterPanel.h"

namespace {

using doctest::U;

using testsupport::PumpUntil;

void Click(wxWindow* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class RecordingPanelTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
    }
    void TearDown() override
    {
        if (doc)
            doc->GetDataModule().Stop(true);
        routing.reset();
        if (host)
            host->Destroy();
        host = nullptr;
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
    }

    // The panel alone in a frame of its own, on the fixture's document.
    CProMainWindow& BuildPanel()
    {
        host = new wxFrame(nullptr, wxID_ANY, wxT("panel"), wxDefaultPosition, wxSize(900, 600));
        panel = new CProMainWindow(host, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        host->Show();
        testsupport::RunPendingEvents();
        return *panel;
    }
    // The main frame with the application's event routing: the data module's notifications reach
    // the frame and through it the panel.
    CMainFrame& BuildFrame()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->SetSize(wxSize(1100, 750));
        frame->Show();
        routing = std::make_unique<CAppEventRouting>([this] { return static_cast<CFrameNotifications*>(frame); },
                                                     doc.get(), &exiting);
        routing->BindTo(wxTheApp);
        panel = frame->GetMainWindow();
        testsupport::RunPendingEvents();
        return *frame;
    }
    // Two channels displayed and a stored block of two seconds.
    void AddData()
    {
        ShowChannels({0, 1});
        AddBlock(0, 200, 100.0);
    }
    wxString RecordLabel() const { return panel->GetRecordButton()->GetLabel(); }
    // A command of the main frame (menu or accelerator), as the toolkit sends it.
    void Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // The panel's layout asks the toolkit for nothing it warns about.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    wxFrame* host = nullptr;
    CMainFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;
    std::unique_ptr<CAppEventRouting> routing;
    // The program's chart dialogs, for a test that opens them from the frame.
    std::unique_ptr<CChartDialogs> chart_dialogs;
    bool exiting = false;
};

} // namespace

TEST_F(RecordingPanelTest, FreshPanel)
{
    CProMainWindow& p = BuildPanel();
    EXPECT_FALSE(p.GetStimToolbar()->IsShown());
    EXPECT_FALSE(p.IsStimPanelVisible());
    for (wxWindow* bar : {static_cast<wxWindow*>(p.GetPVLoopBar()), static_cast<wxWindow*>(p.GetBPBar()),
                          static_cast<wxWindow*>(p.GetMetabolicBar()),
                          static_cast<wxWindow*>(p.GetMixingChamberBar()), static_cast<wxWindow*>(p.GetOSBBar())})
        EXPECT_FALSE(bar->IsShown()) << bar->GetId();
    EXPECT_FALSE(p.GetVoltmeterPanel()->IsShown());
    EXPECT_FALSE(p.GetSplitter()->IsSplit());
    EXPECT_EQ(p.GetSplitter()->GetSashGravity(), 1.0);
    EXPECT_FALSE(p.GetSweepSheet()->IsShown());
    EXPECT_FALSE(p.GetSweepScrollBar()->IsShown());
    EXPECT_EQ(p.GetTimeModeCombo()->GetValue(), wxT("TimeOfFile"));
    EXPECT_EQ(RecordLabel(), wxT("Record"));
    EXPECT_EQ(p.GetRecordButton()->GetBackgroundColour(), wxColour(200, 255, 200));
    EXPECT_TRUE(p.GetRecordButton()->IsEnabled());
    EXPECT_EQ(p.GetSpeedLabel()->GetLabel(), wxT("Speed : 100 s/sec"));
    EXPECT_EQ(p.GetDisplayTimeButton()->GetLabel(), wxT("Display Time : 10.000 sec"));
    EXPECT_EQ(p.GetDeltaLabel()->GetLabel(), wxT("T2 -T1 = 0.0000000 sec"));
    EXPECT_EQ(doc->m_display_length, 10.0);
    EXPECT_EQ(p.GetRecordingState(), 0);
    EXPECT_TRUE(p.IsSaveToDisk());
    // Ids of the children the main frame and the handlers rely on.
    for (int id : {12216, 12217, 12218, 12219, 12220, 12221, 12222, 12223, 12224, 12225, 12226, 12230, 12231,
                   12232, 12233, 12237, 12238, 12239, 12243, 12245, 11003, 14931})
        EXPECT_NE(p.FindWindow(id), nullptr) << id;
    EXPECT_EQ(p.FindWindow(12244), nullptr);
    EXPECT_TRUE(CProMainWindow::GetBitmapResource(wxT("rc/Record_save.xpm")).IsOk());
    EXPECT_EQ(CProMainWindow::GetBitmapResource(wxT("rc/Record_nosave.xpm")).GetSize(), wxSize(32, 32));
    EXPECT_FALSE(CProMainWindow::GetBitmapResource(wxT("other.xpm")).IsOk());
}

TEST_F(RecordingPanelTest, AnAdditionalInstanceCannotRecord)
{
    doc->m_instance_number = 1;
    EXPECT_FALSE(BuildPanel().GetRecordButton()->IsEnabled());
}

TEST_F(RecordingPanelTest, RedrawsOncePerIdleTime)
{
    AddData();
    CProMainWindow& p = BuildPanel();
    p.OnFileChanged();
    testsupport::RunPendingEvents();
    ASSERT_FALSE(p.IsRedrawDue());

    // Ten requests of either kind before one idle time draw once.
    for (bool data : {false, true}) {
        SCOPED_TRACE(data);
        const long draws = p.GetDrawCount();
        for (int i = 0; i < 10; ++i)
            data ? p.OnDataAcquired() : p.UpdateGraph();
        EXPECT_EQ(p.GetDrawCount(), draws);
        testsupport::RunPendingEvents();
        EXPECT_EQ(p.GetDrawCount(), draws + 1);
        EXPECT_FALSE(p.IsRedrawDue());
    }

    // A hidden panel keeps the redraw due and draws once when shown again.
    long draws = p.GetDrawCount();
    p.Hide();
    p.UpdateGraph();
    testsupport::RunPendingEvents();
    EXPECT_EQ(p.GetDrawCount(), draws);
    EXPECT_TRUE(p.IsRedrawDue());
    p.Show();
    ASSERT_TRUE(PumpUntil([&] { return !p.IsRedrawDue(); }));
    EXPECT_EQ(p.GetDrawCount(), draws + 1);

    // The scroll bar draws at once, without waiting for an idle time.
    draws = p.GetDrawCount();
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, CProMainWindow::ID_SCROLL_BAR, 0, wxHORIZONTAL);
    scroll.SetEventObject(p.GetScrollBar());
    p.GetScrollBar()->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(p.GetDrawCount(), draws + 1);

    // The time labels and the cursor readout show the document's texts after a draw.
    wxArrayString times;
    doc->GetTimeLabelArray(times, false);
    ASSERT_EQ(times.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.GetTimeLabel(i)->GetLabel(), times[i]) << i;
}

// A 24-hour recording shown a few seconds at a time: the scroll bar's thumb dragged to the right
// end shows the recording's last seconds, up to 86400 s, as Go To Time does; the thumb dragged
// back to the left end shows its start.
TEST_F(RecordingPanelTest, TheScrollBarReachesTheEndOfADayLongRecording)
{
    ShowChannels({0, 1});
    const int seconds = 24 * 3600;
    AddBlock(0, seconds, 1.0);
    doc->m_display_start = 0.0;
    doc->m_display_length = 5.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    CProMainWindow& p = BuildPanel();
    p.OnFileChanged();
    ASSERT_TRUE(PumpUntil([&] { return !p.IsRedrawDue(); }));
    wxScrollBar* bar = p.GetScrollBar();
    const auto drag_to = [&](int position) {
        bar->SetThumbPosition(position);
        for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE}) {
            wxScrollEvent scroll(type, CProMainWindow::ID_SCROLL_BAR, bar->GetThumbPosition(), wxHORIZONTAL);
            scroll.SetEventObject(bar);
            bar->GetEventHandler()->ProcessEvent(scroll);
        }
        testsupport::RunPendingEvents();
    };
    drag_to(bar->GetRange() - bar->GetThumbSize());
    EXPECT_NEAR(doc->m_display_start + doc->m_display_length, seconds, 1.0)
        << "shown from " << doc->m_display_start << " s for " << doc->m_display_length << " s";
    EXPECT_EQ(bar->GetThumbPosition(), bar->GetRange() - bar->GetThumbSize()) << "the thumb stays at the end";
    const std::string last = p.GetTimeLabel(4)->GetLabel().utf8_string();
    EXPECT_NE(last.find("24:00:00"), std::string::npos) << last;
    drag_to(0);
    EXPECT_EQ(doc->m_display_start, 0.0);
}

TEST_F(RecordingPanelTest, AFailedDisplayFillKeepsTheRedrawDue)
{
    // Without display channels the document cannot fill the display.
    CProMainWindow& p = BuildPanel();
    const long draws = p.GetDrawCount();
    p.UpdateGraph();
    testsupport::RunPendingEvents();
    EXPECT_EQ(p.GetDrawCount(), draws);
    EXPECT_TRUE(p.IsRedrawDue());
}

TEST_F(RecordingPanelTest, TenThousandQueuedDataEventsDrawOnce)
{
    AddData();
    BuildFrame();
    panel->OnFileChanged();
    testsupport::RunPendingEvents();
    ASSERT_FALSE(panel->IsRedrawDue());
    const long draws = panel->GetDrawCount();
    const int notified = panel->Calls("OnDataAcquired");
    for (int i = 0; i < 10000; ++i)
        PostTvxCommandEvent(&doc->GetDataModule(), wxEVT_TVX_ON_DATA_ACQUIRED);
    ASSERT_TRUE(PumpUntil([&] { return panel->Calls("OnDataAcquired") == notified + 10000 && !panel->IsRedrawDue(); }));
    EXPECT_EQ(panel->GetDrawCount(), draws + 1);
}

TEST_F(RecordingPanelTest, WhileRecordingTheDisplayTimerDrawsAndDataEventsOnlyMarkTheRedraw)
{
    static_assert(CDisplayTimer::kPeriodMs >= 20 && CDisplayTimer::kPeriodMs <= 40,
                  "between 25 and 50 redraws a second");
    BuildFrame();
    UseTwoChannelPlayback("timer.tvxply", 2000);
    testsupport::RunPendingEvents();
    EXPECT_FALSE(panel->GetDisplayTimer().IsTicking());
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
    EXPECT_TRUE(panel->GetDisplayTimer().IsTicking());

    // A burst of data-acquired events on top of the recording's own: every draw meanwhile is a
    // tick's, one per tick, so the events queue no redraw of their own.
    const long draws = panel->GetDrawCount();
    const long ticks = panel->GetDisplayTimer().GetTicks();
    const int notified = panel->Calls("OnDataAcquired");
    for (int i = 0; i < 2000; ++i)
        PostTvxCommandEvent(&doc->GetDataModule(), wxEVT_TVX_ON_DATA_ACQUIRED);
    ASSERT_TRUE(PumpUntil([&] { return panel->Calls("OnDataAcquired") >= notified + 2000; }));
    // The timer goes on drawing whether events come or not.
    ASSERT_TRUE(PumpUntil([&] { return panel->GetDisplayTimer().GetTicks() >= ticks + 5; }));
    const long tick_count = panel->GetDisplayTimer().GetTicks() - ticks;
    EXPECT_LE(panel->GetDrawCount() - draws, tick_count);
    EXPECT_GE(panel->GetDrawCount() - draws, 5);

    // Stopped, the timer stops and the idle time draws again, once for many events.
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    EXPECT_FALSE(panel->GetDisplayTimer().IsTicking());
    testsupport::RunPendingEvents();
    const long idle_draws = panel->GetDrawCount();
    for (int i = 0; i < 10; ++i)
        panel->OnDataAcquired();
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsRedrawDue(); }));
    EXPECT_EQ(panel->GetDrawCount(), idle_draws + 1);
}

TEST_F(RecordingPanelTest, ACancelledDeviceChoiceStartsTheFirstSimulatedTypeWithoutAnError)
{
    CProMainWindow& p = BuildPanel();
    testsupport::ScopedDialogExpectations dialogs_seen;
    // No device: the document offers the device types to simulate; closing the list without a
    // choice takes the first type, and Record starts a simulated unit of it (no error dialog).
    ui.QueueChoice(-1);
    Click(p.GetRecordButton());
    EXPECT_NE(RecordLabel(), wxT("Record"));
    EXPECT_NE(p.GetRecordingState(), 0);
    EXPECT_EQ(doc->StopRecording(), 0);
}

TEST_F(RecordingPanelTest, RefusedStartShowsItsOwnErrorAndRestoresTheButton)
{
    CProMainWindow& p = BuildPanel();
    testsupport::ScopedDialogExpectations dialogs_seen;
    // The folder recordings are written into cannot be made: a file stands where it belongs.
    const wxString temp_folder = PathInFolder(U(UserFolder()), CURRENT_TEMP_FILE_FOLDER);
    wxFileName::Rmdir(temp_folder, wxPATH_RMDIR_RECURSIVE);
    wxFile(temp_folder, wxFile::write).Write(wxT("x"));
    ui.QueueChoice(-1);
    testsupport::ExpectMessageBox(
        wxID_OK, {std::string(CPtlDocument::GetError(kAppFolder).utf8_str()), std::string("Error Dialog")});
    Click(p.GetRecordButton());
    EXPECT_EQ(RecordLabel(), wxT("Record"));
    EXPECT_EQ(p.GetRecordingState(), 0);
    EXPECT_EQ(doc->GetDataModule().GetRecordingMode() & RECORD_RUNNING, 0);
}

// Record pressed on a full disk: the user reads that the disk is full, and the button is ready
// again; nothing runs.
TEST_F(RecordingPanelTest, RecordOnAFullDiskSaysTheDiskIsFullAndRestoresTheButton)
{
    CProMainWindow& p = BuildPanel();
    UseTwoChannelPlayback("full.tvxply", 2000);
    testsupport::RunPendingEvents();
    testsupport::ScopedDialogExpectations dialogs_seen;
    CWorkingFileSpaceLimit full(0);
    testsupport::ExpectMessageBox(
        wxID_OK, {std::string(CPtlDocument::GetError(kDiskFullRecord).utf8_str()), std::string("Error Dialog")});
    Click(p.GetRecordButton());
    EXPECT_EQ(RecordLabel(), wxT("Record"));
    EXPECT_EQ(p.GetRecordingState(), 0);
    EXPECT_EQ(doc->GetDataModule().GetRecordingMode() & RECORD_RUNNING, 0);
    EXPECT_TRUE(doc->GetDataModule().m_block_list.empty());
}

// After the refusal the status bar says that nothing runs, not the start's last step.
TEST_F(RecordingPanelTest, ARefusedRecordLeavesTheStatusSayingItDidNotStart)
{
    CMainFrame& f = BuildFrame();
    // The status bar shows the data module's status, as the program's services do.
    CWxUiServices shown(&f);
    shown.SetStatusControls(f.GetStatusBar(), nullptr, nullptr);
    doc->SetStatusUpdateControls(shown.GetProgress());
    UseTwoChannelPlayback("full.tvxply", 2000);
    testsupport::RunPendingEvents();
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Record" : "Preview");
        if (panel->IsSaveToDisk() != save)
            Click(panel->GetSaveToDiskButton());
        testsupport::ScopedDialogExpectations dialogs_seen;
        CWorkingFileSpaceLimit full(0);
        testsupport::ExpectMessageBox(
            wxID_OK, {std::string(CPtlDocument::GetError(kDiskFullRecord).utf8_str()), std::string("Error Dialog")});
        Click(panel->GetRecordButton());
        testsupport::RunPendingEvents();
        EXPECT_EQ(f.GetStatusBar()->GetStatusText(0).utf8_string(),
                  save ? "The recording did not start" : "The preview did not start");
        if (save) {
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&f, "record_refused_status.png"));
        }
    }
    doc->SetStatusUpdateControls(nullptr);
}

// The disk fills while recording: the recording ends by itself, the panel is ready for the next
// one, the recording is kept, and the message says that the disk is full and how much was kept.
TEST_F(RecordingPanelTest, ADiskThatFillsWhileRecordingEndsItKeepsItAndSaysSo)
{
    BuildFrame();
    UseTwoChannelPlayback("filling.tvxply", 2000);
    testsupport::RunPendingEvents();
    testsupport::GuiLogCapture log;
    CDataModule& data = doc->GetDataModule();
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
    ASSERT_TRUE(PumpUntil([&] { return data.m_acquisition_settings.m_num_ch_points > 0; }));
    std::optional<CWorkingFileSpaceLimit> full;
    {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        full.emplace(300);
    }
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    full.reset();
    EXPECT_EQ(panel->GetRecordingState(), 0);
    ASSERT_EQ(data.m_block_list.size(), 1u);
    const int points = data.m_block_list.back().GetNumPoints();
    EXPECT_GT(points, 0);
    int told = 0;
    for (const std::string& line : log.m_messages)
        if (line.find("The disk is full: the recording stopped") != std::string::npos) {
            ++told;
            EXPECT_NE(line.find("(" + std::to_string(points) + " samples of each channel)"), std::string::npos) << line;
        }
    EXPECT_EQ(told, 1);
}

TEST_F(RecordingPanelTest, SaveToDiskToggleWhileIdle)
{
    CProMainWindow& p = BuildPanel();
    Click(p.GetSaveToDiskButton());
    EXPECT_FALSE(p.IsSaveToDisk());
    EXPECT_EQ(RecordLabel(), wxT("Preview"));
    EXPECT_EQ(p.GetRecordButton()->GetBackgroundColour(), wxColour(255, 200, 200));
    Click(p.GetSaveToDiskButton());
    EXPECT_EQ(RecordLabel(), wxT("Record"));
    EXPECT_EQ(p.GetRecordButton()->GetBackgroundColour(), wxColour(200, 255, 200));
}

TEST_F(RecordingPanelTest, RecordsEndToEndFromThePlaybackDevice)
{
    CDataModule& data = doc->GetDataModule();
    // The recording's time moves only as its threads ask for it, so the rows recorded by each
    // moment the test reads the strip are known however busy the machine is.
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildFrame();
    UseTwoChannelPlayback("panel.tvxply", 2000);
    pace.Watch(data);
    testsupport::RunPendingEvents();
    panel->OnShowBPPanel(true, true);
    panel->OnVoltmeterPanel(1);
    testsupport::RunPendingEvents();
    const size_t blocks = doc->GetDataModule().m_block_list.size();
    auto recorded = [&] {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.GetAcquisitionSettings()->m_num_ch_points;
    };
    // The first 0.2 s of the file: a tenth of the 2-s file and of the 10-s window, so the window
    // neither holds the file's whole loop nor is full.
    driver.HoldWhen([&] { return recorded() >= 200; });

    Click(panel->GetRecordButton());
    EXPECT_EQ(RecordLabel(), wxString::FromUTF8("Starting…"));
    // Only the shown bar's online slot (blood pressure, slot 2) is enabled.
    const CTvxOnlineCalcData* records[] = {&data.m_pvloop_data, &data.m_bp_data, &data.m_mb_data, &data.m_mc_data,
                                           &data.m_osb_data};
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(records[slot - 1]->m_on_state, slot == 2 ? 1 : 0) << slot;
    ASSERT_TRUE(PumpUntil([&] { return driver.IsHeld() && RecordLabel() == wxT("Stop"); }));
    EXPECT_EQ(panel->GetRecordingState(), 2);
    EXPECT_EQ(panel->GetRecordButton()->GetBackgroundColour(), wxColour(200, 255, 200));
    EXPECT_TRUE(panel->GetPauseButton()->IsEnabled());
    EXPECT_FALSE(panel->GetScrollBar()->IsEnabled());
    EXPECT_EQ(panel->GetStimToolbar()->GetApplyButton()->GetLabel(), wxT("Fire"));

    // The first strip, read back twice while the data come in: the trace moves and is drawn in
    // the channel's line colour.
    CMainChartPanel* chart = panel->GetChartPanel();
    ASSERT_GE(chart->GetStripCount(), 1);
    CChannelChart* strip = chart->GetStrip(0);
    ASSERT_NE(strip->GetDsplChannel(), nullptr);
    const wxColour line = strip->GetDsplChannel()->GetLineColor();
    // Each read is of a strip drawn after the time stood still, that is of every row recorded
    // until then: 0.2 s of the sine first, 0.4 s next.
    auto read = [&] {
        EXPECT_TRUE(PumpUntil([&] { return driver.IsHeld(); }));
        const long draws = panel->GetDrawCount();
        EXPECT_TRUE(PumpUntil([&] { return panel->GetDrawCount() > draws; }));
        return strip->GetGraph()->CopyImage();
    };
    const wxImage first = read();
    driver.HoldWhen([&] { return recorded() >= 400; });
    const wxImage second = read();
    ASSERT_TRUE(first.IsOk());
    ASSERT_TRUE(second.IsOk());
    ASSERT_EQ(first.GetSize(), second.GetSize());
    auto holds = [](const wxImage& image, const wxColour& colour) {
        const unsigned char* px = image.GetData();
        const long n = static_cast<long>(image.GetWidth()) * image.GetHeight();
        for (long i = 0; i < n; ++i)
            if (std::abs(px[3 * i] - colour.Red()) <= 8 && std::abs(px[3 * i + 1] - colour.Green()) <= 8 &&
                std::abs(px[3 * i + 2] - colour.Blue()) <= 8)
                return true;
        return false;
    };
    EXPECT_TRUE(holds(second, line));
    EXPECT_NE(0, memcmp(first.GetData(), second.GetData(), static_cast<size_t>(first.GetWidth()) * first.GetHeight() * 3));

    driver.Release();
    Click(panel->GetRecordButton());
    EXPECT_EQ(RecordLabel(), wxT("Wait"));
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    EXPECT_EQ(panel->GetRecordingState(), 0);
    EXPECT_FALSE(panel->GetPauseButton()->IsEnabled());
    EXPECT_TRUE(panel->GetScrollBar()->IsEnabled());
    EXPECT_EQ(panel->GetStimToolbar()->GetApplyButton()->GetLabel(), wxT("Apply"));
    EXPECT_EQ(doc->GetDataModule().m_block_list.size(), blocks + 1);
    // The display shows the end of the file.
    EXPECT_NEAR(doc->m_display_start, doc->GetTotalTimeInFile() - doc->m_display_length, 1e-9);

    // The panel's picture holds the chart's picture inside the chart's rectangle.
    testsupport::RunPendingEvents();
    const wxImage whole = panel->GetScreenBitmap().ConvertToImage();
    const wxImage own = chart->GetScreenBitmap().ConvertToImage();
    const wxPoint at = chart->ClientToScreen(wxPoint(0, 0)) - panel->ClientToScreen(wxPoint(0, 0));
    ASSERT_TRUE(wxRect(wxPoint(0, 0), whole.GetSize()).Contains(wxRect(at, own.GetSize())));
    const wxImage inside = whole.GetSubImage(wxRect(at, own.GetSize()));
    EXPECT_EQ(0, memcmp(inside.GetData(), own.GetData(), static_cast<size_t>(own.GetWidth()) * own.GetHeight() * 3));

    // After the recording: the chart, the voltmeter pane and the blood-pressure bar.
    frame->Layout();
    testsupport::RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "recording-panel.png"));
}

TEST_F(RecordingPanelTest, BloodPressureWaveRecordedWithTheRecordButtonGivesHeartRate60)
{
    BuildFrame();
    UsePressureWavePlayback();
    testsupport::RunPendingEvents();
    const std::string exported = dir.File("bp.csv");

    // The blood-pressure bar shown with the frame's command and set up through its own menu.
    Send(11012);
    CBPBarPanel* bar = panel->GetBPBar();
    ASSERT_TRUE(bar->IsShown());
    {
        testsupport::ScopedDialogExpectations dialogs_seen;
        testsupport::ExpectDialog(
            "Online Calculation Setup",
            [&](wxDialog& dialog) {
                testsupport::FillBloodPressureSetup(dynamic_cast<COnlineSetupDialogBase&>(dialog), *doc, 110.0,
                                                    90.0, exported);
            },
            wxID_OK);
        wxCommandEvent setup(wxEVT_MENU, ID_ONLINE_CALC_SETUP);
        setup.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(setup);
    }
    ASSERT_EQ(bar->Sheet()->GetNumberCols(), 3);

    Click(panel->GetRecordButton());
    EXPECT_EQ(doc->GetDataModule().m_bp_data.m_on_state, 1);
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
    // The panel's refresh fills the bar: the heart rate of a wave of 1 s period.
    const wxString heart_rate =
        wxString::FromUTF8(numtext::FormatFixed(60.0, doc->GetDisplaySettings().m_data_precision));
    EXPECT_TRUE(PumpUntil([&] {
        return bar->Sheet()->GetCellValue(0, 2) == heart_rate && testsupport::ExportLines(exported).size() >= 3;
    })) << bar->Sheet()->GetCellValue(0, 2);

    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    testsupport::ExpectHeartRate60Export(exported);
}

// Tools > Crop Data on a recording, between the two cursors, with the load's status going to the
// frame's status bar as the program wires it: one block of the cursors' span is left, the chart
// shows the channels there are now, and the edit is a change to save.
TEST_F(RecordingPanelTest, CropOfARecordingBetweenTheCursors)
{
    BuildFrame();
    CWxUiServices status(frame);
    status.SetStatusControls(frame->GetStatusBar(), nullptr, nullptr);
    doc->SetStatusUpdateControls(status.GetProgress());
    UseTwoChannelPlayback("crop.tvxply", 4000);
    testsupport::RunPendingEvents();
    CDataModule& data = doc->GetDataModule();
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.GetAcquisitionSettings()->m_num_ch_points >= 2500;
    }));
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    ASSERT_EQ(data.m_block_list.size(), 1u);
    ASSERT_GE(doc->GetTotalTimeInFile(), 2.5);

    // The whole recording shown, the cursors at 0.5 s and 2 s.
    doc->m_display_start = 0.0;
    doc->m_display_length = doc->GetTotalTimeInFile();
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    const double speed = CDisplayChannel::m_current_display_speed;
    CDisplayChannel::SetCursorPositions(std::lround(0.5 * speed), std::lround(2.0 * speed));
    Send(11089);
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsRedrawDue(); }));
    EXPECT_EQ(data.m_block_list.size(), 1u);
    EXPECT_NEAR(doc->GetTotalTimeInFile(), 1.5, 2.0 / speed);
    EXPECT_TRUE(doc->IsFileChanged());
    const std::vector<CDisplayChannel*> channels = doc->GetDisplayChPointerVector();
    CMainChartPanel* chart = panel->GetChartPanel();
    ASSERT_GE(chart->GetStripCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(std::find(channels.begin(), channels.end(), chart->GetStrip(i)->GetDsplChannel()), channels.end())
            << i;
    doc->SetStatusUpdateControls(nullptr);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "cropped-recording.png"));
}

TEST_F(RecordingPanelTest, ArrowKeysMoveTheCursorLastGrabbedWhileIdle)
{
    AddData();
    BuildFrame();
    panel->OnFileChanged();
    testsupport::RunPendingEvents();
    CMainChartPanel* chart = panel->GetChartPanel();
    ASSERT_GE(chart->GetStripCount(), 1);
    wxTvxGraph* canvas = chart->GetStrip(0)->GetGraph();
    canvas->SetFocus();

    // No cursor grabbed yet: the keys move nothing.
    wxTvxGraph::m_mouse_over_button = -10;
    const int start = CDisplayChannel::GetCursor1PointIndex();
    Send(12077);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), start);

    // The user presses and releases the mouse on cursor 1's line.
    const int x = static_cast<int>(canvas->GetCoords().ToPixelX(static_cast<float>(wxTvxGraph::m_cursor1_location)));
    for (bool down : {true, false}) {
        wxMouseEvent mouse(down ? wxEVT_LEFT_DOWN : wxEVT_LEFT_UP);
        mouse.m_x = x;
        mouse.m_y = canvas->GetClientSize().y / 2;
        mouse.m_leftDown = down;
        mouse.SetEventObject(canvas);
        canvas->ProcessWindowEvent(mouse);
    }
    testsupport::RunPendingEvents();
    ASSERT_EQ(CDisplayChannel::GetCursor1PointIndex(), start);

    struct Case
    {
        int command; // 12076 Left, 12077 Right
        std::vector<int> keys;
        int step;
    };
    const Case cases[] = {
        {12077, {}, 1},
        {12076, {}, -1},
        {12077, {WXK_SHIFT}, 6},
        {12076, {WXK_CONTROL}, -11},
        {12077, {WXK_SHIFT, WXK_CONTROL}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const int before = CDisplayChannel::GetCursor1PointIndex();
        const wxString readout = panel->GetDeltaLabel()->GetLabel();
        const long draws = panel->GetDrawCount();
        dialogs.keysDown = c.keys;
        Send(c.command);
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), before + c.step);
        // The panel redraws once at the next idle time, with the new time between the cursors.
        EXPECT_EQ(panel->GetDrawCount(), draws);
        ASSERT_TRUE(PumpUntil([&] { return !panel->IsRedrawDue(); }));
        EXPECT_EQ(panel->GetDrawCount(), draws + 1);
        EXPECT_NE(panel->GetDeltaLabel()->GetLabel(), readout);
    }
    dialogs.keysDown.clear();
}

// The window's picture (Print View, Add Image to Journal) is the window as drawn, not what lies
// over it on the screen, such as the menu the command was chosen from.
TEST_F(RecordingPanelTest, PictureLeavesOutWhatLiesOverTheWindow)
{
    CProMainWindow& p = BuildPanel();
    AddData();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(host));
    const wxRect over(p.GetScreenPosition() + wxPoint(20, 20), wxSize(300, 200));
    auto* cover = new wxFrame(host, wxID_ANY, wxT("cover"), over.GetPosition(), over.GetSize(),
                              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT);
    cover->SetBackgroundColour(wxColour(3, 251, 7)); // a colour the chart never draws
    cover->Show();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(cover));
    // The cover is on the screen over the panel, as the X server shows it.
    ASSERT_TRUE(PumpUntil(
        [&] { return testsupport::ScreenColourAt(over.GetPosition() + wxPoint(55, 55)) == wxColour(3, 251, 7); }));
    const wxImage picture = p.GetScreenBitmap().ConvertToImage();
    cover->Destroy();
    ASSERT_TRUE(picture.IsOk());
    long covered = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetRed(x, y) == 3 && picture.GetGreen(x, y) == 251 && picture.GetBlue(x, y) == 7)
                ++covered;
    EXPECT_EQ(covered, 0);
}

// Record 100's lead (about -0.4 to 1 mV) recorded from the playback unit at its own 360 samples a
// second for 30 s on a ±5 V axis. A rate set up before recording (its percentages, 60 % and 3 %,
// wait for the first screen), and a second one set up after Stop as a user does it (the strip's
// "add function" button, Periodic > Rate, the set-up answered with its percentages of the data in
// view, which it names): between each two beats in view both strips draw 60 over their R-R
// interval (the record's beat annotations), and the same rate.
TEST_F(RecordingPanelTest, ARateSetUpAfterRecordingFindsTheBeatsAsOneSetUpBefore)
{
    constexpr int kRate = 360;
    constexpr int kSeconds = 30;
    CDataModule& data = doc->GetDataModule();
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildFrame();
    chart_dialogs = MakeProgramChartDialogs();
    frame->SetChartDialogs(chart_dialogs.get());
    const std::vector<float> lead = testsupport::Record100Lead(kSeconds + 10);
    std::string text = "SPEED 360\nNUM_CHANNELS 1\nEND_HEADER\n";
    for (float v : lead)
        numtext::AppendSampleRow(text, &v, 1);
    UsePlayback("record100.tvxply", text, 1, [](CAcquisitionSettings& s) {
        s.m_speed = kRate;
        s.m_analog_units[0].m_scale_max = 5.0;
        s.m_analog_units[0].m_scale_min = -5.0;
    });
    pace.Watch(data);
    testsupport::RunPendingEvents();
    CMainChartPanel* chart = panel->GetChartPanel();

    // The lead's strip's "add function" button, Rate in its Periodic menu, and the set-up as it
    // comes (percent), answered OK: its note.
    auto add_rate = [&] {
        wxString note;
        int rate_item = -1;
        CChannelChart::SetPopupHook([&](wxWindow&, wxMenu& menu) {
            std::function<void(wxMenu&)> find = [&](wxMenu& m) {
                for (wxMenuItem* item : m.GetMenuItems()) {
                    if (item->GetSubMenu())
                        find(*item->GetSubMenu());
                    else if (item->GetItemLabelText() == wxT("Rate") && rate_item < 0)
                        rate_item = item->GetId();
                }
            };
            find(menu);
        });
        Click(chart->GetStrip(0)->FindWindow(CChannelChart::ID_ADD_FUNCTION));
        CChannelChart::SetPopupHook(nullptr);
        EXPECT_GE(rate_item, 0);
        testsupport::ScopedDialogExpectations dialogs_seen;
        testsupport::ExpectDialog(
            "Periodic Setup",
            [&](wxDialog& dialog) {
                EXPECT_TRUE(testsupport::FindControl<wxRadioButton>(dialog, CPeriodicSetupDlg::ID_PERCENT)->GetValue());
                const wxStaticText* shown = testsupport::FindControl<wxStaticText>(dialog, CPeriodicSetupDlg::ID_FIRST_DATA_NOTE);
                if (shown && shown->IsShown())
                    note = shown->GetLabel();
            },
            wxID_OK);
        wxCommandEvent choose(wxEVT_MENU, rate_item);
        choose.SetEventObject(chart->GetStrip(0));
        chart->GetStrip(0)->GetEventHandler()->ProcessEvent(choose);
        return note;
    };
    EXPECT_TRUE(add_rate().StartsWith(wxT("No data in view: the recording will take these percentages")));
    ASSERT_EQ(chart->GetStripCount(), 2);

    // 30 s recorded; then the run ends at the next poll, as when a unit stops.
    driver.HoldWhen([&] {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.GetAcquisitionSettings()->m_num_ch_points >= kSeconds * kRate;
    });
    Click(panel->GetRecordButton());
    ASSERT_TRUE(PumpUntil([&] { return driver.IsHeld() && RecordLabel() == wxT("Stop"); }));
    data.m_pending_flags |= RECORD_STOP;
    driver.Release();
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record") && !panel->IsRedrawDue(); }));
    ASSERT_EQ(data.m_block_list.size(), 1u);
    const long recorded = data.m_block_list.back().GetNumPoints();
    ASSERT_GE(recorded, kSeconds * kRate);

    const wxString note = add_rate();
    EXPECT_TRUE(note.StartsWith(wxT("Percentages of the data in view, -"))) << note;
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsRedrawDue(); }));
    ASSERT_EQ(chart->GetStripCount(), 3);
    const CDisplayChannel* before = chart->GetStrip(1)->GetDsplChannel();
    const CDisplayChannel* after = chart->GetStrip(2)->GetDsplChannel();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);

    // The beats of the record in view (the display shows the recording's last 10 s).
    std::vector<long> beats = testsupport::ReadMitBeatAnnotations(testsupport::PhysioNetDir() + "/100.atr");
    const long first_shown = std::lround(doc->m_display_start * kRate);
    const long shown_points = std::lround(doc->m_display_length * kRate);
    ASSERT_NEAR(doc->m_display_start + doc->m_display_length, static_cast<double>(recorded) / kRate, 1e-6);
    ASSERT_GE(static_cast<long>(before->GetDisplayData().size()), shown_points);
    ASSERT_GE(static_cast<long>(after->GetDisplayData().size()), shown_points);
    int checked = 0;
    for (size_t k = 1; k + 1 < beats.size(); ++k) {
        const long midway = (beats[k] + beats[k + 1]) / 2;
        if (beats[k - 1] < first_shown || midway >= first_shown + shown_points)
            continue;
        SCOPED_TRACE(testing::Message() << "beat at " << beats[k]);
        const size_t at = static_cast<size_t>(midway - first_shown);
        // An R wave found two samples from its annotation moves a rate of 75 by 0.5.
        const double reference = 60.0 * kRate / (beats[k] - beats[k - 1]);
        EXPECT_NEAR(after->GetDisplayData()[at], reference, 0.6);
        EXPECT_NEAR(before->GetDisplayData()[at], reference, 0.6);
        EXPECT_NEAR(after->GetDisplayData()[at], before->GetDisplayData()[at], 0.2);
        // The strip set up after recording was scaled to the rate it shows.
        EXPECT_LT(after->GetYMin(), reference);
        EXPECT_GT(after->GetYMax(), reference);
        ++checked;
    }
    EXPECT_GE(checked, 8);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "rate-set-up-after-recording.png"));
}
