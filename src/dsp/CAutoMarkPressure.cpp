// Pressure operations of CAutoMarkCalculation: the blood-pressure row of one cycle on up to four
// pressures and the pressure-volume loop row of one cardiac cycle.

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/AutoMarkHelpers.h"

#include "dsp/BloodPressureMath.h"
#include "dsp/CTvxThreeSampleDerivative.h"
#include "dsp/Median.h"
#include "dsp/RelaxationFit.h"
#include "dsp/StrokeSlope.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using automark::UsableRate;
using automark::At;

namespace {

constexpr size_t BP_RESULT_SIZE = 125;
constexpr size_t BP_PARAM_COUNT = 34;
// Pressure k's entries of a blood-pressure row are BP_FIRST_PRESSURE_ENTRY + 26 k onwards.
constexpr size_t BP_PRESSURES = 4;
constexpr size_t BP_FIRST_PRESSURE_ENTRY = 8;
constexpr size_t BP_ENTRIES_PER_PRESSURE = 26;
constexpr size_t PV_RESULT_SIZE = 39;

// The noise SD of a pressure over [a, b), about its running mean over a millisecond either side.
double PressureNoise(const std::deque<float>& p, long a, long b, float rate)
{
    return CAutoMarkCalculation::TraceNoise(p, a, b, std::max(1L, std::lround(rate / 1000.0f)));
}

// PressureNoise over [a, b), measured the first time it is asked for.
std::function<double()> OnceNoise(const std::deque<float>& p, long a, long b, float rate)
{
    return [&p, a, b, rate, noise = std::numeric_limits<double>::quiet_NaN()]() mutable {
        if (std::isnan(noise))
            noise = PressureNoise(p, a, b, rate);
        return noise;
    };
}

// Samples of a falling pressure from `from` while it falls towards `stop` (FallEnd: a premature
// beat's upstroke ends the fall), as fit input: level plus offset, slope / 1000 (per
// millisecond) and time 1, 2, 3 … samples in milliseconds.
RelaxationConstants FitFalling(const std::deque<float>& p, const std::deque<float>& dp, long from, long end,
                               double stop, double noise, double offset, float rate)
{
    std::vector<double> time;
    std::vector<double> level;
    std::vector<double> slope;
    int m = 0;
    bool turned = false;
    end = FallEnd(p, from, std::min(end, static_cast<long>(dp.size())), stop, noise, &turned);
    for (long j = from; j < end; ++j) {
        ++m;
        level.push_back(At(p, j) + offset);
        slope.push_back(At(dp, j) / 1000.0);
        time.push_back(m * 1000.0 / rate);
    }
    RelaxationConstants fits = FitRelaxation(time, level, slope);
    if (turned)
        KeepOnlyALastingFall(fits);
    return fits;
}

// The corner of a series between `lo` and `hi` (inclusive) where one straight course turns into
// another: the last sample of the first of the two lines, each fitted by least squares to its own
// side, whose squared residuals sum to the least. The corner is searched in [from, to]; each line
// keeps two samples or more.
template <class Value>
long HingeCorner(const Value& value, long lo, long hi, long from, long to)
{
    from = std::max(from, lo + 1);
    to = std::min(to, hi - 2);
    if (from > to)
        return std::clamp(to, lo, hi);
    const size_t count = static_cast<size_t>(hi - lo) + 1;
    std::vector<double> sx(count + 1, 0.0), sy(count + 1, 0.0), sxx(count + 1, 0.0), sxy(count + 1, 0.0),
        syy(count + 1, 0.0);
    for (size_t j = 0; j < count; ++j) {
        const double x = static_cast<double>(j);
        const double y = value(lo + static_cast<long>(j));
        sx[j + 1] = sx[j] + x;
        sy[j + 1] = sy[j] + y;
        sxx[j + 1] = sxx[j] + x * x;
        sxy[j + 1] = sxy[j] + x * y;
        syy[j + 1] = syy[j] + y * y;
    }
    // The squared residuals of the line through samples [u, v) of the series.
    const auto Residual = [&](size_t u, size_t v) {
        const double k = static_cast<double>(v - u);
        const double mx = (sx[v] - sx[u]) / k, my = (sy[v] - sy[u]) / k;
        const double xx = (sxx[v] - sxx[u]) - k * mx * mx;
        const double xy = (sxy[v] - sxy[u]) - k * mx * my;
        const double yy = (syy[v] - syy[u]) - k * my * my;
        return xx > 0.0 ? yy - xy * xy / xx : yy;
    };
    long best = from;
    double least = std::numeric_limits<double>::infinity();
    for (long c = from; c <= to; ++c) {
        const size_t split = static_cast<size_t>(c - lo) + 1;
        const double sum = Residual(0, split) + Residual(split, count);
        if (sum < least) {
            least = sum;
            best = c;
        }
    }
    return best;
}

// Moves the span from `u` to `v` inside `lowest` to `highest`, keeping its length as far as that
// allows: a span that reaches past one end is shifted in from it.
void MoveSpanInside(long& u, long& v, long lowest, long highest)
{
    if (u < lowest) {
        v += lowest - u;
        u = lowest;
    }
    if (v > highest) {
        u = std::max(lowest, u - (v - highest));
        v = highest;
    }
}

} // namespace

