// The general plot of the set-up, calibration, marking and analysis dialogs.
//
// The owner hands it one source at a time: a display channel, float arrays, float series or point
// sets (the last setter wins and clears the others; the canvas never owns them), chooses how they
// are drawn (`m_graph_type`), and adds cursors the user drags: up to twelve vertical or horizontal
// cursors with labels, an offset cursor or a polygon cursor. Changes reach the owner as chart
// events; it reads the new positions back from the canvas.
//
// Data setters recompile the display list; cursor setters only repaint the overlays.
#pragma once

#include <deque>
#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "graphs/CRealPoint.h"
#include "graphs/ui/CtvxBaseGraph.h"
#include "model/CDisplaySettings.h"

class CGenGraph : public CtvxBaseGraph
{
public:
    static constexpr int kMaxCursors = 12;

    CGenGraph(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
              const wxString& name, int graph_index);

    // Cursor mode and count; returns `count`. (2, true, 1) two vertical cursors, (2, true, 2) two
    // horizontal ones, (0, true, 1) none.
    int SetNumCursors(int count, bool force, int mode) override;
    // Cursors with positions and labels: mode 1 takes the positions as data indexes of
    // `num_points`, mode 2 as graph y. At most twelve are kept. Does not repaint.
    int SetNumCursors(int mode, std::vector<float> positions, int num_points, std::vector<wxString>& labels,
                      bool movable, std::vector<float> label_y);
    // Moves the first two cursors and repaints without recompiling.
    void SetCursors(float first, float second);
    void SetLineColor(wxColour line, wxColour second);
    void ReDrawGraph();
    // A display channel with optional marker indexes (not owned).
    void SetDsplChannel(CDisplayChannel* channel, std::vector<int>* markers);
    void SetDsplChannel(CDisplayChannel* channel) override { SetDsplChannel(channel, nullptr); }
    // `rows` rows of `count` values (fractions 0..1) and an optional event row.
    void UpdateData(float* data, int count, int rows, float* events);
    // Float series (fractions 0..1), each in its colour (missing colours: the second line colour).
    void UpdateData(std::vector<std::deque<float>*> series, std::vector<wxColour> colours);
    // Point sets (fractions 0..1), each in its colour and style.
    void UpdateData(std::vector<std::vector<CRealPoint>*>& sets, std::vector<wxColour>& colours,
                    std::vector<int> styles);
    int GetCursorLocations(int& mode, std::vector<float>& values);
    void SetPolygonCursor(std::vector<CRealPoint>& corners, wxColour colour);
    // The polygon and the 0-based edge held (-2 when none).
    std::vector<CRealPoint>* GetPolygonCursor(int& edge);
    void SetAxis(CAxisPanel* x_axis, CAxisPanel* y_axis);

    void CreateGraphDisplayList() override;
    void Render(wxDC& dc) override;
    void MouseEvent(wxMouseEvent& event) override;

    // Read by the tests and the owners.
    int GetCursorMode() const { return m_cursor_mode; }
    int GetCursorCount() const { return m_cursor_count; }
    int GetNumPoints() const { return m_num_points; }
    int GetNumRows() const { return m_num_rows; }
    int GetSelectedCursor() const { return m_selected_cursor; }
    float GetCursorLocation(int i) const { return i >= 0 && i < kMaxCursors ? m_cursor_locations[i] : 0.0f; }
    float GetCursorLabelY(int i) const { return i >= 0 && i < kMaxCursors ? m_cursor_label_y[i] : 0.0f; }
    const CDisplaySettings& GetDisplaySettings() const { return m_display_settings; }
    // The owner hands in the document's display settings (grid and background colours).
    void SetDisplaySettings(const CDisplaySettings& settings) { m_display_settings = settings; }
    const wxColour& GetLineColor() const { return m_line_color; }
    const wxColour& GetSecondLineColor() const { return m_second_line_color; }
    const std::vector<wxColour>& GetSetColors() const { return m_set_colors; }
    const std::vector<int>& GetSetStyles() const { return m_set_styles; }

    float m_cursor_values[kMaxCursors] = {};
    int m_graph_type = 0;
    float m_offset = 0.0f;

private:
    void ClearSources();
    bool HasSource() const;
    void DrawGrid();
    void DrawChannel();
    void DrawSeries();
    void DrawPointSets();
    void DrawArray();
    // The settings the live parts come from: the display's when set, else the copy.
    const CDisplaySettings& LiveSettings() const;
    float ClickWidth() const;

    std::vector<CRealPoint> m_polygon;
    int m_cursor_count = 2;
    int m_cursor_mode = 1;
    bool m_cursors_movable = true;
    wxColour m_second_line_color{100, 100, 100};
    wxColour m_cursor_color{0, 0, 255};
    int m_selected_cursor = -1;
    float m_cursor_locations[kMaxCursors];
    float m_cursor_label_y[kMaxCursors] = {};
    std::vector<wxString> m_cursor_labels;
    CDisplaySettings m_display_settings;
    float* m_data = nullptr;
    int m_num_points = 0;
    int m_num_rows = 1;
    float* m_event_data = nullptr;
    std::vector<int>* m_marker_indexes = nullptr;
    std::vector<std::vector<CRealPoint>*> m_point_sets;
    std::vector<std::deque<float>*> m_series;
    std::vector<wxColour> m_set_colors;
    std::vector<int> m_set_styles;
    CAxisPanel* m_gen_x_axis = nullptr;
    CAxisPanel* m_gen_y_axis = nullptr;
};
