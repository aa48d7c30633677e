#include "graphs/ui/CTvxMultiGraph.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <mutex>

#include <GL/gl.h>

#include "common/Events.h"
#include "common/SharedConstants.h"
#include "graphs/MarkLines.h"
#include "graphs/PlotCursorMath.h"
#include "graphs/ui/PlotGL.h"
#include "graphs/ui/tvxGLFont.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "model/CMark.h"

namespace {

bool Usable(const CDisplayChannel* channel)
{
    return channel && channel->IsValid();
}

long PointCount()
{
    return CDisplayChannel::m_num_data_points.load();
}

float IndexX(double i, long n)
{
    return static_cast<float>(CGraphCoords::IndexToX(i, n));
}

// Background quad and the division grid of the shared display settings.
void DrawBackgroundAndDivisions()
{
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    plotgl::Background(settings.GetCurrentBackGroundColor());
    plotgl::Colour(settings.m_grid_color);
    plotgl::DivisionGrid(settings.m_grid_x_divisions, settings.m_grid_y_divisions);
}

// The display cursors as locations; kept as they are with fewer than two points.
void LocationsFromDisplayCursors(double& location1, double& location2)
{
    const long n = PointCount();
    if (n - 1 <= 0)
        return;
    location1 = CGraphCoords::IndexToX(CDisplayChannel::GetCursor1PointIndex(), n);
    location2 = CGraphCoords::IndexToX(CDisplayChannel::GetCursor2PointIndex(), n);
}

// The cursor lines over the replayed list, for both canvases.
void DrawCursorLines(double& location1, double& location2)
{
    if (CDisplayChannel::m_num_cursors < 1)
        return;
    LocationsFromDisplayCursors(location1, location2);
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    plotgl::LineWidth(settings.m_cursor_width);
    plotgl::Colour(settings.m_cursor_color);
    glBegin(GL_LINES);
    plotgl::VerticalAt(static_cast<float>(location1));
    if (CDisplayChannel::m_num_cursors == 2)
        plotgl::VerticalAt(static_cast<float>(location2));
    glEnd();
    glLineWidth(1.0f);
}

// The mark lines of a canvas showing the channels `ids` over n points, drawn where the trace
// draws its points; one line per mark position, so many marks on one point or one pixel column
// draw one line. Returns whether some mark drawn has a label position.
bool DrawMarkLines(const std::vector<int>& ids, long n, int width, std::vector<int>& drawn)
{
    std::lock_guard<std::mutex> lock(CDisplayChannel::m_display_mutex);
    const marklines::MarkLines lines = marklines::MarkLineIndexes(*CDisplayChannel::p_mark_vector, ids, n, width);
    glBegin(GL_LINES);
    for (int index : lines.indexes)
        plotgl::VerticalAt(static_cast<float>(marklines::MarkLineX(index, n, width)));
    glEnd();
    drawn = lines.indexes;
    return lines.has_labels;
}

// What one mouse event of a cursor canvas does, on the canvas's own state. Both canvases share
// it; they differ only in where the selection and the locations live.
struct CursorDrag
{
    wxWindow& canvas;
    CDisplayChannel& channel;
    int& selection;
    double& location1;
    double& location2;
    int& drag_last_x;
    int& drag_last_y;
    float half_width;

