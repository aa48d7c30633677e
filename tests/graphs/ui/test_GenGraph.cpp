// The general dialog graph: sources, graph types, point sets, cursors, drags and the double click,
// read back as pixels and as the positions the owner sees.
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/GraphGL.h"
#include "graphs/ui/tvxGLFont.h"

#include "PlotTestSupport.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

using namespace plottest;

namespace {

const wxColour kLine(200, 100, 100);
const wxColour kSecond(100, 100, 100);

struct GenGraphTest : ::testing::Test
{
    // `state` comes first: the graph copies the shared display settings when it is made.
    DisplayState state;
    TestWindow w;
    COwner* owner = nullptr;
    CGenGraph* graph = nullptr;

    void Make(const wxSize& size)
    {
        owner = new COwner(w.panel, wxPoint(10, 10), size);
        graph = new CGenGraph(owner, kCanvasId, wxPoint(0, 0), size, 0, wxT("GenGraph"), 1);
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(graph));
        testsupport::RunPendingEvents();
    }
    wxImage Picture()
    {
        testsupport::RunPendingEvents();
        return graph->CopyImage();
    }
};

} // namespace

TEST_F(GenGraphTest, BeforeAnyDataTheCanvasIsWhiteWithoutGrid)
{
    Make(wxSize(200, 100));
    const wxImage image = Picture();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(CountColour(image, kWhite), 200 * 100);
    EXPECT_EQ(graph->GetDisplaySettings().m_grid_color, kGrid); // the copy taken at construction
}

TEST_F(GenGraphTest, ANewGraphReportsItsTwoCursorsWhereItDrawsThem)
{
    Make(wxSize(200, 100));
    // Horizontal cursors that were never set or dragged: the heights -0.5 and +0.5 they are drawn at.
    graph->SetNumCursors(2, true, 2);
    int mode = 0;
    std::vector<float> values;
    graph->GetCursorLocations(mode, values);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(values, (std::vector<float>{-0.5f, 0.5f}));
    EXPECT_EQ(graph->GetCursorLocation(0), -0.5f);
    EXPECT_EQ(graph->GetCursorLocation(1), 0.5f);
}

