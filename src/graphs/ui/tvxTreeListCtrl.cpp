/*
 * Shows a tree of rows with columns in a wxDataViewCtrl, keeping the rows in nodes owned by the
 * model. A node's address serves as both its wxTreeItemId and its wxDataViewItem, so ids convert
 * without a lookup and last until the row is deleted. Changes are written to the node first and
 * then announced to the view, which reads them back through the model. User edits travel from the
 * renderer to the model's SetValue and on to CommitLabelEdit, which asks the event handlers before
 * storing. Create must have succeeded before rows or columns are touched.
 */
#include "graphs/ui/tvxTreeListCtrl.h"

#include <algorithm>

#include <wx/dataview.h>
#include <wx/dc.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// One row. Children are held by pointer, so a node keeps its address while its parent's vector
// grows, and item ids rely on that. Destroying a node destroys its whole subtree and the attached
// data.
struct TreeListNode
{
    TreeListNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeListNode>> children;
    // Filled only as far as texts were set; a column past the end reads as empty.
    std::vector<wxString> texts;
    // An index into the image list; -1 means no icon.
    int image = -1;
    int selected_image = -1;
    bool bold = false;
    std::unique_ptr<wxClientData> data;
};

// Gives null for an invalid id. An id kept after its row was deleted is not detected.
TreeListNode* TreeListNodeOf(const wxTreeItemId& item)
{
    return static_cast<TreeListNode*>(item.GetID());
}

TreeListNode* TreeListNodeOf(const wxDataViewItem& item)
{
    return static_cast<TreeListNode*>(item.GetID());
}

// The first column: the row's icon, then its text, edited in a text field. The toolkit's own
// icon-and-text cell shows no icon on this platform, so the column draws both itself.
class TreeListIconTextRenderer : public wxDataViewCustomRenderer
{
public:
    // The type name has to match what the model's GetColumnType reports for column 0.
    explicit TreeListIconTextRenderer(wxDataViewCellMode mode)
        : wxDataViewCustomRenderer(wxT("wxDataViewIconText"), mode, wxDVR_DEFAULT_ALIGNMENT)
    {
    }

    // One renderer serves all rows of the column: the view loads a cell's value here before it
    // measures or draws that cell.
    bool SetValue(const wxVariant& value) override
    {
        m_value << value;
        return true;
    }
    bool GetValue(wxVariant& value) const override
    {
        value << m_value;
        return true;
    }

    bool Render(wxRect rect, wxDC* dc, int state) override
    {
        int offset = 0;
        const wxBitmap icon = Icon(m_value);
        if (icon.IsOk()) {
            // Centred in the row: a 16 pixel icon in a row 24 high starts 4 pixels down.
            dc->DrawBitmap(icon, rect.x, rect.y + (rect.height - icon.GetHeight()) / 2, true);
            offset = icon.GetWidth() + kIconGap;
        }
        RenderText(m_value.GetText(), offset, rect, dc, state);
        return true;
    }

    // Must agree with Render: a text of 50 x 14 beside a 16 x 16 icon needs 50 + 16 + 4 = 70 by
    // 16.
    wxSize GetSize() const override
    {
        wxSize size = GetTextExtent(m_value.GetText());
        const wxBitmap icon = Icon(m_value);
        if (icon.IsOk()) {
            size.x += icon.GetWidth() + kIconGap;
            size.y = std::max(size.y, icon.GetHeight());
        }
        return size;
    }

    bool HasEditorCtrl() const override { return true; }

    wxWindow* CreateEditorCtrl(wxWindow* parent, wxRect rect, const wxVariant& value) override
    {
        wxDataViewIconText shown;
        shown << value;
        // The text field gives back only text, so the icon is kept here until
        // GetValueFromEditorCtrl joins the two again.
        m_edited_icon = shown.GetBitmapBundle();
        const wxBitmap icon = Icon(shown);
        if (icon.IsOk()) {
            // The field covers only the text: with a 16 pixel icon, a cell at x 10 and 100 wide
            // gets a field at x 30 and 80 wide.
            rect.x += icon.GetWidth() + kIconGap;
            rect.width -= icon.GetWidth() + kIconGap;
        }
        // The style flag makes the field report Enter as an event of its own, which can then end
        // the edit.
        auto* editor = new wxTextCtrl(parent, wxID_ANY, shown.GetText(), rect.GetPosition(), rect.GetSize(),
                                      wxTE_PROCESS_ENTER);
        editor->SelectAll();
        return editor;
    }

