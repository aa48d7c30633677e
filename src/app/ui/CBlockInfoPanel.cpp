/*
 * Creates a panel whose only content is an empty vertical sizer, fitted and centred in its parent.
 * The default constructor makes no window; Create must follow it, and returns false when the
 * window cannot be made.
 */
#include "app/ui/CBlockInfoPanel.h"

#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(CBlockInfoPanel, wxPanel);

CBlockInfoPanel::CBlockInfoPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CBlockInfoPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre();
    return true;
}

void CBlockInfoPanel::CreateControls()
{
    SetSizer(new wxBoxSizer(wxVERTICAL));
}
