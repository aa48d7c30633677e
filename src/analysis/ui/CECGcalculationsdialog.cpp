/*
 * Runs the ECG analysis window: it finds R waves in a channel, sorts the beats into groups,
 * averages each group into a results row and draws the beats, or an artifact scatter plot.
 * Handlers mostly raise flags. CalculateECGParameters then works in order: UpdateClassifierData
 * detects while m_reclassify is up, FindValidCycles classifies and groups while m_regroup is up,
 * and CECGGroupAverager fills m_row_values. The controls pass through ECGSettings into
 * m_calc_data.m_params, the record that detection, grouping and averaging read. m_beat_windows
 * runs parallel to the classifier's beats, so one beat index serves both.
 */
#include "analysis/ui/CECGcalculationsdialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "analysis/ChannelUnits.h"
#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/HelpPages.h"
#include "common/Progress.h"
#include "common/ResultLabels.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/LeastSize.h"
#include "dsp/CAutoMarkCalculation.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CECGcalculationsdialog, CCalculationsDialogBase);

namespace {

// The starting text is taken from choices[selection], so selection must be a valid index whenever
// choices has entries. With an empty list the box starts blank and no selection is set.
wxComboBox* MakeEcgCombo(wxWindow* parent, int id, const wxArrayString& choices, int selection, long style = wxCB_READONLY)
{
    auto* combo = new wxComboBox(parent, id, choices.IsEmpty() ? wxString() : choices[selection], wxDefaultPosition,
                                 wxDefaultSize, choices, style);
    if (!choices.IsEmpty())
        combo->SetSelection(selection);
    return combo;
}

// The texts are translated when the control is built, so what identifies a choice in the settings
// is its position in the list. Reordering a list therefore changes what a stored index means.
wxArrayString EcgChoices(std::initializer_list<const char*> texts)
{
    wxArrayString out;
    for (const char* text : texts)
        out.Add(wxGetTranslation(wxString::FromUTF8(text)));
    return out;
}

// The spin controls are `width` wide where the toolkit can draw them so, else as wide as it draws
// its own (an entry with two buttons beside it needs more room than a narrow width leaves).
CFloatSpin* MakeEcgFloatSpin(wxWindow* parent, int id, int low, int high, int initial, int width)
{
    // The limits and the starting value are whole numbers here, even though the control itself
    // holds fractions.
    auto* spin = new CFloatSpin(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, low, high,
                                initial);
    SetSizeAtLeastBest(spin, wxSize(width, -1));
    return spin;
}

// GetSelection gives -1 when nothing is selected. That and a control not yet built both count as
// the first choice, so the result can index a list that has at least one entry.
int ComboIndex(const wxComboBox* combo)
{
    return combo ? std::max(combo->GetSelection(), 0) : 0;
}

// An index outside the list is ignored and the current selection stays. With the four QTc types,
// for example, a stored 4 or -1 changes nothing.
void SelectIndex(wxComboBox* combo, int index)
{
    if (combo && index >= 0 && static_cast<unsigned>(index) < combo->GetCount())
        combo->SetSelection(index);
}

} // namespace

// The code below reads these three members after the classifier has changed, without copying
// anything across, and writes to two of them. They must therefore refer to the classifier's own
// data and not be copies of it.
CECGcalculationsdialog::CECGcalculationsdialog()
    : m_classifier_data(m_classifier.m_classifier_data), m_group_starts(m_classifier.m_group_starts),
      m_cycles_edited(m_classifier.m_cycles_edited)
{
    Init();
}

// The default constructor runs first, so Init has set the control pointers to null before Create
// starts building the window.
CECGcalculationsdialog::CECGcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
    : CECGcalculationsdialog()
{
    Create(parent, id, caption, pos, size, style);
}

CECGcalculationsdialog::~CECGcalculationsdialog() = default;

// Sets the state the other methods expect before any control exists. The null pointers matter:
// ReadControls, ShowSettings and SaveParameterData test m_sensitivity_spin to learn whether the
// setup pane has been built, and other methods test the control they need.
void CECGcalculationsdialog::Init()
{
    m_notebook = nullptr;
    m_ecg_channel_combo = nullptr;
    m_data_range_combo = nullptr;
    m_average_spin = nullptr;
    m_average_unit_combo = nullptr;
    m_qrs_width_spin = nullptr;
    m_pre_p_baseline_spin = nullptr;
    m_max_pr_spin = nullptr;
    m_max_rt_spin = nullptr;
    m_sensitivity_spin = nullptr;
    m_qtc_type_combo = nullptr;
    m_st_point_spin = nullptr;
    m_min_rate_spin = nullptr;
    m_max_rate_spin = nullptr;
    m_min_r_amplitude_spin = nullptr;
    m_max_r_amplitude_spin = nullptr;
    m_artifact_y_combo = nullptr;
    m_artifact_x_combo = nullptr;
    m_min_activity_spin = nullptr;
    m_max_activity_spin = nullptr;
    m_min_noise_spin = nullptr;
    m_max_noise_spin = nullptr;
    m_min_minimum_spin = nullptr;
    m_max_minimum_spin = nullptr;
    m_group_cycles_list = nullptr;
    m_p_begin_method_combo = nullptr;
    m_isoelectric_combo = nullptr;
    m_p_begin_percent_spin = nullptr;
    m_p_end_method_combo = nullptr;
    m_p_end_percent_spin = nullptr;
    m_t_begin_method_combo = nullptr;
    m_t_begin_percent_spin = nullptr;
    m_t_end_method_combo = nullptr;
    m_t_end_percent_spin = nullptr;
    m_q_begin_method_combo = nullptr;
    m_s_end_method_combo = nullptr;
    m_q_begin_percent_spin = nullptr;
    m_s_end_percent_spin = nullptr;

    m_classifier.Clear();
    m_beat_windows.clear();
    m_beat_window_start = 0;
    m_beat_window_end = 0;
    // Raised from the start so that the first Calculate runs a detection. m_regroup can start
    // lowered because UpdateClassifierData raises it itself once it has beats to sort.
    m_reclassify = true;
    m_regroup = false;
    m_range_start = 0;
    m_range_end = 0;
    m_sample_rate = 100.0f;
    m_r_marks.clear();
    m_channel_id = 0;
    m_display_channel = nullptr;
    m_average_beat.clear();
    m_average_qrs_aligned.clear();
    // Not-a-number stands for an R-R interval that is not known yet. The group number -1 below
    // matches no real group, so the first call of AverageOfGroup computes an average and does not
    // take the empty one for a result.
    m_average_shortest_rr = std::numeric_limits<double>::quiet_NaN();
    m_average_group = -1;
    m_group_rates.clear();
    m_filled_ticks.clear();
    // The slots come in pairs, maximum before minimum: 0-1 channel Y range, 2-3 X range of the
    // averaged-beat window, 4-5 and 6-7 artifact data range for Y and X, 8-9 and 10-11 artifact
    // range shown for Y and X, 12-13 and 14-15 waterfall Y and X. ArtifactAxis, StoreArtifactAxis
    // and ScaleOfView rely on this layout.
    std::fill(std::begin(m_axis_limits), std::end(m_axis_limits), 0.0);
    m_autoscale_ecg_x = true;
    m_autoscale_ecg_y = true;
    m_autoscale_artifact_x = true;
    m_autoscale_artifact_y = true;
    m_autoscale_waterfall_x = true;
    m_autoscale_waterfall_y = true;
    m_upper_threshold = 0.0f;
    m_lower_threshold = 0.0f;
    m_derivative_max = 0.0;
    m_derivative_min = 0.0;
    m_sensitivity = 2.0f;

    // The base's configuration for this module.
    m_num_labels = ONLINE_ECG_COLUMNS;
    m_short_labels = Online_ECG_Short_Labels;
    m_long_labels = Online_ECG_Long_Labels;
    m_units.clear();
    m_help_page = &ECG_Algorithms;
    m_export_name = wxT("ECG Data");
    m_title_prefix = _("ECG Calculations : ");
    // The sheet row of a group is its index plus this offset. ShowCyclesInCurrentGroup adds it and
    // OnTableCellSelected subtracts it, so both follow if it changes.
    m_units_row = 0;
    m_num_rows = 0;
    m_num_samples = 0;
    m_graph_view = 0;
    m_recalc_pending = false;
    m_graph_pending = false;
    // A value of exactly -1 is a missing value in every column but the amplitudes (14 to 20).
    m_missing_params.set();
    for (size_t p = 14; p <= 20; ++p)
        m_missing_params.reset(p);
}

// The base's Create comes first, because the axis panels and the setup pane adjusted below have to
// exist, and because the order of event binding matters in BindEcgEvents.
bool CECGcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    CCalculationsDialogBase::Create(parent, id, caption, pos, size, style);
    BindEcgEvents();
    // Opens maximized where the desktop allows.
    SetModuleOpeningSize(size);
    Maximize(true);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    HalveSetupPanes();
    Refresh();
    return true;
}

// Of two handlers bound for the same event and identity, wxWidgets calls the one bound later
// first, and goes on to the earlier one only if the event is skipped. Calling this before the base
// has bound its own handlers would reverse who gets the event.
void CECGcalculationsdialog::BindEcgEvents()
{
    // Bound after the base, so these take the events the base binds for the same identities.
    Bind(wxEVT_COMBOBOX, &CECGcalculationsdialog::OnClassifierChanged, this, ID_DATA_RANGE);
    Bind(wxEVT_COMBOBOX, &CECGcalculationsdialog::OnECGChComboboxSelected, this, ID_ECG_CHANNEL);
    Bind(wxEVT_BUTTON, &CECGcalculationsdialog::OnPresetComboboxSelected, this, ID_LOAD_PRESETS);
    Bind(wxEVT_BUTTON, &CECGcalculationsdialog::OnArtifactPlotButtonClick, this, ID_ARTIFACT_PLOT);
    Bind(wxEVT_BUTTON, &CECGcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_BUTTON, &CECGcalculationsdialog::OnGetParamFromGraphClick, this, ID_GET_PARAMETERS);
    // This binds a range of identities, both ends included. The method boxes must stay numbered
    // between these two, and a new identity placed among them would be caught here as well. The
    // percent and artifact spins below are bound the same way.
    Bind(wxEVT_COMBOBOX, &CECGcalculationsdialog::OnClassifierChanged, this, ID_P_BEGIN_METHOD, ID_S_END_METHOD);
    Bind(wxEVT_COMBOBOX, &CECGcalculationsdialog::OnClassifierChanged, this, ID_AVERAGE_UNIT);
    // The floating spins report their changes as double-spin events, the others as spin events.
    Bind(wxEVT_SPINCTRLDOUBLE, &CECGcalculationsdialog::OnClassifierDataChanged, this, ID_P_BEGIN_PERCENT,
         ID_S_END_PERCENT);
    // The rate limits are whole-number spins and the other artifact limits are floating ones,
    // hence two event types leading to one handler.
    Bind(wxEVT_SPINCTRL, &CECGcalculationsdialog::OnArtifactDataChanged, this, ID_MIN_RATE, ID_MAX_RATE);
    Bind(wxEVT_SPINCTRLDOUBLE, &CECGcalculationsdialog::OnArtifactDataChanged, this, ID_MIN_R_AMPLITUDE,
         ID_MAX_ACTIVITY);
    for (int id : {ID_SENSITIVITY, ID_MAX_PR, ID_MAX_RT, ID_PRE_P_BASELINE, ID_QRS_WIDTH, ID_ST_POINT})
        Bind(wxEVT_SPINCTRL, &CECGcalculationsdialog::OnClassifierDataChanged, this, id);
    // The cursors on the raw graph bound the selection that is analysed, so moving them puts the
    // detection out of date just as a changed setting does.
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CECGcalculationsdialog::OnClassifierChanged, this, ID_RAW_GRAPH);
    Bind(wxEVT_SPINCTRL, &CECGcalculationsdialog::OnValidCyclesChanged, this, ID_AVERAGE);
    Bind(wxEVT_LISTBOX, &CECGcalculationsdialog::OnGroupSelected, this, ID_CYCLE_LIST);
    Bind(wxEVT_LISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_GROUP_CYCLES);
    Bind(wxEVT_CHECKLISTBOX, &CECGcalculationsdialog::OnECGCyclesChanged, this, ID_GROUP_CYCLES);
    // A new QTc type goes to the base's graph handler, not to one of the handlers here that raise
    // m_reclassify or m_regroup.
    Bind(wxEVT_COMBOBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_QTC_TYPE);
    Bind(wxEVT_MENU, &CECGcalculationsdialog::OnViewECGGraph, this, ID_VIEW_ECG_GRAPH);
    Bind(wxEVT_MENU, &CECGcalculationsdialog::OnViewArtifactGraph, this, ID_VIEW_ARTIFACT_GRAPH);
    Bind(wxEVT_MENU, &CECGcalculationsdialog::OnViewWaterFallGraph, this, ID_VIEW_WATERFALL_GRAPH);
    // The lower graph reports a moved wave marker and a moved limit rectangle with the same event.
    // OnXYCursorChanged tells them apart by the view shown.
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CECGcalculationsdialog::OnXYCursorChanged, this, ID_XY_GRAPH);
    Bind(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, &CECGcalculationsdialog::OnGraphDoubleClick, this, ID_XY_GRAPH);
}

