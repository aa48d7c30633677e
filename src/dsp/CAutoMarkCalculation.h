// Cycle detection: searches for extreme values, detector series computed from a signal and the
// hysteresis detectors that return one sample index per cycle. The class keeps no state; every
// caller makes a local instance for one job.
//
// Ranges are half open (`first` included, `last`/`end` not). Every detector clears its result
// first and returns indices in increasing order. Two thresholds may be given in either order: the
// larger one is the upper threshold H, the smaller one the lower threshold L. A cycle is an
// excursion of the detector above H followed by its fall below L.
//
// The forms that take a record (an offline analysis record, a block's marks) unpack it and call
// the form that takes values; they are defined beside the records, in model/RecordKernels.cpp, so
// that the kernels never include a record.
#pragma once

#include "dsp/CECGClassifierData.h"
#include "dsp/CSpikeClassifierData.h"
#include "dsp/GasReading.h"
#include "dsp/RelaxationFit.h"

#include <bitset>
#include <cmath>
#include <utility>
#include <deque>
#include <limits>
#include <functional>
#include <list>
#include <vector>

#include <wx/string.h>

class CMark;
class COfflineCalcData;
class CProgress;

class CAutoMarkCalculation
{
public:
    // The texts of the marks at points [first, end), joined; the caller owns the marks.
    using MarkTextsBetween = std::function<wxString(long first, long end)>;

    CAutoMarkCalculation() = default;
    CAutoMarkCalculation(const CAutoMarkCalculation&) {}
    CAutoMarkCalculation& operator=(const CAutoMarkCalculation&) { return *this; }
    virtual ~CAutoMarkCalculation() = default;

    // Index of the largest (smallest) value in [first, end); the earliest index wins ties, an
    // empty range gives `first`. A negative first becomes 0; the deque forms clip end to the size.
    long FindMaxIndex(long first, long end, const float* values) const;
    long FindMinIndex(long first, long end, const float* values) const;
    long FindMaxIndex(long first, long end, const std::deque<float>& values) const;
    long FindMinIndex(long first, long end, const std::deque<float>& values) const;

    // First local minimum of the three-sample sums met from start towards end (forward) or
    // downwards (backward); the range's smallest value when there is none.
    long FindFirstMin(const std::deque<float>& values, long start, long end, bool forward) const;

    // Smoothed derivative (three-sample sums three apart, times rate / 9) into out[first ...];
    // the history is primed with in[0] whatever first is. 20 when count < 10.
    int CalcDerivativeData(const std::deque<float>& in, std::deque<float>& out, int count, float rate,
                           int first) const;
    // QRS feature series (product of four absolute differences with a short recursive smoothing)
    // into out[first ...], stretched so that a peak below `target` becomes `target`.
    int CalcMOBD_ECGData(const float* in, float* out, int count, double target, double unused, int first) const;
    int CalcMOBD_ECGData(const std::deque<float>& in, std::deque<float>& out, int count, double target,
                         double unused, int first) const;
    // Eleven-tap curvature series whose maximum marks the end-diastolic knee. 20 when count < 10.
    int CalcLVEDPData(const float* in, float* out, int count) const;
    int CalcLVEDPData(const std::deque<float>& in, std::deque<float>& out, int count, int first) const;

    // Array detectors over [0, n); lo and hi bound the reported indices (hi < 0 means n). The
    // caller guarantees that both arrays hold n values.
    int FindMinIndices(const float* data, const float* detector, std::vector<int>& result, int n, float a,
                       float b, int lo, int hi) const;
    int FindMaxIndices(const float* data, const float* detector, std::vector<int>& result, int n, float a,
                       float b, int lo, int hi) const;

