/*
 * Edits sweep groups in a model that the tree mirrors entry by entry, and sweep names in the list
 * control itself. List row i stands for sweep i throughout. A tree entry directly under the hidden
 * root carries its group's position, and an entry one level down carries its sweep's index. The
 * handlers change the model first and then the tree, so both have to be kept in step by hand.
 * SetDialogParameters must run before them, as it creates the root they compare with;
 * GetDialogParameters hands the result back.
 */
#include "windows/ui/CSweepManagerDlg.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "app/ui/StoredNameCheck.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSweepManagerDlg, wxDialog);

CSweepManagerDlg::CSweepManagerDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CSweepManagerDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    m_list = nullptr;
    m_tree = nullptr;
    // The context help style has to be set before the window is created to take effect.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS | wxDIALOG_EX_CONTEXTHELP);
    wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
    CreateControls();
    Centre();
    return true;
}

void CSweepManagerDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 1, wxGROW, 0);

    auto* sweeps = new wxBoxSizer(wxVERTICAL);
    row->Add(sweeps, 0, wxGROW, 0);
    sweeps->Add(new wxStaticText(this, wxID_STATIC, _("Available sweeps")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_list = new wxListCtrl(this, ID_SWEEP_LIST, wxDefaultPosition, wxSize(100, 100), wxLC_LIST | wxLC_EDIT_LABELS);
    sweeps->Add(m_list, 1, wxGROW | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    row->Add(buttons, 0, wxALIGN_CENTER_VERTICAL, 0);
    buttons->Add(new wxButton(this, ID_ADD, _("Add")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    buttons->Add(new wxButton(this, ID_REMOVE, _("Remove")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* groups = new wxBoxSizer(wxVERTICAL);
    row->Add(groups, 1, wxGROW, 0);
    groups->Add(new wxButton(this, ID_NEW_GROUP, _("Create New Group")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Single selection is required: the handlers use GetSelection, which is meant for trees that
    // allow one selected entry.
    m_tree = new wxTreeCtrl(this, ID_GROUP_TREE, wxDefaultPosition, wxSize(100, 100),
                            wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS | wxTR_SINGLE);
    groups->Add(m_tree, 1, wxGROW | wxALL, 5);

    auto* standard = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    standard->AddButton(ok);
    standard->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    // Realize arranges the buttons in the platform's order, so it comes after the last AddButton.
    standard->Realize();
    top->Add(standard, 0, wxALIGN_RIGHT | wxALL, 5);
    // Enter confirms the dialog: a removal is never done without the user pressing "Remove".
    ok->SetDefault();

    Bind(wxEVT_LIST_BEGIN_DRAG, &CSweepManagerDlg::OnSweepListctrlBeginDrag, this, ID_SWEEP_LIST);
    Bind(wxEVT_LIST_END_LABEL_EDIT, &CSweepManagerDlg::OnSweepListctrlEndLabelEdit, this, ID_SWEEP_LIST);
    Bind(wxEVT_BUTTON, &CSweepManagerDlg::OnAddSweepButtonClick, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CSweepManagerDlg::OnRemoveSweepButtonClick, this, ID_REMOVE);
    Bind(wxEVT_BUTTON, &CSweepManagerDlg::OnNewSweepGroupButtonClick, this, ID_NEW_GROUP);
}

// What the number means depends on the entry's level: a group position under the root, a sweep
// index below a group. An invalid item, or one without data such as the root, gives -1.
int CSweepManagerDlg::EntryData(const wxTreeItemId& item) const
{
    const auto* data = item.IsOk() ? static_cast<const sweepdata*>(m_tree->GetItemData(item)) : nullptr;
    return data ? data->GetData() : -1;
}

void CSweepManagerDlg::SetDialogParameters(const wxArrayString& names, const std::vector<CSweepGroup>& groups)
{
    m_model.SetGroups(groups);
    m_list->DeleteAllItems();
    for (size_t i = 0; i < names.size(); ++i)
        m_list->InsertItem(static_cast<long>(i), names[i]);
    m_tree->DeleteAllItems();
    m_root = m_tree->AddRoot(wxT("Root"));
    const int count = static_cast<int>(names.size());
    // The position g stored in each entry must match the model's numbering, since later calls
    // address the model's groups by it.
    for (size_t g = 0; g < groups.size(); ++g) {
        const wxTreeItemId entry = m_tree->AppendItem(m_root, groups[g].GetName(), -1, -1,
                                                      new sweepdata(static_cast<int>(g)));
        for (int s : sweepgroups::ListedSweeps(groups[g], count))
            m_tree->AppendItem(entry, names[static_cast<size_t>(s)], -1, -1, new sweepdata(s));
        // Each group is selected in turn, so the last one stays selected and "Add" has a target
        // from the start.
        m_tree->SelectItem(entry);
    }
    // The tree takes ownership of the drop target.
    m_tree->SetDropTarget(new DnDText(this));
    Refresh();
}

// `names` must arrive with its entries: only positions present in both the array and the list are
// overwritten, so an empty array stays empty.
void CSweepManagerDlg::GetDialogParameters(wxArrayString& names, std::vector<CSweepGroup>& groups) const
{
    groups = m_model.GetGroups();
    for (size_t i = 0; i < names.size() && static_cast<int>(i) < m_list->GetItemCount(); ++i)
        names[i] = m_list->GetItemText(static_cast<long>(i));
}

std::vector<int> CSweepManagerDlg::GetSelectedRows() const
{
    std::vector<int> rows;
    // The search starts before the first row with -1, and GetNextItem returns -1 again when no
    // selected row is left.
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(i));
    return rows;
}

void CSweepManagerDlg::AddSweepsToGroup(bool from_drop, wxPoint point)
{
    // A drop on empty space leaves the selection alone, so the sweeps then go to the group
    // selected before.
    if (from_drop) {
        int flags = 0;
        const wxTreeItemId hit = m_tree->HitTest(point, flags);
        if (hit.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMBUTTON)))
            m_tree->SelectItem(hit);
    }
    if (m_model.GroupCount() == 0) {
        wxLogMessage(_("No Group created"));
        return;
    }
    wxTreeItemId entry = m_tree->GetSelection();
    if (!entry.IsOk() || entry == m_root)
        return;
    // The tree has two levels, so an entry whose parent is not the root is a sweep, and its parent
    // is the group wanted.
    if (m_tree->GetItemParent(entry) != m_root)
        entry = m_tree->GetItemParent(entry);
    const int group = EntryData(entry);
    const std::vector<int> rows = GetSelectedRows();
    if (group < 0 || rows.empty())
        return;
    // Only the rows the model returns get an entry, which keeps the tree equal to the model. The
    // text comes from the list, so a name edited there is used.
    for (int row : m_model.AddSweeps(group, rows))
        m_tree->AppendItem(entry, m_list->GetItemText(row), -1, -1, new sweepdata(row));
    m_tree->Expand(entry);
}

void CSweepManagerDlg::OnSweepListctrlBeginDrag(wxListEvent&)
{
    if (GetSelectedRows().empty())
        return;
    // The text lets the tree's text drop target accept the drag; the drop itself reads the list
    // selection again. DoDragDrop returns after the drag has ended, so both objects can live on
    // the stack.
    wxTextDataObject text(GetDragText());
    wxDropSource source(text, this);
    source.DoDragDrop(wxDrag_AllowMove);
}

void CSweepManagerDlg::OnSweepListctrlEndLabelEdit(wxListEvent& event)
{
    event.Skip();
}

void CSweepManagerDlg::OnAddSweepButtonClick(wxCommandEvent&)
{
    AddSweepsToGroup(false, wxPoint(0, 0));
}

void CSweepManagerDlg::OnRemoveSweepButtonClick(wxCommandEvent&)
{
    const wxTreeItemId entry = m_tree->GetSelection();
    if (!entry.IsOk() || entry == m_root)
        return;
    const wxTreeItemId parent = m_tree->GetItemParent(entry);
    if (parent == m_root) {
        // The position is read before the entry is deleted, because its data goes with it.
        const int group = EntryData(entry);
        m_model.RemoveGroup(group);
        m_tree->Delete(entry);
        // The entries after it move up one position, as their groups did.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(m_root, cookie); child.IsOk();
             child = m_tree->GetNextChild(m_root, cookie)) {
            // With groups 0 to 3 and group 1 removed, the entries carrying 2 and 3 get 1 and 2,
            // while 0 stays.
            const int position = EntryData(child);
            if (position > group)
                m_tree->SetItemData(child, new sweepdata(position - 1));
        }
    } else {
        // The parent gives the group and the entry the sweep; both are read while the entry still
        // exists.
        m_model.RemoveSweep(EntryData(parent), EntryData(entry));
        m_tree->Delete(entry);
    }
}

void CSweepManagerDlg::OnNewSweepGroupButtonClick(wxCommandEvent&)
{
    const int count = m_model.GroupCount();
    wxTextEntryDialog ask(this, _("Please enter the new Group"), _("Edit Group Name Dialog"),
                          sweepgroups::ProposedGroupName(_("Group%d"), count), wxOK | wxCANCEL | wxCENTRE);
    // Cancelling or a refused name ends here, before the model or the tree has changed.
    if (ask.ShowModal() != wxID_OK || !AcceptStoredName(this, _("sweep group name"), ask.GetValue()))
        return;
    const int position = m_model.AddGroup(ask.GetValue());
    const wxTreeItemId entry = m_tree->AppendItem(m_root, ask.GetValue(), -1, -1, new sweepdata(position));
    // Selecting the new group makes it the target of the next "Add".
    m_tree->SelectItem(entry);
}

// The target belongs to the tree, so the coordinates are relative to it and can go to its HitTest
// unchanged. The dropped text is ignored.
bool DnDText::OnDropText(wxCoord x, wxCoord y, const wxString&)
{
    m_dlg->AddSweepsToGroup(true, wxPoint(x, y));
    return true;
}
