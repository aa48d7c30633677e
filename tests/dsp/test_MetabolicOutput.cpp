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
