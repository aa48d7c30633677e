/*
 * Runs the paint cycle that the OpenGL plot canvases share. A data change only sets a flag; the
 * next paint makes the context current, compiles the content into the canvas's list if the flag is
 * set, replays the list and draws the live overlays through Render. CopyImage goes through the
 * same DrawScene but reads the back buffer instead of swapping it. InitGL has to succeed once
 * before anything is drawn, and content and overlays are left out while the held display channels
 * are out of date.
 */
#include "graphs/ui/CtvxBaseGraph.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "common/Events.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/GraphGL.h"
#include "graphs/ui/tvxGLFont.h"
#include "model/CDisplayChannel.h"

int CtvxBaseGraph::m_cur_graph_index = 10;

// The enter entry stands before the general mouse entry and its handler does not skip the event,
// so entering the window does not reach OnMouseEvent.
wxBEGIN_EVENT_TABLE(CtvxBaseGraph, wxGLCanvas)
    EVT_SIZE(CtvxBaseGraph::OnSize)
    EVT_PAINT(CtvxBaseGraph::OnPaint)
    EVT_ERASE_BACKGROUND(CtvxBaseGraph::OnEraseBackground)
    EVT_ENTER_WINDOW(CtvxBaseGraph::OnEnterWindow)
    EVT_MOUSE_EVENTS(CtvxBaseGraph::OnMouseEvent)
wxEND_EVENT_TABLE()

CtvxBaseGraph::CtvxBaseGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name, int graph_index)
    : wxGLCanvas(parent, id, nullptr, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name)
{
    graphgl::CanvasCreated();
    m_width = size.x;
    m_height = size.y;
    // Height over width: 600 wide and 300 high gives 0.5. A zero width gives 1 instead of a
    // division by zero.
    m_aspect_ratio = m_width > 0 ? static_cast<float>(m_height) / static_cast<float>(m_width) : 1.0f;
    if (graph_index != 0) {
        m_graph_index = graph_index;
        m_fixed_graph_index = true;
    } else {
        m_graph_index = m_cur_graph_index++;
    }
    m_glfont = &graphgl::Font();
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

// The canvas gives back its own list name before it signs off from graphgl, the counterpart of
// CanvasCreated in the constructor.
CtvxBaseGraph::~CtvxBaseGraph()
{
    graphgl::ReleaseList(m_display_list);
    m_display_list = 0;
    graphgl::CanvasDestroyed(*this);
}

void CtvxBaseGraph::ReadClientSize()
{
    const wxSize size = GetClientSize();
    m_width = size.x;
    m_height = size.y;
    m_aspect_ratio = m_width > 0 ? static_cast<float>(m_height) / static_cast<float>(m_width) : 1.0f;
    const CGraphCoords coords = CGraphCoords::FromClientSize(m_width, m_height);
    m_half_width = coords.m_half_width;
    m_half_height = coords.m_half_height;
}

void CtvxBaseGraph::InitGL()
{
    // Without a context the initialized flag stays false, so the next paint tries again.
    if (!graphgl::MakeCurrent(*this))
        return;
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    ReadClientSize();
    glViewport(0, 0, m_width, m_height);
    // The font is shared by the canvases, so it is loaded only if no earlier canvas has done so.
    if (m_glfont && !m_glfont->IsValid())
        m_glfont->init(graphgl::FontFile(), graphgl::FontSize());
    m_gl_initialized = true;
}

void CtvxBaseGraph::DrawScene(wxDC& dc)
{
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // glViewport rejects negative sizes, hence the clamp to 0.
    glViewport(0, 0, std::max(m_width, 0), std::max(m_height, 0));
    glListBase(0);
    // Depth is never tested (InitGL turns it off), so only the colours are cleared.
    glClear(GL_COLOR_BUFFER_BIT);
    if (!ChannelsDrawable()) {
        // Nothing is read from channels being replaced; the list is compiled anew once the
        // canvas has its channels again.
        m_update_display_list = true;
        return;
    }
    if (DrawsContentDirectly()) {
        m_update_display_list = false;
        CreateGraphDisplayList();
    } else {
        if (m_update_display_list) {
            CreateDisplayList();
            m_update_display_list = false;
        }
        if (m_display_list != 0)
            glCallList(m_display_list);
    }
    Render(dc);
}

void CtvxBaseGraph::OnPaint(wxPaintEvent&)
{
    // The paint DC is made before any early return, because a paint handler has to create one for
    // the toolkit to count the area as painted.
    wxPaintDC dc(this);
    if (GetParent() && !GetParent()->IsShown())
        return;
    if (!m_gl_initialized)
        InitGL();
    else if (!graphgl::MakeCurrent(*this))
        return;
    if (!m_gl_initialized)
        return;
    DrawScene(dc);
    // The swap flushes the commands itself.
    SwapBuffers();
}

void CtvxBaseGraph::OnSize(wxSizeEvent& event)
{
    event.Skip();
    ReadClientSize();
}

void CtvxBaseGraph::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxGLCanvas::DoSetSize(x, y, width, height, sizeFlags);
    ReadClientSize();
}

int CtvxBaseGraph::SetNumCursors(int count, bool, int)
{
    return count;
}

void CtvxBaseGraph::Render(wxDC&) {}

bool CtvxBaseGraph::DrawsContentDirectly() const
{
    return false;
}

void CtvxBaseGraph::MouseEvent(wxMouseEvent&) {}

void CtvxBaseGraph::SetCursorPosition(long, long) {}

