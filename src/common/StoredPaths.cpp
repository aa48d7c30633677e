#include "common/StoredPaths.h"

#include <wx/filename.h>

namespace storedpaths {

wxString ReadStoredPath(const wxString& stored, const wxString& folder, PathReading reading)
{
    if (stored.empty())
        return wxString();
    wxPathFormat format = wxPATH_NATIVE;
    switch (reading) {
    case PathReading::AsStored: format = wxPATH_NATIVE; break;
    case PathReading::Unix: format = wxPATH_UNIX; break;
    case PathReading::Mac: format = wxPATH_MAC; break;
    case PathReading::Dos: format = wxPATH_DOS; break;
    case PathReading::Vms: format = wxPATH_VMS; break;
    }
    const wxFileName parsed(stored, format);
    if (reading == PathReading::AsStored && parsed.IsAbsolute())
        return parsed.GetFullPath();
    // The stored folders and name are put below `folder`, whatever volume or root the stored form
    // named; a parent step ("..", or an empty step of the classic Mac form) climbs one folder.
    wxFileName result = wxFileName::DirName(folder.empty() ? wxString(wxT(".")) : folder);
    for (const wxString& dir : parsed.GetDirs()) {
        if (dir.empty() || dir == wxT(".."))
            result.AppendDir(wxT(".."));
        else if (dir != wxT("."))
            result.AppendDir(dir);
    }
    result.SetFullName(parsed.GetFullName());
    result.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return result.GetFullPath();
}

wxString ResolveSettingPath(const wxString& stored, const wxString& folder,
                            const std::function<bool(const wxString&)>& exists)
{
    if (stored.empty() || exists(stored))
        return stored;
    if (wxFileName(stored).IsAbsolute())
        return stored;
    wxString candidate;
    for (PathReading reading :
         {PathReading::AsStored, PathReading::Unix, PathReading::Mac, PathReading::Dos, PathReading::Vms}) {
        candidate = ReadStoredPath(stored, folder, reading);
        if (!candidate.empty() && exists(candidate))
            return candidate;
    }
    return candidate;
}

WalkAction WalkEntryAction(const wxString& name, bool is_folder, const std::vector<wxString>& wanted)
{
    // The extension is what follows the last dot; a name with a leading dot only (a hidden entry)
    // has none.
    const size_t dot = name.rfind('.');
    const bool has_ext = dot != wxString::npos && dot > 0;
    if (is_folder)
        return name.find('.', 1) == wxString::npos && !name.empty() ? WalkAction::Descend : WalkAction::Skip;
    if (!has_ext)
        return WalkAction::Skip;
    const wxString ext = name.Mid(dot + 1);
    for (const wxString& one : wanted)
        if (ext.IsSameAs(one, false))
            return WalkAction::Process;
    return WalkAction::Skip;
}

} // namespace storedpaths