TEST_F(GenGraphTest, ArrayGraphTypesDrawTheirRows)
{
    Make(wxSize(400, 200));
    // Row 0 at 0.75, rows 1 and 2 at 0.25 and 0.5; an event at i = 10 of 40.
    const int n = 40;
    std::vector<float> rows(3 * n);
    for (int i = 0; i < n; ++i) {
        rows[i] = 0.75f;
        rows[n + i] = 0.25f;
        rows[2 * n + i] = 0.5f;
    }
    std::vector<float> events(n, 0.0f);
    events[10] = 1.0f;
    graph->SetNumCursors(0, true, 1);

    struct Case
    {
        int type;
        int rows;
        bool events;
        std::function<void(const wxImage&)> check;
    };
    const Case cases[] = {
        {0, 3, true, [](const wxImage& im) {
             EXPECT_TRUE(RowShows(im, 300, 50, kLine)) << Describe(Pixel(im, 300, 50));
             EXPECT_TRUE(RowShows(im, 300, 150, kSecond));
             EXPECT_TRUE(RowShows(im, 300, 100, kSecond));
             // Event line at x = 2 * 10 / 40 - 1 = -0.5: pixel column 100, full height.
             for (int y : {5, 75, 195})
                 EXPECT_TRUE(ColumnShows(im, 100, y, kBlack)) << y;
         }},
        {1, 1, false, [](const wxImage& im) {
             // The area under row 0 (y = 0.5, row 50) is filled down to the bottom.
             EXPECT_TRUE(Near(Pixel(im, 200, 120), kLine));
             EXPECT_TRUE(Near(Pixel(im, 200, 195), kLine));
             EXPECT_FALSE(Near(Pixel(im, 200, 30), kLine));
         }},
        {3, 2, false, [](const wxImage& im) {
             // Row 1 against row 0: a single point (0.75, 0.25), nothing across the canvas.
             EXPECT_EQ(CountColour(im, wxRect(0, 0, 250, 200), kLine), 0);
         }},
        {4, 1, false, [](const wxImage& im) {
             // One row: background and grid only.
             EXPECT_EQ(CountColour(im, kBlack), 0);
             EXPECT_EQ(CountColour(im, kLine), 0);
             EXPECT_GT(CountColour(im, kBackground), 30000);
         }},
        {5, 3, false, [](const wxImage& im) {
             EXPECT_EQ(CountColour(im, kLine), 0);
             EXPECT_EQ(CountColour(im, kSecond), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        graph->m_graph_type = c.type;
        graph->UpdateData(rows.data(), n, c.rows, c.events ? events.data() : nullptr);
        EXPECT_TRUE(graph->NeedsCompile());
        c.check(Picture());
    }

    // Type 3 with a real loop: row 0 gives x, row 1 gives y, row 2 a second line in grey.
    std::vector<float> xy = {0.25f, 0.75f, 0.5f, 0.5f, 0.25f, 0.25f};
    graph->m_graph_type = 3;
    graph->UpdateData(xy.data(), 2, 3, nullptr);
    wxImage im = Picture();
    // Row 1: from (0.25, 0.5) to (0.75, 0.5): horizontal at row 100 from column 100 to 300.
    EXPECT_TRUE(RowShows(im, 200, 100, kLine)) << Describe(Pixel(im, 200, 100));
    EXPECT_TRUE(RowShows(im, 200, 150, kSecond));
    EXPECT_FALSE(RowShows(im, 50, 100, kLine));

    // Type 2 steps start with y(-1) = y(0): a first step without a vertical jump at the left.
    std::vector<float> steps = {0.25f, 0.25f, 0.75f, 0.75f, 0.75f};
    graph->m_graph_type = 2;
    graph->UpdateData(steps.data(), 5, 1, nullptr);
    im = Picture();
    EXPECT_TRUE(RowShows(im, 50, 150, kLine));     // x(0)..x(1) at 0.25
    EXPECT_FALSE(ColumnShows(im, 0, 100, kLine));  // no rise at the left edge
    EXPECT_TRUE(ColumnShows(im, 200, 100, kLine)); // the rise at x(2) = 0
    EXPECT_TRUE(RowShows(im, 300, 50, kLine));
}

TEST_F(GenGraphTest, BadArraysDrawNothingTheyCannot)
{
    Make(wxSize(200, 100));
    std::vector<float> one = {0.5f};
    const float nan = std::nanf("");
    std::vector<float> broken = {0.5f, nan, std::numeric_limits<float>::infinity(), 0.5f, 0.5f};
    for (int type : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(type);
        graph->m_graph_type = type;
        graph->UpdateData(one.data(), 1, 1, nullptr);
        wxImage im = Picture();
        EXPECT_EQ(CountColour(im, kLine), 0);
        graph->UpdateData(broken.data(), 5, 1, nullptr);
        im = Picture();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        graph->UpdateData(one.data(), 0, 0, nullptr);
        im = Picture();
        EXPECT_EQ(CountColour(im, kLine), 0);
    }
    // The finite run of the broken row is still drawn (its last two points), in the line colour.
    graph->m_graph_type = 0;
    graph->UpdateData(broken.data(), 5, 1, nullptr);
    const wxImage im = Picture();
    EXPECT_TRUE(RowShows(im, 180, 50, kLine));
    EXPECT_FALSE(RowShows(im, 20, 50, kLine));
}

TEST_F(GenGraphTest, PointSetsAndSeriesDrawInTheirStylesAndColours)
{
    Make(wxSize(400, 200));
    // Set 0: points; set 1: five points in segment pairs; set 2: a line.
    std::vector<CRealPoint> points = {{0.1, 0.9}, {0.2, 0.9}};
    std::vector<CRealPoint> pairs = {{0.1, 0.5}, {0.3, 0.5}, {0.5, 0.5}, {0.7, 0.5}, {0.9, 0.5}};
    std::vector<CRealPoint> line = {{0.1, 0.2}, {0.9, 0.2}};
    std::vector<CRealPoint> empty;
    std::vector<std::vector<CRealPoint>*> sets = {&points, &pairs, &line, nullptr, &empty};
    std::vector<wxColour> colours;
    graph->UpdateData(sets, colours, {});
    EXPECT_EQ(graph->m_graph_type, 6);
    EXPECT_EQ(graph->GetSetStyles(), (std::vector<int>{0, 1, 2, 2, 2}));
    ASSERT_EQ(graph->GetSetColors().size(), 5u);
    EXPECT_EQ(graph->GetSetColors()[0], kLine);
    EXPECT_EQ(graph->GetSetColors()[1], kSecond);
    wxImage im = Picture();
    ASSERT_TRUE(im.IsOk());
    // Points of size 4 at (40, 20) and (80, 20).
    EXPECT_GE(CountColour(im, wxRect(36, 16, 9, 9), kLine), 9);
    EXPECT_EQ(CountColour(im, wxRect(50, 16, 20, 9), kLine), 0);
    // Segments 0.1-0.3 and 0.5-0.7 on row 100; the gap 0.3-0.5 and the unpaired last point empty.
    EXPECT_TRUE(RowShows(im, 80, 100, kSecond));
    EXPECT_TRUE(RowShows(im, 240, 100, kSecond));
    EXPECT_FALSE(RowShows(im, 160, 100, kSecond));
    EXPECT_FALSE(RowShows(im, 330, 100, kSecond));
    // The line at 0.2 height: row 160.
    EXPECT_TRUE(RowShows(im, 200, 160, kSecond));

    // Series: one colour for three series, the others take the second colour; a series of one
    // value draws nothing.
    std::deque<float> s0(50, 0.8f), s1(50, 0.4f), s2(1, 0.1f);
    graph->UpdateData({&s0, &s1, &s2}, {wxColour(0, 150, 0)});
    EXPECT_EQ(graph->GetSetColors().size(), 3u);
    im = Picture();
    EXPECT_TRUE(RowShows(im, 200, 40, wxColour(0, 150, 0)));
    EXPECT_TRUE(RowShows(im, 200, 120, kSecond));
    EXPECT_FALSE(RowShows(im, 200, 180, kSecond));
    // The series source replaced the point sets.
    EXPECT_FALSE(RowShows(im, 240, 100, kSecond));
}

TEST_F(GenGraphTest, GridFollowsTheDivisionsOrTheLinkedAxisPanel)
{
    Make(wxSize(400, 200));
    std::vector<float> flat(10, 2.0f); // off the canvas: only background and grid remain
    graph->UpdateData(flat.data(), 10, 1, nullptr);
    graph->SetNumCursors(0, true, 1);
    wxImage im = Picture();
    // 4 divisions: vertical lines at columns 0, 100, 200, 300; none at the right edge.
    for (int x : {100, 200, 300})
        EXPECT_TRUE(ColumnShows(im, x, 77, kGrid)) << x;
    EXPECT_FALSE(ColumnShows(im, 150, 77, kGrid));
    EXPECT_FALSE(Near(Pixel(im, 399, 77), kGrid));

    // With an X axis panel, vertical lines sit on its minor tick fractions.
    CAxisPanel* axis = owner->AddAxis(wxPoint(10, 220), wxSize(400, 40), 0, 10.0, 0.0);
    graph->SetAxis(axis, nullptr);
    graph->ReDrawGraph();
    im = Picture();
    const std::vector<double>& ticks = axis->GetMinorTicks();
    ASSERT_GT(ticks.size(), 3u);
    int found = 0;
    for (double t : ticks) {
        const int x = static_cast<int>(std::lround(t * 400.0));
        if (x > 2 && x < 397 && ColumnShows(im, x, 77, kGrid))
            ++found;
    }
    EXPECT_GE(found, static_cast<int>(ticks.size()) - 2);
    // No horizontal lines without a Y panel.
    EXPECT_FALSE(RowShows(im, 57, 100, kGrid));
}

TEST_F(GenGraphTest, LabelledVerticalCursorsAndTheirPositions)
{
    Make(wxSize(400, 400));
    std::vector<CRealPoint> a = {{0.0, 0.2}, {1.0, 0.3}};
    std::vector<CRealPoint> b = {{0.0, 0.5}, {0.25, 0.6}, {0.5, 0.5}, {0.75, 0.6}};
    std::vector<CRealPoint> c = {{0.0, 0.8}, {0.5, 0.7}, {1.0, 0.8}};
    std::vector<std::vector<CRealPoint>*> sets = {&a, &b, &c};
    std::vector<wxColour> colours;
    graph->UpdateData(sets, colours, {2, 1, 3});
    std::vector<wxString> labels = {wxT("Start"), wxT("End")};
    EXPECT_EQ(graph->SetNumCursors(1, {100.0f, 300.0f}, 400, labels, true, {0.9f, 0.9f}), 2);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), -0.5f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(1), 0.5f);
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 100.0f);
    wxImage im = Picture();
    // Cursors at columns 100 and 300 over the full height.
    for (int y : {3, 200, 396}) {
        EXPECT_TRUE(ColumnShows(im, 100, y, kCursor)) << y;
        EXPECT_TRUE(ColumnShows(im, 300, y, kCursor)) << y;
    }
    // The labels start at the cursors with their baseline one font size above 90 % of the
    // height: 400 - (360 + 10) = row 30 from the top.
    ASSERT_TRUE(graphgl::Font().IsValid());
    EXPECT_GT(CountColour(im, wxRect(103, 16, 40, 15), kCursor, 120), 5);
    EXPECT_EQ(CountColour(im, wxRect(103, 36, 40, 30), kCursor, 60), 0);
    EXPECT_EQ(CountColour(im, wxRect(60, 16, 36, 15), kCursor, 60), 0);
    testsupport::SaveShownScreenshot(owner, "gengraph.png");

    // Mode 2 takes the positions as locations; more than twelve keep twelve.
    std::vector<float> many(13, 0.25f);
    std::vector<wxString> none;
    EXPECT_EQ(graph->SetNumCursors(2, many, 400, none, true, {}), 12);
    int mode = 0;
    std::vector<float> values;
    graph->GetCursorLocations(mode, values);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(values.size(), 12u);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(11), 0.25f);
    im = Picture();
    EXPECT_TRUE(RowShows(im, 200, 150, kCursor));

    // SetCursors moves the first two without recompiling.
    graph->SetNumCursors(1, {0.0f, 0.0f}, 400, labels, true, {});
    Picture();
    EXPECT_FALSE(graph->NeedsCompile());
    graph->SetCursors(100.0f, 300.0f);
    EXPECT_FALSE(graph->NeedsCompile());
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), -0.5f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(1), 0.5f);
}

