/*
 * Lets the user mark a stretch of a waveform with two cursors and cuts the points between them
 * into a channel's template. SetDialogParameters keeps a pointer to the caller's points with the
 * range and minimum needed to scale them back; after OK, GetCompChSettingsFromDialog reads the
 * cursors, turns them into a run and stores the cut. The two share m_num_points, and a count of 0
 * means there is nothing to show or store.
 */
#include "setup/ui/CAutoCorellationDialog.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CCompChannelSettings.h"
#include "setup/AutoCorrelationTemplate.h"
#include "setup/ui/GraphCursors.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAutoCorellationDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CAutoCorellationDialog, wxDialog)
wxEND_EVENT_TABLE()

CAutoCorellationDialog::CAutoCorellationDialog() = default;

CAutoCorellationDialog::CAutoCorellationDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CAutoCorellationDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                    const wxSize& size, long style)
{
    m_graph = nullptr;
    // Stops command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // SetSizeHints has just shrunk the window to its contents, so the requested size is put back.
    // The default 400 by 300 is fully specified; a size with a -1 in it keeps the fitted size.
    SetSize(size.IsFullySpecified() ? size : GetSize());
    Centre();
    return true;
}

void CAutoCorellationDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Choose a Region of the waveform to create a template for AutoCorellation.")),
             0, wxALIGN_LEFT | wxALL, 5);
    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(-1, 100), wxSUNKEN_BORDER,
                            wxT("AutoCorellation Graph"), 1);
    top->Add(m_graph, 1, wxGROW | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Warning!!! Sampling Speed has to be the same in all blocks for this function to "
                                "work properly")),
             0, wxALIGN_LEFT | wxALL, 5);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    // Realize arranges the buttons in the platform's order, so it must follow the AddButton calls.
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void CAutoCorellationDialog::SetDialogParameters(CCompChannelSettings*, float* points, int count, float range,
                                                 float minimum, bool whole)
{
    m_points = points;
    // Null points or a negative count both become 0, so a count above 0 implies that there are
    // points to read.
    m_num_points = points ? std::max(0, count) : 0;
    m_range = range;
    m_minimum = minimum;
    m_whole = whole;
    if (m_num_points > 0) {
        m_graph->SetNumCursors(2, true, 1);
        m_graph->UpdateData(m_points, m_num_points, 1, nullptr);
        // Cursor positions are point indexes: with 200 points a whole template is marked from 0 to
        // 200, which GetCompChSettingsFromDialog later recognises as unchanged.
        if (whole)
            m_graph->SetCursors(0.0f, static_cast<float>(m_num_points));
        else
            m_graph->SetCursors(autocorrelation::FirstCursor(m_num_points),
                                autocorrelation::SecondCursor(m_num_points));
        m_graph->Show();
    } else {
        m_graph->Hide();
    }
    // The sizer skips hidden windows, so a new layout is needed after the graph is shown or
    // hidden.
    Layout();
    Refresh();
}

void CAutoCorellationDialog::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    // The caller's points are read again here, after the dialog has closed, so the array must
    // still exist at this call.
    if (record && m_num_points > 0 && m_points) {
        const std::vector<float> cursors = FirstTwoCursors(*m_graph);
        const autocorrelation::Run run = autocorrelation::RunBetween(cursors[0], cursors[1], m_num_points);
        // The points went through single precision on their way here: the stored values are kept
        // unless the user chose a shorter run.
        if (!m_whole || run.begin != 0 || run.end != m_num_points)
            record->m_extra_param = autocorrelation::Cut(m_points, m_num_points, run, m_range, m_minimum);
    }
    // Written even when the record was left alone; a count of 0 tells that there were no points.
    WriteTraceLine(wxString::Format(wxT("CAutoCorellationDialog::GetCompChSettingsFromDialog: m_num_points = %d"),
                                    m_num_points));
}
