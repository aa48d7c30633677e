// Cellular operations of CAutoMarkCalculation: the action-potential row and the calcium-transient
// row of one cycle.

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/AutoMarkHelpers.h"
#include "dsp/GaussJordan.h"
#include "dsp/Median.h"

#include "dsp/RelaxationFit.h"
#include "dsp/StrokeSlope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

using automark::UsableRate;
using automark::At;
using automark::MiddleHalf;
using automark::SteepestLine;
using automark::StrokeSpan;

namespace {

constexpr size_t AP_RESULT_SIZE = 26;
constexpr size_t AP_PARAM_COUNT = 5;
constexpr size_t CA_RESULT_SIZE = 24;

// Take-off: where the upstroke whose steepest rise is at `steepest` begins, not before `lo`.
// The slope is the derivative `dA` for an upstroke of a few samples; for a slower one it is taken
// over a quarter of the upstroke's width (its rise from a quarter to three quarters) either side,
// so that the noise of the samples does not stop the walk in the middle of a slow rise.
// The diastolic slope is the lower quartile of the slopes before the steepest rise, over 30 ms
// or four upstroke widths (not below 0): a potential at rest has none, a pacemaker's diastolic
// depolarisation its own; the upstroke's excess over it decides. Back from the steepest rise
// through the steep part (an excess over a twentieth of the steepest's), then through its foot
// while the slope keeps falling (by more than a thousandth of the steepest's excess, the rounding
// of a slow rise) and is still above the diastolic one. A potential at rest stops the walk where
// it no longer rises; a diastolic potential that rises before the upstroke stops it where the
// slope has come down to the diastolic one, even when that is more than a twentieth of the
// steepest (a slow upstroke), never at the cycle's start. The walk depends on the samples around
// the upstroke only, so a cycle that starts at its take-off finds it there again. The rest's
// level is read from the samples from `rest_lo` on (from `lo` where that is negative): a cycle's
// row reads the rest before its start, the search for cycles none before the previous peak.
// The standard deviation of A[from, to) about its least-squares line; 0 for fewer than four
// samples.
double SpreadAboutLine(const std::deque<float>& A, long from, long to)
{
    if (to - from < 4)
        return 0.0;
    const automark::StraightLine line = automark::FitStraightLine(A, from, to - 1);
    double squares = 0.0;
    for (long i = from; i < to; ++i)
        squares += std::pow(At(A, i) - line.At(static_cast<double>(i)), 2.0);
    return std::sqrt(squares / static_cast<double>(to - from - 2));
}

// Mains hum on a potential: its angular frequency per sample and its amplitude; none where the
// amplitude is 0. `s` and `c` are the amplitudes of its sine and cosine of omega j at sample j.
struct Hum
{
    double omega = 0.0;
    double amplitude = 0.0;
    double s = 0.0, c = 0.0;
    double At(long j) const
    {
        return s * std::sin(omega * static_cast<double>(j)) + c * std::cos(omega * static_cast<double>(j));
    }
};

// The least-squares fit of a + b x + s sin(omega j) + c cos(omega j) to the samples j of A in
// [from, to] (x = j - centre): b per sample, s and c, and the residual sum of squares. False where
// the system is singular (too few samples, or omega 0).
bool FitLineAndHum(const std::deque<float>& A, long from, long to, long centre, double omega, double& b, double& s,
                   double& c, double* residual = nullptr)
{
    if (to - from < 5 || !(omega > 0.0))
        return false;
    double m[4][5] = {};
    for (long j = from; j <= to; ++j) {
        const double u[4] = {1.0, static_cast<double>(j - centre), std::sin(omega * static_cast<double>(j)),
                             std::cos(omega * static_cast<double>(j))};
        const double y = At(A, j);
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k)
                m[r][k] += u[r] * u[k];
            m[r][4] += u[r] * y;
        }
    }
    // A pivot is lost in the rounding of sums of as many terms as there are samples.
    if (!gaussjordan::Solve(m, 4, 5, 1e-12 * (std::fabs(m[0][0]) + 1.0)))
        return false;
    const double a = m[0][4] / m[0][0];
    b = m[1][4] / m[1][1];
    s = m[2][4] / m[2][2];
    c = m[3][4] / m[3][3];
    if (residual) {
        double squares = 0.0;
        for (long j = from; j <= to; ++j) {
            const double fit = a + b * static_cast<double>(j - centre) + s * std::sin(omega * static_cast<double>(j)) +
                               c * std::cos(omega * static_cast<double>(j));
            squares += std::pow(At(A, j) - fit, 2.0);
        }
        *residual = squares;
    }
    return true;
}

// Mains hum (50 or 60 Hz) on the rest of samples [from, to] of A before a take-off: the frequency
// whose sine, beside the rest's straight line, leaves the smaller residual, where its amplitude
// stands over four SDs of its own noise (the residual's SD times the root of 2 / samples); none
// otherwise.
Hum RestHum(const std::deque<float>& A, long from, long to, float rate)
{
    Hum best;
    double least = std::numeric_limits<double>::infinity();
    const long samples = to - from + 1;
    for (const double hz : {50.0, 60.0}) {
        const double omega = 2.0 * 3.14159265358979323846 * hz / rate;
        // Over one period of the hum at least, so that its sine and cosine stand apart from the line.
        if (samples < std::lround(rate / hz) + 1)
            continue;
        double b = 0.0, s = 0.0, c = 0.0, residual = 0.0;
        if (!FitLineAndHum(A, from, to, from, omega, b, s, c, &residual) || !(residual < least))
            continue;
        least = residual;
        const double amplitude = std::hypot(s, c);
        const double sd = std::sqrt(residual / static_cast<double>(samples - 4));
        best = amplitude > 4.0 * sd * std::sqrt(2.0 / static_cast<double>(samples)) ? Hum{omega, amplitude, s, c}
                                                                                     : Hum{};
    }
    return best;
}

// The steepest fall of the samples [left, right] of A on which `hum` rides, per second: the
// least-squares line fitted beside the hum's sine over `half` samples either side (a period of the
// hum at least) of each, so that the hum's own slope, which can add its amplitude times its angular
// frequency to the potential's, does not count. `at` receives the sample of the steepest. False
// where the fits do not lie inside A.
bool SteepestFallUnderHum(const std::deque<float>& A, long left, long right, long half, const Hum& hum, float rate,
                          double& slope, long& at)
{
    if (left - half < 0 || right + half >= static_cast<long>(A.size()) || right < left)
        return false;
    double best = std::numeric_limits<double>::infinity();
    for (long i = left; i <= right; ++i) {
        double b = 0.0, s = 0.0, c = 0.0;
        if (FitLineAndHum(A, i - half, i + half, i, hum.omega, b, s, c) && b < best) {
            best = b;
            at = i;
        }
    }
    if (!std::isfinite(best))
        return false;
    slope = best * rate;
    return true;
}

long APTakeOff(const std::deque<float>& A, const std::deque<float>& dA, long lo, long steepest, float rate,
               long rest_lo = -1)
{
    const long n = static_cast<long>(std::min(A.size(), dA.size()));
    // The upstroke's width: the time it takes from a quarter to three quarters of its rise from
    // the lowest potential over 30 ms before its steepest point to the highest over 30 ms after
    // (levels the noise of the samples hardly moves).
    const long reach = std::max(10L, std::lround(0.03 * rate));
    float low = At(A, steepest), top = At(A, steepest);
    for (long i = std::max(0L, steepest - reach); i < steepest; ++i)
        low = std::min(low, At(A, i));
    for (long i = steepest; i < std::min(n, steepest + reach); ++i)
        top = std::max(top, At(A, i));
    long left = steepest, right = steepest;
    while (left > 0 && At(A, left - 1) > low + (top - low) / 4.0f)
        --left;
    while (right + 1 < n && At(A, right + 1) < low + 3.0f * (top - low) / 4.0f)
        ++right;
    const long width = right - left + 1;
    const long w = std::max(1L, width / 4);
    const long window = std::max(reach, 4 * width);
    const long from = std::max(0L, std::min(lo, steepest - window) - w);
    const long to = std::min(n, steepest + w + 1);
    std::vector<double> sums(static_cast<size_t>(to - from) + 1, 0.0);
    for (long i = from; i < to; ++i)
        sums[static_cast<size_t>(i - from) + 1] = sums[static_cast<size_t>(i - from)] + At(A, i);
    const auto Slope = [&](long i) -> float {
        if (w == 1)
            return At(dA, i);
        const long b0 = std::max(from, i - w), e1 = std::min(to, i + w + 1);
        if (i - b0 < 1 || e1 - i - 1 < 1)
            return At(dA, i);
        const double earlier = (sums[static_cast<size_t>(i - from)] - sums[static_cast<size_t>(b0 - from)]) /
                               static_cast<double>(i - b0);
        const double later = (sums[static_cast<size_t>(e1 - from)] - sums[static_cast<size_t>(i + 1 - from)]) /
                             static_cast<double>(e1 - i - 1);
        return static_cast<float>((later - earlier) * rate / (0.5 * static_cast<double>(e1 - b0)));
    };
    const float steep = Slope(steepest);
    std::vector<float> before;
    for (long i = std::max(from + w, steepest - window); i < steepest; ++i)
        before.push_back(Slope(i));
    float diastolic = 0.0f;
    if (!before.empty()) {
        const auto quartile = before.begin() + static_cast<std::ptrdiff_t>(before.size() / 4);
        std::nth_element(before.begin(), quartile, before.end());
        diastolic = std::max(0.0f, std::min(*quartile, steep));
    }
    float excess = steep - diastolic;
    long t = steepest;
    const auto WalkSteepPart = [&] {
        t = steepest;
        while (t > lo && Slope(t) > diastolic + excess / 20.0f)
            --t;
    };
    WalkSteepPart();
    // An upstroke rises from its take-off to its steepest point in about one and a half of its
    // widths (a half cosine in 1.5): a walk that ran back past two widths, by more than the
    // slope's own half-span, passed through a diastole that rises as steeply as the upstroke's
    // foot, a ramp the window before the upstroke reaches back past the start of (its flat rest
    // set the quartile: a 40-ms upstroke after a 20-mV ramp of 50 ms, at 10 000 samples a second
    // under 1 mV of noise, took off 50 ms early, where the ramp set in). The diastolic slope is
    // then the lower quartile of the slopes the walk passed beyond those two widths, where that
    // is steeper, and the walk is taken again.
    const long beyond = steepest - 2 * width;
    if (beyond - std::max(t, from + w) >= std::max(w, 3L)) {
        std::vector<float> passed;
        for (long i = std::max(t, from + w); i < beyond; ++i)
            passed.push_back(Slope(i));
        const auto quartile = passed.begin() + static_cast<std::ptrdiff_t>(passed.size() / 4);
        std::nth_element(passed.begin(), quartile, passed.end());
        if (*quartile > diastolic) {
            diastolic = std::min(*quartile, steep);
            excess = steep - diastolic;
            WalkSteepPart();
        }
    }
    const long steep_part = t;
    while (t > lo && Slope(t) > diastolic && Slope(t - 1) < Slope(t) - excess / 1000.0f)
        --t;
    // A slope over w samples either side (the derivative's span of six, for a fast upstroke)
    // already rises that far before the upstroke does, and under noise the walk runs on further:
    // a slow upstroke from a resting potential (a nodal cell's 50 ms) took off 4 ms before the
    // potential left the rest, a fast one at 1000 samples a second under 0.5 mV up to 4. On along
    // the samples while they stay at the rest's level (the mean of the m + 1 samples to the take-off)
    // within two noise SDs and a ten-thousandth of the upstroke's rise: at most 2 m samples, to the
    // last one the upstroke has not yet lifted. A walk that the bound `lo` stopped keeps its
    // take-off. On a pacemaker's ramp (a diastolic slope of more than a fiftieth of the
    // upstroke's) the walk on runs no further than the steep part the walk came back through, and
    // not at all where the walk stopped there: noise low-passed below the sampling rate rises over
    // several samples in a row, and one such rise into the upstroke's foot carried the walk back
    // 7 ms along the ramp (1 mV low-passed at 100 Hz, 1000 samples a second); past the steep part
    // the samples of a slow upstroke, held flat for a few samples by the noise, stand no further
    // from the ramp than the noise, and the walk on would follow them up the upstroke.
    const long m = std::max(w, 3L);
    const bool ramp = diastolic > excess / 50.0f;
    if (t > lo && t > from + m && !(ramp && t >= steep_part)) {
        const long noise_half = std::max(1L, std::max(3L, std::lround(rate / 1000.0)) / 2);
        const double noise = CAutoMarkCalculation::TraceNoise(A, std::max(from, t - window), t + 1, noise_half);
        // The level the walk holds: the mean of the m + 1 samples up to `at`, and their middle.
        const auto LevelUpTo = [&](long at) {
            return (sums[static_cast<size_t>(at + 1 - from)] - sums[static_cast<size_t>(at - m - from)]) /
                   static_cast<double>(m + 1);
        };
        const auto MiddleUpTo = [&](long at) { return static_cast<double>(at) - static_cast<double>(m) / 2.0; };
        double level = LevelUpTo(t);
        // Mains hum is slower than the neighbouring samples the noise is read from: its rise
        // carried the walk a quarter of its cycle back (3 ms at 1000 samples a second under 1 mV
        // of 50 Hz). The rest's spread about its line over the window before holds it, and the
        // walk allows for as much of it as hum of that spread (a sine of 1.4 times it, at 60 Hz
        // at most) rises over the m + 1 samples of the level and the next: at 10 000 samples a
        // second twice the spread took the take-off onto the foot of a 2-ms upstroke.
        const double wander = SpreadAboutLine(A, std::max(0L, t - reach), t);
        const double hum_rise = std::sqrt(2.0) * wander * 2.0 * 3.14159265358979323846 * 60.0 *
                                static_cast<double>(m + 2) / static_cast<double>(rate);
        const double near = std::max({2.0 * noise, std::min(2.0 * wander, hum_rise), 1e-4 * (static_cast<double>(top) - low)});
        // A single sample above that, with the next back at the rest, is a draw of the noise
        // (one of 2.7 SDs at 1000 samples a second under 1 mV stopped the walk 3 ms before a 2-ms
        // upstroke and read Rise 4.9 ms).
        // A slow diastolic depolarisation (a sinoatrial cell's 20 mV over its whole diastole, under
        // a fiftieth of its upstroke's slope) carries the rest's level on along its slope: held
        // level, its samples left it at once and the take-off stayed where the walk back had
        // stopped, a millisecond before a 20-ms upstroke at 10 000 samples a second.
        // On a ramp the walk holds the take-off's level: the upstroke leaves the ramp's line below
        // it (a half cosine rises from it more slowly than the ramp at first), so that samples
        // the ramp's slope carried on would be walked past the take-off (1.5 ms up a 50-ms
        // upstroke from a 20-mV ramp at 10 000 samples a second, noise-free); a sample above that
        // level lies past it.
        const double per_sample = ramp ? 0.0 : static_cast<double>(diastolic) / rate;
        double centre = MiddleUpTo(t);
        // Noise low-passed below the sampling rate moves the m + 1 samples of the level together,
        // so that their mean may lie a noise SD below the rest where the walk back stopped in one
        // of its dips (0.5 mV low-passed at 100 Hz, 1000 samples a second: 0.6 mV below, and the
        // noise's rise of 1.5 mV out of it into a 1-ms upstroke took off 3 ms early). On a rest
        // that does not ramp the level is also read as the mean of the samples over `reach`
        // before (from `rest_lo`, or `lo`, on), whose many independent draws the noise hardly
        // moves; the walk goes on while the samples stay within the noise of either level.
        double rest_mean = -std::numeric_limits<double>::infinity(), rest_centre = centre;
        if (!ramp) {
            const long first = std::max(rest_lo >= 0 ? rest_lo : lo, t - reach);
            if (t - first > m) {
                double sum = 0.0;
                for (long j = first; j <= t; ++j)
                    sum += At(A, j);
                rest_mean = sum / static_cast<double>(t - first + 1);
                rest_centre = 0.5 * static_cast<double>(first + t);
            }
        }
        // A slow upstroke under noise as steep as its foot: a dip of the noise a few milliseconds
        // up the upstroke holds its slope level there, and the walk back stops in the dip, the
        // noise's rise before it standing clear above the rest (2 mV low-passed at 100 Hz at
        // 1000 samples a second: 12 ms up a 50-ms upstroke, EDV 10 mV high). A take-off is where
        // the potential leaves the rest by more than its noise: back along the samples that stand
        // above the rest's mean by that much, no further back than the upstroke's own foot
        // reaches: it rises from its take-off to a quarter of its rise in about one of its widths
        // (a half cosine in its first third), and a rise of the noise before a fast upstroke is
        // none of it.
        if (std::isfinite(rest_mean)) {
            const long stopped = t;
            const long reaches = std::max(lo, left - width);
            while (t > reaches && t - m > from &&
                   At(A, t) > rest_mean + per_sample * (static_cast<double>(t) - rest_centre) + near)
                --t;
            if (t != stopped) {
                level = LevelUpTo(t);
                centre = MiddleUpTo(t);
            }
        }
        const auto Rest = [&](long j) {
            const double x = static_cast<double>(j);
            return std::max(level + per_sample * (x - centre), rest_mean + per_sample * (x - rest_centre)) + near;
        };
        const long last = std::min(ramp ? steep_part : steepest, t + 2 * m);
        while (t < last && (At(A, t + 1) <= Rest(t + 1) || (t + 2 <= last && At(A, t + 2) <= Rest(t + 2))))
            ++t;
    }
    return t;
}

