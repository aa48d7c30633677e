/*
 * Draws a channel trace in two layers and turns mouse drags into changes of cursors, offset and
 * displayed time. CreateGraphDisplayList makes the lower layer of grid, separators, trace and
 * marks; Render adds the recorded display's cursors. DrawTrace picks column spans or a plain
 * strip, and a summary method that returns false hands over to the strip. The cursors' point
 * indexes in CDisplayChannel are the reference, and the static x locations here are recomputed
 * from them after a change. Live ring data is read under the shared data lock when one is set,
 * which CompileLiveFrame holds across several canvases.
 */
#include "graphs/ui/wxTvxGraph.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>

#include <wx/cursor.h>

#include "common/Events.h"
#include "graphs/GraphCoords.h"
#include "graphs/MarkLines.h"
#include "graphs/ui/GraphGL.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/TraceColumns.h"
#include "graphs/ui/tvxGLFont.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"
#include "model/CMinMaxPyramid.h"

int wxTvxGraph::m_num_cursors = 2;
double wxTvxGraph::m_cursor1_location = -0.5;
double wxTvxGraph::m_cursor2_location = 0.5;
// -10 is neither 1 nor 2 in magnitude, so MoveCursor does nothing until a cursor has been grabbed.
int wxTvxGraph::m_mouse_over_button = -10;
std::mutex* wxTvxGraph::s_data_lock = nullptr;

namespace {

// Scaled values far outside 0..1 are clipped by GL anyway; holding them to a bounded band keeps
// huge coordinates out of the clipper.
constexpr float kScaledLimit = 1.0e4f;

void Colour(const wxColour& c)
{
    glColor3ub(c.Red(), c.Green(), c.Blue());
}

// The lighter grid colour: each component c becomes (c + 512) / 3.
wxColour Lighter(const wxColour& c)
{
    // The result stays within 170..255, so the casts cannot wrap: 0 gives 170, 200 gives 237 and
    // 255 stays 255.
    return wxColour(static_cast<unsigned char>((c.Red() + 512) / 3), static_cast<unsigned char>((c.Green() + 512) / 3),
                    static_cast<unsigned char>((c.Blue() + 512) / 3));
}

// Emits two vertices across the full height; it must be called between glBegin(GL_LINES) and
// glEnd, as must HorizontalLine.
void VerticalLine(float x)
{
    glVertex2f(x, -1.0f);
    glVertex2f(x, 1.0f);
}

void HorizontalLine(float y)
{
    glVertex2f(-1.0f, y);
    glVertex2f(1.0f, y);
}

float LineWidth(int width)
{
    // glLineWidth rejects widths of zero or less, so a setting of 0 is raised to 1.
    return static_cast<float>(std::clamp(width, 1, 64));
}

// The GUI thread holds the data lock for a whole live frame (CompileLiveFrame): the strips it
// compiles do not take it again.
bool s_frame_holds_data_lock = false;

// Locks the data module's lock when one is set (and the live frame does not hold it already).
std::unique_lock<std::mutex> DataLock(std::mutex* lock)
{
    // The caller must keep the returned object in a local for as long as it reads the data. An
    // empty unique_lock owns nothing, so callers need no separate path for it. std::mutex is not
    // recursive: locking it a second time on the same thread could hang, which is what the flag
    // prevents.
    return lock && !s_frame_holds_data_lock ? std::unique_lock<std::mutex>(*lock) : std::unique_lock<std::mutex>();
}

} // namespace

wxTvxGraph::wxTvxGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name)
    : CtvxBaseGraph(parent, id, pos, size, style, name, 0)
{
}

wxTvxGraph::~wxTvxGraph() = default;

void wxTvxGraph::SetDataLock(std::mutex* lock)
{
    // Only the pointer is kept, so the mutex has to outlive its use by the canvases or be replaced
    // with null first.
    s_data_lock = lock;
}

bool wxTvxGraph::DrawsContentDirectly() const
{
    // The mode alone decides, not the point count: a short trace in Summary mode is also drawn
    // directly. The exception is a compiled live frame that needs no new compile.
    return m_trace_mode == TraceMode::Summary && !(m_live_frame_compiled && !NeedsCompile());
}

