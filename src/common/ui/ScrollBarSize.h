// Scroll bars of a fixed small size: GTK draws a bar in no less than its best size, and a bar given
// less asks its parts for negative sizes (and says so on the console).
#pragma once

#include <algorithm>

#include <wx/scrolbar.h>

// Gives `bar` the size `wanted` (-1 keeps the toolkit's), or the least the toolkit draws it in
// where that is more.
inline void SetScrollBarSizeAtLeastBest(wxScrollBar* bar, const wxSize& wanted)
{
    const wxSize least = bar->GetBestSize();
    bar->SetInitialSize(wxSize(std::max(wanted.x, least.x), std::max(wanted.y, least.y)));
}
