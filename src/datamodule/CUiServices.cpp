#include "datamodule/CUiServices.h"

#include <wx/intl.h>

CUiServices& GetNullUiServices()
{
    static CNullUiServices services;
    return services;
}

wxString CUiServices::MessageCaption(MessageKind kind)
{
    switch (kind) {
    case MESSAGE_ERROR: return _("Error Dialog");
    case MESSAGE_WARNING: return _("Warning Dialog");
    case MESSAGE_INFORMATION: break;
    }
    return _("Message");
}
