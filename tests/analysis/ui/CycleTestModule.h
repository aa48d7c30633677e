// A small analysis module for the window tests of the analysis base: its raw-data strip shows a
// synthetic sine of 1000 samples at 1000 samples/s whose amplitude is the one set-up value, and
// every upward zero crossing between the two cursors starts a "cycle" with its time, period, peak
// and minimum. It counts the base's calls into it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/checklst.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "analysis/ui/CCalculationsDialogBase.h"
#include "common/Progress.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"

namespace analysistest {

// Drives the analysis base with data whose results can be worked out by hand. Loading the
// parameters sets the amplitude and calls OnChChanged, which builds the sine, puts the cursors at
// its ends and marks a recalculation as pending. OnRawDataChanged then finds the cycles between
// the cursors, fills the rows and the list, saves the amplitude and marks the graph as pending for
// UpdateGraph. The two pending flags are the only link between these steps, and each step clears
// its own flag on entry. The counters let a test see how often the steps ran.
inline const wxString kCycleShortLabels[] = {wxT("#"), wxT("Time"), wxT("Period"), wxT("Peak"), wxT("Min")};
// Both label arrays, the units and the values of each row share one column order; a new column
// needs an entry in each and a higher m_num_labels.
inline const wxString kCycleLongLabels[] = {wxT("Cycle number"), wxT("Time (s)"), wxT("Period (s)"), wxT("Peak (V)"),
                                            wxT("Minimum (V)")};
inline const wxString kCycleHelp = wxT("<html><body><h3>Cycles</h3><p>Upward zero crossings.</p></body></html>");

struct ModuleOptions
{
    int type = 6;
    bool show_raw_data = true;
    bool no_table = false;
    // When false, m_units is left as the base class set it up.
    bool units = true;
};

class CCycleTestModule : public CCalculationsDialogBase
{
public:
    static constexpr int ID_AMPLITUDE = 20001;
    static constexpr int SAMPLES = 1000;
    static constexpr int PERIOD = 100;

    // The settings are in place before Create runs. Create is called from this body and not from
    // the base's constructor, so virtual calls made during it reach the overrides of this class.
    explicit CCycleTestModule(wxWindow* parent, const ModuleOptions& options = {}) : m_options(options)
    {
        m_num_labels = 5;
        m_short_labels = kCycleShortLabels;
        m_long_labels = kCycleLongLabels;
        if (options.units)
            m_units = {wxT(""), wxT("s"), wxT("s"), wxT("V"), wxT("V")};
        m_export_name = wxT("Cycle Data");
        m_title_prefix = wxT("Cycle Test : ");
        // Only the address is kept, so the page has to be an object that outlives the dialog, as
        // the namespace constant does.
        m_help_page = &kCycleHelp;
        m_show_raw_data = options.show_raw_data;
        m_no_table = options.no_table;
        Create(parent, wxID_ANY, wxT("Cycle Test"));
    }

    // The form the analysis commands construct.
    CCycleTestModule(wxWindow* parent, wxWindowID, const wxString&, const wxPoint&, const wxSize&, long)
        : CCycleTestModule(parent)
    {
    }

    // The opening-size step of the module dialogs' Create, for a size asked for (or stored).
    void OpenAt(const wxSize& asked) { SetModuleOpeningSize(asked); }

    // The base gets the document first; LoadParameterData then reads m_calc_data and starts the
    // first calculation through OnChChanged.
    void UpdateDialogWithData(CPtlDocument* doc)
    {
        UpdateBaseDialogWithData(doc, m_options.type);
        LoadParameterData();
    }

