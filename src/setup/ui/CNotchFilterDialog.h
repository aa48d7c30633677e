// The set-up of a mains notch filter channel: 50 or 60 Hz, and whether the third harmonic is
// removed as well.
#pragma once

#include <wx/dialog.h>

class CCompChannelSettings;
class wxCheckBox;
class wxRadioButton;

class CNotchFilterDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CNotchFilterDialog);

public:
    static constexpr int ID_DIALOG = 10526;
    static constexpr int ID_50HZ = 10527;
    static constexpr int ID_60HZ = 10528;
    static constexpr int ID_HARMONIC = 10529;

    CNotchFilterDialog() = default;
    CNotchFilterDialog(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Notch Filter Dialog"),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                       long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Notch Filter Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxTAB_TRAVERSAL);

    // 50 Hz only for a stored 50, else 60; the harmonic ticked for any value above 0 (as the
    // filter evaluates it).
    void SetDialogParameters(const CCompChannelSettings* record);
    // Writes the frequency (50 or 60) and the harmonic (1 or 0); nothing else.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();

    wxRadioButton* m_50hz = nullptr;
    wxRadioButton* m_60hz = nullptr;
    wxCheckBox* m_harmonic = nullptr;
};
