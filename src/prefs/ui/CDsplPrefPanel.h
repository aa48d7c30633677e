// The "Options" page of the preferences dialog: the display preferences of one display settings
// record as colour swatches, spin controls, a function list and two choices. It keeps no settings
// of its own: SetDisplaySettings fills the controls, GetNewDisplaySettings writes them back into a
// record and leaves the fields the page does not show as they are.
#pragma once

#include <array>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

#include "prefs/DisplayPrefsMapping.h"

class CDisplaySettings;
class CFloatSpin;
class wxChoice;
class wxClickText;
class wxComboBox;
class wxListBox;
class wxSpinCtrl;

class CDsplPrefPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CDsplPrefPanel);

public:
    // Ids of the page's controls.
    enum
    {
        ID_RAW_BAR = 15965,
        ID_COMP_BAR = 15966,
        ID_DAC_BAR = 15967,
        ID_DIN_BAR = 15968,
        ID_GRID_COLOUR = 15969,
        ID_BLOCK_SEPARATOR_COLOUR = 15970,
        ID_MARK_COLOUR = 15971,
        ID_BACKGROUND_COLOUR = 15972,
        ID_CURSOR_COLOUR = 15973,
        ID_LINE_WIDTH = 15974,
        ID_CURSOR_WIDTH = 15975,
        ID_CLICK_WIDTH = 15976,
        ID_MINOR_DIVISIONS = 15977,
        ID_MINOR_TIME_DIVISIONS = 15978,
        ID_BLOCK_SEPARATOR_WIDTH = 15979,
        ID_MARK_WIDTH = 15980,
        ID_PRECISION = 15981,
        ID_MAX_DISPLAY_POINTS = 15982,
        ID_MAX_ONLINE_POINTS = 15983,
        ID_FUNCTIONS = 15984,
        ID_ANALYSIS_BUTTON = 15985,
        ID_SEPARATOR = 15986,
    };

    CDsplPrefPanel();
    CDsplPrefPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    void CreateControls();

    // Loads every control from the record; 0.
    int SetDisplaySettings(const CDisplaySettings* settings);
    // Writes every control back into the record; 0.
    int GetNewDisplaySettings(CDisplaySettings* settings);
    // The colour chooser on `colour`: the chosen colour on OK, else `colour`.
    wxColour ChangeColor(wxColour colour);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void OnSwatchClick(wxCommandEvent& event);

    // Swatches and spins in the order of displayprefs::PageValues.
    std::array<wxClickText*, displayprefs::COLOUR_COUNT> m_swatches{};
    std::array<wxSpinCtrl*, displayprefs::SPIN_COUNT> m_spins{};
    CFloatSpin* m_max_display_points = nullptr;
    CFloatSpin* m_max_online_points = nullptr;
    wxListBox* m_functions = nullptr;
    wxComboBox* m_separator = nullptr;
    wxChoice* m_analysis_button = nullptr;
};
