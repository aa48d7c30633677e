// ECG operations of CAutoMarkCalculation: R-wave detection with the per-cycle classifier
// records, the wave points of one beat and the intervals and amplitudes measured from them.

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/AutoMarkHelpers.h"

#include "common/Progress.h"
#include "dsp/CTvxGenMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

using automark::UsableRate;

namespace {

// Highest settings index the ECG operations read.
constexpr size_t ECG_PARAM_COUNT = 31;

// Beat geometry from the pre-P baseline, the longest P-R and the longest R-T (milliseconds).
struct BeatGeometry
{
    double pre = 0.0;
    double pr = 0.0;
    double rt = 0.0;
    long length = 0; // L: samples in a beat
    long r0 = 0;     // R position in the beat
    long tail = 0;   // samples from R to the end of the beat
    bool valid = false;
};

BeatGeometry MakeGeometry(const std::vector<double>& p, float rate, double size_limit)
{
    BeatGeometry g;
    g.pre = p[6] * rate / 1000.0;
    g.pr = p[7] * rate / 1000.0;
    g.rt = p[8] * rate / 1000.0;
    const double length = g.pre + g.pr + g.rt + 2.0;
    const double r0 = g.pre + g.pr;
    // Negative parts, non-finite values or a beat longer than the data cut no beat.
    if (!(g.pre >= 0.0 && g.pr >= 0.0 && g.rt >= 0.0) || !std::isfinite(length) || length > size_limit)
        return g;
    g.length = static_cast<long>(length);
    g.r0 = static_cast<long>(r0);
    g.tail = g.length - g.r0;
    g.valid = g.r0 >= 1 && g.tail >= 1;
    return g;
}

// Reads a position stored in the result vector: truncated, kept inside the beat.
long Position(double stored, long n)
{
    if (!(stored > 0.0))
        return 0;
    if (stored >= static_cast<double>(n - 1))
        return n - 1;
    return static_cast<long>(stored);
}

} // namespace

bool CAutoMarkCalculation::ECGQRSIsNegative(const std::deque<float>& data, long first, long last)
{
    const long size = static_cast<long>(data.size());
    first = std::clamp(first, 0L, size);
    last = last < 0 ? size : std::clamp(last, first, size);
    // A long recording is judged on an even spread of some hundred thousand of its samples.
    const long stride = std::max(1L, (last - first) / 100000);
    std::vector<float> values;
    values.reserve(static_cast<size_t>((last - first) / stride + 1));
    for (long i = first; i < last; i += stride)
        if (std::isfinite(data[static_cast<size_t>(i)]))
            values.push_back(data[static_cast<size_t>(i)]);
    if (values.size() < 3)
        return false;
    const auto at = [&values](double fraction) {
        const auto k = static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
        std::nth_element(values.begin(), values.begin() + k, values.end());
        return static_cast<double>(values[static_cast<size_t>(k)]);
    };
    const double median = at(0.5);
    const double high = at(0.995);
    const double low = at(0.005);
    return median - low > high - median;
}

