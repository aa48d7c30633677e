// The stacked multi-channel canvas and the scope sweep canvas: traces, separators, marks, cursors
// from and into the display cursors, drags, keyboard steps and long traces.
#include "graphs/ui/CTvxMultiGraph.h"

#include "model/CMainWinChView.h"

#include "datamodule/ChartFixture.h"

#include "PlotTestSupport.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cmath>
#include <functional>

using namespace plottest;

namespace {

const wxColour kFirst(200, 0, 0);
const wxColour kMultiSecond(0, 130, 0);
const wxColour kThird(0, 0, 220);
const wxColour kGrey(200, 200, 200);
const wxColour kAverage(255, 0, 0);

struct MultiGraphTest : ::testing::Test
{
    DisplayState state;
    TestWindow w;
    COwner* owner = nullptr;

    MultiGraphTest() { CTvxScopeMultiGraph::ResetClassState(); }
    ~MultiGraphTest() override { CTvxScopeMultiGraph::ResetClassState(); }

    template <typename Canvas>
    Canvas* Make(const wxSize& size)
    {
        if (size.x > 880) {
            w.frame->SetSize(size.x + 60, 700);
            w.panel->SetSize(w.frame->GetClientSize());
        }
        owner = new COwner(w.panel, wxPoint(10, 10), size);
        auto* canvas = new Canvas(owner, kCanvasId, wxPoint(0, 0), size, 0, wxT("Multi"));
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(canvas));
        return canvas;
    }
    static wxImage Picture(CtvxBaseGraph* canvas)
    {
        testsupport::RunPendingEvents();
        return canvas->CopyImage();
    }
    // A view whose entries carry the given display channels (null for an entry without one).
    static void Fill(CMainWinChView& view, const std::vector<CDisplayChannel*>& channels)
    {
        view.m_chart_channels.clear();
        // Copying an entry drops its display channel: no reallocation while filling.
        view.m_chart_channels.reserve(channels.size());
        for (size_t i = 0; i < channels.size(); ++i) {
            view.m_chart_channels.emplace_back(static_cast<int>(i));
            view.m_chart_channels.back().m_dspl_channel = channels[i];
        }
    }
};

} // namespace

TEST_F(MultiGraphTest, StackedViewSkipsEntriesWithoutAChannel)
{
    auto* graph = Make<CTvxMultiGraph>(wxSize(400, 200));
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(100, 0.8f));
    CDisplayChannel* b = state.AddChannel(1, kMultiSecond, Flat(100, 0.5f));
    CDisplayChannel* c = state.AddChannel(2, kThird, Flat(100, 0.2f));
    (void)b;
    CDisplayChannel::SetBlockSeparators({33});
    state.AddMark(a->GetMappedIndex(), 66, 0.3, wxT("Drug"));
    state.AddMark(1, 50, -1.0); // the index of the entry without a channel: not drawn
    state.AddMark(-1, 80, -1.0); // on all channels
    CDisplayChannel::SetCursorPositions(10, 90);
    CMainWinChView view;
    Fill(view, {a, nullptr, c});
    EXPECT_EQ(graph->SetDsplChannels(&view), c);
    EXPECT_EQ(graph->GetChannels().size(), 3u);
    // Cursors placed from the display cursors: index x 2 / (n - 1) - 1.
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), 10 * 2.0 / 99 - 1);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 90 * 2.0 / 99 - 1);

    const wxImage im = Picture(graph);
    ASSERT_TRUE(im.IsOk());
    EXPECT_TRUE(RowShows(im, 150, 40, kFirst));
    EXPECT_TRUE(RowShows(im, 150, 160, kThird));
    EXPECT_EQ(CountColour(im, kMultiSecond), 0);
    // Separator at index 33, marks at 66 and 80 (x = -1 + 2i / 99, pixel 400 i / 99).
    auto column = [](int i) { return static_cast<int>(std::lround(400.0 * i / 99.0)); };
    EXPECT_TRUE(ColumnShows(im, column(33), 100, kSeparator));
    EXPECT_TRUE(ColumnShows(im, column(66), 100, kMarkColour));
    EXPECT_TRUE(ColumnShows(im, column(80), 100, kMarkColour));
    EXPECT_FALSE(ColumnShows(im, column(50), 100, kMarkColour));
    // The cursors over everything.
    EXPECT_TRUE(ColumnShows(im, column(10), 100, kCursor));
    EXPECT_TRUE(ColumnShows(im, column(90), 100, kCursor));
    testsupport::SaveShownScreenshot(owner, "multigraph.png");

    // Cursors moved elsewhere, then a recompile before the next paint: the compile writes the
    // canvas's cursors into the display cursors, which must leave them where they were moved,
    // and the lines are drawn there.
    CDisplayChannel::SetCursorPositions(40, 60);
    graph->UpdateGraphData();
    const wxImage moved = Picture(graph);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 40);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 60);
    EXPECT_TRUE(ColumnShows(moved, column(40), 100, kCursor));
    EXPECT_TRUE(ColumnShows(moved, column(60), 100, kCursor));
    EXPECT_FALSE(ColumnShows(moved, column(10), 100, kCursor));
    EXPECT_FALSE(ColumnShows(moved, column(90), 100, kCursor));
}

