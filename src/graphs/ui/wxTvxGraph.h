// The channel trace canvas: one display channel drawn as a trace over the background and grid,
// with the block separators, the marks and their labels, and the program's data cursors on top.
//
// Offline it plots the channel's display buffer; online (while recording) the window of the
// channel's ring buffer. The left button drags the cursors, drags the trace up and down (offset)
// and, with Control held, drags the displayed time sideways.
//
// Every position along x uses the one index mapping of the graphs (CGraphCoords::IndexToX): display
// index i of n points lies at -1 + 2i / (n - 1). The live trace is drawn one step to the right, so
// its newest sample lies one step beyond the right edge.
//
// Long traces: when a trace holds more than twice as many points as the canvas has pixel columns,
// each column is drawn as one vertical span from the column's minimum to its maximum (reaching
// over to the neighbouring column so the trace stays connected), read from the channel's min/max
// summary. Live strips keep such columns with boundaries fixed to the absolute sample count and
// fold in only the samples that arrived since the previous update.
//
// Events posted to itself with its own id: wxEVT_TVX_CHART_CURSORS_MOVE (a cursor drag step moved a
// cursor), wxEVT_TVX_CHART_OFFSET_CHANGE (a vertical drag moved the trace), and
// wxEVT_COMMAND_BUTTON_CLICKED when the left button is released.
#pragma once

#include <mutex>
#include <vector>

#include "graphs/ui/CtvxBaseGraph.h"
#include "graphs/ui/TraceColumns.h"
#include "model/CLiveColumnSummary.h"

class CAxisPanel;
class CDisplaySettings;

class wxTvxGraph : public CtvxBaseGraph
{
public:
    wxTvxGraph(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = 0, const wxString& name = wxT("wxTvxGraph"));
    ~wxTvxGraph() override;

    void Render(wxDC& dc) override;
    void MouseEvent(wxMouseEvent& event) override;
    void SetCursorPosition(long first, long second) override;
    void CreateGraphDisplayList() override;

    using CtvxBaseGraph::SetNumCursors;
    // Shows `count` cursors (0, 1 or 2) and switches between the recorded (online false) and the
    // live display. Not forced and with the count unchanged, only the online flag changes.
    // Otherwise cursor 1 goes to 35 % and cursor 2 to 65 % of the display (one cursor: 50 %), in the
    // canvas and in the display channels' shared cursor state. Returns the count shown. The last
    // argument is not used.
    virtual int SetNumCursors(int count, bool force, bool online, int mode);
    // Moves the cursor last held by `step` display points (negative to the left).
    virtual void MoveCursor(int step);

    // Draws the background and the grid of a trace canvas with the current GL state: the colours
    // and divisions of `settings` (the defaults of a canvas without a channel when null), grid lines
    // on the tick fractions of the linked axis panels (either may be null).
    static void DrawBackgroundAndGrid(const CDisplaySettings* settings, const CAxisPanel* x_axis,
                                      const CAxisPanel* y_axis);

    // How long traces are drawn (graphs/ui/TraceColumns.h): Summary, the default, or Strip.
    using TraceMode = tracecolumns::TraceMode;
    void SetTraceMode(TraceMode mode);
    TraceMode GetTraceMode() const { return m_trace_mode; }
    // Column spans are drawn at every paint (compiling them costs more than drawing them); the
    // plain line strip is compiled.
    bool DrawsContentDirectly() const override;
    // Reads the column extremes of every recorded long trace among `graphs` at once, spread over
    // the cores, ahead of their paints (which then find them read). Live canvases, plain line
    // strips and short traces are left to their paints.
    static void PrepareColumns(const std::vector<wxTvxGraph*>& graphs);
    // Compiles the pictures of the live canvases among `graphs` (those drawing a recording) at
    // once, under the data lock: no poll moves the live window between one strip and the next,
    // so every strip shows the same moment, its marks at the same x as the others'. Their paints
    // then show the compiled pictures; a canvas not yet shown is left to its paint.
    static void CompileLiveFrame(const std::vector<wxTvxGraph*>& graphs);
    // Whether the last compile drew the trace as column spans.
    bool LastTraceWasSummary() const { return m_last_trace_summary; }

    // The lock under which the live columns read the ring buffers (the data module's lock, which
    // the recording thread holds while it writes them); null reads without a lock. Shared by all
    // trace canvases.
    static void SetDataLock(std::mutex* lock);
    static std::mutex* GetDataLock() { return s_data_lock; }
    // The live columns of this canvas (for inspection).
    const CLiveColumnSummary& GetLiveColumns() const { return m_live_columns; }

    // Class-wide state shared by all trace canvases (all strips show one cursor pair).
    static int m_num_cursors;
    static double m_cursor1_location;
    static double m_cursor2_location;
    // 1 or 2 while the pointer holds that cursor; negated at the next mouse event, so between drags
    // it holds minus the cursor last held. Any other value selects no cursor.
    static int m_mouse_over_button;

private:
    // Display point count: the shared count of the display channels.
    static long PointCount();
    // The points of the live window that hold samples, of the `n` its axis spans (all of them but
    // while a sweep of a scope series fills its window).
    static long WindowPoints(long n);
    static void UpdateLocationsFromIndexes(long n);
    void DrawTrace(const CDisplaySettings* settings, long n);
    void DrawOfflineStrip(long n);
    void DrawOnlineStrip(long n);
    bool DrawOfflineSummary(long n);
    bool DrawOnlineSummary(long n);
    void DrawSeparators(const CDisplaySettings* settings, long n);
    void DrawMarks(const CDisplaySettings* settings, long n);
    // The index the pointer column px points at.
    long PixelToIndex(double px, long n) const;

    TraceMode m_trace_mode = TraceMode::Summary;
    // The compiled picture is a live frame that CompileLiveFrame made: the paint shows it.
    bool m_live_frame_compiled = false;
    bool m_last_trace_summary = false;
    float m_trace_line_width = 1.0f;
    CLiveColumnSummary m_live_columns;
    tracecolumns::ColumnCache m_column_cache;

    static std::mutex* s_data_lock;
};
