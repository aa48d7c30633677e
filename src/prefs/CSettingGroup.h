// Stand-in of the setting group: the least the main frame needs (the group file's path, the fixed
// head of the Settings menu, no entries). The settings-library issue replaces this file with the
// group that reads its file and lists its entries.
#pragma once

#include <wx/string.h>

class wxMenu;

class CSettingGroup
{
public:
    virtual ~CSettingGroup() = default;

    // 0 when the file exists, 49 when it is missing or the path is empty.
    int LoadFile(wxString path);
    // A new menu (the caller owns it): "Load Group..." 11093, "Manage Settings..." 11091,
    // "Default Setting" 11092 and a separator.
    wxMenu* GetSettingsMenu();
    // The settings-file path of entry `index`; empty outside the entries (the stand-in has none).
    wxString GetSettingPath(int index) const;

    const wxString& GetFilePath() const { return m_file_path; }

private:
    wxString m_file_path;
};
