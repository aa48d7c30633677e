/*
 * Draws a spectrum as a stepped trace with two vertical cursors, and turns mouse and step input
 * into cursor moves and offset changes. The channel gives the trace its colour, while the values
 * come from a spectrum held beside it; nothing is drawn unless both are set. The x range given to
 * UpdateGraphData becomes a span of bins in GetSpan, which ties the cursors' graph locations to
 * bin numbers and places the trace. CreateGraphDisplayList makes the grid and trace and Render the
 * cursors, so a moved cursor asks only for a repaint. Mouse drags post chart events, whereas
 * SetCursorPosition and MoveCursor post none.
 */
#include "graphs/ui/CTvxFFTGraph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <GL/gl.h>

#include "common/Events.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/PlotGL.h"
#include "model/CDisplayChannel.h"

CTvxFFTGraph::CTvxFFTGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : CtvxBaseGraph(parent, id, pos, size, style, name, 0)
{
}

// The spectrum is kept by pointer, not copied, so it must stay alive until another one or null is
// set here. The base update comes last, once channel and spectrum are both in place.
void CTvxFFTGraph::SetDsplChannels(CDisplayChannel* channel, const std::vector<double>* spectrum)
{
    m_dspl_channel = channel;
    TakeChannels(channel != nullptr);
    m_spectrum = spectrum;
    CtvxBaseGraph::UpdateGraphData();
}

void CTvxFFTGraph::UpdateGraphData(float x_from, float x_to, float y_min, float y_max)
{
    m_x_from = x_from;
    m_x_to = x_to;
    m_y_min = y_min;
    m_y_max = y_max;
    CtvxBaseGraph::UpdateGraphData();
}

// Computed afresh on each call, so it follows a spectrum that changed its size; without a spectrum
// it is a default span.
plotmath::SpectrumSpan CTvxFFTGraph::GetSpan() const
{
    return m_spectrum ? plotmath::BinSpan(m_spectrum->size(), m_x_from, m_x_to) : plotmath::SpectrumSpan();
}

bool CTvxFFTGraph::TraceDrawable() const
{
    const plotmath::SpectrumSpan span = GetSpan();
    return span.Drawable() && span.FirstShown() <= span.LastShown();
}

// Without a spectrum both arguments keep their values, so callers set them beforehand, as Render
// does with 0.
void CTvxFFTGraph::GetCursorLocation(long& bin1, long& bin2)
{
    if (!m_spectrum)
        return;
    const plotmath::SpectrumSpan span = GetSpan();
    bin1 = plotmath::LocationToBin(m_cursor1_location, span);
    bin2 = plotmath::LocationToBin(m_cursor2_location, span);
}

// Both bins must be 0 or more: a single negative one, as for an absent cursor, sends both cursors
// to their defaults, a quarter and three quarters of the way across. It neither repaints nor
// orders the two.
void CTvxFFTGraph::SetCursorPosition(long bin1, long bin2)
{
    const plotmath::SpectrumSpan span = GetSpan();
    if (m_spectrum && bin1 >= 0 && bin2 >= 0 && span.Drawable()) {
        m_cursor1_location = plotmath::BinToLocation(static_cast<double>(bin1), span);
        m_cursor2_location = plotmath::BinToLocation(static_cast<double>(bin2), span);
    } else {
        m_cursor1_location = -0.5;
        m_cursor2_location = 0.5;
    }
}

void CTvxFFTGraph::MoveCursor(int step)
{
    if (!m_dspl_channel || step == 0)
        return;
    const long n = m_dspl_channel->GetDisplayDataSize();
    // The sign only tells whether the mouse holds the cursor, so one that was released (-1 or -2)
    // can still be stepped.
    const int cursor = std::abs(m_selected_cursor);
    if (cursor != 1 && cursor != 2)
        return;
    double& location = cursor == 1 ? m_cursor1_location : m_cursor2_location;
    if (!plotmath::StepLocation(location, step, n))
        return;
    if (m_cursor1_location > m_cursor2_location) {
        const int other = cursor == 1 ? 2 : 1;
        m_selected_cursor = m_selected_cursor < 0 ? -other : other;
    }
    Refresh(true, nullptr);
}

void CTvxFFTGraph::CreateGraphDisplayList()
{
    if (!m_dspl_channel || !m_spectrum)
        return;
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    plotgl::Background(settings.GetCurrentBackGroundColor());
    plotgl::Colour(settings.m_grid_color);
    if (!m_x_axis && !m_y_axis) {
        plotgl::DivisionGrid(settings.m_grid_x_divisions, settings.m_grid_y_divisions);
    } else {
        // Colours are set before glBegin, and only line vertices are wanted up to glEnd. An axis
        // that is missing while the other exists gets no ticks: x falls back to three fixed lines,
        // y to none.
        glBegin(GL_LINES);
        if (m_y_axis)
            for (double f : m_y_axis->GetMinorTicks())
                plotgl::HorizontalAt(CGraphCoords::FractionToGraph(f));
        if (m_x_axis) {
            for (double f : m_x_axis->GetMinorTicks())
                plotgl::VerticalAt(CGraphCoords::FractionToGraph(f));
        } else {
            for (float x : {-0.5f, 0.0f, 0.5f})
                plotgl::VerticalAt(x);
        }
        glEnd();
    }

    // The trace: one horizontal step per bin, centred on the bin's frequency and one bin wide,
    // joined to the next; the steps at the edges reach past them. A view without bins, or a value
    // range without width, draws no trace.
    if (!TraceDrawable())
        return;
    const plotmath::SpectrumSpan span = GetSpan();
    glLineWidth(1.0f);
    plotgl::Colour(m_dspl_channel->GetLineColor());
    // A power at the bottom of the range (0 on an autoscaled axis) lies on the canvas's lower
    // edge, below its last pixel row: it is drawn on that row.
    const float bottom = m_half_height > 0.0f ? -1.0f + 1.0f / m_half_height : -1.0f;
    plotgl::Strip strip;
    for (long i = span.FirstShown(); i <= span.LastShown(); ++i) {
        float y = 0.0f;
        if (!plotmath::SpectrumValueToY((*m_spectrum)[static_cast<size_t>(i)], m_y_min, m_y_max, y)) {
            // A value that has no place on the y axis leaves a gap instead of joining its
            // neighbours.
            strip.End();
            continue;
        }
        if (y < bottom && y >= -1.0f)
            y = bottom;
        const double centre = static_cast<double>(i);
        strip.Add(static_cast<float>(plotmath::BinToLocation(centre - 0.5, span)), y);
        strip.Add(static_cast<float>(plotmath::BinToLocation(centre + 0.5, span)), y);
    }
}

