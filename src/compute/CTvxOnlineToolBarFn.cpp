/*
 * Picks one toolbar record and one output index when the channel is built, then returns that
 * output as a float on each row.
 */
#include "compute/CTvxOnlineToolBarFn.h"

#include "model/CTvxOnlineCalcData.h"

CTvxOnlineToolBarOutput::CTvxOnlineToolBarOutput(CCompChannelSettings* settings, int type, int last_index)
    : CTvxOnlineGenericFn(settings)
{
    const std::vector<CTvxOnlineCalcData*>* records = settings->m_online_calc_data;
    // `type` counts from 1, so type 2 needs at least two records and reads index 1.
    if (records && static_cast<size_t>(type) <= records->size())
        m_calc_data = (*records)[static_cast<size_t>(type - 1)];
    const int sub = settings->m_sub_fn_type;
    m_output_index = sub >= 0 && sub <= last_index ? sub : 0;
}

float CTvxOnlineToolBarOutput::Eval(const float*)
{
    if (!m_calc_data || static_cast<size_t>(m_output_index) >= m_calc_data->m_outputs.size())
        return 0.0f;
    return static_cast<float>(m_calc_data->m_outputs[static_cast<size_t>(m_output_index)]);
}
