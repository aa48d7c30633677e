/*
 * Loads, edits and saves an ordered list of settings files, turns it into menu or tree data, and
 * scans folders for further settings. LoadFile finds the group file and fills m_entries; the
 * editing methods change that vector in place, and WriteFile saves it. Order carries meaning:
 * neighbouring entries with equal categories form one run, which becomes one submenu or tree node,
 * so inserts and moves must keep runs together. m_last_root_index holds the last number given to a
 * root-level category and is recounted on loading, saving and building the tree. The library scan
 * works apart from the group and shares just the label and path helpers with it.
 */
#include "prefs/CSettingGroup.h"

#include <cstdlib>
#include <set>

#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "common/CLocaleTextStream.h"
#include "common/SafeSave.h"
#include "common/StoredPaths.h"
#include "common/TraceLog.h"
#include "model/CSettingInfo.h"
#include "model/SectionText.h"

namespace {

// Returns a reference so that the setter can assign through it; an empty string means that no
// folder has been set.
wxString& DataFolderOverride()
{
    static wxString folder;
    return folder;
}

bool FileThere(const wxString& path)
{
    return !path.empty() && wxFileName::FileExists(path);
}

// The group file for `path`: the path itself when a file is there; else, for a relative path, the
// same path below the data folder; else the first folder of PATH holding a file of its name.
wxString FindGroupFile(const wxString& path)
{
    if (FileThere(path))
        return path;
    // An absolute path skips the data folder but still takes part in the PATH search below, where
    // its file name alone counts: "groups/a.tvxgrp" is looked for as "a.tvxgrp" directly in each
    // folder.
    const wxFileName name(path);
    if (name.IsRelative()) {
        wxFileName in_data(path);
        in_data.MakeAbsolute(GetSettingsDataFolder());
        if (FileThere(in_data.GetFullPath()))
            return in_data.GetFullPath();
    }
    wxString search;
    if (!wxGetEnv(wxT("PATH"), &search))
        return wxString();
    // Strtok mode drops empty pieces, so "::" or a trailing colon in PATH yields no empty folder
    // name.
    wxStringTokenizer folders(search, wxT(":;"), wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        wxFileName candidate(folders.GetNextToken(), name.GetFullName());
        // PATH may hold relative folders; making the candidate absolute gives LoadFile a full path
        // to derive the group's folder from.
        candidate.MakeAbsolute();
        if (FileThere(candidate.GetFullPath()))
            return candidate.GetFullPath();
    }
    return wxString();
}

wxString NumberedRoot(int index)
{
    return wxString(RootCategory) << index;
}

// The category runs of the entries as [first, end) index pairs.
std::vector<std::pair<size_t, size_t>> CategoryRuns(const std::vector<CSettingMapInfo>& entries)
{
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The test on i == 0 opens the first run, so runs.back() has an element to extend.
        // Categories A, A, B, A give [0,2), [2,3), [3,4): a category that returns later starts a
        // new run.
        if (i == 0 || entries[i].m_category != entries[i - 1].m_category)
            runs.push_back({i, i + 1});
        else
            runs.back().second = i + 1;
    }
    return runs;
}

} // namespace

// The marker counts at any position, so a category such as "my zzzzzroot" is treated as root level
// too, and WriteFile replaces its whole name by a numbered one.
bool IsRootCategory(const wxString& category)
{
    return category.Contains(wxString(RootCategory));
}

bool IsStorableGroupText(const wxString& text)
{
    return !sectiontext::HasLineBreak(text);
}

void SetSettingsDataFolder(const wxString& folder)
{
    DataFolderOverride() = folder;
}

wxString GetSettingsDataFolder()
{
    if (!DataFolderOverride().empty())
        return DataFolderOverride();
    return wxStandardPaths::Get().GetDataDir();
}

wxString DefaultSettingsLibraryFolder()
{
    return GetSettingsDataFolder() + wxFileName::GetPathSeparator() + wxT("Settings");
}

wxString ReadSettingAim(const wxString& path)
{
    // Silences wx log messages while it is in scope, so a file that is no settings archive yields
    // an empty aim without an error popup.
    wxLogNull quiet;
    CSettingInfo info;
    return info.ReadZipFile(path) == 0 ? info.GetAim() : wxString();
}

wxString SettingLabel(const wxString& path)
{
    return wxFileName(path).GetName();
}

// ---- The group

