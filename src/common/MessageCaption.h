// The one caption rule of the program's message boxes: an error's box is titled "Error Dialog", a
// warning's "Warning Dialog", any other message's "Message Dialog" (translated). The toolkit
// shows no title at all on a box whose caption is its own default ("Message"), so no box of the
// program takes that one. CUiServices::MessageCaption gives the rule to the data module and the
// floors above; a box shown straight from the toolkit takes it by its icon.
#pragma once

#include <wx/string.h>

enum class EMessageKind
{
    Information,
    Warning,
    Error,
};

wxString MessageCaptionText(EMessageKind kind);
// The kind of a box by its style: wxICON_ERROR an error, wxICON_WARNING (and wxICON_EXCLAMATION,
// the same flag) a warning, anything else a message.
EMessageKind MessageKindOfStyle(long style);
// The caption of a box of that style.
wxString MessageCaptionForStyle(long style);
