// The recording panel: the first of the main frame's five chart windows (id 11104). It hosts the
// main chart and around it everything needed while recording: the Record / Preview / Stop button
// with the save-to-disk toggle, the speed and display-time readouts, the marks bar with its mark
// labels, the cursor readout, the five time labels, the display scroll bar (continuous modes) or
// the sweep list (sweep modes), and, shown on demand, the stimulator toolbar, the five online
// result bars and the voltmeter pane to the right of the chart.
//
// The panel owns no data: it reaches everything through the application's document. Redraws are
// deferred: UpdateGraph, the data notifications and most handlers only mark a redraw due, and the
// next idle event draws once for all of them (the scroll bar and a settings change draw at once).
// While a recording runs, the display timer (mainwindow/DisplayTimer.h) draws instead, at every
// tick, whatever the data-acquired events do.
// Recording is started and stopped through the document; the panel shows "Wait" until the data
// module's notification comes back through the main frame (CRecordingControl holds that logic).
//
// The operations are spread over several files by topic: construction, layout and the display
// (CProMainWindow.cpp), the marks bar (CProMainWindowMarks.cpp), the sweep list
// (CProMainWindowSweeps.cpp) and the side panels and stimulator commands
// (CProMainWindowSides.cpp).
#pragma once

#include <list>
#include <memory>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/hashmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

#include "graphs/ui/SweepLabelRow.h"
#include "mainwindow/DisplayTimer.h"
#include "mainwindow/RecordingControl.h"
#include "mainwindow/StimulatorCalls.h"
#include "model/CDisplayChannel.h"
#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CBPBarPanel;
class CMainChartPanel;
class CMark;
class CMetabolicBarPanel;
class COSBBarPanel;
class CPVLoopBarPanel;
class CPtlDocument;
class CSheet;
class CStimToolBarPanel;
class CVoltmeterPanel;
class mmMultiButton;
class wxBitmapButton;
class wxButton;
class wxComboBox;
class wxDC;
class wxGenericDragImage;
class wxGridEvent;
class wxMenu;
class wxScrollBar;
class wxScrollEvent;
class wxSplitterEvent;
class wxSplitterWindow;
class wxStaticText;
class wxStaticTextBase;

// The few calls of the panel that tests of the main frame still count (their effect is not
// observable from outside the panel): see CStandInCalls.
class CProMainWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
    wxDECLARE_DYNAMIC_CLASS(CProMainWindow);

