/*
 * Runs the normalization dialog, which edits micrometer and force points with four settings,
 * derives a pressure for each point and fits an exponential curve. UpdateDialogWithData copies the
 * channel's stored data into the controls, and GetDataFromDialog writes it back. In between, the
 * grid holds the edits, while m_micrometer and m_force hold the points as last read.
 * ReadDataFromTable brings the two together and has to succeed before a fit. UpdateData recomputes
 * the pressure column from the points last read, not from the cells.
 */
#include "setup/ui/CNormalizationDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "common/NumberText.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/NumberField.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CNormalizationData.h"
#include "setup/MultipointFit.h"
#include "setup/NormalizationCalc.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/SpinRange.h"

namespace {

// Length of m_fit_parameters as stored here. Slot 0 is the target pressure, 1 the wire diameter, 2
// the tissue length and 3 the ratio; slot 4 is not shown in the dialog.
constexpr size_t kNormalizationParameterCount = 5;
// Used when the channel has no complete set of stored parameters.
constexpr int kNormalizationDefaultWire = 40;
// These limits repeat the ranges given to the target and length fields in CreateControls, so a
// change has to be made in both places.
constexpr double kTargetLow = 1.0;
constexpr double kTargetHigh = 100.0;
constexpr double kLengthLow = 0.0;
constexpr double kLengthHigh = 100.0;

// Shows a stored whole-number setting (its fraction dropped), the spin's range widened to hold it;
// a value that is no number, or too large for any integer spin, leaves the spin as it was.
void ShowStoredWhole(wxSpinCtrl& spin, float stored)
{
    // Tested before the cast, because converting a float that is no number or does not fit an int
    // is undefined in C++.
    if (!std::isfinite(stored) || std::fabs(stored) >= 1e9f)
        return;
    const int whole = static_cast<int>(stored);
    // The range is widened before the value is set, since a spin holds its value within its range.
    // A stored ratio of 140.7 turns 0 to 100 into 0 to 140 and shows 140.
    spin.SetRange(std::min(spin.GetMin(), whole), std::max(spin.GetMax(), whole));
    spin.SetValue(whole);
}

} // namespace

CNormalizationDialog::CNormalizationDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style), m_series(4)
{
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
}

void CNormalizationDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* settings = new wxFlexGridSizer(4, 2, 2);
    settings->Add(new wxStaticText(this, wxID_STATIC, _("Target  Pressure (mmHg)")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_target = new CFloatSpin(this, ID_TARGET, wxT("13.3"), wxDefaultPosition, wxSize(150, -1), wxSP_ARROW_KEYS, 1,
                              100, 13, 1);
    m_target->SetIncrement(1.0);
    // The constructor is given 13 as its initial number, so the default of 13.3 is set separately.
    m_target->SetValue(13.3);
    settings->Add(m_target, 0, wxALL, 3);
    settings->Add(new wxStaticText(this, wxID_STATIC, _("L1/L100 Ratio")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_ratio = new wxSpinCtrl(this, ID_RATIO, wxT("90"), wxDefaultPosition, wxSize(150, -1), wxSP_ARROW_KEYS, 0, 100, 90);
    settings->Add(m_ratio, 0, wxALL, 3);
    settings->Add(new wxStaticText(this, wxID_STATIC, _("Wire Diameter (microns):")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_wire = new wxSpinCtrl(this, ID_WIRE, wxT("0"), wxDefaultPosition, wxSize(150, -1), wxSP_ARROW_KEYS, 0, 100, 0);
    settings->Add(m_wire, 0, wxALL, 3);
    settings->Add(new wxStaticText(this, wxID_STATIC, _("Tissue Length (microns ):")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_length = new CFloatSpin(this, ID_LENGTH, wxT("1"), wxDefaultPosition, wxSize(150, -1), wxSP_ARROW_KEYS, 0, 100,
                              1, 1);
    m_length->SetIncrement(1.0);
    settings->Add(m_length, 0, wxALL, 3);
    top->Add(settings, 0, wxALL, 3);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_table = new CSheet(this, ID_TABLE, wxDefaultPosition, wxSize(330, 220));
    m_table->CreateGrid(0, 3);
    // OnDeletePoint asks for selected rows, and the grid reports those only when whole rows are
    // selected, not single cells.
    m_table->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_table->SetRowLabelSize(30);
    left->Add(m_table, 1, wxEXPAND | wxALL, 3);
    left->Add(new wxButton(this, ID_DELETE, _("Delete Point")), 0, wxALL, 3);
    middle->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* plot = new wxBoxSizer(wxHORIZONTAL);
    m_y_axis = new CMultiYAxisPanel(this, ID_Y_AXIS, wxDefaultPosition, wxSize(50, 200));
    plot->Add(m_y_axis, 0, wxEXPAND);
    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(300, 200), wxSUNKEN_BORDER,
                            wxT("normalization plot"), 1);
    m_graph->SetNumCursors(0, true, 1);
    plot->Add(m_graph, 1, wxEXPAND);
    right->Add(plot, 1, wxEXPAND | wxALL, 3);
    auto* x_labels = new wxBoxSizer(wxHORIZONTAL);
    m_x_min = new wxStaticText(this, ID_X_MIN, _("Vmin"));
    m_x_mid = new wxStaticText(this, ID_X_MID, _("V"));
    m_x_max = new wxStaticText(this, ID_X_MAX, _("Vmax"));
    // As wide as the axis panel beside the plot, so the left label starts below the plot and not
    // below the axis.
    x_labels->AddSpacer(50);
    x_labels->Add(m_x_min, 0);
    x_labels->AddStretchSpacer();
    x_labels->Add(m_x_mid, 0);
    x_labels->AddStretchSpacer();
    x_labels->Add(m_x_max, 0);
    right->Add(x_labels, 0, wxEXPAND | wxLEFT | wxRIGHT, 3);
    right->Add(new wxButton(this, ID_FIT, _("Fit Exponential Equation to Data")), 0, wxALL, 3);
    m_equation = new wxStaticText(this, ID_EQUATION, _("Equation:"));
    right->Add(m_equation, 0, wxALL, 3);
    m_results = new wxStaticText(this, ID_RESULTS, _("Micrometer X1 :"));
    right->Add(m_results, 0, wxALL, 3);
    middle->Add(right, 1, wxEXPAND);
    top->Add(middle, 1, wxEXPAND);

    setupui::AddButtonRow(this, top);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFitData(); }, ID_FIT);
    Bind(wxEVT_BUTTON, &CNormalizationDialog::OnDeletePoint, this, ID_DELETE);
    // A new target or ratio repeats the whole fit, whereas a new wire diameter only refreshes the
    // pressure column. The tissue length has no handler and takes effect when the points are next
    // read or fitted.
    Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { OnFitData(); }, ID_TARGET);
    Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { OnFitData(); }, ID_RATIO);
    Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { UpdateData(); }, ID_WIRE);
}

// Loads the channel's points and settings. It works on a copy of the data, so edits reach the
// channel only through GetDataFromDialog. A null channel leaves the controls as they were.
void CNormalizationDialog::UpdateDialogWithData(CDisplayChannel* channel)
{
    m_channel = channel;
    if (!channel)
        return;
    const CNormalizationData data = channel->GetNormalizationData();
    normalization::PairedPoints(data, m_micrometer, m_force);
    // The count comes from the micrometer list but indexes the force list as well, so PairedPoints
    // has to deliver both with the same length.
    const int n = static_cast<int>(m_micrometer.size());
    m_table->CreateGrid(n, 3);
    m_table->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_table->SetColLabelValue(0, _("Micrometer"));
    m_table->SetColLabelValue(1, _("Force(mN)"));
    m_table->SetColLabelValue(2, _("Pressure(kPa)"));
    const std::vector<float>& p = data.m_fit_parameters;
    // Stored settings are taken only as a full set. With fewer than five values the fields keep
    // their starting values, such as 13.3 for the target and 90 for the ratio, and the wire gets
    // its default.
    if (p.size() >= kNormalizationParameterCount) {
        // Stored settings beyond the fields' ranges widen them, and ones that are no number leave
        // the fields empty: OK without edits writes them back.
        ShowWidenedRange(*m_target, kTargetLow, kTargetHigh, static_cast<double>(p[0]));
        ShowStoredWhole(*m_ratio, p[3]);
        ShowWidenedRange(*m_length, kLengthLow, kLengthHigh, static_cast<double>(p[2]));
        // The stored diameter, in whole microns: OK writes it back.
        ShowStoredWhole(*m_wire, p[1]);
    } else {
        m_wire->SetValue(kNormalizationDefaultWire);
    }
    m_table->BeginBatch();
    for (int i = 0; i < n; ++i) {
        m_table->SetCellValue(i, 0, wxString(numtext::FormatFixed(m_micrometer[static_cast<size_t>(i)], 6)));
        m_table->SetCellValue(i, 1, wxString(numtext::FormatFixed(m_force[static_cast<size_t>(i)], 6)));
        // Placeholder that stays in any row for which UpdateData has no pressure.
        m_table->SetCellValue(i, 2, wxT("-"));
    }
    m_table->EndBatch();
    // Needs the spins and rows filled in above. The columns are sized afterwards, so that they fit
    // the computed texts too.
    UpdateData();
    m_table->AutoSizeCols();
}

void CNormalizationDialog::UpdateData()
{
    const std::vector<wxString> column =
        normalization::PressureColumn(m_micrometer, m_force, m_wire->GetValue(), m_length->GetValue());
    // Rows may have been deleted since the points were read. With a column of 6 entries and 5 rows
    // left, only 5 are written.
    const int rows = std::min(static_cast<int>(column.size()), m_table->GetNumberRows());
    for (int i = 0; i < rows; ++i)
        m_table->SetCellValue(i, 2, column[static_cast<size_t>(i)]);
}

// Replaces the point lists with the grid's contents, all or nothing: if one cell is refused, the
// lists keep the points read before and the result is false. The pressure column is not read,
// because it is derived from the other two.
bool CNormalizationDialog::ReadDataFromTable()
{
    m_table->SaveEditControlValue();
    const int n = m_table->GetNumberRows();
    std::vector<multipoint::Row> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.emplace_back(m_table->GetCellValue(i, 0), m_table->GetCellValue(i, 1));
    int row = 0, column = 0;
    const wxString refusal = multipoint::TableRefusal(
        rows, {m_table->GetColLabelValue(0), m_table->GetColLabelValue(1)}, &row, &column);
    if (!numberfield::TellCellRefusal(m_table, refusal, row, column))
        return false;
    // Gives both lists exactly one entry per row, which also drops points whose rows were deleted.
    // An empty grid leaves them empty.
    m_micrometer.assign(static_cast<size_t>(n), 0.0f);
    m_force.assign(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        double micrometer = 0.0, force = 0.0;
        // The results are not tested, because TableRefusal has already passed these cells. The
        // numbers are stored as float, so long decimals are rounded.
        multipoint::CellNumber(rows[static_cast<size_t>(i)].first, micrometer);
        multipoint::CellNumber(rows[static_cast<size_t>(i)].second, force);
        m_micrometer[static_cast<size_t>(i)] = static_cast<float>(micrometer);
        m_force[static_cast<size_t>(i)] = static_cast<float>(force);
    }
    UpdateData();
    return true;
}

bool CNormalizationDialog::TransferDataFromWindow()
{
    return wxDialog::TransferDataFromWindow() && ReadDataFromTable();
}

// Reads the grid, fits the points and redraws the plot and labels. It serves the Fit button as
// well as changes of target and ratio. Any outcome other than FITTED returns early and leaves the
// previous plot and texts in place.
void CNormalizationDialog::OnFitData()
{
    if (!ReadDataFromTable())
        return;
    // No handler follows edits of the length, so the typed text is taken over before its value is
    // read for the fit.
    m_length->TakeTypedValue();
    const normalization::FitResult fit = normalization::Fit(m_micrometer, m_force, m_wire->GetValue(),
                                                            m_length->GetValue(), m_target->GetValue(),
                                                            m_ratio->GetValue());
    switch (fit.outcome) {
    case normalization::FitResult::FITTED: break;
    case normalization::FitResult::NON_POSITIVE: wxLogMessage(_("Log functions take only positive numbers")); return;
    case normalization::FitResult::ZERO_LENGTH:
        wxLogMessage(_("The tissue length must be above 0 to fit the data."));
        return;
    default: return;
    }
    // The order matches the colours below: data black, markers cyan, isobar green, curve blue. The
    // pointers are collected only after this assignment, which may move the vector's storage and
    // would leave earlier ones dangling.
    m_series = {fit.data, fit.markers, fit.isobar, fit.curve};
    std::vector<std::vector<CRealPoint>*> sets;
    for (auto& s : m_series)
        sets.push_back(&s);
    std::vector<wxColour> colours = {*wxBLACK, *wxCYAN, *wxGREEN, *wxBLUE};
    m_graph->UpdateData(sets, colours, {});
    wxString title = _("RWT(mN)");
    m_y_axis->SetTitleAndScaling(title, fit.y_max, fit.y_min, wxT("%.1f"));
    m_x_min->SetLabel(fit.x_min_label);
    m_x_mid->SetLabel(_("IC(um"));
    m_x_max->SetLabel(fit.x_max_label);
    m_results->SetLabel(fit.results);
    m_equation->SetLabel(fit.equation);
    // The new texts can differ in length from the old ones, so the labels are placed again.
    Layout();
}

void CNormalizationDialog::OnDeletePoint(wxCommandEvent&)
{
    wxArrayInt rows = m_table->GetSelectedRows();
    // Deleted from the bottom up, because removing a row shifts those below it. With rows 1 and 3
    // selected, removing 1 first would turn row 3 into row 2, and the next call would hit the
    // wrong row.
    std::sort(rows.begin(), rows.end(), [](int a, int b) { return a > b; });
    for (int row : rows)
        m_table->DeleteRows(row, 1);
}

// Starts from the channel's present data and replaces only what the dialog edits, so other fields
// of the record survive.
void CNormalizationDialog::GetDataFromDialog(CDisplayChannel* channel)
{
    if (!channel)
        return;
    CNormalizationData data = channel->GetNormalizationData();
    // After OK every cell is a number; otherwise the points read last are stored.
    ReadDataFromTable();
    data.m_micrometer = m_micrometer;
    data.m_force = m_force;
    // Pads a short list with zeros and cuts a longer one to five. A slot 4 that was already stored
    // keeps its value.
    data.m_fit_parameters.resize(kNormalizationParameterCount, 0.0f);
    // Text still being edited in the two decimal fields is taken over before their values are
    // read.
    m_target->TakeTypedValue();
    m_length->TakeTypedValue();
    data.m_fit_parameters[0] = static_cast<float>(m_target->GetValue());
    data.m_fit_parameters[1] = static_cast<float>(m_wire->GetValue());
    data.m_fit_parameters[2] = static_cast<float>(m_length->GetValue());
    data.m_fit_parameters[3] = static_cast<float>(m_ratio->GetValue());
    channel->SetNormalizationData(data);
}
