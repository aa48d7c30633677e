// A list of source channels as a set-up dialog offers it: channel ids and titles in ascending id
// order, the selected entry, and the id the record held, which is kept when nothing is selected.
//
// A computed channel may take its sources from every input and output channel and from the
// computed channels before it, never from itself or a later one: the list of computed channel k
// holds the channels of the settings' title map whose ids lie below 128 + k.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

class CAcquisitionSettings;

class CSourceChannelList
{
public:
    // An id that no channel has: what a stored number that names no channel reads as.
    static constexpr int NO_CHANNEL = -2147483647 - 1;

    CSourceChannelList() = default;
    // Every channel of `titles` whose id lies below `limit`.
    explicit CSourceChannelList(const std::map<int, wxString>& titles, int limit = 256);
    // The sources of computed channel `index` (id 128 + index) from the settings' title map; a
    // negative index offers nothing. The settings are left as they are (the title map is taken
    // from a copy, since making it recomputes the used-channel sets).
    static CSourceChannelList ForComputedChannel(const CAcquisitionSettings& settings, int index);

    size_t Size() const { return m_ids.size(); }
    bool Empty() const { return m_ids.empty(); }
    // Position of the entry of `id`; -1 when it is not listed.
    int Find(int id) const;
    // Selects the entry of `id`; nothing selected when it is not listed.
    void Select(int id);
    // Selects the entry of `id`, else the first entry (nothing when the list is empty).
    void SelectOrFirst(int id);
    bool HasSelection() const { return m_selection >= 0 && static_cast<size_t>(m_selection) < m_ids.size(); }
    // The selected entry's id, or the stored id when nothing is selected.
    int SelectedId() const;

    // A stored number as a channel id: truncated toward zero; NO_CHANNEL when it is not finite or
    // lies outside the int range.
    static int TruncatedId(double value);
    // A stored number as a channel id only when it is one exactly (2.5 names no channel).
    static int ExactId(double value);

    std::vector<int> m_ids;
    std::vector<wxString> m_titles;
    // Index of the selected entry; -1 when none.
    int m_selection = -1;
    // The id stored in the record for this list; -1 when the record had none.
    int m_stored_id = -1;
};
