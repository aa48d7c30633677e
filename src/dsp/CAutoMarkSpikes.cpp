// Spike detection of CAutoMarkCalculation: spike positions, one classifier record per spike and
// a window of samples cut around each spike.

#include "dsp/CAutoMarkCalculation.h"

#include "common/Progress.h"
#include "dsp/Median.h"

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
    // The trace's noise: four standard deviations, estimated from the median absolute deviation
    // (which the sparse spikes hardly move), is what a dip between two maxima may be by chance.
    double noise = 0.0;
    if (h >= 1 && !indices.empty()) {
        std::vector<float> deviations(data.begin() + first, data.begin() + last);
        noise = robust::MedianAbsoluteDeviation(deviations, robust::EvenCount::UpperMiddle) / 0.6745;
    }
    // Two maxima less than half the spike window apart are one spike, at the higher, unless the
    // lower one rises from the trough between them by half its height and by more than the noise
    // can: a spike whose noisy flank crosses the amplitude twice is one spike; overlapping spikes
    // whose trace falls that far between them are two.
    const auto one_spike = [&](int lower_at, double trough, double higher) {
        const double lower = std::min<double>(data[static_cast<size_t>(lower_at)], higher);
        return trough > lower / 2.0 || lower - trough <= 4.0 * noise;
    };
    // A spike is found at its highest sample: over its whole excursion above the amplitude, and
    // within half a window across a dip the noise made. A range that opens or closes on a spike's
    // flank finds the part inside it; the spike is the range's only when that highest sample lies
    // inside, so that the part of a spike whose peak lies outside the range is none.
    if (!indices.empty()) {
        const float amplitude = static_cast<float>(params[1]);
        const auto spike_top = [&](int p) {
            long best = p;
            for (const long step : {-1L, 1L}) {
                float trough = data[static_cast<size_t>(p)];
                for (long k = p + step; k >= 0 && k < n; k += step) {
                    const float v = data[static_cast<size_t>(k)];
                    const bool excursion = v >= amplitude && trough >= amplitude;
                    if (!excursion && std::labs(k - p) >= h)
                        break;
                    if (v > data[static_cast<size_t>(best)] && (excursion || one_spike(p, trough, v)))
                        best = k;
                    trough = std::min(trough, v);
                }
            }
            return best;
        };
        std::vector<int> tops;
        tops.reserve(indices.size());
        for (const int p : indices) {
            const long top = spike_top(p);
            if (top >= first && top < last)
                tops.push_back(static_cast<int>(top));
        }
        std::sort(tops.begin(), tops.end());
        tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
        indices = std::move(tops);
    }
    if (h >= 1 && indices.size() > 1) {
        std::vector<int> merged;
        merged.reserve(indices.size());
        for (const int p : indices) {
            if (!merged.empty() && p - merged.back() < h) {
                const int q = merged.back();
                const int lower_at = data[static_cast<size_t>(p)] < data[static_cast<size_t>(q)] ? p : q;
                const double trough = *std::min_element(data.begin() + q, data.begin() + p);
                if (one_spike(lower_at, trough, std::max(data[static_cast<size_t>(p)], data[static_cast<size_t>(q)]))) {
                    if (data[static_cast<size_t>(p)] > data[static_cast<size_t>(q)])
                        merged.back() = p;
                    continue;
                }
            }
            merged.push_back(p);
        }
        indices = std::move(merged);
    }
    // Every maximum found is a spike, the last one too.
    const int spikes = static_cast<int>(indices.size());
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
            for (long k = -h; k < h; ++k)
                waveform[static_cast<size_t>(h + k)] = data[static_cast<size_t>(p + k)];
            // Width at half the height: between the two crossings of the half level, each placed
            // by linear interpolation between the samples either side of it (the half window
            // where the spike does not fall to it).
            const double half = record.m_height / 2.0;
            const auto reach = [&](long step, long limit) {
                for (long k = 1; k <= limit; ++k) {
                    const double v = data[static_cast<size_t>(p + step * k)];
                    if (v <= half) {
                        const double before = data[static_cast<size_t>(p + step * (k - 1))];
                        return static_cast<double>(k - 1) + (before - half) / (before - v);
                    }
                }
                return static_cast<double>(limit);
            };
            // A peak at or below 0 has no half height to be measured at.
            if (record.m_height > 0.0)
                record.m_width = reach(1, h - 1) + reach(-1, h);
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