// The steepest point of the upstroke to the peak at `peak`, rising from the lowest potential
// since `from` (over 100 ms at most): the largest derivative from where the upstroke passes a quarter of its rise to
// where it passes three quarters, and the derivative's span (it lags the samples by two and a
// half) beyond. The derivative of the noise may be steeper than a slow upstroke anywhere else
// (on the diastole, the plateau); on the upstroke itself it stays on the upstroke.
long UpstrokeSteepest(const std::deque<float>& A, const std::deque<float>& dA, long from, long peak, float rate)
{
    const long n = static_cast<long>(std::min(A.size(), dA.size()));
    // A top held level from the upstroke's end on (a premature beat that rises straight to its
    // plateau, without a spike) has its largest sample wherever the noise puts it along that
    // level, up to its whole length after the upstroke (one 120 ms along took the steepest rise,
    // and the take-off, onto the plateau: EDV 10 mV for -80, and at 1000 samples a second the beat
    // was lost). The upstroke ends where it first comes within a tenth of its rise of the peak,
    // after the lowest potential before it.
    if (peak > from) {
        long lowest = from;
        for (long i = from; i < peak; ++i)
            if (At(A, i) < At(A, lowest))
                lowest = i;
        const float near_top = At(A, peak) - (At(A, peak) - At(A, lowest)) / 10.0f;
        for (long i = lowest; i < peak; ++i)
            if (At(A, i) >= near_top) {
                peak = i;
                break;
            }
    }
    from = std::max(from, peak - std::lround(0.1 * rate));
    float low = At(A, peak);
    for (long i = from; i < peak; ++i)
        low = std::min(low, At(A, i));
    const float rise = At(A, peak) - low;
    long q1 = peak;
    while (q1 > from && At(A, q1 - 1) > low + rise / 4.0f)
        --q1;
    long q3 = q1;
    while (q3 < peak && At(A, q3) < low + 3.0f * rise / 4.0f)
        ++q3;
    long steepest = q1;
    for (long i = q1; i <= std::min(n - 1, q3 + 5); ++i)
        if (At(dA, i) > At(dA, steepest))
            steepest = i;
    return steepest;
}

// The noise of the samples [first, last) of A at a time scale of `lag` samples read about the
// trace's own local line: each change over the lag, x[j + lag] - x[j], less the change the line
// through the means of two blocks of about lag samples, `reach` samples either side of it, makes over
// the lag, then read as robust::NoiseAtTimeScale reads the changes themselves. A potential that
// keeps moving in straight stretches (a pacemaker's diastolic ramp, a falling repolarisation)
// leaves its changes spread over the slopes of its phases, which the changes about their one
// median read as noise: a sinoatrial train at 240 beats a minute under 2 mV of noise read 5.5 mV
// over its upstroke's time. About the local line the slopes drop out, and noise whose samples
// `reach` apart are independent reads its own SD (the line's blocks average it down). The reach
// is two lags at least and four times the lag over which the noise's changes stop growing (the
// changes over k samples reach 0.8 of those over 2 k): over a shorter one the line follows
// low-passed noise and the changes about it read less than the noise moves (noise low-passed at
// 100 Hz at 1000 samples a second, about a line a lag either side, read a third of its changes).
class LocalLineNoise
{
  public:
    LocalLineNoise(const std::deque<float>& A, long first, long last) : m_A(A), m_first(first), m_last(last) {}

    double Read(long lag)
    {
        lag = std::max(lag, 1L);
        if (m_prefix.empty())
            Prepare();
        const long reach = std::max(2 * lag, 4 * m_decorrelated);
        const long h = lag / 2;
        const long lo = m_first + reach + h;
        const long hi = m_last - lag - reach - h;
        if (hi - lo < 1)
            return std::numeric_limits<double>::infinity();
        const auto Mean = [&](long centre) {
            const auto sum = [&](long j) { return m_prefix[static_cast<size_t>(j - m_first)]; };
            return (sum(centre + h + 1) - sum(centre - h)) / static_cast<double>(2 * h + 1);
        };
        const double gain = static_cast<double>(lag) / static_cast<double>(lag + 2 * reach);
        const long stride = std::max(1L, (hi - lo) / kMost);
        std::vector<double> changes;
        changes.reserve(static_cast<size_t>((hi - lo) / stride + 1));
        for (long j = lo; j < hi; j += stride)
            changes.push_back(static_cast<double>(At(m_A, j + lag)) - At(m_A, j) -
                              gain * (Mean(j + lag + reach) - Mean(j - reach)));
        return robust::NoiseOfChanges(changes);
    }

  private:
    static constexpr long kMost = 4096;

    void Prepare()
    {
        m_prefix.assign(static_cast<size_t>(m_last - m_first + 1), 0.0);
        for (long j = m_first; j < m_last; ++j)
            m_prefix[static_cast<size_t>(j - m_first + 1)] = m_prefix[static_cast<size_t>(j - m_first)] + At(m_A, j);
        m_decorrelated = 1;
        while (8 * m_decorrelated < m_last - m_first &&
               robust::NoiseAtTimeScale(m_A, m_first, m_last, m_decorrelated) <
                   0.8 * robust::NoiseAtTimeScale(m_A, m_first, m_last, 2 * m_decorrelated))
            m_decorrelated *= 2;
    }

    const std::deque<float>& m_A;
    long m_first, m_last;
    std::vector<double> m_prefix;
    long m_decorrelated = 1;
};

} // namespace

