// Sweep recordings through the simulated unit with the main frame and the application's event
// routing, as a user makes them: the sweeps follow one another at the set interval, Stop ends the
// series at any moment, and the scope window opens at once on what was recorded.
//
// The simulated unit streams on the process clock, and its start waits for the first samples
// from its reader thread: virtual time that jumps with every sleep would outrun that thread, so
// the recordings from it run on the real clock and the tests wait on conditions. The tests that
// time the sweeps, or stop them at a given moment, record from the playback unit on virtual time.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/frame.h>

#include "app/DocumentFixture.h"
#include "common/Clock.h"
#include "common/Events.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "support/ClockDriver.h"
#include "support/GuiTestSupport.h"
#include "support/PlaybackUnit.h"
#include "support/WaitUntil.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CScopeWinChartPanel.h"
#include "windows/ui/CScopeWindow.h"

namespace {

using testsupport::PumpUntil;

// Passes every event on as the program does, noting the process clock's time at which each
// recording start was posted; `on_first_sweep_event` runs (on the posting thread) after the first
// sweep event.
class TimedEvents : public CTvxEventSink
{
public:
    TimedEvents() : m_clock(GetClock()), m_previous(SetTvxEventSink(this)) {}
    ~TimedEvents() override { SetTvxEventSink(m_previous); }

    void Post(wxEvtHandler* target, const wxEvent& event) override
    {
        std::function<void()> then;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (event.GetEventType() == wxEVT_TVX_ON_RECORDING_STARTED)
                m_starts.push_back(started_at ? started_at() : m_clock.Now());
            if (event.GetEventType() == wxEVT_TVX_ON_SWEEP_ACQUIRED && ++m_sweep_events == 1)
                then = on_first_sweep_event;
        }
        target->QueueEvent(event.Clone());
        if (then)
            then();
    }
    std::vector<double> StartSeconds() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<double> seconds;
        for (CClock::Duration at : m_starts)
            seconds.push_back(std::chrono::duration<double>(at).count());
        return seconds;
    }

    std::function<void()> on_first_sweep_event;
    // When the recording whose start is posted was started, where the test can tell better than
    // the time of the post (which comes once the unit has sent its first samples).
    std::function<CClock::Duration()> started_at;

private:
    CClock& m_clock;
    CTvxEventSink* m_previous;
    mutable std::mutex m_mutex;
    std::vector<CClock::Duration> m_starts;
    int m_sweep_events = 0;
};

class ScopeSweepsTest : public doctest::DocumentTest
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
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
    }
    void BuildFrame()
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
    }
    void Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    wxCommandEvent RecordClick() const
    {
        wxCommandEvent event(wxEVT_BUTTON, panel->GetRecordButton()->GetId());
        event.SetEventObject(panel->GetRecordButton());
        return event;
    }
    void ClickRecord()
    {
        wxCommandEvent event = RecordClick();
        panel->GetRecordButton()->GetEventHandler()->ProcessEvent(event);
    }
    wxString RecordLabel() const { return panel->GetRecordButton()->GetLabel(); }
    CDataModule& Data() { return doc->GetDataModule(); }

    // The simulated unit (the first device type offered) set up as Preferences > Channel sets a
    // sweep series: Acquisition Mode "Scope:Multiple", `sweeps` sweeps of `length` seconds,
    // `delay` seconds apart, 1000 samples a second.
    void UseSimulatedSweeps(int sweeps, float delay, float length)
    {
        UseSimulatedUnit();
        SetSweeps(sweeps, delay, length);
    }
    void UseSimulatedUnit()
    {
        ui.QueueChoice(-1);
        ASSERT_EQ(doc->FindHardware(false, false), 0);
        testsupport::RunPendingEvents();
    }
    void SetSweeps(int sweeps, float delay, float length)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_speed = 1000.0;
        s.m_acq_mode = 2;
        s.m_start_mode = 0;
        s.m_stop_mode_time = length;
        s.m_sweep_count = sweeps;
        s.m_sweep_delay = delay;
        doc->SetAcquisitionSettings(s, false, true);
        testsupport::RunPendingEvents();
    }
    bool WaitUntilIdle()
    {
        return PumpUntil([&] { return RecordLabel() == wxT("Record") && !(Data().GetRecordingMode() & RECORD_RUNNING); },
                         std::chrono::seconds(60));
    }
    // Whether `channel` is one of the document's display channels now.
    bool IsCurrentChannel(const CDisplayChannel* channel)
    {
        for (const CDisplayChannel& c : Data().m_display_channels)
            if (&c == channel)
                return true;
        return false;
    }

    CMainFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;
    std::unique_ptr<CAppEventRouting> routing;
    bool exiting = false;
};

} // namespace