void wxTvxGraph::CompileLiveFrame(const std::vector<wxTvxGraph*>& graphs)
{
    // The order of these two locals matters. The lock is taken while the flag is still false,
    // otherwise DataLock would return an empty one; on leaving, the flag is cleared before the
    // mutex is released.
    auto lock = DataLock(s_data_lock);
    struct Held
    {
        Held() { s_frame_holds_data_lock = true; }
        ~Held() { s_frame_holds_data_lock = false; }
    } held;
    for (wxTvxGraph* graph : graphs) {
        // MakeCurrent stands last in the chain, so the GL context is switched only for a canvas
        // that passed the other tests.
        if (!graph || !graph->m_online || !graph->m_dspl_channel || !graph->ChannelsDrawable() ||
            !graph->m_dspl_channel->IsValid() || !graph->m_gl_initialized || !graph->IsShownOnScreen() ||
            !graphgl::MakeCurrent(*graph))
            continue;
        // The size is read before compiling because the trace's column layout depends on the
        // width.
        graph->ReadClientSize();
        graph->CreateDisplayList();
        graph->m_update_display_list = false;
        // Must follow the compile, since CreateGraphDisplayList clears this flag.
        graph->m_live_frame_compiled = true;
    }
}

void wxTvxGraph::SetTraceMode(TraceMode mode)
{
    if (mode == m_trace_mode)
        return;
    m_trace_mode = mode;
    // Columns gathered before the switch are dropped, so a later live summary does not continue
    // from them.
    m_live_columns.Reset();
    UpdateGraphData();
}

void wxTvxGraph::PrepareColumns(const std::vector<wxTvxGraph*>& graphs)
{
    const long n = PointCount();
    std::vector<tracecolumns::ColumnJob> jobs;
    for (wxTvxGraph* graph : graphs) {
        if (!graph || graph->m_online || !graph->m_dspl_channel || !graph->ChannelsDrawable() ||
            !graph->m_dspl_channel->IsValid())
            continue;
        // Both the choice of spans and the job itself use the width, so it is refreshed first.
        graph->ReadClientSize();
        if (!tracecolumns::UseSpans(graph->m_trace_mode, n, graph->m_width))
            continue;
        // The job points at the canvas's own cache, the one DrawOfflineSummary passes to
        // OfflineExtremes when it paints. The canvases must therefore stay alive until
        // PrepareExtremes returns.
        jobs.push_back({graph->m_dspl_channel, n, graph->m_width, &graph->m_column_cache});
    }
    tracecolumns::PrepareExtremes(jobs);
}

long wxTvxGraph::PointCount()
{
    // The relaxed load yields just the count and orders nothing else in memory; sample data still
    // needs its lock. A negative count is treated as 0.
    return std::max(0, CDisplayChannel::m_num_data_points.load(std::memory_order_relaxed));
}

void wxTvxGraph::UpdateLocationsFromIndexes(long n)
{
    // The mapping divides by n - 1, so with fewer than two points the old locations are left as
    // they are.
    if (n < 2)
        return;
    // With n = 101, index 25 gives -1 + 50 / 100 = -0.5.
    m_cursor1_location = CGraphCoords::IndexToX(CDisplayChannel::GetCursor1PointIndex(), n);
    m_cursor2_location = CGraphCoords::IndexToX(CDisplayChannel::GetCursor2PointIndex(), n);
}

// ---- Cursors

int wxTvxGraph::SetNumCursors(int count, bool force, bool online, int)
{
    // Stored ahead of the early return, so switching between live and recorded takes effect even
    // when the count is unchanged.
    m_online = online;
    count = std::clamp(count, 0, 2);
    if (!force && count == m_num_cursors)
        return m_num_cursors;
    m_num_cursors = count;
    m_cursor1_location = count == 1 ? 0.0 : -0.3;
    m_cursor2_location = 0.3;
    if (m_dspl_channel) {
        CDisplayChannel::m_num_cursors = count;
        const long n = PointCount();
        if (n >= 2) {
            CDisplayChannel::SetBothCursorsPointIndex(CGraphCoords::XToIndex(m_cursor1_location, n),
                                                      CGraphCoords::XToIndex(m_cursor2_location, n), online);
            // Reading the locations back puts the lines exactly on points. With n = 11 the points
            // stand 0.2 apart, so -0.3 falls between -0.4 and -0.2 and cannot be kept.
            UpdateLocationsFromIndexes(n);
        }
    }
    Refresh(false);
    return m_num_cursors;
}