    // Deque detectors. last < 0 means first + count; last is clipped to first + count and to the
    // data size. A detector shorter than the data is indexed relative to first.
    int FindMinIndices(const std::deque<float>& data, const std::deque<float>& detector, std::vector<int>& result,
                       int count, float a, float b, int first, int last) const;
    // The action potentials between `first` and `last` (last < 0: the data's end) as cycles from
    // take-off to take-off: FindMinIndices' cycles on the signal and its derivative with the two
    // thresholds, each started where its upstroke takes off (as CalculateAPParameters finds the
    // take-off), so that the noise of a flat rest does not move a cycle's start. An upstroke is
    // an action potential when it rises clear of the trace's noise and by a quarter of the
    // largest one's rise at least. The take-offs, ascending: cycle k runs from take-off k to
    // take-off k + 1 (one action potential alone makes no cycle).
    std::vector<int> FindAPCycles(const std::deque<float>& signal, const std::deque<float>& derivative, float upper,
                                  float lower, float rate, long first, long last) const;
    // One rise of a trace found by FindTransients: where it leaves the baseline (-1 when the
    // stretch opens on it, with no baseline before it), the level of that baseline, where the
    // smoothed trace peaks and whether the rise is seen to end (the trace falls clearly from its
    // peak before the stretch ends), and whether it rose from rest (a baseline that is not still
    // falling from a decay before it).
    struct TransientRise
    {
        long onset = -1;
        double baseline = 0.0;
        long peak = 0;
        bool ended = false;
        bool from_rest = false;
        // The baseline is the exponential of the decay it rises on, carried on to the onset.
        bool on_decay = false;
        // How many samples before the rise its baseline was read from (fewer than the window
        // where the stretch's start or the last peak cuts it short).
        long baseline_samples = 0;
        // One past the last of those samples.
        long baseline_end = 0;
    };
    // The rises of a trace (a calcium dye's transients) between `first` and `last`, in order.
    // A rise stands clear of the trace's noise (TraceNoise over 25 ms, or where the noise is
    // independent from sample to sample and that reads less, the spread of the trace's third
    // differences, which a train's own smooth course hardly moves): the trace smoothed over
    // 25 ms climbs by kClearOfNoise noise SDs or more from its lowest point since the last peak
    // (a peak ends where the smoothed trace comes down from it by more than its own noise),
    // and its steepest part has a slope (in `slope`) above `steep`; the noise, a slow drift or
    // the wiggle of a decay is none, and a flat trace has none. Its onset is the last sample
    // inside the baseline's noise band (its mean over up to `window` samples before the rise,
    // plus two noise SDs), walking back from where the smoothed rise is half done; on the decay of
    // a transient before it, the baseline's level is that decay's exponential (towards a level of
    // its own) carried on to the onset. The smoothed
    // trace also climbs by kClearOfNoiseAtItsTimeScale times its noise over the time the climb
    // takes from a tenth to nine tenths, which noise low-passed below the smoothing (hardly
    // differing from one sample to the next) does not. `noise`, when
    // given, receives the noise SD the rises were judged against. With `opens_in_decay` the
    // stretch opens on the fall of a transient before it: where the first rise's baseline runs
    // back to `first`, it is that fall's course (its line, as for a rise on the last one's decay
    // inside the stretch), and the rise did not rise from rest.
    std::vector<TransientRise> FindTransients(const std::deque<float>& data, const std::deque<float>& slope,
                                              long first, long last, float steep, double rate, long window,
                                              double* noise = nullptr, bool opens_in_decay = false) const;
    static constexpr double kClearOfNoise = 6.0;
    // A wave rises by this many times the noise at its own time scale (robust::NoiseAtTimeScale
    // over the time it takes from a tenth to nine tenths of its rise; for an action potential the
    // lesser of that and the noise about the trace's local line). Noise alone, low-passed at 1 to
    // 30 Hz (calcium at 1000 a second) or 10 Hz to 1 kHz (a membrane potential at 10 kHz),
    // reaches 8.6, and a membrane potential's noise low-passed at 100 Hz at 1000 a second 11;
    // calcium transients and action potentials under white noise reach 16 or more.
    // A lone breath on a quiet trace is judged by it too (CRespBreaths).
    static constexpr double kClearOfNoiseAtItsTimeScale = 12.0;
    // The noise of the samples [first, last) of a trace, as a standard deviation: the spread of
    // the samples about their running mean over 2 half + 1 samples (the median absolute
    // deviation, scaled to a standard deviation and corrected for the sample's own share of the
    // mean), at least the rounding of a trace recorded in steps. A slow wave, a pulse or a
    // transient barely moves it; samples amid a stretch that does not change at all (a flat or
    // saturated part) take no part. 0 for a flat trace.
    // Where the trace first rises through `level` in [first, last), as a fractional index
    // interpolated between the two samples; -1 when it does not.
    static double RisingCrossing(const std::deque<float>& trace, long first, long last, double level);
    static double TraceNoise(const std::deque<float>& trace, long first, long last, long half);
    // The same, given the running means it reads (means[j - first] at sample j, the mean of the
    // samples within `half` of j inside [first, last), summed in order from `first`): a search
    // that has them does not work them out again.
    static double TraceNoise(const std::deque<float>& trace, long first, long last, long half,
                             const std::vector<double>& means);
    // The noise of the samples [first, last) about the trace's own local curve, not its running
    // mean: each sample's deviation from the running mean over 2 half + 1 samples less that mean's
    // own lie off a curve (its bend, the second difference of the means half + 1 apart, times
    // half (half + 1) / 6), read as TraceNoise reads the deviations. The running mean of a curved
    // stretch lies off its samples by the curve's bend: the 50-ms decays of a clean train at ten
    // a second read as noise of 1 % of their height about it, and a hundredth of that about their
    // curve. White noise reads its own SD either way. A stretch of fewer than three times the
    // curve's reach (2 half + 1 samples either side) is read about the running mean.
    static double TraceNoiseAboutCurve(const std::deque<float>& trace, long first, long last, long half);
    // The beats of a pressure wave, read from the samples [first, last) only (last < 0: the
    // data's end): one boundary per pulse, the foot of its upstroke, strictly inside
    // (first, last), ascending. A pulse is judged against the pulses around it, not against the
    // largest alone, so that a weak pulse on a regular trace is a beat:
    //  - the slope is the module's three-sample dP/dt below 160 samples per second, the sums
    //    over 25 ms from there on, over a sixteenth of the typical period where that is shorter
    //    (a fast heart); each rise of the pressure (a run of positive slope) is one upstroke, at
    //    its steepest point; its size is that slope, or with `by_rise` the rise of the pressure
    //    over it;
    //  - pulses stand clear of the trace's white noise (the spread of the samples about their
    //    running mean) and of its noise at the time scale of a beat (the spread of the
    //    difference between one beat and the one or two before it): the typical pulse rises by
    //    11 times that, which low-passed noise alone does not, and pulses repeat (three pairs of
    //    beats around each; with one or two pairs, as in a recording of three or four beats, the
    //    typical pulse rises by 40 times the noise of each pair);
    //  - the typical upstroke is the median size of the upstrokes within 10 s either side that
    //    reach the largest there divided by `sensitivity`; a pulse is an upstroke that reaches
    //    the typical one divided by `sensitivity`;
    //  - the typical period is the lower quartile of the spacings, within 10 s either side, of
    //    the clear upstrokes there (those reaching half the upper quartile of the upstrokes that
    //    reach a third of the largest); two pulses less than 0.7 of it apart are one, the larger
    //    staying: the rise after the dicrotic notch, a shoulder of the upstroke or a wave of
    //    diastole is no beat of its own, but a premature beat is (the pressure falls by half the
    //    typical rise and rises again as far; or, early in a full beat's relaxation, it falls and
    //    rises by 0.3 of it, at 0.4 of the typical upstroke's slope, 20 times the beats' noise);
    //  - the foot is where the steep rise begins (its slope a fifth of the steepest), moved back
    //    while the pressure keeps falling, by at most 40 ms or an eighth of the typical period;
    //    an upstroke that began before `first` has no foot.
    // No beats without a positive sensitivity or rate.
    // `plateaus`, when given, gets the stretches [start, end) where the pressure stood still well
    // above or below the pulses around it for half a second or more (a flush, a transducer at its
    // end of scale or opened to be zeroed, steps included), in order: the beats are searched on
    // either side of each apart, and a beat that holds one has no values of a heart.
    std::vector<int> FindPressureBeats(const std::deque<float>& pressure, long first, long last, double sensitivity,
                                       double rate, bool by_rise = false,
                                       std::vector<std::pair<long, long>>* plateaus = nullptr) const;
    // The beats of a window or selection that opens at `from`: those of FindPressureBeats whose
    // feet lie in [from, last), judged with the samples from three seconds before `from` (or the
    // data's start) on, so that a stretch opening on an upstroke or a dicrotic wave starts at the
    // first foot in it.
    std::vector<int> FindPressureBeatsFrom(const std::deque<float>& pressure, long from, long last, double sensitivity,
                                           double rate, bool by_rise = false,
                                           std::vector<std::pair<long, long>>* plateaus = nullptr) const;
    // The stretches of [first, last) of `pressure` where it stands still well above or below the
    // pulses around it for half a second or more (a flush, a transducer at its end of scale or
    // opened to be zeroed, steps included), in order: what FindPressureBeats gives `plateaus`.
    static std::vector<std::pair<long, long>> FindPlateaus(const std::deque<float>& pressure, long first, long last,
                                                         double rate);
    // Whether the beat [b0, b1) holds any of `plateaus` (as FindPressureBeats gives them).
    static bool HoldsPlateau(const std::vector<std::pair<long, long>>& plateaus, long b0, long b1);
    int FindMaxMinIndices(const std::deque<float>& data, const std::deque<float>& detector,
                          std::vector<int>& maxima, std::vector<int>& minima, int count, float a, float b,
                          int first, int last) const;
    // One maximum per cycle; a cycle is dropped unless the detector falls below L beyond the
    // previous maximum plus `min_distance`. Reports "Found cycle# %d" for every accepted cycle.
    int FindMaxVctrIndices(const std::deque<float>& data, const std::deque<float>& detect, std::vector<int>& indexes,
                           int count, float upper, float lower, int start, int end, int min_distance,
                           CProgress* progress) const;
    // As FindMaxVctrIndices with the smoothed derivative of the data as detector (computed on
    // the fly), one index per QRS complex: the largest value from the detector's rise above the
    // higher threshold to its fall below the lower (or 200 ms on, where a wide beat's fall stays
    // above it), taking in each further such excursion that
    // rises within 40 ms of the last one's fall (a notched QRS has its fiducial point on its
    // larger peak). last < 0 means the data size. `inverted` finds the minima of the data
    // instead: the maxima of -data, whose derivative is -d, against the thresholds -lower and
    // -upper. With `peaks_on` (a series as long as `data`), each complex's fiducial point is
    // its largest value there instead: the complexes are found on the lead less its slow
    // baseline, and each R wave is placed on the lead as recorded.
    int FindMaxVctrIndicesFromDerivative(const std::deque<float>& data, std::vector<int>& indexes, float upper,
                                         float lower, int first, int last, int min_distance, CProgress* progress,
                                         float rate, bool inverted = false,
                                         const std::deque<float>* peaks_on = nullptr) const;
    // ---- Per-cycle operations --------------------------------------------------------------
    // Settings vectors are read by index; a vector too short for the highest index an operation
    // reads, or a rate that is not positive, gives the operation's empty or all-zero result.

