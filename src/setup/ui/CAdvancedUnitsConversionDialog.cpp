/*
 * Turns the mean levels of two regions of a trace into a new slope and offset. SetDialogParameters
 * loads the channel, its present calibration and four cursor positions, and CalculateCurValues
 * fills the four spins from them. A cursor move runs the same fill again, so typed targets hold
 * until the cursors next move. On OK the calibration is tested, and the caller then has it worked
 * out a second time from the same spins and written into its own record. m_slope and m_offset keep
 * the calibration the dialog was filled with; the new one is not stored in the dialog.
 */
#include "setup/ui/CAdvancedUnitsConversionDialog.h"
#include "common/MessageCaption.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/Events.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"
#include "model/UnitsMath.h"
#include "setup/ui/DialogButtonRow.h"

namespace {

// Used as both bounds, so the spins run from -10000000 to 10000000.
constexpr int kAdvancedUnitsSpinLimit = 10000000;

} // namespace

CAdvancedUnitsConversionDialog::CAdvancedUnitsConversionDialog(wxWindow* parent, wxWindowID id,
                                                               const wxString& caption, const wxPoint& pos,
                                                               const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style)
{
    CreateControls();
    // Needs the sizer that CreateControls installs; it fits the window to its contents and makes
    // that the smallest size.
    GetSizer()->SetSizeHints(this);
    Centre();
}

void CAdvancedUnitsConversionDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(500, 200), wxSUNKEN_BORDER, wxT("units trace"), 1);
    // The graph is the one row with proportion 1, so it takes the extra height when the dialog is
    // enlarged.
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);
    m_next_block = new wxCheckBox(this, ID_NEXT_BLOCK, _("Apply units to the next recorded block"));
    m_next_block->SetValue(true);
    top->Add(m_next_block, 0, wxALL, 5);
    m_all_blocks = new wxCheckBox(this, ID_ALL_BLOCKS, _("Apply units to all blocks"));
    top->Add(m_all_blocks, 0, wxALL, 5);

    const auto make_spin = [this](int id) {
        auto* spin = new CFloatSpin(this, id, wxT("0"), wxDefaultPosition, wxSize(210, -1), wxSP_ARROW_KEYS,
                                    -kAdvancedUnitsSpinLimit, kAdvancedUnitsSpinLimit, 0, 6);
        return spin;
    };
    // Four columns (caption, raw value, arrow, units value), so the eight items added below form
    // one row per region.
    auto* grid = new wxFlexGridSizer(4, 2, 2);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Mean Value between left 2 cursors:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_left_raw = make_spin(ID_LEFT_RAW);
    grid->Add(m_left_raw, 0, wxALL, 3);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxT("=>")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_left_units = make_spin(ID_LEFT_UNITS);
    grid->Add(m_left_units, 0, wxALL, 3);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Mean Value between right 2 cursors:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_right_raw = make_spin(ID_RIGHT_RAW);
    grid->Add(m_right_raw, 0, wxALL, 3);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxT("=>")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_right_units = make_spin(ID_RIGHT_UNITS);
    grid->Add(m_right_units, 0, wxALL, 3);
    top->Add(grid, 0, wxALL, 2);

    auto* unit_row = new wxBoxSizer(wxHORIZONTAL);
    unit_row->Add(new wxStaticText(this, wxID_STATIC, _("Unit Name =")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_unit_name = new wxTextCtrl(this, ID_UNIT_NAME, _("Volts"));
    unit_row->Add(m_unit_name, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(unit_row, 0, wxEXPAND);

    setupui::AddButtonRow(this, top, ID_UNITS_OFF, _("Units Off"));
    SetSizer(top);

    // Both handlers sit on the dialog and are narrowed by control id; the button and cursor events
    // reach them from the child windows.
    Bind(wxEVT_BUTTON, &CAdvancedUnitsConversionDialog::OnUnitsOff, this, ID_UNITS_OFF);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CAdvancedUnitsConversionDialog::OnCursorsChanged, this, ID_GRAPH);
}

void CAdvancedUnitsConversionDialog::SetDialogParameters(CDisplayChannel* channel, long cursor1, long cursor2)
{
    // The pointer is kept, not a copy: cursor moves read the channel again, so it must stay valid
    // while the dialog is open. With no units settings the rest is skipped, and on a first call
    // m_positions stays empty, which makes CalculateCurValues return early.
    m_channel = channel;
    if (!channel || !channel->GetUnitsSettings())
        return;
    const CChannelUnitsSettings& units = *channel->GetUnitsSettings();
    m_unit_name->ChangeValue(units.m_unit_name);
    m_slope = units.m_cal_slope;
    m_offset = units.m_cal_offset;

    const long n = channel->GetSize();
    m_points = static_cast<int>(n);
    // Each pair stands e points either side of its centre, so a region spans a fifth of the trace.
    // With n = 1000 and both cursors absent (-1), the centres become 200 and 700 and the positions
    // 100, 300, 600 and 800. Below 10 points e is 0 and the two cursors of a pair coincide.
    const long e = n / 10;
    cursor1 = std::min(std::max(cursor1, 2 * e), n - 2 * e);
    cursor2 = std::min(std::max(cursor2, n / 2 + 2 * e), n - 2 * e);
    m_positions = {static_cast<float>(cursor1 - e), static_cast<float>(cursor1 + e), static_cast<float>(cursor2 - e),
                   static_cast<float>(cursor2 + e)};

    m_graph->SetDsplChannel(channel, nullptr);
    std::vector<wxString> labels;
    m_graph->SetNumCursors(1, m_positions, m_points, labels, true, {});
    // Fills the spins at once from m_positions, without waiting for a cursor event.
    CalculateCurValues();
}

void CAdvancedUnitsConversionDialog::CalculateCurValues()
{
    if (!m_channel || m_positions.size() < 4)
        return;
    // Sorting a copy lets cursors cross: 700, 100, 300, 600 gives the regions 100 to 300 and 600
    // to 700, while m_positions keeps the order it was given.
    std::vector<float> p(m_positions.begin(), m_positions.begin() + 4);
    std::sort(p.begin(), p.end());
    // Positions are held within 1 to m_points - 1, so with 1000 points a cursor at 1000 reads as
    // 999. The inner max keeps the upper bound at 1 or more for an empty or one-point channel.
    const float top = static_cast<float>(std::max(m_points - 1, 1));
    for (float& v : p)
        v = std::min(std::max(v, 1.0f), top);
    const auto value = [this](long i) { return m_channel->GetOfflineValueAtCursor(i); };
    const double left = unitsmath::RegionMean(p[0], p[1], value);
    const double right = unitsmath::RegionMean(p[2], p[3], value);
    // The mean is already in current units and goes straight to the units spin; the raw figure is
    // derived from it with the loaded calibration.
    m_left_raw->SetValue(unitsmath::RawValue(left, m_slope, m_offset));
    m_left_units->SetValue(left);
    m_right_raw->SetValue(unitsmath::RawValue(right, m_slope, m_offset));
    m_right_units->SetValue(right);
}

void CAdvancedUnitsConversionDialog::CalculateSlopeOffset(double& slope, double& offset) const
{
    // Both results start as the loaded calibration, so they hold it wherever the two-point step
    // leaves them alone.
    slope = m_slope;
    offset = m_offset;
    unitsmath::TwoPointCalibration(m_left_raw->GetValue(), m_left_units->GetValue(), m_right_raw->GetValue(),
                                   m_right_units->GetValue(), slope, offset);
}

bool CAdvancedUnitsConversionDialog::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Text still being edited has to be taken over first, because the slope is worked out from
    // GetValue.
    for (CFloatSpin* spin : {m_left_raw, m_left_units, m_right_raw, m_right_units})
        spin->TakeTypedValue();
    double slope = 0.0, offset = 0.0;
    CalculateSlopeOffset(slope, offset);
    if (unitsmath::IsUsableCalibration(slope, offset))
        return true;
    wxMessageBox(_("The two target values give a slope of 0: enter two different values."),
                 MessageCaptionText(EMessageKind::Warning),
                 wxOK | wxICON_EXCLAMATION, this);
    // Returning false makes the standard OK handling keep the dialog open, so the user can correct
    // the values.
    return false;
}

