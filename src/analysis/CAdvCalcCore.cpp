/*
 * Turns the samples between two cursors into one row of texts and numbers, by one of four
 * measurement routines. Calculate orders the cursors, fills the row with dashes and hands over to
 * the routine of the mode, which writes its columns by number through SetNumber and SetTime.
 * Landmarks are kept as indexes into the whole display buffer, and a search may look beyond the
 * cursors where a value needs it. A routine that misses a landmark returns false and Calculate
 * puts the former row back, while a column left unwritten in a successful run keeps its dash.
 */
#include "analysis/CAdvCalcCore.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxGenMath.h"
#include "dsp/CTvxPeakParameters.h"
#include "dsp/CTvxThreeSampleDerivative.h"

namespace {

// The position of a label is the column number the routines write to, so a label inserted here
// shifts the numbers in Spirometry too. The same holds for the three lists below.
const char* const kSpiroLabels[] = {"TV", "IRV", "ERV", "FEV1", "FEV3", "VC", "PEF",
                                    "PIF", "TFR", "IC", "EC", "FRC", "TLV"};
const char* const kEcgLabels[] = {"Time at R",   "PR Interval", "P Duration", "QRS Duration",
                                  "QT Interval", "ST Segment",  "T Duration", "TP Duration"};
const char* const kBpLabels[] = {"LVEDP pressure",     "Time at LVEDP",      "Max Pressure",      "Time at Max",
                                 "Min. Pressure",      "Time at min",        "Notch Pressure",    "Time at Notch",
                                 "Max dP/dT",          "Time at Max dP/dT",  "Min dP/dT",         "Time at Min dP/dT",
                                 "Mean Pressure",      "Contractility Index", "Systolic Duration", "Diastolic Duration",
                                 "Cycle Duration",     "Relaxation Index",   "Tau (Mirsky)"};
const char* const kPeakLabels[] = {"Max",       "Min",       "Max-Min",       "Mid Amp.",       "Low Width",
                                   "Mid Width", "Top Width", "Latency",       "Rise Time",      "Fall Time",
                                   "Leading Slope", "Trailing Slope", "Max Slope", "Min Slope", "T @Max Slope",
                                   "T @Min Slope"};

struct ModeLabels
{
    const char* const* labels;
    int count;
};

// Indexed by EMode, so the rows must stay in the order of that enum. The counts are written by
// hand and size the result row: one too small would let SetNumber write past its end.
constexpr ModeLabels kModes[] = {{kSpiroLabels, 13}, {kEcgLabels, 8}, {kBpLabels, 19}, {kPeakLabels, 16}};

// Sample k of a working copy, 0 outside it.
float At(const std::deque<float>& a, long k)
{
    return k >= 0 && k < static_cast<long>(a.size()) ? a[static_cast<size_t>(k)] : 0.0f;
}

} // namespace

const char* const* CAdvCalcCore::Labels(int mode)
{
    return mode >= 0 && mode < MODE_COUNT ? kModes[mode].labels : nullptr;
}

int CAdvCalcCore::ColumnCount(int mode)
{
    return mode >= 0 && mode < MODE_COUNT ? kModes[mode].count : 0;
}

// The column is not checked, so it must lie below the count of the running mode. Calculate sizes
// both vectors before any routine gets here.
void CAdvCalcCore::SetNumber(int column, double v)
{
    m_values[static_cast<size_t>(column)] = v;
    m_texts[static_cast<size_t>(column)] = wxString::FromUTF8(numtext::FormatFixed(v, decimals));
}

// The number is the time in seconds from the start of the buffer, so sample 500 at 250 per second
// gives 2.0. The text comes from the caller's clock instead and ignores the decimals setting.
void CAdvCalcCore::SetTime(int column, long index)
{
    m_values[static_cast<size_t>(column)] = rate > 0.0f ? index / static_cast<double>(rate) : 0.0;
    m_texts[static_cast<size_t>(column)] = time ? time(index) : wxString();
}

double CAdvCalcCore::V(long i) const
{
    return i >= 0 && i < n ? value(i) : 0.0;
}

std::deque<float> CAdvCalcCore::CopyBuffer() const
{
    std::deque<float> a;
    for (long i = 0; i < n; ++i)
        a.push_back(static_cast<float>(V(i)));
    return a;
}

