/*
 * Moves a channel list into a drop-down and its selection back, matching entries by position, so
 * the two must keep the same order.
 */
#include "setup/ui/SourceChannelCombo.h"

void ShowSourceList(wxComboBox& combo, const CSourceChannelList& list)
{
    combo.Clear();
    for (size_t i = 0; i < list.m_ids.size(); ++i)
        combo.Append(list.m_titles[i], reinterpret_cast<void*>(static_cast<wxIntPtr>(list.m_ids[i])));
    if (list.HasSelection())
        combo.SetSelection(list.m_selection);
    else
        combo.SetSelection(wxNOT_FOUND);
}

void ReadSourceList(const wxComboBox& combo, CSourceChannelList& list)
{
    const int selection = combo.GetSelection();
    // A differing entry count means the drop-down was not filled from this list, so its position
    // means nothing here: selection 2 of 5 entries against a list of 4 gives -1.
    list.m_selection = selection >= 0 && static_cast<size_t>(selection) < list.m_ids.size() &&
                               combo.GetCount() == list.m_ids.size()
                           ? selection
                           : -1;
}

void ShowStoredChannel(wxComboBox& combo, CSourceChannelList& list, const CSourceChannelList& offered, int id)
{
    list = offered;
    list.m_stored_id = id;
    list.Select(id);
    ShowSourceList(combo, list);
}