std::vector<double> CAutoMarkCalculation::CalculateAPParameters(const std::vector<double>& S,
                                                                const std::deque<float>& A,
                                                                const std::deque<float>& dA, float rate, long a,
                                                                long b) const
{
    std::vector<double> out(AP_RESULT_SIZE, 0.0);
    const long n = static_cast<long>(std::min(A.size(), dA.size()));
    if (S.size() < AP_PARAM_COUNT || !UsableRate(rate) || a < 0 || b - a < 2 || n < b)
        return out;
    const double ms = 1000.0 / rate;

    out[1] = static_cast<float>(static_cast<float>(a) / rate);
    out[2] = (b - a) / static_cast<double>(rate);
    out[3] = 60.0 * rate / static_cast<double>(b - a);
    out[17] = a;

    float high = At(A, a);
    float low = At(A, a);
    long iMax = a;
    for (long i = a; i < b; ++i) {
        if (At(A, i) > high) {
            high = At(A, i);
            iMax = i;
        }
        low = std::min(low, At(A, i));
    }
    // The upstroke's steepest rise, on the upstroke to the peak.
    const long iDMax = UpstrokeSteepest(A, dA, a, iMax, rate);

    // The rest before the cycle's start, its take-off, is read with it.
    const long t = APTakeOff(A, dA, a, iDMax, rate, 0);
    // A potential whose noise is under a thousandth of its height (its rounding) is read sample
    // by sample: EDV is the sample at the take-off, the peak the largest sample, the end the
    // first sample back at EDV. On a noisy one a single sample is any draw of the noise: EDV is
    // the take-off level averaged over two milliseconds (six samples at least) before it.
    const double noise = TraceNoise(A, a, b, std::max(1L, std::max(3L, std::lround(rate / 1000.0)) / 2));
    const bool noisy = noise > 1e-3 * std::fabs(static_cast<double>(high) - At(A, t));
    const long wd = std::max(3L, std::lround(rate / 1000.0));
    double rest = 0.0;
    {
        const long from = std::max(0L, t - 2 * wd);
        for (long i = from; i <= t; ++i)
            rest += At(A, i);
        rest /= static_cast<double>(t - from + 1);
    }
    // Noise low-passed below the sampling rate hardly differs between neighbouring samples, about
    // whose means `noise` is read (0.5 mV low-passed at 100 Hz at 1000 samples a second read
    // 0.09 mV), yet it moves a single sample by its whole SD: EDV is also averaged where the
    // rest's spread about its line over the 30 ms before the take-off stands over that thousandth
    // (a take-off 4 ms up a 40-ms upstroke read EDV from its one sample, 2.4 mV high).
    const double rest_spread = SpreadAboutLine(A, std::max(0L, t - std::max(10L, std::lround(0.03 * rate))), t);
    const bool rest_noisy = rest_spread > 1e-3 * std::fabs(static_cast<double>(high) - At(A, t));
    const double edv = noisy || rest_noisy ? rest : At(A, t);
    const double l10 = edv + (high - edv) / 10.0;
    // Mains hum adds its slope (its amplitude times its angular frequency) to an upstroke's
    // wherever it rises: 1 mV of 50 Hz, 0.31 V/s, is 9 % of a 40-ms upstroke's 3.5 V/s. A line
    // fitted beside the hum's sine cannot take it off there: over one period of the hum its sine
    // and the upstroke's bend stand in for each other (the line read a 40-ms half cosine 8 % low),
    // and a cubic beside them holds twenty times the line's noise. The hum is instead read from
    // the rest before the take-off, the 70 ms up to 10 ms before it (clear of the upstroke's foot
    // where the take-off is read a few milliseconds late, and of a pacemaker's ramp's start), and
    // where its slope is over half a percent of the upstroke's mean, the upstroke is read below
    // from its samples less that sine carried on, and from the derivative less its slope.
    // The derivative's own share of the hum (its span lags and flattens the hum's slope) is
    // fitted to the derivative over the same rest.
    Hum hum, derivative_hum;
    if (iMax - t >= 4 && high > edv) {
        const long rest_to = t - std::max(wd, std::lround(0.01 * rate));
        const long rest_from = std::max(0L, t - std::lround(0.08 * rate));
        if (rest_to - rest_from >= std::lround(0.04 * rate))
            hum = RestHum(A, rest_from, rest_to, rate);
        long left = t, right = t;
        MiddleHalf(A, t, iMax, edv, high, left, right);
        const double mean_rise = (high - edv) / 2.0 * rate / static_cast<double>(right - left + 1);
        double line_slope = 0.0;
        if (hum.omega * hum.amplitude * rate > 0.005 * mean_rise &&
            FitLineAndHum(dA, rest_from, rest_to, rest_from, hum.omega, line_slope, derivative_hum.s,
                          derivative_hum.c))
            derivative_hum.omega = hum.omega;
        else
            hum = Hum{};
    }
    const auto Y = [&](long i) { return static_cast<float>(At(A, i) - hum.At(i)); };
    const auto HumSlope = [&](long i) { return static_cast<float>(derivative_hum.At(i)); };

    // The upstroke's steepest rise, through the noise where a slow upstroke needs it.
    long steepest_at = iDMax;
    float dHigh = At(dA, iDMax) - HumSlope(iDMax);
    bool used_line = false;
    if (iMax - t >= 4 && high > edv) {
        long left = t, right = t;
        MiddleHalf(A, t, iMax, edv, high, left, right);
        const long width = right - left + 1;
        const long h = StrokeSpan(noise, rate, (high - edv) / 2.0 * rate / static_cast<double>(width), width);
        double slope = 0.0;
        if (hum.amplitude > 0.0 && width >= 9) {
            // Under hum a line of three samples either side at least, on the samples less the hum.
            const long span = std::max(3L, h);
            const long from = left - span, to = right + span;
            if (from >= 0 && to < n) {
                std::deque<float> clean;
                for (long j = from; j <= to; ++j)
                    clean.push_back(Y(j));
                long at = span;
                if (SteepestLine(clean, span, span + right - left, span, rate, 1, slope, at)) {
                    dHigh = static_cast<float>(slope);
                    steepest_at = from + at;
                    used_line = true;
                }
            }
        } else if (h > 0 && SteepestLine(A, left, right, h, rate, 1, slope, steepest_at)) {
            dHigh = static_cast<float>(slope);
            used_line = true;
        }
    }
    // A fast upstroke, 20 samples or fewer from its foot to its top, bends within the
    // derivative's span of six samples, which reads a bending upstroke's steepest slope low (a
    // half cosine of ten samples by 8 %, of n by some 8 % x (10 / n)^2), a straight one right. The
    // slope of a cubic through five samples of the upstroke, at each sample with its five on it,
    // reads a half cosine of ten samples true to under a tenth of a percent, through noise of the
    // samples' noise x rate x 0.95; where its largest stands above the derivative's by more than
    // three of those SDs, the upstroke bends and the cubic's is its slope. An upstroke of four
    // samples or fewer has no five on it: its slope is the largest step between two samples, the
    // steepest the sampling shows (an upstroke within one sample interval reads its whole rise
    // over that interval, less than its true steepest slope, which the samples do not hold).
    // Its top and foot: the first sample within three noise SDs (and a twentieth of its rise) of
    // the largest, and the last sample before that within as much of EDV (the take-off may lie a
    // sample or two before it on a noisy rest or a ramp).
    const double near = std::max(3.0 * noise, (high - edv) / 20.0);
    long top = t;
    while (top < iMax && At(A, top) < high - near)
        ++top;
    long foot = top;
    while (foot > t && At(A, foot - 1) > edv + near)
        --foot;
    foot = std::max(t, foot - 1);
    if (top > foot && top - foot <= 20 && high > edv && (!used_line || top - foot <= 4)) {
        if (top - foot <= 4) {
            for (long i = foot; i < top; ++i) {
                const float step = (Y(i + 1) - Y(i)) * rate;
                if (i == foot || step > dHigh) {
                    dHigh = step;
                    steepest_at = i;
                }
            }
        } else {
            float cubic_high = -std::numeric_limits<float>::infinity();
            long cubic_at = steepest_at;
            for (long i = foot + 2; i + 2 <= top && i + 2 < n; ++i) {
                const float cubic = (Y(i - 2) - 8.0f * Y(i - 1) + 8.0f * Y(i + 1) - Y(i + 2)) / 12.0f * rate;
                if (cubic > cubic_high) {
                    cubic_high = cubic;
                    cubic_at = i;
                }
            }
            // The hum's bend reads as noise between neighbouring samples (1 mV of 60 Hz at 1000
            // samples a second held a clean upstroke's cubic back): under hum the noise is that
            // of the samples less the hum.
            double cubic_noise = noise;
            if (hum.amplitude > 0.0) {
                std::deque<float> clean;
                for (long j = a; j < b; ++j)
                    clean.push_back(Y(j));
                cubic_noise = TraceNoise(clean, 0, b - a, std::max(1L, std::max(3L, std::lround(rate / 1000.0)) / 2));
            }
            if (cubic_high - dHigh > 3.0 * 0.95 * cubic_noise * rate) {
                dHigh = cubic_high;
                steepest_at = cubic_at;
            }
        }
    }

    // Steepest fall while the potential is above the 10 % level.
    float dLow = At(dA, iDMax);
    long iDMin = a;
    for (long i = iMax; i < b && At(A, i) > l10; ++i)
        if (At(dA, i) < dLow) {
            dLow = At(dA, i);
            iDMin = i;
        }

    // Recovery levels, the return to the take-off voltage and the 10 % level.
    double levels[3];
    long hits[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k)
        levels[k] = edv + (high - edv) * (100.0 - S[static_cast<size_t>(k) + 2]) / 100.0;
    long end = -1;
    long hit10 = -1;
    for (long i = iMax; i < b; ++i) {
        const double v = At(A, i);
        if (end < 0 && v <= edv)
            end = i;
        if (hit10 < 0 && v <= l10)
            hit10 = i;
    }
    // The potential averaged over a millisecond (three samples at least) either side, for the
    // readings a single noisy sample would decide.
    const long stop = std::min(n, b + wd);
    std::vector<double> run(static_cast<size_t>(stop - a) + 1, 0.0);
    for (long i = a; i < stop; ++i)
        run[static_cast<size_t>(i - a) + 1] = run[static_cast<size_t>(i - a)] + At(A, i);
    const auto Mean = [&](long i) {
        const long lo = std::max(a, i - wd), hi = std::min(stop, i + wd + 1);
        return (run[static_cast<size_t>(hi - a)] - run[static_cast<size_t>(lo - a)]) / static_cast<double>(hi - lo);
    };
    // A recovery level is met where the falling potential crosses it for good: the last crossing
    // before the repolarisation comes to rest, so that neither a noisy sample on the plateau (a
    // nodal potential's 30 % level lies 4 mV below it: 1 mV of noise read Rec1 100 to 200 ms for
    // 371.5) nor an afterdepolarisation that rises back above the level ends it early. The rest is
    // where the potential first comes down to its lowest after the peak; on a noisy potential the
    // potential is the millisecond's average and its rest the first within three of that average's
    // noise SDs of its lowest. A level below where it comes to rest is met at the first sample
    // after it that reaches the level, a level below every sample not at all.
    const auto Level = [&](long i) { return noisy ? Mean(i) : static_cast<double>(At(A, i)); };
    double recovered_at[3] = {-1.0, -1.0, -1.0};
    {
        double lowest = Level(iMax);
        for (long i = iMax; i < b; ++i)
            lowest = std::min(lowest, Level(i));
        const double settled = lowest + (noisy ? 3.0 * noise / std::sqrt(static_cast<double>(2 * wd + 1)) : 0.0);
        long rests = iMax;
        while (rests + 1 < b && Level(rests) > settled)
            ++rests;
        for (int k = 0; k < 3; ++k) {
            long above = -1;
            for (long i = rests; i >= iMax; --i)
                if (Level(i) > levels[k]) {
                    above = i;
                    break;
                }
            if (above < 0) {
                hits[k] = iMax;
                recovered_at[k] = static_cast<double>(iMax);
                continue;
            }
            long hit = above + 1;
            while (hit < b && Level(hit) > levels[k])
                ++hit;
            if (hit >= b)
                continue;
            hits[k] = hit;
            const double before = Level(hit - 1), after = Level(hit);
            recovered_at[k] = noisy && before > after ? static_cast<double>(hit - 1) + (before - levels[k]) / (before - after)
                                                      : static_cast<double>(hit);
        }
    }
    // Rise and Dur on a noisy potential. The largest sample is the peak plus the noise's highest
    // draw on its top, which a slow fall after a fast upstroke holds for milliseconds; the sample
    // at the take-off any draw, and a repolarisation that comes to rest gently meets it early or
    // late by as much. So the time of the peak is where the upstroke (steep, so that the noise
    // hardly moves it) first reaches the largest sample less three noise SDs, and the end where
    // the repolarisation, averaged over a millisecond (three samples at least) either side, comes
    // down to EDV, within twice the noise of the difference of the two averages; both
    // interpolated between samples.
    // Noise under a thousandth of the height still moves the largest sample along a flat top,
    // one whose samples beside the largest lie within six noise SDs of it (the largest is itself
    // a high draw): 0.05 mV on a spike that falls over 100 ms put it 3.6 ms late on a 1-ms
    // upstroke.
    const double reach = 6.0 * noise;
    const bool flat_top = (iMax + 1 < b && At(A, iMax + 1) >= high - reach) ||
                          (iMax - 1 > t && At(A, iMax - 1) >= high - reach);
    // Mains hum is slower than the neighbouring samples the noise is read from, but it moves the
    // largest sample along a slowly falling top as noise does (1 mV of 50 Hz hum at 10 000 samples a
    // second read Rise 3.3 ms for 1): so the peak's time is read through the rest's spread about
    // its line over the 30 ms before the take-off too, which holds the hum (and a pacemaker's ramp
    // none).
    const double wander = SpreadAboutLine(A, std::max(0L, t - std::max(10L, std::lround(0.03 * rate))), t);
    const double top_noise = std::max(noise, wander);
    double peak_at = static_cast<double>(iMax);
    if (noisy || top_noise > 1e-3 * std::fabs(static_cast<double>(high) - At(A, t)) || (noise > 0.0 && flat_top)) {
        const double level = high - 3.0 * top_noise;
        for (long i = t + 1; i <= iMax; ++i)
            if (At(A, i) >= level) {
                const double before = At(A, i - 1);
                peak_at = before < level ? static_cast<double>(i - 1) + (level - before) / (At(A, i) - before)
                                         : static_cast<double>(i);
                break;
            }
    }
    double end_at = static_cast<double>(end);
    {
        // A rest that drifts up (an electrode's offset moving) lies above EDV once the potential
        // has repolarised, and the averaged potential came down to EDV only on a low noise draw:
        // with 0.2 mV of noise on a rest drifting 5 mV over 8 s, 0.3 mV above EDV at the
        // repolarisation's end, Dur read 15 to 83 ms late. So the level is the rest's where that
        // lies higher: a line through the cycle's second half, which the rest fills, carried back
        // to each sample (a flat rest's lies at EDV's level, a falling one's below it), so that a
        // rest that swings up and back (a slow sine of the offset) is met where the
        // repolarisation reaches it, not where the drift later brings it down to EDV or to the
        // rest's middle (50 ms late without noise, 20 ms under 0.5 mV, on a 250-ms potential).
        // That holds where no sample came down to EDV at all: under 0.5 mV of noise the end was
        // otherwise read where the derivative of the noise first turned, at the 10 % level, 30
        // ms early. The line is a resistant one, through the medians of the two halves of that
        // stretch at their middles, so that the end of a repolarisation that runs into it (a
        // longer beat of alternans, an afterdepolarisation) does not tilt it (a least-squares
        // line read Dur 16 ms early there).
        const long late_from = iMax + (b - iMax) / 2;
        const long late_mid = (late_from + b) / 2;
        automark::StraightLine settled;
        settled.mean = -std::numeric_limits<double>::infinity();
        double spread = 0.0;
        if (late_mid - late_from >= 2 && b - late_mid >= 2) {
            std::vector<double> first_half, second_half;
            for (long i = late_from; i < late_mid; ++i)
                first_half.push_back(Level(i));
            for (long i = late_mid; i < b; ++i)
                second_half.push_back(Level(i));
            const double x1 = 0.5 * static_cast<double>(late_from + late_mid - 1);
            const double x2 = 0.5 * static_cast<double>(late_mid + b - 1);
            const double m1 = robust::Median(first_half), m2 = robust::Median(second_half);
            settled.centre = x1;
            settled.mean = m1;
            settled.slope = (m2 - m1) / (x2 - x1);
            double squares = 0.0;
            for (long i = late_from; i < b; ++i)
                squares += std::pow(At(A, i) - settled.At(static_cast<double>(i)), 2.0);
            spread = std::sqrt(squares / static_cast<double>(b - late_from));
            // A rest moves slowly beside a repolarisation: a line steeper than a fiftieth of the
            // mean fall from the peak to the 10 % level is the repolarisation's own (one that
            // fills most of the cycle's second half), and in a cycle cut before the potential
            // came down to the 10 % level there is no rest at all.
            if (hit10 < 0 || std::fabs(settled.slope) * static_cast<double>(hit10 - iMax) > 0.02 * (high - l10)) {
                settled.mean = -std::numeric_limits<double>::infinity();
                settled.slope = 0.0;
                spread = 0.0;
            }
        }
        // Mains hum rides on the rest too, slower than the millisecond the level is averaged
        // over: the potential came down to the rest's level only at a trough of the hum, up to a
        // period of it after the repolarisation had ended (2 mV of 50 Hz on a triangular 62-ms
        // potential at 480 a minute read Dur 79 ms for 62). Where the cycle's second half holds
        // hum (read over its last 100 ms at most), the level is met within its amplitude.
        // A hum under a thousandth of the height, as the rounding, is none: a noise-free rest
        // that bends (a slow swing of the offset, a cell running down) leaves a sine of that
        // order beside its line.
        const Hum rest_hum = hit10 >= 0 && hit10 < late_from
                                 ? RestHum(A, std::max(late_from, b - std::lround(0.1 * rate)), b - 1, rate)
                                 : Hum{};
        const double hum_level =
            rest_hum.amplitude > 1e-3 * std::fabs(static_cast<double>(high) - edv) ? rest_hum.amplitude : 0.0;
        const double margin =
            std::max(noisy ? 2.0 * std::sqrt(2.0) * noise / std::sqrt(static_cast<double>(2 * wd + 1)) : 0.0,
                     hum_level);
        const auto Settled = [&](long i) {
            return std::max(noisy ? rest : edv, settled.At(static_cast<double>(i))) + margin;
        };
        // Without noise the potential comes down onto a drifting rest's line only as its
        // repolarisation ends, which may fall between samples (a rest rising 10 mV over the
        // recording read Dur 270 ms for 250 at 1000 samples a second), and a rest that curves (a
        // sine's bend) lies off the line carried back by up to some twice its samples' spread
        // about it: so there the repolarisation has also ended where its fall has slowed to the
        // rest's own slope (within a hundredth of its steepest) within three of those spreads of
        // the line.
        float steepest_fall = 0.0f;
        for (long i = iMax; i + 1 < b && i <= (hit10 >= 0 ? hit10 : b); ++i)
            steepest_fall = std::min(steepest_fall, At(A, i + 1) - At(A, i));
        // Hum slows the fall at every rise of its own, and stopped it there 13 ms before a
        // triangular potential came to rest (2 mV of 50 Hz): under hum the level alone tells.
        const auto AtRest = [&](long i) {
            return !noisy && !(hum_level > 0.0) && i + 1 < b && std::isfinite(settled.mean) &&
                   At(A, i + 1) - At(A, i) >= settled.slope + 0.01 * steepest_fall &&
                   At(A, i) <= settled.At(static_cast<double>(i)) + 3.0 * spread;
        };
        for (long i = std::max(iMax + 1, hit10 >= 0 ? hit10 : iMax + 1); i < b; ++i)
            if (Level(i) <= Settled(i) || AtRest(i)) {
                const double before = Level(i - 1), after = Level(i);
                const double level = Settled(i);
                end_at = noisy && before > level && after <= level
                             ? static_cast<double>(i - 1) + (before - level) / (before - after)
                             : static_cast<double>(i);
                end = i;
                break;
            }
    }
    if (end < 0 && hit10 >= 0) {
        end = hit10;
        while (end < b && At(dA, end) < 0.0f)
            ++end;
        end_at = static_cast<double>(end);
    }

    // Plateau: the level between the spike's end and the final repolarisation. The final
    // repolarisation is the fall through the half-way level after the peak, steep by the
    // slope it reaches there and below; it begins where the fall is still a third of that
    // steep. A spike before the plateau is a fall steeper than that; it ends where the fall
    // becomes slower. The plateau level is the median of the samples between the two, so that
    // a plateau that falls slowly has its middle and not its ends.
    // The slopes that find the plateau's ends are taken over a millisecond (three samples at
    // least) either side, so that the noise of a fast-sampled potential makes no fall of its own,
    // and over more where the noise would still make falls a third as steep as the
    // repolarisation's: the noise of such a slope over w samples either side is the samples'
    // noise times the square root of 2 / w, over w sample intervals, and is kept under a twentieth
    // of the repolarisation's steepest fall.
    const long w0 = std::max(3L, std::lround(rate / 1000.0));
    long w = w0;
    // Mains hum on the rest rides on the whole cycle. It is told from the diastole that ends the
    // cycle, its last 100 ms after the repolarisation (40 ms held too little of it under 1 mV of
    // noise at 1000 samples a second to tell 50 Hz from 60, or from none); where that is shorter,
    // from the 40 ms before the take-off.
    const Hum cycle_hum = [&] {
        const long repolarised = end >= 0 ? end : hit10 >= 0 ? hit10 : b;
        const long diastole = std::max(repolarised + wd, b - std::lround(0.1 * rate));
        const long before = std::lround(0.04 * rate);
        return b - wd - diastole >= before ? RestHum(A, diastole, b - wd, rate)
                                           : RestHum(A, std::max(0L, t - before), t - wd, rate);
    }();
    const double hum_slope = cycle_hum.omega * cycle_hum.amplitude * rate;
    // Its slope rises and falls by its amplitude times its angular frequency (0.31 V/s for 1 mV of
    // 50 Hz): on a potential that falls straight from its peak (an atrial cell's 0.5 V/s, a
    // sinoatrial cell's 0.44) the fall slows to a third of its steepest at every rise of the
    // hum, and the stretch before one read as a plateau (Amp 40 to 80 mV for none in every
    // cycle). Where that slope is over a twentieth of the steepest fall, as much as the noise's
    // is allowed, the plateau's slopes are means over a whole period of the hum, which holds none
    // of it.
    const long hum_period = cycle_hum.amplitude > 0.0
                                ? std::lround(2.0 * 3.14159265358979323846 / cycle_hum.omega)
                                : 0L;
    std::vector<double> sums(static_cast<size_t>(b - a) + 1, 0.0);
    for (long i = a; i < b; ++i)
        sums[static_cast<size_t>(i - a) + 1] = sums[static_cast<size_t>(i - a)] + At(A, i);
    const auto Slope = [&sums, a, b, &w, rate](long i) {
        const long lo = std::max(a, i - w);
        const long hi = std::min(b, i + w);
        if (i - lo < 1 || hi - i < 1)
            return 0.0f;
        const double later = (sums[static_cast<size_t>(hi - a)] - sums[static_cast<size_t>(i - a)]) / (hi - i);
        const double earlier = (sums[static_cast<size_t>(i - a)] - sums[static_cast<size_t>(lo - a)]) / (i - lo);
        return static_cast<float>((later - earlier) * rate / (0.5 * static_cast<double>(hi - lo)));
    };
    // The final repolarisation passes the half-way level for good: the last crossing before the
    // potential reaches the 10 % level, as the recovery levels are met, so that noise on a
    // plateau just above the half-way level (one at -20 mV between a peak of +40 and a rest of
    // -85, under 1 mV) does not take the crossing onto the plateau and leave it empty.
    const double l50 = edv + (high - edv) / 2.0;
    const long recovered = hit10 >= 0 ? hit10 : b;
    long i50 = -1;
    long repolarisation = b;
    float steep = 0.0f;
    long spike_end = iMax;
    double plateau = -std::numeric_limits<double>::infinity();
    std::deque<float> rests;
    std::optional<robust::NoiseOfMeans<std::deque<float>>> means_noise;
    const auto FindPlateau = [&](double half_way) {
        i50 = -1;
        repolarisation = b;
        steep = 0.0f;
        spike_end = iMax;
        plateau = -std::numeric_limits<double>::infinity();
        w = w0;
        for (long i = std::min(recovered, b) - 1; i >= iMax; --i)
            if (At(A, i) > half_way) {
                if (i + 1 < b)
                    i50 = i + 1;
                break;
            }
        if (i50 >= 0) {
            const long lowest = hit10 >= 0 ? hit10 : b - 1;
            const auto Steepest = [&] {
                float fall = 0.0f;
                for (long i = i50; i <= lowest; ++i)
                    fall = std::min(fall, Slope(i));
                return fall;
            };
            steep = Steepest();
            if (hum_period > w && hum_slope > -steep / 20.0) {
                w = hum_period;
                steep = Steepest();
            }
            // The steepest fall over few samples holds the noise's own; over more it comes down
            // towards the repolarisation's, which asks for more samples still, until they agree.
            // Noise low-passed below the sampling rate (an amplifier's filter) moves neighbouring
            // samples together, so a mean over w of them keeps more of its spread than white
            // noise's 1 / sqrt(w): the slope's noise is read from the white SD that scatters a
            // mean over w samples as far (robust::NoiseOfMeans), never less than the white
            // reading, and read on the means even where the noise's lag reads one sample (noise
            // low-passed at a quarter of the sampling rate, taken as white, kept a third of the
            // slope's noise and read a plateau on slow atrial trains at 1000 samples a second).
            // It is read on the rest after the repolarisation, whose course hardly bends: over the
            // whole cycle the potential's own phases bend the means (2 mV low-passed at 100 Hz
            // read as 5 to 14 mV of white noise at 300 a minute). Past the noise's decorrelation
            // lag a mean scatters as white noise of one SD does, whatever its span: that SD is
            // read over twice the lag, where the short rest of a fast train holds the most
            // independent bends (over 22 samples of a 100-sample rest, 2 mV low-passed at 100 Hz
            // read 7 mV).
            const long widest = std::max(w0, (lowest - iMax) / 4);
            if (noise > 0.0 && !means_noise) {
                // The rest of a fast train is short, and the means over it few: the rest before
                // the take-off, as long, is read with it (the two joined where they meet, a step
                // of a ramp's height at most, which a few bends only see).
                const long from = end >= 0 ? end : lowest;
                for (long i = std::max(0L, a - (b - from)); i < a; ++i)
                    rests.push_back(At(A, i));
                for (long i = from; i < b; ++i)
                    rests.push_back(At(A, i));
                means_noise.emplace(rests, 0, static_cast<long>(rests.size()), noise, widest);
            }
            for (int pass = 0; pass < 4 && steep < 0.0f && noise > 0.0; ++pass) {
                const double means = means_noise->MeasuredOver(std::min(w, 2 * means_noise->Lag()));
                const double needed = std::pow(20.0 * std::sqrt(2.0) * means * rate / -steep, 2.0 / 3.0);
                const long wider = std::min(std::lround(std::ceil(needed)), widest);
                if (wider <= w)
                    break;
                w = wider;
                steep = Steepest();
            }
            repolarisation = i50;
            while (repolarisation > iMax && Slope(repolarisation - 1) < steep / 3.0f)
                --repolarisation;
        }
        // The spike falls right after the peak, in the first half of the time to the final
        // repolarisation: later on, mains hum on the plateau where the repolarisation sets in falls as
        // steeply (1 mV of 50 Hz hum and 0.2 mV of noise took a spike's end to the plateau's end and
        // left Plto empty).
        if (steep < 0.0f) {
            long k = iMax;
            for (long i = iMax; i < iMax + (repolarisation - iMax + 1) / 2; ++i)
                if (Slope(i) < Slope(k))
                    k = i;
            if (Slope(k) < steep / 3.0f) {
                spike_end = k;
                while (spike_end < repolarisation && Slope(spike_end) < steep / 3.0f)
                    ++spike_end;
            }
        }
        // The final repolarisation's onset comes closer to where the plateau's own slope ends: the
        // fall there is twice as steep as the plateau's typical slope (a tenth of the repolarisation's
        // steepest on a flat plateau).
        if (i50 >= 0 && repolarisation - spike_end >= 3) {
            std::vector<float> slopes;
            for (long i = spike_end; i < repolarisation; ++i)
                slopes.push_back(Slope(i));
            const float middle = static_cast<float>(robust::Median(slopes, robust::EvenCount::UpperMiddle));
            const float onset = std::max(steep / 3.0f, 2.0f * std::min(middle, steep / 20.0f));
            while (repolarisation > spike_end && Slope(repolarisation - 1) < onset)
                --repolarisation;
        }
        // A plateau lasts a tenth of the time from the peak to the end of the repolarisation at
        // least; the few samples of a peak's rounded top are none. The slope over w samples either
        // side of each of the w samples after the peak reaches back over the upstroke, whose rise
        // makes the fall after it look level on a potential that falls straight from its peak (an
        // atrial one under 1 mV of noise read a plateau 5 mV below its peak): those confirm no
        // level and are no part of the plateau. Every sample after them has its slope read on the
        // potential after the peak alone, and the stretch of them that stays under the bound is the
        // plateau, held to the same length as any other: asking for twice the span besides lost
        // short plateaus once noise widened the span (2 mV low-passed at 100 Hz at 1000 samples a
        // second widened it to 11 samples, and a plateau of 20 was asked for 23).
        const long level_from = std::max(spike_end, iMax + w);
        if (repolarisation - level_from >= std::max(3L, (recovered - iMax) / 10)) {
            std::vector<float> stretch;
            for (long i = level_from; i < repolarisation; ++i)
                stretch.push_back(At(A, i));
            plateau = robust::Median(stretch, robust::EvenCount::UpperMiddle);
        }
    };
    FindPlateau(l50);
    // A plateau held below the half-way level (a spike falling more than half-way back before the
    // dome: -30 mV between a peak of +40 and a rest of -85) is passed through by the spike, not by
    // the final repolarisation: there the final repolarisation is the fall through the level
    // half-way from the level the potential holds longest between its peak and the 10 % level
    // (the median of those samples) to EDV, where that level lies above the 10 % one.
    if (!(plateau > l10) && recovered - iMax >= 3) {
        std::vector<float> body;
        for (long i = iMax; i < recovered; ++i)
            body.push_back(At(A, i));
        const double held = robust::Median(body, robust::EvenCount::UpperMiddle);
        if (held > l10 && held < l50) {
            FindPlateau(edv + (held - edv) / 2.0);
            if (!(plateau > l10))
                FindPlateau(l50);
        }
    }

    out[4] = high;
    // The cycle's lowest potential: with the cycle from take-off to take-off, the maximum
    // diastolic potential after its repolarisation.
    out[5] = low;
    out[6] = edv;
    // A plateau is a level held above the 10 % level between the spike and the final
    // repolarisation; a cycle that falls straight back to rest has none, and its plateau cells
    // are not measured.
    if (plateau > l10) {
        out[7] = plateau;
        out[10] = plateau - edv;
    } else {
        out[7] = out[10] = std::numeric_limits<double>::quiet_NaN();
    }
    // On a noisy potential the steepest fall is the final repolarisation's, read through the noise
    // where a slow one needs it (see StrokeSpan): over the middle half of its fall from the
    // plateau (the peak without one) to the cycle's lowest potential. A spike's fall before it
    // stays the steepest where its derivative is steeper than that by more than the derivative's
    // noise can make (five of its SDs, which the noise of a plateau's thousands of samples does
    // not reach).
    if (i50 >= 0 && repolarisation < b) {
        const double top = plateau > l10 ? plateau : static_cast<double>(high);
        const long last = hit10 >= 0 ? hit10 : b - 1;
        long left = repolarisation, right = repolarisation;
        MiddleHalf(A, repolarisation, last, top, low, left, right);
        const long width = right - left + 1;
        const double mean_fall = (top - low) / 2.0 * rate / static_cast<double>(width);
        const long h = StrokeSpan(noise, rate, mean_fall, width);
        double slope = 0.0;
        long at = iDMin;
        // Mains hum on the rest rides on the repolarisation too, and its slope (its amplitude
        // times its angular frequency) adds to the fall's wherever it falls: 1 mV of 50 Hz hum
        // read -1.26 V/s for a fall of -0.94. Where that slope is over half a percent of the fall's
        // mean, the fall is read by lines fitted beside the hum's sine over one of its periods at
        // least.
        const Hum& hum = cycle_hum;
        const bool under_hum = top > low && hum_slope > 0.005 * mean_fall;
        const bool read =
            under_hum ? SteepestFallUnderHum(A, left, right,
                                             std::max(h, static_cast<long>(std::ceil(3.14159265358979323846 / hum.omega))),
                                             hum, rate, slope, at)
                      : top > low && h > 0 && SteepestLine(A, left, right, h, rate, -1, slope, at);
        if (read) {
            long spike = -1;
            for (long i = iMax; i < left; ++i)
                if (spike < 0 || At(dA, i) < At(dA, spike))
                    spike = i;
            const double derivative_noise = noise * std::sqrt(6.0) / 9.0 * rate;
            if (spike >= 0 && At(dA, spike) < slope - 5.0 * derivative_noise - (under_hum ? hum_slope : 0.0)) {
                dLow = At(dA, spike);
                iDMin = spike;
            } else {
                dLow = static_cast<float>(slope);
                iDMin = at;
            }
        }
    }
    out[8] = dHigh;
    out[9] = dLow;
    for (int k = 0; k < 3; ++k) {
        out[22 + static_cast<size_t>(k)] = hits[k];
        if (hits[k] > 0)
            out[11 + static_cast<size_t>(k)] = (recovered_at[k] - static_cast<double>(t)) * ms;
    }
    out[14] = (peak_at - static_cast<double>(t)) * ms;
    // Without a return to either level the duration stays 0 and the end index -1.
    if (end >= 0)
        out[15] = static_cast<float>((end_at - static_cast<double>(t)) * ms);
    out[18] = steepest_at;
    out[19] = iMax;
    out[20] = iDMin;
    out[21] = t;
    out[25] = end;
    return out;
}