TEST_F(GenGraphTest, DraggingAVerticalCursorSetsValueAndLocation)
{
    Make(wxSize(400, 200));
    std::vector<float> data(1000, 0.5f);
    graph->UpdateData(data.data(), 1000, 1, nullptr);
    std::vector<wxString> labels;
    graph->SetNumCursors(1, {500.0f, 900.0f}, 1000, labels, true, {});
    // A press 4 px from cursor 1 (column 200) selects it; the press moves nothing.
    Press(graph, 204, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), 1);
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 500.0f);
    DragTo(graph, 100, 60);
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 250.0f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), -0.5f);
    EXPECT_EQ(owner->m_cursor_events, 1);
    // The drag keeps the cursor when the pointer moves faster than the reach; left of the canvas
    // counts as its edge.
    DragTo(graph, -40, 60);
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 0.0f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), -1.0f);
    EXPECT_EQ(owner->m_cursor_events, 2);
    Release(graph, 0, 60);
    // A press 5 px away selects nothing.
    Press(graph, 5, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), -1);

    // Horizontal cursors: a drag sets location and value to the pointer's graph y.
    graph->SetNumCursors(2, {0.5f, -0.5f}, 0, labels, true, {});
    Press(graph, 10, 52);
    EXPECT_EQ(graph->GetSelectedCursor(), 1);
    DragTo(graph, 10, 75);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), 0.25f);
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 0.25f);

    // Not movable: a press selects nothing and nothing moves.
    graph->SetNumCursors(1, {500.0f, 900.0f}, 1000, labels, false, {});
    testsupport::RunPendingEvents();
    owner->ResetCounts();
    Press(graph, 200, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), -1);
    DragTo(graph, 100, 50);
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 500.0f);
    EXPECT_EQ(owner->m_cursor_events, 0);
}

