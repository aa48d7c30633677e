/*
 * Collects the settings for automatic marking of an ECG channel and packs them into a
 * CAutoMarkData request. Create builds the controls empty; UpdateDialogWithData must follow it to
 * fill them from a document and load the first preview. The preview object is the shared state:
 * OnChChanged loads it and hands its detector and marker series to the graph, DrawGraph reruns the
 * peak search on it, and GetDataFromDialog takes the signal range from it. The two graph cursors
 * act as detection thresholds, so preview and request both read them at the moment of use.
 */
#include "analysis/ui/CQRSAutoMarkDialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "analysis/ui/AutoMarkControls.h"
#include "app/CPtlDocument.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CQRSAutoMarkDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CQRSAutoMarkDialog, wxDialog)
    EVT_COMBOBOX(ID_QRS_CH_COMBOBOX, CQRSAutoMarkDialog::OnQrsChComboboxSelected)
    EVT_COMBOBOX(ID_QRS_START_COMBOBOX, CQRSAutoMarkDialog::OnQrsStartComboboxSelected)
    EVT_COMBOBOX(ID_QRS_STOP_COMBOBOX, CQRSAutoMarkDialog::OnQrsStopComboboxSelected)
    EVT_BUTTON(ID_QRS_PREVIEW_BUTTON, CQRSAutoMarkDialog::OnQrsPreviewButtonClick)
    EVT_BUTTON(ID_CH_BUTTON_ZOOMIN, CQRSAutoMarkDialog::OnChButtonZoominClick)
    EVT_BUTTON(ID_CH_BUTTON_ZOOMOUT, CQRSAutoMarkDialog::OnChButtonZoomoutClick)
wxEND_EVENT_TABLE()
// clang-format on

CQRSAutoMarkDialog::CQRSAutoMarkDialog() = default;

CQRSAutoMarkDialog::CQRSAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CQRSAutoMarkDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style)
{
    // Extra styles have to be set before the window is created for the context help button to
    // appear. SetExtraStyle replaces the whole set, so the event-blocking style, which keeps
    // command events from reaching the parent window, is named again.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS | wxDIALOG_EX_CONTEXTHELP);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    automark::FitAndCentre(this);
    return true;
}

wxBitmap CQRSAutoMarkDialog::GetBitmapResource(const wxString& name)
{
    return automark::ZoomBitmap(name);
}

