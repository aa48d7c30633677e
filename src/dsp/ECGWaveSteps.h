// The steps of the wave-point search on one (averaged) beat, each usable on its own: the QRS's
// bounds from its slopes, the isoelectric level from the flattest stretch before the QRS, the
// start of the P-wave search past the previous beat's T wave, and the edge of a wave where it has
// run out. Positions are sample indices in the beat; every search stays inside the beat.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace ecgwave {

// The slope at j over 2 * half samples ((beat[j + half] - beat[j - half]) / (2 * half)), the
// window shortened at the beat's ends; per sample.
double Slope(const std::deque<float>& beat, long j, long half = 1);

// QRS onset and end from the QRS's own slopes, whatever its polarity: the steepest slope (over
// `slope_half` samples either side) within `reach` samples of the fiducial point r on either
// side; walking out from the steepest point before (after) r, the onset (end) is the last sample
// of the QRS's outermost wave before a run of `hold` samples flatter than that wave's own
// fraction (`onset_fraction` before r, `end_fraction` after it) of its steepest slope, the main
// wave's being the steepest of the whole QRS, and flatter than `floor` (the slopes that the
// baseline's noise reaches; after r also `end_floor`, the ST segment's). A wave begins at a turn
// (slopes over `turn_half` samples reaching half the onset threshold the other way) where the
// beat goes back from the wave's furthest point by more than `wave_least` within `wave_longest`
// samples (2.5 holds unless given): a q or s wave, or the r before an S, is part of the QRS; a
// wobble of an average of a few noisy beats is none. Walking back, the first wave after a turn
// (a q wave, the r before an S) ends where its slope has eased below a third of its own steepest
// (a PR segment sinking into it is no part of it), moved back over each step into it (up to
// `slope_half`) as steep as that; a slope the other way that makes no turn is the noise on the
// level before it, flat for that wave and never its steepest. The QRS turns at most once before r: at a
// second turn the onset is where the wave before it meets the QRS, walking back from the
// steepest slope of the QRS's first wave the first point flatter than the threshold where the
// slope eases no further (else the flattest). Without a turn before r, the onset moves on to the
// last sample within `level_noise` of the value there. After r it turns at most three times (s,
// r', s'). A wave after a turn is over where it turns back by more than `wave_least` or where,
// past its own steepest slope, it goes on over the next hold / 2 samples by less than a quarter
// of that slope's pace; it ends at its first sample within 5 % of its way (at most `wave_least`)
// of its furthest point. It belongs to the QRS when it is steep (reaching the end fraction of the
// QRS's steepest slope) or over within `wave_longest` samples of its turn; else it is the T wave,
// and the QRS ends at the flattest point between the steepest slope of the wave before and that
// turn; a wave after an s wave's return belongs to it only when steep (an r'). A main wave
// without a turn that eases more gently than the run of flat slopes says (a QS complex's return)
// ends as a wave after a turn does, at a tenth of its pace. A bound found from slopes over
// several samples is moved, within that many samples, to the last sample whose own slope is
// steep. A first wave before r whose steepest slope is below twice `wave_noise` (the slope
// noise without the slow waves of the stretch it was read from; infinite: below twice `floor`)
// and whose extreme lies further from the level before it than the beat's own noise reaches
// there begins where the tangent at the middle of its flank meets that level, before or after
// the onset its slopes give (both read on the beat's mean over `slope_half` samples either side).
// With `mean_least` given (not negative), the first turn walking back from r, and the main
// wave's turn after r, is a wave only when the beat's mean over `slope_half` samples either side
// goes back from that wave's extreme by more than it (the largest swing the baseline's noise
// makes on that mean within a wave's time); a turn of the slope that is no wave then breaks no
// run of flat slopes. Without it, the first turn is read on the mean within half of
// `slope_half` samples either side, or where that is no sample, on the mean over `near_half`
// samples (2 ms) either side with each sample standing for its own sampling period; there a
// wave after R's that is steeper than the end's noise is small on those means too. With
// `mean_least` given, a main wave whose slopes flatten is over only where its mean has come
// within that swing of the level it settles at. With `mean_least` given and `fall_half` wider
// than `turn_half` (a q wave's fall spanning many samples), the first turn walking back from r
// is also one where the slope over `fall_half` samples either side turns, steeper than half the
// onset threshold with `fall_floor` (that span's slope noise) for the noise, and the beat's mean
// `2 * fall_half` samples before the wave's extreme lies beyond it by more than `fall_least`.
// With `mean_least` given, a first turn walking back from r is also a wave where the mean of
// `fall_half` samples at its extreme (no longer than the shortest q wave's fall) lies beyond the
// level of the `wave_longest` samples up to `2 * fall_half` samples before that extreme by more
// than `mean_least` and twice the deepest dip the noise makes on that same mean there.
// -1 where no bound lies in [lo, hi).
struct QrsBounds
{
    long onset = -1;
    long end = -1;
    // The end is that of a wave after a turn whose slopes lie within the noise, read on the
    // beat's mean (a swing of the noise may make such a wave).
    bool end_within_noise = false;
};
QrsBounds QrsBoundsFromSlopes(const std::deque<float>& beat, long r, long reach, long lo, long hi, long hold,
                              double onset_fraction, double end_fraction, long turn_half, long slope_half = 1,
                              double floor = 0.0, double end_floor = 0.0, long wave_longest = -1,
                              double wave_least = 0.0, double level_noise = 0.0,
                              double wave_noise = std::numeric_limits<double>::infinity(),
                              double mean_least = -1.0, double near_half = 0.0, long fall_half = 0,
                              double fall_floor = std::numeric_limits<double>::infinity(), double fall_least = -1.0);

