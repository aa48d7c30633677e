#include "common/Clock.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CMark.h"
#include "model/COfflineCalcData.h"

#include "PerCycleSignals.h"

#include <support/RecordingProgress.h>

#include <gtest/gtest.h>

#include <cmath>
#include <list>

namespace {

using signals::PI;

// ---- Respiratory cycles ----------------------------------------------------------------------

constexpr float RESP_RATE = 100.0f;
constexpr double VT = 0.5;
constexpr double COMPLIANCE = 0.1;
constexpr double RESISTANCE = 20.0;

struct Breathing
{
    std::deque<float> volume, flow, pressure;
};

// Volume VT/2·(1 - cos 2πft) at 0.25 Hz, its flow, and the airway pressure V / C + R·F.
Breathing Breaths()
{
    Breathing b;
    const double w = 2.0 * PI * 0.25;
    b.volume = signals::Sample(1600, [&](long i) { return VT / 2.0 * (1.0 - std::cos(w * i / RESP_RATE)); });
    b.flow = signals::Sample(1600, [&](long i) { return VT / 2.0 * w * std::sin(w * i / RESP_RATE); });
    for (size_t i = 0; i < b.volume.size(); ++i)
        b.pressure.push_back(
            static_cast<float>(b.volume[i] / COMPLIANCE + RESISTANCE * static_cast<double>(b.flow[i])));
    return b;
}

COfflineCalcData RespSettings(double endOfBreath, double isovolume)
{
    COfflineCalcData s;
    s.m_params = {endOfBreath, isovolume, 3.0};
    return s;
}

} // namespace

TEST(AutoMarkRESP, BreathWithPressure)
{
    const Breathing b = Breaths();
    const std::vector<double> r = CAutoMarkCalculation().CalculateRESPParametersForCycle(
        RespSettings(1.0, 50.0), b.volume, b.flow, b.pressure, RESP_RATE, 400, 800, 1200);
    ASSERT_EQ(17u, r.size());
    EXPECT_DOUBLE_EQ(4.0, r[1]);
    EXPECT_DOUBLE_EQ(15.0, r[2]);
    EXPECT_NEAR(VT, r[4], 1e-6);
    EXPECT_NEAR(15.0 * VT, r[3], 1e-5);
    const double peakFlow = VT / 2.0 * 2.0 * PI * 0.25;
    EXPECT_NEAR(peakFlow, r[5], 1e-4); // inspiration: the largest flow
    EXPECT_NEAR(-peakFlow, r[6], 1e-4);
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(r[7]));
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(r[8]));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(r[9]));
    EXPECT_NEAR(COMPLIANCE, r[11], 1e-3 * COMPLIANCE);
    EXPECT_NEAR(RESISTANCE, r[12], 0.01 * RESISTANCE);
    EXPECT_NEAR(1.0 / RESISTANCE, r[13], 0.01 / RESISTANCE);
    EXPECT_NEAR(500.0, r[15], 1.0);
    EXPECT_NEAR(700.0, r[16], 1.0);
    // The volume stays below 1 % of its maximum for 12.75 samples on either side of the breath
    // end: apnoea 0.25 s give or take a sample.
    EXPECT_NEAR(0.25, r[10], 0.015);
}

