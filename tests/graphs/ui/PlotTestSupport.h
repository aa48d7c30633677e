// Support for the plot canvas tests: a small owner panel that holds one canvas, links axis panels
// and counts the chart events it receives; mouse events sent straight to a canvas; pixel reads;
// and the display state (shared display settings, channels with known scaled samples) the
// canvases read.
#pragma once

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/panel.h>

#include "common/Events.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CtvxBaseGraph.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CMark.h"
#include "TestGraph.h"

namespace plottest {

constexpr int kCanvasId = 12341;

// The panel that owns a canvas in a test, as a window or dialog would: the chart events of its
// canvas are counted by kind.
class COwner : public wxPanel
{
public:
    COwner(wxWindow* parent, const wxPoint& pos, const wxSize& size) : wxPanel(parent, wxID_ANY, pos, size)
    {
        Bind(wxEVT_TVX_CHART_CURSORS_MOVE, [this](wxCommandEvent&) { ++m_cursor_events; }, kCanvasId);
        Bind(wxEVT_TVX_CHART_OFFSET_CHANGE, [this](wxCommandEvent&) { ++m_offset_events; }, kCanvasId);
        Bind(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, [this](wxCommandEvent&) { ++m_dclick_events; }, kCanvasId);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++m_button_events; }, kCanvasId);
    }
    // An axis panel beside the canvas with the given scale, its ticks computed for `size`.
    CAxisPanel* AddAxis(const wxPoint& pos, const wxSize& size, int orientation, double max, double min)
    {
        auto* axis = new CAxisPanel(GetParent(), wxID_ANY, pos, size);
        axis->SetTitleAndScaling(wxT("axis"), max, min, orientation, 2, false, wxT("%g"), *wxBLACK);
        axis->UpdateLabels();
        return axis;
    }
    void ResetCounts() { m_cursor_events = m_offset_events = m_dclick_events = m_button_events = 0; }

    int m_cursor_events = 0;
    int m_offset_events = 0;
    int m_dclick_events = 0;
    int m_button_events = 0;
};

// A mouse event of `type` at pixel (x, y) with the left button held or not, sent to `canvas`.
inline void Mouse(wxWindow* canvas, wxEventType type, int x, int y, bool left_down, bool control = false)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left_down;
    event.m_controlDown = control;
    event.SetEventObject(canvas);
    canvas->ProcessWindowEvent(event);
}
inline void Press(wxWindow* c, int x, int y) { Mouse(c, wxEVT_LEFT_DOWN, x, y, true); }
inline void DragTo(wxWindow* c, int x, int y, bool control = false) { Mouse(c, wxEVT_MOTION, x, y, true, control); }
inline void Release(wxWindow* c, int x, int y) { Mouse(c, wxEVT_LEFT_UP, x, y, false); }
inline void MoveTo(wxWindow* c, int x, int y) { Mouse(c, wxEVT_MOTION, x, y, false); }

inline wxColour Pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline bool Near(const wxColour& a, const wxColour& b, int tolerance = 3)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

inline std::string Describe(const wxColour& c)
{
    return c.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
}

// Whether column x (or a neighbour, as GL may round a line on a pixel border either way) shows
// `colour` at row y.
inline bool ColumnShows(const wxImage& image, int x, int y, const wxColour& colour)
{
    for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < image.GetWidth() && Near(Pixel(image, x + dx, y), colour))
            return true;
    return false;
}

inline bool RowShows(const wxImage& image, int x, int y, const wxColour& colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        if (y + dy >= 0 && y + dy < image.GetHeight() && Near(Pixel(image, x, y + dy), colour))
            return true;
    return false;
}

// Number of pixels of `colour` inside the rectangle.
inline int CountColour(const wxImage& image, const wxRect& r, const wxColour& colour, int tolerance = 3)
{
    int count = 0;
    for (int y = std::max(r.y, 0); y < std::min(r.GetBottom() + 1, image.GetHeight()); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.GetRight() + 1, image.GetWidth()); ++x)
            if (Near(Pixel(image, x, y), colour, tolerance))
                ++count;
    return count;
}

inline int CountColour(const wxImage& image, const wxColour& colour, int tolerance = 3)
{
    return CountColour(image, wxRect(0, 0, image.GetWidth(), image.GetHeight()), colour, tolerance);
}

