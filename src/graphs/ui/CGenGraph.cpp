/*
 * Draws a plot with OpenGL from one of four sources: a display channel, a float array with rows, a
 * list of series or a list of point sets. Each call that sets a source first clears the others,
 * stores pointers to the caller's data and asks for a redraw. CreateGraphDisplayList then draws
 * the background, the grid and the source, while Render draws the cursors or the polygon on their
 * own, so moving a cursor needs no new data drawing. MouseEvent drags those cursors and posts
 * chart events for the owner. Positions are kept in graph coordinates from -1 to 1, and
 * m_num_points links them to point indexes, so it has to be right before cursors are placed.
 */
#include "graphs/ui/CGenGraph.h"

#include <algorithm>
#include <mutex>

#include <GL/gl.h>

#include "common/Events.h"
#include "graphs/MarkLines.h"
#include "graphs/PlotCursorMath.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/PlotGL.h"
#include "graphs/ui/tvxGLFont.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"

namespace {

// The display settings the display shares, or the defaults; the owner may hand in the document's
// with SetDisplaySettings.
CDisplaySettings SharedDisplaySettings()
{
    // Returns a copy, so m_display_settings is a snapshot taken at construction and doesn't follow
    // later changes to the shared settings. LiveSettings is the way to see those.
    if (CDisplayChannel::p_display_settings)
        return *CDisplayChannel::p_display_settings;
    return CDisplaySettings();
}

const wxColour kMarkerColour(50, 50, 50);

} // namespace

CGenGraph::CGenGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                     const wxString& name, int graph_index)
    : CtvxBaseGraph(parent, id, pos, size, style, name, graph_index), m_display_settings(SharedDisplaySettings())
{
    m_line_color = wxColour(200, 100, 100);
    // Locations are graph coordinates, so the -0.5 and 0.5 given to the first two cursors below
    // put them at a quarter and three quarters of the plot.
    std::fill(std::begin(m_cursor_locations), std::end(m_cursor_locations), 0.0f);
    // Until they are set or dragged the two cursors report where they are drawn.
    m_cursor_locations[0] = m_cursor_values[0] = -0.5f;
    m_cursor_locations[1] = m_cursor_values[1] = 0.5f;
}

// Looks at the shared pointer on each call, so separators, mark lines and the click width follow a
// settings change at the next use. The background and the grid read the snapshot in
// m_display_settings instead.
const CDisplaySettings& CGenGraph::LiveSettings() const
{
    return CDisplayChannel::p_display_settings ? *CDisplayChannel::p_display_settings : m_display_settings;
}

// The result is a distance in pixels, since MouseEvent compares it with pixel positions. Without a
// valid channel it is fixed at 5.
float CGenGraph::ClickWidth() const
{
    if (m_dspl_channel && m_dspl_channel->IsValid())
        return static_cast<float>(LiveSettings().m_cursor_click_width);
    return 5.0f;
}

int CGenGraph::SetNumCursors(int count, bool, int mode)
{
    m_cursor_mode = mode;
    // The clamp bounds the later loops over the cursor arrays. The return value is the count that
    // was asked for, which may differ from the one kept.
    m_cursor_count = std::clamp(count, 0, kMaxCursors);
    return count;
}

int CGenGraph::SetNumCursors(int mode, std::vector<float> positions, int num_points, std::vector<wxString>& labels,
                             bool movable, std::vector<float> label_y)
{
    m_cursors_movable = movable;
    m_cursor_mode = mode;
    m_cursor_count = std::min(static_cast<int>(positions.size()), kMaxCursors);
    m_num_points = num_points;
    // The mode decides what a position means. In mode 1 it is a point position, drawn as a
    // vertical line after conversion with num_points; in mode 2 it is already a graph height,
    // drawn as a horizontal line. Other modes leave values and locations alone. A cursor without
    // an entry in label_y gets 0.
    for (int i = 0; i < m_cursor_count; ++i) {
        m_cursor_label_y[i] = i < static_cast<int>(label_y.size()) ? label_y[static_cast<size_t>(i)] : 0.0f;
        const float position = positions[static_cast<size_t>(i)];
        if (mode == 1) {
            m_cursor_values[i] = position;
            m_cursor_locations[i] = plotmath::ValueToLocation(position, num_points);
        } else if (mode == 2) {
            m_cursor_values[i] = position;
            m_cursor_locations[i] = position;
        }
    }
    m_cursor_labels = labels;
    return m_cursor_count;
}