int CSettingGroup::LoadFile(wxString path)
{
    // Clearing comes first, so a failed load leaves an empty group with no file path rather than
    // the previous one.
    CreateNewGroup();
    if (path.empty())
        return 49;
    path = FindGroupFile(path);
    if (path.empty())
        return 49;
    wxLogNull quiet;
    wxFFileInputStream file(path, wxT("rb"));
    if (!file.IsOk())
        return 49;
    WriteTraceLine(wxT("CSettingGroup::LoadFile ") + path);
    const wxString folder = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
    wxCLocaleTextInputStream text(file, wxEmptyString);
    wxString line;
    bool begun = false;
    while (sectiontext::ReadLine(text, line)) {
        // Lines are skipped until the BEGIN keyword has been seen. A file without it still loads
        // with result 0, as a group with no entries.
        if (!begun) {
            begun = sectiontext::IsKeyword(line, wxT("BEGIN_SETTING_GROUP"));
            continue;
        }
        if (sectiontext::IsKeyword(line, wxT("END_SETTING_GROUP")))
            break;
        // A line "Bike^a.tvxset^" gives the category "Bike" and the path "a.tvxset". Lines with
        // fewer than two fields or an empty path are passed over and do not end the load.
        const std::vector<wxString> pieces = sectiontext::SplitFields(line, wxT("^"));
        if (pieces.size() < 2 || pieces[1].empty())
            continue;
        wxString entry_path = pieces[1];
        // The check that a file exists applies to relative paths; an entry stored with an absolute
        // path is kept without it.
        if (!wxFileName(entry_path).IsAbsolute()) {
            entry_path = storedpaths::ResolveSettingPath(entry_path, folder, &FileThere);
            // The resolver may hand back a path that is still relative; it is then taken as
            // relative to the group file's folder, not to the working directory.
            if (!wxFileName(entry_path).IsAbsolute()) {
                wxFileName absolute(entry_path);
                absolute.MakeAbsolute(folder);
                entry_path = absolute.GetFullPath();
            }
            if (!FileThere(entry_path))
                continue;
        }
        CSettingMapInfo info;
        info.m_path = entry_path;
        info.m_category = pieces[0];
        info.m_aim = ReadSettingAim(entry_path);
        m_entries.push_back(info);
        // Counts root-level entries, not the numbers in their names: three of them leave the index
        // at 2, and AddSetting continues with 3.
        if (IsRootCategory(info.m_category))
            ++m_last_root_index;
    }
    m_file_path = path;
    return 0;
}

int CSettingGroup::WriteFile(const wxString& path)
{
    if (path.empty())
        return 50;
    // A line break cannot be stored in the group's lines.
    for (const CSettingMapInfo& entry : m_entries)
        if (!IsStorableGroupText(entry.m_category) || !IsStorableGroupText(entry.m_path))
            return 50;
    // Renumbering is done on a copy, so a failed save leaves the entries and their categories in
    // memory as they were. Root-level categories numbered 4 and 7 become 0 and 1 in list order.
    std::vector<CSettingMapInfo> written = m_entries;
    int last_root = -1;
    for (CSettingMapInfo& entry : written)
        if (IsRootCategory(entry.m_category))
            entry.m_category = NumberedRoot(++last_root);
    const bool saved = SafeSaveFile(path, [&](wxOutputStream& out) {
        wxCLocaleTextOutputStream text(out, wxEOL_UNIX);
        text << "BEGIN_SETTING_GROUP:\n";
        for (const CSettingMapInfo& entry : written)
            text << sectiontext::EscapeField(entry.m_category, wxT("^")) << "^"
                 << sectiontext::EscapeField(entry.m_path, wxT("^")) << "^\n";
        text << "END_SETTING_GROUP:\n";
        return out.IsOk();
    });
    if (!saved)
        return 50;
    // Memory takes over the saved numbers only now. Root-level category names that a caller
    // obtained before the save may no longer match an entry.
    m_entries = written;
    m_last_root_index = last_root;
    return 0;
}

void CSettingGroup::CreateNewGroup()
{
    m_file_path.clear();
    m_entries.clear();
    m_last_root_index = -1;
}

wxString CSettingGroup::GetSettingPath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return wxString();
    return m_entries[static_cast<size_t>(index)].m_path;
}

