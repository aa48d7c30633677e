// The averaged beats and results rows of the ECG analysis, without windows.
//
// One results row per group of beats (CECGClassifier's groups), 38 entries: 0 the group index,
// 1 Time @R (s), 2 HR (bpm), 3 mean R-R (ms), 4 Delta RR (ms), 5 to 24 the wave measures of the
// group's averaged beat (CAutoMarkCalculation's per-beat algorithms), 13 the TP duration, 26 to
// 36 the P, Q, R, S and T points as sample positions within the averaged beat and 37 its
// isoelectric level.
//
// Every sample distance is turned into time with the sampling rate of the block the group's beats
// come from (beat windows and R indices are counted in block samples). R-R pairs are formed only
// by neighbouring accepted beats of one block. A beat without a window (too near an end of its
// data) enters no average but still counts for the R-R interval; a group without an R-R pair has
// no HR, R-R or Delta RR (NaN, an empty cell in the sheet). A group without any averaged beat
// keeps its time and R-R entries; its wave entries are NaN. Each beat is averaged up to its own
// next beat's onset (ECGBeatEndOf). The wave points of an averaged beat end before the next
// beat's onset of the beat whose next beat comes first, or before its P wave once the averaged
// beat's own P wave is known; a T wave not ended by then is sought on over the beats that still
// reach on. Where the noise of a group's few beats hides a small wave of its QRS, its QRS bounds
// are those of the average of all the recording's beats of its window length and rate, when its
// own beat is that average within its noise (CECGGroupAverager::QrsBoundsOfRecording); so is the
// P onset of a group whose own lies apart from that average's (POnsetOfRecording).
#pragma once

#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "analysis/CECGClassifier.h"
#include "dsp/CAutoMarkCalculation.h"

constexpr int kECGRowSize = 38;

// The least QrsOverScatter of a channel of heart beats (CECGGroupAverager::RepeatsOneQrs). Beats
// the detector finds in noise alone, white or low-passed to 5, 15 or 40 Hz, are aligned on its
// extremes and share little beyond them: over a minute the middle value of their runs of beats
// stays below 3.8 at 500 samples/s (4.3 at 250). The QRS of heart beats repeats from beat to
// beat: a lead of 0.3 mV under an electrode in motion (40 uV of noise, 50 uV swings) still gives
// 9, an R wave of 1 mV under 0.2 mV of white noise 11.
constexpr double kECGLeastQrsOverScatter = 5.0;
// How many beats in a row a channel's QrsOverScatter is read on (CECGGroupAverager::
// ChannelQrsOverScatter), whatever the groups hold.
constexpr int kECGQrsScoreBeats = 5;
// An amplifier at its limit holds the trace at one value to the sample: a run of samples at the
// trace's own highest (lowest) value at least this long (ms, of a human heart's QRS; three samples
// at the least) is a clipped wave. The peak of a QRS wave is round: at a thousand samples a second
// and a resolution of a microvolt it stays at one value for a millisecond or two.
constexpr double kECGClipMs = 4.0;
// The waves of a QRS a clip holds at the amplifier's limit (bits): its R, or the S after it.
enum ECGClippedWave : int
{
    kECGClippedR = 1,
    kECGClippedS = 2,
};

// Row entries of the nine movable points, in the order of the ECG graph's markers: Pb, P, Pe, Qb,
// R, Se, Tb, T, Te.
constexpr int kECGMarkerEntries[9] = {26, 27, 28, 29, 31, 33, 34, 35, 36};

// Where a beat's own wave points must end (samples from its window's start): before the onset
// of its next beat, one R-R (`rr`, seconds) after its R and the longest P-R before that R; the
// window's length when that onset lies past it or the R-R is unknown (m_next_beat false).
struct ECGBeatEnd
{
    long m_end = 0;
    bool m_next_beat = false;
};
ECGBeatEnd ECGBeatEndOf(const std::vector<double>& params, double rate, size_t length, double rr);