TEST(AutoMarkRESP, MissingPressureAndUncrossedIsovolume)
{
    const Breathing b = Breaths();
    const std::deque<float> none;
    const std::vector<double> r = CAutoMarkCalculation().CalculateRESPParametersForCycle(
        RespSettings(1.0, 50.0), b.volume, b.flow, none, RESP_RATE, 400, 800, 1200);
    // Without a pressure compliance, resistance and conductance are not measured: empty cells.
    for (size_t k : {11u, 12u, 13u})
        EXPECT_TRUE(std::isnan(r[k])) << k;
    for (size_t k : {15u, 16u})
        EXPECT_EQ(0.0, r[k]) << k;
    EXPECT_NEAR(VT, r[4], 1e-6);

    // An isovolume level at the volume maximum is crossed at most once.
    const std::vector<double> once = CAutoMarkCalculation().CalculateRESPParametersForCycle(
        RespSettings(1.0, 100.0), b.volume, b.flow, b.pressure, RESP_RATE, 400, 800, 1200);
    EXPECT_TRUE(std::isnan(once[12]));
    EXPECT_TRUE(std::isnan(once[13]));
    EXPECT_NEAR(COMPLIANCE, once[11], 1e-3 * COMPLIANCE);

    // No next breath within c: the apnoea time stays 0.
    EXPECT_EQ(0.0, CAutoMarkCalculation().CalculateRESPParametersForCycle(RespSettings(1.0, 50.0), b.volume, b.flow,
                                                                          b.pressure, RESP_RATE, 400, 800, 800)[10]);

    const std::vector<double> zero(17, 0.0);
    const CAutoMarkCalculation calc;
    COfflineCalcData shortSettings;
    shortSettings.m_params = {1.0};
    EXPECT_EQ(zero, calc.CalculateRESPParametersForCycle(shortSettings, b.volume, b.flow, b.pressure, RESP_RATE, 400,
                                                         800, 1200));
    EXPECT_EQ(zero, calc.CalculateRESPParametersForCycle(RespSettings(1, 50), b.volume, b.flow, b.pressure, RESP_RATE,
                                                         800, 400, 1200));
    EXPECT_EQ(zero, calc.CalculateRESPParametersForCycle(RespSettings(1, 50), b.volume, b.flow, b.pressure, RESP_RATE,
                                                         400, 800, 600));
    const std::deque<float> shortFlow(b.flow.begin(), b.flow.begin() + 600);
    EXPECT_EQ(zero, calc.CalculateRESPParametersForCycle(RespSettings(1, 50), b.volume, shortFlow, b.pressure,
                                                         RESP_RATE, 400, 800, 1200));
}

// ---- Metabolic, breath by breath ---------------------------------------------------------------

namespace {

constexpr float MB_RATE = 100.0f;
constexpr long PERIOD = 400; // breaths every 4 s: RR 15
constexpr double FIO2 = 20.93;
constexpr double FICO2 = 0.04;
constexpr double FEO2 = 16.0;
constexpr double FECO2 = 4.0;
constexpr double END_TIDAL_CO2 = 4.01;

struct Gas
{
    std::deque<float> o2, co2, volume, hr, power;
};

// Breaths of VT litres: expiration over phases 1 … 199 (volume falling to its minimum at 199,
// expired gas FEO2 / FECO2 with the end-tidal peak at 199), inspiration over 200 … 400.
Gas BreathTrain(long size)
{
    Gas g;
    for (long i = 0; i < size; ++i) {
        const long phi = i % PERIOD;
        double v;
        if (phi <= 199)
            v = VT / 2.0 * (1.0 + std::cos(PI * phi / 199.0));
        else
            v = VT / 2.0 * (1.0 - std::cos(PI * (phi - 199) / 201.0));
        const bool expiring = phi >= 1 && phi <= 199;
        g.volume.push_back(static_cast<float>(v));
        g.o2.push_back(static_cast<float>(expiring ? FEO2 : FIO2));
        g.co2.push_back(static_cast<float>(expiring ? (phi == 199 ? END_TIDAL_CO2 : FECO2) : FICO2));
        g.hr.push_back(72.0f);
        g.power.push_back(50.0f);
    }
    return g;
}

COfflineCalcData MbSettings(double seconds)
{
    COfflineCalcData s;
    s.m_params = {FIO2, FICO2, seconds, 75.0, 0.0, 0.0, 0.0};
    return s;
}

// VO2 and VCO2 per minute (ml) of the breath train, from the definitions of the row: the mixed
// expired gas is FEO2 and FECO2 but for the last step of each expiration, which carries the
// end-tidal 0.01 % more over its share (1 - cos(pi / 199)) / 2 of the tidal volume.
void ExpectedUptake(double& vo2, double& vco2)
{
    const double n2i = 100.0 - (FIO2 + FICO2);
    const double co2 = FECO2 + (END_TIDAL_CO2 - FECO2) * (1.0 - std::cos(PI / 199.0)) / 2.0;
    const double n2e = 100.0 - (FEO2 + co2);
    vo2 = 15.0 * 10.0 * (FIO2 * n2e / n2i - FEO2) * VT;
    vco2 = 15.0 * 10.0 * (co2 - FICO2 * n2e / n2i) * VT;
}

std::list<CMark> Marks(std::initializer_list<std::pair<const char*, int>> marks)
{
    std::list<CMark> out;
    for (const auto& [text, point] : marks)
        out.emplace_back(wxString(text), 0, point, -1, false);
    return out;
}

} // namespace

