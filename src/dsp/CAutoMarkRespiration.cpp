// Respiratory and metabolic operations of CAutoMarkCalculation: the row of one breath, and the
// metabolic rows over segments, breath by breath or from a mixing chamber.

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/AutoMarkHelpers.h"

#include "common/Clock.h"
#include "common/Progress.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

using automark::UsableRate;
using automark::At;

namespace {

constexpr size_t RESP_RESULT_SIZE = 17;
constexpr size_t RESP_PARAM_COUNT = 2;
constexpr size_t METABOLIC_PARAM_COUNT = 7;
constexpr size_t MB_ROW_SIZE = 19;
constexpr size_t MC_ROW_SIZE = 16;

// Segment length in samples; 0 when the duration gives less than one sample.
long SegmentLength(double duration, float rate)
{
    const double length = duration * rate;
    if (!std::isfinite(length) || length < 1.0)
        return 0;
    return length > 2.0e9 ? 2000000000L : static_cast<long>(length);
}

// Texts of the marks in [first, end) as the caller gives them; none without a function.
wxString MarkTexts(const CAutoMarkCalculation::MarkTextsBetween& marks, long first, long end)
{
    return marks ? marks(first, end) : wxString();
}

// Shows a segment count and pauses briefly so that the user sees it; nothing without receiver.
void ShowSegment(CProgress* progress, int segment)
{
    if (!progress)
        return;
    progress->SetLabelText(wxString::Format(_("Calculating Segment # %d"), segment));
    progress->Yield();
    GetClock().SleepMs(10);
}

struct GasConstants
{
    double fio2 = 0.0;
    double fico2 = 0.0;
    double weight = 0.0;
    double duration = 0.0;
    double analyser_flow = 0.0; // ml/min drawn by the analyser
    double litres = 1.0;        // litres in one unit of the volume
};

// Gas channels as percentages (see dsp/GasReading.h): an O2 trace that never rises above 1
// cannot be a percentage of breathed air (which holds some 14 to 21 % of it) and was recorded as
// a fraction. A CO2 trace at or below 1 is judged on its own: a breath's CO2 rises by 0.7 to 1.0
// times what its O2 falls, and so does the CO2 of the mixed expired gas, so its highest value
// above the inspired CO2 is set against the O2's lowest below the inspired O2, read as it is and
// times 100; a rise a hundred times too small is a fraction's. Fractions are read times 100.
// Returns the traces to use, `store` holding the converted ones, and fills `reading`.
struct GasTraces
{
    const std::deque<float>* o2;
    const std::deque<float>* co2;
};
GasTraces AsPercent(const std::deque<float>& o2, const std::deque<float>& co2, long n, double fio2, double fico2,
                    std::deque<float>& o2Store, std::deque<float>& co2Store,
                    CAutoMarkCalculation::GasReading& reading)
{
    GasTraces out{&o2, &co2};
    reading.read = true;
    reading.o2_fraction = reading.co2_fraction = false;
    if (n < 1 || !(fio2 > 1.0))
        return out;
    const auto extremes = [n](const std::deque<float>& x, float& low, float& high) {
        low = std::numeric_limits<float>::infinity();
        high = -low;
        for (auto it = x.begin(), end = x.begin() + n; it != end; ++it) {
            low = std::min(low, *it);
            high = std::max(high, *it);
        }
    };
    float o2Low, o2High, co2Low, co2High;
    extremes(o2, o2Low, o2High);
    extremes(co2, co2Low, co2High);
    reading.o2_fraction = o2High <= 1.0f;
    const double o2Scale = reading.o2_fraction ? 100.0 : 1.0;
    if (co2High <= 1.0f) {
        const double fall = fio2 - o2Scale * o2Low;
        const double rise = static_cast<double>(co2High) - fico2;
        const double riseTimes100 = 100.0 * co2High - fico2;
        // The distance of a rise from 0.85 times the fall, as a ratio.
        const auto off = [fall](double r) { return std::fabs(std::log(r / (0.85 * fall))); };
        if (std::isfinite(fall) && fall > 0.0 && std::isfinite(riseTimes100) && riseTimes100 > 0.0)
            reading.co2_fraction = !(rise > 0.0) || off(riseTimes100) < off(rise);
        else
            reading.co2_fraction = reading.co2_unit_fraction || reading.o2_fraction;
    }
    const auto scaled = [n](const std::deque<float>& x, std::deque<float>& store) {
        store.assign(x.begin(), x.begin() + n);
        for (float& v : store)
            v *= 100.0f;
    };
    if (reading.o2_fraction) {
        scaled(o2, o2Store);
        out.o2 = &o2Store;
    }
    if (reading.co2_fraction) {
        scaled(co2, co2Store);
        out.co2 = &co2Store;
    }
    return out;
}

// A ratio of CO2 output to O2 uptake where both are ones a body can have (an uptake above 0, an
// output not below 0); else no number.
double ExchangeRatio(double vo2, double vco2)
{
    return vo2 > 0.0 && vco2 >= 0.0 ? vco2 / vo2 : std::numeric_limits<double>::quiet_NaN();
}

// The level a noisy plateau has reached at its end: the least-squares line through the last third
// of the plateau, read at its last sample. The plateau is the run of samples on its side of
// `level` (at or above it when `above`, else at or below) that ends at the last such sample at or
// before `end` and starts no earlier than `first`. A single sample, the plateau's highest or
// lowest, stands as far off its level as the noise's widest draw. False without a plateau of
// three samples.
bool PlateauEnd(const std::deque<float>& x, long first, long end, float level, bool above, double& value)
{
    const auto on = [&](long i) { return above ? At(x, i) >= level : At(x, i) <= level; };
    first = std::max(0L, first);
    long last = end;
    while (last >= first && !on(last))
        --last;
    long start = last;
    while (start > first && on(start - 1))
        --start;
    if (last < first || last - start < 2)
        return false;
    const long from = last - std::max(2L, (last - start) / 3);
    double st = 0, sx = 0, stt = 0, stx = 0;
    const double count = static_cast<double>(last - from + 1);
    for (long i = from; i <= last; ++i) {
        const double t = static_cast<double>(i - last);
        const double v = At(x, i);
        st += t;
        sx += v;
        stt += t * t;
        stx += t * v;
    }
    const double det = count * stt - st * st;
    if (!(det > 0.0))
        return false;
    // The line's value at t = 0, the plateau's last sample.
    value = (stt * sx - st * stx) / det;
    return true;
}

// Cells no body can have are left without a number. An O2 uptake (Abs.VO2, row[2]) below 0 and a
// CO2 output (Abs.VCO2, row[3]) below 0 are none; where the uptake is not above 0 the columns made
// from it are empty too (Rel.VO2, RER, REE and METS), where the output is below 0 those made from
// it (Rel.VCO2, RER, REE). An uptake of exactly 0 stays as the gas gives it.
void EmptyImpossibleCells(std::vector<double>& row)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (row[3] < 0.0)
        row[3] = row[5] = row[6] = row[7] = none;
    if (!(row[2] > 0.0)) {
        row[4] = row[6] = row[7] = row[8] = none;
        if (row[2] < 0.0)
            row[2] = none;
    }
}

