/*
 * Turns stored series into cycle-by-cycle values written as steps into an output series. The three
 * cycle calculations first run FindMaxIndices, which replaces the contents of m_max_indices. From
 * there on a cycle is the span between two neighbouring maxima, not the stretch above the
 * thresholds. The calculations walk these pairs and write through Fill, which hands back the
 * position where the next stretch starts.
 */
#include "compute/CTvxPeriodic.h"

#include "dsp/CTvxDerivative.h"

#include <algorithm>
#include <cmath>

namespace {

// The numbers are compared with m_sub_fn_type from the settings, so renumbering an entry changes
// what existing channels compute.
enum PeriodicType {
    RATE = 0,
    FREQUENCY = 1,
    PERIOD = 2,
    CYCLIC_MAX = 3,
    CYCLIC_MIN = 4,
    CYCLIC_MEAN = 5,
    MAX_SLOPE = 6,
    MIN_SLOPE = 7,
    MEAN_SLOPE = 8,
    RMS = 9,
    MAX_MIN = 10,
    COUNT = 11,
    DELTA_PP = 12,
};

// Writes `value` into out[from … to) (clipped to `limit`); returns where the filling stopped.
long Fill(std::deque<float>& out, long from, long to, long limit, float value)
{
    to = std::min(to, limit);
    for (long k = std::max(from, 0L); k < to; ++k)
        out[static_cast<size_t>(k)] = value;
    // The position never moves back: from 50 with `to` 80 and limit 60 gives 60, and with `to` 40
    // it stays 50.
    return std::max(from, to);
}

long Common(int count, size_t a, size_t b)
{
    return std::max(0L, std::min({static_cast<long>(count), static_cast<long>(a), static_cast<long>(b)}));
}

} // namespace

CTvxPeriodic::CTvxPeriodic(const CCompChannelSettings& settings)
    : m_upper_threshold(static_cast<float>(std::max(settings.m_param[1], settings.m_param[2]))),
      m_lower_threshold(static_cast<float>(std::min(settings.m_param[1], settings.m_param[2]))),
      m_type(settings.m_sub_fn_type),
      m_rate(static_cast<float>(settings.m_param[0])),
      m_max_interval(1e9f),
      m_min_interval(-1e9f),
      m_extra_param(settings.m_extra_param)
{
    m_max_indices.reserve(100);
}

// With thresholds 2 and 1 and the series 0, 3, 5, 4, 0, 2, 6, 0 as both data and detector, the
// cycles are samples 1 to 3 and 5 to 6, and the stored maxima are 2 and 6. A dip to 1.5 would not
// end a cycle, so noise between the thresholds does not split it.
int CTvxPeriodic::FindMaxIndices(const std::deque<float>& data, const std::deque<float>& detector, int count)
{
    const long n = Common(count, data.size(), detector.size());
    m_max_indices.clear();
    long i = 0;
    while (i < n && detector[static_cast<size_t>(i)] < m_upper_threshold)
        ++i;
    long best = 0;
    long lastStored = 0;
    while (i < n) {
        const long cycleStart = i;
        float bestValue = data[static_cast<size_t>(i)];
        while (i < n && detector[static_cast<size_t>(i)] >= m_lower_threshold) {
            if (data[static_cast<size_t>(i)] >= bestValue) {
                bestValue = data[static_cast<size_t>(i)];
                best = i;
            }
            ++i;
        }
        // `best` is not reset between cycles. A cycle whose data starts with NaN finds no maximum
        // and leaves the old index, which this test keeps from being stored twice.
        if (best > 0 && best > lastStored) {
            m_max_indices.push_back(best);
            lastStored = best;
        }
        while (i < n && detector[static_cast<size_t>(i)] < m_upper_threshold)
            ++i;
        if (i == cycleStart) // a NaN detector value meets neither test
            ++i;
    }
    return 0;
}

// A ramp rising by 1 per sample makes the two sums differ by 9, so the factor rate / 9 yields the
// rate, which is the slope per second.
int CTvxPeriodic::CalculateDerivative(const std::deque<float>& in, std::deque<float>& out, int count)
{
    const long n = Common(count, in.size(), out.size());
    if (n <= 6)
        return 0;
    CTvxDerivative derivative;
    derivative.CalcDerivative(in, out, m_rate, 3, static_cast<unsigned>(n), 0);
    return 0;
}

