// A synthetic train of cardiac action potentials for the action-potential module's tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "support/NoisySamples.h"
#include "support/TestNoise.h"

namespace aptest {

// One action potential every 1000 samples: a three-sample upstroke from -80 to +20 mV at sample
// 100, a plateau falling to 0 mV, repolarisation to -85 mV at sample 400, then a slow return to
// -80 mV. At 1000 samples per second each cycle runs from one -85 mV minimum (sample 400) to the
// next: 1 s, 60 bpm.
inline float ApTrainSample(long i)
{
    const long t = i % 1000;
    if (t < 100)
        return -85.0f + 5.0f * static_cast<float>(t + 600) / 700.0f;
    if (t < 103)
        return -80.0f + 100.0f * static_cast<float>(t - 99) / 3.0f;
    if (t < 300)
        return 20.0f - 20.0f * static_cast<float>(t - 103) / 197.0f;
    if (t < 400)
        return -0.85f * static_cast<float>(t - 300);
    return -85.0f + 5.0f * static_cast<float>(t - 400) / 700.0f;
}

} // namespace aptest

namespace aptest {

// A train of cardiac action potentials whose every number is known, one every `period_ms`: the
// upstroke takes off from `takeoff_mv` at `first_ms` + k periods and rises as a half cosine to
// `peak_mv` over `upstroke_ms`; a half-cosine fall over 5 % of the period to the plateau at
// `plateau_mv`, held until 35 % of the period after the take-off; a half-cosine repolarisation to
// `rest_mv` over 15 % of the period. The rest is flat, or with `ramp_mv` a pacemaker's diastolic
// depolarisation rises linearly from the rest by that much over the last 100 ms before the next
// take-off (which then lies `ramp_mv` above the rest). Gaussian noise of SD `noise_mv` from `seed`.
// With `skipped` set, the beat of that number does not come (the cell rests a whole period, on a
// flat rest); with `alternans`, the plateau and repolarisation of every odd beat last that fraction
// longer and of every even one that fraction shorter. With `triangular` set the potential has no
// plateau: it falls straight from the peak to the rest, reaching it when a plateau's repolarisation
// would end (an atrial cell's). With `ead_ms` an early afterdepolarisation interrupts the
// repolarisation: it falls over 40 % of its time to 35 % of the way from the plateau to the rest,
// rises again by `ead_mv` over `ead_ms` and then falls to the rest over the remaining 60 %.
// `hum_mv` adds mains hum of that amplitude at `hum_hz`. With `drift_mv` the whole potential moves
// in a straight line by that much over the recording (an electrode's drifting offset); with
// `peak_alternans_mv` every odd beat peaks that much higher and every even one that much lower;
// with `drift_cycles` the drift is a sine of that many cycles over the recording instead, swinging
// `drift_mv` from trough to crest (a patch's seal or a sharp electrode's tip potential wandering).
// With `rundown` each beat's height above the rest is that fraction less than the first's by the
// last beat, falling evenly from beat to beat (a cell running down).
// With `early` set, the beat of that number takes off `early_ms` before its time (a premature
// beat, cutting short the rest before it); the next beat comes at its own time (a compensatory
// pause); with `early_peak_mv` set it peaks there and with `early_apd` its plateau and
// repolarisation last that share of their time (a premature beat of a cell not yet recovered:
// lower and shorter). With `noise_cutoff_hz` the noise is low-passed at that frequency, as an amplifier's
// filter leaves it, with the same SD.
// `ramp_ms` sets how long the pacemaker's ramp rises before a take-off; a sinoatrial cell's runs
// over the whole diastole, from the end of the repolarisation on (no flat rest). With `notch_mv`
// the spike falls past the plateau by that much (a ventricular cell's notch, at 40 % of the
// spike's time) and rises back to the plateau's dome over the rest of it.
struct ApTrain
{
    double rate = 10000.0;
    double period_ms = 500.0;
    double first_ms = 300.0;
    int count = 6;
    double rest_mv = -80.0;
    double ramp_mv = 0.0;
    double peak_mv = 30.0;
    double plateau_mv = 10.0;
    double upstroke_ms = 1.0;
    double noise_mv = 0.0;
    unsigned seed = 1;
    int skipped = -1;
    double alternans = 0.0;
    bool triangular = false;
    double ead_ms = 0.0;
    double ead_mv = 0.0;
    double hum_mv = 0.0;
    double hum_hz = 50.0;
    double drift_mv = 0.0;          // the whole potential moves by this over the recording, in a line
    double peak_alternans_mv = 0.0; // odd beats peak this much higher, even ones this much lower
    double ramp_ms = 100.0;
    double notch_mv = 0.0;
    double drift_cycles = 0.0; // 0: the drift is a line; else a sine of this many cycles
    double rundown = 0.0;      // the last beat's height above the rest is this fraction less than the first's
    int early = -1;            // this beat takes off `early_ms` before its time
    double early_ms = 0.0;
    double early_peak_mv = std::numeric_limits<double>::quiet_NaN(); // NaN: the premature beat peaks as any other
    double early_apd = 1.0;                                          // the premature beat's duration scale
    double noise_cutoff_hz = 0.0; // 0: white noise; else low-passed at this frequency