    void CreateSetupPanelControls() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_setup_panel->SetSizer(sizer);
        // The minimum of 1 matters: OnChChanged divides by the amplitude.
        m_amplitude = new wxSpinCtrl(m_setup_panel, ID_AMPLITUDE, wxT("2"), wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 1, 100, 2);
        m_amplitude->Bind(wxEVT_SPINCTRL, &CCalculationsDialogBase::OnSpinctrlUpdated, this);
        sizer->Add(m_amplitude, 0, wxALL, 3);
        m_cycle_list = new wxCheckListBox(m_setup_panel, ID_CYCLE_LIST, wxDefaultPosition, wxSize(120, 80));
        sizer->Add(m_cycle_list, 1, wxEXPAND | wxALL, 3);
        m_trace_table = new CSheet(m_setup_panel, ID_TRACE_TABLE, wxDefaultPosition, wxSize(120, 60));
        m_trace_table->CreateGrid(2, 2);
        m_trace_table->SetCellValue(0, 0, wxT("Period"));
        m_trace_table->SetCellValue(1, 0, wxT("Peak"));
        // The colours are also kept outside the table because UpdateGraph draws its curve in the
        // first of them.
        m_trace_colours = {*wxBLUE, *wxRED};
        for (int r = 0; r < 2; ++r)
            m_trace_table->SetCellBackgroundColour(r, 1, m_trace_colours[r]);
        sizer->Add(m_trace_table, 0, wxEXPAND | wxALL, 3);
        m_info_text = new wxTextCtrl(m_setup_panel, wxID_ANY, wxString(), wxDefaultPosition, wxSize(120, 40),
                                     wxTE_MULTILINE | wxTE_READONLY);
        sizer->Add(m_info_text, 0, wxEXPAND | wxALL, 3);
    }

    void LoadParameterData() override
    {
        // A missing, NaN or infinite value leaves the spin control as it is; std::clamp would pass
        // a NaN through, and its cast to int is undefined. Finite values are clamped and then
        // truncated, so 250 becomes 100 and 2.9 becomes 2.
        if (!m_calc_data.m_params.empty() && std::isfinite(m_calc_data.m_params[0]))
            m_amplitude->SetValue(static_cast<int>(std::clamp(m_calc_data.m_params[0], 1.0, 100.0)));
        // Called directly because setting a wxSpinCtrl from code sends no spin event.
        OnChChanged();
    }

    void SaveParameterData() override
    {
        ++saves;
        // Replaces the whole list, so exactly one parameter is stored whatever was loaded.
        m_calc_data.m_params.assign(1, static_cast<double>(m_amplitude->GetValue()));
    }

