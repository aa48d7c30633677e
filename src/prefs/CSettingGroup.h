// A setting group: an ordered list of settings files, each filed under a category, kept in a
// small text file (".tvxgrp"). The main window's Settings menu and the settings manager's group
// tree are built from it.
//
// Root-level entries (in no category) carry a category holding the marker "zzzzzroot"; each gets
// a numbered category of its own ("zzzzzroot0", "zzzzzroot1", ...) so that consecutive root-level
// entries never count as one category. A category is one run of consecutive entries.
//
// The group file: "BEGIN_SETTING_GROUP:", one line "<category>^<path>^" per entry and
// "END_SETTING_GROUP:", each followed by a line feed. Reading accepts LF, CR and CR LF line ends,
// ignores what stands before the BEGIN line and after the END line, and resolves relative paths
// against the group file's folder (entries that lead to no file are dropped).
#pragma once

#include <vector>

#include <wx/string.h>

class wxMenu;

// The marker of root-level categories, searched for anywhere in a category.
inline constexpr char RootCategory[] = "zzzzzroot";
bool IsRootCategory(const wxString& category);
// Whether a category name or path can be stored in a group file: no line break (a "^" is escaped).
bool IsStorableGroupText(const wxString& text);

// Menu ids of the Settings menu.
inline constexpr int SETTINGS_MENU_MANAGE = 11091;
inline constexpr int SETTINGS_MENU_DEFAULT = 11092;
inline constexpr int SETTINGS_MENU_LOAD_GROUP = 11093;
inline constexpr int SETTINGS_MENU_FIRST_ENTRY = 11670;
inline constexpr int SETTINGS_MENU_LAST_ENTRY = 11870;
inline constexpr int SETTINGS_MENU_FIRST_SUBMENU = 11871;

// One entry of a group.
struct CSettingMapInfo
{
    wxString m_path;
    wxString m_category;
    // The aim of the settings file, shown as the menu item's help; never written to the file.
    wxString m_aim;
    int m_index = 0;
};

// One item of the Settings menu as plain data: a separator (id 0, no label), a command, or a
// submenu (its items in `submenu`).
struct SettingMenuItem
{
    int id = 0;
    wxString label;
    wxString help;
    std::vector<SettingMenuItem> submenu;
    bool IsSeparator() const { return id == 0 && label.empty(); }
};

// One node of the group tree as plain data: a category node (empty path) or a setting.
struct SettingGroupNode
{
    wxString label;
    wxString path;
    wxString category;
    std::vector<SettingGroupNode> children;
};

class CSettingGroup
{
public:
    CSettingGroup() = default;
    explicit CSettingGroup(const wxString& path) { LoadFile(path); }
    virtual ~CSettingGroup() = default;
    CSettingGroup(const CSettingGroup& other) : m_file_path(other.m_file_path), m_entries(other.m_entries) {}
    CSettingGroup& operator=(const CSettingGroup& other)
    {
        m_file_path = other.m_file_path;
        m_entries = other.m_entries;
        return *this;
    }

    // Replaces the group with the file's contents; 0, or 49 when no group file could be read. A
    // path that names no file is looked for, relative to the program's data folder (see
    // SetSettingsDataFolder) and then by its file name in the folders of PATH.
    int LoadFile(wxString path);
    // Writes the group through the safe save, renumbering the root-level categories from 0;
    // 0, or 50 when the path is empty or the file could not be written completely (the old file
    // then stays as it was). The group's own file path does not change.
    int WriteFile(const wxString& path);
    void CreateNewGroup();

    // The settings-file path of entry `index`; empty outside the entries.
    wxString GetSettingPath(int index) const;

    // The Settings menu: the three fixed commands, a separator, then one item per entry (id
    // 11670 + k) and one submenu per category run (id 11871 + j). Entries beyond the 201 that the
    // frame's ids cover stay out of the menu (a trace line says so).
    std::vector<SettingMenuItem> GetSettingsMenuItems() const;
    // The same as a new menu, owned by the caller.
    wxMenu* GetSettingsMenu() const;
    // The group tree below its root: root-level settings and one node per category run holding
    // its settings. Renumbers nothing but counts the root-level runs into the last root index.
    std::vector<SettingGroupNode> GetGroupTree();

    // Adds one entry: before the entry of `category` whose path is `before`, else after the
    // category's last entry, else at the end. A root-level category is replaced by the next
    // numbered one (the caller sees it). 0; -1 when the category or path cannot be stored.
    int AddSetting(wxString& category, const wxString& path, const wxString& before);
    // With an empty path every entry of the category (result 1); else the first entry of the
    // category (any root-level one for a root-level category) with this path. 1 when removed.
    int DeleteSettings(const wxString& category, const wxString& path);
    // Moves an entry or a category run one step past its neighbour: 0 nothing moved, 1 two entries
    // of one category exchanged, 2 two category runs exchanged.
    int MoveSettings(const wxString& neighbour, const wxString& category, const wxString& path, bool up);
    void UpdateSettingsIndex();

    const wxString& GetFilePath() const { return m_file_path; }
    const std::vector<CSettingMapInfo>& GetEntries() const { return m_entries; }
    int GetLastRootIndex() const { return m_last_root_index; }

private:
    wxString m_file_path;
    std::vector<CSettingMapInfo> m_entries;
    int m_last_root_index = -1;
};

// The program's data folder, where the default library folder "Settings" lies: the toolkit's
// standard data folder unless a folder was set (tests point it elsewhere; empty restores it).
void SetSettingsDataFolder(const wxString& folder);
wxString GetSettingsDataFolder();
// The default library folder: the data folder followed by "Settings".
wxString DefaultSettingsLibraryFolder();

// The aim of the settings file at `path`; empty when it is no readable settings archive.
wxString ReadSettingAim(const wxString& path);
// The file name of `path` without folder and extension.
wxString SettingLabel(const wxString& path);

// ---- The settings library

// One node of the library: a folder (empty path) or a readable settings file.
struct SettingLibraryNode
{
    wxString label;
    wxString path;
    int difficulty = 0;
    wxString aim;
    std::vector<SettingLibraryNode> children;
};
// Deepest folder level the library walk descends to below a library folder.
inline constexpr int SETTINGS_LIBRARY_MAX_DEPTH = 16;
// Walks `folder`: readable settings files (extension "tvxset" in any case) and sub-folders without
// an extension that hold such files, in listing order. Each real folder is visited once, so links
// that lead back into the walk are not followed again. False when the folder does not exist or
// cannot be listed; an empty node (no children) when nothing readable lies below it.
bool ScanSettingsLibrary(const wxString& folder, SettingLibraryNode& node);
// Whether the default library folder counts as listed: some non-empty entry of `folders` is a
// substring of its path.
bool DefaultLibraryListed(const std::vector<wxString>& folders, const wxString& default_folder);
