#include "analysis/CErgGroups.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "dsp/Median.h"
#include "dsp/SampleGaps.h"

#include <wx/intl.h>

namespace {

const std::vector<float> kNoAverage;

// A window bound in samples, within 0 .. length.
long ErgBound(double ms, double rate, long length)
{
    const double at = ms * rate / 1000.0;
    if (!std::isfinite(at))
        return 0;
    return static_cast<long>(std::clamp(std::trunc(at), 0.0, static_cast<double>(length)));
}

// The z for which a standard normal deviate exceeds z with probability `p` (bisection on erfc).
double UpperQuantile(double p)
{
    double lo = 0.0, hi = 40.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2.0;
        (0.5 * std::erfc(mid / std::sqrt(2.0)) > p ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}

// How far the extreme of `samples` values of noise of SD 1 reaches by chance one time in a
// thousand, at most (the union bound over the samples).
double ChanceExtreme(long samples)
{
    return samples > 0 ? UpperQuantile(1e-3 / static_cast<double>(samples)) : 0.0;
}

// The SD of the noise on one sweep's first `n` samples, from the scatter of each sample about the
// line through its two neighbours: for white noise of SD s the second difference
// x[j-1] - 2 x[j] + x[j+1] has the SD s * sqrt(6), and the median size of a normal deviate is 0.6745
// of its SD. The median passes over the few samples where the response bends sharply (the turns of
// the waves, the oscillatory potentials), and a straight drift leaves no second difference. NaN
// for fewer than three samples.
double SweepNoise(const std::deque<float>& data, size_t n)
{
    n = std::min(n, data.size());
    if (n < 3)
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> bends;
    bends.reserve(n - 2);
    auto previous = data.begin(), value = std::next(previous), next = std::next(value);
    for (size_t j = 1; j + 1 < n; ++j, ++previous, ++value, ++next)
        bends.push_back(std::fabs(static_cast<double>(*previous) - 2.0 * *value + *next));
    return robust::Median(bends) / (0.6744897501960817 * std::sqrt(6.0));
}

// The oscillatory potentials are wavelets of 100 to 150 Hz on the b-wave's rise; the b-wave is
// the slow wave beneath them. A Gaussian of this SD (ms) passes the slow wave and keeps under a
// tenth of a wavelet of 100 Hz (exp(-2 pi^2 sd^2 f^2): 9 % at 100 Hz, 1 % at 140).
constexpr double kWaveletSmoothingMs = 3.5;
// Wavelets: this many excursions of the average from its smoothed trace beyond the noise's
// reach, alternately above and below, each beginning within kWaveletSpacingMs of the one before
// (half a wavelet of 100 Hz and more). The smoothing's own departure from a smooth wave (its
// curvature times the SD squared over two) changes sign at the wave's bends, tens of ms apart, and
// from a single sharp sample twice, one sample either side.
constexpr int kWaveletExcursions = 4;
constexpr double kWaveletSpacingMs = 6.0;

// `average` smoothed by a Gaussian of `sd` samples (over three of them either side, the weights
// taken anew where the average ends).
std::vector<double> Smoothed(const std::vector<float>& average, double sd)
{
    const long n = static_cast<long>(average.size());
    const long reach = static_cast<long>(std::ceil(3.0 * sd));
    std::vector<double> weights(static_cast<size_t>(reach) + 1);
    for (long k = 0; k <= reach; ++k)
        weights[static_cast<size_t>(k)] = std::exp(-0.5 * std::pow(static_cast<double>(k) / sd, 2.0));
    std::vector<double> out(average.size(), 0.0);
    for (long i = 0; i < n; ++i) {
        double sum = 0.0, total = 0.0;
        for (long j = std::max(0L, i - reach); j <= std::min(n - 1, i + reach); ++j) {
            const double w = weights[static_cast<size_t>(std::labs(j - i))];
            sum += w * average[static_cast<size_t>(j)];
            total += w;
        }
        out[static_cast<size_t>(i)] = sum / total;
    }
    return out;
}

// Whether samples [from, to) of `average` carry wavelets beyond `reach` about `smooth`.
bool CarriesWavelets(const std::vector<float>& average, const std::vector<double>& smooth, long from, long to,
                     double reach, long spacing)
{
    int sign = 0, run = 0;
    long started = 0;
    for (long i = std::max(0L, from); i < std::min(to, static_cast<long>(average.size())); ++i) {
        const double r = average[static_cast<size_t>(i)] - smooth[static_cast<size_t>(i)];
        const int now = r > reach ? 1 : r < -reach ? -1 : 0;
        if (now == 0 || now == sign)
            continue;
        run = sign != 0 && i - started <= spacing ? run + 1 : 1;
        if (run >= kWaveletExcursions)
            return true;
        sign = now;
        started = i;
    }
    return false;
}

} // namespace

void CErgGroups::SetSweeps(std::vector<CERGClassifierData> sweeps, std::vector<const std::deque<float>*> data)
{
    m_sweeps = std::move(sweeps);
    m_data = std::move(data);
    m_averages.clear();
    m_noise.clear();
    m_one_sweep.clear();
    m_ranges.clear();
    m_holds_gap.clear();
    m_gap_sweeps.clear();
    m_group_count = 0;
    m_longest = 0;
}

void CErgGroups::Clear()
{
    SetSweeps({}, {});
}

const std::deque<float>* CErgGroups::SweepData(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_data.size() ? m_data[static_cast<size_t>(i)] : nullptr;
}

void CErgGroups::CreateGroupsIfMissing()
{
    if (m_sweeps.empty())
        return;
    const CERGClassifierData& probe = m_sweeps.size() > 1 ? m_sweeps[1] : m_sweeps[0];
    if (probe.m_group == 0) {
        int group = 1;
        int position = 0;
        for (size_t i = 0; i < m_sweeps.size(); ++i) {
            if (i > 0 && m_sweeps[i].m_time_offset > kGroupGap) {
                ++group;
                position = 0;
            }
            m_sweeps[i].m_group = group;
            m_sweeps[i].m_group_index = ++position;
        }
    }
    m_group_count = 0;
    for (const CERGClassifierData& sweep : m_sweeps)
        m_group_count = std::max(m_group_count, sweep.m_group);
    m_longest = 0;
    m_ranges.assign(m_data.size(), {0.0f, 0.0f});
    m_holds_gap.assign(m_data.size(), false);
    for (size_t i = 0; i < m_data.size(); ++i) {
        const std::deque<float>* data = m_data[i];
        if (!data || data->empty())
            continue;
        m_longest = std::max(m_longest, static_cast<long>(data->size()));
        // The range of the values a sweep holds: a gap (samples without a value) has none.
        bool any = false;
        float lo = 0.0f, hi = 0.0f;
        for (const float v : *data) {
            if (!std::isfinite(v)) {
                m_holds_gap[i] = true;
                continue;
            }
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
        m_ranges[i] = {lo, hi};
    }
    m_gap_sweeps.assign(static_cast<size_t>(m_group_count), 0);
    m_averages.assign(static_cast<size_t>(m_group_count), std::vector<float>());
    m_noise.assign(static_cast<size_t>(m_group_count), std::numeric_limits<double>::quiet_NaN());
}

void CErgGroups::SweepRange(int i, double& min, double& max) const
{
    min = max = 0.0;
    if (i >= 0 && static_cast<size_t>(i) < m_ranges.size()) {
        min = m_ranges[static_cast<size_t>(i)].first;
        max = m_ranges[static_cast<size_t>(i)].second;
    }
}

std::vector<int> CErgGroups::SweepsOfGroup(int k) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_sweeps.size(); ++i)
        if (m_sweeps[i].m_group == k + 1)
            out.push_back(static_cast<int>(i));
    return out;
}