    bool GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value) override
    {
        auto* text = static_cast<wxTextCtrl*>(editor);
        // Packed as the column's own value type, which the model's SetValue unpacks; the model
        // uses the text and ignores the icon.
        value << wxDataViewIconText(text->GetValue(), m_edited_icon);
        return true;
    }

private:
    static constexpr int kIconGap = 4;
    // Returns an invalid bitmap when the value has no icon, so callers test IsOk before they
    // reserve space.
    static wxBitmap Icon(const wxDataViewIconText& value)
    {
        return value.GetBitmapBundle().IsOk() ? value.GetBitmapBundle().GetBitmap(wxDefaultSize) : wxBitmap();
    }

    wxDataViewIconText m_value;
    wxBitmapBundle m_edited_icon;
};

} // namespace

// The rows of one tree list. The hidden root is the node behind the view's invalid item.
class tvxTreeListModel : public wxDataViewModel
{
public:
    explicit tvxTreeListModel(tvxTreeListCtrl* owner) : m_owner(owner) {}

    TreeListNode& Root() { return m_root; }
    const TreeListNode& Root() const { return m_root; }
    // The inverse of ViewItem: the view's invalid item stands for the hidden root, so the result
    // is never null.
    TreeListNode* Node(const wxDataViewItem& item) const
    {
        return item.IsOk() ? TreeListNodeOf(item) : const_cast<TreeListNode*>(&m_root);
    }
    // The view's item of a node: the invalid item for the root.
    wxDataViewItem ViewItem(const TreeListNode* node) const
    {
        return node == &m_root ? wxDataViewItem() : wxDataViewItem(const_cast<TreeListNode*>(node));
    }
    // Called when the control is going away while the view may still hold the model. From then on
    // cells have no icons and edits are refused.
    void Detach() { m_owner = nullptr; }

    // These names tie each column to its renderer in AppendColumn; change them together.
    wxString GetColumnType(unsigned int column) const override
    {
        return column == 0 ? wxT("wxDataViewIconText") : wxT("string");
    }

    void GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const override
    {
        const TreeListNode* node = Node(item);
        const wxString text = column < node->texts.size() ? node->texts[column] : wxString();
        if (column != 0) {
            variant = text;
            return;
        }
        wxBitmapBundle icon;
        wxImageList* images = m_owner ? m_owner->GetImageList() : nullptr;
        // An index of -1, or one past the end of the current list, simply gives no icon, so rows
        // may be filled before the images are set.
        if (images && node->image >= 0 && node->image < images->GetImageCount())
            icon = wxBitmapBundle(images->GetBitmap(node->image));
        variant << wxDataViewIconText(text, icon);
    }

    // Accepts only column 0 of a real row, and leaves the decision about the new text to the
    // control.
    bool SetValue(const wxVariant& variant, const wxDataViewItem& item, unsigned int column) override
    {
        if (column != 0 || !m_owner || !item.IsOk())
            return false;
        wxString text;
        if (variant.GetType() == wxT("wxDataViewIconText")) {
            wxDataViewIconText value;
            value << variant;
            text = value.GetText();
        } else {
            text = variant.GetString();
        }
        // The control notifies the view itself when it keeps the text.
        m_owner->CommitLabelEdit(wxTreeItemId(item.GetID()), text);
        return false;
    }

    // The column is ignored, so bold applies to the whole row.
    bool GetAttr(const wxDataViewItem& item, unsigned int, wxDataViewItemAttr& attr) const override
    {
        if (!Node(item)->bold)
            return false;
        attr.SetBold(true);
        return true;
    }

    // A top-level row answers with the invalid item, because its parent is the hidden root.
    wxDataViewItem GetParent(const wxDataViewItem& item) const override
    {
        if (!item.IsOk())
            return wxDataViewItem();
        const TreeListNode* parent = TreeListNodeOf(item)->parent;
        return parent ? ViewItem(parent) : wxDataViewItem();
    }