void wxTvxGraph::SetCursorPosition(long first, long second)
{
    if (!m_dspl_channel || !m_dspl_channel->IsValid())
        return;
    // This method changes state without calling Refresh, unlike MoveCursor, so repainting is left
    // to the caller.
    CDisplayChannel::SetCursorPositions(first, second);
    UpdateLocationsFromIndexes(PointCount());
}

void wxTvxGraph::MoveCursor(int step)
{
    if (!m_dspl_channel || !m_dspl_channel->IsValid() || step == 0)
        return;
    const long n = PointCount();
    if (n < 2)
        return;
    // The sign tells only whether the pointer holds the cursor now, so 2 and -2 both select cursor
    // 2.
    const int which = std::abs(m_mouse_over_button);
    if (which != 1 && which != 2)
        return;
    // The step starts where the cursor stands, wherever it was last moved.
    UpdateLocationsFromIndexes(n);
    double& location = which == 1 ? m_cursor1_location : m_cursor2_location;
    if ((step > 0 && location >= 1.0) || (step < 0 && location <= -1.0))
        return;
    const long before1 = CDisplayChannel::GetCursor1PointIndex();
    const long before2 = CDisplayChannel::GetCursor2PointIndex();
    const long old_index = which == 1 ? before1 : before2;
    // Neighbouring points are 2 / (n - 1) apart: with n = 201 a step of 3 moves the location by
    // 0.03. The clamp stops a large step at the edge.
    location = std::clamp(location + static_cast<double>(step) * 2.0 / static_cast<double>(n - 1), -1.0, 1.0);
    auto set = [&](long index) {
        return which == 1 ? CDisplayChannel::SetCursor1PointIndex(index, m_online)
                          : CDisplayChannel::SetCursor2PointIndex(index, m_online);
    };
    // The setter's return value becomes the held cursor, so later steps follow whichever cursor it
    // reports.
    m_mouse_over_button = set(CGraphCoords::XToIndex(location, n));
    // Converting the location back to an index can land on the point it started from. If neither
    // cursor moved, the step is applied to the index itself so that it is not lost.
    if (CDisplayChannel::GetCursor1PointIndex() == before1 && CDisplayChannel::GetCursor2PointIndex() == before2)
        m_mouse_over_button = set(old_index + step);
    UpdateLocationsFromIndexes(n);
    Refresh(false);
}

void wxTvxGraph::Render(wxDC&)
{
    if (!m_dspl_channel || !m_dspl_channel->IsValid() || m_num_cursors == 0)
        return;
    const long n = PointCount();
    if (n < 2)
        return;
    // The swap comes before the locations are computed, so that these follow the final order of
    // the indexes.
    if (m_num_cursors == 2)
        CDisplayChannel::SwapIfCursor1AfterCursor2();
    UpdateLocationsFromIndexes(n);
    // A live display keeps its locations up to date but draws no cursor lines.
    if (m_online)
        return;
    const CDisplaySettings* settings = CDisplayChannel::p_display_settings;
    glLineWidth(LineWidth(settings ? settings->m_cursor_width : 1));
    Colour(settings ? settings->m_cursor_color : wxColour(0, 0, 255));
    auto cursor = [&](double location, int index) {
        const float x = static_cast<float>(location);
        glBegin(GL_LINES);
        VerticalLine(x);
        // A short horizontal tick marks the trace value on the cursor line. It is 0.02 wide in a
        // range of 2, or 1 % of the canvas. If the value is not finite, the vertical line is still
        // drawn without the tick.
        const float v = m_dspl_channel->GetScaledDataForGraph(index);
        if (std::isfinite(v)) {
            const float y = CGraphCoords::ScaledToGraphY(std::clamp(v, -kScaledLimit, kScaledLimit));
            glVertex2f(x - 0.01f, y);
            glVertex2f(x + 0.01f, y);
        }
        glEnd();
    };
    cursor(m_cursor1_location, CDisplayChannel::GetCursor1PointIndex());
    if (m_num_cursors == 2)
        cursor(m_cursor2_location, CDisplayChannel::GetCursor2PointIndex());
    glLineWidth(1.0f);
}