int CTvxPeriodic::CalculatePeriodic(const std::deque<float>& data, const std::deque<float>& detector,
                                    std::deque<float>& out, int count)
{
    const long limit = Common(count, out.size(), out.size());
    FindMaxIndices(data, detector, count);
    const bool slope = m_type == MAX_SLOPE || m_type == MIN_SLOPE || m_type == MEAN_SLOPE;
    // The slopes are put into `out` itself and read back from there. This works because a cycle's
    // samples are overwritten after its slopes were read, and earlier fills stopped at its start.
    if (slope)
        CalculateDerivative(data, out, count);

    long w = 0;
    if (!m_extra_param.empty()) {
        const double window = static_cast<double>(m_rate) * m_extra_param[0];
        w = std::isfinite(window) && window >= 1.0 ? static_cast<long>(std::min(window, 2.0e9)) : 0;
    }
    // Entries 2 and 3 are the lowest and highest accepted rates per minute. At 1000 samples per
    // second, 30 and 200 accept intervals strictly between 300 and 2000 samples.
    if (m_extra_param.size() > 3 && m_extra_param[1] > 0.0) {
        m_max_interval = static_cast<float>(m_rate * 60.0 / m_extra_param[2]);
        m_min_interval = static_cast<float>(m_rate * 60.0 / m_extra_param[3]);
    }

    // Each cycle's value is shown from the sample that ends the cycle until the next cycle ends,
    // as the live calculators give it: before the first cycle has ended the output is 0. Count
    // keeps its own placement (the running number, or the number per averaging window).
    float value = 0.0f;
    float shown = 0.0f;
    long i = 0;
    long n = 0;
    long p = 0;
    long c = w != 0 ? w : limit;
    double previous = 0.0;
    for (size_t k = 1; k < m_max_indices.size(); ++k) {
        const long start = m_max_indices[k - 1];
        const long end = m_max_indices[k];
        const double interval = static_cast<double>(end - start);
        // A rejected interval leaves `value` and `previous` alone, so the output goes on showing
        // the last accepted cycle and the next difference is taken against it.
        if (m_min_interval < interval && interval < m_max_interval) {
            const auto at = [&data](long j) { return data[static_cast<size_t>(j)]; };
            const auto slopeAt = [&out](long j) { return out[static_cast<size_t>(j)]; };
            switch (m_type) {
            case RATE:
                value = static_cast<float>(60.0 * m_rate / interval);
                break;
            case FREQUENCY:
                value = static_cast<float>(m_rate / interval);
                break;
            case PERIOD:
                value = static_cast<float>(interval / m_rate);
                break;
            case CYCLIC_MAX:
                value = at(start);
                break;
            case CYCLIC_MIN:
            case MAX_MIN: {
                float lowest = at(start);
                for (long j = start + 1; j < end; ++j)
                    lowest = std::min(lowest, at(j));
                value = m_type == CYCLIC_MIN ? lowest : at(start) - lowest;
                break;
            }
            case CYCLIC_MEAN:
            case RMS: {
                float sum = 0.0f;
                for (long j = start; j < end; ++j)
                    sum += m_type == RMS ? at(j) * at(j) : at(j);
                value = m_type == RMS ? std::sqrt(static_cast<float>(sum / interval))
                                      : static_cast<float>(sum / interval);
                break;
            }
            case MAX_SLOPE: {
                // Starting at 0 keeps the result from going negative in a cycle that has falling
                // slopes only.
                float best = 0.0f;
                for (long j = start; j < end && j < limit; ++j)
                    best = std::max(best, slopeAt(j));
                value = best;
                break;
            }
            case MIN_SLOPE: {
                float best = 0.0f;
                for (long j = start; j < end && j < limit; ++j)
                    best = std::min(best, slopeAt(j));
                value = best;
                break;
            }
            case MEAN_SLOPE: {
                float sum = 0.0f;
                for (long j = start; j < end && j < limit; ++j)
                    sum += slopeAt(j);
                value = sum / static_cast<float>(end - start);
                break;
            }
            case COUNT:
                ++n;
                value = static_cast<float>(n);
                if (w == 0) {
                    p = end;
                } else if (c < end) {
                    // With a window of 100 samples and maxima at 10, 60 and 110, the second
                    // interval gives n = 2 and passes c = 100, so samples 0 to 99 are rewritten
                    // with 2. The count restarts for the window from 100 on, whose samples hold
                    // provisional values until it closes too.
                    i = Fill(out, p, c, limit, static_cast<float>(n));
                    p = c;
                    n = 0;
                    c += w;
                }
                break;
            case DELTA_PP:
                value = static_cast<float>((interval - previous) * 1000.0 / m_rate);
                break;
            default:
                break;
            }
            previous = interval;
        }
        if (m_type == COUNT) {
            i = Fill(out, i, end, limit, value);
        } else {
            // The old value is written up to `end` before `shown` takes the new one; swapping the
            // two lines would show a value before its cycle has ended.
            i = Fill(out, i, end, limit, shown);
            shown = value;
        }
    }
    if (m_type == COUNT)
        Fill(out, p, limit, limit, value);
    else
        Fill(out, i, limit, limit, shown);
    return 0;
}

