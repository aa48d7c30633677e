/*
 * Runs the units and normalization dialogs modally for a chart and reports whether the user
 * pressed OK. Each call refuses a null channel, fills a dialog on the stack, shows it, and copies
 * the results out only after OK, so Cancel leaves the caller's output arguments untouched. The
 * class keeps no state between calls, which lets one shared instance serve them all.
 */
#include "setup/ui/CUnitsChartDialogs.h"

#include <wx/utils.h>

#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/CAdvancedUnitsConversionDialog.h"
#include "setup/ui/CNormalizationDialog.h"
#include "setup/ui/CSimpleUnitsDlg.h"

namespace {

constexpr int ID_SIMPLE_UNITS_DIALOG = 16910;
constexpr int ID_ADVANCED_UNITS_DIALOG = 16930;
constexpr int ID_NORMALIZATION_DIALOG = 16970;

} // namespace

bool CUnitsChartDialogs::SimpleUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2, double& slope,
                                     double& offset, wxString& unit_name, bool& all_blocks, bool& new_data,
                                     const wxString& recorded_unit)
{
    // A channel without units settings is refused here before any dialog is built, and the caller
    // sees the same false as for Cancel.
    if (!channel || !channel->GetUnitsSettings())
        return false;
    CSimpleUnitsDlg dialog(parent, channel, c1, c2, ID_SIMPLE_UNITS_DIALOG, _("Simple Units Conversion"));
    dialog.SetRecordedUnit(recorded_unit);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    slope = dialog.GetSlope();
    offset = dialog.GetOffset();
    unit_name = dialog.GetUnitName();
    all_blocks = dialog.ApplyToAllBlocks();
    new_data = dialog.ApplyToNewData();
    return true;
}

bool CUnitsChartDialogs::AdvancedUnits(wxWindow* parent, CDisplayChannel* channel, long c1, long c2,
                                       CChannelUnitsSettings& units, bool& all_blocks, bool& next_block)
{
    if (!channel)
        return false;
    CAdvancedUnitsConversionDialog dialog(parent, ID_ADVANCED_UNITS_DIALOG, _("Advanced Units Conversion Dialog"));
    dialog.SetDialogParameters(channel, c1, c2);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The conversion goes into the caller's units, while the two flags only tell the caller where
    // it is wanted.
    dialog.UpdateDisplayChannelFromDialog(units);
    all_blocks = dialog.ApplyToAllBlocks();
    next_block = dialog.ApplyToNextBlock();
    return true;
}

bool CUnitsChartDialogs::Normalization(wxWindow* parent, CDisplayChannel* channel)
{
    if (!channel)
        return false;
    CNormalizationDialog dialog(parent, ID_NORMALIZATION_DIALOG, _("Normalization Dialog"));
    {
        // The inner block ends the busy cursor before ShowModal; otherwise it would stay on while
        // the user works in the dialog.
        wxBusyCursor busy;
        dialog.UpdateDialogWithData(channel);
    }
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDataFromDialog(channel);
    return true;
}

CChartDialogs& GetUnitsChartDialogs()
{
    // Built on the first call and then shared; the reference stays valid until the program exits.
    static CUnitsChartDialogs dialogs;
    return dialogs;
}
