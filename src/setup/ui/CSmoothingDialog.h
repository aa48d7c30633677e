// The set-up of a smoothing channel: moving average or Savitzky-Golay smoothing or derivative,
// its polynomial order and the points on each side of the window.
#pragma once

#include <wx/dialog.h>

class CCompChannelSettings;
class wxComboBox;
class wxSpinCtrl;
class wxStaticText;

class CSmoothingDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CSmoothingDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16468;
    static constexpr int ID_TYPE = 16469;
    static constexpr int ID_ORDER = 16470;
    static constexpr int ID_POINTS = 16471;

    CSmoothingDialog() = default;
    CSmoothingDialog(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Smoothing Dialog"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                     long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Smoothing Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the controls from the record without changing it.
    void SetDialogParameters(const CCompChannelSettings* record);
    // Writes window, order and type into the record.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    // Refuses, with a message, a combination the Savitzky-Golay weights cannot be built for and a
    // missing type; the dialog then stays open.
    bool TransferDataFromWindow() override;

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnSmoothTypeComboboxSelected(wxCommandEvent& event);
    void ShowOrder(bool show);

    wxComboBox* m_type = nullptr;
    wxStaticText* m_order_label = nullptr;
    wxSpinCtrl* m_order = nullptr;
    wxSpinCtrl* m_points = nullptr;
};
