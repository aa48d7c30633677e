// The table options of an analysis module: which result parameters appear as columns of the
// results sheet, and whether its time column shows seconds from the selection start or the time
// of day. It edits a copy of the module's 128-bit parameter set (bit j: parameter j; bit 127: the
// time of day); the caller reads m_selection after OK and UpdateSelection.
#pragma once

#include <bitset>

#include <wx/dialog.h>

class wxComboBox;
class wxListBox;

class COfflineCalculationsOptionsDialog : public wxDialog
{
public:
    COfflineCalculationsOptionsDialog() { Init(); }
    // `labels` is the caller's long-label table of `count` entries; entry 0 (the row number) is
    // never offered. `bits` is copied, not changed.
    COfflineCalculationsOptionsDialog(wxWindow* parent, const wxString* labels, int count, const std::bitset<128>& bits,
                                      wxWindowID id = wxID_ANY,
                                      const wxString& caption = wxT("Offline Calculations Options Dialog"),
                                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 600),
                                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);

    void Init();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();
    // Turns the controls back into m_selection.
    void UpdateSelection();
    static bool ShowToolTips() { return true; }

    wxListBox* m_param_list;
    wxComboBox* m_time_mode;
    const wxString* m_labels = nullptr;
    int m_num_items = 0;
    std::bitset<128> m_selection;

    enum
    {
        ID_PARAM_LIST = 10001,
        ID_TIME_MODE = 10002,
    };

private:
    wxDECLARE_DYNAMIC_CLASS(COfflineCalculationsOptionsDialog);
};