// ---------------------------------------------------------------------------------------------
// Setup panel

void CECGcalculationsdialog::CreateSetupPanelControls()
{
    // Builds the notebook pages on the left and the two check lists on the right. The controls
    // belong to their parent windows, and the members are plain pointers for reading and writing
    // them. The starting values given here are what ReadControls returns until a stored record is
    // loaded.
    const long sunken = wxSUNKEN_BORDER;
    auto* panel_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_setup_panel->SetSizer(panel_sizer);
    auto* left = new wxBoxSizer(wxVERTICAL);
    panel_sizer->Add(left, 1, wxEXPAND);
    m_notebook = new wxNotebook(m_setup_panel, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, 0, wxT("notebook"));
    left->Add(m_notebook, 1, wxEXPAND | wxALL, 5);
    auto* calculate_row = new wxBoxSizer(wxHORIZONTAL);
    left->Add(calculate_row, 0, wxEXPAND);
    // The base's status line below the panes reports the calculation's progress.
    calculate_row->Add(new wxButton(m_setup_panel, ID_CALCULATE, _("Calculate")), 0, wxALL, 5);

    // Channels.
    auto* channels = new wxPanel(m_notebook, ID_CHANNELS_PAGE, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | sunken);
    auto* channels_grid = new wxFlexGridSizer(2, 0, 0);
    channels->SetSizer(channels_grid);
    channels_grid->Add(new wxStaticText(channels, wxID_STATIC, _("ECG Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Left empty here: the entries depend on the document, and LoadParameterData fills them in.
    m_ecg_channel_combo = new wxComboBox(channels, ID_ECG_CHANNEL, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                         nullptr, wxCB_READONLY);
    channels_grid->Add(m_ecg_channel_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    channels_grid->Add(new wxStaticText(channels, wxID_STATIC, _("Data Range")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The position in this list is stored as params[0], and UpdateClassifierData tests it by
    // number: 0 is the selection between the cursors, 1 the block and 2 the whole file.
    m_data_range_combo = MakeEcgCombo(channels, ID_DATA_RANGE, EcgChoices({"Selection", "Current Block", "Complete File"}), 0);
    channels_grid->Add(m_data_range_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_notebook->AddPage(channels, _("Channels"));

    // Settings.
    auto* settings = new wxScrolledWindow(m_notebook, ID_SETTINGS_PAGE, wxDefaultPosition, wxSize(100, 100),
                                          wxHSCROLL | wxVSCROLL | sunken);
    // A scrolled window without a scroll rate does not scroll, so controls outside the page's
    // visible area could not be reached.
    settings->SetScrollRate(1, 1);
    auto* settings_sizer = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(settings_sizer);
    auto* settings_grid = new wxFlexGridSizer(3, 0, 0);
    settings_sizer->Add(settings_grid, 0, wxALL, 2);
    auto label = [](wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_STATIC, text); };
    const int label_flags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
    settings_grid->Add(label(settings, _("Average")), 0, label_flags, 3);
    m_average_spin = NewIntSpin(settings, ID_AVERAGE, 1, 100, 5, 60);
    settings_grid->Add(m_average_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Unlike the other boxes this one accepts typed text, so it can have no selection at all.
    // ReadControls allows for that. Position 1 means seconds.
    m_average_unit_combo = MakeEcgCombo(settings, ID_AVERAGE_UNIT, EcgChoices({"beats", "seconds"}), 0, wxCB_DROPDOWN);
    settings_grid->Add(m_average_unit_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // One line of the settings grid. It holds the address of the member pointer, so the loop below
    // can create the control and store it in the right member.
    struct SpinRow
    {
        const char* text;
        wxSpinCtrl** member;
        int id;
        int low;
        int initial;
    };
    const SpinRow rows[] = {{"Typical QRS width", &m_qrs_width_spin, ID_QRS_WIDTH, 1, 35},
                            {"Pre-P Baseline", &m_pre_p_baseline_spin, ID_PRE_P_BASELINE, 1, 20},
                            {"Maximum P-R", &m_max_pr_spin, ID_MAX_PR, 1, 100},
                            {"Maximum RT", &m_max_rt_spin, ID_MAX_RT, 1, 200}};
    for (const SpinRow& row : rows) {
        settings_grid->Add(label(settings, wxGetTranslation(wxString::FromUTF8(row.text))), 0, label_flags, 3);
        *row.member = NewIntSpin(settings, row.id, row.low, 1000, row.initial, 60);
        settings_grid->Add(*row.member, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        settings_grid->Add(label(settings, _("ms")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    // Places up to three controls in a row of their own, outside the grid, so that long texts do
    // not widen the grid's columns. A null entry is left out, which is how rows without a unit
    // text are made.
    auto add_row = [&](wxWindow* first, wxWindow* second, wxWindow* third) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        settings_sizer->Add(row, 0, wxALL, 2);
        for (wxWindow* w : {first, second, third})
            if (w)
                row->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    };
    // The position in the list is what ReadControls stores, so the order of the formulas must stay
    // as it is for saved records to keep their meaning.
    m_qtc_type_combo =
        MakeEcgCombo(settings, ID_QTC_TYPE, EcgChoices({"Bazett", "Fridericia", "Framingham", "Hodge"}), 0);
    add_row(label(settings, _("QTc type")), m_qtc_type_combo, nullptr);
    m_st_point_spin = NewIntSpin(settings, ID_ST_POINT, 0, 1000, 50, 60);
    add_row(label(settings, _("Measure ST Elevation at ")), m_st_point_spin, label(settings, _("ms after QRS")));
    m_isoelectric_combo = MakeEcgCombo(
        settings, ID_ISOELECTRIC,
        EcgChoices({"Flattest stretch before the QRS", "Mean of PreP points only", "Zero"}), 0);
    add_row(label(settings, _("Isolelectric Line is ")), m_isoelectric_combo, nullptr);
    // The thresholds are the derivative's extremes divided by this number, so a larger value
    // lowers the threshold and lets smaller deflections count. The starting value 2 puts it at
    // half the extreme.
    m_sensitivity_spin = NewIntSpin(settings, ID_SENSITIVITY, 2, 100, 2, 60);
    add_row(label(settings, _("Cycle Detection Threshold Sensitivity")), m_sensitivity_spin, nullptr);
    settings_sizer->Add(new wxButton(settings, ID_LOAD_PRESETS, _("Load Presets...")), 0, wxALL, 5);
    // Takes the scrollable area from the sizer, so it has to come after the last control has been
    // added. The other two scrolled pages do the same at their end.
    settings->FitInside();
    m_notebook->AddPage(settings, _("Settings"));

    // Artifact Removal.
    // Scrolled like the other pages of controls: its rows are wider than the set-up pane.
    auto* artifacts = new wxScrolledWindow(m_notebook, ID_ARTIFACT_PAGE, wxDefaultPosition, wxSize(100, 100),
                                           wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL | sunken);
    artifacts->SetScrollRate(1, 1);
    auto* artifact_sizer = new wxBoxSizer(wxVERTICAL);
    artifacts->SetSizer(artifact_sizer);
    // Five columns, so that a row reads as an inequality: low limit, "<", name, "<=", high limit.
    // add_limits must therefore add exactly five controls for each quantity.
    auto* limits = new wxFlexGridSizer(5, 0, 0);
    artifact_sizer->Add(limits, 0, wxALL, 2);
    auto add_limits = [&](wxWindow* low, const wxString& name, wxWindow* high) {
        limits->Add(low, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        limits->Add(label(artifacts, _("<")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        limits->Add(label(artifacts, name), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        limits->Add(label(artifacts, _("<= ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        limits->Add(high, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    m_min_rate_spin = NewIntSpin(artifacts, ID_MIN_RATE, 0, 1000, 10, 75);
    m_max_rate_spin = NewIntSpin(artifacts, ID_MAX_RATE, 0, 10000, 1000, 75);
    add_limits(m_min_rate_spin, _("Rate (bpm)"), m_max_rate_spin);
    m_min_r_amplitude_spin = MakeEcgFloatSpin(artifacts, ID_MIN_R_AMPLITUDE, -10000, 10000, 0, 75);
    m_max_r_amplitude_spin = MakeEcgFloatSpin(artifacts, ID_MAX_R_AMPLITUDE, 0, 10000, 10, 75);
    add_limits(m_min_r_amplitude_spin, _("R Amplitude"), m_max_r_amplitude_spin);
    m_min_activity_spin = MakeEcgFloatSpin(artifacts, ID_MIN_ACTIVITY, -10000, 10000, -10000, 75);
    m_max_activity_spin = MakeEcgFloatSpin(artifacts, ID_MAX_ACTIVITY, -10000, 10000, 10000, 75);
    add_limits(m_min_activity_spin, _("Activity"), m_max_activity_spin);
    m_min_noise_spin = MakeEcgFloatSpin(artifacts, ID_MIN_NOISE, -10000, 10000, 0, 75);
    m_max_noise_spin = MakeEcgFloatSpin(artifacts, ID_MAX_NOISE, -10000, 10000, 10000, 75);
    add_limits(m_min_noise_spin, _("Noise"), m_max_noise_spin);
    m_min_minimum_spin = MakeEcgFloatSpin(artifacts, ID_MIN_MINIMUM, -10000, 10000, 0, 75);
    m_max_minimum_spin = MakeEcgFloatSpin(artifacts, ID_MAX_MINIMUM, -10000, 10000, 10000, 75);
    add_limits(m_min_minimum_spin, _("Minimum"), m_max_minimum_spin);
    // The positions in this list serve directly as quantity numbers: ArtifactQuantity returns the
    // box's selection, and OnArtifactCursorChanged indexes its table of spins with it. Both boxes
    // share the list. Y starts on the R amplitude (1) and X on the rate (0).
    m_artifact_quantities = EcgChoices({"Rate", "R Amplitude", "Activity", "Noise", "Minimum"});
    auto* plot_row = new wxBoxSizer(wxHORIZONTAL);
    artifact_sizer->Add(plot_row, 0, wxALL, 2);
    plot_row->Add(new wxButton(artifacts, ID_ARTIFACT_PLOT, _("Plot")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_artifact_y_combo = MakeEcgCombo(artifacts, ID_ARTIFACT_Y, m_artifact_quantities, 1);
    plot_row->Add(m_artifact_y_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    plot_row->Add(label(artifacts, _("vs.")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_artifact_x_combo = MakeEcgCombo(artifacts, ID_ARTIFACT_X, m_artifact_quantities, 0);
    plot_row->Add(m_artifact_x_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    artifacts->FitInside();
    m_notebook->AddPage(artifacts, _("Artifact Removal"));

    // Detection Algorithms.
    auto* detection = new wxScrolledWindow(m_notebook, ID_DETECTION_PAGE, wxDefaultPosition, wxSize(100, 100),
                                           wxHSCROLL | wxVSCROLL | sunken);
    detection->SetScrollRate(1, 1);
    auto* detection_grid = new wxFlexGridSizer(4, 0, 0);
    detection->SetSizer(detection_grid);
    const wxArrayString crossing = EcgChoices({"IsoElectric Crossing +"});
    // One wave boundary: its method box, its percent spin and the amplitude the percentage refers
    // to. As with the settings rows, the member addresses let one loop create and store the
    // controls.
    struct BoundaryRow
    {
        const char* text;
        wxComboBox** method;
        int method_id;
        wxArrayString methods;
        CFloatSpin** percent;
        int percent_id;
        const char* unit;
    };
    const BoundaryRow boundaries[] = {
        {"Begin of P wave :", &m_p_begin_method_combo, ID_P_BEGIN_METHOD, crossing, &m_p_begin_percent_spin,
         ID_P_BEGIN_PERCENT, "% of P Amplitude"},
        {"End of P wave :", &m_p_end_method_combo, ID_P_END_METHOD, crossing, &m_p_end_percent_spin,
         ID_P_END_PERCENT, "% of P Amplitude"},
        {"Begining of Q wave :", &m_q_begin_method_combo, ID_Q_BEGIN_METHOD,
         EcgChoices({"+ve IsoElec. Cross. +", "-ve IsoElec. Cross. +"}), &m_q_begin_percent_spin, ID_Q_BEGIN_PERCENT,
         "% of R Amplitude"},
        {"End of S wave :", &m_s_end_method_combo, ID_S_END_METHOD, crossing, &m_s_end_percent_spin,
         ID_S_END_PERCENT, "% of R Amplitude"},
        {"Begin of T wave :", &m_t_begin_method_combo, ID_T_BEGIN_METHOD, crossing, &m_t_begin_percent_spin,
         ID_T_BEGIN_PERCENT, "% of T Amplitude"},
        {"End of T wave :", &m_t_end_method_combo, ID_T_END_METHOD, crossing, &m_t_end_percent_spin,
         ID_T_END_PERCENT, "% of T Amplitude"},
    };
    for (const BoundaryRow& row : boundaries) {
        detection_grid->Add(label(detection, wxGetTranslation(wxString::FromUTF8(row.text))), 0, label_flags, 3);
        *row.method = MakeEcgCombo(detection, row.method_id, row.methods, 0);
        detection_grid->Add(*row.method, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        *row.percent = MakeEcgFloatSpin(detection, row.percent_id, -100, 100, 0, 80);
        detection_grid->Add(*row.percent, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        detection_grid->Add(label(detection, wxGetTranslation(wxString::FromUTF8(row.unit))), 0,
                            wxALIGN_CENTER_VERTICAL | wxALL, 3);
    }
    detection_grid->Add(new wxButton(detection, ID_GET_PARAMETERS, _("Get Parameters")), 0, wxALL, 3);
    detection_grid->Add(label(detection, _("from graph")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    detection->FitInside();
    m_notebook->AddPage(detection, _("Detection Algorithms"));

    // Outliers.
    m_info_text = new wxTextCtrl(m_notebook, ID_OUTLIER_TEXT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE, wxDefaultValidator, wxT("text"));
    m_notebook->AddPage(m_info_text, _("Outliers"));

    // The group list and the beats of the selected group.
    auto add_list = [&](const wxString& title, int id) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        panel_sizer->Add(column, 0, wxEXPAND | wxALL, 2);
        column->Add(label(m_setup_panel, title), 0, wxALL, 2);
        // A line's selection and its tick are independent. The selection chooses what is shown.
        // The tick decides what counts: a group in the summaries, a beat in its group's average.
        auto* list = new wxCheckListBox(m_setup_panel, id, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                        wxLB_SINGLE | wxLB_ALWAYS_SB);
        column->Add(list, 1, wxEXPAND | wxALL, 2);
        return list;
    };
    // In spite of its name, m_cycle_list lists the groups. The beats of the selected group are in
    // m_group_cycles_list.
    m_cycle_list = add_list(_("Group"), ID_CYCLE_LIST);
    m_group_cycles_list = add_list(_("Cycles in Group"), ID_GROUP_CYCLES);
}

// ---------------------------------------------------------------------------------------------
// Document and record

int CECGcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    // The base has to take the document first, because LoadParameterData reads the channel titles
    // from m_doc and the stored settings from m_calc_data.
    UpdateBaseDialogWithData(doc, kAnalysisType);
    LoadParameterData();
    return 1;
}

// Collects the setup pane into one ECGSettings. Before the pane is built it returns the
// structure's default values. One spin is tested for all the controls, since they are created
// together. The method for the beginning of the P wave is not collected: its list has a single
// entry, and LoadParameterData selects it.
ECGSettings CECGcalculationsdialog::ReadControls() const
{
    ECGSettings s;
    if (!m_sensitivity_spin)
        return s;
    s.m_data_range = ComboIndex(m_data_range_combo);
    s.m_sensitivity = m_sensitivity_spin->GetValue();
    s.m_average = m_average_spin->GetValue();
    // The unit box is editable: a typed text counts as "seconds" only when it reads so.
    s.m_average_seconds = m_average_unit_combo->GetSelection() == 1 ||
                          (m_average_unit_combo->GetSelection() == wxNOT_FOUND &&
                           m_average_unit_combo->GetValue() == _("seconds"));
    s.m_min_rate = m_min_rate_spin->GetValue();
    s.m_max_rate = m_max_rate_spin->GetValue();
    s.m_qrs_width = m_qrs_width_spin->GetValue();
    s.m_pre_p_baseline = m_pre_p_baseline_spin->GetValue();
    s.m_max_pr = m_max_pr_spin->GetValue();
    s.m_max_rt = m_max_rt_spin->GetValue();
    s.m_st_point = m_st_point_spin->GetValue();
    s.m_qtc_type = ComboIndex(m_qtc_type_combo);
    s.m_min_r_amplitude = m_min_r_amplitude_spin->GetValue();
    s.m_max_r_amplitude = m_max_r_amplitude_spin->GetValue();
    s.m_min_activity = m_min_activity_spin->GetValue();
    s.m_max_activity = m_max_activity_spin->GetValue();
    s.m_min_noise = m_min_noise_spin->GetValue();
    s.m_max_noise = m_max_noise_spin->GetValue();
    s.m_min_minimum = m_min_minimum_spin->GetValue();
    s.m_max_minimum = m_max_minimum_spin->GetValue();
    s.m_isoelectric = ComboIndex(m_isoelectric_combo);
    s.m_p_begin_percent = m_p_begin_percent_spin->GetValue();
    s.m_p_end_method = ComboIndex(m_p_end_method_combo);
    s.m_p_end_percent = m_p_end_percent_spin->GetValue();
    s.m_q_begin_method = ComboIndex(m_q_begin_method_combo);
    s.m_q_begin_percent = m_q_begin_percent_spin->GetValue();
    s.m_s_end_method = ComboIndex(m_s_end_method_combo);
    s.m_s_end_percent = m_s_end_percent_spin->GetValue();
    s.m_t_begin_method = ComboIndex(m_t_begin_method_combo);
    s.m_t_begin_percent = m_t_begin_percent_spin->GetValue();
    s.m_t_end_method = ComboIndex(m_t_end_method_combo);
    s.m_t_end_percent = m_t_end_percent_spin->GetValue();
    return s;
}

// The reverse of ReadControls. A field added there needs its line here too: SaveParameterData
// reads the controls back, so a loaded value that was not shown would be overwritten by whatever
// its control held.
void CECGcalculationsdialog::ShowSettings(const ECGSettings& s)
{
    if (!m_sensitivity_spin)
        return;
    SelectIndex(m_data_range_combo, s.m_data_range);
    m_sensitivity_spin->SetValue(s.m_sensitivity);
    m_average_spin->SetValue(s.m_average);
    SelectIndex(m_average_unit_combo, s.m_average_seconds ? 1 : 0);
    m_qrs_width_spin->SetValue(s.m_qrs_width);
    m_pre_p_baseline_spin->SetValue(s.m_pre_p_baseline);
    m_max_pr_spin->SetValue(s.m_max_pr);
    m_max_rt_spin->SetValue(s.m_max_rt);
    m_st_point_spin->SetValue(s.m_st_point);
    SelectIndex(m_qtc_type_combo, s.m_qtc_type);
    m_min_rate_spin->SetValue(s.m_min_rate);
    m_max_rate_spin->SetValue(s.m_max_rate);
    m_min_r_amplitude_spin->SetValue(s.m_min_r_amplitude);
    m_max_r_amplitude_spin->SetValue(s.m_max_r_amplitude);
    m_min_activity_spin->SetValue(s.m_min_activity);
    m_max_activity_spin->SetValue(s.m_max_activity);
    m_min_noise_spin->SetValue(s.m_min_noise);
    m_max_noise_spin->SetValue(s.m_max_noise);
    m_min_minimum_spin->SetValue(s.m_min_minimum);
    m_max_minimum_spin->SetValue(s.m_max_minimum);
    SelectIndex(m_isoelectric_combo, s.m_isoelectric);
    m_p_begin_percent_spin->SetValue(s.m_p_begin_percent);
    SelectIndex(m_p_end_method_combo, s.m_p_end_method);
    m_p_end_percent_spin->SetValue(s.m_p_end_percent);
    SelectIndex(m_q_begin_method_combo, s.m_q_begin_method);
    m_q_begin_percent_spin->SetValue(s.m_q_begin_percent);
    SelectIndex(m_s_end_method_combo, s.m_s_end_method);
    m_s_end_percent_spin->SetValue(s.m_s_end_percent);
    SelectIndex(m_t_begin_method_combo, s.m_t_begin_method);
    m_t_begin_percent_spin->SetValue(s.m_t_begin_percent);
    SelectIndex(m_t_end_method_combo, s.m_t_end_method);
    m_t_end_percent_spin->SetValue(s.m_t_end_percent);
}

// Fills the channel box, chooses a channel, shows the stored settings and then loads the channel's
// samples. The box must exist, but a missing document is allowed and gives an empty list.
void CECGcalculationsdialog::LoadParameterData()
{
    if (!m_ecg_channel_combo)
        return;
    m_ecg_channel_combo->Clear();
    // The map is ordered by channel number, so "first" and "last" in the choice below mean the
    // lowest and the highest number.
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    // Without a stored channel: the last channel titled ECG that records a voltage, else the first
    // channel recording a voltage, else the last titled ECG, else the first.
    const int wanted = m_calc_data.m_channels.empty() ? -1 : m_calc_data.m_channels[0];
    int ecg_entry = -1;
    int voltage_entry = -1;
    int ecg_voltage_entry = -1;
    bool found = false;
    for (const auto& [id, title] : titles) {
        // The channel number is attached to the entry as client data, because the entry's position
        // in the box need not equal the channel's number.
        const int at = m_ecg_channel_combo->Append(title, reinterpret_cast<void*>(static_cast<wxIntPtr>(id)));
        int key = id;
        const CDisplayChannel* channel = m_doc->FindDsplChannelByMappedIndex(key);
        const bool voltage =
            channel && channelunits::Suits(channel->GetUnitName(), channelunits::Kind::Voltage);
        // Later matches overwrite the two ECG entries, while voltage_entry keeps its first. Take a
        // voltage channel "Lead" at entry 0 and "ECG" without a voltage at entry 1: the result is
        // entry 0. If entry 2 is an "ECG 2" that records a voltage, the result is entry 2.
        if (title.Contains(_("ECG"))) {
            ecg_entry = at;
            if (voltage)
                ecg_voltage_entry = at;
        }
        if (voltage && voltage_entry < 0)
            voltage_entry = at;
        if (id == wanted) {
            m_ecg_channel_combo->SetSelection(at);
            found = true;
        }
    }
    // This also applies when a channel is stored but the document does not list it. With no
    // channels at all the box stays without a selection.
    if (!found && m_ecg_channel_combo->GetCount() > 0)
        m_ecg_channel_combo->SetSelection(ecg_voltage_entry >= 0 ? ecg_voltage_entry
                                          : voltage_entry >= 0   ? voltage_entry
                                          : ecg_entry >= 0       ? ecg_entry
                                                                 : 0);
    if (m_calc_data.m_channels.empty())
        m_calc_data.m_channels.push_back(ChosenChannel(m_ecg_channel_combo));

    // The settings start from what the controls show, so a field that the stored record leaves
    // untouched keeps its control's value.
    ECGSettings s = ReadControls();
    LoadECGSettings(m_calc_data.m_params, s);
    ShowSettings(s);
    SelectIndex(m_p_begin_method_combo, 0);
    // Comes last because loading the channel reads the least rate from its spin, which must
    // already show the stored setting.
    OnChChanged();
}

// Writes the controls into the record, then derives the averaged beat's X window from it and
// renews the report text. Code that changes a control and needs the record to follow calls this,
// as detection and grouping do before they read the parameters.
void CECGcalculationsdialog::SaveParameterData()
{
    if (!m_sensitivity_spin)
        return;
    const ECGSettings s = ReadControls();
    m_sensitivity = static_cast<float>(s.m_sensitivity);
    SaveECGSettings(s, m_calc_data.m_params);
    const ECGBeatWindow window = ECGBeatWindowOf(m_calc_data.m_params);
    m_axis_limits[2] = window.m_x_max;
    m_axis_limits[3] = window.m_x_min;
    // A range the user set by hand is kept. Otherwise the ECG graph's X range follows the window,
    // which can change with the settings just saved.
    if (m_autoscale_ecg_x) {
        m_xy_scale[0] = window.m_x_max;
        m_xy_scale[1] = window.m_x_min;
    }
    if (!m_display_channel)
        return;
    m_report = FormatECGSettingsReport(m_calc_data.m_params, m_display_channel->GetTitle(), m_sel_start, m_sel_duration);
}

// ---------------------------------------------------------------------------------------------
// Channel

void CECGcalculationsdialog::OnChChanged()
{
    // When no channel could be taken, the samples, thresholds and graph of the earlier one are
    // left as they are.
    if (!TakeChosenChannel(m_ecg_channel_combo, m_channel_id, m_display_channel) || !m_display_channel)
        return;

    m_sel_start = CDisplayChannel::m_data_start_time;
    m_sample_rate = CDisplayChannel::m_current_display_speed;
    ApplyDisplayMinorGrid();
    m_axis_limits[0] = m_display_channel->GetYMax();
    m_axis_limits[1] = m_display_channel->GetYMin();

    m_num_samples = std::max(0, m_display_channel->GetSize());
    const size_t n = static_cast<size_t>(m_num_samples);
    m_raw_samples.assign(n, 0.0f);
    m_r_marks.assign(n, 0.0f);
    m_channel_data.clear();
    // Two copies of the channel are kept. m_raw_samples holds values scaled for the graph and is
    // used for drawing. m_channel_data holds the channel's values themselves and is what the
    // threshold and R-wave searches read.
    for (size_t i = 0; i < n; ++i) {
        m_raw_samples[i] = m_display_channel->GetScaledDataForGraph(static_cast<int>(i));
        m_channel_data.push_back(static_cast<float>(m_display_channel->GetOfflineValueAtCursor(static_cast<long>(i))));
    }
    const double least_rate = m_min_rate_spin ? m_min_rate_spin->GetValue() : 0.0;
    // Finds the extremes of the signal's derivative, from which UpdateClassifierData later makes
    // its thresholds. The least rate used is remembered below, so that the search is repeated only
    // when that setting has changed.
    const ECGThresholds extremes =
        ECGDetectionThresholds(m_channel_data, m_sample_rate, m_sensitivity, &m_derivative_data, least_rate);
    m_extremes_least_rate = least_rate;
    // Brings the derivative to one entry per sample, with any entries added at the end set to
    // zero.
    m_derivative_data.resize(n, 0.0f);
    m_derivative_max = extremes.m_derivative_max;
    m_derivative_min = extremes.m_derivative_min;
    // The ECG graph's Y range follows the channel's display range.
    if (m_autoscale_ecg_y) {
        m_xy_scale[2] = m_axis_limits[0];
        m_xy_scale[3] = m_axis_limits[1];
    }

    if (m_raw_graph) {
        m_raw_graph->SetNumCursors(2, true, 1);
        // Passing no marks removes the R-wave marks of the channel shown before. MarkRWaves adds
        // new ones after a detection.
        m_raw_graph->UpdateData(m_raw_samples.data(), m_num_samples, 1, nullptr);
        long first = -1;
        long second = -1;
        // The cursors start at the positions CDisplayChannel holds, so a stretch already marked
        // there becomes the selection to analyse.
        CDisplayChannel::GetCursorPosition(first, second);
        m_raw_graph->SetCursors(static_cast<float>(first), static_cast<float>(second));
    }
    m_reclassify = true;
    m_recalc_pending = true;
}

// Just lowers the flag. The full calculation is slow, so in the code here it starts from the
// Calculate button or from a yes to the question in UpdateECGGraph, not from a change of cursor or
// setting.
void CECGcalculationsdialog::OnRawDataChanged()
{
    m_recalc_pending = false;
}

void CECGcalculationsdialog::UpdateGraph()
{
    // Lowered before drawing, so that a request raised during the drawing is not lost by clearing
    // it afterwards.
    m_graph_pending = false;
    // Ticking a group in or out of the summaries refills the sheet.
    if (m_num_rows > 0) {
        // m_filled_ticks holds the ticks that the summaries were last made with. Comparing whole
        // lists finds a change without a handler of its own, and skips the refill when just the
        // drawing is out of date.
        std::vector<bool> ticks = CycleTicks();
        if (ticks != m_filled_ticks) {
            m_filled_ticks = std::move(ticks);
            CalculateMeanSd();
        }
    }
    switch (m_graph_view) {
    case 0:
        UpdateECGGraph();
        break;
    case 1:
        DrawArtifactGraph();
        break;
    case 2:
        DrawWaterFallGraph();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Detection

void CECGcalculationsdialog::UpdateClassifierData()
{
    // Detects the beats. It reads the selection and the settings, turns the derivative's extremes
    // into thresholds, marks R waves on the raw graph, has the document collect the beats with
    // their sample windows, and finally groups them. The flag goes down first, so a dialog without
    // a channel does not try again until something raises it.
    m_reclassify = false;
    if (!m_display_channel || m_raw_samples.empty())
        return;
    wxBusyCursor busy;
    CProgress* progress = GetProgress();

    // The selection between the raw graph's cursors, in display points.
    int mode = 0;
    std::vector<float> cursors;
    if (m_raw_graph)
        m_raw_graph->GetCursorLocations(mode, cursors);
    const ECGSelection selection = ECGSelectionBetween(cursors, m_num_samples);
    m_range_start = selection.m_start;
    m_range_end = selection.m_end;
    const double display_speed = CDisplayChannel::m_current_display_speed;
    // Set before SaveParameterData below, whose report text quotes the duration. From point 200 to
    // point 1200 at 500 points per second it is 2 s. A speed of zero gives 0 and avoids the
    // division.
    m_sel_duration = display_speed > 0.0 ? (m_range_end - m_range_start) / display_speed : 0.0;

    SaveParameterData();
    std::vector<double>& params = m_calc_data.m_params;
    // The fixed positions used below, up to params[18], need a record of full length. With a
    // shorter one the method stops here and the beats found earlier stay.
    if (params.size() < static_cast<size_t>(kECGRecordSize))
        return;
    // The stretches the thresholds are read over follow the least rate the settings now hold.
    if (params[3] != m_extremes_least_rate) {
        // The signal is the same and only the stretches differ, so the derivative trace kept by
        // OnChChanged is not asked for again (null).
        const ECGThresholds extremes =
            ECGDetectionThresholds(m_channel_data, m_sample_rate, params[1], nullptr, params[3]);
        m_derivative_max = extremes.m_derivative_max;
        m_derivative_min = extremes.m_derivative_min;
        m_extremes_least_rate = params[3];
    }
    // Held at 1 or more, so the division cannot be by zero and the thresholds cannot lie beyond
    // the extremes. For example, extremes of 8 and -6 with a sensitivity of 2 give thresholds of 4
    // and -3.
    const double sensitivity = std::max(params[1], 1.0);
    m_upper_threshold = static_cast<float>(m_derivative_max / sensitivity);
    m_lower_threshold = static_cast<float>(m_derivative_min / sensitivity);
    // The document's search receives the thresholds through the record, so they have to be stored
    // before FindECG_R_Location is called.
    params[17] = m_upper_threshold;
    params[18] = m_lower_threshold;

    // The display pass marks the R waves on the raw graph.
    m_cycle_bounds = ECGDisplayRWaves(m_channel_data, m_num_samples, m_upper_threshold, m_lower_threshold,
                                      m_range_start, m_range_end, params[4], m_sample_rate);
    MarkRWaves(true);

    // The range handed to the data module: the block under the display centre or the file.
    const int range = static_cast<int>(params[0]);
    // From here on m_range_start and m_range_end may hold a code and no longer display points: -2
    // for the whole file, -1 for the block. This has to follow the display pass and the duration
    // above, which need real points. The next detection sets both afresh from the cursors.
    if (range == 2) {
        m_range_start = m_range_end = -2;
    } else if (range == 1) {
        m_range_start = m_range_end = -1;
    } else if (m_sample_rate > 0.0f) {
        // The start of the selection as a time: point 1500 at 500 samples per second is 3000 ms
        // after the start of the displayed data. Multiplying by 1000.0 keeps the product out of
        // integer arithmetic.
        m_sel_start = CDisplayChannel::m_data_start_time +
                      wxTimeSpan::Milliseconds(static_cast<long long>(m_range_start * 1000.0 / m_sample_rate));
    }

    // The windows are emptied together with the new list of records because entry k of both
    // describes beat k. Without a document both stay empty, and FindValidCycles then reports that
    // no cycles were found.
    std::vector<CECGClassifierData> records;
    m_beat_windows.clear();
    if (m_doc)
        m_doc->FindECG_R_Location(m_sel_start, m_channel_id, records, m_beat_windows, m_range_start, m_range_end,
                                  params, progress);
    m_classifier.SetBeats(std::move(records));
    // FindValidCycles returns at once unless this flag is up, and new beats do need sorting.
    m_regroup = true;
    FindValidCycles();
}

// Redraws the raw graph with 1 at each R wave and 0 elsewhere. The old marks are erased first, so
// calling it with false leaves none.
void CECGcalculationsdialog::MarkRWaves(bool heart_beats)
{
    std::fill(m_r_marks.begin(), m_r_marks.end(), 0.0f);
    // A single R wave makes no cycle, so at least two are needed before any is marked. Positions
    // outside the samples are passed over.
    if (heart_beats && m_cycle_bounds.size() >= 2)
        for (int r : m_cycle_bounds)
            if (r >= 0 && r < m_num_samples && static_cast<size_t>(r) < m_r_marks.size())
                m_r_marks[static_cast<size_t>(r)] = 1.0f;
    if (m_raw_graph)
        m_raw_graph->UpdateData(m_raw_samples.data(), m_num_samples, 1, m_r_marks.data());
}

// ---------------------------------------------------------------------------------------------
// Classification and groups

void CECGcalculationsdialog::FindValidCycles()
{
    // The flag makes a repeated call cheap. CalculateECGParameters calls this after
    // UpdateClassifierData has already done so, and the second call then ends here without asking
    // the user again.
    if (!m_regroup)
        return;
    CProgress* progress = GetProgress();
    ReportStatus(progress, _("Creating Groups"));
    m_regroup = false;
    SaveParameterData();
    if (m_classifier.BeatCount() < 1) {
        // A detection that found nothing leaves nothing of an earlier one listed.
        ClearGroups();
        ReportStatus(progress, _("No cycles found"));
        return;
    }
    // Only No lets the hand-made states go: Escape or the box's close button keeps them.
    if (m_cycles_edited &&
        wxMessageBox(_("Remember manually selected cycles?"), _("Outlier Detection"), wxYES_NO | wxICON_QUESTION,
                     this) == wxNO)
        m_cycles_edited = false;
    // A local copy lets the function passed below capture the document pointer alone. Beats can
    // come from blocks recorded at different speeds, so the classifier asks for the speed block by
    // block.
    CPtlDocument* doc = m_doc;
    m_classifier.Classify(m_calc_data.m_params, [doc](int block) {
        return doc ? static_cast<double>(doc->GetBlockSamplingSpeedByIndex(block)) : 0.0;
    });
    SortCyclesIntoGroups();
    ReportStatus(progress, _("Done: Creating Groups"));
}

// Divides the classified beats into groups and rebuilds the group list. It needs the beats'
// accepted states, so it runs after Classify. The list of beats is emptied as well, because its
// lines belonged to a group that no longer exists, and ShowCyclesInCurrentGroup fills it again.
void CECGcalculationsdialog::SortCyclesIntoGroups()
{
    if (m_classifier.BeatCount() < 1 || !m_cycle_list)
        return;
    CPtlDocument* doc = m_doc;
    // Time groups count the samples of each beat's own block. Beats lie inside the analysed
    // range, so the first group's boundary is its first beat's index plus the step.
    m_classifier.SortIntoGroups(m_calc_data.m_params, 0, [doc](int block) {
        return doc ? static_cast<double>(doc->GetBlockSamplingSpeedByIndex(block)) : 0.0;
    });
    m_cycle_list->Clear();
    for (int g = 0; g < m_classifier.GroupCount(); ++g) {
        // Groups are numbered from 1 for the user and from 0 in the code. A new group starts
        // ticked, so it counts in the summaries until the user takes it out.
        m_cycle_list->Append(wxString::Format(wxT("%d"), g + 1));
        m_cycle_list->Check(static_cast<unsigned>(g));
    }
    if (m_group_cycles_list)
        m_group_cycles_list->Clear();
    UpdateOutlierList();
}

void CECGcalculationsdialog::UpdateOutlierList()
{
    if (m_info_text)
        m_info_text->SetValue(m_classifier.OutlierText());
}

void CECGcalculationsdialog::ClearGroups()
{
    // The list holds the boundaries between groups, and a single boundary encloses none. The beats
    // themselves stay in the classifier, so the artifact plot can still show them.
    m_group_starts.assign(1, 0);
    if (m_cycle_list)
        m_cycle_list->Clear();
    if (m_group_cycles_list)
        m_group_cycles_list->Clear();
    if (m_info_text)
        m_info_text->Clear();
}

// Without a selection the answer is group 0, even if there are no groups. Callers must compare the
// result with GroupCount before using it.
int CECGcalculationsdialog::SelectedGroup() const
{
    const int g = m_cycle_list ? m_cycle_list->GetSelection() : wxNOT_FOUND;
    return g == wxNOT_FOUND ? 0 : g;
}

// Gives the selected group and its beats as first up to, but not including, last. A false result
// means that there is no such group or that its beats reach past m_beat_windows. Callers index the
// windows with k on the strength of this test.
bool CECGcalculationsdialog::SelectedGroupRange(int& g, int& first, int& last) const
{
    g = SelectedGroup();
    if (g >= m_classifier.GroupCount())
        return false;
    std::tie(first, last) = m_classifier.GroupRange(g);
    return static_cast<size_t>(last) <= m_beat_windows.size();
}

// Lists the beats of the selected group with their accepted states, selects its first beat and
// brings the group's row of the sheet into view. Returns 0 when a group was listed and 1 when
// there was nothing to list.
int CECGcalculationsdialog::ShowCyclesInCurrentGroup()
{
    if (!m_group_cycles_list)
        return 1;
    const int g = SelectedGroup();
    m_group_cycles_list->Clear();
    if (g >= m_classifier.GroupCount())
        return 1;
    const auto [first, last] = m_classifier.GroupRange(g);
    if (static_cast<size_t>(last) > m_beat_windows.size())
        return 1;
    for (int k = first; k < last; ++k) {
        // The number counts through the whole detection and not within the group: a group whose
        // first beat has index 10 starts with line "11".
        const unsigned line = m_group_cycles_list->Append(wxString::Format(wxT("%d"), k + 1));
        m_group_cycles_list->Check(line, m_classifier.IsAccepted(k));
    }
    if (m_group_cycles_list->GetCount() > 0)
        m_group_cycles_list->SetSelection(0);
    // The sheet may not have the row yet, for instance before any results are filled in, so the
    // row number is checked first.
    const int row = g + m_units_row;
    if (m_table && row < m_table->GetNumberRows()) {
        m_table->ClearSelection();
        m_table->SelectRow(row);
        m_table->MakeCellVisible(row, 0);
    }
    m_graph_pending = true;
    return 0;
}

// The whole calculation, from the settings to the filled sheet. Detection and grouping run only
// when their flags ask for it, while the averaging is done on each call that gets that far. It
// ends by listing the first group and asking for a redraw.
void CECGcalculationsdialog::CalculateECGParameters()
{
    if (!m_display_channel || m_raw_samples.empty())
        return;
    // UpdateClassifierData saves the controls itself. Without a new detection the record must be
    // brought up to date here, since the averaging reads it.
    if (m_reclassify)
        UpdateClassifierData();
    else
        SaveParameterData();
    // Needed when an artifact limit or the number of beats to average has changed but the
    // detection still holds. After a new detection the work has been done already and this returns
    // at once.
    FindValidCycles();
    if (!m_cycle_list)
        return;
    // Nothing of an earlier calculation stays beside settings that found no group.
    if (m_cycle_list->IsEmpty() || m_classifier.GroupCount() < 1) {
        ClearResults();
        if (m_classifier.BeatCount() > 0)
            ReportStatus(GetProgress(), m_classifier.NoGroupText(m_calc_data.m_params));
        return;
    }
    m_cycle_list->SetSelection(0);
    {
        // The inner block limits the busy cursor and the averager to the averaging. Both are gone
        // before the beats are listed.
        wxBusyCursor busy;
        CProgress* progress = GetProgress();
        ReportStatus(progress, _("Averaging Groups"));
        const CECGGroupAverager averager(m_classifier, m_beat_windows, [this](int block) { return BlockRate(block); });
        CECGGroupAverager::Result result = averager.Calculate(m_calc_data.m_params);
        // The status text is made from the result before its parts are moved into the members
        // below, after which the result could no longer be read.
        const wxString status = ECGCalculationStatus(result, m_calc_data.m_params);
        if (result.m_no_repeating_qrs) {
            // Noise alone: no group of heart beats is listed, no row of numbers, and the status
            // says why. The next calculation sorts the beats again and comes to the same.
            ClearGroups();
            ClearResults();
            // Without this flag, a second Calculate with unchanged settings would skip the
            // sorting, find the emptied group list and report that there is no group, which is a
            // different reason.
            m_regroup = true;
            // Nor does the raw graph mark what the detector took for R waves.
            MarkRWaves(false);
            ReportStatus(progress, status);
            return;
        }
        // Heart beats (after a verdict of noise on other settings): their R waves are marked.
        if (m_cycle_bounds.size() >= 2 && std::find(m_r_marks.begin(), m_r_marks.end(), 1.0f) == m_r_marks.end())
            MarkRWaves(true);
        m_row_values = std::move(result.m_rows);
        m_group_rates = std::move(result.m_rates);
        m_average_beat = std::move(result.m_last_average);
        m_average_qrs_aligned = std::move(result.m_last_qrs_aligned);
        m_average_shortest_rr = result.m_last_shortest_rr;
        // The averager hands back the average of its last group, so that is the one remembered:
        // with 5 rows it is group 4. With no rows the number becomes -1, which means none.
        m_average_group = static_cast<int>(m_row_values.size()) - 1;
        m_row_texts.clear();
        m_num_rows = static_cast<int>(m_row_values.size());
        // Recorded together with the fill below, so that the next UpdateGraph sees no difference
        // and does not fill the sheet a second time.
        m_filled_ticks = CycleTicks();
        CalculateMeanSd();
        ReportStatus(progress, status);
    }
    ShowCyclesInCurrentGroup();
    m_graph_pending = true;
}

// Works over the whole set of rows, since the group averager takes them together with their rates.
// The row count is renewed first so that it agrees with m_row_values.
void CECGcalculationsdialog::CalculateTPInterval()
{
    m_num_rows = static_cast<int>(m_row_values.size());
    CECGGroupAverager::CalculateTPInterval(m_row_values, m_group_rates);
}

// Empties the rows, the remembered average, the curves and the markers together, so that the sheet
// and the graph do not show parts of different calculations. The beats and the groups are not
// touched.
void CECGcalculationsdialog::ClearResults()
{
    m_row_values.clear();
    m_row_texts.clear();
    m_group_rates.clear();
    m_num_rows = 0;
    m_filled_ticks.clear();
    m_average_beat.clear();
    m_average_qrs_aligned.clear();
    m_average_shortest_rr = std::numeric_limits<double>::quiet_NaN();
    m_average_group = -1;
    // Called with the row count already at 0, so that the sheet is refilled without the old
    // numbers.
    CalculateMeanSd();
    m_beat_curves.clear();
    m_current_beat_curve.clear();
    m_average_beat_curve.clear();
    m_baseline_curve.clear();
    m_t_baseline_curve.clear();
    m_cursor_positions.clear();
    m_cursor_labels.clear();
    m_cursor_values.clear();
    if (m_xy_graph) {
        // The series are pointers to the curves, and clearing m_beat_curves above destroyed the
        // ones it held. The graph is therefore given an empty list, so that it is not left with
        // those addresses.
        m_graph_series.clear();
        m_series_colours.clear();
        m_series_styles.clear();
        m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
        m_xy_graph->SetNumCursors(1, m_cursor_positions, 1, m_cursor_labels, true, m_cursor_values);
        m_xy_graph->Refresh();
    }
}

// Sampling speed of the block a beat lies in. Without a document the display rate of the channel
// stands in for it.
double CECGcalculationsdialog::BlockRate(int block) const
{
    return m_doc ? static_cast<double>(m_doc->GetBlockSamplingSpeedByIndex(block)) : m_sample_rate;
}

// Makes the average of group g the remembered one, and computes it only if another group's is
// held. The test looks at the group number alone, so UpdateECGGraph does not rely on it and
// averages afresh, which takes in changed ticks. False means that the group has no average.
bool CECGcalculationsdialog::AverageOfGroup(int g)
{
    if (g != m_average_group) {
        const CECGGroupAverager averager(m_classifier, m_beat_windows, [this](int block) { return BlockRate(block); });
        ECGGroupAverage average = averager.AverageGroup(g, m_calc_data.m_params);
        m_average_beat = std::move(average.m_average);
        m_average_qrs_aligned = std::move(average.m_qrs_aligned);
        m_average_shortest_rr = average.m_shortest_rr;
        m_average_group = g;
    }
    return !m_average_beat.empty();
}

// The results row of a group, or null when there is none or it is too short to hold the ECG
// columns. The pointer leads into m_row_values and is valid until the rows are replaced or
// cleared, so it should not be kept beyond the current handler.
std::vector<double>* CECGcalculationsdialog::GroupRow(int g)
{
    if (g < 0 || static_cast<size_t>(g) >= m_row_values.size() || m_row_values[g].size() < kECGRowSize)
        return nullptr;
    return &m_row_values[static_cast<size_t>(g)];
}

// Follows a marker the user has moved on the averaged beat. The positions go into the group's row,
// the row is measured again from the average, and the markers are then placed from the row once
// more. It needs a results row, an average and the complete set of nine markers, and otherwise
// changes nothing.
void CECGcalculationsdialog::OnECGPointsChanged()
{
    if (m_graph_view != 0 || !m_xy_graph)
        return;
    const int g = SelectedGroup();
    std::vector<double>* row = GroupRow(g);
    if (!row || !AverageOfGroup(g))
        return;
    int mode = 0;
    std::vector<float> positions;
    m_xy_graph->GetCursorLocations(mode, positions);
    if (positions.size() < 9)
        return;
    const int shown = m_beat_window_end - m_beat_window_start;
    // The graph counts marker positions from the start of the shown part, while the average covers
    // the whole window. The start is passed along to convert between them: with a start of 100, a
    // marker at 40 lies on sample 140.
    ECGApplyMarkers(*row, positions, m_beat_window_start, shown);
    const double rate = static_cast<size_t>(g) < m_group_rates.size() ? m_group_rates[static_cast<size_t>(g)] : 0.0;
    ECGRemeasure(m_average_beat, *row, rate, m_calc_data.m_params, m_average_shortest_rr, m_average_qrs_aligned);
    // A point whose cells the remeasure emptied is no longer marked.
    m_cursor_positions = ECGMarkerPositions(*row, m_beat_window_start, shown);
    // Has to follow the new positions, because the height of a label depends on where its marker
    // stands. The summaries are renewed next because a value in one of the rows has changed.
    UpdateMarkerTextLocations();
    CalculateMeanSd();
    m_xy_graph->SetNumCursors(1, m_cursor_positions, std::max(1, m_beat_window_end - m_beat_window_start),
                              m_cursor_labels, true, m_cursor_values);
    m_xy_graph->Refresh();
}

// ---------------------------------------------------------------------------------------------
// ECG graph

void CECGcalculationsdialog::UpdateECGGraph()
{
    // Builds the curves, markers and level lines of the selected group and then has DrawECGGraph
    // show them. If the settings are newer than the results the user is asked first. No and Cancel
    // both continue with the existing results and leave m_reclassify up, so the next call asks
    // again.
    m_graph_pending = false;
    if (m_channel_data.empty())
        return;
    wxBusyCursor busy;
    // Only a listed calculation can be out of date.
    if (m_reclassify && m_classifier.GroupCount() > 0 &&
        wxMessageBox(_("Settings changed. Recalculate Data?"), _("Recalculate Data"),
                     wxYES_NO | wxCANCEL | wxICON_QUESTION, this) == wxYES)
        CalculateECGParameters();
    m_beat_curves.clear();
    m_average_beat_curve.clear();
    m_current_beat_curve.clear();
    m_baseline_curve.clear();
    m_t_baseline_curve.clear();
    if (!m_cycle_list || m_cycle_list->IsEmpty() || m_classifier.GroupCount() < 1)
        return;
    if (m_cycle_list->GetSelection() == wxNOT_FOUND) {
        m_cycle_list->SetSelection(0);
        ShowCyclesInCurrentGroup();
        // ShowCyclesInCurrentGroup has just asked for a redraw, and this is that redraw. Leaving
        // the flag up would draw the same graph twice.
        m_graph_pending = false;
    }
    int g = 0;
    int first = 0;
    int last = 0;
    if (!SelectedGroupRange(g, first, last))
        return;

    // The whole window is averaged (it is what a marker move measures and the export writes);
    // only the shown part is drawn.
    const CECGGroupAverager averager(m_classifier, m_beat_windows, [this](int block) { return BlockRate(block); });
    ECGGroupAverage average = averager.AverageGroup(g, m_calc_data.m_params);
    m_average_beat = std::move(average.m_average);
    m_average_shortest_rr = average.m_shortest_rr;
    m_average_group = g;
    const size_t length = m_average_beat.size();
    // Converts the X range into first and last samples at the group's rate. The range that comes
    // back replaces the one asked for, so the axis agrees with the samples drawn.
    const ECGShownWindow shown =
        ECGShownWindowOf(m_xy_scale[0], m_xy_scale[1], m_axis_limits[2], m_axis_limits[3], average.m_rate);
    m_xy_scale[0] = shown.m_x_max;
    m_xy_scale[1] = shown.m_x_min;
    m_beat_window_start = shown.m_start;
    m_beat_window_end = shown.m_end;
    // Width of the shown part in samples, at least 1 because it is divided by. The Y span below is
    // replaced by 1 for the same reason when its limits are equal.
    const double n = std::max(1, m_beat_window_end - m_beat_window_start);
    const double y_min = m_xy_scale[3];
    const double y_span = m_xy_scale[2] - m_xy_scale[3] != 0.0 ? m_xy_scale[2] - m_xy_scale[3] : 1.0;
    // Turns samples into fractions of the graph's width and height. With samples 100 to 300 shown
    // and a Y range of -1 to 1, a value of 0.5 at sample 150 becomes the point (0.25, 0.75).
    auto plot = [&](const std::deque<float>& samples, std::vector<CRealPoint>& curve) {
        const size_t stop = std::min(static_cast<size_t>(std::max(m_beat_window_end, 0)), samples.size());
        // A beat over a gap in the recording shows the gap: its samples there have no value.
        for (size_t j = static_cast<size_t>(m_beat_window_start); j < stop; ++j)
            if (std::isfinite(samples[j]))
                curve.emplace_back((static_cast<double>(j) - m_beat_window_start) / n, (samples[j] - y_min) / y_span);
    };
    const int line = m_group_cycles_list ? m_group_cycles_list->GetSelection() : wxNOT_FOUND;
    // The selected line counts from the group's first beat, so adding first gives the index of the
    // beat in the whole detection. With no line selected the group's first beat is taken.
    const int selected = first + std::max(line, 0);
    for (int k = first; k < last; ++k) {
        const std::deque<float>& window = m_beat_windows[static_cast<size_t>(k)];
        // Accepted beats are drawn if their window has the same length as the average. A rejected
        // beat is drawn only while it is selected, so the user can inspect what was left out.
        if (m_classifier.IsAccepted(k)) {
            if (length == 0 || window.size() != length)
                continue;
            std::vector<CRealPoint> curve;
            plot(window, curve);
            if (k == selected)
                m_current_beat_curve = std::move(curve);
            else
                m_beat_curves.push_back(std::move(curve));
        } else if (k == selected) {
            plot(window, m_current_beat_curve);
        }
    }
    plot(m_average_beat, m_average_beat_curve);

    m_cursor_positions.clear();
    m_cursor_labels.clear();
    const std::vector<double>* row = GroupRow(g);
    if (row && !m_average_beat.empty()) {
        // The order must match that of ECGMarkerPositions. The code below also relies on it when
        // it takes 6 and 8 as the beginning and end of the T wave.
        static const char* const labels[9] = {"Pb", "P", "Pe", "Qb", "R", "Se", "Tb", "T", "Te"};
        // A point without a value (a T wave outlasting the window has no end) or whose cells the
        // table shows empty waits at the window's last sample until the user places it.
        m_cursor_positions = ECGMarkerPositions(*row, m_beat_window_start, m_beat_window_end - m_beat_window_start);
        for (int m = 0; m < 9; ++m)
            m_cursor_labels.push_back(wxString::FromAscii(labels[m]));
        // The line the amplitudes are read against (the PR segment's level where the P wave
        // leaves one).
        const float rate = static_cast<float>(average.m_rate);
        // AmplitudeLevel returns the level and also fills in level_at. Both are needed further
        // down by TWaveLevel, so the two calls have to stay in this order.
        double level_at = std::numeric_limits<double>::quiet_NaN();
        const double amplitude_level = CAutoMarkCalculation::AmplitudeLevel(
            m_average_beat, *row, rate, m_calc_data.m_params, m_average_shortest_rr, &level_at);
        const double level = (amplitude_level - y_min) / y_span;
        // Two points at the same height, from fraction 0 to 1, draw a level line across the full
        // width of the graph.
        m_baseline_curve = {CRealPoint(0.0, level), CRealPoint(1.0, level)};
        // The T wave's height is read against the baseline either side of it (which an
        // electrode's swings may hold off the level before the QRS): that line is drawn under the
        // T wave, from its onset to its end, where both are shown.
        if (ECGMarkerShown(*row, 6) && ECGMarkerShown(*row, 8)) {
            const double t_level =
                (CAutoMarkCalculation::TWaveLevel(m_average_beat, *row, rate, amplitude_level, level_at) - y_min) /
                y_span;
            // The level can come out as not-a-number, and then no line is drawn. The ends are
            // marker positions in samples, divided by n to give fractions like the other curves.
            if (std::isfinite(t_level))
                m_t_baseline_curve = {CRealPoint(m_cursor_positions[6] / n, t_level),
                                      CRealPoint(m_cursor_positions[8] / n, t_level)};
        }
    }
    UpdateMarkerTextLocations();
    DrawECGGraph();
}

// The label heights depend on the marker positions, the average and the Y range, so this has to be
// called again after a change to any of them and before the cursors are given to the graph.
void CECGcalculationsdialog::UpdateMarkerTextLocations()
{
    m_cursor_values =
        ECGMarkerLabelHeights(m_cursor_positions, m_beat_window_start, m_average_beat, m_xy_scale[2], m_xy_scale[3]);
}

// Shows the curves as they were last built and makes this the current view. It computes nothing,
// so UpdateECGGraph calls it when its curves are ready.
void CECGcalculationsdialog::DrawECGGraph()
{
    m_graph_view = 0;
    if (!m_xy_graph)
        return;
    // Two empty series first: the graph's first two styles (points, segments) fall to them, so
    // every curve is drawn as a line.
    m_graph_series.assign(2, nullptr);
    m_series_colours.assign(2, *wxLIGHT_GREY);
    // The series hold the addresses of the curves. Adding to m_beat_curves after this loop could
    // move its elements and leave the graph's list pointing at nothing. Each series also needs its
    // own colour entry at the same position.
    for (std::vector<CRealPoint>& curve : m_beat_curves) {
        m_graph_series.push_back(&curve);
        m_series_colours.push_back(*wxLIGHT_GREY);
    }
    m_graph_series.push_back(&m_current_beat_curve);
    m_series_colours.push_back(*wxBLACK);
    m_graph_series.push_back(&m_average_beat_curve);
    m_series_colours.push_back(*wxRED);
    m_graph_series.push_back(&m_baseline_curve);
    m_series_colours.push_back(*wxGREEN);
    m_graph_series.push_back(&m_t_baseline_curve);
    m_series_colours.push_back(*wxGREEN);
    m_series_styles.clear();
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    if (m_y_axis) {
        const wxString title = m_display_channel ? wxString::Format(wxT("%s (%s)"), m_display_channel->GetTitle(),
                                                                    m_display_channel->GetUnitName())
                                                 : wxString();
        // The axis takes the same maximum and minimum that UpdateECGGraph used to turn values into
        // fractions, and that is what makes the numbers on it fit the curves.
        m_y_axis->SetTitleAndScaling(title, m_xy_scale[2], m_xy_scale[3], 1, 5, false, wxT("%4.2f"), *wxBLACK);
    }
    if (m_x_axis)
        m_x_axis->SetTitleAndScaling(_("Time"), m_xy_scale[0], m_xy_scale[1], 0, 5, false, wxT("%4.2f"), *wxBLACK);
    // The second number is the width of the shown part in samples, the scale on which marker
    // positions are counted. It is kept at 1 or more for an empty window.
    m_xy_graph->SetNumCursors(1, m_cursor_positions, std::max(1, m_beat_window_end - m_beat_window_start),
                              m_cursor_labels, true, m_cursor_values);
    m_xy_graph->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Artifact plot

int CECGcalculationsdialog::ArtifactQuantity(bool y) const
{
    // A missing box or one without a selection falls back on the R amplitude for Y and the rate
    // for X, which are also the starting choices of the two boxes.
    const wxComboBox* combo = y ? m_artifact_y_combo : m_artifact_x_combo;
    const int q = combo ? combo->GetSelection() : wxNOT_FOUND;
    if (q >= 0 && q < ECG_ARTIFACT_QUANTITIES)
        return q;
    return y ? ECG_ARTIFACT_R_AMPLITUDE : ECG_ARTIFACT_RATE;
}

// Gathers one axis from its four slots in m_axis_limits: the range of the data and, four places
// on, the range shown. For X they are 6 and 7, then 10 and 11.
ECGArtifactAxis CECGcalculationsdialog::ArtifactAxis(bool y) const
{
    const int at = y ? 4 : 6;
    ECGArtifactAxis axis;
    axis.m_data_high = m_axis_limits[at];
    axis.m_data_low = m_axis_limits[at + 1];
    axis.m_max = m_axis_limits[at + 4];
    axis.m_min = m_axis_limits[at + 5];
    return axis;
}

// Writes back to the slots ArtifactAxis reads, so the two must change together. ScaleOfView points
// at the same slots for the shown range, so a range set by the user arrives here as well.
void CECGcalculationsdialog::StoreArtifactAxis(bool y, const ECGArtifactAxis& axis)
{
    const int at = y ? 4 : 6;
    m_axis_limits[at] = axis.m_data_high;
    m_axis_limits[at + 1] = axis.m_data_low;
    m_axis_limits[at + 4] = axis.m_max;
    m_axis_limits[at + 5] = axis.m_min;
}

// Sorts the beats into accepted, rejected and selected points, in fractions of the two axes, and
// places the rectangle of the limits. The old points go first, so before a detection the plot is
// empty.
void CECGcalculationsdialog::GetArtifactData()
{
    m_accepted_points.clear();
    m_rejected_points.clear();
    m_selected_point.clear();
    m_artifact_polygon.clear();
    // Before a detection (or after one that found nothing) there is no limit record.
    const int beats = m_classifier.BeatCount();
    if (beats < 1)
        return;
    // Two further records follow the beats and hold the lower and the upper limits: with 100 beats
    // they are entries 100 and 101. They have no sample window, so a loop over beats must stop at
    // the beat count and not at the size of the list.
    const CECGClassifierData& lower = m_classifier_data[static_cast<size_t>(beats)];
    const CECGClassifierData& upper = m_classifier_data[static_cast<size_t>(beats) + 1];
    const int xq = ArtifactQuantity(false);
    const int yq = ArtifactQuantity(true);
    // The axes are read, updated and stored again before any point is made. The points and the
    // rectangle are fractions of these ranges and would not match the axis numbers otherwise.
    ECGArtifactAxis x = ArtifactAxis(false);
    ECGArtifactAxis y = ArtifactAxis(true);
    CECGArtifactGeometry::UpdateAxis(x, lower, upper, xq, m_autoscale_artifact_x);
    CECGArtifactGeometry::UpdateAxis(y, lower, upper, yq, m_autoscale_artifact_y);
    StoreArtifactAxis(false, x);
    StoreArtifactAxis(true, y);

    // Stays -1, which no beat matches, when there are no groups. The beats are then divided by
    // their state alone.
    int selected = -1;
    if (m_classifier.GroupCount() > 0) {
        const int line = m_group_cycles_list ? m_group_cycles_list->GetSelection() : wxNOT_FOUND;
        selected = m_classifier.GroupRange(SelectedGroup()).first + std::max(line, 0);
    }
    for (int k = 0; k < beats; ++k) {
        const CECGClassifierData& beat = m_classifier_data[static_cast<size_t>(k)];
        const CRealPoint point(CECGArtifactGeometry::ToFraction(CECGArtifactGeometry::Quantity(beat, xq), x),
                               CECGArtifactGeometry::ToFraction(CECGArtifactGeometry::Quantity(beat, yq), y));
        // The selected beat is tested first, so it appears in the selected series whatever its
        // state and is not drawn in either of the others.
        if (k == selected)
            m_selected_point.push_back(point);
        else if (beat.m_state < 1)
            m_rejected_points.push_back(point);
        else
            m_accepted_points.push_back(point);
    }
    // The rectangle comes from the limits in the record and not from the spins, so a limit typed
    // since the last save shows after the next SaveParameterData.
    m_artifact_polygon = CECGArtifactGeometry::Rectangle(m_calc_data.m_params, xq, yq, x, y);
}

// Draws the plot at once, whether called from the Plot button, the menu or UpdateGraph. The data
// has to be gathered first, because that step also sets the axis ranges read below.
void CECGcalculationsdialog::DrawArtifactGraph()
{
    m_graph_view = 1;
    m_graph_pending = false;
    GetArtifactData();
    if (!m_xy_graph)
        return;
    m_graph_series = {&m_accepted_points, &m_rejected_points, &m_selected_point};
    m_series_colours = {*wxGREEN, *wxRED, *wxBLUE};
    m_series_styles = {0, 0, 0};
    m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
    const ECGArtifactAxis x = ArtifactAxis(false);
    const ECGArtifactAxis y = ArtifactAxis(true);
    const int xq = ArtifactQuantity(false);
    const int yq = ArtifactQuantity(true);
    // The quantity's number is its position in the list of names. Without such an entry the axis
    // gets an empty title.
    const auto name = [this](int q) {
        return static_cast<size_t>(q) < m_artifact_quantities.size() ? m_artifact_quantities[q] : wxString();
    };
    // Before a detection the axes are empty, over 0 to 1.
    const bool data = m_classifier.BeatCount() > 0;
    if (m_y_axis)
        m_y_axis->SetTitleAndScaling(name(yq), data ? y.m_max : 1.0, data ? y.m_min : 0.0, 1, 5, false, wxT("%4.2f"),
                                     *wxBLACK);
    if (m_x_axis)
        m_x_axis->SetTitleAndScaling(name(xq), data ? x.m_max : 1.0, data ? x.m_min : 0.0, 0, 5, false, wxT("%4.2f"),
                                     *wxBLACK);
    m_xy_graph->SetPolygonCursor(m_artifact_polygon, *wxBLUE);
    m_xy_graph->Refresh();
}

namespace {

// A limit shown in its control, brought into the control's range.
void SetSpinLimit(CFloatSpin* spin, double value)
{
    if (spin)
        spin->SetValue(std::clamp(value, spin->GetMin(), spin->GetMax()));
}

} // namespace

// Turns a dragged corner or side of the rectangle into a limit. CornerLimit says which parameter
// it is and what value it takes, and that value is stored in the record and shown in the matching
// spin. A result without a parameter, or one that is not finite, changes neither.
void CECGcalculationsdialog::OnArtifactCursorChanged()
{
    if (!m_xy_graph)
        return;
    int corner = -2;
    // The graph also reports which corner was moved. If it has no polygon to give, the rectangle
    // drawn last is used.
    const std::vector<CRealPoint>* polygon = m_xy_graph->GetPolygonCursor(corner);
    if (polygon)
        m_artifact_polygon = *polygon;
    const CECGArtifactGeometry::Limit limit =
        CECGArtifactGeometry::CornerLimit(m_artifact_polygon, corner, ArtifactQuantity(false), ArtifactQuantity(true),
                                          ArtifactAxis(false), ArtifactAxis(true));
    if (limit.m_param >= 0 && std::isfinite(limit.m_value)) {
        std::vector<double>& params = m_calc_data.m_params;
        // A record too short for this parameter is lengthened, and the new places are zero.
        if (params.size() <= static_cast<size_t>(limit.m_param))
            params.resize(static_cast<size_t>(limit.m_param) + 1, 0.0);
        params[static_cast<size_t>(limit.m_param)] = limit.m_value;
        const int side = limit.m_upper ? 1 : 0;
        if (limit.m_quantity == ECG_ARTIFACT_RATE) {
            // The rate spins hold whole beats per minute.
            wxSpinCtrl* const rate_spins[2] = {m_min_rate_spin, m_max_rate_spin};
            // The conversion cuts off the fraction: a limit dragged to 72.9 shows as 72, and the
            // spin's 72 is what the next ReadControls returns. The clamp keeps the value inside
            // what an int can hold.
            if (rate_spins[side])
                rate_spins[side]->SetValue(static_cast<int>(std::clamp(limit.m_value, -1.0e9, 1.0e9)));
        } else if (limit.m_quantity > 0 && limit.m_quantity < ECG_ARTIFACT_QUANTITIES) {
            // Indexed by quantity and then by side, 0 for the lower limit and 1 for the upper. The
            // rows must follow the order of the quantities. The first is empty because the rate
            // has whole-number spins and is handled above.
            CFloatSpin* const spins[ECG_ARTIFACT_QUANTITIES][2] = {
                {nullptr, nullptr},
                {m_min_r_amplitude_spin, m_max_r_amplitude_spin},
                {m_min_activity_spin, m_max_activity_spin},
                {m_min_noise_spin, m_max_noise_spin},
                {m_min_minimum_spin, m_max_minimum_spin}};
            SetSpinLimit(spins[limit.m_quantity][side], limit.m_value);
        }
    }
    // The beats keep their states until the next Calculate, where this flag has them classified
    // and grouped with the new limits.
    m_regroup = true;
}

// Wave markers exist in the ECG view and the limit rectangle in the artifact view. A cursor event
// in the third view is ignored.
void CECGcalculationsdialog::OnXYCursorChanged(wxCommandEvent&)
{
    if (m_graph_view == 0)
        OnECGPointsChanged();
    else if (m_graph_view == 1)
        OnArtifactCursorChanged();
}

// A double click on a point of the artifact plot selects that beat: first its group in the group
// list, then its line among the beats.
void CECGcalculationsdialog::OnGraphDoubleClick(wxCommandEvent&)
{
    const int beats = m_classifier.BeatCount();
    if (m_graph_view != 1 || beats < 1 || !m_xy_graph)
        return;
    float x = 0.0f;
    float y = 0.0f;
    m_xy_graph->GetMousePosition(x, y);
    const int k = CECGArtifactGeometry::HitBeat(m_classifier_data, beats, ArtifactQuantity(false),
                                                ArtifactQuantity(true), ArtifactAxis(false), ArtifactAxis(true), x, y);
    if (k < 0 || !m_cycle_list)
        return;
    // The group holding beat k; a beat after the last complete group selects nothing.
    const auto after = std::upper_bound(m_group_starts.begin(), m_group_starts.end(), k);
    if (after == m_group_starts.begin() || after == m_group_starts.end())
        return;
    const int g = static_cast<int>(after - m_group_starts.begin()) - 1;
    if (g >= m_classifier.GroupCount() || static_cast<unsigned>(g) >= m_cycle_list->GetCount())
        return;
    m_cycle_list->SetSelection(g);
    ShowCyclesInCurrentGroup();
    // Comes after the beats are listed, because listing them selects the first line. The selection
    // made here replaces that one.
    const int line = k - m_classifier.GroupRange(g).first;
    if (m_group_cycles_list && line >= 0 && static_cast<unsigned>(line) < m_group_cycles_list->GetCount())
        m_group_cycles_list->SetSelection(line);
}

// ---------------------------------------------------------------------------------------------
// Graph menu, scales and the averaged-beat export

void CECGcalculationsdialog::OnGraphMenu(wxCommandEvent&)
{
    // The scale commands name an axis but no view. ScaleOfView applies them to the view shown when
    // they are chosen.
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_VIEW_ECG_GRAPH, _("View ECG Graph"));
    menu->Append(ID_VIEW_ARTIFACT_GRAPH, _("View Artifact Graph"));
    menu->Append(ID_EXPORT_AVG, _("Export Avg. Data"));
    menu->Append(ID_SET_X_SCALE, _("Set X axis Scale"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_X, _("AutoScale X axis"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

// Returns pointers to the members themselves, so that the callers can change a range in place
// without knowing the view. For an unknown view the result is empty, which is why callers test
// m_max before writing.
CECGcalculationsdialog::ViewScale CECGcalculationsdialog::ScaleOfView(bool y)
{
    // The range (maximum, minimum) and automatic flag of one axis of the view shown.
    switch (m_graph_view) {
    case 0:
        return y ? ViewScale{&m_xy_scale[2], &m_xy_scale[3], &m_autoscale_ecg_y}
                 : ViewScale{&m_xy_scale[0], &m_xy_scale[1], &m_autoscale_ecg_x};
    case 1:
        return y ? ViewScale{&m_axis_limits[8], &m_axis_limits[9], &m_autoscale_artifact_y}
                 : ViewScale{&m_axis_limits[10], &m_axis_limits[11], &m_autoscale_artifact_x};
    case 2:
        return y ? ViewScale{&m_axis_limits[12], &m_axis_limits[13], &m_autoscale_waterfall_y}
                 : ViewScale{&m_axis_limits[14], &m_axis_limits[15], &m_autoscale_waterfall_x};
    default:
        return ViewScale{};
    }
}

// The automatic flag is lowered so that the redraw requested at the end keeps the range entered by
// the user and does not fit the axis to the data again.
void CECGcalculationsdialog::AskViewScale(bool y)
{
    const ViewScale scale = ScaleOfView(y);
    if (scale.m_max) {
        *scale.m_autoscale = false;
        AskScale(*scale.m_max, *scale.m_min);
    }
    m_graph_pending = true;
}

// Takes over a range the user changed on the axis panel itself and applies it to the view shown.
void CECGcalculationsdialog::TakeAxisScale(bool y)
{
    CAxisPanel* panel = y ? m_y_axis : m_x_axis;
    const ViewScale scale = ScaleOfView(y);
    double max = 0.0;
    double min = 0.0;
    if (panel)
        panel->GetScale(max, min);
    if (scale.m_max) {
        *scale.m_autoscale = false;
        // The range is taken if it is finite and its maximum lies above its minimum. Both start at
        // 0, so without a panel, or with an empty range, the old one stays.
        if (panel && std::isfinite(max) && std::isfinite(min) && max > min) {
            *scale.m_max = max;
            *scale.m_min = min;
            // The ECG graph's X range stays within the averaged-beat window.
            if (m_graph_view == 0 && !y) {
                // No samples exist outside the averaged-beat window. With a window from -0.1 to
                // 0.3, a requested range of -0.5 to 0.25 becomes -0.1 to 0.25.
                m_xy_scale[0] = std::min(m_xy_scale[0], m_axis_limits[2]);
                m_xy_scale[1] = std::max(m_xy_scale[1], m_axis_limits[3]);
            }
        }
    }
    m_graph_pending = true;
}

void CECGcalculationsdialog::OnSetXScale(wxCommandEvent&)
{
    AskViewScale(false);
}

void CECGcalculationsdialog::OnSetYScale(wxCommandEvent&)
{
    AskViewScale(true);
}

void CECGcalculationsdialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    TakeAxisScale(false);
}

void CECGcalculationsdialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    TakeAxisScale(true);
}

// The ECG view gets its range back here, because UpdateECGGraph draws with m_xy_scale and does not
// look at the flag. For the artifact view raising the flag is enough, since its axis is fitted
// when the plot is next drawn.
void CECGcalculationsdialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    if (m_graph_view == 0) {
        m_autoscale_ecg_x = true;
        m_xy_scale[1] = m_axis_limits[3];
        m_xy_scale[0] = m_axis_limits[2];
    } else if (m_graph_view == 1) {
        m_autoscale_artifact_x = true;
    } else if (m_graph_view == 2) {
        m_autoscale_waterfall_x = true;
    }
    m_graph_pending = true;
}

// As for the X axis, but the ECG view's range is read from the channel's display range. Without a
// channel the range stays as it was.
void CECGcalculationsdialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    if (m_graph_view == 0) {
        m_autoscale_ecg_y = true;
        if (m_display_channel) {
            m_xy_scale[2] = m_display_channel->GetYMax();
            m_xy_scale[3] = m_display_channel->GetYMin();
        }
    } else if (m_graph_view == 1) {
        m_autoscale_artifact_y = true;
    } else if (m_graph_view == 2) {
        m_autoscale_waterfall_y = true;
    }
    m_graph_pending = true;
}

// Writes the average held at the moment, over its whole window and not just the part shown on the
// graph. The inner block ends the busy cursor before a message can appear.
void CECGcalculationsdialog::ExportAvgData(wxString& path)
{
    bool written = false;
    {
        wxBusyCursor busy;
        written = WriteExportText(path, ECGAverageExportText(m_average_beat));
    }
    if (!written)
        ShowMessage(wxString::Format(_("The file could not be written:\n%s"), path));
}

// ---------------------------------------------------------------------------------------------
// Handlers

void CECGcalculationsdialog::OnECGChComboboxSelected(wxCommandEvent&)
{
    OnChChanged();
}

// Marks the detection as out of date and leaves the results on show. The beats are searched again
// at the next calculation.
void CECGcalculationsdialog::OnClassifierChanged(wxCommandEvent&)
{
    m_reclassify = true;
    m_recalc_pending = true;
}

// Does the same as OnClassifierChanged. It is the one bound to the spin controls, while the boxes
// and the raw graph's cursors use the other.
void CECGcalculationsdialog::OnClassifierDataChanged(wxCommandEvent&)
{
    m_reclassify = true;
    m_recalc_pending = true;
}

// Raises only the grouping flag: the next Calculate sorts the beats already found by the new
// limits and does not search the recording again.
void CECGcalculationsdialog::OnArtifactDataChanged(wxCommandEvent&)
{
    m_regroup = true;
}

// The number of beats or seconds in an average changes how the beats are divided, not which are
// found, so grouping is enough here.
void CECGcalculationsdialog::OnValidCyclesChanged(wxCommandEvent&)
{
    m_regroup = true;
    m_recalc_pending = true;
}

void CECGcalculationsdialog::OnGroupSelected(wxCommandEvent&)
{
    ShowCyclesInCurrentGroup();
}

// Selects the group whose row was clicked. The event is skipped so that the grid still moves its
// own cursor. Rows above the first group or after the last one, such as summary rows, belong to no
// group and are ignored.
void CECGcalculationsdialog::OnTableCellSelected(wxGridEvent& event)
{
    event.Skip();
    const int g = event.GetRow() - m_units_row;
    if (!m_cycle_list || g < 0 || g >= m_classifier.GroupCount() || static_cast<unsigned>(g) >= m_cycle_list->GetCount())
        return;
    m_cycle_list->SetSelection(g);
    ShowCyclesInCurrentGroup();
}

// Copies the ticks of the whole list into the classifier, without asking which line changed. Line
// i stands for beat first + i, the order in which ShowCyclesInCurrentGroup listed them. The
// outlier text then follows the new states, and a redraw is requested.
void CECGcalculationsdialog::OnECGCyclesChanged(wxCommandEvent&)
{
    int g = 0;
    int first = 0;
    int last = 0;
    if (!m_group_cycles_list || !SelectedGroupRange(g, first, last))
        return;
    for (int k = first; k < last; ++k) {
        const unsigned line = static_cast<unsigned>(k - first);
        if (line < m_group_cycles_list->GetCount())
            m_classifier.SetTicked(k, m_group_cycles_list->IsChecked(line));
    }
    UpdateOutlierList();
    m_graph_pending = true;
}

void CECGcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    CalculateECGParameters();
}

// Both axes go back to automatic because a range set for one quantity rarely suits another just
// chosen in the boxes.
void CECGcalculationsdialog::OnArtifactPlotButtonClick(wxCommandEvent&)
{
    m_autoscale_artifact_y = true;
    m_autoscale_artifact_x = true;
    DrawArtifactGraph();
}

void CECGcalculationsdialog::OnGetParamFromGraphClick(wxCommandEvent&)
{
    // The wave-boundary thresholds come from the points marked on the ECG graph of a calculated
    // group; without one there is nothing to take.
    if (m_graph_view != 0)
        return;
    const int g = SelectedGroup();
    // Both the group's row and its average are needed: the row says where the points lie, and the
    // average gives the signal's height there.
    const std::vector<double>* row = GroupRow(g);
    if (!row || !AverageOfGroup(g))
        return;
    const ECGBoundaryPercents percents = ECGBoundaryPercentsOf(*row, m_average_beat);
    // The order has to match that of the percentages: beginning and end of P, beginning of Q, end
    // of S, beginning and end of T. A percentage that could not be worked out leaves its spin
    // alone, and the others are brought into the spin's range.
    CFloatSpin* spins[6] = {m_p_begin_percent_spin, m_p_end_percent_spin,   m_q_begin_percent_spin,
                            m_s_end_percent_spin,   m_t_begin_percent_spin, m_t_end_percent_spin};
    for (int i = 0; i < 6; ++i)
        if (percents.m_valid[i] && spins[i])
            spins[i]->SetValue(std::clamp(percents.m_value[i], spins[i]->GetMin(), spins[i]->GetMax()));
    SaveParameterData();
}

void CECGcalculationsdialog::OnViewECGGraph(wxCommandEvent&)
{
    DrawECGGraph();
}

void CECGcalculationsdialog::OnViewArtifactGraph(wxCommandEvent&)
{
    DrawArtifactGraph();
}

// Unlike the other two view commands this draws nothing itself. It switches the view and leaves
// the drawing to the next UpdateGraph.
void CECGcalculationsdialog::OnViewWaterFallGraph(wxCommandEvent&)
{
    m_graph_view = 2;
    m_graph_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Presets

void CECGcalculationsdialog::SetPresetParameters(int index)
{
    // The preset is applied to a copy of the current settings, so an index it does not know leaves
    // the controls as they were.
    ECGSettings s = ReadControls();
    if (!ApplyECGPreset(index, s))
        return;
    // Just these seven controls take the preset: the two rate limits and the timing values. The
    // other controls, such as the amplitude limits, the methods and the sensitivity, keep what the
    // user set.
    m_min_rate_spin->SetValue(s.m_min_rate);
    m_max_rate_spin->SetValue(s.m_max_rate);
    m_qrs_width_spin->SetValue(s.m_qrs_width);
    m_pre_p_baseline_spin->SetValue(s.m_pre_p_baseline);
    m_max_pr_spin->SetValue(s.m_max_pr);
    m_max_rt_spin->SetValue(s.m_max_rt);
    m_st_point_spin->SetValue(s.m_st_point);
}

void CECGcalculationsdialog::OnPresetComboboxSelected(wxCommandEvent&)
{
    wxSingleChoiceDialog presets(this, _("Load Presets for Animal:"), _("ECG Preset Dialog"), ECGPresetNames());
    ShowEveryChoice(presets);
    // Closing the box without OK gives -1, and then no preset is applied. A real choice also needs
    // the controls to exist, because SetPresetParameters writes to them without testing.
    const int choice = presets.ShowModal() == wxID_OK ? presets.GetSelection() : -1;
    if (m_sensitivity_spin && choice >= 0)
        SetPresetParameters(choice);
    SaveParameterData();
    m_reclassify = true;
    m_recalc_pending = true;
}