    void OnChChanged() override
    {
        const double amplitude = m_amplitude->GetValue();
        m_raw_samples.resize(SAMPLES);
        m_display.resize(SAMPLES);
        for (int i = 0; i < SAMPLES; ++i) {
            // Whole periods start at exactly 0, so every upward crossing falls on a period start.
            m_raw_samples[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * (i % PERIOD) / PERIOD));
            // The strip's copy is scaled to 0..1 with zero volts at 0.5. The amplitude cancels
            // out, so the drawn curve looks the same for each setting, while the rows are computed
            // from m_raw_samples.
            m_display[i] = static_cast<float>(0.5 + 0.5 * m_raw_samples[i] / amplitude);
        }
        m_num_samples = SAMPLES;
        if (m_raw_graph) {
            m_raw_graph->UpdateData(m_display.data(), SAMPLES, 1, nullptr);
            m_raw_graph->SetNumCursors(2, true, 1);
            // Every change of the amplitude widens the selection to the whole strip again.
            m_raw_graph->SetCursors(0.0f, static_cast<float>(SAMPLES - 1));
        }
        m_recalc_pending = true;
    }

    void OnRawDataChanged() override
    {
        m_recalc_pending = false;
        ++recalcs;
        // The whole strip is the selection when there is no raw graph or it gives fewer than two
        // cursors.
        int first = 0;
        int last = SAMPLES - 1;
        if (m_raw_graph) {
            int mode = 0;
            std::vector<float> cursors;
            m_raw_graph->GetCursorLocations(mode, cursors);
            if (cursors.size() >= 2) {
                // The cursors may stand in either order; the smaller becomes the start, and both
                // are held inside the sample array.
                first = std::clamp(static_cast<int>(std::min(cursors[0], cursors[1])), 0, SAMPLES - 1);
                last = std::clamp(static_cast<int>(std::max(cursors[0], cursors[1])), 0, SAMPLES - 1);
            }
        }
        // A fixed start time keeps the results the same from run to run.
        m_sel_start = wxDateTime(15, wxDateTime::Jan, 2024, 10, 0, 0, 0);
        m_sel_duration = (last - first) / 1000.0;
        m_cycle_bounds.clear();
        // Starts one past the first cursor because the test looks at the sample before, which must
        // lie in the selection too.
        for (int i = first + 1; i <= last && i < m_num_samples; ++i)
            if (m_raw_samples[i - 1] < 0.0f && m_raw_samples[i] >= 0.0f)
                m_cycle_bounds.push_back(i);
        // Sample 0 has no predecessor to cross from, so it is added by hand. The whole strip then
        // gives starts 0, 100, ... 900: ten starts, nine cycles.
        if (first == 0 && m_raw_samples[0] >= 0.0f)
            m_cycle_bounds.insert(m_cycle_bounds.begin(), 0);
        m_row_values.clear();
        // A cycle needs the start of the next one, so the last start yields no row. Writing c + 1
        // on the left keeps the unsigned size from wrapping when no start was found.
        for (size_t c = 0; c + 1 < m_cycle_bounds.size(); ++c) {
            const int a = m_cycle_bounds[c];
            const int b = m_cycle_bounds[c + 1];
            const auto [low, high] = std::minmax_element(m_raw_samples.begin() + a, m_raw_samples.begin() + b);
            // Times count from the first cursor: with cursors at 50 and 450 the starts are 100,
            // 200, 300 and 400, giving three rows, the first at 0.05 s with a period of 0.1 s.
            m_row_values.push_back({static_cast<double>(c + 1), (a - first) / 1000.0, (b - a) / 1000.0,
                                    static_cast<double>(*high), static_cast<double>(*low)});
        }
        m_num_rows = static_cast<int>(m_row_values.size());
        m_cycle_list->Clear();
        for (int i = 0; i < m_num_rows; ++i) {
            m_cycle_list->Append(wxString::Format(wxT("Cycle %d"), i + 1));
            // Appended items start unchecked, so each is checked here; a recalculation thus
            // discards what the user had unchecked.
            m_cycle_list->Check(static_cast<unsigned>(i));
        }
        m_info_text->SetValue(wxString::Format(wxT("Cycles\t%d"), m_num_rows));
        ReportStatus(GetProgress(), wxString::Format(wxT("Found %d cycles"), m_num_rows));
        // Saved with each recalculation, so the stored amplitude is the one read from the control
        // when the rows were made.
        SaveParameterData();
        m_graph_pending = true;
    }

    void UpdateGraph() override
    {
        m_graph_pending = false;
        ++graph_updates;
        m_points.clear();
        // The heights are made up, not taken from the rows, and stay within 0.1..0.9. Each point
        // sits in the middle of its cycle's share of a 0..1 width: with nine rows the first is at
        // 0.5 / 9, about 0.056.
        for (int i = 0; i < m_num_rows; ++i)
            m_points.emplace_back((i + 0.5) / std::max(m_num_rows, 1), 0.5 + 0.4 * std::sin(i * 0.7));
        // The series refers to m_points by address, which is why the points are a member and not a
        // local.
        m_graph_series = {&m_points};
        m_series_colours = {m_trace_colours.empty() ? *wxBLUE : m_trace_colours[0]};
        m_series_styles = {2};
        m_xy_graph->UpdateData(m_graph_series, m_series_colours, m_series_styles);
        m_x_axis->SetTitleAndScaling(wxT("Cycle"), m_num_rows, 0.0, 0, 4, false, wxT("%g"), *wxBLACK);
        m_y_axis->SetTitleAndScaling(wxT("Value"), 1.0, 0.0, 1, 4, false, wxT("%g"), *wxBLACK);
        CalculateMeanSd();
    }

    void OnGraphMenu(wxCommandEvent&) override
    {
        ++graph_menus;
        auto* menu = new wxMenu;
        menu->Append(ID_COPY_GRAPH, wxT("Copy Graph"));
        menu->Append(ID_EXPORT_AVG, wxT("Export Avg. Data"));
        menu->Append(ID_SET_X_SCALE, wxT("Set X Scale"));
        ShowPopup(menu);
    }

    // Records the path and writes no file, so a test can check what was asked for.
    void ExportAvgData(wxString& path) override { avg_paths.push_back(path); }

    ModuleOptions m_options;
    // Created in CreateSetupPanelControls as a child of the setup panel, which deletes it; null
    // until then.
    wxSpinCtrl* m_amplitude = nullptr;
    std::vector<float> m_display;
    std::vector<CRealPoint> m_points;
    int recalcs = 0;
    int graph_updates = 0;
    int saves = 0;
    int graph_menus = 0;
    std::vector<wxString> avg_paths;
};

} // namespace analysistest
