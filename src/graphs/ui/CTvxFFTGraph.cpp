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

plotmath::SpectrumBins CTvxFFTGraph::GetBins() const
{
    return m_spectrum ? plotmath::BinRange(m_spectrum->size(), m_x_from, m_x_to) : plotmath::SpectrumBins();
}

bool CTvxFFTGraph::TraceDrawable() const
{
    if (!m_spectrum)
        return false;
    const plotmath::SpectrumBins bins = GetBins();
    return bins.Drawable() && bins.first >= 0 && bins.end <= static_cast<long>(m_spectrum->size()) - 1;
}

void CTvxFFTGraph::GetCursorLocation(long& bin1, long& bin2)
{
    if (!m_spectrum)
        return;
    const plotmath::SpectrumBins bins = GetBins();
    bin1 = plotmath::LocationToBin(m_cursor1_location, bins);
    bin2 = plotmath::LocationToBin(m_cursor2_location, bins);
}

void CTvxFFTGraph::SetCursorPosition(long bin1, long bin2)
{
    const plotmath::SpectrumBins bins = GetBins();
    if (m_spectrum && bin1 >= 0 && bin2 >= 0 && bins.Span() > 0) {
        m_cursor1_location = plotmath::BinToLocation(bin1, bins);
        m_cursor2_location = plotmath::BinToLocation(bin2, bins);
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

    // The trace: one horizontal step per bin, joined to the next; the last step lies one step
    // beyond the right edge. A range of fewer than two bins, or a value range without width,
    // draws no trace.
    const plotmath::SpectrumBins bins = GetBins();
    if (!TraceDrawable())
        return;
    glLineWidth(1.0f);
    plotgl::Colour(m_dspl_channel->GetLineColor());
    const float dx = 2.0f / static_cast<float>(bins.Span() - 1);
    plotgl::Strip strip;
    for (long k = 0, i = bins.first; i < bins.end; ++k, ++i) {
        float y = 0.0f;
        if (!plotmath::SpectrumValueToY((*m_spectrum)[static_cast<size_t>(i)], m_y_min, m_y_max, y)) {
            strip.End();
            continue;
        }
        strip.Add(-1.0f + static_cast<float>(k) * dx, y);
        strip.Add(-1.0f + static_cast<float>(k + 1) * dx, y);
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
    if (m_selected_cursor > 0)
        m_selected_cursor = -m_selected_cursor;
    const int last_y = m_drag_last_y;
    m_drag_last_y = -1;
    m_drag_last_x = -1;
    SetCursor(wxNullCursor);

    if (event.LeftIsDown()) {
        const float tolerance = static_cast<float>(plotgl::DisplaySettings().m_cursor_click_width);
        const CGraphCoords coords = GetCoords();
        if (plotmath::WithinReach(x, coords.ToPixelX(static_cast<float>(m_cursor1_location)), tolerance))
            m_selected_cursor = 1;
        if (plotmath::WithinReach(x, coords.ToPixelX(static_cast<float>(m_cursor2_location)), tolerance))
            m_selected_cursor = 2;
        const double dragged = std::min(plotmath::DraggedLocationX(x, m_half_width), 1.0f);
        if (previous == 1) {
            const bool changed = dragged != m_cursor1_location;
            m_cursor1_location = dragged;
            m_selected_cursor = 1;
            if (changed)
                PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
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