// ---- Mouse

long wxTvxGraph::PixelToIndex(double px, long n) const
{
    // Needs a half width above zero, which MouseEvent checks. With a half width of 400 and n =
    // 101, pixel 600 gives x = 0.5 and so index 75.
    return CGraphCoords::XToIndex(px / m_half_width - 1.0, n);
}

void wxTvxGraph::MouseEvent(wxMouseEvent& event)
{
    if (!m_dspl_channel || !ChannelsDrawable())
        return;
    // A canvas without size cannot place the pointer.
    if (!m_dspl_channel->IsValid() || m_half_width <= 0.0f || m_half_height <= 0.0f)
        return;
    const long n = PointCount();
    // Holding x at 0 or more keeps a drag beyond the left edge distinct from -1, the value that
    // means no sideways drag is under way.
    const int x = std::max(0, event.GetX());
    const int y = event.GetY();
    // Saved before the sign is flipped: 1 or 2 here means the cursor was already held at the
    // previous event. That separates continuing a drag from first pressing on a cursor.
    const int previous_button = m_mouse_over_button;
    if (m_mouse_over_button > 0)
        m_mouse_over_button = -m_mouse_over_button;
    const int previous_y = m_drag_last_y;
    const int previous_x = m_drag_last_x;
    // The drag origin lasts for one event and is set again only by the branch that continues the
    // drag. An event with the button up thus ends it, and the next press starts without a jump.
    m_drag_last_y = -1;
    m_drag_last_x = -1;
    SetCursor(wxNullCursor);

    if (event.LeftIsDown()) {
        if (event.ControlDown()) {
            SetCursor(wxCursor(wxCURSOR_HAND));
            m_drag_last_x = x;
            if (previous_x >= 0) {
                // Dragging across the whole width shifts the time by n points. With n = 1000 and a
                // half width of 400, 8 pixels give 1000 * 0.5 * 8 / 400 = 10 points.
                const double d = static_cast<double>(n) * 0.5 * static_cast<double>(x - previous_x) / m_half_width;
                if (d != 0.0)
                    m_dspl_channel->AddTimeOffsetPoints(d);
            }
        } else {
            const CDisplaySettings* settings = CDisplayChannel::p_display_settings;
            const double w = settings ? settings->m_cursor_click_width : 5;
            // The cursors' pixel columns, from their indexes so that whole columns come out exact.
            auto column = [&](int index, double location) {
                // With n = 101 and a half width of 400, index 25 stands at pixel 200; a click
                // width of 5 then accepts pixels 196 to 204, as the comparisons are strict.
                return n >= 2 ? static_cast<double>(index) * 2.0 * m_half_width / static_cast<double>(n - 1)
                              : m_half_width * (location + 1.0);
            };
            const double c1 = column(CDisplayChannel::GetCursor1PointIndex(), m_cursor1_location);
            const double c2 = column(CDisplayChannel::GetCursor2PointIndex(), m_cursor2_location);
            if (m_num_cursors > 0 && c1 - w < x && x < c1 + w)
                m_mouse_over_button = 1;
            // Tested second, so cursor 2 wins where the two grab zones overlap.
            if (m_num_cursors == 2 && c2 - w < x && x < c2 + w)
                m_mouse_over_button = 2;
            const long before1 = CDisplayChannel::GetCursor1PointIndex();
            const long before2 = CDisplayChannel::GetCursor2PointIndex();
            // The drag follows the cursor held at the previous event, not the hit test above, so a
            // fast pointer that leaves the grab zone does not lose it. The first press only
            // selects the cursor; movement starts with the next event.
            if (m_num_cursors > 0 && n >= 2 && previous_button == 1) {
                m_cursor1_location = x / m_half_width - 1.0;
                m_mouse_over_button = CDisplayChannel::SetCursor1PointIndex(PixelToIndex(x, n), m_online);
            } else if (m_num_cursors == 2 && n >= 2 && previous_button == 2) {
                m_cursor2_location = x / m_half_width - 1.0;
                m_mouse_over_button = CDisplayChannel::SetCursor2PointIndex(PixelToIndex(x, n), m_online);
            } else {
                if (m_mouse_over_button <= 0)
                    SetCursor(wxCursor(wxCURSOR_HAND));
                m_drag_last_y = y;
                if (previous_y >= 0) {
                    const double range = m_dspl_channel->GetYMax() - m_dspl_channel->GetYMin();
                    // Dragging over the full height equals the whole y range. With a half height
                    // of 200 and a range of 10, 20 pixels downwards give 20 / 200 * 10 / 2 = 0.5.
                    const double step = static_cast<double>(y - previous_y) / m_half_height * range / 2.0;
                    m_offset_step = static_cast<float>(step);
                    if (step != 0.0 && std::isfinite(step)) {
                        // The offset is applied before the event is posted, so a handler finds the
                        // new value.
                        m_dspl_channel->AddOffset(static_cast<float>(step));
                        PostChartEvent(wxEVT_TVX_CHART_OFFSET_CHANGE);
                    }
                }
            }
            if (previous_button == 1 || previous_button == 2) {
                // Pointer moves that stay within one point change no index and post nothing. Both
                // indexes are compared, so a change to either cursor counts.
                if (CDisplayChannel::GetCursor1PointIndex() != before1 ||
                    CDisplayChannel::GetCursor2PointIndex() != before2)
                    PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
                // Replaces the raw pointer location with that of the stored index, so the line
                // snaps to a point.
                UpdateLocationsFromIndexes(n);
                Refresh(false);
            }
        }
        // If cursor 2 still stands beyond the right edge, its location and its index are both put
        // on the last point, n - 1.
        if (m_cursor2_location > 1.0) {
            m_cursor2_location = 1.0;
            CDisplayChannel::SetCursor2PointIndex(n - 1, m_online);
        }
    }
    // Posted on release after a drag as well as after a plain click.
    if (event.LeftUp())
        PostChartEvent(wxEVT_COMMAND_BUTTON_CLICKED);
    event.Skip();
}