std::vector<int> CAutoMarkCalculation::FindAPCycles(const std::deque<float>& A, const std::deque<float>& dA,
                                                    float upper, float lower, float rate, long first,
                                                    long last) const
{
    std::vector<int> takeoffs;
    const long n = static_cast<long>(std::min(A.size(), dA.size()));
    first = std::max(first, 0L);
    if (last < 0 || last > n)
        last = n;
    if (!UsableRate(rate) || last - first < 3)
        return takeoffs;
    // An upstroke: the derivative rises above the upper threshold and then falls below the lower
    // one (as FindMinIndices' cycles), both inside the stretch. Its take-off lies back from its
    // steepest rise, not before the previous upstroke's peak; an upstroke the stretch opens on
    // has none inside it. It is an action potential when it rises clear of the noise and by a
    // quarter of the largest upstroke's rise at least: the noise of the derivative crossing the
    // thresholds is none. A slow upstroke on a noisy potential crosses the thresholds several
    // times on its way up; a crossing whose rise walks back to the previous one's peak (the
    // potential did not fall between them) continues that upstroke, which then runs to the later
    // peak. The steepest rise of an upstroke is on the upstroke, not a spike of the noise's
    // derivative on the diastole it rose from.
    const float H = std::max(upper, lower);
    const float L = std::min(upper, lower);
    struct Upstroke
    {
        long lo, peak, takeoff;
    };
    std::vector<Upstroke> upstrokes;
    const long half = std::max(1L, std::lround(0.0005 * rate));
    const double clear = kClearOfNoise * TraceNoise(A, first, last, half);
    long bound = first;
    long i = first;
    while (i < last) {
        while (i < last && !(At(dA, i) > H))
            ++i;
        const long rising = i;
        // The stretch also ends where the derivative rises above the upper threshold again once
        // the potential has come down clearly from the stretch's peak: the next upstroke. Where
        // the lower threshold lies below the repolarisation's steepest fall (set by the noise's
        // derivative, under 2 mV at 1000 samples a second on a repolarisation falling at 1.1 V/s)
        // the derivative may not come down through it before the next beat, whose upstroke then
        // joined this one's and one action potential was lost.
        long peak = rising;
        while (i < last && !(At(dA, i) < L)) {
            if (At(A, i) > At(A, peak))
                peak = i;
            else if (At(A, peak) - At(A, i) > clear && At(dA, i) > H && !(At(dA, i - 1) > H))
                break;
            ++i;
        }
        if (rising >= last)
            break;
        // A stretch that ends before the derivative comes down through the lower threshold (on
        // the plateau, when the noise of the derivative sets that threshold below a slow spike's
        // fall) still holds the upstroke once the potential has come down from its peak clearly
        // before the end: the action potential rose and turned.
        if (i >= last && !(At(A, peak) - At(A, last - 1) > clear))
            break;
        const long t = APTakeOff(A, dA, bound, UpstrokeSteepest(A, dA, bound, peak, rate), rate);
        // So does a crossing whose take-off lies no lower than the previous one's peak, less the
        // noise: the potential never came down from it (a pacemaker's ramp under noise crossed
        // the thresholds, and its rise to the upstroke read as a cycle of 100 ms).
        const bool continues =
            !upstrokes.empty() && upstrokes.back().peak == bound &&
            (t <= bound || static_cast<double>(At(A, t)) > static_cast<double>(At(A, bound)) - clear);
        if (continues) {
            // The upstroke runs to the highest potential since its peak, between the stretches
            // too: under noise whose derivative is steeper than a slow upstroke the stretches are
            // the noise's, short, and the top may lie between two of them (a 50-ms upstroke at
            // 10 000 samples a second under 2 mV: its peak ran on to a stretch on the plateau,
            // the steepest rise was looked for within 100 ms of that and the beat was lost).
            Upstroke& u = upstrokes.back();
            for (long j = u.peak; j <= std::min(i, last - 1); ++j)
                if (At(A, j) > At(A, u.peak))
                    u.peak = j;
            u.takeoff = APTakeOff(A, dA, u.lo, UpstrokeSteepest(A, dA, u.lo, u.peak, rate), rate);
        } else {
            upstrokes.push_back({bound, peak, t});
        }
        bound = upstrokes.back().peak;
    }
    const auto Rise = [&](const Upstroke& u) { return static_cast<double>(At(A, u.peak)) - At(A, u.takeoff); };
    double largest = 0.0;
    for (const Upstroke& u : upstrokes)
        if (u.takeoff > u.lo && u.takeoff > first)
            largest = std::max(largest, Rise(u));
    // Noise low-passed below the sampling rate hardly differs from one sample to the next, but
    // wanders in "upstrokes" of its own: an upstroke also rises clear of the noise at its own time
    // scale, by kClearOfNoiseAtItsTimeScale times the noise over the time it takes from a tenth to
    // nine tenths of its rise. That noise is the lesser of the changes' spread about their median
    // and about the trace's local line: on noise alone the two agree, and a potential's moving
    // phases only add to either. A fast train of slow upstrokes keeps moving for most of its
    // cycle (at 300 a minute a 40-ms upstroke from a 50-ms diastolic ramp leaves a quarter of it
    // flat), and its changes over the upstroke's time, noise-free, read 9 mV about their median
    // and 16 about the line: no upstroke of 90 mV rose clear of twelve times that once the
    // selection no longer held the long rest before the first beat. The trace's bends
    // (robust::NoiseOfBendsAtTimeScale) do not see a ramp or a plateau, and noise whose samples
    // are independent beyond `decorrelated` bends over four times that as much as over any longer
    // span, the upstroke's time included, where the potential's curved phases bend far less: where
    // the upstroke's time is that long, the bends over four times `decorrelated` count (under 2 mV
    // of noise low-passed at 250 Hz, at 1000 samples a second, the bends over the upstroke's 23 ms
    // read 8 mV, its changes 12). Noise low-passed slower than the upstroke's time bends less than
    // it changes, and there the bends do not count.
    // A potential's curved phases (an upstroke's, a repolarisation's) bend more over a longer
    // span too, but more slowly than smooth noise does (robust::DecorrelationLag): at 1000 samples
    // a second 0.2 mV of white noise on the 40-ms upstrokes read bends of 0.22, 0.28 and 0.36 mV
    // over 1, 2 and 4 samples.
    const long decorrelated = robust::DecorrelationLag(A, first, last);
    LocalLineNoise line_noise(A, first, last);
    const auto ClearAtItsTimeScale = [&](const Upstroke& u) {
        const double rise = Rise(u);
        long tenth = u.takeoff;
        while (tenth < u.peak && At(A, tenth) < At(A, u.takeoff) + 0.1 * rise)
            ++tenth;
        long nine_tenths = tenth;
        while (nine_tenths < u.peak && At(A, nine_tenths) < At(A, u.takeoff) + 0.9 * rise)
            ++nine_tenths;
        const long lag = std::max(half, nine_tenths - tenth);
        double noise = std::min(robust::NoiseAtTimeScale(A, first, last, lag), line_noise.Read(lag));
        if (lag >= 4 * decorrelated)
            noise = std::min(noise, robust::NoiseOfBendsAtTimeScale(A, first, last, 4 * decorrelated));
        return rise >= kClearOfNoiseAtItsTimeScale * noise;
    };
    // The last upstroke is an action potential once the potential has turned from its peak
    // before the stretch's end: the mean of its last millisecond (five samples at least) lies
    // under the mean of as many from the peak on by a tenth of the rise. A pacemaker's ramp
    // rising into the end, whose noise crossed the thresholds, never turns (under 1 mV at 10 000
    // samples a second one closed a cycle of 900 ms for 1000 where the ramp set in).
    const auto Turned = [&](const Upstroke& u, long until) {
        const long w = std::max(5L, std::lround(0.001 * rate));
        const auto Mean = [&](long from, long to) {
            from = std::max(from, first);
            to = std::min(to, last);
            double sum = 0.0;
            for (long j = from; j < to; ++j)
                sum += At(A, j);
            return to > from ? sum / static_cast<double>(to - from) : static_cast<double>(At(A, u.peak));
        };
        return Mean(u.peak, u.peak + w) - Mean(until - w, until) > Rise(u) / 10.0;
    };
    std::vector<const Upstroke*> candidates;
    for (const Upstroke& u : upstrokes)
        if (u.takeoff > u.lo && u.takeoff > first && Rise(u) > clear && Rise(u) >= largest / 4.0 &&
            ClearAtItsTimeScale(u))
            candidates.push_back(&u);
    // So has every other one before the next action potential's take-off: a stretch of a
    // pacemaker's ramp into the data's end, whose noise crossed the thresholds again further up the
    // ramp, rose by a quarter of the largest rise and was no last upstroke (a sinoatrial train at
    // 220 a minute under 1 mV at 10 000 samples a second closed a cycle where the ramp set in).
    long until = last;
    for (auto u = candidates.rbegin(); u != candidates.rend(); ++u)
        if (Turned(**u, until)) {
            takeoffs.push_back(static_cast<int>((*u)->takeoff));
            until = (*u)->takeoff;
        }
    std::reverse(takeoffs.begin(), takeoffs.end());
    return takeoffs;
}

