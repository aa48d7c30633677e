#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/ECGWaveSteps.h"
#include "dsp/Median.h"

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The entries a clipped wave decides, the amplifier's limit's, not the heart's: a clipped R's
// R Amp., QR and QR Amp.; a clipped S's S Amp. and the ST height read from S.
void EmptyClippedEntries(std::vector<double>& row, int waves)
{
    if (waves & kECGClippedR)
        for (const size_t e : {9u, 16u, 20u})
            row[e] = kNoValue;
    if (waves & kECGClippedS)
        for (const size_t e : {17u, 19u})
            row[e] = kNoValue;
}

bool UsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// The ST height is read at S plus the ST point; past the beat it has no value. (The per-beat
// algorithm writes -1 there, which in an amplitude column would read as a height.)
void MarkMissingSTHeight(std::vector<double>& row, double rate, const std::vector<double>& params, size_t length)
{
    if (row.size() < kECGRowSize || params.size() <= 9)
        return;
    const double at = row[32] + params[9] * rate / 1000.0;
    if (!(at >= 0.0 && at < static_cast<double>(length)))
        row[19] = kNoValue;
}

// The standard error of the mean of `count` values from their sum and the sum of their squares
// (0 for fewer than two).
double StandardError(double sum, double squares, double count)
{
    if (count < 2.0)
        return 0.0;
    return std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 1.0)) / count);
}

// The sums of one group's beats: each beat adds to the samples before its own next beat's onset
// (so the mean there holds what belongs to the beats behind it, and the count how many they are)
// and, for the samples fewer than two beats reach, to the sums of the whole window as it was cut.
// A beat whose window opens on the T wave of a beat of another kind adds nothing before where
// that wave may still run (its own start), to either.
class ECGBeatSums
{
public:
    // `lag`: the spread is that of each sample's step from the sample `lag` before it; the onset
    // spread that of the step from `onset_lag` before it of the beat averaged over `smooth`
    // samples either side, its tilt reckoned about `centre`.
    ECGBeatSums(size_t length, long lag, long onset_lag = 1, long smooth = 0, double centre = 0.0)
        : m_own(length, 0.0), m_whole(length, 0.0), m_steps(length, 0.0), m_squares(length, 0.0),
          m_tilted(length, 0.0), m_slopes(length, 0.0), m_slopes2(length, 0.0), m_offs(length, 0.0),
          m_offs2(length, 0.0), m_onset_steps(length, 0.0), m_onset_squares(length, 0.0), m_whole_counts(length, 0),
          m_counts(length, 0), m_stepped(length, 0), m_onset_stepped(length, 0), m_lag(std::max(lag, 1L)),
          m_onset_lag(std::max(onset_lag, 1L)), m_smooth(std::max(smooth, 0L)), m_centre(centre)
    {
    }

    // Beat `window`, averaged from `from` up to `own`, its baseline `under` it (sloping by `slope`
    // per sample from `level` at `centre`, the baseline stretch's middle) and its samples there
    // holding noise of variance `noise2`.
    void Add(const std::deque<float>& window, long from, const ECGBeatEnd& own,
             const CECGGroupAverager::BaselineShape& under, double level, double centre, double noise2)
    {
        const double slope = under.m_slope;
        const size_t start = std::min(window.size(), static_cast<size_t>(std::max(from, 0L)));
        const size_t stop = std::min(window.size(), static_cast<size_t>(std::max(own.m_end, 0L)));
        AddOnsetSteps(window, start, stop, under);
        for (size_t i = start; i < window.size(); ++i) {
            m_whole[i] += window[i];
            ++m_whole_counts[i];
            if (i < stop) {
                m_own[i] += window[i];
                ++m_counts[i];
                const double x = static_cast<double>(i) - centre;
                const double off = window[i] - level - (slope * x + under.m_curve * x * (x - under.m_apart));
                m_offs[i] += off;
                m_offs2[i] += off * off;
                if (i >= start + static_cast<size_t>(m_lag)) {
                    const double step = static_cast<double>(window[i]) - window[i - static_cast<size_t>(m_lag)];
                    m_steps[i] += step;
                    m_squares[i] += step * step;
                    m_tilted[i] += slope * step;
                    m_slopes[i] += slope;
                    m_slopes2[i] += slope * slope;
                    ++m_stepped[i];
                }
            }
        }
        m_slope += slope;
        m_curve += under.m_curve;
        m_curve_apart += under.m_curve * under.m_apart;
        m_noise2 += noise2;
        if (m_beats == 0 || own.m_end < m_first.m_end)
            m_first = own;
        if (m_beats == 0 || own.m_end > m_last.m_end)
            m_last = own;
        ++m_beats;
    }

    // The average with the group's tilt taken off about `centre` (the baseline stretch's middle):
    // the mean of its beats' tilts, also where fewer of them reach a sample, so that one beat's
    // own does not tilt the samples only it and a few others reach. Of that tilt only the part
    // beyond three times the average's noise is taken off: nearer the stretch the beat stays as
    // it was, as a shift the noise hides cannot be told from one it made.
    void Finish(ECGGroupAverage& out, double centre) const
    {
        out.m_average.clear();
        out.m_spread.clear();
        out.m_level_spread.clear();
        out.m_onset_spread.clear();
        const double beats = std::max(m_beats, 1);
        const double slope = m_slope / beats;
        const double hidden = 3.0 * std::sqrt(m_noise2) / beats;
        out.m_counts = m_counts;
        for (size_t i = 0; i < m_own.size(); ++i) {
            // A sample two beats or more reach holds their mean. One that only one beat of several
            // reaches would hold that beat's own trace, its noise and swings whole, where the
            // spreads below (0 for fewer than two) say, as past every beat's own end, that no beat
            // is averaged on its own: it holds the window as cut over all of them, as such a
            // sample does (in atrial fibrillation at 150 bpm under an electrode in motion, a swing
            // 60 uV deep on the samples only the beat after the longest R-R reached was read as a
            // second lobe, and the T wave ended 49 ms late). A group of one beat is that beat.
            const bool own = m_counts[i] >= 2 || (m_counts[i] == 1 && m_beats == 1);
            if (!own)
                out.m_counts[i] = 0;
            const double mean = own ? m_own[i] / m_counts[i] : m_whole[i] / std::max(m_whole_counts[i], 1);
            const double x = static_cast<double>(i) - centre;
            const double tilt = slope * x + (m_curve * x - m_curve_apart) * x / beats;
            const double off = std::abs(tilt) > hidden ? tilt - std::copysign(hidden, tilt) : 0.0;
            out.m_average.push_back(static_cast<float>(mean - off));
            // The spread of the beats' steps over the lag, each with its own tilt taken off
            // (y = x - s L): the sums of y and y squared follow from those of x, x squared, s x, s
            // and s squared.
            const double l = static_cast<double>(m_lag);
            const double spread = StandardError(m_steps[i] - l * m_slopes[i],
                                                m_squares[i] - 2.0 * l * m_tilted[i] + l * l * m_slopes2[i],
                                                m_stepped[i]);
            out.m_spread.push_back(static_cast<float>(spread));
            // The spread of the beats' samples about their own baselines.
            out.m_level_spread.push_back(static_cast<float>(StandardError(m_offs[i], m_offs2[i], m_counts[i])));
            out.m_onset_spread.push_back(
                static_cast<float>(StandardError(m_onset_steps[i], m_onset_squares[i], m_onset_stepped[i])));
        }
        out.m_end = m_first;
        out.m_last_end = m_last;
    }

private:
    // The steps over the onset lag of the beat's running mean over `m_smooth` either side, with
    // the beat's tilt and bend under it taken off, from `start` up to `stop`.
    void AddOnsetSteps(const std::deque<float>& window, size_t start, size_t stop,
                       const CECGGroupAverager::BaselineShape& under)
    {
        const long size = static_cast<long>(window.size());
        std::vector<double> heights;
        heights.reserve(stop);
        double run = 0.0;
        long lo = static_cast<long>(start);
        long hi = lo - 1;
        for (size_t i = start; i < stop; ++i) {
            const long at = static_cast<long>(i);
            while (hi < std::min(at + m_smooth, size - 1))
                run += window[static_cast<size_t>(++hi)];
            for (; lo < at - m_smooth; ++lo)
                run -= window[static_cast<size_t>(lo)];
            const double x = static_cast<double>(i) - m_centre;
            heights.push_back(run / static_cast<double>(hi - lo + 1) - under.m_slope * x -
                              under.m_curve * x * (x - under.m_apart));
            if (i >= start + static_cast<size_t>(m_onset_lag)) {
                const double step = heights[i - start] - heights[i - start - static_cast<size_t>(m_onset_lag)];
                m_onset_steps[i] += step;
                m_onset_squares[i] += step * step;
                ++m_onset_stepped[i];
            }
        }
    }

    std::vector<double> m_own;
    std::vector<double> m_whole;
    std::vector<double> m_steps;
    std::vector<double> m_squares;
    std::vector<double> m_tilted;
    std::vector<double> m_slopes;
    std::vector<double> m_slopes2;
    std::vector<double> m_offs;
    std::vector<double> m_offs2;
    std::vector<double> m_onset_steps;
    std::vector<double> m_onset_squares;
    std::vector<int> m_whole_counts;
    double m_slope = 0.0;
    double m_curve = 0.0;
    double m_curve_apart = 0.0;
    double m_noise2 = 0.0;
    std::vector<int> m_counts;
    std::vector<int> m_stepped;
    std::vector<int> m_onset_stepped;
    long m_lag = 1;
    long m_onset_lag = 1;
    long m_smooth = 0;
    double m_centre = 0.0;
    int m_beats = 0;
    ECGBeatEnd m_first;
    ECGBeatEnd m_last;
};

} // namespace

