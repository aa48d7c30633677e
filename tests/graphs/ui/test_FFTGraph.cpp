// The spectrum canvas: bins, step trace, cursor drags with their swap, background drags, the
// button event at release, keyboard steps and spectra that do not fit their range.
#include "graphs/ui/CTvxFFTGraph.h"

#include "PlotTestSupport.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

using namespace plottest;

namespace {

const wxColour kTrace(0, 120, 0);

struct FFTGraphTest : ::testing::Test
{
    // `spectrum` comes before the window: the graph may still paint it while the window closes.
    DisplayState state;
    std::vector<double> spectrum;
    TestWindow w;
    COwner* owner = nullptr;
    CTvxFFTGraph* graph = nullptr;
    CDisplayChannel* channel = nullptr;

    void SetUp() override
    {
        owner = new COwner(w.panel, wxPoint(10, 10), wxSize(400, 200));
        graph = new CTvxFFTGraph(owner, kCanvasId, wxPoint(0, 0), wxSize(400, 200), 0, wxT("FFT"));
        channel = state.AddChannel(0, kTrace, Flat(100, 0.5f));
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(graph));
    }
    wxImage Picture()
    {
        testsupport::RunPendingEvents();
        return graph->CopyImage();
    }
};

} // namespace

TEST_F(FFTGraphTest, StepTraceCentresEachBinOnItsFrequency)
{
    // 512 values: bins below 128 at 0.25 of the range, the rest at 0.75; shown 0 .. 0.5, that is
    // bin positions 0 .. 256 over 400 pixels (1.5625 pixels a bin).
    spectrum.assign(512, 7.5);
    for (int i = 0; i < 128; ++i)
        spectrum[i] = 2.5;
    graph->SetDsplChannels(channel, &spectrum);
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);
    long b1 = -1, b2 = -1;
    graph->GetCursorLocation(b1, b2);
    EXPECT_EQ(b1, 64);
    EXPECT_EQ(b2, 192);

    const wxImage im = Picture();
    ASSERT_TRUE(im.IsOk());
    // Bin 127 ends and bin 128 begins half way between them, at 127.5 bins: pixel 199.2.
    EXPECT_TRUE(RowShows(im, 50, 150, kTrace)) << Describe(Pixel(im, 50, 150));
    EXPECT_TRUE(RowShows(im, 350, 50, kTrace));
    EXPECT_FALSE(RowShows(im, 350, 150, kTrace));
    EXPECT_TRUE(ColumnShows(im, 199, 100, kTrace));
    EXPECT_FALSE(ColumnShows(im, 203, 100, kTrace));
    EXPECT_TRUE(RowShows(im, 197, 150, kTrace));
    EXPECT_TRUE(RowShows(im, 201, 50, kTrace));
    // Cursors at columns 100 and 300 with their ticks at the values under them.
    EXPECT_TRUE(ColumnShows(im, 100, 10, kCursor));
    EXPECT_TRUE(ColumnShows(im, 300, 190, kCursor));
    EXPECT_TRUE(RowShows(im, 101, 150, kCursor) || RowShows(im, 99, 150, kCursor));
    // Grid of 4 divisions without axis panels.
    EXPECT_TRUE(RowShows(im, 20, 100, kGrid) || RowShows(im, 20, 100, kTrace));
    testsupport::SaveShownScreenshot(owner, "fftgraph.png");

    // A view from bin position 100 to 104 (four bins over 400 pixels): bin 101 spans columns
    // 50 to 150, its neighbours 100 and 102 the rest.
    for (int i = 0; i < 512; ++i)
        spectrum[i] = i == 101 ? 7.5 : 2.5;
    graph->UpdateGraphData(100.0f / 512, 104.0f / 512, 0.0f, 10.0f);
    graph->SetCursorPosition(103, 103);
    const wxImage zoomed = Picture();
    EXPECT_TRUE(RowShows(zoomed, 52, 50, kTrace));
    EXPECT_TRUE(RowShows(zoomed, 148, 50, kTrace));
    EXPECT_FALSE(RowShows(zoomed, 30, 50, kTrace));
    EXPECT_FALSE(RowShows(zoomed, 170, 50, kTrace));
    EXPECT_TRUE(RowShows(zoomed, 25, 150, kTrace)) << "bin 100, half of it in view";
    EXPECT_TRUE(RowShows(zoomed, 390, 150, kTrace)) << "bin 104, half of it in view";
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);

    // Back and forth between bins and locations.
    graph->SetCursorPosition(32, 224);
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), -0.75);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 0.75);
    graph->GetCursorLocation(b1, b2);
    EXPECT_EQ(b1, 32);
    EXPECT_EQ(b2, 224);
    graph->SetCursorPosition(-1, 5);
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), -0.5);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 0.5);
}

