// Metabolic rows over a table of generated recordings whose oxygen uptake and carbon-dioxide
// output are known: the gas and volume channels are made from a mass balance (nitrogen neither
// taken up nor given off), so each row is checked against the uptake the generator was given.

#include "dsp/CAutoMarkCalculation.h"

#include <gtest/gtest.h>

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
Channels MixingChamber(const McRow& row, long n, unsigned seed)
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

TEST(MetabolicTable, MixingChamberGivesTheUptakeOfEveryRow)
{
    const mbtable::Exchange rest{0.30, 0.25, 8.0};       // RER 0.83
    const mbtable::Exchange exercise{2.50, 2.60, 70.0};  // RER 1.04
    const mbtable::Exchange lowRer{0.25, 0.175, 6.0};    // RER 0.70
    const double never = 1.0e9;
    const std::vector<mbtable::McRow> rows{
        {"rest", rest, rest, never, 0.0, 0.0, 1.0},
        {"exercise", exercise, exercise, never, 0.0, 0.0, 1.0},
        {"low RER", lowRer, lowRer, never, 0.0, 0.0, 1.0},
        {"rest, noisy", rest, rest, never, 0.1, 0.0, 1.0},
        {"exercise, noisy", exercise, exercise, never, 0.2, 0.0, 1.0},
        {"volume in mL", rest, rest, never, 0.05, 0.0, 0.001},
        {"step at a boundary", rest, exercise, 60.0, 0.05, 0.0, 1.0},
        {"step mid segment", rest, exercise, 75.0, 0.05, 0.0, 1.0},
        {"gas 12 s late", rest, exercise, 60.0, 0.05, 12.0, 1.0},
        {"volume meter at 500 L", rest, rest, never, 0.05, 0.0, 1.0, 500.0},
        {"deep breathing mid segment", rest, {0.30, 0.40, 20.0}, 45.0, 0.05, 0.0, 1.0},
    };
    const double segment = 30.0;
    const long n = static_cast<long>(180.0 * mbtable::RATE);
    for (const mbtable::McRow& row : rows)
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << row.name << ", seed " << seed);
            const mbtable::Channels c = mbtable::MixingChamber(row, n, seed);
            std::vector<std::vector<double>> out;
            std::vector<wxString> texts;
            CAutoMarkCalculation().MetabolicRows({mbtable::FIO2, mbtable::FICO2, segment, mbtable::WEIGHT, 0.0, 0.0, 0.0}, c.o2, c.co2, c.volume,
                                                 c.hr, c.power, out, texts, mbtable::RATE, 1, nullptr, {}, row.litres);
            // Six whole segments; the last sample opens none.
            ASSERT_EQ(5u, out.size());
            for (size_t k = 0; k < out.size(); ++k) {
                const double start = k * segment;
                const double end = start + segment;
                // The segment's uptake: the time-weighted mean over it (the gas of the segment
                // read `lag` seconds late, as the analyser shows it).
                double vo2 = 0.0, vco2 = 0.0, ve = 0.0, weightSum = 0.0;
                for (double t = start + 0.005; t < end; t += 0.01) {
                    const mbtable::Exchange& x = t >= row.step ? row.after : row.before;
                    vo2 += x.vo2;
                    vco2 += x.vco2;
                    ve += x.vi - x.vo2 + x.vco2;
                    weightSum += 1.0;
                }
                vo2 /= weightSum;
                vco2 /= weightSum;
                ve /= weightSum;
                // Rows the gas lag puts the step into read the gas of another stretch.
                const bool lagged = row.lag > 0.0 && row.step - row.lag < end && row.step + row.lag > start;
                if (lagged)
                    continue;
                // The gas noise averages over the segment's samples; each 0.1 % of O2 is about
                // VE/1000 L/min of uptake.
                const double samples = segment * mbtable::RATE;
                const double tolerance = 1.0e-3 * vo2 + 4.0 * row.noise / std::sqrt(samples) * ve / 100.0 * 2.0;
                const std::vector<double>& r = out[k];
                EXPECT_NEAR(ve, r[11], 1.0e-3 * ve) << "segment " << k;
                EXPECT_NEAR(vo2, r[2], tolerance) << "segment " << k;
                EXPECT_NEAR(vco2, r[3], tolerance) << "segment " << k;
                EXPECT_NEAR(vco2 / vo2, r[6], 2.0 * tolerance / vo2) << "segment " << k;
                EXPECT_NEAR(vo2 * 1000.0 / mbtable::WEIGHT, r[4], tolerance * 1000.0 / mbtable::WEIGHT) << "segment " << k;
                EXPECT_NEAR(90.0, r[13], 1e-6);
                EXPECT_NEAR(120.0, r[12], 1e-6);
            }
        }
}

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
void ExpiredGas(const BreathRow& row, double u, double& o2, double& co2)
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
void EndTidal(const BreathRow& row, double& o2, double& co2)
{
    const long period = std::lround(60.0 * RATE / row.rr);
    const long te = period - 2 * period / 5;
    ExpiredGas(row, (1.0 - std::cos(M_PI * (te - 0.5) / te)) / 2.0, o2, co2);
}