struct ECGGroupAverage
{
    // The mean of the averaged beats over the whole window; empty when no beat entered it.
    std::deque<float> m_average;
    // m_average with each beat moved by its lag (CAutoMarkCalculation::ECGQrsLags): the beats
    // aligned on their whole QRS, where the windows are cut about each beat's extreme sample and
    // the noise there lifts m_average's R (the R wave's height is read on it); empty where no
    // lags were matched (fewer than two beats).
    std::deque<float> m_qrs_aligned;
    int m_count = 0;
    // Samples per second of the group's block.
    double m_rate = 0.0;
    // How many beats each sample of m_average is the mean of: a beat is averaged only up to its
    // own next beat's onset (ECGBeatEndOf with its own R-R), so a sample past it holds the beats
    // that still reach it. A sample fewer than two of them reach (one only, of a group of
    // several) holds all of them (the window as cut) and counts 0.
    std::vector<int> m_counts;
    // How far each sample's step from the sample a T end's tolerance before it
    // (CAutoMarkCalculation::kTEndToleranceMs) may lie off the mean step of all such beats: the
    // standard error of the mean of the beats behind it, each with its own tilt taken off (0 where
    // fewer than two beats reach it). What is not locked to the beat and changes within that
    // stretch (fibrillatory waves, the noise) spreads the beats; the waves of the beat and a slow
    // swing of the baseline hardly do.
    std::vector<float> m_spread;
    // How far each sample of m_average may lie off the mean of all such beats measured from
    // their own baselines (the level at the baseline stretch, its tilt and bend taken off): the
    // standard error of the mean of the beats behind it (0 where fewer than two reach it). A
    // baseline that moves within the beat in ways its neighbours' levels do not show (an
    // electrode in motion) spreads the beats here, far from the stretch.
    std::vector<float> m_level_spread;
    // The same for the step over a P onset's tolerance (CAutoMarkCalculation::kPOnsetToleranceMs)
    // of the beats averaged over CAutoMarkCalculation::kPOnsetSmoothMs either side, each with its
    // own tilt and bend taken off: how far the average's rise over that tolerance may lie off
    // that of all such beats.
    std::vector<float> m_onset_spread;
    // The first and the last of the averaged beats' own ends: where the first beat's next beat
    // begins (the wave points of the average are sought before it) and where the last one's does
    // (past it no beat is averaged on its own).
    ECGBeatEnd m_end;
    ECGBeatEnd m_last_end;
    // The shortest interval (ms) from an averaged beat's previous R wave, in its block, to its
    // own; NaN where no averaged beat has one.
    double m_shortest_rr = std::numeric_limits<double>::quiet_NaN();
    // Beats left out: their windows hold a gap in the recording (samples without a value), or
    // their R wave is held at the amplifier's limit while other beats of the group are whole.
    int m_gap_beats = 0;
    int m_clipped_beats = 0;
    // The averaged beats are all clipped: the waves (ECGClippedWave bits) any of them holds at
    // the amplifier's limit, whose height, and where its peak lies, are the limit's, not the
    // heart's. And the waves held in any of the group's beats, averaged or left out.
    int m_clipped = 0;
    int m_clipped_seen = 0;
};


