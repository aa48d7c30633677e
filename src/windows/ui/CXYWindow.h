// The XY window: one channel plotted against another over the data on display. The upper pane
// holds the X and Y source strips and the marker strip over the display time, under a function
// header that names the measurement columns of their value rows; the lower pane is a notebook
// with the XY plot and its one-row grid of XY measurements between the two time cursors ("XY
// Graph"), and the table of markers found on the marker channel ("Marker Data").
//
// Drawing is lazy: UpdateGraph and cursor moves only mark a redraw due; the idle handler draws.
// The frame's calls are also counted (CStandInCalls), which its tests read.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "model/ViewsSections.h"
#include "model/CDisplayChannel.h"
#include "windows/ChartExports.h"
#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CAxisPanel;
class CDisplayChannel;
class CPtlDocument;
class CSheet;
class CTvxXYGraph;
class CXYwinChart;
class CXYwinMarkerChart;
class wxGridEvent;
class wxIdleEvent;
class wxNotebook;
class wxScrollBar;
class wxScrollEvent;
class wxSplitterWindow;
class wxStaticText;

class CXYWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    enum
    {
        ID_WINDOW = 11107,
        ID_FN_GRID = 12200,
        ID_MENU_BUTTON = 12328,
        ID_SPLITTER = 16583,
        ID_UPPER_PANE = 16584,
        ID_FN_SCROLL = 16585,
        ID_X_STRIP = 16586,
        ID_Y_STRIP = 16587,
        ID_MARKER_STRIP = 16588,
        ID_COPY_MARKERS = 16589,
        ID_EXPORT_MARKERS = 16590,
        ID_TIME_LABEL_FIRST = 16591,
        ID_DISPLAY_SCROLL = 16596,
        ID_NOTEBOOK = 16597,
        ID_XY_PAGE = 16598,
        ID_XY_FN_GRID = 16599,
        ID_XY_Y_AXIS = 16600,
        ID_XY_GRAPH = 16601,
        ID_XY_X_AXIS = 16602,
        ID_MARKER_SHEET = 16608,
        ID_FN_DELETE = 20082,
        ID_FN_FIRST = 20083,
        ID_FN_LAST = 20785,
        ID_XY_FN_DELETE = 20786,
        ID_XY_FN_FIRST = 20787,
        ID_XY_FN_LAST = 21489,
        ID_ADD_TITLE_TO_JOURNAL = 11051,
        ID_ADD_ALL_DATA_TO_JOURNAL = 11050,
    };

    // `document`: the document shown (not owned; null: none).
    CXYWindow(wxWindow* parent, wxWindowID id = ID_WINDOW, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, CPtlDocument* document = nullptr);

    // ---- The chart-window contract
    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override;
    void UpdateGraph() override;
    // The arrow keys do not move cursors here, and the strips keep their sizes.
    void OnMoveCursor(int, wxWindow*) override { Count("OnMoveCursor"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    wxBitmap GetScreenBitmap() override;
    void FollowCursors() override;
    // Writes the X, Y (and marker) values between the cursors in the format of the path's
    // extension; 0, or 15 when nothing could be written.
    int Export(wxString& path);
    wxString m_last_export_path;

    // ---- Own operations
    void UpdateChannels();
    void DrawGraph();
    // The cursors followed and a redraw due (the view changed, the window's own cursor move).
    void CursorsChanged();
    void UpdateFnGrid();
    void UpdateXYFnGrid();
    void UpdateXYGridValues();
    wxBitmap CopyXYGraphToBitmap();
    // The marker table as its rows (empty without X, Y or marker channel).
    std::vector<chartexport::MarkerRow> MarkerRows() const;

    // ---- Inspection
    CXYwinChart* GetXStrip() const { return m_x_strip; }
    CXYwinChart* GetYStrip() const { return m_y_strip; }
    CXYwinMarkerChart* GetMarkerStrip() const { return m_marker_strip; }
    CSheet* GetFnGrid() const { return m_fn_grid; }
    CSheet* GetXYFnGrid() const { return m_xy_fn_grid; }
    CSheet* GetMarkerSheet() const { return m_marker_sheet; }
    CTvxXYGraph* GetXYGraph() const { return m_xy_graph; }
    wxNotebook* GetNotebook() const { return m_notebook; }
    const std::vector<int>& GetMarkers() const { return m_markers; }
    CDisplayChannel* GetXChannel() const { return m_x_ch; }
    CDisplayChannel* GetYChannel() const { return m_y_ch; }
    CDisplayChannel* GetMarkerChannel() const { return m_marker_ch; }
    int GetXChannelId() const { return m_x_ch_id; }
    int GetYChannelId() const { return m_y_ch_id; }
    int GetMarkerChannelId() const { return m_marker_ch_id; }
    bool IsRedrawDue() const { return m_redraw_needed; }
    int GetClickedColumn() const { return m_clicked_col; }

    // ---- Event handlers
    void OnFnScroll(wxScrollEvent& event);
    void OnDisplayScroll(wxScrollEvent& event);
    void OnChannelChosen(wxCommandEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnLeftDownFnGrid(wxGridEvent& event);
    void OnFnAddChange(wxCommandEvent& event);
    void DeleteFnColumn(wxCommandEvent& event);
    void OnFnGridColResize(wxGridEvent& event);
    void OnLeftDownXYFnGrid(wxGridEvent& event);
    void OnXYFnAddChange(wxCommandEvent& event);
    void DeleteXYFnColumn(wxCommandEvent& event);
    void OnXYGraphMenuClick(wxCommandEvent& event);
    void OnCopyXYGraph(wxCommandEvent& event);
    void OnAddChDataToJournal(wxCommandEvent& event);
    void OnLeftDownMarkerSheet(wxGridEvent& event);
    void OnCopyMarkerSheet(wxCommandEvent& event);
    void OnExportMarkerSheet(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

private:
    void CreateControls();
    void UpdateAxisLabels();
    int XYFnCount() const;

    CPtlDocument* m_document = nullptr;
    int m_x_ch_id = -1;
    int m_y_ch_id = -1;
    int m_marker_ch_id = -1;
    CDisplayChannel* m_x_ch = nullptr;
    CDisplayChannel* m_y_ch = nullptr;
    CDisplayChannel* m_marker_ch = nullptr;
    bool m_redraw_needed = false;
    // The display channels' generation when m_x_ch, m_y_ch and m_marker_ch were taken: after a
    // replacement (a settings change) they are taken anew before anything reads them.
    unsigned m_bound_generation = 0;
    std::vector<int> m_markers;
    int m_first_fn_col = 0;
    int m_clicked_col = -1;

    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_upper = nullptr;
    wxScrollBar* m_fn_scroll = nullptr;
    CSheet* m_fn_grid = nullptr;
    CXYwinChart* m_x_strip = nullptr;
    CXYwinChart* m_y_strip = nullptr;
    CXYwinMarkerChart* m_marker_strip = nullptr;
    wxStaticText* m_time_labels[5] = {};
    wxScrollBar* m_display_scroll = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxPanel* m_xy_page = nullptr;
    CSheet* m_xy_fn_grid = nullptr;
    CAxisPanel* m_xy_y_axis = nullptr;
    CAxisPanel* m_xy_x_axis = nullptr;
    CTvxXYGraph* m_xy_graph = nullptr;
    CSheet* m_marker_sheet = nullptr;
};
