/*
 * Holds the fallback services object and translates this class's message kinds into the common
 * caption kinds.
 */
#include "datamodule/CUiServices.h"

#include "common/MessageCaption.h"

#include <wx/intl.h>

CUiServices& GetNullUiServices()
{
    // Built on first call; concurrent first calls are safe.
    static CNullUiServices services;
    return services;
}

wxString CUiServices::MessageCaption(MessageKind kind)
{
    switch (kind) {
    case MESSAGE_ERROR: return MessageCaptionText(EMessageKind::Error);
    case MESSAGE_WARNING: return MessageCaptionText(EMessageKind::Warning);
    // Leaves the switch, so out-of-range kinds share this caption.
    case MESSAGE_INFORMATION: break;
    }
    return MessageCaptionText(EMessageKind::Information);
}
