// Generated recordings of a metabolic cart whose oxygen uptake and carbon-dioxide output are
// known: the gas and volume channels are made from a mass balance (nitrogen neither taken up nor
// given off), for a mixing chamber and breath by breath, at 100 samples a second, gas in percent.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace mbtable {

constexpr float RATE = 100.0f;
constexpr double FIO2 = 20.93;
constexpr double FICO2 = 0.04;
constexpr double WEIGHT = 70.0;

struct Channels
{
    std::deque<float> o2, co2, volume, hr, power;
};

// Gas uptake and output (L/min) and inspired ventilation (L/min) at a time (s).
struct Exchange
{
    double vo2;
    double vco2;
    double vi;
};

struct McRow
{
    const char* name;
    Exchange before;
    Exchange after;     // from `step` seconds on
    double step;        // seconds; beyond the recording: no step
    double noise;       // SD of each gas channel, percent
    double lag;         // seconds by which the gas channels trail the volume
    double litres;      // litres in one unit of the volume channel
    double meter = 0.0; // litres on the volume meter when the recording starts
};

// A mixing chamber: the expired gas of each moment, mixed, with VE from the nitrogen balance
// VE x FeN2 = VI x FiN2 and the gas fractions from the O2 and CO2 balances.
inline Channels MixingChamber(const McRow& row, long n, unsigned seed)
{
    Channels c;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    double expired = row.meter;
    const auto gasAt = [&](double t, double& feo2, double& feco2, double& ve) {
        const Exchange& x = t >= row.step ? row.after : row.before;
        ve = x.vi - x.vo2 + x.vco2;
        feo2 = (x.vi * FIO2 / 100.0 - x.vo2) / ve * 100.0;
        feco2 = (x.vi * FICO2 / 100.0 + x.vco2) / ve * 100.0;
    };
    for (long i = 0; i < n; ++i) {
        const double t = i / static_cast<double>(RATE);
        double feo2, feco2, ve;
        gasAt(t, feo2, feco2, ve);
        c.volume.push_back(static_cast<float>(expired / row.litres));
        expired += ve / 60.0 / RATE;
        double lo2, lco2, lve;
        gasAt(t - row.lag, lo2, lco2, lve);
        c.o2.push_back(static_cast<float>(lo2 + row.noise * noise(rng)));
        c.co2.push_back(static_cast<float>(lco2 + row.noise * noise(rng)));
        c.hr.push_back(90.0f);
        c.power.push_back(120.0f);
    }
    return c;
}

} // namespace mbtable