// ---- The static picture

void wxTvxGraph::DrawBackgroundAndGrid(const CDisplaySettings* settings, const CAxisPanel* x_axis,
                                       const CAxisPanel* y_axis)
{
    const wxColour background = settings ? settings->GetCurrentBackGroundColor() : wxColour(255, 255, 255);
    const wxColour grid = settings ? settings->m_grid_color : wxColour(200, 200, 200);
    const wxColour lighter = Lighter(grid);
    // Division counts from a damaged record are held to a drawable number.
    const int xdiv = std::clamp(settings ? settings->m_grid_x_divisions : 9, 0, 1000);
    const int ydiv = std::clamp(settings ? settings->m_grid_y_divisions : 9, 0, 1000);
    const int minor_time = std::clamp(settings ? settings->m_num_minor_time_divisions : 0, 0, 1000);

    Colour(background);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();

    glLineWidth(1.0f);
    // Linked axes supply the line positions. If only the x axis is given, no horizontal lines are
    // drawn; if only the y axis is given, the vertical lines fall back to fixed quarters. Uniform
    // divisions serve a canvas with neither. Minor ticks are drawn first so that the major lines
    // cover them where they coincide.
    if (x_axis || y_axis) {
        if (y_axis) {
            Colour(lighter);
            glBegin(GL_LINES);
            for (double t : y_axis->GetMinorTicks())
                HorizontalLine(CGraphCoords::FractionToGraph(t));
            glEnd();
            Colour(grid);
            glBegin(GL_LINES);
            for (double t : y_axis->GetMajorTicks())
                HorizontalLine(CGraphCoords::FractionToGraph(t));
            glEnd();
        }
        if (x_axis) {
            Colour(lighter);
            glBegin(GL_LINES);
            for (double t : x_axis->GetMinorTicks())
                VerticalLine(CGraphCoords::FractionToGraph(t));
            glEnd();
            Colour(grid);
            glBegin(GL_LINES);
            for (double t : x_axis->GetMajorTicks())
                VerticalLine(CGraphCoords::FractionToGraph(t));
            glEnd();
        } else {
            Colour(grid);
            glBegin(GL_LINES);
            VerticalLine(-0.5f);
            VerticalLine(0.0f);
            VerticalLine(0.5f);
            glEnd();
            if (minor_time > 0) {
                Colour(lighter);
                glBegin(GL_LINES);
                // Each pass places one line in every quarter of the width. k starts at 1 because 0
                // would fall on the left edge and the quarter lines. With 5 divisions, t runs
                // through 0.1, 0.2, 0.3 and 0.4; with 1 division nothing is drawn.
                for (int k = 1; k < minor_time; ++k) {
                    const float t = 0.5f * static_cast<float>(k) / static_cast<float>(minor_time);
                    VerticalLine(t - 1.0f);
                    VerticalLine(t - 0.5f);
                    VerticalLine(t);
                    VerticalLine(t + 0.5f);
                }
                glEnd();
            }
        }
        return;
    }
    Colour(grid);
    glBegin(GL_LINES);
    // Lines start at the lower edge and leave out the upper one: 4 divisions give -1, -0.5, 0 and
    // 0.5. With 0 divisions the body never runs, so nothing is divided by zero.
    for (int j = 0; j < ydiv; ++j)
        HorizontalLine(-1.0f + static_cast<float>(j) * 2.0f / static_cast<float>(ydiv));
    for (int j = 0; j < xdiv; ++j)
        VerticalLine(-1.0f + static_cast<float>(j) * 2.0f / static_cast<float>(xdiv));
    glEnd();
}

