/*
 * Edits a frequency band through a resolution list, two spin fields and two graph cursors, with
 * m_band_values holding the one copy they all share. SetDialogParameters loads that copy from a
 * record and needs the controls that Create builds. Each handler then writes its control's value
 * into the copy and calls UpdateGraph, which snaps the edges and shows the result in the spins,
 * the window text and the graph. The caller's record changes only when GetCompChSettingsFromDialog
 * stores the copy into it.
 */
#include "setup/ui/CPowerDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "setup/ui/FrequencyGraph.h"
#include "model/CCompChannelSettings.h"
#include "setup/ui/GraphCursors.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPowerDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CPowerDlg, wxDialog)
    EVT_COMBOBOX(ID_RESOLUTION, CPowerDlg::OnResolutionSelected)
    EVT_SPINCTRLDOUBLE(ID_LOW, CPowerDlg::OnEdgeSpin)
    EVT_SPINCTRLDOUBLE(ID_HIGH, CPowerDlg::OnEdgeSpin)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CPowerDlg::OnCursorsChange)
wxEND_EVENT_TABLE()
// clang-format on

CPowerDlg::CPowerDlg() = default;

CPowerDlg::CPowerDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

// Serves the full constructor as well as two-step creation after the default constructor, so the
// band is reset here and not in a constructor.
bool CPowerDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    m_band_values = CPowerBand();
    m_band_values.m_resolution = 0;
    m_band.clear();
    // Command events left unhandled stop at the dialog instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    // The size passed in gives way to what the sizer needs, which also becomes the smallest size
    // allowed.
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre();
    return true;
}

void CPowerDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
    grid->AddGrowableCol(2);
    top->Add(grid, 0, wxGROW | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Frequency Resolution :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString entries;
    for (int i = 0; i < CPowerBand::RESOLUTIONS; ++i)
        entries.Add(CPowerBand::ResolutionText(i));
    m_resolution = new wxComboBox(this, ID_RESOLUTION, entries[1], wxDefaultPosition, wxDefaultSize, entries,
                                  wxCB_DROPDOWN | wxCB_READONLY);
    m_resolution->SetSelection(1);
    grid->Add(m_resolution, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Low Cutoff")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    m_low_spin = new CFloatSpin(this, ID_LOW, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                100, 0);
    grid->Add(m_low_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_window_text = new wxStaticText(this, ID_WINDOW_TEXT, CPowerBand::WindowText(1));
    grid->Add(m_window_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the cell under the resolution list. The grid takes its four columns in the order of
    // the Add calls, so without it the high cutoff would not line up under the low one.
    grid->Add(new wxStaticText(this, wxID_STATIC, wxEmptyString), 0, wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("High Cutoff")),
              0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_high_spin = new CFloatSpin(this, ID_HIGH, wxEmptyString, wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                 100, 100);
    grid->Add(m_high_spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_frequency.Create(this, top, wxT("Power Graph"));
    m_graph = m_frequency.graph;

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void CPowerDlg::SetDialogParameters(CCompChannelSettings* record)
{
    if (!record)
        return;
    m_graph->m_graph_type = 1;
    m_band_values.Load(*record);
    // A rate that draws no curve leaves the spins their creation ranges.
    if (m_band_values.HasCurve()) {
        // The ranges must be in place before UpdateGraph enters the values: the spins are created
        // with 0 to 100, and an edge at 200 Hz would lie outside that.
        m_low_spin->SetRange(0.0, m_band_values.m_nyquist);
        m_high_spin->SetRange(0.001, m_band_values.m_nyquist);
    }
    // A negative resolution has no entry, so the list is left blank rather than naming a
    // resolution the band does not have.
    if (m_band_values.m_resolution >= 0)
        m_resolution->SetSelection(m_band_values.m_resolution);
    else
        m_resolution->SetSelection(wxNOT_FOUND);
    if (m_band_values.HasCurve()) {
        m_frequency.ShowAxis(m_band_values.m_nyquist);
    }
    UpdateGraph();
    Refresh();
}

void CPowerDlg::UpdateGraph()
{
    // Snapping comes first so that the spins, the curve and the cursors all show the same edges.
    m_band_values.Snap();
    m_low_spin->SetValue(m_band_values.m_low);
    m_high_spin->SetValue(m_band_values.m_high);
    m_low_spin->SetIncrement(m_band_values.Step());
    m_high_spin->SetIncrement(m_band_values.Step());
    m_window_text->SetLabel(CPowerBand::WindowText(m_band_values.m_resolution));
    m_band_values.FillCurve(m_band);
    // With no curve there is nothing for the cursors to stand on, so they are removed and the
    // graph is emptied.
    if (m_band.empty()) {
        m_graph->SetNumCursors(0, true, 1);
        m_graph->UpdateData(nullptr, 0, 1, nullptr);
        return;
    }
    // Asks for two cursors again because an earlier empty curve may have removed them; they are
    // placed once the new curve is in.
    m_graph->SetNumCursors(2, true, 1);
    m_graph->UpdateData(m_band.data(), static_cast<int>(m_band.size()), 1, nullptr);
    m_graph->SetCursors(static_cast<float>(m_band_values.LowerPoint()),
                        static_cast<float>(m_band_values.UpperPoint()));
}

void CPowerDlg::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    // No control is read here, since the handlers have already put each change into m_band_values
    // and snapped it.
    m_band_values.Store(*record);
    WriteTraceLine(wxString::Format(
        wxT("CPowerDlg::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}

void CPowerDlg::OnResolutionSelected(wxCommandEvent&)
{
    const int at = m_resolution->GetSelection();
    // A blank list gives -1, which must not replace the current resolution.
    if (at >= 0 && at < CPowerBand::RESOLUTIONS)
        m_band_values.m_resolution = at;
    UpdateGraph();
}

void CPowerDlg::OnEdgeSpin(wxSpinDoubleEvent&)
{
    // Both edges are read whichever spin changed, so one handler serves the two.
    m_band_values.m_low = m_low_spin->GetValue();
    m_band_values.m_high = m_high_spin->GetValue();
    UpdateGraph();
}

void CPowerDlg::OnCursorsChange(wxCommandEvent&)
{
    if (!m_band_values.HasCurve())
        return;
    const std::vector<float> cursors = FirstTwoCursors(*m_graph);
    m_band_values.SetFromCursors(cursors[0], cursors[1]);
    // Redrawing puts the cursors back on the snapped edges, so a dragged cursor jumps to the
    // nearest position the band accepts.
    UpdateGraph();
}