namespace {

// The median of `values` (reordered); 0 for none.
float MedianOf(std::vector<float>& values)
{
    return values.empty() ? 0.0f : static_cast<float>(robust::Median(values, robust::EvenCount::UpperMiddle));
}

// Of two upstrokes closer than the refractory spacing, one that raises the pressure by more than
// this many times the other's rise stays, however steep the other: by slope, a wiggle of noise
// faster than the beats (3 mmHg below 20 Hz: 7.8 mmHg at 294 mmHg/s) can out-steep a weak beat
// (23.5 mmHg at 269 mmHg/s) and took its place.
constexpr float kRisesFarther = 2.0f;
// The refractory spacing of a rhythm is this part of its typical period.
constexpr double kRefractoryFraction = 0.7;

// The upstrokes of a pulse in order, kept where `pulse` says, two closer than `refractory` (in
// samples, per upstroke) being one: the larger stays, or the one that rises kRisesFarther times as
// far as the other by `rise`. With `own`, an upstroke that `own` marks as a beat of its own (a
// premature beat: the pressure fell back by a pulse's part since the one before and rises again
// as far) stays beside the one before it, unless closer than `shortest`. With `ends_pause`, an
// upstroke past the refractory spacing of the last one kept is left out where `ends_pause` (given
// the two kept last and it) says it falls in a premature beat's pause and could not end it.
// With `times`, of two upstrokes closer than the refractory spacing the one that `times` marks as
// timing the beats stays over one that does not, unless that one rises kRisesFarther times as
// far: noise faster than the beats makes wiggles steeper than a weak beat's upstroke (under
// 3 mmHg below 20 Hz, by slope, a wiggle rising 12 mmHg at 473 mmHg/s 116 ms before the weak
// beat of alternans at 75 a minute, 15 mmHg at 361 mmHg/s, took its place where the beats' noise
// made every upstroke a pulse). Where neither times the beats, the one that rises farther stays
// where it also lies nearer the time the rhythm puts the next beat (the typical period after the
// one kept before), however steep the other: a wiggle of that noise 282 ms before the weak beat
// in every five at 40 a minute (9.5 mmHg at 300 mmHg/s, the weak beat 16.6 at 239) took its
// place. Returns the indices kept.
std::vector<size_t> SeparatePulses(const std::vector<long>& at, const std::vector<float>& size,
                                   const std::vector<float>& rise, const std::vector<bool>& pulse,
                                   const std::vector<double>& refractory,
                                   const std::function<bool(size_t, size_t)>& own = {}, double shortest = 0.0,
                                   const std::function<bool(size_t, size_t, size_t)>& ends_pause = {},
                                   const std::vector<bool>* times = nullptr)
{
    std::vector<size_t> kept;
    for (size_t i = 0; i < at.size(); ++i) {
        if (!pulse[i])
            continue;
        const double spacing = kept.empty() ? 0.0 : static_cast<double>(at[i] - at[kept.back()]);
        if (ends_pause && kept.size() >= 2 && spacing >= refractory[i] &&
            !ends_pause(kept[kept.size() - 2], kept.back(), i))
            continue;
        if (!kept.empty() && spacing < refractory[i] && !(own && spacing >= shortest && own(kept.back(), i))) {
            const size_t k = kept.back();
            const bool farther = rise[i] > kRisesFarther * rise[k];
            const bool shorter = rise[k] > kRisesFarther * rise[i];
            const bool only_i_times = times && (*times)[i] && !(*times)[k];
            const bool only_k_times = times && (*times)[k] && !(*times)[i];
            bool on_time_i = false, on_time_k = false;
            if (times && !(*times)[i] && !(*times)[k] && kept.size() >= 2) {
                const double due = static_cast<double>(at[kept[kept.size() - 2]]) + refractory[i] / kRefractoryFraction;
                const double off_i = std::abs(static_cast<double>(at[i]) - due);
                const double off_k = std::abs(static_cast<double>(at[k]) - due);
                on_time_i = rise[i] > rise[k] && off_i < off_k;
                on_time_k = rise[k] > rise[i] && off_k < off_i;
            }
            if (farther || only_i_times || on_time_i ||
                (!shorter && !only_k_times && !on_time_k && size[i] > size[k]))
                kept.back() = i;
            continue;
        }
        kept.push_back(i);
    }
    return kept;
}

// The typical pulse of a pulsing trace rises by this many times the noise of its beats (what
// tells one beat's smoothed pressure from another's); the "pulses" of noise alone, even noise
// low-passed as a pressure amplifier's filter leaves it, do not (they reach 9 times it at most).
// A pulse of 40 mmHg is clear of 3 mmHg of such noise.
constexpr double kPulsesClearOfNoise = 11.0;
// A pulse is told from noise by this many pairs of beats around it: a rise that does not repeat
// is no pulse.
constexpr size_t kPairsToJudge = 3;
// With fewer pairs (a recording of three or four beats) a pulse needs at least one, and every
// pair alike by kFewPulsesClearOfNoise times more: the typical pulse rises by that many times the
// noise of the noisiest pair. A catheter's loops or an arterial pulse under 1 mmHg of noise reach
// 130 or far more (identical clean beats have no such noise at all), and a loop rises as fast as
// it falls. A pulse whose every beat has a pulse's shape (it peaks within kPeakWithinBeat of its
// length, and the slope's skewness reaches kRisesFasterThanFalls) needs kFewShapedClearOfNoise
// times only: 2 to 6 s of noise low-passed at 1 to 20 Hz, at 125 to 1000 samples a second, made
// three or four "beats" with that shape that rose by 13 times the noise of their pairs at most,
// while a pulse of 40 mmHg under 1.5 mmHg of such noise rises by 22 to 34 times it (asked for 40
// times, every recording of four beats at 30 a minute under that noise had none).
constexpr double kFewPulsesClearOfNoise = 40.0;
constexpr double kFewShapedClearOfNoise = 20.0;
// Low-passed noise over a short recording (a few seconds, a dozen "beats" or so) reaches 15
// times the noise of its beats, now and then 25: below kSymmetricClearOfNoise a pulse is told
// from it by its shape too. A pulse rises faster than it falls, where noise is as likely to fall
// as to rise: the typical beat (the median) peaks within the first kPeakWithinBeat of its length
// (an arterial pulse at about a fifth, a mouse's sampled at 125 /s at a third; a "beat" of noise
// about halfway, 0.28 at the least), and the slope's skewness around it (steep short rises,
// long gentle falls) reaches kRisesFasterThanFalls (an arterial pulse under noise 1.1 or more,
// a mouse's at 125 /s 0.56; noise 0.4 at most, with a rare 1.4 over 2 s below 3 Hz).
constexpr double kSymmetricClearOfNoise = 30.0;
// Where the beats' noise is read on fewer than kPairsToRely pairs, the pulse must clear
// kThinSymmetricClearOfNoise times it to go without its shape. A pair of short "beats" of noise
// low-passed below 1 to 2 Hz, compared over 12 to 16 samples, which noise that slow barely
// moves, read 0.05 to 0.07 mmHg of its 3 mmHg; where three such pairs rose alike, their median
// was the beats' noise, and "beats" that rose by 30 to 33 times it, peaking at 0.6 to 0.8 of
// their length and falling faster than they rose (skewness -0.5 to 0.2), went without their
// shape: 2 to 6 s at 125 and 250 samples a second made 3 to 9 "beats". Over many pairs a pulse
// is read as it was: alternans at 20 a minute under 3 mmHg below 20 Hz, whose 186 first-search
// beats (wiggles of that noise most of them) read its noise on 148 pairs, rises by 37 times it
// with a skewness of 0.48. The loops of an occlusion series, which rise as fast as they fall,
// read their noise on four pairs and rise by 100 times it or more.
constexpr size_t kPairsToRely = 6;
constexpr double kThinSymmetricClearOfNoise = 60.0;
// A typical beat that peaks later than kEarlyPeak of its length rises faster than it falls by
// kLatePeakRisesFaster or more, unless it spans fewer than kFewSamplesPerBeat samples, where a
// sample is a large part of its length. An arterial pulse whose slope's skewness lies under 1
// (a slow heart under noise faster than its beats: 0.35 to 0.9) peaks within 0.15 of its beat;
// one that peaks at 0.2 to 0.28 (300 a minute at 125 /s, 600 at 250 /s, 25 samples a beat) has
// a skewness of 1.27 or more, and a mouse's at 125 /s (12 samples a beat) peaks at 0.33 to 0.36
// with 0.57 or more. "Beats" of noise low-passed below 1 to 4 Hz over 2 to 10 s at 125 to
// 1000 samples a second (30 to 300 samples a beat) that passed for pulses peaked at 0.26 to
// 0.39 with a skewness of 0.51 to 0.9: 3 to 8 "beats" each.
constexpr double kEarlyPeak = 0.25;
constexpr double kLatePeakRisesFaster = 1.0;
constexpr double kFewSamplesPerBeat = 20.0;
// A pulse counts in the typical period where it reaches a third of the largest there.
constexpr float kLargeFraction = 3.0f;
// Pulses that the wiggles of noise outnumber recur this many times around an upstroke, their
// spacings alike within kRhythmAlike (a heart at 30 a minute under 3 mmHg of noise below 20 Hz:
// 1.05 at most; the large rises of noise alone 1.9 or more), and stand kPulsesAboveWiggles
// times as high as the wiggles (that heart: 2.7 or more).
constexpr size_t kPulsesRecur = 3;
constexpr double kRhythmAlike = 1.5;
constexpr double kPulsesAboveWiggles = 2.0;
constexpr double kPeakWithinBeat = 0.4;
constexpr double kRisesFasterThanFalls = 0.5;
// Two beats of one rhythm are at most this many times as long as each other, even where the
// rhythm is irregular or a premature beat's pause follows it.
constexpr long kLengthsAlike = 2;
// Two beats of one rhythm rise within this many times each other (breathing swings their size,
// an alternating rhythm halves every other one): a wiggle of noise that the first search took
// for a beat is no pair for a beat, and its large difference from one (10 to 19 mmHg under 3 mmHg
// of noise below 8 Hz) is no measure of the beats' noise.
constexpr double kRisesAlike = 2.0;
// An upstroke that times the beats rises by at least this many times the noise of the beats
// around it.
constexpr double kUpstrokeClearOfNoise = 5.0;
// A premature beat may follow the beat before it sooner than the refractory spacing that merges a
// dicrotic wave into its beat: an upstroke there that could time the beats is a beat of its own
// where the pressure fell since the top of the one before, and then rises, by this part of the
// typical pulse's rise or more. A dicrotic wave rises by a fifth of the pulse or less, and the halves of one upstroke
// split by noise have no fall between them.
constexpr double kOwnBeatRise = 0.5;
// Noise low-passed below the beats' time scale can lift a dicrotic wave by that much, a third of
// the cycle after its beat (under 3 mmHg below 20 Hz at 180 a minute: 20.5 to 21.2 mmHg on a pulse
// of 40, 0.31 of the cycle in, 7 times the beats' noise, in 6 of 1000 recordings). Before
// kOwnBeatLate of the cycle such a rise is a beat of its own only where it also stands
// kSteepBeatClearOfNoise times the beats' noise clear; a premature beat coupled at 0.6 of the
// cycle comes 0.52 of it or more after the one before by the typical period's reckoning.
constexpr double kOwnBeatLate = 0.4;
// A premature beat early in the relaxation of a full beat rises from high up its fall, by less
// than that: it is a beat of its own where its upstroke is steep, rising at kSteepBeatSlope of the
// typical pulse's steepest slope or more, and the pressure fell since the top of the one before,
// and then rises, by kSteepBeatRise of the typical pulse's rise or more and by
// kSteepBeatClearOfNoise times the noise of the beats around it. A dicrotic wave rises by a fifth
// of the pulse, slowly; where noise low-passed below the beats' time scale lifts it to 0.4 of the
// pulse, at half an upstroke's slope, it rises by 9 times that noise at most (a premature beat 15
// to 20 ms into a ventricle's relaxation, rising by 0.37 to 0.46 of the pulse at half its slope,
// by 150 times 1 mmHg of white noise or more). A rise is the difference of two values of the
// smoothed pressure, each as noisy as a beat: it varies by sqrt 2 times the beats' noise, and one
// that stands 10 of its SDs clear is no noise. Asked to rise by 20 times the beats' noise, a
// premature beat of a rat's heart at 450 a minute under 3 mmHg of white noise (18.4 mmHg where
// 19.2 were asked) was lost in 10 of 60 recordings.
constexpr double kSteepBeatRise = 0.3;
constexpr double kSteepBeatSlope = 0.4;
constexpr double kSteepBeatClearOfNoise = 10.0 * std::numbers::sqrt2;
// A premature beat 10 ms into a ventricle's relaxation rises by a quarter of the typical pulse,
// at a third of its slope, as a dicrotic wave may under noise: it is a beat of its own where it
// rises by kWaveBeatRise of the typical pulse and kSteepBeatClearOfNoise times the noise of the
// beats around it, after a fall as large from a beat that rose as a full one (kAlikeRise of the
// typical pulse), and does not recur at its delay after the other beats (within kWaveDelayAlike
// of the period): a dicrotic wave follows every upstroke at one delay. Noise faster than the
// beats can split a full upstroke in two with a dip of a fifth of the pulse between them, its
// first part short of a full beat (alternans under 3 mmHg below 20 Hz, whose weak beats lower
// the typical pulse to 30 mmHg: at 75 a minute a beat was counted twice, 67 ms apart, its
// first part rising by 19 mmHg of 40), and after a weak beat a wiggle late in its diastole was a
// beat (at 40 a minute, 0.6 of the period after it).
constexpr double kWaveBeatRise = 0.2;
constexpr double kWaveDelayAlike = 0.05;
// The weak beat of an alternating rhythm (pulsus alternans: every other beat 20 mmHg lower on a
// pulse of 40) rises by half the typical pulse, where the thresholds above lie: the strong beats
// alone time the rhythm at twice its period, and a weak beat and the strong one after it, which
// rises from a fall of only the weak beat's size, were one beat. Each starts where the beat
// before it has fallen back by kFullFall of its own rise or more, to the level it rose from,
// which a dicrotic wave, starting from a notch two thirds of the pulse down its fall, does not
// reach, nor the second half of an upstroke that noise splits: there an upstroke that rises by
// kFullFallBeatRise of the typical pulse (a dicrotic wave a fifth) and by kFullFallClearOfNoise
// times the noise of the beats around it is a beat of its own, after a beat that rose as far (not
// after a wiggle of noise late in a long diastole). The weak beat rises by 20 mmHg, 12 to 15
// times 1.5 mmHg of noise low-passed at 3 to 20 Hz as the beats measure it: asked to rise by
// 20 times it, one to three weak beats of a 20-s recording were lost.
constexpr double kFullFall = 0.85;
constexpr double kFullFallBeatRise = 0.35;
constexpr double kFullFallClearOfNoise = 10.0;
// A premature beat late in the relaxation rises from a foot near the diastolic level, where the
// beat before has fallen back by kLowFootFall of its rise or more (coupled at 0.6 of the cycle: 0.9
// of it, 4 mmHg of 40 above that level), in the second half of the cycle (its steepest point
// kLowFootLate of the typical period or more after the one before), and when the rhythm puts it,
// not at the one delay after every beat at which a dicrotic wave rises from its notch (0.35 of the
// pulse up the fall, at the end of ejection, a third of the cycle in). Such an upstroke, rising by
// kFullFallBeatRise of the typical pulse after a beat that times the rhythm (not after a wiggle of
// noise faster than a slow heart's beats, 130 ms before one), is a beat of its own where it rises
// by kLowFootClearOfNoise times the noise of the beats around it and does not recur at its delay
// after the other beats. Under 5 mmHg of white noise the premature beats (24 of 40 mmHg) lost at
// 300 to 600 a minute raised the smoothed pressure by 16 to 25 mmHg, 10 to 15 times the beats'
// noise, from a foot up to 0.25 of the pulse above the diastolic level: asked for half the typical
// pulse or the steep beat's 14 times the beats' noise, 5, 23 and 37 of 240, 360 and 480 were lost
// over 20 recordings at 300, 450 and 600 a minute; now none. Noise can press a dicrotic notch down
// to the diastolic level and lift its wave as high as such a beat, where the other beats' waves do
// not keep up with it at that delay: under 3 mmHg below 8 Hz at 180 a minute one rose by 8.2 times
// the beats' noise from 0.13 of the pulse (asked for 8 times, it was a beat), and below 20 Hz one
// by 19.5 mmHg, 9.5 times the noise, from 0.19, a third of the cycle in.
// A premature beat rises from a pressure still falling: its foot lies above the level the beat
// before rose from (coupled at 0.6 of the cycle, 4 mmHg of 40), where noise faster than the beats
// presses it down by about the beats' noise at most, while a wiggle of that noise late in a long
// diastole rises from a dip below that level. Under 3 mmHg below 20 Hz at 75 and 180 a minute the
// premature beats rose by 6.9 to 9 times the beats' noise, from 0.02 of the pulse below that level
// to 0.25 above it, and a wiggle that rose as far (6.05 times) from 1.7 times the beats' noise
// below it: from a foot no lower than one noise below that level, a rise of
// kFallingFootClearOfNoise times the noise is enough. Over 150 draws each, 122 and 349 premature
// beats were lost at 75 and 180 a minute below 20 Hz (163 and 431 below 8 Hz), now 9 and 17 (38
// and 59); pulses with a dicrotic notch gain no foot.
constexpr double kLowFootClearOfNoise = 9.0;
constexpr double kFallingFootClearOfNoise = 6.0;
constexpr double kLowFootFall = 0.7;
constexpr double kLowFootLate = 0.5;
// A fast heart's upstroke is shorter than the slope's smoothing, which would place its foot
// early: the smoothing spans at most this fraction of the typical period.
constexpr double kWidthPerPeriod = 1.0 / 16.0;
// A full beat rises by kAlikeRise of the median beat around it or more; its foot lies on its
// upstroke where its steepest point follows it sooner than the full beats around it follow
// theirs, by kShortUpstroke of their typical lead or more.
constexpr double kAlikeRise = 0.75;
constexpr double kShortUpstroke = 0.25;
// A beat that follows the one before it sooner than this part of the typical period is premature
// (a premature beat coupled at 0.6 of the cycle comes 0.5 to 0.65 of it after the one before by
// the typical period's reckoning).
constexpr double kPrematureSpacing = 0.8;
// A premature beat and the compensating pause after it span this many periods of the rhythm,
// within kPauseSpanAlike of one as noise moves the steepest points; no upstroke within kPauseEdge
// of a period before the beat that ends the pause is a beat of its own (it is that beat's foot).
constexpr double kPauseSpan = 2.0;
constexpr double kPauseSpanAlike = 0.25;
constexpr double kPauseEdge = 0.15;
// The beat in such a pause rises by this many times as far as any wiggle of noise there.
constexpr double kPauseBeatAboveWiggles = 1.5;

// Spacings `gaps` of successive beats, in order, with a premature beat's and its compensating
// pause's made regular: a spacing shorter than kPrematureSpacing of the `usual` one whose sum with
// the next lies within kPauseSpanAlike of kPauseSpan times it counts, with that next one, as two
// spacings of half their sum.
template <class Gap>
void EvenOutCompensatingPauses(std::vector<Gap>& gaps, double usual)
{
    for (size_t g = 0; g + 1 < gaps.size(); ++g)
        if (gaps[g] < kPrematureSpacing * usual &&
            std::abs(gaps[g] + gaps[g + 1] - kPauseSpan * usual) <= kPauseSpanAlike * usual) {
            gaps[g] = gaps[g + 1] = static_cast<Gap>((gaps[g] + gaps[g + 1]) / kPauseSpan);
            ++g;
        }
}

// Successive beats of an alternating rhythm rise this many times as differently as beats two
// apart do, or more (every other beat 20 mmHg lower on a pulse of 40 under 3 mmHg of noise: 20
// against 3 to 4 mmHg); the rises of beats of one kind, or of noise, differ about as much either
// way. The two kinds alternate in kAlternatingPairs of the pairs of successive beats or more (one
// rises above the midpoint of the two kinds, the other below it), where wiggles of noise among
// pulses of one kind (a slow heart under noise faster than its beats) follow one another.
constexpr float kAlternationContrast = 3.0f;
constexpr double kAlternatingPairs = 0.75;

// The typical rise of beats whose rises are `values`, in time order (reordered): their median; in
// an alternating rhythm (two kinds of beat, every other beat of each kind, over kPairsToJudge pairs
// of them or more) the midpoint of the two kinds' medians, which, unlike the median of them all,
// does not flip from one kind to the other with a beat more or less of either in the stretch
// judged. The kinds are told apart in each pair of successive beats (the lower rise and the
// higher), so that a beat lost or a wiggle of noise among them moves one or two pairs only.
// `higher` gets the higher kind's median (the median where the rhythm does not alternate).
float TypicalRise(std::vector<float>& values, float* higher = nullptr)
{
    const size_t n = values.size();
    float low = 0.0f, high = 0.0f;
    bool alternates = false;
    if (n >= 2 * kPairsToJudge) {
        std::vector<float> next, second, lows, highs;
        for (size_t k = 0; k + 1 < n; ++k) {
            next.push_back(std::fabs(values[k + 1] - values[k]));
            if (k + 2 < n)
                second.push_back(std::fabs(values[k + 2] - values[k]));
            lows.push_back(std::min(values[k], values[k + 1]));
            highs.push_back(std::max(values[k], values[k + 1]));
        }
        low = MedianOf(lows);
        high = MedianOf(highs);
        const float middle = (low + high) / 2.0f;
        size_t across = 0;
        for (size_t k = 0; k + 1 < n; ++k)
            across += std::min(values[k], values[k + 1]) < middle && std::max(values[k], values[k + 1]) >= middle;
        alternates = MedianOf(next) > kAlternationContrast * MedianOf(second) &&
                     static_cast<double>(across) >= kAlternatingPairs * static_cast<double>(n - 1);
    }
    if (!alternates) {
        const float median = MedianOf(values);
        if (higher)
            *higher = median;
        return median;
    }
    if (higher)
        *higher = high;
    return (low + high) / 2.0f;
}

// What one search of a stretch found: the feet of its pulses and their median spacing in samples
// (0 with fewer than three feet); `unjudged` where the beats' shape was left to a search whose
// smoothing fits their period.
struct PulseSearch
{
    std::vector<int> feet;
    double period = 0.0;
    bool unjudged = false;
};

// The smoothing of the slope, in samples, fitted to a period of `period` samples.
long FittedWidth(double period)
{
    return std::max(3L, std::lround(kWidthPerPeriod * period));
}

// The search of CAutoMarkCalculation::FindPressureBeats with the slope smoothed over `width`
// samples. A slope smoothed over more than kWidthPerPeriod of the beats' spacing blurs a fast
// heart's upstroke until it looks as slow as its fall: with `may_leave_shape` the shape of such
// beats is not judged here (the search fitted to their period judges it).
// `noises` keeps the trace's noise about each running mean asked for, by the mean's half width:
// a search again with the same smoothing reads it from there.
PulseSearch SearchPulses(const std::deque<float>& pressure, long first, long last, double sensitivity, double rate,
                         bool by_rise, long width, bool may_leave_shape, std::vector<std::pair<long, double>>& noises,
                         bool fitted = false)
{
    PulseSearch found;
    // The slope: the sums of `width` samples `width` apart, per second; 0 where they would reach
    // past the stretch.
    std::vector<double> sums(static_cast<size_t>(last - first) + 1, 0.0);
    {
        auto sample = pressure.begin() + first;
        for (long j = first; j < last; ++j)
            sums[static_cast<size_t>(j - first) + 1] = sums[static_cast<size_t>(j - first)] + *sample++;
    }
    std::vector<float> slope(static_cast<size_t>(last - first), 0.0f);
    const double scale = rate / static_cast<double>(width * width);
    // The first sample whose slope is known.
    const long known = first + width - 1;
    for (long j = known; j + width < last; ++j) {
        const size_t i = static_cast<size_t>(j - first);
        const double later = sums[i + 1 + static_cast<size_t>(width)] - sums[i + 1];
        const double earlier = sums[i + 1] - sums[i + 1 - static_cast<size_t>(width)];
        slope[i] = static_cast<float>((later - earlier) * scale);
    }

    // The noise of the trace about its running mean over the slope's width. A pulse stands clear
    // of it: its upstroke raises the smoothed pressure by kSmoothedClearOfNoise standard
    // deviations of the smoothed pressure's own noise (never by more than kClearOfNoise SDs of the
    // samples), which noise alone does not: over 30 s of white noise at 1000 and at 125 samples a
    // second, on six draws, no rise reached 6.6 of them. A mean of 2 half + 1 samples of white
    // noise varies by 1 / sqrt(2 half + 1) of the samples' SD: asked to rise by six SDs of the
    // samples themselves (30 of its own over 25 samples), the weak beat of an alternating rhythm
    // under 3 mmHg of white noise was no pulse (at 300 a minute none was), nor a mouse's beat of
    // 40 mmHg under 5 mmHg; asked for 12 of its own, under 5 mmHg one or two weak beats in 61 at
    // 300 a minute and 20 in 91 at 450, where noise splits the upstroke into runs of rise that
    // each raise the smoothed pressure by less than the whole. Noise low-passed below the
    // smoothing barely moves about its running mean and passes either way; the beats' noise
    // judges it further on.
    // The search again with the smoothing fitted to a fast heart's period follows one that found
    // its pulses (noise alone gives it no period): there a rise of kFittedClearOfNoise SDs also
    // stands clear of the 6.6 that noise alone reaches. A weak beat of alternans (20 mmHg) at 600
    // a minute under 5 mmHg raises the pressure smoothed over 7 samples by 18.2 mmHg, 9.6 SDs of
    // its noise, and most of the weak beats lost were rises under 10 SDs, not upstrokes split by
    // noise: asked for 10 SDs, 268 of some 1200 weak beats over 20 recordings were lost (at 450 a
    // minute 26 of some 900, and 120 premature beats of some 480 at 600); asked for 8, 10 (none,
    // and 79).
    constexpr double kSmoothedClearOfNoise = 10.0;
    constexpr double kFittedClearOfNoise = 8.0;
    const long half = std::max(1L, width / 2);
    // The running mean at every sample, worked out once: the search reads it many times over.
    std::vector<double> means(static_cast<size_t>(last - first));
    for (long j = first; j < last; ++j) {
        const long lo = std::max(first, j - half);
        const long hi = std::min(last, j + half + 1);
        means[static_cast<size_t>(j - first)] =
            (sums[static_cast<size_t>(hi - first)] - sums[static_cast<size_t>(lo - first)]) /
            static_cast<double>(hi - lo);
    }
    const auto Mean = [&means, first](long j) { return means[static_cast<size_t>(j - first)]; };
    const auto cached = std::find_if(noises.begin(), noises.end(), [half](const auto& n) { return n.first == half; });
    const double noise =
        cached != noises.end() ? cached->second : CAutoMarkCalculation::TraceNoise(pressure, first, last, half, means);
    if (cached == noises.end())
        noises.emplace_back(half, noise);
    // Running sums of the slope, its square and its cube where it is known, for its skewness:
    // made the first time it is asked for (a trace whose pulses stand far clear of its noise
    // never asks).
    std::vector<double> s1, s2, s3;
    // The skewness of the slope over samples [u, v) of the stretch where it is known; 0 for none.
    // A span that reaches past an end of that is moved inside it, as long as the stretch allows:
    // an upstroke near an end is judged over as many beats as the others (over half of them, the
    // skewness of a pulse with alternating weak beats under 3 mmHg below 20 Hz at 40 a minute fell
    // under kRisesFasterThanFalls at the last beat or the first, which was lost).
    const auto SlopeSkewness = [&](long u, long v) {
        MoveSpanInside(u, v, first + width - 1, last - width);
        if (v - u < 3)
            return 0.0;
        if (s1.empty()) {
            s1.assign(slope.size() + 1, 0.0);
            s2.assign(slope.size() + 1, 0.0);
            s3.assign(slope.size() + 1, 0.0);
            for (size_t i = 0; i < slope.size(); ++i) {
                const double w = slope[i];
                s1[i + 1] = s1[i] + w;
                s2[i + 1] = s2[i] + w * w;
                s3[i + 1] = s3[i] + w * w * w;
            }
        }
        const size_t a = static_cast<size_t>(u - first), b = static_cast<size_t>(v - first);
        const double k = static_cast<double>(v - u);
        const double mean = (s1[b] - s1[a]) / k;
        const double square = (s2[b] - s2[a]) / k;
        const double cube = (s3[b] - s3[a]) / k;
        const double variance = square - mean * mean;
        const double third = cube - 3.0 * mean * square + 2.0 * mean * mean * mean;
        return variance > 0.0 ? third / std::pow(variance, 1.5) : 0.0;
    };

    const long around = std::max(1L, std::lround(10.0 * rate));
    // A mouse's heart beats 600 to 800 a minute and its ventricle is refractory for some 40 ms
    // after a beat: upstrokes closer than 50 ms are one pulse, whatever the spacings around them.
    // A premature beat at 0.6 of a period of 100 ms follows its beat by 60 ms, and noise moves
    // either steepest point by a sample or more: where 60 ms were the least, 1 to 19 premature
    // beats in 121 were lost under 0.5 to 3 mmHg of white noise.
    const double shortest_period = 0.05 * rate;

    // Upstrokes: each rise of the pressure (a run of positive slope) is one, at its steepest
    // point (the earliest of equal ones). Its size is that slope, or with `by_rise` the rise of
    // the pressure over the run; `rise` is the rise of the smoothed pressure over it.
    std::vector<long> at;
    std::vector<float> steep;
    std::vector<float> size;
    std::vector<float> rise;
    std::vector<float> rise_low, rise_high; // the smoothed pressure at the run's start and top
    std::vector<long> rise_time;            // the samples from that start to that top
    std::vector<long> run_end;              // the run's last sample
    std::vector<bool> clear;
    const auto S = [&slope, first](long j) { return slope[static_cast<size_t>(j - first)]; };
    const auto P = [&pressure](long j) { return pressure[static_cast<size_t>(j)]; };
    const double clear_of_noise =
        noise * std::min(CAutoMarkCalculation::kClearOfNoise,
                         (fitted ? kFittedClearOfNoise : kSmoothedClearOfNoise) /
                             std::sqrt(static_cast<double>(2 * half + 1)));
    for (long j = first; j < last; ++j) {
        if (!(S(j) > 0.0f))
            continue;
        const long start = j;
        long top = j;
        while (j + 1 < last && S(j + 1) > 0.0f) {
            ++j;
            if (S(j) > S(top))
                top = j;
        }
        at.push_back(top);
        run_end.push_back(j);
        steep.push_back(S(top));
        {
            // The rise of the smoothed pressure over the run, which spans `width` samples
            // either side of it.
            double low = Mean(top);
            long low_at = top;
            for (long k = std::max(first, start - width); k <= top; ++k)
                if (Mean(k) < low) {
                    low = Mean(k);
                    low_at = k;
                }
            double high = Mean(top);
            long high_at = top;
            for (long k = top; k < std::min(last, j + width + 1); ++k)
                if (Mean(k) > high) {
                    high = Mean(k);
                    high_at = k;
                }
            rise.push_back(static_cast<float>(high - low));
            rise_time.push_back(high_at - low_at);
            rise_low.push_back(static_cast<float>(low));
            rise_high.push_back(static_cast<float>(high));
            clear.push_back(high - low >= clear_of_noise);
        }
        if (by_rise) {
            // The slope at a sample spans `width` samples either side of it.
            float low = P(std::max(first, start - width + 1));
            for (long k = std::max(first, start - width + 1); k <= top; ++k)
                low = std::min(low, P(k));
            float high = P(top);
            for (long k = top; k < std::min(last, j + width + 1); ++k)
                high = std::max(high, P(k));
            size.push_back(high - low);
        } else {
            size.push_back(S(top));
        }
    }
    const size_t m = at.size();
    if (m == 0)
        return found;

    // The upstrokes within `around` of upstroke i: [lo[i], hi[i]); and [lo_in[i], hi_in[i]) with
    // that span moved inside the stretch where it reaches past an end, as long as the stretch
    // allows (as the beats' noise is judged), for the rhythm's period: an upstroke near an end is
    // timed by as many beats as the others. Over half of them, a slow heart's period rested on
    // one or two spacings, or none (at 20 a minute the first 10 s hold three beats, a weak one
    // among them): its refractory spacing fell back to 175 ms, and wiggles of noise in the first
    // and last diastoles, 0.3 to 0.5 of a period after a beat, were beats of their own.
    std::vector<size_t> lo(m), hi(m), lo_in(m), hi_in(m);
    for (size_t i = 0, a = 0, b = 0, c = 0, d = 0; i < m; ++i) {
        while (at[a] < at[i] - around)
            ++a;
        while (b < m && at[b] <= at[i] + around)
            ++b;
        lo[i] = a;
        hi[i] = b;
        long span_start = at[i] - around, span_end = at[i] + around;
        MoveSpanInside(span_start, span_end, first, last);
        while (at[c] < span_start)
            ++c;
        d = std::max(c, d);
        while (d < m && at[d] <= span_end)
            ++d;
        lo_in[i] = c;
        hi_in[i] = d;
    }
    std::vector<float> values;

    // The pulses among the upstrokes that are `usable` (clear of the noise), in order:
    //  - the typical period: the shorter spacings (the lower quartile) of the upstrokes of
    //    `timing` (usable ones that leave no doubt) around each one, so that in a rhythm of
    //    alternating long and short beats the short ones count. They count where they reach half
    //    the level of the large ones there (the upper quartile of those that reach a third of the
    //    largest): a dicrotic wave, too weak for that, or an odd large beat does not decide it.
    //    Once the upstrokes that time the beats are `judged` (clear of the beats' noise), a
    //    premature beat's spacing and its compensating pause's count as two periods of the
    //    rhythm: at 30 a minute a premature beat in every five made two of the seven spacings
    //    within 10 s short, the lower quartile one of them (0.6 of the period), and a wiggle of
    //    noise half a period after a full beat, past 0.7 of that, was a beat of its own (under
    //    3 mmHg below 20 Hz, by rise, in 16 of 150 draws). Before that the wiggles of noise
    //    among the upstrokes space them at random, and no pause is told from them.
    //    `refractory` gets 0.7 of it;
    //  - the typical upstroke: the median of the pulses that reach the largest ÷ sensitivity.
    std::vector<double> refractory(m);
    // The typical period the refractory spacing at upstroke i was made from.
    const auto Period = [&](size_t i) { return refractory[i] / kRefractoryFraction; };
    // The rise a steep premature beat needs to stand clear of the noise of the beats around it,
    // once that is known (no such beat is told before).
    std::vector<double> clear_rise(m, std::numeric_limits<double>::infinity());
    const auto Select = [&](const std::vector<bool>& usable, const std::vector<bool>& timing, bool judged) {
        std::vector<float> largest(m, 0.0f);
        for (size_t i = 0; i < m; ++i)
            for (size_t k = lo[i]; k < hi[i]; ++k)
                if (usable[k])
                    largest[i] = std::max(largest[i], size[k]);
        refractory.assign(m, std::max(shortest_period, kRefractoryFraction * 0.25 * rate));
        std::vector<float> ordered;
        for (size_t i = 0; i < m; ++i) {
            values.clear();
            for (size_t k = lo_in[i]; k < hi_in[i]; ++k)
                if (timing[k] && size[k] >= largest[i] / kLargeFraction)
                    values.push_back(size[k]);
            if (values.empty())
                continue;
            const auto quartile = values.begin() + static_cast<std::ptrdiff_t>((3 * values.size()) / 4);
            std::nth_element(values.begin(), quartile, values.end());
            const float level = *quartile / 2.0f;
            values.clear();
            long previous = -1;
            for (size_t k = lo_in[i]; k < hi_in[i]; ++k) {
                if (!timing[k] || !(size[k] >= level))
                    continue;
                if (previous >= 0)
                    values.push_back(static_cast<float>(at[k] - previous));
                previous = at[k];
            }
            if (values.size() >= 2) {
                // A premature beat's short spacing is no period of the rhythm: with its pause it
                // spans two.
                if (judged) {
                    ordered = values;
                    EvenOutCompensatingPauses(values, MedianOf(ordered));
                }
                const auto shorter = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4);
                std::nth_element(values.begin(), shorter, values.end());
                refractory[i] = std::max(shortest_period, kRefractoryFraction * *shorter);
            }
        }
        std::vector<bool> pulse(m, false);
        for (size_t i = 0; i < m; ++i)
            pulse[i] = usable[i] && size[i] >= largest[i] / sensitivity;
        std::vector<bool> strong(m, false);
        for (const size_t k : SeparatePulses(at, size, rise, pulse, refractory))
            strong[k] = true;
        std::vector<float> typical_rise(m, 0.0f), typical_steep(m, 0.0f);
        for (size_t i = 0; i < m; ++i) {
            values.clear();
            for (size_t k = lo[i]; k < hi[i]; ++k)
                if (strong[k])
                    values.push_back(size[k]);
            const float typical = values.empty() ? largest[i] : MedianOf(values);
            pulse[i] = usable[i] && size[i] >= typical / sensitivity;
            values.clear();
            for (size_t k = lo[i]; k < hi[i]; ++k)
                if (strong[k] && timing[k])
                    values.push_back(rise[k]);
            typical_rise[i] = MedianOf(values);
            values.clear();
            for (size_t k = lo[i]; k < hi[i]; ++k)
                if (strong[k] && timing[k])
                    values.push_back(steep[k]);
            typical_steep[i] = MedianOf(values);
        }
        // Whether an upstroke i that follows the beat `before` recurs at that delay after the
        // other beats around it: kPairsToJudge of them or more, of which half or more rise
        // again within kWaveDelayAlike of the period (or the slope's width) of that delay, by
        // half as much as i or more. Where there are fewer to judge by, it counts as recurring.
        const auto RecursInTheBeats = [&](size_t before, size_t i) {
            const long delay = at[i] - at[before];
            const long within = std::max(width, std::lround(kWaveDelayAlike * Period(i)));
            size_t others = 0, again = 0;
            for (size_t k = lo[i]; k < hi[i]; ++k) {
                if (!strong[k] || k == before)
                    continue;
                ++others;
                for (size_t u = k + 1; u < m && at[u] <= at[k] + delay + within; ++u)
                    if (at[u] >= at[k] + delay - within && rise[u] >= rise[i] / 2.0f) {
                        ++again;
                        break;
                    }
            }
            return others < kPairsToJudge || 2 * again >= others;
        };
        const auto own = [&](size_t before, size_t i) {
            const float fell = rise_high[before] - rise_low[i];
            const float part = static_cast<float>(kOwnBeatRise) * typical_rise[i];
            // A dicrotic wave rises at the end of ejection, a third of the cycle in: there an
            // upstroke of half the pulse is a beat of its own where it stands clear of the beats'
            // noise too (once that is known).
            const bool late = static_cast<double>(at[i] - at[before]) >=
                              kOwnBeatLate * Period(i);
            if (timing[i] && part > 0.0f && rise[i] >= part && fell >= part &&
                (late || !std::isfinite(clear_rise[i]) || rise[i] >= clear_rise[i]))
                return true;
            const float steep_part = static_cast<float>(kSteepBeatRise) * typical_rise[i];
            if (timing[before] && usable[i] && steep_part > 0.0f && rise[i] >= steep_part && fell >= steep_part &&
                rise[i] >= clear_rise[i] && steep[i] >= static_cast<float>(kSteepBeatSlope) * typical_steep[i])
                return true;
            const float wave_part = static_cast<float>(kWaveBeatRise) * typical_rise[i];
            if (timing[before] && usable[i] && wave_part > 0.0f && rise[i] >= wave_part && fell >= wave_part &&
                rise[i] >= clear_rise[i] && rise[before] >= static_cast<float>(kAlikeRise) * typical_rise[i] &&
                !RecursInTheBeats(before, i))
                return true;
            const float full_part = static_cast<float>(kFullFallBeatRise) * typical_rise[i];
            if (!(usable[before] && usable[i] && full_part > 0.0f && rise[before] >= full_part && rise[i] >= full_part &&
                  rise[i] >= kFallingFootClearOfNoise / kSteepBeatClearOfNoise * clear_rise[i]))
                return false;
            // The smoothed pressure between the two tops comes back to within the rest of
            // kFullFall (or kLowFootFall) of the level the beat before rose from.
            double lowest_between = Mean(at[before]);
            for (long t = at[before]; t <= at[i]; ++t)
                lowest_between = std::min(lowest_between, Mean(t));
            const double left = lowest_between - rise_low[before];
            // Noise can press a dicrotic notch down that far: a third of the cycle in, the rise
            // stands clear of the beats' noise as above. The beat before is a beat of the rhythm
            // too: it times the beats, or stands as far clear of their noise, or rises as clear of
            // it as an upstroke that times them must (kUpstrokeClearOfNoise) a full cycle before
            // this one (kPrematureSpacing of the typical period there or more), where the rhythm
            // puts a beat. Under 3 mmHg below 8 Hz a wiggle late in a diastole, rising by 14.2 mmHg
            // of 40 (5 times the beats' noise) a third of a period before the next beat, fell back
            // to the level it rose from and was a beat of its own beside that one (a beat too many
            // in 77 of 18,000 recordings of five shapes at 30 to 75 a minute, by slope and by
            // rise); such wiggles stood 0.11 to 0.48 of a period before the next beat, and a
            // dicrotic wave stands two thirds of one before it. A weak beat of alternans that noise
            // presses as low (14 to 19 mmHg, 5.4 to 8.7 times the beats' noise, under half the
            // typical pulse that times the rhythm, where the strong beats alone timed it at twice
            // its period) stood 0.99 to 1.01 of its period before the strong beat after it, and was
            // lost beside it while only the first two made a beat of the rhythm (14 of 6,000
            // recordings at 30 to 180 a minute under 3 mmHg).
            const bool of_rhythm =
                timing[before] || rise[before] >= kFullFallClearOfNoise / kSteepBeatClearOfNoise * clear_rise[i] ||
                (rise[before] >= kUpstrokeClearOfNoise / kSteepBeatClearOfNoise * clear_rise[i] &&
                 static_cast<double>(at[i] - at[before]) >= kPrematureSpacing * Period(before));
            // This upstroke is one of the rhythm where it stands as far clear of the noise, or
            // where it is the weak beat of an alternating rhythm whose strong beats alone time it
            // at twice its period: halfway between them (within kPauseSpanAlike of the rhythm's
            // period, as noise moves the steepest points), where it recurs after the other beats
            // (a wiggle of noise does not recur; a dicrotic wave recurs a third of a cycle in and
            // rises from its notch). Noise that pressed such weak beats to 15 to 22 mmHg of 20,
            // 6 to 10 times the beats' noise, under the 10 times asked, lost them beside the
            // strong beat before (under 1.5 and 3 mmHg below 3 to 20 Hz at 30 to 180 a minute,
            // 38 recordings of 6,000, by slope and by rise; they stood 0.495 to 0.515 of the
            // strong beats' period after it). A premature beat coupled at 0.6 of the cycle that
            // rises as little is kept the same way where it recurs (one recording at 30 a minute).
            const double half_period = Period(i) / 2.0;
            const bool alternating_weak_beat =
                std::abs(static_cast<double>(at[i] - at[before]) - half_period) <= kPauseSpanAlike * half_period &&
                RecursInTheBeats(before, i);
            if (left <= (1.0 - kFullFall) * rise[before] && of_rhythm &&
                (rise[i] >= kFullFallClearOfNoise / kSteepBeatClearOfNoise * clear_rise[i] || alternating_weak_beat) &&
                (late || rise[i] >= clear_rise[i]))
                return true;
            return timing[before] && left <= (1.0 - kLowFootFall) * rise[before] &&
                   static_cast<double>(at[i] - at[before]) >= kLowFootLate * Period(i) &&
                   (rise[i] >= kLowFootClearOfNoise / kSteepBeatClearOfNoise * clear_rise[i] ||
                    left >= -clear_rise[i] / kSteepBeatClearOfNoise) && // from a falling pressure
                   !RecursInTheBeats(before, i);
        };
        // A premature beat comes sooner than kPrematureSpacing of the typical period after the
        // beat before it, and the heart then pauses until its rhythm's next beat is due, up to
        // kLengthsAlike periods after that beat: a full upstroke, rising as far as the upstrokes
        // that time the beats. A pause 1.4 periods long leaves a stretch past the refractory
        // spacing of both the premature beat and the beat that ends it, where the wiggles of noise
        // faster than the beats were beats of their own: under 3 mmHg below 20 Hz, one or two in 53
        // and 44 of 300 recordings at 75 and 180 a minute (150 draws, by slope and by rise), 0.6
        // to 0.8 of a period after the premature beat, rising by 7.3 times the beats' noise and
        // 0.37 of the typical pulse at most, where the beats that end the pauses rose by 11 times
        // and 0.69 or more. There only an upstroke that could time the beats is one: no recording
        // has a beat too many now (a wiggle can still stand where a premature beat was lost).
        const auto EndsPause = [&](size_t before, size_t premature, size_t i) {
            const double period = Period(i);
            return timing[i] || static_cast<double>(at[premature] - at[before]) >= kPrematureSpacing * period ||
                   static_cast<double>(at[i] - at[before]) >= static_cast<double>(kLengthsAlike) * period;
        };
        std::vector<size_t> beats = SeparatePulses(at, size, rise, pulse, refractory, own, shortest_period, EndsPause,
                                                   &timing);
        // An upstroke at the stretch's start that does not time the beats, within the refractory
        // spacing of the start, may be part of a beat whose upstroke lies before the stretch (its
        // dicrotic wave, a wiggle of noise on its fall or in its diastole), which that beat would
        // have taken the place of inside a recording. It is no beat unless the rhythm puts one
        // there, a period before the beat after it (or half of one: the weak beat of an
        // alternating rhythm), and the beats are separated again without it: as the beat before
        // the first whole one it made that one look premature, and the beats after it, which
        // must then end a compensating pause, were lost. A recording opening after an upstroke
        // read the dicrotic wave as its first beat at every rate, clean or not; under 3 mmHg of
        // noise below 20 Hz at 40 a minute a wiggle on the first fall, 0.79 of a period before
        // the first whole beat, lost the weak beat after it.
        if (judged)
            while (beats.size() >= 2 && !timing[beats.front()] &&
                   static_cast<double>(at[beats.front()] - first) < refractory[beats.front()]) {
                const size_t i = beats.front();
                const double after = static_cast<double>(at[beats[1]]);
                const double within = std::max(static_cast<double>(width), kWaveDelayAlike * Period(i));
                const auto PutBy = [&](double due) { return std::abs(static_cast<double>(at[i]) - due) <= within; };
                if (PutBy(after - Period(i)) || PutBy(after - Period(i) / 2.0))
                    break;
                pulse[i] = false;
                beats = SeparatePulses(at, size, rise, pulse, refractory, own, shortest_period, EndsPause, &timing);
            }
        // A premature beat and the pause after it span two of the rhythm's periods from the beat
        // before it to the one after (the compensating pause): where two upstrokes that time the
        // beats stand kPauseSpan periods apart (within kPauseSpanAlike), the heart beat once
        // between them. That beat is the upstroke there that rises out of a pressure still falling
        // (its foot no lower than one noise below the level the beat before rose from, where a
        // wiggle of noise late in the diastole dips below it), in the second half of a period from
        // either beat (no dicrotic wave, nor a part of either upstroke), by kUpstrokeClearOfNoise
        // times the beats' noise and by kPauseBeatAboveWiggles times any other rise there past
        // kOwnBeatLate of a period; it stands in place of whatever was kept between them. Noise
        // faster than the beats can press a premature beat's rise to 6 times the beats' noise and
        // a third of the pulse, within the refractory time of the beat before, where it merged
        // into that beat, and a wiggle of the pause stood in its place (under 3 mmHg below 20 Hz,
        // at 180 a minute a premature beat rose by 11.0 mmHg where the pause's largest wiggle rose
        // by 7.3, 5.9 and 3.9 times the beats' noise).
        if (std::any_of(clear_rise.begin(), clear_rise.end(), [](double c) { return std::isfinite(c); }))
            for (size_t q = 0; q + 1 < beats.size(); ++q) {
                size_t r = q + 1;
                while (r < beats.size() && !timing[beats[r]])
                    ++r;
                if (r == beats.size())
                    break;
                const size_t k1 = beats[q], k2 = beats[r];
                const double period = Period(k2);
                const double span = static_cast<double>(at[k2] - at[k1]) / period;
                if (!timing[k1] || std::abs(span - kPauseSpan) > kPauseSpanAlike)
                    continue;
                const double late = kLowFootLate * period;
                size_t best = m;
                float others = 0.0f;
                for (size_t u = k1 + 1; u < k2; ++u) {
                    if (static_cast<double>(at[u] - at[k1]) < kOwnBeatLate * period ||
                        static_cast<double>(at[k2] - at[u]) < kPauseEdge * period)
                        continue;
                    const double beats_noise = clear_rise[u] / kSteepBeatClearOfNoise;
                    const bool candidate = usable[u] && static_cast<double>(at[u] - at[k1]) >= late &&
                                           static_cast<double>(at[k2] - at[u]) >= late &&
                                           rise[u] >= kUpstrokeClearOfNoise * beats_noise &&
                                           rise_low[u] >= rise_low[k1] - beats_noise && !RecursInTheBeats(k1, u);
                    if (candidate && (best == m || rise[u] > rise[best])) {
                        if (best != m)
                            others = std::max(others, rise[best]);
                        best = u;
                    } else {
                        others = std::max(others, rise[u]);
                    }
                }
                if (best == m || rise[best] < static_cast<float>(kPauseBeatAboveWiggles) * others)
                    continue;
                beats.erase(beats.begin() + static_cast<std::ptrdiff_t>(q) + 1,
                            beats.begin() + static_cast<std::ptrdiff_t>(r));
                beats.insert(beats.begin() + static_cast<std::ptrdiff_t>(q) + 1, best);
                ++q;
            }
        // An upstroke that does not time the beats (a wiggle of noise late in a diastole, or one
        // rising less than half the typical pulse) is a beat where the beat after it does not
        // take its place, rising farther within the refractory spacing; but where the stretch
        // ends within that spacing after the last one, no beat could take its place, and it is no
        // beat (under 3 mmHg of noise below 3 to 20 Hz at 40 to 600 a minute, windows ending 0.85
        // and 0.95 of a period after the last onset read a wiggle there as a beat in 222 and 339
        // of 1440 recordings, now 2; clean or under 1.5 mmHg in 62 and 94, now none). One where
        // the rhythm puts the next beat stays: a period after the one before, or half of one (the
        // weak beat of an alternating rhythm whose strong beats alone time it), within
        // kWaveDelayAlike of the period or the slope's width; an upstroke still rising where the
        // slope stops being known has its steepest point cut off by the end, and is where the
        // rhythm puts it where that time comes before the end.
        if (judged && beats.size() >= 2 && !timing[beats.back()] &&
            static_cast<double>(last - at[beats.back()]) < refractory[beats.back()]) {
            const size_t i = beats.back();
            const double before = static_cast<double>(at[beats[beats.size() - 2]]);
            const double within = std::max(static_cast<double>(width), kWaveDelayAlike * Period(i));
            const bool cut = run_end[i] + 1 + width >= last;
            const auto PutBy = [&](double due) {
                return std::abs(static_cast<double>(at[i]) - due) <= within ||
                       (cut && static_cast<double>(at[i]) < due && due - within <= static_cast<double>(last));
            };
            if (!PutBy(before + Period(i)) && !PutBy(before + Period(i) / 2.0))
                beats.pop_back();
        }
        return beats;
    };