// Intervals no heart can have, measured against the typical QRS width of the species
// (ECGSpeciesQrsWidth: the preset the settings hold, else the narrowest of the species whose
// heart beats at the row's rate; 80 ms for a human): a QRS or a T wave shorter than half of it
// (40 ms), a QT shorter than two and a half times it (200 ms; ECGLeastQtOfWidth, less at rates
// faster than the species' rest) or not longer than its QRS, a PR shorter than its P wave.
// Such a cell has no value (NaN, an empty cell); so has the QTc of an impossible QT. A P wave
// shorter than half the width is a ripple, no P wave: its duration, amplitude and PR are empty.
// The counts are of cells (P waves) emptied.
// The least QT (ms) of a heart whose typical QRS is `width` ms wide, at the R-R interval `rr`
// (ms): two and a half times that width at the species' R-R of reference (ECGLeastQtKnee: a
// second for a human) and slower, shortening with the root of the R-R at faster rates, as every
// heart's QT does (a human QT of 190 ms at 200 bpm, QTc 347 ms, is a heart's, under 200 ms).
double ECGLeastQtOfWidth(double width, double rr);
// The shortest QT of any heart as a share of its R-R interval, at 60 bpm and faster: a human QT
// is about 0.4 of the R-R at 75 bpm, a mouse's about 0.45 at 600 bpm; the shortest QTs seen
// (short-QT hearts) stay above 0.3.
constexpr double kECGLeastQtOfRr = 0.3;
// The shortest QT (ms) of any heart at the R-R interval `rr` (ms): kECGLeastQtOfRr of it up to an
// R-R of a second; past that the QT lengthens only with the root of the R-R (a human's is about
// 0.4 s times the root of the R-R in seconds, 0.35 of the R-R at 50 bpm and 0.28 at 30 bpm), so
// the shortest is kECGLeastQtOfRr seconds times that root: a QT of 420 ms at 41 bpm (R-R 1.45 s)
// is a heart's, though under 30 % of its R-R. `knee` (ms) is where the root takes over: a second
// for a human heart, whose typical QRS is 80 ms wide; a smaller heart's cardiac times (its QRS,
// its QT, its R-R at rest) are all shorter alike, and so is its knee: a dog's QT is about 240 ms
// at 60 bpm, 24 % of its R-R.
double ECGLeastQt(double rr, double knee = 1000.0);
// The knee of ECGLeastQt for a species whose typical QRS is `width` ms wide: a second for the
// human's 80 ms, in proportion for the others; a second where the species is not known (NaN:
// the settings hold no species' preset, and a QT judged as a dog's would pass a human ST
// segment's ripple).
double ECGLeastQtKnee(double width);
// The share of a human heart's that the cardiac times of a species whose typical QRS is `width`
// ms wide are (its QRS, P-R and waves alike): the width over the human's 80 ms, at most 1; 1
// where the species is not known (NaN: the settings hold no species' preset). The averaged
// beat's wave points are sought with the spans it scales (CAutoMarkCalculation::SetSpeciesScale).
double ECGSpeciesScale(double width);
// The share of a human's that the T wave of a species whose preset's longest R-T is `longest_rt`
// ms is: that R-T over the human's 400 ms, at most 1; 1 where the species is not known (NaN). The
// averaged beat's T wave is sought with the spans it scales (CAutoMarkCalculation::SpeciesScale).
double ECGTWaveScale(double longest_rt);

struct ECGImpossibleIntervals
{
    int m_qrs = 0;
    int m_qt = 0;
    int m_pr = 0;
    int m_t = 0;
    int m_p = 0;
    // The typical QRS width (ms) of the species the limits came from (the widest where groups
    // differ): the limits are half of it (QRS, T and P wave) and two and a half times it (QT).
    double m_width = 0.0;
    // QTs shorter than kECGLeastQtOfRr of their R-R (the ventricles repolarise over a share of
    // the cycle at every rate of every species), apart from those under the width limit.
    int m_qt_rr = 0;
    // The largest and smallest least QT (ms) a QT was emptied under (ECGLeastQtOfWidth at its
    // row's R-R); 0 where none was.
    double m_least_qt = 0.0;
    double m_least_qt_low = 0.0;
    ECGImpossibleIntervals& operator+=(const ECGImpossibleIntervals& other);
    bool Any() const { return m_qrs + m_qt + m_pr + m_t + m_p + m_qt_rr > 0; }
};
ECGImpossibleIntervals ECGClearImpossibleIntervals(std::vector<double>& row, const std::vector<double>& params);

// Samples [m_start, m_start + m_count) of a beat's window.
struct ECGBaselineStretch
{
    size_t m_start = 0;
    size_t m_count = 0;
};

