// Parts the analysis, XY and spectrum windows share: the row of five time labels under the
// charts (start, quarter, middle, three quarters and end of the display time) and the binding of
// a scroll bar's events.
#pragma once

#include <wx/event.h>

class CPtlDocument;
class wxSizer;
class wxStaticText;
class wxWindow;

namespace chartparts {

// Adds a blank of `lead_width` pixels and the five labels (ids first_id .. first_id + 4) to `row`.
void AddTimeLabels(wxWindow* parent, wxSizer& row, int first_id, int lead_width, wxStaticText* labels[5]);
// The document's labels of the display time into the five labels.
void ShowTimeLabels(CPtlDocument& document, wxStaticText* const labels[5]);

// The menu of an XY or spectrum graph's button at the mouse: "Add Title to Journal" (`title_id`),
// "Add All Data to Journal" (`data_id`) and "Copy Graph".
void ShowGraphMenu(wxWindow& owner, int title_id, int data_id);

// Binds the nine scroll events of scroll bar `id` to one handler of `owner`.
template <typename Owner>
void BindScrollEvents(Owner& owner, void (Owner::*handler)(wxScrollEvent&), int id)
{
    const wxEventTypeTag<wxScrollEvent> types[] = {
        wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
    };
    for (const auto& type : types)
        owner.Bind(type, handler, &owner, id);
}

} // namespace chartparts
