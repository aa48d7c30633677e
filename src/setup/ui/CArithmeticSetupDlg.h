// The set-up of a Channel Math channel: an expression over the source channels A to H and the
// time T within the block, the channel each letter stands for, and the channel's title and
// units. Filled from and written back into computed channel `index` (record and units entry) of
// acquisition settings.
#pragma once

#include <array>

#include "model/CSourceChannelList.h"
#include "setup/ChannelMathFields.h"
#include "setup/ui/CExpressionDialogBase.h"

class CAcquisitionSettings;
class wxComboBox;

class CArithmeticSetupDlg : public CExpressionDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(CArithmeticSetupDlg);

public:
    static constexpr int ID_DIALOG = 16383;

    CArithmeticSetupDlg();
    CArithmeticSetupDlg(wxWindow* parent, wxWindowID id = ID_DIALOG,
                        const wxString& caption = _("Channel Math Setup Dialog"),
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                        long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Channel Math Setup Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index`; an index without a record and a units
    // entry fills nothing.
    void SetDialogParameters(CAcquisitionSettings* settings, int index);
    // Writes the dialog into the computed channel it was filled from (nothing when it was not).
    void GetSettings(CAcquisitionSettings* settings);

private:
    void CreateControls();

    // Lists A to H.
    std::array<wxComboBox*, channelmath::LETTERS> m_lists {};
    std::array<CSourceChannelList, channelmath::LETTERS> m_sources;
};