// Cursors moved elsewhere (another window, a dialog) after the canvas last drew them: a keyboard
// step starts where the cursor now stands, and a press on the cursor where it now stands grabs it,
// on both cursor canvases, before any paint.
TEST_F(MultiGraphTest, StepsAndGrabsStartFromCursorsMovedElsewhere)
{
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(1000, 0.5f));
    CMainWinChView view;
    Fill(view, {a});
    auto* stacked = Make<CTvxMultiGraph>(wxSize(400, 200));
    auto* sweeps = new CTvxScopeMultiGraph(owner->GetParent(), kCanvasId, wxPoint(10, 250), wxSize(400, 200), 0,
                                           wxT("Sweep"));
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(sweeps));
    sweeps->SetDsplChannel(a);
    struct Case
    {
        const char* name;
        CtvxBaseGraph* canvas;
        std::function<void(int)> step;
        std::function<int()> selection;
    };
    const Case cases[] = {
        {"stacked", stacked, [&](int k) { stacked->MoveCursor(k); }, [&] { return stacked->GetSelectedCursor(); }},
        {"sweeps", sweeps, [&](int k) { sweeps->MoveCursor(k); },
         [] { return CTvxScopeMultiGraph::m_mouse_over_button; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayChannel::SetCursorPositions(250, 750);
        stacked->SetDsplChannels(&view);
        Picture(c.canvas);
        // Cursor 1 held last (pixel 400 x 250 / 999 = 100), then released.
        Press(c.canvas, 101, 50);
        Release(c.canvas, 101, 50);
        ASSERT_EQ(std::abs(c.selection()), 1);
        CDisplayChannel::SetCursorPositions(600, 900);
        c.step(2);
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 602);
        EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 900);

        // Moved again: a press at cursor 1's last place (400 x 602 / 999 = 241) grabs nothing,
        // and a press at cursor 2's new place (400 x 300 / 999 = 120) grabs it.
        CDisplayChannel::SetCursorPositions(100, 300);
        MoveTo(c.canvas, 0, 0);
        Press(c.canvas, 241, 50);
        EXPECT_LT(c.selection(), 1);
        Release(c.canvas, 241, 50);
        MoveTo(c.canvas, 0, 0);
        Press(c.canvas, 121, 50);
        EXPECT_EQ(c.selection(), 2);
        DragTo(c.canvas, 200, 50);
        Release(c.canvas, 200, 50);
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 100);
        EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 500);
    }
}

