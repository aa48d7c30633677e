// The scope window: the sweep view of a scope recording. For each channel of the current view a
// strip shows the current sweep with the other chosen sweeps laid over it, or their average.
// Above the strips the function header (shared with the analysis window) beside the combo box of
// the shown sweeps; below them the mode button, five time labels and the scroll bar placing the
// display within the sweep; at the bottom the sweep row: a menu button, its scroll bar and a
// one-line grid of sweep names (sweep mode) or group names (group mode) whose labels select.
//
// Drawing is lazy: handlers only mark a redraw due and the idle handler draws once; a display
// scroll draws at once. The frame's calls are also counted (CStandInCalls), which its tests read.
#pragma once

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "graphs/ui/SweepLabelRow.h"
#include "windows/ScopeSweepRow.h"
#include "windows/StandInCalls.h"
#include "windows/ui/CFnHeader.h"
#include "windows/ui/IChartWindow.h"

class CChartDialogs;
class CPtlDocument;
class CScopeWinChartPanel;
class CSheet;
class wxButton;
class wxComboBox;
class wxGridEvent;
class wxIdleEvent;
class wxScrollBar;
class wxScrollEvent;
class wxStaticText;

class CScopeWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
    wxDECLARE_DYNAMIC_CLASS(CScopeWindow);

