#include "mainwindow/ui/CStartUpDocumentDialogs.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include "mainwindow/ui/CDisplayTimeSetupDialog.h"

static_assert(WXK_CONTROL == CDocumentDialogs::CONTROL_KEY_CODE);

bool CStartUpDocumentDialogs::IsFactoryResetKeyDown()
{
    return wxGetKeyState(WXK_CONTROL);
}

bool CStartUpDocumentDialogs::IsKeyDown(int key_code)
{
    return wxGetKeyState(static_cast<wxKeyCode>(key_code));
}

bool CStartUpDocumentDialogs::EditDisplayTimes(std::vector<double>& times)
{
    constexpr int ID_DISPLAY_TIME_DIALOG = 10207;
    CDisplayTimeSetupDialog dialog(nullptr, ID_DISPLAY_TIME_DIALOG, _("DisplayTime Setup Dialog"), wxDefaultPosition,
                                   wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    dialog.SetDsplTimeVector(times);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    times = dialog.GetDsplTimeVector();
    return true;
}
