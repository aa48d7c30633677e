// Acquisition settings of the benches' synthetic recordings.
#pragma once

#include <wx/datetime.h>

#include "model/CAcquisitionSettings.h"

namespace bench {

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

} // namespace bench