void CErgGroups::AverageSweeps(int k, const std::vector<int>& sweeps, const std::vector<bool>& checked)
{
    if (k < 0 || static_cast<size_t>(k) >= m_averages.size())
        return;
    std::vector<float>& average = m_averages[static_cast<size_t>(k)];
    std::vector<double> sum;
    int count = 0;
    int gaps = 0;
    for (size_t e = 0; e < sweeps.size(); ++e) {
        const int i = sweeps[e];
        if (i < 0 || static_cast<size_t>(i) >= m_sweeps.size())
            continue;
        const bool on = e < checked.size() && checked[e];
        m_sweeps[static_cast<size_t>(i)].m_included = on;
        if (!on)
            continue;
        // A sweep over a gap of the recording stays selected but has no part in the average:
        // its samples without a value would leave the average none there.
        if (HoldsGap(i)) {
            ++gaps;
            continue;
        }
        if (sum.empty())
            sum.assign(static_cast<size_t>(m_longest), 0.0);
        ++count;
        if (const std::deque<float>* data = SweepData(i)) {
            const size_t n = std::min(data->size(), sum.size());
            auto value = data->begin();
            for (size_t j = 0; j < n; ++j, ++value)
                sum[j] += *value;
        }
    }
    average.clear();
    if (static_cast<size_t>(k) < m_gap_sweeps.size())
        m_gap_sweeps[static_cast<size_t>(k)] = gaps;
    if (static_cast<size_t>(k) < m_noise.size())
        m_noise[static_cast<size_t>(k)] = std::numeric_limits<double>::quiet_NaN();
    if (static_cast<size_t>(k) < m_one_sweep.size())
        m_one_sweep[static_cast<size_t>(k)] = false;
    if (count == 0)
        return;
    average.reserve(sum.size());
    for (double v : sum)
        average.push_back(static_cast<float>(v / count));

    // The sweeps' departures from their average, each less its own straight line.
    double squares = 0.0, dof = 0.0;
    int with_samples = 0;
    const std::deque<float>* only = nullptr;
    for (size_t e = 0; e < sweeps.size(); ++e) {
        const int i = sweeps[e];
        const std::deque<float>* data = e < checked.size() && checked[e] && !HoldsGap(i) ? SweepData(i) : nullptr;
        const size_t n = data ? std::min(data->size(), average.size()) : 0;
        if (n < 3)
            continue;
        ++with_samples;
        only = data;
        double sj = 0.0, sd = 0.0;
        for (size_t j = 0; j < n; ++j) {
            sj += static_cast<double>(j);
            sd += (*data)[j] - average[j];
        }
        const double mj = sj / static_cast<double>(n), md = sd / static_cast<double>(n);
        double sjj = 0.0, sjd = 0.0, sdd = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double dj = static_cast<double>(j) - mj, dd = (*data)[j] - average[j] - md;
            sjj += dj * dj;
            sjd += dj * dd;
            sdd += dd * dd;
        }
        squares += sdd - (sjj > 0.0 ? sjd * sjd / sjj : 0.0);
        dof += static_cast<double>(n) - 2.0;
    }
    // A departure from the mean of m sweeps has (m - 1)/m of one sweep's noise variance, and the
    // average carries 1/m of it.
    if (static_cast<size_t>(k) >= m_noise.size())
        return;
    if (with_samples >= 2 && dof > 0.0)
        m_noise[static_cast<size_t>(k)] =
            std::sqrt(std::max(0.0, squares) / dof / static_cast<double>(with_samples - 1));
    else if (with_samples == 1 && count == 1) {
        // The average is that one sweep: its noise is the sweep's own.
        m_noise[static_cast<size_t>(k)] = SweepNoise(*only, average.size());
        if (static_cast<size_t>(k) < m_one_sweep.size())
            m_one_sweep[static_cast<size_t>(k)] = true;
    }
}

