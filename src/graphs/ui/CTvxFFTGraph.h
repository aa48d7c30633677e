// The spectrum canvas of the FFT window: a power spectrum (one value per frequency bin, owned by
// the window) drawn as a step trace in the source channel's colour over the background and grid,
// with two frequency cursors the user drags. Dragging the background up or down reports a value
// range shift in `m_offset`. The canvas computes nothing about the signal.
#pragma once

#include <vector>

#include "graphs/PlotCursorMath.h"
#include "graphs/ui/CtvxBaseGraph.h"

class CTvxFFTGraph : public CtvxBaseGraph
{
public:
    CTvxFFTGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style, const wxString& name);

    // The source channel (colour, keyboard step) and the spectrum (not owned); recompiles.
    void SetDsplChannels(CDisplayChannel* channel, const std::vector<double>* spectrum);
    // The shown part of the bin range (fractions, 0 <= from < to <= 1: with S bins the left edge
    // is bin position from x S, the right one to x S) and the value range.
    void UpdateGraphData(float x_from, float x_to, float y_min, float y_max);
    using CtvxBaseGraph::UpdateGraphData;
    // The bins under the two cursors; both left alone without a spectrum.
    void GetCursorLocation(long& bin1, long& bin2);
    // Places the cursors on two bins; without a spectrum, or a bin below 0, back to -0.5 and 0.5.
    void SetCursorPosition(long bin1, long bin2) override;
    // Keyboard step of the selected cursor by `step` display points of the source channel.
    virtual void MoveCursor(int step);

    void CreateGraphDisplayList() override;
    void Render(wxDC& dc) override;
    void MouseEvent(wxMouseEvent& event) override;

    double GetCursor1Location() const { return m_cursor1_location; }
    double GetCursor2Location() const { return m_cursor2_location; }
    int GetSelectedCursor() const { return m_selected_cursor; }
    // The part of the spectrum shown, in bins (bin k centred on k).
    plotmath::SpectrumSpan GetSpan() const;

    // The last vertical background drag step in half heights, positive downward; the window
    // reads it and sets it back to 0.
    float m_offset = 0.0f;

private:
    // The trace and the value ticks need a bin in view.
    bool TraceDrawable() const;

    int m_selected_cursor = 0;
    double m_cursor1_location = -0.5;
    double m_cursor2_location = 0.5;
    const std::vector<double>* m_spectrum = nullptr;
    float m_x_from = 0.0f;
    float m_x_to = 1.0f;
    float m_y_min = 0.0f;
    float m_y_max = 1.0f;
};