    // Follows from the children alone, so a row changes kind with its first child; AppendItem has
    // to tell the view about that.
    bool IsContainer(const wxDataViewItem& item) const override { return !Node(item)->children.empty(); }
    // Without this the view would show only the first column for rows that have children.
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }

    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override
    {
        const TreeListNode* node = Node(item);
        for (const auto& child : node->children)
            children.push_back(wxDataViewItem(child.get()));
        return static_cast<unsigned int>(node->children.size());
    }

private:
    // Null after Detach, so each use checks it.
    tvxTreeListCtrl* m_owner;
    // Part of the model itself, so the root's id stays the same for as long as the model lives.
    TreeListNode m_root;
};

// Creation by class name uses the default constructor, which leaves the view and model null until
// Create is called.
wxIMPLEMENT_DYNAMIC_CLASS(tvxTreeListCtrl, wxPanel);

tvxTreeListCtrl::tvxTreeListCtrl() = default;

tvxTreeListCtrl::tvxTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

tvxTreeListCtrl::~tvxTreeListCtrl()
{
    // The view is a child window, destroyed by the base class after this body. The model may live
    // on with it until then and must not call back into a control that is half gone.
    if (m_model)
        m_model->Detach();
}

// Of the style bits only wxTR_MULTIPLE has an effect; the panel gets fixed styles of its own.
bool tvxTreeListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name)
{
    if (!wxPanel::Create(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name))
        return false;
    long view_style = wxDV_ROW_LINES;
    view_style |= (style & wxTR_MULTIPLE) ? wxDV_MULTIPLE : wxDV_SINGLE;
    m_view = new wxDataViewCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, view_style);
    // The toolkit's own least size leaves its scroll bars no room once the rows outgrow it.
    constexpr int kLeastViewSide = 100;
    m_view->SetMinSize(m_view->FromDIP(wxSize(kLeastViewSide, kLeastViewSide)));
    m_model = new tvxTreeListModel(this);
    m_view->AssociateModel(m_model);
    m_model->DecRef(); // the view holds the model
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    // Where no sizer places it, the control starts no smaller than the view with its scroll bars
    // (the toolkit's default of a few pixels squeezes them).
    wxSize start = GetSize();
    start.IncTo(GetBestSize());
    SetSize(start);
    m_view->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &tvxTreeListCtrl::OnViewActivated, this);
    // Bound on the view itself, because key events do not travel up to the parent window.
    m_view->Bind(wxEVT_KEY_DOWN, &tvxTreeListCtrl::OnViewKey, this);
    return true;
}

