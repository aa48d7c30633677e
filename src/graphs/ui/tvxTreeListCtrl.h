// A tree list: a tree of rows with several text columns, drawn by a wxDataViewCtrl over a tree
// model of its own. It adds what the toolkit's tree list lacks:
//
// - an editable first column: when the user accepts a changed text the control sends
//   wxEVT_TREE_END_LABEL_EDIT (a wxTreeEvent carrying the item and the new label) and, unless a
//   handler vetoes it, keeps the new text; an unchanged or abandoned edit sends nothing;
// - bold rows (group rows);
// - an icon beside the first column's text, taken from an image list by index (normal and
//   selected image per row; the view shows the normal one);
// - wxEVT_TREE_ITEM_ACTIVATED on a double click or Enter (F2 edits the first column); when no
//   handler takes it (none bound, or the handler skips it) a row with children expands or
//   collapses;
// - data per row (wxClientData, owned by the row).
//
// Items are wxTreeItemId values; the hidden root is GetRootItem(). Events carry the control's id.
#pragma once

#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/treebase.h>

class wxDataViewCtrl;
class wxDataViewEvent;
class wxImageList;
class wxKeyEvent;
class tvxTreeListModel;

class tvxTreeListCtrl : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(tvxTreeListCtrl);

public:
    tvxTreeListCtrl();
    // `style`: wxTR_HIDE_ROOT is always in effect; wxTR_MULTIPLE selects several rows.
    tvxTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0,
                    const wxString& name = wxT("treelistctrl"));
    ~tvxTreeListCtrl() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxT("treelistctrl"));

    // Columns. Column 0 is the tree column with the icons; only it can be editable.
    int AppendColumn(const wxString& title, int width = -1, bool editable = false);
    unsigned GetColumnCount() const;
    bool IsColumnEditable(unsigned column) const;

    // Rows. The hidden root exists from the start; AddRoot only names it and gives it data.
    wxTreeItemId AddRoot(const wxString& text, wxClientData* data = nullptr);
    wxTreeItemId GetRootItem() const;
    wxTreeItemId AppendItem(const wxTreeItemId& parent, const wxString& text, int image = -1,
                            int selected_image = -1, wxClientData* data = nullptr);
    void Delete(const wxTreeItemId& item);
    // Removes every row below the root.
    void DeleteAllItems();

    void SetItemText(const wxTreeItemId& item, unsigned column, const wxString& text);
    void SetItemText(const wxTreeItemId& item, const wxString& text) { SetItemText(item, 0, text); }
    wxString GetItemText(const wxTreeItemId& item, unsigned column = 0) const;
    void SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which = wxTreeItemIcon_Normal);
    int GetItemImage(const wxTreeItemId& item, wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    void SetItemBold(const wxTreeItemId& item, bool bold = true);
    bool IsBold(const wxTreeItemId& item) const;
    // The row's data (owned by the row); null when none.
    wxClientData* GetItemData(const wxTreeItemId& item) const;
    void SetItemData(const wxTreeItemId& item, wxClientData* data);

    bool HasChildren(const wxTreeItemId& item) const;
    std::vector<wxTreeItemId> GetChildren(const wxTreeItemId& item) const;
    wxTreeItemId GetItemParent(const wxTreeItemId& item) const;

    void Expand(const wxTreeItemId& item);
    void Collapse(const wxTreeItemId& item);
    bool IsExpanded(const wxTreeItemId& item) const;
    void ExpandAll();

    // The selected row (single selection); an invalid id when none.
    wxTreeItemId GetSelection() const;
    // The selected rows (several with wxTR_MULTIPLE), top to bottom as the view gives them.
    std::vector<wxTreeItemId> GetSelections() const;
    void SelectItem(const wxTreeItemId& item);
    void UnselectAll();

    // Image list: SetImageList keeps a list the caller owns, AssignImageList takes ownership; null
    // removes the icons.
    void SetImageList(wxImageList* images);
    void AssignImageList(wxImageList* images);
    wxImageList* GetImageList() const { return m_images; }

    // What the view does when the user double-clicks a row or presses Enter on it.
    void ActivateItem(const wxTreeItemId& item);
    // Opens the editor of column 0 on `item` (what F2 does) when that column is editable.
    void EditLabel(const wxTreeItemId& item);
    // What the view does when the user accepts an edit of column 0 with `text`: true when the
    // text changed and was kept.
    bool CommitLabelEdit(const wxTreeItemId& item, const wxString& text);

    wxDataViewCtrl* GetDataView() const { return m_view; }

private:
    friend class tvxTreeListModel;
    void OnViewActivated(wxDataViewEvent& event);
    void OnViewKey(wxKeyEvent& event);
    void SetImages(wxImageList* images, bool owned);

    wxDataViewCtrl* m_view = nullptr;
    tvxTreeListModel* m_model = nullptr;
    std::vector<bool> m_editable;
    wxImageList* m_images = nullptr;
    std::unique_ptr<wxImageList> m_owned_images;
};