// The wave's apex next to j: j itself where the beat turns there (or is flat on either side),
// else of the two ends of the rise or fall through j that lie within `reach` samples, the one
// further from `level` (the earlier of two as far); j when neither does. The fiducial point of
// one lead lies on a flank of another lead's R wave.
long ApexNear(const std::deque<float>& beat, long j, long reach, double level);

// A step between two samples in [lo, hi) that no heart makes: more than half the range of the
// values there and more than three times the steps on either side of it, as where a QRS beyond
// the unit's range was stored wrapped. The index of its first sample, or -1.
long WrapStep(const std::deque<float>& beat, long lo, long hi);

// The slope noise of the flattest stretch of `width` samples in [lo, hi): the smallest, over the
// stretches, of the largest absolute slope (over `half` samples either side) in a stretch. 0 when
// [lo, hi) is shorter than width.
double FlatSlopeNoise(const std::deque<float>& beat, long lo, long hi, long width, long half);

// The flattest stretch of `width` samples within [lo, hi) at the level most of the range lies
// at: the smallest sum of its range of values and the distance of its middle from the median of
// [lo, hi) (a wave's flat top lies off that level), the latest (nearest hi) of equal ones.
// `level` is the mean of its samples and `range` the range of their values (what the baseline's
// noise reaches); `first` -1 (and level and range 0) when [lo, hi) is empty. A range shorter than
// width is one stretch.
struct Stretch
{
    long first = -1;
    double level = 0.0;
    double range = 0.0;
};
Stretch FlattestStretch(const std::deque<float>& beat, long lo, long hi, long width);

// From `start`, the first sample before `end` at which the beat stops falling (values compared
// over `smooth` samples either side): the foot of a wave's falling flank that a search window
// opens on, such as the previous beat's T wave before this P wave. `start` itself when the beat
// does not fall there.
long PastFallingFlank(const std::deque<float>& beat, long start, long end, long smooth);

// The highest sample in (from, to) above `floor`; a highest point at the far end of the search
// (within a fiftieth of it, at least `smooth` samples from `from`) is the flank of an earlier wave: the
// search then starts again past that flank, up to three times. A highest point as near `to` is
// the wave that follows, still rising: the search then ends again at that rise's foot (none where
// the rise has no foot inside the search). -1 without one.
long WavePeakAfter(const std::deque<float>& beat, long from, long to, float floor, long smooth);

