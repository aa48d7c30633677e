// A canvas for the window tests that draws known content: its upper half in one colour and its
// lower half in another, optionally the grid of its linked axis panels, and whatever overlay the
// test asks for. It counts compiles, overlays and mouse events and records cursor requests.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <tuple>
#include <vector>

#include <GL/gl.h>

#include <wx/utils.h>

#include "common/Events.h"
#include "support/GuiTestSupport.h"
#include "graphs/ui/CtvxBaseGraph.h"
#include "graphs/ui/tvxGLFont.h"

// Lets events run until `condition` holds or `seconds` passed (windows of a fresh X server are
// mapped and exposed a little later than they are shown).
template <typename Condition>
inline bool Settle(Condition condition, double seconds = 15.0)
{
    return testsupport::PumpUntil(condition, std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
}

class CTestGraph : public CtvxBaseGraph
{
public:
    CTestGraph(wxWindow* parent, int id, const wxSize& size, int graph_index, const wxColour& top,
               const wxColour& bottom)
        : CtvxBaseGraph(parent, id, wxPoint(0, 0), size, 0, wxT("GLCanvas"), graph_index), m_top(top), m_bottom(bottom)
    {
    }

    void CreateGraphDisplayList() override
    {
        ++m_compiles;
        Quad(m_top, 0.0f, 1.0f);
        Quad(m_bottom, -1.0f, 0.0f);
        if (m_draw_grid) {
            glColor3ub(0, 0, 0);
            DrawAxisGrid();
        }
    }

    void Render(wxDC&) override
    {
        ++m_renders;
        if (m_overlay)
            m_overlay(*this);
    }

    int SetNumCursors(int count, bool force, int mode) override
    {
        m_cursor_calls.emplace_back(count, force, mode);
        m_compile_flag_at_cursor_call = NeedsCompile();
        return count;
    }

    void MouseEvent(wxMouseEvent& event) override
    {
        ++m_mouse_events;
        if (event.LeftDown()) {
            PostChartEvent(wxEVT_TVX_CHART_CURSORS_MOVE);
            m_state = 1; // set after posting: the receiver must still see it
        } else if (event.LeftDClick()) {
            PostChartEvent(wxEVT_TVX_CHART_MOUSE_DBL_CLICK);
            m_state = 2;
        }
    }

    // Repaints and waits for the paint; false when none came.
    bool Repaint(double seconds = 15.0)
    {
        const int before = m_renders;
        Refresh();
        Update();
        return Settle([&] { return m_renders > before; }, seconds);
    }

    tvxGLFont* Font() const { return m_glfont; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    CDisplayChannel* Channel() const { return m_dspl_channel; }

    int m_compiles = 0;
    int m_renders = 0;
    int m_mouse_events = 0;
    int m_state = 0;
    bool m_draw_grid = false;
    bool m_compile_flag_at_cursor_call = false;
    std::vector<std::tuple<int, bool, int>> m_cursor_calls;
    std::function<void(CTestGraph&)> m_overlay;

private:
    static void Quad(const wxColour& c, float y0, float y1)
    {
        glColor3ub(c.Red(), c.Green(), c.Blue());
        glBegin(GL_QUADS);
        glVertex2f(-1.0f, y0);
        glVertex2f(1.0f, y0);
        glVertex2f(1.0f, y1);
        glVertex2f(-1.0f, y1);
        glEnd();
    }

    wxColour m_top;
    wxColour m_bottom;
};

// A shown frame holding one panel, on which the tests put canvases and axis panels at fixed
// positions.
struct TestWindow
{
    TestWindow() : frame(new wxFrame(nullptr, wxID_ANY, wxT("graph test"), wxPoint(0, 0), wxSize(900, 700)))
    {
        panel = new wxPanel(frame);
        frame->Show();
        panel->SetSize(frame->GetClientSize());
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(frame));
    }
    ~TestWindow()
    {
        frame->Destroy();
        testsupport::RunPendingEvents();
    }
    wxFrame* frame;
    wxPanel* panel;
};
