#include "windows/ui/CWxChartDialogs.h"

#include "windows/ui/COnlineSetupDialogs.h"

namespace {

constexpr long kSetupStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;
const wxSize kSetupSize(400, 300);

// The window ids the online set-up dialogs are created with.
constexpr int ID_PVLOOP_SETUP_DIALOG = 16853;
constexpr int ID_METABOLIC_SETUP_DIALOG = 10000;

} // namespace

bool CWxChartDialogs::SetupOnlineCalculation(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                             const wxString& caption, CPtlDocument* document, int slot,
                                             CTvxOnlineCalcData* online, CCompChannelSettings& record)
{
    if (!online)
        return false;
    switch (which) {
    case chartfunctions::EFunctionDialog::OnlinePVLoop: {
        COnlinePVLoopSetupDlg dialog(parent, ID_PVLOOP_SETUP_DIALOG, caption, wxDefaultPosition, kSetupSize,
                                     kSetupStyle);
        dialog.SetupDialogParameters(document, slot);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetDataFromDialog(online, &record);
        return true;
    }
    case chartfunctions::EFunctionDialog::OnlineMetabolic: {
        ConlineMBsetupdlg dialog(parent, ID_METABOLIC_SETUP_DIALOG, caption, wxDefaultPosition, kSetupSize,
                                 kSetupStyle);
        dialog.SetupDialogParameters(document, slot);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetDataFromDialog(online, &record);
        return true;
    }
    default:
        return false;
    }
}
