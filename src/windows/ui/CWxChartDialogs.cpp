#include "windows/ui/CWxChartDialogs.h"

#include "windows/ui/CGoToTimeDialog.h"
#include "windows/ui/COnlineSetupDialogs.h"

namespace {

constexpr long kSetupStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;
const wxSize kSetupSize(400, 300);

// The window ids the online set-up dialogs are created with.
constexpr int ID_PVLOOP_SETUP_DIALOG = 16853;
constexpr int ID_METABOLIC_SETUP_DIALOG = 10000;
constexpr int ID_GOTO_TIME_DIALOG = 10524;

// Shows one online set-up dialog for `slot`; on OK its settings go into the slot's record.
template <typename Dialog>
bool RunOnlineSetup(wxWindow* parent, int id, const wxString& caption, CPtlDocument* document, int slot,
                    CTvxOnlineCalcData* online, CCompChannelSettings& record)
{
    Dialog dialog(parent, id, caption, wxDefaultPosition, kSetupSize, kSetupStyle);
    dialog.SetupDialogParameters(document, slot);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDataFromDialog(online, &record);
    return true;
}

} // namespace

bool CWxChartDialogs::SetupOnlineCalculation(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                             const wxString& caption, CPtlDocument* document, int slot,
                                             CTvxOnlineCalcData* online, CCompChannelSettings& record)
{
    if (!online)
        return false;
    switch (which) {
    case chartfunctions::EFunctionDialog::OnlinePVLoop:
        return RunOnlineSetup<COnlinePVLoopSetupDlg>(parent, ID_PVLOOP_SETUP_DIALOG, caption, document, slot, online,
                                                     record);
    case chartfunctions::EFunctionDialog::OnlineMetabolic:
        return RunOnlineSetup<ConlineMBsetupdlg>(parent, ID_METABOLIC_SETUP_DIALOG, caption, document, slot, online,
                                                 record);
    default:
        return false;
    }
}

bool CWxChartDialogs::GoToTime(wxWindow* parent, long& seconds)
{
    CGoToTimeDialog dialog(parent, ID_GOTO_TIME_DIALOG, _("GoToTime Dialog"), wxDefaultPosition, kSetupSize,
                           kSetupStyle | wxTAB_TRAVERSAL);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    seconds = dialog.GetTime();
    return true;
}