namespace {

// The level of a transient's baseline, the samples [lo, hi) of `data` before its rise: their mean,
// or, where they are still falling clearly beyond the noise `noise` (the decay of the transient
// before has not ended when the next one rises on it), their least-squares line, which carries
// the fall on to where the rise leaves it. The mean of a falling stretch lies above the level the
// rise starts from by half the stretch's fall (a flat level has slope 0).
using BaselineLevel = automark::StraightLine;

using NoiseOfMeans = robust::NoiseOfMeans<std::deque<float>>;

BaselineLevel FitBaseline(const std::deque<float>& data, long lo, long hi, const NoiseOfMeans& noise,
                          bool sloped = false)
{
    const long n = hi - lo;
    if (n < 1)
        return BaselineLevel{};
    BaselineLevel line = automark::FitStraightLine(data, lo, hi - 1);
    // Falling by more than five SDs of a fitted slope's noise: a flat baseline's noise draws never
    // do. The slope's noise is that of white noise moving a mean over the stretch as far as the
    // trace's does.
    if (!(n >= 3 && line.moment > 0.0 && (sloped || line.slope < -5.0 * noise.Over(n) / std::sqrt(line.moment))))
        line.slope = 0.0;
    return line;
}

// The level at sample `at` of the exponential towards a level of its own, y = c + a exp(-t / tau),
// least-squares fitted to the samples [lo, hi) of `data` (a decay with the tails of those before
// it, which fall with the same constant, and the rest they head to); not a number where the fit
// finds no falling exponential (its constant at either end of the times it can resolve, from a
// sample to fifty times the stretch, or a rise). A straight line through the end of a decay lies
// below it where the line is carried on past its samples, by the decay's bend: at five
// transients a second (decays of 100 ms) the line through the 100 ms before a foot, carried to
// the onset, read the level there 19 nM low on a clean trace.
double DecayCarriedTo(const std::deque<float>& data, long lo, long hi, long at)
{
    const long n = hi - lo;
    if (n < 8 || at < lo)
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> t(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (long j = lo; j < hi; ++j) {
        t[static_cast<size_t>(j - lo)] = static_cast<double>(j - lo);
        y[static_cast<size_t>(j - lo)] = At(data, j);
    }
    const ExponentialFit fit =
        FitExponentialTowardsLevel(t, y, y.size(), TauGrid{0.0, std::log(50.0 * static_cast<double>(n))});
    if (!std::isfinite(fit.tau) || !std::isfinite(fit.residual) || !(fit.amplitude > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    return fit.level + fit.amplitude * std::exp(-static_cast<double>(at - lo) / fit.tau);
}

// The noise of a calcium trace's samples [first, last): their spread about their running mean
// over 2 half + 1 samples (TraceNoise), or, where the noise is independent from one sample to the
// next (robust::DecorrelationLag of one sample) and that reads less, the spread of the trace's
// third differences x[j + 2] - 3 x[j + 1] + 3 x[j] - x[j - 1] (twenty samples' variance, read as
// robust::NoiseAtTimeScale reads changes). A transient's own course is smooth from sample to
// sample, and a rise's steady bend (a parabola's) and a decay's leave its third differences at
// next to nothing, where independent draws leave them at their whole spread: a fast train whose
// decays fill the trace keeps its samples off their running mean by its own shape (at 20 a second
// with 30-ms decays the spread about the 25-ms mean read 33 nM where the noise was 3, and its bends
// over a sample 3.5, the rise's bend in them). Noise low-passed below the sampling rate hardly
// differs from one sample to the next, and its spread about the running mean holds as before.
// `white` tells whether the noise is independent from one sample to the next.
double TransientTraceNoise(const std::deque<float>& data, long first, long last, long half, bool& white)
{
    const double spread = CAutoMarkCalculation::TraceNoise(data, first, last, half);
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(data.size()));
    white = robust::DecorrelationLag(data, first, last) == 1;
    if (!white || last - first < 8)
        return spread;
    std::vector<double> thirds;
    thirds.reserve(static_cast<size_t>(last - first - 3));
    for (long j = first + 1; j + 2 < last; ++j)
        thirds.push_back(static_cast<double>(At(data, j + 2)) - 3.0 * At(data, j + 1) + 3.0 * At(data, j) -
                         At(data, j - 1));
    const double read = robust::MedianAbsoluteDeviation(thirds) / 0.6745 / std::sqrt(20.0);
    return read > 0.0 ? std::min(spread, read) : spread;
}

} // namespace

std::vector<CAutoMarkCalculation::TransientRise> CAutoMarkCalculation::FindTransients(
    const std::deque<float>& data, const std::deque<float>& slope, long first, long last, float steep, double rate,
    long window, double* noise_sd, bool opens_in_decay) const
{
    std::vector<TransientRise> rises;
    if (noise_sd)
        *noise_sd = 0.0;
    first = std::max(first, 0L);
    last = std::min({last, static_cast<long>(data.size()), static_cast<long>(slope.size())});
    if (last - first < 3 || !(rate > 0.0) || !std::isfinite(rate))
        return rises;

    // The trace smoothed over 25 ms (as the pressure's beat search smooths it), and its noise.
    const long half = std::max(1L, std::max(3L, static_cast<long>(rate / 40.0)) / 2);
    bool white_noise = false;
    const double noise = TransientTraceNoise(data, first, last, half, white_noise);
    if (noise_sd)
        *noise_sd = noise;
    // How far that noise moves a mean or a slope over a span: more than the samples' spread about
    // their running mean tells where the noise is low-passed below the sampling rate. Noise that
    // stays correlated beyond a baseline's span is no longer told from the baseline's own drift.
    const NoiseOfMeans means_noise(data, first, last, noise, std::max(window, 1L));
    std::vector<double> sums(static_cast<size_t>(last - first) + 1, 0.0);
    for (long j = first; j < last; ++j)
        sums[static_cast<size_t>(j - first) + 1] = sums[static_cast<size_t>(j - first)] + At(data, j);
    std::vector<double> smooth(static_cast<size_t>(last - first), 0.0);
    double largest = 0.0;
    for (long j = first; j < last; ++j) {
        const long lo = std::max(first, j - half);
        const long hi = std::min(last, j + half + 1);
        const double m = (sums[static_cast<size_t>(hi - first)] - sums[static_cast<size_t>(lo - first)]) /
                         static_cast<double>(hi - lo);
        smooth[static_cast<size_t>(j - first)] = m;
        largest = std::max(largest, std::fabs(m));
    }
    const auto S = [&smooth, first](long j) { return smooth[static_cast<size_t>(j - first)]; };
    // The rounding of the smoothing is no rise either.
    const double clear = std::max(kClearOfNoise * noise, 1e-6 * largest);
    // The smoothed trace's own noise: that of the samples over the span's square root.
    const double smooth_noise = means_noise.Over(2 * half + 1) / std::sqrt(static_cast<double>(2 * half + 1));

    // Alternate lows and peaks of the smoothed trace: a rise climbs `clear` or more from the low
    // before it; a peak ends where the smoothed trace has come down from it by more than its own
    // noise can (kClearOfNoise of its SDs), so that a second transient rising clearly 30 ms
    // after the first one's peak, before that decay has fallen six SDs of the samples' noise, is
    // a rise of its own. A rise has ended once the trace has come down `clear` from its peak.
    const double drop = std::max(kClearOfNoise * smooth_noise, 1e-6 * largest);
    // A climb short of `clear` that comes down again by more than `drop` (the top of a rise the
    // stretch opens on, a small wave) is no rise, but the next rise starts from the lowest point
    // after it, and its baseline after its top (`after`): at 10 a second a stretch opening 5 ms
    // after an onset, on 1000-ms decays, holds 15 ms of that rise, which climbed 59 nM of the
    // 70 asked at 3 % noise; the next rise was measured from the stretch's first sample, its
    // climb timed over both rises, and it was taken for noise.
    struct Swing
    {
        long low, peak;
        bool ended;
        long after;
    };
    std::vector<Swing> swings;
    long low = first;
    long peak = first;
    long top = first;
    long after = first;
    bool rising = false;
    for (long j = first + 1; j < last; ++j) {
        if (!rising) {
            if (!swings.empty() && S(swings.back().peak) - S(j) > clear)
                swings.back().ended = true;
            if (S(j) < S(low)) {
                // Come down from such a climb past its low (a stretch opening on a rise, whose
                // first smoothed samples already stand part of the way up it): the same.
                if (top > low && S(top) - S(j) > drop)
                    after = top;
                low = j;
                top = j;
            } else if (S(j) - S(low) > clear) {
                rising = true;
                peak = j;
            } else if (S(j) > S(top)) {
                top = j;
            } else if (S(top) - S(j) > drop) {
                after = top;
                low = j;
                top = j;
            }
        } else if (S(j) > S(peak)) {
            peak = j;
        } else if (S(peak) - S(j) > drop) {
            swings.push_back({low, peak, S(peak) - S(j) > clear, after});
            rising = false;
            low = j;
            top = j;
            after = first;
        }
    }
    if (rising)
        swings.push_back({low, peak, false, after});

    long previous_peak = first;
    std::map<long, double> scale_noise; // the smoothed trace's noise at each rise time met
    for (const Swing& swing : swings) {
        const long bound = std::max(previous_peak, swing.after);
        previous_peak = swing.peak;
        // A rise is steep somewhere: a slow drift of the baseline is no transient.
        float steepest = -std::numeric_limits<float>::infinity();
        for (long j = swing.low; j <= swing.peak; ++j)
            steepest = std::max(steepest, At(slope, j));
        if (!(steepest > steep))
            continue;
        // And it stands clear of the noise at its own time scale: the smoothed trace's noise over
        // the time the rise takes from a tenth to nine tenths of its climb. Noise low-passed below
        // the smoothing (as a dye's optics or an amplifier's filter leave it) hardly differs from
        // one sample to the next, but wanders over that time as far as a transient rises.
        {
            const double climb = S(swing.peak) - S(swing.low);
            long tenth = swing.peak;
            while (tenth > swing.low && S(tenth) > S(swing.low) + 0.1 * climb)
                --tenth;
            long nine_tenths = tenth;
            while (nine_tenths < swing.peak && S(nine_tenths) < S(swing.low) + 0.9 * climb)
                ++nine_tenths;
            // The time between the two crossings, read between the samples either side of each:
            // the last sample below a tenth and the first above nine tenths lie up to a sample
            // outside them each. At 100 a second a 20-ms rise smoothed over three samples crosses
            // in 2.7 samples but spanned 4, and over 4 samples the falls of a train's decays (3 a
            // second, 150 ms each, filling the trace) read as noise of 23 nM where the samples'
            // own was 9: a rise of 276, 30 of the samples' noise SDs, was taken for noise in 30
            // of 200 draws at 3 %. Over 3 samples it stands 13 to 50 times that reading.
            long lag = half;
            if (nine_tenths > tenth && tenth < swing.peak) {
                const double low_level = S(swing.low) + 0.1 * climb, high_level = S(swing.low) + 0.9 * climb;
                const auto crossing = [&](long below, double level) {
                    const double step = S(below + 1) - S(below);
                    return static_cast<double>(below) + (step > 0.0 ? std::clamp((level - S(below)) / step, 0.0, 1.0) : 0.0);
                };
                const double span = crossing(nine_tenths - 1, high_level) - crossing(tenth, low_level);
                lag = std::max(half, std::lround(span));
            }
            // The transients of a train rise alike: their noise is read once for each rise time.
            auto known = scale_noise.find(lag);
            // Where the train's decays fill the trace its changes over that time are their falls,
            // read as noise; its bends over it are not: the smaller reading. Where the train fills
            // the trace from end to end (a selection inside a train at 20 a second) its bends over
            // the rise's time are its own shape too (81 nM on 30-ms decays under 3 nM of white
            // noise). Noise independent from one sample to the next changes the smoothed trace
            // over any time by at most the spread of a mean over the smoothing's span
            // (smooth_noise): where the noise is white, no more is its. Noise low-passed below
            // the sampling rate moves a mean by what its own wander tells, which a train filling
            // the trace, or noise slower than a baseline's span, hides.
            if (known == scale_noise.end()) {
                double at_scale = std::min(robust::NoiseAtTimeScale(smooth, 0, last - first, lag),
                                           robust::NoiseOfBendsAtTimeScale(smooth, 0, last - first, lag));
                if (white_noise)
                    at_scale = std::min(at_scale, smooth_noise);
                known = scale_noise.emplace(lag, at_scale).first;
            }
            if (climb < kClearOfNoiseAtItsTimeScale * known->second)
                continue;
        }
        // Half-way up the smoothed rise, then back to where the smoothed trace is still at the
        // level of its low: the baseline lies before that, beyond the smoothing's reach.
        const double mid = (S(swing.low) + S(swing.peak)) / 2.0;
        long up = swing.peak;
        while (up > swing.low && S(up - 1) > mid)
            --up;
        // A baseline that drifts up lies above its low by more than its noise long before the
        // rise: the foot is no lower than a twentieth of the way up (on a clean trace whose
        // baseline rose 0.4 nM before a 30-nM rise the foot ran back to the low, leaving the
        // rise no baseline).
        const double above_low = std::max(3.0 * smooth_noise, 0.05 * (S(swing.peak) - S(swing.low)));
        // And the foot is where the smoothed trace still climbs over the smoothing's span by more
        // than its noise makes (three SDs of the difference of two such means): noise low-passed
        // as slowly as the rise lifts the trace before it above its low by more than that low
        // tells, and the foot ran back along the noise's upswing to its low, 50 to 100 ms before
        // the rise, with the baseline and its line there (at 10-Hz noise onsets up to 70 ms
        // early).
        const long span = 2 * half + 1;
        const double climbing = 3.0 * std::sqrt(2.0) * smooth_noise;
        long foot = up;
        while (foot > swing.low && S(foot - 1) > S(swing.low) + above_low &&
               S(foot - 1) - S(std::max(swing.low, foot - 1 - span)) > climbing)
            --foot;
        TransientRise rise;
        rise.peak = swing.peak;
        rise.ended = swing.ended;
        // A rise soon after the last peak (30 ms after it, where the smoothing's reach back from
        // the foot lands on that peak) takes the decay between the peak and its foot as its
        // baseline: the raw samples before the foot are still before the rise.
        const long base_end = std::max(bound, swing.low > bound && bound > first
                                                  ? std::max(foot - half, std::min(foot, bound + 3))
                                                  : foot - half);
        const long base_begin = std::max(bound, base_end - std::max(window, 1L));
        rise.baseline_samples = std::max(0L, base_end - base_begin);
        rise.baseline_end = base_end;
        // A stretch that opens on the rise has no baseline for it: no onset.
        if (base_end - base_begin >= 2) {
            // A baseline that runs back to the last peak is that peak's decay, however short: its
            // falling line, not its mean, which lies above where the rise leaves it.
            // So is one that runs back to the stretch's start where the stretch opens on a decay:
            // a few samples of it (at 100 a second, 6 before a rise 67 ms after the stretch's
            // start) fall by less than the slope's noise tells, and their mean lies above the
            // level the rise leaves by half their fall. Where the stretch opens on a decay, the
            // first rise in it rides on that decay however long before it the stretch opens,
            // where the samples from the stretch's start to the baseline's end fall clearly (five
            // SDs of their slope's noise) and by more than a fiftieth of the rise (a dye bleaching
            // 30 % over a recording loses a percent of a transient's height a second): a 300-ms
            // decay 980 ms on still falls 4.6 nM over the 100 ms before the rise, under five SDs
            // of their slope at 1 % noise, and read as a flat rest 11 nM above the one the decay
            // heads to, it moved Tau W to 276 for 300.
            bool decaying = base_begin == bound && (bound > first || opens_in_decay);
            if (!decaying && opens_in_decay && rises.empty() && base_end - first >= 3) {
                const BaselineLevel opening = FitBaseline(data, first, base_end, means_noise);
                decaying = -opening.slope * static_cast<double>(base_end - first) >
                           0.02 * (S(swing.peak) - S(swing.low));
            }
            BaselineLevel line = FitBaseline(data, base_begin, base_end, means_noise, decaying);
            line.slope = std::min(line.slope, 0.0);
            // A baseline that rises by more than five SDs of a fitted slope's noise (a drift up)
            // keeps its line: its mean lies below where the rise leaves it.
            const BaselineLevel rising = FitBaseline(data, base_begin, base_end, means_noise, true);
            if (!decaying && rising.moment > 0.0 &&
                rising.slope > 5.0 * means_noise.Over(base_end - base_begin) / std::sqrt(rising.moment))
                line = rising;
            // A thousandth of the rise at least: on a clean trace the line's misfit to a drifting
            // baseline is no rise either (it put onsets 5 ms early). And two SDs of the baseline's
            // own samples about its line at least: noise low-passed as slowly as a rise differs
            // little from one sample to the next and reads a third to a half of its SD there,
            // and the band that narrow had the walk run on along the noise's upswing (at 10-Hz
            // noise onsets up to 30 ms early).
            const double reach =
                std::max({2.0 * means_noise.Over(1), 2.0 * SpreadAboutLine(data, base_begin, base_end),
                          1e-3 * (S(swing.peak) - S(swing.low))});
            // The band follows the baseline's line as fitted even where its slope is not told from
            // the noise: a decay still falling into the onset by less than that (at 1 Hz a 300-ms
            // decay falls 0.04 nM a millisecond, 3.7 SDs of the slope over 100 ms) puts the mean
            // of the stretch above the level at the onset by the fall over half of it, and the
            // band with it (at 10000 a second and 3 % noise 3.4 nM, and onsets 1.4 ms late where
            // the clean rise stood 4.5 noise SDs up). The line's end carries the noise of some 2
            // of the stretch's samples over the root of their count, well inside the band.
            const BaselineLevel walk = line.slope == 0.0 && !decaying ? rising : line;
            const auto band = [&](long j) { return walk.At(j) + reach; };
            // On a falling baseline the rise starts no earlier than the lowest sample between
            // the baseline and the rise, where the fall turns into the rise: the line only
            // approximates the decay it rides on, which bends away above it.
            long lowest = base_begin;
            if (line.slope < 0.0) {
                lowest = base_end;
                for (long j = base_end; j <= up; ++j)
                    if (At(data, j) < At(data, lowest))
                        lowest = j;
            }
            // A single low draw of the noise on a slow rise does not end the walk: the onset is
            // the later of two samples in a row inside the band. A rise of a sample or two (a
            // fast transient at 100 a second) has no such draw on it, and there the first sample
            // inside the band is the onset: a high draw of the baseline's noise before it would
            // carry the walk on (two in a row put one 60 ms early at 1 % noise).
            long inside = up;
            while (inside > lowest && At(data, inside) > band(inside))
                --inside;
            const bool slow = up - inside >= 3;
            long onset = up;
            while (onset > lowest && (At(data, onset) > band(onset) ||
                                      (slow && onset - 1 > lowest && At(data, onset - 1) > band(onset - 1))))
                --onset;
            rise.baseline = line.At(onset);
            // It rose from rest where its baseline is flat, or falls over the baseline's span by
            // under a hundredth of the rise (the last of a decay run out, on a clean trace).
            const double fall = -line.slope * static_cast<double>(std::max(window, 1L));
            rise.from_rest = !decaying && (line.slope == 0.0 || fall < 0.01 * (S(swing.peak) - S(swing.low)));
            // On the decay of a transient before it the baseline is that decay carried on to the
            // onset: from the transient's peak (20 ms after it, past its top's rounding), or from
            // the stretch's start where it opens on the decay, to the baseline's end. A baseline at
            // rest that falls as the dye bleaches keeps its line: a decay's tail there is flat.
            if (!rise.from_rest && line.slope < 0.0) {
                const long guard = std::max(2L, std::lround(0.02 * rate));
                long from = bound + (bound > first ? guard : 0L);
                // Off a top pinned at the channel's limit, from where the decay has left it by
                // three noise SDs: the pinned samples, and the noise the limit cuts off below
                // it, carried a 300-ms decay 2.5 to 2.9 nM under its level at the onset at 1 Hz
                // and 1 % noise.
                const long pinned = PinnedTopEnd(data, bound, base_end);
                if (pinned >= 0) {
                    const double limit = At(data, pinned);
                    from = std::max(from, pinned + guard);
                    while (from < base_end && S(from) > limit - 3.0 * noise)
                        ++from;
                }
                const double carried = DecayCarriedTo(data, from, base_end, onset);
                if (std::isfinite(carried)) {
                    rise.baseline = carried;
                    rise.on_decay = true;
                }
            }
            if (At(data, onset) <= band(onset) || (line.slope < 0.0 && onset == lowest))
                rise.onset = onset;
        }
        rises.push_back(rise);
    }
    return rises;
}

namespace {

// The transient whose running sums from its first sample are `prefix` (one more than its
// samples) smoothed over `half` samples on either side (the window shrinks at the ends), and the
// slope of that smoothed trace per sample as a centred difference `half` apart.
void SmoothTransient(const std::vector<double>& prefix, long half, std::vector<double>& smooth,
                     std::vector<double>& slope)
{
    const long n = static_cast<long>(prefix.size()) - 1;
    automark::CentredMeans(prefix, half, smooth);
    slope.assign(static_cast<size_t>(n), 0.0);
    for (long i = 0; i < n; ++i) {
        const long lo = std::max(0L, i - half);
        const long hi = std::min(n - 1, i + half);
        if (hi > lo)
            slope[static_cast<size_t>(i)] =
                (smooth[static_cast<size_t>(hi)] - smooth[static_cast<size_t>(lo)]) / static_cast<double>(hi - lo);
    }
}

// A peak's own shape fitted to the samples c[l .. r]: a quadratic on either side of a knot, the
// two meeting at the knot, the trace rising into it and falling from it (a side whose
// least-squares slope at the knot runs the other way is fitted flat there). A sharp top, a fast
// rise that turns into its decay at a kink, is read as well as a rounded one: no average of
// samples either side of it cuts it off. `ok` is false for a degenerate stretch.
struct PeakFit
{
    bool ok = false;
    double rss = 0.0, top = 0.0;
};

// Running sums over the samples c[l .. r] (x = 0 .. n - 1 from l) of x^q (q up to 4) and of
// x^q c (q up to 2), from which the fit at any knot is had without a pass over the samples.
struct PeakSums
{
    long n = 0;
    std::vector<std::array<double, 5>> power;
    std::vector<std::array<double, 3>> weighted;
    double yy = 0.0;

    // With `parity` 0 or 1 only the samples of that parity (x even or odd) count; -1 takes all.
    PeakSums(const std::vector<double>& c, long l, long r, int parity = -1) : n(r - l + 1)
    {
        power.assign(static_cast<size_t>(n) + 1, {});
        weighted.assign(static_cast<size_t>(n) + 1, {});
        for (long x = 0; x < n; ++x) {
            const bool counts = parity < 0 || x % 2 == parity;
            const double y = counts ? c[static_cast<size_t>(l + x)] : 0.0;
            const size_t i = static_cast<size_t>(x);
            double xq = counts ? 1.0 : 0.0;
            for (int q = 0; q < 5; ++q, xq *= static_cast<double>(x)) {
                power[i + 1][static_cast<size_t>(q)] = power[i][static_cast<size_t>(q)] + xq;
                if (q < 3)
                    weighted[i + 1][static_cast<size_t>(q)] = weighted[i][static_cast<size_t>(q)] + xq * y;
            }
            yy += y * y;
        }
    }

    // Over x in [from, to): the sums of ((x - k) / unit)^p for p = 0 .. 4 and of
    // ((x - k) / unit)^p c for p = 0 .. 2, expanded binomially from the running sums.
    void Moments(long from, long to, long k, double unit, double (&u)[5], double (&uy)[3]) const
    {
        static constexpr double kBinomial[5][5] = {
            {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};
        double range[5], range_y[3];
        for (size_t q = 0; q < 5; ++q)
            range[q] = power[static_cast<size_t>(to)][q] - power[static_cast<size_t>(from)][q];
        for (size_t q = 0; q < 3; ++q)
            range_y[q] = weighted[static_cast<size_t>(to)][q] - weighted[static_cast<size_t>(from)][q];
        const double shift = -static_cast<double>(k);
        double scale = 1.0;
        for (int p = 0; p < 5; ++p, scale /= unit) {
            double sum = 0.0, sum_y = 0.0;
            double shift_power = 1.0; // shift^(p - q), built from q = p down
            for (int q = p; q >= 0; --q, shift_power *= shift) {
                sum += kBinomial[p][q] * shift_power * range[q];
                if (q < 3)
                    sum_y += kBinomial[p][q] * shift_power * range_y[q];
            }
            u[p] = sum * scale;
            if (p < 3)
                uy[p] = sum_y * scale;
        }
    }
};

// The fit with its knot at x = k (0 < k < n - 1).
PeakFit FitPeakAt(const PeakSums& sums, long k, bool shaped = true)
{
    // Unknowns: the level at the knot, the slope and curvature to its left, those to its right;
    // times in units of the longer side, so that the sums stay of one size.
    constexpr int kTerms = 5;
    const long n = sums.n;
    const double unit = static_cast<double>(std::max({k, n - 1 - k, 1L}));
    double left[5], left_y[3], right[5], right_y[3], knot[5], knot_y[3];
    sums.Moments(0, k, k, unit, left, left_y);
    sums.Moments(k + 1, n, k, unit, right, right_y);
    sums.Moments(k, k + 1, k, unit, knot, knot_y);
    double normal[kTerms][kTerms] = {};
    normal[0][0] = left[0] + knot[0] + right[0];
    normal[0][1] = normal[1][0] = left[1];
    normal[0][2] = normal[2][0] = normal[1][1] = left[2];
    normal[1][2] = normal[2][1] = left[3];
    normal[2][2] = left[4];
    normal[0][3] = normal[3][0] = right[1];
    normal[0][4] = normal[4][0] = normal[3][3] = right[2];
    normal[3][4] = normal[4][3] = right[3];
    normal[4][4] = right[4];
    const double rhs[kTerms] = {left_y[0] + knot_y[0] + right_y[0], left_y[1], left_y[2], right_y[1], right_y[2]};
    // The samples that count on either side (all of them, or those of one parity).
    const double on_left = left[0], on_right = right[0];
    bool used[kTerms] = {true, on_left >= 1.0, on_left >= 2.0, on_right >= 1.0, on_right >= 2.0};
    for (int pass = 0; pass < 3; ++pass) {
        int index[kTerms];
        int m = 0;
        for (int p = 0; p < kTerms; ++p)
            if (used[p])
                index[m++] = p;
        // The normal equations of the terms in use.
        double a[kTerms][kTerms + 1];
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < m; ++j)
                a[i][j] = normal[index[i]][index[j]];
            a[i][m] = rhs[index[i]];
        }
        if (!gaussjordan::Solve(a, m, m + 1, 1e-9))
            return {};
        double theta[kTerms] = {};
        for (int i = 0; i < m; ++i)
            theta[index[i]] = a[i][m] / a[i][i];
        // Falling into the knot from the left, or rising out of it to the right: flat there.
        bool again = false;
        if (shaped && used[1] && theta[1] < 0.0) {
            used[1] = false;
            again = true;
        }
        if (shaped && used[3] && theta[3] > 0.0) {
            used[3] = false;
            again = true;
        }
        if (again)
            continue;
        double rss = sums.yy;
        for (int p = 0; p < kTerms; ++p)
            rss -= theta[p] * rhs[p];
        return {true, std::max(0.0, rss), theta[0]};
    }
    return {};
}

// The knot of the least residual over c[l .. r], each sample of c[from .. to] inside tried;
// `knot` receives it (an index into c).
PeakFit FitPeakShape(const std::vector<double>& c, long l, long r, long from, long to, long& knot, int parity = -1)
{
    PeakFit best;
    if (r - l < 2)
        return best;
    const PeakSums sums(c, l, r, parity);
    for (long k = std::max(1L, from - l); k + 1 < sums.n && k <= to - l; ++k) {
        const PeakFit f = FitPeakAt(sums, k);
        if (f.ok && (!best.ok || f.rss < best.rss)) {
            best = f;
            knot = l + k;
        }
    }
    return best;
}

// Samples a side of the top needs on either side of its knot for each half of them (the even
// and the odd ones) to fit that side's level, slope and curvature on its own.
constexpr long kCrossFitSide = 6;

// The level of the peak's shape over c[l .. r], read where the shape's knot is placed by other
// samples than those that set the level: the knot placed on the even samples by the shape's fit
// (rising into it, falling from it), the level fitted there to the odd ones by quadratics free
// either side, and the other way round, the two averaged. Read on the samples that placed it,
// the level comes out high: the knot of the least residual goes where the noise lifts the samples
// around it, and at a top whose slope is 0 on a side (a rise flattening into its peak) the shape's
// rule that the trace rises into it keeps only one sign of that slope's noise (a 50-ms decay's
// Max read 0.4 to 0.5 noise SDs high on average). `whole` (the level of the shape's fit to all the
// samples, its knot at `whole_knot`) where a side has too few samples to be halved.
double CrossFittedTop(const std::vector<double>& c, long l, long r, long from, long to, long whole_knot,
                      double whole)
{
    if (whole_knot - l < kCrossFitSide || r - whole_knot < kCrossFitSide)
        return whole;
    double sum = 0.0;
    for (const int parity : {0, 1}) {
        long knot = -1;
        if (!FitPeakShape(c, l, r, from, to, knot, parity).ok || knot <= l || knot >= r)
            return whole;
        const PeakFit other = FitPeakAt(PeakSums(c, l, r, 1 - parity), knot - l, false);
        if (!other.ok)
            return whole;
        sum += other.top;
    }
    return sum / 2.0;
}

// The offset c of the least-squares y = A exp(-t / tau) + c of the levels, the first at `first`
// and one every `step` (ms) after it.
double DecayOffset(const std::vector<double>& level, double first, double step, double tau)
{
    const size_t n = level.size();
    if (n < 2)
        return 0.0;
    const double q = std::exp(-step / tau);
    double e = std::exp(-first / tau);
    double se = 0.0, sl = 0.0, see = 0.0, sel = 0.0;
    for (size_t k = 0; k < n; ++k, e *= q) {
        se += e;
        sl += level[k];
        see += e * e;
        sel += e * level[k];
    }
    const double count = static_cast<double>(n);
    const double var = see - se * se / count, cov = sel - se * sl / count;
    return var > 0.0 ? (sl - cov / var * se) / count : 0.0;
}

// The peak and the starting level of transient [a, b) on a noisy trace. A single sample is moved
// by the noise (the largest of many is the highest noise draw, the one at the onset any draw), so
// the peak is the level of the peak's own shape fitted to the samples of the transient's top
// half (a quadratic on either side of its top, which may be sharp); where that shape leaves more
// residual than the noise explains (a rounded top whose curvature changes), over the top 40, 30
// or 20 % only. The starting level is the mean of the samples up to the onset, as many as bring
// the noise of the mean down to a quarter percent of the transient's height (from `base` to its
// largest sample), up to twice as many as its rise has; where the trace is still falling into the
// onset (the transient rises on the last one's decay) the level the fall has reached there: with
// `base_on_decay`, `base`, that decay's exponential carried on to the onset. A
// trace whose noise is under half a
// percent of the height is read sample by sample: a clean transient's Max is its peak sample and
// its Min the sample at its onset. `high` and `peak` hold the largest sample and its index on
// entry; `c` are the samples from `a` and `sums` their running sums (one more); `noise` is the
// noise of the samples from `a` to `b` about the transient's own curve, `means_noise` how far the
// noise moves a mean or a slope over a span.
void ReadPeakAndStart(const std::deque<float>& C, const std::vector<double>& c, const std::vector<double>& sums,
                      float rate, long a, long b, double base, double noise, const NoiseOfMeans& means_noise,
                      float& high, long& peak, float& low, bool base_on_decay)
{
    const double height = static_cast<double>(high) - base;
    if (!(noise > 0.0) || !(height > 0.0))
        return;
    // Samples either side for the noise of a mean over 2 h + 1 of them to be `fraction` of the
    // height, at most `cap`. The noise is a single sample's as the means read it (never under the
    // samples' own): noise low-passed near the sampling rate barely differs from one sample to
    // the next, and the samples' scatter about their running mean read a third of its SD (20-Hz
    // noise at 100 a second): Min's mean took 3 samples and read up to 2.5 noise SDs off.
    const double sample_noise = means_noise.Over(1);
    const auto Span = [&](double fraction, long cap) {
        const double needed = std::pow(sample_noise / (fraction * height), 2.0);
        return std::clamp(static_cast<long>(std::ceil((needed - 1.0) / 2.0)), 0L, std::max(0L, cap));
    };
    const auto Mean = [&](long i, long half) {
        const long lo = std::max(a, i - half), hi = std::min(b, i + half + 1);
        return (sums[static_cast<size_t>(hi - a)] - sums[static_cast<size_t>(lo - a)]) / static_cast<double>(hi - lo);
    };
    // The top's extent: back along the rise on the trace averaged over a millisecond either side
    // (a sample at least), on along the fall over 10 ms, from the largest sample to the level.
    const long narrow = std::max(1L, std::lround(0.001 * rate));
    const long wide = std::max(1L, std::lround(0.01 * rate));
    const long rise = peak - a;
    for (const double part : {0.5, 0.6, 0.7, 0.8}) {
        if (!(noise > 0.005 * height))
            break;
        const double level = base + part * height;
        long l = peak, r = peak;
        while (l > a && Mean(l - 1, narrow) > level)
            --l;
        while (r + 1 < b && Mean(r + 1, wide) > level)
            ++r;
        // A knot needs a sample on either side: on a rise of a sample or two (a fast transient
        // at a low rate) the largest sample may be the first above the level, and the top is
        // then fitted with the sample before it, not a knot forced past the largest sample.
        l = std::min(l, std::max(a, peak - 1));
        r = std::max(r, std::min(b - 1, peak + 1));
        // Where the sample before the largest lies within the noise of it (of a difference of two
        // samples), the noise may have lifted the one after the top over it: that sample is tried
        // as the knot too, with the sample before it where that one is still above the level (at
        // 100 a second, where the knot could not go back past the largest sample, a rise of two
        // samples read the decay's level a sample after its peak, 2.6 noise SDs low at 1 % noise).
        if (peak - 2 >= a && c[static_cast<size_t>(peak - 1 - a)] >= high - 3.0 * std::sqrt(2.0) * noise &&
            c[static_cast<size_t>(peak - 2 - a)] > level)
            l = std::min(l, peak - 2);
        // The knot is tried where the averaged trace lies within three of its noise SDs of its
        // highest point, and over the average's span beyond (a steep side moves the average).
        double top = -std::numeric_limits<double>::infinity();
        for (long i = l; i <= r; ++i)
            top = std::max(top, Mean(i, narrow));
        const double near = top - 3.0 * noise / std::sqrt(static_cast<double>(2 * narrow + 1));
        long from = l, to = r;
        while (from < r && Mean(from, narrow) < near)
            ++from;
        while (to > from && Mean(to, narrow) < near)
            --to;
        long knot = peak;
        const PeakFit fit = FitPeakShape(c, l - a, r - a, from - narrow - 1 - a, to + narrow + 1 - a, knot);
        if (!fit.ok)
            break;
        const double dof = static_cast<double>(r - l + 1 - 5);
        const bool last = part > 0.75 || dof < 10.0;
        // A shape that fits leaves a residual of the noise's variance times its degrees of
        // freedom, give or take the root of twice their number: a narrower top is taken where
        // the residual stands three of those above, not two, which a fitting shape exceeds in
        // some 3 % of transients at 20 degrees (at 100 a second its fewer samples then read the
        // top 2.5 noise SDs low where the whole top half read it 1.8 low).
        if (last || fit.rss <= noise * noise * dof * (1.0 + 3.0 * std::sqrt(2.0 / dof))) {
            high = static_cast<float>(CrossFittedTop(c, l - a, r - a, from - narrow - 1 - a, to + narrow + 1 - a,
                                                     knot, fit.top));
            peak = a + knot;
            break;
        }
    }
    // At a low rate twice the rise's samples may be only a few, so the mean takes 40 samples at
    // least, as many as a 20-ms rise gives it at 1000 a second: its noise is the samples' SD over
    // the root of their count, and ten samples (100 ms at 100 a second) put Min 0.93 noise SDs
    // off in one draw of sixty, where forty leave a chance of some 2e-6 a row of being 0.75 off.
    // The line through a falling baseline keeps ten at least, short enough to follow the decay's
    // bend.
    const long s = std::min(a, std::min(2 * Span(0.0025, a), std::max(2 * rise, 40L)));
    const long line_s = std::min(s, std::max(2 * rise, 10L));
    if (s > 0) {
        // Whether the baseline still falls is judged over 100 ms before the onset, and 50
        // samples at least (at 100 a second 10 samples did not tell a fall of 2.5 nM a sample
        // from 2 % noise, and Min, their mean, read 12 to 19 high); then its level at the onset
        // is the line through the last 50 ms or more, short enough to follow the decay's bend.
        // Neither reaches back past the last transient's peak, when the onset rises on its decay
        // within them (30 ms after it, its top and rise read as a baseline that barely falls):
        // the peak is the highest point of the trace averaged over 2 ms either side, and the
        // onset lies on its decay where that average has come down from it to the average at the
        // onset by more than six SDs of the noise of such a difference, the root of two times an
        // average's (six of a single sample's, 54 nM at 3 % noise, missed a decay that had fallen
        // 42 in those 30 ms, and Min read the mean over the peak, 21 high; six of one average's
        // took the highest of the baseline's draws 160 ms before a first transient for a peak, at
        // 100 a second, and Min, a line through the 10 samples after it, read 0.88 noise SDs
        // low).
        long judged = std::min(a, std::max({s, std::lround(0.1 * rate), 50L}));
        const long h = std::max(1L, std::lround(0.002 * rate));
        const auto Average = [&C](long lo, long hi) {
            double total = 0.0;
            for (long j = lo; j < hi; ++j)
                total += At(C, j);
            return total / static_cast<double>(hi - lo);
        };
        long last_peak = a;
        double top = -std::numeric_limits<double>::infinity();
        for (long j = a - judged + h; j + h <= a; ++j) {
            const double m = Average(j - h, j + h + 1);
            if (m > top) {
                top = m;
                last_peak = j;
            }
        }
        const bool after_peak = a - last_peak >= 3 && top - Average(a - h, a + 1) >
                                                          6.0 * std::sqrt(2.0) * means_noise.Over(2 * h + 1) /
                                                          std::sqrt(static_cast<double>(2 * h + 1));
        if (after_peak)
            judged = a - last_peak;
        if (after_peak || FitBaseline(C, a - judged, a + 1, means_noise).slope < 0.0) {
            long near = std::min(a, std::max(line_s, std::lround(0.05 * rate)));
            if (after_peak)
                near = std::min(near, judged);
            // The level at the onset is the mean of the line's samples carried down to the onset
            // by the fall of the judged stretch over half of them. The line's own end weighs its
            // last samples up to four times their share and takes its fall from half the samples:
            // where the fall stands near the five errors the choice asks, the draws that tilt the
            // judged stretch into the line are those low near the onset, and the end took them
            // four times over (at 1 Hz a 300-ms decay falls 4.8 nM over the 100 ms before the
            // onset; with a draw of 4.3 noise SDs down four samples before it, Min read 0.94 noise
            // SDs low at 1 and 2 % noise; now 0.66 at most over 60 draws). The level's noise is
            // 0.17 of the samples' SD over 50 ms with the fall of 100 ms, where the end of the
            // line through 50 ms had 0.28. At a low rate, where the mean of a flat baseline
            // reaches past the line's samples, the line's end follows the decay's bend.
            const BaselineLevel line = FitBaseline(C, a - near, a + 1, means_noise, true);
            // A line through the end of a decay lies below it at its end by the decay's bend
            // (f'' L^2 / 12 over L samples): at five transients a second a 50-ms decay, 8 nM
            // above rest at the onset, read Min 1 nM low on a clean trace. The decay's own
            // exponential, fitted from the last peak on, has no such bend to miss.
            if (base_on_decay && std::isfinite(base))
                low = static_cast<float>(base);
            else if (after_peak || s > near)
                low = static_cast<float>(line.At(a));
            else
                low = static_cast<float>(line.mean + FitBaseline(C, a - judged, a + 1, means_noise, true).slope * 0.5 *
                                                         static_cast<double>(near));
        } else {
            low = static_cast<float>(FitBaseline(C, a - s, a + 1, means_noise).mean);
        }
    }
}

// The slope of a noisy decay where it comes down to `level`, per second, from the samples c of
// transient [a, b) (their running sums `prefix`, one more) after its peak at `peak`: the
// least-squares line over as many samples either side as bring its noise to half a percent of
// the slope the fitted decay (an exponential of `tau` samples towards `offset`) has there, up to
// one time constant either side and never into the peak or past the end. The line is placed where
// the trace averaged over its span first comes down to the level; both the average and the
// line's slope are those of the fitted exponential's bend over that span, and are divided by
// them (so the line reads the slope at its centre). A single derivative sample at the first
// sample below the level is the noise's draw there, and that sample comes early by as much as
// the noise reaches. 0 where the trace never comes down to the level.
double DecaySlopeAtLevel(const std::vector<double>& c, const std::vector<double>& prefix, long a, long b, long peak,
                         double level, double offset, double tau, double noise, float rate)
{
    const double above = level - offset;
    if (!(tau > 0.0) || !(above > 0.0) || !(noise > 0.0))
        return 0.0;
    const double slope = above / tau; // per sample
    const long cap = std::max(1L, std::lround(tau));
    long wanted = 1;
    while (wanted < cap &&
           noise / std::sqrt(static_cast<double>(wanted) * (wanted + 1) * (2 * wanted + 1) / 3.0) > 0.005 * slope)
        ++wanted;
    const auto X = [&](long i) { return c[static_cast<size_t>(i - a)]; };
    for (long j = peak + 1; j < b; ++j) {
        const long h = std::min({wanted, j - peak - 1, b - 1 - j});
        double bend = 1.0, tilt = 1.0;
        if (h > 0) {
            double cosh_sum = 1.0, sinh_moment = 0.0, moment = 0.0;
            for (long k = 1; k <= h; ++k) {
                const double x = static_cast<double>(k);
                cosh_sum += 2.0 * std::cosh(x / tau);
                sinh_moment += 2.0 * x * std::sinh(x / tau);
                moment += 2.0 * x * x;
            }
            bend = cosh_sum / static_cast<double>(2 * h + 1);
            tilt = sinh_moment * tau / moment;
        }
        const double mean = (prefix[static_cast<size_t>(j + h + 1 - a)] - prefix[static_cast<size_t>(j - h - a)]) /
                            static_cast<double>(2 * h + 1);
        if (offset + (mean - offset) / bend > level)
            continue;
        if (h < 1)
            return (X(std::min(b - 1, j + 1)) - X(j - 1)) / 2.0 * rate;
        double weighted = 0.0, moment = 0.0;
        for (long k = -h; k <= h; ++k) {
            weighted += static_cast<double>(k) * X(j + k);
            moment += static_cast<double>(k) * k;
        }
        return weighted / moment / tilt * rate;
    }
    return 0.0;
}

// The standard error of the constant `tau` of the least-squares y = a·exp(-t / tau) + c of the
// levels at `time` (ms), over tau: the residual's variance over n - 3 times the tau entry of the
// inverse of the fit's normal matrix in (a, c, tau), whose columns are exp(-t / tau), 1 and
// a t exp(-t / tau) / tau^2. The times are one `step` apart. Infinity where the matrix is
// singular or the amplitude not positive.
double OffsetDecayRelativeError(const std::vector<double>& time, const std::vector<double>& level, double step,
                                double tau)
{
    const size_t n = std::min(time.size(), level.size());
    const double none = std::numeric_limits<double>::infinity();
    if (n < 4 || !(tau > 0.0))
        return none;
    const double q = std::exp(-step / tau);
    double s1 = 0.0, se = 0.0, see = 0.0, sy = 0.0, sey = 0.0;
    double e = 1.0;
    for (size_t i = 0; i < n; ++i, e *= q) {
        s1 += 1.0;
        se += e;
        see += e * e;
        sy += level[i];
        sey += e * level[i];
    }
    const double det2 = s1 * see - se * se;
    if (!(det2 > 0.0))
        return none;
    const double a = (s1 * sey - se * sy) / det2, c = (sy - a * se) / s1;
    if (!(a > 0.0))
        return none;
    double sd = 0.0, sed = 0.0, sdd = 0.0, rss = 0.0;
    e = 1.0;
    for (size_t i = 0; i < n; ++i, e *= q) {
        const double t = static_cast<double>(i) * step;
        const double d = a * t * e / (tau * tau);
        sd += d;
        sed += e * d;
        sdd += d * d;
        const double r = level[i] - a * e - c;
        rss += r * r;
    }
    // The tau entry of the inverse of [[see, se, sed], [se, s1, sd], [sed, sd, sdd]]: the
    // cofactor of sdd over the determinant.
    const double det = see * (s1 * sdd - sd * sd) - se * (se * sdd - sd * sed) + sed * (se * sd - s1 * sed);
    if (!(det > 0.0))
        return none;
    const double variance = rss / static_cast<double>(n - 3);
    return std::sqrt(variance * det2 / det) / tau;
}

// How many samples of decay `y` (levels above the level it heads to, one a sample from its
// steepest fall) lie above `stop` before it comes down to it, read through the noise. The first
// sample of the smoothed decay at or below `stop`, `guess`, is where the noise first carries it
// there: on a slow tail (the 800-ms part of a decay of two constants, falling 0.04 nM a
// millisecond at a tenth of 300 nM) a draw of the smoothed noise moves that crossing by tens of
// milliseconds, always early, and the stretch of Tau W with it. So the crossing is that of the
// least-squares exponential towards the level through the samples around it, over the time that
// exponential takes to fall from the square root of two times `stop` to `stop` over that root
// (its own constant times ln 2): the window is set by the decay's shape, its count of samples by the
// rate, and the crossing follows the exponential the tail is there. Read again about each new
// crossing until it moves by less than a sample; `guess` where the tail fixes no exponential.
long DecayCrossing(const std::vector<double>& y, long guess, double stop)
{
    const long n = static_cast<long>(y.size());
    if (!(stop > 0.0) || guess <= 0 || guess >= n)
        return guess;
    // The first guess of the constant: the mean one from the steepest fall to the crossing.
    double tau = y[0] > stop ? static_cast<double>(guess) / std::log(y[0] / stop) : static_cast<double>(guess);
    double at = static_cast<double>(guess);
    long last_centre = -1, last_reach = -1;
    for (int round = 0; round < 10; ++round) {
        const long centre = std::lround(at);
        const long reach = std::max(2L, std::lround(tau * std::log(2.0) / 2.0));
        // The last round's window again gives the crossing it gave.
        if (centre == last_centre && reach == last_reach)
            break;
        last_centre = centre;
        last_reach = reach;
        const long lo = std::max(0L, centre - reach), hi = std::min(n, centre + reach + 1);
        if (hi - lo < 5)
            return guess;
        // For one constant the amplitude at the centre is linear; the sum of squares does not
        // change with it.
        double yy = 0.0;
        for (long j = lo; j < hi; ++j)
            yy += y[static_cast<size_t>(j)] * y[static_cast<size_t>(j)];
        // The exponentials of evenly spaced samples are powers of one factor: two exp a constant,
        // not one a sample.
        const auto fit = [&](double t, double* amplitude) {
            double ee = 0.0, ey = 0.0;
            const double q = std::exp(-1.0 / t);
            double e = std::exp(-static_cast<double>(lo - centre) / t);
            for (long j = lo; j < hi; ++j, e *= q) {
                ee += e * e;
                ey += e * y[static_cast<size_t>(j)];
            }
            if (amplitude)
                *amplitude = ey / ee;
            return yy - ey * ey / ee;
        };
        const double span = static_cast<double>(hi - lo);
        const double t = LeastOverLogTau([&](double x) { return fit(x, nullptr); }, std::log(span / 20.0),
                                         std::log(span * 1000.0));
        double amplitude = 0.0;
        if (!std::isfinite(t))
            return guess;
        fit(t, &amplitude);
        if (!(amplitude > 0.0))
            return guess;
        const double next = std::clamp(static_cast<double>(centre) + t * std::log(amplitude / stop), 1.0,
                                       static_cast<double>(n));
        tau = t;
        const bool settled = std::fabs(next - at) < 0.5;
        at = next;
        if (settled)
            break;
    }
    return std::clamp(static_cast<long>(std::ceil(at)), 1L, n);
}

} // namespace

long CAutoMarkCalculation::PinnedTopEnd(const std::deque<float>& C, long a, long b)
{
    a = std::max(a, 0L);
    b = std::min(b, static_cast<long>(C.size()));
    if (b <= a)
        return -1;
    const float top = *std::max_element(C.begin() + a, C.begin() + b);
    int pinned = 0;
    long last = -1;
    for (long i = a; i < b; ++i)
        if (At(C, i) == top) {
            ++pinned;
            last = i;
        }
    return pinned >= 3 ? last : -1;
}

std::vector<double> CAutoMarkCalculation::CalculateCAParameters(const std::deque<float>& C,
                                                                const std::deque<float>& dC, float rate, long a,
                                                                long b, float fit_level, float level_a,
                                                                float level_b, double baseline, double rest,
                                                                double drift, bool rest_known, double tail,
                                                                unsigned* empty_why, bool baseline_on_decay) const
{
    if (empty_why)
        *empty_why = 0;
    std::vector<double> out(CA_RESULT_SIZE, 0.0);
    const long n = static_cast<long>(std::min(C.size(), dC.size()));
    if (!UsableRate(rate) || a < 0 || b - a <= 1 || n < b)
        return out;
    const double ms = 1000.0 / rate;
    // The transient's samples and their running sums.
    const std::vector<double> c(C.begin() + a, C.begin() + b);
    std::vector<double> prefix(c.size() + 1, 0.0);
    for (size_t i = 0; i < c.size(); ++i)
        prefix[i + 1] = prefix[i] + c[i];

    double sum = 0.0;
    double area = 0.0;
    double prev = -At(C, a);
    float high = At(C, a);
    long iMax = a;
    float dHigh = 0.0f;
    float dLow = 0.0f;
    long iDMax = a;
    for (long i = a; i < b; ++i) {
        const double v = c[static_cast<size_t>(i - a)];
        const float ci = static_cast<float>(v), di = At(dC, i);
        sum += v;
        area += (v + prev) * (1.0 / rate) / 2.0;
        prev = v;
        if (ci > high) {
            high = ci;
            iMax = i;
        }
        if (di > dHigh) {
            dHigh = di;
            iDMax = i;
        }
        if (di < dLow)
            dLow = di;
    }
    // Subtract the baseline trapezoid under the straight line from the first to the last sample.
    area += static_cast<float>((At(C, a) + At(C, b - 1)) * static_cast<float>(b - a) / (-2.0f * rate));
    float low = At(C, a);
    const double base = std::isfinite(baseline) ? baseline : static_cast<double>(low);
    // The samples' noise over the transient (its peak, its start and its decay are read through it).
    const long noise_half = std::max(1L, std::max(3L, static_cast<long>(rate / 40.0)) / 2);
    const double noise = TraceNoise(C, a, b, noise_half);
    // The peak's shape is fitted to the samples of its top, and what the fit leaves is judged
    // against their noise about the transient's own curve: about their running mean a fast
    // decay's bend reads as noise (at ten a second a clean train's 50-ms decays read as 1 % of
    // their height, and their peaks were fitted as noisy ones, Max 0.3 to 0.5 nM low). Read only
    // where the running mean's reading has the top fitted at all (ReadPeakAndStart reads a top
    // whose noise is under half a percent of its height sample by sample), which it over-reads
    // by the curve: white noise reads alike either way.
    const double top_noise = noise > 0.005 * (static_cast<double>(high) - base)
                                 ? TraceNoiseAboutCurve(C, a, b, noise_half)
                                 : noise;
    const double largest = high;
    // A top pinned at the channel's limit (a transient too large for the range, the amplifier or
    // the camera saturating): the largest value held by three samples or more. Its peak, its
    // height and its rise time are not in the samples, and its decay starts where the trace
    // leaves that limit, its last sample there: fitted from the steepest fall of the trace
    // smoothed over the pinned samples, the decay's first samples, under noise some of them
    // pinned too, fell less steeply than its exponential (Tau G 316 to 330 for 300, a 300-nM
    // transient pinned 240 nM up, 1 to 3 % noise).
    const long pinned_to = PinnedTopEnd(C, a, b);
    // How far that noise moves a mean or a slope over a span, read over the transient and the
    // 100 ms before it, where its baseline is judged.
    const NoiseOfMeans means_noise(C, std::max(0L, a - std::lround(0.1 * rate)), b, noise,
                                   std::max(1L, std::lround(0.1 * rate)));
    ReadPeakAndStart(C, c, prefix, rate, a, b, base, top_noise, means_noise, high, iMax, low, baseline_on_decay);
    // The fit level, a part of the height from the baseline to the largest sample, is that part
    // of the height read through the noise: the largest sample of a noisy top is its highest
    // draw, two to three noise SDs up.
    if (largest - base > 0.0 && high - base > 0.0)
        fit_level = static_cast<float>(fit_level * (high - base) / (largest - base));
    // The derivative's own noise. Where its extreme draw over a rise or a decay, some three of
    // its SDs, would move the slope by over a percent, the slopes are read through it.
    const double slope_noise =
        TraceNoise(dC, a, b, std::max(1L, std::max(3L, static_cast<long>(rate / 40.0)) / 2));
    const auto Noisy = [slope_noise](double slope) { return slope_noise > std::fabs(slope) / 300.0; };

    // The rise's slope through the noise. The largest derivative sample of a noisy transient is
    // the noise's highest draw on its rise, which on a rise of a few tens of milliseconds is a
    // good part of its slope; so is the steepest of several lines short enough to keep off the
    // rise's foot and its peak. So the slope is the least-squares line through the rise's middle
    // half (the samples from a quarter to three quarters of the way from Min to Max), where a
    // rise is steepest and which it crosses as a line; it is placed at the half's middle.
    //
    // The half's ends are where the trace averaged over a millisecond either side (a sample at
    // least) crosses those levels. Where a single sample decides them, the line ends at the first
    // sample the noise lifts over three quarters and holds only samples below it, so its last ones
    // are the noise's low draws: at 10000 a second the slope read 0.6 to 0.9 of its noise SDs low
    // on average, and 3.5 of them in some draws.
    if (iMax - a >= 3 && high > low) {
        long left = a, right = a;
        {
            const long k = std::max(1L, std::lround(0.001 * rate));
            std::deque<float> averaged;
            for (long i = a; i <= iMax; ++i) {
                const long lo = std::max(a, i - k), hi = std::min(iMax, i + k);
                averaged.push_back(static_cast<float>((prefix[static_cast<size_t>(hi - a) + 1] -
                                                       prefix[static_cast<size_t>(lo - a)]) /
                                                      static_cast<double>(hi - lo + 1)));
            }
            MiddleHalf(averaged, 0, iMax - a, low, high, left, right);
            left += a;
            right += a;
            // An odd count of samples, so that the line's centre, where its slope is read, is a
            // sample (half a sample off, it was read where the rise is up to 0.7 of the line's
            // noise SDs steeper at 1000 a second).
            if ((right - left) % 2 != 0 && right < iMax)
                ++right;
            // Five samples at least where the rise holds them. The half's ends are set by
            // averages over the samples next to them, so a short line's own end samples decide
            // how long it is: where a noise draw lifts the average at three quarters, a line of
            // five samples shrinks to three and ends on the draw that lifted it (at 1000 a second
            // on a 10-ms rise a slope 3.4 of that line's noise SDs high, with none lower than
            // 1.3). Over five samples of a rise's middle the choice is the noise's no more.
            while (right - left < 4 && (left > a || right < iMax)) {
                if (right < iMax)
                    ++right;
                if (right - left < 4 && left > a)
                    --left;
            }
        }
        if (right > left && Noisy((static_cast<double>(high) - low) / 2.0 * rate / static_cast<double>(right - left))) {
            const double slope = automark::LineSlopeOver(C, left, right, rate);
            if (slope > 0.0) {
                dHigh = static_cast<float>(slope);
                iDMax = (left + right) / 2;
            }
        }
    }

    // The transient smoothed over half its rise on either side, and over 20 ms at least: on a
    // noisy trace the single steepest derivative sample may lie anywhere in the decay, the
    // smoothed trace's steepest fall lies where the decay is fastest. It is searched from the
    // peak while the smoothed transient is still above half its height, so that a late dip of
    // the noise never starts the fits.
    const long half = std::clamp(std::max((iMax - a) / 2, std::lround(0.02 * rate)), 2L, std::max(2L, (b - a) / 20));
    std::vector<double> smooth, smooth_slope;
    SmoothTransient(prefix, half, smooth, smooth_slope);
    const auto S = [&](long i) { return smooth[static_cast<size_t>(i - a)]; };
    const auto dS = [&](long i) { return smooth_slope[static_cast<size_t>(i - a)]; };
    long iDMin = iMax;
    {
        double peak = S(iMax);
        for (long i = std::max(a, iMax - half); i <= std::min(b - 1, iMax + half); ++i)
            peak = std::max(peak, S(i));
        const double half_level = base + (peak - base) / 2.0;
        double steepest = 0.0;
        for (long i = iMax; i < b && S(i) > half_level; ++i)
            if (dS(i) < steepest) {
                steepest = dS(i);
                iDMin = i;
            }
        // The decay's slope changes little from one sample to the next where its constant spans
        // many samples, and the noise moves where the smoothed slope is steepest along it (at 100
        // a second and 3 % noise up to 190 ms after the peak of a 300-ms decay, which the fits
        // then start from): the fall starts at the first sample whose slope lies within two SDs
        // of the smoothed slope's noise of the steepest. That noise is the difference of two
        // means of 2 h + 1 samples sharing one, over 2 h samples.
        const double span = static_cast<double>(2 * half + 1);
        const double slope_noise = noise * std::sqrt(2.0 * (1.0 / span - 1.0 / (span * span))) /
                                   static_cast<double>(2 * half);
        for (long i = iMax; i < iDMin; ++i)
            if (dS(i) <= steepest + 2.0 * slope_noise) {
                iDMin = i;
                break;
            }
        // Off a pinned top the decay starts once its smoothing holds none of the pinned samples
        // and the trace has come down from the limit by three noise SDs, below which the noise
        // is no longer cut off by it.
        if (pinned_to >= 0) {
            long from = std::min(b - 1, pinned_to + half + 1);
            while (from < b - 1 && S(from) > largest - 3.0 * noise)
                ++from;
            iDMin = std::max(iDMin, from);
        }
    }

    out[0] = 1.0;
    out[1] = a / static_cast<double>(rate);
    out[2] = rate / static_cast<double>(b - a);
    out[3] = high;
    out[4] = low;
    out[5] = dHigh;
    out[6] = dLow;
    out[7] = sum / static_cast<double>(b - a);
    out[8] = static_cast<double>(high) - low;
    out[9] = (iMax - a) * ms;
    out[10] = (b - iMax) * ms;
    out[11] = (b - a) * ms;
    out[12] = area;
    out[20] = a;
    out[21] = iDMax;
    out[22] = iMax;
    out[23] = iDMin;

    // Slopes at the levels A and B after the peak.
    {
        bool openA = true;
        bool openB = true;
        for (long j = iMax + 1; j < b && (openA || openB); ++j) {
            if (openA && At(C, j) <= level_a) {
                out[17] = At(dC, j);
                openA = false;
            }
            if (openB && At(C, j) <= level_b) {
                out[18] = At(dC, j);
                openB = false;
            }
        }
    }

    // Time from the steepest fall to half of its height above the baseline.
    const long s = iDMin;
    {
        const double half_way = base + (S(s) - base) / 2.0;
        for (long j = s + 1; j < b; ++j)
            if (S(j) < half_way) {
                out[16] = (j - s) * ms;
                break;
            }
    }

    // Decay constants, fitted from the steepest fall on the levels above the transient's baseline
    // (the mean before its onset). The exponential without offset (Weiss) decays towards that
    // baseline and is fitted down to the fit level, where the smoothed decay reaches it (one low
    // noise sample does not end it). The fits with an offset (Logistic, Glantz) take the whole
    // decay up to the transient's end: its tail is what sets their offset, which the first part
    // of a noisy decay leaves open. The exponentials are least-squares fits of the levels
    // themselves, so that noise does not bias them as a fit of their logarithms is.
    //
    // A decay is a fall: where the next transient rises on it before it has come down (a
    // transient cut short), the fits stop where the smoothed decay turns, rising above its lowest
    // level by more than the smoothed trace's noise (FallEnd), and a turn counts only while that
    // level is still well above the baseline (six of those noise SDs and 5 % of the height), so
    // that the noise of a regular decay's flat tail never ends it. A decay that ends still that
    // far above its baseline, by a turn or at the next transient's onset, has no tail to set an
    // offset: the fits with one follow the noise and the next rise there (30 to 100 ms of a decay
    // of 200 fitted constants of 1 to 49 ms). It is fitted towards the level it is known to be
    // heading to (its baseline, or for a transient riding on the last one's decay the resting
    // level), and a constant is kept only where its stretch fixes it (see FitDecayToKnownLevel).
    // Without that level, a transient riding on a decay keeps its constants only when its decay
    // lasted its exponential constant (Weiss) or longer.
    //
    // Where the baseline itself moves under the transient (a bleaching dye), by `drift` a sample,
    // the decay's levels and slopes are measured from the baseline carried on by it: a fit to a
    // flat level reads the drift as part of the decay (a 30-nM transient on a baseline bleaching
    // 10 % of its 100 nM over 12 s read its 300-ms decay 7 to 9 % long without noise).
    const auto Drift = [drift, a](long j) { return drift * static_cast<double>(j - a); };
    long fall_end = b;
    bool cut_short = false;
    // Whether the trace was still falling into the onset: over the 100 ms before it, from their
    // highest sample on (a transient rising 50 ms after the last one's peak has that peak and
    // its rise in them).
    bool rode = false;
    {
        long top = std::max(0L, a - std::lround(0.1 * rate));
        for (long j = top; j < a; ++j)
            if (At(C, j) > At(C, top))
                top = j;
        rode = a - top >= 3 && FitBaseline(C, top, a + 1, means_noise).slope < 0.0;
    }
    {
        const double smooth_noise = means_noise.Over(2 * half + 1) / std::sqrt(static_cast<double>(2 * half + 1));
        const double held = base + std::max(kFallTurnNoise * smooth_noise, 0.05 * (S(s) - base));
        std::deque<float> fall;
        for (long j = s; j < b; ++j)
            fall.push_back(static_cast<float>(S(j) - Drift(j)));
        bool turned = false;
        const long end = s + FallEnd(fall, 0, b - s, held, smooth_noise, &turned);
        if (turned)
            fall_end = std::max(s + 1, end);
        cut_short = turned || S(b - 1) - Drift(b - 1) > held;
    }
    {
        const long fit_end = std::max(s + 1, std::min(fall_end, b - half));
        std::vector<double> time(static_cast<size_t>(fit_end - s)), level(time.size());
        size_t weiss_points = 0;
        for (long j = s; j < fit_end; ++j) {
            const size_t k = static_cast<size_t>(j - s);
            time[k] = static_cast<double>(j - s + 1) * ms;
            level[k] = c[static_cast<size_t>(j - a)] - base - Drift(j);
            if (weiss_points == k && S(j) - Drift(j) > base + fit_level)
                weiss_points = k + 1;
        }
        // The stretch of Tau W ends where the decay itself comes down to the fit level, not where
        // the noise first carries the smoothed decay there.
        // How many samples from s the smoothed decay (drift taken off) stays above `heading` plus
        // the fit level: a first guess of where it crosses.
        const auto samples_above = [&](double heading) {
            size_t guess = 0;
            while (static_cast<long>(guess) < fit_end - s &&
                   S(s + static_cast<long>(guess)) - Drift(s + static_cast<long>(guess)) > base + heading + fit_level)
                ++guess;
            return guess;
        };
        const auto weiss_end = [&](double heading, size_t guess) {
            std::vector<double> above(level.size());
            for (size_t k = 0; k < above.size(); ++k)
                above[k] = level[k] - heading;
            return static_cast<size_t>(DecayCrossing(above, static_cast<long>(guess), fit_level));
        };
        RelaxationFault fault = RelaxationFault::None;
        // Why each of Tau W, Tau L and Tau G is left empty, should it be.
        unsigned why_w = 0, why_l = 0, why_g = 0;
        const auto reason = [](RelaxationFault f) {
            return f == RelaxationFault::TooFewPoints ? kCAEmptyShort
                   : f == RelaxationFault::Imprecise  ? kCAEmptyNoisy
                                                      : kCAEmptyNoFit;
        };
        // The level the decay heads to, from the baseline: the baseline itself, or for a transient
        // riding on the last one's decay the trace's resting level when it is known.
        // With `rest_known` the decay heads to `rest` wherever it rose from, and so does one the
        // trace still fell into (a transient riding on the last one's tail whose baseline, a mean
        // over more than the period at a low rate, reads near the resting level: fitted with a
        // level of its own, 31 samples of a 150-ms decay at 100 a second read 106 to 229 over
        // 200 noise draws at 3 %).
        const bool to_rest = std::isfinite(rest) &&
                             (rest_known || rode || base - rest >= 0.01 * (static_cast<double>(high) - base));
        const bool towards_rest = to_rest || (!rode && cut_short);
        double decay_to = 0.0;
        bool lasting = true;
        bool offset_imprecise = false;
        if (towards_rest) {
            // All three constants are fitted towards the resting level, which the decays of a
            // train all head to (the tails of exponentials of one constant add up to one
            // exponential of it): with that level known the fit has two unknowns, and 280 ms of
            // a 300-ms decay cut short by the next transient fix its constant, where the fit with
            // a free offset could not (it refuses a constant longer than its stretch). Tau W is
            // the same fit down to the fit level above the resting level.
            decay_to = to_rest ? rest - base : 0.0;
            std::vector<double> above(level.size()), weiss_time, weiss_level;
            size_t guess = 0;
            for (long j = s; j < fit_end; ++j) {
                const size_t k = static_cast<size_t>(j - s);
                above[k] = level[k] - decay_to;
                if (guess == k && S(j) - Drift(j) > base + decay_to + fit_level)
                    guess = k + 1;
            }
            const size_t weiss_count = weiss_end(decay_to, guess);
            weiss_time.assign(time.begin(), time.begin() + static_cast<std::ptrdiff_t>(weiss_count));
            weiss_level.assign(above.begin(), above.begin() + static_cast<std::ptrdiff_t>(weiss_count));
            // Each constant is kept at the precision its samples a constant allow.
            const auto known = [&](const std::vector<double>& t, const std::vector<double>& y, unsigned& why) {
                double error = 0.0;
                const double tau = FitDecayToKnownLevel(t, y, 1e9, fault, &error);
                if (!(tau > 0.0)) {
                    why = reason(fault);
                    return -1.0;
                }
                if (!(error <= KnownLevelPrecision(tau / ms))) {
                    why = kCAEmptyNoisy;
                    return -1.0;
                }
                return tau;
            };
            out[14] = known(time, above, why_l);
            lasting = out[14] > 0.0;
            out[13] = known(weiss_time, weiss_level, why_w);
        } else {
            // The exponential without offset heads to the baseline less the last transient's
            // tail still in it (a 1-s decay 4 s on leaves 1.9 % of its height, and fitted
            // towards the baseline a decay of 1000 ms read 934 to 948), down to the fit level
            // above that.
            const double heading = std::isfinite(tail) && tail > 0.0 ? -tail : 0.0;
            if (heading != 0.0) {
                weiss_points = weiss_end(heading, samples_above(heading));
            } else {
                // Read only where the fit towards the baseline takes it: the fits towards another
                // level find their own stretch.
                weiss_points = weiss_end(0.0, weiss_points);
            }
            const std::vector<double> weiss_time(time.begin(),
                                                 time.begin() + static_cast<std::ptrdiff_t>(weiss_points));
            std::vector<double> weiss_level(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(weiss_points));
            for (double& y : weiss_level)
                y -= heading;
            out[13] = FitExponentialDecay(weiss_time, weiss_level, false, fault);
            why_w = reason(fault);
            lasting = !cut_short || fault == RelaxationFault::None;
            out[14] = lasting ? FitExponentialDecay(time, level, true, fault) : -1.0;
            why_l = lasting ? reason(fault) : kCAEmptyShort;
            // With a level of its own the fit has three unknowns, and a decay of few samples may
            // not fix its constant however it lies within the stretch (at 100 a second, 3 Hz,
            // 31 samples of a 150-ms decay read Tau L 106 to 229 over 200 draws of 3 % noise): it
            // is kept at the precision its samples a constant allow, as a fit towards a known
            // level is. The line of the slope against the level has the same free offset and is
            // no surer.
            if (out[14] > 0.0 &&
                !(OffsetDecayRelativeError(time, level, ms, out[14]) <= KnownLevelPrecision(out[14] / ms))) {
                out[14] = -1.0;
                offset_imprecise = true;
                why_l = kCAEmptyNoisy;
            }
            if (out[14] > 0.0 && !time.empty())
                decay_to = DecayOffset(level, time[0], ms, out[14]);
        }
        // A transient that rose on the last one's decay before it had come down decays past the
        // level it rose from, to where that decay was heading: without the resting level the
        // exponential without offset decays towards the level the fit with an offset finds (down
        // to the fit level above it), and without that fit it has no level to decay to and is
        // left empty. Towards the level it rose from, a 200-ms decay read 47 to 237 ms. A decay
        // whose fit heads above that level, or below it by less than a hundredth of its height,
        // rose at rest however the trace still fell into its onset (the last 0.6 nM of a slow
        // second constant of 800 ms on a clean trace; decayed towards its offset, which the slow
        // part lifts, Tau W read 288 where the first transient of the train read 338).
        const bool past = !(out[14] > 0.0 && !time.empty()) || decay_to < -0.01 * (static_cast<double>(high) - base);
        if (rode && !towards_rest && past) {
            out[13] = -1.0;
            why_w = kCAEmptyNoLevel;
            if (out[14] > 0.0 && !time.empty()) {
                const size_t count = weiss_end(decay_to, samples_above(decay_to));
                std::vector<double> rode_time(time.begin(), time.begin() + static_cast<std::ptrdiff_t>(count));
                std::vector<double> rode_level(count);
                for (size_t k = 0; k < count; ++k)
                    rode_level[k] = level[k] - decay_to;
                RelaxationFault rode_fault = RelaxationFault::None;
                out[13] = FitExponentialDecay(rode_time, rode_level, false, rode_fault);
                why_w = reason(rode_fault);
            }
        }
        // The steepest fall through the noise. The smallest derivative sample of a noisy decay
        // is the noise's lowest draw anywhere on it, and where the decay is steepest, at the
        // peak, no line centred there fits inside it. So it is the fitted decay's slope at the
        // peak: the exponential with offset falls at (its level above the offset) / tau, read at
        // Max.
        if (out[14] > 0.0 && !time.empty()) {
            const double offset = base + decay_to;
            const double above = static_cast<double>(high) - offset;
            if (above > 0.0 && Noisy(above / out[14] * 1000.0))
                out[6] = -above / out[14] * 1000.0;
            // dPdT A and B through the noise, where the derivative's noise would move them by
            // over a percent.
            const double tau = out[14] / ms;
            for (const auto& [index, at] : {std::pair<size_t, float>{17, level_a}, {18, level_b}})
                if (out[index] != 0.0 && Noisy((at - offset) / out[14] * 1000.0) && at < high)
                    out[index] = DecaySlopeAtLevel(c, prefix, a, b, iMax, at, offset, tau, noise, rate);
        }

        // Glantz: the slope of the decay against its level, both from the decay averaged over
        // r samples either side (r a quarter of its half time), the slope as the difference of
        // the averages r samples either side. Averages over the same samples scale an
        // exponential's level above its offset and its slope alike, and the difference r either
        // side is the slope at the sample times sinh(r / tau) / (r / tau), which the fitted
        // constant is corrected for; the noise of the slope falls with r to the power 1.5.
        // Neither average reaches into the peak or past the transient's end.
        //
        // A decay cut short by the next rise before it has fallen half way has no half time of
        // its own: it is the fitted constant's (Tau L's) times ln 2. Set to 10 ms instead, the
        // slopes of a 1000-ms decay at 1000 a second were differences of means of 7 samples,
        // and the line read 5 to 9 % off at 2 and 3 % noise where the fit of the levels read
        // within 3.4 %. And r is at most a sixth of the fall from the peak: of n samples the
        // line has n - 4 r levels, and its precision, growing as r times the root of their
        // count, is greatest there.
        const double half_time = out[16] > 0.0 ? out[16] : out[14] > 0.0 ? out[14] * std::log(2.0) : 10.0;
        const long r = std::max(1L, std::min(std::lround(half_time / 4.0 / ms), (fall_end - iMax) / 6));
        const auto Mean = [&prefix, a](long lo, long hi) {
            return (prefix[static_cast<size_t>(hi - a) + 1] - prefix[static_cast<size_t>(lo - a)]) /
                   static_cast<double>(hi - lo + 1);
        };
        const long glantz_from = std::max(s, std::max(iMax, pinned_to) + 2 * r);
        const long glantz_end = lasting ? fall_end : glantz_from;
        std::vector<double> glantz_level(static_cast<size_t>(std::max(0L, glantz_end - 2 * r - glantz_from)));
        std::vector<double> glantz_slope(glantz_level.size());
        for (long j = glantz_from; j + 2 * r < glantz_end; ++j) {
            const size_t k = static_cast<size_t>(j - glantz_from);
            glantz_level[k] = Mean(j - r, j + r) - base - Drift(j);
            glantz_slope[k] = ((Mean(j, j + 2 * r) - Mean(j - 2 * r, j)) / static_cast<double>(2 * r) - drift) / ms;
        }
        const double span = static_cast<double>(glantz_level.size()) * ms;
        const double reach = static_cast<double>(r) * ms;
        double tau = -1.0;
        if (towards_rest) {
            // The line of the slope against the level above the resting level runs through 0
            // there; kept with the fit of the levels.
            double weighted = 0.0, moment = 0.0;
            for (size_t k = 0; k < glantz_level.size(); ++k) {
                const double x = glantz_level[k] - decay_to;
                weighted += x * glantz_slope[k];
                moment += x * x;
            }
            tau = lasting && glantz_level.size() >= 3 && weighted < 0.0 ? -moment / weighted : -1.0;
            if (!(tau >= ms))
                tau = -1.0;
            why_g = !lasting ? why_l : glantz_level.size() < 3 ? kCAEmptyShort : kCAEmptyNoFit;
            // Kept at the precision its samples a constant allow, as the fit of the levels is.
            // The constant, -sum(x^2) / sum(x y), moves with the noise of sum(x y), a weighted sum
            // of the samples: each slope is the difference of two means of 2 r + 1 samples 2 r
            // apart, so a sample enters the slopes of the 2 r + 1 levels on either side of it,
            // with the weight (the sum of x over those before less over those after) / (2 r
            // (2 r + 1)), and the sum's SD is the samples' noise times the root of the sum of the
            // weights' squares. Neighbouring slopes share most of their samples, and their noise
            // does not average out as independent slopes' would. The noise is the samples' own
            // about the transient's curve, as the fit of the levels reads its residual: a first
            // decay from rest cut short after 180 ms at five a second leaves the line a standard
            // error of some 1.6 % at 2 % noise (and the fit of the levels 1.4 %). Noise
            // low-passed below the sampling rate moves both further than their samples' noise
            // tells (at 1 Hz under 50-Hz noise some 1.4 times).
            if (tau > 0.0) {
                const size_t m = glantz_level.size();
                std::vector<double> xs(m + 1, 0.0);
                for (size_t k = 0; k < m; ++k)
                    xs[k + 1] = xs[k] + (glantz_level[k] - decay_to);
                // The sum of x over levels [lo, hi] (clipped to those there are). Level k is at
                // sample glantz_from + k; sample q, counted alike, enters the slopes of levels
                // [q - 2 r, q] with + and of [q, q + 2 r] with -.
                const auto x_sum = [&](long lo, long hi) {
                    lo = std::max(lo, 0L);
                    hi = std::min(hi, static_cast<long>(m) - 1);
                    return hi >= lo ? xs[static_cast<size_t>(hi) + 1] - xs[static_cast<size_t>(lo)] : 0.0;
                };
                double ww = 0.0;
                for (long q = -2 * r; q < static_cast<long>(m) + 2 * r; ++q) {
                    const double w = x_sum(q - 2 * r, q) - x_sum(q, q + 2 * r);
                    ww += w * w;
                }
                // The slopes' unit: a difference of means of 2 r + 1 samples over 2 r samples, per ms.
                const double unit = 1.0 / (static_cast<double>(2 * r) * static_cast<double>(2 * r + 1) * ms);
                const double relative = top_noise * unit * std::sqrt(ww) / std::fabs(weighted);
                if (!(relative <= KnownLevelPrecision(tau / ms))) {
                    tau = -1.0;
                    why_g = kCAEmptyNoisy;
                }
            }
        } else {
            // The line of the slope against the level has Tau L's free offset: where no
            // exponential with an offset follows the decay (a plateau that falls back in one step),
            // the line runs through the step's steep middle and reads a few milliseconds (3.6 to
            // 7.4 ms after a 300-ms plateau); it is kept with that fit, as the line towards the
            // resting level is.
            const bool followed = out[14] > 0.0;
            tau = followed ? FitSlopeAgainstLevel(glantz_level, glantz_slope, ms, span, fault) : -1.0;
            why_g = offset_imprecise ? kCAEmptyNoisy : !lasting || !followed ? why_l : reason(fault);
        }
        out[15] = offset_imprecise ? -1.0 : tau > 0.0 ? reach / std::asinh(reach / tau) : tau;
        if (empty_why) {
            const unsigned whys[3] = {why_w, why_l, why_g};
            for (size_t k = 0; k < 3; ++k)
                if (!(out[13 + k] > 0.0))
                    *empty_why |= whys[k] != 0 ? whys[k] : kCAEmptyNoFit;
        }
    }
    return out;
}
