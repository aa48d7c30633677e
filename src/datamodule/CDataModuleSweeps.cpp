// Deleting and renaming sweeps and deleting sweep groups, each after asking the user.
#include "datamodule/CDataModule.h"

#include <wx/intl.h>

#include <iterator>

namespace {

// Stands for both an index outside the list and any answer other than yes, so a caller cannot tell
// the two cases apart.
constexpr int WARN_NO_BLOCK_DELETED = -6;

} // namespace

int CDataModule::DeleteSweep(int sweep)
{
    if (sweep < 0 || static_cast<size_t>(sweep) >= m_block_list.size())
        return WARN_NO_BLOCK_DELETED;
    auto it = std::next(m_block_list.begin(), sweep);
    const wxString question = _("Are you sure you want to delete ") + it->GetBlockName() + _("?");
    if (m_ui->ConfirmLoss(question, _("Delete Sweep")) != CUiServices::ANSWER_YES)
        return WARN_NO_BLOCK_DELETED;
    {
        // The lock covers the erase alone. The question is answered before it is taken, so the
        // mutex is not held while the user decides, and it is free again when UpdateBlockList
        // runs.
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_block_list.erase(it);
    }
    UpdateBlockList();
    // Groups refer to sweeps by list index, so every index above the erased one moves down by one.
    // Deleting sweep 2 turns the members 1, 2 and 4 into 1 and 3. A group that loses its last
    // member stays in the list, empty.
    for (CSweepGroup& group : m_sweep_groups) {
        CSweepGroup renumbered;
        renumbered.SetName(group.GetName());
        for (int member : group.GetSweeps())
            if (member != sweep)
                renumbered.AddSweep(member > sweep ? member - 1 : member);
        group = renumbered;
    }
    SetFileChanged();
    return 0;
}

int CDataModule::EditSweepTitle(int sweep)
{
    if (sweep < 0 || static_cast<size_t>(sweep) >= m_block_list.size())
        return 0;
    auto it = std::next(m_block_list.begin(), sweep);
    wxString title = it->GetBlockName();
    if (m_ui->EnterText(_("Please enter the new title"), _("Edit Sweep Title"), title))
        SetSweepTitle(sweep, title);
    return 0;
}

int CDataModule::SetSweepTitle(int sweep, const wxString& title)
{
    if (sweep < 0 || static_cast<size_t>(sweep) >= m_block_list.size())
        return 0;
    CBlock& block = *std::next(m_block_list.begin(), sweep);
    const wxString before = block.GetBlockName();
    block.SetBlockName(title);
    // Compares the name the block really holds with the old one, so setting the same title again
    // does not mark the file as changed.
    if (block.GetBlockName() != before)
        SetFileChanged();
    UpdateBlockList();
    return 0;
}

int CDataModule::DeleteSweepGroup(int group)
{
    if (group < 0 || static_cast<size_t>(group) >= m_sweep_groups.size())
        return WARN_NO_BLOCK_DELETED;
    const wxString question =
        _("Are you sure you want to delete ") + m_sweep_groups[static_cast<size_t>(group)].GetName() + _("?");
    if (m_ui->AskYesNoCancel(question, _("Delete Sweep Group")) != CUiServices::ANSWER_YES)
        return WARN_NO_BLOCK_DELETED;
    // Only the grouping goes; the sweeps it referred to stay in m_block_list.
    m_sweep_groups.erase(m_sweep_groups.begin() + group);
    SetFileChanged();
    return 0;
}
