/*
 * Builds pop-up menus in two ways: some functions return a new menu, others append to a menu the
 * caller passes in and do nothing when it is null. The channel menus nest the scale, units and
 * normalization builders as submenus. The function menus are driven by tables, with one helper
 * turning each catalogue family into an item or a submenu. The state of check items is set while
 * building, so a menu shows the settings as they were at that moment.
 */
#include "graphs/ui/AppResources.h"

#include "common/FunctionCatalogue.h"
#include "common/WindowFunctions.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplaySettings.h"

#include <wx/intl.h>
#include <wx/menu.h>

namespace {

// Appends every family of a catalogue, each translated as one message and then split.
void AppendCatalogueFamily(wxMenu* menu, const wxString& text, int numSubCategories, int menuIdStart)
{
    // The split follows the translation, so a translated text has to keep the same structure as
    // the original for its items to come out right.
    const CCatalogueMenuFamily family =
        CatalogueMenuFamily(wxGetTranslation(text), numSubCategories, menuIdStart);
    // A family without a submenu becomes one plain item that carries the family's own id.
    if (!family.submenu)
    {
        menu->Append(family.id, family.title);
        return;
    }
    auto* submenu = new wxMenu;
    for (const CCatalogueMenuItem& item : family.items)
        submenu->Append(item.id, item.label);
    menu->Append(family.id, family.title, submenu);
}

// The texts, submenu counts and first ids are parallel arrays: entry f of each describes the same
// family.
void AppendCatalogue(wxMenu* menu, const CFnCatalogue& catalogue)
{
    for (int f = 0; f < catalogue.families; ++f)
        AppendCatalogueFamily(menu, catalogue.texts[f], catalogue.numSubCategories[f], catalogue.menuIdStart[f]);
}

void AppendCheckItem(wxMenu* menu, int id, const wxString& label, bool checked)
{
    wxMenuItem* item = menu->AppendCheckItem(id, label);
    item->Check(checked);
}

} // namespace

// Each call makes a fresh menu, because a wxMenu can hang under just one parent; the channel and
// XY menus each attach their own.
wxMenu* AppResources::CreateScaleMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_CH_SET_SCALE, _("Set Scale..."));
    menu->Append(ID_CH_PREFERRED_SCALE, _("Preferred Scale"));
    menu->Append(ID_CH_ZOOM_IN, _("Zoom In"));
    menu->Append(ID_CH_AUTOSCALE, _("AutoScale"));
    menu->Append(ID_CH_ZOOM_OUT, _("Zoom Out"));
    return menu;
}

wxMenu* AppResources::CreateUnitsMenu(bool inverted)
{
    auto* menu = new wxMenu;
    AppendCheckItem(menu, ID_CH_INVERT, _("Invert"), inverted);
    menu->Append(ID_CH_UNITS_SIMPLE, _("Simple..."));
    menu->Append(ID_CH_UNITS_ADVANCED, _("Advanced..."));
    menu->Append(ID_CH_UNITS_OFFSET, _("Set Offset..."));
    menu->Append(ID_CH_UNITS_OFF, _("Off (all blocks)"));
    return menu;
}

wxMenu* AppResources::CreateNormalizationMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_CH_NORMALIZE_ADD_POINT, _("Add Point"));
    menu->Append(ID_CH_NORMALIZE_CALCULATE, _("Calculate"));
    return menu;
}

wxMenu* AppResources::CreateOnlineCalcMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_ONLINE_CALC_SETUP, _("Setup"));
    menu->Append(ID_ONLINE_CALC_AUTOSIZE, _("AutoSize"));
    menu->Append(ID_ONLINE_CALC_FONT_SIZE, _("Set Font Size"));
    return menu;
}

// The order of the calls is the order on screen. A reduced menu leaves out the normalization
// submenu even when `normalization` is true.
void AppResources::CreateChannelMenu(wxMenu* menu, int kind, bool reduced, bool inverted, bool normalization)
{
    if (!menu)
        return;
    AppendCheckItem(menu, ID_CH_INVERT, _("Invert"), inverted);
    if (!reduced)
    {
        menu->Append(ID_CH_COPY_GRAPH, _("Copy Graph"));
        menu->Append(ID_CH_HIDE, _("Hide"));
        menu->Append(ID_CH_MINIMIZE, _("Minimize"));
        menu->Append(ID_CH_RESTORE_SIZE, _("Restore Size"));
        if (kind == 3)
            menu->Append(ID_CH_DELETE, _("Delete"));
        menu->Append(ID_CH_TITLE, _("Title..."));
        menu->Append(ID_CH_COLOR, _("Color..."));
        // The units submenu holds a second "Invert" with the same id as the one at the top. Both
        // get the same mark and reach the same handler, but a lookup by id in the finished menu
        // finds just one of them.
        menu->Append(ID_CH_UNITS_MENU, _("Units"), CreateUnitsMenu(inverted));
    }
    menu->Append(ID_CH_SCALE_MENU, _("Scale"), CreateScaleMenu());
    if (normalization && !reduced)
    {
        menu->AppendSeparator();
        menu->Append(ID_CH_NORMALIZATION_MENU, _("Normalization"), CreateNormalizationMenu());
    }
}