    // Whether the QRS complexes of an ECG between first and last (negative: start, end of the
    // data) point downwards: with the slow baseline taken away (each sample less the mean of the
    // 200 ms around it, at `rate` samples per second), the lead's deepest deflections below its median
    // (its 0.5th percentile) reach further than its highest above it (its 99.5th percentile). A QRS fills about a
    // tenth of every beat, so these percentiles lie on the QRS whichever way it points, however
    // far a breath or a moving electrode carries the baseline. A stretch the amplifier held at
    // one value for longer than the longest QRS (kECGLongestQrsMs: its limit, not the heart's)
    // and the samples whose mean reaches it are left out: its edges are deeper or higher than
    // any QRS.
    static constexpr double kECGLongestQrsMs = 200.0;
    static bool ECGQRSIsNegative(const std::deque<float>& data, long first, long last, double rate);

    // The ECG without its pacing spikes: every peak and trough no wider than a 2-ms spike's
    // samples at `rate` samples per second (2 ms plus two samples) is cut to the level of the
    // samples beside it (a morphological opening, then a closing), where the samples on either
    // side lie about as high as each other. A QRS's flanks, what the R-wave search and its
    // thresholds follow, keep their slopes; only its apex is cut as wide. A cliff (a QRS stored
    // wrapped beyond the unit's range) keeps its corners.
    static std::deque<float> ECGWithoutSpikes(const std::deque<float>& data, double rate);
    // The ECG less its slow baseline, as the R-wave search and its thresholds read it: each
    // sample less the median of the samples within 100 ms of it (at `rate` samples per second).
    // A QRS whose deflection to one side lasts less than half that span keeps its slopes; a
    // baseline wandering at 1 Hz keeps at most a third of its slope (near its crests, none on its
    // flanks), so a lead whose breathing or electrode carries it further than its QRS is searched
    // on its QRS complexes; a step of the electrode or the edge of a stretch the amplifier held
    // at its limit stays a step in the median, and is gone from the lead less it. A sample
    // without a value stays without one; the median is of the samples with one.
    static std::deque<float> ECGWithoutWander(const std::deque<float>& data, double rate);
    // Wider than any run of samples a pacing spike covers at `rate` samples per second: the
    // reach within which an R wave found without the spikes moves to the lead's own extreme.
    static long ECGSpikeWidth(double rate);
    // The least spacing (samples) of two R waves at `rate` samples/s that a highest heart rate of
    // `max_rate` bpm admits: that rate's R-R less a spike's width, as each R is read at the lead's
    // extreme within that reach and the noise moves it there; a heart beating at that rate has
    // R-Rs a few samples either side of it. At least one sample; 0 for an unusable rate.
    static long ECGLeastRSpacing(double rate, double max_rate);
    // Moves each R wave found on the lead without its spikes to the lead's own extreme (its
    // lowest on a `negative` lead) within ECGSpikeWidth of it. Given that lead without its
    // spikes (`smooth`) and it less its slow baseline (`level_free`, ECGWithoutWander), a
    // baseline that moves steadily one way over 200 ms either side of R (no clip's or jump's
    // edge, no noise of a few hertz), by more than a quarter of R's height within 100 ms of it,
    // is taken off as a tilt about R: its slope takes from one flank of R, and the noise moved
    // the extreme along that flank (up to three samples under an R of 0.3 mV on a wander of
    // 3 mV at 0.5 Hz, early where the wander falls and late where it rises), enough to move a
    // group's heart rate.
    static void ECGPeaksToLeadExtremes(const std::deque<float>& data, double rate, bool negative,
                                       std::vector<int>& peaks, const std::deque<float>* smooth = nullptr,
                                       const std::deque<float>* level_free = nullptr);
    // The sample of a beat's window that holds its R wave, as FindECG_R_Location cuts the windows
    // with `params` at `rate`; -1 where the settings cut no window.
    static long ECGWindowR(const std::vector<double>& params, double rate);
    // The lag (samples) of each of `beats` (windows of one length, each with its R wave, the lead's
    // extreme, at sample `r`) at which its QRS best matches the mean of the other beats' over
    // their R wave's span (least squares, with the beat's own level), within twice ECGSpikeWidth
    // of R: sample j + lag of a beat lies where sample j of the others does, and the beats so
    // moved have the peak of their mean at `r`. A beat cut about its extreme sample is aligned on
    // the noise there, which lifts that sample of the beats' average; aligned on its whole QRS it
    // is not. Empty for fewer than two beats, windows of unlike lengths, or an R wave too short
    // for the match.
    static std::vector<long> ECGQrsLags(const std::vector<const std::deque<float>*>& beats, long r, double rate);