int CAutoMarkCalculation::FindECG_R_Location(const std::deque<float>& data, std::vector<CECGClassifierData>& records,
                                             std::vector<std::deque<float>>& beats, float rate, long first,
                                             long last, const std::vector<double>& params, double block_time,
                                             int block_number, CProgress* progress) const
{
    const wxString prefix; // the progress seam has no label to take a prefix from
    const long size = static_cast<long>(data.size());
    if (first < 0)
        first = 0;
    if (last < 0 || last > size)
        last = size;

    CECGClassifierData minima;
    minima.SetMaxValues();
    CECGClassifierData maxima;
    maxima.SetMinValues();

    std::vector<int> peaks;
    BeatGeometry g;
    // The fiducial point of a beat is its QRS's largest deflection, upwards or downwards as the
    // lead shows it: on a lead whose QRS points down (a QS or rS complex) the highest point of a
    // beat is its T wave.
    bool negative = false;
    const bool usable = params.size() >= ECG_PARAM_COUNT && UsableRate(rate) && params[4] > 0.0 &&
                        std::isfinite(params[17]) && std::isfinite(params[18]);
    if (usable) {
        ShowLabel(progress, _("Calculating Derivative"));
        // Minimum R-R spacing from the highest heart rate; a spacing longer than the data finds
        // at most one R wave anyway.
        const double spacing = 60.0 * rate / params[4];
        const long k = static_cast<long>(std::min(spacing, static_cast<double>(size) + 2.0));
        const long h = k / 2;
        first = std::max(first, h + 1);
        ShowLabel(progress, _("Detecting R waves"));
        ShowLabel(progress, prefix + _("  : Finding Cycles"));
        if (first < last) {
            negative = ECGQRSIsNegative(data, first, last);
            FindMaxVctrIndicesFromDerivative(data, peaks, static_cast<float>(params[17]),
                                             static_cast<float>(params[18]), static_cast<int>(first),
                                             static_cast<int>(last), static_cast<int>(2 * h + 1), nullptr, rate,
                                             negative);
        }
        g = MakeGeometry(params, rate, static_cast<double>(size) + 2.0);
    }
    const int cycles = std::max(0, static_cast<int>(peaks.size()) - 1);
    if (usable)
        ShowLabel(progress, prefix + wxString::Format(_("Detected %d cycles"), cycles));

    // A growing vector of deques would copy every beat cut so far at each reallocation.
    beats.reserve(beats.size() + static_cast<size_t>(cycles));
    for (int i = 0; i < cycles; ++i) {
        if (i % 10 == 0)
            ShowLabel(progress, prefix + wxString::Format(_("  :Calculating Parameters for cycle# %d"), i));
        const long r = peaks[static_cast<size_t>(i)];
        CECGClassifierData record;
        const double polarity = negative ? -1.0 : 1.0;
        record.m_r_amplitude = polarity * data[static_cast<size_t>(r)];
        record.m_rr_interval = (peaks[static_cast<size_t>(i) + 1] - r) / static_cast<double>(rate);
        record.m_r_index = static_cast<int>(r);
        record.m_activity = 0.0;
        record.m_noise = 0.0;
        record.m_minimum = polarity * data[static_cast<size_t>(r)];
        record.m_block_time = block_time;
        record.m_block_number = block_number;

        if (g.valid && r + g.tail <= size && r - g.r0 > 0) {
            // The beat is the stretch of L samples that puts the R wave at R0. It is copied and
            // measured in one pass; the energy about the mean comes from sums about the first
            // sample, which keeps the cancellation small for signals with a large offset.
            auto in = data.begin() + (r - g.r0);
            std::deque<float> beat(static_cast<size_t>(g.length));
            const float origin = *in;
            float smallest = origin;
            float previous = origin;
            double sum = 0.0;
            double squares = 0.0;
            double length = 0.0;
            for (auto out = beat.begin(); out != beat.end(); ++out, ++in) {
                const float v = *in;
                *out = v;
                smallest = std::min(smallest, v);
                const double d = static_cast<double>(v) - origin;
                sum += d;
                squares += d * d;
                length += std::fabs(static_cast<double>(v) - previous);
                previous = v;
            }
            const double n = static_cast<double>(g.length);
            const double mean = origin + sum / n;
            const double energy = std::max(0.0, squares - sum * sum / n);
            // The size of the QRS deflection: the artifact limits hold it whichever way it points.
            record.m_r_amplitude = polarity * (data[static_cast<size_t>(r)] - mean);
            record.m_activity = length;
            record.m_noise = energy;
            record.m_minimum = mean - smallest;
            beats.push_back(std::move(beat));
        } else {
            // A beat too close to an end of the data keeps its place with an empty window, so
            // that window k always belongs to beat k.
            beats.emplace_back();
        }

        minima.m_r_amplitude = std::min(minima.m_r_amplitude, record.m_r_amplitude);
        minima.m_rr_interval = std::min(minima.m_rr_interval, record.m_rr_interval);
        minima.m_activity = std::min(minima.m_activity, record.m_activity);
        minima.m_noise = std::min(minima.m_noise, record.m_noise);
        minima.m_minimum = std::min(minima.m_minimum, record.m_minimum);
        maxima.m_r_amplitude = std::max(maxima.m_r_amplitude, record.m_r_amplitude);
        maxima.m_rr_interval = std::max(maxima.m_rr_interval, record.m_rr_interval);
        maxima.m_activity = std::max(maxima.m_activity, record.m_activity);
        maxima.m_noise = std::max(maxima.m_noise, record.m_noise);
        maxima.m_minimum = std::max(maxima.m_minimum, record.m_minimum);
        records.push_back(record);
    }
    records.push_back(minima);
    records.push_back(maxima);
    ShowLabel(progress, _("Done: Detecting R waves"));
    return 0;
}

