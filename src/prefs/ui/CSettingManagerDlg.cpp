/*
 * Manages a library of setting files and a group that collects some of them by category. The left
 * tree is built by scanning the folders in m_folders, the right one from m_group. Adding, deleting
 * and moving change m_group and the right tree side by side, so both must be kept in the same
 * order; FillGroupTree rebuilds the tree from the model. m_modified marks unsaved group changes,
 * and AskToSaveGroup checks it before New, Load and OK go on. After construction
 * SetDialogParameters must supply the folders and the group file, and GetDialogParameters hands
 * them back after OK.
 */
#include "prefs/ui/CSettingManagerDlg.h"
#include "common/ui/DialogCreation.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "app/CPtlDocument.h"
#include "datamodule/CDataModule.h"

namespace {

const wxString GROUP_WILDCARD = wxT("Settings Group(*.tvxgrp)|*.tvxgrp");

} // namespace

// ---- Node data and drops

CSettingTreeItemData::CSettingTreeItemData(const wxString& path, const wxString& category)
    : m_path(path), m_category(category)
{
    // An empty path marks a node that is not a setting: a folder in the library tree or a category
    // in the group tree. Such a node has no file to read.
    if (!path.empty()) {
        // Keeps wxWidgets' log messages for a missing or damaged file from popping up while a tree
        // is filled. The failure is kept in m_info_read instead, as ReadZipFile returns 0 on
        // success.
        wxLogNull quiet;
        m_info_read = m_info.ReadZipFile(path) == 0;
    }
}

// Takes information that is already known, so the setting file is not opened again for each
// library node or each setting added to the group.
CSettingTreeItemData::CSettingTreeItemData(const wxString& path, const wxString& category, const CSettingInfo& info)
    : m_path(path), m_info(info), m_info_read(true), m_category(category)
{
}

// The dropped text is ignored, because the setting to add is the one selected in the library tree.
// The coordinates are relative to the group tree, which owns this drop target, and that is what
// its HitTest expects.
bool DnDSettingText::OnDropText(wxCoord x, wxCoord y, const wxString&)
{
    m_dialog->AddSettingsToGroup(wxPoint(x, y));
    return true;
}

// ---- The dialog

CSettingManagerDlg::CSettingManagerDlg(wxWindow* parent, CPtlDocument* document, wxWindowID id,
                                       const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, document, id, caption, pos, size, style);
}