TEST_F(GenGraphTest, DragWithTheToolkitsPointerMovesACursor)
{
    Make(wxSize(400, 200));
    std::vector<float> data(1000, 0.5f);
    graph->UpdateData(data.data(), 1000, 1, nullptr);
    std::vector<wxString> labels;
    graph->SetNumCursors(1, {500.0f, 900.0f}, 1000, labels, true, {});
    w.frame->Raise();
    Picture();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(graph));
    // From x 201 leftwards in steps of about ten pixels to x 100.
    ASSERT_TRUE(testsupport::DragPointer(graph->ClientToScreen(wxPoint(201, 100)),
                                         graph->ClientToScreen(wxPoint(100, 100)), 10));
    Settle([this] { return owner->m_cursor_events > 0 && graph->m_cursor_values[0] < 300.0f; });
    EXPECT_NEAR(graph->m_cursor_values[0], 250.0f, 2.5f);
    EXPECT_GT(owner->m_cursor_events, 0);
}

TEST_F(GenGraphTest, OffsetDragStepsAndTheDoubleClick)
{
    Make(wxSize(400, 200));
    std::vector<float> data(100, 0.5f);
    graph->UpdateData(data.data(), 100, 1, nullptr);
    graph->SetNumCursors(1, true, 3);
    Press(graph, 100, 120);
    EXPECT_EQ(owner->m_offset_events, 0);
    DragTo(graph, 100, 110); // 10 px upward
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_offset, 0.1f);
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 25.0f);
    EXPECT_EQ(owner->m_offset_events, 1);
    DragTo(graph, 100, 110); // no move: no event
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_offset_events, 1);
    DragTo(graph, 100, 130); // 20 px down
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_offset, -0.2f);
    EXPECT_EQ(owner->m_offset_events, 2);
    Release(graph, 100, 130);

    float x = 5.0f, y = 5.0f;
    Mouse(graph, wxEVT_LEFT_DCLICK, 0, 0, true);
    testsupport::RunPendingEvents();
    graph->GetMousePosition(x, y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_EQ(owner->m_dclick_events, 1);
}