// Sweeps of 1.5 s, 2 s apart, from the playback unit on virtual time: each starts 3.5 s after the
// one before, however slowly the machine serves the recording and its events.
TEST_F(ScopeSweepsTest, SweepsFollowOneAnotherAtTheSetInterval)
{
    CDataModule& data = Data();
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildFrame();
    UseTwoChannelPlayback("sweeps.tvxply", 4000);
    pace.Watch(data);
    TimedEvents events;
    // The time the program started each sweep: the unit sends its first samples some time after
    // that, so the times of the start notices would differ by that too.
    events.started_at = [&data] { return data.m_sweep_started_at; };
    SetSweeps(3, 2.0f, 1.5f);
    ClickRecord();
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(data.m_block_list.size(), 3u);
    for (const CBlock& block : data.m_block_list)
        EXPECT_EQ(block.GetNumPoints(), 1500);
    const std::vector<double> starts = events.StartSeconds();
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 3.5, 0.001) << i;
    ASSERT_EQ(data.GetSweepGroupVector().size(), 1u);
}

// Stop clicked as the series waits after its first sweep and in the middle of a sweep, from the
// playback unit on virtual time held at that moment: the series ends there, the sweeps recorded
// are kept as one group (a sweep cut short with the rows it recorded up to the click), and the
// panel is ready to record. From the click on Record until the recording has started the button
// says "Starting…". Nothing starts afterwards: no thread waits on the clock for a next sweep, and
// the clock moved past the moment it would have been due starts none.
TEST_F(ScopeSweepsTest, StopEndsTheSeriesAtAnyMoment)
{
    CDataModule& data = Data();
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildFrame();
    UseTwoChannelPlayback("sweeps.tvxply", 4000);
    pace.Watch(data);
    struct Case
    {
        const char* when;
        bool mid_sweep;
        size_t starts;
    };
    for (const Case& c : {Case{"as the series waits after the first sweep", false, 1}, Case{"in the second sweep", true, 2}}) {
        SCOPED_TRACE(c.when);
        const size_t before = data.m_block_list.size();
        TimedEvents events;
        const long sweep_points = c.mid_sweep ? 4000 : 1000;
        const long delay_ms = c.mid_sweep ? 500 : 30000;
        SetSweeps(5, static_cast<float>(delay_ms) / 1000.0f, static_cast<float>(sweep_points) / 1000.0f);
        // The time stands still at the moment of the click: half a second into the second sweep,
        // or as the series waits for its second.
        if (c.mid_sweep) {
            driver.HoldWhen([&] {
                std::lock_guard<std::mutex> lock(data.GetModuleMutex());
                return data.m_block_list.size() == before + 1 && data.m_online_block &&
                       data.GetAcquisitionSettings()->m_num_ch_points >= 500;
            });
        } else {
            driver.HoldWhen([&] { return data.IsBetweenSweeps(); });
        }
        ClickRecord();
        // The start's notice is queued: it has not been handled yet.
        EXPECT_EQ(RecordLabel(), wxString::FromUTF8("Starting…"));
        ASSERT_TRUE(PumpUntil([&] { return driver.IsHeld() && RecordLabel() == wxT("Stop"); }, std::chrono::seconds(60)));
        long at_click = 0;
        {
            std::lock_guard<std::mutex> lock(data.GetModuleMutex());
            ASSERT_EQ(data.m_block_list.size(), before + 1);
            at_click = data.GetAcquisitionSettings()->m_num_ch_points;
        }
        // The stop waits for the threads that sleep on the clock: the time goes on once the click
        // has told them to end (the recording thread's state word cleared, or the wait ended).
        std::thread release([&] {
            testsupport::WaitUntil([&] { return c.mid_sweep ? data.m_thread_state.load() == 0 : !data.IsBetweenSweeps(); },
                                   std::chrono::seconds(60));
            driver.Release();
        });
        ClickRecord();
        release.join();
        // The click ends the recording: the cut sweep is not recorded on to its end.
        EXPECT_FALSE(data.GetRecordingMode() & RECORD_RUNNING);
        ASSERT_TRUE(WaitUntilIdle());

        driver.Hold();
        testsupport::RunPendingEvents();
        EXPECT_EQ(clock.GetSleeperCount(), 0) << "a thread still waits on the clock";
        clock.Advance(std::chrono::milliseconds(sweep_points + delay_ms + 1000));
        testsupport::RunPendingEvents();
        driver.Release();
        EXPECT_FALSE(data.GetRecordingMode() & RECORD_RUNNING);
        EXPECT_EQ(RecordLabel(), wxT("Record"));
        EXPECT_EQ(data.m_block_list.size(), before + c.starts);
        EXPECT_EQ(events.StartSeconds().size(), c.starts);
        EXPECT_TRUE(panel->GetRecordButton()->IsEnabled());
        EXPECT_TRUE(frame->IsEnabled());
        ASSERT_FALSE(data.GetSweepGroupVector().empty());
        EXPECT_EQ(data.GetSweepGroupVector().back().GetSweeps().size(), c.starts);
        // The first sweep whole; a cut second one with the rows up to the click.
        EXPECT_EQ(std::next(data.m_block_list.begin(), static_cast<long>(before))->GetNumPoints(), sweep_points);
        if (c.mid_sweep) {
            const CBlock& cut = data.m_block_list.back();
            EXPECT_GE(cut.GetNumPoints(), at_click);
            EXPECT_LT(cut.GetNumPoints(), sweep_points);
        }
    }
}