public:
    static constexpr int MAX_MARK_LABELS = 64;

    enum
    {
        ID_PANEL = 11104,
        ID_PAUSE_DISPLAY = 11003,
        ID_SPEED_LABEL = 12216,
        ID_DISPLAY_TIME = 12217,
        ID_MARK_BUTTON = 12218,
        ID_MARK_TEXT = 12219,
        ID_DELTA_LABEL = 12220,
        ID_RECORD = 12221,
        ID_SPLITTER = 12222,
        ID_CHART_AREA = 12223,
        ID_CHART = 12224,
        ID_TIME_MODE = 12225,
        ID_TIME_LABEL_FIRST = 12226, // five labels, 12226 to 12230
        ID_MARKS_PANEL = 12231,
        ID_SWEEP_SHEET = 12232,
        ID_SAVE_TO_DISK = 12233,
        ID_VOLTMETER = 12237,
        ID_STIM_TOOLBAR = 12238,
        ID_PVLOOP_BAR = 12239,
        ID_BP_BAR = 12240,
        ID_METABOLIC_BAR = 12241,
        ID_MIXING_CHAMBER_BAR = 12242,
        ID_OSB_BAR = 12243,
        ID_SCROLL_BAR = 12245,
        ID_MARK_LABEL_FIRST = 12248, // + label index, up to 64 labels
        ID_SWEEP_SCROLL_BAR = 14931,
        ID_CHART_STRIP_CANVAS = 12341,
        // Menu commands
        ID_CH_DELETE = 11125,
        ID_CH_TITLE = 11126,
        ID_CH_UNITS_SIMPLE = 11112,
        ID_GO_TO_MARK_FIRST = 11285, // + mark index; 11385 is the first preset command
        ID_GO_TO_MARK_LAST = 11385,
        ID_ADD_TO_PRESETS = 11385,
        ID_DELETE_FROM_PRESETS = 11386,
        ID_RESET_MARK_LOCATION = 11387,
        ID_EDIT_MARK = 11388,
        ID_DELETE_MARK = 11389,
        ID_DISPLAY_TIME_FIRST = 12314,
        ID_DISPLAY_TIME_LAST = 12324,
        ID_MANAGE_DISPLAY_TIME = 12325,
        ID_DELETE_SWEEP = 12073,
        ID_EDIT_SWEEP = 12074,
        ID_BAR_RESIZED = 12194,
        ID_BAR_FONT_CHANGED = 12195,
        ID_STIM_APPLY = 16492,
        ID_STIM_STOP = 16493,
        ID_STIM_APPLY_ALL = 16494,
        ID_STIM_STOP_ALL = 16495,
        ID_STIM_APPLY_NOW = 16496,
        ID_STIM_APPLY_ALL_NOW = 16497,
    };

    CProMainWindow();
    // `document` null: the application's document.
    CProMainWindow(wxWindow* parent, wxWindowID id = ID_PANEL, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    bool Create(wxWindow* parent, wxWindowID id = ID_PANEL, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, CPtlDocument* document = nullptr);
    ~CProMainWindow() override;

    void CreateControls();
    // Back to the state of a new file: idle, save to disk, no sweep, no drag.
    void Reset();

    // Images compiled in: "rc/Record_save.xpm" and "rc/Record_nosave.xpm" (null for any other).
    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString&) { return wxNullIcon; }
    static bool ShowToolTips() { return true; }

    // ---- The chart-window contract
    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override;
    void UpdateGraph() override;
    void OnViewChanged() override;
    void OnAcqSettingsChanged() override;
    void OnFileChanged() override;
    void OnMoveCursor(int step, wxWindow* focus) override;
    void OnResetChSize() override;
    wxBitmap GetScreenBitmap() override;

    // ---- Display refresh and navigation
    void OnDataAcquired();
    void DrawGraph();
    void SetNumCursors(int count, bool flag);
    void SetSpeedLabel(float speed);
    void SetDisplayTimeLabel(bool relayout);
    bool IsRedrawDue() const { return m_need_redraw; }

    // ---- Recording control
    void OnRecordingStarted(bool to_disk);
    void OnRecordingStopped(bool thread_stopped);
    void SetPreviewSaveDataMode(bool save);
    void ShowErrorOrWarning(const CRecordingPrompt& prompt);
    int GetRecordingState() const { return m_control.GetState(); }
    bool IsSaveToDisk() const { return m_control.IsSaveToDisk(); }

    // ---- Marks bar and mark labels
    bool AddMark(wxString& text);
    void OnKeyReturn(wxCommandEvent& event);
    void MoveMarkCursor(bool left);
    // Gives the mark box the keys without selecting what it holds: keys typed on (between two
    // parts of a series, say) add to the text instead of replacing it.
    void FocusMarkText();
    void UpdatePresetMarkDropdown();
    void ResetMarkLocation(wxCommandEvent& event);
    void DisplayMarks();

    // ---- Sweep list
    void OnAcquiredSweep();
    void UpdateSweepGrid();
    // Steps the current sweep forward (step > 0) or back, when idle and within the sweeps.
    void StepCurrentSweep(int step);

    // ---- Side panels and stimulator
    void OnVoltmeterPanel(int show);
    void OnOnlineXYPanel(int show);
    void UpdateVoltmeterPanel();
    bool IsVoltmeterPanelVisible() const;
    bool IsOnlineXYPanelVisible() const;
    long SaveVoltmeterPanelSize();
    void OnShowPVLoopPanel(bool show, bool setup);
    void OnShowBPPanel(bool show, bool setup);
    void OnShowMetabolicPanel(bool show, bool setup);
    void OnShowMetabolicMCPanel(bool show, bool setup);
    void OnShowOSBPanel(bool show, bool setup);
    bool IsPVLoopPanelVisible() const;
    bool IsBPPanelVisible() const;
    bool IsMetabolicPanelVisible() const;
    bool IsMetabolicMCPanelVisible() const;
    bool IsOSBPanelVisible() const;
    void OnShowStimulatorPanel(bool show);
    bool IsStimPanelVisible() const;
    void OnStimChangedBySeq();

    // ---- Children, for the main frame and the tests
    mmMultiButton* GetMarkButton() const { return m_mark_button; }
    wxComboBox* GetPresetMarkCombo() const { return m_mark_text; }
    wxComboBox* GetMarkText() const { return m_mark_text; }
    wxButton* GetRecordButton() const { return m_record_button; }
    wxBitmapButton* GetSaveToDiskButton() const { return m_save_to_disk_button; }
    wxButton* GetPauseButton() const { return m_pause_button; }
    wxButton* GetDisplayTimeButton() const { return m_display_time_button; }
    wxStaticText* GetSpeedLabel() const { return m_speed_label; }
    wxStaticText* GetDeltaLabel() const { return m_delta_label; }
    wxStaticText* GetTimeLabel(int i) const { return m_time_labels[i]; }
    wxComboBox* GetTimeModeCombo() const { return m_time_mode_combo; }
    wxScrollBar* GetScrollBar() const { return m_scroll_bar; }
    wxScrollBar* GetSweepScrollBar() const { return m_sweep_scroll_bar; }
    CSheet* GetSweepSheet() const { return m_sweep_sheet; }
    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxPanel* GetChartArea() const { return m_chart_area; }
    wxPanel* GetMarksPanel() const { return m_marks_panel; }
    CMainChartPanel* GetChartPanel() const { return m_chart_panel; }
    CVoltmeterPanel* GetVoltmeterPanel() const { return m_voltmeter_panel; }
    CStimToolBarPanel* GetStimToolbar() const { return m_stim_toolbar; }
    CPVLoopBarPanel* GetPVLoopBar() const { return m_pvloop_bar; }
    CBPBarPanel* GetBPBar() const { return m_bp_bar; }
    CMetabolicBarPanel* GetMetabolicBar() const { return m_metabolic_bar; }
    CMetabolicBarPanel* GetMixingChamberBar() const { return m_mixing_chamber_bar; }
    COSBBarPanel* GetOSBBar() const { return m_osb_bar; }
    wxStaticTextBase* GetMarkLabel(int k) const { return k >= 0 && k < m_num_mark_labels ? m_mark_labels[k] : nullptr; }
    int GetNumMarkLabels() const { return m_num_mark_labels; }
    int GetCurrentSweep() const { return m_current_sweep; }
    int GetVoltmeterWidth() const { return m_voltmeter_width; }
    // Times the panel has drawn since it was built (DrawGraph passed its checks).
    long GetDrawCount() const { return m_draw_count; }
    // The display timer that draws the chart while a recording runs.
    const CDisplayTimer& GetDisplayTimer() const { return m_display_timer; }

    // Pops up the panel's menus (display time, marks, mark label, sweep label); tests replace it
    // to inspect the menu or choose an item. Returns the previous one.
    using MenuPopup = void (*)(wxWindow* panel, wxMenu& menu);
    static MenuPopup SetMenuPopup(MenuPopup popup);

    // ---- Event handlers
    // Recording control
    void OnStart(wxCommandEvent& event);
    void OnButtonMwinSaveToDiskClick(wxCommandEvent& event);
    // Display refresh and navigation
    void OnIdle(wxIdleEvent& event);
    // A tick of the display timer: draws while recording; stops the timer once idle.
    void OnDisplayTick();
    void OnScroll(wxScrollEvent& event);
    void OnTimeModeChanged(wxCommandEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    // The chart's cursor lines and the T2-T1 read-out take the cursors where they now stand.
    void FollowCursors() override;
    void OnChDelete(wxCommandEvent& event);
    void OnClickDisplayTime(wxCommandEvent& event);
    void OnSetDisplayTimeFromMenu(wxCommandEvent& event);
    void OnManageDisplayTimeMenu(wxCommandEvent& event);
    // Marks bar
    void OnAddMark(wxCommandEvent& event);
    void OnMarkMenu(wxCommandEvent& event);
    void OnMarkTextSelected(wxCommandEvent& event);
    void AddToPresetMarks(wxCommandEvent& event);
    void DeleteFromPresetMarks(wxCommandEvent& event);
    void EditMarkText(wxCommandEvent& event);
    void DeleteMark(wxCommandEvent& event);
    void OnGoToMark(wxCommandEvent& event);
    void OnMouseEvent(wxMouseEvent& event);
    void OnTextInput(wxKeyEvent& event);
    // Sweep list
    void OnSweepScrollChanged(wxScrollEvent& event);
    void OnSweepSelected(wxGridEvent& event);
    void OnSweepMenu(wxGridEvent& event);
    void OnDeleteSweep(wxCommandEvent& event);
    void OnEditSweep(wxCommandEvent& event);
    // Side panels and stimulator
    void OnSplitterChange(wxSplitterEvent& event);
    void OnUpdateVoltmeterLabel(wxCommandEvent& event);
    void OnOnlineCalcToolBarResized(wxCommandEvent& event);
    void OnStimApply(wxCommandEvent& event);
    void OnStimStop(wxCommandEvent& event);
    void OnStimApplyAll(wxCommandEvent& event);
    void OnStimStopAll(wxCommandEvent& event);
    void OnStimApplyNow(wxCommandEvent& event);
    void OnStimApplyAllNow(wxCommandEvent& event);

private:
    void Init();
    // Shows the record button's label and colour as the recording control has them.
    void ApplyRecordButtonLook();
    // The state of the five bars, slot 1 first (a bar not built counts as hidden).
    CRecordingControl::BarsShown BarsShown() const;
    // Pops up `menu` through the current menu hook.
    void PopupPanelMenu(wxMenu& menu);

    // Children (owned by the toolkit through parenthood)
    wxStaticText* m_speed_label = nullptr;
    wxButton* m_display_time_button = nullptr;
    mmMultiButton* m_mark_button = nullptr;
    wxComboBox* m_mark_text = nullptr;
    wxStaticText* m_delta_label = nullptr;
    wxButton* m_record_button = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_chart_area = nullptr;
    CMainChartPanel* m_chart_panel = nullptr;
    wxPanel* m_marks_panel = nullptr;
    wxBitmapButton* m_save_to_disk_button = nullptr;
    wxStaticText* m_time_labels[5] = {};
    wxComboBox* m_time_mode_combo = nullptr;
    wxScrollBar* m_scroll_bar = nullptr;
    wxButton* m_pause_button = nullptr;
    wxScrollBar* m_sweep_scroll_bar = nullptr;
    CSheet* m_sweep_sheet = nullptr;
    CVoltmeterPanel* m_voltmeter_panel = nullptr;
    CStimToolBarPanel* m_stim_toolbar = nullptr;
    CPVLoopBarPanel* m_pvloop_bar = nullptr;
    CBPBarPanel* m_bp_bar = nullptr;
    CMetabolicBarPanel* m_metabolic_bar = nullptr;
    CMetabolicBarPanel* m_mixing_chamber_bar = nullptr;
    COSBBarPanel* m_osb_bar = nullptr;
    wxStaticTextBase* m_mark_labels[MAX_MARK_LABELS] = {};
    int m_num_mark_labels = 0;

    // State
    CPtlDocument* m_document = nullptr;
    std::unique_ptr<IRecordingDocument> m_recording_calls;
    // The recording state (0 idle, 1 preview, 2 recording to disk, 3 waiting) and the
    // save-to-disk choice, with the record button's label and colour.
    CRecordingControl m_control;
    bool m_need_redraw = true;
    int m_voltmeter_width = 100;
    std::list<CMark>* m_mark_container = nullptr;
    int m_selected_mark = -1;
    int m_drag_state = 0;
    wxPoint m_drag_start;
    wxPoint m_drag_hotspot;
    wxGenericDragImage* m_drag_image = nullptr;
    int m_current_sweep = -1;
    int m_menu_sweep = -1;
    int m_first_sweep_column = 0;
    long m_draw_count = 0;
    // The display-channel generation the chart and the voltmeter pane were last handed theirs at.
    unsigned m_bound_generation = 0;

    // ---- Marks bar, sweep list and side panels (CProMainWindowMarks/Sweeps/Sides.cpp)
public:
    // The marks menu (arrow of the Mark button), the mark label menu and the sweep label menu as
    // they would pop up now; the caller owns them.
    wxMenu* CreateMarksMenu();
    wxMenu* CreateMarkLabelMenu();
    wxMenu* CreateSweepMenu();
    // The document calls of the stimulator commands; tests hand in a recorder (by default the
    // panel's document answers them).
    void SetStimulatorCalls(std::unique_ptr<IStimulatorCalls> calls);

private:
    bool IsIdle() const;
    // Strip marks with text in the mark container, and the text of the index-th of them.
    int CountStripMarks() const;
    bool GetStripMarkText(int index, wxString& text) const;
    // A mouse event's position in the panel's client coordinates, whichever window sent it.
    wxPoint PanelPoint(const wxMouseEvent& event) const;
    void EndLabelDrag();
    int SweepCount() const;
    void ShowSweep(int sweep);
    void ApplyVoltmeterPane(bool limit);
    // Widens the voltmeter pane to what its labels need, when it shows less.
    void WidenVoltmeterPane();
    void AfterBarShown(bool records_width);
    void RunStimCommand(int id);

    std::unique_ptr<IStimulatorCalls> m_stim_calls;
    // The sweep list's labels, their widths kept by name.
    CSweepLabelRow m_sweep_labels;
    // ---- End of the marks bar, sweep list and side panels block

    static MenuPopup s_menu_popup;

    // Last, so that it stops before anything it draws goes.
    CDisplayTimer m_display_timer{[this] { OnDisplayTick(); }};

    wxDECLARE_EVENT_TABLE();
};
