/*
 * Implements the set-up dialogs through which a user picks channels, results, averaging and
 * thresholds for the online calculations. SetupDialogParameters turns the document's record into
 * m_values with an onlinesetup fill function and shows them in the controls. GetDataFromDialog
 * goes the other way: it reads the controls back into m_values and stores them in the record while
 * holding the data module's mutex. The base class supplies the shared pieces, namely the result
 * list, channel boxes, export row and threshold graph, and each dialog creates the ones it needs.
 * SetupDialogParameters must run before GetDataFromDialog, since the read-back relies on the
 * entries and the old cursor positions held in m_values.
 */
#include "windows/ui/COnlineSetupDialogs.h"

#include <map>
#include <mutex>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/CPtlDocument.h"
#include "common/ui/LeastSize.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CTvxOnlineCalcData.h"

using onlinesetup::COnlineSetupValues;

namespace {

// Passed with a count of 0, so the channel boxes start empty; it is there to supply the array
// argument of the combo box constructor.
const wxString kComboStub[] = {wxString()};

wxStaticText* Label(wxWindow* parent, const wxString& text, int id = wxID_STATIC)
{
    return new wxStaticText(parent, id, text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared parts

bool COnlineSetupDialogBase::CreateDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                          const wxSize& size, long style)
{
    // Command events from the controls stop at the dialog instead of travelling up to the parent
    // window, where a handler could be bound to the same number.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    return wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
}

// Fills the list and boxes from m_values. The entries keep the order of m_values, which is what
// lets ReadListAndBoxes work with plain indices afterwards.
void COnlineSetupDialogBase::ShowListAndBoxes()
{
    m_list->Clear();
    for (size_t i = 0; i < m_values.m_result_labels.size(); ++i) {
        m_list->Append(m_values.m_result_labels[i]);
        // The list allows several selections, so each call adds an item to those already selected.
        // m_selected runs parallel to the labels and needs an entry for each of them.
        if (m_values.m_selected[i])
            m_list->SetSelection(static_cast<int>(i));
    }
    for (int b = 0; b < 3; ++b) {
        // A dialog with fewer than three channel rows leaves the remaining boxes null.
        if (!m_boxes[b])
            continue;
        const CSourceChannelList& box = m_values.m_box[b];
        m_boxes[b]->Clear();
        // The channel id travels as the entry's client data, a number cast to a pointer. It points
        // at nothing and must not be dereferenced or freed.
        for (size_t i = 0; i < box.m_ids.size(); ++i)
            m_boxes[b]->Append(box.m_titles[i], reinterpret_cast<void*>(static_cast<wxIntPtr>(box.m_ids[i])));
        // A selection of -1 leaves the box with nothing chosen.
        m_boxes[b]->SetSelection(box.m_selection);
    }
}

// Overwrites the selections in m_values with what the controls show, leaving labels, titles and
// ids alone. A result with no matching list item counts as not selected.
void COnlineSetupDialogBase::ReadListAndBoxes()
{
    for (size_t i = 0; i < m_values.m_selected.size(); ++i)
        m_values.m_selected[i] = static_cast<unsigned>(i) < m_list->GetCount() && m_list->IsSelected(static_cast<int>(i));
    // The boxes hold the values' entries in the same order, so a selection index is an entry index.
    for (int b = 0; b < 3; ++b)
        if (m_boxes[b]) {
            // An empty box reports -1, and so does an index beyond the ids once it has passed the
            // test below: with 4 ids, 3 is kept and 4 becomes -1.
            const int selection = m_boxes[b]->GetSelection();
            m_values.m_box[b].m_selection =
                selection >= 0 && static_cast<size_t>(selection) < m_values.m_box[b].m_ids.size() ? selection : -1;
        }
}

// Adds two cells, label and box, which make one row in a grid of two columns. The label is
// returned so that a caller can hide it together with its box. Slot b of m_boxes must match slot b
// of m_values.m_box.
wxStaticText* COnlineSetupDialogBase::AddChannelRow(wxFlexGridSizer* grid, int b, const wxString& label, int id,
                                                   int align)
{
    wxStaticText* text = Label(this, label);
    grid->Add(text, 0, align | wxALL, 5);
    m_boxes[b] = new wxComboBox(this, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, kComboStub, wxCB_READONLY);
    grid->Add(m_boxes[b], 0, align | wxALL, 5);
    return text;
}

// Adds the export choice, path field and browse button as one row, and connects their handlers.
// m_default_export_name is read only when the file chooser opens, so it may be set before or after
// this call.
void COnlineSetupDialogBase::AddExportRow(wxBoxSizer* sizer, int choice_id, int text_id, int button_id)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    // The order matters: the index is stored as the export choice, and OnExportChoice tests for 2,
    // the file entry.
    const wxString choices[] = {_("No Export"), _("Export to Journal"), _("Export to File")};
    m_export_choice = new wxComboBox(this, choice_id, choices[0], wxDefaultPosition, wxDefaultSize, 3, choices,
                                     wxCB_READONLY);
    m_export_choice->SetSelection(0);
    row->Add(m_export_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_export_text = new wxTextCtrl(this, text_id, wxString());
    row->Add(m_export_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, button_id, _("Browse")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    Bind(wxEVT_COMBOBOX, &COnlineSetupDialogBase::OnExportChoice, this, choice_id);
    Bind(wxEVT_BUTTON, &COnlineSetupDialogBase::OnExportBrowse, this, button_id);
}

// Picking the file entry opens the chooser at once. Setting the selection from code sends no such
// event, so filling the dialog does not open it.
void COnlineSetupDialogBase::OnExportChoice(wxCommandEvent& event)
{
    if (m_export_choice->GetSelection() == 2)
        OnExportBrowse(event);
}

void COnlineSetupDialogBase::OnExportBrowse(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxString(), m_default_export_name,
                         wxString::Format(wxT("%s"), _("Comma Separated Text File (*.csv)|*.csv")),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Cancelling keeps the path already in the field. The export choice also stays as it is, even
    // when choosing the file entry opened this chooser.
    if (chooser.ShowModal() != wxID_OK)
        return;
    m_export_text->SetValue(chooser.GetPath());
}

// Loads the channel chosen in box 0 into the threshold graph and notes its Y limits. With no
// document, graph, box, valid selection or channel it returns early, and the previous trace and
// limits remain.
void COnlineSetupDialogBase::LoadThresholdChannel()
{
    if (!m_document || !m_graph || !m_boxes[0])
        return;
    const int selection = m_boxes[0]->GetSelection();
    const auto& ids = m_values.m_box[0].m_ids;
    if (selection < 0 || static_cast<size_t>(selection) >= ids.size())
        return;
    // The selection is turned into an id through m_values, so the box and m_values must still hold
    // the same entries.
    int id = ids[static_cast<size_t>(selection)];
    CDisplayChannel* channel = m_document->FindDsplChannelByMappedIndex(id);
    if (!channel)
        return;
    // A negative size counts as no points, which keeps the resize below from being given a huge
    // unsigned number.
    m_num_points = std::max(channel->GetSize(), 0);
    m_trace.resize(static_cast<size_t>(m_num_points));
    for (int i = 0; i < m_num_points; ++i)
        m_trace[static_cast<size_t>(i)] = channel->GetScaledDataForGraph(i);
    m_y_max = static_cast<float>(channel->GetYMax());
    m_y_min = static_cast<float>(channel->GetYMin());
    m_graph->SetNumCursors(2, false, 2);
    // The graph is handed a pointer to m_trace, which is a member and therefore outlives this
    // call.
    m_graph->UpdateData(std::vector<std::deque<float>*>{&m_trace}, std::vector<wxColour>{m_graph->GetLineColor()});
}

void COnlineSetupDialogBase::ShowThresholds()
{
    m_percentage->SetValue(m_values.m_thresholds.m_percentage);
    // The two buttons are set as opposites, so exactly one of the two modes is shown.
    m_absolute->SetValue(!m_values.m_thresholds.m_percentage);
    // The cursor count is set before the positions, so both cursors exist when they are placed.
    m_graph->SetNumCursors(2, false, 2);
    m_graph->SetCursors(m_values.m_thresholds.m_cursor[0], m_values.m_thresholds.m_cursor[1]);
}

// Copies the mode and the cursor positions back into m_values. Only the percentage button is read,
// since the absolute one is its opposite.
void COnlineSetupDialogBase::ReadThresholds()
{
    auto& t = m_values.m_thresholds;
    t.m_percentage = m_percentage->GetValue();
    int mode = 0;
    std::vector<float> positions;
    // The call also reports a mode, which is not used here.
    m_graph->GetCursorLocations(mode, positions);
    // Only a cursor that differs from its stored position is marked as moved. If 20 and 80 were
    // stored and the graph returns 20 and 75, only the second is updated and flagged. Fewer than
    // two positions leave the rest unchanged.
    for (size_t i = 0; i < 2 && i < positions.size(); ++i)
        if (positions[i] != t.m_cursor[i]) {
            t.m_cursor[i] = positions[i];
            t.m_moved[i] = true;
        }
}

// Returns a function that answers from a map made now, so calling it later needs no document
// access. An id outside the map gives null, and so does every id when there is no document.
onlinesetup::UnitsLookup COnlineSetupDialogBase::Units() const
{
    // Looked up before the record is locked: the lookup itself goes through the data module.
    std::map<int, CChannelUnitsSettings*> found;
    if (m_document)
        for (const auto& box : m_values.m_box) {
            const int id = box.SelectedId();
            // Two boxes may name the same channel; the entry is then simply written twice under
            // one key.
            found[id] = m_document->GetChannelUnitsSettings(id);
        }
    // The map is captured by value, because the returned function outlives this local variable.
    return [found](int id) -> CChannelUnitsSettings* {
        const auto it = found.find(id);
        return it == found.end() ? nullptr : it->second;
    };
}

// Runs the callback with the data module's mutex held, or directly when there is no document and
// so no mutex to take. The guard also releases the mutex if the callback throws.
void COnlineSetupDialogBase::StoreUnderLock(const std::function<void()>& store)
{
    if (!m_document) {
        store();
        return;
    }
    // A std::mutex cannot be locked twice by one thread, so nothing called from the callback may
    // lock it again. This is why callers prepare the units lookup beforehand.
    std::lock_guard<std::mutex> lock(m_document->GetDataModule().GetModuleMutex());
    store();
}

// ---------------------------------------------------------------------------------------------
// PV loop and blood pressure

COnlinePVLoopSetupDlg::COnlinePVLoopSetupDlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                             const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

// The window has to exist before controls can be its children, and CreateControls sets the sizer
// that the next line uses. On failure no controls are made.
bool COnlinePVLoopSetupDlg::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    if (!CreateDialog(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void COnlinePVLoopSetupDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    top->Add(first, 0, wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    first->Add(left, 0, wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    left->Add(grid, 0, wxALL, 5);
    // Rows 0 and 1 are the only ones here, so the shared code passes over box 2. Box 0 is the
    // channel drawn in the threshold graph.
    AddChannelRow(grid, 0, _("Pressure Channel"), 16824, wxALIGN_CENTER_VERTICAL);
    m_volume_label = AddChannelRow(grid, 1, _("Volume Channel"), 16825, wxALIGN_CENTER_VERTICAL);
    grid->Add(Label(this, _("Cycles to Average")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_average = new wxSpinCtrl(this, 16856, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 1000, 1);
    grid->Add(m_average, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Calculations"));
    first->Add(box, 1, wxEXPAND | wxALL, 5);
    m_list = new wxListBox(this, 16854, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_EXTENDED);
    box->Add(m_list, 1, wxEXPAND | wxALL, 5);

    AddExportRow(top, 16857, 16858, 16859);
    top->Add(Label(this, _("Set the thresholds for detecting a cycle using the two horizontal cursors.")), 0,
             wxALL, 5);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    m_percentage = new wxRadioButton(this, 16357, _("Use percentage of Max and Min Scaling"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_percentage->SetValue(true);
    top->Add(m_percentage, 0, wxALL, 5);
    m_absolute = new wxRadioButton(this, 16358, _("Use absolute values"));
    top->Add(m_absolute, 0, wxALL, 5);
    m_graph = new CGenGraph(this, 16846, wxDefaultPosition, wxSize(-1, 150), wxTAB_TRAVERSAL, wxT("CGenGraph"), 1);
    m_graph->SetBackgroundColour(*wxWHITE);
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);

    // Only the pressure box redraws the graph, as the thresholds apply to that channel. The cursor
    // values in m_values are not touched.
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { LoadThresholdChannel(); }, 16824);
}

// Prepares the dialog for one of two calculations. Without a document only the slot and the
// default export name are set, and the controls keep their initial state.
void COnlinePVLoopSetupDlg::SetupDialogParameters(CPtlDocument* document, int slot)
{
    m_document = document;
    // Only 2 selects the blood pressure variant; another number is treated as 1.
    m_slot = slot == 2 ? 2 : 1;
    m_default_export_name = m_slot == 1 ? _("Online PVLoop Data") : _("Online BP Data");
    if (!document)
        return;
    if (m_graph)
        m_graph->SetDisplaySettings(document->GetDisplaySettings());
    std::map<int, wxString> titles;
    document->GetChTitlesMap(titles);
    const CTvxOnlineCalcData* record = document->GetOnlineData(m_slot);
    // The blood pressure variant has no use for a volume channel in the dialog. The box is only
    // hidden, so it is still filled and read back with the others.
    if (m_slot == 2) {
        m_volume_label->Hide();
        m_boxes[1]->Hide();
    }
    // Filled twice because of a circular need: the threshold range comes from the chosen channel,
    // and that channel is known only after a first fill. This pass uses a default range and serves
    // to fill the boxes.
    m_values = onlinesetup::FillPVLoop(*record, m_slot, titles, onlinesetup::CYRange());
    ShowListAndBoxes();
    m_export_choice->SetSelection(m_values.m_export_choice);
    m_export_text->SetValue(m_values.m_export_path);
    LoadThresholdChannel();
    // LoadThresholdChannel has now read the channel's limits, so the thresholds can be worked out
    // with the real range. Record, slot and titles are the same as in the first pass, so the
    // entries shown still match m_values.
    m_values = onlinesetup::FillPVLoop(*record, m_slot, titles, Range());
    ShowThresholds();
    m_average->SetValue(m_values.m_average);
    // Hidden controls give up their space only when the sizer is laid out again.
    Layout();
}

// Meant for use after the dialog is accepted. All controls are read before the mutex is taken,
// which keeps the time it is held down to the store itself.
void COnlinePVLoopSetupDlg::GetDataFromDialog(CTvxOnlineCalcData* record, CCompChannelSettings* settings)
{
    if (!record)
        return;
    ReadListAndBoxes();
    // A box with no selection returns -1, which is stored as 0, no export.
    m_values.m_export_choice = std::max(m_export_choice->GetSelection(), 0);
    m_values.m_export_path = m_export_text->GetValue();
    m_values.m_average = m_average->GetValue();
    ReadThresholds();
    // Must come before StoreUnderLock, so that the document is asked for the units while the mutex
    // is free.
    const onlinesetup::UnitsLookup units = Units();
    StoreUnderLock([&] { onlinesetup::StorePVLoop(m_values, Range(), *record, settings, units); });
}

// ---------------------------------------------------------------------------------------------
// Metabolic

ConlineMBsetupdlg::ConlineMBsetupdlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool ConlineMBsetupdlg::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // A starting value; SetupDialogParameters sets the slot that is really used.
    m_slot = 3;
    if (!CreateDialog(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void ConlineMBsetupdlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    top->Add(first, 0, wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    first->Add(left, 0, wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    left->Add(grid, 0, wxALL, 5);
    const wxString names[] = {_("CO2 Channel"), _("O2 Channel"), _("Volume Channel")};
    // The box number also gives the control id: 10001 for CO2, 10002 for O2 and 10003 for volume.
    for (int b = 0; b < 3; ++b)
        AddChannelRow(grid, b, names[b], 10001 + b, wxALIGN_CENTER_VERTICAL);
    // Three columns: name, field and unit. Each field therefore needs all three cells added in
    // this order, or the later rows shift.
    auto* numbers = new wxFlexGridSizer(3, 0, 0);
    left->Add(numbers, 0, wxALL, 2);
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    numbers->Add(Label(this, _("Average")), 0, flags, 5);
    m_average = NewIntSpin(this, 10006, 1, 10000, 10, 75);
    numbers->Add(m_average, 0, flags, 5);
    // Kept as a member because SetupDialogParameters changes the text to match the slot.
    m_average_unit = Label(this, _("cycles."));
    numbers->Add(m_average_unit, 0, flags, 5);
    numbers->Add(Label(this, _("Weight")), 0, flags, 5);
    m_weight = NewIntSpin(this, 10007, 1, 10000, 100, 75);
    numbers->Add(m_weight, 0, flags, 5);
    numbers->Add(Label(this, _("Kg")), 0, flags, 5);
    numbers->Add(Label(this, _("O2 Conc. in Inhaled Air")), 0, flags, 5);
    m_o2 = new COnlineSpinDouble(this, 10008, wxT("21"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 1, 100, 21);
    numbers->Add(m_o2, 0, flags, 5);
    numbers->Add(Label(this, _("%")), 0, flags, 5);
    numbers->Add(Label(this, _("CO2 Conc. in Inhaled Air")), 0, flags, 5);
    m_co2 = new COnlineSpinDouble(this, 10009, wxT("0.04"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0, 100, 0);
    numbers->Add(m_co2, 0, flags, 5);
    numbers->Add(Label(this, _("%")), 0, flags, 5);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Calculations"));
    first->Add(box, 1, wxEXPAND | wxALL, 5);
    m_list = new wxListBox(this, 10004, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_EXTENDED);
    box->Add(m_list, 1, wxEXPAND);

    m_instruction = Label(this, _("Set the thresholds for detecting a cycle using the two horizontal cursors."));
    top->Add(m_instruction, 0, wxALL, 5);
    m_percentage = new wxRadioButton(this, 10010, _("Use percentage of Max and Min Scaling"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_percentage->SetValue(true);
    top->Add(m_percentage, 0, wxALL, 5);
    m_absolute = new wxRadioButton(this, 10011, _("Use absolute values"));
    top->Add(m_absolute, 0, wxALL, 5);
    m_graph = new CGenGraph(this, 10005, wxDefaultPosition, wxSize(-1, 150), wxTAB_TRAVERSAL, wxT("CGenGraph"), 1);
    m_graph->SetBackgroundColour(*wxWHITE);
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);

    // The thresholds belong to the CO2 channel in box 0, so the other two boxes have no such
    // handler.
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { LoadThresholdChannel(); }, 10001);
    // Bound on the dialog itself, this handler runs ahead of wxDialog's own handling of OK and can
    // hold it back.
    Bind(wxEVT_BUTTON, &ConlineMBsetupdlg::OnOK, this, wxID_OK);
}

// Slot 3 averages over cycles and needs thresholds to detect them. Slot 4 averages over seconds,
// so the threshold controls are hidden.
void ConlineMBsetupdlg::SetupDialogParameters(CPtlDocument* document, int slot)
{
    m_document = document;
    // Only 4 selects the timed variant; another number is treated as 3.
    m_slot = slot == 4 ? 4 : 3;
    if (!document)
        return;
    if (m_graph)
        m_graph->SetDisplaySettings(document->GetDisplaySettings());
    std::map<int, wxString> titles;
    document->GetChTitlesMap(titles);
    const CTvxOnlineCalcData* record = document->GetOnlineData(m_slot);
    if (m_slot == 3) {
        m_average_unit->SetLabel(_("cycles"));
    } else {
        m_instruction->Hide();
        m_percentage->Hide();
        m_absolute->Hide();
        m_graph->Hide();
        m_average_unit->SetLabel(_("seconds"));
    }
    m_values = onlinesetup::FillMetabolic(*record, m_slot, titles, onlinesetup::CYRange());
    ShowListAndBoxes();
    // Runs for slot 4 as well, although its graph is hidden, so the channel's limits are also
    // there for the Range() calls below and in GetDataFromDialog.
    LoadThresholdChannel();
    // The second pass uses the limits just loaded, for the same reason as in the PV loop dialog.
    m_values = onlinesetup::FillMetabolic(*record, m_slot, titles, Range());
    ShowThresholds();
    m_average->SetValue(m_values.m_average);
    m_weight->SetValue(m_values.m_weight);
    m_o2->SetValue(m_values.m_inhaled_o2);
    m_co2->SetValue(m_values.m_inhaled_co2);
    // Closes the gap left by hidden controls and makes room for the changed unit text.
    Layout();
}

// Checks the two gas values together, since the limits of each field cannot rule out a bad sum: 96
// % O2 and 5 % CO2 are each within range but make 101 %.
void ConlineMBsetupdlg::OnOK(wxCommandEvent& event)
{
    if (!onlinesetup::InhaledGasAcceptable(m_o2->GetValue(), m_co2->GetValue())) {
        wxMessageBox(_("The O2 and CO2 of the inhaled air must add up to less than 100 %."), GetTitle(),
                     wxOK | wxICON_ERROR, this);
        // Returning without Skip ends the event here, so the dialog stays open with the entries
        // intact.
        return;
    }
    // Passes the event on to wxDialog, which then closes the dialog with OK.
    event.Skip();
}

// This dialog has no export row, so the export members of m_values stay as the fill function left
// them.
void ConlineMBsetupdlg::GetDataFromDialog(CTvxOnlineCalcData* record, CCompChannelSettings* settings)
{
    if (!record)
        return;
    ReadListAndBoxes();
    m_values.m_average = m_average->GetValue();
    m_values.m_weight = m_weight->GetValue();
    m_values.m_inhaled_o2 = m_o2->GetValue();
    m_values.m_inhaled_co2 = m_co2->GetValue();
    // For slot 4 the cursors are hidden, so the thresholds keep their filled values and none is
    // marked as moved here.
    if (m_slot == 3)
        ReadThresholds();
    const onlinesetup::UnitsLookup units = Units();
    StoreUnderLock([&] { onlinesetup::StoreMetabolic(m_values, Range(), *record, settings, units); });
}

// ---------------------------------------------------------------------------------------------
// OSB

COnlineOSBSetupDlg::COnlineOSBSetupDlg(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

// The slot is fixed and the export name is set here, as neither depends on the later set-up call.
bool COnlineOSBSetupDlg::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style)
{
    m_slot = 5;
    m_default_export_name = _("Online OSB Data");
    if (!CreateDialog(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void COnlineOSBSetupDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    top->Add(first, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    first->Add(grid, 0, wxALL, 5);
    const wxString names[] = {_("CO2  Channel"), _("SPO2 Channel"), _("Pulse Channel")};
    // The ids run from 10002 to 10004 in box order. No handler is bound to them, as this dialog
    // has no graph to reload.
    for (int b = 0; b < 3; ++b)
        AddChannelRow(grid, b, names[b], 10002 + b, wxALIGN_CENTER);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Calculations"));
    first->Add(box, 1, wxEXPAND | wxALL, 5);
    m_list = new wxListBox(this, 10006, wxDefaultPosition, wxSize(-1, 150), 0, nullptr, wxLB_EXTENDED);
    box->Add(m_list, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    top->Add(second, 0, wxEXPAND | wxALL, 5);
    second->Add(Label(this, _("Average Every")), 0, flags, 5);
    m_average = new wxSpinCtrl(this, 10005, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 1000, 1);
    second->Add(m_average, 0, flags, 5);
    second->Add(Label(this, _("minutes.")), 0, flags, 5);
    AddExportRow(top, 10007, 10008, 10009);
    auto* fourth = new wxBoxSizer(wxHORIZONTAL);
    top->Add(fourth, 0, 0, 0);
    fourth->Add(Label(this, _("Threshold")), 0, flags, 5);
    // Threshold and tolerance are typed as whole percentages here instead of being set with
    // cursors on a graph.
    m_threshold = NewIntSpin(this, 10010, 1, 99, 60, 75);
    fourth->Add(m_threshold, 0, flags, 5);
    fourth->Add(Label(this, _("% of data viewed in graph"), 10011), 0, flags, 5);
    auto* fifth = new wxBoxSizer(wxHORIZONTAL);
    top->Add(fifth, 0, 0, 0);
    fifth->Add(Label(this, _("Tolerance")), 0, flags, 5);
    m_tolerance = NewIntSpin(this, 10012, 0, 100, 1, 75);
    fifth->Add(m_tolerance, 0, flags, 5);
    fifth->Add(Label(this, _("% of data viewed in graph"), 10013), 0, flags, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
}

// The slot argument is ignored, as this dialog serves slot 5 alone. One fill is enough, because no
// threshold range has to be read from a channel first.
void COnlineOSBSetupDlg::SetupDialogParameters(CPtlDocument* document, int)
{
    m_document = document;
    if (!document)
        return;
    std::map<int, wxString> titles;
    document->GetChTitlesMap(titles);
    m_values = onlinesetup::FillOSB(*document->GetOnlineData(5), titles);
    ShowListAndBoxes();
    m_export_choice->SetSelection(m_values.m_export_choice);
    m_export_text->SetValue(m_values.m_export_path);
    m_threshold->SetValue(m_values.m_threshold);
    m_tolerance->SetValue(m_values.m_tolerance);
    m_average->SetValue(m_values.m_average);
}

// Follows the same order as the other dialogs: read the controls, look up the units, then store
// under the mutex. It takes no channel settings and passes no range.
void COnlineOSBSetupDlg::GetDataFromDialog(CTvxOnlineCalcData* record)
{
    if (!record)
        return;
    ReadListAndBoxes();
    m_values.m_export_choice = std::max(m_export_choice->GetSelection(), 0);
    m_values.m_export_path = m_export_text->GetValue();
    m_values.m_threshold = m_threshold->GetValue();
    m_values.m_tolerance = m_tolerance->GetValue();
    m_values.m_average = m_average->GetValue();
    const onlinesetup::UnitsLookup units = Units();
    StoreUnderLock([&] { onlinesetup::StoreOSB(m_values, *record, units); });
}
