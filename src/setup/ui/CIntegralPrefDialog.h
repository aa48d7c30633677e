// The set-up of an integral channel: how the running integral is reset, the time the reset type
// uses, and the leading stretch whose mean is taken as the zero line.
#pragma once

#include <wx/dialog.h>

class CCompChannelSettings;
class wxComboBox;
class wxTextCtrl;

class CIntegralPrefDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CIntegralPrefDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16360;
    static constexpr int ID_RESET_TYPE = 16356;
    static constexpr int ID_VALUE = 16352;
    static constexpr int ID_SEC = 16353;
    static constexpr int ID_BASELINE = 16354;

    CIntegralPrefDialog() = default;
    CIntegralPrefDialog(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Integral Setup"),
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Integral Setup"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the controls from the record; the record itself is not changed (a time the reset type
    // does not use and a baseline not above 0 are shown as 0 and stored so on OK).
    void SetDialogParameters(const CCompChannelSettings* record);
    // Writes reset type, time and baseline into the record.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    // OK: refused, with a message naming the box, while a shown box holds no number (the value box
    // may stay empty for a stored time that is no number).
    bool TransferDataFromWindow() override;

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnResettypeComboboxSelected(wxCommandEvent& event);
    void ShowValueBox(bool show);

    wxComboBox* m_reset_type = nullptr;
    wxTextCtrl* m_value = nullptr;
    wxTextCtrl* m_baseline = nullptr;
    // The reset type the record held, kept when the list has no selection.
    double m_stored_type = 0.0;
    // The reset time as loaded; kept by OK while its box stays empty when it is no number.
    double m_stored_time = 0.0;
};
