#include "datamodule/ChannelRenumbering.h"

#include "common/FunctionCatalogue.h"
#include "common/SharedConstants.h"
#include "model/CAcquisitionSettings.h"
#include "model/CEvent.h"
#include "model/CFindCalculation.h"
#include "model/CMainWinChView.h"
#include "model/COfflineCalcData.h"
#include "model/CTvxOnlineCalcData.h"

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

// Whether entry `index` of an analysis module's stored channels is a channel id: all are, but the
// PV loop's third (its ESPVR fit) and the metabolic modules' entries after the five roles (sex
// and units).
bool HoldsChannelId(int analysis_type, size_t index)
{
    if (analysis_type == 0)
        return index != 2;
    if (analysis_type == 3 || analysis_type == 4)
        return index < 5;
    return true;
}

} // namespace

int CompChannelIdAfterRemoval(int id, int removed)
{
    const int removedId = FIRST_COMP_ID + removed;
    if (id == removedId)
        return -1;
    return id > removedId && id < 256 ? id - 1 : id;
}

void RenumberChannelReferences(const CChannelReferences& refs, int removed)
{
    if (CAcquisitionSettings* s = refs.settings) {
        // The displayed set is indexed by channel id: bits above the removed one move down one
        // place.
        std::bitset<256>& shown = s->m_ch_displayed;
        for (int i = FIRST_COMP_ID + removed; i < 255; ++i)
            shown[static_cast<size_t>(i)] = shown[static_cast<size_t>(i) + 1];
        shown.reset(255);

        s->m_trigger_channel = CompChannelIdAfterRemoval(s->m_trigger_channel, removed);
        for (CCompChannelSettings& record : s->m_comp_settings) {
            for (int& source : record.m_raw_ch)
                source = CompChannelIdAfterRemoval(source, removed);
            if (record.m_fn_type == COMP_FN_CHANNEL_MATH)
                for (size_t e = 0; e < 4 && e < record.m_extra_param.size(); ++e)
                    RenumberIdParameter(record.m_extra_param[e], removed);
            if (record.m_fn_type == COMP_FN_CROSS_TIME)
                RenumberIdParameter(record.m_param[3], removed);
        }
    }
    if (refs.calculations)
        for (CTvxOnlineCalcData* calculation : *refs.calculations)
            if (calculation)
                for (int& id : calculation->m_channel_ids)
                    id = CompChannelIdAfterRemoval(id, removed);
    if (refs.events)
        for (CEvent& event : *refs.events)
            event.SetCh(CompChannelIdAfterRemoval(event.GetCh(), removed));
    if (refs.find)
        for (int& id : refs.find->m_channel)
            id = CompChannelIdAfterRemoval(id, removed);
    for (size_t a = 0; refs.analyses && a < refs.analysis_count; ++a) {
        COfflineCalcData& record = refs.analyses[a];
        for (size_t i = 0; i < record.m_channels.size(); ++i)
            if (HoldsChannelId(record.m_analysis_type, i))
                record.m_channels[i] = CompChannelIdAfterRemoval(record.m_channels[i], removed);
    }
    if (refs.views) {
        const auto renumber = [removed](std::vector<Dspl_Channel_info>& entries) {
            std::erase_if(entries, [removed](const Dspl_Channel_info& entry) {
                return entry.m_mapped_index >= 0 && CompChannelIdAfterRemoval(entry.m_mapped_index, removed) < 0;
            });
            for (Dspl_Channel_info& entry : entries)
                entry.m_mapped_index = CompChannelIdAfterRemoval(entry.m_mapped_index, removed);
        };
        for (CMainWinChView& view : *refs.views) {
            renumber(view.m_chart_channels);
            renumber(view.m_voltmeter_channels);
            view.m_xy_x_channel = CompChannelIdAfterRemoval(view.m_xy_x_channel, removed);
            view.m_xy_y_channel = CompChannelIdAfterRemoval(view.m_xy_y_channel, removed);
        }
    }
}

bool RemoveCompChannel(const CChannelReferences& refs, int removed)
{
    CAcquisitionSettings* s = refs.settings;
    if (!s || removed < 0 || static_cast<size_t>(removed) >= s->m_comp_units.size())
        return false;
    s->m_comp_units.erase(s->m_comp_units.begin() + removed);
    if (static_cast<size_t>(removed) < s->m_comp_settings.size())
        s->m_comp_settings.erase(s->m_comp_settings.begin() + removed);
    RenumberChannelReferences(refs, removed);
    return true;
}
