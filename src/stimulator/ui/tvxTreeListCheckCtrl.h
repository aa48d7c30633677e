// A tree list whose leaf rows are output states. Each state row shows its name (editable), its
// fixed description and whether reaching it adds a mark: a check-box icon with "Yes" or "No",
// which the owner flips by passing the tree's item-activated event to OnItemActivated.
#pragma once

#include <wx/bitmap.h>
#include <wx/treebase.h>

#include "graphs/ui/tvxTreeListCtrl.h"
#include "model/COutputSequence.h"

// A copy of the state a row stands for; group rows and the root carry a default state (kind -1).
class COutStateTreeItemData : public wxTreeItemData
{
public:
    COutStateTreeItemData() = default;
    explicit COutStateTreeItemData(const COutputState& state) : m_state(state) {}
    COutputState m_state;
};

class tvxTreeListCheckCtrl : public tvxTreeListCtrl
{
    wxDECLARE_DYNAMIC_CLASS(tvxTreeListCheckCtrl);

public:
    // Images of the list: checked (normal, selected), unchecked (normal, selected).
    enum
    {
        IMAGE_CHECKED = 0,
        IMAGE_CHECKED_SELECTED = 1,
        IMAGE_UNCHECKED = 2,
        IMAGE_UNCHECKED_SELECTED = 3,
    };
    static constexpr int kIconSize = 12;

    tvxTreeListCheckCtrl() = default;
    tvxTreeListCheckCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Builds the four icons at `size` pixels (0: the pictures' own 12); -1 leaves the rows
    // without icons.
    void CreateImageList(int size);
    // The 12 × 12 black-and-white check box, with its tick or empty.
    static wxBitmap CheckBitmap(bool checked);

    // Appends a row for `state` under `parent`: column 0 its text, 1 its label, 2 "Yes"/"No".
    wxTreeItemId Append(const wxTreeItemId& parent, const COutputState& state);
    // Flips the mark of a state row (marked: any value above -2) to -2 or -1; a group row stays
    // as it is. A copy of the row's state afterwards.
    COutputState DoToggleIcon(const wxTreeItemId& item);
    // The action of a double click or Enter: a group row lets the event go on (the group expands
    // or collapses) and gives its state of kind -1; a state row is toggled.
    COutputState OnItemActivated(wxTreeEvent& event);
    // The state a row carries (a default state for a row without one).
    COutputState GetState(const wxTreeItemId& item) const;
    COutStateTreeItemData* GetStateData(const wxTreeItemId& item) const;

    int m_image_size = kIconSize;

private:
    void ShowMark(const wxTreeItemId& item, bool marked);
};
