// Shared steps of the ECG analysis tests: a beat list closed by the detection's two summary
// records, and the whole-file detection as the analysis runs it.
#pragma once

#include <deque>
#include <vector>

#include <wx/datetime.h>

#include "analysis/CECGClassifier.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"

namespace ecgtest {

// Beats followed by the lower- and upper-limit summary records the detection appends.
inline std::vector<CECGClassifierData> WithSummary(std::vector<CECGClassifierData> beats)
{
    CECGClassifierData low;
    low.SetMaxValues();
    CECGClassifierData high;
    high.SetMinValues();
    beats.push_back(low);
    beats.push_back(high);
    return beats;
}

// The whole-file detection of channel 0 with `settings` (the defaults unless given) and
// thresholds taken from `series` the way the analysis takes them from the display values. The
// beats' windows and the settings used go to `windows` and `used` when given.
inline std::vector<CECGClassifierData> DetectWholeFile(CDataModule& data, const std::deque<float>& series, float rate,
                                                       std::vector<std::deque<float>>* windows = nullptr,
                                                       std::vector<double>* used = nullptr,
                                                       const ECGSettings& settings = ECGSettings{})
{
    std::vector<double> params;
    SaveECGSettings(settings, params);
    params[0] = 2.0;
    const ECGThresholds t = ECGDetectionThresholds(series, rate, params[1]);
    params[17] = t.m_upper;
    params[18] = t.m_lower;
    if (used)
        *used = params;
    wxDateTime start;
    std::vector<CECGClassifierData> cycles;
    std::vector<std::deque<float>> waves;
    data.FindECG_R_Location(start, 0, cycles, waves, -2, -2, params, nullptr);
    if (windows)
        *windows = std::move(waves);
    return cycles;
}

} // namespace ecgtest