// Breath by breath: each breath inspires VI litres of room air; its expiration first returns the
// dead space's inspired gas, then alveolar gas whose CO2 rises along the plateau to the
// end-tidal peak (its O2 falling `o2PerCo2` times as fast). The expired volume follows from the
// nitrogen balance, so each breath's O2 uptake and CO2 output are known.
namespace mbtable {

struct BreathRow
{
    const char* name;
    double rr;          // breaths a minute
    double vi;          // inspired litres a breath
    double o2PerCo2;    // fall of alveolar O2 per rise of CO2 (sets the RER)
    double noise;       // SD of each gas channel, percent
    long co2Lag;        // samples by which the CO2 trails the volume
    long o2Lag;         // samples by which the O2 trails the volume
    double litres;      // litres in one unit of the volume channel
    long skip;          // samples cut from the start: the recording opens mid-breath
    const BreathRow* after = nullptr;  // the breathing from `stepAt` seconds on
    double stepAt = 1.0e9;
};

constexpr double DEAD_SPACE = 0.25;  // fraction of the expired volume
constexpr double ALVEOLAR_CO2 = 4.6; // at the plateau's start, percent
constexpr double PLATEAU_RISE = 0.9; // to the end-tidal peak

// Expired gas at expired fraction u.
inline void ExpiredGas(const BreathRow& row, double u, double& o2, double& co2)
{
    const double rise = std::clamp((u - DEAD_SPACE) / 0.05, 0.0, 1.0);
    co2 = FICO2 + rise * (ALVEOLAR_CO2 - FICO2) + (u > DEAD_SPACE ? PLATEAU_RISE * (u - DEAD_SPACE) / (1.0 - DEAD_SPACE) : 0.0);
    o2 = FIO2 - row.o2PerCo2 * (co2 - FICO2);
}

struct BreathTruth
{
    double ve;   // expired litres a breath
    double vo2;  // L/min
    double vco2; // L/min
};

// The end-tidal gas: that of the expiration's last sample.
inline void EndTidal(const BreathRow& row, double& o2, double& co2)
{
    const long period = std::lround(60.0 * RATE / row.rr);
    const long te = period - 2 * period / 5;
    ExpiredGas(row, (1.0 - std::cos(M_PI * (te - 0.5) / te)) / 2.0, o2, co2);
}

inline BreathTruth TruthOf(const BreathRow& row)
{
    // Means over the expired volume.
    const int steps = 100000;
    double o2 = 0.0, co2 = 0.0;
    for (int k = 0; k < steps; ++k) {
        double a, b;
        ExpiredGas(row, (k + 0.5) / steps, a, b);
        o2 += a / steps;
        co2 += b / steps;
    }
    const double fin2 = 100.0 - FIO2 - FICO2;
    const double ve = row.vi * fin2 / (100.0 - o2 - co2);
    return {ve, row.rr * (row.vi * FIO2 - ve * o2) / 100.0, row.rr * (ve * co2 - row.vi * FICO2) / 100.0};
}

inline Channels BreathTrain(const BreathRow& row, long n, unsigned seed)
{
    std::vector<double> volume, o2, co2;
    double v = 0.0;
    const long total = n + row.skip + std::max(row.co2Lag, row.o2Lag);
    const BreathTruth first = TruthOf(row);
    const BreathTruth then = row.after ? TruthOf(*row.after) : first;
    while (static_cast<long>(volume.size()) < total) {
        // Each breath breathes as the pattern of its start time.
        const bool stepped = row.after && volume.size() / static_cast<double>(RATE) >= row.stepAt;
        const BreathRow& breath = stepped ? *row.after : row;
        const BreathTruth& truth = stepped ? then : first;
        const long period = std::lround(60.0 * RATE / breath.rr);
        const long ti = 2 * period / 5;
        const long te = period - ti;
        for (long phase = 0; phase < period; ++phase) {
            double gasO2 = FIO2, gasCo2 = FICO2;
            if (phase < ti) {
                // Inspiration: flow as a half sine, integrated exactly over the sample.
                v += breath.vi / 2.0 * (std::cos(M_PI * phase / ti) - std::cos(M_PI * (phase + 1) / ti));
            } else {
                const long k = phase - ti;
                // The gas of the sample's volume step: at the middle of the step.
                const double u = (1.0 - std::cos(M_PI * (k + 0.5) / te)) / 2.0;
                v -= truth.ve / 2.0 * (std::cos(M_PI * k / te) - std::cos(M_PI * (k + 1) / te));
                ExpiredGas(breath, u, gasO2, gasCo2);
            }
            volume.push_back(v);
            o2.push_back(gasO2);
            co2.push_back(gasCo2);
        }
    }
    Channels c;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (long i = row.skip; i < row.skip + n; ++i) {
        c.volume.push_back(static_cast<float>(volume[static_cast<size_t>(i)] / row.litres));
        c.co2.push_back(static_cast<float>(co2[static_cast<size_t>(std::max(0L, i - row.co2Lag))] + row.noise * noise(rng)));
        c.o2.push_back(static_cast<float>(o2[static_cast<size_t>(std::max(0L, i - row.o2Lag))] + row.noise * noise(rng)));
        c.hr.push_back(90.0f);
        c.power.push_back(120.0f);
    }
    return c;
}

} // namespace mbtable