BreathTruth TruthOf(const BreathRow& row)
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

Channels BreathTrain(const BreathRow& row, long n, unsigned seed)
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

TEST(MetabolicTable, BreathByBreathGivesTheUptakeOfEveryRow)
{
    const std::vector<mbtable::BreathRow> rows{
        {"rest", 12.0, 0.6, 1.2, 0.0, 0, 0, 1.0, 0},
        {"normal", 15.0, 0.8, 1.1, 0.0, 0, 0, 1.0, 0},
        {"exercise", 30.0, 2.5, 0.95, 0.0, 0, 0, 1.0, 0},
        {"low RER", 12.0, 0.6, 1.45, 0.0, 0, 0, 1.0, 0},
        {"gas lags", 15.0, 0.8, 1.1, 0.0, 30, 40, 1.0, 0},
        {"volume in mL", 15.0, 0.8, 1.1, 0.0, 30, 40, 0.001, 0},
        {"opens mid breath", 15.0, 0.8, 1.1, 0.0, 30, 40, 1.0, 170},
        {"noisy rest", 12.0, 0.6, 1.2, 0.02, 30, 40, 1.0, 0},
        {"noisy", 15.0, 0.8, 1.1, 0.05, 30, 40, 1.0, 0},
        {"noisy exercise", 30.0, 2.5, 0.95, 0.05, 30, 40, 1.0, 90},
    };
    // Rest, then exercise from 60 s on: the rows wholly before and wholly after the step.
    const mbtable::BreathRow exercise{"exercise", 30.0, 2.5, 0.95, 0.02, 30, 40, 1.0, 0};
    const mbtable::BreathRow stepRows[]{{"rest to exercise", 12.0, 0.6, 1.2, 0.02, 30, 40, 1.0, 0, &exercise, 60.0},
                                        {"exercise to rest", 30.0, 2.5, 0.95, 0.02, 30, 40, 1.0, 0, &rows[0], 60.0}};
    const long n = static_cast<long>(150.0 * mbtable::RATE);
    std::vector<mbtable::BreathRow> all = rows;
    all.insert(all.end(), std::begin(stepRows), std::end(stepRows));
    for (const mbtable::BreathRow& row : all)
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << row.name << ", seed " << seed);
            const mbtable::Channels c = mbtable::BreathTrain(row, n, seed);
            std::vector<std::vector<double>> out;
            std::vector<wxString> texts;
            CAutoMarkCalculation().MetabolicRows({mbtable::FIO2, mbtable::FICO2, 30.0, mbtable::WEIGHT, 0.0, 0.0, 0.0},
                                                 c.o2, c.co2, c.volume, c.hr, c.power, out, texts, mbtable::RATE, 0,
                                                 nullptr, {}, row.litres);
            ASSERT_GE(out.size(), 3u);
            size_t checked = 0;
            for (size_t k = 0; k < out.size(); ++k) {
                const std::vector<double>& r = out[k];
                // A 30-s row spans about 15 s either side of its time.
                if (std::fabs(r[1] - row.stepAt) < 20.0)
                    continue;
                const mbtable::BreathRow& breathing = row.after && r[1] > row.stepAt ? *row.after : row;
                const mbtable::BreathTruth truth = mbtable::TruthOf(breathing);
                ++checked;
                // Within 1 % (a lab's metabolic cart is trusted to 2-3 %).
                EXPECT_NEAR(breathing.rr, r[12], 1e-3 * breathing.rr) << "segment " << k;
                EXPECT_NEAR(truth.ve * breathing.rr, r[14], 0.01 * truth.ve * breathing.rr) << "segment " << k;
                EXPECT_NEAR(truth.vo2, r[2], 0.01 * truth.vo2) << "segment " << k;
                EXPECT_NEAR(truth.vco2, r[3], 0.01 * truth.vco2) << "segment " << k;
                EXPECT_NEAR(truth.vco2 / truth.vo2, r[6], 0.01 * truth.vco2 / truth.vo2) << "segment " << k;
                // End-tidal gas within 0.05 % (the noise's widest draws lie 0.1 % off).
                double etO2, etCo2;
                mbtable::EndTidal(breathing, etO2, etCo2);
                EXPECT_NEAR(etO2, r[9], 0.05) << "segment " << k;
                EXPECT_NEAR(etCo2, r[10], 0.05) << "segment " << k;
            }
            EXPECT_GE(checked, 2u);
        }
}

