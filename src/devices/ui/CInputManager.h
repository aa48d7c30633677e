// The input-mode manager dialogs: the user picks the mode an amplifier input uses, makes a new
// mode as a copy of the selected one, renames and deletes modes, and sets each mode's input range,
// high-pass and low-pass filter. Each dialog edits its own copy of the channel's modes; the caller
// takes the edited list and the chosen mode back after OK.
//
// CInputManagerCraneBio serves the bio-amplifier inputs: its lists come from the tables of the
// channel's amplifier kind, and the kind's built-in modes are shown with their own values only.
// CInputManager is the plain form with fixed lists and a driven-ground switch; it keeps the range
// as 1000 / range in the gain index, which the drivers read as a range-table index, so no command
// offers it.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "devices/InputModeEditor.h"

class wxCheckBox;
class wxComboBox;
class wxCommandEvent;

// What both forms share: the controls, the editing buttons and the lists kept in step with the
// editor.
class CInputManagerBase : public wxDialog
{
public:
    enum
    {
        ID_MODE_COMBO = 10000,
        ID_RANGE_COMBO = 10001,
        ID_HP_COMBO = 10002,
        ID_DRIVEN_GROUND = 10003,
        ID_RENAME = 10004,
        ID_NEW = 10005,
        ID_LP_COMBO = 10400,
        ID_DELETE = 10401,
        ID_SAVE = 10402,
    };

    // The index of the selected mode; -1 when none is. Read by the caller after OK.
    int m_current_mode = -1;

    static bool ShowToolTips() { return true; }

protected:
    explicit CInputManagerBase(CInputModeEditor::Form form) : m_editor(form) {}
    bool CreateDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style);
    // Shows what the editor holds.
    void ShowEditor();
    // Shows the editor's refusal of a value shown that is no number, when there is one.
    void TellRefusal();

    CInputModeEditor m_editor;

private:
    void CreateControls();
    void AddValueRow(wxSizer* grid, const wxString& label, wxComboBox* combo, const wxString& unit);
    void OnInputComboboxSelected(wxCommandEvent& event);
    void OnHPFSelected(wxCommandEvent& event);
    void OnRangeSelected(wxCommandEvent& event);
    void OnLPFSelected(wxCommandEvent& event);
    void OnDrivenGround(wxCommandEvent& event);
    void OnInputRenameButtonClick(wxCommandEvent& event);
    void OnInputNewButtonClick(wxCommandEvent& event);
    void OnInputDeleteButtonClick(wxCommandEvent& event);
    void OnInputSaveButtonClick(wxCommandEvent& event);

    wxComboBox* m_mode_combo = nullptr;
    wxComboBox* m_range_combo = nullptr;
    wxComboBox* m_hp_combo = nullptr;
    wxComboBox* m_lp_combo = nullptr;
    wxCheckBox* m_driven_ground_check = nullptr;
};

class CInputManagerCraneBio : public CInputManagerBase
{
public:
    CInputManagerCraneBio();
    CInputManagerCraneBio(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                          long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    // Copies `modes`, selects `index` and fills the lists from the tables of `hardware_kind`.
    void UpdateDialogWithData(const std::vector<CChannelMode>& modes, int index, int hardware_kind);
    // The edited modes, the values shown stored into the selected mode first.
    std::vector<CChannelMode>* GetDataFromDialog();

private:
    std::vector<CChannelMode> m_result;
    wxDECLARE_DYNAMIC_CLASS(CInputManagerCraneBio);
};

class CInputManager : public CInputManagerBase
{
public:
    CInputManager();
    CInputManager(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxSize(400, 300),
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    void UpdateDialogWithData(const std::vector<CChannelMode>& modes, int index);
    // The modes as they stand: values shown but not stored by Save or a mode switch are not in it.
    std::vector<CChannelMode>* GetDataFromDialog();

private:
    std::vector<CChannelMode> m_result;
    wxDECLARE_DYNAMIC_CLASS(CInputManager);
};
