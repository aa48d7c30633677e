// The settings library manager: the settings files of the library folders on the left (with each
// file's difficulty and, for the selected one, its aim), the setting group being edited on the
// right. Settings are put into the group by dragging them from the library or with "=>"; the group
// can be created anew, loaded, saved, given categories, and have settings removed and moved.
// On OK the caller takes back the library folders and the group file's path.
#pragma once

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/treectrl.h>
#include <wx/treelist.h>

#include "model/CSettingInfo.h"
#include "prefs/CSettingGroup.h"

class CPtlDocument;
class CSettingManagerDlg;
class wxDataViewEvent;
class wxTextCtrl;
class wxTreeListCtrl;
class wxTreeListEvent;

// The data of every node of both trees except their roots.
class CSettingTreeItemData : public wxTreeItemData
{
public:
    // Reads the file's information when `path` is not empty.
    CSettingTreeItemData(const wxString& path, const wxString& category);
    // A settings-file node whose information was read already.
    CSettingTreeItemData(const wxString& path, const wxString& category, const CSettingInfo& info);

    wxString m_path;
    CSettingInfo m_info;
    // Whether the file's information entry was read.
    bool m_info_read = false;
    wxString m_category;
};

// Drops on the group tree: the library tree's selected setting is added where the text lands.
class DnDSettingText : public wxTextDropTarget
{
public:
    explicit DnDSettingText(CSettingManagerDlg* dialog) : m_dialog(dialog) {}
    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override;

private:
    CSettingManagerDlg* m_dialog;
};

class CSettingManagerDlg : public wxDialog
{
public:
    enum
    {
        ID_SAVE_SETTING = 16300,
        ID_ADD_FOLDER,
        ID_REMOVE_FOLDER,
        ID_AVAILABLE_TREE,
        ID_AIM_TEXT,
        ID_ADD_SETTING,
        ID_REMOVE_SETTING,
        ID_NEW_GROUP,
        ID_LOAD_GROUP,
        ID_SAVE_GROUP,
        ID_ADD_CATEGORY,
        ID_GROUP_TREE,
        ID_UP,
        ID_DOWN,
    };

    CSettingManagerDlg() = default;
    // `document` saves the current settings ("Save Current Settings"); may be null.
    CSettingManagerDlg(wxWindow* parent, CPtlDocument* document, wxWindowID id = wxID_ANY,
                       const wxString& caption = _("Settings Manager"), const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize,
                       long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = wxID_ANY,
                const wxString& caption = _("Settings Manager"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    void SetDialogParameters(const wxArrayString& folders, const wxString& group_path);
    void GetDialogParameters(wxArrayString& folders, wxString& group_path) const;

    // Rebuilds the library tree from the library folders (and the default folder).
    void UpdateAvailableSettings();
    // Shows `folder` below `parent` when it holds readable settings files; false when it cannot
    // be listed.
    bool AddPathToTree(const wxTreeListItem& parent, const wxString& folder);
    // Adds the library tree's selected setting to the group at `point` of the group tree.
    void AddSettingsToGroup(const wxPoint& point);
    void LoadGroup(const wxString& path);
    // Appends a library folder (the folder chooser's answer) and shows it at once.
    void AddFolder(const wxString& folder);
    void OnDeleteSetting();
    int MoveSetting(bool up);

    // Shows the aim of the library tree's selected file (run when the selection changes).
    void ShowSelectedAim();

    static bool ShowToolTips() { return true; }

    wxTreeListCtrl* GetAvailableTree() const { return m_available_tree; }
    wxTreeCtrl* GetGroupTree() const { return m_group_tree; }
    wxTextCtrl* GetAimText() const { return m_aim_text; }
    const CSettingGroup& GetGroup() const { return m_group; }
    bool IsModified() const { return m_modified; }
    // The category of a group-tree node: its label for a category node, else its entry's category.
    wxString NodeCategory(const wxTreeItemId& item) const;

    void OnAddCategory(wxCommandEvent& event);
    void OnAddFolder(wxCommandEvent& event);
    void OnRemoveFolder(wxCommandEvent& event);
    void OnNewGroup(wxCommandEvent& event);
    void OnLoadGroup(wxCommandEvent& event);
    void OnSaveGroup(wxCommandEvent& event);
    void OnSaveSetting(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

private:
    void CreateControls();
    void OnBeginDrag(wxDataViewEvent& event);
    void OnAvailableSetSelChanged(wxTreeListEvent& event);
    // The question before the group is replaced or the dialog ends.
    // Whether what was asked for may go on: the group unchanged, saved, or let go by No.
    bool AskToSaveGroup();
    void ClearGroupTree();
    void FillGroupTree();

    CPtlDocument* m_document = nullptr;
    wxArrayString m_folders;
    wxString m_group_path;
    CSettingGroup m_group;
    int m_next_category = 1;
    bool m_modified = false;
    wxTreeListCtrl* m_available_tree = nullptr;
    wxTreeCtrl* m_group_tree = nullptr;
    wxTextCtrl* m_aim_text = nullptr;
};

// Shows the manager over `parent` for the library folders and the group file's path; true after
// OK, with both handed back.
bool ShowSettingsManager(wxWindow* parent, CPtlDocument* document, wxArrayString& folders, wxString& group_path);
