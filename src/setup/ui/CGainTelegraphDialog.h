// The set-up of a gain telegraph channel: the amplifier's maker and model, the channel with the
// amplifier's signal and the channel with its gain telegraph. Edits computed channel `index` of
// acquisition settings.
#pragma once

#include <wx/dialog.h>

#include "model/CSourceChannelList.h"

class CAcquisitionSettings;
class wxComboBox;

class CGainTelegraphDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CGainTelegraphDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10000;
    static constexpr int ID_MAKER = 10001;
    static constexpr int ID_MODEL = 10002;
    static constexpr int ID_SIGNAL = 10003;
    static constexpr int ID_TELEGRAPH = 10004;

    CGainTelegraphDialog() = default;
    CGainTelegraphDialog(wxWindow* parent, wxWindowID id = ID_DIALOG,
                         const wxString& caption = _("Gain Telegraph Dialog"), const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxSize(400, 300),
                         long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Gain Telegraph Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes channels, maker and model; a list without a selection keeps the record's value.
    void GetSettings(CAcquisitionSettings* settings);
    // Fills the model list of the chosen maker and selects the remembered model (the record's,
    // or the first when that maker has no such model).
    void LoadAmplifierComboBox();

    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnManufacturerComboboxSelected(wxCommandEvent& event);

    int m_cur_ch_index = -1;
    int m_model = 0;
    int m_stored_maker = 0;
    double m_stored_model = 0.0;
    wxComboBox* m_maker = nullptr;
    wxComboBox* m_amplifier = nullptr;
    wxComboBox* m_signal = nullptr;
    wxComboBox* m_telegraph = nullptr;
    CSourceChannelList m_signal_list;
    CSourceChannelList m_telegraph_list;
};