CECGGroupAverager::CECGGroupAverager(const CECGClassifier& classifier, const std::vector<std::deque<float>>& windows,
                                     CECGClassifier::BlockRate rate)
    : m_classifier(classifier), m_windows(windows), m_rate(std::move(rate))
{
    const std::vector<CECGClassifierData>& beats = m_classifier.m_classifier_data;
    const size_t count = m_windows.size();
    m_gapped.assign(count, 0);
    m_clip_high.assign(count, {});
    m_clip_low.assign(count, {});
    const auto block_of = [&](size_t k) { return k < beats.size() ? beats[k].m_block_number : -1; };
    // The highest and lowest value of each block's windows, the gaps apart.
    std::vector<std::pair<int, std::pair<float, float>>> extremes;
    for (size_t k = 0; k < count; ++k) {
        const std::deque<float>& window = m_windows[k];
        auto at = std::find_if(extremes.begin(), extremes.end(), [&](const auto& e) { return e.first == block_of(k); });
        for (const float v : window) {
            if (!std::isfinite(v)) {
                m_gapped[k] = 1;
                continue;
            }
            if (at == extremes.end()) {
                extremes.push_back({block_of(k), {v, v}});
                at = extremes.end() - 1;
            }
            at->second.first = std::max(at->second.first, v);
            at->second.second = std::min(at->second.second, v);
        }
    }
    // Runs of three samples or more at either extreme.
    const auto runs_at = [](const std::deque<float>& window, float value) {
        std::vector<std::pair<long, long>> runs;
        const long n = static_cast<long>(window.size());
        for (long i = 0; i < n;) {
            if (window[static_cast<size_t>(i)] != value) {
                ++i;
                continue;
            }
            const long from = i;
            while (i < n && window[static_cast<size_t>(i)] == value)
                ++i;
            if (i - from >= 3)
                runs.emplace_back(from, i);
        }
        return runs;
    };
    for (size_t k = 0; k < count; ++k) {
        const auto at =
            std::find_if(extremes.begin(), extremes.end(), [&](const auto& e) { return e.first == block_of(k); });
        if (at == extremes.end() || at->second.first == at->second.second)
            continue;
        m_clip_high[k] = runs_at(m_windows[k], at->second.first);
        m_clip_low[k] = runs_at(m_windows[k], at->second.second);
    }
}

bool CECGGroupAverager::Accepted(int k) const
{
    return m_classifier.IsAccepted(k);
}

bool CECGGroupAverager::Gapped(int k) const
{
    return k >= 0 && static_cast<size_t>(k) < m_gapped.size() && m_gapped[static_cast<size_t>(k)] != 0;
}

int CECGGroupAverager::ClippedWaves(int k, const std::vector<double>& params) const
{
    if (k < 0 || static_cast<size_t>(k) >= m_windows.size() || params.size() <= 7 || !m_rate ||
        static_cast<size_t>(k) >= m_classifier.m_classifier_data.size())
        return 0;
    const double rate = m_rate(m_classifier.m_classifier_data[static_cast<size_t>(k)].m_block_number);
    if (!UsableRate(rate))
        return 0;
    const double scale = ECGSpeciesScale(ECGPresetQrsWidth(params));
    const double least = std::max(3.0, kECGClipMs * scale * rate / 1000.0);
    // A clipped wave is one of the QRS's: its plateau lasts less than two QRS widths (a wide
    // QRS's). A window flat for longer holds no QRS to clip.
    const double most = 2.0 * params[5] * rate / 1000.0;
    const double r = std::floor((params[6] + params[7]) * rate / 1000.0);
    if (!std::isfinite(r) || !std::isfinite(most))
        return 0;
    // The run holds the beat's R (within a sample: where the window was cut around it): a
    // clipped QRS's largest wave is a plateau, and R, its extreme, lies on it. A flat baseline
    // at the trace's lowest value (a clean trace whose QRS never dips below it) holds no R.
    // A deep S held at the other limit is a plateau that begins after R and ends within a QRS
    // width of it (the S point is then read where the clip begins, at the limit's height), away
    // from the baseline (the window's middle value) by a tenth of the window's swing: a clean
    // trace's flat baseline after a QRS with no S, at the trace's lowest value, is none.
    const double qrs = params[5] * rate / 1000.0;
    const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
    double baseline = 0.0, swing = 0.0;
    if (!window.empty()) {
        std::vector<float> values(window.begin(), window.end());
        baseline = robust::Median(values, robust::EvenCount::UpperMiddle);
        const auto [low, high] = std::minmax_element(window.begin(), window.end());
        swing = static_cast<double>(*high) - *low;
    }
    int waves = 0;
    for (const auto* runs : {&m_clip_high, &m_clip_low})
        for (const std::pair<long, long>& run : (*runs)[static_cast<size_t>(k)]) {
            const double from = static_cast<double>(run.first), to = static_cast<double>(run.second);
            if (to - from < least || to - from > most)
                continue;
            if (from <= r + 1.0 && to >= r)
                waves |= kECGClippedR;
            else if (from > r + 1.0 && to <= r + qrs &&
                     std::fabs(window[static_cast<size_t>(run.first)] - baseline) > 0.1 * swing)
                waves |= kECGClippedS;
        }
    return waves;
}

double CECGGroupAverager::GroupRate(int g) const
{
    const auto [first, last] = m_classifier.GroupRange(g);
    if (first >= last || !m_rate)
        return 0.0;
    int block = m_classifier.m_classifier_data[static_cast<size_t>(first)].m_block_number;
    for (int k = first; k < last; ++k)
        if (Accepted(k)) {
            block = m_classifier.m_classifier_data[static_cast<size_t>(k)].m_block_number;
            break;
        }
    const double rate = m_rate(block);
    return UsableRate(rate) ? rate : 0.0;
}

ECGBaselineStretch CECGGroupAverager::BaselineStretch(size_t length, double rate, const std::vector<double>& params)
{
    ECGBaselineStretch out;
    if (!UsableRate(rate) || params.size() <= 7)
        return out;
    // Where the delineation reads each beat's baseline too (ecgwave::BaselineStretchBefore).
    const double r = std::floor((params[6] + params[7]) * rate / 1000.0);
    const double width = std::round(params[5] * rate / 1000.0);
    if (!(std::isfinite(r) && std::isfinite(width) && r - width <= static_cast<double>(length) &&
          r < static_cast<double>(std::numeric_limits<long>::max()) && width >= 0.0))
        return out;
    const ecgwave::BaselineStretch stretch =
        ecgwave::BaselineStretchBefore(static_cast<long>(r), static_cast<long>(width), rate);
    if (stretch.count < 1 || stretch.start < 0)
        return out;
    out.m_start = static_cast<size_t>(stretch.start);
    out.m_count = static_cast<size_t>(stretch.count);
    return out;
}

CECGGroupAverager::StretchLevel CECGGroupAverager::LevelOf(int k, const ECGBaselineStretch& at) const
{
    const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
    StretchLevel out;
    double sum = 0.0;
    for (size_t i = at.m_start; i < at.m_start + at.m_count; ++i)
        sum += window[i];
    out.m_level = sum / static_cast<double>(at.m_count);
    // From the scatter of the steps between neighbouring samples about their mean: a slope, even
    // a steep one, does not enter it, nor does the rounded top of a P wave much.
    const size_t steps = at.m_count - 1;
    if (steps < 2)
        return out;
    const double mean_step =
        (window[at.m_start + steps] - window[at.m_start]) / static_cast<double>(steps);
    double scatter = 0.0;
    for (size_t i = at.m_start + 1; i <= at.m_start + steps; ++i) {
        const double d = window[i] - window[i - 1] - mean_step;
        scatter += d * d;
    }
    out.m_noise = std::sqrt(scatter / (2.0 * static_cast<double>(steps - 1)));
    return out;
}

CECGGroupAverager::BaselineShape CECGGroupAverager::BaselineUnder(int k, size_t length,
                                                                  const ECGBaselineStretch& at) const
{
    // Neighbouring beats' windows hold the stretch at the same point of their cycles, so the
    // difference of its level from one beat to the next is what the baseline moved, the beats'
    // own waves cancelling. The beat after is taken, as the T wave lies between the two; the one
    // before serves the last beat. A rejected neighbour (another shape, an artefact) or one of
    // another block measures nothing.
    BaselineShape out;
    if (at.m_count == 0)
        return out;
    const std::vector<CECGClassifierData>& beats = m_classifier.m_classifier_data;
    const auto usable = [&](int j) {
        return j >= 0 && static_cast<size_t>(j) < m_windows.size() && static_cast<size_t>(j) < beats.size() &&
               Accepted(j) && !Gapped(j) && m_windows[static_cast<size_t>(j)].size() == length &&
               beats[static_cast<size_t>(j)].m_block_number == beats[static_cast<size_t>(k)].m_block_number;
    };
    const auto apart = [&](int j) {
        return static_cast<double>(static_cast<long>(beats[static_cast<size_t>(j)].m_r_index) -
                                   static_cast<long>(beats[static_cast<size_t>(k)].m_r_index));
    };
    const double own = LevelOf(k, at).m_level;
    int next = 0;
    for (const int j : {k + 1, k - 1}) {
        if (!usable(j) || apart(j) == 0.0)
            continue;
        out.m_apart = apart(j);
        out.m_slope = (LevelOf(j, at).m_level - own) / out.m_apart;
        next = j;
        break;
    }
    if (out.m_apart == 0.0)
        return out;
    // A wander of a few tenths of a hertz bends within a beat 0.8 s long: the line between two
    // beats' levels misses the baseline under the T wave by a good part of its swing. Each beat on
    // either side of the pair gives the bend of the parabola through it and the pair; their mean
    // is the bend that holds over the pair (the two parabolas' errors being of opposite signs).
    const int step = next > k ? 1 : -1;
    double bends = 0.0;
    int count = 0;
    for (const int j : {k - step, next + step}) {
        if (!usable(j))
            continue;
        const double x = apart(j);
        const double span = x * (x - out.m_apart);
        if (span == 0.0)
            continue;
        bends += (LevelOf(j, at).m_level - own - out.m_slope * x) / span;
        ++count;
    }
    if (count > 0)
        out.m_curve = bends / count;
    return out;
}

bool CECGGroupAverager::OfAnotherKind(int other, int k, size_t length, double rate, const std::vector<double>& params,
                                      const ECGBaselineStretch& at) const
{
    if (other < 0 || k < 0 || static_cast<size_t>(std::max(other, k)) >= m_windows.size() || Accepted(other) ||
        Gapped(other) || Gapped(k) || m_windows[static_cast<size_t>(other)].size() != length ||
        m_windows[static_cast<size_t>(k)].size() != length || params.size() <= 7 || at.m_count < 3 ||
        !UsableRate(rate))
        return false;
    // The QRS stretch: a QRS width either side of R, which holds a wide QRS too.
    const double r = std::floor((params[6] + params[7]) * rate / 1000.0);
    const double width = std::round(params[5] * rate / 1000.0);
    if (!(std::isfinite(r) && std::isfinite(width) && width >= 1.0 && r - width >= 0.0 &&
          r + width < static_cast<double>(length)))
        return false;
    const long lo = static_cast<long>(r - width);
    const long hi = static_cast<long>(r + width);
    // Each window less its own least-squares line over the stretch (a slow swing of the baseline
    // tilts the two alike), then the root mean square of their difference.
    const auto detrended = [&](int j) {
        const std::deque<float>& w = m_windows[static_cast<size_t>(j)];
        const double count = static_cast<double>(hi - lo + 1);
        const double mid = 0.5 * static_cast<double>(lo + hi);
        double mean = 0.0, sxy = 0.0, sxx = 0.0;
        for (long i = lo; i <= hi; ++i)
            mean += w[static_cast<size_t>(i)];
        mean /= count;
        for (long i = lo; i <= hi; ++i) {
            const double x = static_cast<double>(i) - mid;
            sxy += x * (w[static_cast<size_t>(i)] - mean);
            sxx += x * x;
        }
        const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
        std::vector<double> out;
        for (long i = lo; i <= hi; ++i)
            out.push_back(w[static_cast<size_t>(i)] - mean - slope * (static_cast<double>(i) - mid));
        return out;
    };
    const std::vector<double> a = detrended(other);
    const std::vector<double> b = detrended(k);
    double squares = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        squares += (a[i] - b[i]) * (a[i] - b[i]);
    const double difference = std::sqrt(squares / static_cast<double>(a.size()));
    // Two beats of one kind differ by their two noises (each the standard deviation of its
    // samples about the baseline stretch's line); three times that is beyond what they make.
    const double noise = std::hypot(LevelOf(other, at).m_noise, LevelOf(k, at).m_noise);
    return difference > 3.0 * noise;
}

