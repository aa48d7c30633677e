/*
 * Finds the breaths between two cursors in a volume signal and shows them as table rows, a status
 * text and an overlay graph. The settings record fills the controls; OnChChanged then writes the
 * controls back to the record and reads the chosen channels into m_volume and m_pressure.
 * CalculateRESPParametersForSelection has CRespBreaths search those samples and stores the rows
 * and breath bounds, which UpdateGraph later draws. m_graph_pending links the two: the search sets
 * it and the drawing clears it. Saving and channel loading return early while the controls do not
 * exist.
 */
#include "analysis/ui/CRESPcalculationsdialog.h"

#include "analysis/ChannelUnits.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "analysis/CRespBreaths.h"
#include "app/CPtlDocument.h"
#include "common/HelpPages.h"
#include "common/ResultLabels.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CRESPcalculationsdialog, COverlayCalculationsDialog);

CRESPcalculationsdialog::CRESPcalculationsdialog()
{
    Init();
}

CRESPcalculationsdialog::CRESPcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    // Must come before Create: Init sets the control pointers to null, so running it afterwards
    // would lose the controls just made.
    Init();
    Create(parent, id, caption, pos, size, style);
}

// Puts each member in its state before any control or document exists. The null m_volume_combo
// matters most, as SaveParameterData and OnChChanged test it to tell whether there are controls to
// read.
void CRESPcalculationsdialog::Init()
{
    m_notebook = nullptr;
    m_volume_combo = nullptr;
    m_pressure_combo = nullptr;
    m_end_of_breath = nullptr;
    m_resistance_level = nullptr;
    m_sensitivity = nullptr;
    m_status_label = nullptr;

    m_num_labels = ONLINE_RESP_COLUMNS;
    m_short_labels = Online_RESP_Short_Labels;
    m_long_labels = Online_RESP_Long_Labels;
    // A copy, unlike the two label tables, because OnChChanged replaces the units with those of
    // the loaded channels.
    m_units.assign(Online_RESP_Units, Online_RESP_Units + ONLINE_RESP_COLUMNS);
    m_export_name = wxT("RESP Data");
    m_title_prefix = wxT("RESP Calculations : ");
    m_help_page = &RESP_Algorithms;

    InitOverlay();
    m_volume_channel = nullptr;
    m_pressure_channel = nullptr;
    m_volume.Clear();
    m_pressure.clear();
    m_flow_max = 0.0f;
    m_flow_min = 0.0f;
    m_litres = 1.0;
    m_unit_note.clear();
}

bool CRESPcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    FinishModuleLayout(size);
    // The handlers are bound by control id, so these ids must match the ones
    // CreateSetupPanelControls gives its controls.
    Bind(wxEVT_BUTTON, &CRESPcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_COMBOBOX, &CRESPcalculationsdialog::OnRESPChComboboxSelected, this, ID_VOLUME_CHANNEL);
    Bind(wxEVT_COMBOBOX, &CRESPcalculationsdialog::OnRESPChComboboxSelected, this, ID_PRESSURE_CHANNEL);
    return true;
}

