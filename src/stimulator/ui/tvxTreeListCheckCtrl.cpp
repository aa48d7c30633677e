/*
 * Draws a tree list whose state rows can be ticked, keeping each row's state in data attached to
 * the tree item and its icon and text in step with it. Create must succeed before rows are added,
 * since it also builds the four icons the rows refer to by index. Append copies a state into a new
 * row; from then on that copy is what GetState reads and DoToggleIcon changes. OnItemActivated is
 * the entry for user input and ends in DoToggleIcon for state rows. The owner gets the new state
 * only as a returned copy, so it must store that itself.
 */
#include "stimulator/ui/tvxTreeListCheckCtrl.h"

#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/intl.h>

#include "common/BusyIndicator.h"

namespace {

// The tick, top row first: X black, . white.
const char* const kCheckedRows[tvxTreeListCheckCtrl::kIconSize] = {
    "XXXXXXXXXXXX", "X..........X", "X..........X", "X........X.X", "X.......XX.X", "X......XX..X",
    "X.X...XX...X", "X.XX.XX....X", "X..XXX.....X", "X...X......X", "X..........X", "XXXXXXXXXXXX",
};

// Both -1 and any value from 0 up count as marked; only -2 and below do not.
bool MarkedState(const COutputState& state)
{
    return state.m_mark_ch > -2;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(tvxTreeListCheckCtrl, tvxTreeListCtrl);

tvxTreeListCheckCtrl::tvxTreeListCheckCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                           const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool tvxTreeListCheckCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                  long style)
{
    if (!tvxTreeListCtrl::Create(parent, id, pos, size, style, wxT("treelistctrl")))
        return false;
    CreateImageList(kIconSize);
    return true;
}

wxBitmap tvxTreeListCheckCtrl::CheckBitmap(bool checked)
{
    wxImage image(kIconSize, kIconSize);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const bool frame = x == 0 || y == 0 || x == kIconSize - 1 || y == kIconSize - 1;
            const bool black = checked ? kCheckedRows[y][x] == 'X' : frame;
            const unsigned char v = black ? 0 : 255;
            image.SetRGB(x, y, v, v, v);
        }
    // A mask that hides no pixel: the box is drawn white on any background.
    image.SetMaskColour(255, 0, 255);
    return wxBitmap(image);
}

void tvxTreeListCheckCtrl::CreateImageList(int size)
{
    // Returns before m_image_size is touched, so the member still holds the last size used for
    // icons.
    if (size == -1) {
        AssignImageList(nullptr);
        return;
    }
    if (size <= 0)
        size = kIconSize;
    m_image_size = size;
    CBusyScope busy;
    auto* images = new wxImageList(size, size, true, 4);
    // The order must follow the IMAGE_ values, because rows refer to pictures by position. Normal
    // and selected share one picture.
    for (bool checked : {true, true, false, false}) {
        wxBitmap bitmap = CheckBitmap(checked);
        if (size != kIconSize) {
            // Centred on a white field of the list's size (cut when smaller).
            wxImage picture = bitmap.ConvertToImage();
            // At size 16 the offset is 2, a white border of two pixels; at size 8 it is -2, which
            // cuts two pixels from each side.
            const int offset = (size - kIconSize) / 2;
            picture.Resize(wxSize(size, size), wxPoint(offset, offset), 255, 255, 255);
            bitmap = wxBitmap(picture);
        }
        images->Add(bitmap);
    }
    // Assigning, unlike setting, hands the list to the control, which deletes it.
    AssignImageList(images);
}

// Null when the row has no data or data of another type, so callers test the result.
COutStateTreeItemData* tvxTreeListCheckCtrl::GetStateData(const wxTreeItemId& item) const
{
    return dynamic_cast<COutStateTreeItemData*>(GetItemData(item));
}

COutputState tvxTreeListCheckCtrl::GetState(const wxTreeItemId& item) const
{
    const COutStateTreeItemData* data = GetStateData(item);
    return data ? data->m_state : COutputState();
}

void tvxTreeListCheckCtrl::ShowMark(const wxTreeItemId& item, bool marked)
{
    const int image = marked ? IMAGE_CHECKED : IMAGE_UNCHECKED;
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
    SetItemText(item, 2, marked ? _("Yes") : _("No"));
}

wxTreeItemId tvxTreeListCheckCtrl::Append(const wxTreeItemId& parent, const COutputState& state)
{
    // The tree item takes ownership of this object and deletes it with the row.
    auto* data = new COutStateTreeItemData(state);
    const bool marked = MarkedState(state);
    const wxTreeItemId item =
        AppendItem(parent, state.m_text, marked ? IMAGE_CHECKED : IMAGE_UNCHECKED,
                   marked ? IMAGE_CHECKED_SELECTED : IMAGE_UNCHECKED_SELECTED, data);
    SetItemText(item, 2, marked ? _("Yes") : _("No"));
    SetItemText(item, 1, state.m_name);
    return item;
}

COutputState tvxTreeListCheckCtrl::DoToggleIcon(const wxTreeItemId& item)
{
    COutStateTreeItemData* data = GetStateData(item);
    if (!data)
        return COutputState();
    // Group rows (an empty group included) have no mark.
    if (HasChildren(item) || data->m_state.m_kind == -1)
        return data->m_state;
    // The old value is not remembered: a row at 3 goes to -2, and the next toggle gives -1, not 3.
    if (MarkedState(data->m_state)) {
        data->m_state.m_mark_ch = -2;
        ShowMark(item, false);
    } else {
        data->m_state.m_mark_ch = -1;
        ShowMark(item, true);
    }
    return data->m_state;
}

COutputState tvxTreeListCheckCtrl::OnItemActivated(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // Skipping the event leaves it to the tree's default handling; a state row's event is consumed
    // here.
    if (HasChildren(item) || GetState(item).m_kind == -1) {
        event.Skip();
        return GetState(item);
    }
    return DoToggleIcon(item);
}
