// Plays the block being recorded for the per-sample calculators: one 256-float row kept from
// sample to sample, the recorded values written first, then every computed channel evaluated in
// index order with its result stored at 128 + k, then every toolbar calculation on the same row.
#pragma once

#include "compute/CComputedDataChannel.h"
#include "compute/CTvxOnlineGenericCalcFn.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace computetest {

class OnlineRowDriver
{
public:
    explicit OnlineRowDriver(double rate) : m_rate(rate) { m_row.fill(0.0f); }

    // Adds computed channel k (id 128 + k) set up with `settings`; channels are kept in k order.
    CComputedDataChannel& Add(const CCompChannelSettings& settings)
    {
        const int k = static_cast<int>(m_channels.size());
        m_channels.emplace_back(128 + k);
        m_settings.push_back(settings);
        return m_channels.back();
    }

    // The toolbar calculation records: at Start each one that is on and of a type 1 … 5 gets
    // its calculator, which then runs after the computed channels on every row.
    void SetToolbarRecords(const std::vector<CTvxOnlineCalcData*>& records) { m_records = records; }

    void Start()
    {
        for (size_t k = 0; k < m_channels.size(); ++k) {
            m_channels[k].SetCalibration(128 + static_cast<int>(k), 1.0, 0.0);
            m_channels[k].SetOnlineCompChannelSettings(m_settings[k], m_rate);
        }
        m_calculators.clear();
        for (CTvxOnlineCalcData* record : m_records)
            if (auto calc = CreateOnlineCalculation(record, m_rate))
                m_calculators.push_back(std::move(calc));
    }

    size_t ToolbarCalculatorCount() const { return m_calculators.size(); }

    // One sample: recorded values by channel id; returns the computed channels' values.
    std::vector<float> Row(const std::map<int, float>& recorded)
    {
        for (const auto& [id, v] : recorded)
            m_row[static_cast<size_t>(id)] = v;
        std::vector<float> out;
        for (size_t k = 0; k < m_channels.size(); ++k) {
            const float v = m_channels[k].WriteCompDataToOnlineBuffer(m_row.data(), m_index);
            m_row[128 + k] = v;
            out.push_back(v);
        }
        for (auto& calc : m_calculators)
            calc->Eval(m_row.data());
        ++m_index;
        return out;
    }

    CComputedDataChannel& Channel(size_t k) { return m_channels[k]; }

private:
    double m_rate;
    std::array<float, 256> m_row;
    std::vector<CComputedDataChannel> m_channels;
    std::vector<CCompChannelSettings> m_settings;
    std::vector<CTvxOnlineCalcData*> m_records;
    std::vector<std::unique_ptr<CTvxOnlineGenericCalcFn>> m_calculators;
    int m_index = 0;
};

} // namespace computetest
