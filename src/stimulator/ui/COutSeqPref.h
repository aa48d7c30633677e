// The "Sequences" page of the preferences: the output states grouped by kind in a check tree
// (rename a state, switch its mark) and the output sequences (create, rename, delete; add states
// and waits, remove and move steps). The dialog fills m_states and m_sequences, calls SetSettings
// once, and on OK calls GetSettings and reads the two members back.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <wx/panel.h>
#include <wx/treebase.h>

#include "model/COutputSequence.h"
#include "stimulator/CSequenceEditor.h"

class CAcquisitionSettings;
class tvxTreeListCheckCtrl;
class wxComboBox;
class wxListBox;
class wxSpinCtrl;

class COutSeqPref : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(COutSeqPref);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_SEQ_CURSEQ_COMBOBOX = 10300,
        ID_SEQ_RENAME_BUTTON,
        ID_SEQ_NEW_BUTTON,
        ID_SEQ_DELETE_BUTTON,
        ID_STATE_TREE,
        ID_ADD_STATE_BUTTON,
        ID_REMOVE_STATE_BUTTON,
        ID_SEQ_WAIT_BUTTON,
        ID_WAIT_SPIN,
        ID_WAIT_UNIT_CHOICE,
        ID_REPEAT_SPIN,
        ID_SEQUENCE_LIST,
        ID_STATE_UP_BUTTON,
        ID_STATE_DOWN_BUTTON,
    };

    COutSeqPref();
    COutSeqPref(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~COutSeqPref() override;

    void CreateControls();
    // Builds the tree and the sequence choice from m_states and m_sequences and shows the first
    // sequence; reads the numbers of stimulator and digital outputs of `settings`.
    void SetSettings(CAcquisitionSettings* settings);
    // Stores the sequence being edited.
    void GetSettings();
    // Called with the index of each sequence the user deletes, after it was removed (the events
    // that name sequences by position renumber them).
    void SetSequenceRemovedHandler(std::function<void(int)> handler) { m_on_sequence_removed = std::move(handler); }

    bool CheckSequence(bool show_message);
    void SaveSequence();
    // Shows the current sequence's steps (dropping those whose state is unknown) and its repeat.
    void OnSequenceChanged();
    bool CreateNewSequence(wxString name);
    int GetCurrentSequence() const { return m_editor.GetCurrent(); }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    void OnSeqCurseqComboboxSelected(wxCommandEvent& event);
    void OnSeqRenameButtonClick(wxCommandEvent& event);
    void OnSeqNewButtonClick(wxCommandEvent& event);
    void OnSeqDeleteButtonClick(wxCommandEvent& event);
    void OnStateMarkChanged(wxTreeEvent& event);
    void OnStateNameChanged(wxTreeEvent& event);
    void OnAddStateToSeq(wxCommandEvent& event);
    void OnRemoveStateFromSeq(wxCommandEvent& event);
    void OnSeqWaitButtonClick(wxCommandEvent& event);
    void OnStateUpButtonClick(wxCommandEvent& event);
    void OnStateDownButtonClick(wxCommandEvent& event);

    std::map<int, COutputState> m_states;
    std::vector<COutputSequence> m_sequences;

    wxComboBox* m_sequence_choice = nullptr;
    tvxTreeListCheckCtrl* m_state_tree = nullptr;
    wxSpinCtrl* m_wait_spin = nullptr;
    wxComboBox* m_wait_unit_choice = nullptr;
    wxSpinCtrl* m_repeat_spin = nullptr;
    wxListBox* m_sequence_list = nullptr;

private:
    // Fills the step list and its selection from the editor.
    void ShowSteps();
    void FillSequenceChoice();
    // A new sequence when there is none, then the no-sequence check.
    bool EnsureSequence();
    int RepeatValue() const;

    CSequenceEditor m_editor{m_states, m_sequences};
    std::function<void(int)> m_on_sequence_removed;
};
