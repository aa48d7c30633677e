// The check where a user types a name that a file section stores: a line break is the one
// character no section line can hold, so such a name is refused with a message and nothing
// stored changes.
#pragma once

#include "common/MessageCaption.h"

#include <wx/msgdlg.h>
#include <wx/window.h>

#include "model/SectionText.h"

// True when `name` can be stored; otherwise shows why (`what` names the kind of name, e.g. "sweep
// group name") in a message box with `caption` (by default the error caption of the one caption
// rule) and returns false.
inline bool AcceptStoredName(wxWindow* parent, const wxString& what, const wxString& name,
                             const wxString& caption = wxString())
{
    if (!sectiontext::HasLineBreak(name))
        return true;
    wxMessageBox(sectiontext::LineBreakMessage(what, name),
                 caption.empty() ? MessageCaptionText(EMessageKind::Error) : caption, wxOK | wxICON_ERROR, parent);
    return false;
}