// Builds the notebook inside m_setup_panel, which must exist by then. OnCalculateButtonClick
// selects whichever page is last, so a page added after the ones made here would be opened in
// place of the present last one.
void CRESPcalculationsdialog::CreateSetupPanelControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_setup_panel->SetSizer(sizer);
    m_notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    sizer->Add(m_notebook, 1, wxEXPAND | wxALL, 3);

    // "Channels"
    auto* channels = new wxPanel(m_notebook, ID_CHANNELS_PAGE);
    auto* channel_grid = new wxFlexGridSizer(2, 2, 2);
    channels->SetSizer(channel_grid);
    const auto add_combo = [&](int id, const wxString& label) {
        channel_grid->Add(new wxStaticText(channels, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        auto* combo = new wxComboBox(channels, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                     wxCB_READONLY);
        channel_grid->Add(combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return combo;
    };
    m_volume_combo = add_combo(ID_VOLUME_CHANNEL, _(" Volume Channel"));
    m_pressure_combo = add_combo(ID_PRESSURE_CHANNEL, _("Pressure Channel"));
    m_notebook->AddPage(channels, _("Channels"));

    // "Settings"
    auto* settings = new wxScrolledWindow(m_notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxDefaultSize,
                                          wxVSCROLL | wxHSCROLL);
    // A scrolled window does not scroll while its rate is zero, so the settings would be cut off
    // in a small dialog.
    settings->SetScrollRate(1, 1);
    auto* grid = new wxFlexGridSizer(3, 2, 2);
    settings->SetSizer(grid);
    const auto add_spin = [&](int id, const wxString& label, const wxString& after, int lo, int hi, int value) {
        grid->Add(new wxStaticText(settings, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        auto* spin = NewIntSpin(settings, id, lo, hi, value, 60);
        grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        // Added even when the text is empty, as for the sensitivity: the grid has three columns,
        // and a missing cell would shift the following controls.
        grid->Add(new wxStaticText(settings, wxID_STATIC, after), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return spin;
    };
    // The limits of these three controls are repeated in LoadParameterData, where stored numbers
    // are checked; change both together.
    m_end_of_breath = add_spin(ID_END_OF_BREATH, _("End of Breath when value returns to"), _("% of maximum"), 1,
                               100, 1);
    m_resistance_level = add_spin(ID_RESISTANCE_LEVEL, _("Measure Resistance at"), _("% of maximum"), 1, 100, 70);
    m_sensitivity = add_spin(ID_SENSITIVITY, _("Cycle Detection Threshold Sensitivity"), wxString(), 2, 100, 5);
    m_notebook->AddPage(settings, _("Settings"));

    m_status_label = AddResultsAndCycleList(m_notebook, sizer, ID_RESULTS_TEXT, ID_CALCULATE, ID_STATUS_LABEL);
}

int CRESPcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    // First, because LoadParameterData reads the document and the settings record.
    UpdateBaseDialogWithData(doc, kAnalysisType);
    LoadParameterData();
    return 1;
}

void CRESPcalculationsdialog::LoadParameterData()
{
    // A record without both channels starts on the first channel recording a breathing volume
    // (litres before millilitres: a spirometer's rather than a heart's), without pressure.
    std::vector<int32_t>& channels = m_calc_data.m_channels;
    // A negative result means no such channel; the second search is then tried, and if that is
    // negative too the choice falls to channel 0.
    int volume = channelunits::BreathVolumeChannel(channelunits::UnitNames(m_doc));
    if (volume < 0)
        volume = std::max(0, channelunits::OpeningChannel(m_doc, channelunits::Kind::Volume));
    int pressure = NO_CHANNEL;
    // Only a record with both entries overrides the defaults. One with a single entry is left
    // alone here, and the save inside OnChChanged replaces it with the two channels the lists
    // show.
    if (channels.size() >= 2) {
        volume = channels[0];
        pressure = channels[1];
    } else if (channels.empty()) {
        channels.assign(1, volume);
    }
    FillChannelChoice(*m_volume_combo, volume);
    FillChannelChoice(*m_pressure_combo, pressure, true);

    const std::vector<double>& p = m_calc_data.m_params;
    double value = 0.0;
    // A number that is refused leaves the control at its present value. The cast drops any
    // fraction, so 70.9 would be set as 70.
    if (RecordNumber(p, 0, 1, 100, value))
        m_end_of_breath->SetValue(static_cast<int>(value));
    if (RecordNumber(p, 1, 1, 100, value))
        m_resistance_level->SetValue(static_cast<int>(value));
    if (RecordNumber(p, 2, 2, 100, value))
        m_sensitivity->SetValue(static_cast<int>(value));
    // Last, because it starts by saving the controls into the record: called earlier, it would
    // overwrite the stored numbers, which `p` refers to, before they were read.
    OnChChanged();
}

// Copies the controls into the settings record. It stores two channels whatever the record held
// before, which is what lets OnChChanged index entries 0 and 1 without a check.
void CRESPcalculationsdialog::SaveParameterData()
{
    if (!m_volume_combo)
        return;
    m_calc_data.m_channels = {ChosenChannel(m_volume_combo), ChosenChannel(m_pressure_combo)};
    m_calc_data.m_params = {static_cast<double>(m_end_of_breath->GetValue()),
                            static_cast<double>(m_resistance_level->GetValue()),
                            static_cast<double>(m_sensitivity->GetValue())};
    // These thresholds belong to the samples held now; OnRawDataChanged works them out again for
    // newly loaded ones.
    m_volume.Thresholds(m_sensitivity->GetValue(), m_upper_threshold, m_lower_threshold);
}

// Reloads everything that depends on the chosen channels: samples, units, column headings, flow
// extremes and pressure. Both channels are read again whichever list changed, since the pressure
// is read to the volume's length and the units depend on both.
void CRESPcalculationsdialog::OnChChanged()
{
    if (!m_volume_combo)
        return;
    SaveParameterData();
    // A channel switch keeps the stretch between the cursors; the first load takes the chart's.
    const bool switching = m_volume_channel != nullptr;
    // Cleared only after `switching` has been read from the old pointer, and before the early
    // returns, so a missing document or channel leaves no samples of the previous one. After a
    // failed lookup the next load counts as a first load.
    m_pressure_channel = nullptr;
    m_volume_channel = nullptr;
    m_volume.Clear();
    m_pressure.clear();
    m_flow_max = m_flow_min = 0.0f;
    m_num_samples = 0;
    if (!m_doc)
        return;
    int volume_id = m_calc_data.m_channels[0];
    int pressure_id = m_calc_data.m_channels[1];
    m_volume_channel = m_doc->FindDsplChannelByMappedIndex(volume_id);
    // A null pointer stands for "no pressure" from here on: m_pressure stays empty and the results
    // text gets no pressure title.
    if (pressure_id != NO_CHANNEL && pressure_id >= 0)
        m_pressure_channel = m_doc->FindDsplChannelByMappedIndex(pressure_id);
    if (!m_volume_channel)
        return;
    // A flow is measured as the volume it integrates to.
    std::vector<float> flow(static_cast<std::size_t>(std::max(0, m_volume_channel->GetSize())));
    // The buffer's length is held at zero or more above, as a negative size cast to an unsigned
    // type would ask for an enormous buffer.
    for (std::size_t i = 0; i < flow.size(); ++i)
        flow[i] = m_volume_channel->GetOfflineValueAtCursor(static_cast<long>(i));
    std::vector<float> integrated;
    wxString volume_unit = m_volume_channel->GetUnitName(), flow_note;
    const bool from_flow = CRespBreaths::FlowVolume(volume_unit, flow, CDisplayChannel::m_current_display_speed,
                                                    integrated, volume_unit, flow_note);
    // Left empty for a channel that is already a volume; only integrated samples differ in unit
    // from the channel they came from.
    m_samples_unit = from_flow ? volume_unit : wxString();
    LoadOverlayChannel(*m_volume_channel, m_volume, switching, from_flow ? &integrated : nullptr);
    // Volumes in millilitres are shown in litres; a channel in no volume unit in its own; the
    // pressure's columns in the pressure's unit.
    const std::vector<wxString> units = CRespBreaths::UnitTexts(
        std::vector<wxString>(Online_RESP_Units, Online_RESP_Units + ONLINE_RESP_COLUMNS), volume_unit, m_litres,
        m_unit_note, m_pressure_channel ? m_pressure_channel->GetUnitName() : wxString());
    // The flow note goes first, and the separator is added only when both notes exist: "A" and "B"
    // give "A; B", while "A" alone stays "A".
    if (from_flow)
        m_unit_note = m_unit_note.empty() ? flow_note : flow_note + wxT("; ") + m_unit_note;
    // The columns are rebuilt only when a unit differs, and m_units is set before the rebuild.
    if (units != m_units) {
        m_units = units;
        OnUpdateTableColumns();
    }
    m_flow_max = m_volume.DerivativeMax();
    m_flow_min = m_volume.DerivativeMin();
    // Read up to the volume's sample count, so that index i means the same sample position in both
    // signals.
    if (m_pressure_channel)
        for (long i = 0; i < m_num_samples; ++i)
            m_pressure.push_back(static_cast<float>(m_pressure_channel->GetOfflineValueAtCursor(i)));
}

void CRESPcalculationsdialog::OnRawDataChanged()
{
    // Every channel load and cursor move finds the breaths again.
    m_recalc_pending = false;
    // Needed again here because OnChChanged saves the settings, and with them the thresholds,
    // while the previous samples are still held.
    m_volume.Thresholds(m_sensitivity->GetValue(), m_upper_threshold, m_lower_threshold);
    CalculateRESPParametersForSelection();
}

// Searches the selected stretch and replaces the breath list, the table and the status. Each way
// out has cleared the old breaths first, so rows of an earlier selection never stand beside a new
// status.
void CRESPcalculationsdialog::CalculateRESPParametersForSelection()
{
    const long n = m_volume.Size();
    if (!m_volume_channel || n == 0) {
        ClearCycles();
        m_status_label->SetLabel(_("Status: no breath found"));
        return;
    }
    // The range starts as the whole signal, before the cursors' selection is applied.
    long a = 0, b = n;
    SelectionRange(n, a, b);

    ClearCycles();
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    long window = 0;
    bool above_noise = false;
    std::vector<int> gap_breaths, pinned_breaths;
    bool wandering = false;
    if (CRespBreaths::Find(m_volume, m_pressure, m_calc_data.m_params, m_rate, m_upper_threshold, m_lower_threshold,
                           a, b, bounds, rows, window, m_litres, &above_noise, &gap_breaths, &pinned_breaths,
                           &wandering) == 0) {
        // The reasons are tested from the most specific down: a flat channel is reported even if
        // the level also counts as wandering, and the noise text is left for when nothing else
        // applies. These texts bypass SetStatus, so they carry no note on units.
        m_status_label->SetLabel(
            m_volume.Pinned(a, b)
                ? _("Status: no breath found: the volume channel is flat (pinned at one value) between the cursors")
            : wandering ? _("Status: no breath found: the end-expiratory level wanders by as much as the breaths "
                            "fill (a leak or drift of the spirometer)")
            : above_noise ? _("Status: no breath found")
                          : _("Status: no breath above the noise"));
        return;
    }
    wxString status = wxString::Format(_("Status: %d breaths found"), static_cast<int>(rows.size()));
    // These breaths are reported beside the total, not taken from it: 12 rows with 2 gap breaths
    // read "12 breaths found; 2 over a gap".
    if (!gap_breaths.empty())
        status += wxString::Format(_("; %d over a gap in the recording have no values"),
                                   static_cast<int>(gap_breaths.size()));
    if (!pinned_breaths.empty())
        status += wxString::Format(_("; %d over a stretch where the channel is pinned at one value (flat) have no "
                                     "values"),
                                   static_cast<int>(pinned_breaths.size()));
    SetStatus(status);
    m_cycle_bounds = bounds;
    // Moved, so `rows` must not be used below; the row count is taken from the member.
    m_row_values = std::move(rows);
    m_num_rows = static_cast<int>(m_row_values.size());
    m_row_texts.assign(m_row_values.size(), wxString());
    m_window_length = window;
    FillCycleList();
    // The table is written here too, so that a single breath (no overlay) still shows its row.
    CalculateMeanSd();
    // Only marks the overlay as out of date; UpdateGraph does the drawing.
    m_graph_pending = true;
}

void CRESPcalculationsdialog::SetStatus(const wxString& status)
{
    m_status_label->SetLabel(m_unit_note.empty() ? status : status + wxT("; ") + m_unit_note);
}

// Saves first so that changed settings take part in the search. The samples are not read again:
// the ones from the last channel load are used.
void CRESPcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    SaveParameterData();
    CalculateRESPParametersForSelection();
    m_time_of_day = 0;
    m_calc_data.m_columns.reset(127);
    const wxString volume = m_volume_channel ? m_volume_channel->GetTitle() : wxString();
    const wxString pressure = m_pressure_channel ? m_pressure_channel->GetTitle() : wxString();
    // The pressure title goes as a pointer so that "no pressure channel" differs from a channel
    // with an empty title.
    m_info_text->SetValue(
        CRespBreaths::ResultsText(volume, m_pressure_channel ? &pressure : nullptr, m_sel_start, m_sel_duration));
    m_notebook->SetSelection(m_notebook->GetPageCount() - 1);
    m_notebook->Refresh();
}

void CRESPcalculationsdialog::OnRESPChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

// Draws the overlay from the stored rows and bounds. It needs at least two breaths; with fewer it
// returns and leaves the graph as it was.
void CRESPcalculationsdialog::UpdateGraph()
{
    // Cleared before the check below, so a selection that cannot be drawn does not stay pending.
    m_graph_pending = false;
    wxBusyCursor busy;
    if (m_volume.Size() == 0 || m_num_rows <= 1 || m_row_values.size() != static_cast<size_t>(m_num_rows))
        return;
    m_x_max = static_cast<double>(m_window_length);
    m_x_min = 0.0;
    m_average_points.clear();
    m_selected_points = CRespBreaths::Overlay(m_volume.Signal(), m_cycle_bounds, m_row_values, CycleTicks(),
                                              m_cycle_list->GetSelection(), m_window_length, m_xy_scale[2],
                                              m_xy_scale[3]);
    CalculateMeanSd();
    // Emptied so that the cursor set in DrawRESPGraph starts without labels, positions or values
    // from an earlier drawing.
    m_cursor_labels.clear();
    m_cursor_positions.clear();
    m_cursor_values.clear();
    DrawRESPGraph();
}

void CRESPcalculationsdialog::DrawRESPGraph()
{
    DrawOverlayGraph();
    // The cursor range is at least 1: a window length of 0 gives 1, one of 250 gives 250.
    m_xy_graph->SetNumCursors(1, m_cursor_positions, static_cast<int>(std::max(1.0, m_x_max)), m_cursor_labels, false,
                              m_cursor_values);
}