void CTvxFFTGraph::Render(wxDC&)
{
    if (!m_dspl_channel || !m_spectrum)
        return;
    long bins_at[2] = {0, 0};
    GetCursorLocation(bins_at[0], bins_at[1]);
    const bool drawable = TraceDrawable();
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    // Width and colour are set ahead of glBegin because OpenGL refuses a line width change between
    // glBegin and glEnd.
    plotgl::LineWidth(settings.m_cursor_width);
    plotgl::Colour(settings.m_cursor_color);
    const double locations[2] = {m_cursor1_location, m_cursor2_location};
    glBegin(GL_LINES);
    for (int c = 0; c < 2; ++c) {
        const float x = static_cast<float>(locations[c]);
        if (!std::isfinite(x))
            continue;
        plotgl::VerticalAt(x);
        const long b = bins_at[c];
        float y = 0.0f;
        if (drawable && b >= 0 && b < static_cast<long>(m_spectrum->size()) &&
            plotmath::SpectrumValueToY((*m_spectrum)[static_cast<size_t>(b)], m_y_min, m_y_max, y)) {
            // A short tick marks where the cursor meets the trace, left out when the cursor's bin
            // lies outside the spectrum or its value cannot be placed.
            glVertex2f(x - 0.01f, y);
            glVertex2f(x + 0.01f, y);
        }
    }
    glEnd();
    glLineWidth(1.0f);
}

void CTvxFFTGraph::MouseEvent(wxMouseEvent& event)
{
    if (!m_dspl_channel)
        return;
    const wxPoint pos = event.GetPosition();
    const float x = static_cast<float>(pos.x);
    const int previous = m_selected_cursor;
    // A positive number means the cursor is held, a negative one that it was held last. Each event
    // first lets go; the code below takes hold again while the left button is down.
    if (m_selected_cursor > 0)
        m_selected_cursor = -m_selected_cursor;
    // The last height is saved before the reset, so an offset drag goes on only through
    // consecutive events that set it again.
    const int last_y = m_drag_last_y;
    m_drag_last_y = -1;
    m_drag_last_x = -1;
    SetCursor(wxNullCursor);

    if (event.LeftIsDown()) {
        const float tolerance = static_cast<float>(plotgl::DisplaySettings().m_cursor_click_width);
        const CGraphCoords coords = GetCoords();
        if (plotmath::WithinReach(x, coords.ToPixelX(static_cast<float>(m_cursor1_location)), tolerance))
            m_selected_cursor = 1;
        // Tested second, so cursor 2 wins where both are in reach.
        if (plotmath::WithinReach(x, coords.ToPixelX(static_cast<float>(m_cursor2_location)), tolerance))
            m_selected_cursor = 2;
        const double dragged = std::min(plotmath::DraggedLocationX(x, m_half_width), 1.0f);
        // The press itself only selects a cursor; moving starts with the next event, when
        // `previous` is positive. From then on the held cursor follows the pointer even outside
        // the click tolerance or near the other cursor.
        if (previous == 1) {
            const bool changed = dragged != m_cursor1_location;
            m_cursor1_location = dragged;
            m_selected_cursor = 1;
            if (changed)
                PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
            // Cursor 1 stays left of cursor 2: with cursor 2 at 0.5, dragging cursor 1 to 0.6
            // leaves them at 0.5 and 0.6, and the hold passes to cursor 2, which is now the one
            // under the pointer.
            if (m_cursor1_location > m_cursor2_location) {
                std::swap(m_cursor1_location, m_cursor2_location);
                m_selected_cursor = 2;
            }
        } else if (previous == 2) {
            const bool changed = dragged != m_cursor2_location;
            m_cursor2_location = dragged;
            m_selected_cursor = 2;
            if (m_cursor1_location > m_cursor2_location) {
                std::swap(m_cursor1_location, m_cursor2_location);
                m_selected_cursor = 1;
            }
            if (changed)
                PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
        } else {
            if (m_selected_cursor <= 0)
                SetCursor(wxCursor(wxCURSOR_HAND));
            m_drag_last_y = pos.y;
            // The first event of an offset drag only records the height. Later ones put the step
            // since the previous event, not the total, into m_offset before posting.
            if (last_y >= 0) {
                m_offset = plotmath::OffsetStepDown(last_y, pos.y, m_half_height);
                if (m_offset != 0.0f)
                    PostChartEvent(wxEVT_TVX_CHART_OFFSET_CHANGE);
            }
        }
        Refresh(true, nullptr);
    }
    if (event.LeftUp())
        PostChartEvent(wxEVT_BUTTON);
    event.Skip();
}