// Fills the derived columns of a breath-by-breath row from Abs.VO2 and Abs.VCO2 in ml/min and
// leaves those two in L/min.
void FinishBreathRow(std::vector<double>& row, double weight)
{
    const double vo2 = row[2];
    const double vco2 = row[3];
    row[6] = ExchangeRatio(vo2, vco2);
    if (weight > 0.0) {
        row[4] = vo2 / weight;
        row[5] = vco2 / weight;
    }
    row[8] = row[4] * 10.0 / 35.0;
    row[7] = 5.46 * vo2 + 1.75 * vco2; // kcal/day from ml/min
    row[2] = vo2 / 1000.0;
    row[3] = vco2 / 1000.0;
    EmptyImpossibleCells(row);
}

int BreathByBreath(const CAutoMarkCalculation& calc, const std::deque<float>& o2Trace,
                   const std::deque<float>& co2Trace, const std::deque<float>& volume, const std::deque<float>& heartRate,
                   const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                   std::vector<wxString>& texts, float rate, const GasConstants& gas, CProgress* progress,
                   const CAutoMarkCalculation::MarkTextsBetween& marks, CAutoMarkCalculation::GasReading& reading)
{
    const long L = SegmentLength(gas.duration, rate);
    // Gas and volume are read together: the common length.
    const long n = static_cast<long>(std::min({co2Trace.size(), o2Trace.size(), volume.size()}));
    if (L < 1 || n < 1)
        return 0;
    std::deque<float> o2Store, co2Store;
    const GasTraces traces = AsPercent(o2Trace, co2Trace, n, gas.fio2, gas.fico2, o2Store, co2Store, reading);
    const std::deque<float>& o2 = *traces.o2;
    const std::deque<float>& co2 = *traces.co2;
    const bool withHr = static_cast<long>(heartRate.size()) >= n;
    const bool withPower = static_cast<long>(power.size()) >= n;
    const double n2i = 100.0 - (gas.fio2 + gas.fico2);
    if (!std::isfinite(n2i) || n2i == 0.0)
        return 0;

    // Breaths from the expired-CO2 peaks, with thresholds around the middle of the CO2 range.
    float high = 0.0f;
    float low = 10.0f;
    for (long i = 0; i < n; ++i) {
        high = std::max(high, At(co2, i));
        low = std::min(low, At(co2, i));
    }
    const double range = std::min(static_cast<double>(high) - low, 10.0);
    const double middle = (static_cast<double>(high) + low) / 2.0;
    const float upper = static_cast<float>(middle + range / 20.0);
    const float lower = static_cast<float>(middle - range / 20.0);
    // The O2 level that mirrors the CO2's lower threshold: just above the middle of its range.
    float o2High = At(o2, 0);
    float o2Low = At(o2, 0);
    for (long i = 0; i < n; ++i) {
        o2High = std::max(o2High, At(o2, i));
        o2Low = std::min(o2Low, At(o2, i));
    }
    const double o2Range = static_cast<double>(o2High) - o2Low;
    const float o2Level = static_cast<float>((static_cast<double>(o2High) + o2Low) / 2.0 + o2Range / 20.0);
    const float o2Lower = static_cast<float>((static_cast<double>(o2High) + o2Low) / 2.0 - o2Range / 20.0);
    std::vector<int> peaks;
    calc.FindMaxVctrIndices(co2, co2, peaks, static_cast<int>(n), upper, lower, 0, static_cast<int>(n), 0,
                            progress);
    if (peaks.size() < 3)
        return 0;
    // A breath ends where its CO2 falls from the end-tidal plateau (the last sample before it
    // drops below the lower threshold), not at the plateau's highest sample: on a noisy plateau
    // that rising slowly the highest sample lies anywhere in its last part, and the volume and
    // O2 delays measured from it would move from breath to breath. The end-tidal CO2 stays the
    // peak's value.
    std::vector<int> tops = peaks;
    for (int& p : peaks)
        while (p + 1 < n && At(co2, p + 1) >= lower)
            ++p;

    long s = peaks[1];
    long sTop = tops[1];
    long dO = calc.FindMinIndex(peaks[0], calc.FindMinIndex(peaks[0], peaks[1], co2), o2) - peaks[0];
    const double loss = (gas.analyser_flow / 60.0) / (1000.0 * rate);

    struct Sums
    {
        int count = 0;
        double time = 0, etco2 = 0, eto2 = 0, hr = 0, rr = 0, tv = 0, ve = 0, vi = 0, watts = 0, vo2 = 0, vco2 = 0;
        double samples = 0; // the breaths' lengths
    };
    Sums seg;
    long segEnd = peaks[1] + L;
    long markStart = 0;
    int closed = 0;

    for (size_t k = 1; k < peaks.size(); ++k) {
        const long e = peaks[k];
        if (e - s <= 0 || dO + e >= n) {
            s = e;
            sTop = tops[k];
            continue;
        }
        // The CO2's delay to the volume: from the end of the expiration that the CO2 fall at s
        // closes (the volume's lowest point, its last on a flat pause, within the last three
        // quarters of the breath before s) to s. The quarter left out keeps the previous
        // breath's lowest point out, which a drifting volume would otherwise pick.
        const long before = k >= 2 ? peaks[k - 2] : peaks[0];
        long v = s;
        for (long i = s - 3 * (s - before) / 4; i <= s; ++i)
            if (i >= 0 && At(volume, i) <= At(volume, v))
                v = i;
        const long dV = s - v;
        // Lowest CO2 of the breath, mean heart rate and power.
        float lowCo2 = At(co2, s);
        double hrSum = 0.0;
        double powerSum = 0.0;
        for (long i = s; i < e; ++i) {
            lowCo2 = std::min(lowCo2, At(co2, i));
            if (withHr)
                hrSum += At(heartRate, i);
            if (withPower)
                powerSum += At(power, i);
        }
        // The O2's delay to the CO2 (either analyser may be the slower one): from the CO2's fall
        // to the O2's rise at the same inspiration, the last sample before the O2 climbs above
        // the level mirroring the CO2's lower threshold, within half a breath of the fall; the
        // sharp edges place both whatever the noise on the plateaus. End-tidal O2: the lowest O2
        // of the half breath before that rise.
        const long reach = (e - s) / 2;
        long rise = -1;
        for (long i = std::max(0L, s - reach); i + 1 < std::min(n, s + reach); ++i)
            if (At(o2, i) <= o2Level && At(o2, i + 1) > o2Level && (rise < 0 || std::labs(i - s) < std::labs(rise - s)))
                rise = i;
        if (rise < 0)
            rise = s;
        long iO2 = rise;
        for (long i = std::max(0L, rise - reach); i < rise; ++i)
            if (At(o2, i) < At(o2, iO2))
                iO2 = i;
        // End-tidal O2 and CO2: the levels of the plateaus where they end (the O2 before its
        // rise, the CO2 before its fall), read through the noise.
        double etO2 = At(o2, iO2);
        PlateauEnd(o2, rise - reach, rise, o2Lower, false, etO2);
        dO = rise - s;
        double etCo2 = At(co2, sTop);
        PlateauEnd(co2, before, s, upper, true, etCo2);

        // Inspired and expired gas weighted by the volume steps, the volume shifted by its delay.
        double inO2 = 0, inCo2 = 0;
        double vi = 0, exO2 = 0, exCo2 = 0, tv = 0;
        for (long j = s; j < e; ++j) {
            const long jv = j - dV;
            if (j + dO < 0 || j + dO >= n || jv - 1 < 0 || jv >= n)
                continue;
            const double gasO2 = At(o2, j + dO);
            double q = (static_cast<double>(At(volume, jv)) - At(volume, jv - 1)) * gas.litres;
            if (q >= 0.0) {
                q -= loss;
                inO2 += gasO2 * q;
                inCo2 += At(co2, j) * q;
                vi += q;
            } else {
                q = -q + loss;
                exO2 += gasO2 * q;
                exCo2 += At(co2, j) * q;
                tv += q;
            }
        }
        const double meanExO2 = tv != 0.0 ? std::fabs(exO2 / tv) : 0.0;
        const double meanExCo2 = tv != 0.0 ? std::fabs(exCo2 / tv) : 0.0;
        // The inspired gas as measured, weighted by the inspired volume; without an inspired
        // volume, the highest O2 and the lowest CO2 of the breath. The extremes of a noisy trace
        // stand some deviations off its level, the means do not.
        double inspO2 = tv != 0.0 ? At(o2, s) : 0.0;
        double inspCo2 = lowCo2;
        if (vi > 0.0) {
            inspO2 = inO2 / vi;
            inspCo2 = inCo2 / vi;
        } else {
            for (long j = s; j < e && j + dO < n; ++j)
                if (j + dO >= 0)
                    inspO2 = std::max(inspO2, static_cast<double>(At(o2, j + dO)));
        }
        tv = std::fabs(tv);
        vi = std::fabs(vi);

        const double rr = static_cast<float>(60.0 * rate / static_cast<double>(e - s));
        // The inspired volume from the nitrogen balance: the expired volume times the mixed
        // expired nitrogen over the inspired (the end-tidal nitrogen overstates it).
        const double n2e = tv != 0.0 ? 100.0 - (meanExO2 + meanExCo2) : 100.0 - (etO2 + etCo2);
        const double vo2 = 10.0 * (inspO2 * n2e / n2i - meanExO2) * tv;
        const double vco2 = 10.0 * (meanExCo2 - inspCo2 * n2e / n2i) * tv;
        const double samples = static_cast<double>(e - s);

        Sums breath;
        breath.count = 1;
        breath.time = (s + e) / (2.0 * rate);
        breath.etco2 = etCo2;
        breath.eto2 = etO2;
        breath.hr = withHr ? hrSum / samples : 0.0;
        breath.rr = rr;
        breath.samples = samples;
        breath.tv = tv;
        breath.ve = tv;
        breath.vi = vi;
        breath.watts = withPower ? powerSum / samples : 0.0;
        breath.vo2 = rr * vo2;
        breath.vco2 = rr * vco2;

        if (e < segEnd) {
            seg.count += 1;
            seg.time += breath.time;
            seg.etco2 += breath.etco2;
            seg.eto2 += breath.eto2;
            seg.hr += breath.hr;
            seg.rr += breath.rr;
            seg.samples += breath.samples;
            seg.tv += breath.tv;
            seg.ve += breath.ve;
            seg.vi += breath.vi;
            seg.watts += breath.watts;
            seg.vo2 += breath.vo2;
            seg.vco2 += breath.vco2;
        } else {
            // The breath closes the segment: the row is the mean of the segment's breaths, or
            // this breath alone when the segment holds none.
            const Sums& src = seg.count > 0 ? seg : breath;
            const double cnt = src.count;
            std::vector<double> row(MB_ROW_SIZE, 0.0);
            row[1] = src.time / cnt;
            row[2] = src.vo2 / cnt;
            row[3] = src.vco2 / cnt;
            row[9] = src.eto2 / cnt;
            row[10] = src.etco2 / cnt;
            row[11] = src.tv / cnt;
            // Breaths per minute over the segment's breaths (60 / the mean breath length), not
            // the mean of the breaths' own rates.
            row[12] = src.samples > 0.0 ? 60.0 * rate * cnt / src.samples : src.rr / cnt;
            row[13] = row[12] * (src.vi / cnt);
            row[14] = row[12] * (src.ve / cnt);
            row[15] = src.watts / cnt;
            row[16] = src.hr / cnt;
            FinishBreathRow(row, gas.weight);
            rows.push_back(std::move(row));
            texts.push_back(MarkTexts(marks, markStart, segEnd));
            seg = Sums();
            markStart = segEnd;
            segEnd += L;
            ShowSegment(progress, ++closed);
        }
        s = e;
        sTop = tops[k];
    }
    return 0;
}

} // namespace