void CGenGraph::SetCursors(float first, float second)
{
    const float values[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Mode 1 converts with the current m_num_points, so the data should be set before the
        // cursors. In modes other than 1 and 2 nothing is stored and the call only repaints.
        if (m_cursor_mode == 1) {
            m_cursor_values[i] = values[i];
            m_cursor_locations[i] = plotmath::ValueToLocation(values[i], m_num_points);
        } else if (m_cursor_mode == 2) {
            m_cursor_values[i] = values[i];
            m_cursor_locations[i] = values[i];
        }
    }
    Refresh(true, nullptr);
}

void CGenGraph::SetLineColor(wxColour line, wxColour second)
{
    m_line_color = line;
    m_second_line_color = second;
}

void CGenGraph::ReDrawGraph()
{
    UpdateGraphData();
}

// CreateGraphDisplayList picks the first source it finds in a fixed order, so a leftover pointer
// could hide the new source. Only the references are dropped; nothing they point to is deleted.
// The point count and the graph type are kept, so a caller sets them if they have to change.
void CGenGraph::ClearSources()
{
    m_dspl_channel = nullptr;
    TakeChannels(false);
    m_marker_indexes = nullptr;
    m_data = nullptr;
    m_event_data = nullptr;
    m_point_sets.clear();
    m_series.clear();
    m_set_colors.clear();
    m_set_styles.clear();
}

void CGenGraph::SetDsplChannel(CDisplayChannel* channel, std::vector<int>* markers)
{
    ClearSources();
    m_dspl_channel = channel;
    TakeChannels(channel != nullptr);
    m_marker_indexes = markers;
    if (channel) {
        m_line_color = channel->GetLineColor();
        m_num_points = CDisplayChannel::m_num_data_points.load();
        // The cursors start at the class-wide cursor points, so this plot opens with the positions
        // the channels already use. The conversion needs the m_num_points just loaded above.
        const int indexes[2] = {CDisplayChannel::GetCursor1PointIndex(), CDisplayChannel::GetCursor2PointIndex()};
        for (int i = 0; i < 2; ++i) {
            m_cursor_values[i] = static_cast<float>(indexes[i]);
            m_cursor_locations[i] = plotmath::ValueToLocation(static_cast<float>(indexes[i]), m_num_points);
        }
    }
    UpdateGraphData();
}

void CGenGraph::UpdateData(float* data, int count, int rows, float* events)
{
    ClearSources();
    // The array is not copied, so it must stay alive and hold at least count times rows floats
    // until another source is set. The optional events array needs count entries. The graph type
    // is left unchanged and decides how DrawArray reads the rows.
    m_data = data;
    m_num_points = count;
    m_num_rows = rows;
    m_event_data = events;
    UpdateGraphData();
}

void CGenGraph::UpdateData(std::vector<std::deque<float>*> series, std::vector<wxColour> colours)
{
    ClearSources();
    m_num_points = 0;
    m_num_rows = 0;
    m_series = std::move(series);
    m_set_colors = std::move(colours);
    // Missing colours are filled up with the second line colour: three series with one colour draw
    // the first in that colour and the other two in the second line colour.
    if (m_set_colors.size() < m_series.size())
        m_set_colors.resize(m_series.size(), m_second_line_color);
    m_graph_type = 6;
    UpdateGraphData();
}

