/*
 * Labels the three source lists in record order: Pressure edits m_raw_ch[0], Chamber Diameter
 * m_raw_ch[1] and Wall Thickness m_raw_ch[2].
 */
#include "setup/ui/CWallStressDlg.h"

CWallStressDlg::CWallStressDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
         long style)
{
    CreateWithLabels(parent, id, caption, pos, size, style, {_("Pressure"), _("Chamber Diameter"), _("Wall Thickness")}, "CWallStressDlg");
}