ECGGroupAverage CECGGroupAverager::AverageGroup(int g, const std::vector<double>& params) const
{
    ECGGroupAverage out;
    out.m_rate = GroupRate(g);
    const auto [first, last] = m_classifier.GroupRange(g);
    const int stored = static_cast<int>(std::min(m_windows.size(), static_cast<size_t>(last)));
    // The averaging length is that of the group's first accepted beat with a window: beats of one
    // block share it, and a beat of another block (another rate) does not fit it.
    size_t length = 0;
    for (int k = first; k < stored && length == 0; ++k)
        if (Accepted(k))
            length = m_windows[static_cast<size_t>(k)].size();
    if (length == 0)
        return out;
    return AverageBeats(first, stored, length, out.m_rate, params, false);
}

ECGGroupAverage CECGGroupAverager::AverageBeats(int first, int stored, size_t length, double rate,
                                                const std::vector<double>& params, bool same_rate) const
{
    ECGGroupAverage out;
    out.m_rate = rate;
    // A wandering baseline tilts each beat; a group's few tilts do not cancel, and the averaged
    // T wave would end on a slope. Each beat's tilt, the line through its level at the baseline
    // stretch and the next beat's, is summed apart from the beats.
    const ECGBaselineStretch at = BaselineStretch(length, out.m_rate, params);
    const double centre = static_cast<double>(at.m_start) + 0.5 * static_cast<double>(at.m_count) - 0.5;
    // (A reader's tolerance for the T end, and the span the P onset is traced over, are scaled
    // to the species' heart as the averaged beat's wave points are sought.)
    const double scale = ECGSpeciesScale(ECGPresetQrsWidth(params));
    const long lag = std::lround(CAutoMarkCalculation::kTEndToleranceMs * scale * out.m_rate / 1000.0);
    const auto samples = [&](double ms) { return std::lround(ms * out.m_rate / 1000.0); };
    ECGBeatSums sums(length, lag, samples(CAutoMarkCalculation::kPOnsetToleranceMs),
                     samples(CAutoMarkCalculation::kPOnsetSmoothMs * scale), centre);
    const auto fits = [&](int k) {
        if (!Accepted(k) || m_windows[static_cast<size_t>(k)].size() != length)
            return false;
        return !(same_rate && m_rate &&
                 m_rate(m_classifier.m_classifier_data[static_cast<size_t>(k)].m_block_number) != rate);
    };
    // A beat whose window holds a gap is left out: the samples it lacks have no value to add. A
    // clipped QRS is no heart's, and its R (the window's alignment) lies where the clip begins:
    // it is left out where whole beats remain; where none does, the average is of clipped beats
    // and says so (m_clipped).
    bool whole = false;
    for (int k = first; k < stored && !whole; ++k)
        whole = fits(k) && !Gapped(k) && ClippedWaves(k, params) == 0;
    // A beat that follows one of another kind (a premature beat of another shape, left out of the
    // groups: OfAnotherKind) so closely that its window opens within that beat's longest R-T holds
    // that beat's T wave before its own P wave, which none of the beats that follow their own kind
    // has: it is averaged only from where that T wave has ended at the latest (own_start), and
    // from the baseline stretch at the earliest (which lies out of the reach of the beat before).
    // Beats of one kind that follow their own have the same T wave before their P waves, and the
    // average keeps it. (At 150 bpm a late beat of another focus, its T wave still falling 230 ms
    // after its R, lay 0.13 mV under the next beat's P wave; two such beats of five lifted the
    // group's level before the P wave by 51 uV, and its onset read 12 ms late.) Where no beat of
    // the group follows its own kind or lies out of such a reach, every beat is averaged whole:
    // they all hold alike.
    const auto own_start = [&](int k) -> long {
        const std::vector<CECGClassifierData>& data = m_classifier.m_classifier_data;
        if (k < 1 || static_cast<size_t>(k) >= data.size() || params.size() <= 8 || at.m_count == 0 ||
            !OfAnotherKind(k - 1, k, length, out.m_rate, params, at))
            return 0;
        const CECGClassifierData& before = data[static_cast<size_t>(k - 1)];
        const CECGClassifierData& beat = data[static_cast<size_t>(k)];
        if (before.m_block_number != beat.m_block_number || beat.m_r_index <= before.m_r_index)
            return 0;
        const double r = std::floor((params[6] + params[7]) * out.m_rate / 1000.0);
        const double reach =
            r - static_cast<double>(beat.m_r_index - before.m_r_index) + params[8] * out.m_rate / 1000.0;
        if (!std::isfinite(reach) || reach <= 0.0)
            return 0;
        return std::min(static_cast<long>(std::ceil(reach)), static_cast<long>(at.m_start));
    };
    // The beats that follow their own kind, each from its level at the baseline stretch: where a
    // beat after one of another kind agrees with their mean (within the noise of the two, on the
    // beats averaged over a P onset's smoothing either side), that beat's T wave has ended, and
    // the beat is averaged from there (at 150 bpm the beat after a premature beat's full pause lies
    // within that beat's longest R-T, but its P wave rests on the level the others' do, that T
    // wave long ended).
    std::vector<double> own_mean(length, 0.0);
    double own_noise2 = 0.0;
    int own_beats = 0;
    for (int k = first; k < stored; ++k) {
        if (!fits(k) || Gapped(k) || own_start(k) != 0)
            continue;
        const StretchLevel level = at.m_count > 0 ? LevelOf(k, at) : StretchLevel{};
        const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
        for (size_t i = 0; i < length; ++i)
            own_mean[i] += window[i] - level.m_level;
        own_noise2 += level.m_noise * level.m_noise;
        ++own_beats;
    }
    const bool follows_own = own_beats > 0;
    for (double& v : own_mean)
        v /= std::max(own_beats, 1);
    const long half = std::max(0L, samples(CAutoMarkCalculation::kPOnsetSmoothMs * scale));
    const auto averaged_from = [&](int k) -> long {
        const long bound = follows_own ? own_start(k) : 0;
        if (bound <= 0)
            return 0;
        const StretchLevel level = LevelOf(k, at);
        const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
        const double mean_noise2 = own_noise2 / (static_cast<double>(own_beats) * own_beats);
        const double noise =
            std::sqrt(level.m_noise * level.m_noise + mean_noise2) / std::sqrt(static_cast<double>(2 * half + 1));
        for (long i = bound - 1; i >= 0; --i) {
            double off = 0.0;
            long count = 0;
            for (long j = std::max(0L, i - half); j <= std::min(bound - 1, i + half); ++j, ++count)
                off += window[static_cast<size_t>(j)] - level.m_level - own_mean[static_cast<size_t>(j)];
            if (std::fabs(off / static_cast<double>(count)) > 3.0 * noise)
                return i + 1;
        }
        return 0;
    };
    std::vector<const std::deque<float>*> averaged;
    for (int k = first; k < stored; ++k) {
        const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
        if (!fits(k))
            continue;
        if (Gapped(k)) {
            ++out.m_gap_beats;
            continue;
        }
        if (const int waves = ClippedWaves(k, params)) {
            out.m_clipped_seen |= waves;
            if (whole) {
                ++out.m_clipped_beats;
                continue;
            }
            out.m_clipped |= waves;
        }
        ++out.m_count;
        // The beat's R-R from the beat before it, whichever that was (its T wave lies before this
        // beat's P wave even where that beat was not averaged), unless that wave was left out.
        const long from = averaged_from(k);
        const CECGClassifierData& beat = m_classifier.m_classifier_data[static_cast<size_t>(k)];
        if (k > 0 && from == 0 && UsableRate(out.m_rate)) {
            const CECGClassifierData& previous = m_classifier.m_classifier_data[static_cast<size_t>(k - 1)];
            const double from_previous =
                static_cast<double>(beat.m_r_index - previous.m_r_index) * 1000.0 / out.m_rate;
            if (previous.m_block_number == beat.m_block_number && from_previous > 0.0 &&
                !(from_previous >= out.m_shortest_rr))
                out.m_shortest_rr = from_previous;
        }
        const double rr = m_classifier.m_classifier_data[static_cast<size_t>(k)].m_rr_interval;
        const StretchLevel level = at.m_count > 0 ? LevelOf(k, at) : StretchLevel{};
        sums.Add(window, from,
                 params.empty() ? ECGBeatEnd{static_cast<long>(length), false}
                                : ECGBeatEndOf(params, out.m_rate, length, rr),
                 BaselineUnder(k, length, at), level.m_level, centre, level.m_noise * level.m_noise);
        averaged.push_back(&window);
    }
    sums.Finish(out, centre);
    // Each beat moved by its QRS's lag adds the difference of its moved samples from its own to
    // the average (over the QRS every beat reaches, the two averages are of the same beats).
    const std::vector<long> lags = CAutoMarkCalculation::ECGQrsLags(
        averaged, params.empty() ? -1L : CAutoMarkCalculation::ECGWindowR(params, out.m_rate), out.m_rate);
    if (lags.size() == averaged.size() && !lags.empty() && out.m_average.size() == length) {
        std::vector<double> moved(length, 0.0);
        const long last = static_cast<long>(length) - 1;
        for (size_t k = 0; k < averaged.size(); ++k)
            for (long i = 0; i <= last; ++i)
                moved[static_cast<size_t>(i)] +=
                    static_cast<double>((*averaged[k])[static_cast<size_t>(std::clamp(i + lags[k], 0L, last))]) -
                    (*averaged[k])[static_cast<size_t>(i)];
        out.m_qrs_aligned = out.m_average;
        for (size_t i = 0; i < length; ++i)
            out.m_qrs_aligned[i] += static_cast<float>(moved[i] / static_cast<double>(averaged.size()));
    }
    return out;
}