std::vector<double> CAutoMarkCalculation::CalculateRESPParametersForCycle(const std::vector<double>& S,
                                                                          const std::deque<float>& V,
                                                                          const std::deque<float>& F,
                                                                          const std::deque<float>& P, float rate,
                                                                          long a, long b, long c,
                                                                          bool flow_peaks) const
{
    std::vector<double> out(RESP_RESULT_SIZE, 0.0);
    const long n = static_cast<long>(std::min(V.size(), F.size()));
    if (S.size() < RESP_PARAM_COUNT || !UsableRate(rate) || a < 0 || b - a <= 1 || n < b || c < b)
        return out;
    c = std::min(c, static_cast<long>(V.size()));

    out[0] = 1.0;
    out[1] = a / static_cast<double>(rate);
    out[2] = 60.0 * rate / static_cast<double>(b - a);

    float vMax = At(V, a);
    float vMin = At(V, a);
    long iVmax = a;
    float fMax = At(F, a);
    float fMin = At(F, a);
    {
        // Walked with iterators: indexing a deque divides at every sample.
        auto vi = V.begin() + a;
        for (long i = a; i < b; ++i, ++vi) {
            const float x = *vi;
            if (x > vMax) {
                vMax = x;
                iVmax = i;
            }
            vMin = std::min(vMin, x);
        }
        if (flow_peaks)
            for (auto fi = F.begin() + a, fe = F.begin() + b; fi != fe; ++fi) {
                fMax = std::max(fMax, *fi);
                fMin = std::min(fMin, *fi);
            }
        else
            fMax = fMin = 0.0f;
    }
    const double vt = static_cast<double>(vMax) - vMin;
    out[4] = vt;
    out[3] = out[2] * vt;
    // Inspiration fills the volume, so its flow is the positive one.
    out[5] = fMax;
    out[6] = fMin;
    out[7] = static_cast<float>((iVmax - a) / rate);
    out[8] = static_cast<float>((b - iVmax) / rate);
    out[9] = static_cast<float>(static_cast<float>(iVmax - a) / static_cast<float>(b - a));

    // Apnoea: from the volume's return below the level to its rise in the next breath; 0 when
    // either is not found.
    {
        const double level = S[0] * vMax / 100.0;
        long end = -1;
        auto vi = V.begin() + iVmax;
        for (long i = iVmax; i < b; ++i, ++vi)
            if (*vi < level) {
                end = i;
                break;
            }
        long start = -1;
        vi = V.begin() + b;
        for (long i = b; i < c; ++i, ++vi)
            if (*vi > level) {
                start = i;
                break;
            }
        if (end >= 0 && start >= 0)
            out[10] = static_cast<float>((start - end) / rate);
    }

    // Compliance, resistance and conductance need a pressure: without one, or where a change they
    // divide by is 0, they are not measured.
    const double unmeasured = std::numeric_limits<double>::quiet_NaN();
    out[11] = out[12] = out[13] = unmeasured;
    if (static_cast<long>(P.size()) >= b) {
        const double dP = static_cast<double>(At(P, iVmax)) - At(P, a);
        if (dP != 0.0)
            out[11] = vt / dP;
        const double level = vMin + S[1] * vt / 100.0;
        long up = -1;
        long down = -1;
        for (long i = a; i < b; ++i) {
            if (up < 0) {
                if (At(V, i) > level)
                    up = i;
            } else if (At(V, i) < level) {
                down = i;
                break;
            }
        }
        out[15] = up;
        out[16] = down;
        if (up > 0 && down > 0) {
            const double pChange = static_cast<double>(At(P, down)) - At(P, up);
            const double fChange = static_cast<double>(At(F, down)) - At(F, up);
            if (fChange != 0.0)
                out[12] = pChange / fChange;
            if (pChange != 0.0)
                out[13] = fChange / pChange;
        }
    }
    return out;
}

