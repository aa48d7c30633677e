// "Wall Stress Dialog": the pressure, chamber diameter and wall thickness channels of a wall-stress channel.
#pragma once

#include "setup/ui/CThreeSourceDlg.h"

class CWallStressDlg : public CThreeSourceDlg
{
public:
    static constexpr int ID_DIALOG = 17745;

    CWallStressDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Wall Stress Dialog"),
         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
};