void CGenGraph::UpdateData(std::vector<std::vector<CRealPoint>*>& sets, std::vector<wxColour>& colours,
                           std::vector<int> styles)
{
    ClearSources();
    m_num_points = 0;
    m_num_rows = 0;
    m_point_sets = sets;
    m_set_colors = colours;
    // With no colours at all the first set takes the main line colour, and the resize below gives
    // the remaining sets the second one.
    if (m_set_colors.empty())
        m_set_colors.push_back(m_line_color);
    if (m_set_colors.size() < m_point_sets.size())
        m_set_colors.resize(m_point_sets.size(), m_second_line_color);
    m_set_styles = std::move(styles);
    // The default styles are dots for the first set, separate segments for the second and
    // connected lines from the third on. Four sets without styles thus get 0, 1, 2, 2.
    if (m_set_styles.empty())
        m_set_styles = {0, 1};
    if (m_set_styles.size() < m_point_sets.size())
        m_set_styles.resize(m_point_sets.size(), 2);
    m_graph_type = 6;
    UpdateGraphData();
}

int CGenGraph::GetCursorLocations(int& mode, std::vector<float>& values)
{
    mode = m_cursor_mode;
    // Hands out the cursors' values, not their drawn locations: point positions in mode 1, graph
    // heights in mode 2. The previous contents of the vector are replaced.
    values.assign(m_cursor_values, m_cursor_values + m_cursor_count);
    return 0;
}

void CGenGraph::SetPolygonCursor(std::vector<CRealPoint>& corners, wxColour colour)
{
    m_cursor_mode = 4;
    m_polygon = corners;
    m_cursor_color = colour;
}

std::vector<CRealPoint>* CGenGraph::GetPolygonCursor(int& edge)
{
    // m_selected_cursor counts from 1, so a selection of 3 gives edge 2, and a negative edge means
    // that none is held. The returned pointer leads to the graph's own corners, so changes made
    // through it alter the polygon that is drawn.
    edge = m_selected_cursor - 1;
    return &m_polygon;
}

void CGenGraph::SetAxis(CAxisPanel* x_axis, CAxisPanel* y_axis)
{
    m_gen_x_axis = x_axis;
    m_gen_y_axis = y_axis;
}

// Tells only that a source was set, not that it has anything to draw. Invalid channels, null
// entries and empty sets are sorted out later by the drawing methods.
bool CGenGraph::HasSource() const
{
    if (m_data || m_dspl_channel)
        return true;
    return !m_point_sets.empty() || !m_series.empty();
}

void CGenGraph::DrawGrid()
{
    plotgl::Colour(m_display_settings.m_grid_color);
    // Without axes the grid falls back to a fixed number of divisions. With only one axis linked,
    // lines are drawn for that direction alone, at the axis's minor ticks.
    if (!m_gen_x_axis && !m_gen_y_axis) {
        plotgl::DivisionGrid(m_display_settings.m_grid_x_divisions, m_display_settings.m_grid_y_divisions);
        return;
    }
    glBegin(GL_LINES);
    if (m_gen_x_axis)
        for (double f : m_gen_x_axis->GetMinorTicks())
            plotgl::VerticalAt(CGraphCoords::FractionToGraph(f));
    if (m_gen_y_axis)
        for (double f : m_gen_y_axis->GetMinorTicks())
            plotgl::HorizontalAt(CGraphCoords::FractionToGraph(f));
    glEnd();
}

void CGenGraph::CreateGraphDisplayList()
{
    if (!HasSource())
        return;
    plotgl::Background(m_display_settings.m_graph_background);
    DrawGrid();
    // Only DrawChannel fills these again, so clearing them here keeps the marks of an earlier
    // drawing from surviving a change of source or graph type.
    m_marks_have_labels = false;
    m_mark_lines.clear();
    glLineWidth(1.0f);
    // The array goes first, then a valid channel, then series, then point sets. A channel that is
    // not valid falls through to DrawPointSets, which finds no sets and draws nothing, leaving
    // just the background and the grid.
    if (m_data)
        DrawArray();
    else if (m_dspl_channel && m_dspl_channel->IsValid())
        DrawChannel();
    else if (m_point_sets.empty() && !m_series.empty())
        DrawSeries();
    else
        DrawPointSets();
    glLineWidth(1.0f);
}

