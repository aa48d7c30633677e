// Documents built in memory for the marking and analysis tests: blocks whose analog channels
// hold generated signals.
#pragma once

#include "datamodule/CDataModule.h"
#include "model/BlockFixtures.h"

#include <functional>
#include <vector>

namespace signaltest {

using Signal = std::function<float(int)>;

// 09:30 on the day of the test documents.
inline wxDateTime DayStart()
{
    return wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 0);
}

// Appends block `index` with analog channels 0 … k-1, channel j holding signals[j] (no samples
// for an empty function), started `start_ms` milliseconds after 09:30, and brings the block list
// up to date (the file start becomes the first block's start). The block's channel slots are
// filled, as the display would have left them.
inline CBlock& AddSignalBlock(CDataModule& data, int index, int points, const std::vector<Signal>& signals,
                              double rate, long start_ms = 0)
{
    CAcquisitionSettings s = blocktest::MakeSettings({});
    for (size_t j = 0; j < signals.size(); ++j)
        s.m_analog_ch_used.set(j);
    s.m_speed = rate;
    s.m_num_ch_points = points;
    s.m_start_datetime = DayStart() + wxTimeSpan::Milliseconds(start_ms);
    *data.GetAcquisitionSettings() = s;
    data.m_block_list.emplace_back(index);
    CBlock& block = data.m_block_list.back();
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    for (CDataChannel* ch : block.GetRecordedChannelVectors()) {
        std::deque<float>& samples = ch->GetSamples();
        samples.clear();
        const Signal& signal = signals.at(static_cast<size_t>(ch->GetChannelIndex()));
        if (signal)
            for (int i = 0; i < points; ++i)
                samples.push_back(signal(i));
    }
    block.SetNumPoints(points);
    block.UpdateChannelData(s);
    data.UpdateBlockList();
    return data.m_block_list.back();
}

} // namespace signaltest
