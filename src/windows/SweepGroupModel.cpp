/*
 * Edits a working copy of the sweep groups, loaded by SetGroups and read back through GetGroups,
 * and builds the texts and lists that go with it. Groups are addressed by position, and a position
 * out of range changes nothing.
 */
#include "windows/SweepGroupModel.h"

namespace sweepgroups {

int CGroupModel::AddGroup(const wxString& name)
{
    CSweepGroup group;
    group.SetName(name);
    m_groups.push_back(group);
    return GroupCount() - 1;
}

std::vector<int> CGroupModel::AddSweeps(int group, const std::vector<int>& rows)
{
    std::vector<int> added;
    if (group < 0 || group >= GroupCount())
        return added;
    // Only a return of 0 from AddSweep puts the row in the result, so the caller adds tree entries
    // for just those.
    for (int row : rows)
        if (m_groups[static_cast<size_t>(group)].AddSweep(row) == 0)
            added.push_back(row);
    return added;
}

void CGroupModel::RemoveGroup(int group)
{
    if (group >= 0 && group < GroupCount())
        m_groups.erase(m_groups.begin() + group);
}

void CGroupModel::RemoveSweep(int group, int sweep)
{
    if (group >= 0 && group < GroupCount())
        m_groups[static_cast<size_t>(group)].RemoveSweep(sweep);
}

wxString ProposedGroupName(const wxString& format, int count)
{
    return wxString::Format(format, count + 1);
}

wxString DragText(const std::vector<int>& rows)
{
    wxString text;
    // Rows 2 and 5 give "2, 5, ", with the separator after the last one too.
    for (int row : rows)
        text << wxString::Format(wxT("%d, "), row);
    return text;
}

std::vector<int> ListedSweeps(const CSweepGroup& group, int name_count)
{
    std::vector<int> listed;
    // A group of sweeps 1, 3 and 6 with 4 names lists 1 and 3.
    for (int s : group.GetSweeps())
        if (s >= 0 && s < name_count)
            listed.push_back(s);
    return listed;
}

} // namespace sweepgroups
