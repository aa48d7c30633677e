// The two dialogs of the hardware search: CHardwareSelDlg puts the devices a search found into the
// order in which they are used (it edits the caller's list in place), and CMultipleDeviceDialog
// picks up to four device models, in use order, for working without hardware. Neither has a
// Cancel button; closing the window ends it without OK.
#pragma once

#include <array>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "devices/HardwareChoice.h"

class wxComboBox;
class wxListBox;

class CHardwareSelDlg : public wxDialog
{
public:
    enum
    {
        ID_LIST = 10001,
        ID_UP = 10002,
        ID_DOWN = 10003,
    };

    CHardwareSelDlg() = default;
    // `devices` (borrowed; may be null) is edited in place.
    CHardwareSelDlg(wxWindow* parent, wxArrayString* devices, wxWindowID id, const wxString& caption,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                    long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxDEFAULT_DIALOG_STYLE);

    // Shows the list's entries.
    void SetupDeviceList();
    // Moves the selected entry one place up or down and shows the list again.
    void MoveDevice(bool up);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnHardwareOrderUpButtonClick(wxCommandEvent&) { MoveDevice(true); }
    void OnHardwareOrderDownButtonClick(wxCommandEvent&) { MoveDevice(false); }

    wxArrayString* m_devices = nullptr;
    wxListBox* m_list = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CHardwareSelDlg);
};

class CMultipleDeviceDialog : public wxDialog
{
public:
    enum
    {
        ID_DIALOG = 16814,
        ID_FIRST_COMBO = 16815,
    };

    CMultipleDeviceDialog() = default;
    CMultipleDeviceDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                          long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(400, 300), long style = wxDEFAULT_DIALOG_STYLE);

    // The model codes chosen, in chain order, up to the first box without a model.
    std::vector<int> GetSelectedModels();

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();

    std::array<wxComboBox*, hardwarechoice::MAX_CHAIN> m_combos{};
    std::vector<int> m_selected;

    wxDECLARE_DYNAMIC_CLASS(CMultipleDeviceDialog);
};
