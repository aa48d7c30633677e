// The live chart while recording through the playback unit: trace canvases on the display
// channels of a running recording, drawn as the recording window draws them.
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/Clock.h"
#include "acquisition/COnlineBlock.h"
#include "common/NumberText.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "support/FakeUiServices.h"
#include "support/GuiTestSupport.h"
#include "support/PlaybackArchive.h"
#include "support/PlaybackUnit.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace {

constexpr int kInputs = 4;
constexpr int kSpeed = 20000;
constexpr int kWidth = 600;
constexpr int kStripHeight = 90;

// Four inputs at 20 000 samples per second, each a sine of 1 s period and amplitude 2 (input c
// centred on c - 1.5) on the -5 to 5 axis, with a display of 6 s: 120 000 display points, more
// than the live window's preference of 100 000. The whole width shows the trace up to now, and a
// mark taken while recording is drawn once.
TEST(LiveChart, ADisplayLongerThanTheLiveWindowPreferenceIsDrawnWholeWithEachMarkOnce)
{
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    const std::string archive = dir.File("live.tvxply");
    std::string text = "SPEED 20000\nNUM_CHANNELS 4\nEND_HEADER\n";
    for (int i = 0; i < kSpeed; ++i) {
        float row[kInputs];
        for (int c = 0; c < kInputs; ++c)
            row[c] = static_cast<float>(c - 1.5 + 2.0 * std::sin(2.0 * M_PI * i / kSpeed));
        numtext::AppendSampleRow(text, row, kInputs);
    }
    testsupport::WritePlaybackArchive(archive, text);

    CVirtualClock clock{true};
    CScopedClock scoped_clock{clock};
    CDataModule dm;
    ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
    dm.SetUiServices(&ui);
    ASSERT_TRUE(testsupport::UsePlaybackUnit(dm, ui, archive, {kSpeed, kInputs, 100000}));
    ASSERT_EQ(dm.m_display_channels.size(), static_cast<size_t>(kInputs));

    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("Live chart"), wxPoint(0, 0),
                              wxSize(kWidth + 20, kInputs * kStripHeight + 40));
    auto* panel = new wxPanel(frame);
    std::vector<wxTvxGraph*> graphs;
    for (int c = 0; c < kInputs; ++c)
        graphs.push_back(new wxTvxGraph(panel, 12400 + c, wxPoint(0, c * kStripHeight), wxSize(kWidth, kStripHeight)));
    frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return graphs.back()->IsShownOnScreen(); }));
    wxTvxGraph::SetDataLock(&dm.GetModuleMutex());
    for (int c = 0; c < kInputs; ++c) {
        graphs[static_cast<size_t>(c)]->SetDsplChannel(&dm.m_display_channels[static_cast<size_t>(c)]);
        graphs[static_cast<size_t>(c)]->SetNumCursors(0, true, true, 1);
    }
    struct Cleanup
    {
        CVirtualClock& clock;
        CDataModule& dm;
        std::vector<wxTvxGraph*>& graphs;
        wxFrame* frame;
        ~Cleanup()
        {
            clock.SetAutoAdvance(true);
            dm.Stop(true);
            wxTvxGraph::SetDataLock(nullptr);
            for (wxTvxGraph* g : graphs)
                g->SetDsplChannel(nullptr);
            frame->Destroy();
            testsupport::RunPendingEvents();
        }
    } cleanup{clock, dm, graphs, frame};

    double display_time = 6.0;
    ASSERT_EQ(dm.Start(0x1, display_time), 0);
    EXPECT_EQ(display_time, 6.0);
    auto points = [&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_acquisition_settings.m_num_ch_points;
    };
    // The document sets the live display's time, and the recording window hands its canvases the
    // channels of the running recording.
    double start = 0.0;
    float speed = 0.0f;
    ASSERT_EQ(dm.SetDisplayTime(start, display_time, speed), 0);
    EXPECT_EQ(display_time, 6.0);
    for (int c = 0; c < kInputs; ++c) {
        graphs[static_cast<size_t>(c)]->SetDsplChannel(&dm.m_display_channels[static_cast<size_t>(c)]);
        graphs[static_cast<size_t>(c)]->SetNumCursors(0, true, true, 1);
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return points() > 3 * kSpeed; }));
    // From here the recording goes on in steps of 10 ms of virtual time, each taken when the
    // recording thread and the playback unit's pacing thread rest: it stands still while the
    // picture is taken.
    clock.SetAutoAdvance(false);
    ASSERT_EQ(dm.AddOnlineMark(wxT("dose"), -1), 0);
    long mark_point = -1;
    auto mark_taken = [&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        if (dm.m_online_block && !dm.m_online_block->GetMarks().empty())
            mark_point = dm.m_online_block->GetMarks().front().GetPointIndex();
        return mark_point >= 0;
    };
    while (!mark_taken() || points() < mark_point + 2 * kSpeed) {
        ASSERT_TRUE(clock.WaitForRestingSleepers(2, std::chrono::seconds(20)));
        clock.AdvanceMs(10);
    }
    ASSERT_TRUE(clock.WaitForRestingSleepers(2, std::chrono::seconds(20)));
    {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        EXPECT_EQ(dm.m_mark_container.size(), 1u);
    }
    for (wxTvxGraph* g : graphs) {
        g->UpdateOnlineData();
        g->Refresh(false);
    }
    testsupport::RunPendingEvents();
    ASSERT_TRUE(testsupport::SaveShownScreenshot(frame, "live_chart_6s_20ks.png"));
    const wxImage picture(wxString::FromUTF8(testsupport::ScreenshotPath("live_chart_6s_20ks.png")), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());

    // Per strip: the columns of its last sixth that hold trace pixels (neither the white
    // background nor the grey grid), and the columns dark from top to bottom (a mark line).
    for (int c = 0; c < kInputs; ++c) {
        SCOPED_TRACE(c);
        const wxPoint origin = graphs[static_cast<size_t>(c)]->GetScreenPosition() - frame->GetScreenPosition();
        const wxSize size = graphs[static_cast<size_t>(c)]->GetClientSize();
        auto dark = [&](int x, int y) {
            const int px = origin.x + x;
            const int py = origin.y + y;
            if (px < 0 || py < 0 || px >= picture.GetWidth() || py >= picture.GetHeight())
                return false;
            return picture.GetRed(px, py) + picture.GetGreen(px, py) + picture.GetBlue(px, py) < 3 * 160;
        };
        int traced = 0;
        const int last_sixth = size.x - size.x / 6;
        for (int x = last_sixth; x < size.x - 2; ++x) {
            bool any = false;
            for (int y = 2; y < size.y - 2 && !any; ++y)
                any = dark(x, y);
            if (any)
                ++traced;
        }
        EXPECT_GT(traced, (size.x - 2 - last_sixth) * 9 / 10) << "columns of the last sixth with a trace";
        // Runs of columns dark from top to bottom: the mark lines.
        int mark_lines = 0;
        bool previous = false;
        for (int x = 1; x < size.x - 1; ++x) {
            bool full = true;
            for (int y = 2; y < size.y - 2 && full; y += 3)
                full = dark(x, y);
            if (full && !previous)
                ++mark_lines;
            previous = full;
        }
        EXPECT_EQ(mark_lines, 1) << "mark lines";
    }
}

} // namespace