TEST(AutoMarkMetabolic, BreathByBreathRows)
{
    const Gas g = BreathTrain(60 * 100); // 15 breaths in 60 s
    const std::list<CMark> marks = Marks({{"a", 100}, {"b", 2500}, {"c", 2600}, {"z", 5900}});
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    CAutoMarkCalculation().CalculateMetabolicOutput(MbSettings(20.0), g.o2, g.co2, g.volume, g.hr, g.power, rows,
                                                    texts, MB_RATE, 0, nullptr, &marks);
    // CO2 peaks at 199 + 400k; segments of 2000 samples from peak 1 (599): the closing breaths
    // end at 2999 and 4999.
    ASSERT_EQ(2u, rows.size());
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("ab", texts[0]); // marks in [0, 2599)
    EXPECT_EQ("c", texts[1]);  // marks in [2599, 4599)
    double vo2, vco2;
    ExpectedUptake(vo2, vco2);
    for (const std::vector<double>& r : rows) {
        ASSERT_EQ(19u, r.size());
        EXPECT_NEAR(15.0, r[12], 1e-4);
        EXPECT_NEAR(VT, r[11], 1e-5);
        EXPECT_NEAR(15.0 * VT, r[14], 1e-4);
        EXPECT_NEAR(15.0 * VT, r[13], 1e-4);
        EXPECT_NEAR(FEO2, r[9], 1e-5);
        // End-tidal CO2: the plateau's level at its end, which the last sample's 0.01 % above
        // it moves by no more than one sample of the line through the plateau's last third.
        EXPECT_NEAR(FECO2, r[10], 0.001);
        EXPECT_NEAR(72.0, r[16], 1e-9);
        EXPECT_NEAR(50.0, r[15], 1e-9);
        // Litres per minute, relative values and energy from millilitres per minute.
        EXPECT_NEAR(vo2 / 1000.0, r[2], 1e-4);
        EXPECT_NEAR(vco2 / 1000.0, r[3], 1e-4);
        EXPECT_NEAR(vo2 / 75.0, r[4], 1e-3);
        EXPECT_NEAR(vco2 / 75.0, r[5], 1e-3);
        EXPECT_NEAR(vco2 / vo2, r[6], 1e-4);
        EXPECT_NEAR(5.46 * vo2 + 1.75 * vco2, r[7], 0.05);
        EXPECT_NEAR(vo2 / 75.0 * 10.0 / 35.0, r[8], 1e-3);
    }
    // Mean of the mid times of the four breaths of the first segment.
    EXPECT_NEAR((799.0 + 1199.0 + 1599.0 + 1999.0) / 4.0 / 100.0, rows[0][1], 1e-9);

    // The explicit form gives the same rows.
    std::vector<std::vector<double>> explicitRows;
    std::vector<wxString> explicitTexts;
    CAutoMarkCalculation().CalculateMetabolicOutput(g.o2, g.co2, g.volume, g.hr, g.power, explicitRows,
                                                    explicitTexts, MB_RATE, FIO2, FICO2, 75.0f, 20.0f, 0, nullptr,
                                                    &marks, 0);
    ASSERT_EQ(rows.size(), explicitRows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < rows[i].size(); ++k)
            EXPECT_NEAR(rows[i][k], explicitRows[i][k], 1e-4 * (1.0 + std::fabs(rows[i][k]))) << i << "/" << k;
}

TEST(AutoMarkMetabolic, SegmentsShorterThanABreathAndMissingChannels)
{
    const Gas g = BreathTrain(20 * 100);
    const std::deque<float> shortHr(g.hr.begin(), g.hr.begin() + 1000);
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    CAutoMarkCalculation().CalculateMetabolicOutput(MbSettings(1.0), g.o2, g.co2, g.volume, shortHr, g.power, rows,
                                                    texts, MB_RATE, 0, nullptr, nullptr);
    // Peaks at 199 … 1799: breaths 599 … 1799 each close their own segment.
    ASSERT_EQ(3u, rows.size());
    for (const std::vector<double>& r : rows) {
        EXPECT_NEAR(15.0, r[12], 1e-4);
        EXPECT_NEAR(VT, r[11], 1e-5);
        EXPECT_EQ(0.0, r[16]);
        EXPECT_NEAR(50.0, r[15], 1e-9);
    }
    EXPECT_EQ(wxString(), texts[0]);
}