TEST_F(FFTGraphTest, OnlyAYAxisGivesTheQuarterLines)
{
    spectrum.assign(101, -1.0); // below the range: no trace in view
    graph->SetDsplChannels(channel, &spectrum);
    graph->UpdateGraphData(0.0f, 1.0f, 0.0f, 1.0f);
    CAxisPanel* y_axis = owner->AddAxis(wxPoint(420, 10), wxSize(50, 200), 1, 1.0, 0.0);
    graph->SetAxis(nullptr, y_axis);
    graph->CtvxBaseGraph::UpdateGraphData();
    graph->SetCursorPosition(0, 100); // cursors on the edges, out of the way
    const wxImage im = Picture();
    for (int x : {100, 200, 300})
        EXPECT_TRUE(ColumnShows(im, x, 37, kGrid)) << x;
    EXPECT_FALSE(ColumnShows(im, 50, 37, kGrid));
    EXPECT_FALSE(ColumnShows(im, 150, 37, kGrid));
    int rows = 0;
    for (double f : y_axis->GetMinorTicks()) {
        const int y = static_cast<int>(std::lround((1.0 - f) * 200.0));
        if (y > 2 && y < 197 && RowShows(im, 57, y, kGrid))
            ++rows;
    }
    EXPECT_GE(rows, static_cast<int>(y_axis->GetMinorTicks().size()) - 2);
}

TEST_F(FFTGraphTest, CursorDragsSwapAndStopAtTheEdges)
{
    spectrum.assign(512, 5.0);
    graph->SetDsplChannels(channel, &spectrum);
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);
    // Grab cursor 1 (column 100) and drag it past cursor 2 (column 300).
    Press(graph, 103, 50);
    EXPECT_EQ(graph->GetSelectedCursor(), 1);
    DragTo(graph, 200, 50);
    testsupport::RunPendingEvents();
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), 0.0);
    EXPECT_EQ(owner->m_cursor_events, 1);
    DragTo(graph, 350, 50);
    testsupport::RunPendingEvents();
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), 0.5);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 0.75);
    EXPECT_EQ(graph->GetSelectedCursor(), 2);
    // The drag continues with the cursor under the pointer, and stops at the right edge.
    DragTo(graph, 500, 50);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 1.0);
    long b1 = 0, b2 = 0;
    graph->GetCursorLocation(b1, b2);
    EXPECT_EQ(b2, 256);
    EXPECT_EQ(owner->m_button_events, 0);
    Release(graph, 500, 50);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_button_events, 1);
    // Past the left edge the cursor stays at -1.
    Press(graph, 300, 50); // cursor 1 now at 0.5
    DragTo(graph, -20, 50);
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), -1.0);
    graph->GetCursorLocation(b1, b2);
    EXPECT_EQ(b1, 0);
    Release(graph, -20, 50);
}

TEST_F(FFTGraphTest, ToolkitPointerDragsACursor)
{
    spectrum.assign(512, 5.0);
    graph->SetDsplChannels(channel, &spectrum);
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);
    w.frame->Raise();
    Picture();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(graph));
    // From x 101 rightwards in steps of about ten pixels to x 200.
    ASSERT_TRUE(testsupport::DragPointer(graph->ClientToScreen(wxPoint(101, 100)),
                                         graph->ClientToScreen(wxPoint(200, 100)), 10));
    Settle([this] { return owner->m_button_events > 0; });
    EXPECT_NEAR(graph->GetCursor1Location(), 0.0, 0.02);
    EXPECT_GT(owner->m_cursor_events, 0);
    EXPECT_EQ(owner->m_button_events, 1);
}

TEST_F(FFTGraphTest, BackgroundDragStepsAndRelease)
{
    spectrum.assign(512, 5.0);
    graph->SetDsplChannels(channel, &spectrum);
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);
    Press(graph, 200, 100);
    EXPECT_EQ(graph->GetSelectedCursor(), 0);
    DragTo(graph, 200, 110);
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_offset, 0.1f);
    EXPECT_EQ(owner->m_offset_events, 1);
    DragTo(graph, 200, 130); // its own distance, not a running sum
    testsupport::RunPendingEvents();
    EXPECT_FLOAT_EQ(graph->m_offset, 0.2f);
    EXPECT_EQ(owner->m_offset_events, 2);
    DragTo(graph, 200, 130);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_offset_events, 2);
    Release(graph, 200, 130);
    testsupport::RunPendingEvents();
    EXPECT_EQ(owner->m_button_events, 1);
    EXPECT_EQ(owner->m_cursor_events, 0);
}

