#include "prefs/CSettingGroup.h"

#include <wx/filefn.h>
#include <wx/menu.h>

int CSettingGroup::LoadFile(wxString path)
{
    m_file_path = path;
    return !path.empty() && wxFileExists(path) ? 0 : 49;
}

wxMenu* CSettingGroup::GetSettingsMenu()
{
    auto* menu = new wxMenu;
    menu->Append(11093, _("Load Group..."));
    menu->Append(11091, _("Manage Settings..."));
    menu->Append(11092, _("Default Setting"));
    menu->AppendSeparator();
    return menu;
}

wxString CSettingGroup::GetSettingPath(int) const
{
    return wxString();
}
