// The XY canvas: one display channel plotted against another, point by point over the displayed
// span (the X channel's scaled samples give x, the Y channel's give y), while recording from the
// online ring buffers. The points at the data cursors show as small crosses, selected samples
// (indexes handed by the owner) as black triangles. Its background and grid are the trace
// canvas's. It shows the data cursors but never moves them, and cannot be dragged.
#pragma once

#include <vector>

#include "graphs/ui/CtvxBaseGraph.h"

class CTvxXYGraph : public CtvxBaseGraph
{
public:
    CTvxXYGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style, const wxString& name);

    // The X and Y channels and the marker indexes (none owned; markers may be null); recompiles.
    void SetDsplChannels(CDisplayChannel* x, CDisplayChannel* y, std::vector<int>* markers);
    using CtvxBaseGraph::SetNumCursors;
    // Crosses shown (0, 1 or 2) and whether the online ring buffers are plotted; no repaint.
    virtual int SetNumCursors(int count, bool online);
    // The XY canvas never moves the cursors.
    virtual void MoveCursor(int);

    void CreateGraphDisplayList() override;
    void Render(wxDC& dc) override;

    int GetCursorCount() const { return m_cursor_count; }
    bool IsOnline() const { return m_online; }
    // Size of the marker triangles in graph units on this canvas.
    float MarkerHalfWidth() const { return m_aspect_ratio * 0.05f * 0.866f; }

private:
    bool HasChannels() const;

    CDisplayChannel* m_y_channel = nullptr;
    std::vector<int>* m_marker_indexes = nullptr;
    int m_cursor_count = 2;
};
