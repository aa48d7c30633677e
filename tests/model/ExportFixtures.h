// A block with samples on two analog inputs and display channels over it, for the export tests.
#pragma once

#include "model/BlockFixtures.h"
#include "model/CDisplayChannel.h"

#include <functional>
#include <string>
#include <vector>

namespace exporttest {

// Block `index` at `rate` samples per second with `points` samples on analog inputs 0 and 1:
// channel c holds value(c, i) at sample i. Titles "Left Ventricle" and "Flow", units "mmHg" and
// "ml/s". The settings record lives with the fixture, since the display channels point into it.
struct ExportBlock
{
    ExportBlock(double rate, int points, std::function<float(int, int)> value, int index = 0)
        : settings(blocktest::MakeSettings({0, 1})), block(index)
    {
        settings.m_speed = rate;
        settings.m_analog_units[0].SetTitle(wxT("Left Ventricle"));
        settings.m_analog_units[0].m_unit_name = wxT("mmHg");
        settings.m_analog_units[1].SetTitle(wxT("Flow"));
        settings.m_analog_units[1].m_unit_name = wxT("ml/s");
        settings.m_analog_units[5].SetTitle(wxT("Missing"));
        block.SetAcqSettings(settings);
        block.SetupDataChannels();
        std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
        for (size_t c = 0; c < chans.size(); ++c)
            for (int i = 0; i < points; ++i)
                chans[c]->GetSamples().push_back(value(static_cast<int>(c), i));
        block.SetNumPoints(points);
        block.UpdateChannelData(settings);
    }

    // Display channels of the given analog inputs, in this order.
    std::vector<CDisplayChannel> Display(std::vector<int> inputs)
    {
        std::vector<CDisplayChannel> display;
        for (int i : inputs)
            display.emplace_back(i, 0, &settings.m_analog_units[static_cast<size_t>(i)], nullptr);
        return display;
    }

    CAcquisitionSettings settings;
    CBlock block;
};

inline std::vector<CDisplayChannel*> Pointers(std::vector<CDisplayChannel>& display)
{
    std::vector<CDisplayChannel*> p;
    for (CDisplayChannel& d : display)
        p.push_back(&d);
    return p;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace exporttest
