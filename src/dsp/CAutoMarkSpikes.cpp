// Spike detection of CAutoMarkCalculation: spike positions, one classifier record per spike and
// a window of samples cut around each spike.

#include "dsp/CAutoMarkCalculation.h"

#include "common/Progress.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

namespace {

constexpr size_t SPIKE_PARAM_COUNT = 3;

} // namespace

int CAutoMarkCalculation::FindSpike_Location(const std::deque<float>& data, std::vector<int>& indices,
                                             std::vector<CSpikeClassifierData>& records,
                                             std::vector<std::deque<float>>& waveforms, float rate, long first,
                                             long last, const std::vector<double>& params,
                                             CProgress* progress) const
{
    const long n = static_cast<long>(data.size());
    if (first < 0)
        first = 0;
    if (last < 0 || last > n)
        last = n;

    // The outputs are cleared and the search starts one half window in whatever the progress
    // receiver, so that waveform i always belongs to spike i.
    ShowLabel(progress, _("Finding Spikes"));
    indices.clear();
    waveforms.clear();

    CSpikeClassifierData minima;
    minima.SetMaxValues();
    CSpikeClassifierData maxima;
    maxima.SetMinValues();

    const bool usable = params.size() >= SPIKE_PARAM_COUNT && std::isfinite(rate) && rate > 0.0f &&
                        std::isfinite(params[1]) && std::isfinite(params[2]);
    // Window w samples with the spike at h; a window below one sample or longer than the data
    // cuts no waveforms.
    long w = 0;
    long h = 0;
    if (usable) {
        const double window = rate * params[2] / 1000.0;
        if (window >= 1.0 && window <= static_cast<double>(n)) {
            w = static_cast<long>(window);
            h = w / 2;
        }
        first = std::max(first, h + 1);
        ShowLabel(progress, _("Detecting Peaks"));
        if (first < last)
            FindMaxVctrIndices(data, data, indices, static_cast<int>(n), static_cast<float>(params[1]),
                               static_cast<float>(params[1]), static_cast<int>(first), static_cast<int>(last), 0,
                               progress);
    }
    const int spikes = std::max(0, static_cast<int>(indices.size()) - 1);
    ShowLabel(progress, wxString::Format(_("Detected %d spikes"), spikes));

    for (int i = 0; i < spikes; ++i) {
        if (i % 10 == 0)
            ShowLabel(progress, wxString::Format(_("Calculating Classifier Parameters for cycle# %d"), i));
        const long p = indices[static_cast<size_t>(i)];
        CSpikeClassifierData record;
        record.m_height = data[static_cast<size_t>(p)];
        record.m_width = 0.0;
        record.m_shape = 0.0;
        record.m_location = static_cast<int>(p);
        record.m_spike_type = 0;
        if (w >= 1 && p - h > 0 && p + h <= n) {
            std::deque<float> waveform(static_cast<size_t>(w), 0.0f);
            const double half = record.m_height / 2.0;
            int width = 0;
            bool run = true;
            for (long k = 0; k < h; ++k) {
                const float v = data[static_cast<size_t>(p + k)];
                waveform[static_cast<size_t>(h + k)] = v;
                if (run && v > half)
                    ++width;
                else
                    run = false;
            }
            run = true;
            for (long k = 0; k <= h; ++k) {
                const float v = data[static_cast<size_t>(p - k)];
                waveform[static_cast<size_t>(h - k)] = v;
                if (run && v > half)
                    ++width;
                else
                    run = false;
            }
            record.m_width = width;
            waveforms.push_back(std::move(waveform));
        }
        minima.m_height = std::min(minima.m_height, record.m_height);
        minima.m_width = std::min(minima.m_width, record.m_width);
        maxima.m_height = std::max(maxima.m_height, record.m_height);
        maxima.m_width = std::max(maxima.m_width, record.m_width);
        records.push_back(record);
    }
    records.push_back(minima);
    records.push_back(maxima);
    ShowLabel(progress, _("Done: Detecting Spikes"));
    return 0;
}