// The scope window opened right after a sweep recording (its strips were made for the channels
// before the settings changed): it shows the sweeps, each strip on one of the document's channels
// now, with the function values of its title bar.
TEST_F(ScopeSweepsTest, ScopeWindowOpensAtOnceAfterASweepRecording)
{
    // The program starts with the unit's channels (the scope window's strips are made for them),
    // then the user chooses the sweeps in the preferences.
    UseSimulatedUnit();
    BuildFrame();
    CScopeWindow* scope = frame->GetScopeWindow();
    CScopeWinChartPanel* strips = scope->GetChartPanel();
    ASSERT_GT(strips->GetStripCount(), 0);
    TimedEvents events;
    SetSweeps(5, 0.5f, 1.5f);
    ClickRecord();
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Data().m_block_list.size(), 5u);
    // Hidden, the window holds none of the channels the settings change replaced.
    ASSERT_FALSE(scope->IsShown());
    for (int i = 0; i < strips->GetStripCount(); ++i) {
        const CDisplayChannel* channel = strips->GetStrip(i)->GetDsplChannel();
        EXPECT_TRUE(!channel || IsCurrentChannel(channel)) << i;
    }

    Send(11004);
    ASSERT_TRUE(scope->IsShown());
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(frame));
    ASSERT_TRUE(PumpUntil([&] { return !scope->IsRedrawDue(); }));
    const CMainWinChView* view = doc->GetCurrentView();
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->m_chart_channels.empty());
    ASSERT_GE(strips->GetStripCount(), static_cast<int>(view->m_chart_channels.size()));
    for (size_t i = 0; i < view->m_chart_channels.size(); ++i) {
        const CDisplayChannel* channel = strips->GetStrip(static_cast<int>(i))->GetDsplChannel();
        ASSERT_NE(channel, nullptr) << i;
        EXPECT_TRUE(IsCurrentChannel(channel)) << i;
        EXPECT_EQ(channel, view->m_chart_channels[i].m_dspl_channel) << i;
    }
    EXPECT_EQ(scope->GetSweepGrid()->GetNumberCols(), 5);
    // Each strip's bar ends in its channel's value between the cursors, as in the main window.
    for (size_t i = 0; i < view->m_chart_channels.size(); ++i) {
        const wxStaticText* readout = strips->GetStrip(static_cast<int>(i))->GetReadout();
        ASSERT_NE(readout, nullptr);
        EXPECT_TRUE(readout->IsShown());
        EXPECT_TRUE(readout->GetLabel().StartsWith(wxT("V2-V1 = "))) << readout->GetLabel();
        EXPECT_GE(readout->GetSize().x, readout->GetTextExtent(readout->GetLabel()).x) << i;
    }

    // A second sweep flagged: the combo lists "Average", and shows it whole when chosen.
    scope->SelectSweep(2);
    wxComboBox* combo = scope->GetSweepCombo();
    ASSERT_EQ(combo->GetString(combo->GetCount() - 1), wxT("Average"));
    combo->SetSelection(static_cast<int>(combo->GetCount()) - 1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, CScopeWindow::ID_SWEEP_COMBO);
    scope->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(frame));
    EXPECT_GE(combo->GetSize().x, combo->GetTextExtent(wxT("Average")).x + combo->GetBestSize().y);
    // Without function columns to scroll, no scroll bar in the header row.
    EXPECT_FALSE(scope->GetFnScroll()->IsShown());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "scope-window-after-sweeps.png"));
}

