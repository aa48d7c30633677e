// The channel trace canvas: trace, grid, separators, marks and cursors in its picture; cursor,
// time and offset drags with sent mouse events; keyboard steps; the column drawing of long traces
// and of the live display; bad input.
#include "graphs/GraphCoords.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/TraceColumns.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"

#include "support/GuiTestSupport.h"
#include "TestGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <list>
#include <memory>
#include <random>

using testsupport::RunPendingEvents;

namespace {

const wxColour kTraceLine(0, 160, 0);
const wxColour kTraceWhite(255, 255, 255);
const wxColour kTraceGrid(200, 200, 200);
const wxColour kLightGrid(237, 237, 237);
const wxColour kCursor(0, 0, 255);
const wxColour kTraceBlack(0, 0, 0);
constexpr int kId = 12341;

wxColour TracePixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool Is(const wxImage& image, int x, int y, const wxColour& c)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return false;
    const wxColour p = TracePixel(image, x, y);
    return std::abs(p.Red() - c.Red()) <= 2 && std::abs(p.Green() - c.Green()) <= 2 && std::abs(p.Blue() - c.Blue()) <= 2;
}

// Whether column x holds colour c within rows [y0, y1].
bool AnyInRows(const wxImage& image, int x, int y0, int y1, const wxColour& c)
{
    for (int y = y0; y <= y1; ++y)
        if (Is(image, x, y, c))
            return true;
    return false;
}

// Rows (image rows, 0 at the top) of colour c in column x.
std::vector<int> RowsOf(const wxImage& image, int x, const wxColour& c)
{
    std::vector<int> rows;
    for (int y = 0; y < image.GetHeight(); ++y)
        if (Is(image, x, y, c))
            rows.push_back(y);
    return rows;
}

int CountTraceColour(const wxImage& image, const wxColour& c)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += Is(image, x, y, c);
    return count;
}

// Counts the chart events of one id that reach the panel.
struct EventCounts
{
    explicit EventCounts(wxWindow* panel)
    {
        panel->Bind(wxEVT_TVX_CHART_CURSORS_MOVE, [this](wxCommandEvent&) { ++moves; }, kId);
        panel->Bind(wxEVT_TVX_CHART_OFFSET_CHANGE, [this](wxCommandEvent&) { ++offsets; }, kId);
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++clicks; }, kId);
    }
    void Reset() { moves = offsets = clicks = 0; }
    int moves = 0, offsets = 0, clicks = 0;
};

class TraceGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetState();
        CDisplayChannel::p_display_settings = &settings;
        units.m_scale_max = 5.0;
        units.m_scale_min = -5.0;
        units.m_ch_colour = kTraceLine;
        channel.OnChannelSettingsChanged();
    }
    void TearDown() override
    {
        // A test's marks die with its body; the canvases still paint until they are destroyed.
        CDisplayChannel::p_mark_vector = nullptr;
        RunPendingEvents();
        ResetState();
    }
    static void ResetState()
    {
        CDisplayChannel::ResetClassState();
        wxTvxGraph::m_num_cursors = 2;
        wxTvxGraph::m_cursor1_location = -0.5;
        wxTvxGraph::m_cursor2_location = 0.5;
        wxTvxGraph::m_mouse_over_button = -10;
    }

    wxTvxGraph* MakeCanvas(const wxSize& size, CDisplayChannel* ch, const wxPoint& at = wxPoint(0, 0))
    {
        auto* c = new wxTvxGraph(w.panel, kId, at, size);
        // Mapped is not yet sized on the X server: a picture read before then comes from a
        // drawable of the old size and is black.
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(c));
        c->SetDsplChannel(ch);
        return c;
    }
    // Fills the channel with values[i] as the data module's fill does.
    static void Fill(CDisplayChannel& ch, const std::vector<float>& values)
    {
        ch.ReserveDataSize(static_cast<int>(values.size()), 1);
        for (float v : values)
            ch.AddData(v);
    }
    static void AddMark(std::list<CMark>& marks, int ch, int index, bool shown, double label_y, const char* text)
    {
        CMark m(wxString::FromUTF8(text), 0, index, ch, false);
        m.SetCh(ch);
        m.SetDisplayIndex(index);
        m.SetChYPos(label_y);
        m.ShowMark(0, shown);
        marks.push_back(m);
    }
    static std::vector<float> Ramp(int n)
    {
        std::vector<float> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = -5.0f + 10.0f * static_cast<float>(i) / static_cast<float>(n - 1);
        return v;
    }
    static void Send(wxWindow* c, wxEventType type, int x, int y, bool left_down, bool control = false)
    {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left_down;
        e.m_controlDown = control;
        e.SetEventObject(c);
        c->ProcessWindowEvent(e);
    }
    static int CursorPixel(double location, const wxTvxGraph* c) { return static_cast<int>(c->GetCoords().ToPixelX(static_cast<float>(location))); }

    CDisplaySettings settings;
    CChannelUnitsSettings units;
    CDisplayChannel channel{2, 0, &units, nullptr};
    TestWindow w;
};

