/*
 * Lays out the controls for pressure marking, keeps the chosen channel's samples in m_preview and
 * turns the settings into a CAutoMarkData request. UpdateDialogWithData has to run after creation:
 * it stores the document and loads the first channel, on which both the preview and the request
 * depend. OnChChanged refills m_preview and the graph; DrawGraph and GetDataFromDialog then read
 * that preview together with the graph's cursors and the ticked boxes. The request is built from
 * the controls themselves, so it needs no press of Preview first.
 */
#include "analysis/ui/CLVEDPAutoMarkDialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "analysis/ui/AutoMarkControls.h"
#include "app/CPtlDocument.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CLVEDPAutoMarkDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CLVEDPAutoMarkDialog, wxDialog)
    EVT_COMBOBOX(ID_LVEDP_CH_COMBOBOX, CLVEDPAutoMarkDialog::OnQrsChComboboxSelected)
    EVT_COMBOBOX(ID_LVEDP_START_COMBOBOX, CLVEDPAutoMarkDialog::OnQrsStartComboboxSelected)
    EVT_COMBOBOX(ID_LVEDP_STOP_COMBOBOX, CLVEDPAutoMarkDialog::OnQrsStopComboboxSelected)
    EVT_BUTTON(ID_LVEDP_PREVIEW_BUTTON, CLVEDPAutoMarkDialog::OnQrsPreviewButtonClick)
wxEND_EVENT_TABLE()
// clang-format on

CLVEDPAutoMarkDialog::CLVEDPAutoMarkDialog() = default;

CLVEDPAutoMarkDialog::CLVEDPAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CLVEDPAutoMarkDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    // Command events of the controls stop at this dialog instead of climbing to the parent
    // window's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    // Fitting comes last, since the sizers need the controls to work out a size.
    automark::FitAndCentre(this);
    return true;
}

wxBitmap CLVEDPAutoMarkDialog::GetBitmapResource(const wxString& name)
{
    return automark::ZoomBitmap(name);
}

void CLVEDPAutoMarkDialog::CreateControls()
{
    wxBoxSizer* top = nullptr;
    // StartLayout hands back the row for the upper groups and sets top, the outer sizer that takes
    // the later parts.
    wxBoxSizer* row = automark::StartLayout(this, top);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    row->Add(grid, 0, wxALL, 5);
    m_channel = automark::AddChoiceRow(this, grid, _("Channel"), ID_LVEDP_CH_COMBOBOX, wxALIGN_RIGHT);
    m_start = automark::AddChoiceRow(this, grid, _("Start From"), ID_LVEDP_START_COMBOBOX, wxALIGN_RIGHT);
    m_stop = automark::AddChoiceRow(this, grid, _("Stop At"), ID_LVEDP_STOP_COMBOBOX, wxALIGN_RIGHT);
    m_mark_index = automark::AddSpinRow(this, grid, _("Starting Mark Index"), ID_LVEDP_MARK_INDEX_SPIN, 0, 10000, 0,
                                        wxALIGN_RIGHT);

    // m_point_boxes pairs each box with its bit, from which TickedBits builds the same mask for
    // the preview and for the request.
    row->Add(automark::CheckBoxColumn(this, _("Place Marks At"), automark::PressurePointBoxes(), m_point_boxes), 1,
             wxEXPAND | wxALL, 5);

    row->Add(automark::JournalBox(this, ID_LVEDP_JOURNAL_LISTBOX, wxLB_EXTENDED, wxDefaultSize, m_journal), 0,
             wxEXPAND | wxALL, 5);

    // The label of this box is shown as it stands, untranslated.
    m_use_derivative = new wxCheckBox(this, ID_LVEDP_DERIVATIVE_CHECKBOX, wxT("Use Derivative to determine the Cycles"));
    // Ticked before a channel is loaded, so the first graph gets two series.
    m_use_derivative->SetValue(true);
    top->Add(m_use_derivative, 0, wxALIGN_LEFT | wxALL, 5);

    top->Add(new wxBoxSizer(wxHORIZONTAL), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_LEFT | wxALL, 5);
    buttons->Add(new wxButton(this, ID_LVEDP_PREVIEW_BUTTON, _("Preview")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = new CGenGraph(this, ID_LVEDP_GRAPH, wxDefaultPosition, wxSize(-1, 150), wxSIMPLE_BORDER,
                            wxT("LVEDP Graph"), 1);
    m_graph->SetMinSize(wxSize(-1, 150));
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);
}

void CLVEDPAutoMarkDialog::UpdateDialogWithData(CPtlDocument* document)
{
    m_document = document;
    automark::FillDialogLists(document, m_channel, m_start, m_stop, m_journal, automark::PressureJournalEntries());
    // The filled choices are wider than the empty ones.
    GetSizer()->SetSizeHints(this);
    // Filling a combo box from code sends no selection event, so the first channel is loaded by a
    // direct call.
    OnChChanged();
}

void CLVEDPAutoMarkDialog::OnChChanged()
{
    // A channel that can't be loaded leaves the graph as it was.
    if (!automark::LoadSelectedChannel(m_document, m_channel, m_preview))
        return;
    // The cursors stay where the graph has them.
    m_graph->SetNumCursors(2, true, 2);
    // The series count is 2 with the derivative ticked and 1 without; an empty channel hands
    // nothing to the graph.
    if (m_preview.Size() > 0)
        m_graph->UpdateData(m_preview.Series(automark::CPressurePreview::PRESSURE), m_preview.Size(),
                            m_use_derivative->GetValue() ? 2 : 1,
                            m_preview.Series(automark::CPressurePreview::MARKERS));
}

void CLVEDPAutoMarkDialog::DrawGraph()
{
    if (m_preview.Size() <= 0)
        return;
    const auto [c1, c2] = automark::CursorHeights(m_graph, FIRST_CURSOR, SECOND_CURSOR);
    m_points = m_preview.FindPoints(c1, c2, m_use_derivative->GetValue(), automark::TickedBits(m_point_boxes));
    m_graph->ReDrawGraph();
}

CAutoMarkData CLVEDPAutoMarkDialog::GetDataFromDialog()
{
    CAutoMarkData request = automark::RequestFrom(m_channel, m_start, m_stop, m_mark_index);
    request.m_flags = CAutoMarkData::KIND_BP;
    // The levels lie on the derivative's scale (units per second) when the cycles are found on
    // it, else on the channel's display scale.
    float top = m_preview.Top();
    float bottom = m_preview.Bottom();
    if (m_use_derivative->GetValue()) {
        request.m_flags |= USE_DERIVATIVE;
        top = m_preview.DerivativeMax();
        bottom = m_preview.DerivativeMin();
    }
    // Read just as DrawGraph reads them, so the request follows the cursors' present place even if
    // they were dragged after the last preview.
    const auto [c1, c2] = automark::CursorHeights(m_graph, FIRST_CURSOR, SECOND_CURSOR);
    request.m_threshold1 = automark::LevelAtCursor(bottom, top, c1);
    request.m_threshold2 = automark::LevelAtCursor(bottom, top, c2);
    // The boxes' bits share one word with KIND_BP and USE_DERIVATIVE (0x40), so a new point needs
    // a bit that neither uses.
    request.m_flags |= automark::TickedBits(m_point_boxes);
    request.m_columns = automark::SelectedBits(m_journal);
    return request;
}
