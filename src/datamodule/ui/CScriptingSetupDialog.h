// The dialog that edits the list of scripts of the Advanced menu: a list of entries with New, Add,
// Update, Delete, Up and Down, and the fields of the selected entry (menu text, export of the
// displayed data, program and its parameters). The list is taken only through Add, Update, Up and
// Down; OK by itself stores no field edits.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "model/CScriptingInfo.h"

class CUiServices;
class wxChoice;
class wxFilePickerCtrl;
class wxListBox;
class wxSpinCtrl;
class wxTextCtrl;

class CScriptingSetupDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CScriptingSetupDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10000;
    static constexpr int ID_LIST = 10001;
    static constexpr int ID_NEW = 10002;
    static constexpr int ID_ADD = 10003;
    static constexpr int ID_UP = 10004;
    static constexpr int ID_DOWN = 10005;
    static constexpr int ID_DELETE = 10006;
    static constexpr int ID_UPDATE = 10007;
    static constexpr int ID_MENU_TEXT = 10008;
    static constexpr int ID_PROGRAM = 10010;
    static constexpr int ID_EXPORT_FILE = 10011;
    static constexpr int ID_PARAMETERS = 10013;
    static constexpr int ID_EXPORT_MODE = 10015;
    static constexpr int ID_EXPORT_POINTS = 10016;

    CScriptingSetupDialog();
    CScriptingSetupDialog(wxWindow* parent, wxWindowID id = ID_DIALOG,
                          const wxString& caption = _("Scripting Setup Dialog"), const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxSize(400, 300), long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Scripting Setup Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    void CreateControls();

    // The questions and refusals of the dialog go through these services (the null services,
    // which answer Cancel, when none are set).
    void SetUiServices(CUiServices* services);
    // Loads the list and selects entry 0.
    void SetScriptingArray(const std::vector<CScriptingInfo>& scripts);
    std::vector<CScriptingInfo> GetScriptingArray() const { return m_scripts; }

    // Selects list row i (a negative i means 0; an i past the end changes nothing) and fills the
    // fields from entry i.
    void SelectScript(int i);
    void UpdateScriptListBox();

    void OnListSelected(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxListBox* m_list = nullptr;
    wxTextCtrl* m_menu_text = nullptr;
    wxChoice* m_export_mode = nullptr;
    wxSpinCtrl* m_export_points = nullptr;
    wxFilePickerCtrl* m_export_file = nullptr;
    wxFilePickerCtrl* m_program = nullptr;
    wxTextCtrl* m_parameters = nullptr;

private:
    // The entry the fields describe, on top of `base` (which keeps the fields no control edits).
    // False, after telling the user, when a text holds the preferences file's field separator.
    bool FieldsToEntry(CScriptingInfo& entry) const;
    // Stores the fields into the selected entry and moves it by `step` rows when it can.
    void StoreAndMove(int step);

    std::vector<CScriptingInfo> m_scripts;
    CUiServices* m_ui = nullptr;
};
