// The pop-up menus that the chart windows and panels show: channel menus with their units, scale
// and normalization submenus, the result-bar menu, the measurement-function menus of the analysis,
// XY and FFT windows, and the computed-function and input-mode menus of a channel.
//
// Every item carries a fixed id (the windows bind these ids), and every label passes through the
// translation lookup, except the item labels of the result-bar submenus of the function menu,
// which are the result tables' column names as they stand. The class holds no state: build a
// menu, pop it up, delete it. A menu a function returns belongs to the caller; a submenu belongs
// to the menu it was appended to.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

class wxMenu;
class CCompChannelSettings;
class CChannelUnitsSettings;
class CDisplaySettings;

// Ids of the items of these menus.
enum EAppResourceMenuId
{
    ID_CH_NORMALIZE_ADD_POINT = 11080,
    ID_CH_NORMALIZE_CALCULATE = 11081,
    ID_CH_COPY_GRAPH = 11055,
    ID_CH_UNITS_SIMPLE = 11112,
    ID_CH_UNITS_ADVANCED = 11113,
    ID_CH_UNITS_OFFSET = 11114,
    ID_CH_UNITS_OFF = 11115,
    ID_CH_SET_SCALE = 11117,
    ID_CH_PREFERRED_SCALE = 11118,
    ID_CH_ZOOM_IN = 11119,
    ID_CH_AUTOSCALE = 11120,
    ID_CH_ZOOM_OUT = 11121,
    ID_CH_HIDE = 11122,
    ID_CH_MINIMIZE = 11123,
    ID_CH_RESTORE_SIZE = 11124,
    ID_CH_DELETE = 11125,
    ID_CH_TITLE = 11126,
    ID_CH_COLOR = 11127,
    ID_CH_INVERT = 11128,
    ID_CH_UNITS_MENU = 11129,
    ID_CH_SCALE_MENU = 11130,
    ID_CH_NORMALIZATION_MENU = 11131,
    ID_CH_SETUP_FUNCTION = 11133,
    ID_CH_INPUT_MANAGER = 11134,
    ID_CH_INPUT_MODE_FIRST = 11135, // + position in the channel's recording-option list
    ID_CH_INPUT_MODE_LAST = 11151,
    ID_ONLINE_CALC_SETUP = 12193,
    ID_ONLINE_CALC_AUTOSIZE = 12194,
    ID_ONLINE_CALC_FONT_SIZE = 12195,
};

class AppResources
{
public:
    AppResources() = default;

    // "Set Scale...", "Preferred Scale", "Zoom In", "AutoScale", "Zoom Out".
    static wxMenu* CreateScaleMenu();
    // "Invert" (a check item), "Simple...", "Advanced...", "Set Offset...", "Off (all blocks)".
    static wxMenu* CreateUnitsMenu(bool inverted);
    // "Add Point", "Calculate".
    static wxMenu* CreateNormalizationMenu();
    // The menu of the online result bars: "Setup", "AutoSize", "Set Font Size".
    static wxMenu* CreateOnlineCalcMenu();

    // Appends a channel's context menu. `kind` is the display channel's kind (3 computed, which
    // alone offers "Delete"); the reduced form (while recording) holds only "Invert" and "Scale";
    // the normalization submenu comes only with the full form.
    static void CreateChannelMenu(wxMenu* menu, int kind, bool reduced, bool inverted, bool normalization);
    // Appends the channel menu of an XY chart; `full` adds "Color..." and "Scale".
    static void CreateXYChannelMenu(wxMenu* menu, bool full, bool inverted);

    // Append the measurement families of the analysis-, XY- and FFT-window catalogues.
    static void CreateAWinFunctionMenu(wxMenu* menu);
    static void CreateXYWinFunctionMenu(wxMenu* menu);
    static void CreateFFTWinFunctionMenu(wxMenu* menu);

    // Appends the computed-function families the display settings make visible (1 to 20), a
    // separator and the four result-bar submenus.
    static void CreateFunctionMenu(wxMenu* menu, const CDisplaySettings* displaySettings);

    // A new menu: for a computed channel its function menu (after "Setup Function" unless the
    // function is a derivative or an EEG band); for an input channel its recording options as
    // check items with the current one checked, and "Input Manager..." when the option type asks
    // for it; empty with neither settings.
    static wxMenu* CreateModeMenu(const CCompChannelSettings* computed, const CChannelUnitsSettings* units,
                                  const CDisplaySettings* displaySettings);

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
};