bool CAdvCalcCore::Calculate(int mode)
{
    const int columns = ColumnCount(mode);
    // Leaves before the tables are moved, so an unknown mode or an absent accessor keeps the
    // former results.
    if (columns == 0 || !value)
        return false;
    // Cursors dragged past the graph's edges are brought back into the buffer.
    const long size = std::max(n, 0L);
    // The upper limit is the size itself, because b serves as an excluded end. A cursor can
    // therefore stand one past the last sample, which is why the routines read cursor samples
    // through At or V.
    long a = std::clamp(c1, 0L, size);
    long b = std::clamp(c2, 0L, size);
    if (b < a)
        std::swap(a, b);

    // The old row is set aside because a routine can write columns before it fails, as
    // BloodPressure does with the maximum and the slopes.
    std::vector<wxString> old_texts = std::move(m_texts);
    std::vector<double> old_values = std::move(m_values);
    m_texts.assign(static_cast<size_t>(columns), wxT("-"));
    m_values.assign(static_cast<size_t>(columns), 0.0);
    bool ok = true;
    switch (mode) {
    case SPIROMETRY: ok = Spirometry(a, b); break;
    case ECG: ok = Ecg(a, b); break;
    case BLOOD_PRESSURE: ok = BloodPressure(a, b); break;
    default: Peak(a, b); break;
    }
    if (!ok) {
        m_texts = std::move(old_texts);
        m_values = std::move(old_values);
    }
    return ok;
}

bool CAdvCalcCore::Spirometry(long c1r, long c2r)
{
    if (!(rate > 0.0f) || n <= 0)
        return false;
    const std::deque<float> A = CopyBuffer();
    // Flow: the smoothed derivative over the whole buffer, in single precision.
    std::vector<float> d(static_cast<size_t>(n));
    // The check on n above guarantees that A[0] exists. Starting at sample 0 makes the slope at a
    // given sample independent of where the cursors stand.
    CTvxThreeSampleDerivative<float> reg(A[0]);
    for (long i = 0; i < n; ++i) {
        reg.Push(A[static_cast<size_t>(i)]);
        d[static_cast<size_t>(i)] = reg.Difference() * rate / 9.0f;
    }
    float vmax = At(A, c1r);
    float vmin = vmax;
    long imax = c1r;
    // Both extremes start at 0, so a selection that only rises reports 0 as its lowest slope, and
    // one that only falls 0 as its highest.
    float dmax = 0.0f;
    float dmin = 0.0f;
    for (long i = c1r; i < c2r; ++i) {
        const float v = A[static_cast<size_t>(i)];
        if (v > vmax) {
            vmax = v;
            imax = i;
        }
        if (v < vmin)
            vmin = v;
        dmax = std::max(dmax, d[static_cast<size_t>(i)]);
        dmin = std::min(dmin, d[static_cast<size_t>(i)]);
    }
    // The steepest fall before the maximum: the expiration that precedes the big inspiration.
    float dlow = 0.0f;
    long idx = 0;
    for (long i = c1r; i < imax; ++i) {
        if (d[static_cast<size_t>(i)] < dlow) {
            dlow = d[static_cast<size_t>(i)];
            idx = i;
        }
    }
    // Index 0 stands for no falling slope found, which includes a maximum right at the left
    // cursor, where the loop has nothing to visit.
    if (idx == 0)
        return false;
    float vlow = At(A, idx);
    // Stays at the left cursor when no later sample is lower than the one at idx. The crest search
    // is then empty, vhigh equals vlow and TV is 0.
    long ilow = c1r;
    for (long i = idx; i < imax; ++i) {
        if (A[static_cast<size_t>(i)] < vlow) {
            vlow = A[static_cast<size_t>(i)];
            ilow = i;
        }
    }
    float vhigh = At(A, idx);
    long ihigh = c1r;
    for (long i = c1r; i < ilow; ++i) {
        if (A[static_cast<size_t>(i)] > vhigh) {
            vhigh = A[static_cast<size_t>(i)];
            ihigh = i;
        }
    }
    const double tv = static_cast<double>(vhigh) - vlow;
    const double irv = static_cast<double>(vmax) - vhigh;
    const double erv = static_cast<double>(vlow) - vmin;
    const double vc = static_cast<double>(vmax) - vmin;
    SetNumber(0, tv);
    SetNumber(1, irv);
    SetNumber(2, erv);
    // The volumes one and three seconds after the maximum; none past the buffer's end.
    const long one = imax + static_cast<long>(rate);
    // Only the buffer's end limits these, not the right cursor. With the maximum at 250, 100
    // samples per second and 500 samples, sample 350 gives FEV1, while 550 lies outside and FEV3
    // keeps its dash.
    const long three = imax + static_cast<long>(3.0f * rate);
    if (one < n)
        SetNumber(3, static_cast<double>(vmax) - A[static_cast<size_t>(one)]);
    if (three < n)
        SetNumber(4, static_cast<double>(vmax) - A[static_cast<size_t>(three)]);
    SetNumber(5, vc);
    // The slope keeps its sign, so PEF is shown as a negative number or 0.
    SetNumber(6, dmin);
    SetNumber(7, dmax);
    // The mean slope from the left cursor to the crest; the check avoids a division by zero when
    // the crest stayed at the cursor.
    if (ihigh > c1r) {
        double sum = 0.0;
        for (long i = c1r; i < ihigh; ++i)
            sum += d[static_cast<size_t>(i)];
        SetNumber(8, sum / static_cast<double>(ihigh - c1r));
    }
    SetNumber(9, tv + irv);
    SetNumber(10, tv + erv);
    // The 1.0 here and in the next column is a fixed addition in channel units, not something
    // measured from the samples.
    SetNumber(11, erv + 1.0);
    SetNumber(12, vc + 1.0);
    return true;
}