int CAutoMarkCalculation::DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result,
                                                        float rate, const std::vector<double>& p) const
{
    return DetectECGPointsForSingleCycle(beat, result, rate, p, static_cast<long>(beat.size()));
}

int CAutoMarkCalculation::DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result,
                                                        float rate, const std::vector<double>& p, long end) const
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (result.size() < 38)
        result.resize(38, 0.0);
    const long n = static_cast<long>(beat.size());
    if (p.size() < ECG_PARAM_COUNT || !UsableRate(rate))
        return 0;
    const BeatGeometry g = MakeGeometry(p, rate, std::numeric_limits<double>::max());
    const double qrs = p[5] * rate / 1000.0;
    if (!g.valid || g.r0 >= n || !std::isfinite(qrs)) {
        std::fill(result.begin() + 5, result.end(), 0.0);
        return 0;
    }
    // The beat may be shorter than the geometry says, and the next beat may begin before its end:
    // every search stays inside the beat and before the next beat's onset (at least R itself).
    const long R = g.r0;
    const long E = std::max(std::min({g.length, n, end}), R + 1);
    const double pre = g.pre;
    const double pr = g.pr;

    // Isoelectric level, from the beat's own samples.
    double iso = 0.0;
    if (p[19] == 0.0) {
        double sum = 0.0;
        for (long j = 0; j < E; ++j)
            sum += beat[static_cast<size_t>(j)];
        iso = sum / static_cast<double>(E);
    } else if (p[19] == 1.0 && pre > 0.0) {
        double sum = 0.0;
        for (long j = 0; j < n && static_cast<double>(j) < pre; ++j)
            sum += beat[static_cast<size_t>(j)];
        iso = sum / pre;
    }
    result[37] = iso;
    // Threshold of a wave edge: a percentage of the way from iso to the reference value, or the
    // isoelectric level itself for a mode other than 0.
    auto edge = [&](double mode, double percent, double reference) {
        return static_cast<float>(mode == 0.0 ? iso + percent / 100.0 * (reference - iso) : iso);
    };

    // R, Q and S. A QRS pointing downwards (a QS complex, its fiducial point the deepest) has its
    // Q and S at that point; an upright one the lowest points on either side of R within the QRS
    // width.
    result[31] = R;
    const float rValue = beat[static_cast<size_t>(R)];
    const bool negative = rValue < iso;
    const long qrsSpan = qrs >= 1.0 ? static_cast<long>(std::min(qrs, static_cast<double>(n))) : 0;
    if (negative) {
        result[30] = R;
        result[32] = R;
    } else {
        result[30] = R - qrs / 2.0;
        result[32] = R + qrs / 2.0;
        float lowQ = rValue;
        float lowS = rValue;
        for (long m = 1; m < qrsSpan; ++m) {
            if (R - m >= 0 && beat[static_cast<size_t>(R - m)] < lowQ) {
                lowQ = beat[static_cast<size_t>(R - m)];
                result[30] = R - m;
            }
            if (R + m < E && beat[static_cast<size_t>(R + m)] < lowS) {
                lowS = beat[static_cast<size_t>(R + m)];
                result[32] = R + m;
            }
        }
    }
    const long Qi = Position(result[30], n);
    const long Si = std::min(Position(result[32], n), E - 1);
    result[32] = Si;

    // P peak: the highest point before Q within the longest P-R, above Q itself; without one the
    // beat shows no P wave. Neither does a highest point at the far end of the search (within a
    // fiftieth of it): the signal still rises there into the previous beat's T wave, which a P-R
    // window longer than the T-P interval reaches at a fast rate.
    const long limit = static_cast<long>(R - pr);
    long Pi = -1;
    {
        float high = beat[static_cast<size_t>(Qi)];
        long far = Qi;
        for (long j = Qi - 1; j > limit && j > 0; --j) {
            far = j;
            if (beat[static_cast<size_t>(j)] > high) {
                high = beat[static_cast<size_t>(j)];
                Pi = j;
            }
        }
        if (Pi >= 0 && Pi - far <= std::max(2L, (Qi - far) / 50))
            Pi = -1;
    }
    if (Pi < 0) {
        result[26] = result[27] = result[28] = kNone;
    } else {
        result[27] = Pi;
        const float pValue = beat[static_cast<size_t>(Pi)];
        // P end: a percentage of the P wave's height, like P begin.
        {
            const float thr = edge(p[21], p[22], pValue);
            long found = -1;
            for (long j = Pi + 1; j < Qi; ++j)
                if (beat[static_cast<size_t>(j)] <= thr) {
                    found = j;
                    break;
                }
            result[28] = found >= 0 ? found : (Pi + Qi) / 2;
        }
        // P begin: searched back from the P peak; an unmet level is retried once with a wider one.
        {
            auto search = [&](float thr) {
                for (long j = Pi - 1; j > limit && static_cast<double>(j) > pre && j >= 0; --j)
                    if (beat[static_cast<size_t>(j)] <= thr)
                        return j;
                return -1L;
            };
            long found = search(static_cast<float>(iso + p[20] / 100.0 * (pValue - iso)));
            if (found < 0) {
                if (p[20] > 0.0)
                    found = search(static_cast<float>(iso + 2.0 * p[20] / 100.0 * (pValue - iso)));
                else if (p[20] < 0.0)
                    found = search(static_cast<float>(iso));
                else
                    found = search(static_cast<float>(iso + 0.01 * (rValue - iso)));
            }
            if (found < 0)
                found = std::max(limit, 1L);
            // The P wave begins before its peak.
            result[26] = std::min(std::max(found, 1L), Pi);
        }
    }

    // Q begin and S end. Besides reaching its level, a search ends where the wave has run out:
    // once past the steepest slope next to Q (or S), at the first sample whose slope is no
    // steeper than those of the pre-P baseline. A PR segment lying a little below the level, or
    // an ST segment off it, thus ends the search at the edge of the QRS instead of letting it run
    // on into the P or T wave.
    {
        auto slope = [&](long j) {
            const long lo = std::max(j - 1, 0L);
            const long hi = std::min(j + 1, n - 1);
            return (static_cast<double>(beat[static_cast<size_t>(hi)]) - beat[static_cast<size_t>(lo)]) / 2.0;
        };
        double steep = 0.0;
        for (long j = Qi; j <= Si; ++j)
            steep = std::max(steep, std::fabs(slope(j)));
        double baseline = 0.0;
        for (long j = 1; static_cast<double>(j) < pre && j < n - 1; ++j)
            baseline = std::max(baseline, std::fabs(slope(j)));
        const double flat = std::clamp(baseline, 0.01 * steep, 0.1 * steep);
        // The steepest fall into Q and rise out of S within the QRS width; where there is none
        // steeper than the baseline, the wave's edge is the point itself.
        long fallQ = Qi;
        long riseS = Si;
        double fall = flat;
        double rise = flat;
        for (long m = 1; m < qrsSpan; ++m) {
            if (Qi - m >= 0 && -slope(Qi - m) > fall) {
                fall = -slope(Qi - m);
                fallQ = Qi - m;
            }
            if (Si + m < E && slope(Si + m) > rise) {
                rise = slope(Si + m);
                riseS = Si + m;
            }
        }
        auto levelled = [&](long j, bool past_edge) { return past_edge && std::fabs(slope(j)) <= flat; };

        const float thrQ = static_cast<float>(iso + p[24] / 100.0 * (rValue - iso));
        const float thrS = edge(p[25], p[26], rValue);
        long qBegin = 0;
        long sEnd = 0;
        for (long m = 1; m < qrsSpan; ++m) {
            if (qBegin < 1) {
                if (p[23] == 0.0) {
                    const long j = Qi - m;
                    if (m <= Qi && (beat[static_cast<size_t>(j)] >= thrQ || levelled(j, j <= fallQ)))
                        qBegin = j;
                } else if (m <= R && beat[static_cast<size_t>(R - m)] <= thrQ) {
                    qBegin = R - m;
                }
            }
            const long j = Si + m;
            if (sEnd < 1 && m <= Si && j < E && (beat[static_cast<size_t>(j)] >= thrS || levelled(j, j >= riseS)))
                sEnd = j;
        }
        const long M = std::max(0L, static_cast<long>(qrs) - 1);
        if (qBegin < 1)
            qBegin = Qi - M;
        if (sEnd < 1)
            sEnd = std::min(Si + M, E - 1);
        result[29] = qBegin;
        result[33] = sEnd;
        // The P wave has ended where the QRS begins.
        if (std::isfinite(result[28]) && result[28] > static_cast<double>(qBegin))
            result[28] = std::max(static_cast<double>(qBegin), result[26]);
    }
    const long sEnd = Position(result[33], n);

    // T peak, T begin and T end: the highest point after S, above S itself and above the level
    // the T wave ends at (a highest point below it is a T wave cut off before it rose, by the
    // next beat's onset); without one the beat shows no T wave. A T wave not back at its end
    // level before the window's end or the next beat's onset has no end.
    long Ti = -1;
    {
        float high = beat[static_cast<size_t>(Si)];
        for (long j = Si; j < E; ++j)
            if (beat[static_cast<size_t>(j)] > high) {
                high = beat[static_cast<size_t>(j)];
                Ti = j;
            }
        if (Ti >= 0 && !(high > edge(p[29], p[30], high)))
            Ti = -1;
    }
    if (Ti < 0) {
        result[34] = result[35] = result[36] = kNone;
    } else {
        result[35] = Ti;
        const float tValue = beat[static_cast<size_t>(Ti)];
        {
            const float thr = edge(p[27], p[28], tValue);
            long found = -1;
            for (long j = Ti; j > sEnd; --j)
                if (beat[static_cast<size_t>(j)] <= thr) {
                    found = j;
                    break;
                }
            // A T wave rising out of the S wave without coming down to its begin level first has
            // no begin: the ST segment and what runs from the T begin have no value then. The
            // T end is searched from the peak and does not need it.
            result[34] = found >= 0 ? static_cast<double>(found) : kNone;
        }
        {
            const float thr = edge(p[29], p[30], tValue);
            long found = -1;
            for (long j = Ti; j < E; ++j)
                if (beat[static_cast<size_t>(j)] <= thr) {
                    found = j;
                    break;
                }
            // A T wave still above its end level where the window or the next beat begins
            // outlasts it: its end is unknown (not the last sample searched).
            result[36] = found >= 0 ? static_cast<double>(found) : kNone;
        }
    }
    return CalculateECGParametersForSingleCycle(beat, result, rate, p);
}