// ---- Trace canvas

TEST_F(TraceGraphTest, ManyMarksOnOnePointLookLikeOne)
{
    // 300,000 marks on point 50 of 200 (the first labelled "MMMM", a later one "WWWW" under it)
    // and three spread marks show the same picture as one mark on point 50 with the spread ones.
    Fill(channel, Ramp(200));
    const int id = channel.GetMappedIndex();
    std::list<CMark> one, many;
    for (std::list<CMark>* marks : {&one, &many}) {
        AddMark(*marks, id, 50, true, 0.5, "MMMM");
        for (int index : {20, 120, 180})
            AddMark(*marks, -1, index, true, -1.0, "x");
    }
    for (int i = 0; i < 300000; ++i)
        AddMark(many, i % 2 ? id : -1, 50, true, i % 2 ? 0.5 : -1.0, i == 1001 ? "WWWW" : "MMMM");

    CDisplayChannel::p_mark_vector = &one;
    wxTvxGraph* c = MakeCanvas(wxSize(400, 200), &channel);
    c->SetNumCursors(0, true, false, 0);
    const wxImage single = c->CopyImage();
    CDisplayChannel::p_mark_vector = &many;
    c->UpdateGraphData();
    const wxImage image = c->CopyImage();
    ASSERT_TRUE(single.IsOk() && image.IsOk());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(w.frame, "trace-many-marks.png"));

    // Point i of 200 lies at column i * 400 / 199.
    const auto column = [](int index) { return static_cast<int>(std::lround(index * 400.0 / 199.0)); };
    for (int index : {20, 50, 120, 180})
        EXPECT_TRUE(Is(image, column(index), 5, kTraceBlack) || Is(image, column(index) - 1, 5, kTraceBlack)) << index;
    int label = 0;
    for (int y = 60; y < 110; ++y)
        for (int x = column(50) + 2; x < column(50) + 60; ++x)
            label += image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128;
    EXPECT_GT(label, 5);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            differing += TracePixel(image, x, y) != TracePixel(single, x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(TraceGraphTest, TraceGridSeparatorAndMarksOfflineAndOnline)
{
    Fill(channel, Ramp(1000));
    CDisplayChannel::SetBlockSeparators({500});
    std::list<CMark> marks;
    auto add_mark = [&](int ch, int index, bool shown, double label_y, const char* text) {
        AddMark(marks, ch, index, shown, label_y, text);
    };
    add_mark(channel.GetMappedIndex(), 250, true, 0.5, "MMMM"); // with its label
    add_mark(-1, 750, true, -1.0, "all");                       // every strip
    add_mark(-1, 620, true, -1.0, ""); // nothing shown: not visible
    add_mark(-1, -5, true, -1.0, "gone");
    add_mark(-1, 5000, true, -1.0, "beyond");
    CDisplayChannel::p_mark_vector = &marks;

    wxTvxGraph* c = MakeCanvas(wxSize(400, 200), &channel);
    c->SetNumCursors(0, true, false, 0);
    wxImage image = c->CopyImage();
    ASSERT_TRUE(image.IsOk());
    ASSERT_EQ(image.GetWidth(), 400);

    // The ramp: point i of 1000 at column i * 400 / 999, row from its scaled value.
    for (int x = 5; x < 400; x += 10) {
        if (std::abs(x - 200) < 4 || std::abs(x - 100) < 4 || std::abs(x - 300) < 4)
            continue; // separator and marks cover the trace there
        const int row = 199 - static_cast<int>(std::floor(static_cast<double>(x) / 400.0 * 200.0));
        EXPECT_TRUE(AnyInRows(image, x, row - 2, row + 2, kTraceLine)) << x;
        for (int y : RowsOf(image, x, kTraceLine))
            EXPECT_LE(std::abs(y - row), 3) << x;
    }
    // Grid of the divisions (no axis linked): horizontal lines at j * 200 / 8 from the bottom.
    for (int j = 1; j < 8; ++j)
        EXPECT_TRUE(AnyInRows(image, 30, 199 - 25 * j - 1, 199 - 25 * j + 1, kTraceGrid)) << j;
    // The separator at index 500 (column 200) and the marks on index 250 and 750; hidden marks,
    // marks before the display and marks beyond it draw nothing.
    const auto column = [](int index) { return static_cast<int>(std::lround(index * 400.0 / 999.0)); };
    EXPECT_TRUE(Is(image, column(500), 5, kTraceBlack));
    EXPECT_TRUE(Is(image, column(500) - 1, 5, kTraceBlack) || Is(image, column(500) + 1, 5, kTraceBlack));
    EXPECT_TRUE(AnyInRows(image, column(250), 5, 5, kTraceBlack) || Is(image, column(250) - 1, 5, kTraceBlack));
    EXPECT_TRUE(AnyInRows(image, column(750), 5, 5, kTraceBlack) || Is(image, column(750) - 1, 5, kTraceBlack));
    for (int dx = -1; dx <= 1; ++dx) {
        EXPECT_FALSE(Is(image, column(620) + dx, 5, kTraceBlack));
        EXPECT_FALSE(Is(image, 0 + dx + 1, 150, kTraceBlack));
    }
    // The label of the channel's own mark stands right of its line at half height.
    int label = 0;
    for (int y = 60; y < 110; ++y)
        for (int x = column(250) + 2; x < column(250) + 60; ++x)
            label += image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128;
    EXPECT_GT(label, 5);

    // A second strip of another channel shows only the mark on all channels.
    CChannelUnitsSettings other_units = units;
    CDisplayChannel other(5, 0, &other_units, nullptr);
    Fill(other, Ramp(1000));
    wxTvxGraph* c2 = MakeCanvas(wxSize(400, 200), &other, wxPoint(0, 220));
    const wxImage image2 = c2->CopyImage();
    ASSERT_TRUE(image2.IsOk());
    EXPECT_TRUE(Is(image2, column(750), 5, kTraceBlack) || Is(image2, column(750) - 1, 5, kTraceBlack));
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_FALSE(Is(image2, column(250) + dx, 5, kTraceBlack));
    c2->Destroy(); // its channel is local to this block of the test: no paint may reach it later

    // With a linked Y axis the grid lies on its tick fractions: labelled ticks in the grid colour,
    // the others lighter.
    auto* axis = new CAxisPanel(w.panel, wxID_ANY, wxPoint(420, 0), wxSize(50, 200));
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    axis->UpdateLabels();
    ASSERT_FALSE(axis->GetMajorTicks().empty());
    c->SetAxis(nullptr, axis);
    c->UpdateGraphData();
    image = c->CopyImage();
    for (double f : axis->GetMajorTicks()) {
        const int row = 199 - static_cast<int>(std::floor(f * 200.0));
        if (row > 2 && row < 197 && std::abs(row - 34) > 3) { // the trace crosses column 330 at row 34
            EXPECT_TRUE(AnyInRows(image, 330, row - 1, row + 1, kTraceGrid)) << f;
        }
    }
    int lighter = 0;
    for (double f : axis->GetMinorTicks()) {
        const int row = 199 - static_cast<int>(std::floor(f * 200.0));
        lighter += AnyInRows(image, 330, row - 1, row + 1, kLightGrid);
    }
    EXPECT_GT(lighter, 0);

    // While recording: the ring buffer's trace and the marks, no separators and no cursors.
    std::deque<float> ring(2000, 0.0f);
    channel.SetOnlineData(&ring, 1000, 2000, nullptr);
    channel.SetStartIndex(0, 1000, true);
    c->SetAxis(nullptr, nullptr);
    c->SetNumCursors(0, true, true, 1);
    c->UpdateGraphData();
    image = c->CopyImage();
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_FALSE(Is(image, column(500) + dx, 5, kTraceBlack)) << dx;
    EXPECT_TRUE(Is(image, column(750), 5, kTraceBlack) || Is(image, column(750) - 1, 5, kTraceBlack));
    EXPECT_EQ(CountTraceColour(image, kCursor), 0);
    // The ring holds zeros: the live trace is the flat line at the middle row.
    EXPECT_TRUE(AnyInRows(image, 50, 98, 101, kTraceLine));
    channel.SetOnlineData(nullptr, 0, 0, nullptr);
}

// ---- Cursors

TEST_F(TraceGraphTest, CursorCountsPressesDragsAndKeyboardSteps)
{
    Fill(channel, Ramp(1000));
    wxTvxGraph* c = MakeCanvas(wxSize(400, 200), &channel);
    EventCounts events(w.panel);

    // One cursor: cursor 1 at the middle, cursor 2 hidden, in canvas and display channels.
    EXPECT_EQ(c->SetNumCursors(1, true, false, 0), 1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 500);
    EXPECT_EQ(CDisplayChannel::m_num_cursors, 1);
    wxImage image = c->CopyImage();
    EXPECT_TRUE(AnyInRows(image, 200, 10, 10, kCursor));
    EXPECT_FALSE(AnyInRows(image, 260, 10, 10, kCursor));

    // Two cursors at 35 % and 65 %; asking again without force only changes the online flag.
    c->SetNumCursors(2, true, false, 0);
    const long c1 = CDisplayChannel::GetCursor1PointIndex(), c2 = CDisplayChannel::GetCursor2PointIndex();
    EXPECT_EQ(c1, 350);
    EXPECT_EQ(c2, 649);
    image = c->CopyImage();
    EXPECT_TRUE(AnyInRows(image, CursorPixel(wxTvxGraph::m_cursor1_location, c), 10, 10, kCursor));
    EXPECT_TRUE(AnyInRows(image, CursorPixel(wxTvxGraph::m_cursor2_location, c), 10, 10, kCursor));
    EXPECT_EQ(c->SetNumCursors(2, false, true, 0), 2);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), c1);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), c2);
    EXPECT_EQ(CountTraceColour(c->CopyImage(), kCursor), 0); // online: no cursors drawn
    c->SetNumCursors(2, false, false, 0);

    // 1001 points put index i on pixel 0.4 i exactly.
    Fill(channel, Ramp(1001));
    const long n = 1001;
    c->SetCursorPosition(350, 650);
    // Presses within the click width (5) select; exactly 5 pixels away does not.
    const int p1 = 140;
    struct Press { int dx; bool selects; };
    for (const Press press : {Press{4, true}, Press{-4, true}, Press{5, false}, Press{-5, false}}) {
        wxTvxGraph::m_mouse_over_button = -10;
        Send(c, wxEVT_LEFT_DOWN, p1 + press.dx, 50, true);
        EXPECT_EQ(wxTvxGraph::m_mouse_over_button == 1, press.selects) << press.dx;
        Send(c, wxEVT_LEFT_UP, p1 + press.dx, 50, false);
    }
    RunPendingEvents();
    EXPECT_EQ(events.clicks, 4);
    EXPECT_EQ(events.moves, 0);

    // Both in reach: cursor 2 is taken.
    c->SetCursorPosition(500, 503);
    Send(c, wxEVT_LEFT_DOWN, 201, 50, true);
    EXPECT_EQ(wxTvxGraph::m_mouse_over_button, 2);
    Send(c, wxEVT_LEFT_UP, 0, 50, false);

    // Dragging cursor 1 past cursor 2 swaps them and the drag goes on as cursor 2.
    c->SetCursorPosition(350, 650);
    RunPendingEvents();
    events.Reset();
    Send(c, wxEVT_LEFT_DOWN, 140, 50, true);
    Send(c, wxEVT_MOTION, 150, 50, true);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), CGraphCoords::XToIndex(150 / 200.0 - 1.0, n));
    Send(c, wxEVT_MOTION, 150, 52, true); // no index change: no event
    Send(c, wxEVT_MOTION, 300, 50, true);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 650);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), CGraphCoords::XToIndex(300 / 200.0 - 1.0, n));
    EXPECT_EQ(wxTvxGraph::m_mouse_over_button, 2);
    Send(c, wxEVT_MOTION, 320, 50, true);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 650);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), CGraphCoords::XToIndex(320 / 200.0 - 1.0, n));
    Send(c, wxEVT_LEFT_UP, 320, 50, false);
    RunPendingEvents();
    EXPECT_EQ(events.moves, 3);
    EXPECT_EQ(events.clicks, 1);
    EXPECT_EQ(events.offsets, 0);

    // Control-drag of 10 px on 400 px showing 1000 points: 25 points of time offset.
    Fill(channel, Ramp(1000));
    channel.GetTimeOffsetPoints();
    Send(c, wxEVT_LEFT_DOWN, 20, 50, true, true);
    Send(c, wxEVT_MOTION, 30, 50, true, true);
    EXPECT_DOUBLE_EQ(channel.GetTimeOffsetPoints(), 25.0);
    Send(c, wxEVT_LEFT_UP, 30, 50, false, true);

    // Vertical drag of 20 px on 200 px over -5..5: offset 1, one offset event.
    RunPendingEvents();
    events.Reset();
    Send(c, wxEVT_LEFT_DOWN, 20, 50, true);
    Send(c, wxEVT_MOTION, 20, 70, true);
    EXPECT_DOUBLE_EQ(channel.GetYMax(), 6.0);
    EXPECT_DOUBLE_EQ(channel.GetYMin(), -4.0);
    Send(c, wxEVT_LEFT_UP, 20, 70, false);
    RunPendingEvents();
    EXPECT_EQ(events.offsets, 1);
    EXPECT_EQ(events.clicks, 1);
    EXPECT_EQ(events.moves, 0);

    // Keyboard: the cursor last held moves up by one index, on any number of points, and not
    // past the right edge.
    for (int n : {1000, 100000}) {
        Fill(channel, Ramp(n));
        c->SetCursorPosition(10, n / 2);
        wxTvxGraph::m_mouse_over_button = -1;
        for (int k = 1; k <= 3; ++k) {
            c->MoveCursor(1);
            EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 10 + k) << n;
        }
        c->MoveCursor(-1);
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 12) << n;
        c->SetCursorPosition(0, n - 1);
        wxTvxGraph::m_mouse_over_button = -2;
        c->MoveCursor(1);
        EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), n - 1);
        EXPECT_DOUBLE_EQ(wxTvxGraph::m_cursor2_location, 1.0);
        // Moved elsewhere (another window, a dialog) since this canvas drew them: the step
        // starts where the cursor now stands.
        CDisplayChannel::SetCursorPositions(300, n / 2);
        wxTvxGraph::m_mouse_over_button = -1;
        c->MoveCursor(1);
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 301) << n;
        EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), n / 2) << n;
    }
    // Nothing selected, or fewer than two points: no move.
    wxTvxGraph::m_mouse_over_button = -10;
    c->SetCursorPosition(10, 20);
    c->MoveCursor(1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 10);
    wxTvxGraph::m_mouse_over_button = -1;
    Fill(channel, {1.0f});
    c->MoveCursor(1);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 10);
}