public:
    enum
    {
        ID_WINDOW = 11106,
        ID_MENU_SWEEP_MANAGER = 12072,
        ID_MENU_DELETE = 12073,
        ID_MENU_TITLE = 12074,
        ID_MENU_CREATE_GROUP = 12075,
        ID_TIME_LABEL_FIRST = 14913,
        ID_FN_GRID = 14918,
        ID_FN_SCROLL = 14919,
        ID_SWEEP_COMBO = 14920,
        ID_CHART_PANEL = 14921,
        ID_LABEL_PANEL = 14923,
        ID_DISPLAY_SCROLL = 14924,
        ID_SWEEP_MENU_BUTTON = 14928,
        ID_MODE_BUTTON = 14930,
        ID_SWEEP_SCROLL = 14931,
        ID_SWEEP_GRID = 14932,
        SWEEP_LABEL_HEIGHT = 16,
    };

    CScopeWindow() = default;
    // `document`: the document shown (not owned; null: none).
    CScopeWindow(wxWindow* parent, wxWindowID id = ID_WINDOW, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id = ID_WINDOW, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, CPtlDocument* document = nullptr);

    // The dialogs of the strips' units commands (null: none, every dialog cancelled).
    void SetChartDialogs(CChartDialogs* dialogs);

    // Hidden, the window holds no display channel (the document may replace them meanwhile);
    // shown again, its strips are bound to the current view's channels before it is laid out.
    bool Show(bool show = true) override;

    // ---- The chart-window contract
    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override;
    void UpdateGraph() override;
    void OnViewChanged() override;
    void OnFileChanged() override;
    // The sweep just recorded gets its label and becomes the one shown, as when the window is
    // opened; a hidden window does the same when it is shown.
    void OnAcquiredSweep() override;
    void OnMoveCursor(int step, wxWindow* focus) override;
    void OnResetChSize() override;
    wxBitmap GetScreenBitmap() override;
    // Writes the displayed range of every flagged sweep to `path` (format by extension); `count`
    // takes the number of sweeps written. The data module's result, 0 for success.
    int Export(wxString& path, int& count, int value_kind, int every, bool titles, bool times);

    // ---- Own operations
    void DrawGraph();
    void UpdateFnGrid();
    // Rebuilds the sweep row: grid, flags, combo box and scroll bar.
    void InitializeSweepGrid();
    // Lays the sweep row out for the scroll position; the flags stay.
    void UpdateSweepGrid();
    // A click on the label of sweep (or group) `column`.
    void SelectSweep(int column);

    // ---- Inspection
    bool IsRedrawDue() const { return m_redraw; }
    int GetDrawCount() const { return m_draw_count; }
    const scoperow::CSweepRow& GetSweepRow() const { return m_row; }
    int GetSweepStartCol() const { return m_sweep_start_col; }
    int GetFnStartPos() const { return m_fn_scroll_start_pos; }
    CSheet* GetFnGrid() const { return m_fn_grid; }
    wxScrollBar* GetFnScroll() const { return m_fn_scroll; }
    CSheet* GetSweepGrid() const { return m_sweep_grid; }
    wxScrollBar* GetSweepScroll() const { return m_sweep_scroll; }
    wxScrollBar* GetDisplayScroll() const { return m_display_scroll; }
    wxComboBox* GetSweepCombo() const { return m_sweep_combo; }
    wxButton* GetModeButton() const { return m_mode_button; }
    CScopeWinChartPanel* GetChartPanel() const { return m_chart_panel; }
    wxStaticText* GetTimeLabel(int i) const { return (i >= 0 && i < 5) ? m_time_labels[i] : nullptr; }
    int GetMenuColumn() const { return m_menu_col; }

    static wxBitmap GetBitmapResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    // ---- Event handlers
    void OnIdle(wxIdleEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnLeftDownFnGrid(wxGridEvent& event);
    void OnFnAddChange(wxCommandEvent& event);
    void DeleteFnColumn(wxCommandEvent& event);
    void OnFnGridColResize(wxGridEvent& event);
    void OnFnScroll(wxScrollEvent& event);
    void OnDisplayScroll(wxScrollEvent& event);
    void OnSweepScrollChanged(wxScrollEvent& event);
    void OnSweepMenuShow(wxCommandEvent& event);
    void OnSweepModeChange(wxCommandEvent& event);
    void OnSweepManager(wxCommandEvent& event);
    void OnSweepMenu(wxGridEvent& event);
    void OnLeftDownSweepSelect(wxGridEvent& event);
    void OnCurrentSweepChanged(wxCommandEvent& event);
    void OnDeleteSweep(wxCommandEvent& event);
    void OnEditSweep(wxCommandEvent& event);
    void OnCreateGroupFromSelectedSweeps(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    // Kept from the last export, for the frame's tests.
    wxString m_last_export_path;
    std::vector<int> m_last_export_options;

private:
    void CreateControls();
    void MarkRedraw();
    // One strip per channel of the current view (the frame's view change, without its count).
    void RebindStrips();
    // Lays the grid, its highlights, the combo box, the scroll bar and the mode button out from
    // the row; `current` is the sweep current before the row was rebuilt (-1: follow the end).
    void LaySweepRow(int current);
    void FillCombo();
    // Sizes the combo box for its entries and to the strips' value columns.
    void FitHeaderRow();
    void ShowHighlights();
    int SweepColumn(const wxGridEvent& event) const;

    CPtlDocument* m_document = nullptr;
    std::unique_ptr<scoperow::CDocumentSweeps> m_sweeps;
    std::unique_ptr<CFnHeader> m_fn_header;
    scoperow::CSweepRow m_row;
    CSweepLabelRow m_labels;

    CSheet* m_fn_grid = nullptr;
    CScopeWinChartPanel* m_chart_panel = nullptr;
    wxScrollBar* m_display_scroll = nullptr;
    wxScrollBar* m_fn_scroll = nullptr;
    wxScrollBar* m_sweep_scroll = nullptr;
    wxComboBox* m_sweep_combo = nullptr;
    CSheet* m_sweep_grid = nullptr;
    wxStaticText* m_time_labels[5] = {};
    wxButton* m_mode_button = nullptr;
    bool m_redraw = false;
    // The strips let go of their channels while the window was hidden.
    bool m_rebind_due = false;
    int m_draw_count = 0;
    int m_clicked_col = -1;
    int m_fn_scroll_start_pos = 0;
    int m_sweep_start_col = 0;
    int m_menu_col = -1;
};
