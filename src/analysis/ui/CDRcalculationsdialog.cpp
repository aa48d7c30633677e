/*
 * Runs a dialog that measures responses at several concentrations, fits a curve through them with
 * CHillFit and plots either the measured traces or the fitted curve. Settings go from m_calc_data
 * into the controls in LoadParameterData and back in SaveParameterData, which also reads the
 * concentration grid into m_conc. A calculation fills m_selections from the document, while a
 * loaded data file adds to it; UpdateSelectionListBox, UpdateDataTable and CurveFit then run in
 * that order, and the fit depends on the rows the table step has built. m_graph_view tells
 * UpdateGraph which plot to redraw, and many handlers just set m_graph_pending to ask for that
 * redraw.
 */
#include "analysis/ui/CDRcalculationsdialog.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/HelpPages.h"
#include "common/NumberText.h"
#include "common/ResultLabels.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"

// Run-time creation by class name goes through the default constructor, so that constructor has to
// stay, together with a later call to Create.
wxIMPLEMENT_DYNAMIC_CLASS(CDRcalculationsdialog, CCalculationsDialogBase);

namespace {

const wxString kDrFileFilter = wxT("Tovix Dose Response data file (*.tvxdrd)|*.tvxdrd");

wxString G(double value)
{
    return wxString::FromUTF8(numtext::FormatG(value));
}

// A text that must stay on one line of a dose-response section.
wxString OneLine(const wxString& text)
{
    wxString out = text;
    out.Replace(wxT("^"), wxT(" "));
    out.Replace(wxT("\r"), wxT(" "));
    out.Replace(wxT("\n"), wxT(" "));
    return out;
}

// Turns a stored number into a valid list index for a list of count entries, where count must be
// at least 1. With count 5, 1.9 gives 1, 7 gives 4 and -3 gives 0.
int ClampedIndex(double value, int count)
{
    // NaN and infinity select the first entry; NaN in particular would pass through the clamp and
    // reach the integer cast, where its result is undefined.
    if (!std::isfinite(value))
        return 0;
    // The clamp comes before the cast because converting a double that does not fit in an int is
    // undefined.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(count - 1)));
}

// Puts a stored number into a spin control, limited to lo..hi: 250000 with an upper limit of
// 100000 shows 100000. A NaN or infinite value leaves the control as it was.
void SetClamped(CFloatSpin* spin, double value, double lo, double hi)
{
    if (std::isfinite(value))
        spin->SetValue(std::clamp(value, lo, hi));
}

} // namespace

CDRcalculationsdialog::CDRcalculationsdialog()
{
    // No window exists yet after this constructor; Init just gives the members defined values
    // until Create is called.
    Init();
}

CDRcalculationsdialog::CDRcalculationsdialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    // Init must come first: run after Create, it would reset to null the control pointers that had
    // been set.
    Init();
    Create(parent, id, caption, pos, size, style);
}

CDRcalculationsdialog::~CDRcalculationsdialog()
{
    // The dialog holds one reference of its own on each attribute, apart from the one given to the
    // grid column in SetConcTableDropDown. Both pointers are still null if UpdateDialogWithData
    // never ran.
    if (m_title_choice_attr)
        m_title_choice_attr->DecRef();
    if (m_mark_choice_attr)
        m_mark_choice_attr->DecRef();
}

// Gives the members a defined state before any control exists. The null pointers matter to code
// that tests them, such as the destructor, Duration and SaveParameterData.
void CDRcalculationsdialog::Init()
{
    m_show_raw_data = false;
    m_recalc_pending = false;
    m_graph_pending = false;
    m_channel_list = nullptr;
    m_name_text = m_units_text = nullptr;
    m_study_type = nullptr;
    m_start_kind = m_mark_text = nullptr;
    m_start_offset = m_t0_offset = m_duration = nullptr;
    m_baseline_kind = m_response_kind = nullptr;
    m_baseline_from = m_baseline_to = m_response_from = m_response_to = nullptr;
    m_conc_table = m_fit_table = nullptr;
    m_selection_list = nullptr;
    m_title_choice_attr = m_mark_choice_attr = nullptr;
    m_num_labels = ONLINE_DR_COLUMNS;
    m_short_labels = Online_DR_Short_Labels;
    m_long_labels = Online_DR_Long_Labels;
    m_help_page = &DR_Algorithms;
    m_export_name = wxT("DR Data");
    m_default_file_name = wxT("DR Data");
    m_title_prefix = _("Dose Response Calculations : ");
    m_graph_view = 0;
    m_num_conc = 0;
    m_conc_table_edited = false;
    // The four slots are x maximum, x minimum, y maximum and y minimum, in that order throughout
    // the class. UpdateSelectionListBox replaces these starting values with the measured limits.
    m_xy_scale[0] = 10000000.0;
    m_xy_scale[1] = 0.0;
    m_xy_scale[2] = 10000000.0;
    m_xy_scale[3] = 0.0;
    m_selected_conc_index = 0;
    // The first colour is for the highlighted trace and the second for the average; DrawDRGraph
    // reads them by these positions, so the list needs both entries.
    m_display_colours = {*wxBLACK, *wxRED};
    // Starting limits of the fitted-curve plot, with x as the logarithm of the concentration.
    // SchildXRange and SchildYRange work out new ones from the data.
    m_schild_x_min = -1.0;
    m_schild_x_max = 3.0;
    m_schild_y_min = 0.0;
    m_schild_y_max = 1.0;
    // Concentrations keep the digits they were typed with (1e-09 M and 3e-08 M must not both
    // read 0.000); the number of selections is a count.
    ResultsTableForms().m_exact_params.set(CDRResults::CONC);
    ResultsTableForms().m_count_params.set(CDRResults::NUM_SEL);
}

bool CDRcalculationsdialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    // If the base window cannot be created, nothing below runs and no handler is bound.
    if (!CCalculationsDialogBase::Create(parent, id, caption, pos, size, style))
        return false;
    SetModuleOpeningSize(size);
    if (m_x_axis)
        m_x_axis->ShowMenu(true);
    if (m_y_axis)
        m_y_axis->ShowMenu(true);
    HalveSetupPanes();
    BindEvents();
    return true;
}