    // Each pulse's boundary is the foot of its upstroke: back from the steepest point to where
    // the steep rise begins (the slope at a fifth of the steepest or below), then back while the
    // pressure keeps falling, for at most 40 ms or an eighth of the typical period: a flat
    // stretch or a slow rise before the upstroke (an atrial wave, a wave of diastole) is no part
    // of it. Never past the previous pulse's upstroke. An upstroke whose beginning lies before the
    // slope is known began before the stretch where its steepest point lies there too (the slope
    // falls from the first sample where it is known): the part of its beat in the stretch is no
    // beat, and it has no foot (-1). Where the steepest point lies further in, the slope rises
    // into it, and the steep rise began after the stretch's start: the smoothing's reach is no
    // upstroke before it. The slope's smoothing spans half a fast heart's upstroke, so that its
    // steepest point is known from the stretch's start on only for an upstroke that begins
    // there; a fast heart's first beat whose onset lay 5 to 17 ms after the start (0.05 of its
    // period) was lost in every recording at 180 and 600 a minute.
    const double longest_reach = 0.04 * rate;
    constexpr long kFootAtStart = -2; // a foot at the stretch's start, told by the other beats
    const auto FeetOf = [&](const std::vector<size_t>& kept) {
        std::vector<long> feet;
        std::vector<long> reaches; // the earliest foot of each
        long previous = first;
        for (const size_t k : kept) {
            long foot = at[k];
            while (foot > previous && S(foot - 1) > steep[k] / 5.0f)
                --foot;
            const long steep_start = foot;
            const bool begun = foot - 1 < known && at[k] == known;
            const long reach =
                std::max(1L, std::lround(std::min(longest_reach, Period(k) / 8.0)));
            const long lowest = std::max(previous, foot - reach);
            const auto WalkDown = [&](long from) {
                while (from > lowest && P(from - 1) < P(from))
                    --from;
                return from;
            };
            foot = WalkDown(foot);
            // Noise faster than the beats can stop both walks on the upstroke, where a wiggle
            // flattens the slope or lifts the pressure for a moment: a foot whose smoothed
            // pressure stands a tenth of the pulse's rise or more above the lowest within reach
            // before it lies on the upstroke, and goes down to where the smoothed pressure last
            // stands at that lowest level, within two SDs of the smoothed pressure's noise, before
            // the upstroke. A diastole is flat within that noise for much of the reach: its lowest
            // point is any dip of the noise there (a trough of mains hum, which a running mean of
            // 25 samples leaves at a fifth of its height, or of white noise), up to the reach's
            // 40 ms before the onset (under 3 mmHg of 60-Hz hum on 1 mmHg of white noise a weak
            // beat's foot lay 26 ms early; under 3 mmHg of white noise at 180 a minute weak beats'
            // feet lay 22 to 37 ms early). The level is the lowest one's, not the diastole's
            // median: noise low-passed below the beats' time scale moves the smoothed pressure of
            // a diastole by more than the samples' noise tells.
            long bottom = foot;
            for (long j = lowest; j < foot; ++j)
                if (Mean(j) < Mean(bottom))
                    bottom = j;
            if (Mean(foot) - Mean(bottom) >= 0.1 * rise[k]) {
                const double level = Mean(bottom) + 2.0 * noise / std::sqrt(static_cast<double>(2 * half + 1));
                long last_low = bottom;
                for (long j = foot - 1; j > bottom; --j)
                    if (Mean(j) <= level) {
                        last_low = j;
                        break;
                    }
                foot = WalkDown(last_low);
            }
            // A pressure that rises into the upstroke (a ventricle's filling, or a diastole on
            // the rising swing of breathing) keeps falling back from it to the end of the reach
            // or to a low point well before the upstroke begins (up to 40 ms). The foot is then
            // where the pressure leaves the line fitted on the first half of the stretch from
            // there to the steep rise: the last sample before it stands above that line by three
            // noise SDs (a ten-thousandth of the rise on a clean trace) that lies within one of
            // it, where the stretch is a line within the noise (low-passed noise bends it) and that
            // sample lies at the foot of the rise, within a twentieth of it of the stretch's
            // start. A pressure that falls into the upstroke has its foot at its lowest, less than
            // half the reach before the steep rise (the first half of a stretch that short would
            // hold the upstroke's own foot, which leaves its lowest point curving up).
            if (steep_start - foot >= std::max(6L, reach / 2)) {
                const long from = foot;
                const long mid = from + (steep_start - from) / 2;
                const automark::StraightLine line = automark::FitStraightLine(pressure, from, mid);
                const double clean = 1e-4 * rise[k];
                const auto Above = [&](long j) { return P(j) - line.At(static_cast<double>(j)); };
                double squares = 0.0;
                for (long j = from; j <= mid; ++j)
                    squares += Above(j) * Above(j);
                const double spread = std::sqrt(squares / static_cast<double>(mid - from + 1));
                if (line.slope > 0.0 && spread <= std::max(2.0 * noise, clean)) {
                    long j = mid;
                    while (j < at[k] && Above(j) <= std::max(3.0 * noise, clean))
                        ++j;
                    long leaves = j - 1;
                    while (leaves > mid && Above(leaves) > std::max(noise, clean))
                        --leaves;
                    if (j < at[k] && Mean(leaves) - Mean(from) < 0.05 * rise[k])
                        foot = leaves;
                }
            }
            // A foot that walks back to the stretch's first sample has no lower pressure before it
            // there to tell whether the upstroke began before the stretch. Where its steep rise
            // began past the first sample whose slope is known, it did not (noise put the lowest
            // point there), and the foot stays next to the start; else it is told below, once
            // the other beats' lead from foot to steepest point is known.
            if (foot <= first && !begun)
                foot = steep_start > known ? first + 1 : kFootAtStart;
            feet.push_back(!begun && (foot == kFootAtStart || (first < foot && foot < last && foot > 0)) ? foot : -1);
            reaches.push_back(lowest);
            previous = at[k];
        }
        // Noise can also lift the pressure at the onset and press it down a little later, where
        // the upstroke has risen by a few SDs of it: every walk above then ends on the upstroke,
        // at a foot that looks as low as the diastole before it. The full beats of one rhythm
        // (rising by kAlikeRise of the median beat or more) rise alike, so that the steepest
        // point follows the foot by about the same time in each: where it follows a full beat's
        // foot by less than kShortUpstroke of the full beats' lead around it (the median), the
        // foot goes back to that lead, within its reach. So does the foot of a smaller beat that
        // rises by kSteepBeatClearOfNoise times the noise of the beats around it (a premature beat
        // early in a relaxation, whose rise's first 17 ms add 2 mmHg: under 0.5 mmHg of noise its
        // foot lay 17 ms late), whose steepest point noise hardly moves; a weak beat's steepest
        // point, which noise moves further, is left. The other way, no foot lies further before
        // its steepest point than the full beats' lead and the reach: noise that lifts the slope
        // before a beat's steep rise (one of half the pulse under 3 mmHg of noise below 8 Hz)
        // starts the walk back early, and its foot lay up to 100 ms before the steepest point,
        // where the full beats' lead was 25 ms and the reach 40.
        std::vector<float> rises_around, lows_around, leads;
        for (size_t q = 0, a = 0, b = 0; q < kept.size(); ++q) {
            if (feet[q] < 0 && feet[q] != kFootAtStart)
                continue;
            // The beats whose steepest points lie within `around` of this one's: [a, b).
            while (at[kept[a]] < at[kept[q]] - around)
                ++a;
            b = std::max(b, q);
            while (b < kept.size() && at[kept[b]] <= at[kept[q]] + around)
                ++b;
            rises_around.clear();
            for (size_t r = a; r < b; ++r)
                if (feet[r] >= 0)
                    rises_around.push_back(rise[kept[r]]);
            const float full = static_cast<float>(kAlikeRise) * MedianOf(rises_around);
            // A beat's rise runs from the smoothed pressure where its run of rising slope starts:
            // noise that lifts the onset and presses the upstroke down starts the run late, high
            // up, and cuts the rise. Such a beat is full too where its top stands as far above the
            // level the full beats around rise from (their median): under 3 mmHg below 8 and 20 Hz
            // at 75 a minute full beats rose by 30 to 31 mmHg of 40 from a lifted onset, under the
            // 31 to 32 that counted as full, and their feet lay 22 to 25 ms late, 4.5 to 5.8 mmHg
            // up.
            lows_around.clear();
            leads.clear();
            for (size_t r = a; r < b; ++r)
                if (feet[r] >= 0 && rise[kept[r]] >= full) {
                    lows_around.push_back(rise_low[kept[r]]);
                    leads.push_back(static_cast<float>(at[kept[r]] - feet[r]));
                }
            const bool is_full = rise[kept[q]] >= full ||
                                 (!lows_around.empty() && rise_high[kept[q]] - MedianOf(lows_around) >= full);
            if (leads.size() < 3) {
                if (feet[q] == kFootAtStart)
                    feet[q] = -1;
                continue;
            }
            const long lead = std::lround(MedianOf(leads));
            // An upstroke whose foot walked back to the stretch's start began in the stretch where
            // its steepest point follows the start by as long as the full beats' follow their
            // feet (within kShortUpstroke of their lead): its foot is that lead before it. An
            // upstroke cut by the start is shorter than that there: a slow heart's upstroke of
            // 100 ms, smoothed over 25 ms, has its steepest point inside the stretch, and the
            // pressure rising from its first sample, where it began up to 26 ms before it.
            if (feet[q] == kFootAtStart) {
                feet[q] = static_cast<double>(at[kept[q]] - first) >= (1.0 - kShortUpstroke) * lead
                              ? std::max(first + 1, at[kept[q]] - lead)
                              : -1;
                continue;
            }
            const bool clear_of_noise = rise[kept[q]] >= clear_rise[kept[q]];
            if ((is_full || clear_of_noise) &&
                static_cast<double>(at[kept[q]] - feet[q]) < (1.0 - kShortUpstroke) * lead) {
                const long found = feet[q];
                feet[q] = std::max(reaches[q], std::max(first + 1, at[kept[q]] - lead));
                // A beat that rises out of a falling pressure (a premature beat early in a
                // relaxation) can have that lead taken back up the fall before it, where the
                // pressure stands well above the foot found (at 1 mmHg of noise up to 7 ms before
                // the onset, 11 to 18 mmHg above it): the foot then comes down the fall, the
                // pressure's mean over a millisecond either side, to where it stops falling, never
                // past the foot found.
                const long h = std::max(1L, std::lround(rate / 1000.0));
                const auto Near = [&](long j) {
                    double sum = 0.0;
                    const long lo = std::max(first, j - h), hi = std::min(last - 1, j + h);
                    for (long i = lo; i <= hi; ++i)
                        sum += P(i);
                    return sum / static_cast<double>(hi - lo + 1);
                };
                // A beat that follows the one before it after a full cycle (kPrematureSpacing of
                // the period or more) rises from a diastole, not from a falling pressure: a
                // pressure there above the foot found is noise faster than the beats that lifted
                // the onset and pressed the upstroke down (under 3 mmHg below 20 Hz at 75 a
                // minute, full beats' feet lay 21 to 27 ms late, 4.1 to 6.8 mmHg up their
                // upstrokes), and the lead stands. The first beat has no beat before it to
                // tell: it follows a full cycle where the next beat follows it sooner than a
                // compensating pause would end (kPauseSpan less kPrematureSpacing of the period),
                // and a premature beat that opens the stretch has its pause after it (the first
                // beat's foot lay 24 to 26 ms late, 5.4 to 6.3 mmHg up, on 2 of 80 draws at 75 a
                // minute).
                const bool after_full_cycle =
                    q > 0 ? static_cast<double>(at[kept[q]] - at[kept[q - 1]]) >= kPrematureSpacing * Period(kept[q])
                          : q + 1 < kept.size() &&
                                static_cast<double>(at[kept[q + 1]] - at[kept[q]]) <
                                    (kPauseSpan - kPrematureSpacing) * Period(kept[q]);
                if (!after_full_cycle && feet[q] < found && Near(feet[q]) > Near(found) + 3.0 * noise) {
                    long j = feet[q];
                    while (j < found && Near(j + 1) < Near(j))
                        ++j;
                    feet[q] = j;
                }
            }
            const long reach = std::max(
                1L, std::lround(std::min(longest_reach, Period(kept[q]) / 8.0)));
            if (at[kept[q]] - feet[q] > lead + reach)
                feet[q] = at[kept[q]] - lead - reach;
        }
        return feet;
    };
    std::vector<size_t> kept = Select(clear, clear, false);
    std::vector<long> feet = FeetOf(kept);