int CAutoMarkCalculation::CalculateECGParametersForSingleCycle(const std::deque<float>& beat,
                                                               std::vector<double>& result, float rate,
                                                               const std::vector<double>& p) const
{
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (result.size() < 38)
        result.resize(38, 0.0);
    const long n = static_cast<long>(beat.size());
    if (p.size() < ECG_PARAM_COUNT || !UsableRate(rate) || n < 1)
        return 0;
    // A point without a value is -1.
    const auto point = [&](size_t e) { return std::isfinite(result[e]) ? Position(result[e], n) : -1L; };
    const long pBegin = point(26);
    const long pPeak = point(27);
    const long pEnd = point(28);
    const long qBegin = point(29);
    const long q = point(30);
    const long r = point(31);
    const long s = point(32);
    const long sEnd = point(33);
    const long tBegin = point(34);
    const long tPeak = point(35);
    const long tEnd = point(36);
    const double iso = result[37];
    const double ms = 1000.0 / rate;
    auto v = [&](long j) { return static_cast<double>(beat[static_cast<size_t>(j)]); };
    auto height = [&](long j) { return j < 0 ? kNone : v(j) - iso; };
    // From point a to point b; a wave's end before its begin has no duration.
    auto span = [&](long a, long b) { return a < 0 || b < 0 || b < a ? kNone : static_cast<double>(b - a) * ms; };

    result[14] = height(pPeak);
    result[15] = height(q);
    result[16] = height(r);
    result[17] = height(s);
    result[18] = height(tPeak);
    result[20] = result[16] - result[15];

    result[5] = span(pBegin, qBegin);
    result[6] = span(qBegin, sEnd);
    result[7] = span(qBegin, tEnd);
    result[9] = span(qBegin, r);
    result[10] = span(sEnd, tBegin);
    result[11] = span(tBegin, tEnd);
    result[12] = span(pBegin, pEnd);
    result[22] = span(q, tPeak);

    const double stAt = s + p[9] * rate / 1000.0;
    result[19] = (s >= 0 && stAt >= 0.0 && stAt < static_cast<double>(n)) ? v(static_cast<long>(stAt)) : -1.0;

    // Corrected QT.
    result[8] = -1.0;
    if (result[3] > 0.0) {
        const double qt = result[7];
        const double rr = result[3] / 1000.0;
        if (p[10] == 0.0)
            result[8] = qt / std::sqrt(rr);
        else if (p[10] == 1.0)
            result[8] = qt / std::pow(rr, 1.0 / 3.0);
        else if (p[10] == 2.0)
            result[8] = qt + 154.0 * (1.0 - rr);
        else if (p[10] == 3.0)
            result[8] = qt + 1.75 * (result[2] - 60.0);
    }

    result[23] = q >= 0 && sEnd >= 0 && tEnd > sEnd ? (FindMinIndex(sEnd, tEnd, beat) - q) * ms : kNone;

    if (tBegin >= 0 && tEnd >= 0) {
        double area = 0.0;
        for (long j = std::max(tBegin + 1, 1L); j < tEnd; ++j)
            area += v(j) + v(j - 1) - 2.0 * iso;
        result[21] = area * 1000.0 / (2.0 * rate);
    } else {
        result[21] = kNone;
    }

    // Without a T end (the T wave outlasts the beat) nothing measured up to it has a value.
    if (tEnd < 0)
        for (const size_t e : {7, 8, 11, 21, 23})
            result[e] = kNone;

    // Steepest upstroke from Q to R.
    if (q >= 0 && r >= 0 && q < r) {
        CTvxDerivativeMath slope(v(q), rate);
        for (long j = q; j < r; ++j)
            slope.AddData(v(j));
        result[24] = slope.Max();
    } else {
        result[24] = 0.0;
    }
    return 0;
}
