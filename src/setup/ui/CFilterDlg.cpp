/*
 * Edits a filter channel through a working copy and redraws the response after each change.
 * SetDialogParameters loads the record into the members and controls. From then on the spins, the
 * window list and the graph cursors each end in UpdateGraph, which refreshes the working copy and
 * recomputes m_response. The number of points in m_response is what converts cut-offs to cursor
 * positions and back. The caller's record is written only by GetCompChSettingsFromDialog.
 */
#include "setup/ui/CFilterDlg.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "dsp/CTvxFilter.h"
#include "graphs/ui/CGenGraph.h"
#include "setup/ui/FrequencyGraph.h"
#include "setup/FilterPreview.h"
#include "setup/ui/SpinRange.h"
#include "setup/ui/GraphCursors.h"

wxIMPLEMENT_DYNAMIC_CLASS(CFilterDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CFilterDlg, wxDialog)
    EVT_COMBOBOX(ID_WINDOW, CFilterDlg::OnWindowSelected)
    EVT_SPINCTRLDOUBLE(ID_LOW, CFilterDlg::OnCutoffSpin)
    EVT_SPINCTRLDOUBLE(ID_ORDER, CFilterDlg::OnOrderSpin)
    EVT_SPINCTRLDOUBLE(ID_HIGH, CFilterDlg::OnCutoffSpin)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CFilterDlg::OnCursorsChange)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Both limits are odd and the arrows step by 2, so stepping from an odd order stays odd: 5, 7, 9
// and so on up to 501. On loading they replace the range of 5 to 201 set when the field is
// created.
constexpr double ORDER_MIN = 5.0;
constexpr double ORDER_MAX = 501.0;

// `value` when finite, else `fallback`.
double FilterFiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

// Needed by the dynamic class information, which creates the object without arguments. Create has
// to follow before the dialog is filled, since the control pointers are still null.
CFilterDlg::CFilterDlg() = default;

CFilterDlg::CFilterDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CFilterDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    m_response.clear();
    // Stops the controls' command events at this dialog, so they do not travel on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    // Centred last, when the fitted size is known.
    Centre();
    return true;
}

void CFilterDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Cells fill row by row, so the order of the Add calls is the layout: window and low cut-off
    // above, order and high cut-off below.
    auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
    grid->AddGrowableCol(2);
    top->Add(grid, 0, wxGROW | wxALL, 5);

    // The position in this list is the value stored in m_param[4], so reordering the names would
    // change what existing records select.
    const wxString windows[WINDOWS] = {_("Hamming Window(default)"), _("Rectangular Window"), _("Bartlett Window"),
                                       _("Hanning Window "),         _("Blackman Window"),    _("Blackman-Harris Window")};
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Filter Type :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_window = new wxComboBox(this, ID_WINDOW, windows[0], wxDefaultPosition, wxDefaultSize, WINDOWS, windows,
                              wxCB_READONLY);
    grid->Add(m_window, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Low Cutoff")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    m_low_spin = new CFloatSpin(this, ID_LOW, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                100000, 0);
    grid->Add(m_low_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Filter Order ( odd number)")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_order_spin = new CFloatSpin(this, ID_ORDER, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS,
                                  5, 201, 101);
    grid->Add(m_order_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("High Cutoff")),
              0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_high_spin = new CFloatSpin(this, ID_HIGH, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                 100000, 0);
    grid->Add(m_high_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_frequency.Create(this, top, wxT("Filter Graph"));
    // A second pointer to the graph that m_frequency has just created, so it can be taken only
    // after Create.
    m_graph = m_frequency.graph;
    top->Add(new wxStaticText(this, wxID_STATIC, _("Frequences in Color are passed while those in white are blocked")),
             0, wxALIGN_LEFT | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    // Arranges the buttons in the platform's order, so it has to come after they are added.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// The order of steps matters: the cut-offs, the Nyquist frequency and the controls must be set
// before UpdateGraph, which reads them all back.
void CFilterDlg::SetDialogParameters(CCompChannelSettings* record)
{
    if (!record)
        return;
    m_graph->m_graph_type = 1;
    // The copy also carries the values that are not edited here, such as the rate in m_param[0],
    // into the preview.
    m_settings = *record;
    // The high cut-off comes first in the record: m_param[1] is high and m_param[2] is low.
    // FillSettings and GetCompChSettingsFromDialog follow the same layout.
    m_stored_low = record->m_param[2];
    m_stored_high = record->m_param[1];
    m_low_set = false;
    m_high_set = false;
    m_low_cutoff = FilterFiniteOr(m_stored_low, 0.0);
    m_high_cutoff = FilterFiniteOr(m_stored_high, 0.0);
    // Half the sampling rate, the top of the frequency axis: a rate of 1000 gives 500.
    m_nyquist = record->m_param[0] / 2.0;
    const bool usable = filterpreview::UsableRate(record->m_param[0]);
    // A rate that gives no preview leaves the cut-off spins their creation ranges.
    if (usable) {
        ShowWidenedRange(*m_low_spin, 0.0, m_nyquist, m_low_cutoff);
        ShowWidenedRange(*m_high_spin, 0.001, m_nyquist, m_high_cutoff);
    } else {
        m_low_spin->SetValue(m_low_cutoff);
        m_high_spin->SetValue(m_high_cutoff);
    }
    m_low_spin->SetIncrement(10.0);
    m_high_spin->SetIncrement(0.01);
    // A cut-off that is no number shows as an empty field.
    if (!std::isfinite(m_stored_low))
        m_low_spin->ShowStoredValue(m_stored_low);
    if (!std::isfinite(m_stored_high))
        m_high_spin->ShowStoredValue(m_stored_high);
    const double order = record->m_param[3];
    m_order_spin->SetIncrement(2.0, -1, wxT("%g"));
    // An order that is not finite, not above 0 or above MAX_TAPS is not shown. Only the range is
    // set then, and the field's own value goes into the preview and, after OK, into the record.
    if (std::isfinite(order) && order > 0.0 && order <= CTvxFilter::MAX_TAPS)
        ShowWidenedRange(*m_order_spin, ORDER_MIN, ORDER_MAX, order);
    else
        m_order_spin->SetRange(ORDER_MIN, ORDER_MAX);
    const double window = record->m_param[4];
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. A value of 2.7 selects entry 2, while -0.5, 6 and a value that is no number (both
    // comparisons fail) select nothing.
    m_window->SetSelection(window >= 0.0 && window < WINDOWS ? static_cast<int>(window) : wxNOT_FOUND);
    if (usable) {
        m_frequency.ShowAxis(m_nyquist);
    }
    UpdateGraph();
    Refresh();
}

void CFilterDlg::FillSettings()
{
    // Cut-offs come from the members and not from the fields, which may be empty; the members are
    // kept finite on loading and on spinning.
    m_settings.m_param[2] = m_low_cutoff;
    m_settings.m_param[1] = m_high_cutoff;
    if (m_window->GetSelection() != wxNOT_FOUND)
        m_settings.m_param[4] = m_window->GetSelection();
    m_settings.m_param[3] = m_order_spin->GetValue();
}

void CFilterDlg::UpdateGraph()
{
    FillSettings();
    m_response = filterpreview::Response(m_settings);
    const int n = static_cast<int>(m_response.size());
    // Without a response the cursors are removed along with the curve, and OnCursorsChange ignores
    // events until there are points again.
    if (n == 0) {
        m_graph->SetNumCursors(0, true, 1);
        m_graph->UpdateData(nullptr, 0, 1, nullptr);
        return;
    }
    m_graph->SetNumCursors(2, true, 1);
    m_graph->UpdateData(m_response.data(), n, 1, nullptr);
    // Placed after the data, because the positions depend on the new number of points.
    m_graph->SetCursors(static_cast<float>(filterpreview::PointOf(m_low_cutoff, m_nyquist, n)),
                        static_cast<float>(filterpreview::PointOf(m_high_cutoff, m_nyquist, n)));
}

void CFilterDlg::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    // The stored value survives only if it was no number and the user has not set this cut-off. If
    // both were loaded as no number and only the high one was changed, the low one goes back as it
    // came.
    record->m_param[2] = m_low_set || std::isfinite(m_stored_low) ? m_low_cutoff : m_stored_low;
    record->m_param[1] = m_high_set || std::isfinite(m_stored_high) ? m_high_cutoff : m_stored_high;
    if (m_window->GetSelection() != wxNOT_FOUND)
        record->m_param[4] = m_window->GetSelection();
    record->m_param[3] = m_order_spin->GetValue();
    WriteTraceLine(wxString::Format(
        wxT("CFilterDlg::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}

void CFilterDlg::OnWindowSelected(wxCommandEvent&) { UpdateGraph(); }

void CFilterDlg::OnCutoffSpin(wxSpinDoubleEvent& event)
{
    // The other field may still be empty for a loaded cut-off that is no number.
    m_low_cutoff = FilterFiniteOr(m_low_spin->GetValue(), m_low_cutoff);
    m_high_cutoff = FilterFiniteOr(m_high_spin->GetValue(), m_high_cutoff);
    // Both fields are read above, but only the one that sent the event counts as set. The flag
    // stays on once raised, whatever the other field does later.
    m_low_set = m_low_set || event.GetId() == ID_LOW;
    m_high_set = m_high_set || event.GetId() == ID_HIGH;
    UpdateGraph();
}

void CFilterDlg::OnOrderSpin(wxSpinDoubleEvent&) { UpdateGraph(); }

void CFilterDlg::OnCursorsChange(wxCommandEvent&)
{
    const int n = static_cast<int>(m_response.size());
    if (n == 0)
        return;
    const std::vector<float> cursors = FirstTwoCursors(*m_graph);
    // The inverse of the PointOf step in UpdateGraph, so it must use the same Nyquist frequency
    // and the point count of the response now drawn.
    m_low_cutoff = filterpreview::FrequencyAt(cursors[0], m_nyquist, n);
    m_high_cutoff = filterpreview::FrequencyAt(cursors[1], m_nyquist, n);
    // Moving one cursor sets both flags, as both cut-offs are read from the graph. A loaded
    // cut-off that was no number is therefore replaced even when the other cursor was dragged.
    m_low_set = true;
    m_high_set = true;
    m_low_spin->SetValue(m_low_cutoff);
    m_high_spin->SetValue(m_high_cutoff);
    UpdateGraph();
}
