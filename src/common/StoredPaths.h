// How a path stored in a file written on another system is read, and what a folder walk does with
// an entry. The setting group and the main frame read stored setting paths the same way.
#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

namespace storedpaths {

// The four readings of a stored path after the unchanged one, in the order they are tried.
enum class PathReading
{
    AsStored,
    Unix,
    Mac,
    Dos,
    Vms,
};
// A stored setting path made absolute against `folder` under one reading; the result is in this
// system's form and normalised ("." and ".." taken out). An absolute stored path stays as it is
// under the AsStored reading.
wxString ReadStoredPath(const wxString& stored, const wxString& folder, PathReading reading);
// The settings file for a stored entry: the stored path when a file exists there; else, for a
// relative path, the first reading against `folder` under which `exists` finds a file, or the
// last (VMS) reading when none does. An absolute path that names no file is returned unchanged.
wxString ResolveSettingPath(const wxString& stored, const wxString& folder,
                            const std::function<bool(const wxString&)>& exists);

enum class WalkAction
{
    Skip,
    Process,
    Descend,
};
// What a walk does with a folder entry: a file whose extension equals one of `wanted`
// (case-insensitively) is processed; an entry without an extension that is a folder is walked;
// everything else is skipped.
WalkAction WalkEntryAction(const wxString& name, bool is_folder, const std::vector<wxString>& wanted);

} // namespace storedpaths
