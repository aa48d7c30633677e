/*
 * Runs the set-up dialogs of the computed functions as modal windows and carries their results
 * back to the caller. Each SetupFunction method switches on the function kind, builds the dialog
 * on the stack, fills it, shows it and, after OK, lets it write either the single record or the
 * settings copy. The methods differ in what a dialog is fed with: a record, the settings with a
 * channel index, samples, the document or a source channel. A kind without a case in the called
 * method gives false, the same answer as Cancel. The methods here keep nothing between calls.
 */
#include "setup/ui/CFunctionSetupDialogs.h"

#include <vector>

#include "model/CAcquisitionSettings.h"
#include "model/CCompChannelSettings.h"
#include "setup/ui/CAdVolCalcDialog.h"
#include "setup/ui/CArithmeticSetupDlg.h"
#include "setup/ui/CAutoCorellationDialog.h"
#include "setup/ui/CCardiacDlg.h"
#include "setup/ui/CCrossTimeChannelSetupDlg.h"
#include "setup/ui/CDigInputSetupDlg.h"
#include "setup/ui/CEnergyEstimationDialog.h"
#include "setup/ui/CFilterDlg.h"
#include "setup/ui/CGainTelegraphDialog.h"
#include "setup/ui/CIntegralPrefDialog.h"
#include "setup/ui/CMultiPointCalDlg.h"
#include "setup/ui/CNotchFilterDialog.h"
#include "setup/ui/CPVLoopVolumeSimpleCalibration.h"
#include "setup/ui/CPeriodicSetupDlg.h"
#include "setup/ui/CPowerDlg.h"
#include "setup/ui/CRERDialog.h"
#include "setup/ui/CSmoothingDialog.h"
#include "setup/ui/CSonometryDlg.h"
#include "setup/ui/CSpiroCalDlg.h"
#include "setup/ui/CFlowHeadCalDlg.h"
#include "setup/ui/CTemplateDialog.h"
#include "setup/ui/CWallStressDlg.h"
#include "setup/ui/CVO2CalculationDialog.h"

namespace {

// The caller's samples as the dialog's own array (the dialogs hand it to their graphs, which keep
// a non-const pointer); empty without samples.
std::vector<float> PointsOf(const float* samples, int count)
{
    // A null pointer or a count of zero or less must stop here, because the range built below
    // would otherwise start at null or end before it begins.
    if (!samples || count <= 0)
        return {};
    return std::vector<float>(samples, samples + count);
}

// Shows a settings-form dialog filled with computed channel k of `copy`; writes it back on OK.
template <typename Dialog>
bool ShowOnSettings(wxWindow* parent, int id, const wxString& caption, const wxSize& size, CAcquisitionSettings& copy,
                    int k)
{
    // The dialog lives only for this call, so its controls must be read before the function
    // returns. Dialog has to offer this constructor order, SetDialogParameters(&copy, k) and
    // GetSettings(&copy); a class that differs in one of them needs its own case in the switch.
    Dialog dialog(parent, id, caption, wxDefaultPosition, size);
    dialog.SetDialogParameters(&copy, k);
    // Closing the window counts like Cancel, since any answer but wxID_OK leaves before
    // GetSettings.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetSettings(&copy);
    return true;
}

// Shows a record-form dialog filled from a working copy of `record`; writes `record` only on OK.
template <typename Dialog>
bool ShowOnRecord(wxWindow* parent, int id, const wxString& caption, CCompChannelSettings& record)
{
    Dialog dialog(parent, id, caption);
    // The dialog is filled from this local copy, so whatever it might change while open stays out
    // of the caller's record.
    CCompChannelSettings working = record;
    dialog.SetDialogParameters(&working);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The target is the caller's record and not the working copy, so fields the dialog does not
    // write keep the caller's values. The integral set-up, for example, writes m_param[1] to
    // m_param[3] and leaves the rest of the record alone.
    dialog.GetCompChSettingsFromDialog(&record);
    return true;
}

} // namespace

// Picks the dialog class for set-ups that need nothing but the record. The class is a template
// argument, so a further function of this form needs one case here and a dialog with the two calls
// ShowOnRecord makes.
bool CFunctionSetupDialogs::SetupFunctionRecord(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                const wxString& caption, CCompChannelSettings& record)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::Integral:
        return ShowOnRecord<CIntegralPrefDialog>(parent, CIntegralPrefDialog::ID_DIALOG, caption, record);
    case EFunctionDialog::Smoothing:
        return ShowOnRecord<CSmoothingDialog>(parent, CSmoothingDialog::ID_DIALOG, caption, record);
    case EFunctionDialog::NotchFilter:
        return ShowOnRecord<CNotchFilterDialog>(parent, CNotchFilterDialog::ID_DIALOG, caption, record);
    case EFunctionDialog::Filter: return ShowOnRecord<CFilterDlg>(parent, CFilterDlg::ID_DIALOG, caption, record);
    case EFunctionDialog::Power: return ShowOnRecord<CPowerDlg>(parent, CPowerDlg::ID_DIALOG, caption, record);
    default: return false;
    }
}

