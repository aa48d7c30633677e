// The sweep group manager without its controls: the working copy of the groups and the rules of
// adding, removing and creating groups, and the text a drag of sweeps carries. The dialog's tree
// mirrors the groups: group entry i carries position i, so removing a group renumbers the entries
// after it.
#pragma once

#include <vector>

#include <wx/string.h>

#include "model/CSweepGroup.h"

namespace sweepgroups {

class CGroupModel
{
public:
    void SetGroups(const std::vector<CSweepGroup>& groups) { m_groups = groups; }
    const std::vector<CSweepGroup>& GetGroups() const { return m_groups; }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }

    // Appends an empty group; its position.
    int AddGroup(const wxString& name);
    // Adds the sweeps `rows` (ascending) to group `group`; the rows that were not yet members, for
    // which the tree gets new entries. Nothing for a group that does not exist.
    std::vector<int> AddSweeps(int group, const std::vector<int>& rows);
    // Erases group `group`; the groups after it move up one position.
    void RemoveGroup(int group);
    void RemoveSweep(int group, int sweep);

private:
    std::vector<CSweepGroup> m_groups;
};

// The name proposed for a new group when `count` groups exist ("Group%d" with count + 1);
// `format` is the translated format.
wxString ProposedGroupName(const wxString& format, int count);

// The text dragged for the list rows `rows`: each index followed by ", ".
wxString DragText(const std::vector<int>& rows);

// The sweeps of `group` that have a name among `name_count` names, in ascending order (the tree
// lists only those; the group keeps the others).
std::vector<int> ListedSweeps(const CSweepGroup& group, int name_count);

} // namespace sweepgroups
