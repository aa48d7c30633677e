/*
 * Puts the records of live toolbar calculations into a known state and gives out copies of them.
 * PresetData sizes the lists that run by output index, and ToolbarOutputCount turns a calculation
 * type into such a size. GetOnlineCalcData joins a record's settings with its latest published
 * results and the channel's own sampling rate.
 */
#include "model/CTvxOnlineCalcData.h"

#include "model/CCompChannelSettings.h"
#include "model/ViewsSections.h"

CTvxOnlineCalcData::CTvxOnlineCalcData()
{
    Reset();
}

CTvxOnlineCalcData::~CTvxOnlineCalcData()
{
    Reset();
}

void CTvxOnlineCalcData::Reset()
{
    m_channel_ids.clear();
    m_calc_params.clear();
    m_outputs.clear();
    // The pointer is borrowed, so it is dropped and not deleted.
    m_threshold_units = nullptr;
    m_sample_rate = 200.0;
    m_calc_type = 0;
    m_export_choice = 0;
    m_group_size = 1;
    m_export_path.clear();
    // Only the latest row is forgotten; a ring and its unread rows survive.
    m_results.ClearLatest();
}

void CTvxOnlineCalcData::PresetData(int n)
{
    // A negative n would become a huge size in the casts below.
    if (n < 0)
        n = 0;
    m_outputs.assign(static_cast<size_t>(n), 0.0);
    // With n 3, widths of 70 and 80 become 70, 80 and 50.
    m_column_widths.resize(static_cast<size_t>(n), 50);
    m_selected_outputs.clear();
    for (int i = 0; i < n; ++i)
        m_selected_outputs.push_back(i);
}

int ToolbarOutputCount(int type)
{
    if (type < 1 || type > NUM_ONLINE_CALC_KINDS)
        return 0;
    // Types count from 1 and kinds from 0, so type 1 asks for kind 0.
    return OnlineCalcWidthCount(static_cast<OnlineCalcKind>(type - 1));
}

CTvxOnlineCalcData CCompChannelSettings::GetOnlineCalcData(int type) const
{
    CTvxOnlineCalcData copy;
    const CTvxOnlineCalcData* record = nullptr;
    if (m_online_calc_data && type >= 1 && static_cast<size_t>(type) <= m_online_calc_data->size())
        record = (*m_online_calc_data)[static_cast<size_t>(type - 1)];
    if (record) {
        // Field by field: a calculator of a recording may be writing the record's working
        // outputs, so the copy's outputs come from its latest complete row instead.
        copy.m_channel_ids = record->m_channel_ids;
        copy.m_calc_params = record->m_calc_params;
        const CTvxResultRow row = record->LatestRow();
        // The list keeps the record's length, and Value gives 0 for outputs the row does not hold,
        // so before the first published row the copied outputs are all 0.
        copy.m_outputs.resize(record->m_outputs.size());
        for (size_t i = 0; i < copy.m_outputs.size(); ++i)
            copy.m_outputs[i] = row.Value(static_cast<int>(i));
        copy.m_column_widths = record->m_column_widths;
        copy.m_selected_outputs = record->m_selected_outputs;
        copy.m_threshold_units = record->m_threshold_units;
        copy.m_second_units = record->m_second_units;
        copy.m_calc_type = record->m_calc_type;
        copy.m_export_choice = record->m_export_choice;
        copy.m_on_state = record->m_on_state;
        copy.m_group_size = record->m_group_size;
        copy.m_spare_int = record->m_spare_int;
        copy.m_export_path = record->m_export_path;
    }
    copy.m_sample_rate = m_param[0];
    return copy;
}
