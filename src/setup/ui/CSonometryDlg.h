// "Sonometry Dialog": the long axis and the two short axes of a sonomicrometry volume channel.
#pragma once

#include "setup/ui/CThreeSourceDlg.h"

class CSonometryDlg : public CThreeSourceDlg
{
public:
    static constexpr int ID_DIALOG = 17746;

    CSonometryDlg(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Sonometry Dialog"),
         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
         long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
};
