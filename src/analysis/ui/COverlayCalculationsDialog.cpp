#include "analysis/ui/COverlayCalculationsDialog.h"

#include <cmath>

#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"

wxIMPLEMENT_DYNAMIC_CLASS(COverlayCalculationsDialog, CCalculationsDialogBase);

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
    m_graph_series = {nullptr, nullptr, m_average_points.empty() ? nullptr : &m_average_points, &m_selected_points};
    m_series_colours = {grey, grey, wxColour(0, 255, 0), wxColour(255, 0, 0)};
    m_series_styles.assign(1, 0);
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, std::vector<int>());

    double y_max = m_xy_scale[2];
    double y_min = m_xy_scale[3];
    if (!(std::isfinite(y_max) && std::isfinite(y_min) && y_max > y_min)) {
        // A zero-width or broken range is widened around its middle before it reaches the axis.
        const double mid = std::isfinite(y_min) ? y_min : 0.0;
        y_max = mid + 1.0;
        y_min = mid - 1.0;
    }
    const CDisplayChannel* channel = OverlayChannel();
    const wxString title =
        channel ? wxString::Format(wxT("%s (%s)"), channel->GetTitle(), channel->GetUnitName()) : wxString();
    m_y_axis->SetTitleAndScaling(title, y_max, y_min, 1, 5, false, wxT("%4.2f"), wxColour(0, 0, 0));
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
    m_x_max = static_cast<double>(m_window_length);
    m_x_min = 0.0;
    m_graph_pending = true;
}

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
