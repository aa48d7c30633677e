/*
 * The common machinery of dialogs that draw cycles on top of each other: it loads a channel into a
 * signal and the raw-data strip, turns the strip's cursors into a selection, keeps the cycle list
 * and draws the averaged and selected traces. The scale handlers do not draw; they change the
 * ranges and autoscale flags and set m_graph_pending, while loading a channel sets
 * m_recalc_pending. The Y range on show lives in m_xy_scale[2] (maximum) and [3] (minimum), apart
 * from the loaded data's own m_y_max and m_y_min.
 */
#include "analysis/ui/COverlayCalculationsDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "analysis/CAPOverlay.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(COverlayCalculationsDialog, CCalculationsDialogBase);

// Both autoscale flags start on, so the first LoadOverlayChannel replaces the 0 to 1 placeholder
// range in m_xy_scale with that of the loaded data.
void COverlayCalculationsDialog::InitOverlay()
{
    m_window_length = 0;
    m_y_max = 1.0;
    m_y_min = 0.0;
    m_x_max = 1.0;
    m_x_min = 0.0;
    m_average_points.clear();
    m_selected_points.clear();
    m_auto_scale_x = true;
    m_auto_scale_y = true;
    m_upper_threshold = 0.0f;
    m_lower_threshold = 0.0f;
    m_rate = 0.0;
}

void COverlayCalculationsDialog::DrawOverlayGraph()
{
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    // Series and colours pair up by position: slots 0 and 1 stay empty, slot 2 is the green
    // average and slot 3 the red selection. The entries are addresses of member vectors, which
    // outlast this call.
    m_graph_series = {nullptr, nullptr, m_average_points.empty() ? nullptr : &m_average_points, &m_selected_points};
    m_series_colours = {grey, grey, wxColour(0, 255, 0), wxColour(255, 0, 0)};
    m_series_styles.assign(1, 0);
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, std::vector<int>());

    double y_max = m_xy_scale[2];
    double y_min = m_xy_scale[3];
    // Written as a negation so that a NaN end also takes this branch. A flat range of 2 to 2
    // becomes 1 to 3.
    if (!(std::isfinite(y_max) && std::isfinite(y_min) && y_max > y_min)) {
        // A zero-width or broken range is widened around its middle before it reaches the axis.
        const double mid = std::isfinite(y_min) ? y_min : 0.0;
        y_max = mid + 1.0;
        y_min = mid - 1.0;
    }
    const CDisplayChannel* channel = OverlayChannel();
    const wxString title =
        channel ? wxString::Format(wxT("%s (%s)"), channel->GetTitle(),
                                   m_samples_unit.empty() ? channel->GetUnitName() : m_samples_unit)
                : wxString();
    m_y_axis->SetTitleAndScaling(title, y_max, y_min, 1, 5, false, wxT("%4.2f"), wxColour(0, 0, 0));
    // Milliseconds per point: at 500 points per second the factor is 2, so a window of 300 points
    // reads 0 to 600 ms. An unusable rate gives 0, both ends collapse to 0 and the check below
    // shows 0 to 1.
    const double ms = std::isfinite(m_rate) && m_rate > 0.0 ? 1000.0 / m_rate : 0.0;
    double x_max = m_x_max * ms;
    const double x_min = m_x_min * ms;
    if (!(x_max > x_min))
        x_max = x_min + 1.0;
    m_x_axis->SetTitleAndScaling(_("Time (ms)"), x_max, x_min, 0, 5, false, wxT("%4.2f"), wxColour(0, 0, 0));
}

void COverlayCalculationsDialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

void COverlayCalculationsDialog::OnSetYScale(wxCommandEvent&)
{
    // With autoscaling left on, the next LoadOverlayChannel would overwrite the range entered
    // here.
    m_auto_scale_y = false;
    AskScale(m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

void COverlayCalculationsDialog::OnSetXScale(wxCommandEvent&)
{
    m_auto_scale_x = false;
    AskScale(m_x_max, m_x_min);
    m_graph_pending = true;
}

void COverlayCalculationsDialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    double max = 0.0, min = 0.0;
    m_y_axis->GetScale(max, min);
    // The axis's range is taken over only when it is finite and not reversed; otherwise the stored
    // one stays. Autoscaling ends in both cases.
    if (std::isfinite(max) && std::isfinite(min) && max > min) {
        m_xy_scale[2] = max;
        m_xy_scale[3] = min;
    }
    m_auto_scale_y = false;
    m_graph_pending = true;
}

void COverlayCalculationsDialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    m_auto_scale_x = false;
    m_graph_pending = true;
}

void COverlayCalculationsDialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    m_auto_scale_y = true;
    if (const CDisplayChannel* channel = OverlayChannel()) {
        m_xy_scale[2] = channel->GetYMax();
        m_xy_scale[3] = channel->GetYMin();
    }
    m_graph_pending = true;
}

void COverlayCalculationsDialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    m_auto_scale_x = true;
    // The range is kept in points; DrawOverlayGraph converts it to milliseconds.
    m_x_max = static_cast<double>(m_window_length);
    m_x_min = 0.0;
    m_graph_pending = true;
}

// m_num_rows must be set before this call. Items are numbered from 1 but indexed from 0, so item i
// stands for row i.
void COverlayCalculationsDialog::FillCycleList()
{
    m_cycle_list->Clear();
    for (int i = 0; i < m_num_rows; ++i) {
        m_cycle_list->Append(wxString::Format(_("%d"), i + 1));
        m_cycle_list->Check(static_cast<unsigned>(i));
    }
    if (m_num_rows > 0)
        m_cycle_list->SetSelection(0);
}

