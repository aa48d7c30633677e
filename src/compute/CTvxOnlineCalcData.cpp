/*
 * Restores a calculation record to its defaults and sizes its per-output lists together, so that
 * outputs, widths and selection agree in length.
 */
#include "compute/CTvxOnlineCalcData.h"

void CTvxOnlineCalcData::Reset()
{
    m_calc_type = 0;
    m_export_choice = 0;
    m_group_size = 1;
    m_sample_rate = 200.0;
    m_channel_ids.clear();
    m_calc_params.clear();
    m_outputs.clear();
    m_threshold_units = nullptr;
    m_export_path.clear();
}

void CTvxOnlineCalcData::PresetData(int n)
{
    // A negative n would become a huge size_t below.
    if (n < 0)
        n = 0;
    m_outputs.assign(static_cast<size_t>(n), 0.0);
    m_column_widths.assign(static_cast<size_t>(n), 50);
    m_selected_outputs.clear();
    for (int i = 0; i < n; ++i)
        m_selected_outputs.push_back(i);
}