void CtvxBaseGraph::UpdateGraphData()
{
    m_update_display_list = true;
    Refresh(true, nullptr);
}

void CtvxBaseGraph::UpdateOnlineData()
{
    m_update_display_list = true;
}

void CtvxBaseGraph::TakeChannels(bool any)
{
    // The generation is noted at hand-over and compared in ChannelsDrawable later. A subclass that
    // takes new channels without this call would be judged by the old generation.
    m_holds_channels = any;
    m_channel_generation = CDisplayChannel::GetGeneration();
}

bool CtvxBaseGraph::ChannelsDrawable() const
{
    return !m_holds_channels || CDisplayChannel::IsDrawable(m_channel_generation);
}

void CtvxBaseGraph::SetDsplChannel(CDisplayChannel* channel)
{
    m_dspl_channel = channel;
    TakeChannels(channel != nullptr);
    if (channel && channel->IsValid()) {
        m_line_color = channel->GetLineColor();
        // The cursor count is shared by all display channels, so two cursors are asked for only
        // while none are shown.
        if (CDisplayChannel::m_num_cursors <= 0)
            SetNumCursors(2, true, 1);
    }
    UpdateGraphData();
}

void CtvxBaseGraph::CreateGraphDisplayList() {}

void CtvxBaseGraph::CreateDisplayList()
{
    if (m_display_list == 0)
        m_display_list = graphgl::NewList();
    if (m_display_list == 0)
        return;
    // GL_COMPILE only records; DrawScene replays the list afterwards. The name is kept for later
    // compilations, each of which replaces the old content.
    glNewList(m_display_list, GL_COMPILE);
    CreateGraphDisplayList();
    glEndList();
}

void CtvxBaseGraph::GetCursorPosition(long& first, long& second)
{
    if (m_dspl_channel && m_dspl_channel->IsValid())
        CDisplayChannel::GetCursorPosition(first, second);
}

wxImage CtvxBaseGraph::CopyImage()
{
    if (!IsShownOnScreen())
        return wxImage();
    if (!m_gl_initialized)
        InitGL();
    else if (!graphgl::MakeCurrent(*this))
        return wxImage();
    if (!m_gl_initialized)
        return wxImage();
    ReadClientSize();
    if (m_width <= 0 || m_height <= 0)
        return wxImage();
    wxMemoryDC dc;
    DrawScene(dc);
    glFinish();
    const int width = m_width;
    const int height = m_height;
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    std::vector<unsigned char> pixels(row_bytes * static_cast<size_t>(height));
    glReadBuffer(GL_BACK);
    // Rows are packed without padding to match row_bytes. With the default alignment of 4, a
    // canvas 5 pixels wide would take 16 bytes a row instead of 15 and could overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows start at the bottom; the image's first row is the canvas's top row.
    wxImage image(width, height, false);
    unsigned char* out = image.GetData();
    // With a height of 3, image row 0 takes GL row 2 and image row 2 takes GL row 0.
    for (int row = 0; row < height; ++row)
        memcpy(out + row_bytes * static_cast<size_t>(row),
               pixels.data() + row_bytes * static_cast<size_t>(height - 1 - row), row_bytes);
    return image;
}

bool CtvxBaseGraph::GetWindowPicture(wxImage& picture)
{
    picture = CopyImage();
    return picture.IsOk();
}

void CtvxBaseGraph::SetAxis(CAxisPanel* x_axis, CAxisPanel* y_axis)
{
    // Only the pointers are stored. A grid already compiled into the list stays until the list is
    // marked again.
    m_x_axis = x_axis;
    m_y_axis = y_axis;
}

void CtvxBaseGraph::GetMousePosition(float& x, float& y)
{
    x = m_mouse_x;
    y = m_mouse_y;
}

void CtvxBaseGraph::OnEraseBackground(wxEraseEvent&) {}

void CtvxBaseGraph::OnEnterWindow(wxMouseEvent&)
{
    SetFocus();
}

void CtvxBaseGraph::OnMouseEvent(wxMouseEvent& event)
{
    MouseEvent(event);
    if (m_dspl_channel) {
        event.Skip();
        return;
    }
    // Without a display channel the canvas keeps its mouse events, so the toolkit makes no
    // context-menu event of a right click: make one of the release, which travels up to the
    // window holding the canvas like the toolkit's own.
    if (event.GetEventType() == wxEVT_RIGHT_UP) {
        // Context-menu events carry screen coordinates, so the release position is converted.
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(event.GetPosition()));
        menu.SetEventObject(this);
        HandleWindowEvent(menu);
    }
}

void CtvxBaseGraph::PostChartEvent(wxEventType type)
{
    PostTvxCommandEvent(this, type, GetId());
}

void CtvxBaseGraph::DrawAxisGrid()
{
    // Each tick adds two vertices, one line across the whole canvas. Ticks are read from the
    // panels now, so a compiled grid shows the ticks of that moment.
    glBegin(GL_LINES);
    if (m_x_axis) {
        for (double f : m_x_axis->GetMinorTicks()) {
            const float x = CGraphCoords::FractionToGraph(f);
            glVertex2f(x, -1.0f);
            glVertex2f(x, 1.0f);
        }
    }
    if (m_y_axis) {
        for (double f : m_y_axis->GetMinorTicks()) {
            const float y = CGraphCoords::FractionToGraph(f);
            glVertex2f(-1.0f, y);
            glVertex2f(1.0f, y);
        }
    }
    glEnd();
}