TEST(AutoMarkMetabolic, SegmentRateIsBreathsPerMinuteOverItsBreaths)
{
    // Breaths of one-second expirations and end-tidal peaks 1 s into each breath, the breaths
    // alternately 3 s and 5 s long after a first one of 4 s: peaks at 99, 499, 799, 1299, 1599,
    // 2099 … The first segment (17 s from the peak at 499) holds the four breaths ending at 799
    // to 2099: 4 breaths in 16 s are 15 per minute (the mean of their own rates would be 16).
    Gas g;
    for (int k = 0; k < 12; ++k) {
        const long length = k == 0 ? 400 : (k % 2 ? 300 : 500);
        for (long phi = 0; phi < length; ++phi) {
            const bool expiring = phi >= 1 && phi <= 99;
            const double v = phi <= 99 ? VT / 2.0 * (1.0 + std::cos(PI * phi / 99.0))
                                       : VT / 2.0 * (1.0 - std::cos(PI * (phi - 99) / (length - 99.0)));
            g.volume.push_back(static_cast<float>(v));
            g.o2.push_back(static_cast<float>(expiring ? FEO2 : FIO2));
            g.co2.push_back(static_cast<float>(expiring ? (phi == 99 ? END_TIDAL_CO2 : FECO2) : FICO2));
            g.hr.push_back(72.0f);
            g.power.push_back(50.0f);
        }
    }
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    CAutoMarkCalculation().CalculateMetabolicOutput(MbSettings(17.0), g.o2, g.co2, g.volume, g.hr, g.power, rows,
                                                    texts, MB_RATE, 0, nullptr, nullptr);
    ASSERT_GE(rows.size(), 1u);
    EXPECT_NEAR(15.0, rows[0][12], 1e-9);
    // Minute ventilation: the rate times the mean tidal volume.
    EXPECT_NEAR(15.0 * rows[0][11], rows[0][14], 1e-6);
}

TEST(AutoMarkMetabolic, NoRowsWithoutBreathsOrSegments)
{
    const CAutoMarkCalculation calc;
    struct Case
    {
        const char* name;
        long samples;
        double seconds;
        bool flat;
        bool chamberRows;
    };
    const Case cases[] = {
        {"two CO2 peaks", 2 * PERIOD + 1, 1.0, false, true},
        {"shorter than a segment", 20 * 100, 30.0, false, false},
        {"flat CO2", 20 * 100, 1.0, true, true},
        {"segment below one sample", 20 * 100, 0.005, false, false},
        {"segment NaN", 20 * 100, NAN, false, false},
    };
    for (const Case& c : cases) {
        Gas g = BreathTrain(c.samples);
        if (c.flat)
            std::fill(g.co2.begin(), g.co2.end(), 3.0f);
        for (int mode : {0, 1}) {
            std::vector<std::vector<double>> rows;
            std::vector<wxString> texts;
            calc.CalculateMetabolicOutput(MbSettings(c.seconds), g.o2, g.co2, g.volume, g.hr, g.power, rows, texts,
                                          MB_RATE, mode, nullptr, nullptr);
            EXPECT_EQ(mode == 1 && c.chamberRows, !rows.empty()) << c.name << " mode " << mode;
            EXPECT_EQ(rows.size(), texts.size());
        }
    }
    Gas g = BreathTrain(20 * 100);
    // Inspired gas that leaves no nitrogen, or is not a number, gives no rows in either mode.
    for (double fio2 : {100.0, static_cast<double>(NAN)})
        for (int mode : {0, 1}) {
            COfflineCalcData s = MbSettings(1.0);
            s.m_params[0] = fio2;
            s.m_params[1] = 0.0;
            std::vector<std::vector<double>> none;
            std::vector<wxString> noTexts;
            calc.CalculateMetabolicOutput(s, g.o2, g.co2, g.volume, g.hr, g.power, none, noTexts, MB_RATE, mode,
                                          nullptr, nullptr);
            EXPECT_TRUE(none.empty()) << fio2 << " mode " << mode;
        }
    COfflineCalcData shortSettings = MbSettings(1.0);
    shortSettings.m_params.resize(6);
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    calc.CalculateMetabolicOutput(shortSettings, g.o2, g.co2, g.volume, g.hr, g.power, rows, texts, MB_RATE, 0,
                                  nullptr, nullptr);
    EXPECT_TRUE(rows.empty());
    // O2 and volume shorter than CO2: only the common length is read.
    g.o2.resize(1150);
    g.volume.resize(1300);
    calc.CalculateMetabolicOutput(MbSettings(1.0), g.o2, g.co2, g.volume, g.hr, g.power, rows, texts, MB_RATE, 0,
                                  nullptr, nullptr);
    EXPECT_EQ(1u, rows.size());
}