// Connects control and menu ids to their handlers. The events come from child controls and travel
// up to the dialog, so binding by id here is enough and the controls need no handlers of their
// own.
void CDRcalculationsdialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &CDRcalculationsdialog::OnCurvefitButtonClick, this, ID_CURVE_FIT);
    Bind(wxEVT_BUTTON, &CDRcalculationsdialog::OnCalculateButtonClick, this, ID_CALCULATE);
    Bind(wxEVT_BUTTON, &CDRcalculationsdialog::OnSaveDRfile, this, ID_SAVE_DATA);
    Bind(wxEVT_BUTTON, &CDRcalculationsdialog::OnLoadDRfile, this, ID_LOAD_DATA);
    Bind(wxEVT_GRID_CELL_CHANGED, &CDRcalculationsdialog::OnConcTableEdited, this, ID_CONC_TABLE);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CDRcalculationsdialog::OnConcTableDoubleClick, this, ID_CONC_TABLE);
    Bind(wxEVT_RADIOBOX, &CDRcalculationsdialog::SetConcTableDropDown, this, ID_STUDY_TYPE);
    Bind(wxEVT_COMBOBOX, &CDRcalculationsdialog::OnSelectionStartComboChanged, this, ID_START_KIND);
    Bind(wxEVT_CHOICE, &CDRcalculationsdialog::OnBaselineComboChanged, this, ID_BASELINE_KIND);
    Bind(wxEVT_LISTBOX, &CDRcalculationsdialog::OnConcSelected, this, ID_CONC_LIST);
    // Ticking a concentration changes the summary rows: redraw, which refills the sheet.
    Bind(wxEVT_CHECKLISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_CONC_LIST);
    Bind(wxEVT_LISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_SELECTION_LIST);
    Bind(wxEVT_CHECKLISTBOX, &CCalculationsDialogBase::OnUpdateGraph, this, ID_SELECTION_LIST);
    Bind(wxEVT_MENU, &CDRcalculationsdialog::OnViewDRGraph, this, ID_VIEW_DR_GRAPH);
    Bind(wxEVT_MENU, &CDRcalculationsdialog::OnViewSchildGraph, this, ID_VIEW_SCHILD);
    // Saving and loading use the same ids for the buttons and for the graph menu entries, but
    // these arrive as different event types, so each id is bound once for each type.
    Bind(wxEVT_MENU, &CDRcalculationsdialog::OnSaveDRfile, this, ID_SAVE_DATA);
    Bind(wxEVT_MENU, &CDRcalculationsdialog::OnLoadDRfile, this, ID_LOAD_DATA);
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CDRcalculationsdialog::OnClassifierChanged, this, ID_RAW_GRAPH);
}

