/*
 * Edits output sequences, each a list of steps (states or waits) with a repeat count. The tree
 * offers the states and the list box shows the steps of the current sequence, while m_editor keeps
 * the current index, the steps and the selection behind them. A step edit first hands the list
 * box's selection to m_editor, then calls one of its methods with the repeat count, and redraws
 * through ShowSteps only if that returns true. OnSequenceChanged loads the repeat spin again, so
 * SaveSequence has to run before it wherever a typed count is to be kept.
 */
#include "stimulator/ui/COutSeqPref.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/ui/LeastSize.h"
#include "model/CAcquisitionSettings.h"
#include "stimulator/ui/tvxTreeListCheckCtrl.h"
#include "app/ui/StoredNameCheck.h"

wxIMPLEMENT_DYNAMIC_CLASS(COutSeqPref, wxPanel);

// The step list and the spins have no handler: their values are read when a button is pressed or
// the sequence is saved.
wxBEGIN_EVENT_TABLE(COutSeqPref, wxPanel)
    EVT_COMBOBOX(ID_SEQ_CURSEQ_COMBOBOX, COutSeqPref::OnSeqCurseqComboboxSelected)
    EVT_BUTTON(ID_SEQ_RENAME_BUTTON, COutSeqPref::OnSeqRenameButtonClick)
    EVT_BUTTON(ID_SEQ_NEW_BUTTON, COutSeqPref::OnSeqNewButtonClick)
    EVT_BUTTON(ID_SEQ_DELETE_BUTTON, COutSeqPref::OnSeqDeleteButtonClick)
    EVT_TREE_ITEM_ACTIVATED(ID_STATE_TREE, COutSeqPref::OnStateMarkChanged)
    EVT_TREE_END_LABEL_EDIT(ID_STATE_TREE, COutSeqPref::OnStateNameChanged)
    EVT_BUTTON(ID_ADD_STATE_BUTTON, COutSeqPref::OnAddStateToSeq)
    EVT_BUTTON(ID_REMOVE_STATE_BUTTON, COutSeqPref::OnRemoveStateFromSeq)
    EVT_BUTTON(ID_SEQ_WAIT_BUTTON, COutSeqPref::OnSeqWaitButtonClick)
    EVT_BUTTON(ID_STATE_UP_BUTTON, COutSeqPref::OnStateUpButtonClick)
    EVT_BUTTON(ID_STATE_DOWN_BUTTON, COutSeqPref::OnStateDownButtonClick)
wxEND_EVENT_TABLE()

COutSeqPref::COutSeqPref() = default;

COutSeqPref::COutSeqPref(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

COutSeqPref::~COutSeqPref() = default;

bool COutSeqPref::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    m_sequence_choice = nullptr;
    m_state_tree = nullptr;
    m_wait_spin = nullptr;
    m_wait_unit_choice = nullptr;
    m_repeat_spin = nullptr;
    m_sequence_list = nullptr;
    // No sequence is current until SetSettings picks one, so CheckSequence fails and nothing is
    // saved before then.
    m_editor.Show(-1);
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    CreateControls();
    Centre();
    return true;
}

