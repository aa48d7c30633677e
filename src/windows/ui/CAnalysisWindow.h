// The analysis window: the channels of the current view over the current display span, either
// tiled (one strip per channel with its value grid) or stacked (all channels on one canvas). Above
// the charts a function header names the measurement columns every strip evaluates between the
// two cursors; below them sit the tiled/stacked button, the mark labels, five time labels and the
// display scroll bar.
//
// Drawing is lazy: UpdateGraph, cursor and mode changes only mark a redraw due, and the idle
// handler draws once for all of them. A display scroll draws at once. The frame's calls are also
// counted (CStandInCalls), which its tests read.
#pragma once

#include <list>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "model/CDisplayChannel.h"
#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CAWinChartPanel;
class CAwinMultiChart;
class CChartDialogs;
class CMark;
class CPtlDocument;
class CSheet;
class wxBitmapButton;
class wxGridEvent;
class wxIdleEvent;
class wxScrollBar;
class wxScrollEvent;
class wxStaticText;
class wxStaticTextBase;

class CAnalysisWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    static constexpr int MAX_MARK_LABELS = 64;
    enum
    {
        ID_WINDOW = 11105,
        ID_FN_GRID = 12200,
        ID_FN_SCROLL = 12201,
        ID_CHART_PANEL = 12202,
        ID_STACKED_BUTTON = 12203,
        ID_MARKS_PANEL = 12204,
        ID_DISPLAY_SCROLL = 12205,
        ID_MULTI_CHART = 12209,
        ID_TIME_LABEL_FIRST = 12210,
        ID_MARK_LABEL_FIRST = 12248,
        ID_FN_DELETE = 20082,
        ID_FN_FIRST = 20083,
        ID_FN_LAST = 20785,
        FN_HEADER_LABEL_HEIGHT = 19,
    };

    // `document`: the document shown (not owned; null: none).
    CAnalysisWindow(wxWindow* parent, wxWindowID id = ID_WINDOW, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0, CPtlDocument* document = nullptr);

    // The dialogs of the strips' units commands (null: none, every dialog cancelled).
    void SetChartDialogs(CChartDialogs* dialogs);

    // ---- The chart-window contract
    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override;
    void UpdateGraph() override;
    void OnViewChanged() override;
    void OnFileChanged() override;
    void OnMoveCursor(int step, wxWindow* focus) override;
    void OnResetChSize() override;
    wxBitmap GetScreenBitmap() override;
    void FollowCursors() override;
    // Two cursors on every strip (tiled mode).
    void SetDualCursors();

    // ---- Own operations
    void DrawGraph();
    // Rebuilds the function header and its scroll bar and hands the first shown column to the
    // strips.
    void UpdateFnGrid();
    void DisplayMarks();
    // The cursors followed and a redraw due (the view changed, the window's own cursor move).
    void CursorsChanged();

    // ---- Inspection
    bool IsTiled() const { return m_tiled; }
    bool IsRedrawDue() const { return m_redraw; }
    int GetDrawCount() const { return m_draw_count; }
    int GetFnStartPos() const { return m_fn_scroll_start_pos; }
    int GetSelectedFnColumn() const { return m_selected_fn_column; }
    CSheet* GetFnGrid() const { return m_fn_grid; }
    wxScrollBar* GetFnScroll() const { return m_fn_scroll; }
    wxScrollBar* GetDisplayScroll() const { return m_display_scroll; }
    CAWinChartPanel* GetChartPanel() const { return m_chart_panel; }
    CAwinMultiChart* GetMultiChart() const { return m_multi_chart; }
    wxBitmapButton* GetStackedButton() const { return m_stacked_button; }
    wxStaticText* GetTimeLabel(int i) const { return (i >= 0 && i < 5) ? m_time_labels[i] : nullptr; }
    int GetMarkLabelCount() const { return m_num_mark_labels; }
    wxStaticTextBase* GetMarkLabel(int k) const;

    static wxBitmap GetBitmapResource(const wxString& name);

    // ---- Event handlers
    void OnButtonAwinStackedClick(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnLeftDownFnGrid(wxGridEvent& event);
    void OnFnAddChange(wxCommandEvent& event);
    void DeleteFnColumn(wxCommandEvent& event);
    void OnFnGridColResize(wxGridEvent& event);
    void OnDisplayScroll(wxScrollEvent& event);
    void OnFnScroll(wxScrollEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnChannelsChanged(wxCommandEvent& event);

private:
    void CreateControls();
    void MarkRedraw();
    int FnCount() const;

    CSheet* m_fn_grid = nullptr;
    wxScrollBar* m_fn_scroll = nullptr;
    CAWinChartPanel* m_chart_panel = nullptr;
    CAwinMultiChart* m_multi_chart = nullptr;
    wxBitmapButton* m_stacked_button = nullptr;
    wxPanel* m_marks_panel = nullptr;
    wxScrollBar* m_display_scroll = nullptr;
    wxStaticText* m_time_labels[5] = {};
    wxStaticTextBase* m_mark_labels[MAX_MARK_LABELS] = {};
    int m_num_mark_labels = 0;
    bool m_redraw = false;
    int m_draw_count = 0;
    CPtlDocument* m_document = nullptr;
    int m_selected_fn_column = -1;
    int m_fn_scroll_start_pos = 0;
    bool m_tiled = true;
    std::list<CMark>* m_mark_list = nullptr;
};