// The cursors must enclose one beat, for they are landmarks themselves: the left one gives the
// baseline level and the start of the PR, P and TP times, the right one the end of the QT, T and
// TP times. R is the highest sample between them, and the other waves are searched outwards from
// it.
bool CAdvCalcCore::Ecg(long c1r, long c2r)
{
    if (!(rate > 0.0f) || n <= 0)
        return false;
    const std::deque<float> A = CopyBuffer();
    const CAutoMarkCalculation marks;
    CTvxGenMath range(V(c1r));
    for (long i = c1r; i < c2r; ++i)
        range.AddData(value(i));
    // MaxIndex counts from the first sample added, so the left cursor is added to get a buffer
    // index.
    const long R = c1r + range.MaxIndex();
    const long S = marks.FindFirstMin(A, R, c2r, true);
    const long Q = marks.FindFirstMin(A, R, c1r, false);
    if (Q <= 0 || S <= 0)
        return false;
    const long P = marks.FindMaxIndex(c1r, Q, A);
    const long T = marks.FindMaxIndex(S, c2r, A);
    if (P < 0 || T < P)
        return false;
    const float base = At(A, c1r);
    // The P wave ends where it has fallen to 7 percent of its height above the baseline: with a
    // baseline of 0.10 and a peak of 0.30 that is 0.114. The walk stops at Q at the latest.
    const float p_level = base + 0.07f * (At(A, P) - base);
    long p_end = P + 1;
    while (p_end < Q && At(A, p_end) > p_level)
        ++p_end;
    // Back up the Q flank to the QRS onset.
    long q_start = Q - 2;
    float ref = At(A, Q);
    // Goes left as long as each sample is higher than the one before it in the walk. With Q at 100
    // and -0.2, and 0.10, 0.12 and 0.11 at 98, 97 and 96, it stops at 96. It does not go past the
    // end of the P wave.
    while (q_start > p_end && At(A, q_start) > ref) {
        ref = At(A, q_start);
        --q_start;
    }
    const float t_level = base + 0.07f * (At(A, T) - base);
    long t_start = T;
    while (t_start > S && At(A, t_start) > t_level)
        --t_start;
    // The absolute value puts this level below the baseline whatever the sign of S: a baseline of
    // 0 and an S of -0.5 give -0.035. The walk right from S ends there or at the start of the T
    // wave.
    const float s_level = base - 0.07f * std::fabs(At(A, S) - base);
    long s_end = S;
    while (s_end < t_start && At(A, s_end) < s_level)
        ++s_end;

    auto ms = [this](long samples) { return static_cast<float>(samples * 1000L) / rate; };
    SetTime(0, R);
    SetNumber(1, ms(q_start - c1r));
    SetNumber(2, ms(p_end - c1r));
    SetNumber(3, ms(s_end - q_start));
    SetNumber(4, ms(c2r - q_start));
    SetNumber(5, ms(t_start - s_end));
    SetNumber(6, ms(c2r - t_start));
    SetNumber(7, ms(c2r - c1r));
    return true;
}