// The scope window left open during a series shows each sweep as it ends: the sweep row gains its
// label, and the newest sweep is the current one, drawn in the strips.
TEST_F(ScopeSweepsTest, ScopeWindowLeftOpenShowsEachSweepAsItEnds)
{
    UseSimulatedUnit();
    BuildFrame();
    CScopeWindow* scope = frame->GetScopeWindow();
    TimedEvents events;
    // A first sweep, then the scope window opened on it and a series of three more recorded.
    SetSweeps(1, 0.5f, 1.0f);
    ClickRecord();
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_EQ(Data().m_block_list.size(), 1u);
    Send(11004);
    ASSERT_TRUE(scope->IsShown());
    ASSERT_EQ(scope->GetSweepGrid()->GetNumberCols(), 1);
    SetSweeps(3, 0.5f, 1.0f);
    ASSERT_TRUE(scope->IsShown());
    ClickRecord();
    for (int k = 2; k <= 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return Data().m_block_list.size() >= static_cast<size_t>(k) &&
                       scope->GetSweepGrid()->GetNumberCols() == static_cast<int>(Data().m_block_list.size());
            },
            std::chrono::seconds(60)))
            << scope->GetSweepGrid()->GetNumberCols() << " labels for " << Data().m_block_list.size() << " sweeps";
        const int newest = scope->GetSweepGrid()->GetNumberCols() - 1;
        EXPECT_EQ(doc->GetCurrentSweepIndex(), newest);
        EXPECT_TRUE(scope->GetSweepRow().IsHighlighted(newest));
        EXPECT_TRUE(scope->IsShown());
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(scope->GetSweepGrid()->GetNumberCols(), 4);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 3);
    ASSERT_TRUE(PumpUntil([&] { return !scope->IsRedrawDue(); }));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "scope-window-during-sweeps.png"));
}