void wxTvxGraph::CreateGraphDisplayList()
{
    // A picture drawn or compiled here replaces the live frame (CompileLiveFrame sets it again).
    m_live_frame_compiled = false;
    m_mark_lines.clear();
    const bool valid = m_dspl_channel && m_dspl_channel->IsValid();
    // The shared settings are used only with a valid channel; null selects the built-in default
    // colours and divisions.
    const CDisplaySettings* settings = valid ? CDisplayChannel::p_display_settings : nullptr;
    DrawBackgroundAndGrid(settings, m_x_axis, m_y_axis);
    // Both flags are reset before the early return, so a canvas that loses its channel does not
    // keep the results of its previous picture.
    m_marks_have_labels = false;
    m_last_trace_summary = false;
    if (!valid)
        return;
    const long n = PointCount();
    // The block lines lie under the trace: however many, the trace shows over them.
    if (!m_online)
        DrawSeparators(settings, n);
    DrawTrace(settings, n);
    // Drawn after the trace, so the mark lines cross over it.
    DrawMarks(settings, n);
}

void wxTvxGraph::DrawTrace(const CDisplaySettings* settings, long n)
{
    // Fewer than two points cannot be placed along x.
    if (n < 2)
        return;
    m_trace_line_width = LineWidth(settings ? settings->m_graph_line_width : 1);
    glLineWidth(m_trace_line_width);
    Colour(m_line_color);
    const bool summary = tracecolumns::UseSpans(m_trace_mode, n, m_width);
    if (m_online) {
        // The lock covers the summary attempt and the strip that may replace it, so both read the
        // ring in the same state.
        auto lock = DataLock(s_data_lock);
        if (!(summary && DrawOnlineSummary(n))) {
            // Whenever the strip is drawn instead, the kept columns are dropped, so that a later
            // summary does not build on columns that missed samples.
            m_live_columns.Reset();
            DrawOnlineStrip(n);
        }
    } else {
        m_live_columns.Reset();
        if (!(summary && DrawOfflineSummary(n)))
            DrawOfflineStrip(n);
    }
    glLineWidth(1.0f);
}