class CECGGroupAverager
{
public:
    // The baseline under a beat, relative to its level at the baseline stretch, x samples on:
    // m_slope x + m_curve x (x - m_apart).
    struct BaselineShape
    {
        double m_slope = 0.0;
        double m_curve = 0.0;
        double m_apart = 0.0;
    };
    // `windows` holds window k for beat k of the classifier (possibly empty); `rate` gives a block's
    // sampling rate by block index.
    CECGGroupAverager(const CECGClassifier& classifier, const std::vector<std::deque<float>>& windows,
                      CECGClassifier::BlockRate rate);

    // The sampling rate of group g: that of the block of its first accepted beat (its first beat
    // when none is accepted); 0 when unknown.
    double GroupRate(int g) const;
    // The average of the accepted beats of group g whose window has the length of the group's
    // first stored window, each sample over the beats whose window has not reached their own next
    // beat's onset there, with the tilt a wandering baseline gave them taken off (`params`, the
    // settings record, gives the onset and places R and the baseline stretch in the window;
    // without it every beat is averaged over its whole window as it is).
    ECGGroupAverage AverageGroup(int g, const std::vector<double>& params = {}) const;

    struct Result
    {
        std::vector<std::vector<double>> m_rows;
        // The sampling rate of each row's group.
        std::vector<double> m_rates;
        // The last group's averaged beat, and the shortest R-R of its beats (ms; NaN where not
        // known: ECGGroupAverage::m_shortest_rr).
        std::deque<float> m_last_average;
        // Its beats aligned on their whole QRS (ECGGroupAverage::m_qrs_aligned), which its R wave's
        // height is read on; empty where none was made.
        std::deque<float> m_last_qrs_aligned;
        double m_last_shortest_rr = std::numeric_limits<double>::quiet_NaN();
        // Groups without a T end: the T wave outlasts the window (the longest R-T), has not ended
        // by the next beat's onset (its R less the longest P-R) or, once the group's P wave is
        // known, by the next beat's P wave; or the beat shows no T wave after the QRS.
        int m_no_t_end_window = 0;
        int m_no_t_end_next_beat = 0;
        int m_no_t_end_next_p_wave = 0;
        int m_no_t_wave = 0;
        // ... or the noise of the averaged beat hides where the T wave ends.
        int m_no_t_end_noise = 0;
        // Groups whose P onset the noise of the averaged beat hides (the point is empty, and so
        // are the PR and the P duration).
        int m_hidden_p_onset = 0;
        // Groups without a P wave: no wave before the QRS within the longest P-R; one too low or
        // short against the baseline's noise; one no higher than the wave after it (fibrillation).
        int m_no_p_window = 0;
        int m_no_p_noise = 0;
        int m_no_p_fibrillation = 0;
        // ... or none stands higher out of the level than the baseline's noise ranges there (the
        // window holds only the noise, or a P wave the noise hides).
        int m_no_p_within_noise = 0;
        // Cells left empty as no heart has such an interval.
        ECGImpossibleIntervals m_impossible;
        // The beats found repeat no QRS above their noise (RepeatsOneQrs): the channel holds no
        // heart beats, and there are no rows.
        bool m_no_repeating_qrs = false;
        // Accepted beats left out of the averages as their windows hold a gap in the recording;
        // beats left out as their R wave is clipped (the amplifier's limit) where others of their
        // group are whole; groups of clipped beats only, whose R amplitude, QR and QR amplitude
        // are empty (an R clipped), or whose S amplitude and ST height are (an S clipped); the
        // waves (ECGClippedWave bits) held in any beat.
        int m_gap_beats = 0;
        int m_clipped_beats = 0;
        int m_clipped_groups = 0;
        int m_s_clipped_groups = 0;
        int m_clipped_waves = 0;
        // Intervals between two accepted beats of a group that span a stretch the amplifier held
        // at its limit (a beat may lie unseen within it): left out of the group's R-R, heart rate
        // and R-R differences.
        int m_rr_over_held = 0;
    };
    // Every group's row, the TP durations included. `params` is the ECG settings record. When
    // the beats found do not repeat one QRS (RepeatsOneQrs), no row and m_no_repeating_qrs.
    Result Calculate(const std::vector<double>& params) const;