// A series of 8-s sweeps from the playback unit, on time the test holds where it looks, with the
// display time set as Preferences sets it: while a sweep records the chart shows that sweep from
// its start over the display time chosen (its newest part once it is longer than the display),
// drawn where it has samples and nothing where it has none yet (no flat line, not the sweep
// before), under an axis of the sweep's own time in the file (the first sweep starts at 0, the
// second 9 s in: 8 s and 1 s between).
TEST_F(ScopeSweepsTest, WhileASweepRecordsTheChartShowsItOverTheDisplayTimeChosen)
{
    CDataModule& data = Data();
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildFrame();
    UseTwoChannelPlayback("sweeps.tvxply", 4000);
    pace.Watch(data);
    struct Case
    {
        double display;
        size_t sweep;
        double at;
    };
    const Case cases[] = {{10.0, 0, 3.0}, {10.0, 1, 3.0}, {4.0, 1, 6.0}};
    double display = 0.0;
    // The sweeps before this series (the display shows one of them whole when idle).
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " s, sweep " << c.sweep + 1 << " at " << c.at << " s");
        const bool new_series = c.display != display;
        if (new_series) {
            ASSERT_TRUE(WaitUntilIdle());
            before = data.m_block_list.size();
            SetSweeps(2, 1.0f, 8.0f);
            // As Preferences stores a display time.
            doc->m_display_length = c.display;
            doc->SetAcquisitionSettings(*doc->GetAcquisitionSettings(), true, true);
            testsupport::RunPendingEvents();
            display = c.display;
        }
        driver.HoldWhen([&] {
            std::lock_guard<std::mutex> lock(data.GetModuleMutex());
            return data.m_block_list.size() == before + c.sweep && data.m_online_block &&
                   data.GetAcquisitionSettings()->m_num_ch_points >= std::lround(1000 * c.at);
        });
        if (new_series)
            ClickRecord();
        ASSERT_TRUE(PumpUntil([&] { return driver.IsHeld() && RecordLabel() == wxT("Stop"); }, std::chrono::seconds(60)));
        // A few pictures drawn since.
        const long draws = panel->GetDrawCount();
        ASSERT_TRUE(PumpUntil([&] { return panel->GetDrawCount() >= draws + 3; }));
        // The sweep's seconds so far, its place in the file (the series' first sweep's start, as
        // its block says, and 8 s and 1 s after that for the second), and the part of it in view.
        const double recorded = data.GetAcquisitionSettings()->m_num_ch_points / 1000.0;
        double sweep_start = c.sweep * (8.0 + 1.0);
        if (before > 0) {
            const wxDateTime file_start = data.m_block_list.front().GetBlockStartTime();
            const wxDateTime series_start = std::next(data.m_block_list.begin(), static_cast<long>(before))->GetBlockStartTime();
            sweep_start += (series_start - file_start).GetMilliseconds().ToDouble() / 1000.0;
        }
        const double shown_from = std::max(0.0, recorded - c.display);
        EXPECT_EQ(panel->GetDisplayTimeButton()->GetLabel(),
                  wxString::Format(wxT("Display Time : %.3f sec"), c.display));
        EXPECT_EQ(panel->GetTimeLabel(0)->GetLabel().Strip(wxString::both),
                  wxString::Format(wxT("%.3f sec"), sweep_start + shown_from));
        EXPECT_EQ(panel->GetTimeLabel(4)->GetLabel().Strip(wxString::both),
                  wxString::Format(wxT("%.3f sec"), sweep_start + shown_from + c.display));
        // The columns of the first strip's picture that hold its trace.
        CChannelChart* strip = panel->GetChartPanel()->GetStrip(0);
        const wxImage image = strip->GetGraph()->CopyImage();
        ASSERT_TRUE(image.IsOk());
        const wxColour line = strip->GetDsplChannel()->GetLineColor();
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int y = 0; y < image.GetHeight(); ++y)
                if (std::abs(image.GetRed(x, y) - line.Red()) <= 8 && std::abs(image.GetGreen(x, y) - line.Green()) <= 8 &&
                    std::abs(image.GetBlue(x, y) - line.Blue()) <= 8) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        const double width = image.GetWidth();
        EXPECT_NEAR(first / width, 0.0, 0.02);
        EXPECT_NEAR((last + 1) / width, std::min(1.0, (recorded - shown_from) / c.display), 0.02);
        if (c.sweep == 1 && c.display == 10.0) {
            EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "sweep-while-it-records.png"));
        }
        driver.Release();
    }
    ASSERT_TRUE(WaitUntilIdle());
}
