/*
 * Holds what the toolbar calculators have in common: checking the record, averaging groups of
 * cycles, keeping thresholds current and building the calculator for a record's type. As in
 * CTvxOnlineBPCalc, a derived constructor sizes m_sums and calls Prepare; its Eval then adds each
 * finished cycle to m_sums and m_group_count and calls ReportGroupMeans, which fills the record's
 * outputs and publishes them.
 */
#include "compute/CTvxOnlineGenericCalcFn.h"

#include "compute/CTvxOnlineBPCalc.h"
#include "compute/CTvxOnlineMBCartCalc.h"
#include "compute/CTvxOnlineMixingChamberCalc.h"
#include "compute/CTvxOnlineOSBCalc.h"
#include "compute/CTvxOnlinePVLoopCalc.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CTvxOnlineCalcData.h"

CTvxOnlineGenericCalcFn::CTvxOnlineGenericCalcFn(CTvxOnlineCalcData* data) : m_calc_data(data) {}

CTvxOnlineGenericCalcFn::~CTvxOnlineGenericCalcFn() = default;

int CTvxOnlineGenericCalcFn::Eval(const float*)
{
    return 0;
}

bool CTvxOnlineGenericCalcFn::Prepare(int ids, int params, int outputs)
{
    m_active = false;
    if (!m_calc_data)
        return false;
    if (static_cast<int>(m_calc_data->m_channel_ids.size()) < ids ||
        static_cast<int>(m_calc_data->m_calc_params.size()) < params)
        return false;
    // The ids serve as direct indexes into a row of 256 values, so one bad id stops the whole
    // calculator.
    for (int k = 0; k < ids; ++k) {
        const int id = m_calc_data->m_channel_ids[static_cast<size_t>(k)];
        if (id < 0 || id > 255)
            return false;
    }
    if (static_cast<int>(m_calc_data->m_outputs.size()) < outputs)
        m_calc_data->m_outputs.resize(static_cast<size_t>(outputs), 0.0);
    m_active = true;
    return true;
}

void CTvxOnlineGenericCalcFn::Report()
{
    m_calc_data->PublishOutputs();
}

bool CTvxOnlineGenericCalcFn::ReportGroupMeans(int outputs, int group_size)
{
    // group_size has to be at least 1, since 0 would let an empty group through to the divisions
    // by m_group_count.
    if (m_group_count < group_size)
        return false;
    std::vector<double>& out = m_calc_data->m_outputs;
    for (size_t i = 0; i < static_cast<size_t>(outputs); ++i) {
        if (static_cast<int>(i) == m_rate_output)
            out[i] = m_sums[i] > 0.0 ? 60.0 * m_rows_per_second * m_group_count / m_sums[i] : 0.0;
        else
            out[i] = m_sums[i] / m_group_count;
        m_sums[i] = 0.0;
    }
    m_group_count = 0;
    Report();
    return true;
}

CCycleThresholds::CCycleThresholds(const CTvxOnlineCalcData* data)
{
    if (!data || data->m_calc_params.size() < 3)
        return;
    const std::vector<double>& p = data->m_calc_params;
    m_percent = p[0] != 0.0;
    m_units = data->m_threshold_units;
    const bool reversed = p[2] > p[1];
    // In percentage mode these hold the raw percentages at first, so Update has to run before
    // Upper or Lower is read.
    m_stored_upper = m_upper = reversed ? p[2] : p[1];
    m_stored_lower = m_lower = reversed ? p[1] : p[2];
}

void CCycleThresholds::Update()
{
    if (!m_percent || !m_units)
        return;
    const double hi = m_units->m_scale_max;
    const double lo = m_units->m_scale_min;
    // Worked from the stored percentages, not from the last result, so repeated calls do not
    // drift: 60 and 40 on a range of 0 to 200 give 120 and 80.
    m_upper = lo + m_stored_upper * (hi - lo) / 100.0;
    m_lower = lo + m_stored_lower * (hi - lo) / 100.0;
}

std::unique_ptr<CTvxOnlineGenericCalcFn> NewToolbarCalculator(int type, CTvxOnlineCalcData* record)
{
    switch (type) {
    case 1:
        return std::make_unique<CTvxOnlinePVLoopCalc>(record);
    case 2:
        return std::make_unique<CTvxOnlineBPCalc>(record);
    case 3:
        return std::make_unique<CTvxOnlineMBCartCalc>(record);
    case 4:
        return std::make_unique<CTvxOnlineMixingChamberCalc>(record);
    case 5:
        return std::make_unique<CTvxOnlineOSBCalc>(record);
    default:
        return nullptr;
    }
}

std::unique_ptr<CTvxOnlineGenericCalcFn> CreateOnlineCalculation(CTvxOnlineCalcData* record, double rate)
{
    if (!record || record->m_on_state == 0 || record->m_calc_type < 1 || record->m_calc_type > 5)
        return nullptr;
    // The rate must be in the record before the calculator is built, because constructors such as
    // CTvxOnlineBPCalc's copy it.
    record->m_sample_rate = rate;
    record->PrepareResultRing();
    return NewToolbarCalculator(record->m_calc_type, record);
}