TEST_F(MultiGraphTest, ViewsWithoutUsableChannelsShowBackgroundAndGridOnly)
{
    auto* graph = Make<CTvxMultiGraph>(wxSize(200, 100));
    CDisplayChannel invalid(400, 0, nullptr, nullptr); // channel id outside 0..255
    state.AddMark(-1, 5, 0.5, wxString::FromUTF8("\xc3\xa4\xc3\xb6")); // bytes above 127
    CDisplayChannel::SetBlockSeparators({5});
    CMainWinChView view;
    Fill(view, {nullptr, nullptr});
    EXPECT_EQ(graph->SetDsplChannels(&view), nullptr);
    wxImage im = Picture(graph);
    EXPECT_GT(CountColour(im, kBackground), 15000);
    EXPECT_EQ(CountColour(im, kSeparator) + CountColour(im, kMarkColour) + CountColour(im, kCursor), 0);
    Fill(view, {&invalid});
    EXPECT_EQ(graph->SetDsplChannels(&view), nullptr);
    EXPECT_EQ(graph->SetDsplChannels(nullptr), nullptr);
    im = Picture(graph);
    EXPECT_EQ(CountColour(im, kSeparator) + CountColour(im, kMarkColour) + CountColour(im, kCursor), 0);
    // The mouse does nothing without a reference channel.
    Press(graph, 50, 50);
    DragTo(graph, 60, 50, true);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 0);
    EXPECT_DOUBLE_EQ(CDisplayChannel::m_time_offset_points, 0.0);

    // Display counts of 0 or 1 draw no trace and keep the cursor locations; marks beyond the
    // buffer are left out.
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(10, 0.5f));
    state.AddMark(-1, 5000, -1.0);
    Fill(view, {a});
    graph->SetDsplChannels(&view);
    const double location = graph->GetCursor1Location();
    for (int n : {0, 1}) {
        CDisplayChannel::m_num_data_points = n;
        graph->UpdateGraphData();
        im = Picture(graph);
        EXPECT_EQ(CountColour(im, kFirst), 0);
        EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), location);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(MultiGraphTest, CursorDragsTimeDragsAndTheSelection)
{
    auto* graph = Make<CTvxMultiGraph>(wxSize(400, 200));
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(1000, 0.5f));
    CDisplayChannel::SetCursorPositions(250, 750);
    CMainWinChView view;
    Fill(view, {a});
    graph->SetDsplChannels(&view);
    Picture(graph);
    // Cursor 1 at index 250 of 1000: pixel 400 x 250 / 999 = 100.1.
    Press(graph, 103, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), 1);
    DragTo(graph, 200, 50);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 500);
    EXPECT_NEAR(graph->GetCursor1Location(), 500 * 2.0 / 999 - 1, 1e-12);
    // A step that does not move the display cursor posts all the same.
    DragTo(graph, 200, 50);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 2);
    // Past cursor 2: the display cursors swap and the drag goes on as cursor 2.
    DragTo(graph, 350, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), 2);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 874);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 750);
    Release(graph, 350, 50);
    // Motion without a button keeps the selection negative: the next press away from the
    // cursors starts no drag.
    MoveTo(graph, 20, 50);
    MoveTo(graph, 30, 50);
    EXPECT_LT(graph->GetSelectedCursor(), 0);
    testsupport::RunPendingEvents();
    owner->ResetCounts();
    Press(graph, 30, 50);
    DragTo(graph, 40, 50);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 0);
    Release(graph, 40, 50);

    // A Control step of 10 px on 400 px with 1000 points adds 25 points to the time offset.
    CDisplayChannel::m_time_offset_points = 0.0;
    Press(graph, 100, 50);
    Mouse(graph, wxEVT_MOTION, 100, 50, true, true);
    Mouse(graph, wxEVT_MOTION, 110, 50, true, true);
    EXPECT_DOUBLE_EQ(CDisplayChannel::m_time_offset_points, 25.0);
    Release(graph, 110, 50);

    // Keyboard steps of the cursor last held move the display cursor too.
    const int before = CDisplayChannel::GetCursor2PointIndex();
    graph->MoveCursor(3);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), before + 3);
    CDisplayChannel::m_num_data_points = 0;
    graph->MoveCursor(3); // no points: no step
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), before + 3);
}