void CGenGraph::DrawChannel()
{
    const CDisplaySettings& live = LiveSettings();
    // The count is read once, so the trace, separators and marks of this drawing are placed
    // against the same length even if points are added meanwhile. With fewer than two points there
    // is no line to draw, and the method stops after storing the count.
    const long n = CDisplayChannel::m_num_data_points.load();
    m_num_points = static_cast<int>(n);
    if (n < 2)
        return;
    glLineWidth(1.0f);
    plotgl::Colour(m_line_color);
    {
        // The block ends the strip's lifetime before the line width changes and the next glBegin
        // follows, neither of which OpenGL accepts between glBegin and glEnd.
        plotgl::Strip strip;
        for (long i = 0; i < n; ++i)
            strip.Add(CGraphCoords::IndexToGraphX(i, n),
                      CGraphCoords::ScaledToGraphY(m_dspl_channel->GetScaledDataForGraph(static_cast<int>(i))));
    }
    const marklines::SeparatorLines lines = marklines::SeparatorLineIndexes(
        CDisplayChannel::GetBlockSeparators(), n, m_width, live.m_block_separator_width,
        marklines::IndexScale::OverPointCount);
    plotgl::LineWidth(lines.line_width);
    plotgl::Colour(live.m_block_separator_color);
    glBegin(GL_LINES);
    for (int s : lines.indexes)
        plotgl::VerticalAt(static_cast<float>(plotmath::IndexToGraphXOverN(s, n)));
    glEnd();
    // The markers are read through the caller's pointer at each drawing, so that vector must
    // outlive its use here.
    if (m_marker_indexes) {
        glLineWidth(1.0f);
        plotgl::Colour(kMarkerColour);
        glBegin(GL_LINES);
        for (int k : *m_marker_indexes)
            plotgl::VerticalAt(static_cast<float>(plotmath::IndexToGraphXOverN(k, n)));
        glEnd();
    }
    if (m_graph_type != 5)
        return;
    plotgl::LineWidth(live.m_mark_line_width);
    plotgl::Colour(live.m_mark_line_color);
    if (CDisplayChannel::p_mark_vector) {
        // The lock is held while the shared mark list is read and its lines are drawn. It is
        // released at the end of the block, before the labels are printed.
        std::lock_guard<std::mutex> lock(CDisplayChannel::m_display_mutex);
        // One line per mark position: many marks on one point or one pixel column draw one line.
        constexpr auto scale = marklines::IndexScale::OverPointCount;
        const marklines::MarkLines lines = marklines::MarkLineIndexes(
            *CDisplayChannel::p_mark_vector, {m_dspl_channel->GetMappedIndex()}, n, m_width, scale);
        glBegin(GL_LINES);
        for (int index : lines.indexes)
            plotgl::VerticalAt(static_cast<float>(marklines::MarkLineX(index, n, m_width, scale)));
        glEnd();
        m_mark_lines = lines.indexes;
        m_marks_have_labels = lines.has_labels;
    }
    glLineWidth(1.0f);
    if (m_marks_have_labels && m_glfont) {
        plotgl::Colour(live.m_mark_line_color);
        m_glfont->print(m_dspl_channel, static_cast<float>(m_width), static_cast<float>(m_height),
                        static_cast<float>(n));
    }
}

void CGenGraph::DrawSeries()
{
    glLineWidth(1.0f);
    for (size_t s = 0; s < m_series.size(); ++s) {
        const std::deque<float>* series = m_series[s];
        if (!series)
            continue;
        const long length = static_cast<long>(series->size());
        // Each series is stretched over the full width by its own length, so one of 10 points and
        // one of 100 both reach from edge to edge. The count left for placing cursors is that of
        // the last series that is not null.
        m_num_points = static_cast<int>(length);
        if (length < 2)
            continue;
        plotgl::Colour(s < m_set_colors.size() ? m_set_colors[s] : m_second_line_color);
        plotgl::Strip strip;
        for (long i = 0; i < length; ++i)
            strip.Add(CGraphCoords::IndexToGraphX(i, length), CGraphCoords::ScaledToGraphY((*series)[static_cast<size_t>(i)]));
    }
}

