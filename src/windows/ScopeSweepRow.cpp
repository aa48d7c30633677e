/*
 * Keeps the flags, the combo entries and the selected entry of the sweep row in step with the
 * document's sweeps and groups. Rebuild relists the entries from the document's names, while
 * Select changes a flag or the group shown and relists through ListFlagged or ListGroup. The
 * current sweep is not stored here but read from and written to the document. The groups are a
 * copy: ReloadGroups fetches it, and RenameGroup and CreateGroup send it back whole after a
 * change.
 */
#include "windows/ScopeSweepRow.h"

#include "app/CPtlDocument.h"
#include "graphs/SweepListRules.h"

namespace scoperow {

// ---------------------------------------------------------------------------------------------
// The document's side

int CDocumentSweeps::GetCurrentSweepIndex() const
{
    return m_document.GetCurrentSweepIndex();
}

void CDocumentSweeps::SetCurrentSweepIndex(int sweep)
{
    m_document.SetCurrentSweepIndex(sweep);
}

wxArrayString CDocumentSweeps::GetSweepNames() const
{
    // The name list may be null; the row then sees a document without sweeps.
    const wxArrayString* names = m_document.GetBlockNameVector();
    return names ? *names : wxArrayString();
}

std::vector<CSweepGroup> CDocumentSweeps::GetSweepGroups() const
{
    return m_document.GetSweepGroupVector();
}

void CDocumentSweeps::SetSweepGroups(const std::vector<CSweepGroup>& groups)
{
    m_document.SetSweepGroupVector(groups);
}

int CDocumentSweeps::DeleteSweep(int sweep)
{
    return m_document.DeleteSweep(sweep);
}

int CDocumentSweeps::DeleteSweepGroup(int group)
{
    return m_document.DeleteSweepGroup(group);
}

void CDocumentSweeps::EditSweepTitle(int sweep)
{
    m_document.EditSweepTitle(sweep);
}

// ---------------------------------------------------------------------------------------------
// The row

bool CSweepRow::IsFlagged(int sweep) const
{
    return sweep >= 0 && static_cast<size_t>(sweep) < m_flags.size() && m_flags[static_cast<size_t>(sweep)] != 0;
}

int CSweepRow::ColumnCount(const ISweepDocument& doc) const
{
    return m_group_mode ? static_cast<int>(m_groups.size()) : static_cast<int>(doc.GetSweepNames().size());
}

bool CSweepRow::IsHighlighted(int column) const
{
    return m_group_mode ? column == m_current_group : IsFlagged(column);
}

int CSweepRow::SweepCurrent(ISweepDocument& doc, int count) const
{
    const int cur = doc.GetCurrentSweepIndex();
    // An index outside 0..count - 1 falls back to the last sweep: with 5 sweeps both -1 and 5 give
    // 4. A count of 0 would give -1, so Rebuild asks only when n is above 0.
    return (cur < 0 || cur >= count) ? count - 1 : cur;
}

// Indexes m_groups with m_current_group unchecked, so the callers bring it into range first. Flags
// are only set here, never cleared: Select and Initialize clear them beforehand, while Update lets
// those already set stand.
void CSweepRow::ListGroup(int sweep_count, const wxArrayString& names)
{
    m_entries.clear();
    if (sweep_count <= 0)
        return;
    if (m_flags.size() < static_cast<size_t>(sweep_count))
        m_flags.resize(static_cast<size_t>(sweep_count), 0);
    for (int s : m_groups[static_cast<size_t>(m_current_group)].GetSweeps()) {
        if (s < 0 || s >= sweep_count)
            continue; // a sweep deleted since the group was made: kept in the group, not listed
        m_flags[static_cast<size_t>(s)] = 1;
        m_entries.push_back({names[static_cast<size_t>(s)], s});
    }
    if (m_entries.empty()) {
        // An empty group shows the first sweep; the group itself stays empty.
        m_flags[0] = 1;
        m_entries.push_back({names[0], 0});
    }
}

void CSweepRow::ListFlagged(const wxArrayString& names, int current)
{
    m_entries.clear();
    m_selected_entry = -1;
    for (size_t s = 0; s < names.size() && s < m_flags.size(); ++s) {
        if (!m_flags[s])
            continue;
        // The list size before the push is the index this sweep is about to get. Flags 1, 0, 1, 1
        // with sweep 2 current list sweeps 0, 2 and 3 and select entry 1. If the current sweep is
        // not flagged, the selection stays -1.
        if (static_cast<int>(s) == current)
            m_selected_entry = static_cast<int>(m_entries.size());
        m_entries.push_back({names[s], static_cast<int>(s)});
    }
}

void CSweepRow::Initialize(ISweepDocument& doc)
{
    Rebuild(doc, false);
}

void CSweepRow::Update(ISweepDocument& doc)
{
    Rebuild(doc, true);
}

void CSweepRow::Rebuild(ISweepDocument& doc, bool keep_flags)
{
    const wxArrayString names = doc.GetSweepNames();
    const int n = static_cast<int>(names.size());
    // Clearing fits the length to n in both directions; keeping the flags only lengthens the
    // vector, with new sweeps unflagged.
    if (!keep_flags)
        m_flags.assign(static_cast<size_t>(n), 0);
    else if (m_flags.size() < static_cast<size_t>(n))
        m_flags.resize(static_cast<size_t>(n), 0);
    m_entries.clear();
    m_selected_entry = -1;
    if (m_group_mode && m_groups.empty())
        m_group_mode = false; // the last group went: nothing to show in group mode
    if (m_group_mode) {
        // A reload may have left fewer groups than the index assumes, and ListGroup needs a valid
        // one.
        if (m_current_group < 0 || m_current_group >= static_cast<int>(m_groups.size()))
            m_current_group = 0;
        ListGroup(n, names);
    } else if (n > 0) {
        const int cur = SweepCurrent(doc, n);
        m_flags[static_cast<size_t>(cur)] = 1;
        m_entries.push_back({names[static_cast<size_t>(cur)], cur});
    }
    // In group mode this makes the first listed sweep the document's current one. In sweep mode it
    // matters when SweepCurrent replaced an index out of range: the document then learns the
    // replacement.
    if (!m_entries.empty()) {
        doc.SetCurrentSweepIndex(m_entries[0].sweep);
        m_selected_entry = 0;
    }
    m_show_average = false;
}

SelectResult CSweepRow::Select(ISweepDocument& doc, int column)
{
    const wxArrayString names = doc.GetSweepNames();
    const int n = static_cast<int>(names.size());
    if (m_group_mode) {
        if (column < 0 || column >= static_cast<int>(m_groups.size()))
            return SelectResult::NOTHING;
        m_current_group = column;
        m_flags.assign(static_cast<size_t>(n), 0);
        ListGroup(n, names);
        // The average carries over to the new group only when that lists more than one sweep, and
        // the document's current sweep is then left as it is. With three sweeps listed, "Average"
        // is entry 3.
        if (m_show_average && m_entries.size() > 1) {
            m_selected_entry = static_cast<int>(m_entries.size()); // "Average"
        } else {
            m_show_average = false;
            m_selected_entry = m_entries.empty() ? -1 : 0;
            if (!m_entries.empty())
                doc.SetCurrentSweepIndex(m_entries[0].sweep);
        }
        return SelectResult::CHANGED;
    }
    if (column < 0 || column >= n)
        return SelectResult::NOTHING;
    if (m_flags.size() < static_cast<size_t>(n))
        m_flags.resize(static_cast<size_t>(n), 0);
    const int cur = doc.GetCurrentSweepIndex();
    // Taken after the resize, which may move the vector's storage and would leave an earlier
    // reference dangling.
    int& flag = m_flags[static_cast<size_t>(column)];
    if (!flag)
        flag = 1;
    else if (column == cur)
        return SelectResult::WARN_CURRENT;
    else
        flag = 0;
    ListFlagged(names, cur);
    return SelectResult::CHANGED;
}

void CSweepRow::ChooseEntry(ISweepDocument& doc, int entry)
{
    const int sweeps = static_cast<int>(m_entries.size());
    // "Average" has the index just past the sweep entries, so it must not reach the m_entries
    // lookup below. An entry that fits neither case changes nothing.
    if (ListsAverage() && entry == sweeps) {
        m_show_average = true;
        m_selected_entry = entry;
    } else if (entry >= 0 && entry < sweeps) {
        doc.SetCurrentSweepIndex(m_entries[static_cast<size_t>(entry)].sweep);
        m_show_average = false;
        m_selected_entry = entry;
    }
}

bool CSweepRow::ToggleMode(ISweepDocument& doc)
{
    if (m_groups.empty()) {
        m_group_mode = false;
        return false;
    }
    m_group_mode = !m_group_mode;
    // Initialize and not Update, so that flags set in one mode do not carry over into the other.
    Initialize(doc);
    return true;
}

bool CSweepRow::Delete(ISweepDocument& doc, int column)
{
    if (column < 0)
        return false;
    bool deleted = false;
    if (m_group_mode) {
        deleted = doc.DeleteSweepGroup(column) == 0;
    } else {
        // Read before the deletion, because SweepAfterDelete is given the index as it stood before
        // the sweeps moved.
        const int cur = doc.GetCurrentSweepIndex();
        deleted = doc.DeleteSweep(column) == 0;
        if (deleted)
            doc.SetCurrentSweepIndex(sweeplist::SweepAfterDelete(cur, column));
    }
    // The groups must be fresh before the rebuild: Initialize lists from m_groups and leaves group
    // mode when it is empty.
    ReloadGroups(doc);
    Initialize(doc);
    return deleted;
}

void CSweepRow::RenameGroup(ISweepDocument& doc, int group, const wxString& name)
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()))
        return;
    m_groups[static_cast<size_t>(group)].SetName(name);
    doc.SetSweepGroups(m_groups);
}

void CSweepRow::CreateGroup(ISweepDocument& doc, const wxString& name)
{
    CSweepGroup group;
    group.SetName(name);
    // Sweeps are added in ascending order. With nothing flagged the group is stored empty, and
    // ListGroup then shows sweep 0 for it.
    for (size_t s = 0; s < m_flags.size(); ++s)
        if (m_flags[s])
            group.AddSweep(static_cast<int>(s));
    m_groups.push_back(group);
    doc.SetSweepGroups(m_groups);
}

} // namespace scoperow