// The wave points of an averaged beat, sought before the onset of the next beat of the beat whose
// next beat comes first. Where the T wave has not ended by then, or by the next beat's P wave,
// and other beats reach on past it (a beat coupled to a premature one ends early), the points
// are sought again before the last beat's next onset, over the beats that still reach each
// sample, and that T end is taken. So they are where the T end read lies past that first next
// onset but before the samples two beats or more still reach end: the search past that onset ran
// on only as far as that next beat's P wave would begin, which is no end the other beats show (a
// premature beat has no P wave, and the beats coupled to none run on a whole R-R), and may have
// cut the T wave's fall off at a crossing (at 75 bpm under an electrode in motion, 26 ms before
// the T wave's end, a sample before that stretch ended). The T end then found is taken where it
// lies within those samples too: past them the average holds the windows as cut, the next beats'
// waves in them.
void CECGGroupAverager::DetectPointsOfAverage(const CAutoMarkCalculation& marking, const ECGGroupAverage& average,
                                              std::vector<double>& row, const std::vector<double>& params,
                                              CAutoMarkCalculation::TEndLimit& limit,
                                              CAutoMarkCalculation::PWaveLimit& p_limit,
                                              CAutoMarkCalculation::HiddenPoints& hidden)
{
    using TEnd = CAutoMarkCalculation::TEndLimit;
    const std::vector<double> before = row;
    const float rate = static_cast<float>(average.m_rate);
    marking.DetectECGPointsForSingleCycle(average.m_average, row, rate, params, average.m_end.m_end, &limit, &p_limit,
                                          &hidden, &average.m_spread, &average.m_level_spread, &average.m_onset_spread,
                                          average.m_shortest_rr);
    const bool cut = (limit == TEnd::NextBeat || limit == TEnd::NextPWave) && row.size() > 36 && std::isnan(row[36]);
    // Where the samples two beats or more reach end.
    long two_reach = std::max(average.m_end.m_end, 0L);
    while (static_cast<size_t>(two_reach) < average.m_counts.size() &&
           average.m_counts[static_cast<size_t>(two_reach)] >= 2)
        ++two_reach;
    const bool past_first = !cut && row.size() > 36 && std::isfinite(row[36]) &&
                            row[36] >= static_cast<double>(average.m_end.m_end) &&
                            row[36] < static_cast<double>(two_reach);
    if ((!cut && !past_first) || average.m_last_end.m_end <= average.m_end.m_end)
        return;
    std::vector<double> later = before;
    TEnd later_limit = TEnd::Found;
    CAutoMarkCalculation::PWaveLimit later_p = CAutoMarkCalculation::PWaveLimit::Found;
    CAutoMarkCalculation::HiddenPoints later_hidden;
    marking.DetectECGPointsForSingleCycle(average.m_average, later, rate, params,
                                          past_first ? two_reach : average.m_last_end.m_end,
                                          &later_limit, &later_p, &later_hidden, &average.m_spread,
                                          &average.m_level_spread, &average.m_onset_spread, average.m_shortest_rr);
    if (later.size() > 36 && std::isfinite(later[36]) &&
        (!past_first || later[36] < static_cast<double>(two_reach))) {
        row = std::move(later);
        limit = later_limit;
        p_limit = later_p;
        hidden = later_hidden;
    }
}

const CECGGroupAverager::RecordingReference&
CECGGroupAverager::RecordingAverage(std::vector<RecordingReference>& references, const ECGGroupAverage& group,
                                    const std::vector<double>& params, const CAutoMarkCalculation& marking) const
{
    const size_t length = group.m_average.size();
    for (const RecordingReference& r : references)
        if (r.m_average.m_average.size() == length && r.m_average.m_rate == group.m_rate)
            return r;
    RecordingReference r;
    const int stored = static_cast<int>(std::min(m_windows.size(), static_cast<size_t>(m_classifier.BeatCount())));
    r.m_average = AverageBeats(0, stored, length, group.m_rate, params, true);
    // (`rr`, ms: the averaged beats' mean R-R interval, which the P wave's search bounds the
    // previous beat's T wave by; 0 or NaN: not known. The QRS bounds are read without it, as
    // they were first read on every group.)
    const auto detect = [&params](const CAutoMarkCalculation& by, const ECGGroupAverage& average,
                                  std::vector<double>& row, double rr = 0.0,
                                  CAutoMarkCalculation::HiddenPoints* hidden = nullptr) {
        row.assign(kECGRowSize, 0.0);
        row[3] = rr;
        by.DetectECGPointsForSingleCycle(average.m_average, row, static_cast<float>(average.m_rate), params,
                                         average.m_end.m_end, nullptr, nullptr, hidden, &average.m_spread,
                                         &average.m_level_spread, &average.m_onset_spread);
    };
    // The mean R-R interval (ms) of beats [from, to) in blocks sampled at `rate`, each from the
    // beat before it in its block, as a group's row reads it; NaN where none has one.
    const auto mean_rr = [this](int from, int to, double rate) {
        const std::vector<CECGClassifierData>& beats = m_classifier.m_classifier_data;
        double sum = 0.0;
        int count = 0;
        for (int k = std::max(from, 1); k < to; ++k) {
            const CECGClassifierData& beat = beats[static_cast<size_t>(k)];
            const CECGClassifierData& before = beats[static_cast<size_t>(k - 1)];
            if (Accepted(k) && Accepted(k - 1) && before.m_block_number == beat.m_block_number &&
                (!m_rate || m_rate(beat.m_block_number) == rate)) {
                sum += static_cast<double>(beat.m_r_index) - static_cast<double>(before.m_r_index);
                ++count;
            }
        }
        return count > 0 && UsableRate(rate) ? sum * 1000.0 / (rate * count) : kNoValue;
    };
    if (r.m_average.m_count > 0 && r.m_average.m_average.size() == length) {
        // The reference's P onset is read by the fit of its wave's rise where that tells it, as
        // an average of that many beats allows (POnsetOfRecording takes it only where it agrees
        // with the groups' own).
        CAutoMarkCalculation reference; // (a copy keeps none of the settings)
        reference.SetSpeciesScale(marking.GetSpeciesScale());
        reference.SetPOnsetByFit(true);
        detect(reference, r.m_average, r.m_row);
        CAutoMarkCalculation::HiddenPoints hidden;
        detect(reference, r.m_average, r.m_p_row, mean_rr(0, stored, group.m_rate), &hidden);
        r.m_p_onset_hidden = hidden.m_p_onset_noise && std::isfinite(r.m_p_row[27]);
        // Where the groups' own readings lie: the reading of the average of all the beats holds
        // where it lies among them.
        std::vector<double> onsets;
        std::vector<double> ends;
        std::vector<double> p_onsets;
        std::vector<double> row;
        for (int g = 0; g < m_classifier.GroupCount(); ++g) {
            const ECGGroupAverage average = AverageGroup(g, params);
            if (average.m_count == 0 || average.m_average.size() != length || average.m_rate != group.m_rate)
                continue;
            detect(marking, average, row);
            if (std::isfinite(row[29]))
                onsets.push_back(row[29]);
            if (std::isfinite(row[33]))
                ends.push_back(row[33]);
            const auto [from, to] = m_classifier.GroupRange(g);
            detect(marking, average, row, mean_rr(from, to, group.m_rate));
            if (std::isfinite(row[26]) && std::isfinite(row[31]))
                p_onsets.push_back(row[26] - row[31]);
        }
        r.m_groups_onset = robust::Median(onsets);
        r.m_groups_end = robust::Median(ends);
        r.m_groups_p_onset = robust::Median(p_onsets);
        r.m_groups_p_onsets = p_onsets.size();
    }
    references.push_back(std::move(r));
    return references.back();
}

namespace {

// Whether `group` may be the recording's average `all` plus the group's noise over samples
// [a, b]: the mean difference of the two there, each measured from its own isoelectric level,
// lies within three standard errors of the two means' difference (the mean of the samples'
// standard errors bounds that of their mean, however the noise runs from sample to sample).
bool WithinNoiseOf(const ECGGroupAverage& group, double group_level, const ECGGroupAverage& all, double all_level,
                   long a, long b)
{
    const long n = static_cast<long>(group.m_average.size());
    if (a < 0 || b >= n || b < a || group.m_level_spread.size() != group.m_average.size() ||
        all.m_level_spread.size() != all.m_average.size() || all.m_average.size() != group.m_average.size())
        return false;
    double difference = 0.0;
    double error = 0.0;
    for (long i = a; i <= b; ++i) {
        const size_t j = static_cast<size_t>(i);
        difference += (group.m_average[j] - group_level) - (all.m_average[j] - all_level);
        error += std::hypot(static_cast<double>(group.m_level_spread[j]), static_cast<double>(all.m_level_spread[j]));
    }
    const double count = static_cast<double>(b - a + 1);
    return std::abs(difference / count) <= 3.0 * error / count;
}

} // namespace