int tvxTreeListCtrl::AppendColumn(const wxString& title, int width, bool editable)
{
    // The length of m_editable is the column count, so the new column's number is the length
    // before the push below.
    const unsigned column = static_cast<unsigned>(m_editable.size());
    editable = editable && column == 0;
    // The first column becomes editable only while F2 edits it: an editable cell would take the
    // second click of a double click as the start of an edit, and the row would not activate.
    wxDataViewRenderer* renderer = nullptr;
    if (column == 0)
        renderer = new TreeListIconTextRenderer(wxDATAVIEW_CELL_INERT);
    else
        renderer = new wxDataViewTextRenderer(wxT("string"), wxDATAVIEW_CELL_INERT);
    // A width of zero or less asks for the toolkit's default.
    auto* view_column = new wxDataViewColumn(title, renderer, column, width > 0 ? width : wxCOL_WIDTH_DEFAULT,
                                             wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    m_view->AppendColumn(view_column);
    if (column == 0)
        m_view->SetExpanderColumn(view_column);
    m_editable.push_back(editable);
    return static_cast<int>(column);
}

unsigned tvxTreeListCtrl::GetColumnCount() const
{
    return static_cast<unsigned>(m_editable.size());
}

bool tvxTreeListCtrl::IsColumnEditable(unsigned column) const
{
    return column < m_editable.size() && m_editable[column];
}

// Replaces the root's text and data, deleting earlier data, and leaves existing rows alone. The
// view is not told, as the root has no row.
wxTreeItemId tvxTreeListCtrl::AddRoot(const wxString& text, wxClientData* data)
{
    TreeListNode& root = m_model->Root();
    root.texts.assign(1, text);
    root.data.reset(data);
    return GetRootItem();
}

// This id is valid, unlike the invalid item that stands for the root on the view's side.
wxTreeItemId tvxTreeListCtrl::GetRootItem() const
{
    return wxTreeItemId(const_cast<TreeListNode*>(&m_model->Root()));
}

wxTreeItemId tvxTreeListCtrl::AppendItem(const wxTreeItemId& parent, const wxString& text, int image,
                                         int selected_image, wxClientData* data)
{
    // An invalid parent id means the hidden root, so the new row goes to the top level.
    TreeListNode* parent_node = parent.IsOk() ? TreeListNodeOf(parent) : &m_model->Root();
    auto node = std::make_unique<TreeListNode>();
    node->parent = parent_node;
    node->texts.assign(1, text);
    node->image = image;
    node->selected_image = selected_image;
    node->data.reset(data);
    TreeListNode* added = node.get();
    // Read before the push, which would make it false in every case.
    const bool was_leaf = parent_node->children.empty();
    parent_node->children.push_back(std::move(node));
    // The view keeps a leaf as a leaf: a row that gets its first child is shown again as a
    // container before the child is added.
    if (was_leaf && parent_node != &m_model->Root()) {
        const wxDataViewItem grandparent = m_model->ViewItem(parent_node->parent);
        // By now the child is in the vector, so when the view asks again about the re-added
        // parent, IsContainer answers true. The root is left out because it has no row to show
        // again.
        m_model->ItemDeleted(grandparent, wxDataViewItem(parent_node));
        m_model->ItemAdded(grandparent, wxDataViewItem(parent_node));
    }
    m_model->ItemAdded(m_model->ViewItem(parent_node), wxDataViewItem(added));
    return wxTreeItemId(added);
}

// Removes the row with everything below it, so all ids into that subtree end here. The root and
// invalid ids are ignored.
void tvxTreeListCtrl::Delete(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node || node == &m_model->Root())
        return;
    TreeListNode* parent = node->parent;
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& c) { return c.get() == node; });
    if (it == siblings.end())
        return;
    // Taken out of the tree before the notice, so the model no longer lists it, but kept alive
    // until the function returns because the view is handed its address.
    std::unique_ptr<TreeListNode> keep = std::move(*it);
    siblings.erase(it);
    m_model->ItemDeleted(m_model->ViewItem(parent), wxDataViewItem(node));
}

// The root keeps its text and data; every other id becomes invalid.
void tvxTreeListCtrl::DeleteAllItems()
{
    m_model->Root().children.clear();
    m_model->Cleared();
}

void tvxTreeListCtrl::SetItemText(const wxTreeItemId& item, unsigned column, const wxString& text)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node)
        return;
    // Grows the list to reach the column: one text and column 3 give four entries, with 1 and 2
    // empty. The column is not compared with the column count, so texts may come before their
    // columns.
    if (node->texts.size() <= column)
        node->texts.resize(column + 1);
    node->texts[column] = text;
    // The root has no row in the view, so there is nothing to redraw for it.
    if (node != &m_model->Root())
        m_model->ItemChanged(wxDataViewItem(node));
}

wxString tvxTreeListCtrl::GetItemText(const wxTreeItemId& item, unsigned column) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    return node && column < node->texts.size() ? node->texts[column] : wxString();
}

void tvxTreeListCtrl::SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node)
        return;
    // Four icon kinds share two slots: both selected kinds use one, normal and expanded use the
    // other. GetItemImage reads them by the same rule.
    if (which == wxTreeItemIcon_Selected || which == wxTreeItemIcon_SelectedExpanded)
        node->selected_image = image;
    else
        node->image = image;
    if (node != &m_model->Root())
        m_model->ItemChanged(wxDataViewItem(node));
}

int tvxTreeListCtrl::GetItemImage(const wxTreeItemId& item, wxTreeItemIcon which) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    if (!node)
        return -1;
    return which == wxTreeItemIcon_Selected || which == wxTreeItemIcon_SelectedExpanded ? node->selected_image
                                                                                          : node->image;
}

