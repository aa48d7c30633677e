/*
 * Menus are first described as plain lists of MenuEntry values and only then turned into wxWidgets
 * menus, so their contents can be decided without a window. Small helpers fill single entries, and
 * the list functions combine them according to the recording state, the current selection and the
 * user's own names. BuildMenu walks such a list and calls itself for submenus. Script, sequence
 * and view entries get a base id plus their list position, so the order of the names passed in
 * decides the ids. No state is kept between calls.
 */
#include "mainwindow/FrameMenus.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/menu.h>

namespace mainframe {

namespace {

MenuEntry Item(int id, const wxString& label)
{
    MenuEntry e;
    e.kind = MenuEntry::ITEM;
    e.id = id;
    e.label = label;
    return e;
}

MenuEntry Check(int id, const wxString& label, bool checked)
{
    MenuEntry e = Item(id, label);
    e.kind = MenuEntry::CHECK;
    e.checked = checked;
    return e;
}

// Id and label keep their defaults, since BuildMenu reads neither for a separator.
MenuEntry Separator()
{
    MenuEntry e;
    e.kind = MenuEntry::SEPARATOR;
    return e;
}

// The children are taken by value and moved in, so the entry owns its whole subtree and can be
// copied or returned freely.
MenuEntry Submenu(int id, const wxString& label, std::vector<MenuEntry> children)
{
    MenuEntry e = Item(id, label);
    e.kind = MenuEntry::SUBMENU;
    e.children = std::move(children);
    return e;
}

// An analysis submenu: its online item (unless recording) and its offline item.
MenuEntry AnalysisSubmenu(int id, const wxString& title, int online_id, bool online_ticked, int offline_id,
                          bool recording)
{
    std::vector<MenuEntry> children;
    // An online id of 0 marks an analysis that has no online item, as for ECG; its submenu then
    // holds the offline item alone.
    if (online_id != 0 && !recording)
        children.push_back(Check(online_id, _("Online Calculations"), online_ticked));
    children.push_back(Item(offline_id, _("Offline Calculations")));
    return Submenu(id, title, std::move(children));
}

} // namespace

wxString UserTextMenuLabel(const wxString& text)
{
    wxString label;
    // This is only a starting size: each "&" adds a character, so "A&B" grows from 3 to 4.
    label.reserve(text.length());
    for (const wxUniChar c : text) {
        if (c == wxT('\t'))
            label += wxT(' ');
        else if (c == wxT('&'))
            label += wxT("&&");
        else
            label += c;
    }
    return label;
}

std::vector<MenuEntry> AdvancedMenuEntries(bool recording, const OnlineBarsShown& bars,
                                           const std::vector<wxString>& script_texts)
{
    std::vector<MenuEntry> menu;
    menu.push_back(AnalysisSubmenu(11042, _("PV Loops"), 11011, bars.pv_loop, 11068, recording));
    menu.push_back(AnalysisSubmenu(11083, _("Blood Pressure"), 11012, bars.blood_pressure, 11069, recording));
    menu.push_back(AnalysisSubmenu(11084, _("ECG Analysis"), 0, false, 11070, recording));
    menu.push_back(AnalysisSubmenu(11086, _("Ca++ Transients"), 0, false, 11074, recording));
    menu.push_back(AnalysisSubmenu(11087, _("Action Potentials"), 0, false, 11075, recording));
    // While recording the menu ends after the five analysis submenus, so anything added below this
    // point is offered only when no recording runs.
    if (recording)
        return menu;

    // Fixed labels go in unescaped because their "&" and tab are meant: they set the mnemonic and
    // the Ctrl+E accelerator. Passing this one through UserTextMenuLabel would lose both.
    menu.push_back(Item(11076, _("&ERG Analysis...   \tCtrl+E")));
    menu.push_back(Submenu(11085, _("Metabolic"),
                           {Check(11067, _("Calibrate FlowHead..."), false), Separator(),
                            Check(11013, _("Breath by Breath: Online Calculations"), bars.breath_by_breath),
                            Item(11071, _("Breath by Breath: Offline Calculations")), Separator(),
                            Check(11014, _("Mixing Chamber: Online Calculations"), bars.mixing_chamber),
                            Item(11072, _("Mixing Chamber: Offline Calculations"))}));
    menu.push_back(Item(11073, _("Dose Response...")));
    menu.push_back(Item(11077, _("Respiratory Analysis...")));
    menu.push_back(Item(11078, _("Spike Sorting...")));
    menu.push_back(Check(11015, _("OSB Toolbar"), bars.osb));
    menu.push_back(Item(11063, _("AutoMark Peaks")));
    menu.push_back(Item(11062, _("AutoMark ECG...")));
    menu.push_back(Item(11065, _("AutoMark Blood Pressure...")));
    menu.push_back(Item(11066, _("AutoMark PV Loop...")));
    menu.push_back(Separator());
    menu.push_back(Item(ID_MANAGE_SCRIPTS, _("Manage Scripts")));
    menu.push_back(Separator());
    // Only the scripts a command id reaches are listed.
    const size_t reachable = static_cast<size_t>(LAST_SCRIPT_ID - FIRST_SCRIPT_ID + 1);
    for (size_t k = 0; k < std::min(script_texts.size(), reachable); ++k)
        menu.push_back(Item(FIRST_SCRIPT_ID + static_cast<int>(k), UserTextMenuLabel(script_texts[k])));
    return menu;
}

std::vector<MenuEntry> ExperimentMenuEntries()
{
    return {Item(12085, _("Introduction")), Item(12086, _("Background")), Item(12087, _("Setup")),
            Item(12088, _("Lab")), Item(12089, _("Appendix"))};
}

std::vector<MenuEntry> SequencePopupEntries(const std::vector<wxString>& names, int current, bool recording)
{
    std::vector<MenuEntry> menu;
    menu.push_back(Check(ID_SEQUENCE_OFF, _("Off"), current < 0));
    // The limit keeps the ids inside the range set aside for sequences; names past it are left out
    // without notice.
    const size_t listed = std::min(names.size(), static_cast<size_t>(SELECTABLE_SEQUENCES));
    // The tick compares positions, so at most one name is ticked, and none when current is
    // negative, where "Off" has the tick instead.
    for (size_t k = 0; k < listed; ++k)
        menu.push_back(Check(FIRST_SEQUENCE_ID + static_cast<int>(k), UserTextMenuLabel(names[k]),
                             static_cast<int>(k) == current));
    menu.push_back(Separator());
    menu.push_back(Item(11158, _("Run Sequence")));
    menu.push_back(Item(11159, _("Stop")));
    if (!recording) {
        menu.push_back(Item(11157, _("Edit Sequence")));
        menu.push_back(Separator());
        menu.push_back(Item(11160, _("Open File")));
        menu.push_back(Item(11161, _("Save File")));
    }
    return menu;
}

std::vector<MenuEntry> ViewPopupEntries(const std::vector<wxString>& names, int current, bool recording)
{
    std::vector<MenuEntry> menu;
    // With 16 views the ids run from 11269 to 11284, the same range that ViewIndexFromId accepts.
    const size_t listed = std::min(names.size(), static_cast<size_t>(SELECTABLE_VIEWS));
    for (size_t k = 0; k < listed; ++k)
        menu.push_back(Check(FIRST_VIEW_ID + static_cast<int>(k), UserTextMenuLabel(names[k]),
                             static_cast<int>(k) == current));
    if (!recording) {
        menu.push_back(Separator());
        menu.push_back(Item(11265, _("New View...")));
        menu.push_back(Item(11264, _("Duplicate View...")));
        menu.push_back(Item(11267, _("Rename View...")));
        menu.push_back(Item(11268, _("Edit View")));
        // View 0 is the default view and can't be deleted; a negative current, meaning no view,
        // offers no deletion either.
        if (current > 0)
            menu.push_back(Item(11266, _("Delete View")));
    }
    return menu;
}

// The range check matters because the editing commands of the same pop-up lie just below the view
// ids: "Edit View" is 11268, which gives -1 by subtraction, and 11264 would give -5 but is also
// reported as -1. At the top, 11284 gives 15 and 11285 gives -1.
int ViewIndexFromId(int id)
{
    const int index = id - FIRST_VIEW_ID;
    return index >= 0 && index < SELECTABLE_VIEWS ? index : -1;
}

wxMenu* BuildMenu(const std::vector<MenuEntry>& entries)
{
    auto* menu = new wxMenu;
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::ITEM: menu->Append(e.id, e.label, wxEmptyString); break;
        case MenuEntry::CHECK:
            // The item must be appended before it is ticked, because Check looks it up in the menu
            // by id.
            menu->AppendCheckItem(e.id, e.label, wxEmptyString);
            menu->Check(e.id, e.checked);
            break;
        case MenuEntry::SEPARATOR: menu->AppendSeparator(); break;
        // The recursion builds the submenu completely before it is attached. From then on the
        // parent menu owns it and deletes it, so the caller has only the outermost menu to look
        // after.
        case MenuEntry::SUBMENU: menu->Append(e.id, e.label, BuildMenu(e.children), wxEmptyString); break;
        }
    }
    return menu;
}

} // namespace mainframe