void AppResources::CreateXYChannelMenu(wxMenu* menu, bool full, bool inverted)
{
    if (!menu)
        return;
    AppendCheckItem(menu, ID_CH_INVERT, _("Invert"), inverted);
    menu->Append(ID_CH_COPY_GRAPH, _("Copy Graph"));
    if (full)
    {
        menu->Append(ID_CH_COLOR, _("Color..."));
        menu->Append(ID_CH_SCALE_MENU, _("Scale"), CreateScaleMenu());
    }
}

void AppResources::CreateAWinFunctionMenu(wxMenu* menu)
{
    if (menu)
        AppendCatalogue(menu, A_FN_CATALOGUE);
}

void AppResources::CreateXYWinFunctionMenu(wxMenu* menu)
{
    if (menu)
        AppendCatalogue(menu, XY_FN_CATALOGUE);
}

void AppResources::CreateFFTWinFunctionMenu(wxMenu* menu)
{
    if (menu)
        AppendCatalogue(menu, FFT_FN_CATALOGUE);
}

// A family whose number lies beyond the visibility flags counts as hidden, since the size is
// compared before the flag is tested. Without display settings no family is offered, but the
// result-bar submenus still are.
void AppResources::CreateFunctionMenu(wxMenu* menu, const CDisplaySettings* displaySettings)
{
    if (!menu)
        return;
    // Family 0 ("Raw") is never offered.
    for (int f = 1; f < COMP_FN_FAMILY_COUNT; ++f)
        if (displaySettings && static_cast<size_t>(f) < displaySettings->m_visible_functions.size() &&
            displaySettings->m_visible_functions.test(f))
            AppendCatalogueFamily(menu, m_Comp_fn_Categories[f], m_Comp_fn_NumSubCategories[f],
                                  m_Comp_fn_MENU_ID_START[f]);
    menu->AppendSeparator();
    // The result-bar values: column j of a result table under the family's id + j, labelled with
    // the column's name as it stands; the number and time columns are not offered.
    for (const CToolbarOutputFamily& family : COMP_FN_TOOLBAR_OUTPUTS)
    {
        auto* submenu = new wxMenu;
        // Both limits hold: with firstOffered 2, lastOffered 5 and 5 columns, j runs over 2, 3 and
        // 4. The submenu itself takes the bare submenuId, which an item for column 0 would share.
        for (int j = family.firstOffered; j <= family.lastOffered && j < family.columns; ++j)
            submenu->Append(family.submenuId + j, family.longLabels[j]);
        menu->Append(family.submenuId, wxGetTranslation(family.title), submenu);
    }
}

wxMenu* AppResources::CreateModeMenu(const CCompChannelSettings* computed, const CChannelUnitsSettings* units,
                                     const CDisplaySettings* displaySettings)
{
    auto* menu = new wxMenu;
    // Computed settings win: when both records are given, the input options are not shown.
    if (computed)
    {
        if (computed->m_fn_type != COMP_FN_DERIVATIVE && computed->m_fn_type != COMP_FN_EEG)
        {
            menu->Append(ID_CH_SETUP_FUNCTION, _("Setup Function"));
            menu->AppendSeparator();
        }
        CreateFunctionMenu(menu, displaySettings);
        return menu;
    }
    if (!units)
        return menu;
    // The ids of the options end at ID_CH_INPUT_MODE_LAST; a record holds no more options than that.
    const int count = std::min<int>(static_cast<int>(units->m_option_names.size()),
                                    ID_CH_INPUT_MODE_LAST - ID_CH_INPUT_MODE_FIRST + 1);
    // There are 17 ids (11135 to 11151), so of 20 options the first 17 would be listed. These are
    // check items, not radio items: checking one does not clear another, and the single Check
    // below is what keeps the mark unique.
    for (int i = 0; i < count; ++i)
        menu->AppendCheckItem(ID_CH_INPUT_MODE_FIRST + i, wxGetTranslation(units->m_option_names[i]));
    if (units->m_option_type > 0)
    {
        menu->AppendSeparator();
        menu->Append(ID_CH_INPUT_MANAGER, _("Input Manager..."));
    }
    // Mode index -1 is the first option ("Off").
    const int selected = units->m_mode_index + 1;
    // Index 2 marks the fourth option, id 11138. An index outside the listed options leaves all of
    // them unmarked, as no item has that id.
    if (selected >= 0 && selected < count)
        menu->Check(ID_CH_INPUT_MODE_FIRST + selected, true);
    return menu;
}

wxBitmap AppResources::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon AppResources::GetIconResource(const wxString&)
{
    return wxNullIcon;
}