void tvxTreeListCtrl::SetItemBold(const wxTreeItemId& item, bool bold)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node)
        return;
    node->bold = bold;
    if (node != &m_model->Root())
        m_model->ItemChanged(wxDataViewItem(node));
}

bool tvxTreeListCtrl::IsBold(const wxTreeItemId& item) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    return node && node->bold;
}

// The row still owns the object; the pointer ends when the row is deleted or SetItemData replaces
// it.
wxClientData* tvxTreeListCtrl::GetItemData(const wxTreeItemId& item) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    return node ? node->data.get() : nullptr;
}

// Takes ownership in every case: earlier data of the row is deleted, and with an invalid id the
// new data is deleted at once, so the caller must not free it.
void tvxTreeListCtrl::SetItemData(const wxTreeItemId& item, wxClientData* data)
{
    if (TreeListNode* node = TreeListNodeOf(item))
        node->data.reset(data);
    else
        delete data;
}

bool tvxTreeListCtrl::HasChildren(const wxTreeItemId& item) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    return node && !node->children.empty();
}

// Direct children only, in the order they were appended. It is a copy, so the caller may delete
// rows while going through it.
std::vector<wxTreeItemId> tvxTreeListCtrl::GetChildren(const wxTreeItemId& item) const
{
    std::vector<wxTreeItemId> children;
    if (const TreeListNode* node = TreeListNodeOf(item))
        for (const auto& child : node->children)
            children.emplace_back(child.get());
    return children;
}

// A top-level row gives the root's id, and the root gives an invalid one, so a walk upwards ends
// there.
wxTreeItemId tvxTreeListCtrl::GetItemParent(const wxTreeItemId& item) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    return node && node->parent ? wxTreeItemId(node->parent) : wxTreeItemId();
}

// Does nothing for the root, which the view does not know as a row, or for a row without children.
void tvxTreeListCtrl::Expand(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (node && node != &m_model->Root() && !node->children.empty())
        m_view->Expand(wxDataViewItem(node));
}

void tvxTreeListCtrl::Collapse(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (node && node != &m_model->Root())
        m_view->Collapse(wxDataViewItem(node));
}

bool tvxTreeListCtrl::IsExpanded(const wxTreeItemId& item) const
{
    const TreeListNode* node = TreeListNodeOf(item);
    // The root counts as always open, since its children are the top-level rows. An invalid id
    // also gives true.
    if (!node || node == &m_model->Root())
        return true;
    return m_view->IsExpanded(wxDataViewItem(const_cast<TreeListNode*>(node)));
}

void tvxTreeListCtrl::ExpandAll()
{
    // Works with a stack instead of recursion. A row is expanded before it is pushed, so parents
    // open before their children, and rows without children are skipped.
    std::vector<TreeListNode*> pending{&m_model->Root()};
    while (!pending.empty()) {
        TreeListNode* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children)
            if (!child->children.empty()) {
                m_view->Expand(wxDataViewItem(child.get()));
                pending.push_back(child.get());
            }
    }
}

wxTreeItemId tvxTreeListCtrl::GetSelection() const
{
    if (m_view->GetSelectedItemsCount() == 0)
        return wxTreeItemId();
    return wxTreeItemId(m_view->GetSelection().GetID());
}

std::vector<wxTreeItemId> tvxTreeListCtrl::GetSelections() const
{
    wxDataViewItemArray items;
    m_view->GetSelections(items);
    std::vector<wxTreeItemId> selected;
    for (const wxDataViewItem& item : items)
        selected.emplace_back(item.GetID());
    return selected;
}

// With wxTR_MULTIPLE the row joins the current selection; otherwise it replaces it.
void tvxTreeListCtrl::SelectItem(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node || node == &m_model->Root())
        return;
    if (!(m_view->GetWindowStyle() & wxDV_MULTIPLE))
        m_view->UnselectAll();
    // The row is brought into view first, then made current so the keyboard continues from it,
    // then selected.
    m_view->EnsureVisible(wxDataViewItem(node));
    m_view->SetCurrentItem(wxDataViewItem(node));
    m_view->Select(wxDataViewItem(node));
}