// Values that need only the cursors' range are written first, then those of the cycle around the
// highest sample. A return of true part way keeps what was written and leaves dashes elsewhere; a
// return of false discards all of it through Calculate.
bool CAdvCalcCore::BloodPressure(long c1r, long c2r)
{
    // An empty range has no maximum and no derivative.
    if (!(rate > 0.0f) || n <= 0 || c2r <= c1r)
        return false;
    const std::deque<float> A = CopyBuffer();
    const CAutoMarkCalculation marks;

    CTvxDerivativeMath slope(V(c1r), rate);
    CTvxGenMath range(V(c1r));
    for (long i = c1r; i < c2r; ++i) {
        slope.AddData(value(i));
        range.AddData(value(i));
    }
    const double base = V(c1r);
    const double p_max = range.Max();
    const long peak = c1r + range.MaxIndex();
    const long dmax_idx = c1r + slope.MaxIndex();
    const long dmin_idx = c1r + slope.MinIndex();

    // Where the pressure stood still above or below the pulses (an arterial line's flush, a
    // transducer at its end of scale or open to the air), no heart made it: the highest sample,
    // the steepest slopes and the mean are shown for what they are, marked as the plateau's, and
    // no value of a cardiac cycle is read off them.
    const std::vector<std::pair<long, long>> plateaus = CAutoMarkCalculation::FindPlateaus(A, 0, n, rate);
    const auto Held = [&plateaus](long i) { return CAutoMarkCalculation::HoldsPlateau(plateaus, i, i + 1); };
    // The smoothed slope at i is made of the samples i - 5 to i.
    const auto SlopeHeld = [&plateaus](long i) { return CAutoMarkCalculation::HoldsPlateau(plateaus, i - 5, i + 1); };
    // The mark is added to the text only; the number in values() does not show that a plateau made
    // it.
    const auto SetMarked = [&](int column, double v, bool held) {
        SetNumber(column, v);
        if (held)
            m_texts[static_cast<size_t>(column)] += _(" (plateau)");
    };
    const bool peak_held = Held(peak);
    const bool rise_held = SlopeHeld(dmax_idx);
    const bool fall_held = SlopeHeld(dmin_idx);
    SetMarked(2, p_max, peak_held);
    SetTime(3, peak);
    SetMarked(8, slope.Max(), rise_held);
    SetTime(9, dmax_idx);
    SetMarked(10, slope.Min(), fall_held);
    SetTime(11, dmin_idx);
    SetMarked(12, range.Mean(), CAutoMarkCalculation::HoldsPlateau(plateaus, c1r, c2r));
    if (peak_held)
        return true;

    // B receives a curve worked out from A whose highest points are taken below as the LVEDP and
    // the notch, so the pressure itself is not searched for them.
    std::deque<float> B(static_cast<size_t>(n) + 10, 0.0f);
    marks.CalcLVEDPData(A, B, static_cast<int>(n), 0);
    // The levels lie at 70 and 50 percent of the way from the left cursor's pressure to the
    // maximum: 10 and 110 give 80 and 60. Moving the left cursor therefore changes which minima
    // are found.
    const float level1 = static_cast<float>(base + 0.7 * (p_max - base));
    const float level2 = static_cast<float>(base + 0.5 * (p_max - base));
    std::vector<int> minima;
    marks.FindMinIndices(A, A, minima, static_cast<int>(n), level1, level2, 0, -1);
    long before = -1;
    long after = -1;
    // Looks for two neighbouring minima with the peak strictly between them. The search was given
    // the whole buffer, so they may lie outside the cursors; without such a pair there is no cycle
    // to measure.
    for (size_t k = 1; k < minima.size(); ++k) {
        if (minima[k - 1] < peak && peak < minima[k]) {
            before = minima[k - 1];
            after = minima[k];
            break;
        }
    }
    if (before < 0)
        return false;
    const long lvedp = marks.FindMaxIndex(before, peak, B);
    const long next_lvedp = marks.FindMaxIndex(after, c2r, B);
    // Steps back over the stretch where B is positive just before the closing minimum, so that its
    // hump is not taken for the notch.
    long j = after;
    while (j > peak && At(B, j) > 0.0f)
        --j;
    const long notch = marks.FindMaxIndex(peak, j, B);
    // A cycle a plateau cuts into has no end-diastole, minimum or notch of a heart.
    if (CAutoMarkCalculation::HoldsPlateau(plateaus, std::min(before, lvedp),
                                           std::max({after, next_lvedp, notch}) + 1))
        return true;

    auto ms = [this](long samples) { return samples * 1000.0 / rate; };
    SetNumber(0, V(lvedp));
    SetTime(1, lvedp);
    SetNumber(4, V(after));
    SetTime(5, after);
    SetNumber(6, V(notch));
    SetTime(7, notch);
    // Slope divided by the pressure at the same sample, so 1500 at a pressure of 50 gives 30. A
    // pressure of exactly 0 gives 0 instead of a division by zero.
    const float at_rise = At(A, dmax_idx);
    if (!rise_held)
        SetNumber(13, at_rise != 0.0f ? slope.Max() / at_rise : 0.0);
    SetNumber(16, ms(next_lvedp - lvedp));
    // The remaining columns are all measured from the steepest fall, so they keep their dashes
    // when a plateau shaped it.
    if (fall_held)
        return true;
    // The steepest fall divides the cycle, so the two durations add up to column 16: end-diastoles
    // at 100 and 300 with the fall at 180, at 200 samples per second, give 400 and 600 of 1000 ms.
    SetNumber(14, ms(dmin_idx - lvedp));
    SetNumber(15, ms(next_lvedp - dmin_idx));
    const float at_fall = At(A, dmin_idx);
    SetNumber(17, at_fall != 0.0f ? slope.Min() / at_fall : 0.0);
    // Tau: the time from the steepest fall until the pressure has halved.
    const float half = at_fall / 2.0f;
    // The search ends before the closing minimum; if the pressure has not halved by then, the
    // column keeps its dash.
    for (long k = dmin_idx + 1; k < after; ++k) {
        if (!(At(A, k) > half)) {
            SetNumber(18, ms(k - dmin_idx));
            break;
        }
    }
    return true;
}

