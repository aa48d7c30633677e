// Evaluates one computed channel (id 128) on stored source series given by channel id, with an
// edge count per source, the way a block brings its computed channels up to date.
#pragma once

#include "compute/CComputedDataChannel.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <map>
#include <vector>

namespace computetest {

struct StoredResult
{
    int status = 0;
    std::deque<float> out;
    int edge = 0;
};

inline StoredResult RunStored(const CCompChannelSettings& settings, double rate,
                              const std::map<int, std::deque<float>>& sources, const std::map<int, int>& edge_of = {},
                              int count = -1)
{
    ChannelSlots channels(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges(256, 0);
    for (const auto& [id, series] : sources)
        channels[static_cast<size_t>(id)] = &series;
    for (const auto& [id, e] : edge_of)
        edges[static_cast<size_t>(id)] = e;
    if (count < 0) {
        const auto a = sources.find(settings.m_raw_ch[0]);
        count = a == sources.end() ? 0 : static_cast<int>(a->second.size());
    }
    CComputedDataChannel ch(128);
    ch.SetCalibration(128, 1.0, 0.0);
    CCompChannelSettings s = settings;
    StoredResult r;
    r.status = ch.GetCompDisplayDataVector(s, rate, channels, changed, count, edges.data(), true);
    r.out = ch.GetSamples();
    r.edge = edges[128];
    return r;
}

// Settings of function `fn`, sub-function `sub`, sources A … D and m_param[1] … from `params`.
inline CCompChannelSettings Settings(int fn, int sub, std::initializer_list<int> sources,
                                     std::initializer_list<double> params = {},
                                     std::vector<double> extra = {})
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    // A source or parameter more than the settings hold is the test's own mistake: it is
    // reported and left out, never written past the end.
    const size_t source_count = std::size(s.m_raw_ch);
    const size_t param_count = std::size(s.m_param);
    if (sources.size() > source_count)
        ADD_FAILURE() << "Settings: " << sources.size() << " sources given, at most " << source_count;
    if (params.size() > param_count - 1)
        ADD_FAILURE() << "Settings: " << params.size() << " parameters given, at most " << param_count - 1;
    size_t k = 0;
    for (int id : sources) {
        if (k == source_count)
            break;
        s.m_raw_ch[k++] = id;
    }
    for (; k < source_count; ++k)
        s.m_raw_ch[k] = -1;
    k = 1;
    for (double p : params) {
        if (k == param_count)
            break;
        s.m_param[k++] = p;
    }
    s.m_extra_param = std::move(extra);
    return s;
}

} // namespace computetest
