/*
 * Finds spikes in one display channel, sorts them into groups by count or by time, gives one
 * result row per group and draws the chosen group's spikes with their average. Choosing a channel
 * copies its samples. "Find All Spikes" then searches them, groups what was found and fills the
 * rows, while two pending flags decide whether the search or just the grouping has to run again.
 * The array of group starts ties the group list, the spike list, the table rows and the graph
 * together, so it must match the current spikes. Handlers mostly raise the graph flag, and the
 * graph update picks the spike curves or the measure plot from the current view.
 */
#include "analysis/ui/CNeurocalculationdialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/HelpPages.h"
#include "common/Progress.h"
#include "common/ResultLabels.h"
#include "common/SafeSave.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/LeastSize.h"
#include "dsp/CAutoMarkCalculation.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CNeurocalculationdialog, CCalculationsDialogBase);

namespace {

// Grey is for the group's single spikes, so that the black selected spike and the red average
// stand out.
const wxColour kSpikeGrey(192, 192, 192);

} // namespace

CNeurocalculationdialog::CNeurocalculationdialog()
{
    Init();
}

CNeurocalculationdialog::CNeurocalculationdialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, title, pos, size, style);
}

CNeurocalculationdialog::~CNeurocalculationdialog() = default;

// Runs before Create in the constructor that builds the window. The null control pointers matter:
// ControlSettings tests them and keeps the SpikeSettings defaults for controls that do not exist
// yet.
void CNeurocalculationdialog::Init()
{
    m_spike_channel_combo = nullptr;
    m_selection_radio = nullptr;
    m_complete_block_radio = nullptr;
    m_min_amplitude_spin = nullptr;
    m_average_spin = nullptr;
    m_spike_duration_spin = nullptr;
    m_average_unit_combo = nullptr;
    m_spike_type_combo = nullptr;
    m_min_width_spin = nullptr;
    m_max_width_spin = nullptr;
    m_min_height_spin = nullptr;
    m_max_height_spin = nullptr;
    m_min_shape_spin = nullptr;
    m_max_shape_spin = nullptr;
    m_plot_y_combo = nullptr;
    m_plot_x_combo = nullptr;
    m_group_cycles_list = nullptr;
    m_info_text = nullptr;
    m_channel = nullptr;

    m_current_type = 0;
    // Set from the start, so the first "Find All Spikes" searches instead of reusing an empty
    // result.
    m_detect_pending = true;
    m_regroup_pending = false;
    m_num_labels = ONLINE_NEURO_COLUMNS;
    m_short_labels = Online_NEURO_Short_Labels;
    m_long_labels = Online_NEURO_Long_Labels;
    m_units.clear();
    m_export_name = _("NEURO Data");
    m_help_page = &SPIKE_Algorithms;
    m_title_prefix = _("Spike Sorting : ");
    m_sample_rate = 100.0f;
    m_block_rate = 0.0;
    // View 0 is the spike curves and 1 the measure plot. UpdateGraph and the scale handlers branch
    // on it.
    m_graph_view = 0;
    m_channel_y_max = 1.0;
    m_channel_y_min = 0.0;
    m_channel_id = 0;
    // -1 in the range and the origin means no selection, the same values a search of the complete
    // block leaves here.
    m_range_start = -1;
    m_range_stop = -1;
    m_group_origin = -1;
    // Gives a usable time window before any settings are saved. SaveParameterData works it out
    // again from the duration in the record.
    const SpikeViewLimits limits = SpikeViewTimes(SpikeSettings{}.m_duration_ms);
    m_min_view_time = limits.m_min;
    m_max_view_time = limits.m_max;
    m_first_shown_sample = 0;
    m_last_shown_sample = 0;
    // The whole spike window and the channel's scale until the user sets another.
    m_x_autoscale = true;
    m_y_autoscale = true;
}

bool CNeurocalculationdialog::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, title, pos, size, style);
    // Opens at the size asked for (at least), then maximised where the window manager allows it.
    SetModuleOpeningSize(size);
    Maximize(true);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    HalveSetupPanes();

    Bind(wxEVT_COMBOBOX, &CNeurocalculationdialog::OnNEUROChComboboxSelected, this, ID_SPIKE_CHANNEL);
    Bind(wxEVT_BUTTON, &CNeurocalculationdialog::OnCalculateButtonClick, this, ID_FIND_SPIKES);
    // Bound after the base's own handler of the list, so this one answers a selection.
    Bind(wxEVT_LISTBOX, &CNeurocalculationdialog::OnGroupSelected, this, ID_CYCLE_LIST);
    Bind(wxEVT_LISTBOX, &CNeurocalculationdialog::OnUpdateGraph, this, ID_GROUP_CYCLES);
    // UpdateGraph chooses the plot from m_graph_view, so the view goes back to 0 before the update
    // is asked for.
    Bind(wxEVT_MENU,
         [this](wxCommandEvent& event) {
             m_graph_view = 0;
             OnUpdateGraph(event);
         },
         ID_VIEW_NEURO_GRAPH);
    Bind(wxEVT_BUTTON, &CNeurocalculationdialog::OnClassifierPlot, this, ID_CLASSIFIER_PLOT);
    // What the detection depends on makes the next "Find All Spikes" detect again; the group
    // size and its unit only regroup the spikes found.
    const auto detect_again = [this](wxEvent& event) {
        m_detect_pending = true;
        // Skip passes the event on, so that binding here does not keep it from other handlers of
        // the same control.
        event.Skip();
    };
    Bind(wxEVT_SPINCTRLDOUBLE, detect_again, ID_MIN_AMPLITUDE);
    Bind(wxEVT_SPINCTRLDOUBLE, detect_again, ID_SPIKE_DURATION);
    Bind(wxEVT_RADIOBUTTON, detect_again, ID_SELECTION);
    Bind(wxEVT_RADIOBUTTON, detect_again, ID_COMPLETE_BLOCK);
    const auto regroup = [this](wxEvent& event) {
        m_regroup_pending = true;
        event.Skip();
    };
    Bind(wxEVT_SPINCTRL, regroup, ID_AVERAGE);
    Bind(wxEVT_COMBOBOX, regroup, ID_AVERAGE_UNIT);
    return true;
}

