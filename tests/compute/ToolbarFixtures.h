// Records and signals of the toolbar calculator tests.
#pragma once

#include "compute/CTvxOnlineGenericCalcFn.h"
#include "model/CTvxOnlineCalcData.h"

#include <array>
#include <functional>
#include <vector>

namespace toolbartest {

inline CTvxOnlineCalcData Record(int type, std::vector<int> ids, std::vector<double> params, double rate,
                                 int group = 1)
{
    CTvxOnlineCalcData r;
    r.PresetData(ToolbarOutputCount(type));
    r.m_calc_type = type;
    r.m_on_state = 1;
    r.m_channel_ids = std::move(ids);
    r.m_calc_params = std::move(params);
    r.m_sample_rate = rate;
    r.m_group_size = group;
    return r;
}

// Feeds `rows` rows to a calculator; `fill(i, row)` writes row i's channel values. Calls
// `after(i, result)` after each row when given.
inline void Feed(CTvxOnlineGenericCalcFn& calc, long rows, const std::function<void(long, float*)>& fill,
                 const std::function<void(long, int)>& after = {})
{
    std::array<float, 256> row{};
    for (long i = 0; i < rows; ++i) {
        fill(i, row.data());
        const int result = calc.Eval(row.data());
        if (after)
            after(i, result);
    }
}

// One beat of the rectangular pressure-volume loop, 112 rows: pressure 100 while the volume
// falls from 100 to 50 (one per row) and is held at 50 for 5 rows; pressure 10 while the volume
// rises back to 100 and is held there for 5 rows. Pressure steps fall on rows without volume
// change, and the holds let the smoothed dV/dt settle to 0 before the pressure changes.
// `scale` multiplies the volume.
struct RectangularLoop
{
    static constexpr long kPeriod = 112;
    double scale = 1.0;

    void At(long k, double& p, double& v) const
    {
        p = k < 56 ? 100.0 : 10.0;
        if (k <= 50)
            v = 100.0 - static_cast<double>(k);
        else if (k <= 56)
            v = 50.0;
        else if (k <= 106)
            v = 50.0 + static_cast<double>(k - 56);
        else
            v = 100.0;
        v *= scale;
    }
};

} // namespace toolbartest