    // Whether the beats found are heart beats: they repeat one QRS above what differs from beat
    // to beat. Each run of kECGQrsScoreBeats accepted beats (of one block and window length; a
    // shorter last run of three or more too) tells how far its average stands out over the QRS
    // window (QrsOverScatter), whatever Average the groups were made with; the middle of the
    // runs' values (ChannelQrsOverScatter) must reach kECGLeastQrsOverScatter. True where no run
    // has three beats to tell it by.
    bool RepeatsOneQrs(const std::vector<double>& params) const;
    // The middle QrsOverScatter of runs of kECGQrsScoreBeats accepted beats in a row; NaN where
    // no run has three beats.
    double ChannelQrsOverScatter(const std::vector<double>& params) const;

    // Entry 13 of every row but the last: the mean R-R interval of a row and the next less the
    // stretch from the next row's Pb to its R and from this row's R to its Te, in ms; no value
    // (NaN) when either row has no R-R interval, this row no T end or the next no P Duration, or
    // when it comes out negative. The
    // last row has no next row: its entry 13 has no value.
    static void CalculateTPInterval(std::vector<std::vector<double>>& rows, const std::vector<double>& rates);

private:
    bool Accepted(int k) const;
    // Whether beat k's window holds a gap (a sample without a value).
    bool Gapped(int k) const;
    // Which waves of beat k's QRS lie on a run of samples at the highest or the lowest value of
    // its block's trace, kECGClipMs long or longer and no longer than two QRS widths, the
    // amplifier's limit (ECGClippedWave bits; 0 for none): its R (where `params` place it in the
    // window), or its S, a run that lies within a QRS width after R.
    int ClippedWaves(int k, const std::vector<double>& params) const;
    // The listed beats (windows of one length, sampled at `rate`), each smoothed over an eighth
    // of a QRS width and with what is slower than the QRS taken off (its running mean over a QRS
    // width): the span of their mean over the QRS window (a QRS width either side of R) over the
    // standard deviation of the beats about that mean over the whole window. NaN for fewer than
    // three beats.
    double QrsOverScatter(const std::vector<int>& beats, double rate, const std::vector<double>& params) const;
    // Where in a beat's window (length samples, R where `params` put it) the baseline is read:
    // 20 ms ending a QRS width before R; none (m_count 0) where the window has no room for it.
    static ECGBaselineStretch BaselineStretch(size_t length, double rate, const std::vector<double>& params);
    // The mean of beat k's window over the stretch, and the noise of its samples.
    struct StretchLevel
    {
        double m_level = 0.0;
        double m_noise = 0.0;
    };
    StretchLevel LevelOf(int k, const ECGBaselineStretch& at) const;
    // The baseline under beat k. The slope is that of the line to the beat after's
    // level (the beat before's, for the last); the curve bends it through the levels of the beats
    // on either side of those two; all 0 without usable neighbours.
    BaselineShape BaselineUnder(int k, size_t length, const ECGBaselineStretch& at) const;
    // Whether beat `other`, left out of the groups, is of another kind than beat k: both windows
    // whole, their QRS stretches (each with its own line taken off) differ by more than their
    // noise at the baseline stretch allows.
    bool OfAnotherKind(int other, int k, size_t length, double rate, const std::vector<double>& params,
                       const ECGBaselineStretch& at) const;
    // The average of the accepted beats in [first, stored) whose window is `length` samples long
    // (with `same_rate`, only those of blocks sampled at `rate`), as AverageGroup makes it.
    ECGGroupAverage AverageBeats(int first, int stored, size_t length, double rate, const std::vector<double>& params,
                                 bool same_rate) const;
    // The average of all the recording's accepted beats of a group's window length and rate, and
    // its row: the reference a noisy group's QRS bounds are read on; and the median of the QRS
    // onsets and ends the groups of that length and rate read on their own averages.
    struct RecordingReference
    {
        ECGGroupAverage m_average;
        std::vector<double> m_row;
        double m_groups_onset = std::numeric_limits<double>::quiet_NaN();
        double m_groups_end = std::numeric_limits<double>::quiet_NaN();
        double m_groups_p_onset = std::numeric_limits<double>::quiet_NaN(); // from each group's R
        // The P wave as each group's own row reads it, knowing the beats' mean R-R interval
        // (the previous beat's T wave, which the P wave is sought after, ends one R-R before the
        // beat's T end): the recording's average's points so read, how many groups' readings
        // the median above is of, and whether the noise of the recording's average hides where
        // its P wave begins.
        std::vector<double> m_p_row;
        size_t m_groups_p_onsets = 0;
        bool m_p_onset_hidden = false;
    };
    const RecordingReference& RecordingAverage(std::vector<RecordingReference>& references, const ECGGroupAverage& group,
                                               const std::vector<double>& params,
                                               const CAutoMarkCalculation& marking) const;
    // The bounds of `row` (the group's own reading) that `all` gives in their place: the onset
    // wherever the group's average reads it elsewhere than the recording's average of more beats,
    // the end where it reads it more than CAutoMarkCalculation::kQrsBoundsAgreeMs away, where the
    // group's beat between the two readings is that average within the group's noise, a QRS of the
    // group's that ends earlier ends at or past the average's last wave's extreme (an onset later
    // than the average's, on the first wave's flank over the PR segment every group shares, gives
    // way), and the average's reading lies within kQrsBoundsAgreeMs of the groups' median (what is
    // locked to the beats, mains hum at a rate that divides its frequency, stays whole in the
    // average, whose reading may then stand apart from the groups'; an onset then gives way to
    // that median); -1 where the group's own reading holds.
    static CAutoMarkCalculation::GivenQrsBounds QrsBoundsOfRecording(const ECGGroupAverage& group,
                                                                     const std::vector<double>& row,
                                                                     const RecordingReference& all);
    // The P onset of `row` (the group's own reading, shown) that `all` gives in its place: the
    // recording's average of more beats shows its own P onset, the two lie more than
    // CAutoMarkCalculation::kQrsBoundsAgreeMs apart (each from its own R), and the group's beat
    // between the two readings is that average within the group's noise, and the average's
    // reading lies within that agreement of the median of the groups' shown onsets (where more
    // than one group shows one); NaN where the group's own reading holds. Both the average's P
    // wave and the groups' are read knowing their beats' mean R-R (RecordingReference::m_p_row).
    static double POnsetOfRecording(const ECGGroupAverage& group, const std::vector<double>& row,
                                    const RecordingReference& all);
    static void DetectPointsOfAverage(const CAutoMarkCalculation& marking, const ECGGroupAverage& average,
                                      std::vector<double>& row, const std::vector<double>& params,
                                      CAutoMarkCalculation::TEndLimit& limit, CAutoMarkCalculation::PWaveLimit& p_limit,
                                      CAutoMarkCalculation::HiddenPoints& hidden);
    const CECGClassifier& m_classifier;
    const std::vector<std::deque<float>>& m_windows;
    CECGClassifier::BlockRate m_rate;
    // Per window: whether it holds a gap, and its runs of three samples or more at the highest and
    // at the lowest value of its block's windows (Clipped tells which of them are clips).
    std::vector<char> m_gapped;
    std::vector<std::vector<std::pair<long, long>>> m_clip_high;
    std::vector<std::vector<std::pair<long, long>>> m_clip_low;
};