int CTvxPeriodic::CalculateDeltaRR(const std::deque<float>& data, std::deque<float>& out, int count)
{
    const long limit = Common(count, out.size(), out.size());
    FindMaxIndices(data, data, count);
    const std::vector<long>& idx = m_max_indices;
    // With three or more maxima the first interval serves as its own predecessor, so the first
    // change is 0. Maxima at 100, 900 and 1800 at 1000 samples per second give 0 up to sample 899,
    // 0.1 up to 1799 and 0 after that: a change covers the interval it describes.
    double previous = idx.size() >= 3 ? (idx[1] - idx[0]) / static_cast<double>(m_rate) : 0.0;
    long fill = 0;
    for (size_t j = 1; j < idx.size(); ++j) {
        const double current = (idx[j] - idx[j - 1]) / static_cast<double>(m_rate);
        fill = Fill(out, fill, idx[j], limit, static_cast<float>(current - previous));
        previous = current;
    }
    Fill(out, fill, limit, limit, 0.0f);
    return 0;
}

int CTvxPeriodic::CalculateMetabolicOutput(const std::deque<float>& gas, const std::deque<float>& volume,
                                           std::deque<float>& out, int count)
{
    const long limitOut = Common(count, out.size(), out.size());
    double weight = 1.0;
    double inspired = 0.0;
    if (m_extra_param.size() >= 2) {
        weight = m_extra_param[0];
        inspired = m_extra_param[1];
    }
    const long N = static_cast<long>(gas.size());
    // The gas signal marks the breaths while the volume supplies the maxima, so the stored indices
    // are points of largest volume.
    FindMaxIndices(volume, gas, static_cast<int>(std::min<long>(N, 2147483647L)));
    const std::vector<long>& idx = m_max_indices;
    if (idx.size() < 3)
        return 0;

    // Transport delay between the volume and the gas signal, from the second breath.
    long peak = idx[1];
    long trough = idx[1];
    for (long j = idx[1]; j < idx[2]; ++j) {
        if (gas[static_cast<size_t>(j)] > gas[static_cast<size_t>(peak)])
            peak = j;
        if (gas[static_cast<size_t>(j)] < gas[static_cast<size_t>(trough)])
            trough = j;
    }
    // Type 4 here is the carbon-dioxide case, not the cyclic minimum of the enum, and it lines up
    // on the gas trough instead of the peak.
    const long d = (m_type == 4 ? trough : peak) - idx[1];
    // Gas is read `d` samples later than volume, so a breath must end by N - d for its shifted
    // reads to stay inside the series.
    const long limit = N - d;
    const long volumeSize = static_cast<long>(volume.size());

    double result = 0.0;
    long fill = 0;
    for (size_t k = 1; k < idx.size(); ++k) {
        const long start = idx[k - 1];
        const long end = idx[k];
        if (start >= end || end > limit || end > volumeSize)
            return 0;
        const float r = static_cast<float>(m_rate * 60.0 / static_cast<double>(end - start));
        long lowest = start;
        for (long j = start + 1; j < end; ++j)
            if (volume[static_cast<size_t>(j)] < volume[static_cast<size_t>(lowest)])
                lowest = j;
        if (lowest > start) {
            float e = gas[static_cast<size_t>(start + d)];
            for (long j = start + d; j < end + d; ++j)
                e = m_type == 4 ? std::max(e, gas[static_cast<size_t>(j)]) : std::min(e, gas[static_cast<size_t>(j)]);
            const double swing = volume[static_cast<size_t>(start)] - volume[static_cast<size_t>(lowest)];
            // With inspired 21, e 16, 12 breaths per minute, a swing of 0.5 and weight 70 this is
            // 5 * 120 * 0.5 / 70, about 4.3. The absolute value makes the result positive whether
            // the gas is taken up or given off.
            result = std::fabs((inspired - e) * (r * 10.0) * swing) / weight;
        }
        fill = Fill(out, fill, std::min(end, limit), limitOut, static_cast<float>(result));
    }
    Fill(out, fill, limitOut, limitOut, static_cast<float>(result));
    return 0;
}
