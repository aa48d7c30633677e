/*
 * Edits output sequences directly in the caller's containers, which the constructor takes by
 * reference. Show makes a sequence current and turns its ids into labelled steps in m_steps; the
 * step edits change that copy and the selection, then call Save to write the ids back. A step edit
 * therefore needs an earlier Show, which Create and Delete do themselves. The static helpers
 * define the groups of the state tree and the ids that encode wait steps.
 */
#include "stimulator/CSequenceEditor.h"

#include <algorithm>

#include <wx/intl.h>

std::vector<CSequenceEditor::Group> CSequenceEditor::Groups(int num_stim_outputs, int num_digital_outputs)
{
    std::vector<Group> groups;
    groups.push_back({_("General"), {KIND_GENERAL}});
    if (num_digital_outputs > 0)
        groups.push_back({_("Dig. Output"), {KIND_DOUT_ON, KIND_DOUT_OFF}});
    // Stimulator kinds run from 0 to KIND_STIM_LAST, so there can be at most 32 such groups.
    const int stims = std::clamp(num_stim_outputs, 0, KIND_STIM_LAST + 1);
    for (int k = 0; k < stims; ++k)
        groups.push_back({wxString::Format(wxT("%s%d"), _("Stim"), k + 1), {k}});
    groups.push_back({_("Mark"), {KIND_MARK}});
    groups.push_back({_("Message"), {KIND_MESSAGE}});
    groups.push_back({_("Sound"), {KIND_SOUND}});
    groups.push_back({_("Application"), {KIND_PROGRAM}});
    return groups;
}

int CSequenceEditor::GroupOf(const COutputState& state, int num_stim_outputs, int num_digital_outputs)
{
    const int kind = state.m_kind;
    if (kind < 0)
        return -1;
    // With 4 stimulator outputs, kinds 4 to 31 have no group.
    if (kind <= KIND_STIM_LAST && kind >= num_stim_outputs)
        return -1;
    if ((kind == KIND_DOUT_ON || kind == KIND_DOUT_OFF) &&
        (num_digital_outputs < 1 || state.m_value > num_digital_outputs))
        return -1;
    // Positions shift with the counts: kind 0 is in group 2 with digital outputs and in group 1
    // without. The counts must match those the tree was built with.
    const std::vector<Group> groups = Groups(num_stim_outputs, num_digital_outputs);
    for (size_t g = 0; g < groups.size(); ++g)
        if (std::find(groups[g].kinds.begin(), groups[g].kinds.end(), kind) != groups[g].kinds.end())
            return static_cast<int>(g);
    return -1;
}

int CSequenceEditor::WaitId(int unit, int count)
{
    unit = std::clamp(unit, 0, KIND_WAIT_LAST - KIND_WAIT_FIRST);
    // Unit 1 with count 250 gives 38 * 1000 + 250 = 38250. Holding the count to 999 keeps it from
    // spilling into the next unit's ids.
    return (KIND_WAIT_FIRST + unit) * 1000 + std::clamp(count, 0, 999);
}

wxString CSequenceEditor::WaitUnitText(int unit)
{
    switch (unit) {
    case 0: return _("msec");
    case 1: return _("sec");
    case 2: return _("min");
    case 3: return _("hr");
    default: return wxString();
    }
}

wxString CSequenceEditor::WaitLabel(int unit, int count)
{
    return wxString::Format(wxT("%s %d %s"), _("Wait"), count, WaitUnitText(unit));
}

wxString CSequenceEditor::StateStepLabel(const COutputState& state)
{
    if (state.m_kind >= 0 && state.m_kind <= KIND_STIM_LAST)
        return wxString::Format(wxT("%s%d: %s"), _("Stim"), state.m_kind + 1, state.m_text);
    return state.m_text;
}

bool CSequenceEditor::IsStateKind(int kind)
{
    return kind >= 0 && kind <= KIND_PROGRAM && (kind < KIND_WAIT_FIRST || kind > KIND_WAIT_LAST);
}

bool CSequenceEditor::StepOf(int id, Step& step) const
{
    step.id = id;
    if (IsWaitId(id)) {
        // Takes apart what WaitId builds: 38250 gives unit 1 and count 250.
        step.label = WaitLabel(id / 1000 - KIND_WAIT_FIRST, id % 1000);
        return true;
    }
    const auto it = m_states.find(id);
    if (it == m_states.end() || !IsStateKind(it->second.m_kind))
        return false;
    step.label = StateStepLabel(it->second);
    return true;
}