TEST_F(FFTGraphTest, KeyboardStepsMoveTheSelectionNotThePositions)
{
    spectrum.assign(512, 5.0);
    graph->SetDsplChannels(channel, &spectrum); // the channel holds 100 display samples
    graph->UpdateGraphData(0.0f, 0.5f, 0.0f, 10.0f);
    graph->MoveCursor(1); // nothing selected yet
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), -0.5);
    Press(graph, 100, 50);
    Release(graph, 100, 50);
    graph->MoveCursor(1);
    EXPECT_NEAR(graph->GetCursor1Location(), -0.48, 1e-12);
    // Carry cursor 1 past cursor 2: the selection changes, the positions do not swap.
    graph->SetCursorPosition(127, 128);
    graph->MoveCursor(1);
    EXPECT_GT(graph->GetCursor1Location(), graph->GetCursor2Location());
    EXPECT_EQ(std::abs(graph->GetSelectedCursor()), 2);
    // At the right edge nothing moves.
    graph->SetCursorPosition(256, 256);
    graph->MoveCursor(1);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 1.0);
    // A channel without display samples: no step.
    CDisplayChannel* empty = state.AddChannel(1, kTrace, {});
    graph->SetDsplChannels(empty, &spectrum);
    graph->SetCursorPosition(64, 192);
    graph->MoveCursor(-1);
    EXPECT_DOUBLE_EQ(graph->GetCursor2Location(), 0.5);
}

TEST_F(FFTGraphTest, MissingOrShortSpectraDrawNothingTheyCannot)
{
    // Without a channel or a spectrum: white, the mouse does nothing.
    wxImage im = Picture();
    EXPECT_EQ(CountColour(im, kWhite), 400 * 200);
    long b1 = -3, b2 = -4;
    graph->GetCursorLocation(b1, b2);
    EXPECT_EQ(b1, -3);
    EXPECT_EQ(b2, -4);
    graph->SetDsplChannels(nullptr, &spectrum);
    Press(graph, 100, 50);
    DragTo(graph, 150, 50);
    Release(graph, 150, 50);
    testsupport::RunPendingEvents();
    EXPECT_DOUBLE_EQ(graph->GetCursor1Location(), -0.5);
    EXPECT_EQ(owner->m_button_events, 0);

    struct Case
    {
        const char* what;
        std::vector<double> values;
        float from, to, y_min, y_max;
        // The row the trace's flat step is drawn on at column 100; -1: no trace at all.
        int row;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"empty", {}, 0.0f, 1.0f, 0.0f, 1.0f, -1},
        {"view without width", std::vector<double>(101, 0.5), 0.5f, 0.5f, 0.0f, 1.0f, -1},
        {"view past the end", std::vector<double>(101, 0.5), 1.2f, 1.5f, 0.0f, 1.0f, -1},
        {"zero value range", std::vector<double>(101, 0.5), 0.0f, 1.0f, 1.0f, 1.0f, -1},
        {"NaN value range", std::vector<double>(101, 0.5), 0.0f, 1.0f, 0.0f, std::nanf(""), -1},
        {"NaN values", std::vector<double>(101, nan), 0.0f, 1.0f, 0.0f, 1.0f, -1},
        // A single bin is drawn: one value (bin 0 from -0.5 to 0.5), a view one bin wide.
        {"one value", {0.75}, 0.0f, 1.0f, 0.0f, 1.0f, 50},
        {"view of one bin", std::vector<double>(101, 0.25), 0.5f, 0.51f, 0.0f, 1.0f, 150},
        {"view reaching past the end", std::vector<double>(101, 0.75), 0.5f, 1.5f, 0.0f, 1.0f, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spectrum = c.values;
        graph->SetDsplChannels(channel, &spectrum);
        graph->UpdateGraphData(c.from, c.to, c.y_min, c.y_max);
        graph->SetCursorPosition(-1, -1);
        im = Picture();
        ASSERT_TRUE(im.IsOk());
        if (c.row < 0) {
            EXPECT_EQ(CountColour(im, kTrace), 0);
            // Cursor lines, but no tick beside them.
            EXPECT_TRUE(ColumnShows(im, 100, 20, kCursor));
            EXPECT_EQ(CountColour(im, wxRect(101, 0, 2, 200), kCursor), 0);
        } else {
            EXPECT_TRUE(RowShows(im, 60, c.row, kTrace));
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