void CQRSAutoMarkDialog::CreateControls()
{
    wxBoxSizer* top = nullptr;
    // Also sets top, which receives the button row, the graph and the OK/Cancel row below.
    wxBoxSizer* row = automark::StartLayout(this, top);

    wxFlexGridSizer* grid = nullptr;
    wxStaticBoxSizer* general = automark::GeneralSetupBox(this, grid);
    wxWindow* gbox = general->GetStaticBox();
    m_channel = automark::AddChoiceRow(gbox, grid, _("Data Channel"), ID_QRS_CH_COMBOBOX);
    m_start = automark::AddChoiceRow(gbox, grid, _("Start from mark"), ID_QRS_START_COMBOBOX);
    m_stop = automark::AddChoiceRow(gbox, grid, _("Stop at mark"), ID_QRS_STOP_COMBOBOX);
    m_mark_index = automark::AddSpinRow(gbox, grid, _("Starting mark index"), ID_QRS_MARK_INDEX_SPIN, 0, 10000, 0);
    // A rate of 0 asks for no least spacing between beats.
    m_max_rate = automark::AddSpinRow(gbox, grid, _("Maximum rate (bpm)"), ID_QRS_MAX_RATE_SPIN, 0, 10000, 100);
    row->Add(general, 0, wxALL, 5);

    // Fills m_point_boxes, whose ticks GetDataFromDialog later turns into flag bits.
    row->Add(automark::CheckBoxColumn(this, _("Place Marks At"), automark::EcgPointBoxes(), m_point_boxes), 1,
             wxEXPAND | wxALL, 5);

    row->Add(automark::JournalBox(this, ID_QRS_JOURNAL_LISTBOX, wxLB_EXTENDED, wxDefaultSize, m_journal), 0,
             wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_LEFT | wxALL, 5);
    buttons->Add(new wxButton(this, ID_QRS_PREVIEW_BUTTON, _("Preview")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* zoom_in = new wxBitmapButton(this, ID_CH_BUTTON_ZOOMIN, GetBitmapResource(wxT("rc/Zoomin_small.xpm")),
                                       wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
    zoom_in->SetToolTip(_("ZoomIn"));
    buttons->Add(zoom_in, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* zoom_out = new wxBitmapButton(this, ID_CH_BUTTON_ZOOMOUT, GetBitmapResource(wxT("rc/Zoomout_small.xpm")),
                                        wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
    zoom_out->SetToolTip(_("ZoomOut"));
    buttons->Add(zoom_out, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The proportion of 1 below gives the graph the extra height when the dialog grows, while its
    // minimum height stays at 100 pixels.
    m_graph = new CGenGraph(this, ID_QRS_GRAPH, wxDefaultPosition, wxSize(-1, 100), wxSIMPLE_BORDER,
                            wxT("ECG Graph"), 1);
    m_graph->SetBackgroundColour(*wxWHITE);
    m_graph->SetMinSize(wxSize(-1, 100));
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);
}

void CQRSAutoMarkDialog::UpdateDialogWithData(CPtlDocument* document)
{
    // Stored first because OnChChanged, called at the end, reads it.
    m_document = document;
    automark::FillDialogLists(document, m_channel, m_start, m_stop, m_journal, automark::EcgJournalEntries());
    // The filled choices are wider than the empty ones.
    GetSizer()->SetSizeHints(this);
    // Filling choices from code sends no combobox event, so the first channel is loaded
    // explicitly.
    OnChChanged();
}

void CQRSAutoMarkDialog::OnChChanged()
{
    // When no channel can be loaded, the graph and its cursors stay as they were.
    if (!automark::LoadSelectedChannel(m_document, m_channel, m_preview))
        return;
    m_graph->SetNumCursors(2, true, 2);
    if (m_preview.Size() > 0)
        m_graph->UpdateData(m_preview.Series(automark::CEcgPreview::DETECTOR), m_preview.Size(), 2,
                            m_preview.Series(automark::CEcgPreview::MARKERS));
    // Runs for an empty preview too, and puts the cursors at the same starting values after each
    // successful load.
    m_graph->SetCursors(FIRST_CURSOR, SECOND_CURSOR);
}

void CQRSAutoMarkDialog::DrawGraph()
{
    const auto [c1, c2] = automark::CursorHeights(m_graph, FIRST_CURSOR, SECOND_CURSOR);
    if (m_preview.Size() <= 0)
        return;
    // Only the cursor heights go into the search, so the maximum rate and the ticked points do not
    // change the preview. The redraw relies on the series handed over in OnChChanged.
    m_preview.FindPeaks(c1, c2);
    m_graph->ReDrawGraph();
}

CAutoMarkData CQRSAutoMarkDialog::GetDataFromDialog()
{
    CAutoMarkData request = automark::RequestFrom(m_channel, m_start, m_stop, m_mark_index);
    // Passed on in beats per minute, not as an interval: the initial 100 stays 100.0, which
    // corresponds to 0.6 s between beats.
    request.m_params = {static_cast<double>(m_max_rate->GetValue())};
    // The range belongs to the channel last loaded into the preview. It accompanies the
    // thresholds, which are sent as fractions rather than signal values.
    request.m_range_max = m_preview.Top();
    request.m_range_min = m_preview.Bottom();
    const auto [c1, c2] = automark::CursorHeights(m_graph, FIRST_CURSOR, SECOND_CURSOR);
    request.m_threshold1 = automark::CursorFraction(c1);
    request.m_threshold2 = automark::CursorFraction(c2);
    // The kind and the ticked points share one flag word, so the point bits must not overlap
    // KIND_ECG.
    request.m_flags = CAutoMarkData::KIND_ECG | automark::TickedBits(m_point_boxes);
    request.m_columns = automark::SelectedBits(m_journal);
    return request;
}
