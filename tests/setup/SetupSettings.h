// Acquisition settings for the set-up tests: analog inputs 0 and 1, stimulator output 0 (id 65),
// digital input 0 (id 96) and five computed channels (ids 128 to 132), each titled by its id.
#pragma once

#include "model/CAcquisitionSettings.h"

namespace setuptest {

inline CAcquisitionSettings SourceSettings()
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(4, CChannelUnitsSettings());
    s.m_dac_units.assign(2, CChannelUnitsSettings());
    s.m_din_units.assign(1, CChannelUnitsSettings());
    s.m_comp_units.assign(5, CChannelUnitsSettings());
    s.m_comp_settings.assign(5, CCompChannelSettings());
    s.m_ch_displayed.reset();
    for (int i : {0, 1})
        s.m_analog_units[static_cast<size_t>(i)].m_mode_index = 0;
    s.m_dac_units[0].m_mode_index = 0;
    s.m_din_units[0].m_mode_index = 0;
    auto title = [](CChannelUnitsSettings& u, int id) { u.SetTitle(wxString::Format(wxT("ch%d"), id)); };
    for (int i = 0; i < 4; ++i)
        title(s.m_analog_units[static_cast<size_t>(i)], i);
    title(s.m_dac_units[0], 65);
    title(s.m_din_units[0], 96);
    for (int k = 0; k < 5; ++k)
        title(s.m_comp_units[static_cast<size_t>(k)], 128 + k);
    return s;
}

// An FIR filter record: rate, low and high cut-off (Hz), taps and window index.
inline CCompChannelSettings FirRecord(double rate, double low, double high, double taps, double window = 0.0)
{
    CCompChannelSettings record;
    record.m_fn_type = 7;
    record.m_sub_fn_type = 0;
    record.m_param[0] = rate;
    record.m_param[1] = high;
    record.m_param[2] = low;
    record.m_param[3] = taps;
    record.m_param[4] = window;
    return record;
}

} // namespace setuptest
