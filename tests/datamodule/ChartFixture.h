// A data module with display channels for analog inputs 0 and 1 and blocks built in memory with
// known speeds, spans, values and start clock times.
#pragma once

#include "DataFileFixture.h"

#include <functional>

namespace charttest {

class ChartTest : public datafiletest::DataFileTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        DataFileTest::SetUp();
    }
    void TearDown() override { CDisplayChannel::ResetClassState(); }

    // Display channels for analog inputs 0 and 1.
    void ShowChannels()
    {
        data.m_acquisition_settings = blocktest::MakeSettings({0, 1});
        data.m_acquisition_settings.m_speed = 1000.0;
        data.OnAcquisitionSettingsChanged(false);
        ASSERT_EQ(data.m_display_channels.size(), 2u);
    }

    // A block at `speed` with `points` samples, recorded `seconds_after` 16 Dec 2026 09:00:00;
    // channel 0 holds value(k), channel 1 (when the block records it) -value(k).
    CBlock& AddRamp(double speed, int points, const std::function<float(int)>& value, bool second = true,
                    int seconds_after = 0)
    {
        const int index = static_cast<int>(data.m_block_list.size());
        CAcquisitionSettings s = second ? blocktest::MakeSettings({0, 1}) : blocktest::MakeSettings({0});
        s.m_speed = speed;
        s.m_num_ch_points = points;
        s.m_start_datetime = StartOfDay() + wxTimeSpan::Hours(9) + wxTimeSpan::Seconds(seconds_after);
        data.m_block_list.emplace_back(index);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
        for (int k = 0; k < points; ++k) {
            chans[0]->AppendToOfflineDisplayData(value(k));
            if (second)
                chans[1]->AppendToOfflineDisplayData(-value(k));
        }
        data.UpdateBlockList();
        return data.m_block_list.back();
    }

    static wxDateTime StartOfDay() { return wxDateTime(16, wxDateTime::Dec, 2026, 0, 0, 0); }

    // Fills the chart with [start, start + time) and expects success.
    void Show(double start, double time)
    {
        ASSERT_EQ(data.GetDataToDisplay(start, time), 0);
    }

    const std::deque<float>& Buffer(int ch) const
    {
        return data.m_display_channels[static_cast<size_t>(ch)].GetDisplayData();
    }
};

inline float Zero(int) { return 0.0f; }
inline float Ramp(int k) { return static_cast<float>(k); }

} // namespace charttest