void tvxTreeListCtrl::UnselectAll()
{
    m_view->UnselectAll();
}

void tvxTreeListCtrl::SetImages(wxImageList* images, bool owned)
{
    // A borrowed list releases the one owned so far, unless it is that same list: then it stays
    // owned, because deleting it would leave m_images pointing at freed memory.
    if (owned)
        m_owned_images.reset(images);
    else if (m_owned_images.get() != images)
        m_owned_images.reset();
    m_images = images;
    // Icons are looked up when cells are read and no row was announced as changed, so the view has
    // to be redrawn as a whole.
    m_view->Refresh();
}

void tvxTreeListCtrl::SetImageList(wxImageList* images)
{
    SetImages(images, false);
}

void tvxTreeListCtrl::AssignImageList(wxImageList* images)
{
    SetImages(images, true);
}

// Shared by double click and Enter, so both behave alike.
void tvxTreeListCtrl::ActivateItem(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node || node == &m_model->Root())
        return;
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, GetId());
    event.SetEventObject(this);
    event.SetItem(item);
    // True only when a handler ran and did not skip the event. The node is read again only if this
    // is false, so a handler that deletes the row must not skip.
    const bool taken = ProcessWindowEvent(event);
    if (!taken && !node->children.empty()) {
        if (IsExpanded(item))
            Collapse(item);
        else
            Expand(item);
    }
}

// Stores the text only if it differs from the old one and no handler objects. An unchanged text
// returns false before any event is sent.
bool tvxTreeListCtrl::CommitLabelEdit(const wxTreeItemId& item, const wxString& text)
{
    TreeListNode* node = TreeListNodeOf(item);
    if (!node || node == &m_model->Root() || !IsColumnEditable(0) || text == GetItemText(item, 0))
        return false;
    wxTreeEvent event(wxEVT_TREE_END_LABEL_EDIT, GetId());
    event.SetEventObject(this);
    event.SetItem(item);
    event.SetLabel(text);
    // The result is ignored because only a veto counts: without a handler, or with one that skips,
    // the text is kept. Handlers still read the old text from the row, since it is stored
    // afterwards.
    ProcessWindowEvent(event);
    if (!event.IsAllowed())
        return false;
    SetItemText(item, 0, text);
    return true;
}

void tvxTreeListCtrl::EditLabel(const wxTreeItemId& item)
{
    TreeListNode* node = TreeListNodeOf(item);
    // An editable column 0 also means that the column exists, so GetColumn below has something to
    // return.
    if (!node || node == &m_model->Root() || !IsColumnEditable(0))
        return;
    wxDataViewColumn* column = m_view->GetColumn(0);
    // The view refuses to edit an inert cell, so the mode has to change before EditItem.
    column->GetRenderer()->SetMode(wxDATAVIEW_CELL_EDITABLE);
    m_view->EditItem(wxDataViewItem(node), column);
    // Back to a plain cell: the edit under way ends as it would.
    column->GetRenderer()->SetMode(wxDATAVIEW_CELL_INERT);
}

void tvxTreeListCtrl::OnViewKey(wxKeyEvent& event)
{
    // Enter activates the row (the view would start editing an editable cell); F2 edits the name.
    const wxTreeItemId item = GetSelection();
    const int key = event.GetKeyCode();
    // With a modifier held, as in Ctrl+Enter, the key goes on to the view.
    if (item.IsOk() && !event.HasAnyModifiers() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        ActivateItem(item);
        // Returning without Skip keeps the key from the view, which would otherwise act on it a
        // second time.
        return;
    }
    if (item.IsOk() && !event.HasAnyModifiers() && key == WXK_F2) {
        EditLabel(item);
        return;
    }
    // All other keys, such as the arrows, stay with the view for moving around.
    event.Skip();
}

void tvxTreeListCtrl::OnViewActivated(wxDataViewEvent& event)
{
    // An event without a row gives an invalid id, which ActivateItem ignores.
    ActivateItem(wxTreeItemId(event.GetItem().GetID()));
}