std::vector<SettingMenuItem> CSettingGroup::GetSettingsMenuItems() const
{
    std::vector<SettingMenuItem> top = {{SETTINGS_MENU_LOAD_GROUP, _("Load Group..."), wxString(), {}},
                                        {SETTINGS_MENU_MANAGE, _("Manage Settings..."), wxString(), {}},
                                        {SETTINGS_MENU_DEFAULT, _("Default Setting"), wxString(), {}},
                                        {}};
    // The limit is 11870 - 11670 + 1 = 201 entries. One more would get id 11871, which belongs to
    // the first submenu and which AppendMenuItems would take for one.
    const size_t shown = std::min<size_t>(m_entries.size(), SETTINGS_MENU_LAST_ENTRY - SETTINGS_MENU_FIRST_ENTRY + 1);
    if (shown < m_entries.size())
        WriteTraceLine(wxString::Format(wxT("CSettingGroup::GetSettingsMenu: %zu entries beyond the first %zu are not "
                                            "in the menu"),
                                        m_entries.size() - shown, shown));
    int submenu_number = 0;
    wxString previous;
    SettingMenuItem* submenu = nullptr;
    SettingMenuItem pending;
    // Finishes the open run, if there is one. The submenu is collected in `pending` and enters
    // `top` when complete, so the pointer does not dangle when `top` grows. The label comes from
    // `previous`, so this must run before `previous` is updated.
    const auto close_submenu = [&]() {
        if (!submenu)
            return;
        pending.id = SETTINGS_MENU_FIRST_SUBMENU + submenu_number++;
        pending.label = previous;
        top.push_back(pending);
        pending = SettingMenuItem();
        submenu = nullptr;
    };
    for (size_t k = 0; k < shown; ++k) {
        const CSettingMapInfo& entry = m_entries[k];
        // Categories A, A, zzzzzroot0, B give submenu 11871 with items 11670 and 11671, then item
        // 11672 at top level, then submenu 11872 with item 11673. As `previous` starts empty,
        // leading entries with an empty category stay at top level.
        if (entry.m_category != previous) {
            close_submenu();
            if (!IsRootCategory(entry.m_category))
                submenu = &pending;
        }
        SettingMenuItem item{SETTINGS_MENU_FIRST_ENTRY + static_cast<int>(k), SettingLabel(entry.m_path), entry.m_aim,
                             {}};
        if (submenu)
            submenu->submenu.push_back(item);
        else
            top.push_back(item);
        previous = entry.m_category;
    }
    // The last run has no following category to close it, so without this call its submenu would
    // be lost.
    close_submenu();
    return top;
}

namespace {

void AppendMenuItems(wxMenu& menu, const std::vector<SettingMenuItem>& items)
{
    for (const SettingMenuItem& item : items) {
        // Separators must be tested first. The remaining items are told apart by id alone: from
        // 11871 upwards they are submenus, below that plain commands.
        if (item.IsSeparator()) {
            menu.AppendSeparator();
        } else if (item.id >= SETTINGS_MENU_FIRST_SUBMENU) {
            auto* sub = new wxMenu;
            AppendMenuItems(*sub, item.submenu);
            // The parent menu takes ownership of the submenu, so deleting the top menu frees the
            // whole tree.
            menu.Append(item.id, item.label, sub);
        } else {
            menu.Append(item.id, item.label, item.help);
        }
    }
}

} // namespace

wxMenu* CSettingGroup::GetSettingsMenu() const
{
    auto* menu = new wxMenu;
    AppendMenuItems(*menu, GetSettingsMenuItems());
    return menu;
}

std::vector<SettingGroupNode> CSettingGroup::GetGroupTree()
{
    // Settings go under the root until the first category run begins; `parent` indexes the node of
    // the current run (the vector may grow, so no pointer is kept).
    constexpr size_t AT_ROOT = static_cast<size_t>(-1);
    std::vector<SettingGroupNode> top;
    // Recounted from scratch, which is why this method is not const: the number that AddSetting
    // gives out next depends on the root-level runs found here.
    m_last_root_index = -1;
    wxString previous;
    size_t parent = AT_ROOT;
    const wxString folder = wxFileName(m_file_path).GetPath(wxPATH_GET_VOLUME);
    for (const CSettingMapInfo& entry : m_entries) {
        if (entry.m_category != previous) {
            if (IsRootCategory(entry.m_category)) {
                ++m_last_root_index;
                parent = AT_ROOT;
            } else {
                top.push_back({entry.m_category, wxString(), entry.m_category, {}});
                parent = top.size() - 1;
            }
        }
        wxString path = entry.m_path;
        // Entries added through AddSetting may hold relative paths. The node gets the absolute
        // form based on the group file's folder, while the stored entry keeps its own.
        if (!path.empty() && !wxFileName(path).IsAbsolute()) {
            wxFileName absolute(path);
            absolute.MakeAbsolute(folder);
            path = absolute.GetFullPath();
        }
        SettingGroupNode node{SettingLabel(path), path, entry.m_category, {}};
        if (parent == AT_ROOT)
            top.push_back(node);
        else
            top[parent].children.push_back(node);
        previous = entry.m_category;
    }
    return top;
}

