/*
 * Plots one channel against another: a point takes its x from a scaled sample of the first channel
 * and its y from the second channel's sample at the same index. The setters store the channels,
 * marker list, cursor count and online flag. CreateGraphDisplayList turns these into the trace and
 * marker triangles, and Render adds the cursor crosses on top, reading the shared display cursors
 * afresh each time. Both draw nothing unless the two channels are valid.
 */
#include "graphs/ui/CTvxXYGraph.h"

#include <GL/gl.h>

#include "graphs/PlotCursorMath.h"
#include "graphs/ui/PlotGL.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"

CTvxXYGraph::CTvxXYGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
    : CtvxBaseGraph(parent, id, pos, size, style, name, 0)
{
}

// The marker vector is kept by pointer, so it must outlive its use here; null means no markers.
void CTvxXYGraph::SetDsplChannels(CDisplayChannel* x, CDisplayChannel* y, std::vector<int>* markers)
{
    m_dspl_channel = x;
    m_y_channel = y;
    TakeChannels(x || y);
    m_marker_indexes = markers;
    UpdateGraphData();
}

// The online flag takes effect when the trace is next compiled, the count at the next Render.
int CTvxXYGraph::SetNumCursors(int count, bool online)
{
    m_online = online;
    m_cursor_count = count;
    return count;
}

void CTvxXYGraph::MoveCursor(int) {}

bool CTvxXYGraph::HasChannels() const
{
    return m_dspl_channel && m_y_channel && m_dspl_channel->IsValid() && m_y_channel->IsValid();
}

void CTvxXYGraph::CreateGraphDisplayList()
{
    if (!HasChannels())
        return;
    wxTvxGraph::DrawBackgroundAndGrid(CDisplayChannel::p_display_settings, m_x_axis, m_y_axis);

    const long n = CDisplayChannel::m_num_data_points.load();
    glLineWidth(1.0f);
    plotgl::Colour(m_y_channel->GetLineColor());
    {
        // The enclosing braces destroy the strip before the markers start their own glBegin.
        plotgl::Strip strip;
        if (m_online) {
            int start = 0;
            // Size and start come from the x channel but index both rings, so both must be filled
            // in step.
            const int ring = m_dspl_channel->GetOnlineBufferSize(start);
            for (int index : plotmath::RingIndexes(ring, start, static_cast<int>(n)))
                strip.Add(CGraphCoords::ScaledToGraphY(m_dspl_channel->GetOnlineScaledDataForGraph(index)),
                          CGraphCoords::ScaledToGraphY(m_y_channel->GetOnlineScaledDataForGraph(index)));
        } else {
            for (long i = 0; i < n; ++i)
                strip.Add(CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledDataForGraph(static_cast<int>(i))),
                          CGraphCoords::ScaledToGraphY(m_y_channel->GetScaledDataForGraph(static_cast<int>(i))));
        }
    }

    if (!m_marker_indexes)
        return;
    // Filled black triangles that keep their shape on a canvas that is not square.
    const float w = MarkerHalfWidth();
    // The shorter buffer sets the limit: with 1000 and 800 samples, marker 900 is skipped.
    const long size = std::min(m_dspl_channel->GetDisplayDataSize(), m_y_channel->GetDisplayDataSize());
    glColor3ub(0, 0, 0);
    glBegin(GL_TRIANGLES);
    for (int k : *m_marker_indexes) {
        if (k < 0 || k >= size)
            continue;
        const float x = CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledDataForGraph(k));
        const float y = CGraphCoords::ScaledToGraphY(m_y_channel->GetScaledDataForGraph(k));
        // Base 0.025 below and tip 0.05 above put the triangle's centroid on the sample.
        glVertex2f(x - w, y - 0.025f);
        glVertex2f(x + w, y - 0.025f);
        glVertex2f(x, y + 0.05f);
    }
    glEnd();
}

void CTvxXYGraph::Render(wxDC&)
{
    if (!HasChannels() || m_cursor_count <= 0)
        return;
    plotgl::LineWidth(plotgl::DisplaySettings().m_cursor_width);
    const int indexes[2] = {CDisplayChannel::GetCursor1PointIndex(), CDisplayChannel::GetCursor2PointIndex()};
    glBegin(GL_LINES);
    // Capped at 2, the size of `indexes`, whatever count was set.
    for (int c = 0; c < std::min(m_cursor_count, 2); ++c) {
        if (c == 0)
            glColor3ub(250, 0, 0);
        else
            glColor3ub(0, 0, 0);
        const float x = CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledDataForGraph(indexes[c]));
        const float y = CGraphCoords::ScaledToGraphY(m_y_channel->GetScaledDataForGraph(indexes[c]));
        glVertex2f(x, y - 0.08f);
        glVertex2f(x, y + 0.08f);
        glVertex2f(x - 0.02f, y);
        glVertex2f(x + 0.02f, y);
    }
    glEnd();
    glLineWidth(1.0f);
}