void wxTvxGraph::DrawOfflineStrip(long n)
{
    glBegin(GL_LINE_STRIP);
    for (long i = 0; i < n; ++i) {
        const float v = m_dspl_channel->GetScaledDataForGraph(static_cast<int>(i));
        // Tested before the clamp, which would turn an infinite value into an ordinary point at
        // the limit.
        if (!std::isfinite(v)) {
            // A value that cannot be placed breaks the line.
            glEnd();
            // Starting a new strip leaves a gap at the bad value. A single finite value between
            // two bad ones shows nothing, since a strip needs two vertices.
            glBegin(GL_LINE_STRIP);
            continue;
        }
        glVertex2f(static_cast<float>(CGraphCoords::IndexToX(static_cast<double>(i), n)),
                   CGraphCoords::ScaledToGraphY(std::clamp(v, -kScaledLimit, kScaledLimit)));
    }
    glEnd();
}

long wxTvxGraph::WindowPoints(long n)
{
    const long held = CDisplayChannel::m_online_display_points.load(std::memory_order_relaxed);
    // The result is at least 1, even when no points are held. Raising the upper bound to 1 keeps
    // the bounds in order, which std::clamp requires.
    return std::clamp(held, 1L, std::max(1L, n));
}

void wxTvxGraph::DrawOnlineStrip(long n)
{
    int start = 0;
    const int size = m_dspl_channel->GetOnlineBufferSize(start);
    if (size <= 0)
        return;
    // A start outside the buffer falls back to 0, so the reads below stay within size.
    if (start < 0 || start >= size)
        start = 0;
    // The window holds its points (a sweep being recorded has fewer than the axis spans).
    const long count = std::min<long>({n, size, WindowPoints(n)});
    glBegin(GL_LINE_STRIP);
    int index = start;
    for (long k = 1; k <= count; ++k) {
        const float v = m_dspl_channel->GetOnlineScaledDataForGraph(index);
        // Advanced before the finite test, so that the continue below cannot skip it. With size 8
        // and start 6 the reads go 6, 7, 0, 1 and so on.
        if (++index >= size)
            index = 0;
        if (!std::isfinite(v)) {
            glEnd();
            glBegin(GL_LINE_STRIP);
            continue;
        }
        // One step right of the recorded mapping: the newest sample lies one step beyond the edge.
        glVertex2f(static_cast<float>(CGraphCoords::IndexToX(static_cast<double>(k), n)),
                   CGraphCoords::ScaledToGraphY(std::clamp(v, -kScaledLimit, kScaledLimit)));
    }
    glEnd();
}

bool wxTvxGraph::DrawOfflineSummary(long n)
{
    // Without usable extremes this returns false before drawing anything, and DrawTrace draws the
    // strip. Scale then changes lo and hi in place, so it must run before DrawSpans.
    std::vector<float> lo, hi;
    if (!tracecolumns::OfflineExtremes(m_dspl_channel->GetDisplayData(), m_dspl_channel->GetDisplaySummary(), n,
                                       m_width, lo, hi, &m_column_cache))
        return false;
    tracecolumns::Scale(lo, hi, m_dspl_channel->GetYMin(), m_dspl_channel->GetRange());
    tracecolumns::DrawSpans(tracecolumns::UniformEdges(m_width), lo, hi, m_width, m_height, m_trace_line_width);
    m_last_trace_summary = true;
    return true;
}