int CSettingGroup::AddSetting(wxString& category, const wxString& path, const wxString& before)
{
    // Refused before anything changes, so on -1 the caller's category and the counter are
    // untouched.
    if (!IsStorableGroupText(category) || !IsStorableGroupText(path))
        return -1;
    // The caller's string is overwritten with the new number. When no entry carries that number
    // yet, both searches below fail and the setting goes to the end of the list, whatever `before`
    // says.
    if (IsRootCategory(category))
        category = NumberedRoot(++m_last_root_index);
    CSettingMapInfo entry;
    entry.m_path = path;
    entry.m_category = category;
    entry.m_aim = ReadSettingAim(path);
    size_t at = m_entries.size();
    bool found = false;
    for (size_t i = 0; i < m_entries.size() && !found; ++i) {
        if (m_entries[i].m_category == category && m_entries[i].m_path == before) {
            at = i;
            found = true;
        }
    }
    if (!found) {
        // Searching from the back puts the entry directly behind the category's last one, so it
        // joins that run instead of starting a new one.
        for (size_t i = m_entries.size(); i-- > 0;) {
            if (m_entries[i].m_category == category) {
                at = i + 1;
                break;
            }
        }
    }
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return 0;
}

int CSettingGroup::DeleteSettings(const wxString& category, const wxString& path)
{
    // Compares the exact category, so for a root-level one just the entries with that number go.
    // The result is 1 even when nothing matched.
    if (path.empty()) {
        std::erase_if(m_entries, [&](const CSettingMapInfo& e) { return e.m_category == category; });
        return 1;
    }
    // For a root-level category the number is ignored and the path decides, so a number changed by
    // WriteFile in the meantime does not matter.
    const bool root = IsRootCategory(category);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const bool same_category = root ? IsRootCategory(it->m_category) : it->m_category == category;
        if (same_category && it->m_path == path) {
            m_entries.erase(it);
            return 1;
        }
    }
    return 0;
}

int CSettingGroup::MoveSettings(const wxString& neighbour, const wxString& category, const wxString& path, bool up)
{
    // Whole runs move when no path is given or when either side is root level, since a root-level
    // entry normally forms a run of its own. `path` then plays no further part.
    if (IsRootCategory(category) || IsRootCategory(neighbour) || path.empty()) {
        // Reduces both directions to one case. Moving B up past A and moving A down past B both
        // make A the earlier run and B the later one.
        const wxString earlier = up ? neighbour : category;
        const wxString later = up ? category : neighbour;
        if (earlier == later)
            return 0;
        // Only two adjacent runs, each the single run of its category, exchange places; a category
        // without entries or split into several runs moves nothing, so no entry can be lost.
        const auto runs = CategoryRuns(m_entries);
        std::vector<size_t> earlier_runs, later_runs;
        for (size_t r = 0; r < runs.size(); ++r) {
            const wxString& c = m_entries[runs[r].first].m_category;
            if (c == earlier)
                earlier_runs.push_back(r);
            if (c == later)
                later_runs.push_back(r);
        }
        if (earlier_runs.size() != 1 || later_runs.size() != 1 || later_runs[0] != earlier_runs[0] + 1)
            return 0;
        const auto first = runs[earlier_runs[0]];
        const auto second = runs[later_runs[0]];
        // Rebuilt as entries before the pair, second run, first run, entries after it. With A at
        // [0,2) and B at [2,5), the result is B's three entries followed by A's two, with the
        // order inside each run unchanged.
        std::vector<CSettingMapInfo> moved(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(first.first));
        moved.insert(moved.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(second.first),
                     m_entries.begin() + static_cast<std::ptrdiff_t>(second.second));
        moved.insert(moved.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(first.first),
                     m_entries.begin() + static_cast<std::ptrdiff_t>(first.second));
        moved.insert(moved.end(), m_entries.begin() + static_cast<std::ptrdiff_t>(second.second), m_entries.end());
        m_entries = std::move(moved);
        return 2;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].m_category != category || m_entries[i].m_path != path)
            continue;
        // Checked before `other` is computed, because i - 1 would wrap around at index 0.
        if (up ? i == 0 : i + 1 >= m_entries.size())
            return 0;
        const size_t other = up ? i - 1 : i + 1;
        // A single entry does not leave its category; swapping across the border would split both
        // runs.
        if (m_entries[other].m_category != category)
            return 0;
        std::swap(m_entries[i], m_entries[other]);
        return 1;
    }
    return 0;
}