// Picks the dialog for set-ups that work on computed channel k of the settings, so that they can
// look at the other channels too. The result lands in `copy`, and the caller has to take it over
// from there when true comes back. Only the admittance volume uses construct_arg.
bool CFunctionSetupDialogs::SetupFunctionSettings(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                  const wxString& caption, int construct_arg,
                                                  CAcquisitionSettings& copy, int k)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::ChannelMath:
        return ShowOnSettings<CArithmeticSetupDlg>(parent, CArithmeticSetupDlg::ID_DIALOG, caption, wxSize(400, 300),
                                                   copy, k);
    case EFunctionDialog::CrossTime:
        return ShowOnSettings<CCrossTimeChannelSetupDlg>(parent, CCrossTimeChannelSetupDlg::ID_DIALOG, caption,
                                                         wxDefaultSize, copy, k);
    case EFunctionDialog::Cardiac:
        return ShowOnSettings<CCardiacDlg>(parent, CCardiacDlg::ID_DIALOG, caption, wxSize(400, 300), copy, k);
    case EFunctionDialog::GainTelegraph:
        return ShowOnSettings<CGainTelegraphDialog>(parent, CGainTelegraphDialog::ID_DIALOG, caption, wxSize(400, 300),
                                                    copy, k);
    case EFunctionDialog::DigitalInputs:
        return ShowOnSettings<CDigInputSetupDlg>(parent, CDigInputSetupDlg::ID_DIALOG, caption, wxSize(400, 300), copy,
                                                 k);
    // Written out instead of going through ShowOnSettings because this constructor takes
    // construct_arg between the parent and the window id. The order of filling, showing and
    // reading is the same.
    case EFunctionDialog::AdmittanceVolume: {
        CAdVolCalcDialog dialog(parent, construct_arg, CAdVolCalcDialog::ID_DIALOG, caption);
        dialog.SetDialogParameters(&copy, k);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetSettings(&copy);
        return true;
    }
    case EFunctionDialog::WallStress:
        return ShowOnSettings<CWallStressDlg>(parent, CWallStressDlg::ID_DIALOG, caption, wxDefaultSize, copy, k);
    case EFunctionDialog::Sonometry:
        return ShowOnSettings<CSonometryDlg>(parent, CSonometryDlg::ID_DIALOG, caption, wxDefaultSize, copy, k);
    case EFunctionDialog::Rer:
        return ShowOnSettings<CRERDialog>(parent, CRERDialog::ID_DIALOG, caption, wxDefaultSize, copy, k);
    case EFunctionDialog::Energy:
        return ShowOnSettings<CEnergyEstimationDialog>(parent, CEnergyEstimationDialog::ID_DIALOG, caption,
                                                       wxDefaultSize, copy, k);
    default: return false;
    }
}

// Serves the set-ups that draw the source channel's samples while the user chooses. The samples
// are copied first, so the caller's array is never handed to a dialog, and the outcome goes into
// `record` after OK.
bool CFunctionSetupDialogs::SetupFunctionSamples(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                 const wxString& caption, CCompChannelSettings& record,
                                                 const wxString& unit_name, double ymax, double ymin,
                                                 const float* samples, int count, bool stored_template)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::AutoCorrelation: {
        // Declared before the dialog so that it is destroyed after it: the dialog's graph keeps a
        // pointer into this array, which must stay valid and must not be resized while the dialog
        // exists.
        std::vector<float> points = PointsOf(samples, count);
        CAutoCorellationDialog dialog(parent, CAutoCorellationDialog::ID_DIALOG, caption);
        // This dialog takes the height of the range and its lower end, not the two ends. With ymax
        // 120 and ymin 80 it receives 40 and 80. The difference is formed in double and narrowed
        // to float afterwards.
        dialog.SetDialogParameters(&record, points.data(), static_cast<int>(points.size()),
                                   static_cast<float>(ymax - ymin), static_cast<float>(ymin), stored_template);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetCompChSettingsFromDialog(&record);
        return true;
    }
    // Both kinds open the same dialog with the same arguments, so the dialog can tell them apart
    // only by what the record holds.
    case EFunctionDialog::Periodic:
    case EFunctionDialog::PeriodicHrv: {
        // Has to outlive the dialog declared below it, as in the autocorrelation case.
        std::vector<float> points = PointsOf(samples, count);
        CPeriodicSetupDlg dialog(parent, CPeriodicSetupDlg::ID_DIALOG, caption);
        // Here the two ends of the range go in as they are, upper end first: 120 and 80 stay 120
        // and 80. Without samples the count is 0, and the pointer must not be read.
        dialog.SetDialogParameters(&record, unit_name, static_cast<float>(ymax), static_cast<float>(ymin),
                                   points.data(), static_cast<int>(points.size()));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetCompChSettingsFromDialog(&record);
        return true;
    }
    default: return false;
    }
}