    // R waves of an ECG between first and last (negative: start, end of the data), found on the
    // smoothed derivative with the thresholds params[17] and params[18] and a minimum spacing
    // from the maximum heart rate params[4]. Appends one record per cycle (R wave to the next),
    // then a record of the minima and one of the maxima, and one cut beat per cycle: beat k is
    // window k, empty when the beat's window would reach past an end of the data (or the window
    // settings are unusable). Clears neither output. Returns 0.
    int FindECG_R_Location(const std::deque<float>& data, std::vector<CECGClassifierData>& records,
                           std::vector<std::deque<float>>& beats, float rate, long first, long last,
                           const std::vector<double>& params, double block_time, int block_number,
                           CProgress* progress) const;
    // P, Q, R, S and T points of one beat into entries 26 to 37 of `result` (38 entries), then the
    // parameters. Returns 0. The steps (ECGWaveSteps.h): the QRS's onset and end from its own
    // slopes (from levels where a Q-begin or S-end percentage is set), the isoelectric level from
    // the flattest stretch before the QRS (level mode 0), Q and S within the QRS, the T wave
    // (upright or inverted), then the P wave after the previous beat's T wave (one R-R interval,
    // entry 3 when known, before this one's). Every point lies before `end` (samples from the
    // beat's start; the next beat's onset, its R less the longest P-R), or, once this beat's P wave
    // is known, before the next beat's P wave: a wave not found before it has no points (NaN), and
    // so has a P or T wave without a peak above its search's start.
    int DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result, float rate,
                                      const std::vector<double>& params) const;
    // What `t_end` (when given) is told: the beat's T end was found; the beat shows no T wave;
    // the T wave outlasts the beat's window (the longest R-T); it has not ended by the next beat's
    // onset (`end`), or by the next beat's P wave once this beat's P wave is known.
    enum class TEndLimit
    {
        Found,
        NoTWave,
        Window,
        NextBeat,
        NextPWave
    };
    // What `p_wave` (when given) is told: the beat's P wave was found; no wave rises before the
    // QRS within the longest P-R; the highest wave there is too low (against the baseline's
    // noise or the QRS) or too short; or it is no higher than the wave that follows it (fibrillatory waves);
    // or the highest wave there stands no higher out of the level than the baseline's noise
    // ranges (the window holds only the noise, or a P wave the noise hides).
    enum class PWaveLimit
    {
        Found,
        NoWave,
        Noise,
        Fibrillation,
        WithinNoise
    };
    // The wave points the beat's noise hides (`hidden`, when given): a T end or P onset whose
    // wave, as far from it as an expert reader's tolerance for that point (T end 30.6 ms, P onset
    // 10.2 ms), still lies within the noise of the baseline beside it (the noise over the wave's
    // slope exceeds the tolerance) cannot be placed within that tolerance: it has no value (NaN),
    // nor have the measures of it.
    // An averaged beat's T end is also hidden where the wave a tolerance before it stands off its
    // level by less than `spread` there (when given, one value a sample of `beat`: how far the
    // average's step over that tolerance may lie off that of all such beats).
    // `level_spread` (when given, one value a sample of `beat`): how far an averaged beat's
    // sample may lie off the mean of all such beats measured from their own baselines, i.e. how
    // sure the isoelectric level is under the T wave; a T wave's fall may end, or an ST segment
    // lie, off the level by about that much. Where the stretch before the P wave and the PR
    // segment lie apart by as much, and the T end sought against a level moved that way along
    // the same flank lies more than the tolerance off, the T end is hidden too.
    // An averaged beat's P onset is also hidden where the P wave's rise over that tolerance from
    // its onset (that of a wave of its height and width leaving the level smoothly) is less than
    // `onset_spread` there (when given, one value a sample of `beat`: how far the average's step
    // over that tolerance, on the beats averaged over kPOnsetSmoothMs either side, may lie off
    // that of all such beats).
    // `shortest_rr` (ms, when known): the shortest interval from an averaged beat's previous R
    // wave to its own; the previous beat's T wave, which the P wave is sought after, reaches as
    // late as this beat's T end less that interval.
    static constexpr double kTEndToleranceMs = 30.6;
    static constexpr double kPOnsetToleranceMs = 10.2;
    static constexpr double kPOnsetSmoothMs = 4.0;
    struct HiddenPoints
    {
        bool m_t_end = false;
        bool m_p_onset = false;
        // The P onset is hidden by the noise over the wave's rise (not only left open by the P
        // wave's search: the previous beat's T wave, or a swing the wave may rise out of).
        bool m_p_onset_noise = false;
    };
    // QRS bounds (sample positions in the beat; -1 for none) the next detections take in place of
    // those they would read on the beat's slopes: bounds read on an average of more beats of the
    // same shape where the beat's own noise hides them. The points that follow from the bounds
    // (the isoelectric level, the T and the P wave) are sought from them.
    struct GivenQrsBounds
    {
        long m_onset = -1;
        long m_end = -1;
    };
    void SetGivenQrsBounds(const GivenQrsBounds& given) { m_given_qrs = given; }
    // Where an earlier detection of the same beat found its P wave (sample position in the beat
    // of its onset, or of its peak where the noise hid the onset; -1 for none). A T wave cannot
    // end inside the next beat's P wave: where the next detections find no P wave of their own,
    // the next beat's P wave, as far after that beat's onset, still bounds the T wave's search.
    void SetKnownPWave(long at) { m_known_p_wave = at; }
    // Whether a P onset that the fit of its wave's rise tells to within a reader's tolerance
    // stands where the walk back to it left open where the wave begins (the baseline before the
    // wave at another level than the PR segment, which the fit places with the start). Off by
    // default: on a group of a few beats such a fit is one draw of their noise. On the average of
    // all of a recording's beats, a reference the groups' own onsets are checked against (and
    // taken only where it agrees with them), it reads what the walk's doubt would leave empty.
    void SetPOnsetByFit(bool by_fit) { m_p_onset_by_fit = by_fit; }
    // The share of a human heart's that the cardiac times of the heart whose beats are read are
    // (`qrs`): a mouse's QRS, P-R and P wave are some eight times shorter. Every span of the
    // wave-point search that stands for a human wave's duration (the QRS's reach and smoothing,
    // the least wave after a turn, the baseline stretches, the shortest P-R, a P wave's edge span,
    // the span a P onset is traced over) is taken times it, and so is a reader's tolerance for
    // the T end (HiddenPoints: a share of the T wave, as a human's 30.6 ms is; the `spread` an
    // averaged beat is given is then read over that tolerance too). 1 (a human heart, or one
    // whose species is not known) leaves every span; so does a share that is not a positive
    // number.
    // The T wave's own search (its edges, the level after it, its fall's fit) is scaled apart,
    // by `t_wave` (the preset's longest R-T over a human's): a species' T wave is a larger share
    // of a human's than its QRS is (a mouse's some five times shorter for a QRS eight times).
    struct SpeciesScale
    {
        double qrs = 1.0;
        double t_wave = 1.0;
    };
    void SetSpeciesScale(const SpeciesScale& scale)
    {
        const auto share = [](double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; };
        m_species_scale = {share(scale.qrs), share(scale.t_wave)};
    }
    const SpeciesScale& GetSpeciesScale() const { return m_species_scale; }
    // Two readings of a QRS bound agree within half the width the QRS's bounds are smoothed over
    // where the beat is noisy.
    static constexpr double kQrsBoundsAgreeMs = 6.0;
    // Whether the swings of the beat's noise, not a share of the QRS's height, set the least wave
    // its QRS bounds are read against (DetectECGPointsForSingleCycle with the same `end`): a q or
    // an s wave no higher than those swings does not show, nor does where the QRS begins or ends.
    bool QrsWavesWithinNoise(const std::deque<float>& beat, float rate, const std::vector<double>& params,
                             long end) const;
    int DetectECGPointsForSingleCycle(const std::deque<float>& beat, std::vector<double>& result, float rate,
                                      const std::vector<double>& params, long end, TEndLimit* t_end = nullptr,
                                      PWaveLimit* p_wave = nullptr, HiddenPoints* hidden = nullptr,
                                      const std::vector<float>* spread = nullptr,
                                      const std::vector<float>* level_spread = nullptr,
                                      const std::vector<float>* onset_spread = nullptr,
                                      double shortest_rr = std::numeric_limits<double>::quiet_NaN()) const;
    // Entries 5 to 12 and 14 to 24 from the points in entries 26 to 37 and the R-R interval and
    // heart rate in entries 3 and 2. A measure of a point without a value, and a duration that
    // would come out negative (a wave's end before its begin), has no value (NaN); without a T
    // end, neither has what is read on the T wave (QT, QTc, T Duration, T Amp., T Area, QAT and
    // QATN). The amplitudes are read against AmplitudeLevel (with `shortest_rr`), the T wave's
    // against TWaveLevel. Returns 0.
    int CalculateECGParametersForSingleCycle(const std::deque<float>& beat, std::vector<double>& result,
                                             float rate, const std::vector<double>& params,
                                             double shortest_rr = std::numeric_limits<double>::quiet_NaN()) const;
    // The level the amplitudes of a beat's row (entries 14 to 18) are read against: where its P
    // wave ends (entry 28) at least 20 ms (a whole period of 50 Hz mains) before its QRS onset
    // (29), the median of that PR segment's samples; else, as where a segment shorter than 40 ms
    // stands on the P wave's side of it (the P wave's tail, its end read early), the rest between
    // the previous beat's T end (entry 36 one R-R, entry 3, earlier) and the P onset (26; where
    // that is empty, the P wave's top, 27, mirrored about the QRS onset): the median of its
    // samples, of at least three; without one, the isoelectric level of entry 37.
    // Without a P wave (entries 27 and 28 empty), the mean of the rest from the previous beat's T
    // end (entry 36 less the R-R, entry 3, or the shortest R-R of the beats averaged,
    // `shortest_rr` ms, where that is known and shorter), or from the longest P-R of `params` if
    // later, to the QRS onset, where that rest moves beyond its white noise (fibrillatory waves:
    // its flattest stretch is a crest or a trough); without `params` entry 37 there too. The level
    // the points are sought against is read before the QRS over a window the P wave fills half
    // of, nearest the level most of that window lies at: under the noise of a few beats its
    // stretch lies up the P wave's fall (10 uV above the PR segment under 25 uV of noise, 20
    // under an electrode in motion), and every upright wave read against it came that much low,
    // every q and s wave as much deep. `read_at`, where given: the sample the level was read about
    // (the middle of the segment or rest), NaN for the isoelectric level and the fibrillatory
    // rest's mean.
    static double AmplitudeLevel(const std::deque<float>& beat, const std::vector<double>& result, float rate,
                                 const std::vector<double>& params = {},
                                 double shortest_rr = std::numeric_limits<double>::quiet_NaN(),
                                 double* read_at = nullptr);
    // The R wave's height (entry 16, and entries 15 and 17 where the Q or S point lies at R, as on
    // a QRS pointing down) and the QR amplitude (20) read again on `aligned`, the beats of the
    // average `beat` aligned on their whole QRS (ECGQrsLags), at R, against the level
    // AmplitudeLevel reads on `beat` (with `params` and `shortest_rr`). The beats of `beat` are cut
    // about their extreme samples, which the noise lifts: R stands that much high on it. The
    // other points were picked on `beat`, on its noise, and are read there. Nothing where
    // `aligned` is not of `beat`'s length.
    static void ReadRHeight(const std::deque<float>& aligned, const std::deque<float>& beat, std::vector<double>& result,
                            float rate, const std::vector<double>& params,
                            double shortest_rr = std::numeric_limits<double>::quiet_NaN());
    // The level the T wave's height (entry 18) is read against, given AmplitudeLevel's `level`
    // and the sample it was read about (its `read_at`, `level_at`): where the rest after the T
    // wave's end (entry 36) up to the next beat's P wave (the P onset, entry 26, or the P wave's
    // top mirrored about its end where the onset is empty, one R-R, entry 3, later) has room for
    // two stretches of 20 ms (a pacing spike before that P wave is off the flattest; one where
    // the window ends before that P wave), the line from `level` (where it was read; the
    // isoelectric level at the PR segment's middle) to the mean of that rest's flattest 20 ms,
    // read at the T wave's top (entry 35); else `level`. Without a P wave `level` too: the rest
    // may hold fibrillatory waves, of which a stretch is a crest or a trough.
    static double TWaveLevel(const std::deque<float>& beat, const std::vector<double>& result, float rate,
                             double level, double level_at);

    // One blood-pressure cycle [a, b) (c: end of the next cycle) on up to four pressures; 125
    // values, entries 0 to 114 in the column order of the blood-pressure table. Under noise
    // dP/dt max and min, EDP and end-diastole are read through it (end-diastole may then lie a
    // little before a, where the beat finder placed a cycle's start up the upstroke); dP/dt min
    // as the pressure-volume loop reads it, the lowest difference of means of samples as many
    // apart, as few as its noise allows (neighbours on a clean trace), on every pressure.
    std::vector<double> CalculateBPParameters(const COfflineCalcData& settings,
                                              const std::vector<const std::deque<float>*>& pressures,
                                              const std::vector<std::deque<float>>& derivatives,
                                              const std::deque<float>* ecg, const std::deque<float>& d2,
                                              const std::deque<float>& d4, float rate, long a, long b,
                                              long c) const;
    std::vector<double> CalculateBPParameters(const std::vector<double>& params,
                                              const std::vector<const std::deque<float>*>& pressures,
                                              const std::vector<std::deque<float>>& derivatives,
                                              const std::deque<float>* ecg, const std::deque<float>& d2,
                                              const std::deque<float>& d4, float rate, long a, long b,
                                              long c) const;
    // Entries of a blood-pressure row whose -1 means "no value": the Tau W, Tau L and Tau G of
    // every pressure (an arterial pressure has none, and a relaxation that cannot be fitted
    // leaves them). The table shows them empty; summaries and means over beats leave them out.
    static std::bitset<128> BPNoValueEntries();
    // One pressure-volume loop cycle [a, b); 39 values, entries 0 to 26 in the column order of
    // the PV-loop table. es_algorithm: 0 largest P/V ratio, 1 pressure maximum, 2 dP/dt
    // minimum, 3 dP/dt maximum. Without an ECG end-diastole is the onset of contraction, the
    // sample of the smallest P/V ratio. maxPwr is the largest ventricular power: the pressure times
    // the flow it ejects (-dV/dt while the volume falls), each slope with the pressure of its own
    // moment, as Tau Glantz pairs them. Under noise dP/dt max is read through it as the
    // blood-pressure cycle reads it; dP/dt min is the lowest difference of means of samples as
    // many apart, as few as its noise allows (neighbours on a clean trace), and the relaxation
    // fits start where those differences put the steepest fall. A relaxation constant whose fit
    // does not converge or lies outside the fitted stretch is -1; `fits`, when given, receives
    // the three fits with the reason of each.
    // The ratio that finds end-diastole and end-systole, and the flow of maxPwr, are read over
    // spans that grow with the trace's noise and the loop's length.
    // Entry 28 is the loop's area, entry 38 the same with its sign: the work the ventricle did on
    // the blood, positive where the volume falls at the higher pressures, negative for a loop
    // that turns the other way round.
    std::vector<double> CalculatePVLoopParameters(const std::deque<float>& pressure, const std::deque<float>& volume,
                                                  const std::deque<float>& ecg, float rate, long a, long b,
                                                  float fit_level, int es_offset, int es_algorithm, int ed_offset,
                                                  int unused, RelaxationConstants* fits = nullptr) const;
    // One action potential [a, b) with its smoothed derivative; 26 values. Min is the cycle's
    // lowest potential, EDV the potential at its take-off.
    std::vector<double> CalculateAPParameters(const COfflineCalcData& settings, const std::deque<float>& signal,
                                              const std::deque<float>& derivative, float rate, long a,
                                              long b) const;
    std::vector<double> CalculateAPParameters(const std::vector<double>& params, const std::deque<float>& signal,
                                              const std::deque<float>& derivative, float rate, long a,
                                              long b) const;
    // Why a calcium transient's decay constants (Tau W, Tau L, Tau G) are left empty (-1): one
    // bit for each reason that emptied one of them.
    enum CADecayEmpty : unsigned
    {
        kCAEmptyShort = 1u,   // the decay holds too few samples, or the next rise cuts it short before its tail
        kCAEmptyNoisy = 2u,   // the noise makes the fit too uncertain to show
        kCAEmptyNoFit = 4u,   // no falling exponential fits the decay towards the level it heads to
        kCAEmptyNoLevel = 8u, // it rose on the last decay, and no level is found for its decay to head to
    };
    // The last sample of a top pinned at the channel's limit in [a, b) (a transient too large for
    // the range: its largest value held by three samples or more), -1 where there is none. The
    // decay of such a transient is fitted from where the trace has left the limit.
    static long PinnedTopEnd(const std::deque<float>& signal, long a, long b);
    // One calcium transient [a, b) with its smoothed derivative; 24 values. The decay is fitted from
    // the steepest fall of the smoothed transient near its peak down to `fit_level` above the
    // transient's baseline, its levels measured from that baseline: `baseline` (the mean before
    // the onset), or the sample at a when it is not a number. `rest`, given for a transient that
    // rises on the last one's unfinished decay, is the level the trace rests at between trains
    // (the baseline of a transient that rose from rest before it): its decay heads there, and its
    // three constants are fitted towards it; not a number when none is known. `drift` is how far
    // the baseline itself moves a sample under the transient (a bleaching dye): the decay's levels
    // are measured from the baseline carried on by it. With `rest_known` every decay, one that
    // rose from rest too, is fitted towards `rest` carried on by `drift` (the falling rest of a
    // train under a bleaching dye, which its decays fixed together). `tail` is the part of the
    // baseline that is still the last transient's decay (its exponential carried on, for a
    // transient without a known `rest`): it decays with the same constant, so the exponential
    // without offset heads to the baseline less that tail. `empty_why`, when given, receives the
    // CADecayEmpty bits of the constants left empty (0 when all three hold a number). With
    // `baseline_on_decay` the baseline is the exponential of the decay the transient rises on,
    // carried on to the onset (FindTransients): where the trace still falls into the onset, Min
    // is that level.
    std::vector<double> CalculateCAParameters(const std::deque<float>& signal, const std::deque<float>& derivative,
                                              float rate, long a, long b, float fit_level, float level_a,
                                              float level_b,
                                              double baseline = std::numeric_limits<double>::quiet_NaN(),
                                              double rest = std::numeric_limits<double>::quiet_NaN(),
                                              double drift = 0.0, bool rest_known = false,
                                              double tail = 0.0, unsigned* empty_why = nullptr,
                                              bool baseline_on_decay = false) const;
    // One breath [a, b) of a volume with its flow and an optional airway pressure (used when it
    // holds at least b samples); c ends the next breath. 17 values. Without `flow_peaks` the peak
    // flows (values 5 and 6) are left 0 for a caller that reads them on a flow of its own.
    std::vector<double> CalculateRESPParametersForCycle(const COfflineCalcData& settings,
                                                        const std::deque<float>& volume, const std::deque<float>& flow,
                                                        const std::deque<float>& pressure, float rate, long a,
                                                        long b, long c) const;
    std::vector<double> CalculateRESPParametersForCycle(const std::vector<double>& params,
                                                        const std::deque<float>& volume, const std::deque<float>& flow,
                                                        const std::deque<float>& pressure, float rate, long a,
                                                        long b, long c, bool flow_peaks = true) const;

    // How the gas channels were read (dsp/GasReading.h).
    using GasReading = ::GasReading;

    // Metabolic rows over segments of a set duration: breath by breath from the CO2 peaks, or
    // (mode 1) from the mixed expired gas. Appends one row and one text of mark texts per
    // segment, made of the texts of the marks in `marks` (null: none) inside the segment.
    // An Abs.VO2 or Abs.VCO2 below 0 is NaN; Rel.VO2, RER, REE and METS are NaN where Abs.VO2 is
    // not above 0, Rel.VCO2, RER and REE where Abs.VCO2 is below 0. The progress label ends on
    // "Done: Calculating Segments". `gas` (null: not asked) says how the gas channels were read.
    // Returns 0.
    int CalculateMetabolicOutput(const COfflineCalcData& settings, const std::deque<float>& o2,
                                 const std::deque<float>& co2, const std::deque<float>& volume,
                                 const std::deque<float>& heart_rate, const std::deque<float>& power,
                                 std::vector<std::vector<double>>& rows, std::vector<wxString>& texts, float rate,
                                 int mode, CProgress* progress, const std::list<CMark>* marks,
                                 double litres = 1.0, GasReading* gas = nullptr) const;
    int CalculateMetabolicOutput(const std::deque<float>& o2, const std::deque<float>& co2,
                                 const std::deque<float>& volume, const std::deque<float>& heart_rate,
                                 const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                                 std::vector<wxString>& texts, float rate, float fio2, float fico2, float weight,
                                 float duration, int mode, CProgress* progress, const std::list<CMark>* marks,
                                 int analyser_flow) const;
    int CalculateMixingChamberOutput(const std::deque<float>& o2, const std::deque<float>& co2,
                                     const std::deque<float>& volume, const std::deque<float>& heart_rate,
                                     const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                                     std::vector<wxString>& texts, float rate, float fio2, float fico2, float weight,
                                     float duration, int unused, CProgress* progress,
                                     const std::list<CMark>* marks) const;
    // `litres`: litres in one unit of `volume` (a volume in mL gives its rows in litres).
    // The same from values, with the segment texts asked of `marks` (empty: none).
    int MetabolicRows(const std::vector<double>& params, const std::deque<float>& o2, const std::deque<float>& co2,
                      const std::deque<float>& volume, const std::deque<float>& heart_rate,
                      const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                      std::vector<wxString>& texts, float rate, int mode, CProgress* progress,
                      const MarkTextsBetween& marks, double litres = 1.0, GasReading* gas = nullptr) const;
    int MetabolicRows(const std::deque<float>& o2, const std::deque<float>& co2, const std::deque<float>& volume,
                      const std::deque<float>& heart_rate, const std::deque<float>& power,
                      std::vector<std::vector<double>>& rows, std::vector<wxString>& texts, float rate, float fio2,
                      float fico2, float weight, float duration, int mode, CProgress* progress,
                      const MarkTextsBetween& marks, int analyser_flow, double litres = 1.0,
                      GasReading* gas = nullptr) const;
    int MixingChamberRows(const std::deque<float>& o2, const std::deque<float>& co2, const std::deque<float>& volume,
                          const std::deque<float>& heart_rate, const std::deque<float>& power,
                          std::vector<std::vector<double>>& rows, std::vector<wxString>& texts, float rate,
                          float fio2, float fico2, float weight, float duration, int unused, CProgress* progress,
                          const MarkTextsBetween& marks, double litres = 1.0, GasReading* gas = nullptr) const;

    // Spikes reaching params[1] between first and last, with a window of params[2] ms cut
    // around each. Clears `indices` and `waveforms`, appends to `records` one record per spike
    // but the last, then a record of the minima and one of the maxima. Returns 0.
    int FindSpike_Location(const std::deque<float>& data, std::vector<int>& indices,
                           std::vector<CSpikeClassifierData>& records, std::vector<std::deque<float>>& waveforms,
                           float rate, long first, long last, const std::vector<double>& params,
                           CProgress* progress) const;

private:
    GivenQrsBounds m_given_qrs;
    long m_known_p_wave = -1;
    bool m_p_onset_by_fit = false;
    SpeciesScale m_species_scale;
};