bool CErgGroups::HoldsGap(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_holds_gap.size() && m_holds_gap[static_cast<size_t>(i)];
}

int CErgGroups::GapSweeps(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_gap_sweeps.size() ? m_gap_sweeps[static_cast<size_t>(k)] : 0;
}

bool CErgGroups::NoiseOfOneSweep(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_one_sweep.size() && m_one_sweep[static_cast<size_t>(k)];
}

double CErgGroups::AverageNoise(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_noise.size() ? m_noise[static_cast<size_t>(k)]
                                                             : std::numeric_limits<double>::quiet_NaN();
}

void CErgGroups::AverageAllGroups()
{
    m_averages.assign(static_cast<size_t>(m_group_count), std::vector<float>());
    m_noise.assign(static_cast<size_t>(m_group_count), std::numeric_limits<double>::quiet_NaN());
    m_one_sweep.assign(static_cast<size_t>(m_group_count), false);
    // One pass over the sweeps, so that many empty groups cost nothing.
    std::vector<std::vector<int>> members(static_cast<size_t>(m_group_count));
    for (size_t i = 0; i < m_sweeps.size(); ++i) {
        const int g = m_sweeps[i].m_group;
        if (g >= 1 && g <= m_group_count)
            members[static_cast<size_t>(g - 1)].push_back(static_cast<int>(i));
    }
    for (int k = 0; k < m_group_count; ++k) {
        const std::vector<int>& list = members[static_cast<size_t>(k)];
        if (list.empty())
            continue;
        std::vector<bool> checked;
        for (int i : list)
            checked.push_back(m_sweeps[static_cast<size_t>(i)].m_included);
        AverageSweeps(k, list, checked);
    }
}