bool wxTvxGraph::DrawOnlineSummary(long n)
{
    const std::deque<float>* ring = m_dspl_channel->GetOnlineData();
    int start = 0;
    const int size = m_dspl_channel->GetOnlineBufferSize(start);
    // The ring must hold all n points of the axis; a shorter one is left to the strip.
    if (!ring || size <= 0 || n > size || n > static_cast<long>(ring->size()))
        return false;
    // Rounds (n - 1) / width up: 2501 points on 1000 pixels give (2500 + 999) / 1000 = 3 samples
    // per column.
    const long per_column = (n - 1 + m_width - 1) / m_width;
    m_live_columns.Update(*ring, size, start, static_cast<int>(WindowPoints(n)), per_column);
    if (!m_live_columns.IsStarted())
        return false;
    const auto& columns = m_live_columns.GetColumns();
    // Column starts count absolute samples, so the window's start is subtracted to place them.
    // With n = 2001, a column starting at 1199 in a window starting at 1000 gets position 200,
    // which is x = -0.8.
    const long window_start = m_live_columns.GetWindowStart();
    std::vector<float> lo, hi, edges;
    lo.reserve(columns.size());
    hi.reserve(columns.size());
    edges.reserve(columns.size() + 1);
    for (const CLiveColumnSummary::Column& c : columns) {
        lo.push_back(c.lo);
        hi.push_back(c.hi);
        // The live trace is drawn one step right of the recorded mapping.
        edges.push_back(static_cast<float>(CGraphCoords::IndexToX(static_cast<double>(c.first - window_start + 1), n)));
    }
    // True without drawing: there is nothing to show, and returning false would make DrawTrace
    // fall back to the strip.
    if (columns.empty())
        return true;
    // The spans need one edge more than there are columns. The last is where the next column would
    // begin, even if the newest column is still filling.
    edges.push_back(static_cast<float>(
        CGraphCoords::IndexToX(static_cast<double>(columns.back().first + per_column - window_start + 1), n)));
    tracecolumns::Scale(lo, hi, m_dspl_channel->GetYMin(), m_dspl_channel->GetRange());
    tracecolumns::DrawSpans(edges, lo, hi, m_width, m_height, m_trace_line_width);
    m_last_trace_summary = true;
    return true;
}

void wxTvxGraph::DrawSeparators(const CDisplaySettings* settings, long n)
{
    if (n < 2)
        return;
    const std::vector<int> separators = CDisplayChannel::GetBlockSeparators();
    if (separators.empty())
        return;
    const marklines::SeparatorLines lines =
        marklines::SeparatorLineIndexes(separators, n, m_width, settings ? settings->m_block_separator_width : 3);
    // The width comes from the computed result rather than straight from the settings, so it
    // belongs to the indexes chosen with it.
    glLineWidth(LineWidth(lines.line_width));
    Colour(settings ? settings->m_block_separator_color : wxColour(0, 0, 0));
    glBegin(GL_LINES);
    for (int s : lines.indexes)
        VerticalLine(static_cast<float>(marklines::MarkLineX(s, n, m_width)));
    glEnd();
    glLineWidth(1.0f);
}

void wxTvxGraph::DrawMarks(const CDisplaySettings* settings, long n)
{
    if (n < 2)
        return;
    // Module lock first, then the display lock that guards the marks' display indexes.
    auto module_lock = DataLock(s_data_lock);
    std::lock_guard<std::mutex> display_lock(CDisplayChannel::m_display_mutex);
    const std::list<CMark>* marks = CDisplayChannel::p_mark_vector;
    if (!marks)
        return;
    // Passed to MarkLineIndexes so that the marks are chosen for this channel.
    const int id = m_dspl_channel->GetMappedIndex();
    const wxColour colour = settings ? settings->m_mark_line_color : wxColour(0, 0, 0);
    glLineWidth(LineWidth(settings ? settings->m_mark_line_width : 1));
    Colour(colour);
    // One line per mark position: thousands of marks on one point draw as the one line they show.
    const marklines::MarkLines lines = marklines::MarkLineIndexes(*marks, {id}, n, m_width);
    glBegin(GL_LINES);
    for (int index : lines.indexes)
        VerticalLine(static_cast<float>(marklines::MarkLineX(index, n, m_width)));
    glEnd();
    // Keeps the drawn positions until the next CreateGraphDisplayList clears them.
    m_mark_lines = lines.indexes;
    if (lines.has_labels)
        m_marks_have_labels = true;
    glLineWidth(1.0f);
    // Labels need both a mark that has one and a loaded font. With width 1000 and n = 101, index
    // 25 is labelled at 25 * 1000 / 100 = pixel 250, which matches its line at x = -0.5. Both
    // locks are still held here.
    if (m_marks_have_labels && m_glfont) {
        Colour(colour);
        // Labels are placed at index * width / count: passing n - 1 puts them on the same x as
        // the lines.
        m_glfont->print(m_dspl_channel, static_cast<float>(m_width), static_cast<float>(m_height),
                        static_cast<float>(n - 1));
    }
}