void COutSeqPref::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Current Sequence :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_sequence_choice = new wxComboBox(this, ID_SEQ_CURSEQ_COMBOBOX, wxEmptyString, wxDefaultPosition,
                                       wxSize(150, -1), 0, nullptr, wxCB_DROPDOWN);
    row->Add(m_sequence_choice, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_SEQ_RENAME_BUTTON, _("Rename"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_SEQ_NEW_BUTTON, _("New"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_SEQ_DELETE_BUTTON, _("Delete"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    top->Add(boxes, 1, wxEXPAND | wxALL, 5);

    auto* states_box = new wxStaticBoxSizer(wxVERTICAL, this, _("States"));
    boxes->Add(states_box, 1, wxEXPAND | wxALL, 5);
    // Wide enough for the three columns (200 + 200 + 40 pixels) and the tree's indent.
    m_state_tree = new tvxTreeListCheckCtrl(states_box->GetStaticBox(), ID_STATE_TREE, wxDefaultPosition,
                                            wxSize(460, 250),
                                            wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS);
    states_box->Add(m_state_tree, 1, wxEXPAND | wxALL, 5);
    states_box->Add(new wxStaticText(states_box->GetStaticBox(), wxID_STATIC,
                                     _("DoubleClick the checkbox to change the Mark"), wxDefaultPosition,
                                     wxSize(300, -1), wxALIGN_CENTRE_HORIZONTAL),
                    0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* seq_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Current Output Sequence"));
    boxes->Add(seq_box, 0, wxEXPAND | wxALL, 5);
    // The controls inside a static box are made children of the box and not of the page, as
    // wxWidgets advises for a wxStaticBoxSizer.
    wxWindow* box = seq_box->GetStaticBox();
    seq_box->Add(new wxButton(box, ID_ADD_STATE_BUTTON, _("Add State to Sequence")), 0, wxEXPAND | wxALL, 5);
    seq_box->Add(new wxButton(box, ID_REMOVE_STATE_BUTTON, _("Remove State from Sequence")), 0, wxEXPAND | wxALL, 5);

    auto* wait_row = new wxBoxSizer(wxHORIZONTAL);
    seq_box->Add(wait_row, 0, wxEXPAND | wxALL, 0);
    wait_row->Add(new wxButton(box, ID_SEQ_WAIT_BUTTON, _("Wait"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The limits keep the count handed to WaitId between 0 and kMaxWaitCount.
    m_wait_spin = new wxSpinCtrl(box, ID_WAIT_SPIN, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                 CSequenceEditor::kMaxWaitCount, 1);
    wait_row->Add(m_wait_spin, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Listed in the order of the unit numbers, so the selected row is the unit that WaitId takes.
    const wxString units[] = {CSequenceEditor::WaitUnitText(0), CSequenceEditor::WaitUnitText(1),
                              CSequenceEditor::WaitUnitText(2), CSequenceEditor::WaitUnitText(3)};
    m_wait_unit_choice = new wxComboBox(box, ID_WAIT_UNIT_CHOICE, units[0], wxDefaultPosition, wxDefaultSize, 4,
                                        units, wxCB_READONLY);
    wait_row->Add(m_wait_unit_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* repeat_row = new wxBoxSizer(wxHORIZONTAL);
    seq_box->Add(repeat_row, 0, wxEXPAND | wxALL, 0);
    repeat_row->Add(new wxStaticText(box, wxID_STATIC, _("Repeat Count\n( 0 for continous )"), wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                    0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_repeat_spin = new wxSpinCtrl(box, ID_REPEAT_SPIN, wxT("1"), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 0, 9999, 1);
    repeat_row->Add(m_repeat_spin, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_sequence_list = new wxListBox(box, ID_SEQUENCE_LIST, wxDefaultPosition, wxSize(-1, 150), 0, nullptr,
                                    wxLB_SINGLE);
    seq_box->Add(m_sequence_list, 1, wxEXPAND | wxALL, 5);

    auto* move_row = new wxBoxSizer(wxHORIZONTAL);
    seq_box->Add(move_row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    auto* up = new wxButton(box, ID_STATE_UP_BUTTON, _("Up"));
    SetSizeAtLeastBest(up, wxSize(60, -1));
    move_row->Add(up, 0, wxALL, 5);
    auto* down = new wxButton(box, ID_STATE_DOWN_BUTTON, _("Down"));
    SetSizeAtLeastBest(down, wxSize(60, -1));
    move_row->Add(down, 0, wxALL, 5);
}

wxBitmap COutSeqPref::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon COutSeqPref::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Builds the tree and shows the first sequence. m_states and m_sequences must be filled
// beforehand. It is meant for one call per page, as the columns and the root are added without
// clearing earlier ones. Null settings count as no channels of either kind.
void COutSeqPref::SetSettings(CAcquisitionSettings* settings)
{
    const int num_stims = settings ? settings->m_num_dac_ch : 0;
    const int num_douts = settings ? settings->m_num_dout_ch : 0;

    m_state_tree->AppendColumn(_("Name"), 200, true);
    m_state_tree->AppendColumn(_("State"), 200, false);
    m_state_tree->AppendColumn(_("Mark"), 40, false);
    // The root and the group rows carry item data too, without a state of their own. The handlers
    // tell rows that are no state by a kind of -1.
    const wxTreeItemId root = m_state_tree->AddRoot(wxT("Root"), new COutStateTreeItemData());

    std::vector<wxTreeItemId> groups;
    // The rows are kept in the order of Groups, because GroupOf answers with an index into that
    // same list; both must get the same channel counts.
    for (const CSequenceEditor::Group& group : CSequenceEditor::Groups(num_stims, num_douts)) {
        const wxTreeItemId item = m_state_tree->AppendItem(root, group.label, -1, -1, new COutStateTreeItemData());
        m_state_tree->SetItemBold(item, true);
        groups.push_back(item);
    }
    for (const auto& [id, state] : m_states) {
        const int group = CSequenceEditor::GroupOf(state, num_stims, num_douts);
        // A state gets no row when it belongs to no group for these channel counts, or when its
        // own id differs from the key it is stored under. It is only left out of the tree and
        // stays in m_states.
        if (group >= 0 && state.GetId() == id)
            m_state_tree->Append(groups[static_cast<size_t>(group)], state);
    }

    FillSequenceChoice();
    m_editor.Show(m_sequences.empty() ? -1 : 0);
    if (!m_sequences.empty())
        m_sequence_choice->SetSelection(0);
    m_wait_unit_choice->SetSelection(0);
    m_state_tree->ExpandAll();
    OnSequenceChanged();
    // Done once the tree and the lists are filled: Fit sizes the page to what the sizer needs, and
    // SetSizeHints makes that its smallest size.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
}

// Returns nothing; it only brings the repeat count typed last into the current sequence, so it has
// to be called before the sequences are read.
void COutSeqPref::GetSettings()
{
    SaveSequence();
}

// Clearing also drops the selection, so the caller has to select the current sequence afterwards.
void COutSeqPref::FillSequenceChoice()
{
    m_sequence_choice->Clear();
    for (const COutputSequence& sequence : m_sequences)
        m_sequence_choice->Append(sequence.m_name);
}

int COutSeqPref::RepeatValue() const
{
    return m_repeat_spin->GetValue();
}

bool COutSeqPref::CheckSequence(bool show_message)
{
    if (m_editor.HasCurrent())
        return true;
    if (show_message)
        wxMessageBox(_("No Sequence has been created or an invalid sequence was selected"), _("Sequences"), wxOK,
                     this);
    return false;
}

// Only the repeat count is passed, since the steps are already held by m_editor and the list box
// merely shows them. Without a current sequence nothing happens.
void COutSeqPref::SaveSequence()
{
    if (CheckSequence(false))
        m_editor.Save(RepeatValue());
}

// Shows the current index anew, which makes m_editor load the sequence again. Without a current
// sequence the repeat spin keeps its number, while the step list is still redrawn.
void COutSeqPref::OnSequenceChanged()
{
    m_editor.Show(m_editor.GetCurrent());
    if (CheckSequence(false))
        m_repeat_spin->SetValue(m_editor.GetShownRepeat());
    ShowSteps();
}

// Rebuilds the whole list from m_editor, labels and ids alike, and then restores the selection
// from there, as Clear has dropped it. A negative selection leaves no row selected.
void COutSeqPref::ShowSteps()
{
    m_sequence_list->Clear();
    for (const CSequenceEditor::Step& step : m_editor.GetSteps())
        m_sequence_list->Append(step.label, reinterpret_cast<void*>(static_cast<std::intptr_t>(step.id)));
    if (m_editor.GetSelection() >= 0)
        m_sequence_list->SetSelection(m_editor.GetSelection());
}

bool COutSeqPref::CreateNewSequence(wxString name)
{
    // Must come before Create, which changes the current sequence; the count in the spin belongs
    // to the one shown until now.
    SaveSequence();
    wxTextEntryDialog dialog(this, _("Name of the Sequence"), _("Create New Sequence Dialog"), name,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.GetValue();
    if (!AcceptStoredName(this, _("sequence name"), name, _("Sequences")))
        return false;
    // The name is appended to the choice as well, so its rows keep the order of the sequences and
    // GetCurrent can be used as a row. Returns false when the dialog is cancelled or the name is
    // not accepted, with nothing added.
    m_editor.Create(name);
    m_sequence_choice->Append(name);
    m_sequence_choice->SetSelection(m_editor.GetCurrent());
    OnSequenceChanged();
    return true;
}

void COutSeqPref::OnSeqCurseqComboboxSelected(wxCommandEvent& event)
{
    // Saved while m_editor still points at the old sequence; after Show the repeat count would go
    // to the one just selected.
    SaveSequence();
    m_editor.Show(event.GetSelection());
    OnSequenceChanged();
}

void COutSeqPref::OnSeqRenameButtonClick(wxCommandEvent&)
{
    // The typed name clears the choice's selection, so the sequence shown is the one renamed.
    if (!CheckSequence(true))
        return;
    const int index = m_editor.GetCurrent();
    const wxString name = m_sequence_choice->GetValue();
    if (!AcceptStoredName(this, _("sequence name"), name, _("Sequences")))
        return;
    // Renamed in m_editor and in the row of the choice; the steps and the repeat spin are not
    // loaded again, so a typed count is kept.
    m_editor.Rename(index, name);
    m_sequence_choice->SetString(static_cast<unsigned>(index), name);
    m_sequence_choice->SetSelection(index);
}

void COutSeqPref::OnSeqNewButtonClick(wxCommandEvent&)
{
    CreateNewSequence(m_sequence_choice->GetValue());
}

void COutSeqPref::OnSeqDeleteButtonClick(wxCommandEvent&)
{
    if (!m_editor.HasCurrent())
        return;
    const int index = m_editor.GetCurrent();
    // The name is taken from m_sequences before the deletion, while the index still belongs to it.
    const wxString question =
        wxString::Format(_("Delete Sequence %s?"), m_sequences[static_cast<size_t>(index)].m_name);
    if (wxMessageBox(question, question, wxYES_NO | wxCANCEL | wxICON_QUESTION, this) != wxYES)
        return;
    m_editor.Delete(index);
    // The choice is filled again from the shortened list, and m_editor decides which sequence is
    // current next. The repeat spin is not saved first, as its count belonged to the deleted
    // sequence.
    FillSequenceChoice();
    if (m_editor.HasCurrent())
        m_sequence_choice->SetSelection(m_editor.GetCurrent());
    OnSequenceChanged();
    // Called last and with the index from before the deletion, which a listener needs to renumber
    // what it holds: with sequence 1 removed, a reference to 2 becomes 1. An empty callback is
    // skipped.
    if (m_on_sequence_removed)
        m_on_sequence_removed(index);
}

// Offers to create a sequence only when there is none at all. If that dialog is cancelled,
// CheckSequence then tells the user that there is nothing to add to, and the caller stops.
bool COutSeqPref::EnsureSequence()
{
    if (m_sequences.empty())
        CreateNewSequence(_("Sequence"));
    return CheckSequence(true);
}

void COutSeqPref::OnAddStateToSeq(wxCommandEvent&)
{
    if (!EnsureSequence())
        return;
    const wxTreeItemId item = m_state_tree->GetSelection();
    if (!item.IsOk())
        return;
    const COutputState state = m_state_tree->GetState(item);
    // A group row is no state and cannot become a step.
    if (state.m_kind == -1)
        return;
    // Clicks in the list box are not followed as they happen, so m_editor has to be told the
    // selected row before each edit; -1 stands for no row.
    m_editor.Select(m_sequence_list->GetSelection());
    if (m_editor.InsertStep(state.GetId(), RepeatValue()))
        ShowSteps();
}

void COutSeqPref::OnSeqWaitButtonClick(wxCommandEvent&)
{
    if (!EnsureSequence())
        return;
    // No selected unit counts as unit 0, the first in the list.
    const int unit = m_wait_unit_choice->GetSelection() < 0 ? 0 : m_wait_unit_choice->GetSelection();
    m_editor.Select(m_sequence_list->GetSelection());
    // A wait is a step like any other: unit and count are packed into one id, which goes in
    // through the same call as a state's id.
    if (m_editor.InsertStep(CSequenceEditor::WaitId(unit, m_wait_spin->GetValue()), RepeatValue()))
        ShowSteps();
}

void COutSeqPref::OnRemoveStateFromSeq(wxCommandEvent&)
{
    if (!CheckSequence(true))
        return;
    m_editor.Select(m_sequence_list->GetSelection());
    // The repeat count goes along with each edit, so a number typed but not yet saved is not lost
    // when the steps change.
    if (m_editor.RemoveSelected(RepeatValue()))
        ShowSteps();
}

void COutSeqPref::OnStateUpButtonClick(wxCommandEvent&)
{
    if (!CheckSequence(true))
        return;
    m_editor.Select(m_sequence_list->GetSelection());
    // The flag gives the direction, true for up and false for down. The list is left as it is when
    // the call returns false.
    if (m_editor.MoveSelected(true, RepeatValue()))
        ShowSteps();
}

void COutSeqPref::OnStateDownButtonClick(wxCommandEvent&)
{
    if (!CheckSequence(true))
        return;
    m_editor.Select(m_sequence_list->GetSelection());
    if (m_editor.MoveSelected(false, RepeatValue()))
        ShowSteps();
}

void COutSeqPref::OnStateMarkChanged(wxTreeEvent& event)
{
    // The tree handles the activation and gives back the state to store; a kind of -1 means there
    // is nothing to store.
    const COutputState state = m_state_tree->OnItemActivated(event);
    if (state.m_kind == -1)
        return;
    // The repeat count typed so far is kept before the steps are shown again.
    SaveSequence();
    m_editor.StoreState(state);
    OnSequenceChanged();
}

void COutSeqPref::OnStateNameChanged(wxTreeEvent& event)
{
    COutStateTreeItemData* data = m_state_tree->GetStateData(event.GetItem());
    if (!data || data->m_state.m_kind == -1)
        return; // a group row: only its text on the page changes
    const wxString text = event.GetLabel();
    if (!AcceptStoredName(this, _("state text"), text, _("Sequences"))) {
        // Vetoing makes the tree keep the old text; otherwise the row would show a name that was
        // never stored.
        event.Veto();
        return;
    }
    // The row's own copy is changed first and then stored, so tree and stored state hold the same
    // text. The reload after it redraws the steps from the changed states.
    data->m_state.m_text = text;
    SaveSequence();
    m_editor.StoreState(data->m_state);
    OnSequenceChanged();
}
