// Controls the analysis and scope windows lay out alike below their strips.
#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

class wxSizer;
class wxStaticText;
class wxWindow;

namespace chartrows {

// The row of five time labels (ids first_id to first_id + 4) under a small spacer: the first
// left-aligned, the middle three centred, the last right-aligned; the second and fourth stretch.
void AddTimeLabels(wxWindow* parent, wxSizer* column, int first_id, wxStaticText* labels[5]);

// The windows' images by name: "rc/stacked_icon.xpm", "rc/tiled_icon.xpm", "rc/downarrow.xpm";
// the null bitmap for any other name.
wxBitmap WindowBitmap(const wxString& name);

} // namespace chartrows
