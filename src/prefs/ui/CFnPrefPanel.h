// A panel of computed-function parameters: threshold and tolerance of the periodic functions, the
// default spirometer calibration, and the integral's reset type, reset time and zero baseline. It
// fills itself from a computed record and writes the integral parameters back into one. It offers
// the reset types "No Reset", "Reset After" and "Reset Every Cycle"; a record with another reset
// type shows no selection and keeps its type unless the user picks one.
#pragma once

#include <wx/panel.h>

class CCompChannelSettings;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

class CFnPrefPanel : public wxPanel
{
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_THRESHOLD = 16101,
        ID_TOLERANCE,
        ID_CALIBRATION,
        ID_RESET_TYPE,
        ID_RESET_TIME,
        ID_ZERO_TIME,
    };

    CFnPrefPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Shows the record's integral parameters; reset types 0, 2 and 5 clear its reset time.
    void SetDialogParameters(CCompChannelSettings* record);
    // Writes reset type, reset time (0 unless "Reset After") and zero baseline into the record.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);

    void OnResettypeComboboxSelected(wxCommandEvent& event);

private:
    void CreateControls();
    void ShowResetTime();

    wxTextCtrl* m_threshold = nullptr;
    wxTextCtrl* m_tolerance = nullptr;
    wxTextCtrl* m_calibration = nullptr;
    wxTextCtrl* m_reset_time = nullptr;
    wxTextCtrl* m_zero_time = nullptr;
    wxChoice* m_reset_type = nullptr;
    wxStaticText* m_reset_time_label = nullptr;
};
