#include "datamodule/ChannelRenumbering.h"

#include "common/FunctionCatalogue.h"
#include "common/SharedConstants.h"
#include "model/CTvxOnlineCalcData.h"
#include "model/CAcquisitionSettings.h"
#include "model/CEvent.h"

#include <bitset>
#include <cmath>

namespace {

const int FIRST_COMP_ID = CHANNEL_START_INDEX[3];

// A channel id stored as a parameter value; ids of computed channels are renumbered, anything
// else (no channel, a raw channel, a value that is no id) stays as it is.
void RenumberIdParameter(double& value, int removed)
{
    if (!std::isfinite(value) || value < FIRST_COMP_ID || value >= 256.0 || value != std::floor(value))
        return;
    value = CompChannelIdAfterRemoval(static_cast<int>(value), removed);
}

} // namespace

int CompChannelIdAfterRemoval(int id, int removed)
{
    const int removedId = FIRST_COMP_ID + removed;
    if (id == removedId)
        return -1;
    return id > removedId && id < 256 ? id - 1 : id;
}

bool RemoveCompChannel(CAcquisitionSettings& s, std::vector<CTvxOnlineCalcData*>& calculations,
                       std::vector<CEvent>& events, int removed)
{
    if (removed < 0 || static_cast<size_t>(removed) >= s.m_comp_units.size())
        return false;
    s.m_comp_units.erase(s.m_comp_units.begin() + removed);
    if (static_cast<size_t>(removed) < s.m_comp_settings.size())
        s.m_comp_settings.erase(s.m_comp_settings.begin() + removed);

    // The displayed set is indexed by channel id: bits above the removed one move down one place.
    std::bitset<256>& shown = s.m_ch_displayed;
    for (int i = FIRST_COMP_ID + removed; i < 255; ++i)
        shown[static_cast<size_t>(i)] = shown[static_cast<size_t>(i) + 1];
    shown.reset(255);

    s.m_trigger_channel = CompChannelIdAfterRemoval(s.m_trigger_channel, removed);
    for (CCompChannelSettings& record : s.m_comp_settings) {
        for (int& source : record.m_raw_ch)
            source = CompChannelIdAfterRemoval(source, removed);
        if (record.m_fn_type == COMP_FN_CHANNEL_MATH)
            for (size_t e = 0; e < 4 && e < record.m_extra_param.size(); ++e)
                RenumberIdParameter(record.m_extra_param[e], removed);
        if (record.m_fn_type == COMP_FN_CROSS_TIME)
            RenumberIdParameter(record.m_param[3], removed);
    }
    for (CTvxOnlineCalcData* calculation : calculations)
        if (calculation)
            for (int& id : calculation->m_channel_ids)
                id = CompChannelIdAfterRemoval(id, removed);
    for (CEvent& event : events)
        event.SetCh(CompChannelIdAfterRemoval(event.GetCh(), removed));
    return true;
}