// The T wave's peak in [from, to): of the highest and the lowest point, the one lying further
// from `level` on its own side, whichever the polarity (the largest deflection of the ST-T
// stretch). Where the beat opens below the level and is back above it within `st_longest`
// samples (a low ST segment), the highest point is the T wave whenever it lies above the level;
// a beat that stays below longer holds an inverted T wave (a low hump after it is a U wave),
// whose lowest point, where a flat depressed ST segment is lowest at the opening, is the lowest
// point past the opening that lies about as low (within a quarter of its depth), unless that
// lowest point lies on the ST segment (no deeper than `noise` below the opening, in the first
// half of the stretch below the level) and the beat rises from it, as one wave, through the
// level into a peak it comes back down from: an upright T wave out of a depressed ST segment.
// Values are means over `smooth` samples either side. A point at either end of the stretch (within a
// fiftieth of it, at least two samples) is no peak: at the opening it is the ST segment leaving
// the QRS, at the far end a wave still growing there, which outlasts the stretch (`outlasts`).
// `at` is -1 where neither point is a wave. A low ST segment lies below the level by more than
// `noise`, and the T wave after it above the level by more.
struct TWavePeak
{
    long at = -1;
    bool inverted = false;
    bool outlasts = false;
};
TWavePeak LargestDeflection(const std::deque<float>& beat, long from, long to, double level, long st_longest,
                            long smooth, double noise = 0.0);

// Where a wave has run out, walking from its peak in `step` (+1 or -1) direction up to (not
// including) `stop`: the first sample at or below `level`, or, once past the wave's steepest
// slope on that side, the first whose slope (over `half` samples either side) has fallen to
// `fraction` of that steepest while lying within `near` of `level` (a wave that eases further
// off it, a plateau in its flank, goes on). -1 when neither happens before `stop`.
long WaveEdge(const std::deque<float>& beat, long peak, long stop, int step, float level, long half,
              double fraction, double near = std::numeric_limits<double>::infinity());

// The height above `level` (below it, negative, for a wave below it) of the wave whose top is at
// or next to sample j, read where the noise does not pick it: the extreme sample of a noisy
// average carries the largest of the noise's samples over the wave's top, a bias of one to two
// of the noise's standard deviations away from the level. The wave's own reach on either side is
// walked out from its top to where the beat, averaged over a quarter of the distance walked (so
// that a dip of the noise narrower than that does not end it), comes within a fifth of the
// extreme sample's height of the level (not to the level itself: a flat stretch at the level,
// the PR or ST segment, would carry the walk on into the next wave), or to where it turns off
// the level again by a quarter of that height (a notch, the next wave); then again, from the top
// found, with a fifth of the height that first reading gave, which the noise no longer inflates.
// The top is read by least squares on the samples within a third of each side's reach of it: a
// parabola either side, the two meeting with no slope at the top, that top set between samples
// (within a sample of the one, within those spans, whose mean over them lies furthest off the
// level) where the fit is best. The two sides' curvatures are fitted apart, as a q or s wave
// falls gently on one side and steeply (into or out of R) on the other. Where the beat turns at
// j, its sides running into it no steeper than twice as they come (an apex, not one sample off
// its neighbours), the height is never nearer the level than that sample's less four times the
// white noise over the wave's reach: a fit lying further inside has met an apex its sides run
// straight into, and on a clean beat the extreme sample is the top. A top too sharp for the
// sampling to give the fit a sample on either side (and four in all) is read at its extreme
// sample j (or as the first reading gave it, where the second finds it so); NaN for a j outside
// the beat. A `rounded` top (a P wave's, which has no sharp apex) is read once more by the fit
// over all of it that stands above half its height, where that span is the longer, the top placed
// where that fit is best: twice and more the samples carry less of the noise; one too short for
// the first fit's thirds (a few samples) is fitted over all its reach first, not read at its
// extreme sample. A top of another kind read on fewer than seven samples (its extreme sample, or
// a fit that follows the noise of its top sample) is read again by the fit over half of each
// side's reach, taken where it lies nearer the level by no more than twice the beat's white
// noise (a small sharp q or s wave's extreme sample lies about one of those beyond it), or, after
// a first fit (which follows its few samples' noise either way), within that either way; one
// further in has met the apex's sharpness, and the first reading stands. Not at the sample the
// beats of an average were `aligned` on (the fiducial point), which holds each beat's own peak.
double WaveHeight(const std::deque<float>& beat, long j, double level, bool rounded = false, bool aligned = false);

// The stretch each beat's own baseline is read over, samples [start, start + count) of its
// window: ending a QRS width (`width` samples) before R (sample r), within the P-R segment (or
// the P wave) of any heart and out of the reach of the beat before; 20 ms long (a whole period of
// 50 Hz hum), or the QRS width where that is shorter.
struct BaselineStretch
{
    long start = 0;
    long count = 0;
};
inline BaselineStretch BaselineStretchBefore(long r, long width, double rate)
{
    const long count = std::min(std::lround(0.02 * rate), width);
    return {r - width - count, count};
}

} // namespace ecgwave