CAutoMarkCalculation::GivenQrsBounds CECGGroupAverager::QrsBoundsOfRecording(const ECGGroupAverage& group,
                                                                             const std::vector<double>& row,
                                                                             const RecordingReference& all)
{
    CAutoMarkCalculation::GivenQrsBounds out;
    // An average of no more beats than the group's holds no less noise.
    if (all.m_average.m_count <= group.m_count || all.m_row.size() < kECGRowSize || row.size() < kECGRowSize)
        return out;
    const double agree = CAutoMarkCalculation::kQrsBoundsAgreeMs * all.m_average.m_rate / 1000.0;
    const std::deque<float>& beat = all.m_average.m_average;
    const long n = static_cast<long>(beat.size());
    const long r = std::lround(all.m_row[31]);
    if (!(r >= 0 && r < n))
        return out;
    // The recording's average over `agree` either side.
    const long half = std::max(1L, std::lround(agree));
    const auto smoothed = [&](long j) {
        double sum = 0.0;
        const long lo = std::max(0L, j - half);
        const long hi = std::min(n - 1, j + half);
        for (long k = lo; k <= hi; ++k)
            sum += beat[static_cast<size_t>(k)];
        return sum / static_cast<double>(hi - lo + 1);
    };
    // Its furthest point from R's value walking from R to `to`, after R (the last wave's extreme,
    // or the foot of R's fall where R is the only wave).
    const auto furthest_from_r = [&](long to) {
        const double at_r = smoothed(r);
        const double away = at_r > smoothed(to) ? -1.0 : 1.0;
        long furthest = r;
        double value = at_r;
        for (long k = r; k <= to; ++k) {
            const double v = smoothed(k);
            if (away * (v - value) > 0.0) {
                furthest = k;
                value = v;
            }
        }
        return furthest;
    };
    // The group's beat between the two readings must be the recording's within the group's
    // noise, else the group's beat differs there and its own reading holds. Then a QRS of the
    // group's that is longer gives way to the recording's (its noise made a wave of the level),
    // and so does one that begins later: before the QRS lies the PR segment, level in every group
    // of one shape, and a group's onset on the first wave's flank (a q wave's fall, which its
    // noise hid down to there: -30 ms for -40 at 1000 samples/s under an electrode in motion) is
    // where its noise let the wave show. After the QRS lies the ST segment, which follows each
    // group's rate: a shorter QRS gives way only where it ends at or past the recording's last
    // wave's extreme (the s wave's nadir), its noise hiding that wave's return; one ending before
    // that extreme ends on a return of its own beat, which holds. An end within
    // kQrsBoundsAgreeMs of the recording's agrees with it; an onset gives way however little it
    // differs: the PR segment and the first wave are alike in every group of one shape, and a
    // group's onset within a few milliseconds of the recording's is where its noise moved it
    // (groups of a low-voltage lead under an electrode in motion began at -30 and -50 ms for
    // -40, 4 and 6 ms from the recording's -34 and -44, and kept their own). Where the
    // recording's onset stands apart from the groups' median, the onset they give way to is that
    // median: each group's noise moves its own reading its own way, and what the average of all
    // the beats keeps whole moves the recording's (a q wave of 24 uV that its noise and swings
    // hid at 250 and 360 samples/s under an electrode in motion: the recording began on R's
    // upstroke at -24 ms for -40, the groups at -64 to -22, their median at -40 and -36).
    const auto bound = [&](size_t e, double groups, bool onset) {
        const double own = row[e];
        double theirs = all.m_row[e];
        if (onset && std::isfinite(groups) && !(std::abs(theirs - groups) <= agree))
            theirs = std::round(groups);
        if (!std::isfinite(own) || !std::isfinite(theirs) || !(std::abs(own - theirs) > (onset ? 0.0 : agree)) ||
            !(std::abs(theirs - groups) <= agree) || !(theirs >= 0.0 && theirs < static_cast<double>(n)))
            return -1L;
        const long mine = std::lround(own);
        const long at = std::lround(theirs);
        if (!WithinNoiseOf(group, row[37], all.m_average, all.m_row[37], std::min(mine, at), std::max(mine, at)))
            return -1L;
        if (!onset && mine < at && mine > furthest_from_r(at))
            return -1L;
        return at;
    };
    out.m_onset = bound(29, all.m_groups_onset, true);
    out.m_end = bound(33, all.m_groups_end, false);
    return out;
}

double CECGGroupAverager::POnsetOfRecording(const ECGGroupAverage& group, const std::vector<double>& row,
                                            const RecordingReference& all)
{
    // An average of no more beats than the group's holds no less noise. The recording's average
    // shows its P onset only where its own noise does not hide it.
    if (all.m_average.m_count <= group.m_count || all.m_p_row.size() < kECGRowSize || row.size() < kECGRowSize ||
        !std::isfinite(row[26]) || !std::isfinite(all.m_p_row[26]) || !std::isfinite(row[31]) ||
        !std::isfinite(all.m_p_row[31]) || !std::isfinite(row[37]) || !std::isfinite(all.m_p_row[37]))
        return kNoValue;
    const double agree = CAutoMarkCalculation::kQrsBoundsAgreeMs * all.m_average.m_rate / 1000.0;
    const long n = static_cast<long>(group.m_average.size());
    // Both averages are windows of one length about their beats' R waves; the P-R before R is the
    // group's and the recording's alike where the group's beats are the recording's.
    const double theirs = all.m_p_row[26] - all.m_p_row[31] + row[31];
    if (!(std::abs(row[26] - theirs) > agree) || !(theirs >= 0.0 && theirs < static_cast<double>(n)))
        return kNoValue;
    // What is locked to the beats (mains hum at a rate that divides its frequency, the previous
    // beat's T wave at a fast rate) stays whole in the recording's average, whose reading may
    // then stand apart from every group's: it holds only where it lies within the agreement of
    // the groups' median. A median of one group's reading is that group's own, the reading in
    // question, which tells nothing of the others': where the noise hides every other group's
    // onset, the recording's average of all of them holds (a low-voltage P wave at 150 bpm under
    // mains hum: -154 ms in the one group that showed its onset, -168 on the recording's average,
    // for -170).
    if (all.m_groups_p_onsets > 1 && !(std::abs(all.m_p_row[26] - all.m_p_row[31] - all.m_groups_p_onset) <= agree))
        return kNoValue;
    // A group's five beats share what an electrode's swings and the hum did over them, which moves
    // every beat's P wave alike and which no spread of the group's own beats shows: an onset it
    // put more than the agreement off the reading of the recording's many beats, where the group's
    // beat between the two is that average within the group's noise, is where that noise let the
    // wave show (-236 ms for -220 where the recording's average read -221 under an electrode in
    // motion; -239 for -250 where it read -250 on a wide QRS at 360 samples/s).
    const long mine = std::lround(row[26]);
    const long at = std::lround(theirs);
    if (!WithinNoiseOf(group, row[37], all.m_average, all.m_p_row[37], std::min(mine, at), std::max(mine, at)))
        return kNoValue;
    return static_cast<double>(at);
}

double CECGGroupAverager::QrsOverScatter(const std::vector<int>& beat_indices, double rate,
                                         const std::vector<double>& params) const
{
    if (beat_indices.size() < 3 || !UsableRate(rate) || params.size() <= 7)
        return kNoValue;
    const size_t length = m_windows[static_cast<size_t>(beat_indices.front())].size();
    if (length < 3)
        return kNoValue;
    const long n = static_cast<long>(length);
    const double width = ECGTypicalQrsWidth(params) * rate / 1000.0;
    const double r = std::floor((params[6] + params[7]) * rate / 1000.0);
    if (!(std::isfinite(width) && width > 0.0 && std::isfinite(r) && r >= 0.0 && r < static_cast<double>(n)))
        return kNoValue;
    const long qrs = std::max(1L, std::lround(width));
    const long half = std::max(1L, std::lround(0.5 * width));
    // Half of a running mean over an eighth of a QRS width (10 ms of a human's 80): the waves of
    // a QRS keep their shape, and what changes faster (white noise) is no longer counted whole.
    const long smooth = std::lround(width / 16.0);
    const long a = std::max(0L, static_cast<long>(r) - qrs);
    const long b = std::min(n - 1, static_cast<long>(r) + qrs);
    // Each beat smoothed, less its running mean over a QRS width: a wandering baseline, an
    // electrode's swings and slow noise are gone, and what a QRS is made of stays.
    std::vector<std::vector<double>> beats;
    std::vector<double> prefix(length + 1, 0.0);
    for (const int k : beat_indices) {
        const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
        for (size_t i = 0; i < length; ++i)
            prefix[i + 1] = prefix[i] + window[i];
        const auto mean_over = [&](long i, long h) {
            const long lo = std::max(0L, i - h);
            const long hi = std::min(n - 1, i + h);
            return (prefix[static_cast<size_t>(hi + 1)] - prefix[static_cast<size_t>(lo)]) /
                   static_cast<double>(hi - lo + 1);
        };
        std::vector<double> fast(length);
        for (long i = 0; i < n; ++i)
            fast[static_cast<size_t>(i)] = mean_over(i, smooth) - mean_over(i, half);
        beats.push_back(std::move(fast));
    }
    const size_t count = beats.size();
    std::vector<double> mean(length, 0.0);
    for (const std::vector<double>& beat : beats)
        for (size_t i = 0; i < length; ++i)
            mean[i] += beat[i];
    for (double& m : mean)
        m /= static_cast<double>(count);
    double squares = 0.0;
    for (const std::vector<double>& beat : beats)
        for (size_t i = 0; i < length; ++i)
            squares += (beat[i] - mean[i]) * (beat[i] - mean[i]);
    const double scatter = std::sqrt(squares / (static_cast<double>(count - 1) * static_cast<double>(length)));
    const auto [low, high] = std::minmax_element(mean.begin() + a, mean.begin() + b + 1);
    const double span = *high - *low;
    if (!(scatter > 0.0))
        return span > 0.0 ? std::numeric_limits<double>::infinity() : kNoValue;
    return span / scatter;
}

double CECGGroupAverager::ChannelQrsOverScatter(const std::vector<double>& params) const
{
    // Runs of kECGQrsScoreBeats accepted beats in a row of one block and window length, whatever
    // the groups hold: the verdict does not follow the Average the user chose.
    const std::vector<CECGClassifierData>& data = m_classifier.m_classifier_data;
    const int stored =
        static_cast<int>(std::min(m_windows.size(), static_cast<size_t>(std::max(m_classifier.BeatCount(), 0))));
    std::vector<double> values;
    std::vector<int> run;
    const auto close_run = [&]() {
        if (!run.empty() && m_rate) {
            const double v =
                QrsOverScatter(run, m_rate(data[static_cast<size_t>(run.front())].m_block_number), params);
            if (!std::isnan(v))
                values.push_back(v);
        }
        run.clear();
    };
    for (int k = 0; k < stored; ++k) {
        const std::deque<float>& window = m_windows[static_cast<size_t>(k)];
        if (!Accepted(k) || window.empty() || Gapped(k))
            continue;
        if (!run.empty() &&
            (data[static_cast<size_t>(k)].m_block_number != data[static_cast<size_t>(run.front())].m_block_number ||
             window.size() != m_windows[static_cast<size_t>(run.front())].size()))
            close_run();
        run.push_back(k);
        if (static_cast<int>(run.size()) >= kECGQrsScoreBeats)
            close_run();
    }
    // A shorter last run of three beats or more counts too.
    close_run();
    return values.empty() ? kNoValue : robust::Median(values);
}

bool CECGGroupAverager::RepeatsOneQrs(const std::vector<double>& params) const
{
    const double score = ChannelQrsOverScatter(params);
    return std::isnan(score) || score >= kECGLeastQrsOverScatter;
}

