/*
 * Builds the list of channels a set-up dialog can offer as sources and tracks which one is chosen.
 * Ids and titles are filled side by side and share an index; Find turns an id into that index, and
 * SelectedId turns it back.
 */
#include "model/CSourceChannelList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/SharedConstants.h"
#include "model/CAcquisitionSettings.h"

CSourceChannelList::CSourceChannelList(const std::map<int, wxString>& titles, int limit)
{
    for (const auto& [id, title] : titles) {
        // The map runs in ascending id order, so the first id at the limit ends the list.
        if (id >= limit)
            break;
        m_ids.push_back(id);
        m_titles.push_back(title);
    }
}

CSourceChannelList CSourceChannelList::ForComputedChannel(const CAcquisitionSettings& settings, int index)
{
    if (index < 0)
        return CSourceChannelList();
    std::map<int, wxString> titles;
    settings.GetChTitlesMap(titles);
    // The cap keeps the sum from overflowing for a huge index.
    const int limit = CHANNEL_START_INDEX[3] + std::min(index, 1 << 20);
    return CSourceChannelList(titles, limit);
}

int CSourceChannelList::Find(int id) const
{
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    return found == m_ids.end() ? -1 : static_cast<int>(found - m_ids.begin());
}

void CSourceChannelList::Select(int id)
{
    m_selection = Find(id);
}

void CSourceChannelList::SelectOrFirst(int id)
{
    m_selection = Find(id);
    if (m_selection < 0 && !m_ids.empty())
        m_selection = 0;
}

int CSourceChannelList::SelectedId() const
{
    return HasSelection() ? m_ids[static_cast<size_t>(m_selection)] : m_stored_id;
}

int CSourceChannelList::TruncatedId(double value)
{
    if (!std::isfinite(value))
        return NO_CHANNEL;
    const double whole = std::trunc(value);
    // Converting a double outside the int range is undefined, so the range is checked before the
    // cast.
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return NO_CHANNEL;
    return static_cast<int>(whole);
}

int CSourceChannelList::ExactId(double value)
{
    const int id = TruncatedId(value);
    return id != NO_CHANNEL && static_cast<double>(id) == value ? id : NO_CHANNEL;
}