    void Handle(wxMouseEvent& event)
    {
        // The grab test looks for the cursors where they stand, which another window may have
        // moved since this canvas last drew them.
        LocationsFromDisplayCursors(location1, location2);
        const wxPoint pos = event.GetPosition();
        const int previous = selection;
        if (selection > 0)
            selection = -selection;
        const int last_x = drag_last_x;
        drag_last_x = -1;
        drag_last_y = -1;
        canvas.SetCursor(wxNullCursor);
        const long n = PointCount();
        const int cursors = CDisplayChannel::m_num_cursors;

        if (event.LeftIsDown()) {
            if (event.ControlDown()) {
                canvas.SetCursor(wxCursor(wxCURSOR_HAND));
                drag_last_x = pos.x;
                if (last_x >= 0) {
                    const double shift = plotmath::TimeDragPoints(last_x, pos.x, n, half_width);
                    if (shift != 0.0)
                        channel.AddTimeOffsetPoints(shift);
                }
            } else {
                const float tolerance = static_cast<float>(plotgl::DisplaySettings().m_cursor_click_width);
                const float x = static_cast<float>(pos.x);
                if (cursors >= 1 && plotmath::WithinReach(x, half_width * static_cast<float>(location1 + 1.0), tolerance))
                    selection = 1;
                if (cursors == 2 && plotmath::WithinReach(x, half_width * static_cast<float>(location2 + 1.0), tolerance))
                    selection = 2;
                const double dragged = plotmath::DraggedLocationX(x, half_width);
                const long index = CGraphCoords::XToIndex(dragged, n);
                if (cursors >= 1 && previous == 1) {
                    location1 = dragged;
                    selection = CDisplayChannel::SetCursor1PointIndex(index, false);
                } else if (cursors == 2 && previous == 2) {
                    location2 = dragged;
                    selection = CDisplayChannel::SetCursor2PointIndex(index, false);
                } else {
                    event.Skip();
                    return;
                }
                PostTvxCommandEvent(&canvas, wxEVT_TVX_CHART_CURSORS_MOVE, canvas.GetId());
                LocationsFromDisplayCursors(location1, location2);
            }
        }
        event.Skip();
    }
};

// The keyboard step of both canvases: the cursor last held moves by `step` display points, and the
// display cursors move with it (as on the trace canvas), so the step lasts past the next paint.
// When the moved cursor passes the other, the display cursors swap and the selection follows the
// moved cursor under its new number.
void KeyboardStep(int step, int& selection, double& location1, double& location2)
{
    const long n = PointCount();
    const int cursor = std::abs(selection);
    if (step == 0 || n < 2 || (cursor != 1 && cursor != 2))
        return;
    // The step starts where the cursor stands, wherever it was last moved.
    LocationsFromDisplayCursors(location1, location2);
    double& location = cursor == 1 ? location1 : location2;
    // One display point is 2 / (n - 1) along x.
    if (!plotmath::StepLocation(location, step, n - 1))
        return;
    const long index = CGraphCoords::XToIndex(location, n);
    selection = cursor == 1 ? CDisplayChannel::SetCursor1PointIndex(index, false)
                            : CDisplayChannel::SetCursor2PointIndex(index, false);
    LocationsFromDisplayCursors(location1, location2);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Stacked channels

CTvxMultiGraph::CTvxMultiGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : CtvxBaseGraph(parent, id, pos, size, style, name, 0)
{
}

CDisplayChannel* CTvxMultiGraph::SetDsplChannels(CMainWinChView* view)
{
    m_channels.clear();
    m_ref_channel = nullptr;
    if (view) {
        for (const Dspl_Channel_info& info : view->m_chart_channels) {
            m_channels.push_back(info.m_dspl_channel);
            if (Usable(info.m_dspl_channel))
                m_ref_channel = info.m_dspl_channel;
        }
    }
    TakeChannels(!m_channels.empty());
    UpdateOnlineData();
    if (m_ref_channel)
        LocationsFromDisplayCursors(m_cursor1_location, m_cursor2_location);
    return m_ref_channel;
}

void CTvxMultiGraph::MoveCursor(int step)
{
    if (!m_ref_channel)
        return;
    KeyboardStep(step, m_selected_cursor, m_cursor1_location, m_cursor2_location);
}

bool CTvxMultiGraph::DrawsContentDirectly() const
{
    return m_trace_mode == TraceMode::Summary;
}

void CTvxMultiGraph::SetTraceMode(TraceMode mode)
{
    if (mode == m_trace_mode)
        return;
    m_trace_mode = mode;
    UpdateGraphData();
}

void CTvxMultiGraph::DrawTrace(size_t k, long n, float line_width)
{
    CDisplayChannel* channel = m_channels[k];
    plotgl::Colour(channel->GetLineColor());
    if (tracecolumns::UseSpans(m_trace_mode, n, m_width) && DrawColumnSpans(k, n, line_width)) {
        m_last_trace_summary = true;
        return;
    }
    plotgl::Strip strip;
    for (long l = 0; l < n; ++l)
        strip.Add(IndexX(static_cast<double>(l), n),
                  CGraphCoords::ScaledToGraphY(channel->GetScaledDataForGraph(static_cast<int>(l))));
}

void CTvxMultiGraph::PrepareColumns(long n)
{
    if (m_column_caches.size() != m_channels.size())
        m_column_caches.resize(m_channels.size());
    if (!tracecolumns::UseSpans(m_trace_mode, n, m_width))
        return;
    std::vector<tracecolumns::ColumnJob> jobs;
    for (size_t k = 0; k < m_channels.size(); ++k)
        if (Usable(m_channels[k]))
            jobs.push_back({m_channels[k], n, m_width, &m_column_caches[k]});
    tracecolumns::PrepareExtremes(jobs);
}

bool CTvxMultiGraph::DrawColumnSpans(size_t k, long n, float line_width)
{
    // One span per pixel column from the column's minimum to its maximum, read from the channel's
    // min/max summary, drawn as the trace canvas draws them.
    CDisplayChannel* channel = m_channels[k];
    if (m_column_caches.size() != m_channels.size())
        m_column_caches.resize(m_channels.size());
    std::vector<float> lo, hi;
    if (!tracecolumns::OfflineExtremes(channel->GetDisplayData(), channel->GetDisplaySummary(), n, m_width, lo, hi,
                                       &m_column_caches[k]))
        return false;
    tracecolumns::Scale(lo, hi, channel->GetYMin(), channel->GetRange());
    tracecolumns::DrawSpans(tracecolumns::UniformEdges(m_width), lo, hi, m_width, m_height, line_width);
    return true;
}

void CTvxMultiGraph::CreateGraphDisplayList()
{
    DrawBackgroundAndDivisions();
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    const long n = PointCount();
    m_last_trace_summary = false;
    PrepareColumns(n);
    // Cursors moved elsewhere since the last paint (another window, a dialog, the document) are
    // taken first, so that writing the canvas's cursors below leaves them where they were moved.
    if (m_ref_channel)
        LocationsFromDisplayCursors(m_cursor1_location, m_cursor2_location);
    std::vector<int> ids;
    for (size_t k = 0; k < m_channels.size(); ++k) {
        CDisplayChannel* channel = m_channels[k];
        if (!Usable(channel))
            continue;
        ids.push_back(channel->GetMappedIndex());
        // The canvas's cursors become the display cursors.
        CDisplayChannel::SetBothCursorsPointIndex(CGraphCoords::XToIndex(m_cursor1_location, n),
                                                  CGraphCoords::XToIndex(m_cursor2_location, n), false);
        if (n < 2)
            continue;
        plotgl::LineWidth(settings.m_graph_line_width);
        DrawTrace(k, n, static_cast<float>(settings.m_graph_line_width > 0 ? settings.m_graph_line_width : 1));
    }
    m_marks_have_labels = false;
    m_mark_lines.clear();
    if (!m_ref_channel || n < 2) {
        glLineWidth(1.0f);
        return;
    }
    std::vector<int> separators;
    for (int s : CDisplayChannel::GetBlockSeparators())
        if (s >= 0 && s < n)
            separators.push_back(s);
    const marklines::SeparatorLines lines =
        marklines::SeparatorLineIndexes(separators, n, m_width, settings.m_block_separator_width);
    plotgl::LineWidth(lines.line_width);
    plotgl::Colour(settings.m_block_separator_color);
    glBegin(GL_LINES);
    for (int s : lines.indexes)
        plotgl::VerticalAt(IndexX(s, n));
    glEnd();
    plotgl::LineWidth(settings.m_mark_line_width);
    plotgl::Colour(settings.m_mark_line_color);
    if (CDisplayChannel::p_mark_vector)
        m_marks_have_labels = DrawMarkLines(ids, n, m_width, m_mark_lines);
    glLineWidth(1.0f);
    if (m_marks_have_labels && m_glfont) {
        plotgl::Colour(settings.m_mark_line_color);
        // Labels are placed at index * width / count: n - 1 puts them on the x of their lines.
        for (CDisplayChannel* channel : m_channels)
            if (Usable(channel))
                m_glfont->print(channel, static_cast<float>(m_width), static_cast<float>(m_height),
                                static_cast<float>(n - 1));
    }
}

void CTvxMultiGraph::Render(wxDC&)
{
    if (m_ref_channel)
        DrawCursorLines(m_cursor1_location, m_cursor2_location);
}

void CTvxMultiGraph::MouseEvent(wxMouseEvent& event)
{
    if (!m_ref_channel)
        return;
    CursorDrag{*this, *m_ref_channel, m_selected_cursor, m_cursor1_location, m_cursor2_location,
               m_drag_last_x, m_drag_last_y, m_half_width}
        .Handle(event);
}

// ---------------------------------------------------------------------------------------------
// Sweeps

int CTvxScopeMultiGraph::m_mouse_over_button = -10;
double CTvxScopeMultiGraph::m_cursor1_location = -0.5;
double CTvxScopeMultiGraph::m_cursor2_location = 0.5;

void CTvxScopeMultiGraph::ResetClassState()
{
    m_mouse_over_button = -10;
    m_cursor1_location = -0.5;
    m_cursor2_location = 0.5;
}

CTvxScopeMultiGraph::CTvxScopeMultiGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                         long style, const wxString& name)
    : CtvxBaseGraph(parent, id, pos, size, style, name, 0)
{
    m_cursor1_location = -0.5;
    m_cursor2_location = 0.5;
}

void CTvxScopeMultiGraph::MoveCursor(int step)
{
    if (!Usable(m_dspl_channel))
        return;
    KeyboardStep(step, m_mouse_over_button, m_cursor1_location, m_cursor2_location);
}

void CTvxScopeMultiGraph::CreateGraphDisplayList()
{
    if (!m_dspl_channel)
        return;
    DrawBackgroundAndDivisions();
    if (!Usable(m_dspl_channel))
        return;
    const CDisplaySettings& settings = plotgl::DisplaySettings();
    const long n = PointCount();
    if (n >= 2) {
        const std::vector<std::pair<long, long>> sweeps = plotmath::SweepRanges(
            CDisplayChannel::GetBlockSeparators(), CDisplayChannel::m_num_sweeps, n, m_dspl_channel->GetDisplayDataSize());
        glLineWidth(1.0f);
        for (size_t t = 0; t < sweeps.size(); ++t) {
            if (t == 0)
                plotgl::Colour(m_dspl_channel->GetLineColor());
            else
                glColor3ub(UnselectedSweepColour.red, UnselectedSweepColour.green, UnselectedSweepColour.blue);
            plotgl::Strip strip;
            for (long i = sweeps[t].first; i < sweeps[t].second; ++i)
                strip.Add(IndexX(static_cast<double>(i - sweeps[t].first), n),
                          CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledDataForGraph(static_cast<int>(i))));
        }
        const long average = m_dspl_channel->GetAverageSize();
        if (average > 0) {
            glLineWidth(2.0f);
            glColor3ub(255, 0, 0);
            plotgl::Strip strip;
            for (long k = 0; k < average; ++k)
                strip.Add(IndexX(static_cast<double>(k), n),
                          CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledAverageDataForGraph(static_cast<int>(k))));
        }
    }
    plotgl::LineWidth(settings.m_mark_line_width);
    plotgl::Colour(settings.m_mark_line_color);
    m_mark_lines.clear();
    if (CDisplayChannel::p_mark_vector && n >= 2) {
        const bool labels = DrawMarkLines({m_dspl_channel->GetMappedIndex()}, n, m_width, m_mark_lines);
        // Marks whose labels fall on one pixel print one label, on the x of their line.
        if (labels && m_glfont)
            m_glfont->print(m_dspl_channel, static_cast<float>(m_width), static_cast<float>(m_height),
                            static_cast<float>(n - 1));
    }
    glLineWidth(1.0f);
}

void CTvxScopeMultiGraph::Render(wxDC&)
{
    if (Usable(m_dspl_channel))
        DrawCursorLines(m_cursor1_location, m_cursor2_location);
}

void CTvxScopeMultiGraph::MouseEvent(wxMouseEvent& event)
{
    if (!Usable(m_dspl_channel))
        return;
    CursorDrag{*this, *m_dspl_channel, m_mouse_over_button, m_cursor1_location, m_cursor2_location,
               m_drag_last_x, m_drag_last_y, m_half_width}
        .Handle(event);
}
