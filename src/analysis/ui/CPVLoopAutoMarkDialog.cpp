/*
 * A form for choosing how pressure-volume loops are to be marked, with a preview of the pressure
 * channel. Create only builds the controls; UpdateDialogWithData must follow to fill the lists
 * from a document and load the preview, which OnChChanged reloads whenever another pressure
 * channel is picked. GetDataFromDialog then gathers the controls, the preview's range and the two
 * graph cursors into one CAutoMarkData. The automark helpers do most of the layout and the reading
 * of lists.
 */
#include "analysis/ui/CPVLoopAutoMarkDialog.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "analysis/ui/AutoMarkControls.h"
#include "app/CPtlDocument.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPVLoopAutoMarkDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CPVLoopAutoMarkDialog, wxDialog)
    EVT_COMBOBOX(ID_PV_PCH_COMBOBOX, CPVLoopAutoMarkDialog::OnPvPchComboboxSelected)
    EVT_COMBOBOX(ID_PV_VCH_COMBOBOX, CPVLoopAutoMarkDialog::OnPvVchComboboxSelected)
    EVT_COMBOBOX(ID_PV_START_COMBOBOX, CPVLoopAutoMarkDialog::OnPvStartComboboxSelected)
    EVT_COMBOBOX(ID_PV_STOP_COMBOBOX, CPVLoopAutoMarkDialog::OnPvStopComboboxSelected)
wxEND_EVENT_TABLE()
// clang-format on

CPVLoopAutoMarkDialog::CPVLoopAutoMarkDialog() = default;

CPVLoopAutoMarkDialog::CPVLoopAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CPVLoopAutoMarkDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    // The context help style takes effect only if it is set before the window is created.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS | wxDIALOG_EX_CONTEXTHELP);
    wxDialog::Create(parent, id, caption, pos, size, style);
    // The size the caller asked for stands: no size hints from the sizer.
    CreateControls();
    Centre(wxBOTH);
    return true;
}

wxBitmap CPVLoopAutoMarkDialog::GetBitmapResource(const wxString& name)
{
    return automark::ZoomBitmap(name);
}

void CPVLoopAutoMarkDialog::CreateControls()
{
    wxBoxSizer* top = nullptr;
    wxBoxSizer* row = automark::StartLayout(this, top);

    wxFlexGridSizer* grid = nullptr;
    wxStaticBoxSizer* general = automark::GeneralSetupBox(this, grid);
    // The rows are children of the static box, not of the dialog, as wxWidgets advises for
    // controls inside a wxStaticBoxSizer. The tau box is nested in it the same way.
    wxWindow* gbox = general->GetStaticBox();
    m_pressure = automark::AddChoiceRow(gbox, grid, _("Pressure Channel"), ID_PV_PCH_COMBOBOX);
    m_volume = automark::AddChoiceRow(gbox, grid, _("Volume Channel"), ID_PV_VCH_COMBOBOX);
    m_start = automark::AddChoiceRow(gbox, grid, _("Start From"), ID_PV_START_COMBOBOX);
    m_stop = automark::AddChoiceRow(gbox, grid, _("Stop At"), ID_PV_STOP_COMBOBOX);
    m_mark_index = automark::AddSpinRow(gbox, grid, _("Starting Mark Index"), ID_PV_MARK_INDEX_SPIN, 0, 10000, 0);

    auto* tau = new wxStaticBoxSizer(wxHORIZONTAL, gbox, _("Tau fitting options"));
    wxWindow* tbox = tau->GetStaticBox();
    tau->Add(new wxStaticText(tbox, wxID_STATIC, _("Fit upto")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_fit = new wxSpinCtrl(tbox, ID_PV_FIT_SPIN, wxT("5"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 15,
                           5);
    tau->Add(m_fit, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    tau->Add(new wxStaticText(tbox, wxID_STATIC, _("mmHg above EDP")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    general->Add(tau, 0, wxEXPAND | wxALL, 5);
    row->Add(general, 0, wxALL, 5);

    row->Add(automark::CheckBoxColumn(this, _("Place Marks At"), automark::PvLoopPointBoxes(), m_point_boxes), 1,
             wxEXPAND | wxALL, 5);

    row->Add(automark::JournalBox(this, ID_PV_JOURNAL_LISTBOX, wxLB_MULTIPLE, wxDefaultSize, m_journal), 0,
             wxEXPAND | wxALL, 5);

    m_graph = new CGenGraph(this, ID_PV_GRAPH, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER, wxT("CGenGraph"),
                            0);
    // In this column the graph has proportion 1, so it takes up extra height when the dialog
    // grows.
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);
}

bool CPVLoopAutoMarkDialog::UpdateDialogWithData(CPtlDocument* document)
{
    // The pointer is kept for OnChChanged, which runs again on each pressure choice, so the
    // document must outlive the dialog's use. The dialog never deletes it.
    m_document = document;
    const int channels = automark::FillDialogLists(document, m_pressure, m_start, m_stop, m_journal,
                                                   automark::PvLoopJournalEntries(), m_volume);
    // With one channel the volume choice starts with nothing selected.
    m_volume->SetSelection(channels >= 2 ? 1 : wxNOT_FOUND);
    // The size the caller asked for stands unless the filled controls need more.
    const wxSize needed = GetSizer()->GetMinSize();
    // The dialog can't be shrunk below what the filled controls need, and it only grows here: a
    // need of 900 x 500 in a client area of 800 x 600 gives 900 x 600.
    SetMinClientSize(needed);
    const wxSize client = GetClientSize();
    if (client.x < needed.x || client.y < needed.y)
        SetClientSize(wxSize(std::max(client.x, needed.x), std::max(client.y, needed.y)));
    Layout();
    // Selecting a combo box entry from code sends no event, so the first preview is loaded by a
    // direct call.
    OnChChanged();
    return true;
}

void CPVLoopAutoMarkDialog::OnChChanged()
{
    // If no channel can be loaded, the graph keeps its cursors and its trace.
    if (!automark::LoadSelectedChannel(m_document, m_pressure, m_preview))
        return;
    m_graph->SetNumCursors(2, true, 2);
    if (m_preview.Size() > 0)
        m_graph->UpdateData(m_preview.Buffer(), m_preview.Size(), 1, nullptr);
}

CAutoMarkData CPVLoopAutoMarkDialog::GetDataFromDialog()
{
    CAutoMarkData request = automark::RequestFrom(m_pressure, m_start, m_stop, m_mark_index);
    // The receiver finds these by position: first the volume channel, then the tau fitting limit.
    request.m_params = {static_cast<double>(automark::SelectedData(m_volume, 0)), static_cast<double>(m_fit->GetValue())};
    // Top and bottom are 0 until a pressure channel has loaded.
    request.m_range_max = m_preview.Top();
    request.m_range_min = m_preview.Bottom();
    // The cursors are heights on the graph. LevelAtCursor turns them into pressure levels with the
    // same bottom and top that go out as the range, so thresholds and range belong to one scale.
    const auto [c1, c2] = automark::CursorHeights(m_graph, FIRST_CURSOR, SECOND_CURSOR);
    request.m_threshold1 = automark::LevelAtCursor(m_preview.Bottom(), m_preview.Top(), c1);
    request.m_threshold2 = automark::LevelAtCursor(m_preview.Bottom(), m_preview.Top(), c2);
    // The kind of marking and the ticked points share one word of flags.
    request.m_flags = CAutoMarkData::KIND_PV_LOOP | automark::TickedBits(m_point_boxes);
    request.m_columns = automark::SelectedBits(m_journal);
    return request;
}