void CAdvancedUnitsConversionDialog::UpdateDisplayChannelFromDialog(CChannelUnitsSettings& units)
{
    double slope = 0.0, offset = 0.0;
    CalculateSlopeOffset(slope, offset);
    // A caller can get here without passing the OK test; an unusable result is then replaced by
    // the calibration the dialog was filled with.
    if (!unitsmath::IsUsableCalibration(slope, offset)) {
        slope = m_slope;
        offset = m_offset;
    }
    double top = units.m_scale_max;
    double bottom = units.m_scale_min;
    // Must run before the record's slope and offset are overwritten below, since it converts the
    // range from that old calibration to the new one.
    unitsmath::ConvertDisplayRange(top, bottom, units.m_cal_slope, units.m_cal_offset, slope, offset);
    units.m_scale_max = top;
    units.m_scale_min = bottom;
    units.m_cal_slope = slope;
    units.m_cal_offset = offset;
    units.m_unit_name = m_unit_name->GetValue();
}

// The two block choices are independent check boxes: both can be ticked, and the caller decides
// how they combine.
bool CAdvancedUnitsConversionDialog::ApplyToAllBlocks() const
{
    return m_all_blocks->GetValue();
}

bool CAdvancedUnitsConversionDialog::ApplyToNextBlock() const
{
    return m_next_block->GetValue();
}

void CAdvancedUnitsConversionDialog::OnCursorsChanged(wxCommandEvent&)
{
    int mode = 0;
    std::vector<float> positions;
    m_graph->GetCursorLocations(mode, positions);
    // With fewer than four positions the previous regions and means stay as they are.
    if (positions.size() >= 4) {
        m_positions.assign(positions.begin(), positions.begin() + 4);
        CalculateCurValues();
    }
}

void CAdvancedUnitsConversionDialog::OnUnitsOff(wxCommandEvent&)
{
    // The points 0 => 0 and 1 => 1 give slope 1 and offset 0, so raw values and units become
    // equal. The caller's record changes only when UpdateDisplayChannelFromDialog is called.
    m_left_raw->SetValue(0.0);
    m_left_units->SetValue(0.0);
    m_right_raw->SetValue(1.0);
    m_right_units->SetValue(1.0);
    m_unit_name->ChangeValue(_("Volts"));
}
