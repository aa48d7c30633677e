// The OpenGL canvas every plot derives from.
//
// A subclass draws its static content (background, grid, traces, marks) in
// CreateGraphDisplayList, which the base compiles into the canvas's own display list when the data
// changed, and its live overlays (cursors, labels) in Render, which runs at every paint on top of
// the replayed list. Moving a cursor therefore only repaints. A subclass whose content is cheaper
// to draw than to compile (long traces drawn from vertex arrays: a software rasteriser compiles an
// array into a list one vertex at a time) answers true from DrawsContentDirectly; its content is
// then drawn afresh at every paint and no list is compiled.
//
// A canvas that draws from display channels draws them only while they are current: from the
// start of a replacement of the display channels (model/CDisplayChannel.h) until its owner hands
// it channels again, it paints its background alone.
//
// All canvases draw with GL contexts of one share group (graphs/ui/GraphGL.h), so the font's
// glyphs work everywhere; each canvas owns one display-list name and frees only that one.
//
// Graph coordinates run from -1 to 1 on both axes over the whole client area (y up); projection
// and model-view matrices stay the identity.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/glcanvas.h>
#include <wx/image.h>

#include "common/WindowPicture.h"
#include "graphs/GraphCoords.h"

class CAxisPanel;
class CDisplayChannel;
class tvxGLFont;

class CtvxBaseGraph : public wxGLCanvas, public IWindowPicture
{
public:
    // A non-zero `graph_index` is kept as this canvas's fixed index (the dialogs pass 1 and 2);
    // zero takes the next automatic index (10, 11, ...).
    CtvxBaseGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                  const wxString& name, int graph_index);
    ~CtvxBaseGraph() override;

    virtual void OnPaint(wxPaintEvent& event);
    virtual void OnSize(wxSizeEvent& event);
    // Base: does nothing and returns `count`.
    virtual int SetNumCursors(int count, bool force, int mode);
    // Live overlays, drawn with GL after the list is replayed. Base: nothing.
    virtual void Render(wxDC& dc);
    // Whether the content is drawn at every paint instead of compiled into the list. Base: false.
    virtual bool DrawsContentDirectly() const;
    // Every mouse event but the pointer entering. Base: nothing.
    virtual void MouseEvent(wxMouseEvent& event);
    virtual void SetCursorPosition(long first, long second);
    // Marks the list for compilation and repaints.
    virtual void UpdateGraphData();
    // Attaches the channel (not owned). A valid one gives its line colour, and two cursors when the
    // display shows none yet. Always recompiles and repaints.
    virtual void SetDsplChannel(CDisplayChannel* channel);
    // Whether the canvas may draw now: it holds no display channel, or its channels were handed
    // over since the display channels were last replaced and no replacement is under way.
    bool ChannelsDrawable() const;
    // The static content, drawn while the base compiles the list. Base: nothing.
    virtual void CreateGraphDisplayList();

    void InitGL();
    // Compiles the list (the shared context must be current on this canvas).
    void CreateDisplayList();
    // Marks the list for compilation without repainting; the owner refreshes.
    void UpdateOnlineData();
    // The display's data cursors when a valid channel is attached; otherwise leaves both alone.
    void GetCursorPosition(long& first, long& second);
    void MoveCursor(int) {}
    // This canvas's picture at its client size: list and overlays are drawn into the back buffer
    // and read before any swap. An empty image when the canvas is not shown.
    wxImage CopyImage();
    void SetAxis(CAxisPanel* x_axis, CAxisPanel* y_axis);
    void GetMousePosition(float& x, float& y);

    bool GetWindowPicture(wxImage& picture) override;

    int GetGraphIndex() const { return m_graph_index; }
    bool IsFixedGraphIndex() const { return m_fixed_graph_index; }
    unsigned int GetDisplayList() const { return m_display_list; }
    bool NeedsCompile() const { return m_update_display_list; }
    CGraphCoords GetCoords() const { return {m_half_width, m_half_height}; }
    // The display indexes of the mark lines the last compiled picture holds (one per mark
    // position on the canvas).
    const std::vector<int>& GetMarkLineIndexes() const { return m_mark_lines; }
    size_t GetMarkLineCount() const { return m_mark_lines.size(); }

protected:
    // The size the program sets is the canvas's width and height from then on: the toolkit lays
    // the window out and sends its size event later, and a paint before that draws at the new size.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    void OnEraseBackground(wxEraseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    // Posts one of the chart event types to this canvas with its id and no values.
    void PostChartEvent(wxEventType type);
    // Grid lines at the tick positions of the linked axis panels (minor ticks), in the current
    // colour; nothing for an axis without a panel.
    void DrawAxisGrid();

    bool m_gl_initialized = false;
    wxColour m_line_color;
    CDisplayChannel* m_dspl_channel = nullptr;
    float m_aspect_ratio = 1.0f;
    int m_width = 0;
    int m_height = 0;
    float m_half_width = 0.0f;
    float m_half_height = 0.0f;
    int m_drag_last_y = -1;
    int m_drag_last_x = -1;
    float m_mouse_y = 0.0f;
    float m_mouse_x = 0.0f;
    float m_offset_step = 0.0f;
    int m_graph_index = 0;
    bool m_fixed_graph_index = false;
    tvxGLFont* m_glfont = nullptr;
    bool m_update_display_list = true;
    bool m_marks_have_labels = false;
    std::vector<int> m_mark_lines;
    bool m_online = false;
    CAxisPanel* m_x_axis = nullptr;
    CAxisPanel* m_y_axis = nullptr;

    static int m_cur_graph_index;

    // Takes the client size as the canvas's width and height.
    void ReadClientSize();
    // Notes that the canvas draws from the display channels it was just handed (`any` false:
    // from none); subclasses that keep channels of their own call it when they take them.
    void TakeChannels(bool any);

private:
    // Steps of the paint cycle after the context is current: viewport, clear, compile when
    // marked, replay, overlays.
    void DrawScene(wxDC& dc);

    unsigned int m_display_list = 0;
    bool m_holds_channels = false;
    unsigned m_channel_generation = 0;

    wxDECLARE_EVENT_TABLE();
};