    // Pulses stand clear of the noise of the trace at the time scale of a beat, which the white
    // noise above does not tell: noise low-passed below the slope's smoothing (as a pressure
    // amplifier's filter leaves it) makes "pulses" of its own, but no two of its "beats" are
    // alike. The noise of a beat is the robust spread of the difference between its smoothed
    // pressure and that of the beat before it, or of the one before that (a rhythm of two kinds
    // of beat), whichever is smaller: from their steepest points (any rise is like another) to
    // the earlier of their ends, the other beat brought to this one's size (breathing swings the
    // pulses' size) and level. Around each upstroke the typical pulse rises by
    // kPulsesClearOfNoise times the beats' noise (the median of either; of the pairs that rise
    // alike within kRisesAlike where kPairsToJudge of those are there) where kPairsToJudge
    // pairs of beats or more are there to compare, or by kFewPulsesClearOfNoise times the
    // noisiest pair where there are fewer (one at least; kFewShapedClearOfNoise where every beat
    // has a pulse's shape); below kSymmetricClearOfNoise times it (kThinSymmetricClearOfNoise
    // where it is read on fewer than kPairsToRely pairs) the beats must also rise faster than
    // they fall, and the more so the later they peak. The period is then judged by the
    // upstrokes that rise by kUpstrokeClearOfNoise times it and by half the typical pulse, so that
    // the steep wiggles of such noise between beats are no beats; a weaker pulse is still a pulse.
    {
        std::vector<size_t> beat; // the kept pulses with a foot, in order
        for (size_t q = 0; q < kept.size(); ++q)
            if (feet[q] >= 0)
                beat.push_back(q);
        // NaN for the first beat, the last, or where the beats are not alike in length.
        std::vector<double> beat_noise(beat.size(), std::numeric_limits<double>::quiet_NaN());
        // The same from the pairs that rise alike only (NaN where there is none).
        std::vector<double> alike_noise(beat.size(), std::numeric_limits<double>::quiet_NaN());
        std::vector<float> differences;
        std::vector<float> deviations;
        for (size_t j = 1; j + 1 < beat.size(); ++j) {
            const long top = at[kept[beat[j]]];
            const long length = feet[beat[j + 1]] - feet[beat[j]];
            for (size_t back = 1; back <= 2 && back <= j; ++back) {
                const long other_top = at[kept[beat[j - back]]];
                const long other_length = feet[beat[j - back + 1]] - feet[beat[j - back]];
                const long span = std::min(feet[beat[j + 1]] - top, feet[beat[j - back + 1]] - other_top);
                if (span < 3 || std::max(length, other_length) > kLengthsAlike * std::min(length, other_length))
                    continue;
                const float other_rise = rise[kept[beat[j - back]]];
                const double scale = other_rise > 0.0f ? rise[kept[beat[j]]] / static_cast<double>(other_rise) : 1.0;
                differences.clear();
                for (long t = 0; t < span; ++t)
                    differences.push_back(static_cast<float>(Mean(top + t) - scale * Mean(other_top + t)));
                const float level = MedianOf(differences);
                deviations.clear();
                for (const float d : differences)
                    deviations.push_back(std::fabs(d - level));
                // The difference of two beats holds the noise of both. Bringing the other beat to
                // this one's size hides what their rises differ by: within kRisesAlike of each
                // other that is the rhythm's (breathing, an alternating rhythm), but the part of
                // the larger rise beyond kRisesAlike times the smaller is noise too, and noise
                // slower than the stretch compared is all there. Two "beats" of noise low-passed
                // at 3 Hz, a few tens of ms long at 125 to 250 samples a second, barely differ over
                // that stretch (0.07 to 0.4 mmHg read for 3 mmHg of noise under "beats" that rose
                // by 1.3 to 9 mmHg). Each rise is the difference of two values of the smoothed
                // pressure, and the difference of two rises holds four: its half lies one noise SD
                // from 0 in half the pairs.
                // The spread of the difference holds the noise over the span compared, and no
                // more: a noise slower than that span runs nearly straight over it, so that it
                // moves the pressure over a longer time in proportion to that time. A beat's rise
                // is read from the lowest smoothed pressure before its run to the highest after
                // it: where that took longer than the span compared, the spread is taken up by as
                // many times (never down: white noise over a long span reads what it reads over a
                // short one). A pulse's span runs from its steepest point to the next foot, longer
                // than its rise; a small "beat" of noise low-passed below 3 Hz, compared over a
                // few samples at 125 to 1000 samples a second, read 0.01 to 0.4 mmHg for 1 to 5 mmHg
                // of noise, and 2 to 4 s of it 5 to 14 "beats".
                const double larger = std::max(rise[kept[beat[j]]], other_rise);
                const double smaller = std::min(rise[kept[beat[j]]], other_rise);
                const double course =
                    std::max(1.0, static_cast<double>(rise_time[kept[beat[j]]]) / static_cast<double>(span));
                const double spread = std::max(course * 1.4826 * MedianOf(deviations) / std::sqrt(2.0),
                                               1.4826 * std::max(0.0, larger - kRisesAlike * smaller) / 2.0);
                if (!(beat_noise[j] <= spread))
                    beat_noise[j] = spread;
                if (scale <= kRisesAlike && scale * kRisesAlike >= 1.0 && !(alike_noise[j] <= spread))
                    alike_noise[j] = spread;
            }
        }
        // Where each beat with a next one peaks, as a fraction of its length (NaN for the last).
        std::vector<double> peak_at(beat.size(), std::numeric_limits<double>::quiet_NaN());
        for (size_t j = 0; j + 1 < beat.size(); ++j) {
            const long from = feet[beat[j]];
            const long to = feet[beat[j + 1]];
            long peak = from;
            for (long t = from; t < to; ++t)
                if (Mean(t) > Mean(peak))
                    peak = t;
            peak_at[j] = static_cast<double>(peak - from) / static_cast<double>(to - from);
        }
        std::vector<float> spacings;
        for (size_t j = 0; j + 1 < beat.size(); ++j)
            spacings.push_back(static_cast<float>(feet[beat[j + 1]] - feet[beat[j]]));
        const double beat_samples = spacings.empty() ? 0.0 : MedianOf(spacings);
        const bool leave_shape = may_leave_shape && !spacings.empty() && FittedWidth(beat_samples) < width;
        found.unjudged = leave_shape;
        std::vector<bool> usable = clear;
        std::vector<bool> timing = clear;
        std::vector<float> rises, noises, alike_noises, peaks;
        for (size_t i = 0, a = 0, b = 0; i < m; ++i) {
            if (!usable[i])
                continue;
            // The beats whose steepest points lie within `around` of this upstroke: [a, b). A span
            // that reaches past an end of the stretch is moved inside it, as long as the stretch
            // allows, as the slope's skewness is: an upstroke near an end is judged over as many
            // beats as the others. Over half of them, the median of the beats' noise rested on
            // half as many pairs, and where noise faster than a slow heart's beats makes most of
            // the first search's beats wiggles, most of those pairs are two wiggles at different
            // points of the cycle (one on a pulse's top or fall, one in the diastole), whose
            // difference holds the pulse's own course besides the noise: under 3 mmHg below 20 Hz
            // at 30 a minute the last beat's pairs read 3.97 mmHg where the pairs of the whole
            // recording read 2.1, and the last pulse (37 of 40 mmHg) fell under 11 times it; below
            // 8 Hz with alternans the first beat's read 4.10 for 3.18. Over 15,000 recordings of
            // five shapes at 30 to 600 a minute under 1.5 and 3 mmHg of noise below 3 to 20 Hz,
            // judged by slope and by rise, 888 were wrong, now 723.
            long window_start = at[i] - around, window_end = at[i] + around;
            MoveSpanInside(window_start, window_end, first, last);
            while (a < beat.size() && at[kept[beat[a]]] < window_start)
                ++a;
            b = std::max(a, b);
            while (b < beat.size() && at[kept[beat[b]]] <= window_end)
                ++b;
            rises.clear();
            noises.clear();
            alike_noises.clear();
            peaks.clear();
            for (size_t k = a; k < b; ++k) {
                rises.push_back(rise[kept[beat[k]]]);
                if (std::isfinite(beat_noise[k]))
                    noises.push_back(static_cast<float>(beat_noise[k]));
                if (std::isfinite(alike_noise[k]))
                    alike_noises.push_back(static_cast<float>(alike_noise[k]));
                if (std::isfinite(peak_at[k]))
                    peaks.push_back(static_cast<float>(peak_at[k]));
            }
            // Fewer pairs (a short recording): every pair is alike, and by far.
            const bool few = noises.size() < kPairsToJudge;
            if (noises.empty()) {
                usable[i] = timing[i] = false;
                continue;
            }
            const double beats_noise = few ? *std::max_element(noises.begin(), noises.end())
                                       : alike_noises.size() >= kPairsToJudge ? MedianOf(alike_noises)
                                                                               : MedianOf(noises);
            // The typical pulse among the beats whose upstroke could time them: where noise faster
            // than the beats (band-limited at 20 Hz under a slow heart) makes steep wiggles of a
            // few mmHg between the pulses, those are no part of it.
            values.clear();
            for (const float r : rises)
                if (r >= kUpstrokeClearOfNoise * beats_noise)
                    values.push_back(r);
            // In an alternating rhythm the typical pulse lies between its two kinds of beat, and
            // the rhythm stands clear of the noise where its strong beats do: the median of them
            // all, which lay among the strong beats or the weak ones as a beat more or less of
            // either fell in the stretch judged, set the bar the weak beats must clear to time the
            // beats at the weak beats' own rise, and judged the rhythm by the weak beats in one
            // stretch and by the strong ones in the next (under 3 mmHg below 8 Hz at 75 a minute,
            // 35.1 mmHg over one stretch and 31.8 over the next, where 11 times the beats' noise
            // asked 33.1: the beats after 10 s were lost).
            float higher_rise = 0.0f;
            double typical_rise = values.empty() ? 0.0 : TypicalRise(values, &higher_rise);
            // The rise by which the pulses stand apart from the wiggles of noise between them,
            // where they must (0: every beat here is a pulse).
            double pulses_bar = 0.0;
            const double clear_of_noise = (few ? kFewPulsesClearOfNoise : kPulsesClearOfNoise) * beats_noise;
            usable[i] = higher_rise >= clear_of_noise;
            // Where most of the first search's beats here are wiggles (more of them rise by less
            // than a third of the largest than reach it), their median is no typical pulse even where
            // it clears the beats' noise: the pulses' own median, as below, tells which upstrokes
            // time the beats, and the pulses' shape is judged on them alone, as below (whether they
            // are pulses is judged as before). By slope
            // with a premature beat in every five at 40 a minute under 3 mmHg below 20 Hz, the
            // median over 61 first-search beats around a wiggle in the compensating pause (11 of
            // them pulses) was 26.5 mmHg of 40, and the wiggle, rising by 13.7, timed the beats and
            // was a beat of its own.
            const bool clear_already = usable[i];
            double timing_rise = typical_rise;
            const float top_rise = *std::max_element(rises.begin(), rises.end());
            const bool wiggles_outnumber =
                2 * static_cast<size_t>(std::count_if(rises.begin(), rises.end(), [top_rise](float r) {
                    return r < top_rise / kLargeFraction;
                })) > rises.size();
            if (!few && (!usable[i] || wiggles_outnumber)) {
                // A slow heart under noise faster than the beats: the first search took many more
                // wiggles than pulses for beats, and they make the typical rise. The pulses still
                // stand apart from them: the median of the rises that reach a third of the
                // largest, whose upper quartile stands clear of the noise and kPulsesAboveWiggles
                // times as high as any smaller rise there, is the typical pulse where kPulsesRecur
                // beats or more rise by half of it (or by a third of the largest), spaced alike
                // (kRhythmAlike). The few large rises of noise, even of noise low-passed below the
                // beats' time scale, are spaced at random.
                values.clear();
                float below = 0.0f;
                for (const float r : rises) {
                    if (r >= top_rise / kLargeFraction)
                        values.push_back(r);
                    else
                        below = std::max(below, r);
                }
                // Their typical rise (in an alternating rhythm, between its two kinds of beat).
                const double pulses_rise = TypicalRise(values);
                // In an alternating rhythm (every other beat at half the pulse) the median lay
                // among the weak beats, and a weak beat that noise pressed under a third of the
                // largest is the largest smaller rise: the strong beats, the upper quartile of
                // those rises, are the ones that stand clear of the noise and of the wiggles. Under
                // 3 mmHg of noise below 20 Hz, at 40 and 75 a minute, 20 of 24 draws each lost weak
                // beats (116 and 142 of some 340 and 620 over both ways of judging them; the median
                // stood at 25 mmHg, under the 26 that 11 times the beats' noise asked, or under
                // twice a weak beat of 15), now 13 (68 and 30; with the strong beats' rhythm below,
                // 38 and 10). Their spacing still tells them from noise (kRhythmAlike).
                double strong_rise = pulses_rise;
                if (!values.empty()) {
                    const auto quartile = values.begin() + static_cast<std::ptrdiff_t>((3 * values.size()) / 4);
                    std::nth_element(values.begin(), quartile, values.end());
                    strong_rise = *quartile;
                }
                // Whether kPulsesRecur beats or more rise by `bar`, spaced alike; with `one_lost`,
                // a spacing twice the usual one (within kPauseSpanAlike) counts as two, a beat
                // that noise pressed under the bar between them. A premature
                // beat and the compensating pause after it span two of the rhythm's periods
                // (within kPauseSpanAlike of one): a spacing shorter than kPrematureSpacing of the
                // median one, with the one after it, counts as two spacings of half their sum
                // (the last, its pause beyond the beats judged, counts not at all).
                // Under 3 mmHg of noise below 20 Hz at 40 a minute, a premature beat in every
                // five broke the rhythm either way (0.6 and 1.4 periods with it, two without
                // it), and by slope most recordings lost most or all of their beats (872 beats
                // of some 4200 over 150 draws by slope and by rise, now 7).
                std::vector<double> gaps;
                const auto Recur = [&](double bar, bool one_lost = false) {
                    size_t recurring = 0;
                    long previous = -1;
                    gaps.clear();
                    for (size_t k = a; k < b; ++k) {
                        if (!(rise[kept[beat[k]]] >= bar))
                            continue;
                        ++recurring;
                        const long t = at[kept[beat[k]]];
                        if (previous >= 0)
                            gaps.push_back(static_cast<double>(t - previous));
                        previous = t;
                    }
                    if (recurring < kPulsesRecur)
                        return false;
                    std::vector<double> sorted = gaps;
                    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                                     sorted.end());
                    const double usual = sorted[sorted.size() / 2];
                    EvenOutCompensatingPauses(gaps, usual);
                    // A premature beat last of all has its pause past the stretch judged.
                    if (gaps.size() > 2 && gaps.back() < kPrematureSpacing * usual)
                        gaps.pop_back();
                    if (one_lost)
                        for (double& gap : gaps)
                            if (std::abs(gap - kPauseSpan * usual) <= kPauseSpanAlike * usual)
                                gap /= kPauseSpan;
                    const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
                    return *longest <= kRhythmAlike * *shortest;
                };
                // The weak beats of an alternating rhythm, or a weak one in a few, rise by about half
                // the pulses: where one of them falls short of that, the others' spacing doubles
                // there. The beats then recur spaced alike among the rises of a third of the
                // largest, and a beat rises that far. Where noise lifts some weak beats of an
                // alternating rhythm over that and presses others under it, neither spacing holds,
                // but the strong beats alone (kAlikeRise of the upper quartile) still recur alike
                // at twice the period, and a beat again rises by a third of the largest (at 75 a
                // minute under 3 mmHg below 20 Hz, of 24 draws by slope and by rise, 19 recordings
                // were wrong, 30 weak beats lost; now 11, 10 lost). Where noise pressed a strong
                // beat under that bar too, the strong beats' spacing doubles there: they still
                // recur at twice the period, one missing (at 180 a minute under 3 mmHg below 8 Hz,
                // the last 3.7 s of a recording, where the median rise lay among the weak beats,
                // lost every beat).
                double bar = pulses_rise / 2.0;
                bool recur = Recur(bar);
                if (!recur && (Recur(top_rise / kLargeFraction) || Recur(kAlikeRise * strong_rise) ||
                               Recur(kAlikeRise * strong_rise, true))) {
                    recur = true;
                    bar = top_rise / kLargeFraction;
                }
                if (recur && strong_rise >= clear_of_noise && strong_rise >= kPulsesAboveWiggles * below) {
                    if (clear_already) {
                        timing_rise = pulses_rise;
                        pulses_bar = bar;
                    } else if (rise[i] >= bar) {
                        usable[i] = true;
                        typical_rise = timing_rise = pulses_rise;
                        pulses_bar = bar;
                    }
                }
            }
            // The pulses' shape is their own: where they stand apart from the wiggles, those (most
            // of the beats here, each peaking about halfway) are left out of it, each pulse's beat
            // lasting to the next pulse. Under 3 mmHg of noise below 20 Hz at 40 a minute they
            // lifted the median peak to 0.40 to 0.44 of a beat over the 10 s after the first
            // pulse, which was lost; so did they where the pulses' median already stood clear of
            // the beats' noise (at 30 and 40 a minute, plain, with a dicrotic notch, with weak beats
            // and alternans: the first or second beat lost, at a median peak of 0.40 to 0.41 over 46
            // to 69 first-search beats).
            if (pulses_bar > 0.0 && usable[i] && !few && !leave_shape) {
                peaks.clear();
                size_t previous = b;
                for (size_t k = a; k < b; ++k) {
                    if (!(rise[kept[beat[k]]] >= pulses_bar))
                        continue;
                    if (previous < b) {
                        const long from = feet[beat[previous]], to = feet[beat[k]];
                        long peak = from;
                        for (long t = from; t < to; ++t)
                            if (Mean(t) > Mean(peak))
                                peak = t;
                        peaks.push_back(static_cast<float>(peak - from) / static_cast<float>(to - from));
                    }
                    previous = k;
                }
            }
            // A pulse recurs: kPulsesRecur of the beats here or more rise as far as a beat that
            // times them must. A few large excursions of band-limited noise among many small
            // ones make a typical "pulse" of their own, clear of the noise the small ones' pairs
            // read, and the small ones pass as its weaker beats: 2 s at 250 samples a second
            // under 5 mmHg below 5 Hz, two rises of 20 mmHg among seven of 1 to 7 made five
            // "beats". A recording with fewer pairs of beats to judge by is judged as such
            // (kFewPulsesClearOfNoise).
            if (usable[i] && !few) {
                const double pulse_rise = std::max(kUpstrokeClearOfNoise * beats_noise, timing_rise / 2.0);
                size_t pulses = 0;
                for (size_t k = a; k < b; ++k)
                    pulses += rise[kept[beat[k]]] >= pulse_rise;
                if (pulses < kPulsesRecur)
                    usable[i] = false;
            }
            const size_t pairs_read = alike_noises.size() >= kPairsToJudge ? alike_noises.size() : noises.size();
            const double symmetric_bar =
                pairs_read < kPairsToRely ? kThinSymmetricClearOfNoise : kSymmetricClearOfNoise;
            if (usable[i] && !few && !leave_shape && typical_rise < symmetric_bar * beats_noise) {
                const double peak = peaks.empty() ? 1.0 : MedianOf(peaks);
                const double skewness = SlopeSkewness(at[i] - around, at[i] + around + 1);
                usable[i] = peak <= kPeakWithinBeat && skewness >= kRisesFasterThanFalls &&
                            (peak <= kEarlyPeak || skewness >= kLatePeakRisesFaster ||
                             beat_samples < kFewSamplesPerBeat);
            }
            // The beats of an alternating rhythm differ by twice their rise, a pair of a strong
            // and a weak beat by more under noise (44.7 and 17.9 mmHg under 1.5 mmHg of noise below
            // 8 Hz): that part of their difference is the rhythm's, and where beats that rise
            // alike are there, the noisiest of their pairs measures the noise where it reads less.
            const double shaped_noise =
                few && !alike_noises.empty()
                    ? std::min(beats_noise,
                               static_cast<double>(*std::max_element(alike_noises.begin(), alike_noises.end())))
                    : beats_noise;
            if (few && !usable[i] && !leave_shape && higher_rise >= kFewShapedClearOfNoise * shaped_noise)
                usable[i] = !peaks.empty() && *std::max_element(peaks.begin(), peaks.end()) <= kPeakWithinBeat &&
                            SlopeSkewness(at[i] - around, at[i] + around + 1) >= kRisesFasterThanFalls;
            timing[i] = usable[i] && rise[i] >= std::max(kUpstrokeClearOfNoise * beats_noise, timing_rise / 2.0);
            clear_rise[i] = kSteepBeatClearOfNoise * beats_noise;
        }
        // Selected again even where nothing above changed: a steep premature beat is told only
        // now that the beats' noise is known.
        kept = Select(usable, timing, true);
        feet = FeetOf(kept);
    }

    for (const long foot : feet)
        if (foot >= 0)
            found.feet.push_back(static_cast<int>(foot));
    if (found.feet.size() >= 3) {
        values.clear();
        for (size_t j = 1; j < found.feet.size(); ++j)
            values.push_back(static_cast<float>(found.feet[j] - found.feet[j - 1]));
        found.period = MedianOf(values);
    }
    return found;
}

