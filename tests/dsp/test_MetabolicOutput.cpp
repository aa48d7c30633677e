// Metabolic rows over a table of generated recordings whose oxygen uptake and carbon-dioxide
// output are known: the gas and volume channels are made from a mass balance (nitrogen neither
// taken up nor given off), so each row is checked against the uptake the generator was given.

#include "dsp/CAutoMarkCalculation.h"
#include "support/MetabolicBreaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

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

// Gas recorded as fractions (0-1) reads as the same recording in percent, in both modes and
// whichever of the two gases is the fraction (the CO2 judged by its rise against the O2's fall, so
// that a hood's CO2 in percent, below 1 throughout, stays percent); the CO2's unit decides only
// where the O2 does not fall. An uptake below 0 (an inspired O2 entered below the expired one, an
// O2 analyser that reads room air throughout) is no number, nor are the columns made from it
// (Rel.VO2, RER, REE, METS); Rel.VCO2 stays. An output below 0 (an inspired CO2 entered above the
// expired one) is no number, nor are Rel.VCO2, RER and REE, while the uptake stays what the gas
// gives.
TEST(MetabolicTable, GasUnitsAndAnUptakeBelowZero)
{
    const mbtable::Exchange rest{0.30, 0.25, 8.0};
    const mbtable::Exchange hood{0.30, 0.25, 40.0}; // CO2 0.66 %, O2 20.18 %
    const mbtable::McRow chamber{"rest", rest, rest, 1.0e9, 0.02, 0.0, 1.0};
    const mbtable::McRow diluted{"hood", hood, hood, 1.0e9, 0.01, 0.0, 1.0};
    const mbtable::BreathRow breaths{"normal", 15.0, 0.8, 1.1, 0.02, 30, 40, 1.0, 0};
    const mbtable::BreathTruth truth = mbtable::TruthOf(breaths);
    const long n = static_cast<long>(150.0 * mbtable::RATE);
    const double below = std::nan("");
    const double roomAir = -1.0; // the O2 reads the inspired O2 throughout
    const double some = -2.0;
    // The chamber's rest with an inspired CO2 entered as 5 %: its expired gas (from the mass
    // balance of the generator) under the nitrogen correction of the inspired gas as entered.
    const double ve = rest.vi - rest.vo2 + rest.vco2;
    const double feo2 = (rest.vi * mbtable::FIO2 / 100.0 - rest.vo2) / ve * 100.0;
    const double feco2 = (rest.vi * mbtable::FICO2 / 100.0 + rest.vco2) / ve * 100.0;
    const double n2 = (100.0 - feo2 - feco2) / (100.0 - mbtable::FIO2 - 5.0);
    const double vo2At5 = (mbtable::FIO2 * n2 - feo2) * ve / 100.0; // 0.412 L/min
    struct Case
    {
        const char* name;
        int mode;
        const mbtable::McRow* chamber;
        double o2Scale, co2Scale; // gas units per percent
        double fio2;
        double fico2;
        bool co2UnitFraction;
        double vo2, vco2; // L/min; NaN: below 0, so no number; `some`: a number not checked
        bool o2Fraction, co2Fraction; // as read
    };
    const Case cases[] = {
        {"chamber, percent", 1, &chamber, 1.0, 1.0, mbtable::FIO2, mbtable::FICO2, false, rest.vo2, rest.vco2, false, false},
        {"chamber, fractions", 1, &chamber, 0.01, 0.01, mbtable::FIO2, mbtable::FICO2, false, rest.vo2, rest.vco2, true, true},
        {"chamber, O2 % beside CO2 fraction", 1, &chamber, 1.0, 0.01, mbtable::FIO2, mbtable::FICO2, false, rest.vo2, rest.vco2, false, true},
        {"chamber, O2 fraction beside CO2 %", 1, &chamber, 0.01, 1.0, mbtable::FIO2, mbtable::FICO2, false, rest.vo2, rest.vco2, true, false},
        {"hood, percent", 1, &diluted, 1.0, 1.0, mbtable::FIO2, mbtable::FICO2, false, hood.vo2, hood.vco2, false, false},
        {"hood, O2 fraction beside CO2 %", 1, &diluted, 0.01, 1.0, mbtable::FIO2, mbtable::FICO2, false, hood.vo2, hood.vco2, true, false},
        {"hood, O2 % beside CO2 fraction", 1, &diluted, 1.0, 0.01, mbtable::FIO2, mbtable::FICO2, false, hood.vo2, hood.vco2, false, true},
        {"breaths, percent", 0, nullptr, 1.0, 1.0, mbtable::FIO2, mbtable::FICO2, false, truth.vo2, truth.vco2, false, false},
        {"breaths, fractions", 0, nullptr, 0.01, 0.01, mbtable::FIO2, mbtable::FICO2, false, truth.vo2, truth.vco2, true, true},
        {"breaths, O2 % beside CO2 fraction", 0, nullptr, 1.0, 0.01, mbtable::FIO2, mbtable::FICO2, false, truth.vo2, truth.vco2, false, true},
        {"breaths, O2 fraction beside CO2 %", 0, nullptr, 0.01, 1.0, mbtable::FIO2, mbtable::FICO2, false, truth.vo2, truth.vco2, true, false},
        {"chamber, inspired O2 15 %", 1, &chamber, 1.0, 1.0, 15.0, mbtable::FICO2, false, below, some, false, false},
        {"chamber, inspired CO2 5 %", 1, &chamber, 1.0, 1.0, mbtable::FIO2, 5.0, false, vo2At5, below, false, false},
        {"breaths, O2 reading room air", 0, nullptr, roomAir, 1.0, mbtable::FIO2, mbtable::FICO2, false, below, some, false, false},
        {"breaths, O2 reading room air, CO2 unit fraction", 0, nullptr, roomAir, 0.01, mbtable::FIO2, mbtable::FICO2, true, below, some, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mbtable::Channels ch = c.mode == 1 ? mbtable::MixingChamber(*c.chamber, n, 1) : mbtable::BreathTrain(breaths, n, 1);
        for (float& v : ch.o2)
            v = static_cast<float>(c.o2Scale == roomAir ? mbtable::FIO2 : v * c.o2Scale);
        for (float& v : ch.co2)
            v = static_cast<float>(v * c.co2Scale);
        std::vector<std::vector<double>> out;
        std::vector<wxString> texts;
        CAutoMarkCalculation::GasReading reading;
        reading.co2_unit_fraction = c.co2UnitFraction;
        CAutoMarkCalculation().MetabolicRows({c.fio2, c.fico2, 30.0, mbtable::WEIGHT, 0.0, 0.0, 0.0}, ch.o2, ch.co2,
                                             ch.volume, ch.hr, ch.power, out, texts, mbtable::RATE, c.mode, nullptr, {},
                                             1.0, &reading);
        EXPECT_TRUE(reading.read);
        EXPECT_EQ(c.o2Fraction, reading.o2_fraction);
        EXPECT_EQ(c.co2Fraction, reading.co2_fraction);
        ASSERT_GE(out.size(), 3u);
        for (const std::vector<double>& r : out) {
            // The expired CO2 in percent, as read: a fraction times 100.
            EXPECT_GT(r[10], c.chamber == &diluted ? 0.3 : 1.0);
            if (std::isnan(c.vo2)) {
                for (int k : {2, 4, 6, 7, 8})
                    EXPECT_TRUE(std::isnan(r[k])) << "column " << k << ": " << r[k];
            } else {
                EXPECT_NEAR(c.vo2, r[2], 0.01 * c.vo2);
                EXPECT_NEAR(c.vo2 * 1000.0 / mbtable::WEIGHT, r[4], 0.01 * c.vo2 * 1000.0 / mbtable::WEIGHT);
                // METS from 3.5 ml/kg/min.
                const double mets = c.vo2 * 1000.0 / mbtable::WEIGHT / 3.5;
                EXPECT_NEAR(mets, r[8], 0.01 * mets);
            }
            if (std::isnan(c.vco2)) {
                for (int k : {3, 5, 6, 7})
                    EXPECT_TRUE(std::isnan(r[k])) << "column " << k << ": " << r[k];
            } else {
                if (c.vco2 != some) {
                    EXPECT_NEAR(c.vco2, r[3], 0.01 * c.vco2);
                }
                EXPECT_GT(r[3], 0.0);
                EXPECT_NEAR(r[3] * 1000.0 / mbtable::WEIGHT, r[5], 1e-9);
            }
            if (std::isnan(c.vo2) || std::isnan(c.vco2) || c.vco2 == some)
                continue;
            EXPECT_NEAR(c.vco2 / c.vo2, r[6], 0.015 * c.vco2 / c.vo2);
            // Energy from the uptake and output (5.46 and 1.75 kcal a day per ml/min).
            const double ree = 1000.0 * (5.46 * c.vo2 + 1.75 * c.vco2);
            EXPECT_NEAR(ree, r[7], 0.01 * ree);
            EXPECT_GT(r[9], 14.0);
        }
    }
}