TEST_F(MultiGraphTest, LongTracesCoverEachColumnsRange)
{
    const int width = 1000;
    auto* graph = Make<CTvxMultiGraph>(wxSize(width, 200));
    const long n = 3600000;
    std::vector<float> values(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(0.5 + 0.3 * std::sin(2.0 * M_PI * i / 400000.0) +
                                                            0.1 * std::sin(2.0 * M_PI * i / 997.0));
    CDisplayChannel* a = state.AddChannel(0, kFirst, values);
    CDisplayChannel::m_num_cursors = 0;
    CMainWinChView view;
    Fill(view, {a});
    graph->SetDsplChannels(&view);
    const wxImage im = Picture(graph);
    ASSERT_TRUE(im.IsOk());
    EXPECT_TRUE(graph->LastTraceWasSummary());
    int bad_columns = 0;
    for (int c = 0; c < width; ++c) {
        const long first = (static_cast<long>(c) * n + width - 1) / width;
        const long end = (static_cast<long>(c + 1) * n + width - 1) / width;
        float lo = values[static_cast<size_t>(first)], hi = lo;
        for (long i = first; i < end; ++i) {
            lo = std::min(lo, values[static_cast<size_t>(i)]);
            hi = std::max(hi, values[static_cast<size_t>(i)]);
        }
        const int top = RowOf(hi, 200) + 1;
        const int bottom = RowOf(lo, 200) - 1;
        for (int row = std::max(top, 0); row <= std::min(bottom, 199); ++row)
            if (!Near(Pixel(im, c, row), kFirst)) {
                ++bad_columns;
                break;
            }
    }
    EXPECT_EQ(bad_columns, 0);

    // At most twice as many points as columns: the plain line strip.
    std::vector<float> few(2 * width);
    for (size_t i = 0; i < few.size(); ++i)
        few[i] = static_cast<float>(0.5 + 0.3 * std::sin(2.0 * M_PI * static_cast<double>(i) / 500.0));
    DisplayState::Fill(a, few);
    graph->UpdateGraphData();
    Picture(graph);
    EXPECT_FALSE(graph->LastTraceWasSummary());
}

TEST_F(MultiGraphTest, JustAboveTwiceTheWidthASteppedTraceLooksTheSameFromColumnsAsAsALineStrip)
{
    // A case both ways are defined to draw alike: a staircase whose levels lie on pixel-row
    // centres and whose every jump happens between two points that share a pixel column, away
    // from the column's edges. The line strip then draws each flat part as one row over whole
    // columns and each jump as an upright run of rows inside the jump's column; the column spans
    // cover exactly the rows of each column's extremes, the same rows. With 2 * width + 2 points
    // the canvas only just draws from the summary.
    const int width = 200, height = 100;
    auto* graph = Make<CTvxMultiGraph>(wxSize(width, height));
    const long n = 2 * width + 2;
    auto column_of = [&](long i) { return static_cast<double>(i) * width / static_cast<double>(n - 1); };
    // The first point from `from` on whose jump to the next point stays inside one column.
    auto jump_at = [&](long from) {
        for (long i = from;; ++i) {
            const double a = column_of(i), b = column_of(i + 1);
            if (std::floor(a) == std::floor(b) && a - std::floor(a) > 0.05 && b - std::floor(b) < 0.95)
                return i;
        }
    };
    const int levels[] = {20, 70, 35, 90, 10, 55};
    std::vector<long> jumps;
    for (long from : {60L, 130L, 200L, 270L, 340L})
        jumps.push_back(jump_at(from));
    std::vector<float> values(static_cast<size_t>(n));
    size_t level = 0;
    for (long i = 0; i < n; ++i) {
        values[static_cast<size_t>(i)] = (static_cast<float>(levels[level]) + 0.5f) / static_cast<float>(height);
        if (level < jumps.size() && i == jumps[level])
            ++level;
    }
    CDisplayChannel* a = state.AddChannel(0, kFirst, values);
    CDisplayChannel::m_num_cursors = 0;
    CMainWinChView view;
    Fill(view, {a});
    graph->SetDsplChannels(&view);

    const wxImage columns = Picture(graph);
    ASSERT_TRUE(columns.IsOk());
    EXPECT_TRUE(graph->LastTraceWasSummary());
    graph->SetTraceMode(CTvxMultiGraph::TraceMode::Strip);
    const wxImage strip = Picture(graph);
    ASSERT_TRUE(strip.IsOk());
    EXPECT_FALSE(graph->LastTraceWasSummary());

    int differing = 0, traced = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            differing += Pixel(columns, x, y) != Pixel(strip, x, y);
            traced += Near(Pixel(strip, x, y), kFirst);
        }
    EXPECT_EQ(differing, 0);
    // Every flat part and every jump is in the picture: each column holds at least one trace row,
    // and a jump column the whole run between its two levels.
    EXPECT_GE(traced, width);
    const int jump_column = static_cast<int>(column_of(jumps[0]));
    for (int r = levels[0]; r <= levels[1]; ++r)
        EXPECT_TRUE(Near(Pixel(strip, jump_column, height - 1 - r), kFirst)) << r;
}

