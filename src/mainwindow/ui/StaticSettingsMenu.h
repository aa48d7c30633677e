// Stand-in of the setting group's menu: the fixed Settings menu without library entries. The
// settings-library issue replaces this file with the group's own menu.
#pragma once

#include <wx/menu.h>

// A new menu (the caller owns it): "Load Group..." 11093, "Manage Settings..." 11091,
// "Default Setting" 11092 and a separator.
inline wxMenu* CreateStaticSettingsMenu()
{
    auto* menu = new wxMenu;
    menu->Append(11093, _("Load Group..."));
    menu->Append(11091, _("Manage Settings..."));
    menu->Append(11092, _("Default Setting"));
    menu->AppendSeparator();
    return menu;
}