// Where a cycle's upstroke starts: `curvature`, the largest upward curvature of the pressure
// between the cycle's start and its peak (LVEDP), and `foot`, end-diastole, found from there
// back over the stretch where the curvature still grows (the fourth derivative negative). On a
// clean trace both are read on the derivatives the caller made (smoothed over 3 to 12 samples).
// Under noise those derivatives are noise, and the largest curvature lies anywhere before the
// peak: the pressure is then smoothed (a moving mean of `width` samples, twice) over the least
// width at which the foot's curvature stands kFootClearOfNoise noise SDs of the smoothed second
// derivative clear, never over more than a quarter of the upstroke, and both points are read on
// the smoothed curvature. A trace counts as clean while that curvature stands kCleanFoot SDs
// clear unsmoothed.
constexpr double kCleanFoot = 50.0;
constexpr double kFootClearOfNoise = 10.0;

struct UpstrokeFoot
{
    long curvature = 0;
    long foot = 0;
};

// The derivative the analyses use, unscaled, off the shared three-sample registers: the sum of
// the next three samples less that of this one and the two before. Samples without three on each
// side are 0.
std::vector<double> ThreeSampleDifference(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<double> out(n, 0.0);
    if (n < 6)
        return out;
    CTvxThreeSampleDerivative<double> registers(x[0]);
    for (size_t j = 0; j < n; ++j) {
        registers.Push(x[j]);
        if (j >= 5)
            out[j - 3] = registers.Difference();
    }
    return out;
}

// A centred moving mean of `width` (odd) samples; the ends take the samples there are.
std::vector<double> MovingMean(const std::vector<double>& x, long width)
{
    std::vector<double> sums(x.size() + 1, 0.0);
    for (size_t j = 0; j < x.size(); ++j)
        sums[j + 1] = sums[j] + x[j];
    std::vector<double> out;
    automark::CentredMeans(sums, width / 2, out);
    return out;
}

// The gain on white noise (root sum of squares of the impulse response) of two moving means of
// `width` samples followed by two three-sample differences.
double CurvatureNoiseGain(long width)
{
    const long len = 4 * width + 24;
    std::vector<double> x(static_cast<size_t>(len), 0.0);
    x[static_cast<size_t>(len / 2)] = 1.0;
    const std::vector<double> h =
        ThreeSampleDifference(ThreeSampleDifference(MovingMean(MovingMean(x, width), width)));
    double sum = 0.0;
    for (const double v : h)
        sum += v * v;
    return std::sqrt(sum);
}

// The white noise of the samples [first, last) as a standard deviation, from their third
// differences (the median absolute one, scaled): a pressure's own course, curved as it is at the
// foot of an upstroke, hardly shows in them. 0 when fewer than 8 samples.
double SampleNoise(const std::deque<float>& p, long first, long last)
{
    if (last - first < 8)
        return 0.0;
    // Walked in order: a deque's samples are slow to index one by one.
    std::vector<double> third;
    third.reserve(static_cast<size_t>(last - first));
    auto it = p.begin() + first;
    float p0 = *it++, p1 = *it++, p2 = *it++;
    for (long i = first; i + 3 < last; ++i) {
        const float p3 = *it++;
        third.push_back(std::fabs(static_cast<double>(p3) - 3.0 * p2 + 3.0 * p1 - p0));
        p0 = p1;
        p1 = p2;
        p2 = p3;
    }
    // A third difference of white noise has 20 times its variance.
    return 1.4826 * robust::Median(third, robust::EvenCount::UpperMiddle) / std::sqrt(20.0);
}

// The pressure of p at end-diastole `ed` read through white noise of SD `noise`: the value at
// `ed` of the least-squares line through the samples of the `span` before it and at it (the
// filling rises slowly and steadily there, and a mean would lag its rise), never the upstroke's
// after it, nor the relaxation's before a premature beat: the line starts after the last sample
// that stands above the pressure at `ed` by a tenth of `pulse` or five noise SDs. The sample
// itself where the noise is under a thousandth of `pulse` or the line would hold fewer than three
// samples.
double EndDiastolicPressure(const std::deque<float>& p, long ed, long span, double noise, double pulse)
{
    const long n = static_cast<long>(p.size());
    if (ed < 0 || ed >= n)
        return -1.0;
    if (!(noise > 0.001 * std::fabs(pulse)))
        return At(p, ed);
    const double ceiling = At(p, ed) + std::max(0.1 * std::fabs(pulse), 5.0 * noise);
    const long earliest = std::max(0L, ed - span);
    long begin = ed;
    while (begin > earliest && At(p, begin - 1) <= ceiling)
        --begin;
    if (ed - begin < 2)
        return At(p, ed);
    return automark::FitStraightLine(p, begin, ed).At(static_cast<double>(ed));
}

