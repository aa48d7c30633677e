/*
 * Maps a message box's style flags to a kind, and that kind to a translated caption.
 */
#include "common/MessageCaption.h"

#include <wx/defs.h>
#include <wx/intl.h>

wxString MessageCaptionText(EMessageKind kind)
{
    switch (kind) {
    case EMessageKind::Error: return _("Error Dialog");
    case EMessageKind::Warning: return _("Warning Dialog");
    case EMessageKind::Information: break;
    }
    // Also reached by a value that matches no case.
    return _("Message Dialog");
}

EMessageKind MessageKindOfStyle(long style)
{
    // Tested before the warning, so a style with both flags counts as an error.
    if (style & wxICON_ERROR)
        return EMessageKind::Error;
    if (style & wxICON_WARNING)
        return EMessageKind::Warning;
    return EMessageKind::Information;
}

wxString MessageCaptionForStyle(long style)
{
    return MessageCaptionText(MessageKindOfStyle(style));
}
