/*
 * Derives a parallel volume from the stretch of a pressure and a volume recording that lies
 * between two cursors. SetDialogParameters fills the channel lists and runs OnChChanged, which
 * also answers every channel choice and cursor move. It copies the samples into m_work, plots them
 * and calls CalculateParallelVolume, which fills the table, the texts and the fit graph and keeps
 * the value in m_parallel. GetSettings finally writes the chosen channels and that value to the
 * computed channel remembered in m_cur_ch_index.
 */
#include "setup/ui/CPvloopVolCalDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/TraceLog.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ParallelVolumeCalc.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/GraphCursors.h"
#include "setup/ui/SourceChannelCombo.h"

CPvloopVolCalDlg::CPvloopVolCalDlg(wxWindow* parent, int mode, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style), m_mode(mode)
{
    // A placeholder diagonal from (-1, -1) to (1, 1), replaced by the first successful
    // calculation. CreateControls comes after m_mode is set, because the mode decides the label of
    // the second channel list.
    m_identity = {CRealPoint(-1.0, -1.0), CRealPoint(1.0, 1.0)};
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
}

void CPvloopVolCalDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_raw_graph = new CGenGraph(this, ID_RAW_GRAPH, wxDefaultPosition, wxSize(600, 160), wxSUNKEN_BORDER,
                                wxT("Raw PVLoop Graph"), 1);
    top->Add(m_raw_graph, 1, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Using the 2 curspors, select the region corresponding to the injection of the "
                                "saline bolus.")),
             0, wxALL, 5);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    m_pressure = new wxComboBox(this, ID_PRESSURE, wxEmptyString, wxDefaultPosition, wxSize(160, -1), 0, nullptr,
                                wxCB_READONLY);
    m_volume = new wxComboBox(this, ID_VOLUME, wxEmptyString, wxDefaultPosition, wxSize(160, -1), 0, nullptr,
                              wxCB_READONLY);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Pressure Channel")), 0, cell, 3);
    grid->Add(m_pressure, 0, cell, 3);
    grid->Add(new wxStaticText(this, wxID_STATIC, m_mode == 0 ? _("Volume Channel") : _("Conductance Channel")), 0,
              cell, 3);
    grid->Add(m_volume, 0, cell, 3);
    left->Add(grid, 0);
    m_table = new CSheet(this, ID_TABLE, wxDefaultPosition, wxSize(260, 160));
    // Starts without rows; each calculation creates as many as it finds cycles. Editing is off
    // because the cells only show results.
    m_table->CreateGrid(0, 2);
    m_table->SetColLabelValue(0, _("EDV"));
    m_table->SetColLabelValue(1, _("ESV"));
    m_table->SetRowLabelSize(40);
    m_table->EnableEditing(false);
    left->Add(m_table, 1, wxEXPAND | wxALL, 3);
    middle->Add(left, 1, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    m_fit_graph = new CGenGraph(this, ID_FIT_GRAPH, wxDefaultPosition, wxSize(260, 160), wxSUNKEN_BORDER,
                                wxT("Parallel Volume Graph"), 2);
    // Only the raw graph has cursors, as they choose the region to calculate from; this one just
    // shows the outcome.
    m_fit_graph->SetNumCursors(0, true, 1);
    right->Add(m_fit_graph, 1, wxEXPAND | wxALL, 3);
    m_equation = new wxStaticText(this, ID_EQUATION, _("Equation:"));
    m_r_value = new wxStaticText(this, ID_R_VALUE, _("R Value: "));
    m_sse = new wxStaticText(this, ID_SSE, _("R Value: "));
    m_parallel_text = new wxStaticText(this, ID_PARALLEL, _("Parallel Volume:"));
    for (wxStaticText* text : {m_equation, m_r_value, m_sse, m_parallel_text})
        right->Add(text, 0, wxEXPAND | wxALL, 3);
    middle->Add(right, 1, wxEXPAND);
    top->Add(middle, 1, wxEXPAND);

    setupui::AddButtonRow(this, top, ID_EXPORT, _("Export"));
    SetSizer(top);

    // The lists and the cursors share one handler that ignores the event and reads everything
    // again, so it does not matter which of them changed.
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnChChanged(); }, ID_PRESSURE);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnChChanged(); }, ID_VOLUME);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, [this](wxCommandEvent&) { OnChChanged(); }, ID_RAW_GRAPH);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) { wxLogMessage(_("Not Yet Implemented")); }, ID_EXPORT);
}

void CPvloopVolCalDlg::SetDialogParameters(const CAcquisitionSettings* settings, int index, float alpha,
                                           CPtlDocument* document)
{
    m_alpha = alpha;
    m_document = document;
    // With a bad index m_cur_ch_index is not touched. In a new dialog it is then still -1, and
    // GetSettings writes nothing.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    // Source 1 of the record is the pressure and source 0 the volume; GetSettings writes them back
    // in the same places.
    ShowStoredChannel(*m_pressure, m_pressure_list, offered, record.m_raw_ch[1]);
    // The volume is the function's own source channel: the only entry, when it is offered at all.
    CSourceChannelList own;
    const int at = offered.Find(record.m_raw_ch[0]);
    // With offered ids 0, 1 and 4 and a stored source of 4, Find gives 2 and the list gets the
    // single id 4. A source that is not offered leaves the list without entries.
    if (at >= 0) {
        own.m_ids = {offered.m_ids[static_cast<size_t>(at)]};
        own.m_titles = {offered.m_titles[static_cast<size_t>(at)]};
    }
    ShowStoredChannel(*m_volume, m_volume_list, own, record.m_raw_ch[0]);
    m_fit_graph->SetNumCursors(0, true, 1);
    // Runs last, since it needs the document, alpha and both filled lists.
    OnChChanged();
}