// Has no failure result: whatever CTvxPeakParameters finds in the selection is shown.
void CAdvCalcCore::Peak(long c1r, long c2r)
{
    std::vector<double> parameters(CTvxPeakParameters::PARAM_COUNT, 0.0);
    parameters[CTvxPeakParameters::PARAM_POLARITY] = peak_type;
    parameters[CTvxPeakParameters::PARAM_BASELINE_TIME] = zero_seconds;
    parameters[CTvxPeakParameters::PARAM_TOP_LEVEL] = upper_level;
    parameters[CTvxPeakParameters::PARAM_MID_LEVEL] = width_level;
    parameters[CTvxPeakParameters::PARAM_LOW_LEVEL] = lower_level;
    // Only the selection is copied, so the indexes p reports start at 0 at the left cursor, and
    // c1r is added before SetTime reads them as buffer positions.
    std::deque<float> W;
    for (long i = c1r; i < c2r; ++i)
        W.push_back(static_cast<float>(V(i)));
    const CTvxPeakParameters p(W, static_cast<int>(c2r - c1r), &parameters, rate, 0);
    SetNumber(0, p.m_max);
    SetNumber(1, p.m_min);
    SetNumber(2, p.m_max - p.m_min);
    SetNumber(3, p.m_plateau);
    SetNumber(4, p.GetPulseWidthLow());
    SetNumber(5, p.GetPulseWidthMid());
    SetNumber(6, p.GetPulseWidthTop());
    SetNumber(7, p.GetLatency());
    SetNumber(8, p.GetRiseTime());
    SetNumber(9, p.GetFallTime());
    SetNumber(10, p.m_rise_slope);
    SetNumber(11, p.m_fall_slope);
    SetNumber(12, p.m_max_deriv);
    SetNumber(13, p.m_min_deriv);
    SetTime(14, c1r + p.m_max_deriv_index);
    SetTime(15, c1r + p.m_min_deriv_index);
}