UpstrokeFoot FindUpstrokeFoot(const CAutoMarkCalculation& calc, const std::deque<float>& p,
                              const std::deque<float>& d2, const std::deque<float>& d4, long from, long peak,
                              long floor)
{
    UpstrokeFoot out;
    const long n = static_cast<long>(p.size());
    const long nD4 = static_cast<long>(d4.size());
    // Back from j while `negative` holds, to the first sample where it does; never before
    // `floor` (a cycle that starts on its upstroke's foot holds it there, not a sample on).
    auto walkBack = [floor](long j, auto negative) {
        while (j > floor && negative(j))
            --j;
        return j == floor && negative(j) ? j : j + 1;
    };
    out.curvature = calc.FindMaxIndex(from, peak, d2);
    out.foot = walkBack(out.curvature, [&](long j) { return j < nD4 && At(d4, j) < 0.0f; });
    peak = std::min(peak, n - 1);
    if (peak - from < 8)
        return out;

    // The upstroke: its rise and its length, twice the time from the half-way level to the peak.
    float low = At(p, from);
    for (long i = from; i < peak; ++i)
        low = std::min(low, At(p, i));
    const double rise = static_cast<double>(At(p, peak)) - low;
    long half = peak;
    while (half > from && At(p, half) > low + rise / 2.0)
        --half;
    const double upstroke = 2.0 * static_cast<double>(peak - half);
    const double noise = SampleNoise(p, from, peak);
    if (!(rise > 0.0) || !(noise > 0.0) || upstroke < 4.0)
        return out;
    // The curvature at the foot of a half-cosine rise, per sample squared, as the two
    // differences read it (a parabola's second difference over three-sample sums is 81 times
    // its curvature).
    const double signal = 81.0 * rise * std::numbers::pi * std::numbers::pi / (2.0 * upstroke * upstroke);
    if (signal >= kCleanFoot * noise * CurvatureNoiseGain(1))
        return out;
    // The least odd width that keeps the foot clear (the gain falls as the width grows), or the
    // widest allowed.
    const long widest = std::max(1L, static_cast<long>(upstroke / 4.0) | 1L);
    auto clearOfNoise = [&](long w) { return signal >= kFootClearOfNoise * noise * CurvatureNoiseGain(w); };
    long width = widest;
    if (clearOfNoise(widest)) {
        long low = 0;               // (2 low + 1) is not clear
        long high = widest / 2;     // (2 high + 1) is
        while (high - low > 1) {
            const long mid = (low + high) / 2;
            (clearOfNoise(2 * mid + 1) ? high : low) = mid;
        }
        width = 2 * high + 1;
    }

    // A cycle found on a noisy trace may start a few milliseconds up the upstroke (the beat
    // finder's foot, 2 to 10 ms late at 60 a minute under 1 mmHg): the foot is searched from a
    // tenth of the upstroke before the cycle's start on, over which a half-cosine rises by 2.5 %
    // of its pulse only, so that it is not held at that start.
    const long back = std::lround(upstroke / 10.0);
    from = std::max(0L, from - back);
    floor = std::max(0L, floor - back);

    // The smoothed pressure over the stretch and a margin for the smoothing and the differences.
    const long margin = 2 * width + 16;
    const long lo = std::max(0L, from - margin);
    const long hi = std::min(n, peak + margin);
    std::vector<double> x(static_cast<size_t>(hi - lo));
    for (long i = lo; i < hi; ++i)
        x[static_cast<size_t>(i - lo)] = At(p, i);
    const std::vector<double> e2 =
        ThreeSampleDifference(ThreeSampleDifference(MovingMean(MovingMean(x, width), width)));
    auto curvature = [&](long i) { return e2[static_cast<size_t>(i - lo)]; };
    long best = from;
    for (long i = from; i < peak; ++i)
        if (curvature(i) > curvature(best))
            best = i;
    // The curvature of a half-cosine rise falls off slowly from its foot: LVEDP is the first
    // sample whose curvature the largest one does not beat by more than two noise SDs.
    const double clear = 2.0 * noise * CurvatureNoiseGain(width);
    out.curvature = best;
    for (long i = from; i < best; ++i)
        if (curvature(i) >= curvature(best) - clear) {
            out.curvature = i;
            break;
        }
    // The curvature of a smoothed foot climbs from the diastolic level to that of the upstroke
    // over the smoothing's span, symmetrically about the foot: end-diastole is the last sample,
    // walking back from LVEDP, where it is half-way up or lower (on a clean trace, the foot to a
    // sample). The fourth derivative's sign is noise here still.
    const double halfWay = curvature(best) / 2.0;
    long foot = out.curvature;
    while (foot > floor && foot > lo && curvature(foot) > halfWay)
        --foot;
    out.foot = foot;
    return out;
}

// The steepest rise (dP/dt max) of the upstroke of p from its lowest sample in [from, peak) to
// `peak`, through noise of SD `noise`, with `dp` the three-sample derivative. Where that
// derivative's noise is a good part of the upstroke's slope (see automark::StrokeSpan), its
// largest value is the noise's highest draw and its index wanders along the upstroke's steep
// part. The slope is then read on the least-squares lines along the upstroke's middle half (on
// the derivative itself where the upstroke is too short for them): at the centre of the stretch
// around the steepest one where they stay within three of their noise SDs of it, so that the
// index sits where the slope peaks and not on the highest draw, and the value is the one there
// (on a stroke that does not bend, the line's through the whole middle half).
// `level` receives the pressure that goes with it: the mean of the samples the stretch's slopes
// are read on (the pressure is close to straight there, and the mean is its level at the
// stretch's centre, where a single sample or the index's rounding would be some way off on a
// fast upstroke). A trace whose noise is small keeps the derivative's reading in `slope` and `at`, and
// `level` is left as it is.
void SteepestRiseThroughNoise(const std::deque<float>& p, const std::deque<float>& dp, long from, long peak,
                              double noise, float rate, float& slope, long& at, double& level)
{
    const long n = static_cast<long>(std::min(p.size(), dp.size()));
    if (peak - from < 4 || peak >= n)
        return;
    long foot = from;
    for (long i = from; i < peak; ++i)
        if (At(p, i) < At(p, foot))
            foot = i;
    const double low = At(p, foot);
    const double high = At(p, peak);
    if (!(high > low) || peak - foot < 4)
        return;
    long left = foot, right = foot;
    automark::MiddleHalf(p, foot, peak, low, high, left, right);
    const long width = right - left + 1;
    const double mean_slope = (high - low) / 2.0 * rate / static_cast<double>(width);
    const double derivative_noise = noise * std::sqrt(6.0) / 9.0 * rate;
    if (!(noise > 0.0) || derivative_noise <= 0.005 * mean_slope)
        return;
    const long h = automark::StrokeSpan(noise, rate, mean_slope, width);
    std::vector<double> slopes;
    double spread = derivative_noise;
    long first = 0, last = 0; // the samples a slope is read on, from its centre
    if (h > 0 && automark::LineSlopes(p, left, right, h, rate, slopes)) {
        spread = automark::LineSlopeNoise(noise, rate, h);
        first = -h;
        last = h;
    } else {
        // The derivative at k is the slope of samples k - 2 to k + 3.
        for (long i = left; i <= right; ++i)
            slopes.push_back(At(dp, i));
        first = -2;
        last = 3;
    }
    size_t best = 0;
    for (size_t k = 1; k < slopes.size(); ++k)
        if (slopes[k] > slopes[best])
            best = k;
    const double floor = slopes[best] - 3.0 * spread;
    size_t lo = best, hi = best;
    while (lo > 0 && slopes[lo - 1] >= floor)
        --lo;
    while (hi + 1 < slopes.size() && slopes[hi + 1] >= floor)
        ++hi;
    const size_t centre = (lo + hi) / 2;
    slope = static_cast<float>(slopes[centre]);
    at = left + static_cast<long>(centre);
    // Where no slope but the steepest one's neighbour comes within those SDs of it, its peak
    // stands clear of the noise and lies between the samples: on a short upstroke (11 samples of
    // a half cosine) the stretch's two samples put the centre on the lower, 0.92 of the steepest
    // slope under 0.25 mmHg where the derivative's own peak reads 0.95. The slope is then the
    // top of the parabola through the steepest slope and its neighbours, which the peak's bend
    // over a sample lies on.
    if (hi - lo <= 1 && best > 0 && best + 1 < slopes.size()) {
        const double before = slopes[best - 1], peak = slopes[best], after = slopes[best + 1];
        // y = peak + tilt x - bend x^2 through x = -1, 0, 1; its top, half a sample from the
        // steepest slope at most, stands tilt^2 / (4 bend) above it.
        const double tilt = 0.5 * (after - before), bend = peak - 0.5 * (before + after);
        if (bend > 0.0) {
            slope = static_cast<float>(peak + tilt * tilt / (4.0 * bend));
            at = left + static_cast<long>(best);
        }
    }
    const long begin = std::max(0L, left + static_cast<long>(lo) + first);
    const long end = std::min(n - 1, left + static_cast<long>(hi) + last);
    double sum = 0.0;
    for (long i = begin; i <= end; ++i)
        sum += At(p, i);
    level = sum / static_cast<double>(end - begin + 1);
    // A straight stroke is as steep all along: the line that comes out steepest is the one the
    // noise tilts up most, and the lines around it are tilted up with it (they share its
    // samples), so the one at the centre of their stretch read it 2 % high at 1000 /s and 1 mmHg.
    // Where the stroke does not bend from 15 % to 85 % of its swing (a cubic through them finds
    // no bend clear of the noise), its slope is the line through the whole middle half.
    long straight_left = left, straight_right = right;
    automark::StrokePart(p, foot, peak, low, high, 0.15, 0.85, straight_left, straight_right);
    if (h > 0 && !automark::StrokeBends(p, straight_left, straight_right, noise))
        slope = static_cast<float>(automark::LineSlopeOver(p, left, right, rate));
}

// dP/dt min of p over the samples [a, b), through white noise of SD `noise` (SampleNoise's): the
// lowest difference of the means of w samples w apart, per second, w the fewest (grown by half)
// whose noise is within a twentieth of the slope it reads; on a clean trace the difference of
// neighbours, no smoothing being needed. A relaxation rounds into its steepest fall over a few
// milliseconds, a mouse's over a few samples at 2000 a second: the three-sample derivative's span
// of five samples read 0.89 of it at eight samples a time constant (neighbours 0.98), and an
// exponential fitted to the fall, taken back to where it leaves the peak, read 1.3 to 1.45 of it
// under 0.5 and 1 mmHg of noise, as steep as a corner no heart has (the lowest of the differences
// about the steepest fall stands a few of their SDs below it). `level` is the pressure of that
// moment, the mean of the 2 w samples the difference is read on (the level at their centre where
// the fall is close to straight over them); `at` the last of them, -1 where nothing falls.
struct SteepestFall
{
    double slope = 0.0;
    double level = 0.0;
    long at = -1;
    long width = 1;
};

SteepestFall SteepestFallOfMeans(const std::deque<float>& p, long a, long b, double noise, float rate)
{
    SteepestFall out;
    if (a < 0 || b - a < 2 || b > static_cast<long>(p.size()))
        return out;
    std::vector<double> sums(static_cast<size_t>(b - a) + 1, 0.0);
    auto it = p.begin() + a;
    for (long i = a; i < b; ++i)
        sums[static_cast<size_t>(i - a) + 1] = sums[static_cast<size_t>(i - a)] + *it++;
    // The difference of the means of w samples w apart ending at sample i, per second.
    const auto MeansSlope = [&](long i, long w) {
        const size_t end = static_cast<size_t>(i - a + 1), width = static_cast<size_t>(w);
        return ((sums[end] - sums[end - width]) - (sums[end - width] - sums[end - 2 * width])) /
               static_cast<double>(w * w) * rate;
    };
    // The noise of such a difference.
    const auto Noise = [&](long w) {
        return noise * std::sqrt(2.0 / static_cast<double>(w)) / static_cast<double>(w) * rate;
    };
    for (long w = 1;; w = std::max(w + 1, (3 * w) / 2)) {
        out = SteepestFall();
        out.width = w;
        for (long i = a + 2 * w - 1; i < b; ++i) {
            const double d = MeansSlope(i, w);
            if (d < out.slope) {
                out.slope = d;
                out.at = i;
            }
        }
        if (Noise(w) <= 0.05 * std::fabs(out.slope) || 8 * w >= b - a)
            break;
    }
    if (out.at >= 0) {
        const size_t end = static_cast<size_t>(out.at - a + 1), span = static_cast<size_t>(2 * out.width);
        out.level = (sums[end] - sums[end - span]) / static_cast<double>(span);
    }
    return out;
}

// The stretches [start, end) of [first, last) where the pressure stands still well above or
// well below the pulses around it for half a second or more: an arterial line's flush (the flush
// bag's pressure through the open valve), a transducer driven to its end of scale, or one opened
// to the air to be zeroed. No heart holds its pressure at one level above its own beats' peaks or
// below their feet for that long, and the steps to it and back are no upstrokes: the beats are
// searched on either side apart (searched together, a flush to 300 mmHg for 2 s over pulses of 80
// to 120 made a beat of its own, and the dicrotic waves of the beats after it beats, the flush's
// rise and fall having set the typical pulse and slope; a zeroing to 0 mmHg for 3 s hid every
// beat from the slope's search, and its step back up was a beat by level). Still is within ten
// noise SDs (the range of a second of white noise is about 6.5 of them) or a two-hundredth of the
// trace's range; above (below), higher (lower) than every sample in the second before the step
// and after the step back by that much again. The steps themselves, to the highest pulse (the
// lowest foot) beside each, belong to the plateau.
std::vector<std::pair<long, long>> FlushPlateaus(const std::deque<float>& p, long first, long last, double rate)
{
    std::vector<std::pair<long, long>> plateaus;
    const long hold = std::lround(0.5 * rate);
    if (hold < 4 || last - first < 2 * hold)
        return plateaus;
    const std::vector<float> x(p.begin() + first, p.begin() + last);
    const long n = last - first;
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
    // The noise from the first ten seconds (the whole of a long trace costs as much as its beats'
    // search; its third differences' median is the same on a stationary noise).
    const long sampled = std::min(last, first + std::lround(10.0 * rate));
    const double band = std::max(10.0 * SampleNoise(p, first, sampled), 0.005 * (*highest - *lowest));
    if (!(band > 0.0))
        return plateaus;
    const long side = std::lround(rate);
    const auto Highest = [&](long from, long to) {
        from = std::clamp(from, 0L, n);
        to = std::clamp(to, 0L, n);
        float high = -std::numeric_limits<float>::infinity();
        for (long j = from; j < to; ++j)
            high = std::max(high, x[static_cast<size_t>(j)]);
        return high;
    };
    const auto Lowest = [&](long from, long to) {
        from = std::clamp(from, 0L, n);
        to = std::clamp(to, 0L, n);
        float low = std::numeric_limits<float>::infinity();
        for (long j = from; j < to; ++j)
            low = std::min(low, x[static_cast<size_t>(j)]);
        return low;
    };
    for (long i = 0; i + hold <= n;) {
        float lo = x[static_cast<size_t>(i)], hi = lo;
        long j = i + 1;
        double sum = lo;
        while (j < n && std::max(hi, x[static_cast<size_t>(j)]) - std::min(lo, x[static_cast<size_t>(j)]) <= band) {
            lo = std::min(lo, x[static_cast<size_t>(j)]);
            hi = std::max(hi, x[static_cast<size_t>(j)]);
            sum += x[static_cast<size_t>(j)];
            ++j;
        }
        if (j - i < hold) {
            i += std::max(1L, (j - i) / 2);
            continue;
        }
        const double level = sum / static_cast<double>(j - i);
        long start = i, end = j;
        const float before = Highest(start - side, start), after = Highest(end, end + side);
        // Down the steps, to the highest pulse beside each.
        while (start > 0 && x[static_cast<size_t>(start - 1)] > before)
            --start;
        while (end < n && x[static_cast<size_t>(end)] > after)
            ++end;
        const float outside = std::max(Highest(start - side, start), Highest(end, end + side));
        if (level - band > outside && (start > 0 || end < n)) {
            plateaus.emplace_back(first + start, first + end);
        } else {
            // Up the steps, to the lowest foot beside each.
            start = i;
            end = j;
            const float low_before = Lowest(start - side, start), low_after = Lowest(end, end + side);
            while (start > 0 && x[static_cast<size_t>(start - 1)] < low_before)
                --start;
            while (end < n && x[static_cast<size_t>(end)] < low_after)
                ++end;
            const float low_outside = std::min(Lowest(start - side, start), Lowest(end, end + side));
            // Below the feet by a quarter of the pulses beside it at least: a pause's floor, a
            // still stretch before the first beat, lies at the feet's level.
            const float high_outside = std::max(Highest(start - side, start), Highest(end, end + side));
            const double gap = std::max(band, 0.25 * (static_cast<double>(high_outside) - low_outside));
            if (level + gap < low_outside && (start > 0 || end < n))
                plateaus.emplace_back(first + start, first + end);
        }
        i = j;
    }
    return plateaus;
}

} // namespace

std::vector<int> CAutoMarkCalculation::FindPressureBeats(const std::deque<float>& pressure, long first, long last,
                                                         double sensitivity, double rate, bool by_rise,
                                                         std::vector<std::pair<long, long>>* plateaus) const
{
    if (plateaus)
        plateaus->clear();
    const long n = static_cast<long>(pressure.size());
    first = std::max(first, 0L);
    if (last < 0 || last > n)
        last = n;
    if (!(sensitivity > 0.0) || !std::isfinite(sensitivity) || !(rate > 0.0) || !std::isfinite(rate) ||
        last - first < 3)
        return {};
    // Three samples (the module's dP/dt) below 160 samples per second, 25 ms from there on, so that
    // the noise of a fast-sampled trace does not make upstrokes of its own; a fast heart's beats
    // are searched again with the smoothing fitted to their period.
    const long width = std::max(3L, static_cast<long>(rate / 40.0));
    const auto Search = [&](long from, long to) {
        std::vector<std::pair<long, double>> noises;
        PulseSearch found = SearchPulses(pressure, from, to, sensitivity, rate, by_rise, width, true, noises);
        const long fitted = FittedWidth(found.period);
        if (found.period > 0.0 && fitted < width)
            found = SearchPulses(pressure, from, to, sensitivity, rate, by_rise, fitted, false, noises, true);
        else if (found.unjudged)
            found = SearchPulses(pressure, from, to, sensitivity, rate, by_rise, width, false, noises);
        return found.feet;
    };
    // The stretches on either side of a plateau (an arterial line's flush) are searched apart.
    std::vector<int> feet;
    long from = first;
    const std::vector<std::pair<long, long>> held = FlushPlateaus(pressure, first, last, rate);
    if (plateaus)
        *plateaus = held;
    for (const auto& [start, end] : held) {
        const std::vector<int> before = Search(from, start);
        feet.insert(feet.end(), before.begin(), before.end());
        from = end;
    }
    std::vector<int> rest = Search(from, last);
    // A flush gives the trace back within a beat, whose upstroke it hid: the dicrotic wave of that
    // beat is the first pulse after it, and no beat. The first foot after a plateau goes where it
    // rises by less than kFullFallBeatRise of the middle rise of the next beats (three at least).
    if (from > first && rest.size() >= 4) {
        const auto Rise = [&](size_t k) {
            float high = pressure[static_cast<size_t>(rest[k])];
            for (long j = rest[k]; j < rest[k + 1]; ++j)
                high = std::max(high, pressure[static_cast<size_t>(j)]);
            return high - pressure[static_cast<size_t>(rest[k])];
        };
        std::vector<float> rises;
        for (size_t k = 1; k + 1 < rest.size(); ++k)
            rises.push_back(Rise(k));
        if (Rise(0) < static_cast<float>(kFullFallBeatRise) * MedianOf(rises))
            rest.erase(rest.begin());
    }
    feet.insert(feet.end(), rest.begin(), rest.end());
    return feet;
}

