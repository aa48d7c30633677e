// One row of the Channel page of the preferences: a channel's on box, title, function or input
// option, display range, units, colour and the "add function" menu. The row is bound to the
// channel's records in the page's copy of the acquisition settings; units, colour, input option and
// input modes go into those records at once, title and range when the page reads the row back.
//
// Commands that change the list of computed channels belong to the page: the row notes in the two
// class-wide members which row asked and for which channel, and lets the menu command or the
// check-box event travel on to the page.
//   add function:            m_ch_fn_change = -(row id), m_current_ch_id = channel id
//   change function, units:  m_ch_fn_change = +(row id), m_current_ch_id = channel id
//   colour:                  m_ch_fn_change = +(row id)
//   on box:                  m_ch_fn_change = -1, or +(row id) when a bound computed row is
//                            cleared; m_current_ch_id = channel id
#pragma once

#include <wx/panel.h>

class CChannelUnitsSettings;
class CChartDialogs;
class CCompChannelSettings;
class CDisplaySettings;
class wxButton;
class wxCheckBox;
class wxClickText;
class wxTextCtrl;

class CChPrefBarPanel : public wxPanel
{
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_ON = 16011,
        ID_TITLE = 16012,
        ID_FUNCTION = 16013,
        ID_YMAX = 16014,
        ID_YMIN = 16015,
        ID_ADD_FUNCTION = 16016,
        ID_UNITS = 16017,
        ID_COLOUR = 16018,
        ID_SETUP_FUNCTION = 11133,
        ID_INPUT_MANAGER = 11134,
        ID_FIRST_OPTION = 11135,
        ID_LAST_OPTION = 11151,
    };

    CChPrefBarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);

    // Binds the row to a channel: its units record, its computed record (computed channels only),
    // the kind (0 analog input, 1 stimulator output, 2 digital input, 3 computed), the number
    // within the kind, the on state and the record holding the analog inputs' mode list (or null).
    void SetChannelUnitsSettingsPointer(CChannelUnitsSettings* units, CCompChannelSettings* computed, int kind,
                                        int number, bool on, CChannelUnitsSettings* mode_owner);
    // Y max and Y min into the units record; a box that holds no number stores 0.
    void UpdateChannelUnitsSettingsPointer();
    bool GetVisibleState() const;
    wxString GetTitleText() const;
    // Background of the row and its controls, except the colour swatch.
    void SetColor(const wxColour& colour);
    int GetChannelId() const { return m_channel_id; }
    wxString GetFunctionLabel() const;

    // The settings the function menus are built from (shared by all rows).
    static void SetDisplaysettings(CDisplaySettings* settings) { p_display_settings = settings; }
    // The dialogs of the input manager (shared by all rows; null: the manager answers Cancel).
    static void SetDialogs(CChartDialogs* dialogs) { p_dialogs = dialogs; }

    static CDisplaySettings* p_display_settings;
    static CChartDialogs* p_dialogs;
    static int m_ch_fn_change;
    static int m_current_ch_id;

    // Handlers (public for the tests, which send menu commands to a row by id).
    void OnChangeVisible(wxCommandEvent& event);
    void OnChangeUnits(wxCommandEvent& event);
    void OnChangeColor(wxCommandEvent& event);
    void OnNewFunction(wxCommandEvent& event);
    void OnChangeFunction(wxCommandEvent& event);
    void SetInputMode(wxCommandEvent& event);
    void OnCustomInputMode(wxCommandEvent& event);

private:
    void CreateControls();
    void ShowOption(int entry);
    bool IsBound() const { return m_units != nullptr && m_channel_id >= 0; }

    wxTextCtrl* m_title = nullptr;
    wxTextCtrl* m_ymax = nullptr;
    wxTextCtrl* m_ymin = nullptr;
    wxCheckBox* m_on = nullptr;
    wxButton* m_function = nullptr;
    wxButton* m_add_function = nullptr;
    wxButton* m_units_button = nullptr;
    wxClickText* m_colour = nullptr;
    CChannelUnitsSettings* m_units = nullptr;
    CChannelUnitsSettings* m_mode_owner = nullptr;
    CCompChannelSettings* m_computed = nullptr;
    int m_kind = 0;
    int m_channel_id = -1;
};
