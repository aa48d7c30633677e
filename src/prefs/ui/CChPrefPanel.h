// The "Channel" page of the preferences: how a recording runs (mode, sweeps, start, stop, speed,
// display length) and, below, one row per channel with the commands that add, change, delete and
// set up computed channels. The page edits the preferences dialog's copy of the acquisition
// settings; the start and stop choices and the speed list write their part at once, the rest is
// written by UpdateAcquisitionSettings when the dialog is accepted.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "prefs/ChannelPageRules.h"

class CAcquisitionSettings;
class CChartDialogs;
class CChPrefBarPanel;
class CDisplaySettings;
class CPtlDocument;
class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxScrollBar;
class wxScrollEvent;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class CChPrefPanel : public wxPanel
{
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_ACQ_MODE = 15980,
        ID_SWEEPS,
        ID_DELAY,
        ID_START,
        ID_LOWER,
        ID_UPPER,
        ID_PRETRIGGER_CHECK,
        ID_PRETRIGGER,
        ID_STOP,
        ID_STOP_TEXT,
        ID_SPEED,
        ID_SPEED_UNITS,
        ID_DISPLAY_TIME,
        ID_SCROLL,
    };

    CChPrefPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    // The rows' shared pointers to this page's records are cleared with the page.
    ~CChPrefPanel() override;

    // The dialogs the function set-ups open and the document whose online calculations the online
    // set-ups write (either may be null: the set-ups then answer Cancel).
    void SetFunctionSetups(CChartDialogs* dialogs, CPtlDocument* document);
    // Called with the index of each computed channel the user deletes, after it was erased (pages
    // that name channels by id renumber their copies).
    void SetCompChannelRemovedHandler(std::function<void(int)> handler) { m_on_comp_removed = std::move(handler); }
    // Keeps both records (not owned) and fills the page from them.
    void SetAcquisitionSettings(CAcquisitionSettings* settings, float display_time, CDisplaySettings* display);
    // Writes the page into the settings and the typed display length into `display_time` (kept
    // when the text is no positive number); a Scope stop longer than the display raises it.
    void UpdateAcquisitionSettings(double& display_time);

    void UpdateAcqModeOptions(bool relayout);
    void UpdateStartOptions(bool relayout);
    void UpdateStopOptions(bool relayout);
    void UpdateSpeedCombo(bool unused = false);

    // Row commands (public for the tests, which send them by id).
    void AddNewFunction(wxCommandEvent& event);
    void OnFnSetup(wxCommandEvent& event);
    void OnDeleteCompChannel(wxCommandEvent& event);
    void OnChScroll(wxScrollEvent& event);

    // What the tests look at.
    CChPrefBarPanel* GetRow(int r) const { return r >= 0 && r < static_cast<int>(m_rows.size()) ? m_rows[r] : nullptr; }
    int GetRowsInUse() const { return m_rows_in_use; }
    int GetRowsCreated() const { return static_cast<int>(m_rows.size()); }
    int GetFirstComputedRow() const { return m_first_comp_row; }
    wxScrollBar* GetScrollBar() const { return m_scroll; }

private:
    void CreateControls();
    void OnAcqModeComboboxSelected(wxCommandEvent& event);
    void OnStartComboboxSelected(wxCommandEvent& event);
    void OnStopComboboxSelected(wxCommandEvent& event);
    void BuildRows();
    CChPrefBarPanel* CreateRow(int index);
    void BindComputedRow(int row, int k);
    void UpdateChBars();
    void ReadSpeed();
    void Relayout();
    void ShowControls(std::initializer_list<wxWindow*> controls, bool show);

    CAcquisitionSettings* m_settings = nullptr;
    CDisplaySettings* m_display = nullptr;
    CChartDialogs* m_dialogs = nullptr;
    CPtlDocument* m_document = nullptr;

    wxChoice* m_acq_mode = nullptr;
    wxStaticText* m_sweeps_label = nullptr;
    wxSpinCtrl* m_sweeps = nullptr;
    wxStaticText* m_delay_label = nullptr;
    wxTextCtrl* m_delay = nullptr;
    wxStaticText* m_delay_sec = nullptr;
    wxChoice* m_start = nullptr;
    std::vector<int> m_start_data;
    wxTextCtrl* m_lower = nullptr;
    wxStaticText* m_level_label = nullptr;
    wxTextCtrl* m_upper = nullptr;
    wxCheckBox* m_pretrigger_check = nullptr;
    wxTextCtrl* m_pretrigger = nullptr;
    wxStaticText* m_pretrigger_ms = nullptr;
    wxChoice* m_stop = nullptr;
    wxTextCtrl* m_stop_text = nullptr;
    wxStaticText* m_stop_sec = nullptr;
    wxChoice* m_speed = nullptr;
    wxChoice* m_speed_units = nullptr;
    wxTextCtrl* m_display_time = nullptr;

    wxBoxSizer* m_rows_sizer = nullptr;
    wxScrollBar* m_scroll = nullptr;
    std::vector<CChPrefBarPanel*> m_rows; // every row created, in use or hidden for reuse
    std::vector<chpage::RowBinding> m_layout;
    int m_rows_in_use = 0;
    int m_first_comp_row = 0;
    std::function<void(int)> m_on_comp_removed;
};