// Serves the set-ups that need the document besides the settings. All four are filled from
// computed channel k of `copy`, but they answer in different places: periodic and spirometer write
// `record`, PV-loop volume and VO2 write `copy`. A caller that gets true must therefore know from
// the kind which of the two carries the result.
bool CFunctionSetupDialogs::SetupFunctionDocument(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                  const wxString& caption, int construct_arg,
                                                  CPtlDocument* document, CAcquisitionSettings& copy, int k,
                                                  CCompChannelSettings& record)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::Periodic: {
        CPeriodicSetupDlg dialog(parent, CPeriodicSetupDlg::ID_DIALOG, caption);
        // This overload gets the document and the channel index in place of a unit, a range and
        // samples.
        dialog.SetDialogParameters(&copy, document, k);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // Only `record` receives the choices; entry k of `copy`, from which the dialog was filled,
        // is not updated by this call.
        dialog.GetCompChSettingsFromDialog(&record);
        return true;
    }
    case EFunctionDialog::PVLoopVolume: {
        // construct_arg comes before the window id here, as with the admittance volume.
        CPVLoopVolumeSimpleCalibration dialog(parent, construct_arg, CPVLoopVolumeSimpleCalibration::ID_DIALOG,
                                              caption);
        dialog.SetDialogParameters(&copy, k, document);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetSettings(&copy);
        return true;
    }
    case EFunctionDialog::Vo2: {
        // Constructed with the sub-function as its window id.
        CVO2CalculationDialog dialog(parent, construct_arg, caption);
        dialog.SetDialogParameters(document, &copy, k);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetSettings(&copy);
        return true;
    }
    case EFunctionDialog::Spirometer: {
        // Filling corrects the record's reset in `copy` itself, which the chart stores either way.
        CSpiroCalDlg dialog(parent, construct_arg, CSpiroCalDlg::ID_DIALOG, caption);
        dialog.SetDialogParameters(&copy, document, k);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // The user's choices go to `record`, while the correction made during filling is in
        // `copy`, so after OK both can differ from what the caller passed in.
        dialog.GetCompChSettingsFromDialog(&record);
        return true;
    }
    default: return false;
    }
}

// The answer of ShowModal is dropped because there is no record or settings copy to write back:
// calibrating and saving both happen while the dialog is open.
void CFunctionSetupDialogs::FlowHeadCalibration(wxWindow* parent, CPtlDocument* document)
{
    CFlowHeadCalDlg dialog(parent);
    dialog.SetDialogParameters(document);
    dialog.ShowModal();
}

// Serves the set-ups that work on the display channel of the function's source. Both are filled
// from `record`, yet the multipoint calibration answers in `copy` and the template match in
// `record`, so the caller must look in the right one after true.
bool CFunctionSetupDialogs::SetupFunctionSource(wxWindow* parent, chartfunctions::EFunctionDialog which,
                                                const wxString& caption, CCompChannelSettings& record,
                                                CDisplayChannel* source, CAcquisitionSettings& copy, int k)
{
    using chartfunctions::EFunctionDialog;
    switch (which) {
    case EFunctionDialog::MultiPoint: {
        CMultiPointCalDlg dialog(parent, CMultiPointCalDlg::ID_DIALOG, caption);
        dialog.SetDialogParameters(&record, source);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // The dialog was filled from the record alone and has not been told its channel, so k has
        // to be passed here to say which entry of `copy` to write.
        dialog.GetSettings(&copy, k);
        return true;
    }
    case EFunctionDialog::Template: {
        CTemplateDialog dialog(parent, CTemplateDialog::ID_DIALOG, caption);
        dialog.SetDialogParameters(&record, source);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dialog.GetCompChSettingsFromDialog(&record);
        return true;
    }
    default: return false;
    }
}
