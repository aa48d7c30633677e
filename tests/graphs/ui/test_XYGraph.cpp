// The XY canvas: the loop of two channels, marker triangles that keep their shape, the cursor
// crosses, the online ring walk and missing channels.
#include "graphs/ui/CTvxXYGraph.h"

#include "PlotTestSupport.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plottest;

namespace {

const wxColour kXColour(0, 0, 200);
const wxColour kYColour(0, 140, 0);
const wxColour kRedCross(250, 0, 0);

struct XYGraphTest : ::testing::Test
{
    DisplayState state;
    TestWindow w;
    COwner* owner = nullptr;
    CTvxXYGraph* graph = nullptr;

    void Make(const wxSize& size)
    {
        owner = new COwner(w.panel, wxPoint(10, 10), size);
        graph = new CTvxXYGraph(owner, kCanvasId, wxPoint(0, 0), size, 0, wxT("XY"));
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(graph));
        state.settings.m_cursor_width = 2;
    }
    wxImage Picture()
    {
        testsupport::RunPendingEvents();
        return graph->CopyImage();
    }
    // A circle of n points about the centre with radius r (scaled units).
    void Loop(int n, float r, CDisplayChannel*& x, CDisplayChannel*& y)
    {
        std::vector<float> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            const double a = 2.0 * M_PI * i / (n - 1);
            xs[i] = static_cast<float>(0.5 + r * std::cos(a));
            ys[i] = static_cast<float>(0.5 + r * std::sin(a));
        }
        x = state.AddChannel(0, kXColour, xs);
        y = state.AddChannel(1, kYColour, ys);
    }
};

} // namespace

TEST_F(XYGraphTest, LoopWithMarkersAndBothCrosses)
{
    Make(wxSize(200, 200));
    CDisplayChannel *x = nullptr, *y = nullptr;
    Loop(101, 0.3f, x, y);
    std::vector<int> markers = {0, 25, 50};
    CDisplayChannel::SetCursorPositions(25, 75);
    graph->SetDsplChannels(x, y, &markers);
    const wxImage im = Picture();
    ASSERT_TRUE(im.IsOk());
    // The loop in the Y channel's colour: at angle 0.5 pi its top is at (0.5, 0.8): pixel (100, 40).
    EXPECT_GT(CountColour(im, wxRect(60, 0, 80, 200), kYColour) + CountColour(im, wxRect(60, 0, 80, 200), kRedCross), 10);
    EXPECT_EQ(CountColour(im, kXColour), 0);
    // Marker at index 50 (angle pi): point (0.2, 0.5), pixel (40, 100), black.
    EXPECT_GE(CountColour(im, wxRect(35, 94, 11, 10), kBlack), 15);
    // Cursor 1 (index 25, top of the loop, pixel (100, 40)) red; cursor 2 (index 75, bottom) black.
    EXPECT_GE(CountColour(im, wxRect(97, 28, 7, 25), kRedCross), 10);
    EXPECT_GE(CountColour(im, wxRect(97, 148, 7, 25), kBlack), 10);
    // The background and grid are the trace canvas's: the shared settings' background colour.
    EXPECT_TRUE(Near(Pixel(im, 10, 190), kBackground) || Near(Pixel(im, 10, 190), kGrid));
    testsupport::SaveShownScreenshot(owner, "xygraph.png");
}

TEST_F(XYGraphTest, MarkerTrianglesKeepTheirShape)
{
    Make(wxSize(200, 200));
    // 200 x 200: 0.0866 wide (half width 0.0433) and 0.075 high in graph units.
    EXPECT_NEAR(2.0f * graph->MarkerHalfWidth(), 0.0866f, 1e-4f);
    CDisplayChannel *x = nullptr, *y = nullptr;
    Loop(101, 0.3f, x, y);
    std::vector<int> markers = {50, 5000, -3}; // indexes past the buffer are left out
    graph->SetNumCursors(0, false);
    graph->SetDsplChannels(x, y, &markers);
    // The marker of index 50 lies at (0.2, 0.5) of the plot.
    const int square = CountColour(Picture(), wxRect(25, 85, 30, 25), kBlack);
    EXPECT_GT(square, 15);
    EXPECT_LT(square, 60);

    owner->SetSize(400, 200);
    graph->SetSize(400, 200);
    testsupport::RunPendingEvents();
    Settle([this] { return graph->GetClientSize().x == 400; });
    EXPECT_TRUE(testsupport::WaitUntilLaidOut(graph));
    graph->UpdateGraphData();
    const wxImage wide = Picture();
    ASSERT_EQ(wide.GetWidth(), 400);
    // On 400 x 200 (aspect 0.5) half as wide in graph units: the same number of pixels.
    EXPECT_NEAR(2.0f * graph->MarkerHalfWidth(), 0.0433f, 1e-4f);
    EXPECT_NEAR(CountColour(wide, wxRect(65, 85, 30, 25), kBlack), square, 6);
}