// The row count is zeroed before FillCycleList, which loops over it, and the rows are emptied
// before CalculateMeanSd. DrawOverlayGraph uses the graph and both axes untested, hence the check
// on all three.
void COverlayCalculationsDialog::ClearCycles()
{
    m_row_values.clear();
    m_row_texts.clear();
    m_num_rows = 0;
    m_cycle_bounds.clear();
    m_window_length = 0;
    m_average_points.clear();
    m_selected_points.clear();
    FillCycleList();
    CalculateMeanSd();
    if (m_xy_graph && m_x_axis && m_y_axis)
        DrawOverlayGraph();
}

// The button, the label and the list are children of m_setup_panel, so `sizer` has to lay out that
// panel. The status label is returned for the caller to keep, as no member is set to it here.
wxStaticText* COverlayCalculationsDialog::AddResultsAndCycleList(wxNotebook* notebook, wxSizer* sizer, int results_id,
                                                                 int calculate_id, int status_id)
{
    auto* results = new wxPanel(notebook, wxID_ANY);
    auto* results_sizer = new wxBoxSizer(wxVERTICAL);
    results->SetSizer(results_sizer);
    m_info_text = new wxTextCtrl(results, results_id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    results_sizer->Add(m_info_text, 1, wxEXPAND | wxALL, 3);
    notebook->AddPage(results, _("Results"));

    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(button_row, 0, wxEXPAND | wxALL, 3);
    button_row->Add(new wxButton(m_setup_panel, calculate_id, _("Calculate")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto* status = new wxStaticText(m_setup_panel, status_id, _("Status:"));
    button_row->Add(status, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    sizer->Add(new wxStaticLine(m_setup_panel, wxID_STATIC), 0, wxEXPAND | wxALL, 3);
    auto* cycles_row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(cycles_row, 0, wxEXPAND | wxALL, 3);
    cycles_row->Add(new wxStaticText(m_setup_panel, wxID_STATIC, _("Cycles \nSelected")), 0, wxALL, 3);
    m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(100, 80), 0, nullptr,
                                      wxLB_SINGLE | wxLB_ALWAYS_SB);
    cycles_row->Add(m_cycle_list, 0, wxALL, 3);
    return status;
}

void COverlayCalculationsDialog::LoadOverlayChannel(CDisplayChannel& channel, CAPSignal& signal, bool keep_cursors,
                                                    const std::vector<float>* samples)
{
    ApplyDisplayMinorGrid();
    m_y_max = channel.GetYMax();
    m_y_min = channel.GetYMin();
    const long n = std::max(0, channel.GetSize());
    m_num_samples = static_cast<int>(n);
    m_rate = CDisplayChannel::m_current_display_speed;
    const CDisplayChannel* source = &channel;
    if (!samples)
        m_samples_unit.clear();
    // A vector of any other length than the channel falls through to the channel's own samples.
    if (samples && samples->size() == static_cast<std::size_t>(n)) {
        // Samples derived from the channel's (a flow's volume) are shown over their own range.
        if (n > 0) {
            const auto [low, high] = std::minmax_element(samples->begin(), samples->end());
            m_y_min = *low;
            // Flat samples get a range of 1, which keeps the division by span below from dividing
            // by zero. For samples from 2 to 6 a value of 3 is scaled to 0.25.
            m_y_max = *high > *low ? *high : *low + 1.0;
        }
        const double low = m_y_min, span = m_y_max - m_y_min;
        signal.Load(
            n, m_rate, [samples](long i) { return (*samples)[static_cast<std::size_t>(i)]; },
            [samples, low, span](long i) { return ((*samples)[static_cast<std::size_t>(i)] - low) / span; });
    } else {
        signal.Load(
            n, m_rate, [source](long i) { return source->GetOfflineValueAtCursor(i); },
            [source](long i) { return source->GetScaledDataForGraph(static_cast<int>(i)); });
    }
    if (m_auto_scale_y) {
        m_xy_scale[2] = m_y_max;
        m_xy_scale[3] = m_y_min;
    }
    if (m_raw_graph) {
        int mode = 0;
        std::vector<float> kept;
        // `kept` stays empty unless the caller wants the cursors left alone, so its size decides
        // below between them and the chart's.
        if (keep_cursors)
            m_raw_graph->GetCursorLocations(mode, kept);
        m_raw_graph->SetNumCursors(2, true, 1);
        m_raw_graph->UpdateData(signal.Graph(), static_cast<int>(n), 2, nullptr);
        if (kept.size() >= 2) {
            m_raw_graph->SetCursors(kept[0], kept[1]);
        } else {
            long a = 0, b = 0;
            CDisplayChannel::GetCursorPosition(a, b);
            // The chart's two cursors may stand in either order; the strip gets the lower position
            // first.
            m_raw_graph->SetCursors(static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)));
        }
    }
    m_recalc_pending = true;
}

void COverlayCalculationsDialog::SelectionRange(long n, long& a, long& b)
{
    int mode = 0;
    std::vector<float> cursors;
    if (m_raw_graph)
        m_raw_graph->GetCursorLocations(mode, cursors);
    // The whole recording is the selection unless the strip reports two cursors. With bounds 500
    // and 2500 at 1000 points per second, it starts 0.5 s after the recording and lasts 2 s;
    // without a usable rate both times are 0.
    a = 0;
    b = n;
    if (cursors.size() >= 2)
        CAPOverlay::SelectionBounds(cursors[0], cursors[1], n, a, b);
    const bool timed = std::isfinite(m_rate) && m_rate > 0.0;
    m_sel_start = CAPOverlay::AddSeconds(CDisplayChannel::m_data_start_time, timed ? a / m_rate : 0.0);
    m_sel_duration = timed ? (b - a) / m_rate : 0.0;
}
