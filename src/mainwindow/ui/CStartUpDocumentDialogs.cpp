/*
 * Each dialog here is built on the stack, filled from the arguments, run modally and read back
 * before it goes out of scope. Apart from OrderDevices, which hands the dialog the caller's own
 * array, results are copied out only after OK, so a cancelled dialog leaves the caller's values
 * untouched. The key queries ask for the keyboard state at the moment of the call.
 */
#include "mainwindow/ui/CStartUpDocumentDialogs.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include "devices/ui/CHardwareSelDlg.h"
#include "mainwindow/ui/CDisplayTimeSetupDialog.h"
#include "setup/ui/COffsetUnitsDlg.h"

// Callers of IsKeyDown pass plain integers that are cast to wxKeyCode, so the base class's code
// for Control has to equal the wxWidgets one; a mismatch stops the build.
static_assert(WXK_CONTROL == CDocumentDialogs::CONTROL_KEY_CODE);

namespace {

// The dialogs using this style have no parent window, so wxSTAY_ON_TOP is what keeps them above
// other windows.
constexpr long HARDWARE_DIALOG_STYLE = wxCAPTION | wxSTAY_ON_TOP | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER;

} // namespace

bool CStartUpDocumentDialogs::OrderDevices(wxArrayString& devices)
{
    constexpr int ID_HARDWARE_ORDER_DIALOG = 10000;
    CHardwareSelDlg dialog(nullptr, &devices, ID_HARDWARE_ORDER_DIALOG, _("Hardware Selection"), wxDefaultPosition,
                           wxSize(400, 300), HARDWARE_DIALOG_STYLE);
    return dialog.ShowModal() == wxID_OK;
}

bool CStartUpDocumentDialogs::ChooseDevices(std::vector<int>& models)
{
    CMultipleDeviceDialog dialog(nullptr, CMultipleDeviceDialog::ID_DIALOG, _("Multiple Device Dialog"),
                                 wxDefaultPosition, wxSize(400, 300), HARDWARE_DIALOG_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    models = dialog.GetSelectedModels();
    return true;
}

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
    // The dialog must have the list before ShowModal, which returns only once the user has closed
    // it.
    dialog.SetDsplTimeVector(times);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    times = dialog.GetDsplTimeVector();
    return true;
}

bool CStartUpDocumentDialogs::AskOffset(double mean, double& value, bool& next, bool& all)
{
    constexpr int ID_OFFSET_DIALOG = 16900;
    COffsetUnitsDlg dialog(nullptr, ID_OFFSET_DIALOG, _("Apply Offset to Data"));
    dialog.UpdateDialogData(mean);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // All three outputs are filled together here, so they carry a result only when true is
    // returned.
    dialog.GetDialogData(value, next, all);
    return true;
}