std::vector<int> CAutoMarkCalculation::FindPressureBeatsFrom(const std::deque<float>& pressure, long from, long last,
                                                             double sensitivity, double rate, bool by_rise,
                                                             std::vector<std::pair<long, long>>* plateaus) const
{
    from = std::max(from, 0L);
    const long before = std::isfinite(rate) && rate > 0.0 ? std::lround(std::min(3.0 * rate, 1.0e9)) : 0L;
    std::vector<int> feet =
        FindPressureBeats(pressure, std::max(0L, from - before), last, sensitivity, rate, by_rise, plateaus);
    feet.erase(feet.begin(), std::lower_bound(feet.begin(), feet.end(), from));
    return feet;
}

std::vector<std::pair<long, long>> CAutoMarkCalculation::FindPlateaus(const std::deque<float>& pressure, long first,
                                                                    long last, double rate)
{
    const long n = static_cast<long>(pressure.size());
    first = std::max(first, 0L);
    if (last < 0 || last > n)
        last = n;
    if (!(rate > 0.0) || !std::isfinite(rate) || last - first < 3)
        return {};
    return FlushPlateaus(pressure, first, last, rate);
}

bool CAutoMarkCalculation::HoldsPlateau(const std::vector<std::pair<long, long>>& plateaus, long b0, long b1)
{
    for (const auto& [start, end] : plateaus)
        if (start < b1 && end > b0)
            return true;
    return false;
}

std::bitset<128> CAutoMarkCalculation::BPNoValueEntries()
{
    // Offsets 14 to 16 of each pressure's block: the relaxation constants.
    std::bitset<128> entries;
    for (size_t k = 0; k < BP_PRESSURES; ++k)
        for (size_t j = 14; j <= 16; ++j)
            entries.set(BP_FIRST_PRESSURE_ENTRY + BP_ENTRIES_PER_PRESSURE * k + j);
    return entries;
}

std::vector<double> CAutoMarkCalculation::CalculateBPParameters(const std::vector<double>& S,
                                                                const std::vector<const std::deque<float>*>& pressures,
                                                                const std::vector<std::deque<float>>& derivatives,
                                                                const std::deque<float>* ecg,
                                                                const std::deque<float>& d2,
                                                                const std::deque<float>& d4, float rate, long a,
                                                                long b, long c) const
{
    std::vector<double> out(BP_RESULT_SIZE, 0.0);
    if (S.size() < BP_PARAM_COUNT || !UsableRate(rate) || pressures.empty() || !pressures[0] ||
        derivatives.empty() || a < 0 || b - a <= 1 || c < b)
        return out;
    const std::deque<float>& P = *pressures[0];
    const std::deque<float>& dP = derivatives[0];
    const long n1 = static_cast<long>(std::min(P.size(), dP.size()));
    if (n1 < b)
        return out;
    c = std::min(c, static_cast<long>(P.size()));
    const long nD2 = static_cast<long>(d2.size());
    const bool ecgMode = S[33] > 0.0 && ecg && static_cast<long>(ecg->size()) > b;
    const double ms = 1000.0 / rate;

    // One pass over the cycle.
    double sum = 0.0;
    float pMax = At(P, a);
    long iS = a;
    float dpMax = 0.0f;
    float dpMin = 0.0f;
    long iDPmax = a;
    long iDPmin = a;
    long ed = a;
    float ecgMax = ecgMode ? At(*ecg, a) : 0.0f;
    // Walked in order: a deque's samples are slow to index one by one.
    auto pAt = P.begin() + a;
    auto dpAt = dP.begin() + a;
    for (long i = a; i < b; ++i) {
        const float v = *pAt++;
        sum += v;
        if (v > pMax) {
            pMax = v;
            iS = i;
        }
        const float d = *dpAt++;
        if (d > dpMax) {
            dpMax = d;
            iDPmax = i;
        }
        if (d < dpMin) {
            dpMin = d;
            iDPmin = i;
        }
        if (ecgMode && At(*ecg, i) > ecgMax) {
            ecgMax = At(*ecg, i);
            ed = i;
        }
    }
    const double pMean = sum / static_cast<double>(b - a);
    const float pMin = At(P, a);
    // The cycle's white noise, measured once, and its noise about the running mean, measured
    // once where a reading needs it (the relaxation fits of a ventricular pressure).
    const double cycleNoise = SampleNoise(P, a, b);
    const auto fallNoise = OnceNoise(P, a, b, rate);
    // The pressure that goes with dP/dt max (for the contractility index).
    double riseLevel = At(P, iDPmax);
    SteepestRiseThroughNoise(P, dP, a, iS, cycleNoise, rate, dpMax, iDPmax, riseLevel);

    // Upward-curvature point before the peak (LVEDP) and the same points of the next cycle.
    const long iS2 = FindMaxIndex(b, c, P);
    const UpstrokeFoot here = FindUpstrokeFoot(*this, P, d2, d4, a, iS, a);
    const UpstrokeFoot next = FindUpstrokeFoot(*this, P, d2, d4, b, iS2, a);
    long iL = here.curvature;
    const long iN0 = next.curvature;

    // End-systole: the lowest fourth derivative between the peak and the highest one before
    // the steepest fall.
    const long x = FindMaxIndex(iS, iDPmin, d4);
    const long es = FindMinIndex(iS, x, d4);

    // End-diastole.
    long nextEd = iN0;
    if (ecgMode) {
        const long end = std::min(iS2, static_cast<long>(ecg->size()));
        float high = At(*ecg, b);
        for (long i = b; i < end; ++i)
            if (At(*ecg, i) > high) {
                high = At(*ecg, i);
                nextEd = i;
            }
    } else {
        ed = here.foot;
        nextEd = next.foot;
    }
    ed = std::min(ed, b - 1);
    if (iL < ed)
        iL = ed;

    const float esp = es >= 0 ? At(P, es) : -1.0f;
    // End-diastolic pressure through the noise, from the filling over an eighth of the cycle
    // before end-diastole.
    const long filling = std::max(1L, (b - a) / 8);
    const float edp = static_cast<float>(EndDiastolicPressure(P, ed, filling, cycleNoise, pMax - pMin));
    // dP/dt min through the noise, and the pressure of its moment (for its index), as the
    // pressure-volume loop reads it. Its index stays the derivative's, which the relaxation fits
    // and the times from the steepest fall start from.
    double fallLevel = At(P, iDPmin);
    if (const SteepestFall fall = SteepestFallOfMeans(P, a, b, cycleNoise, rate); fall.at >= 0) {
        dpMin = static_cast<float>(fall.slope);
        fallLevel = fall.level;
    }

    // Fill end: the pressure back at the end-diastolic level (within a ten-thousandth of the
    // pulse, as far as a float sample tells a steady rhythm's beats apart), at the next cycle's
    // start at the latest, where a clean pressure that is lowest at end-diastole gets back to it;
    // -1 when it is not reached (a beat cut short by a premature one), with FillT empty: no time
    // is known.
    long fillEnd = -1;
    const float filled = edp + 1e-4f * (pMax - pMin);
    for (long i = es; i <= b && i < c; ++i)
        if (At(P, i) <= filled) {
            fillEnd = i;
            break;
        }

    // Notch: the highest curvature between the peak and the end of the last upward curvature.
    long j = b;
    while (j > iS && j < nD2 && At(d2, j) > 0.0f)
        --j;
    const long notch = FindMaxIndex(iS, j, d2);

    out[0] = 1.0;
    out[1] = a / static_cast<double>(rate);
    out[2] = static_cast<float>(60.0 * rate / static_cast<double>(b - a));
    out[3] = (iDPmin - iL) * ms;
    out[4] = (iN0 - iDPmin) * ms;
    out[5] = (iN0 - iL) * ms;
    out[6] = fillEnd >= 0 ? (fillEnd - es) * ms : std::numeric_limits<double>::quiet_NaN();
    out[7] = (nextEd - es) * ms;

    double* p1 = &out[BP_FIRST_PRESSURE_ENTRY];
    p1[0] = pMax;
    p1[1] = pMin;
    p1[2] = dpMax;
    p1[3] = dpMin;
    p1[4] = pMean;
    p1[5] = MeanArterialPressure(pMax, pMin);
    if (riseLevel != 0.0)
        p1[6] = dpMax / riseLevel;
    if (fallLevel != 0.0)
        p1[7] = dpMin / fallLevel;
    p1[8] = pMax - pMin;
    p1[9] = esp;
    p1[10] = edp;
    p1[11] = esp - edp;
    p1[12] = iL < n1 ? At(P, iL) : 0.0;
    p1[13] = notch < n1 ? At(P, notch) : 0.0;
    p1[18] = (iS - ed) * ms;
    p1[19] = (iDPmin - ed) * ms;
    {
        double tti = 0.0;
        for (long i = iL; i < iDPmax; ++i)
            tti += At(P, i);
        p1[21] = tti;
    }
    p1[25] = (iDPmax - iL) * ms;

    // Slopes at the pressure levels A and B after the peak.
    auto levelSlopes = [&](const std::deque<float>& p, const std::deque<float>& dp, long from, double levelA,
                           double levelB, double* block) {
        bool openA = true;
        bool openB = true;
        for (long i = from; i < b && (openA || openB); ++i) {
            if (openA && At(p, i) <= levelA) {
                block[23] = At(dp, i);
                openA = false;
            }
            if (openB && At(p, i) <= levelB) {
                block[24] = At(dp, i);
                openB = false;
            }
        }
    };
    levelSlopes(P, dP, iS + 1, S[3], S[4], p1);

    // Mirsky time and relaxation time from the steepest fall.
    {
        const float half = static_cast<float>(pMin + (At(P, iDPmin) - pMin) / 2.0);
        const double rtLevel = dpMin * S[2] / 100.0;
        bool openM = true;
        bool openR = true;
        for (long i = iDPmin + 1; i < b && (openM || openR); ++i) {
            if (openM && At(P, i) < half) {
                p1[17] = (i - iDPmin) * ms;
                openM = false;
            }
            if (openR && At(dP, i) > rtLevel) {
                p1[22] = (i - iDPmin) * ms;
                openR = false;
            }
        }
    }

    // Time from end-diastole to the recovery level.
    {
        const double level = pMin + (pMax - pMin) * S[1] / 100.0;
        long i = iS + 1;
        while (i < b && At(P, i) > level)
            ++i;
        p1[20] = (i - ed) * ms;
    }

    // Relaxation constants, fitted on ventricular pressures only. The fall is followed past the
    // cycle's end (into the next one): a beat that a premature one cuts short ends at that beat's
    // foot, and its fall is seen to turn there.
    auto taus = [&](const std::deque<float>& p, const std::deque<float>& dp, long iMin, float pmin, float edLevel,
                    const std::function<double()>& noise, int k, double* block) {
        block[14] = block[15] = block[16] = -1.0;
        if (S[7 * k + 5] != 1.0)
            return;
        const double offset = pmin < 0.0f ? 2.0 * std::fabs(pmin) : 0.0;
        const RelaxationConstants t = FitFalling(p, dp, std::max(iMin, 1L), c, edLevel + S[7 * k],
                                                 noise(), offset, rate);
        block[14] = t.weiss;
        block[15] = t.logistic;
        block[16] = t.glantz;
    };
    taus(P, dP, iDPmin, pMin, edp, fallNoise, 0, p1);

    // Pressures 2 to 4: levels, slopes, the pressures at the first channel's ES and ED and
    // their own relaxation constants.
    for (int k = 1; k < 4; ++k) {
        if (k >= static_cast<int>(pressures.size()) || k >= static_cast<int>(derivatives.size()) ||
            !pressures[static_cast<size_t>(k)])
            continue;
        const std::deque<float>& Pk = *pressures[static_cast<size_t>(k)];
        const std::deque<float>& dPk = derivatives[static_cast<size_t>(k)];
        if (static_cast<long>(std::min(Pk.size(), dPk.size())) < b)
            continue;
        double* block = &out[BP_FIRST_PRESSURE_ENTRY + BP_ENTRIES_PER_PRESSURE * static_cast<size_t>(k)];
        float hi = At(Pk, a);
        float lo = At(Pk, a);
        long iSk = a;
        double sumk = 0.0;
        float dHi = At(dPk, a);
        float dLo = At(dPk, a);
        long iDHi = a;
        long iDLo = a;
        auto pkAt = Pk.begin() + a;
        auto dpkAt = dPk.begin() + a;
        for (long i = a; i < b; ++i) {
            const float v = *pkAt++;
            sumk += v;
            if (v > hi) {
                hi = v;
                iSk = i;
            }
            if (v < lo)
                lo = v;
            const float d = *dpkAt++;
            if (d > dHi) {
                dHi = d;
                iDHi = i;
            }
            if (d < dLo) {
                dLo = d;
                iDLo = i;
            }
        }
        const double noiseK = SampleNoise(Pk, a, b);
        const auto fallNoiseK = OnceNoise(Pk, a, b, rate);
        double riseLevelK = At(Pk, iDHi);
        SteepestRiseThroughNoise(Pk, dPk, a, iSk, noiseK, rate, dHi, iDHi, riseLevelK);
        double fallLevelK = At(Pk, iDLo);
        if (const SteepestFall fall = SteepestFallOfMeans(Pk, a, b, noiseK, rate); fall.at >= 0) {
            dLo = static_cast<float>(fall.slope);
            fallLevelK = fall.level;
        }
        block[0] = hi;
        block[1] = lo;
        block[2] = dHi;
        block[3] = dLo;
        block[4] = sumk / static_cast<double>(b - a);
        block[5] = MeanArterialPressure(hi, lo);
        if (riseLevelK != 0.0)
            block[6] = dHi / riseLevelK;
        if (fallLevelK != 0.0)
            block[7] = dLo / fallLevelK;
        block[8] = hi - lo;
        const float espk = At(Pk, es);
        const float edpk = static_cast<float>(EndDiastolicPressure(Pk, ed, filling, noiseK, hi - lo));
        block[9] = espk;
        block[10] = edpk;
        block[11] = espk - edpk;
        levelSlopes(Pk, dPk, iSk + 1, S[7 * k + 3], S[7 * k + 4], block);
        taus(Pk, dPk, iDLo, lo, edpk, fallNoiseK, k, block);
    }

    out[116] = es;
    out[117] = ed;
    out[118] = iDPmax;
    out[119] = iDPmin;
    out[120] = iS;
    out[121] = a;
    out[122] = notch;
    out[123] = fillEnd;
    out[124] = nextEd;
    return out;
}

double CAutoMarkCalculation::RisingCrossing(const std::deque<float>& trace, long first, long last, double level)
{
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(trace.size()));
    for (long i = first + 1; i < last; ++i) {
        const double before = trace[static_cast<size_t>(i - 1)];
        const double after = trace[static_cast<size_t>(i)];
        if (before < level && after >= level)
            return static_cast<double>(i - 1) + (level - before) / (after - before);
    }
    return -1.0;
}