TEST_F(GenGraphTest, PolygonEdgeDragMovesBothCorners)
{
    Make(wxSize(400, 200));
    std::vector<float> data(100, 0.5f);
    graph->UpdateData(data.data(), 100, 1, nullptr);
    std::vector<CRealPoint> rect = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    graph->SetPolygonCursor(rect, wxColour(0, 120, 0));
    EXPECT_EQ(graph->GetCursorMode(), 4);
    int edge = 99;
    graph->GetPolygonCursor(edge);
    EXPECT_EQ(edge, -2);
    wxImage im = Picture();
    EXPECT_TRUE(ColumnShows(im, 100, 100, wxColour(0, 120, 0)));
    EXPECT_TRUE(RowShows(im, 200, 50, wxColour(0, 120, 0)));

    Press(graph, 102, 100);
    DragTo(graph, 60, 100);
    DragTo(graph, 40, 100);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_cursor_events, 2);
    const std::vector<CRealPoint>* corners = graph->GetPolygonCursor(edge);
    EXPECT_EQ(edge, 0);
    ASSERT_EQ(corners->size(), 4u);
    EXPECT_NEAR((*corners)[0].x, -0.8, 1e-6);
    EXPECT_NEAR((*corners)[3].x, -0.8, 1e-6);
    EXPECT_DOUBLE_EQ((*corners)[1].x, 0.5);
    EXPECT_DOUBLE_EQ((*corners)[0].y, -0.5);
    im = Picture();
    EXPECT_TRUE(ColumnShows(im, 40, 100, wxColour(0, 120, 0)));
    EXPECT_FALSE(ColumnShows(im, 100, 100, wxColour(0, 120, 0)));
    Release(graph, 40, 100);

    // Polygons of 0, 1 and 2 corners: no crash, and a press selects no edge of the first two.
    for (size_t count : {0u, 1u, 2u}) {
        std::vector<CRealPoint> small(rect.begin(), rect.begin() + static_cast<long>(count));
        graph->SetPolygonCursor(small, wxColour(0, 120, 0));
        Press(graph, 100, 150);
        DragTo(graph, 120, 150);
        Picture();
        graph->GetPolygonCursor(edge);
        if (count < 2) {
            EXPECT_EQ(edge, -2);
        }
        Release(graph, 120, 150);
    }
}