// The status line after a calculation: "Done: Calculating Groups", or for the groups without a
// T end how many there are and why (the T wave outlasts the Maximum RT, runs into the next beat's
// onset or its P wave, the beat shows no T wave, or the noise hides where it ends); then the
// groups whose P onset the noise hides; then how many cells were left empty
// as intervals no heart has, and which.
// `params` is the settings record the calculation used.
wxString ECGCalculationStatus(const CECGGroupAverager::Result& result, const std::vector<double>& params);

// Measures a row again from its points (entries 26 to 37) on `average` after a point moved:
// entries 5 to 12 and 14 to 24. An ST height whose point lies past the beat is missing (NaN), and
// so is an interval no heart has (ECGClearImpossibleIntervals); a row whose R point has no R
// amplitude (its beats are clipped) keeps its R amplitude, QR and QR amplitude empty, and one
// whose S point has no S amplitude its S amplitude and ST height. `shortest_rr` is that of the
// average's beats (ECGGroupAverage::m_shortest_rr), which bounds the rest the amplitudes of a
// group without a P wave are read from (CAutoMarkCalculation::AmplitudeLevel). The R wave's
// height is read on `qrs_aligned` where that is given (ECGGroupAverage::m_qrs_aligned), as the
// table's row read it.
void ECGRemeasure(const std::deque<float>& average, std::vector<double>& row, double rate,
                  const std::vector<double>& params,
                  double shortest_rr = std::numeric_limits<double>::quiet_NaN(),
                  const std::deque<float>& qrs_aligned = {});