const std::vector<float>& CErgGroups::Average(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_averages.size() ? m_averages[static_cast<size_t>(k)] : kNoAverage;
}

std::vector<double> CErgGroups::WaveRow(const std::vector<float>& average, const std::vector<double>& windows_ms,
                                        double rate, double noise, wxString* why, bool one_sweep)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> row(ROW_SIZE, 0.0);
    const long n = static_cast<long>(average.size());
    const auto window = [&](size_t i) { return ErgBound(i < windows_ms.size() ? windows_ms[i] : nan, rate, n); };
    const long a0 = window(0), a1 = window(1), b0 = window(2), b1 = window(3);
    long a_index = -1, b_index = -1;
    for (long i = a0; i < a1; ++i)
        if (a_index < 0 || average[static_cast<size_t>(i)] < average[static_cast<size_t>(a_index)])
            a_index = i;
    // The average is held in single precision: a wave within its rounding (a few millionths of
    // its largest value) is none, even where the noise is 0.
    double largest = 0.0;
    for (float v : average)
        largest = std::max(largest, std::fabs(static_cast<double>(v)));
    const double rounding = 1e-6 * largest;
    // The b-wave is read on the slow wave: where oscillatory potentials ride its rise (from the
    // a-wave, or the a-wave's window, to the end of the b-wave's window), on the average smoothed
    // below them; a crest of theirs is no b-wave (one of 95 uV at 74 ms stood above a b-wave of 80
    // uV at 80 ms).
    std::vector<double> slow;
    if (b1 > b0 && rate > 0.0) {
        const double sd = kWaveletSmoothingMs * rate / 1000.0;
        const double reach = ChanceExtreme(b1 - std::max(0L, a_index >= 0 ? a_index : a0)) *
                                 (std::isfinite(noise) && noise > 0.0 ? noise : 0.0) +
                             rounding;
        const long spacing = std::max(1L, std::lround(kWaveletSpacingMs * rate / 1000.0));
        if (sd >= 1.0) {
            std::vector<double> smooth = Smoothed(average, sd);
            if (CarriesWavelets(average, smooth, a_index >= 0 ? a_index : a0, b1, reach, spacing))
                slow = std::move(smooth);
        }
    }
    const auto B = [&](long i) {
        return slow.empty() ? static_cast<double>(average[static_cast<size_t>(i)]) : slow[static_cast<size_t>(i)];
    };
    for (long i = b0; i < b1; ++i)
        if (b_index < 0 || B(i) > B(b_index))
            b_index = i;
    // The baseline is the straight line from the level at the flash to the average's last sample
    // (the response over), so that a drifting baseline makes no wave. The level at the flash is
    // the median of the samples of the first 5 ms, before the a-wave's window, three at least,
    // at the time of the sample (or the two) it is: the flash's own artefact over a millisecond or
    // two is none of it (1000 uV on the first millisecond read "no b-wave" beside a b-wave of 80
    // uV, or "no response"), the response has not begun, and on a drifting baseline the median's
    // sample lies on the drift's line.
    double flash_level = n > 0 ? static_cast<double>(average.front()) : 0.0;
    double flash_at = 0.0;
    const long quiet = a0 >= 3 ? std::min(a0, std::max(3L, std::lround(0.005 * rate))) : 0;
    if (quiet >= 3 && quiet < n) {
        std::vector<long> order(static_cast<size_t>(quiet));
        for (long i = 0; i < quiet; ++i)
            order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(), [&](long x, long y) {
            return average[static_cast<size_t>(x)] < average[static_cast<size_t>(y)];
        });
        const long upper = order[order.size() / 2];
        const long lower = order.size() % 2 == 0 ? order[order.size() / 2 - 1] : upper;
        flash_level = 0.5 * (static_cast<double>(average[static_cast<size_t>(lower)]) + average[static_cast<size_t>(upper)]);
        flash_at = 0.5 * static_cast<double>(lower + upper);
    }
    const auto baseline = [&](long i) {
        return n > 1 ? flash_level + (static_cast<double>(average.back()) - flash_level) *
                                         (static_cast<double>(i) - flash_at) / (static_cast<double>(n - 1) - flash_at)
                     : flash_level;
    };
    // A response stands out of the noise when B - A does, less the baseline's own rise between the
    // two (a sweep drifting 0.1 uV/ms rises 5 uV from an a-wave's window to a b-wave's).
    if (a_index >= 0 && b_index >= 0 && std::isfinite(noise) && noise > 0.0) {
        double chance = (ChanceExtreme(a1 - a0) + ChanceExtreme(b1 - b0)) * noise + rounding;
        if (one_sweep) {
            // The largest rise above the baseline after the b-wave, from a low to a later high.
            double lowest = HUGE_VAL, rise = 0.0;
            for (long j = b_index; j < n; ++j) {
                const double above = average[static_cast<size_t>(j)] - baseline(j);
                lowest = std::min(lowest, above);
                rise = std::max(rise, above - lowest);
            }
            chance = std::max(chance, kOneSweepReturns * rise + rounding);
        }
        const double amplitude = B(b_index) - average[static_cast<size_t>(a_index)] -
                                 (baseline(b_index) - baseline(a_index));
        if (!(amplitude > chance)) {
            if (why)
                *why = wxString::Format(_("no response: B - A is %s uV, noise alone reaches %s uV"),
                                        wxString(numtext::FormatFixed(amplitude, 1)), wxString(numtext::FormatFixed(chance, 1)));
            a_index = b_index = -1;
        }
    }
    // Each wave on its own, once the response stands out. The a-wave is a trough below the
    // baseline and the b-wave a peak from which the average falls back towards it later in the sweep, each by
    // more than the noise reaches by chance in the window searched (and, for the fall, in the
    // rest of the sweep). A b-wave without an a-wave then has no trough at its window's start,
    // and an a-wave alone (the b-wave blocked) no peak where its slow recovery levels off.
    bool a_found = a_index >= 0;
    if (a_found && b_index >= 0 && std::isfinite(noise) && noise >= 0.0) {
        const double depth = baseline(a_index) - average[static_cast<size_t>(a_index)];
        const double chance = ChanceExtreme(a1 - a0) * noise + rounding;
        if (!(depth > chance)) {
            if (why)
                *why = wxString::Format(_("no a-wave: the trough lies %s uV below the baseline, noise alone reaches %s uV"),
                                        wxString(numtext::FormatFixed(depth, 1)), wxString(numtext::FormatFixed(chance, 1)));
            a_found = false;
        }
        if (b_index + 1 < n) {
            double after = HUGE_VAL;
            for (long j = b_index + 1; j < n; ++j)
                after = std::min(after, average[static_cast<size_t>(j)] - baseline(j));
            const double fall = B(b_index) - baseline(b_index) - after;
            const double reach = (ChanceExtreme(b1 - b0) + ChanceExtreme(n - b_index - 1)) * noise + rounding;
            if (!(fall > reach)) {
                if (why)
                    *why += (why->empty() ? wxString() : wxString("; ")) +
                            wxString::Format(_("no b-wave: the average falls %s uV after its highest point, noise alone reaches %s uV"),
                                             wxString(numtext::FormatFixed(fall, 1)), wxString(numtext::FormatFixed(reach, 1)));
                b_index = -1;
            }
        }
    }
    // Without an a-wave in its window the b-wave is measured from the baseline beneath it.
    const double a_level = a_index < 0 || b_index < 0 ? nan
                           : a_found                  ? average[static_cast<size_t>(a_index)]
                                                      : baseline(b_index);
    if (!a_found)
        a_index = -1;
    row[A_WAVE] = a_index >= 0 ? average[static_cast<size_t>(a_index)] : nan;
    row[B_WAVE] = b_index >= 0 ? B(b_index) : nan;
    row[A_INDEX] = a_index >= 0 ? static_cast<double>(a_index) : nan;
    row[B_INDEX] = b_index >= 0 ? static_cast<double>(b_index) : nan;
    row[AMPLITUDE] = row[B_WAVE] - a_level;
    row[TIME_TO_A] = row[A_INDEX] * 1000.0 / rate;
    row[IMPLICIT_TIME] = row[B_INDEX] * 1000.0 / rate;
    return row;
}