TEST_F(TraceGraphTest, CanvasWithoutSizeOrChannelIgnoresTheMouse)
{
    Fill(channel, Ramp(1000));
    EventCounts events(w.panel);
    wxTvxGraph* none = MakeCanvas(wxSize(100, 100), nullptr, wxPoint(0, 300));
    wxTvxGraph* empty = MakeCanvas(wxSize(0, 0), &channel);
    wxTvxGraph::m_mouse_over_button = -10;
    Send(empty, wxEVT_LEFT_DOWN, 0, 0, true);
    Send(empty, wxEVT_MOTION, 0, 30, true);
    Send(empty, wxEVT_LEFT_UP, 0, 30, false);
    Send(none, wxEVT_LEFT_DOWN, 10, 10, true);
    Send(none, wxEVT_MOTION, 10, 30, true);
    none->MoveCursor(1);
    RunPendingEvents();
    EXPECT_EQ(events.moves + events.offsets + events.clicks, 0);
    EXPECT_DOUBLE_EQ(channel.GetYMax(), 5.0);
    EXPECT_EQ(wxTvxGraph::m_mouse_over_button, -10);
    // The default picture of a canvas without a channel: white with the grey division grid.
    const wxImage image = none->CopyImage();
    EXPECT_TRUE(Is(image, 50, 5, kTraceWhite));
    EXPECT_EQ(CountTraceColour(image, kTraceLine), 0);
}