// ---- The ECG graph's share of the arithmetic

// The part of the averaged-beat window the X range shows: [m_start, m_end) in samples, after the
// range was limited to the window (x_max at most `window_max`, x_min at least `window_min`, both
// in seconds from the R wave).
struct ECGShownWindow
{
    double m_x_max = 0.0;
    double m_x_min = 0.0;
    int m_start = 0;
    int m_end = 0;
};
ECGShownWindow ECGShownWindowOf(double x_max, double x_min, double window_max, double window_min, double rate);

// The label heights (0 to 1) of markers at `positions` (samples from `window_start`) over the
// averaged beat drawn between `y_min` and `y_max`: the sample's height plus the marker's offset
// (above the peaks P, R and T, below the boundaries). A position outside the beat takes the
// previous marker's height (0 for the first).
std::vector<float> ECGMarkerLabelHeights(const std::vector<float>& positions, int window_start,
                                         const std::deque<float>& average, double y_max, double y_min);

// Whether the graph marks point `marker` (0 to 8, the order of kECGMarkerEntries) of a row: the
// point has a value and the table shows a cell measured from it (Pb: PR or P Duration; P: P Amp.;
// Pe: P Duration; Qb: PR, QRS, QT or QR; Se: QRS, ST or QATN; Tb: ST, T Duration or T Area; T:
// T Amp. or QAT; Te: QT, T Duration, TP Duration, T Area or QATN). A P wave whose cells the table
// emptied (a ripple) is not marked. R is marked whenever it has a value.
bool ECGMarkerShown(const std::vector<double>& row, int marker);

// The nine markers' positions for a row, in samples from `window_start`: a marked point where it
// lies, any other at the last of the `shown` samples, where it waits until the user places it.
std::vector<float> ECGMarkerPositions(const std::vector<double>& row, int window_start, int shown);

// Writes the markers' positions (samples from `window_start`, held within [0, `shown`)) into the
// row's point entries as whole samples; Q and S stay, and so does a point the graph does not
// mark (ECGMarkerShown) whose marker is at the last shown sample, where the graph puts it.
// Returns the positions as stored.
std::vector<float> ECGApplyMarkers(std::vector<double>& row, const std::vector<float>& positions, int window_start,
                                   int shown);

// The six wave-boundary percentages from the points of a row: P begin, P end, Q begin, S end,
// T begin, T end (the order of the settings record's entries 20, 22, 24, 26, 28, 30). A value
// whose amplitude (P, R or T) is 0 or not finite is left out (false in `valid`).
struct ECGBoundaryPercents
{
    double m_value[6] = {};
    bool m_valid[6] = {};
};
ECGBoundaryPercents ECGBoundaryPercentsOf(const std::vector<double>& row, const std::deque<float>& average);

// The text export of an averaged beat: the title line, then every sample with six decimals in
// the C locale, one a line.
wxString ECGAverageExportText(const std::deque<float>& average);