void CSequenceEditor::Show(int index)
{
    m_current = index;
    // Cleared before the index is checked, so an index that names no sequence leaves an empty list
    // with no selection. The shown repeat count keeps its former value then.
    m_steps.clear();
    m_selection = -1;
    if (!HasCurrent())
        return;
    COutputSequence& sequence = m_sequences[static_cast<size_t>(m_current)];
    m_shown_repeat = sequence.m_repeat;
    std::vector<int> kept;
    for (int id : sequence.m_state_ids) {
        Step step;
        if (!StepOf(id, step))
            continue;
        kept.push_back(id);
        m_steps.push_back(step);
    }
    // The filtered list replaces the stored one at once, so merely showing a sequence can shorten
    // it.
    sequence.m_state_ids = kept;
    if (!m_steps.empty())
        m_selection = static_cast<int>(m_steps.size()) - 1;
}

void CSequenceEditor::Save(int repeat)
{
    if (!HasCurrent())
        return;
    COutputSequence& sequence = m_sequences[static_cast<size_t>(m_current)];
    sequence.m_repeat = repeat;
    // Rebuilt in full from m_steps, which makes the order of the rows the order of the ids.
    sequence.m_state_ids.clear();
    for (const Step& step : m_steps)
        sequence.m_state_ids.push_back(step.id);
    m_shown_repeat = repeat;
}

bool CSequenceEditor::InsertStep(int id, int repeat)
{
    Step step;
    if (!HasCurrent() || !StepOf(id, step))
        return false;
    // With row 2 selected the new step becomes row 3; without a selection it becomes row 0.
    const int row = m_selection < 0 ? 0 : m_selection + 1;
    m_steps.insert(m_steps.begin() + row, step);
    m_selection = row;
    Save(repeat);
    return true;
}

bool CSequenceEditor::RemoveSelected(int repeat)
{
    if (!HasCurrent() || m_selection < 0 || m_selection >= static_cast<int>(m_steps.size()))
        return false;
    m_steps.erase(m_steps.begin() + m_selection);
    m_selection = -1;
    Save(repeat);
    return true;
}

bool CSequenceEditor::MoveSelected(bool up, int repeat)
{
    if (!HasCurrent() || m_selection < 0)
        return false;
    const int to = up ? m_selection - 1 : m_selection + 1;
    // At either end nothing moves and Save is not called, so `repeat` is not stored either.
    if (to < 0 || to >= static_cast<int>(m_steps.size()))
        return false;
    std::swap(m_steps[static_cast<size_t>(m_selection)], m_steps[static_cast<size_t>(to)]);
    m_selection = to;
    Save(repeat);
    return true;
}

int CSequenceEditor::Create(const wxString& name)
{
    COutputSequence sequence;
    sequence.m_name = name;
    sequence.m_repeat = 1;
    m_sequences.push_back(sequence);
    // The sequence has to be in the vector first, because Show checks the index against its size.
    Show(static_cast<int>(m_sequences.size()) - 1);
    return m_current;
}

bool CSequenceEditor::Rename(int index, const wxString& name)
{
    if (index < 0 || index >= static_cast<int>(m_sequences.size()))
        return false;
    m_sequences[static_cast<size_t>(index)].m_name = name;
    return true;
}

bool CSequenceEditor::Delete(int index)
{
    if (index < 0 || index >= static_cast<int>(m_sequences.size()))
        return false;
    m_sequences.erase(m_sequences.begin() + index);
    // Deleting index 2 shows 1, and deleting 0 shows the new 0. When the last remaining sequence
    // goes, -1 reaches Show and clears the steps.
    int current = index - 1;
    if (current < 0 && !m_sequences.empty())
        current = 0;
    Show(current);
    return true;
}

bool CSequenceEditor::StoreState(const COutputState& state)
{
    if (state.m_kind == -1)
        return false;
    // A state already stored under the same id is replaced, and steps refer to states by id.
    // Labels already in m_steps stay as they were until the next Show.
    m_states[state.GetId()] = state;
    return true;
}