TEST(AutoMarkMetabolic, ProgressCountsSegmentsAndPausesOnTheClock)
{
    CVirtualClock clock(true);
    CScopedClock scoped(clock);
    const Gas g = BreathTrain(20 * 100);
    testsupport::RecordingProgress progress;
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    CAutoMarkCalculation().CalculateMetabolicOutput(MbSettings(1.0), g.o2, g.co2, g.volume, g.hr, g.power, rows,
                                                    texts, MB_RATE, 0, &progress, nullptr);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("Starting Calculations", progress.labelTexts.front());
    // The last segment's count, then the end of the calculation.
    ASSERT_GE(progress.labelTexts.size(), 3u);
    EXPECT_EQ("Calculating Segment # 3", progress.labelTexts[progress.labelTexts.size() - 2]);
    EXPECT_EQ("Done: Calculating Segments", progress.labelTexts.back());
    EXPECT_EQ(std::chrono::milliseconds(30), clock.Now());
}

// ---- Mixing chamber ---------------------------------------------------------------------------

TEST(AutoMarkMetabolic, MixingChamber)
{
    const float rate = 100.0f;
    const long n = 3 * 3000 + 500; // three 30 s segments and a partial one
    const std::deque<float> o2(n, 16.0f), co2(n, 4.0f), hr(n, 80.0f);
    const std::deque<float> volume = signals::Sample(n, [&](long i) { return 10.0 / 60.0 * i / rate; });
    const std::deque<float> shortPower(100, 1.0f);
    const std::list<CMark> marks = Marks({{"x", 10}, {"y", 2999}, {"z", 3000}, {"w", 9100}});
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    COfflineCalcData s;
    s.m_params = {20.93, 0.04, 30.0, 70.0, 0.0, 0.0, 100.0};
    CAutoMarkCalculation().CalculateMetabolicOutput(s, o2, co2, volume, hr, shortPower, rows, texts, rate, 1, nullptr,
                                                    &marks);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("xy", texts[0]);
    EXPECT_EQ("z", texts[1]);
    EXPECT_EQ("", texts[2]);
    // The Haldane transformation of the chamber's steady 16 % O2 and 4 % CO2 at 10 L/min, inhaled
    // air 20.93 % O2 and 0.04 % CO2: the inspired volume is VE times the ratio of the nitrogen
    // fractions, 80 / 79.03; energy 5.46 and 1.75 kcal a day per ml/min.
    const double ve = 10.0, n2 = (100.0 - 16.0 - 4.0) / (100.0 - 20.93 - 0.04);
    const double vo2 = ve * (20.93 * n2 - 16.0) / 100.0;  // 0.5187 L/min
    const double vco2 = ve * (4.0 - 0.04 * n2) / 100.0;   // 0.3960 L/min
    const double ree = 1000.0 * (5.46 * vo2 + 1.75 * vco2); // 3525 kcal/day
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<double>& r = rows[i];
        ASSERT_EQ(16u, r.size());
        EXPECT_NEAR(ve, r[11], 1e-3) << "segment " << i; // every segment, the first from volume 0
        EXPECT_NEAR(vo2, r[2], 1e-4);
        EXPECT_NEAR(vco2, r[3], 1e-4);
        EXPECT_NEAR(vco2 / vo2, r[6], 1e-4);
        EXPECT_NEAR(ree, r[7], 1.0);
        EXPECT_NEAR(r[2] * 1000.0 / 70.0, r[4], 1e-9);
        EXPECT_NEAR(r[3] * 1000.0 / 70.0, r[5], 1e-9);
        EXPECT_NEAR(r[4] * 10.0 / 35.0, r[8], 1e-9);
        EXPECT_NEAR(16.0, r[9], 1e-9);
        EXPECT_NEAR(4.0, r[10], 1e-9);
        EXPECT_EQ(0.0, r[12]); // power shorter than CO2
        EXPECT_NEAR(80.0, r[13], 1e-9);
        EXPECT_DOUBLE_EQ((3000.0 * (i + 1) - 1500.0) / rate, r[1]);
    }
}