TEST_F(GenGraphTest, DisplayChannelSourceWithSeparatorsMarkersAndMarks)
{
    Make(wxSize(400, 200));
    CDisplayChannel* channel = state.AddChannel(3, wxColour(0, 0, 200), Flat(100, 0.75f));
    CDisplayChannel::SetCursorPositions(25, 75);
    CDisplayChannel::SetBlockSeparators({50});
    std::vector<int> markers = {10};
    state.AddMark(channel->GetMappedIndex(), 75, -1.0);
    state.AddMark(channel->GetMappedIndex() + 1, 90, -1.0); // another channel's
    graph->m_graph_type = 5;
    graph->SetDsplChannel(channel, &markers);
    EXPECT_EQ(graph->GetLineColor(), wxColour(0, 0, 200));
    EXPECT_EQ(graph->GetNumPoints(), 100);
    EXPECT_FLOAT_EQ(graph->m_cursor_values[0], 25.0f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(0), -0.5f);
    EXPECT_FLOAT_EQ(graph->GetCursorLocation(1), 0.5f);
    const wxImage im = Picture();
    EXPECT_TRUE(RowShows(im, 30, 50, wxColour(0, 0, 200)));
    EXPECT_TRUE(ColumnShows(im, 200, 150, kSeparator));   // 2 * 50 / 100 - 1 = 0
    EXPECT_TRUE(ColumnShows(im, 40, 150, wxColour(50, 50, 50)));
    EXPECT_TRUE(ColumnShows(im, 300, 150, kCursor) || ColumnShows(im, 300, 150, kMarkColour));
    EXPECT_FALSE(ColumnShows(im, 360, 150, kMarkColour));
    // The channel replaced the earlier sources; an array replaces the channel.
    std::vector<float> data(10, 0.25f);
    graph->UpdateData(data.data(), 10, 1, nullptr);
    EXPECT_FALSE(ColumnShows(Picture(), 200, 50, kSeparator));
}

TEST_F(GenGraphTest, ManyMarksOnOnePointOrOnePixelColumnDrawOneLine)
{
    Make(wxSize(400, 200));
    CDisplayChannel* channel = state.AddChannel(3, wxColour(0, 0, 200), Flat(1000, 0.9f));
    const int id = channel->GetMappedIndex();
    graph->m_graph_type = 5;
    // One labelled mark on point 250 and three spread ones; then 300,000 more on point 250.
    state.AddMark(id, 250, 0.5, wxT("MMMM"));
    for (int index : {100, 600, 900})
        state.AddMark(-1, index, -1.0);
    graph->SetDsplChannel(channel, nullptr);
    const wxImage single = Picture();
    EXPECT_EQ(graph->GetMarkLineCount(), 4u);
    state.AddMarksOnOnePoint(id, 250, 300000);
    graph->UpdateGraphData();
    const wxImage many = Picture();
    ASSERT_TRUE(single.IsOk() && many.IsOk());
    EXPECT_EQ(graph->GetMarkLineCount(), 4u);
    EXPECT_EQ(DifferingPixels(single, many), 0);
    // Point 250 of 1000 lies at x = 2 x 250 / 1000 - 1, pixel 100, its label right of it.
    EXPECT_TRUE(ColumnShows(many, 100, 150, kMarkColour));
    EXPECT_GT(CountColour(many, wxRect(102, 70, 60, 40), kMarkColour, 120), 5);

    // A mark on each of 1000 points on 400 columns (point i at pixel 0.4 i): one line a column,
    // and each column shows its line.
    state.marks.clear();
    for (int i = 0; i < 1000; ++i)
        state.AddMark(-1, i, -1.0);
    graph->UpdateGraphData();
    const wxImage every = Picture();
    EXPECT_EQ(graph->GetMarkLineCount(), 400u);
    int bare = 0;
    for (int x = 0; x < 400; ++x)
        bare += !Near(Pixel(every, x, 150), kMarkColour) && !Near(Pixel(every, x, 150), kCursor);
    EXPECT_EQ(bare, 0);
    testsupport::SaveShownScreenshot(owner, "gengraph-every-point-marked.png");
}