void CGenGraph::DrawPointSets()
{
    // Point coordinates are fractions of the plot, so 0 maps to -1, 0.25 to -0.5 and 1 to 1.
    auto gx = [](const CRealPoint& p) { return static_cast<float>(-1.0 + 2.0 * p.x); };
    auto gy = [](const CRealPoint& p) { return static_cast<float>(-1.0 + 2.0 * p.y); };
    for (size_t s = 0; s < m_point_sets.size(); ++s) {
        const std::vector<CRealPoint>* set = m_point_sets[s];
        if (!set || set->empty())
            continue;
        plotgl::Colour(s < m_set_colors.size() ? m_set_colors[s] : m_second_line_color);
        const int style = s < m_set_styles.size() ? m_set_styles[s] : 2;
        switch (style) {
        case 0: {
            glPointSize(4.0f);
            plotgl::Strip points(GL_POINTS);
            for (const CRealPoint& p : *set)
                points.Add(gx(p), gy(p));
            // The strip is closed before the point size is reset, since glPointSize is not allowed
            // inside an open glBegin. Style 3 needs the same order for its line width.
            points.End();
            glPointSize(1.0f);
            break;
        }
        case 1: {
            glBegin(GL_LINES);
            // Points are taken in pairs, each pair a segment of its own. With five points, two
            // segments are drawn and the last point is ignored.
            for (size_t i = 0; i + 1 < set->size(); i += 2) {
                const CRealPoint& a = (*set)[i];
                const CRealPoint& b = (*set)[i + 1];
                const float coords[4] = {gx(a), gy(a), gx(b), gy(b)};
                // Both ends are checked before either is sent. Sending just the valid end would
                // shift the pairing of all later vertices in this GL_LINES batch.
                if (std::all_of(std::begin(coords), std::end(coords), [](float v) { return std::isfinite(v); })) {
                    glVertex2f(coords[0], coords[1]);
                    glVertex2f(coords[2], coords[3]);
                }
            }
            glEnd();
            break;
        }
        case 2:
        case 3: {
            glLineWidth(style == 3 ? 2.0f : 1.0f);
            plotgl::Strip strip;
            for (const CRealPoint& p : *set)
                strip.Add(gx(p), gy(p));
            strip.End();
            glLineWidth(1.0f);
            break;
        }
        default:
            break;
        }
    }
}