void CPvloopVolCalDlg::OnChChanged()
{
    // The lists must take over the combo box selections before HasSelection and SelectedId can
    // tell what the user chose.
    ReadSourceList(*m_pressure, m_pressure_list);
    ReadSourceList(*m_volume, m_volume_list);
    if (!m_document || !m_pressure_list.HasSelection() || !m_volume_list.HasSelection())
        return;
    int pressure_id = m_pressure_list.SelectedId();
    int volume_id = m_volume_list.SelectedId();
    CDisplayChannel* pressure = m_document->FindDsplChannelByMappedIndex(pressure_id);
    CDisplayChannel* volume = m_document->FindDsplChannelByMappedIndex(volume_id);
    // A chosen channel may have no display channel in the document, and then there is no data to
    // read.
    if (!pressure || !volume)
        return;
    // The pressure channel's sample count sets the length of both copies, and a negative count is
    // taken as 0.
    const int n = std::max(0, pressure->GetSize());
    std::vector<float> p(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        p[static_cast<size_t>(i)] = pressure->GetScaledDataForGraph(i);
        v[static_cast<size_t>(i)] = volume->GetScaledDataForGraph(i);
    }
    m_points = n;
    // Both channels go into one array, so the number of samples per channel is kept beside it for
    // the calculation.
    m_work = parallelvolume::WorkingArray(p, v);
    // The samples were read as scaled for the graph, so Calculate also gets the limits of the
    // volume channel's display scale.
    m_top = static_cast<float>(volume->GetYMax());
    m_bottom = static_cast<float>(volume->GetYMin());
    m_raw_graph->SetNumCursors(2, true, 1);
    m_raw_graph->UpdateData(m_work.data(), n, 2, nullptr);
    m_units = volume->GetUnitName();
    // One channel chosen in both lists is plotted but not calculated, because the method needs a
    // pressure and a volume.
    if (pressure != volume)
        CalculateParallelVolume();
}

void CPvloopVolCalDlg::CalculateParallelVolume()
{
    const std::vector<float> cursors = FirstTwoCursors(*m_raw_graph);
    const std::optional<parallelvolume::Result> result =
        parallelvolume::Calculate(m_work, m_points, cursors[0], cursors[1], m_top, m_bottom, m_alpha);
    // Without a result m_calculated is not set here, so a dialog that never gets one leaves the
    // stored value alone.
    if (!result)
        return;
    const int rows = static_cast<int>(result->cycles.size());
    // Holds back repainting until EndBatch while the table is rebuilt; the two calls must stay
    // paired, so no return may come between them.
    m_table->BeginBatch();
    // The number of cycles can differ from the last calculation, so the grid is created anew and
    // its column titles are set again.
    m_table->CreateGrid(rows, 2);
    m_table->SetColLabelValue(0, _("EDV"));
    m_table->SetColLabelValue(1, _("ESV"));
    for (int r = 0; r < rows; ++r) {
        const parallelvolume::Cycle& cycle = result->cycles[static_cast<size_t>(r)];
        m_table->SetCellValue(r, 0, wxString::FromUTF8(numtext::FormatFixed(cycle.edv, 6)));
        m_table->SetCellValue(r, 1, wxString::FromUTF8(numtext::FormatFixed(cycle.esv, 6)));
    }
    m_table->EndBatch();
    m_table->AutoSizeCols();

    const parallelvolume::Texts texts = parallelvolume::TextsOf(result->fit, m_mode != 0, m_units);
    m_parallel_text->SetLabel(texts.parallel);
    m_equation->SetLabel(texts.equation);
    m_r_value->SetLabel(texts.r);
    m_sse->SetLabel(texts.sse);

    const parallelvolume::Plot plot = parallelvolume::PlotOf(result->cycles, result->fit, result->scale);
    // The sets below are passed as pointers, so the points are copied from the local plot into
    // members that outlive this call.
    m_points_set = plot.points;
    m_identity = plot.identity;
    m_line = plot.line;
    // Sets and colours correspond by position. The second set is empty but keeps its place, so
    // that green falls to the identity line and blue to the fitted line.
    std::vector<std::vector<CRealPoint>*> sets = {&m_points_set, nullptr, &m_identity, &m_line};
    std::vector<wxColour> colours = {*wxBLACK, wxColour(211, 211, 211), wxColour(0, 160, 0), *wxBLUE};
    m_fit_graph->UpdateData(sets, colours, {});
    m_parallel = result->fit.parallel;
    m_calculated = true;
    // The new texts can be longer or shorter than the old ones, so the dialog is laid out again.
    Layout();
}

void CPvloopVolCalDlg::GetSettings(CAcquisitionSettings* settings)
{
    // The index is checked again because these settings need not be the ones the dialog was filled
    // from and may hold fewer channels.
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    ReadSourceList(*m_pressure, m_pressure_list);
    ReadSourceList(*m_volume, m_volume_list);
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_raw_ch[0] = m_volume_list.SelectedId();
    record.m_raw_ch[1] = m_pressure_list.SelectedId();
    // m_parallel starts at 0, so writing it without a calculation would wipe out the stored value.
    if (m_calculated)
        record.m_param[1] = m_parallel;
    WriteTraceLine(wxString::Format(wxT("CPvloopVolCalDlg::GetSettings: m_cur_ch_index = %d"), m_cur_ch_index));
    WriteTraceLine(wxString::Format(wxT("\t: volume ch = %d pressure ch = %d parallel = %s"), record.m_raw_ch[0],
                                    record.m_raw_ch[1], numtext::FormatFixed(record.m_param[1], 6).c_str()));
}
