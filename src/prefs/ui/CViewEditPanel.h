// The "Views" page of the preferences: edits a working copy of all views (per view its chart and
// voltmeter channels and their order, the show flags, the online XY channels and the display-time
// rule), renames views and adds new ones. The default view's channel lists are protected. The
// page's state and rules are viewedit::CViewEditModel; the page moves them into its controls and
// back. Its host hands the views in with SetSettings and takes them back with GetSettings only
// when the user confirms.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

#include "prefs/ViewEditorRules.h"

class CAcquisitionSettings;
class CFloatSpin;
class wxCheckBox;
class wxComboBox;
class wxListBox;

class CViewEditPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CViewEditPanel);

public:
    enum
    {
        ID_VIEW_COMBO = 16363,
        ID_RULE_COMBO = 16364,
        ID_RENAME = 16365,
        ID_AVAILABLE = 16366,
        ID_NEW_VIEW = 16367,
        ID_CHART_ADD = 16368,
        ID_CHART_REMOVE = 16369,
        ID_CHART_LIST = 16370,
        ID_CHART_UP = 16371,
        ID_CHART_DOWN = 16372,
        ID_VOLT_ADD = 16373,
        ID_VOLT_REMOVE = 16374,
        ID_VOLT_LIST = 16375,
        ID_VOLT_UP = 16376,
        ID_VOLT_DOWN = 16377,
        ID_DISPLAY_TIME = 16378,
        ID_SHOW_VOLTMETER = 16379,
        ID_SHOW_XY = 16380,
        ID_X_CHANNEL = 16381,
        ID_Y_CHANNEL = 16382,
    };

    CViewEditPanel();
    CViewEditPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    void CreateControls();

    // Loads the views and the titles of the channels `settings` has in use (none when null) and
    // shows view `current`.
    void SetSettings(CAcquisitionSettings* settings, std::vector<CMainWinChView> views, int current);
    // Shows view `index` in the controls.
    void SetCurView(int index);
    // Writes the controls back into the current view.
    void SaveView();
    // SaveView, then a copy of every view; the argument is not read.
    std::vector<CMainWinChView> GetSettings(CAcquisitionSettings* settings);

    const viewedit::CViewEditModel& Model() const { return m_model; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void OnViewCurviewComboboxSelected(wxCommandEvent& event);
    void OnDsplComboSelected(wxCommandEvent& event);
    void OnViewRenameButtonClick(wxCommandEvent& event);
    void OnViewNewButtonClick(wxCommandEvent& event);
    void OnGraphlistAddButtonClick(wxCommandEvent& event);
    void OnGraphlistRemoveButtonClick(wxCommandEvent& event);
    void OnGraphlistUpButtonClick(wxCommandEvent& event);
    void OnGraphlistDownButtonClick(wxCommandEvent& event);
    void OnVoltlistAddButtonClick(wxCommandEvent& event);
    void OnVoltlistRemoveButtonClick(wxCommandEvent& event);
    void OnVoltlistUpButtonClick(wxCommandEvent& event);
    void OnVoltlistDownButtonClick(wxCommandEvent& event);

    // The controls' state, and back.
    viewedit::PageState ReadPage() const;
    void ShowPage(const viewedit::PageState& page);
    static std::vector<viewedit::ListRow> ReadRows(const wxListBox* list);
    static void ShowRows(wxListBox* list, const std::vector<viewedit::ListRow>& rows, int selected);
    // The three list edits on the chart list or the voltmeter list.
    void AddToList(wxListBox* list, bool voltmeter);
    void RemoveFromList(wxListBox* list);
    void MoveInList(wxListBox* list, int step);
    // Shows the refusal when `result` says the default view is current; true when the list changed.
    bool Applied(viewedit::EditResult result);
    // The spin control shown while the set-time rule is selected.
    void ShowSpin(bool shown);
    // The view combo refilled with every view's name, the current one selected.
    void FillViewCombo();
    // The view-name prompt with `value`; false on Cancel.
    bool AskViewName(wxString& value);

    viewedit::CViewEditModel m_model;

    wxComboBox* m_view_combo = nullptr;
    wxComboBox* m_rule_combo = nullptr;
    CFloatSpin* m_display_time = nullptr;
    wxListBox* m_available = nullptr;
    wxListBox* m_chart_list = nullptr;
    wxListBox* m_volt_list = nullptr;
    wxCheckBox* m_show_voltmeter = nullptr;
    wxCheckBox* m_show_xy = nullptr;
    wxComboBox* m_x_channel = nullptr;
    wxComboBox* m_y_channel = nullptr;
};
