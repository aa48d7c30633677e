/*
 * Shows the chart windows' dialogs modally and hands their results back to the caller. Each dialog
 * built here lives on the stack for one call: it is filled first, then shown, and its data are
 * copied out only after wxID_OK, so a Cancel leaves the caller's arguments as they were. The
 * online set-ups share one template that differs by dialog class, while the offline analysis
 * dialogs are looked up by type in a map that must have been filled through RegisterAnalysisModule
 * beforehand.
 */
#include "windows/ui/CWxChartDialogs.h"

#include "devices/ui/CInputManager.h"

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
    // The slot's settings go in before ShowModal, because that call returns only once the user has
    // closed the dialog.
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
    // Without an online record there is nowhere to store the result, so the call ends before a
    // window appears.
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

void CWxChartDialogs::RegisterAnalysisModule(int type, AnalysisModuleRunner runner)
{
    // An empty runner removes the type instead of being stored. HasAnalysisModule then answers
    // false, and AnalysisModule can't reach an empty std::function, whose call would throw.
    if (runner)
        m_analysis_modules[type] = std::move(runner);
    else
        m_analysis_modules.erase(type);
}

bool CWxChartDialogs::AnalysisModule(wxWindow* parent, int type, const wxString& title, CPtlDocument* document,
                                     COfflineCalcData& record)
{
    const auto module = m_analysis_modules.find(type);
    if (module == m_analysis_modules.end() || !document)
        return false;
    return module->second(parent, title, document, record);
}

bool CWxChartDialogs::InputManager(wxWindow* parent, const std::vector<CChannelMode>& modes, int selected,
                                   int mode_type, std::vector<CChannelMode>& edited, int& chosen)
{
    constexpr int ID_INPUT_MANAGER = 10397;
    CInputManagerCraneBio dialog(parent, ID_INPUT_MANAGER, _("Input Manager"), wxDefaultPosition, wxSize(400, 300),
                                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    dialog.UpdateDialogWithData(modes, selected, mode_type);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The modes are copied by value while the dialog still exists; it is destroyed when this
    // method returns.
    edited = *dialog.GetDataFromDialog();
    chosen = dialog.m_current_mode;
    return true;
}
