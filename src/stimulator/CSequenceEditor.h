// The editing rules of the output sequences, without windows: which output states the state tree
// lists and under which group, the label and id of every step, and the step list of the sequence
// being edited with its selection. The Sequences page shows what this holds.
//
// Ids: a state of kind k and index i has the id k × 1000 + i; a wait step (not a state) has the
// id (37 + unit) × 1000 + count, unit 0 "msec", 1 "sec", 2 "min", 3 "hr".
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "model/COutputSequence.h"

class CSequenceEditor
{
public:
    enum Kind
    {
        KIND_STIM_LAST = 31,
        KIND_GENERAL = 32,
        KIND_DOUT_ON = 33,
        KIND_DOUT_OFF = 34,
        KIND_MARK = 35,
        KIND_MESSAGE = 36,
        KIND_WAIT_FIRST = 37,
        KIND_WAIT_LAST = 40,
        KIND_SOUND = 41,
        KIND_PROGRAM = 42,
    };
    static constexpr int kMaxWaitCount = 250;

    // A group row of the state tree and the kinds it lists.
    struct Group
    {
        wxString label;
        std::vector<int> kinds;
    };
    // The groups in tree order: "General", "Dig. Output" (with digital outputs), "Stim1" …,
    // "Mark", "Message", "Sound", "Application".
    static std::vector<Group> Groups(int num_stim_outputs, int num_digital_outputs);
    // The position in Groups() of the group that lists `state`; -1 when the tree does not list it.
    static int GroupOf(const COutputState& state, int num_stim_outputs, int num_digital_outputs);

    static bool IsWaitId(int id) { return id >= KIND_WAIT_FIRST * 1000 && id < (KIND_WAIT_LAST + 1) * 1000; }
    // A negative count counts as 0.
    static int WaitId(int unit, int count);
    // "msec", "sec", "min", "hr" (translated) for units 0 to 3.
    static wxString WaitUnitText(int unit);
    static wxString WaitLabel(int unit, int count);
    // A state's step label: "Stim<k+1>: <text>" for a stimulator state, else its text.
    static wxString StateStepLabel(const COutputState& state);
    // Whether a step may name a state of this kind (0 … 42 but the wait kinds).
    static bool IsStateKind(int kind);

    struct Step
    {
        int id = 0;
        wxString label;
    };

    CSequenceEditor(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences)
        : m_states(states), m_sequences(sequences)
    {
    }

    // ---- The sequence being edited
    int GetCurrent() const { return m_current; }
    bool HasCurrent() const { return m_current >= 0 && m_current < static_cast<int>(m_sequences.size()); }
    // Makes sequence `index` (-1: none) current and loads its steps; steps whose id names no state
    // are dropped from the sequence (and leave nothing behind in the states). The last step is
    // selected.
    void Show(int index);
    // Stores the step ids top to bottom and `repeat` into the current sequence.
    void Save(int repeat);
    const std::vector<Step>& GetSteps() const { return m_steps; }
    // The repeat count of the current sequence as last shown.
    int GetShownRepeat() const { return m_shown_repeat; }
    int GetSelection() const { return m_selection; }
    void Select(int row) { m_selection = row >= 0 && row < static_cast<int>(m_steps.size()) ? row : -1; }

    // ---- Step edits; each needs a current sequence and stores the steps with `repeat`.
    // Inserts a state step (an id of a state in the map) or a wait step below the selection (at
    // the top when none) and selects it; false when there is nothing to insert.
    bool InsertStep(int id, int repeat);
    // Removes the selected step; nothing is selected afterwards.
    bool RemoveSelected(int repeat);
    // Moves the selected step one place up or down; it stays selected.
    bool MoveSelected(bool up, int repeat);

    // ---- Sequences
    // Appends an empty sequence (repeat 1) named `name` and makes it current: its index.
    int Create(const wxString& name);
    bool Rename(int index, const wxString& name);
    // Removes sequence `index`; the one before it becomes current (the new first one when it was
    // the first). False for an index that names no sequence.
    bool Delete(int index);

    // ---- States
    // Stores `state` under its id; false for a state without a kind.
    bool StoreState(const COutputState& state);

private:
    // The step of `id`; false when the id names no state (a default entry the lookup would add
    // is not left behind).
    bool StepOf(int id, Step& step) const;

    std::map<int, COutputState>& m_states;
    std::vector<COutputSequence>& m_sequences;
    int m_current = -1;
    int m_selection = -1;
    int m_shown_repeat = 1;
    std::vector<Step> m_steps;
};

