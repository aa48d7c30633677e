// Contents of the menus the main frame builds and rebuilds: the Advanced menu, the Experiment
// menu and the pop-ups of the sequence and view buttons, as lists of entries that a window-side
// helper turns into menus. Also the id arithmetic of the pop-up entries and of preset marks, and
// how user text becomes a menu label.
#pragma once

#include <vector>

#include <wx/string.h>

class wxMenu;

namespace mainframe {

struct MenuEntry
{
    enum Kind
    {
        ITEM,
        CHECK,
        SEPARATOR,
        SUBMENU,
    };
    Kind kind = ITEM;
    int id = 0;
    wxString label;
    bool checked = false;
    std::vector<MenuEntry> children; // entries of a submenu
};

// A label made of user text: tabs become blanks (a tab would start an accelerator) and "&" is
// doubled so that it shows as itself.
wxString UserTextMenuLabel(const wxString& text);

// ---- Advanced menu
// Which live result bars are shown; each ticks its item.
struct OnlineBarsShown
{
    bool pv_loop = false;
    bool blood_pressure = false;
    bool breath_by_breath = false;
    bool mixing_chamber = false;
    bool osb = false;
};
inline constexpr int ID_MANAGE_SCRIPTS = 12090;
inline constexpr int FIRST_SCRIPT_ID = 12091;
inline constexpr int LAST_SCRIPT_ID = 12191;
// The analysis submenus (without their online items while recording); when not recording also
// ERG, Metabolic, dose response, respiratory, the OSB bar, peak marking, "Manage Scripts" and the
// scripts that a command can reach (the first 101).
std::vector<MenuEntry> AdvancedMenuEntries(bool recording, const OnlineBarsShown& bars,
                                           const std::vector<wxString>& script_texts);

// ---- Experiment menu: the five pages 12085 to 12089.
std::vector<MenuEntry> ExperimentMenuEntries();

// ---- Sequence pop-up
inline constexpr int ID_SEQUENCE_OFF = 11162;
inline constexpr int FIRST_SEQUENCE_ID = 11163;
inline constexpr int SELECTABLE_SEQUENCES = 100;
// "Off", one check entry per selectable sequence (the first 100), "Run Sequence", "Stop"; when not
// recording also "Edit Sequence", "Open File" and "Save File". `current` below 0 ticks "Off".
std::vector<MenuEntry> SequencePopupEntries(const std::vector<wxString>& names, int current, bool recording);
// Sequence index of a pop-up entry: -1 for "Off".
inline int SequenceIndexFromId(int id) { return id - FIRST_SEQUENCE_ID; }

// ---- View pop-up
inline constexpr int FIRST_VIEW_ID = 11269;
inline constexpr int SELECTABLE_VIEWS = 16;
// One check entry per selectable view (the first 16); when not recording "New View...",
// "Duplicate View...", "Rename View...", "Edit View" and, past the default view, "Delete View".
std::vector<MenuEntry> ViewPopupEntries(const std::vector<wxString>& names, int current, bool recording);
// View index of a pop-up entry; -1 for an id that selects no view.
int ViewIndexFromId(int id);

// Preset index of a preset-mark key command (F1 → 0 … F12 → 11, Alt+0 → 12 … Alt+9 → 21).
inline int PresetIndexFromId(int id) { return id - 11647; }

// The entries as a new menu (the caller owns it).
wxMenu* BuildMenu(const std::vector<MenuEntry>& entries);

} // namespace mainframe