CECGGroupAverager::Result CECGGroupAverager::Calculate(const std::vector<double>& settings) const
{
    // The beats are read at the heart's typical QRS width: a preset's species keeps its own after
    // the width setting moved (a mouse's QRS read over 35 ms took its T wave in, and a QT of 70 ms
    // showed for 35), and no width is narrower or wider than a heart's.
    std::vector<double> params = settings;
    if (params.size() > 5)
        params[5] = ECGTypicalQrsWidth(settings);
    Result result;
    if (!RepeatsOneQrs(params)) {
        result.m_no_repeating_qrs = true;
        return result;
    }
    const std::vector<CECGClassifierData>& beats = m_classifier.m_classifier_data;
    const int groups = m_classifier.GroupCount();
    result.m_rows.reserve(static_cast<size_t>(std::max(groups, 0)));
    CAutoMarkCalculation marking;
    marking.SetSpeciesScale({ECGSpeciesScale(ECGPresetQrsWidth(params)), ECGTWaveScale(ECGPresetLongestRt(params))});
    std::vector<RecordingReference> references;

    // R-R pairs carry from one group into the next: the previous beat may close the group before.
    bool previous_accepted = false;
    bool previous_interval = false;
    long previous_rr = 0;
    for (int g = 0; g < groups; ++g) {
        std::vector<double> row(kECGRowSize, 0.0);
        // Without an R-R pair the rate entries have no value.
        row[2] = row[3] = row[4] = kNoValue;
        const auto [first, last] = m_classifier.GroupRange(g);
        const double rate = GroupRate(g);
        double rr_sum = 0.0;
        int rr_count = 0;
        double delta_sum = 0.0;
        int delta_count = 0;
        for (int k = first; k < last; ++k) {
            const CECGClassifierData& beat = beats[static_cast<size_t>(k)];
            const bool accepted = Accepted(k);
            const bool same_block = k > 0 && beats[static_cast<size_t>(k - 1)].m_block_number == beat.m_block_number;
            // No R-R spans a stretch the amplifier held at its limit (the beat before has none).
            const bool paired = accepted && previous_accepted && same_block;
            const bool interval = paired && !std::isnan(beats[static_cast<size_t>(k - 1)].m_rr_interval);
            if (paired && !interval)
                ++result.m_rr_over_held;
            long rr = 0;
            if (interval) {
                rr = static_cast<long>(beat.m_r_index) - beats[static_cast<size_t>(k - 1)].m_r_index;
                rr_sum += static_cast<double>(rr);
                ++rr_count;
                if (previous_interval) {
                    delta_sum += static_cast<double>(rr - previous_rr);
                    ++delta_count;
                }
            }
            previous_accepted = accepted;
            previous_interval = interval;
            previous_rr = rr;
        }
        if (rr_count > 0 && UsableRate(rate)) {
            row[3] = rr_sum * 1000.0 / (rate * rr_count);
            row[2] = 60000.0 / row[3];
        }
        if (delta_count > 0 && UsableRate(rate))
            row[4] = delta_sum * 1000.0 / (rate * delta_count);
        if (first < last) {
            const CECGClassifierData& head = beats[static_cast<size_t>(first)];
            const double head_rate = m_rate ? m_rate(head.m_block_number) : 0.0;
            if (UsableRate(head_rate))
                row[1] = head.m_r_index / head_rate + head.m_block_time;
        }
        row[0] = g;

        ECGGroupAverage average = AverageGroup(g, params);
        result.m_gap_beats += average.m_gap_beats;
        result.m_clipped_beats += average.m_clipped_beats;
        result.m_clipped_waves |= average.m_clipped_seen;
        if (average.m_count > 0 && UsableRate(rate)) {
            CAutoMarkCalculation::TEndLimit limit = CAutoMarkCalculation::TEndLimit::Found;
            CAutoMarkCalculation::PWaveLimit p_limit = CAutoMarkCalculation::PWaveLimit::Found;
            CAutoMarkCalculation::HiddenPoints hidden;
            const std::vector<double> unmeasured = row;
            DetectPointsOfAverage(marking, average, row, params, limit, p_limit, hidden);
            // Where the noise of the group's few beats hides its QRS bounds, they are those of
            // the recording's average of beats like them.
            const CAutoMarkCalculation::GivenQrsBounds given =
                marking.QrsWavesWithinNoise(average.m_average, static_cast<float>(rate), params, average.m_end.m_end)
                    ? QrsBoundsOfRecording(average, row, RecordingAverage(references, average, params, marking))
                    : CAutoMarkCalculation::GivenQrsBounds{};
            // An onset given within kQrsBoundsAgreeMs of the group's own is the same onset read
            // on more beats: it moves the QRS's start and what is measured from it, not the
            // level the group's points were read against, nor its T and P waves.
            const double agree = CAutoMarkCalculation::kQrsBoundsAgreeMs * rate / 1000.0;
            if (given.m_end < 0 && given.m_onset >= 0 &&
                std::abs(static_cast<double>(given.m_onset) - row[29]) <= agree) {
                row[29] = static_cast<double>(given.m_onset);
                marking.CalculateECGParametersForSingleCycle(average.m_average, row, static_cast<float>(rate), params,
                                                             average.m_shortest_rr);
            } else if (given.m_onset >= 0 || given.m_end >= 0) {
                limit = CAutoMarkCalculation::TEndLimit::Found;
                p_limit = CAutoMarkCalculation::PWaveLimit::Found;
                hidden = CAutoMarkCalculation::HiddenPoints{};
                // The P wave the first reading found still bounds the T wave.
                const std::vector<double> first = row;
                const double p_wave = std::isfinite(first[26]) ? first[26] : first[27];
                row = unmeasured;
                marking.SetGivenQrsBounds(given);
                marking.SetKnownPWave(std::isfinite(p_wave) ? std::lround(p_wave) : -1L);
                DetectPointsOfAverage(marking, average, row, params, limit, p_limit, hidden);
                marking.SetGivenQrsBounds({});
                marking.SetKnownPWave(-1);
            }
            // Where the group's P onset lies apart from that of the recording's average of beats
            // like it, it is that average's. Where the noise of that average of more beats hides
            // where its P wave begins, the noise of the group's fewer beats hides it too: an onset
            // the group shows is where its noise let the wave show (a low-voltage P wave of 36 uV
            // rises 4 uV over its first 10 ms; under mains hum or an electrode in motion the one
            // group of six that showed its onset read -186 and -174 ms for -200).
            if (row.size() > 26 && std::isfinite(row[26])) {
                const RecordingReference& all = RecordingAverage(references, average, params, marking);
                const double at = POnsetOfRecording(average, row, all);
                if (all.m_p_onset_hidden && all.m_average.m_count > average.m_count) {
                    row[26] = kNoValue;
                    hidden.m_p_onset = true;
                    marking.CalculateECGParametersForSingleCycle(average.m_average, row, static_cast<float>(rate),
                                                                 params);
                } else if (std::isfinite(at)) {
                    row[26] = at;
                    marking.CalculateECGParametersForSingleCycle(average.m_average, row, static_cast<float>(rate),
                                                                 params, average.m_shortest_rr);
                }
            }
            if (hidden.m_p_onset)
                ++result.m_hidden_p_onset;
            else if (row.size() > 26 && std::isnan(row[26]))
                switch (p_limit) {
                case CAutoMarkCalculation::PWaveLimit::Noise:
                    ++result.m_no_p_noise;
                    break;
                case CAutoMarkCalculation::PWaveLimit::Fibrillation:
                    ++result.m_no_p_fibrillation;
                    break;
                case CAutoMarkCalculation::PWaveLimit::WithinNoise:
                    ++result.m_no_p_within_noise;
                    break;
                default:
                    ++result.m_no_p_window;
                    break;
                }
            // The R wave's height, read on the beats aligned on their whole QRS.
            if (!average.m_qrs_aligned.empty())
                CAutoMarkCalculation::ReadRHeight(average.m_qrs_aligned, average.m_average, row,
                                                  static_cast<float>(rate), params, average.m_shortest_rr);
            MarkMissingSTHeight(row, rate, params, average.m_average.size());
            // Clipped beats show the limit for the R wave and put R where the clip begins: its
            // amplitude, QR and QR amplitude are the limit's, not the heart's; so are a clipped
            // S's amplitude and the ST height read a fixed time after it.
            if (average.m_clipped & kECGClippedR)
                ++result.m_clipped_groups;
            if (average.m_clipped & kECGClippedS)
                ++result.m_s_clipped_groups;
            EmptyClippedEntries(row, average.m_clipped);
            result.m_impossible += ECGClearImpossibleIntervals(row, params);
            if (hidden.m_t_end)
                ++result.m_no_t_end_noise;
            else if (row.size() > 36 && std::isnan(row[36]))
                switch (limit) {
                case CAutoMarkCalculation::TEndLimit::NoTWave:
                    ++result.m_no_t_wave;
                    break;
                case CAutoMarkCalculation::TEndLimit::NextBeat:
                    ++result.m_no_t_end_next_beat;
                    break;
                case CAutoMarkCalculation::TEndLimit::NextPWave:
                    ++result.m_no_t_end_next_p_wave;
                    break;
                default:
                    ++result.m_no_t_end_window;
                    break;
                }
        } else {
            // No averaged beat: no wave points and no measures of them.
            for (int e = 5; e < kECGRowSize; ++e)
                if (e != 13 && e != 25)
                    row[static_cast<size_t>(e)] = kNoValue;
        }
        result.m_rows.push_back(std::move(row));
        result.m_rates.push_back(rate);
        if (g + 1 == groups) {
            result.m_last_shortest_rr = average.m_shortest_rr;
            result.m_last_average = std::move(average.m_average);
            result.m_last_qrs_aligned = std::move(average.m_qrs_aligned);
        }
    }
    CalculateTPInterval(result.m_rows, result.m_rates);
    return result;
}

void CECGGroupAverager::CalculateTPInterval(std::vector<std::vector<double>>& rows, const std::vector<double>& rates)
{
    // The last row has no next row to end its TP stretch.
    for (std::vector<double>& row : rows)
        if (row.size() > 13)
            row[13] = kNoValue;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<double>& p = rows[i - 1];
        const std::vector<double>& r = rows[i];
        if (p.size() < kECGRowSize || r.size() < kECGRowSize)
            continue;
        const double rate_p = i - 1 < rates.size() ? rates[i - 1] : 0.0;
        const double rate_r = i < rates.size() ? rates[i] : 0.0;
        if (!UsableRate(rate_p) || !UsableRate(rate_r)) {
            p[13] = kNoValue;
            continue;
        }
        // Both groups need their R-R interval, the next its P wave (one whose duration the table
        // emptied is none), and the stretch must not come out negative (a T end past the next P
        // begin): otherwise the duration has no value.
        const double tp =
            (p[3] + r[3]) / 2.0 - ((r[31] - r[26]) * 1000.0 / rate_r + (p[36] - p[31]) * 1000.0 / rate_p);
        p[13] = p[3] > 0.0 && r[3] > 0.0 && std::isfinite(r[12]) && tp >= 0.0 ? tp : kNoValue;
    }
}