TEST_F(XYGraphTest, CrossesFollowTheCursorCount)
{
    Make(wxSize(200, 200));
    CDisplayChannel *x = nullptr, *y = nullptr;
    Loop(101, 0.3f, x, y);
    CDisplayChannel::SetCursorPositions(25, 75);
    graph->SetDsplChannels(x, y, nullptr);
    EXPECT_EQ(graph->SetNumCursors(1, false), 1);
    wxImage im = Picture();
    EXPECT_GE(CountColour(im, kRedCross), 10);
    EXPECT_EQ(CountColour(im, kBlack), 0);
    EXPECT_FALSE(graph->NeedsCompile());
    EXPECT_EQ(graph->SetNumCursors(0, true), 0);
    EXPECT_FALSE(graph->NeedsCompile()); // no recompile asked for
    EXPECT_TRUE(graph->IsOnline());
    graph->SetNumCursors(0, false);
    im = Picture();
    EXPECT_EQ(CountColour(im, kRedCross), 0);
    EXPECT_EQ(CountColour(im, kBlack), 0);
    // MoveCursor changes nothing drawn or shared.
    graph->SetNumCursors(2, false);
    graph->MoveCursor(5);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 25);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 75);
    EXPECT_FALSE(graph->NeedsCompile());
}

TEST_F(XYGraphTest, OnlineRingPassingItsEndIsOneLine)
{
    Make(wxSize(400, 200));
    // A ring of 1000: the window 900 .. 999, 0 .. 199 rises steadily in x at y 0.5; the samples
    // outside the window lie at y 0.9.
    std::deque<float> ring_x(1000), ring_y(1000, 0.9f);
    for (int k = 0; k < 300; ++k) {
        const int index = (900 + k) % 1000;
        ring_x[index] = static_cast<float>(k) / 299.0f;
        ring_y[index] = 0.5f;
    }
    CDisplayChannel* x = state.AddChannel(0, kXColour, {});
    CDisplayChannel* y = state.AddChannel(1, kYColour, {});
    x->SetOnlineData(&ring_x, 300, 1000, nullptr);
    y->SetOnlineData(&ring_y, 300, 1000, nullptr);
    x->SetStartIndex(900, 300, true);
    CDisplayChannel::m_num_data_points = 300;
    graph->SetNumCursors(0, true);
    graph->SetDsplChannels(x, y, nullptr);
    const wxImage im = Picture();
    int covered = 0;
    for (int col = 2; col < 398; ++col)
        if (RowShows(im, col, 100, kYColour))
            ++covered;
    EXPECT_EQ(covered, 396);
    EXPECT_EQ(CountColour(im, wxRect(0, 0, 400, 40), kYColour), 0);
}

TEST_F(XYGraphTest, MissingOrInvalidChannelsLeaveTheCanvasWhite)
{
    Make(wxSize(200, 100));
    CDisplayChannel *x = nullptr, *y = nullptr;
    Loop(11, 0.3f, x, y);
    std::vector<int> markers = {3};
    CDisplayChannel invalid(300, 0, nullptr, nullptr); // channel id outside 0..255
    const std::pair<CDisplayChannel*, CDisplayChannel*> cases[] = {
        {nullptr, y}, {x, nullptr}, {nullptr, nullptr}, {&invalid, y}};
    for (const auto& [cx, cy] : cases) {
        graph->SetDsplChannels(cx, cy, &markers);
        EXPECT_EQ(CountColour(Picture(), kWhite), 200 * 100);
    }
    // A display of 0 or 1 points: background and grid only.
    graph->SetDsplChannels(x, y, nullptr);
    graph->SetNumCursors(0, false);
    for (int n : {0, 1}) {
        CDisplayChannel::m_num_data_points = n;
        graph->UpdateGraphData();
        EXPECT_EQ(CountColour(Picture(), kYColour), 0);
    }
}