    static double HalfCosine(double from, double to, double s, double duration)
    {
        return from + (to - from) * (1.0 - std::cos(3.14159265358979323846 * s / duration)) / 2.0;
    }
    double TakeOffMv() const { return rest_mv + ramp_mv; }
    // How long the ramp before a take-off `gap` ms after the last one rises: `ramp_ms`, or the whole
    // diastole where that is shorter (a ramp cannot set in before the repolarisation has ended: cut
    // at its end, it would jump up by the part it missed, steeper than any upstroke).
    double RampMs(double gap, double apd = 1.0) const { return std::min(ramp_ms, gap - RepolarisationEnd(apd)); }
    double TakeOff(int k) const { return first_ms + k * period_ms - (k == early ? early_ms : 0.0); }
    double SpikeEnd() const { return upstroke_ms + 0.05 * period_ms; }
    // The duration scale of beat k: 1 without alternans.
    double Apd(int k) const { return (k == early ? early_apd : 1.0) * (1.0 + (k % 2 == 1 ? alternans : -alternans)); }
    double PlateauEnd(double apd = 1.0) const { return 0.35 * period_ms * apd; }
    double RepolarisationEnd(double apd = 1.0) const { return 0.5 * period_ms * apd + ead_ms; }
    // The afterdepolarisation's foot, from which it rises by `ead_mv`.
    double EadFootMv() const { return plateau_mv + 0.35 * (rest_mv - plateau_mv); }
    double Peak(int k) const
    {
        if (k == early && !std::isnan(early_peak_mv))
            return early_peak_mv;
        return peak_mv + (k % 2 == 1 ? peak_alternans_mv : -peak_alternans_mv);
    }
    double Drift(double t) const
    {
        const double whole = first_ms + count * period_ms;
        if (drift_cycles > 0.0)
            return drift_mv / 2.0 * std::sin(2.0 * 3.14159265358979323846 * drift_cycles * t / whole);
        return drift_mv * t / whole;
    }
    // How much of its height above the rest beat k keeps.
    double Height(int k) const { return count > 1 ? 1.0 - rundown * k / (count - 1) : 1.0; }
    bool Beats(int k) const { return k >= 0 && k < count && k != skipped; }
    // The potential `s` ms (0 to the period) after a take-off, of a beat of duration scale `apd`,
    // whose next take-off comes `gap` ms after it (the period unless set).
    double Phase(double s, double apd = 1.0, double peak = std::numeric_limits<double>::quiet_NaN(),
                 double gap = std::numeric_limits<double>::quiet_NaN()) const
    {
        const double top = std::isnan(peak) ? peak_mv : peak;
        if (s < upstroke_ms)
            return HalfCosine(TakeOffMv(), top, s, upstroke_ms);
        if (triangular && s < RepolarisationEnd(apd))
            return top + (rest_mv - top) * (s - upstroke_ms) / (RepolarisationEnd(apd) - upstroke_ms);
        if (ead_ms > 0.0 && s >= PlateauEnd(apd) && s < RepolarisationEnd(apd)) {
            const double fall = RepolarisationEnd(apd) - ead_ms - PlateauEnd(apd);
            const double r = s - PlateauEnd(apd);
            if (r < 0.4 * fall)
                return HalfCosine(plateau_mv, EadFootMv(), r, 0.4 * fall);
            if (r < 0.4 * fall + ead_ms)
                return HalfCosine(EadFootMv(), EadFootMv() + ead_mv, r - 0.4 * fall, ead_ms);
            return HalfCosine(EadFootMv() + ead_mv, rest_mv, r - 0.4 * fall - ead_ms, 0.6 * fall);
        }
        if (s < SpikeEnd() && notch_mv > 0.0) {
            const double spike = SpikeEnd() - upstroke_ms, r = s - upstroke_ms;
            return r < 0.4 * spike ? HalfCosine(top, plateau_mv - notch_mv, r, 0.4 * spike)
                                   : HalfCosine(plateau_mv - notch_mv, plateau_mv, r - 0.4 * spike, 0.6 * spike);
        }
        if (s < SpikeEnd())
            return HalfCosine(top, plateau_mv, s - upstroke_ms, SpikeEnd() - upstroke_ms);
        if (s < PlateauEnd(apd))
            return plateau_mv;
        if (s < RepolarisationEnd(apd))
            return HalfCosine(plateau_mv, rest_mv, s - PlateauEnd(apd), RepolarisationEnd(apd) - PlateauEnd(apd));
        const double next = std::isnan(gap) ? period_ms : gap;
        const double ramp = RampMs(next, apd);
        if (ramp_mv > 0.0 && s >= next - ramp)
            return rest_mv + ramp_mv * (s - next + ramp) / ramp;
        return rest_mv;
    }
    // The recording at `t` ms: the rest (with its ramp) before the first take-off.
    double Clean(double t) const
    {
        const double s = t - first_ms;
        if (s < 0.0) {
            // The ramp into the first take-off rises as it would after a beat a period before.
            const double ramp = RampMs(period_ms);
            return (ramp_mv > 0.0 && s >= -ramp ? rest_mv + ramp_mv * (s + ramp) / ramp : rest_mv) + Drift(t);
        }
        int k = static_cast<int>(std::floor(s / period_ms));
        if (k + 1 == early && t >= TakeOff(early))
            k = early;
        if (k == skipped)
            return rest_mv + Drift(t);
        return rest_mv + Height(k) * (Phase(t - TakeOff(k), Apd(k), Peak(k), TakeOff(k + 1) - TakeOff(k)) - rest_mv) +
               Drift(t);
    }
    // How long the clean recording stays within `mv` of its value at `t` (ms), looking the way
    // `sign` says, in steps of `step` ms (less than it is by a step at most; 100 ms at most).
    double StaysWithin(double t, double mv, double sign, double step = 0.01) const
    {
        const double v = Clean(t);
        double dt = 0.0;
        while (dt < 100.0 && std::fabs(Clean(t + sign * (dt + step)) - v) <= mv)
            dt += step;
        return dt;
    }
    // When the repolarisation passes `mv` for good, ms after take-off: between the plateau and the
    // rest, or on the spike's fall for a level above the plateau.
    double RepolarisedTo(double mv, double apd = 1.0) const
    {
        if (triangular || ead_ms > 0.0 || notch_mv > 0.0 || mv >= plateau_mv) {
            double s = RepolarisationEnd(apd);
            while (s > 0.0 && Phase(s, apd) <= mv)
                s -= 0.001;
            return s;
        }
        const double f = (plateau_mv - mv) / (plateau_mv - rest_mv);
        return PlateauEnd(apd) +
               (RepolarisationEnd(apd) - PlateauEnd(apd)) * std::acos(1.0 - 2.0 * f) / 3.14159265358979323846;
    }
    double Ms(long i) const { return static_cast<double>(i) * 1000.0 / rate; }
    long Points() const { return std::lround((first_ms + count * period_ms) * rate / 1000.0); }
    std::deque<float> Samples() const
    {
        const auto clean = [this](double t) {
            return Clean(t) +
                   (hum_mv != 0.0 ? hum_mv * std::sin(2.0 * 3.14159265358979323846 * hum_hz * t / 1000.0) : 0.0);
        };
        if (noise_cutoff_hz > 0.0) {
            const std::vector<double> noise =
                testsupport::LowPassedNoise(static_cast<std::size_t>(Points()), rate, noise_cutoff_hz, noise_mv, seed);
            std::deque<float> v;
            for (long i = 0; i < Points(); ++i)
                v.push_back(static_cast<float>(clean(Ms(i)) + noise[static_cast<std::size_t>(i)]));
            return v;
        }
        return testsupport::NoisySamples(Points(), rate, noise_mv, seed, clean);
    }
};

// A train of `count` beats every `period_ms` at `rate` samples/s under `noise_mv` of noise drawn
// from `seed`, every other setting as the defaults: what the tables over rates, noises and draws
// start from.
inline ApTrain TrainAt(double rate, double period_ms, int count, double noise_mv, unsigned seed)
{
    ApTrain train;
    train.rate = rate;
    train.period_ms = period_ms;
    train.count = count;
    train.noise_mv = noise_mv;
    train.seed = seed;
    return train;
}

} // namespace aptest