ECGImpossibleIntervals& ECGImpossibleIntervals::operator+=(const ECGImpossibleIntervals& other)
{
    m_qrs += other.m_qrs;
    m_qt += other.m_qt;
    m_pr += other.m_pr;
    m_t += other.m_t;
    m_p += other.m_p;
    m_qt_rr += other.m_qt_rr;
    if (other.Any())
        m_width = std::max(m_width, other.m_width);
    if (other.m_least_qt_low > 0.0)
        m_least_qt_low = m_least_qt_low > 0.0 ? std::min(m_least_qt_low, other.m_least_qt_low) : other.m_least_qt_low;
    m_least_qt = std::max(m_least_qt, other.m_least_qt);
    return *this;
}

ECGImpossibleIntervals ECGClearImpossibleIntervals(std::vector<double>& row, const std::vector<double>& params)
{
    ECGImpossibleIntervals out;
    if (row.size() < kECGRowSize)
        return out;
    // The limits are those of the species' physiology (the heart beating at the row's rate),
    // not of a width setting.
    const double width = ECGSpeciesQrsWidth(params, row[2]);
    out.m_width = width;
    const auto clear = [&row](size_t e, int& count) {
        if (std::isfinite(row[e])) {
            row[e] = kNoValue;
            ++count;
        }
    };
    const double qrs = row[6];
    if (qrs < 0.5 * width)
        clear(6, out.m_qrs);
    // A QT is measured from the QRS onset: it reaches past the QRS's end. A wave that ends so
    // soon after the QRS is no T wave (the ST segment's ripple, where the T wave lies beyond the
    // window), so nothing read on it has a value: its onset, duration, height, area and apex.
    const auto no_t_wave = [&row] {
        for (const size_t e : {8, 10, 11, 13, 18, 21, 22, 23})
            row[e] = kNoValue;
    };
    const double least_qt = ECGLeastQtOfWidth(width, row[3]);
    if (row[7] < least_qt || row[7] <= qrs) {
        clear(7, out.m_qt);
        no_t_wave();
        out.m_least_qt = std::max(out.m_least_qt, least_qt);
        out.m_least_qt_low = out.m_least_qt_low > 0.0 ? std::min(out.m_least_qt_low, least_qt) : least_qt;
    } else if (row[3] > 0.0 && row[7] < ECGLeastQt(row[3], ECGLeastQtKnee(ECGPresetQrsWidth(params)))) {
        clear(7, out.m_qt_rr);
        no_t_wave();
    }
    if (row[12] < 0.5 * width) {
        clear(12, out.m_p);
        row[5] = row[14] = kNoValue;
    } else if (row[5] < row[12]) {
        clear(5, out.m_pr);
    }
    if (row[11] < 0.5 * width)
        clear(11, out.m_t);
    return out;
}

double ECGLeastQtOfWidth(double width, double rr)
{
    const double knee = ECGLeastQtKnee(width);
    return 2.5 * width * (std::isfinite(rr) && rr > 0.0 && rr < knee ? std::sqrt(rr / knee) : 1.0);
}

double ECGLeastQt(double rr, double knee)
{
    return kECGLeastQtOfRr * std::min(rr, knee * std::sqrt(rr / knee));
}

double ECGSpeciesScale(double width)
{
    constexpr double kHumanQrsWidth = 80.0;
    return std::isfinite(width) && width > 0.0 ? std::min(1.0, width / kHumanQrsWidth) : 1.0;
}

double ECGTWaveScale(double longest_rt)
{
    constexpr double kHumanLongestRt = 400.0;
    return std::isfinite(longest_rt) && longest_rt > 0.0 ? std::min(1.0, longest_rt / kHumanLongestRt) : 1.0;
}

double ECGLeastQtKnee(double width)
{
    constexpr double kHumanQrsWidth = 80.0;
    return std::isfinite(width) && width > 0.0 ? 1000.0 * std::min(1.0, width / kHumanQrsWidth) : 1000.0;
}

ECGBeatEnd ECGBeatEndOf(const std::vector<double>& params, double rate, size_t length, double rr)
{
    ECGBeatEnd out;
    out.m_end = static_cast<long>(std::min<size_t>(length, 1000000000));
    if (params.size() <= 8 || !UsableRate(rate) || !std::isfinite(rr) || rr <= 0.0)
        return out;
    // R sits pre-P plus P-R into the window (whole samples, as the beat was cut); the next R
    // follows one R-R interval later, and its beat begins the longest P-R before it.
    const double pre = params[6] * rate / 1000.0;
    const double pr = params[7] * rate / 1000.0;
    if (!(pre >= 0.0 && pr >= 0.0 && std::isfinite(pre + pr)))
        return out;
    const double onset = std::floor(pre + pr) + rr * rate - pr;
    if (onset < static_cast<double>(out.m_end)) {
        out.m_end = static_cast<long>(std::ceil(std::max(onset, 0.0)));
        out.m_next_beat = true;
    }
    return out;
}

namespace {

// "; left empty as no heart has them: ..." for the cells an impossible interval emptied.
wxString ImpossibleIntervalsText(const ECGImpossibleIntervals& n)
{
    if (!n.Any())
        return wxString();
    const double width = n.m_width;
    const auto ms = [](double v) { return wxString::FromUTF8(numtext::FormatG(v)); };
    wxArrayString parts;
    if (n.m_qrs > 0)
        parts.Add(wxString::Format(_("%d QRS under %s ms"), n.m_qrs, ms(0.5 * width)));
    if (n.m_qt > 0) {
        // The least QT shortens with the rate: the range of those the emptied QTs were held to.
        const double high = n.m_least_qt > 0.0 ? n.m_least_qt : 2.5 * width;
        const double low = n.m_least_qt_low > 0.0 ? n.m_least_qt_low : high;
        const wxString least = std::lround(low) < std::lround(high)
                                   ? wxString::Format(_("%s to %s"), ms(std::round(low)), ms(std::round(high)))
                                   : ms(high);
        parts.Add(wxString::Format(_("%d QT under %s ms or not longer than the QRS (with their T waves)"), n.m_qt,
                                   least));
    }
    if (n.m_qt_rr > 0)
        parts.Add(wxString::Format(_("%d QT under %s %% of the R-R (with their T waves)"), n.m_qt_rr,
                                   wxString::FromUTF8(numtext::FormatG(100.0 * kECGLeastQtOfRr))));
    if (n.m_pr > 0)
        parts.Add(wxString::Format(_("%d PR shorter than the P wave"), n.m_pr));
    if (n.m_t > 0)
        parts.Add(wxString::Format(_("%d T durations under %s ms"), n.m_t, ms(0.5 * width)));
    if (n.m_p > 0)
        parts.Add(wxString::Format(_("%d P waves under %s ms"), n.m_p, ms(0.5 * width)));
    wxString text = _("; left empty, as no heart has them: ");
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? wxString(wxT(", ")) : wxString()) + parts[i];
    return text;
}

// "Done: Calculating Groups", or which groups have no T end and what ended or emptied the search:
// the end of the window (the Maximum RT), the next beat's onset (its R less the Maximum P-R), the
// next beat's P wave (once this beat's P wave is known), or no T wave after the QRS.
wxString TEndStatus(const CECGGroupAverager::Result& result, const std::vector<double>& params)
{
    const int window = std::max(result.m_no_t_end_window, 0);
    const int next_beat = std::max(result.m_no_t_end_next_beat, 0);
    const int next_p = std::max(result.m_no_t_end_next_p_wave, 0);
    const int none = std::max(result.m_no_t_wave, 0);
    const int noise = std::max(result.m_no_t_end_noise, 0);
    const int missing = window + next_beat + next_p + none + noise;
    if (missing <= 0)
        return _("Done: Calculating Groups");
    const int groups = static_cast<int>(std::min<size_t>(result.m_rows.size(), 1000000000));
    const auto setting = [&params](size_t e) {
        return wxString::FromUTF8(numtext::FormatG(e < params.size() ? params[e] : 0.0));
    };
    const wxString onset = wxString::Format(_("before the next beat's onset (its R less the Maximum P-R of %s ms)"),
                                            setting(7));
    const wxString p_wave = _("before the next beat's P wave");
    // One reason: said as a sentence.
    // The Maximum RT is the user's setting (a stored one, and the preset's): where it ends the
    // search the T wave is there and outlasts it (a slow heart's long QT), and a longer setting
    // reads its end.
    if (window == missing)
        return wxString::Format(_("Done: %d of %d groups have no T end: the Maximum RT (%s ms) is shorter than the "
                                  "T wave (a longer Maximum RT reads its end)"),
                                window, groups, setting(8));
    if (next_beat == missing)
        return wxString::Format(_("Done: %d of %d groups have no T end %s"), next_beat, groups, onset);
    if (next_p == missing)
        return wxString::Format(_("Done: %d of %d groups have no T end %s"), next_p, groups, p_wave);
    if (none == missing)
        return wxString::Format(_("Done: %d of %d groups show no T wave after the QRS"), none, groups);
    const wxString hides = _("the noise hides where the T wave ends");
    if (noise == missing)
        return wxString::Format(_("Done: %d of %d groups have no T end: %s"), noise, groups, hides);
    // Several: how many for each.
    wxArrayString parts;
    if (window > 0)
        parts.Add(wxString::Format(_("%d where the Maximum RT (%s ms) is shorter than the T wave (a longer Maximum "
                                     "RT reads its end)"),
                                   window, setting(8)));
    if (next_beat > 0)
        parts.Add(wxString::Format(wxT("%d %s"), next_beat, onset));
    if (next_p > 0)
        parts.Add(wxString::Format(wxT("%d %s"), next_p, p_wave));
    if (none > 0)
        parts.Add(wxString::Format(_("%d show no T wave after the QRS"), none));
    if (noise > 0)
        parts.Add(wxString::Format(wxT("%d where %s"), noise, hides));
    wxString text = wxString::Format(_("Done: %d of %d groups have no T end: "), missing, groups);
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? wxString(wxT("; ")) : wxString()) + parts[i];
    return text;
}

