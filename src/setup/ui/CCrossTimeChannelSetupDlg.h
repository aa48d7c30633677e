// The set-up of a cross-time channel: after an initial delay, each crossing of a trigger channel
// from one level to another opens a selection; when it ends, each of the variables A to D takes
// the mean, maximum or minimum of its source channel over its own window after the crossing, and
// the channel's value becomes an expression of A to D. Filled from and written back into
// computed channel `index` (record and units entry) of acquisition settings.
#pragma once

#include <array>

#include "compute/CrossTimeLayout.h"
#include "model/CSourceChannelList.h"
#include "setup/ui/CExpressionDialogBase.h"

class CAcquisitionSettings;
class CFloatSpin;
class wxComboBox;

class CCrossTimeChannelSetupDlg : public CExpressionDialogBase
{
    wxDECLARE_DYNAMIC_CLASS(CCrossTimeChannelSetupDlg);

public:
    static constexpr int ID_DIALOG = 10000;
    static constexpr int ID_DELAY = 10001;
    static constexpr int ID_DURATION = 10002;
    static constexpr int ID_TRIGGER = 10003;
    static constexpr int ID_FROM = 10004;
    static constexpr int ID_TO = 10005;
    // Variable k's source list, statistic list, window start and end: these ids plus 4 k.
    static constexpr int ID_SOURCE = 10006;
    static constexpr int ID_STATISTIC = 10007;
    static constexpr int ID_START = 10008;
    static constexpr int ID_END = 10009;

    CCrossTimeChannelSetupDlg();
    CCrossTimeChannelSetupDlg(wxWindow* parent, wxWindowID id = ID_DIALOG,
                              const wxString& caption = _("Cross Time Channel Setup Dialog"),
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG,
                const wxString& caption = _("Cross Time Channel Setup Dialog"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Fills the dialog from computed channel `index`; an index without a record and a units
    // entry fills nothing.
    void SetDialogParameters(CAcquisitionSettings* settings, int index);
    // Writes the dialog into the computed channel it was filled from (nothing when it was not).
    void GetSettings(CAcquisitionSettings* settings);

private:
    void CreateControls();
    CFloatSpin* MakeSpin(int id, double low, double high, double initial);

    CFloatSpin* m_delay = nullptr;
    CFloatSpin* m_duration = nullptr;
    wxComboBox* m_trigger = nullptr;
    CFloatSpin* m_from = nullptr;
    CFloatSpin* m_to = nullptr;
    std::array<wxComboBox*, crosstime::VARIABLES> m_source {};
    std::array<wxComboBox*, crosstime::VARIABLES> m_statistic {};
    std::array<CFloatSpin*, crosstime::VARIABLES> m_start {};
    std::array<CFloatSpin*, crosstime::VARIABLES> m_end {};

    CSourceChannelList m_trigger_list;
    std::array<CSourceChannelList, crosstime::VARIABLES> m_sources;
};