int CAutoMarkCalculation::MetabolicRows(const std::vector<double>& S, const std::deque<float>& o2,
                                        const std::deque<float>& co2, const std::deque<float>& volume,
                                        const std::deque<float>& heart_rate, const std::deque<float>& power,
                                        std::vector<std::vector<double>>& rows, std::vector<wxString>& texts,
                                        float rate, int mode, CProgress* progress,
                                        const MarkTextsBetween& marks, double litres, GasReading* reading) const
{
    if (S.size() < METABOLIC_PARAM_COUNT)
        return 0;
    return MetabolicRows(o2, co2, volume, heart_rate, power, rows, texts, rate, static_cast<float>(S[0]), static_cast<float>(S[1]), static_cast<float>(S[3]),
                                    static_cast<float>(S[2]), mode, progress, marks,
                                    std::isfinite(S[6]) ? static_cast<int>(std::clamp(S[6], -1.0e9, 1.0e9)) : 0,
                                    litres, reading);
}

int CAutoMarkCalculation::MetabolicRows(const std::deque<float>& o2, const std::deque<float>& co2,
                                        const std::deque<float>& volume, const std::deque<float>& heart_rate,
                                        const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                                        std::vector<wxString>& texts, float rate, float fio2, float fico2,
                                        float weight, float duration, int mode, CProgress* progress,
                                        const MarkTextsBetween& marks, int analyser_flow, double litres,
                                        GasReading* reading) const
{
    if (progress)
        progress->SetLabelText(_("Starting Calculations"));
    const auto breaths = [&]() {
        if (!UsableRate(rate))
            return 0;
        GasConstants gas;
        gas.fio2 = fio2;
        gas.fico2 = fico2;
        gas.weight = weight;
        gas.duration = duration;
        gas.analyser_flow = analyser_flow;
        gas.litres = litres;
        GasReading own;
        return BreathByBreath(*this, o2, co2, volume, heart_rate, power, rows, texts, rate, gas, progress, marks,
                              reading ? *reading : own);
    };
    const int result = mode == 1 ? MixingChamberRows(o2, co2, volume, heart_rate, power, rows, texts, rate, fio2,
                                                     fico2, weight, duration, 0, progress, marks, litres, reading)
                                 : breaths();
    // The label ends on the calculation's end, not on its last segment.
    if (progress)
        progress->SetLabelText(_("Done: Calculating Segments"));
    return result;
}

