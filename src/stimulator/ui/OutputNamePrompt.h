// The check of a name typed on the Sequences and Events pages before it is stored.
#pragma once

#include <wx/msgdlg.h>

#include "stimulator/CSequenceEditor.h"

// True when `name` holds none of `forbidden`; otherwise says why in a message box with `caption`.
inline bool AcceptOutputName(wxWindow* parent, const wxString& name, const wxString& forbidden,
                             const wxString& caption)
{
    if (outputnames::IsStorable(name, forbidden))
        return true;
    wxMessageBox(outputnames::RefusedMessage(forbidden), caption, wxOK, parent);
    return false;
}
