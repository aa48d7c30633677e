// The bottom row of the set-up dialogs: an optional extra button on the left, then "&Cancel" and
// the default "&OK", right-aligned in `top`.
#pragma once

#include <wx/defs.h>
#include <wx/string.h>

class wxSizer;
class wxWindow;

namespace setupui {

void AddButtonRow(wxWindow* dialog, wxSizer* top, int extra_id = wxID_NONE, const wxString& extra_label = {});

} // namespace setupui