// ---- Long traces

TEST_F(TraceGraphTest, LongTraceColumnsCoverEachColumnsRangeAndTouchTheNeighbour)
{
    const long n = 3600000;
    const int width = 1000, height = 200;
    std::vector<float> values(static_cast<size_t>(n));
    std::mt19937 gen(1);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    for (long i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = 3.0f * std::sin(static_cast<float>(i) * 2.0e-5f) + noise(gen);
    const long spike = 1234567;
    values[static_cast<size_t>(spike)] = 4.9f;
    Fill(channel, values);
    wxTvxGraph* c = MakeCanvas(wxSize(width, height), &channel);
    c->SetNumCursors(0, true, false, 0);
    const wxImage image = c->CopyImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(c->LastTraceWasSummary());

    // The brute-force rows of each pixel column (rows counted from the bottom).
    std::vector<long> lo(width, 1 << 30), hi(width, -(1 << 30));
    for (long i = 0; i < n; ++i) {
        const long col = std::min<long>(width - 1, static_cast<long>(static_cast<double>(i) * width / static_cast<double>(n - 1)));
        const long row = static_cast<long>(std::floor((values[static_cast<size_t>(i)] + 5.0f) / 10.0f * height));
        lo[static_cast<size_t>(col)] = std::min(lo[static_cast<size_t>(col)], row);
        hi[static_cast<size_t>(col)] = std::max(hi[static_cast<size_t>(col)], row);
    }
    int bad = 0;
    for (int x = 0; x < width; ++x) {
        std::vector<int> rows = RowsOf(image, x, kTraceLine);
        ASSERT_FALSE(rows.empty()) << x;
        const long top = height - 1 - rows.front(), bottom = height - 1 - rows.back();
        long allowed_lo = lo[static_cast<size_t>(x)], allowed_hi = hi[static_cast<size_t>(x)];
        if (x > 0) {
            allowed_lo = std::min(allowed_lo, hi[static_cast<size_t>(x - 1)] + 1);
            allowed_hi = std::max(allowed_hi, lo[static_cast<size_t>(x - 1)] - 1);
        }
        // Covers its own range (one row of slack at each end) and goes no further than the
        // neighbour needs.
        bad += !(bottom <= lo[static_cast<size_t>(x)] + 1 && top >= hi[static_cast<size_t>(x)] - 1);
        bad += !(bottom >= allowed_lo - 1 && top <= allowed_hi + 1);
        // No gaps inside a column.
        bad += static_cast<int>(rows.size()) != rows.back() - rows.front() + 1;
    }
    EXPECT_EQ(bad, 0);
    // The one-sample spike shows.
    const int spike_col = static_cast<int>(static_cast<double>(spike) * width / static_cast<double>(n - 1));
    const int spike_row = height - 1 - static_cast<int>(std::floor(9.9 / 10.0 * height));
    EXPECT_TRUE(AnyInRows(image, spike_col, spike_row - 1, spike_row + 1, kTraceLine));

    // The plain line strip over the same points reaches the spike too (reference).
    c->SetTraceMode(wxTvxGraph::TraceMode::Strip);
    const wxImage strip = c->CopyImage();
    EXPECT_FALSE(c->LastTraceWasSummary());
    EXPECT_TRUE(AnyInRows(strip, spike_col, spike_row - 1, spike_row + 1, kTraceLine));
}

TEST_F(TraceGraphTest, UpToTwicePixelWidthTheLineStripIsDrawnUnchanged)
{
    wxTvxGraph* c = MakeCanvas(wxSize(200, 100), &channel);
    c->SetNumCursors(0, true, false, 0);
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    for (int n : {399, 400, 401, 1000}) {
        std::vector<float> v(static_cast<size_t>(n));
        for (float& x : v)
            x = dist(gen);
        Fill(channel, v);
        c->SetTraceMode(wxTvxGraph::TraceMode::Summary);
        c->UpdateGraphData();
        const wxImage summary = c->CopyImage();
        const bool was_summary = c->LastTraceWasSummary();
        c->SetTraceMode(wxTvxGraph::TraceMode::Strip);
        const wxImage strip = c->CopyImage();
        EXPECT_EQ(was_summary, n > 400) << n;
        if (!was_summary) {
            EXPECT_EQ(0, memcmp(summary.GetData(), strip.GetData(), 200 * 100 * 3)) << n;
        }
    }
    // A flat trace far above twice the width looks the same both ways.
    Fill(channel, std::vector<float>(5000, 1.35f)); // on the middle of row 63
    c->SetTraceMode(wxTvxGraph::TraceMode::Summary);
    const wxImage flat_summary = c->CopyImage();
    EXPECT_TRUE(c->LastTraceWasSummary());
    c->SetTraceMode(wxTvxGraph::TraceMode::Strip);
    const wxImage flat_strip = c->CopyImage();
    EXPECT_EQ(0, memcmp(flat_summary.GetData(), flat_strip.GetData(), 200 * 100 * 3));
}

TEST_F(TraceGraphTest, LiveColumnsFoldOnlyNewSamplesAndMatchARecompute)
{
    const int ring_size = 100000, n = 20000;
    std::deque<float> ring(static_cast<size_t>(ring_size), 0.0f);
    long written = 0;
    std::mt19937 gen(8);
    std::uniform_real_distribution<float> dist(-4.0f, 4.0f);
    auto record = [&](long count) {
        for (long k = 0; k < count; ++k)
            ring[static_cast<size_t>(written++ % ring_size)] = dist(gen);
        const int start = static_cast<int>((written - n) % ring_size);
        channel.SetStartIndex(start + ring_size, n, true);
    };
    channel.SetOnlineData(&ring, n, ring_size, nullptr);
    CDisplayChannel::m_num_data_points = n;
    record(n);
    wxTvxGraph* c = MakeCanvas(wxSize(400, 100), &channel);
    c->SetNumCursors(0, true, true, 1);
    ASSERT_TRUE(c->CopyImage().IsOk());
    EXPECT_TRUE(c->LastTraceWasSummary());
    const long per_column = c->GetLiveColumns().GetPerColumn();
    EXPECT_EQ(per_column, (n - 1 + 399) / 400);
    for (long arrived : {137L, 1000L, 5003L}) {
        record(arrived);
        c->UpdateOnlineData();
        ASSERT_TRUE(c->CopyImage().IsOk());
        const CLiveColumnSummary& live = c->GetLiveColumns();
        CLiveColumnSummary fresh;
        int start = 0;
        channel.GetOnlineBufferSize(start);
        fresh.Rebuild(ring, ring_size, start, n, per_column, live.GetWindowStart());
        ASSERT_GE(live.GetColumns().size(), fresh.GetColumns().size());
        const size_t skip = live.GetColumns().size() - fresh.GetColumns().size();
        for (size_t k = 1; k < fresh.GetColumns().size(); ++k) {
            EXPECT_EQ(live.GetColumns()[k + skip].lo, fresh.GetColumns()[k].lo);
            EXPECT_EQ(live.GetColumns()[k + skip].hi, fresh.GetColumns()[k].hi);
        }
    }
    channel.SetOnlineData(nullptr, 0, 0, nullptr);
}

// ---- Bad input

TEST_F(TraceGraphTest, DegenerateCountsRangesAndValuesDrawOnlyWhatCanBe)
{
    wxTvxGraph* c = MakeCanvas(wxSize(200, 100), &channel);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // trace: 1 drawn, 0 nothing, -1 either (a flat line on the bottom edge may fall outside).
    struct Case { const char* name; std::vector<float> values; double ymax, ymin; int trace; };
    std::vector<float> mixed = Ramp(3000);
    for (size_t i = 100; i < 3000; i += 97)
        mixed[i] = (i % 2) ? nan : inf;
    std::vector<float> short_mixed = Ramp(300);
    short_mixed[50] = nan;
    short_mixed[60] = -inf;
    const Case cases[] = {
        {"no points", {}, 5, -5, 0},
        {"one point", {1.0f}, 5, -5, 0},
        {"zero range", Ramp(300), 2, 2, -1},
        {"nan range", Ramp(300), std::nan(""), -5, -1},
        {"infinite values, strip", short_mixed, 5, -5, 1},
        {"infinite values, columns", mixed, 5, -5, 1},
    };
    for (const Case& k : cases) {
        units.m_scale_max = k.ymax;
        units.m_scale_min = k.ymin;
        channel.OnChannelSettingsChanged();
        Fill(channel, k.values);
        for (int cursors : {0, 2}) {
            c->SetNumCursors(cursors, true, false, 0);
            c->UpdateGraphData();
            const wxImage image = c->CopyImage();
            ASSERT_TRUE(image.IsOk()) << k.name;
            if (k.trace >= 0) {
                EXPECT_EQ(CountTraceColour(image, kTraceLine) > 0, k.trace == 1) << k.name;
            }
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << k.name;
        }
        wxTvxGraph::m_mouse_over_button = -1;
        c->MoveCursor(1);
        Send(c, wxEVT_LEFT_DOWN, 100, 50, true);
        Send(c, wxEVT_MOTION, 100, 60, true);
        Send(c, wxEVT_LEFT_UP, 100, 60, false);
        EXPECT_TRUE(std::isfinite(wxTvxGraph::m_cursor1_location)) << k.name;
    }
}

// Several traces read at once, spread over the cores: two canvases of different widths on one
// channel, one cache already current, the others stale. Every cache ends as the canvas's own read
// would leave it, round after round.
TEST_F(TraceGraphTest, ColumnExtremesReadTogetherEqualEachReadAlone)
{
    const long n = 200000;
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<std::unique_ptr<CDisplayChannel>> channels;
    for (int k = 0; k < 6; ++k) {
        channels.push_back(std::make_unique<CDisplayChannel>(2 + k, 0, &units, nullptr));
        std::vector<float> values(static_cast<size_t>(n));
        for (float& v : values)
            v = noise(gen) + static_cast<float>(k);
        Fill(*channels.back(), values);
    }
    std::vector<tracecolumns::ColumnCache> caches(channels.size() + 1);
    std::vector<tracecolumns::ColumnJob> jobs;
    for (size_t k = 0; k < channels.size(); ++k)
        jobs.push_back({channels[k].get(), n, 1000, &caches[k]});
    jobs.push_back({channels[0].get(), n - 5, 333, &caches.back()});
    std::vector<float> lo, hi;
    tracecolumns::OfflineExtremes(channels[2]->GetDisplayData(), channels[2]->GetDisplaySummary(), n, 1000, lo, hi,
                                  &caches[2]);

    for (int round = 0; round < 3; ++round) {
        tracecolumns::PrepareExtremes(jobs);
        for (const tracecolumns::ColumnJob& job : jobs) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", width " << job.columns);
            EXPECT_TRUE(tracecolumns::IsCurrent(job));
            ASSERT_TRUE(tracecolumns::OfflineExtremes(job.channel->GetDisplayData(), job.channel->GetDisplaySummary(),
                                                      job.n, job.columns, lo, hi));
            EXPECT_EQ(job.cache->lo, lo);
            EXPECT_EQ(job.cache->hi, hi);
        }
        // New samples beyond the points shown make every cache stale again.
        for (auto& ch : channels)
            ch->AddData(100.0f);
    }
}

} // namespace