// Number of pixels in which two pictures of one size differ.
inline int DifferingPixels(const wxImage& a, const wxImage& b)
{
    int count = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            count += Pixel(a, x, y) != Pixel(b, x, y);
    return count;
}

// Colours the tests give the shared display settings, each easy to tell apart.
const wxColour kBackground(255, 255, 240);
const wxColour kGrid(160, 200, 160);
const wxColour kCursor(0, 0, 255);
const wxColour kSeparator(0, 160, 160);
const wxColour kMarkColour(200, 0, 200);
const wxColour kWhite(255, 255, 255);
const wxColour kBlack(0, 0, 0);

// The display state the canvases read: shared display settings with the colours above, the
// mark list, and channels whose samples are their scaled values (scale 0 .. 1). Everything
// class-wide goes back to its start value at the end.
struct DisplayState
{
    DisplayState()
    {
        CDisplayChannel::ResetClassState();
        settings.m_graph_background = kBackground;
        settings.SetCurrentBackGroundColor(true);
        settings.m_grid_color = kGrid;
        settings.m_grid_x_divisions = 4;
        settings.m_grid_y_divisions = 4;
        settings.m_num_minor_time_divisions = 0;
        settings.m_cursor_color = kCursor;
        settings.m_cursor_width = 1;
        settings.m_cursor_click_width = 5;
        settings.m_block_separator_color = kSeparator;
        settings.m_block_separator_width = 1;
        settings.m_mark_line_color = kMarkColour;
        settings.m_mark_line_width = 1;
        settings.m_graph_line_width = 1;
        CDisplayChannel::p_display_settings = &settings;
        CDisplayChannel::p_mark_vector = &marks;
    }
    ~DisplayState() { CDisplayChannel::ResetClassState(); }

    // A channel of `kind`/`index` in `colour` holding `values` (already scaled 0..1); the display
    // point count becomes the number of values.
    CDisplayChannel* AddChannel(int index, const wxColour& colour, const std::vector<float>& values, int kind = 0)
    {
        units.push_back(std::make_unique<CChannelUnitsSettings>());
        units.back()->m_ch_colour = colour;
        units.back()->m_scale_max = 1.0;
        units.back()->m_scale_min = 0.0;
        channels.push_back(std::make_unique<CDisplayChannel>(index, kind, units.back().get(), nullptr));
        CDisplayChannel* channel = channels.back().get();
        channel->SetScale(1.0, 0.0);
        Fill(channel, values);
        return channel;
    }
    static void Fill(CDisplayChannel* channel, const std::vector<float>& values)
    {
        channel->ReserveDataSize(static_cast<int>(values.size()), CDisplayChannel::m_num_sweeps);
        for (float v : values)
            channel->AddData(v);
    }
    CMark& AddMark(int channel, int display_index, double y_pos, const wxString& text = wxT("M"))
    {
        marks.emplace_back(text, 0, display_index, channel, false);
        CMark& mark = marks.back();
        mark.SetCh(channel);
        mark.SetDisplayIndex(display_index);
        mark.SetChYPos(y_pos);
        return mark;
    }

    // `count` marks on display index `index`, every other one on `channel` with a label half-way
    // up ("MMMM", one of them "WWWW"), the rest on all channels without a label.
    void AddMarksOnOnePoint(int channel, int index, int count)
    {
        for (int i = 0; i < count; ++i)
            AddMark(i % 2 ? channel : -1, index, i % 2 ? 0.5 : -1.0, i == 1001 ? wxT("WWWW") : wxT("MMMM"));
    }

    CDisplaySettings settings;
    std::list<CMark> marks;
    std::vector<std::unique_ptr<CChannelUnitsSettings>> units;
    std::vector<std::unique_ptr<CDisplayChannel>> channels;
};

// Constant samples.
inline std::vector<float> Flat(int n, float v)
{
    return std::vector<float>(static_cast<size_t>(n), v);
}

// Pixel row of a scaled value on a canvas `height` pixels high.
inline int RowOf(float v, int height)
{
    return static_cast<int>(std::lround((1.0f - v) * static_cast<float>(height)));
}

} // namespace plottest