void CGenGraph::DrawArray()
{
    const long n = m_num_points;
    const long rows = m_num_rows;
    if (n <= 0 || rows <= 0)
        return;
    // Rows lie one after another in the array: with 100 points per row, point 5 of row 2 is
    // element 205.
    auto value = [this, n](long row, long i) { return m_data[row * n + i]; };
    auto x = [n](long i) { return CGraphCoords::IndexToGraphX(i, n); };
    auto y = [](float v) { return CGraphCoords::ScaledToGraphY(v); };
    switch (m_graph_type) {
    case 0:
        if (n >= 2) {
            for (long row = 0; row < rows; ++row) {
                plotgl::Colour(row == 0 ? m_line_color : m_second_line_color);
                plotgl::Strip strip;
                for (long i = 0; i < n; ++i)
                    strip.Add(x(i), y(value(row, i)));
            }
        }
        if (m_event_data) {
            glColor3ub(0, 0, 0);
            glBegin(GL_LINES);
            for (long i = 0; i < n; ++i)
                if (m_event_data[i] > 0.0f)
                    plotgl::VerticalAt(static_cast<float>(plotmath::IndexToGraphXOverN(static_cast<double>(i), n)));
            glEnd();
        }
        break;
    // Fills the area under the first row, one quad per pair of neighbours, down to the lower edge
    // at -1. A pair with a value that is not finite is left out and shows as a gap.
    case 1:
        if (n >= 2) {
            plotgl::Colour(m_line_color);
            glBegin(GL_QUADS);
            for (long i = 0; i + 1 < n; ++i) {
                const float y0 = y(value(0, i));
                const float y1 = y(value(0, i + 1));
                if (!std::isfinite(y0) || !std::isfinite(y1))
                    continue;
                glVertex2f(x(i), y0);
                glVertex2f(x(i), -1.0f);
                glVertex2f(x(i + 1), -1.0f);
                glVertex2f(x(i + 1), y1);
            }
            glEnd();
        }
        break;
    // Draws steps by giving each x the previous value and then its own. The values 1, 3, 2 produce
    // heights 1, 1 at the first point, 1, 3 at the second and 3, 2 at the third. The first point
    // has no predecessor and uses itself.
    case 2:
        if (n >= 2) {
            plotgl::Colour(m_line_color);
            plotgl::Strip strip;
            for (long i = 0; i < n; ++i) {
                strip.Add(x(i), y(value(0, i > 0 ? i - 1 : 0)));
                strip.Add(x(i), y(value(0, i)));
            }
        }
        break;
    // Row 0 supplies the horizontal positions and each further row is a curve over it. Both
    // directions use the value scaling, because the horizontal position comes from data here and
    // not from an index.
    case 3:
        if (rows > 1) {
            for (long row = 1; row < rows; ++row) {
                plotgl::Colour(row == 1 ? m_line_color : m_second_line_color);
                plotgl::Strip strip;
                for (long i = 0; i < n; ++i)
                    strip.Add(y(value(0, i)), y(value(row, i)));
            }
        }
        break;
    case 4:
        if (rows > 1) {
            // Half the base of a marker triangle. At an aspect ratio of 1 it is about 0.026, which
            // with the height of 0.045 used below makes the sides equal; the ratio corrects the
            // width for plots that are not square.
            const float w = m_aspect_ratio * 0.03f * 0.866f;
            glColor3ub(0, 0, 0);
            glBegin(GL_TRIANGLES);
            for (long i = 0; i < n; ++i) {
                const float px = y(value(0, i));
                const float py = y(value(1, i));
                if (!std::isfinite(px) || !std::isfinite(py))
                    continue;
                glVertex2f(px - w, py - 0.015f);
                glVertex2f(px + w, py - 0.015f);
                glVertex2f(px, py + 0.03f);
            }
            glEnd();
            plotgl::Colour(m_line_color);
            for (long row = 2; row < rows; ++row) {
                plotgl::Strip strip;
                for (long i = 0; i < n; ++i)
                    strip.Add(y(value(0, i)), y(value(row, i)));
            }
        }
        break;
    default:
        break;
    }
}

void CGenGraph::Render(wxDC&)
{
    // Nothing to place cursors on before any data.
    if (!HasSource())
        return;
    glLineWidth(1.0f);
    // Polygon corners are used as graph coordinates without conversion, and the line loop joins
    // the last corner to the first. In modes 1 and 2 a cursor whose location is not finite is
    // skipped but keeps its place in the count.
    if (m_cursor_mode == 4) {
        if (m_polygon.size() >= 2) {
            plotgl::Colour(m_cursor_color);
            plotgl::Strip loop(GL_LINE_LOOP);
            for (const CRealPoint& p : m_polygon)
                loop.Add(static_cast<float>(p.x), static_cast<float>(p.y));
        }
    } else if (m_cursor_count >= 1) {
        plotgl::Colour(m_cursor_color);
        if (m_cursor_mode == 1) {
            glBegin(GL_LINES);
            for (int i = 0; i < m_cursor_count; ++i)
                if (std::isfinite(m_cursor_locations[i]))
                    plotgl::VerticalAt(m_cursor_locations[i]);
            glEnd();
            if (!m_cursor_labels.empty() && m_glfont)
                m_glfont->print(m_cursor_locations, m_cursor_label_y, m_cursor_labels, m_cursor_count,
                                static_cast<float>(m_height), static_cast<float>(m_width));
        } else if (m_cursor_mode == 2) {
            glBegin(GL_LINES);
            for (int i = 0; i < m_cursor_count; ++i)
                if (std::isfinite(m_cursor_locations[i]))
                    plotgl::HorizontalAt(m_cursor_locations[i]);
            glEnd();
        }
    }
    glLineWidth(1.0f);
}