// "; N of M groups show no P wave: ..." with what left each empty, or nothing when every group
// shows one.
wxString PWaveStatus(const CECGGroupAverager::Result& result, const std::vector<double>& params)
{
    const int window = std::max(result.m_no_p_window, 0);
    const int noise = std::max(result.m_no_p_noise, 0);
    const int fibrillation = std::max(result.m_no_p_fibrillation, 0);
    const int within_noise = std::max(result.m_no_p_within_noise, 0);
    const int missing = window + noise + fibrillation + within_noise;
    if (missing <= 0)
        return wxString();
    const int groups = static_cast<int>(std::min<size_t>(result.m_rows.size(), 1000000000));
    wxArrayString parts;
    const wxString longest_pr = wxString::FromUTF8(numtext::FormatG(params.size() > 7 ? params[7] : 0.0));
    if (window > 0)
        parts.Add(wxString::Format(_("%d with no wave within the Maximum P-R (%s ms) before the QRS"), window,
                                   longest_pr));
    if (within_noise > 0)
        parts.Add(wxString::Format(_("%d with no wave above the baseline's noise within the Maximum P-R (%s ms) "
                                     "before the QRS"),
                                   within_noise, longest_pr));
    if (noise > 0)
        parts.Add(wxString::Format(_("%d whose wave is too low or too short (against the baseline's noise or the QRS)"), noise));
    if (fibrillation > 0)
        parts.Add(wxString::Format(_("%d whose wave is no higher than the baseline's next wave (fibrillatory "
                                     "waves)"),
                                   fibrillation));
    wxString text = wxString::Format(_("; %d of %d groups show no P wave: "), missing, groups);
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? wxString(wxT(", ")) : wxString()) + parts[i];
    return text;
}

// "; N of M groups: the noise hides where the P wave begins", or nothing.
wxString HiddenPointsStatus(const CECGGroupAverager::Result& result)
{
    const int groups = static_cast<int>(std::min<size_t>(result.m_rows.size(), 1000000000));
    if (result.m_hidden_p_onset <= 0)
        return wxString();
    return wxString::Format(_("; %d of %d groups: the noise hides where the P wave begins"), result.m_hidden_p_onset,
                            groups);
}

// "; N beats left out of the averages: ... a gap", then what the amplifier's limit emptied or
// left out, or nothing.
wxString BadInputStatus(const CECGGroupAverager::Result& result)
{
    wxString text;
    if (result.m_gap_beats == 1)
        text += _("; 1 beat left out of the averages: its window holds a gap in the recording");
    else if (result.m_gap_beats > 1)
        text += wxString::Format(_("; %d beats left out of the averages: their windows hold a gap in the recording"),
                                 result.m_gap_beats);
    if (result.m_rr_over_held == 1)
        text += _("; 1 interval over a clipped stretch was left out of the R-R");
    else if (result.m_rr_over_held > 1)
        text += wxString::Format(_("; %d intervals over clipped stretches were left out of the R-R"),
                                 result.m_rr_over_held);
    if (result.m_clipped_groups <= 0 && result.m_s_clipped_groups <= 0 && result.m_clipped_beats <= 0)
        return text;
    const int groups = static_cast<int>(std::min<size_t>(result.m_rows.size(), 1000000000));
    wxArrayString parts;
    if (result.m_clipped_groups > 0)
        parts.Add(wxString::Format(_("%d of %d groups hold clipped beats only: their R Amp., QR and QR Amp. are "
                                     "left empty"),
                                   result.m_clipped_groups, groups));
    if (result.m_s_clipped_groups > 0)
        parts.Add(wxString::Format(_("%d of %d groups hold beats with a clipped S wave only: their S Amp. and ST "
                                     "Ht. are left empty"),
                                   result.m_s_clipped_groups, groups));
    if (result.m_clipped_beats > 0)
        parts.Add(wxString::Format(_("%d clipped beats left out of the averages"), result.m_clipped_beats));
    const int waves = result.m_clipped_waves;
    text += (waves & kECGClippedR) && (waves & kECGClippedS)
                ? _("; the signal is clipped (R and S waves held at the amplifier's limit): ")
            : (waves & kECGClippedS) ? _("; the signal is clipped (S waves held at the amplifier's limit): ")
                                     : _("; the signal is clipped (R waves held at the amplifier's limit): ");
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? wxString(wxT(", ")) : wxString()) + parts[i];
    return text;
}

} // namespace

wxString ECGCalculationStatus(const CECGGroupAverager::Result& result, const std::vector<double>& params)
{
    if (result.m_no_repeating_qrs)
        return _("No cycles found: no QRS repeats from beat to beat above the channel's noise (noise alone)");
    return TEndStatus(result, params) + PWaveStatus(result, params) + HiddenPointsStatus(result) +
           ImpossibleIntervalsText(result.m_impossible) + BadInputStatus(result);
}

void ECGRemeasure(const std::deque<float>& average, std::vector<double>& row, double rate,
                  const std::vector<double>& params, double shortest_rr, const std::deque<float>& qrs_aligned)
{
    if (average.empty() || !UsableRate(rate))
        return;
    // An R point without an R amplitude is a clipped one (Calculate): wherever R is put on the
    // clipped beat, its height and time stay the amplifier's limit's. So is an S point without an
    // S amplitude.
    int clipped = 0;
    if (row.size() > 31 && std::isnan(row[16]) && std::isfinite(row[31]))
        clipped |= kECGClippedR;
    if (row.size() > 32 && std::isnan(row[17]) && std::isfinite(row[32]))
        clipped |= kECGClippedS;
    CAutoMarkCalculation().CalculateECGParametersForSingleCycle(average, row, static_cast<float>(rate), params,
                                                                shortest_rr);
    if (!qrs_aligned.empty())
        CAutoMarkCalculation::ReadRHeight(qrs_aligned, average, row, static_cast<float>(rate), params, shortest_rr);
    EmptyClippedEntries(row, clipped);
    MarkMissingSTHeight(row, rate, params, average.size());
    ECGClearImpossibleIntervals(row, params);
}

ECGShownWindow ECGShownWindowOf(double x_max, double x_min, double window_max, double window_min, double rate)
{
    ECGShownWindow out;
    out.m_x_max = std::min(x_max, window_max);
    out.m_x_min = std::max(x_min, window_min);
    if (!UsableRate(rate))
        return out;
    // The window's limits are stored in single precision: a sample count a hair below a whole
    // number is that number.
    const auto samples = [](double v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v + 1.0e-4, -1.0e9, 1.0e9)) : 0;
    };
    out.m_start = std::max(0, samples(rate * (out.m_x_min - window_min)));
    out.m_end = std::max(out.m_start, samples(rate * (out.m_x_max - window_min) - 1.0));
    return out;
}

std::vector<float> ECGMarkerLabelHeights(const std::vector<float>& positions, int window_start,
                                         const std::deque<float>& average, double y_max, double y_min)
{
    static constexpr float offsets[9] = {-0.05f, 0.01f, -0.05f, -0.1f, 0.01f, -0.05f, -0.05f, 0.01f, -0.05f};
    std::vector<float> heights;
    float h = 0.0f;
    const double span = y_max - y_min;
    for (size_t m = 0; m < positions.size(); ++m) {
        const double at = static_cast<double>(window_start) + positions[m];
        if (std::isfinite(at) && at >= 0.0 && at < static_cast<double>(average.size())) {
            const double value = average[static_cast<size_t>(at)];
            const double level = span != 0.0 && std::isfinite(span) ? (value - y_min) / span : 0.0;
            const float offset = m < 9 ? offsets[m] : 0.0f;
            h = std::clamp(static_cast<float>(level) + offset, 0.0f, 1.0f);
        }
        heights.push_back(h);
    }
    return heights;
}

bool ECGMarkerShown(const std::vector<double>& row, int marker)
{
    // The cells measured from each marker's point.
    static const std::vector<int> cells[9] = {
        {5, 12}, {14}, {12}, {5, 6, 7, 9}, {}, {6, 10, 23}, {10, 11, 21}, {18, 22}, {7, 11, 13, 21, 23},
    };
    if (marker < 0 || marker >= 9 || row.size() < kECGRowSize ||
        !std::isfinite(row[static_cast<size_t>(kECGMarkerEntries[marker])]))
        return false;
    const std::vector<int>& measured = cells[marker];
    return measured.empty() ||
           std::any_of(measured.begin(), measured.end(), [&row](int e) { return std::isfinite(row[static_cast<size_t>(e)]); });
}

std::vector<float> ECGMarkerPositions(const std::vector<double>& row, int window_start, int shown)
{
    std::vector<float> out;
    for (int m = 0; m < 9; ++m)
        out.push_back(ECGMarkerShown(row, m)
                          ? static_cast<float>(row[static_cast<size_t>(kECGMarkerEntries[m])] - window_start)
                          : static_cast<float>(std::max(shown - 1, 0)));
    return out;
}

std::vector<float> ECGApplyMarkers(std::vector<double>& row, const std::vector<float>& positions, int window_start,
                                   int shown)
{
    std::vector<float> clamped;
    if (row.size() < kECGRowSize)
        row.resize(kECGRowSize, 0.0);
    const float high = static_cast<float>(std::max(shown - 1, 0));
    for (size_t m = 0; m < positions.size() && m < 9; ++m) {
        // Points are whole samples of the averaged beat.
        const float at = std::isfinite(positions[m]) ? std::floor(std::clamp(positions[m], 0.0f, high)) : 0.0f;
        clamped.push_back(at);
        // A point the graph does not mark whose marker still waits at the last shown sample stays
        // as it is.
        if (at >= high && !ECGMarkerShown(row, static_cast<int>(m)))
            continue;
        double& entry = row[static_cast<size_t>(kECGMarkerEntries[m])];
        entry = window_start + static_cast<double>(at);
    }
    return clamped;
}

ECGBoundaryPercents ECGBoundaryPercentsOf(const std::vector<double>& row, const std::deque<float>& average)
{
    ECGBoundaryPercents out;
    if (row.size() < kECGRowSize || average.empty())
        return out;
    const double level = row[37];
    auto sample = [&](int entry) {
        const double at = row[static_cast<size_t>(entry)];
        if (!std::isfinite(at))
            return kNoValue;
        const size_t i = at <= 0.0 ? 0 : std::min(static_cast<size_t>(at), average.size() - 1);
        return static_cast<double>(average[i]);
    };
    // Point entry and the amplitude entry it is a percentage of.
    static constexpr int pairs[6][2] = {{26, 14}, {28, 14}, {29, 16}, {33, 16}, {34, 18}, {36, 18}};
    for (int i = 0; i < 6; ++i) {
        const double amplitude = row[static_cast<size_t>(pairs[i][1])];
        const double value = 100.0 * (sample(pairs[i][0]) - level) / amplitude;
        if (amplitude != 0.0 && std::isfinite(value)) {
            out.m_value[i] = value;
            out.m_valid[i] = true;
        }
    }
    return out;
}

wxString ECGAverageExportText(const std::deque<float>& average)
{
    std::string text;
    text.reserve(average.size() * 12);
    for (float v : average) {
        numtext::AppendFixed(text, v, 6);
        text += '\n';
    }
    return _("Average ECG Cycle Data\n") + wxString::FromUTF8(text.data(), text.size());
}
