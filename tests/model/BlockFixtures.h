// Settings records and blocks shared by the block tests.
#pragma once

#include "datamodule/CBlock.h"

#include <initializer_list>

namespace blocktest {

// A settings record with `analog` analog, `dac` stimulator and `din` digital-input units records
// and the given channels enabled.
inline CAcquisitionSettings MakeSettings(std::initializer_list<int> analogUsed, std::initializer_list<int> dacUsed = {},
                                         std::initializer_list<int> dinUsed = {}, size_t analog = 64, size_t dac = 32)
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(analog, CChannelUnitsSettings());
    s.m_dac_units.assign(dac, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    for (int p : analogUsed)
        s.m_analog_ch_used.set(static_cast<size_t>(p));
    for (int p : dacUsed)
        s.m_dac_ch_used.set(static_cast<size_t>(p));
    for (int p : dinUsed)
        s.m_din_ch_used.set(static_cast<size_t>(p));
    return s;
}

// The two-device layout: analog boundaries 8 and 16, analog channels 0, 1 and 9, stimulator
// boundary 1 with stimulator channel 0.
inline CAcquisitionSettings TwoDeviceSettings()
{
    CAcquisitionSettings s = MakeSettings({0, 1, 9}, {0});
    s.m_analog_device_marks.set(8);
    s.m_analog_device_marks.set(16);
    s.m_dac_device_marks.set(1);
    return s;
}

inline std::vector<int> ChannelIds(const CBlock& block)
{
    std::vector<int> ids;
    for (const CDataChannel* ch : block.GetRecordedChannelVectors())
        ids.push_back(ch->GetChannelIndex());
    return ids;
}

} // namespace blocktest
