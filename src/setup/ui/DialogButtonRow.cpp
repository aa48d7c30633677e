/*
 * Appends a row of buttons to a dialog's sizer; the buttons are children of the dialog, and the
 * row's sizer belongs to the one it is added to.
 */
#include "setup/ui/DialogButtonRow.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace setupui {

void AddButtonRow(wxWindow* dialog, wxSizer* top, int extra_id, const wxString& extra_label)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (extra_id != wxID_NONE)
        buttons->Add(new wxButton(dialog, extra_id, extra_label), 0, wxALL, 5);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    auto* ok = new wxButton(dialog, wxID_OK, _("&OK"));
    // Makes Enter press OK.
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);
}

} // namespace setupui