TEST_F(MultiGraphTest, SweepsOverlaidWithTheirAverage)
{
    auto* graph = Make<CTvxScopeMultiGraph>(wxSize(400, 200));
    // Four sweeps of 100 points at 0.8, 0.2, 0.3 and 0.4.
    std::vector<float> samples;
    for (float v : {0.8f, 0.2f, 0.3f, 0.4f})
        samples.insert(samples.end(), 100, v);
    CDisplayChannel* a = state.AddChannel(4, kThird, samples);
    a->ReserveDataSize(100, 4);
    for (float v : samples)
        a->AddData(v);
    CDisplayChannel::SetBlockSeparators({100, 200, 300, 400});
    a->AverageSweeps(false);
    ASSERT_EQ(a->GetAverageSize(), 100);
    state.AddMark(-1, 25, -1.0);
    state.AddMark(a->GetMappedIndex() + 1, 50, -1.0); // another channel's: not drawn
    state.AddMark(a->GetMappedIndex(), 75, 0.5, wxT("Peak"));
    CDisplayChannel::SetCursorPositions(10, 90);
    graph->SetDsplChannel(a);
    const wxImage im = Picture(graph);
    ASSERT_TRUE(im.IsOk());
    // Every sweep from the left edge to the right edge.
    for (int x : {3, 200, 396}) {
        EXPECT_TRUE(RowShows(im, x, 40, kThird)) << x;
        for (int row : {160, 140})
            EXPECT_TRUE(RowShows(im, x, row, kGrey)) << x << " " << row;
    }
    // The average (0.425, row 115) in red, two pixels thick.
    EXPECT_GE(CountColour(im, wxRect(150, 110, 1, 10), kAverage), 2);
    auto column = [](int i) { return static_cast<int>(std::lround(400.0 * i / 99.0)); };
    EXPECT_TRUE(ColumnShows(im, column(25), 20, kMarkColour));
    EXPECT_FALSE(ColumnShows(im, column(50), 20, kMarkColour));
    EXPECT_TRUE(ColumnShows(im, column(75), 20, kMarkColour));
    // The mark's text starts at x = 75 x 400 / 100 = 300, baseline 10 px above half height.
    EXPECT_GT(CountColour(im, wxRect(302, 78, 30, 14), kMarkColour, 120), 5);
    // No separator lines on a sweep canvas.
    EXPECT_EQ(CountColour(im, kSeparator), 0);
    testsupport::SaveShownScreenshot(owner, "scopegraph.png");
}

TEST_F(MultiGraphTest, SweepCanvasesShareOneCursorPair)
{
    auto* first = Make<CTvxScopeMultiGraph>(wxSize(400, 100));
    auto* second = new CTvxScopeMultiGraph(owner->GetParent(), kCanvasId, wxPoint(10, 150), wxSize(400, 100), 0,
                                           wxT("Sweep"));
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(1000, 0.5f));
    first->SetDsplChannel(a);
    second->SetDsplChannel(a);
    CDisplayChannel::SetCursorPositions(250, 750);
    Picture(first);
    EXPECT_NEAR(CTvxScopeMultiGraph::m_cursor1_location, 250 * 2.0 / 999 - 1, 1e-12);
    Press(first, 101, 50);
    EXPECT_EQ(CTvxScopeMultiGraph::m_mouse_over_button, 1);
    DragTo(first, 200, 50);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 500);
    // The other canvas shares the selection: a keyboard step there moves the same cursor.
    second->MoveCursor(-2);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 498);
    Release(first, 200, 50);

    // One cursor: only cursor 1 is drawn and only cursor 1 can be grabbed.
    CDisplayChannel::m_num_cursors = 1;
    CDisplayChannel::SetCursorPositions(250, 750);
    const wxImage im = Picture(first);
    EXPECT_TRUE(ColumnShows(im, 100, 50, kCursor));
    EXPECT_FALSE(ColumnShows(im, 300, 50, kCursor));
    MoveTo(first, 0, 0);
    Press(first, 300, 50);
    EXPECT_LT(CTvxScopeMultiGraph::m_mouse_over_button, 1);
    Release(first, 300, 50);

    // A new sweep canvas puts the shared locations back.
    CTvxScopeMultiGraph::m_cursor1_location = 0.9;
    new CTvxScopeMultiGraph(owner, wxID_ANY, wxPoint(0, 0), wxSize(10, 10), 0, wxT("Sweep"));
    EXPECT_DOUBLE_EQ(CTvxScopeMultiGraph::m_cursor1_location, -0.5);
    EXPECT_DOUBLE_EQ(CTvxScopeMultiGraph::m_cursor2_location, 0.5);
}

