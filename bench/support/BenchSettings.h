// Acquisition settings of the benches' synthetic recordings, and their stored blocks.
#pragma once

#include <cmath>

#include <wx/datetime.h>

#include "datamodule/CDataModule.h"
#include "model/CAcquisitionSettings.h"
#include "model/COfflineCalcData.h"

namespace bench {

// The blood-pressure record of the benches: four pressures on channels 0 to 3 (arterial,
// ventricular, arterial, ventricular), no ECG, detection on dP/dt at sensitivity 5.
inline COfflineCalcData FourPressures()
{
    COfflineCalcData s;
    s.m_analysis_type = 1;
    s.m_channels = {0, 1, 2, 3, 1000};
    s.m_params.assign(36, 0.0);
    for (int k = 0; k < 4; ++k) {
        s.m_params[7 * k] = 5.0;
        s.m_params[7 * k + 1] = 5.0;
        s.m_params[7 * k + 2] = 50.0;
        s.m_params[7 * k + 3] = 5.0;
        s.m_params[7 * k + 4] = 10.0;
        s.m_params[7 * k + 5] = k % 2;
    }
    s.m_params[34] = 5.0;
    s.m_params[35] = 1.0;
    return s;
}

// `channels` analog inputs (0 …) in use at `speed` samples per second, `points` points per block.
inline CAcquisitionSettings AnalogSettings(int channels, double speed, int points)
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(64, CChannelUnitsSettings());
    s.m_dac_units.assign(32, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    for (int c = 0; c < channels; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    s.m_speed = speed;
    s.m_num_ch_points = points;
    s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0);
    return s;
}

// Appends to `data` a stored block recorded with `settings` (their point count per channel): on
// every channel a slow sine with a faster ripple, so that each pixel column of a trace has a
// spread.
inline void AddSyntheticBlock(CDataModule& data, const CAcquisitionSettings& settings)
{
    data.m_block_list.emplace_back(0);
    CBlock& block = data.m_block_list.back();
    block.SetAcqSettings(settings);
    block.SetupDataChannels();
    int c = 0;
    for (CDataChannel* channel : block.GetRecordedChannelVectors()) {
        for (int k = 0; k < settings.m_num_ch_points; ++k)
            channel->AppendToOfflineDisplayData(3.0 * std::sin(0.0001 * k + c) + 0.5 * std::sin(0.37 * k));
        ++c;
    }
    data.UpdateBlockList();
}

} // namespace bench
