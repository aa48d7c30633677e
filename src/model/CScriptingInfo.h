// One entry of the scripting menu: a program to run, with an optional export of the displayed
// data written just before it starts.
#pragma once

#include <wx/string.h>

class CScriptingInfo
{
public:
    wxString m_menu_text;
    wxString m_program;
    wxString m_parameters;
    // 0 "No Data Exported", 1 "Export Value at every", 2 "Export Mean Value of",
    // 3 "Export Max Value of", 4 "Export Min Value of".
    int m_export_mode = 0;
    // A further path kept with the entry.
    wxString m_extra_path;
    unsigned int m_export_points = 0;
    wxString m_export_file;

    bool operator==(const CScriptingInfo& other) const
    {
        return m_menu_text == other.m_menu_text && m_program == other.m_program &&
               m_parameters == other.m_parameters && m_export_mode == other.m_export_mode &&
               m_extra_path == other.m_extra_path && m_export_points == other.m_export_points &&
               m_export_file == other.m_export_file;
    }
};