// The document is stored first and the settings are loaded last, because loading them also goes
// through OnChChanged, which copies the channel's samples. The result is 1 in all cases.
int CNeurocalculationdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    m_doc = doc;
    UpdateBaseDialogWithData(doc, 10);
    LoadParameterData();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Set-up panel

void CNeurocalculationdialog::CreateSetupPanelControls()
{
    // The panel is one row: the notebook has proportion 1 and takes the spare width, while the two
    // lists added at the end have proportion 0 and keep their own.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(top);
    auto* notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK);
    top->Add(notebook, 1, wxEXPAND | wxALL, 5);

    // Channels
    auto* channels = new wxPanel(notebook, ID_CHANNELS_PAGE);
    auto* channel_grid = new wxFlexGridSizer(2, 0, 0);
    channels->SetSizer(channel_grid);
    channel_grid->Add(new wxStaticText(channels, wxID_STATIC, _("Spike Channel")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_spike_channel_combo = new wxComboBox(channels, ID_SPIKE_CHANNEL, wxString(), wxDefaultPosition, wxDefaultSize,
                                           0, nullptr, wxCB_READONLY);
    channel_grid->Add(m_spike_channel_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // wxRB_GROUP opens a new radio group and the next button joins it, so choosing one clears the
    // other. A control placed between them with its own group style would break the pair.
    m_selection_radio = new wxRadioButton(channels, ID_SELECTION, _("Selection"), wxDefaultPosition, wxDefaultSize,
                                          wxRB_GROUP);
    channel_grid->Add(m_selection_radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_complete_block_radio = new wxRadioButton(channels, ID_COMPLETE_BLOCK, _("Complete Block"));
    m_complete_block_radio->SetValue(true);
    channel_grid->Add(m_complete_block_radio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    notebook->AddPage(channels, _("Channels"));

    // Settings
    auto* settings = new wxScrolledWindow(notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxSize(100, 100),
                                          wxHSCROLL | wxVSCROLL);
    // A scrolled window needs a scroll rate above zero before it shows scroll bars. One pixel a
    // step lets the settings be reached in a low pane.
    settings->SetScrollRate(1, 1);
    auto* settings_grid = new wxFlexGridSizer(3, 0, 0);
    settings->SetSizer(settings_grid);
    const auto label = [](wxWindow* parent, const wxString& text) {
        return new wxStaticText(parent, wxID_STATIC, text);
    };
    const long cell = wxALIGN_CENTER_VERTICAL | wxALL;
    settings_grid->Add(label(settings, _("Minimum Amplitude")), 0, cell, 5);
    m_min_amplitude_spin = new CFloatSpin(settings, ID_MIN_AMPLITUDE, wxT("0"), wxDefaultPosition, wxSize(75, -1),
                                          wxSP_ARROW_KEYS, 0, static_cast<int>(SpikeSettings::MAX_AMPLITUDE), 0);
    settings_grid->Add(m_min_amplitude_spin, 0, cell, 5);
    // The grid has three columns and this row has no unit, so an empty label fills the third cell.
    // Without it the next label would slide up into this row.
    settings_grid->Add(label(settings, wxString()), 0, cell, 5);
    settings_grid->Add(label(settings, _("Spike Duration")), 0, cell, 5);
    m_spike_duration_spin = new CFloatSpin(settings, ID_SPIKE_DURATION, wxT("10"), wxDefaultPosition,
                                           wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                           static_cast<int>(SpikeSettings::MAX_DURATION), 10);
    settings_grid->Add(m_spike_duration_spin, 0, cell, 5);
    settings_grid->Add(label(settings, _("msec")), 0, cell, 5);
    settings_grid->Add(label(settings, _("Average")), 0, cell, 5);
    m_average_spin = NewIntSpin(settings, ID_AVERAGE, 1, SpikeSettings::MAX_GROUP_SIZE, 1, 60);
    settings_grid->Add(m_average_spin, 0, cell, 5);
    // The order is part of the logic: ControlSettings reads index 1 as seconds and anything else
    // as beats.
    const wxString units[] = {_("beats"), _("seconds")};
    m_average_unit_combo = new wxComboBox(settings, ID_AVERAGE_UNIT, units[0], wxDefaultPosition, wxDefaultSize, 2,
                                          units, wxCB_DROPDOWN | wxCB_READONLY);
    m_average_unit_combo->SetSelection(0);
    settings_grid->Add(m_average_unit_combo, 0, cell, 5);
    settings_grid->Add(new wxButton(settings, ID_FIND_SPIKES, _("Find All Spikes")), 0, cell, 5);
    notebook->AddPage(settings, _("Settings"));

    // Classifier: laid out, not read.
    auto* classifier = new wxPanel(notebook, ID_CLASSIFIER_PAGE);
    auto* classifier_sizer = new wxBoxSizer(wxVERTICAL);
    classifier->SetSizer(classifier_sizer);
    auto* type_row = new wxBoxSizer(wxHORIZONTAL);
    classifier_sizer->Add(type_row, 0, wxALL, 2);
    type_row->Add(label(classifier, _("Current Spike Type")), 0, cell, 3);
    const wxString types[] = {_("Type A"), _("Type B"), _("Type C"), _("Type D")};
    m_spike_type_combo = new wxComboBox(classifier, ID_SPIKE_TYPE, types[0], wxDefaultPosition, wxDefaultSize, 4,
                                        types, wxCB_DROPDOWN | wxCB_READONLY);
    type_row->Add(m_spike_type_combo, 0, cell, 3);
    for (const auto& [id, text] : {std::pair<int, wxString>{ID_NEW_TYPE, _("New")},
                                   std::pair<int, wxString>{ID_DELETE_TYPE, _("Delete")},
                                   std::pair<int, wxString>{ID_RENAME_TYPE, _("Rename")}})
        type_row->Add(new wxButton(classifier, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, cell, 3);
    auto* limits = new wxFlexGridSizer(5, 0, 0);
    classifier_sizer->Add(limits, 0, wxALL, 2);
    // Each row holds the addresses of the two members to fill, so the loop below can create the
    // controls and store them in the dialog. A row reads as low < name <= high, which makes the
    // five columns of the grid. The low limit's maximum differs by row, but the high limits share
    // a maximum of 10000 and start at 100.
    const struct
    {
        CFloatSpin** low;
        int low_id;
        int low_max;
        const char* name;
        CFloatSpin** high;
        int high_id;
    } rows[] = {{&m_min_width_spin, ID_MIN_WIDTH, 100, "Width", &m_max_width_spin, ID_MAX_WIDTH},
                {&m_min_height_spin, ID_MIN_HEIGHT, 10000, "Height", &m_max_height_spin, ID_MAX_HEIGHT},
                {&m_min_shape_spin, ID_MIN_SHAPE, 100, "Shape", &m_max_shape_spin, ID_MAX_SHAPE}};
    for (const auto& row : rows) {
        *row.low = new CFloatSpin(classifier, row.low_id, wxT("0"), wxDefaultPosition, wxSize(75, -1),
                                  wxSP_ARROW_KEYS, 0, row.low_max, 0);
        limits->Add(*row.low, 0, cell, 2);
        limits->Add(label(classifier, wxT("<")), 0, cell, 2);
        // The table keeps the bare English word, and the translation is looked up here when the
        // label is made.
        limits->Add(label(classifier, wxGetTranslation(wxString::FromUTF8(row.name))), 0, cell, 2);
        limits->Add(label(classifier, wxT("<= ")), 0, cell, 2);
        *row.high = new CFloatSpin(classifier, row.high_id, wxT("100"), wxDefaultPosition, wxSize(75, -1),
                                   wxSP_ARROW_KEYS, 0, 10000, 100);
        limits->Add(*row.high, 0, cell, 2);
    }
    classifier_sizer->Add(new wxButton(classifier, ID_GET_SHAPE, _("Get Shape from Current Spike")), 0, wxALL, 4);
    auto* plot_row = new wxBoxSizer(wxHORIZONTAL);
    classifier_sizer->Add(plot_row, 0, wxALL, 2);
    plot_row->Add(new wxButton(classifier, ID_CLASSIFIER_PLOT, _("Plot"), wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT),
                  0, cell, 3);
    // OnClassifierPlot passes these choices on by index and DrawMeasurePlot titles the axes by the
    // same index: 0 height, 1 width, 2 shape. A change of order here has to be made there too.
    const wxString measures[] = {_("Height"), _("Width"), _("Shape")};
    m_plot_y_combo = new wxComboBox(classifier, ID_PLOT_Y, measures[0], wxDefaultPosition, wxDefaultSize, 3,
                                    measures, wxCB_DROPDOWN | wxCB_READONLY);
    plot_row->Add(m_plot_y_combo, 0, cell, 3);
    plot_row->Add(label(classifier, _("vs.")), 0, cell, 3);
    m_plot_x_combo = new wxComboBox(classifier, ID_PLOT_X, measures[1], wxDefaultPosition, wxDefaultSize, 3,
                                    measures, wxCB_DROPDOWN | wxCB_READONLY);
    plot_row->Add(m_plot_x_combo, 0, cell, 3);
    notebook->AddPage(classifier, _("Classifier"));

    // Results
    m_info_text = new wxTextCtrl(notebook, ID_RESULTS_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY);
    notebook->AddPage(m_info_text, _("Results"));

    // Builds a titled check list as a new column to the right of the notebook. The lists are
    // children of the set-up panel, not of a notebook page, so they stay in view whichever page is
    // open.
    const auto list_column = [&](const wxString& title, int id, int width) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        top->Add(column, 0, wxEXPAND | wxALL, 2);
        column->Add(new wxStaticText(m_setup_panel, wxID_STATIC, title), 0, wxALL, 3);
        auto* list = new wxCheckListBox(m_setup_panel, id, wxDefaultPosition, wxSize(width, -1), 0, nullptr,
                                        wxLB_SINGLE | wxLB_ALWAYS_SB);
        column->Add(list, 1, wxEXPAND | wxALL, 2);
        return list;
    };
    m_cycle_list = list_column(_("Group"), ID_CYCLE_LIST, 100);
    m_group_cycles_list = list_column(_("Cycles in Group"), ID_GROUP_CYCLES, 75);
}

// ---------------------------------------------------------------------------------------------
// Settings

SpikeSettings CNeurocalculationdialog::ControlSettings() const
{
    // Starts from the defaults and replaces a field only where its control exists, so this can be
    // called before the panel is built. The channel comes from the record, not from the combo box,
    // and is 0 when the record names none.
    SpikeSettings s;
    s.m_channel = m_calc_data.m_channels.empty() ? 0 : m_calc_data.m_channels[0];
    if (m_complete_block_radio)
        s.m_complete_block = m_complete_block_radio->GetValue();
    if (m_min_amplitude_spin)
        s.m_min_amplitude = m_min_amplitude_spin->GetValue();
    if (m_spike_duration_spin)
        s.m_duration_ms = m_spike_duration_spin->GetValue();
    if (m_average_spin)
        s.m_group_size = m_average_spin->GetValue();
    // With nothing selected GetSelection gives -1, which counts as beats like index 0.
    if (m_average_unit_combo)
        s.m_group_unit = m_average_unit_combo->GetSelection() == 1 ? 1 : 0;
    return s;
}

void CNeurocalculationdialog::LoadParameterData()
{
    // Makes sure that there is a first channel entry, which ControlSettings and the channel choice
    // then use.
    if (m_calc_data.m_channels.empty())
        m_calc_data.m_channels.push_back(0);
    const SpikeSettings s = LoadSpikeSettings(m_calc_data, ControlSettings());
    // Filled before OnChChanged at the end, which takes its channel from this combo box.
    FillChannelChoice(*m_spike_channel_combo, s.m_channel);
    // A record with fewer than four parameters leaves the controls as they are.
    if (m_calc_data.m_params.size() > 3) {
        m_selection_radio->SetValue(!s.m_complete_block);
        m_complete_block_radio->SetValue(s.m_complete_block);
        m_average_unit_combo->SetSelection(s.m_group_unit);
        m_average_spin->SetValue(s.m_group_size);
        m_min_amplitude_spin->SetValue(s.m_min_amplitude);
        m_spike_duration_spin->SetValue(s.m_duration_ms);
    }
    // Called even when no parameters were loaded, as it fetches the channel's samples. Once it has
    // a channel it also marks the detection as pending, so the loaded settings count at the next
    // search.
    OnChChanged();
}

// Writes the controls to the record and then derives the view limits from the spike duration in
// it, so the save has to come first. With autoscale on, the X range follows the new limits; a
// range set by the user is kept. m_xy_scale holds X maximum, X minimum, Y maximum and Y minimum in
// that order, with X in seconds.
void CNeurocalculationdialog::SaveParameterData()
{
    SaveSpikeSettings(ControlSettings(), m_calc_data);
    const SpikeViewLimits limits = SpikeViewTimes(m_calc_data.m_params[2]);
    m_min_view_time = limits.m_min;
    m_max_view_time = limits.m_max;
    if (m_x_autoscale) {
        m_xy_scale[0] = m_max_view_time;
        m_xy_scale[1] = m_min_view_time;
    }
}

void CNeurocalculationdialog::OnNEUROChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

void CNeurocalculationdialog::OnChChanged()
{
    // Without a chosen channel the pointer is cleared, and CalculateNEUROParameters then returns
    // at once.
    if (!TakeChosenChannel(m_spike_channel_combo, m_channel_id, m_channel)) {
        m_channel = nullptr;
        return;
    }
    if (!m_channel)
        return;
    m_sel_start = CDisplayChannel::m_data_start_time;
    m_sample_rate = CDisplayChannel::m_current_display_speed;
    ApplyDisplayMinorGrid();
    m_channel_y_max = m_channel->GetYMax();
    m_channel_y_min = m_channel->GetYMin();
    // A negative size becomes zero here, because the count is cast to size_t for the two arrays
    // below and would turn into a huge length.
    m_num_samples = std::max(0, m_channel->GetSize());
    m_raw_samples.assign(static_cast<size_t>(m_num_samples), 0.0f);
    m_peak_marks.assign(static_cast<size_t>(m_num_samples), 0.0f);
    m_channel_values.clear();
    // Two copies are kept for two uses: the scaled samples are drawn on the raw strip, and the
    // channel's values are what the spike search reads. A scaled sample that is not finite is
    // drawn as 0, while the value goes into the search array as it comes.
    for (int i = 0; i < m_num_samples; ++i) {
        const float scaled = m_channel->GetScaledDataForGraph(i);
        m_raw_samples[static_cast<size_t>(i)] = std::isfinite(scaled) ? scaled : 0.0f;
        m_channel_values.push_back(static_cast<float>(m_channel->GetOfflineValueAtCursor(i)));
    }
    m_xy_scale[2] = m_channel_y_max;
    m_xy_scale[3] = m_channel_y_min;
    if (m_raw_graph) {
        m_raw_graph->SetNumCursors(2, true, 1);
        m_raw_graph->UpdateData(m_raw_samples.empty() ? nullptr : m_raw_samples.data(), m_num_samples, 1, nullptr);
        // Places the two cursors at 30 and 70 percent of the strip: with 1000 samples, at 300 and
        // 700. OnSettingsDataChanged reads them back as the search range.
        m_raw_graph->SetCursors(0.3f * m_num_samples, 0.7f * m_num_samples);
    }
    // The samples are new, so the spikes found earlier no longer belong to them and the next
    // calculation must search again.
    m_detect_pending = true;
    m_recalc_pending = true;
}

void CNeurocalculationdialog::OnRawDataChanged()
{
    // A cursor move asks for a new detection at the next "Find All Spikes"; it runs none itself.
    m_recalc_pending = false;
    m_detect_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Detection, groups, rows

void CNeurocalculationdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    CalculateNEUROParameters();
}

// Brings the spikes, the groups and the rows up to date in that order, since each is worked out
// from the one before. It draws no spike curves for the new rows itself, but leaves that to the
// pending flag.
void CNeurocalculationdialog::CalculateNEUROParameters()
{
    if (!m_channel || m_raw_samples.empty())
        return;
    wxBusyCursor busy;
    // A search saves the settings itself, so they are saved here only when the spikes are kept.
    if (m_detect_pending)
        OnSettingsDataChanged();
    else
        SaveParameterData();
    // After a full search this returns at once, because the search has already grouped and lowered
    // the flag. It does its work when just the group size or unit has changed.
    AssignSpikeTypestoCycles();
    m_row_values.clear();
    m_row_texts.clear();
    if (m_spike_snippets.empty() || m_group_starts.empty()) {
        // No windows (a duration below one sample, or no spike): no rows.
        m_num_rows = 0;
        CalculateMeanSd();
        return;
    }
    m_row_values = SpikeGroupRows(m_spikes, m_group_starts, m_block_rate, m_current_type);
    // The starts array has one entry more than there are groups, the last being the end. Starts of
    // 0, 60 and 100 make two groups, spikes 0 to 59 and 60 to 99.
    const int groups = static_cast<int>(m_group_starts.size()) - 1;
    // The average for export is first that of the last group. Drawing a group replaces it with
    // that group's own.
    if (groups > 0)
        m_average_spike = SpikeGroupAverage(m_spikes, m_spike_snippets, m_group_starts[groups - 1],
                                            m_group_starts[groups], m_current_type);
    m_num_rows = static_cast<int>(m_row_values.size());
    CalculateMeanSd();
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnSettingsDataChanged()
{
    m_detect_pending = false;
    if (!m_channel || m_raw_samples.empty() || !m_doc)
        return;
    wxBusyCursor busy;
    // The whole strip is the range unless two usable cursors narrow it.
    int start = 0;
    int stop = m_num_samples;
    if (m_raw_graph) {
        int mode = 0;
        std::vector<float> cursors;
        m_raw_graph->GetCursorLocations(mode, cursors);
        // Converting a float that is not finite or does not fit an int is undefined in C++. Hence
        // the test here and the clamp to 1.0e9, which a 32-bit int can hold.
        if (cursors.size() >= 2 && std::isfinite(cursors[0]) && std::isfinite(cursors[1])) {
            start = static_cast<int>(std::clamp(cursors[0], -1.0e9f, 1.0e9f));
            stop = static_cast<int>(std::clamp(cursors[1], -1.0e9f, 1.0e9f));
        }
    }
    // The cursors may have been dragged past each other, so the lower one becomes the start.
    if (stop < start)
        std::swap(start, stop);
    // A start left of the strip is moved to 0. If the stop is then still below it, the range runs
    // to the end of the strip: cursors at -50 and -10 give 0 to m_num_samples.
    start = std::max(start, 0);
    if (stop < start)
        stop = m_num_samples;
    m_range_start = start;
    m_range_stop = stop;
    // Has to come before the search, which takes its threshold and the other parameters from the
    // record and not from the controls.
    SaveParameterData();

    // The maxima over the cursor range, marked on the raw strip (every one: each is a spike).
    std::fill(m_peak_marks.begin(), m_peak_marks.end(), 0.0f);
    CAutoMarkCalculation calc;
    calc.FindMaxVctrIndices(m_channel_values, m_channel_values, m_cycle_bounds, m_num_samples,
                            static_cast<float>(m_calc_data.m_params[1]), 0.0f, start, stop, 0, nullptr);
    // Positions outside the strip are left unmarked, since m_peak_marks has exactly one entry per
    // strip sample.
    for (const int at : m_cycle_bounds) {
        if (at >= 0 && at < m_num_samples)
            m_peak_marks[static_cast<size_t>(at)] = 1.0f;
    }

    // A first parameter above zero selects the complete block: the range found from the cursors is
    // dropped and there is no origin for the groups. Otherwise the range is kept and the start
    // time moves to its first sample.
    if (m_calc_data.m_params[0] > 0.0) {
        m_range_start = -1;
        m_range_stop = -1;
        m_group_origin = -1;
    } else {
        const double speed = CDisplayChannel::m_current_display_speed;
        m_sel_start = CDisplayChannel::m_data_start_time;
        if (speed > 0.0) {
            // The strip runs at the display speed, so sample 300 at 100 samples a second lies 3 s,
            // or 3000 ms, after the start of the data. The time is cut down to whole milliseconds.
            const double seconds = start / speed;
            m_sel_start += wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(std::floor(seconds * 1000.0)));
        }
        long first = start;
        long last = stop;
        m_doc->MapDisplayRangeToCentreBlock(first, last);
        // Kept as a sample of the block, not of the strip, because GroupSpikes uses it with the
        // block's rate. The start time is corrected with it below: an origin of 3000 at 1000
        // samples a second moves it back by 3000 ms.
        m_group_origin = first;
    }

    m_spikes.clear();
    m_spike_snippets.clear();
    m_doc->FindSpike_Location(m_sel_start, m_channel_id, m_cycle_bounds, m_spikes, m_spike_snippets, m_range_start,
                              m_range_stop, m_calc_data.m_params, GetProgress());
    // Positions and windows are samples of the searched block, at its own rate.
    m_block_rate = m_doc->GetBlockSamplingSpeed(-1);
    // Written as a negated test so that a rate that is not a number is caught as well as zero or
    // less. The display rate then stands in, as the rate is a divisor further on.
    if (!(m_block_rate > 0.0))
        m_block_rate = m_sample_rate;
    // The Time column counts from the block's start, so its clock time does too: the search moved
    // the start time on to the selection's first sample.
    if (m_group_origin > 0 && m_block_rate > 0.0)
        m_sel_start -= wxTimeSpan::Milliseconds(
            static_cast<wxLongLong_t>(std::floor(static_cast<double>(m_group_origin) * 1000.0 / m_block_rate)));

    // New spikes always need new groups. This waits until the block rate and the origin are set,
    // since the grouping uses both.
    m_regroup_pending = true;
    AssignSpikeTypestoCycles();
    // With no spikes SortCyclesIntoGroups returns without touching the old groups, so they are
    // cleared here.
    if (SpikeCount(m_spikes) == 0) {
        ClearResults();
        ReportStatus(GetProgress(), _("No spikes found"));
    }
    // Also done when nothing was found, so that marks from an earlier search leave the strip.
    if (m_raw_graph)
        m_raw_graph->UpdateData(m_raw_samples.data(), m_num_samples, 1, m_peak_marks.data());
}

// Empties what was derived from the spikes: groups, lists, report, rows, curves and average. The
// mean and SD are worked out again after the rows are gone, and the redraw at the end comes after
// the curves are emptied, so the graph loses them too. It also returns the graph to the spike
// view.
void CNeurocalculationdialog::ClearResults()
{
    m_group_starts.clear();
    m_cycle_list->Clear();
    m_group_cycles_list->Clear();
    if (m_info_text)
        m_info_text->Clear();
    m_row_values.clear();
    m_row_texts.clear();
    m_num_rows = 0;
    CalculateMeanSd();
    m_group_spike_curves.clear();
    m_selected_spike_curve.clear();
    m_average_curve.clear();
    m_average_spike.clear();
    DrawNEUROGraph();
}

// Does nothing unless a regroup was asked for, so callers may call it freely. Saving first puts a
// changed group size or unit in the record. Each spike's type goes back to 0, the value
// m_current_type starts with, before the grouping that takes that type into account.
void CNeurocalculationdialog::AssignSpikeTypestoCycles()
{
    if (!m_regroup_pending)
        return;
    CProgress* progress = GetProgress();
    ShowLabel(progress, _("Creating Groups"));
    m_regroup_pending = false;
    SaveParameterData();
    const int count = SpikeCount(m_spikes);
    for (int i = 0; i < count; ++i)
        m_spikes[static_cast<size_t>(i)].m_spike_type = 0;
    SortCyclesIntoGroups();
    ShowLabel(progress, _("Done: Creating Groups"));
}

void CNeurocalculationdialog::SortCyclesIntoGroups()
{
    const int count = SpikeCount(m_spikes);
    if (count <= 0)
        return;
    const SpikeSettings s = ControlSettings();
    const SpikeGroups groups =
        GroupSpikes(m_spikes, count, m_current_type, s.m_group_unit, s.m_group_size, m_group_origin, m_block_rate);
    // Clearing the list also drops its selection, so UpdateNEUROGraph picks the first group again
    // after a regroup.
    m_cycle_list->Clear();
    for (int g = 0; g < groups.NumGroups(); ++g) {
        // The list numbers groups from 1, while its index, used everywhere in the code, counts
        // from 0.
        m_cycle_list->Append(wxString::Format(wxT("%d"), g + 1));
        m_cycle_list->Check(static_cast<unsigned>(g));
    }
    m_group_starts = groups.m_group_starts;
    if (m_info_text)
        m_info_text->SetValue(groups.m_report);
}

void CNeurocalculationdialog::OnGroupSelected(wxCommandEvent&)
{
    ShowCyclesInCurrentGroup();
}

// Lists the spikes of the selected group, selects the first of them and brings the group's row
// into view in the table. It asks for a redraw but does not draw. The group list and
// m_group_starts must describe the same grouping.
void CNeurocalculationdialog::ShowCyclesInCurrentGroup()
{
    m_group_cycles_list->Clear();
    const int groups = static_cast<int>(m_group_starts.size()) - 1;
    if (groups <= 0)
        return;
    // With no group selected the first one is shown.
    int g = m_cycle_list->GetSelection();
    if (g == wxNOT_FOUND)
        g = 0;
    if (g >= groups)
        return;
    const int s = m_group_starts[static_cast<size_t>(g)];
    const int e = m_group_starts[static_cast<size_t>(g) + 1];
    // Nothing is listed if the group reaches past the stored spike windows, which are indexed in
    // step with the spikes.
    if (static_cast<size_t>(e) > m_spike_snippets.size())
        return;
    for (int i = s; i < e; ++i) {
        // The number is the spike's place among all spikes, not within the group: a group that
        // starts at index 60 begins with 61. The check mark shows whether the spike has the
        // current type.
        const unsigned line = static_cast<unsigned>(m_group_cycles_list->Append(wxString::Format(wxT("%d"), i + 1)));
        m_group_cycles_list->Check(line, m_spikes[static_cast<size_t>(i)].m_spike_type == m_current_type);
    }
    if (m_group_cycles_list->GetCount() > 0)
        m_group_cycles_list->SetSelection(0);
    // The rows of the groups begin at m_units_row. OnTableCellSelected subtracts the same offset
    // to get from a row back to its group.
    const int row = m_units_row + g;
    if (m_table && row < m_table->GetNumberRows()) {
        m_table->SelectRow(row);
        m_table->MakeCellVisible(row, 0);
    }
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnTableCellSelected(wxGridEvent& event)
{
    const int g = event.GetRow() - m_units_row;
    // Rows before the first group or after the last one leave the selection alone.
    if (g >= 0 && static_cast<unsigned>(g) < m_cycle_list->GetCount()) {
        // Setting a selection from code sends no list event in wxWidgets, so the spikes of the
        // group are listed by a direct call.
        m_cycle_list->SetSelection(g);
        ShowCyclesInCurrentGroup();
    }
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Spike graph

void CNeurocalculationdialog::UpdateGraph()
{
    m_graph_pending = false;
    if (m_graph_view == 0) {
        UpdateNEUROGraph();
    } else if (m_graph_view == 1) {
        // The measure plot follows the spikes found last.
        wxCommandEvent plot(wxEVT_BUTTON, ID_CLASSIFIER_PLOT);
        OnClassifierPlot(plot);
    }
}

// Rebuilds the curves for the selected group and draws them. The group comes from the group list
// and the highlighted spike from the spike list.
void CNeurocalculationdialog::UpdateNEUROGraph()
{
    m_graph_pending = false;
    wxBusyCursor busy;
    if (m_channel_values.empty())
        return;
    m_group_spike_curves.clear();
    m_selected_spike_curve.clear();
    m_average_curve.clear();
    if (m_cycle_list->GetCount() == 0)
        return;
    if (m_cycle_list->GetSelection() == wxNOT_FOUND) {
        m_cycle_list->SetSelection(0);
        ShowCyclesInCurrentGroup();
        // Listing the spikes has just raised this flag. The drawing is under way, so it is lowered
        // again to avoid a second one.
        m_graph_pending = false;
    }
    const int g = m_cycle_list->GetSelection();
    // A group needs its own start and the next one as its end, so the index has to stay below the
    // last entry.
    if (g < 0 || static_cast<size_t>(g) + 1 >= m_group_starts.size())
        return;
    const int s = m_group_starts[static_cast<size_t>(g)];
    const int e = m_group_starts[static_cast<size_t>(g) + 1];
    const int line = m_group_cycles_list->GetSelection();
    const int selected = line == wxNOT_FOUND ? -1 : s + line;
    if (m_x_autoscale) {
        m_xy_scale[0] = m_max_view_time;
        m_xy_scale[1] = m_min_view_time;
    }
    SpikeCurves curves = BuildSpikeCurves(m_spikes, m_spike_snippets, s, e, selected, m_current_type, m_xy_scale,
                                          SpikeViewLimits{m_min_view_time, m_max_view_time}, m_block_rate);
    if (!curves.m_drawn)
        return;
    m_group_spike_curves = std::move(curves.m_group);
    m_selected_spike_curve = std::move(curves.m_selected);
    m_average_curve = std::move(curves.m_average);
    // From here on the export writes the average of the group on show.
    m_average_spike = std::move(curves.m_average_spike);
    m_first_shown_sample = curves.m_first_shown;
    m_last_shown_sample = curves.m_last_shown;
    DrawNEUROGraph();
}

void CNeurocalculationdialog::DrawNEUROGraph()
{
    m_graph_view = 0;
    // The first two series are empty and the curves follow from index 2. Colours are added in step
    // with the series, so that both lists keep the same length and order.
    m_graph_series.assign(2, nullptr);
    m_series_colours.assign(2, kSpikeGrey);
    // The loop goes by reference because the series store the addresses of the curves. These stay
    // valid only until m_group_spike_curves is changed, so the series are built again at each
    // drawing.
    for (std::vector<CRealPoint>& curve : m_group_spike_curves) {
        m_graph_series.push_back(&curve);
        m_series_colours.push_back(kSpikeGrey);
    }
    m_graph_series.push_back(&m_selected_spike_curve);
    m_series_colours.push_back(*wxBLACK);
    m_graph_series.push_back(&m_average_curve);
    m_series_colours.push_back(wxColour(255, 0, 0));
    m_series_styles.clear();
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    const wxString title =
        m_channel ? wxString::Format(wxT("%s (%s)"), m_channel->GetTitle(), m_channel->GetUnitName()) : wxString();
    m_y_axis->SetTitleAndScaling(title, m_xy_scale[2], m_xy_scale[3], 1, 5, false, wxT("%4.2f"), *wxBLACK);
    // The range is kept in seconds and shown in milliseconds: 0.01 becomes 10 on the axis.
    // OnXAxisScaleChanged converts back.
    m_x_axis->SetTitleAndScaling(_("Time (msec)"), m_xy_scale[0] * 1000.0, m_xy_scale[1] * 1000.0, 0, 5, false,
                                 wxT("%4.2f"), *wxBLACK);
}

// Plots one spike measure against another for all spikes found, not just the selected group. A
// combo box that is missing or has no selection gives height for Y and width for X.
void CNeurocalculationdialog::OnClassifierPlot(wxCommandEvent&)
{
    const int y = m_plot_y_combo ? m_plot_y_combo->GetSelection() : 0;
    const int x = m_plot_x_combo ? m_plot_x_combo->GetSelection() : 1;
    m_measure_points = SpikeMeasurePoints(m_spikes, SpikeCount(m_spikes), y < 0 ? 0 : y, x < 0 ? 1 : x,
                                          m_block_rate, m_measure_scale);
    // With no points the graph and the current view stay as they were, and just the message
    // appears.
    if (m_measure_points.empty()) {
        ReportStatus(GetProgress(), _("No spikes to plot: find the spikes first"));
        return;
    }
    DrawMeasurePlot();
}

void CNeurocalculationdialog::DrawMeasurePlot()
{
    // Marks the measure plot as current. The scale handlers return while this is set, because they
    // change m_xy_scale and this plot has its own m_measure_scale.
    m_graph_view = 1;
    m_graph_series.assign(1, &m_measure_points);
    m_series_colours.assign(1, *wxBLACK);
    m_series_styles.assign(1, 0);
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    const wxString unit = m_channel ? m_channel->GetUnitName() : wxString();
    const auto title = [&unit](int which) {
        switch (which) {
        case 0:
            return wxString::Format(_("Height (%s)"), unit);
        case 1:
            return wxString(_("Width (msec)"));
        default:
            return wxString(_("Shape"));
        }
    };
    const int y = m_plot_y_combo ? std::max(0, m_plot_y_combo->GetSelection()) : 0;
    const int x = m_plot_x_combo ? std::max(0, m_plot_x_combo->GetSelection()) : 1;
    m_y_axis->SetTitleAndScaling(title(y), m_measure_scale[2], m_measure_scale[3], 1, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
    m_x_axis->SetTitleAndScaling(title(x), m_measure_scale[0], m_measure_scale[1], 0, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
}

void CNeurocalculationdialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_VIEW_NEURO_GRAPH, _("View NEURO Graph"));
    menu->Append(ID_EXPORT_AVG, _("Export Avg. Data"));
    menu->Append(ID_SET_X_SCALE, _("Set X axis Scale"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_X, _("AutoScale X axis"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

void CNeurocalculationdialog::OnSetXScale(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    // Without this, the next save or redraw would put the full spike window back in place of the
    // user's range.
    m_x_autoscale = false;
    AskScale(m_xy_scale[0], m_xy_scale[1]);
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnSetYScale(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    m_y_autoscale = false;
    AskScale(m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    m_x_autoscale = false;
    double max = 0.0;
    double min = 0.0;
    // Both ends are converted to seconds and then held inside the spike window. With a longest
    // view time of 0.01 s, an axis maximum of 25 ms becomes 0.025 s and is stored as 0.01 s.
    m_x_axis->GetScale(max, min);
    // The axis shows milliseconds; the range is kept in seconds.
    m_xy_scale[0] = std::min(max / 1000.0, m_max_view_time);
    m_xy_scale[1] = std::max(min / 1000.0, m_min_view_time);
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    m_y_autoscale = false;
    // The Y axis shows the channel's own unit, so unlike X the values are stored without
    // conversion or limits.
    m_y_axis->GetScale(m_xy_scale[2], m_xy_scale[3]);
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    m_x_autoscale = true;
    m_xy_scale[0] = m_max_view_time;
    m_xy_scale[1] = m_min_view_time;
    m_graph_pending = true;
}

void CNeurocalculationdialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    if (m_graph_view != 0)
        return;
    m_y_autoscale = true;
    // Reads the scale from the channel again. With no channel the present Y range stays.
    if (m_channel) {
        m_xy_scale[2] = m_channel->GetYMax();
        m_xy_scale[3] = m_channel->GetYMin();
    }
    m_graph_pending = true;
}

void CNeurocalculationdialog::ExportAvgData(wxString& path)
{
    // The text is complete before the file is touched. It holds the average left by the last
    // calculation or by the last group drawn, whichever came later.
    const std::string text = SpikeAverageExportText(m_average_spike);
    const bool written = SafeSaveFile(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        // The write counts as successful only if the stream took the whole text, so a full disk
        // that cuts it short is reported as a failure.
        return out.LastWrite() == text.size();
    });
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), path));
}
