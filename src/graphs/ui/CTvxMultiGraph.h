// Two canvases that draw several traces on one plotting area, both reading everything from the
// display channels (shared point count, scaled samples, data cursors, block separators, sweep
// count and marks):
//
// - CTvxMultiGraph: all channels of a view stacked on one canvas, each in its colour and on its
//   own scale, with the data cursors, the block separators and the marks (the analysis window's
//   stacked mode, beside the multiple Y-axis panel given the same view).
// - CTvxScopeMultiGraph: the sweeps of one channel overlaid from the left edge, the first in the
//   channel's colour and the others in light grey, the sweep average as a thick red trace on top,
//   with the data cursors and the marks. Its cursor locations and drag state are class-wide: all
//   sweep canvases of the scope window show and drag one pair.
//
// Positions along x use the one index mapping of the graphs: display index i of n points lies at
// -1 + 2i / (n - 1); with fewer than two points no trace is drawn. Both post
// wxEVT_TVX_CHART_CURSORS_MOVE at every cursor drag step and leave the redraw to their owner.
// Their cursor locations follow the display cursors wherever those were last moved (another
// window, a dialog, the document) before a compile, a paint, a keyboard step or a grab uses them.
#pragma once

#include <vector>

#include "graphs/ui/CtvxBaseGraph.h"
#include "graphs/ui/TraceColumns.h"

class CMainWinChView;

class CTvxMultiGraph : public CtvxBaseGraph
{
public:
    CTvxMultiGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                   const wxString& name);

    // Takes the display channels of the view's chart entries in order (entries without one are
    // kept as null and skipped); the last valid one becomes the reference, which places both
    // cursors from the display cursors. Marks the list for compilation; returns the reference.
    CDisplayChannel* SetDsplChannels(CMainWinChView* view);
    // Keyboard step of the cursor last held, by `step` display points.
    void MoveCursor(int step);

    void CreateGraphDisplayList() override;
    void Render(wxDC& dc) override;
    void MouseEvent(wxMouseEvent& event) override;

    int GetSelectedCursor() const { return m_selected_cursor; }
    double GetCursor1Location() const { return m_cursor1_location; }
    double GetCursor2Location() const { return m_cursor2_location; }
    const std::vector<CDisplayChannel*>& GetChannels() const { return m_channels; }
    CDisplayChannel* GetReferenceChannel() const { return m_ref_channel; }
    // Whether the last compile drew some trace from its per-column minima and maxima.
    bool LastTraceWasSummary() const { return m_last_trace_summary; }
    // How long traces are drawn (graphs/ui/TraceColumns.h): Summary, the default, or Strip.
    using TraceMode = tracecolumns::TraceMode;
    void SetTraceMode(TraceMode mode);
    TraceMode GetTraceMode() const { return m_trace_mode; }
    // Column spans are drawn at every paint (compiling them costs more than drawing them); the
    // plain line strip is compiled.
    bool DrawsContentDirectly() const override;

private:
    // The trace: a line strip through every point, or, for more than twice as many points as
    // the canvas has pixel columns, one min/max span per column as the trace canvas draws it.
    // Channel k of the view.
    void DrawTrace(size_t k, long n, float line_width);
    // False when the channel's buffer holds fewer than n points (the line strip is drawn).
    bool DrawColumnSpans(size_t k, long n, float line_width);
    // Reads the column extremes of all long traces at once, spread over the cores.
    void PrepareColumns(long n);

    int m_selected_cursor = 0;
    double m_cursor1_location = -0.5;
    double m_cursor2_location = 0.5;
    std::vector<CDisplayChannel*> m_channels;
    CDisplayChannel* m_ref_channel = nullptr;
    bool m_last_trace_summary = false;
    TraceMode m_trace_mode = TraceMode::Summary;
    // The column extremes last read for each channel of the view.
    std::vector<tracecolumns::ColumnCache> m_column_caches;
};

class CTvxScopeMultiGraph : public CtvxBaseGraph
{
public:
    // Puts the shared cursor locations back to -0.5 and 0.5.
    CTvxScopeMultiGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                        const wxString& name);

    // Keyboard step of the cursor last held, by `step` display points.
    virtual void MoveCursor(int step);

    void CreateGraphDisplayList() override;
    void Render(wxDC& dc) override;
    void MouseEvent(wxMouseEvent& event) override;

    // Shared by all sweep canvases.
    static int m_mouse_over_button;
    static double m_cursor1_location;
    static double m_cursor2_location;
    static const int m_num_cursors = 2;
    // Back to the values at program start (-10, -0.5, 0.5).
    static void ResetClassState();
};
