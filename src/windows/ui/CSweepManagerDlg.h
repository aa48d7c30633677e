// The sweep group manager: all sweeps by name on the left (names editable in place), the groups
// as a tree on the right, each group with the sweeps it holds. Sweeps enter a group by "Add" or
// by dragging them from the list onto the tree; "Remove" takes a sweep out of its group or
// deletes a whole group; "Create New Group" appends an empty group. The caller reads the groups
// and the names back after OK.
#pragma once

#include <vector>

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/treectrl.h>

#include "model/CSweepGroup.h"
#include "windows/SweepGroupModel.h"

class wxListCtrl;
class wxListEvent;
class wxTreeEvent;

class CSweepManagerDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CSweepManagerDlg);

public:
    enum
    {
        ID_DIALOG = 16502,
        ID_SWEEP_LIST = 16503,
        ID_ADD = 16504,
        ID_REMOVE = 16505,
        ID_NEW_GROUP = 16506,
        ID_GROUP_TREE = 16507,
    };

    CSweepManagerDlg() = default;
    CSweepManagerDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Sweep Manager"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 400),
                     long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Sweep Manager"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 400),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Fills the list with `names` and the tree with `groups`; once, before the dialog is shown.
    void SetDialogParameters(const wxArrayString& names, const std::vector<CSweepGroup>& groups);
    // The groups, and name i of `names` set to the text of list row i.
    void GetDialogParameters(wxArrayString& names, std::vector<CSweepGroup>& groups) const;
    // Adds the sweeps selected in the list to the selected group (or the group of the selected
    // sweep entry); a drop first selects the entry at `point` (tree coordinates), if any.
    void AddSweepsToGroup(bool from_drop, wxPoint point);

    // The list rows selected, ascending, and the text a drag of them carries.
    std::vector<int> GetSelectedRows() const;
    wxString GetDragText() const { return sweepgroups::DragText(GetSelectedRows()); }

    wxListCtrl* GetSweepList() const { return m_list; }
    wxTreeCtrl* GetGroupTree() const { return m_tree; }
    wxTreeItemId GetRoot() const { return m_root; }

    static bool ShowToolTips() { return true; }

    void OnSweepListctrlBeginDrag(wxListEvent& event);
    void OnSweepListctrlEndLabelEdit(wxListEvent& event);
    void OnAddSweepButtonClick(wxCommandEvent& event);
    void OnRemoveSweepButtonClick(wxCommandEvent& event);
    void OnNewSweepGroupButtonClick(wxCommandEvent& event);

private:
    void CreateControls();
    // The group position an entry carries (-1 for none).
    int EntryData(const wxTreeItemId& item) const;

    sweepgroups::CGroupModel m_model;
    wxTreeItemId m_root;
    wxListCtrl* m_list = nullptr;
    wxTreeCtrl* m_tree = nullptr;
};

// The tree's drop target: a drop adds the sweeps selected in the list to the group under it.
class DnDText : public wxTextDropTarget
{
public:
    explicit DnDText(CSweepManagerDlg* dlg) : m_dlg(dlg) {}
    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override;

private:
    CSweepManagerDlg* m_dlg;
};