std::vector<double> CErgGroups::GroupRow(int k, const std::vector<double>& windows_ms, double rate, wxString* why) const
{
    wxString reason;
    std::vector<double> row = WaveRow(Average(k), windows_ms, rate, AverageNoise(k), &reason, NoiseOfOneSweep(k));
    if (const int gaps = GapSweeps(k); gaps > 0) {
        const wxString left =
            Average(k).empty()
                ? wxString(_("no average: every selected sweep holds a gap in the recording"))
                : wxString::Format(wxPLURAL("%d sweep over a gap in the recording left out of the average",
                                            "%d sweeps over a gap in the recording left out of the average", gaps),
                                   gaps);
        reason = reason.empty() ? left : left + wxT("; ") + reason;
    }
    if (why)
        *why = reason;
    return row;
}

std::vector<std::vector<double>> CErgGroups::Rows(const std::vector<double>& windows_ms, double rate,
                                                  const std::vector<double>& lights, std::vector<wxString>* why) const
{
    std::vector<std::vector<double>> rows;
    rows.reserve(static_cast<size_t>(m_group_count));
    if (why)
        why->clear();
    for (int k = 0; k < m_group_count; ++k) {
        wxString reason;
        rows.push_back(GroupRow(k, windows_ms, rate, &reason));
        if (why)
            why->push_back(reason);
        rows.back()[LIGHT] = static_cast<size_t>(k) < lights.size() ? lights[static_cast<size_t>(k)] : k + 1.0;
    }
    return rows;
}

bool CErgGroups::ReadLight(const wxString& text, double& light)
{
    return typednumber::Read(text, light);
}

std::string CErgGroups::ExportText() const
{
    size_t lines = 0;
    for (const std::vector<float>& average : m_averages)
        lines = std::max(lines, average.size());
    if (lines == 0)
        return std::string();
    std::string text = "Average ERG Group Data\n";
    for (size_t k = 0; k < m_averages.size(); ++k)
        text += "Group" + std::to_string(k + 1) + ",";
    text += "\n";
    for (size_t j = 0; j < lines; ++j) {
        for (const std::vector<float>& average : m_averages) {
            if (j < average.size())
                text += numtext::FormatFixed(average[j], 6);
            text += ",";
        }
        text += "\n";
    }
    text += "\n";
    return text;
}