// Adding, deleting and moving do not adjust m_index, so it matches the positions only from this
// call until the next change to the list.
void CSettingGroup::UpdateSettingsIndex()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].m_index = static_cast<int>(i);
}

// ---- The settings library

namespace {

// The real path of a folder, links resolved; the normalised path when it cannot be resolved.
wxString CanonicalFolder(const wxString& folder)
{
    // With a null buffer realpath allocates the result itself, hence the free() once it has been
    // converted.
    if (char* resolved = realpath(folder.fn_str(), nullptr)) {
        const wxString canonical(resolved, *wxConvFileName);
        free(resolved);
        return canonical;
    }
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetPath();
}

bool IsSymbolicLink(const wxString& path)
{
    struct stat info {};
    // Uses lstat because stat would follow the link and report on its target.
    return lstat(path.fn_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// State shared by one whole recursive scan; both members hold canonical paths, so the same folder
// reached by two routes compares equal.
struct LibraryWalk
{
    wxString root;
    std::set<wxString> visited;
};

bool ScanFolder(const wxString& folder, SettingLibraryNode& node, LibraryWalk& walk, int depth)
{
    wxLogNull quiet;
    if (folder.empty() || !wxDir::Exists(folder))
        return false;
    // Marked before its contents are read, so a link leading back here during the descent ends at
    // once. The false result makes the calling level leave the folder out.
    if (!walk.visited.insert(CanonicalFolder(folder)).second)
        return false;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return false;
    const wxArrayString dirs = wxFileName::DirName(folder).GetDirs();
    // A path without folder parts, such as "/", has no last name to show, so the path itself
    // becomes the label.
    node.label = dirs.empty() ? folder : dirs.Last();
    node.path.clear();
    static const std::vector<wxString> wanted = {wxT("tvxset")};
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name)) {
        const wxString full = folder + wxFileName::GetPathSeparator() + name;
        const bool is_folder = wxDir::Exists(full);
        switch (storedpaths::WalkEntryAction(name, is_folder, wanted)) {
        case storedpaths::WalkAction::Process: {
            CSettingInfo info;
            // Folders that merely carry the wanted extension and files that cannot be read are
            // left out. The break leaves the switch, and the listing goes on.
            if (is_folder || info.ReadZipFile(full) != 0)
                break;
            SettingLibraryNode file;
            file.label = SettingLabel(full);
            file.path = full;
            file.difficulty = info.GetDifficulty();
            file.aim = info.GetAim();
            node.children.push_back(file);
            break;
        }
        case storedpaths::WalkAction::Descend: {
            // The library folder itself has depth 0, so folders at level 16 are still listed but
            // their sub-folders are not entered.
            if (depth >= SETTINGS_LIBRARY_MAX_DEPTH)
                break;
            // A link to a folder inside the library would show that folder twice (or loop).
            if (IsSymbolicLink(full)) {
                const wxString target = CanonicalFolder(full);
                // The added slash limits the match to real descendants: with root "/data/lib",
                // "/data/lib/x" matches but "/data/library" does not. Links to targets elsewhere
                // are followed.
                if (target == walk.root || target.StartsWith(walk.root + wxT("/")))
                    break;
            }
            SettingLibraryNode sub;
            // A sub-folder in which no settings file was found, at any level scanned, gets no
            // node.
            if (ScanFolder(full, sub, walk, depth + 1) && !sub.children.empty())
                node.children.push_back(sub);
            break;
        }
        case storedpaths::WalkAction::Skip: break;
        }
    }
    return true;
}

} // namespace

bool ScanSettingsLibrary(const wxString& folder, SettingLibraryNode& node)
{
    // Clears results of an earlier scan, so a failed one leaves an empty node. `visited` starts
    // afresh too, so separate calls may list the same folder.
    node = SettingLibraryNode();
    LibraryWalk walk;
    walk.root = CanonicalFolder(folder);
    return ScanFolder(folder, node, walk, 0);
}

bool DefaultLibraryListed(const std::vector<wxString>& folders, const wxString& default_folder)
{
    // The entry must be part of the default path, not the reverse: "/opt" lists
    // "/opt/app/Settings", but "/opt/app/Settings/x" does not. Empty entries are skipped because
    // an empty string is contained in any path.
    for (const wxString& folder : folders)
        if (!folder.empty() && default_folder.Contains(folder))
            return true;
    return false;
}