int CAutoMarkCalculation::MixingChamberRows(const std::deque<float>& o2Trace, const std::deque<float>& co2Trace,
                                            const std::deque<float>& volume, const std::deque<float>& heart_rate,
                                            const std::deque<float>& power, std::vector<std::vector<double>>& rows,
                                            std::vector<wxString>& texts, float rate, float fio2, float fico2,
                                            float weight, float duration, int /*unused*/, CProgress* progress,
                                            const MarkTextsBetween& marks, double litres, GasReading* gas) const
{
    if (!UsableRate(rate))
        return 0;
    const long L = SegmentLength(duration, rate);
    const long n = static_cast<long>(std::min({co2Trace.size(), o2Trace.size(), volume.size()}));
    if (L < 1)
        return 0;
    std::deque<float> o2Store, co2Store;
    CAutoMarkCalculation::GasReading own;
    CAutoMarkCalculation::GasReading& reading = gas ? *gas : own;
    const GasTraces traces = AsPercent(o2Trace, co2Trace, n, fio2, fico2, o2Store, co2Store, reading);
    const std::deque<float>& o2 = *traces.o2;
    const std::deque<float>& co2 = *traces.co2;
    const bool withHr = static_cast<long>(heart_rate.size()) >= n;
    const bool withPower = static_cast<long>(power.size()) >= n;
    const double n2i = 100.0 - (static_cast<double>(fio2) + fico2);
    if (!std::isfinite(n2i) || n2i == 0.0)
        return 0;

    long segStart = 0;
    long segEnd = L;
    // The first segment's volume from where the volume channel starts, not from 0.
    double prevVolume = n > 0 ? At(volume, 0) : 0.0;
    double sumO2 = 0, sumCo2 = 0, sumHr = 0, sumPower = 0;
    // The expired gas weighted by the volume expired at each sample: the mixed expired fractions
    // of a segment over which the ventilation changes (a step in the load).
    double volO2 = 0, volCo2 = 0, volSum = 0;
    long count = 0;
    int segment = 0;
    for (long i = 0; i < n; ++i) {
        if (i == segEnd) {
            const bool weighted = volSum > 0.0;
            const double feO2 = weighted ? volO2 / volSum : sumO2 / count;
            const double feCo2 = weighted ? volCo2 / volSum : sumCo2 / count;
            const double ve = (At(volume, i) - prevVolume) * litres * rate * 60.0 / count;
            prevVolume = At(volume, i);
            const double n2e = 100.0 - (feO2 + feCo2);
            std::vector<double> row(MC_ROW_SIZE, 0.0);
            row[1] = (segEnd - count / 2) / static_cast<double>(rate);
            row[2] = (fio2 * n2e / n2i - feO2) * ve / 100.0;
            row[3] = (feCo2 - fico2 * n2e / n2i) * ve / 100.0;
            if (weight > 0.0f) {
                row[4] = row[2] * 1000.0 / weight;
                row[5] = row[3] * 1000.0 / weight;
            }
            row[6] = ExchangeRatio(row[2], row[3]);
            row[7] = 1000.0 * (5.46 * row[2] + 1.75 * row[3]);
            row[8] = row[4] * 10.0 / 35.0;
            EmptyImpossibleCells(row);
            row[9] = feO2;
            row[10] = feCo2;
            row[11] = ve;
            row[12] = withPower ? sumPower / count : 0.0;
            row[13] = withHr ? sumHr / count : 0.0;
            rows.push_back(std::move(row));
            texts.push_back(MarkTexts(marks, segStart, segEnd));
            sumO2 = sumCo2 = sumHr = sumPower = 0.0;
            volO2 = volCo2 = volSum = 0.0;
            count = 0;
            segStart = segEnd;
            segEnd += L;
            ShowSegment(progress, ++segment);
        }
        // The sample at a segment end opens the next segment, so that every segment averages
        // L samples over the same span as its volume difference.
        sumO2 += At(o2, i);
        sumCo2 += At(co2, i);
        if (i + 1 < n) {
            const double step = static_cast<double>(At(volume, i + 1)) - At(volume, i);
            volO2 += At(o2, i) * step;
            volCo2 += At(co2, i) * step;
            volSum += step;
        }
        if (withHr)
            sumHr += At(heart_rate, i);
        if (withPower)
            sumPower += At(power, i);
        ++count;
    }
    return 0;
}
