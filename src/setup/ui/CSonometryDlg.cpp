/*
 * Passes the three axis labels, long axis first, to the shared three-source dialog.
 */
#include "setup/ui/CSonometryDlg.h"

CSonometryDlg::CSonometryDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
         long style)
{
    CreateWithLabels(parent, id, caption, pos, size, style, {_("Long Axis"), _("Short Axis1"), _("Short Axis2")}, "CSonometryDlg");
}