// Gas recorded as fractions (0-1) reads as the same recording in percent, in both modes; and an
// uptake below 0 (an inspired O2 entered below the expired one, an O2 analyser that reads room air
// throughout) has a ratio that is no number.
TEST(MetabolicTable, GasFractionsAndAnUptakeBelowZero)
{
    const mbtable::Exchange rest{0.30, 0.25, 8.0};
    const mbtable::McRow chamber{"rest", rest, rest, 1.0e9, 0.02, 0.0, 1.0};
    const mbtable::BreathRow breaths{"normal", 15.0, 0.8, 1.1, 0.02, 30, 40, 1.0, 0};
    const mbtable::BreathTruth truth = mbtable::TruthOf(breaths);
    const long n = static_cast<long>(150.0 * mbtable::RATE);
    struct Case
    {
        const char* name;
        int mode;
        double scale; // gas units per percent
        double fio2;
        double vo2, vco2; // L/min; NaN: an uptake below 0
    };
    const double below = std::nan("");
    const Case cases[] = {{"chamber, fractions", 1, 0.01, mbtable::FIO2, rest.vo2, rest.vco2},
                          {"breaths, fractions", 0, 0.01, mbtable::FIO2, truth.vo2, truth.vco2},
                          {"chamber, inspired O2 15 %", 1, 1.0, 15.0, below, below},
                          {"breaths, O2 reading room air", 0, -1.0, mbtable::FIO2, below, below}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mbtable::Channels ch = c.mode == 1 ? mbtable::MixingChamber(chamber, n, 1) : mbtable::BreathTrain(breaths, n, 1);
        // A negative scale: the O2 reads room air.
        for (float& v : ch.o2)
            v = static_cast<float>(c.scale < 0.0 ? mbtable::FIO2 : v * c.scale);
        for (float& v : ch.co2)
            v = static_cast<float>(v * std::fabs(c.scale));
        std::vector<std::vector<double>> out;
        std::vector<wxString> texts;
        CAutoMarkCalculation().MetabolicRows({c.fio2, mbtable::FICO2, 30.0, mbtable::WEIGHT, 0.0, 0.0, 0.0}, ch.o2, ch.co2,
                                             ch.volume, ch.hr, ch.power, out, texts, mbtable::RATE, c.mode, nullptr, {},
                                             1.0);
        ASSERT_GE(out.size(), 3u);
        for (const std::vector<double>& r : out) {
            if (std::isnan(c.vo2)) {
                EXPECT_LT(r[2], 0.0);
                EXPECT_TRUE(std::isnan(r[6])) << "RER " << r[6];
                continue;
            }
            EXPECT_NEAR(c.vo2, r[2], 0.01 * c.vo2);
            EXPECT_NEAR(c.vco2, r[3], 0.01 * c.vco2);
            EXPECT_NEAR(c.vco2 / c.vo2, r[6], 0.015 * c.vco2 / c.vo2);
            // The expired gas shown in percent.
            EXPECT_GT(r[9], 14.0);
            EXPECT_GT(r[10], 1.0);
        }
    }
}