std::vector<double> CAutoMarkCalculation::CalculatePVLoopParameters(const std::deque<float>& P,
                                                                    const std::deque<float>& V,
                                                                    const std::deque<float>& E, float rate, long a,
                                                                    long b, float fit_level, int es_offset,
                                                                    int es_algorithm, int ed_offset,
                                                                    int /*unused*/, RelaxationConstants* fits) const
{
    if (fits)
        *fits = RelaxationConstants();
    std::vector<double> out(PV_RESULT_SIZE, 0.0);
    const long n = static_cast<long>(std::min(P.size(), V.size()));
    if (!UsableRate(rate) || a < 0 || b - a < 1 || b > n)
        return out;
    const bool ecgMode = b < static_cast<long>(E.size());
    const double ms = 1000.0 / rate;

    // Extremes, and in ECG mode the R peak as end-diastole.
    float pMax = At(P, a);
    float pMin = At(P, a);
    float vMax = At(V, a);
    float vMin = At(V, a);
    long ed = a;
    float ecgMax = ecgMode ? At(E, a) : 0.0f;
    for (long i = a; i < b; ++i) {
        pMax = std::max(pMax, At(P, i));
        pMin = std::min(pMin, At(P, i));
        vMax = std::max(vMax, At(V, i));
        vMin = std::min(vMin, At(V, i));
        if (ecgMode && At(E, i) > ecgMax) {
            ecgMax = At(E, i);
            ed = i;
        }
    }

    // Pressure and volume mapped onto [1, 2]; a flat signal has no ratio.
    const bool ratios = pMax > pMin && vMax > vMin;
    const double sP = ratios ? 1.0 / (static_cast<double>(pMax) - pMin) : 0.0;
    const double sV = ratios ? 1.0 / (static_cast<double>(vMax) - vMin) : 0.0;

    // On a noisy trace the ratio of single samples takes the sample whose noise pulls it
    // furthest, well into the filling or the ejection. The ratio is then read from the means of
    // the last `span` samples: at the onset of contraction such a mean turns where the steep rise
    // begins (it takes in the filling's slow slope, not the contraction's), at end-systole just
    // after the ejection ends, where the volume no longer changes. The span grows with the noise
    // (the mean's noise a five-hundredth of the loop's range) up to 2 % of the loop; a clean trace
    // takes single samples.
    long span = 1;
    if (ratios) {
        const double half = std::max(1.0, 0.002 * static_cast<double>(b - a));
        const double relative =
            std::max(TraceNoise(P, a, b, static_cast<long>(half)) * sP, TraceNoise(V, a, b, static_cast<long>(half)) * sV);
        const double wanted = std::ceil(relative * relative / (0.002 * 0.002));
        span = std::clamp(static_cast<long>(std::min(wanted, 1e6)), 1L, std::max(1L, (b - a) / 50));
    }
    std::vector<double> sumP(static_cast<size_t>(b - a) + 1, 0.0), sumV(static_cast<size_t>(b - a) + 1, 0.0);
    for (long i = a; i < b; ++i) {
        sumP[static_cast<size_t>(i - a) + 1] = sumP[static_cast<size_t>(i - a)] + At(P, i);
        sumV[static_cast<size_t>(i - a) + 1] = sumV[static_cast<size_t>(i - a)] + At(V, i);
    }
    // The ratio of the means of samples [from, i].
    const auto Ratio = [&](long from, long i) {
        from = std::max(a, from);
        const double count = static_cast<double>(i + 1 - from);
        const double p = (sumP[static_cast<size_t>(i + 1 - a)] - sumP[static_cast<size_t>(from - a)]) / count;
        const double v = (sumV[static_cast<size_t>(i + 1 - a)] - sumV[static_cast<size_t>(from - a)]) / count;
        const double vn = sV * v + (2.0 - sV * vMax);
        return vn > 0.0 ? (sP * p + (2.0 - sP * pMax)) / vn : std::numeric_limits<double>::quiet_NaN();
    };
    double maxRatio = 0.0;
    double minRatio = 10000.0;
    // The filling's ratio falls so slowly into end-diastole that the means over the span, whose
    // noise is a five-hundredth of the loop's swing, bottom out anywhere the filling lies within
    // a few of those of its end: up to 20 samples early at 400 samples a loop under 3 mmHg of
    // noise. End-diastole is located by the means over four spans (up to a twelfth of the loop),
    // whose noise is half as large and whose lowest stands as close to the corner on a straight
    // filling, and the corner is then sought about it.
    const long locating = std::max(span, std::min(4 * span, (b - a) / 12));
    double minWide = 10000.0;
    long edWide = a;
    long esCand = a;
    long edCand = a;
    long iPmax = a, iPmin = a, iVmax = a, iVmin = a;
    float hiP = At(P, a), loP = At(P, a), hiV = At(V, a), loV = At(V, a);
    CTvxThreeSampleDerivative<double> pReg(At(P, a));
    // The three-sample derivative at sample i is the slope at i - 2.5: the pressure that goes
    // with it is the register's centre, the mean of samples i-2 and i-3 (the history before a
    // holds P[a]).
    std::vector<double> centre;
    centre.reserve(static_cast<size_t>(b - a));
    std::vector<double> dpdt;
    dpdt.reserve(static_cast<size_t>(b - a));
    double dpMax = 0.0, dpMin = 0.0;
    long iDPmax = a, iDPmin = a;
    double area = 0.0;
    double prevP = At(P, a);
    double prevV = At(V, a);
    for (long i = a; i < b; ++i) {
        const double p = At(P, i);
        const double v = At(V, i);
        if (ratios) {
            const double ratio = Ratio(i - span + 1, i);
            if (ratio > maxRatio) {
                maxRatio = ratio;
                esCand = i;
            }
            if (!ecgMode && ratio < minRatio) {
                minRatio = ratio;
                edCand = i;
            }
            if (!ecgMode && span > 1) {
                const double wide = Ratio(i - locating + 1, i);
                if (wide < minWide) {
                    minWide = wide;
                    edWide = i;
                }
            }
        }
        if (At(P, i) > hiP) {
            hiP = At(P, i);
            iPmax = i;
        }
        if (At(P, i) < loP) {
            loP = At(P, i);
            iPmin = i;
        }
        if (At(V, i) > hiV) {
            hiV = At(V, i);
            iVmax = i;
        }
        if (At(V, i) < loV) {
            loV = At(V, i);
            iVmin = i;
        }
        pReg.Push(p);
        const double d = pReg.Difference() * rate / 9.0;
        dpdt.push_back(d);
        centre.push_back(pReg.Centre());
        if (d > dpMax) {
            dpMax = d;
            iDPmax = i;
        }
        if (d < dpMin) {
            dpMin = d;
            iDPmin = i;
        }
        area += (p + prevP) * (prevV - v) / 2.0;
        prevP = p;
        prevV = v;
    }
    // The three-sample derivative's lowest value, before dP/dt min is read through the noise.
    const double dpLowest = dpMin;
    // Through white noise the derivative's largest value is the noise's highest draw: dP/dt max
    // is then read on lines along the contraction (see SteepestRiseThroughNoise), from the loop's
    // lowest pressure before its peak. That reading takes the derivative at k as the slope of
    // samples k - 2 to k + 3, this pass's at k + 3, and gives the sample its slope is centred on;
    // its index is moved to this pass's (3 samples on), so that end-systole at dP/dt max and the
    // index keep their place from a clean trace to a noisy one.
    {
        std::deque<float> ahead(P.size(), 0.0f);
        for (long i = std::max(a, 3L); i < b; ++i)
            ahead[static_cast<size_t>(i - 3)] = static_cast<float>(dpdt[static_cast<size_t>(i - a)]);
        float slope = static_cast<float>(dpMax);
        long at = -1;
        double level = 0.0;
        SteepestRiseThroughNoise(P, ahead, a, iPmax, SampleNoise(P, a, b), rate, slope, at, level);
        if (at >= 0) {
            dpMax = slope;
            iDPmax = std::min(at + 3, b - 1);
        }
    }
    // Close the loop back to the first sample.
    area += (static_cast<double>(At(P, a)) + prevP) * (prevV - At(V, a)) / 2.0;
    // Positive where the volume falls at the higher pressures: the ventricle did work on the blood.
    const double work = area;
    area = std::fabs(area);

    // End-diastole is the last sample before the contraction raises the ratio: the minimum itself,
    // not one sample into the isovolumic rise. End-systole is the ratio's maximum itself, where
    // the ejection has ended and the volume stands at its least: the sample before it lies on the
    // ejection, a stroke over the ejection's samples above ESV (61.2 uL for 60 at 50 samples an
    // ejection).
    if (!ecgMode)
        ed = edCand;
    long es = esCand;
    // The means of the last `span` samples turn after the corner they stand for: their ratio
    // peaks (or at end-diastole bottoms out) where the window still holds its last samples of the
    // slow side, a part of the span that grows with the steepness of the slow side. The corner is
    // where the ratio of single samples, over the window and a span either side of it, turns from
    // one straight course into the other. End-diastole's corner, located by the wider means
    // (above) to a few samples either side, is sought a span either side of it, over two spans
    // either side.
    if (ratios && span > 1) {
        const auto Single = [&Ratio](long i) { return Ratio(i, i); };
        es = HingeCorner(Single, std::max(a, esCand - 2 * span), std::min(b - 1, esCand + span), esCand - span, esCand);
        if (!ecgMode)
            ed = HingeCorner(Single, std::max(a, edWide - 2 * span), std::min(b - 1, edWide + 2 * span),
                             edWide - span, edWide + span);
    }
    if (es_algorithm == 1)
        es = iPmax;
    else if (es_algorithm == 2)
        es = iDPmin;
    else if (es_algorithm == 3)
        es = iDPmax;
    // Offsets (and the candidate before the first sample) are kept inside the series.
    es = std::clamp(es + static_cast<long>(es_offset), 0L, n - 1);
    ed = std::clamp(ed + static_cast<long>(ed_offset), 0L, n - 1);

    // On a noisy trace the pressures are the means over half the span before each point, on the
    // side of the slow phase that ends there (the ejection, the filling): the phase after it is
    // steep (one sample into a fast relaxation is several mmHg down), and the corner found on
    // noise may lie a sample late.
    // The mean of samples [from, to) of a series.
    const auto MeanOver = [](const std::deque<float>& series, long from, long to) {
        double sum = 0.0;
        for (long j = from; j < to; ++j)
            sum += At(series, j);
        return static_cast<float>(sum / static_cast<double>(to - from));
    };
    const auto PressureTo = [&](long point) {
        const long from = std::max(0L, point - std::max(2L, span / 2));
        return span <= 1 || point <= from ? At(P, point) : MeanOver(P, from, point);
    };
    const float esp = PressureTo(es);
    const float edp = PressureTo(ed);
    // dP/dt min (entry 8) is read with the fall's location below.
    // The volumes are the means over the span from each point: both lie in an isovolumic phase.
    const auto VolumeFrom = [&](long from) { return MeanOver(V, from, std::min(from + span, n)); };
    const float esv = VolumeFrom(es);
    // End-diastole ends a filling that raises the volume, and a leaking mitral valve lowers it
    // from there on through the isovolumic contraction: on a noisy trace EDV is where the lines
    // fitted to the volume over two spans either side of the corner (up to end-diastole, and
    // from the sample after it) reach end-diastole, the two read there averaged (one alone where
    // the other side has fewer than two samples in the loop).
    const auto LineAt = [&](long from, long to, long at, double& value) {
        from = std::max(from, a);
        to = std::min(to, b - 1);
        if (to - from < 1)
            return false;
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        const double k = static_cast<double>(to - from + 1);
        for (long j = from; j <= to; ++j) {
            const double x = static_cast<double>(j - at), y = At(V, j);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double slope = (sxy - sx * sy / k) / (sxx - sx * sx / k);
        value = (sy - slope * sx) / k;
        return true;
    };
    float edv = VolumeFrom(ed);
    if (span > 1 && ed >= a && ed < b) {
        double before = 0.0, after = 0.0;
        const bool filling = LineAt(ed - 2 * span + 1, ed, ed, before);
        const bool contraction = LineAt(ed + 1, ed + 2 * span, ed, after);
        if (filling || contraction)
            edv = static_cast<float>(filling && contraction ? (before + after) / 2.0 : filling ? before : after);
    }
    const float hr = static_cast<float>(60.0 * rate / static_cast<double>(b - a));
    // The stroke volume is what the ventricle ejects, EDV less ESV. A loop whose volume rises from
    // end-diastole to end-systole, or rises at the higher pressures and falls at the lower ones
    // (a beat against a shut outflow on a catheter drifting up, whose end-diastole the ratio puts
    // at the loop's end, after its end-systole), ejected nothing: its SV is 0, not the rise.
    const float sv = work > 0.0 ? std::max(edv - esv, 0.0f) : 0.0f;

    out[0] = 1.0;
    out[1] = iPmax / static_cast<double>(rate);
    out[2] = hr;
    out[3] = esp;
    out[4] = edp;
    out[5] = pMax;
    out[6] = pMin;
    out[7] = dpMax;
    out[9] = vMax;
    out[10] = vMin;
    out[11] = esv;
    out[12] = edv;
    out[13] = sv;
    out[14] = static_cast<double>(hr) * sv;
    if (edv != 0.0f)
        out[15] = sv * 100.0 / edv;
    out[16] = 0.000133 * area;
    // Ventricular power, the pressure times the flow it ejects, over whole windows inside the loop.
    out[17] = 0.000133 * automark::LargestEjectionPower(P, V, a, b, rate);
    if (edv != 0.0f)
        out[18] = out[17] / (static_cast<double>(edv) * edv);
    if (sv != 0.0f)
        out[19] = esp / static_cast<double>(sv);

    // Pressure-volume integral from end-diastole to end-systole.
    {
        double integral = 0.0;
        double pp = edp;
        double pv = edv;
        for (long j = ed; j < es; ++j) {
            integral += (At(P, j) + pp) * (pv - At(V, j)) / 2.0;
            pp = At(P, j);
            pv = At(V, j);
        }
        out[27] = std::fabs(integral);
    }
    out[28] = area;
    out[38] = work;

    // Mirsky: from end-systole until the pressure falls to half of ESP.
    out[26] = -1.0;
    {
        long k = es + 1;
        while (k < b && At(P, k) > esp / 2.0f)
            ++k;
        if (k < b)
            out[26] = static_cast<float>((k - es) * 1000.0f / rate);
    }

    // Where the fall is steepest: the derivative's lowest sample, iDPmin, where its noise is small
    // beside that slope. Where it is not (a tenth of the slope or more: 1 mmHg at 4000 a second
    // is over half a 45-ms relaxation's steepest slope), that sample is the noise's lowest draw,
    // anywhere on the fall, and the fits started from it read Tau Logistic and Glantz half to
    // twice the constant or left them empty in a third of the loops. The fall is then located on
    // the difference of the means of k samples k apart, the three-sample derivative's own form,
    // k grown by half until its noise is within a tenth of the steepest slope it reads (the
    // Glantz line then takes its slopes from the same differences). `fall_from` is the sample
    // whose three-sample derivative is the slope of that moment, as iDPmin is for its own.
    long fall_from = iDPmin;
    // The same for the exponentials' first sample, read more closely where the noise allows
    // (see below).
    long fit_from = iDPmin;
    long k = 3;
    // The difference of the means of k samples k apart ending at sample i, per second.
    const auto MeansSlope = [&](long i, long width) {
        const size_t end = static_cast<size_t>(i - a + 1), w = static_cast<size_t>(width);
        return ((sumP[end] - sumP[end - w]) - (sumP[end - w] - sumP[end - 2 * w])) /
               static_cast<double>(width * width) * rate;
    };
    // The width of the differences the Glantz line takes its slopes from.
    long glantz_k = 3;
    {
        const double noise = SampleNoise(P, a, b);
        // The lowest difference is itself pulled down by the noise, the more so the shorter k:
        // k grows until its noise is within a tenth of the lowest difference it reads.
        const auto Noise = [&](long w) {
            return noise * std::sqrt(2.0 / static_cast<double>(w)) / static_cast<double>(w) * rate;
        };
        double lowest = dpLowest;
        long at = iDPmin;
        while (Noise(k) > 0.1 * std::fabs(lowest) && k < (b - a) / 8) {
            k = std::max(k + 1, (3 * k) / 2);
            lowest = 0.0;
            at = -1;
            for (long i = a + 2 * k - 1; i < b; ++i) {
                const double d = MeansSlope(i, k);
                if (at < 0 || d < lowest) {
                    lowest = d;
                    at = i;
                }
            }
        }
        // The difference at i is the slope at i - k + 0.5; the three-sample derivative's of
        // that moment is two and a half samples on.
        if (k > 3 && at >= 0)
            fall_from = std::clamp(at - k + 3, a, b - 1);
        fit_from = fall_from;
        // Where a narrower difference reads the slope through the noise (its noise within a
        // tenth of the lowest it reads), the exponentials' moment is read on the narrowest among
        // the samples the derivative's lowest value spans (iDPmin - 5 to iDPmin): on a fall of a
        // few samples a constant that value, an average over five samples, is lowest a sample or
        // two after the steepest moment (at four samples a constant it put the fits' first
        // sample at 55 mmHg of a fall from 90, and Tau Logistic read 2.4 standard errors of the
        // whole fall's fit off under 0.5 mmHg and was empty in 4 of 115 loops under 1 mmHg).
        // Outside that span a step of a single sample (a glitch) reads steeper than a slow fall.
        // The Glantz line keeps fall_from: its differences about that moment would reach back
        // into the ejection where the relaxation leaves it at a corner.
        for (long narrow = 1; k == 3 && narrow < 3; ++narrow) {
            long steepest = -1;
            double least = 0.0;
            for (long i = std::max(a + 2 * narrow - 1, iDPmin - 6 + 2 * narrow); i <= iDPmin; ++i) {
                const double d = MeansSlope(i, narrow);
                if (steepest < 0 || d < least) {
                    least = d;
                    steepest = i;
                }
            }
            if (steepest >= 0 && Noise(narrow) <= 0.1 * std::fabs(least)) {
                fit_from = std::clamp(steepest - narrow + 3, a, b - 1);
                break;
            }
        }
        glantz_k = k;
        // Where the three-sample derivative's noise is well within the slope, the Glantz line
        // takes the narrowest differences whose noise is too: the five samples the derivative
        // spans average the slope over much of a fall of a few samples a constant (at five
        // samples a constant Glantz read 17 % long, at four its stretch was too short to read
        // one), and the difference of two neighbours reads a falling exponential's slope
        // against the mean of the two to a part in 12 (samples a constant)^2.
        while (glantz_k > 1 && Noise(glantz_k - 1) <= 0.1 * std::fabs(lowest))
            --glantz_k;
        // dP/dt min as the blood-pressure cycle reads it (see SteepestFallOfMeans).
        out[8] = SteepestFallOfMeans(P, a, b, noise, rate).slope;
    }
    // Relaxation fits from the steepest fall, on the derivative of this pass.
    {
        const double offset = pMin < 0.0f ? 2.0 * std::fabs(pMin) : 0.0;
        std::vector<double> time, level;
        int m = 0;
        // The exponentials are fitted to the pressure samples from the moment of the steepest
        // fall: the derivative found lowest at fit_from is the slope two and a half samples
        // before it, so the fall is followed from the first sample after that moment
        // (fit_from - 2). Begun at fall_from itself, the fit lost the fall's first samples, the
        // ones that fix its constant best: at eight samples a constant, a third of the constant's
        // fall and half the precision under noise. The straight line of the slope against the
        // pressure (Glantz) pairs each slope from fall_from on with the pressure of its own moment.
        std::vector<double> paired, slopes;
        bool turned = false;
        const long first = std::max(a, fit_from - 2);
        const long fall_end = FallEnd(P, first, b, edp + fit_level, PressureNoise(P, a, b, rate), &turned);
        for (long j = first; j < fall_end; ++j) {
            ++m;
            level.push_back(At(P, j) + offset);
            time.push_back(m * ms);
            out[37] = j;
        }
        // Where the three-sample derivative is too noisy, the slopes are the differences of
        // the means of k samples k apart that located the fall, each with the pressure of its
        // moment (the mean of the two samples either side of it, as the register's centre is).
        if (glantz_k == 3) {
            for (long j = fall_from; j < fall_end; ++j) {
                paired.push_back(centre[static_cast<size_t>(j - a)] + offset);
                slopes.push_back(dpdt[static_cast<size_t>(j - a)] / 1000.0);
            }
        } else {
            const long w = glantz_k;
            for (long j = std::max(fall_from + w - 3, a + 2 * w - 1); j < fall_end; ++j) {
                paired.push_back((static_cast<double>(At(P, j - w)) + At(P, j - w + 1)) / 2.0 + offset);
                slopes.push_back(MeansSlope(j, w) / 1000.0);
            }
        }
        std::vector<double> unpaired; // the slopes are fitted apart from the exponentials, below
        RelaxationConstants t = FitRelaxation(time, level, unpaired);
        // The Glantz line's stretch is that of the samples its slopes are read on: each
        // difference of glantz_k samples glantz_k apart (the three-sample derivative's too)
        // spans 2 glantz_k - 1 sample intervals. Counted from the slopes' centres alone, a fall
        // of four samples a constant left a stretch of one constant, and 4.2 ms read for 4 was
        // "outside" it: empty in 7 of 115 loops under 1 mmHg.
        if (slopes.size() >= 3) {
            const double span = static_cast<double>(slopes.size() - 1 + 2 * glantz_k - 1) * ms;
            t.glantz = FitSlopeAgainstLevel(paired, slopes, ms, span, t.glantz_fault);
        }
        if (turned)
            KeepOnlyALastingFall(t);
        out[23] = t.weiss;
        out[24] = t.logistic;
        out[25] = t.glantz;
        if (fits)
            *fits = t;
    }

    out[29] = es;
    out[30] = ed;
    out[31] = iDPmax;
    out[32] = iDPmin;
    out[33] = iPmax;
    out[34] = iPmin;
    out[35] = iVmax;
    out[36] = iVmin;
    return out;
}
