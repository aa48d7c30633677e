#include "setup/ui/CFunctionSetupDialogs.h"

#include "model/CAcquisitionSettings.h"
#include "setup/ui/CArithmeticSetupDlg.h"
#include "setup/ui/CCrossTimeChannelSetupDlg.h"
#include "setup/ui/CMultiPointCalDlg.h"

namespace {

// Shows a settings-form dialog filled with computed channel k of `copy`; writes it back on OK.
template <typename Dialog>
bool ShowOnSettings(wxWindow* parent, int id, const wxString& caption, const wxSize& size, CAcquisitionSettings& copy,
                    int k)
{
    Dialog dialog(parent, id, caption, wxDefaultPosition, size);
    dialog.SetDialogParameters(&copy, k);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetSettings(&copy);
    return true;
}

} // namespace

bool CFunctionSetupDialogs::SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                  const wxString& caption, int, CAcquisitionSettings& copy, int k)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::ChannelMath:
        return ShowOnSettings<CArithmeticSetupDlg>(parent, CArithmeticSetupDlg::ID_DIALOG, caption, wxSize(400, 300),
                                                   copy, k);
    case EFunctionDialog::CrossTime:
        return ShowOnSettings<CCrossTimeChannelSetupDlg>(parent, CCrossTimeChannelSetupDlg::ID_DIALOG, caption,
                                                         wxDefaultSize, copy, k);
    default: return false;
    }
}

bool CFunctionSetupDialogs::SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                const wxString& caption, CCompChannelSettings& record,
                                                CDisplayChannel* source, CAcquisitionSettings& copy, int k)
{
    if (which != chartfunctions::EFunctionDialog::MultiPoint)
        return false;
    CMultiPointCalDlg dialog(parent, CMultiPointCalDlg::ID_DIALOG, caption);
    dialog.SetDialogParameters(&record, source);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetSettings(&copy, k);
    return true;
}