TEST_F(MultiGraphTest, ToolkitPointerDragsASweepCursor)
{
    auto* graph = Make<CTvxScopeMultiGraph>(wxSize(400, 200));
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(1000, 0.5f));
    graph->SetDsplChannel(a);
    CDisplayChannel::SetCursorPositions(250, 750);
    w.frame->Raise();
    Picture(graph);
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(graph));
    // From x 101 rightwards in steps of about ten pixels to x 200.
    ASSERT_TRUE(testsupport::DragPointer(graph->ClientToScreen(wxPoint(101, 100)),
                                         graph->ClientToScreen(wxPoint(200, 100)), 10));
    Settle([this] { return owner->m_cursor_events > 0 && CDisplayChannel::GetCursor1PointIndex() >= 495; });
    EXPECT_NEAR(CDisplayChannel::GetCursor1PointIndex(), 500, 5);
}

namespace {

// The data module fills the display channels of two recorded blocks; the stacked canvas shows
// them as they come.
class FilledMultiGraph : public charttest::ChartTest
{
protected:
    TestWindow w;
};

} // namespace

TEST_F(FilledMultiGraph, TwoBlocksFromTheDataModuleShowTheirSeparator)
{
    ShowChannels();
    AddRamp(100.0, 100, [](int) { return 2.0f; });
    AddRamp(100.0, 100, [](int) { return 2.0f; });
    Show(0.0, 2.0);
    const long n = CDisplayChannel::m_num_data_points.load();
    ASSERT_GE(n, 2);
    const std::vector<int> separators = CDisplayChannel::GetBlockSeparators();
    ASSERT_FALSE(separators.empty());
    for (CDisplayChannel& channel : data.m_display_channels)
        channel.SetScale(5.0, -5.0);
    ASSERT_NE(CDisplayChannel::p_display_settings, nullptr);
    const CDisplaySettings& settings = *CDisplayChannel::p_display_settings;
    CDisplayChannel::m_num_cursors = 0;

    auto* owner = new COwner(w.panel, wxPoint(10, 10), wxSize(400, 200));
    auto* graph = new CTvxMultiGraph(owner, kCanvasId, wxPoint(0, 0), wxSize(400, 200), 0, wxT("Multi"));
    EXPECT_TRUE(testsupport::WaitUntilLaidOut(graph));
    CMainWinChView view;
    view.m_chart_channels.reserve(2);
    view.m_chart_channels.emplace_back(0);
    view.m_chart_channels.back().m_dspl_channel = &data.m_display_channels[0];
    view.m_chart_channels.emplace_back(1);
    view.m_chart_channels.back().m_dspl_channel = &data.m_display_channels[1];
    EXPECT_EQ(graph->SetDsplChannels(&view), &data.m_display_channels[1]);
    testsupport::RunPendingEvents();
    const wxImage im = graph->CopyImage();
    ASSERT_TRUE(im.IsOk());
    // 2 on -5..5 is 0.7 of the height (row 60); -2 is 0.3 (row 140).
    EXPECT_TRUE(RowShows(im, 150, 60, data.m_display_channels[0].GetLineColor()));
    EXPECT_TRUE(RowShows(im, 150, 140, data.m_display_channels[1].GetLineColor()));
    const int column = static_cast<int>(std::lround(400.0 * separators[0] / static_cast<double>(n - 1)));
    EXPECT_TRUE(ColumnShows(im, column, 100, settings.m_block_separator_color)) << column;
}