// Second step of the two-step construction. If the window cannot be created it returns false
// before any control is built.
bool CSettingManagerDlg::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxString& caption,
                                const wxPoint& pos, const wxSize& size, long style)
{
    m_document = document;
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    // Fits the dialog to its contents first; SetSizeHints then keeps the user from shrinking it
    // below that size.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CSettingManagerDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    top->Add(columns, 1, wxEXPAND | wxALL, 5);

    auto* left_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Available settings"));
    wxWindow* left = left_box->GetStaticBox();
    left_box->Add(new wxButton(left, ID_SAVE_SETTING, _("Save Current Settings")), 0, wxEXPAND | wxALL, 3);
    left_box->Add(new wxButton(left, ID_ADD_FOLDER, _("Add Folder to Library")), 0, wxEXPAND | wxALL, 3);
    left_box->Add(new wxButton(left, ID_REMOVE_FOLDER, _("Remove Folder From Library")), 0, wxEXPAND | wxALL, 3);
    // With single selection there is at most one selected item, which the code behind the aim text
    // and the add command relies on.
    m_available_tree = new wxTreeListCtrl(left, ID_AVAILABLE_TREE, wxDefaultPosition, wxSize(300, 300),
                                          wxTL_SINGLE | wxTL_DEFAULT_STYLE);
    left_box->Add(m_available_tree, 1, wxEXPAND | wxALL, 3);
    m_aim_text = new wxTextCtrl(left, ID_AIM_TEXT, wxT("Select a Setting to See it's Aim"), wxDefaultPosition,
                                wxSize(300, 80), wxTE_MULTILINE | wxTE_READONLY);
    left_box->Add(m_aim_text, 0, wxEXPAND | wxALL, 3);
    columns->Add(left_box, 1, wxEXPAND | wxALL, 3);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    // The stretch spacers above and below keep the two buttons centred between the trees.
    middle->AddStretchSpacer();
    middle->Add(new wxButton(this, ID_ADD_SETTING, _("=>"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                wxALL, 3);
    middle->Add(new wxButton(this, ID_REMOVE_SETTING, _("  X  "), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                0, wxALL, 3);
    middle->AddStretchSpacer();
    columns->Add(middle, 0, wxEXPAND);

    auto* right_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Current Setting Group"));
    wxWindow* right = right_box->GetStaticBox();
    auto* file_row = new wxBoxSizer(wxHORIZONTAL);
    auto* new_button = new wxButton(right, ID_NEW_GROUP, _("New"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    file_row->Add(new_button, 1, wxALL, 2);
    file_row->Add(new wxButton(right, ID_LOAD_GROUP, _("Load"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 1,
                  wxALL, 2);
    file_row->Add(new wxButton(right, ID_SAVE_GROUP, _("&Save"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 1,
                  wxALL, 2);
    right_box->Add(file_row, 0, wxEXPAND | wxALL, 1);
    right_box->Add(new wxButton(right, ID_ADD_CATEGORY, _("Add Category")), 0, wxEXPAND | wxALL, 3);
    // The root is hidden, so categories and settings without a category appear as top-level items.
    m_group_tree = new wxTreeCtrl(right, ID_GROUP_TREE, wxDefaultPosition, wxSize(260, 300),
                                  wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    // Items can be appended only under an existing root. It carries no item data, which
    // AddSettingsToGroup takes as a sign that the target is the root.
    m_group_tree->AddRoot(wxT("Root"));
    right_box->Add(m_group_tree, 1, wxEXPAND | wxALL, 3);
    auto* move_row = new wxBoxSizer(wxHORIZONTAL);
    move_row->Add(new wxButton(right, ID_UP, _("Up")), 1, wxALL, 2);
    move_row->Add(new wxButton(right, ID_DOWN, _("Down")), 1, wxALL, 2);
    right_box->Add(move_row, 0, wxEXPAND | wxALL, 1);
    columns->Add(right_box, 1, wxEXPAND | wxALL, 3);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(top);
    new_button->SetDefault();

    // The tree list control has no drag events of its own, so dragging is enabled and handled on
    // the data view inside it.
    m_available_tree->GetDataView()->EnableDragSource(wxDF_UNICODETEXT);
    m_available_tree->GetDataView()->Bind(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, &CSettingManagerDlg::OnBeginDrag, this);
    m_available_tree->Bind(wxEVT_TREELIST_SELECTION_CHANGED, &CSettingManagerDlg::OnAvailableSetSelChanged, this);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnAddCategory, this, ID_ADD_CATEGORY);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnAddFolder, this, ID_ADD_FOLDER);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnRemoveFolder, this, ID_REMOVE_FOLDER);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnNewGroup, this, ID_NEW_GROUP);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnLoadGroup, this, ID_LOAD_GROUP);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnSaveGroup, this, ID_SAVE_GROUP);
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnSaveSetting, this, ID_SAVE_SETTING);
    // The button has no drop position, so it passes a point outside the tree's client area.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddSettingsToGroup(wxPoint(-1, -1)); }, ID_ADD_SETTING);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteSetting(); }, ID_REMOVE_SETTING);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSetting(true); }, ID_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSetting(false); }, ID_DOWN);
    // OnOK runs before the dialog's built-in handling and can hold it back by not skipping the
    // event.
    Bind(wxEVT_BUTTON, &CSettingManagerDlg::OnOK, this, wxID_OK);
}

// Call once the controls exist. The library is scanned first, which may ask the user about folders
// that no longer exist, and the group is loaded after that.
void CSettingManagerDlg::SetDialogParameters(const wxArrayString& folders, const wxString& group_path)
{
    m_folders = folders;
    UpdateAvailableSettings();
    LoadGroup(group_path);
    // LoadGroup clears the path when the file cannot be loaded. Setting it again keeps the
    // caller's path, which then comes back from GetDialogParameters and is where the save dialog
    // starts.
    m_group_path = group_path;
    // The tree takes ownership of the drop target and deletes it.
    m_group_tree->SetDropTarget(new DnDSettingText(this));
}

void CSettingManagerDlg::GetDialogParameters(wxArrayString& folders, wxString& group_path) const
{
    folders = m_folders;
    group_path = m_group_path;
}

// ---- The library tree

void CSettingManagerDlg::UpdateAvailableSettings()
{
    m_available_tree->DeleteAllItems();
    // DeleteAllItems leaves the columns in place, so they are added on the first call and not
    // again on a rescan.
    if (m_available_tree->GetColumnCount() == 0) {
        m_available_tree->AppendColumn(_("Name"), 220, wxALIGN_LEFT, wxCOL_RESIZABLE);
        m_available_tree->AppendColumn(_("Difficulty"), 80, wxALIGN_LEFT, wxCOL_RESIZABLE);
    }
    const wxString default_folder = DefaultSettingsLibraryFolder();
    const wxTreeListItem root = m_available_tree->GetRootItem();
    std::vector<wxString> listed;
    // The index moves on only when an entry stays. With folders A, B, C and B removed at index 1,
    // C slides into index 1 and is looked at next.
    for (size_t i = 0; i < m_folders.size();) {
        const wxString folder = m_folders[i];
        // An empty entry is skipped but stays in the list.
        if (folder.empty()) {
            ++i;
            continue;
        }
        // Remembers each folder named in the list, so that the default library below is not shown
        // a second time.
        listed.push_back(folder);
        if (wxFileName::DirExists(folder)) {
            AddPathToTree(root, folder);
        } else if (wxMessageBox(wxString::Format(_("Invalid path:%s\n Would you like to Remove it from the list"), folder),
                                _("Invalid Path Message"), wxYES_NO, this) == wxYES) {
            // Removes the entry from the dialog's own list; the caller sees the change only after
            // OK.
            m_folders.RemoveAt(i);
            continue;
        }
        ++i;
    }
    // The default library is shown without being put into m_folders, so it is neither offered for
    // removal nor returned to the caller.
    if (!DefaultLibraryListed(listed, default_folder) && wxFileName::DirExists(default_folder))
        AddPathToTree(root, default_folder);
    // Opens the top-level folders; folders nested in them stay closed.
    for (wxTreeListItem item = m_available_tree->GetFirstChild(root); item.IsOk();
         item = m_available_tree->GetNextSibling(item))
        m_available_tree->Expand(item);
}

namespace {

// Adds a scanned node and, for a folder, its children by recursion. An empty path means a folder;
// any other node is a setting and ends the recursion.
void AddLibraryNodes(wxTreeListCtrl& tree, const wxTreeListItem& parent, const SettingLibraryNode& node)
{
    const wxTreeListItem item = tree.AppendItem(parent, node.label);
    if (node.path.empty()) {
        // Folder nodes get data with an empty path, which AddSettingsToGroup checks so that a
        // folder is not added as a setting.
        tree.SetItemData(item, new CSettingTreeItemData(wxString(), wxString()));
        for (const SettingLibraryNode& child : node.children)
            AddLibraryNodes(tree, item, child);
        return;
    }
    // The scan has already delivered aim and difficulty, so they are copied into the node instead
    // of reading the file again.
    CSettingInfo info;
    info.SetAim(node.aim);
    info.SetDifficulty(node.difficulty);
    tree.SetItemData(item, new CSettingTreeItemData(node.path, wxString(), info));
    tree.SetItemText(item, 1, wxString::Format(wxT("%d"), node.difficulty));
}

} // namespace

// Returns false if the folder cannot be scanned. A folder without any entries counts as success
// but adds no node.
bool CSettingManagerDlg::AddPathToTree(const wxTreeListItem& parent, const wxString& folder)
{
    SettingLibraryNode node;
    if (!ScanSettingsLibrary(folder, node))
        return false;
    if (!node.children.empty())
        AddLibraryNodes(*m_available_tree, parent, node);
    return true;
}

void CSettingManagerDlg::OnAvailableSetSelChanged(wxTreeListEvent&)
{
    ShowSelectedAim();
}

void CSettingManagerDlg::ShowSelectedAim()
{
    const wxTreeListItem item = m_available_tree->GetSelection();
    wxString aim;
    // An item without data, or no selection at all, gives a null pointer and so an empty aim.
    auto* data = item.IsOk() ? dynamic_cast<CSettingTreeItemData*>(m_available_tree->GetItemData(item)) : nullptr;
    if (data)
        aim = data->m_info.GetAim();
    // Trims both ends, so an aim made up of blanks counts as empty and shows the replacement text.
    aim.Trim(true).Trim(false);
    m_aim_text->SetValue(aim.empty() ? _("No Info available") : aim);
}

// The drag starts only if the handler supplies a data object, so some text has to be given. The
// drop arrives in DnDSettingText::OnDropText.
void CSettingManagerDlg::OnBeginDrag(wxDataViewEvent& event)
{
    // Only the selected library node is added; the dragged text itself says nothing.
    auto* text = new wxTextDataObject(wxT(" "));
    event.SetDataObject(text);
    event.SetDragFlags(wxDrag_AllowMove);
}

// ---- The group tree

void CSettingManagerDlg::ClearGroupTree()
{
    // DeleteAllItems removes the root as well, so a new one is added at once; the other methods
    // append below GetRootItem.
    m_group_tree->DeleteAllItems();
    m_group_tree->AddRoot(wxT("Root"));
}

// Rebuilds the tree from m_group on two levels: categories and loose settings on top, the settings
// of a category below it. Selection and expanded state are lost, and each setting's file is read
// again for its information.
void CSettingManagerDlg::FillGroupTree()
{
    ClearGroupTree();
    const wxTreeItemId root = m_group_tree->GetRootItem();
    for (const SettingGroupNode& node : m_group.GetGroupTree()) {
        const wxTreeItemId item =
            m_group_tree->AppendItem(root, node.label, -1, -1, new CSettingTreeItemData(node.path, node.category));
        for (const SettingGroupNode& child : node.children)
            m_group_tree->AppendItem(item, child.label, -1, -1, new CSettingTreeItemData(child.path, child.category));
    }
}

// A category node stores no category of its own, because its label is the name; a setting returns
// the category it was added with. An item without data gives an empty string.
wxString CSettingManagerDlg::NodeCategory(const wxTreeItemId& item) const
{
    auto* data = dynamic_cast<CSettingTreeItemData*>(m_group_tree->GetItemData(item));
    if (!data)
        return wxString();
    return data->m_path.empty() ? m_group_tree->GetItemText(item) : data->m_category;
}

void CSettingManagerDlg::LoadGroup(const wxString& path)
{
    // Any result other than 0 is a failure: the tree is emptied and the path forgotten, so nothing
    // on screen suggests that a group is loaded.
    if (m_group.LoadFile(path) != 0) {
        m_group_path.clear();
        ClearGroupTree();
        return;
    }
    FillGroupTree();
    m_group_path = path;
    m_modified = false;
}

// Adds the selected library setting to m_group and to the tree. The point selects the target: a
// category takes the setting at its end, a setting inside a category gets it placed in front, and
// empty space stands for the root.
void CSettingManagerDlg::AddSettingsToGroup(const wxPoint& point)
{
    const wxTreeItemId root = m_group_tree->GetRootItem();
    // An invalid first child means that the library tree is empty and there is nothing to add.
    if (m_available_tree->GetFirstChild(m_available_tree->GetRootItem()) == wxTreeListItem())
        return;
    int flags = 0;
    const wxTreeItemId hit = m_group_tree->HitTest(point, flags);
    // Only a hit on the label, button or icon changes the selection. A point elsewhere on the row
    // still counts as a hit, so the node selected before becomes the target.
    if (hit.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMBUTTON | wxTREE_HITTEST_ONITEMICON)))
        m_group_tree->SelectItem(hit);
    wxTreeItemId target = m_group_tree->GetSelection();
    // A point that hits no item goes to the root, even if a node is selected.
    if (!target.IsOk() || !hit.IsOk())
        target = root;
    auto* target_data = dynamic_cast<CSettingTreeItemData*>(m_group_tree->GetItemData(target));
    if (!target_data)
        target = root;
    // For the root the reserved RootCategory name is used, otherwise the category of the target
    // node.
    wxString category = target == root ? wxString(RootCategory) : NodeCategory(target);
    // Names the setting in front of which the new one belongs. It is empty for the root and for a
    // category, whose data has no path.
    const wxString before = target == root ? wxString() : target_data->m_path;
    m_modified = true;

    const wxTreeListItem selected = m_available_tree->GetSelection();
    // An item with children is a library folder, and folders cannot be added as a whole.
    if (!selected.IsOk() || m_available_tree->GetFirstChild(selected).IsOk())
        return;
    auto* source = dynamic_cast<CSettingTreeItemData*>(m_available_tree->GetItemData(selected));
    if (!source || source->m_path.empty())
        return;
    // Tested before m_group is touched, so a refused setting appears neither in the model nor in
    // the tree.
    if (!IsStorableGroupText(category) || !IsStorableGroupText(source->m_path)) {
        wxMessageBox(_("A category or path holding a line break cannot be stored in a group."),
                     _("Settings Manager"), wxOK | wxICON_WARNING, this);
        return;
    }
    m_group.AddSetting(category, source->m_path, before);

    const wxString label = m_available_tree->GetItemText(selected);
    // The new node gets its own copy of the path and information, because the library tree deletes
    // its data whenever it is rescanned. The group tree owns the new object.
    auto* data = new CSettingTreeItemData(source->m_path, category, source->m_info);
    const bool target_is_setting = target != root && !target_data->m_path.empty();
    const wxTreeItemId target_parent = target == root ? root : m_group_tree->GetItemParent(target);
    if (target == root || !target_is_setting) {
        m_group_tree->AppendItem(target, label, -1, -1, data);
        if (target != root)
            m_group_tree->Expand(target);
    } else if (target_parent != root) {
        // InsertItem places the new item after the given sibling, so inserting before the target
        // needs the one ahead of it. With A and B in a category, a drop on B gives A, X, B; a drop
        // on A finds no previous item and inserts at index 0, giving X, A, B.
        const wxTreeItemId previous = m_group_tree->GetPrevSibling(target);
        if (previous.IsOk())
            m_group_tree->InsertItem(target_parent, previous, label, -1, -1, data);
        else
            m_group_tree->InsertItem(target_parent, 0, label, -1, -1, data);
        m_group_tree->Expand(target_parent);
    } else {
        m_group_tree->AppendItem(root, label, -1, -1, data);
    }
}

// Removes the selected setting or category from the model and the tree. A category is passed on by
// its label with an empty path, a setting by its parent's label and its own path, or with
// RootCategory if it sits at the top level.
void CSettingManagerDlg::OnDeleteSetting()
{
    const wxTreeItemId item = m_group_tree->GetSelection();
    if (!item.IsOk())
        return;
    auto* data = dynamic_cast<CSettingTreeItemData*>(m_group_tree->GetItemData(item));
    if (!data)
        return;
    wxString category;
    const wxTreeItemId parent = m_group_tree->GetItemParent(item);
    if (data->m_path.empty())
        category = m_group_tree->GetItemText(item);
    else if (parent != m_group_tree->GetRootItem())
        category = m_group_tree->GetItemText(parent);
    else
        category = RootCategory;
    // The model goes first because deleting the tree item also frees its data, and the path is
    // read from there. The tree deletes a category's children along with it.
    m_group.DeleteSettings(category, data->m_path);
    m_group_tree->Delete(item);
    m_modified = true;
}

// Moves the selected setting or category one place among its siblings and returns what the model
// answered. At the first or last place there is no sibling in that direction, so the result is 0
// and nothing changes.
int CSettingManagerDlg::MoveSetting(bool up)
{
    const wxTreeItemId item = m_group_tree->GetSelection();
    if (!item.IsOk())
        return 1;
    auto* data = dynamic_cast<CSettingTreeItemData*>(m_group_tree->GetItemData(item));
    const wxTreeItemId sibling = up ? m_group_tree->GetPrevSibling(item) : m_group_tree->GetNextSibling(item);
    if (!data || !sibling.IsOk())
        return 0;
    auto* other = dynamic_cast<CSettingTreeItemData*>(m_group_tree->GetItemData(sibling));
    if (!other)
        return 0;
    // The model decides how the tree has to follow: 2 asks for a rebuild, 1 for a swap of two
    // neighbouring items, and 0 means that nothing moved.
    const int result = m_group.MoveSettings(NodeCategory(sibling), NodeCategory(item), data->m_path, up);
    if (result == 2) {
        FillGroupTree();
    } else if (result == 1) {
        // The two items stay where they are and exchange label, path and information, so all of
        // these must be swapped together or a label would point to the wrong file.
        const wxString label = m_group_tree->GetItemText(item);
        m_group_tree->SetItemText(item, m_group_tree->GetItemText(sibling));
        m_group_tree->SetItemText(sibling, label);
        std::swap(data->m_path, other->m_path);
        std::swap(data->m_info, other->m_info);
        std::swap(data->m_info_read, other->m_info_read);
        // The selection follows the moved setting, so pressing Up or Down again moves the same one
        // further.
        m_group_tree->SelectItem(sibling);
    }
    if (result != 0)
        m_modified = true;
    return result;
}

// ---- Commands

void CSettingManagerDlg::OnAddCategory(wxCommandEvent&)
{
    wxTextEntryDialog prompt(this, _("Please enter the new Category"), _("Please enter the new Category"),
                             wxString::Format(_("Category%d"), m_next_category), wxOK | wxCANCEL);
    // Counts up even if the prompt is cancelled: after Category3 has been offered, the next prompt
    // offers Category4.
    ++m_next_category;
    if (prompt.ShowModal() != wxID_OK)
        return;
    const wxString name = prompt.GetValue();
    // The reserved root name is refused, as a category of that name could not be told from the
    // settings without a category.
    if (name.empty() || !IsStorableGroupText(name) || IsRootCategory(name)) {
        wxMessageBox(_("A category needs a name without line breaks."), _("Settings Manager"),
                     wxOK | wxICON_WARNING, this);
        return;
    }
    // Adds just a tree node. The name reaches m_group with the first setting added under it,
    // through AddSetting.
    m_group_tree->AppendItem(m_group_tree->GetRootItem(), name, -1, -1,
                             new CSettingTreeItemData(wxString(), wxString()));
}

void CSettingManagerDlg::OnAddFolder(wxCommandEvent&)
{
    wxDirDialog chooser(this, _("Select a directory"), wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    AddFolder(chooser.GetPath());
}

void CSettingManagerDlg::AddFolder(const wxString& folder)
{
    if (folder.empty())
        return;
    // The folder joins the list even if its scan finds no settings. Only its own branch is added,
    // so the other branches stay expanded as they were.
    m_folders.Add(folder);
    AddPathToTree(m_available_tree->GetRootItem(), folder);
}

void CSettingManagerDlg::OnRemoveFolder(wxCommandEvent&)
{
    wxSingleChoiceDialog chooser(this, _("Choose the folder to remove from the Library"),
                                 _("Settings Library Manager Dialog"), m_folders);
    ShowEveryChoice(chooser);
    if (chooser.ShowModal() == wxID_OK && !m_folders.empty()) {
        // The chooser shows m_folders in its own order, so the selection is also the index to
        // remove. The folder on disk is not touched.
        const int chosen = chooser.GetSelection();
        if (chosen >= 0 && static_cast<size_t>(chosen) < m_folders.size())
            m_folders.RemoveAt(static_cast<size_t>(chosen));
    }
    // Rescans after Cancel too, and so may ask again about folders that do not exist.
    UpdateAvailableSettings();
}

bool CSettingManagerDlg::AskToSaveGroup()
{
    if (!m_modified)
        return true;
    // No lets the changes go; Yes goes on once the group is saved. Escape or the box's close
    // button is no answer, and neither is a save that did not happen (its file chooser
    // cancelled, its write failed): the group stays as it is and nothing goes on.
    const int answer = wxMessageBox(_("Do you want to save the current Group?"), _("Save Current Group"), wxYES_NO, this);
    if (answer == wxNO)
        return true;
    if (answer != wxYES)
        return false;
    // OnSaveGroup returns nothing, so the flag tells how it went: it is cleared there only after a
    // successful write.
    wxCommandEvent save(wxEVT_BUTTON, ID_SAVE_GROUP);
    OnSaveGroup(save);
    return !m_modified;
}

void CSettingManagerDlg::OnNewGroup(wxCommandEvent&)
{
    if (!AskToSaveGroup())
        return;
    // Without a path the next save dialog opens with no folder or name filled in.
    m_group_path.clear();
    ClearGroupTree();
    m_group.CreateNewGroup();
}

void CSettingManagerDlg::OnLoadGroup(wxCommandEvent&)
{
    if (!AskToSaveGroup())
        return;
    wxFileDialog chooser(this, _("Choose a file"), wxEmptyString, wxEmptyString, GROUP_WILDCARD,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    // A typed name can get past the file filter, so the extension is checked again; a file with
    // another extension is ignored without a message.
    if (wxFileName(path).GetExt().Contains(wxT("tvxgrp")))
        LoadGroup(path);
}

void CSettingManagerDlg::OnSaveGroup(wxCommandEvent&)
{
    // The save dialog always opens and starts from the current group's folder and name, so saving
    // under the old name takes a confirmation.
    const wxFileName current(m_group_path);
    wxFileDialog chooser(this, _("Choose a file"), current.GetPath(), current.GetName(), GROUP_WILDCARD,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxFileName chosen(chooser.GetPath());
    // Forces the extension, replacing one that was typed: mygroup.txt is written as
    // mygroup.tvxgrp.
    chosen.SetExt(wxT("tvxgrp"));
    const int result = m_group.WriteFile(chosen.GetFullPath());
    if (result != 0) {
        // The group stays marked as changed and keeps its old file.
        wxMessageBox(CDataModule::GetError(result), _("Settings Manager"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Path and flag change only after a successful write, which is what AskToSaveGroup depends on.
    m_modified = false;
    m_group_path = chosen.GetFullPath();
}

void CSettingManagerDlg::OnSaveSetting(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxEmptyString, _("CurrentSet"), wxT("Settings(*.tvxset)|*.tvxset"),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxFileName chosen(chooser.GetPath());
    chosen.SetExt(wxT("tvxset"));
    // With no document there is nothing to write, and the result 0 means that no error is shown.
    const int result = m_document ? m_document->SaveFile(chosen.GetFullPath(), true, false) : 0;
    if (result != 0)
        wxMessageBox(CDataModule::GetError(result), _("Settings Manager"), wxOK | wxICON_ERROR, this);
    // The new file shows up in the library if it was saved inside one of the scanned folders.
    UpdateAvailableSettings();
}

// Returning without skipping the event keeps the dialog open, because the built-in OK handling
// never sees it.
void CSettingManagerDlg::OnOK(wxCommandEvent& event)
{
    if (!AskToSaveGroup())
        return;
    // The dialog's own OK handling ends it.
    event.Skip();
}

// Runs the dialog on the caller's folder list and group path and replaces both only after OK.
// Cancel returns false and leaves them alone, but group and setting files saved in the meantime
// remain on disk.
bool ShowSettingsManager(wxWindow* parent, CPtlDocument* document, wxArrayString& folders, wxString& group_path)
{
    CSettingManagerDlg dialog(parent, document);
    dialog.SetDialogParameters(folders, group_path);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDialogParameters(folders, group_path);
    return true;
}