// Builds the setup pane: a notebook with the settings pages and the buttons on the left, then a
// column for the concentrations and one for the selections. The order of entries in the choice
// controls matters, because SaveParameterData stores their positions and other methods compare
// against them.
void CDRcalculationsdialog::CreateSetupPanelControls()
{
    wxWindow* panel = m_setup_panel;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(top);

    auto* left = new wxBoxSizer(wxVERTICAL);
    top->Add(left, 1, wxEXPAND | wxALL, 2);
    auto* notebook = new wxNotebook(panel, ID_NOTEBOOK);
    left->Add(notebook, 1, wxEXPAND | wxALL, 2);

    // Channels
    auto* channels = new wxPanel(notebook, ID_CHANNEL_PAGE);
    auto* channels_sizer = new wxBoxSizer(wxVERTICAL);
    channels->SetSizer(channels_sizer);
    channels_sizer->Add(new wxStaticText(channels, wxID_STATIC, _("Channels Used")), 0, wxALL, 3);
    // Several channels can be selected at once. LoadParameterData attaches the channel id to each
    // line, so the title is for display.
    m_channel_list = new wxListBox(channels, ID_CHANNEL_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxLB_EXTENDED);
    channels_sizer->Add(m_channel_list, 1, wxEXPAND | wxALL, 3);
    notebook->AddPage(channels, _("Channels"));

    // Compound
    auto* compound = new wxScrolledWindow(notebook, ID_COMPOUND_PAGE);
    compound->SetScrollRate(10, 10);
    auto* compound_sizer = new wxBoxSizer(wxVERTICAL);
    compound->SetSizer(compound_sizer);
    auto* name_row = new wxBoxSizer(wxHORIZONTAL);
    compound_sizer->Add(name_row, 0, wxEXPAND | wxALL, 2);
    name_row->Add(new wxStaticText(compound, wxID_STATIC, _("Name:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_name_text = new wxTextCtrl(compound, ID_NAME_TEXT, wxString());
    name_row->Add(m_name_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    name_row->Add(new wxStaticText(compound, wxID_STATIC, _("units:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_units_text = new wxTextCtrl(compound, ID_UNITS_TEXT, wxT("uM"), wxDefaultPosition, wxSize(50, -1));
    name_row->Add(m_units_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Position 1, the concentration in the title, makes SetConcTableDropDown offer channel titles
    // as labels; position 0 offers mark texts.
    const wxString study_types[] = {_("Each Channel has multiple concentrations ( conc. info in Mark )"),
                                    _("Each Channel has only one concentration ( conc. info in Title )")};
    m_study_type = new wxRadioBox(compound, ID_STUDY_TYPE, _("Study Type"), wxDefaultPosition, wxDefaultSize, 2,
                                  study_types, 2, wxRA_SPECIFY_ROWS);
    compound_sizer->Add(m_study_type, 0, wxEXPAND | wxALL, 3);
    compound_sizer->Add(new wxStaticText(compound, wxID_STATIC, _("Concentrations being studied")), 0, wxALL, 3);
    m_conc_table = new CSheet(compound, ID_CONC_TABLE, wxDefaultPosition, wxSize(250, 150));
    // The single row is a placeholder; LoadParameterData empties the grid and builds it again from
    // the stored concentrations plus a blank entry row.
    m_conc_table->CreateGrid(1, 3);
    compound_sizer->Add(m_conc_table, 1, wxEXPAND | wxALL, 3);
    notebook->AddPage(compound, _("Compound"));

    // Settings
    auto* settings = new wxScrolledWindow(notebook, ID_SETTINGS_PAGE);
    settings->SetScrollRate(10, 10);
    auto* settings_sizer = new wxBoxSizer(wxVERTICAL);
    settings->SetSizer(settings_sizer);
    auto* selection_box = new wxStaticBoxSizer(wxVERTICAL, settings, _("Selection"));
    settings_sizer->Add(selection_box, 0, wxEXPAND | wxALL, 3);
    auto* find_row = new wxBoxSizer(wxHORIZONTAL);
    selection_box->Add(find_row, 0, wxEXPAND);
    find_row->Add(new wxStaticText(settings, wxID_STATIC, _("Find")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Position 0 searches by mark text, and OnSelectionStartComboChanged hides the mark box for
    // the other one.
    const wxString start_kinds[] = {_("Mark begining with"), _("Block Start")};
    m_start_kind = new wxComboBox(settings, ID_START_KIND, start_kinds[0], wxDefaultPosition, wxDefaultSize, 2,
                                  start_kinds, wxCB_READONLY);
    find_row->Add(m_start_kind, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_mark_text = new wxComboBox(settings, ID_MARK_TEXT, wxString());
    find_row->Add(m_mark_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    find_row->Add(new wxStaticText(settings, wxID_STATIC, _("+")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The limits given to the spin controls are repeated in LoadParameterData, where stored values
    // are clamped; change both together.
    m_start_offset = new CFloatSpin(settings, ID_START_OFFSET, wxT("0"), wxDefaultPosition, wxSize(50, -1),
                                    wxSP_ARROW_KEYS, -10000, 10000, 0);
    find_row->Add(m_start_offset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    find_row->Add(new wxStaticText(settings, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* t0_row = new wxBoxSizer(wxHORIZONTAL);
    selection_box->Add(t0_row, 0, wxEXPAND);
    auto* t0_label = new wxStaticText(settings, wxID_STATIC, _("Set t=0 at:"));
    m_t0_offset = new CFloatSpin(settings, ID_T0_OFFSET, wxT("0"), wxDefaultPosition, wxSize(75, -1),
                                 wxSP_ARROW_KEYS, 0, 100000, 0);
    auto* t0_unit = new wxStaticText(settings, wxID_STATIC, _("sec, after the selection start"));
    // The whole t=0 row is created but hidden. Its control still has to exist, since its value is
    // loaded from and saved to parameter 3.
    for (wxWindow* w : {static_cast<wxWindow*>(t0_label), static_cast<wxWindow*>(m_t0_offset),
                        static_cast<wxWindow*>(t0_unit)}) {
        t0_row->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        w->Hide();
    }
    auto* duration_row = new wxBoxSizer(wxHORIZONTAL);
    selection_box->Add(duration_row, 0, wxEXPAND);
    duration_row->Add(new wxStaticText(settings, wxID_STATIC, _("Selection Duration:")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_duration = new CFloatSpin(settings, ID_DURATION, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS,
                                0, 100000, 0);
    duration_row->Add(m_duration, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    duration_row->Add(new wxStaticText(settings, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* measure_box = new wxStaticBoxSizer(wxVERTICAL, settings, _("Measurement"));
    settings_sizer->Add(measure_box, 0, wxEXPAND | wxALL, 3);
    // Builds one line of the measurement box: a choice of measure and a time window in seconds.
    // The pointers are passed by reference so that the same code can fill the baseline members and
    // the response members.
    const auto window_row = [&](const wxString& label, wxChoice*& kind, int kind_id, const wxArrayString& kinds,
                                CFloatSpin*& from, int from_id, CFloatSpin*& to, int to_id,
                                std::vector<wxWindow*>* labels) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        measure_box->Add(row, 0, wxEXPAND);
        row->Add(new wxStaticText(settings, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        kind = new wxChoice(settings, kind_id, wxDefaultPosition, wxDefaultSize, kinds);
        kind->SetSelection(0);
        row->Add(kind, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        auto* l1 = new wxStaticText(settings, wxID_STATIC, _("data from"));
        from = new CFloatSpin(settings, from_id, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS,
                              -100000, 100000, 0);
        auto* l2 = new wxStaticText(settings, wxID_STATIC, _("sec to"));
        to = new CFloatSpin(settings, to_id, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, -100000,
                            100000, 0);
        auto* l3 = new wxStaticText(settings, wxID_STATIC, _("sec"));
        for (wxWindow* w : {static_cast<wxWindow*>(l1), static_cast<wxWindow*>(from), static_cast<wxWindow*>(l2),
                            static_cast<wxWindow*>(to), static_cast<wxWindow*>(l3)})
            row->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
        // The texts around the window are handed back just for a row that can hide its window; the
        // response row passes null and keeps its window in view.
        if (labels)
            *labels = {l1, l2, l3};
    };
    // Zero must stay first: UpdateBaselineControls takes position 0 to mean that no baseline
    // window is needed. Both lists have five entries, the count LoadParameterData uses to limit
    // the stored positions.
    wxArrayString baseline_kinds;
    for (const wxString& s : {_("Zero"), _("Max"), _("Min"), _("Max-Min"), _("Mean")})
        baseline_kinds.Add(s);
    wxArrayString response_kinds;
    for (const wxString& s : {_("Max"), _("Min"), _("Max-Min"), _("Mean"), _("N(Max-Min)")})
        response_kinds.Add(s);
    window_row(_("Baseline: "), m_baseline_kind, ID_BASELINE_KIND, baseline_kinds, m_baseline_from, ID_BASELINE_FROM,
               m_baseline_to, ID_BASELINE_TO, &m_baseline_window_labels);
    window_row(_("Response: "), m_response_kind, ID_RESPONSE_KIND, response_kinds, m_response_from, ID_RESPONSE_FROM,
               m_response_to, ID_RESPONSE_TO, nullptr);
    notebook->AddPage(settings, _("Settings"));

    // Curve fit
    auto* fit = new wxScrolledWindow(notebook, ID_FIT_PAGE);
    fit->SetScrollRate(10, 10);
    auto* fit_sizer = new wxBoxSizer(wxVERTICAL);
    fit->SetSizer(fit_sizer);
    m_fit_table = new CSheet(fit, ID_FIT_TABLE, wxDefaultPosition, wxSize(250, 120));
    // One row for each fit parameter, and columns for the guess, the fitted value and the
    // deviation.
    m_fit_table->CreateGrid(4, 3);
    fit_sizer->Add(m_fit_table, 1, wxEXPAND | wxALL, 3);
    fit_sizer->Add(new wxButton(fit, ID_CURVE_FIT, _("Calculate Parameters")), 0, wxALL, 3);
    notebook->AddPage(fit, _("CurveFit"));

    // Results
    auto* results = new wxPanel(notebook, wxID_ANY);
    auto* results_sizer = new wxBoxSizer(wxVERTICAL);
    results->SetSizer(results_sizer);
    m_info_text = new wxTextCtrl(results, ID_INFO_TEXT, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    results_sizer->Add(m_info_text, 1, wxEXPAND | wxALL, 3);
    notebook->AddPage(results, _("Results"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    left->Add(buttons, 0, wxEXPAND | wxALL, 2);
    buttons->Add(new wxButton(panel, ID_CALCULATE, _("Calculate")), 0, wxALL, 3);
    buttons->Add(new wxButton(panel, ID_SAVE_DATA, _("Save Data...")), 0, wxALL, 3);
    buttons->Add(new wxButton(panel, ID_LOAD_DATA, _("Load Data...")), 0, wxALL, 3);

    auto* conc_column = new wxBoxSizer(wxVERTICAL);
    top->Add(conc_column, 0, wxEXPAND | wxALL, 2);
    conc_column->Add(new wxStaticText(panel, wxID_STATIC, _("Conc.")), 0, wxALL, 3);
    m_cycle_list = new wxCheckListBox(panel, ID_CONC_LIST, wxDefaultPosition, wxSize(100, -1), 0, nullptr,
                                      wxLB_SINGLE);
    conc_column->Add(m_cycle_list, 1, wxEXPAND | wxALL, 3);
    auto* sel_column = new wxBoxSizer(wxVERTICAL);
    top->Add(sel_column, 0, wxEXPAND | wxALL, 2);
    sel_column->Add(new wxStaticText(panel, wxID_STATIC, _("Sel.")), 0, wxALL, 3);
    m_selection_list = new wxCheckListBox(panel, ID_SELECTION_LIST, wxDefaultPosition, wxSize(50, -1), 0, nullptr,
                                          wxLB_SINGLE);
    sel_column->Add(m_selection_list, 1, wxEXPAND | wxALL, 3);
}

// Refreshes what depends on the document, namely the mark texts and channel titles offered as
// labels, and then loads the stored settings. A null document leaves both lists empty. It can run
// again for another document, as the lists and cell attributes are replaced each time.
int CDRcalculationsdialog::UpdateDialogWithData(CPtlDocument* doc)
{
    UpdateBaseDialogWithData(doc, 5);
    wxArrayString marks;
    m_mark_text->Clear();
    if (doc)
        if (std::vector<MarkValueTime>* list = doc->GetMarkTimeVector(false))
            for (const MarkValueTime& mark : *list) {
                m_mark_text->Append(mark.m_text);
                marks.Add(mark.m_text);
            }
    // Gives up the dialog's reference to the previous attribute. A grid column still using it
    // holds a reference of its own until SetConcTableDropDown installs the new one.
    if (m_mark_choice_attr)
        m_mark_choice_attr->DecRef();
    m_mark_choice_attr = new wxGridCellAttr;
    m_mark_choice_attr->SetEditor(CSheet::NewChoiceEditor(marks));

    std::map<int, wxString> titles;
    if (doc)
        doc->GetChTitlesMap(titles);
    // The set both sorts the titles and drops repeats: channels titled B, A and B offer A and B.
    std::set<wxString> sorted;
    for (const auto& [id, title] : titles)
        sorted.insert(title);
    wxArrayString title_choices;
    for (const wxString& title : sorted)
        title_choices.Add(title);
    if (m_title_choice_attr)
        m_title_choice_attr->DecRef();
    m_title_choice_attr = new wxGridCellAttr;
    m_title_choice_attr->SetEditor(CSheet::NewChoiceEditor(title_choices));

    m_fit_table->SetRowCount(4);
    m_fit_table->SetColLabelValue(FIT_GUESS_COL, _("Initial Guess"));
    m_fit_table->SetColLabelValue(FIT_VALUE_COL, _("Fitted Value"));
    m_fit_table->SetColLabelValue(FIT_SD_COL, _("Std Dev"));
    // CurveFit addresses these rows by parameter number, so the labels have to follow the order of
    // the parameters in CHillFit.
    m_fit_table->SetRowLabels({_("Slope"), _("Top"), _("Bottom"), _("LogEC50")});
    for (int c = 0; c < m_fit_table->GetNumberCols(); ++c)
        m_fit_table->WidenColSampled(c);
    // Results cannot be typed over; the guess column stays open, as CurveFit reads it.
    m_fit_table->SetColReadOnly(FIT_VALUE_COL);
    m_fit_table->SetColReadOnly(FIT_SD_COL);

    // Comes after the new attributes are in place, because it ends by installing one of them on
    // the label column.
    LoadParameterData();
    return 1;
}

// Fills the controls from m_calc_data, the reverse of SaveParameterData. Stored numbers are
// limited to what each control accepts, so a damaged or outdated record still gives valid
// positions.
void CDRcalculationsdialog::LoadParameterData()
{
    const COfflineCalcData& record = m_calc_data;
    m_channel_list->Clear();
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    for (const auto& [id, title] : titles) {
        const int item = m_channel_list->Append(title);
        // The channel id travels inside the pointer value itself, so there is nothing to free.
        // SaveParameterData converts it back; the title could not serve as a key, because two
        // channels may share one.
        m_channel_list->SetClientData(item, reinterpret_cast<void*>(static_cast<wxIntPtr>(id)));
        if (std::find(record.m_channels.begin(), record.m_channels.end(), id) != record.m_channels.end())
            m_channel_list->SetSelection(item);
    }
    wxArrayInt chosen;
    // When none of the stored channels exists in this document, the first one is selected so that
    // a calculation has a channel to work on.
    if (m_channel_list->GetCount() > 0 && m_channel_list->GetSelections(chosen) == 0)
        m_channel_list->SetSelection(0);

    const std::vector<double>& p = record.m_params;
    // The fixed parameters are taken together or not at all; with a shorter record the controls
    // keep their present values.
    if (p.size() > CDRConcentrationTable::NUM_CONC_INDEX) {
        m_study_type->SetSelection(ClampedIndex(p[0], 2));
        m_start_kind->SetSelection(ClampedIndex(p[1], 2));
        SetClamped(m_start_offset, p[2], -10000, 10000);
        SetClamped(m_t0_offset, p[3], 0, 100000);
        SetClamped(m_duration, p[4], 0, 100000);
        m_baseline_kind->SetSelection(ClampedIndex(p[6], 5));
        SetClamped(m_baseline_from, p[7], -100000, 100000);
        SetClamped(m_baseline_to, p[8], -100000, 100000);
        m_response_kind->SetSelection(ClampedIndex(p[9], 5));
        SetClamped(m_response_from, p[10], -100000, 100000);
        SetClamped(m_response_to, p[11], -100000, 100000);
    }
    if (record.m_texts.size() > 2) {
        m_name_text->ChangeValue(record.m_texts[0]);
        m_units_text->ChangeValue(record.m_texts[1]);
        m_mark_text->SetValue(record.m_texts[2]);
    }

    const CDRConcentrationTable::Loaded loaded = CDRConcentrationTable::Load(record);
    // A record without display colours keeps the present pair, so DrawDRGraph still finds its two
    // entries.
    if (!loaded.display_colours.empty())
        m_display_colours = loaded.display_colours;
    // Batching holds back repainting while the rows are removed and added one by one.
    m_conc_table->BeginBatch();
    m_conc_table->SetRowCount(0);
    // The colour list runs parallel to the grid rows, so it is emptied along with them and
    // AddConcRow fills both again.
    m_conc_colours.clear();
    m_num_conc = 0;
    m_conc_table->SetCornerLabelValue(wxT("*"));
    m_conc_table->SetColLabelValue(0, _("Concentration"));
    m_conc_table->SetColLabelValue(1, _("Identifying Label"));
    m_conc_table->SetColLabelValue(2, _("Color"));
    m_conc_table->SetRowLabelSize(20);
    m_conc_table->SetColWidth(0, 100);
    m_conc_table->SetColWidth(1, 200);
    m_conc_table->SetColWidth(2, 50);
    for (const DRTableRow& row : loaded.rows)
        AddConcRow(row);
    m_num_conc = static_cast<int>(loaded.rows.size());
    // The last row is a blank one for typing the next concentration. It has a colour too, but does
    // not count as a concentration.
    AddConcRow({wxString(), wxString(), loaded.entry_colour});
    m_conc_table->EndBatch();
    ReadConcentrations();

    // Setting a selection from code sends no event, so the handlers that adapt the controls are
    // called by hand. They ignore their argument, and an empty event will do.
    wxCommandEvent none;
    SetConcTableDropDown(none);
    UpdateBaselineControls();
    OnSelectionStartComboChanged(none);
}

// Appends a row and its colour together, which keeps m_conc_colours the same length as the grid.
void CDRcalculationsdialog::AddConcRow(const DRTableRow& row)
{
    // The row count before appending is the index of the new row.
    const int r = m_conc_table->GetNumberRows();
    m_conc_table->AppendRows(1);
    m_conc_table->SetCellValue(r, 0, row.value);
    m_conc_table->SetCellValue(r, 1, row.label);
    m_conc_table->SetCellValue(r, 2, wxString());
    m_conc_table->SetCellBackgroundColour(r, 2, row.colour);
    // The colour cell takes no text; a double click on it opens the colour dialog instead.
    m_conc_table->SetReadOnly(r, 2);
    m_conc_colours.push_back(row.colour);
}

// Copies the concentration rows out of the grid without the blank entry row, since m_num_conc
// leaves that one out. A row with no stored colour is given blue.
std::vector<DRTableRow> CDRcalculationsdialog::TableRows() const
{
    std::vector<DRTableRow> rows;
    for (int r = 0; r < m_num_conc && r < m_conc_table->GetNumberRows(); ++r)
        rows.push_back({m_conc_table->GetCellValue(r, 0), m_conc_table->GetCellValue(r, 1),
                        static_cast<size_t>(r) < m_conc_colours.size() ? m_conc_colours[static_cast<size_t>(r)]
                                                                       : *wxBLUE});
    return rows;
}

// Length of a selection in seconds, or 0 while the control does not exist yet.
double CDRcalculationsdialog::Duration() const
{
    return m_duration ? m_duration->GetValue() : 0.0;
}

// Reads the grid into m_conc and rebuilds the concentration list beside it. With two filled rows
// and a blank one, m_num_conc becomes 2; once the blank row has been filled, another is added
// below and it becomes 3.
void CDRcalculationsdialog::ReadConcentrations()
{
    // A number just typed into the entry row makes it a concentration row at once.
    const int last = m_conc_table->GetNumberRows() - 1;
    // An empty grid gives last = -1 and also gets an entry row, so at least one row remains and
    // the count below comes to 0.
    if (last < 0 || !m_conc_table->GetCellValue(last, 0).IsEmpty())
        AddConcRow({wxString(), wxString(), *wxBLUE});
    m_num_conc = std::max(0, m_conc_table->GetNumberRows() - 1);
    m_conc = CDRConcentrationTable::Read(TableRows());
    m_conc_values = m_conc.values;
    m_conc_labels = m_conc.labels;

    // Clearing the list loses its selection, so the position is noted first and restored if the
    // new list is long enough. The ticks are not carried over: each concentration is ticked
    // afresh.
    const int old_selection = m_cycle_list->GetSelection();
    m_cycle_list->Clear();
    for (const wxString& text : m_conc.texts)
        m_cycle_list->Check(m_cycle_list->Append(text));
    // "All" follows the concentrations, so its index equals their number. UpdateSelectionListBox
    // relies on that to recognise it.
    m_cycle_list->Append(_("All"));
    if (old_selection != wxNOT_FOUND && old_selection < static_cast<int>(m_cycle_list->GetCount()))
        m_cycle_list->SetSelection(old_selection);
}

// Copies the controls into m_calc_data, in the positions LoadParameterData reads, and brings
// m_conc up to date on the way. Calculating, saving a data file and changing a colour all go
// through here first.
void CDRcalculationsdialog::SaveParameterData()
{
    if (!m_conc_table)
        return;
    m_conc_table->CommitEdit();
    std::vector<double>& p = m_calc_data.m_params;
    // Cuts off the concentrations stored last time, so that StoreValues starts from the fixed
    // part; a shorter list is filled up with zeros. The numbered writes below need this fixed part
    // to have at least 12 entries.
    p.resize(CDRConcentrationTable::FIRST_CONC_INDEX, 0.0);
    p[0] = m_study_type->GetSelection();
    p[1] = m_start_kind->GetSelection();
    p[2] = m_start_offset->GetValue();
    p[3] = m_t0_offset->GetValue();
    p[4] = m_duration->GetValue();
    p[6] = m_baseline_kind->GetSelection();
    p[7] = m_baseline_from->GetValue();
    p[8] = m_baseline_to->GetValue();
    p[9] = m_response_kind->GetSelection();
    p[10] = m_response_from->GetValue();
    p[11] = m_response_to->GetValue();

    std::vector<wxString>& s = m_calc_data.m_texts;
    // Assigning the list drops the labels, titles and colours of the previous save. The order
    // matters, because the first three texts are read back by position.
    s = {m_name_text->GetValue(), m_units_text->GetValue(), m_mark_text->GetValue()};

    m_conc_table->CommitEdit();
    ReadConcentrations();
    // When a zero concentration has been replaced, the number used in its place is written back,
    // so that the grid agrees with the calculation. replaced_zero counts within m_conc; its rows
    // list gives the matching grid row.
    if (m_conc.replaced_zero >= 0)
        m_conc_table->SetCellValue(m_conc.rows[static_cast<size_t>(m_conc.replaced_zero)], 0,
                                   G(m_conc.values[static_cast<size_t>(m_conc.replaced_zero)]));
    CDRConcentrationTable::StoreValues(m_conc, p, s);

    m_calc_data.m_channels.clear();
    wxArrayInt chosen;
    m_channel_list->GetSelections(chosen);
    std::sort(chosen.begin(), chosen.end());
    for (int item : chosen) {
        m_calc_data.m_channels.push_back(
            static_cast<int>(reinterpret_cast<wxIntPtr>(m_channel_list->GetClientData(static_cast<unsigned>(item)))));
        s.push_back(m_channel_list->GetString(static_cast<unsigned>(item)));
    }
    // The last colour belongs to the blank entry row. It is passed separately because m_conc is
    // built from TableRows, which leaves that row out.
    const wxColour entry = m_conc_colours.empty() ? *wxBLUE : m_conc_colours.back();
    CDRConcentrationTable::StoreColours(m_conc, m_display_colours, entry, s);
}

// ---------------------------------------------------------------------------------------------
// Concentration table and selection controls

void CDRcalculationsdialog::OnConcTableEdited(wxGridEvent& event)
{
    // A number typed into the entry row makes a new entry row below it at once: the Enter that
    // confirmed it moves the cursor down there, and the next number typed goes into that row
    // instead of over this one. The concentrations are read once the editor has closed.
    if (event.GetCol() == 0) {
        const int last = m_conc_table->GetNumberRows() - 1;
        if (event.GetRow() == last && !m_conc_table->GetCellValue(last, 0).IsEmpty())
            AddConcRow({wxString(), wxString(), *wxBLUE});
        // Leaves the reading to OnIdle, which runs after the grid has finished with the edit.
        m_conc_table_edited = true;
    }
    event.Skip();
}

// Does the work that OnConcTableEdited put off. Several edits before the next idle event lead to a
// single reading of the table.
void CDRcalculationsdialog::OnIdle(wxIdleEvent& event)
{
    CCalculationsDialogBase::OnIdle(event);
    if (m_conc_table_edited) {
        m_conc_table_edited = false;
        ReadConcentrations();
    }
}

void CDRcalculationsdialog::OnConcTableDoubleClick(wxGridEvent& event)
{
    // The blank entry row may be recoloured as well, since it has its own place in m_conc_colours.
    // Clicks in another column are passed on, so the grid can start editing there.
    const int row = event.GetRow();
    if (event.GetCol() != 2 || row < 0 || row >= static_cast<int>(m_conc_colours.size())) {
        event.Skip();
        return;
    }
    wxColourData data;
    data.SetColour(m_conc_colours[static_cast<size_t>(row)]);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(_("Choose the Graph Color"));
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_conc_colours[static_cast<size_t>(row)] = dialog.GetColourData().GetColour();
    m_conc_table->SetCellBackgroundColour(row, 2, m_conc_colours[static_cast<size_t>(row)]);
    m_conc_table->ForceRefresh();
    m_graph_pending = true;
    // Rebuilds m_conc with the new colour and stores it in m_calc_data, so the choice is part of
    // the settings.
    SaveParameterData();
}

// Chooses what the label column offers: channel titles for study type 1, otherwise mark texts.
// Before UpdateDialogWithData has made the attributes, it does nothing.
void CDRcalculationsdialog::SetConcTableDropDown(wxCommandEvent&)
{
    wxGridCellAttr* attr = m_study_type->GetSelection() == 1 ? m_title_choice_attr : m_mark_choice_attr;
    if (!attr)
        return;
    // SetColAttr takes over one reference. Without the extra one, the grid would release the
    // dialog's own, and switching the study type back and forth would use a deleted attribute.
    attr->IncRef();
    m_conc_table->SetColAttr(1, attr);
}

void CDRcalculationsdialog::OnSelectionStartComboChanged(wxCommandEvent&)
{
    // The mark text has a meaning just for the first way of finding a start; the layout is redone
    // so that the row closes the gap.
    m_mark_text->Show(m_start_kind->GetSelection() == 0);
    m_mark_text->GetParent()->Layout();
}

void CDRcalculationsdialog::OnBaselineComboChanged(wxCommandEvent&)
{
    UpdateBaselineControls();
}

// Shows the baseline time window together with its texts, except for the Zero baseline, which is
// not measured from the data.
void CDRcalculationsdialog::UpdateBaselineControls()
{
    const bool show = m_baseline_kind->GetSelection() != 0;
    m_baseline_from->Show(show);
    m_baseline_to->Show(show);
    for (wxWindow* label : m_baseline_window_labels)
        label->Show(show);
    m_baseline_from->GetParent()->Layout();
}

void CDRcalculationsdialog::OnClassifierChanged(wxCommandEvent&)
{
    // Records that a recalculation is due and leaves the work for later, so a cursor being dragged
    // does not start one for every move.
    m_recalc_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Calculation

void CDRcalculationsdialog::OnCalculateButtonClick(wxCommandEvent&)
{
    // The search reads its settings from m_calc_data and not from the controls, so they must be
    // stored first. This also refreshes m_conc_values, which the table and the axis range need.
    SaveParameterData();
    // Starts from nothing, so records loaded from data files are dropped too. Without a document
    // the list stays empty and CurveFit reports that there are no selections.
    m_selections.clear();
    if (m_doc) {
        m_sel_start = m_doc->GetFileStartTime();
        m_doc->FindDoseResponseSelections(m_selections, m_calc_data, GetProgress());
    }
    UpdateSelectionListBox();
    UpdateDataTable();
    // The x range has to be known before the fit, because CurveFit hands it to FitAndPlot. Drawing
    // the fit then sets m_graph_view to 1, so a calculation ends on the fitted curve.
    CDRResults::SchildXRange(m_conc_values, m_schild_x_min, m_schild_x_max);
    CurveFit();
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnCurvefitButtonClick(wxCommandEvent&)
{
    CurveFit();
    m_graph_pending = true;
}

// Lists the selections of the chosen concentration and resets the trace limits to fit them.
// Choosing "All" clears m_selected_conc, and then every record is listed.
void CDRcalculationsdialog::UpdateSelectionListBox()
{
    if (m_cycle_list->GetCount() == 0)
        return;
    const int chosen = m_cycle_list->GetSelection();
    // With nothing chosen, the first line counts. If there are no concentrations, that line is
    // "All" at index 0, which is not below the size 0, so no single concentration is selected.
    m_selected_conc_index = chosen == wxNOT_FOUND ? 0 : chosen;
    if (m_selected_conc_index < static_cast<int>(m_conc_values.size()))
        m_selected_conc = m_conc_values[static_cast<size_t>(m_selected_conc_index)];
    else
        m_selected_conc.reset();

    m_selection_list->Clear();
    // The limits start the wrong way round so that the first record replaces both, given values
    // within a million of zero. Two records spanning -1 to 3 and 0.5 to 5 give a minimum of -1 and
    // a maximum of 5.
    double y_max = -1000000.0, y_min = 1000000.0;
    int n = 0;
    for (const CDoseResponseData& record : m_selections) {
        if (m_selected_conc && !CDRResults::SameConcentration(record.m_concentration, *m_selected_conc))
            continue;
        y_max = std::max(y_max, record.m_max);
        y_min = std::min(y_min, record.m_min);
        const int line = m_selection_list->Append(wxString::Format(wxT("%d"), ++n));
        m_selection_list->Check(static_cast<unsigned>(line), record.m_included != 0);
    }
    if (n > 0)
        m_selection_list->SetSelection(0);
    // m_trace_range keeps the full extent for clamping and autoscaling, while m_xy_scale holds the
    // visible part that the user can change. Both start out equal.
    m_trace_range = {Duration(), 0.0, y_max, y_min};
    m_xy_scale[0] = Duration();
    m_xy_scale[1] = 0.0;
    m_xy_scale[2] = y_max;
    m_xy_scale[3] = y_min;
    UpdateGraphColors();
}

// Condenses the selections into the rows that CurveFit works on, so it must run whenever
// m_selections or m_conc_values has changed and before the next fit.
void CDRcalculationsdialog::UpdateDataTable()
{
    m_row_values = CDRResults::BuildRows(m_selections, m_conc_values);
    m_num_rows = static_cast<int>(m_row_values.size());
    // Without rows there is nothing to take a range from, and the previous y limits stay.
    if (!m_row_values.empty())
        CDRResults::SchildYRange(m_row_values, m_schild_y_min, m_schild_y_max);
    CalculateMeanSd();
}

// Fits the rows in m_row_values, writes the result into the fit table and switches to the
// fitted-curve plot. Guesses typed by the user are passed on to the fit; the others are worked out
// from the data.
void CDRcalculationsdialog::CurveFit()
{
    m_schild_points.clear();
    m_fit_curve.clear();
    // Closes an open cell editor first, so that a guess still being typed counts.
    m_fit_table->CommitEdit();
    // An entry stays empty when the user gave no usable guess for that parameter.
    std::array<std::optional<double>, CHillFit::NUM_PARAMS> typed{};
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k) {
        double v = 0.0;
        // A guess the fit wrote itself is not the user's: it follows the data.
        const wxString text = m_fit_table->GetCellValue(k, FIT_GUESS_COL);
        // A cell counts as typed if its text differs from what the last fit wrote there. With 1.5
        // written by the fit, an untouched 1.5 is worked out again, while a 2 entered over it is
        // kept as the guess.
        if (text != m_auto_guess_text[static_cast<size_t>(k)] && CDRConcentrationTable::ParseConcentration(text, v))
            typed[static_cast<size_t>(k)] = v;
    }
    if (m_row_values.empty()) {
        // Nothing measured: no fit, an empty plot, the guesses the user typed kept.
        for (int k = 0; k < CHillFit::NUM_PARAMS; ++k)
            m_fit_table->SetCellValue(k, FIT_VALUE_COL, wxString());
        m_fit = CHillFit::Outcome();
        // Rows can be missing although selections exist, so the message tells the two cases apart.
        m_fit.status = m_selections.empty() ? _("Fit not done: no selections") : _("Fit not done: no concentrations");
        m_status_text->SetLabel(m_fit.status);
        CalculateMeanSd();
        DrawSchildGraph();
        return;
    }
    CDRResults::Schild schild =
        CDRResults::FitAndPlot(m_row_values, typed, m_schild_x_min, m_schild_x_max, m_schild_y_min, m_schild_y_max);
    m_fit = schild.fit;
    m_schild_points = std::move(schild.points);
    m_fit_curve = std::move(schild.curve);
    for (int k = 0; k < CHillFit::NUM_PARAMS; ++k) {
        if (!typed[static_cast<size_t>(k)]) {
            // The exact text is remembered, not the number, because the next fit compares the cell
            // text with it.
            m_auto_guess_text[static_cast<size_t>(k)] = G(schild.guesses[static_cast<size_t>(k)]);
            m_fit_table->SetCellValue(k, FIT_GUESS_COL, m_auto_guess_text[static_cast<size_t>(k)]);
        }
        m_fit_table->SetCellValue(k, FIT_VALUE_COL,
                                  m_fit.fitted ? G(m_fit.params[static_cast<size_t>(k)]) : wxString());
        m_fit_table->SetCellValue(k, FIT_SD_COL, wxString());
    }
    const wxString gaps = CDRResults::GapText(m_selections);
    // Any text about gaps in the selections follows the fit status after a semicolon.
    m_status_text->SetLabel(gaps.empty() ? m_fit.status : m_fit.status + wxT("; ") + gaps);
    CalculateMeanSd();
    DrawSchildGraph();
}

void CDRcalculationsdialog::OnConcSelected(wxCommandEvent&)
{
    UpdateSelectionListBox();
    // Picking a concentration is a wish to see its traces, so the view goes back to them even if
    // the fitted curve was showing.
    m_graph_view = 0;
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnTableCellSelected(wxGridEvent& event)
{
    // Rows are counted from m_units_row: if that is 2, grid row 3 gives r = 1 and selects the
    // second concentration. Rows above it give a negative r and leave the selection alone.
    const int r = event.GetRow() - m_units_row;
    // The last line of the list is "All", which has no matching concentration and is left out.
    const int lines = static_cast<int>(m_cycle_list->GetCount()) - 1;
    if (r >= 0 && r < lines)
        m_cycle_list->SetSelection(r);
    UpdateSelectionListBox();
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Graph

void CDRcalculationsdialog::OnGraphMenu(wxCommandEvent&)
{
    auto* menu = new wxMenu;
    menu->Append(ID_COPY_GRAPH, _("Copy Graph"));
    menu->Append(ID_VIEW_DR_GRAPH, _("View DR Graph"));
    menu->Append(ID_VIEW_SCHILD, _("View Schild Plot"));
    menu->Append(ID_SAVE_DATA, _("Save Data..."));
    menu->Append(ID_LOAD_DATA, _("Load Data..."));
    menu->Append(ID_SET_X_SCALE, _("Set X axis Scale"));
    menu->Append(ID_SET_Y_SCALE, _("Set Y axis Scale"));
    menu->AppendCheckItem(ID_AUTOSCALE_X, _("AutoScale X axis"));
    menu->AppendCheckItem(ID_AUTOSCALE_Y, _("AutoScale Y axis"));
    ShowPopup(menu);
}

void CDRcalculationsdialog::OnViewDRGraph(wxCommandEvent&)
{
    m_graph_view = 0;
    UpdateGraph();
}

void CDRcalculationsdialog::OnViewSchildGraph(wxCommandEvent&)
{
    m_graph_view = 1;
    UpdateGraph();
}

// Redraws the current view and withdraws the pending request. For the fitted curve this includes a
// new fit, so edited guesses and changed axis limits take effect.
void CDRcalculationsdialog::UpdateGraph()
{
    wxBusyCursor busy;
    m_graph_pending = false;
    if (m_graph_view == 0)
        UpdateDRGraph();
    else
        UpdateSchildGraph();
}

// Ticks in the order of the visible lines, so entry 0 belongs to the first selection of the chosen
// concentration and not to the first of m_selections.
std::vector<bool> CDRcalculationsdialog::SelectionTicks() const
{
    std::vector<bool> ticks;
    for (unsigned i = 0; i < m_selection_list->GetCount(); ++i)
        ticks.push_back(m_selection_list->IsChecked(i));
    return ticks;
}

void CDRcalculationsdialog::UpdateDRGraph()
{
    m_trace_range.x_min = 0.0;
    m_trace_range.x_max = m_xy_scale[1] + Duration();
    // The visible limits are clamped before the traces are built, because BuildTraceView is given
    // the scale as well.
    CDRResults::ClampTraceScale(m_xy_scale, m_trace_range);
    const int s = m_selection_list->GetSelection();
    m_traces = CDRResults::BuildTraceView(m_selections, m_selected_conc, SelectionTicks(),
                                          s == wxNOT_FOUND ? -1 : s, m_xy_scale, Duration());
    // Over every concentration an average means nothing.
    if (!m_selected_conc)
        m_traces.average.clear();
    DrawDRGraph();
}

// Hands the traces in m_traces to the graph. Series, colours and styles are parallel lists, so
// each added series needs one entry in all three.
void CDRcalculationsdialog::DrawDRGraph()
{
    m_graph_view = 0;
    m_dr_series.clear();
    m_plot_colours.clear();
    m_plot_styles.clear();
    for (size_t k = 0; k < m_traces.traces.size(); ++k) {
        // These point into m_traces and become invalid when it is replaced, which is why
        // UpdateDRGraph calls this right after building a new one.
        m_dr_series.push_back(&m_traces.traces[k]);
        m_plot_colours.push_back(m_traces.colours[k]);
        m_plot_styles.push_back(2);
    }
    m_dr_series.push_back(&m_traces.highlight);
    m_plot_colours.push_back(m_display_colours[0]);
    m_plot_styles.push_back(2);
    // UpdateDRGraph empties the average when all concentrations are shown, and here its series is
    // left out too.
    if (m_selected_conc) {
        m_dr_series.push_back(&m_traces.average);
        m_plot_colours.push_back(m_display_colours[1]);
        m_plot_styles.push_back(2);
    }
    if (m_xy_graph)
        m_xy_graph->UpdateData(m_dr_series, m_plot_colours, m_plot_styles);
    if (m_y_axis)
        m_y_axis->SetTitleAndScaling(_("Response"), m_xy_scale[2], m_xy_scale[3], 1, 5, false, wxT("%4.2f"),
                                     *wxBLACK);
    if (m_x_axis)
        m_x_axis->SetTitleAndScaling(_("Time"), m_xy_scale[0], m_xy_scale[1], 0, 5, false, wxT("%4.2f"), *wxBLACK);
}

void CDRcalculationsdialog::UpdateSchildGraph()
{
    // CurveFit draws the plot itself at its end, so fitting again is all a redraw takes.
    CurveFit();
}

// Draws the measured points and the fitted curve. It also sets m_graph_view, so each call of
// CurveFit brings this plot to the front.
void CDRcalculationsdialog::DrawSchildGraph()
{
    m_graph_view = 1;
    // The middle series is empty but keeps its place, so that the colours below still match by
    // position: black for the points and blue for the curve.
    m_dr_series = {&m_schild_points, nullptr, &m_fit_curve};
    m_plot_colours = {*wxBLACK, *wxLIGHT_GREY, *wxBLUE};
    m_plot_styles.clear();
    if (m_xy_graph)
        m_xy_graph->UpdateData(m_dr_series, m_plot_colours, {});
    if (m_y_axis)
        m_y_axis->SetTitleAndScaling(_("Response"), m_schild_y_max, m_schild_y_min, 1, 5, false, wxT("%4.2f"),
                                     *wxBLACK);
    if (m_x_axis)
        m_x_axis->SetTitleAndScaling(_("Log( Concentration )"), m_schild_x_max, m_schild_x_min, 0, 5, false,
                                     wxT("%4.2f"), *wxBLACK);
}

// Gives each selection the colour of its concentration in the table. They are matched with
// SameConcentration, the test UpdateSelectionListBox uses too, and a record that matches no
// concentration keeps its colour.
void CDRcalculationsdialog::UpdateGraphColors()
{
    for (size_t i = 0; i < m_conc_values.size() && i < m_conc.colours.size(); ++i)
        for (CDoseResponseData& record : m_selections)
            if (CDRResults::SameConcentration(record.m_concentration, m_conc_values[i]))
                record.m_colour1 = m_conc.colours[i];
}

void CDRcalculationsdialog::OnSetXScale(wxCommandEvent&)
{
    // Limits are passed with the maximum first, in both views. Each view has its own pair, so
    // scaling one plot leaves the other alone.
    if (m_graph_view == 0)
        AskScale(m_xy_scale[0], m_xy_scale[1]);
    else
        AskScale(m_schild_x_max, m_schild_x_min);
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnSetYScale(wxCommandEvent&)
{
    if (m_graph_view == 0)
        AskScale(m_xy_scale[2], m_xy_scale[3]);
    else
        AskScale(m_schild_y_max, m_schild_y_min);
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnXAxisScaleChanged(wxCommandEvent&)
{
    double max = 0.0, min = 0.0;
    m_x_axis->GetScale(max, min);
    if (m_graph_view == 0) {
        // The time axis cannot be drawn out beyond the traces: with a range of 0 to 20, a request
        // for -5 to 30 gives 0 to 20. The fitted-curve view takes the limits as they come.
        m_xy_scale[0] = std::min(max, m_trace_range.x_max);
        m_xy_scale[1] = std::max(min, m_trace_range.x_min);
    } else {
        m_schild_x_max = max;
        m_schild_x_min = min;
    }
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnYAxisScaleChanged(wxCommandEvent&)
{
    double max = 0.0, min = 0.0;
    m_y_axis->GetScale(max, min);
    if (m_graph_view == 0) {
        m_xy_scale[2] = max;
        m_xy_scale[3] = min;
    } else {
        m_schild_y_max = max;
        m_schild_y_min = min;
    }
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnAutoScaleXAxis(wxCommandEvent&)
{
    if (m_graph_view == 0) {
        // Goes back to the full extent of the traces; the fitted-curve view works its range out
        // again from the concentrations.
        m_xy_scale[1] = m_trace_range.x_min;
        m_xy_scale[0] = m_trace_range.x_max;
    } else {
        CDRResults::SchildXRange(m_conc_values, m_schild_x_min, m_schild_x_max);
    }
    m_graph_pending = true;
}

void CDRcalculationsdialog::OnAutoScaleYAxis(wxCommandEvent&)
{
    if (m_graph_view == 0) {
        m_xy_scale[2] = m_trace_range.y_max;
        m_xy_scale[3] = m_trace_range.y_min;
    }
    m_graph_pending = true;
}

// ---------------------------------------------------------------------------------------------
// Dose-response data files

bool CDRcalculationsdialog::SaveSelections(const wxString& path)
{
    // Works on a copy, so that flattening the texts for the file does not change the records in
    // the dialog.
    std::vector<CDoseResponseData> records = m_selections;
    for (CDoseResponseData& record : records) {
        record.m_compound_name = OneLine(record.m_compound_name);
        record.m_compound_units = OneLine(record.m_compound_units);
        record.m_response_units = OneLine(record.m_response_units);
        for (wxString& text : record.m_mark_texts)
            text = OneLine(text);
    }
    if (WriteDoseResponseFile(path, records))
        return true;
    ShowMessage(wxString::Format(_("The dose-response data file %s could not be written."), path));
    return false;
}

bool CDRcalculationsdialog::LoadSelections(const wxString& path)
{
    // Reads into a separate list first, so a file that cannot be read leaves m_selections
    // untouched.
    std::vector<CDoseResponseData> read;
    if (!ReadDoseResponseFile(path, read)) {
        ShowMessage(wxString::Format(_("The dose-response data file %s could not be read."), path));
        return false;
    }
    // Records are added to those already there, which lets several files be pooled. Loading the
    // same file twice therefore counts its records twice, until Calculate starts a new list.
    m_selections.insert(m_selections.end(), read.begin(), read.end());
    return true;
}

void CDRcalculationsdialog::OnSaveDRfile(wxCommandEvent&)
{
    // The settings are stored before the file dialog opens, and so even if it is then cancelled.
    SaveParameterData();
    wxFileDialog dialog(this, _("Choose a file"), wxString(), m_default_file_name, kDrFileFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        SaveSelections(dialog.GetPath());
}

void CDRcalculationsdialog::OnLoadDRfile(wxCommandEvent&)
{
    // The table is read first because the loaded records are grouped by the concentrations in
    // m_conc_values.
    m_conc_table->CommitEdit();
    ReadConcentrations();
    wxFileDialog dialog(this, _("Choose a file"), wxString(), wxString(), kDrFileFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        LoadSelections(dialog.GetPath());
    // Runs after a cancelled or failed load too, since reading the table above may have changed
    // the concentrations. The order is the same as in OnCalculateButtonClick: rows and x range
    // first, then the fit that uses them.
    UpdateSelectionListBox();
    UpdateDataTable();
    CDRResults::SchildXRange(m_conc_values, m_schild_x_min, m_schild_x_max);
    CurveFit();
    m_graph_pending = true;
}