void CGenGraph::MouseEvent(wxMouseEvent& event)
{
    const float w = ClickWidth();
    const wxPoint pos = event.GetPosition();
    const float x = static_cast<float>(pos.x);
    const float y = static_cast<float>(pos.y);
    // A drag takes two events. The first with the button down only selects what lies within reach,
    // and the next finds it in previous and moves it, so a moving cursor may be farther from the
    // pointer than the click width. The selection is cleared on each event, so one without the
    // button down ends the drag.
    const int previous = m_selected_cursor;
    m_selected_cursor = -1;
    const int previous_y = m_drag_last_y;
    m_drag_last_y = -1;
    m_drag_last_x = -1;
    SetCursor(wxNullCursor);
    const CGraphCoords coords = GetCoords();

    if (event.LeftIsDown() && m_cursors_movable) {
        switch (m_cursor_mode) {
        case 1:
            // On a press with several cursors within reach the last of them is selected, because
            // later matches overwrite earlier ones.
            for (int i = 0; i < m_cursor_count; ++i) {
                if (plotmath::WithinReach(x, coords.ToPixelX(m_cursor_locations[i]), w))
                    m_selected_cursor = i + 1;
                if (i + 1 == previous) {
                    m_cursor_locations[i] = plotmath::DraggedLocationX(x, m_half_width);
                    // Location and value are both updated before the event is posted, so a handler
                    // that asks for the cursors already gets the new position.
                    m_cursor_values[i] = plotmath::PixelToValue(x, m_num_points, m_half_width);
                    m_selected_cursor = i + 1;
                    PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
                    Refresh(true, nullptr);
                }
            }
            break;
        case 2:
            for (int i = 0; i < m_cursor_count; ++i) {
                if (plotmath::WithinReach(y, coords.ToPixelY(m_cursor_locations[i]), w))
                    m_selected_cursor = i + 1;
                if (i + 1 == previous) {
                    m_cursor_locations[i] = plotmath::DraggedLocationY(y, m_half_height);
                    m_cursor_values[i] = m_cursor_locations[i];
                    m_selected_cursor = i + 1;
                    PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
                    Refresh(true, nullptr);
                }
            }
            break;
        case 3:
            m_drag_last_y = pos.y;
            // The first event of a drag only records the height. Later ones measure from the event
            // before, so with heights 100, 90 and 85 the steps run from 100 to 90 and from 90 to
            // 85. m_offset thus holds one step, not the total, and a step of zero posts nothing.
            if (previous_y >= 0) {
                m_cursor_values[0] = plotmath::PixelToValue(x, m_num_points, m_half_width);
                m_offset = plotmath::OffsetStepUp(previous_y, pos.y, m_half_height);
                if (m_offset != 0.0f)
                    PostChartEvent(wxEVT_TVX_CHART_OFFSET_CHANGE);
            }
            break;
        case 4:
            // Edges are numbered from 1 in m_selected_cursor, like cursors, and are selected and
            // dragged in the same two steps. A polygon with fewer than two corners has no edge to
            // grab.
            for (size_t i = 0; i < m_polygon.size() && m_polygon.size() >= 2; ++i) {
                if (plotmath::HitsPolygonEdge(m_polygon, i, x, y, w, coords))
                    m_selected_cursor = static_cast<int>(i) + 1;
                if (static_cast<int>(i) + 1 == previous) {
                    plotmath::DragPolygonEdge(m_polygon, i, x, y, coords);
                    m_selected_cursor = previous;
                    PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
                    Refresh(true, nullptr);
                }
            }
            break;
        default:
            break;
        }
    }
    if (event.LeftUp())
        m_drag_last_y = -1;
    if (event.LeftDClick()) {
        // The position is stored before posting so that the handler can read it. This works in
        // every cursor mode, including when the cursors cannot be moved.
        m_mouse_x = coords.ToGraphX(x);
        m_mouse_y = coords.ToGraphY(y);
        PostChartEvent(wxEVT_TVX_CHART_MOUSE_DBL_CLICK);
    }
    event.Skip();
}
