/*
 * Chooses the set-up dialog class for a marking kind, builds it on the stack, fills it, runs it
 * modally and copies its answer out. ShowAutoMarkDialog picks class, title and style, while
 * RunAutoMarkDialog does the part common to the kinds. `request` is written after OK alone, so a
 * cancelled dialog leaves it as it was.
 */
#include "analysis/ui/AutoMarkDialogs.h"

#include "analysis/ui/CLVEDPAutoMarkDialog.h"
#include "analysis/ui/CMaxRespAutoMarkDlg.h"
#include "analysis/ui/CPVLoopAutoMarkDialog.h"
#include "analysis/ui/CQRSAutoMarkDialog.h"
#include "graphs/CChartDialogs.h"

namespace {

// Fills, shows and reads one dialog; `fill` answers whether the dialog may be shown.
template <typename Dialog, typename Fill>
bool RunAutoMarkDialog(Dialog& dialog, Fill fill, CAutoMarkData& request)
{
    // The fill runs first, so a refused fill never shows the dialog. The caller gets the same
    // false for a refusal and for a cancel.
    if (!fill(dialog) || dialog.ShowModal() != wxID_OK)
        return false;
    request = dialog.GetDataFromDialog();
    return true;
}

} // namespace

bool ShowAutoMarkDialog(wxWindow* parent, int kind, CPtlDocument* document, CAutoMarkData& request)
{
    // Ignores what UpdateDialogWithData returns and lets the dialog open regardless.
    const auto filled = [document](auto& dialog) {
        dialog.UpdateDialogWithData(document);
        return true;
    };
    switch (kind) {
    case CChartDialogs::AUTOMARK_ECG: {
        CQRSAutoMarkDialog dialog(parent, wxID_ANY, _("AutoMark ECG Dialog"), wxDefaultPosition, wxSize(600, 500),
                                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        return RunAutoMarkDialog(dialog, filled, request);
    }
    case CChartDialogs::AUTOMARK_BLOOD_PRESSURE: {
        CLVEDPAutoMarkDialog dialog(parent, wxID_ANY, _("AutoMark Blood Pressure Characteristic Points Dialog"),
                                    wxDefaultPosition, wxSize(600, 600), wxDEFAULT_DIALOG_STYLE);
        return RunAutoMarkDialog(dialog, filled, request);
    }
    case CChartDialogs::AUTOMARK_PEAKS: {
        CMaxRespAutoMarkDlg dialog(parent, wxID_ANY, _("Peak Analysis AutoMark Dialog"), wxDefaultPosition,
                                   wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        return RunAutoMarkDialog(dialog, filled, request);
    }
    case CChartDialogs::AUTOMARK_PV_LOOP: {
        CPVLoopAutoMarkDialog dialog(parent, wxID_ANY, _("PVLoopAutoMarkDialog"), wxDefaultPosition,
                                     wxSize(800, 600), wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
        // This dialog's own answer is passed on instead, so it can decline to open.
        return RunAutoMarkDialog(
            dialog, [document](CPVLoopAutoMarkDialog& d) { return d.UpdateDialogWithData(document); }, request);
    }
    default:
        return false;
    }
}