TEST_F(MultiGraphTest, ManyMarksOnOnePointOrOnePixelColumnDrawOneLine)
{
    // On the stacked canvas and on a sweep canvas: one labelled mark on point 50 of 100 with two
    // spread ones, then 300,000 more marks on point 50, show the same picture with the same lines.
    auto* stacked = Make<CTvxMultiGraph>(wxSize(400, 200));
    CDisplayChannel* a = state.AddChannel(0, kFirst, Flat(100, 0.8f));
    CDisplayChannel* b = state.AddChannel(1, kMultiSecond, Flat(100, 0.2f));
    CMainWinChView view;
    Fill(view, {a, b});
    stacked->SetDsplChannels(&view);
    auto* sweeps = new CTvxScopeMultiGraph(owner, kCanvasId + 1, wxPoint(0, 0), wxSize(400, 200), 0, wxT("Sweeps"));
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(sweeps));
    sweeps->SetDsplChannel(b);
    sweeps->Hide();
    const int id = b->GetMappedIndex();
    state.AddMark(id, 50, 0.5, wxT("MMMM"));
    state.AddMark(-1, 20, -1.0);
    state.AddMark(a->GetMappedIndex(), 80, -1.0);

    const auto pictures = [&] {
        stacked->UpdateGraphData();
        const wxImage stacked_picture = Picture(stacked);
        stacked->Hide();
        sweeps->Show();
        sweeps->UpdateGraphData();
        const wxImage sweep_picture = Picture(sweeps);
        sweeps->Hide();
        stacked->Show();
        return std::make_pair(stacked_picture, sweep_picture);
    };
    const auto single = pictures();
    EXPECT_EQ(stacked->GetMarkLineCount(), 3u);
    EXPECT_EQ(sweeps->GetMarkLineCount(), 2u); // the other channel's mark is not on the sweeps
    state.AddMarksOnOnePoint(id, 50, 300000);
    const auto many = pictures();
    ASSERT_TRUE(single.first.IsOk() && single.second.IsOk() && many.first.IsOk() && many.second.IsOk());
    EXPECT_EQ(stacked->GetMarkLineCount(), 3u);
    EXPECT_EQ(sweeps->GetMarkLineCount(), 2u);
    EXPECT_EQ(DifferingPixels(single.first, many.first), 0);
    EXPECT_EQ(DifferingPixels(single.second, many.second), 0);
    // Point 50 of 100 at pixel 400 x 50 / 99, its label right of the line.
    auto column = [](double i, double n) { return static_cast<int>(std::lround(400.0 * i / (n - 1))); };
    for (const wxImage* im : {&many.first, &many.second}) {
        EXPECT_TRUE(ColumnShows(*im, column(50, 100), 100, kMarkColour));
        EXPECT_GT(CountColour(*im, wxRect(column(50, 100) + 2, 70, 60, 40), kMarkColour, 120), 5);
    }

    // A mark on each of 1000 points on 400 columns: one line a column (point i at pixel
    // 400 i / 999, the last one on the right edge in the last column), and each column shows its line.
    state.marks.clear();
    for (int i = 0; i < 1000; ++i)
        state.AddMark(-1, i, -1.0);
    CDisplayChannel::m_num_cursors = 0;
    a->ReserveDataSize(1000, 1);
    b->ReserveDataSize(1000, 1);
    for (int i = 0; i < 1000; ++i) {
        a->AddData(0.8f);
        b->AddData(0.2f);
    }
    ASSERT_EQ(CDisplayChannel::m_num_data_points.load(), 1000);
    const auto every = pictures();
    EXPECT_EQ(stacked->GetMarkLineCount(), 400u);
    EXPECT_EQ(sweeps->GetMarkLineCount(), 400u);
    for (const wxImage* im : {&every.first, &every.second}) {
        int bare = 0;
        for (int x = 0; x < 400; ++x)
            bare += !Near(Pixel(*im, x, 100), kMarkColour);
        EXPECT_EQ(bare, 0);
    }
}
