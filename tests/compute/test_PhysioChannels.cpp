// Spirometry, metabolic, PV-loop and sonomicrometry channels on stored data.
#include "StoredRunner.h"

#include "model/CChannelUnitsSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using computetest::RunStored;
using computetest::Settings;

namespace {

constexpr double kPhysioPi = 3.14159265358979323846;

std::deque<float> PhysioConstant(int n, float v)
{
    return std::deque<float>(static_cast<size_t>(n), v);
}

// Spirometer volume of flow `flow` at 100 samples per second.
std::deque<float> Volume(int sub, std::initializer_list<double> params, std::vector<double> extra,
                         const std::deque<float>& flow)
{
    return RunStored(Settings(4, sub, {0}, params, std::move(extra)), 100.0, {{0, flow}}).out;
}

// Volume added per sample by a constant flow f through the flow-head polynomial (gain 1).
double Step(double f)
{
    return f * (9.0 - 1.05 * f * f) / 100.0;
}

} // namespace

TEST(StoredSpirometer, BaselineAndLinearGrowth)
{
    // 0 for the first 50 samples, then 0.5: the baseline (0.2 s) is 0 and the volume grows by
    // G * step once the smoothing window (7 samples) has passed the step.
    std::deque<float> flow = PhysioConstant(400, 0.5f);
    std::fill_n(flow.begin(), 50, 0.0f);
    const std::deque<float> v = Volume(1, {0, 0, 0.2, 0}, {}, flow);
    ASSERT_EQ(v.size(), 400u);
    EXPECT_EQ(v[46], 0.0f);
    for (size_t i = 60; i < 399; ++i)
        ASSERT_NEAR(v[i + 1] - v[i], 1.3 * Step(0.5), 1e-4) << i;

    // A fixed baseline (extra[6] > 0): 0.1 is subtracted from every smoothed sample.
    const std::vector<double> fixed = {760, 25, 0, 0, 25, 0, 1};
    const std::deque<float> rest = Volume(1, {0, 0, 0.1, 0}, fixed, PhysioConstant(100, 0.1f));
    // (0.1f differs from 0.1 by 1.5e-9.)
    for (float v : rest)
        ASSERT_NEAR(v, 0.0f, 1e-6);
    const std::deque<float> lifted = Volume(1, {0, 0, 0.1, 0}, fixed, PhysioConstant(100, 0.6f));
    EXPECT_NEAR(lifted[10], 1.3 * (Step(0.5) / 2.0 + 10.0 * Step(0.5)), 1e-5);
}

TEST(StoredSpirometer, GasConditionsScaleInspirationAndExpiration)
{
    const std::deque<float> in = PhysioConstant(50, 0.5f);
    const std::deque<float> out = PhysioConstant(50, -0.5f);
    auto ratio = [](const std::deque<float>& a, const std::deque<float>& b) { return a[49] / b[49]; };
    const std::vector<double> gas = {760, 25, 0};
    // STPD at 760 mmHg, 25 degrees, X = 0: G times 273 / 298.
    EXPECT_NEAR(ratio(Volume(2, {}, gas, in), Volume(1, {}, gas, in)), 273.0 / 298.0, 1e-6);
    // "ATP Vol.- HumanBody" scales expiration by 0.87 and leaves inspiration.
    EXPECT_NEAR(ratio(Volume(0, {}, gas, out), Volume(1, {}, gas, out)), 0.87, 1e-6);
    EXPECT_NEAR(ratio(Volume(0, {}, gas, in), Volume(1, {}, gas, in)), 1.0, 1e-6);
    // Below 15 degrees the water-vapour pressure is 0: F = (760 - 0) / (760 - X).
    const std::vector<double> cold = {760, 10, 10, 0, 10};
    EXPECT_NEAR(ratio(Volume(2, {}, cold, in), Volume(1, {}, cold, in)), 273.0 / 283.0 * 750.0 / 760.0, 1e-6);
    EXPECT_NEAR(ratio(Volume(2, {}, cold, out), Volume(1, {}, cold, out)), 273.0 / 283.0, 1e-6);
    // Above 40 degrees the last entry, 55.3 mmHg.
    const std::vector<double> hot = {760, 25, 0, 0, 45};
    EXPECT_NEAR(ratio(Volume(2, {}, hot, out), Volume(1, {}, hot, out)),
                273.0 / 298.0 * 298.0 / 318.0 * (760.0 - 55.3) / 760.0, 1e-6);
    // Values that would divide by zero leave that correction out (PB = X, absolute zero).
    for (const std::vector<double>& bad : {std::vector<double>{760, 25, 760}, {760, -273, 0, 0, -273}}) {
        const std::deque<float> v = Volume(2, {}, bad, out);
        for (float x : v)
            ASSERT_TRUE(std::isfinite(x));
    }
    // A calibration table with a flow step of 0 falls back to the polynomial.
    std::vector<double> table = {760, 25, 0, 3, 25, 0, 0, 0.0, 0, 0, 0, 0, 0, 2, 3, 4, 5};
    EXPECT_NEAR(Volume(1, {}, table, in)[49], Step(0.5) * 49.5, 1e-4);
    table[7] = 0.5; // flow 0.5 is step 1 of the inspiratory half: coefficient 3
    EXPECT_NEAR(Volume(1, {}, table, in)[49], 50 * 1.0 * 3.0 / 100.0, 1e-4);
}

TEST(StoredSpirometer, ResetModes)
{
    // 1 Hz sine flow with a half-sample phase, so no sample is exactly 0. Expiration is scaled
    // by 0.87, so without a reset the volume drifts upwards by cycle.
    std::deque<float> flow;
    for (int i = 0; i < 500; ++i)
        flow.push_back(static_cast<float>(0.5 * std::sin(2.0 * kPhysioPi * (i + 0.5) / 100.0)));
    const std::deque<float> free = Volume(0, {0, 0, 0, 0}, {}, flow);
    const std::deque<float> reset = Volume(0, {0, 2, 0, 0}, {}, flow);
    for (size_t i = 101; i < 500; ++i) {
        if (flow[i - 1] < 0.0f && flow[i] > 0.0f) {
            EXPECT_LT(std::fabs(reset[i]), 0.01) << i;
            EXPECT_GT(free[i], 0.1) << i;
        }
    }
    // Decay (mode 3) shrinks the volume towards 0 without flipping its sign.
    std::deque<float> puff = PhysioConstant(300, 0.0f);
    std::fill_n(puff.begin() + 10, 100, 0.5f);
    const std::deque<float> decay = Volume(1, {0.5, 3, 0, 0}, {}, puff);
    const float peak = *std::max_element(decay.begin(), decay.end());
    EXPECT_GT(peak, 0.1f);
    EXPECT_GE(*std::min_element(decay.begin(), decay.end()), 0.0f);
    EXPECT_LT(decay.back(), peak * 0.05f);
}

TEST(StoredMetabolic, GasExchangeAndExchangeRatio)
{
    // No breaths: VO2 stays 0.
    auto r = RunStored(Settings(4, 3, {0, 1}, {20, 19}, {70, 21}), 100.0,
                       {{0, PhysioConstant(500, 20.9f)}, {1, PhysioConstant(500, 1.0f)}});
    EXPECT_EQ(r.out, PhysioConstant(500, 0.0f));

    // RER type 0 of equal series: 1 after the first h = 10 samples, which are 0.
    const std::deque<float> gas = PhysioConstant(200, 0.3f);
    r = RunStored(Settings(4, 5, {0, 1}, {2.0, 0, 0, 0}), 10.0, {{0, gas}, {1, gas}});
    ASSERT_EQ(r.out.size(), 200u);
    EXPECT_EQ(r.edge, 10);
    for (size_t i = 0; i < 200; ++i)
        ASSERT_EQ(r.out[i], i < 10 ? 0.0f : 1.0f) << i;
    // Averaging longer than the data, or no averaging time: empty. Type 2: zeros.
    EXPECT_TRUE(RunStored(Settings(4, 5, {0, 1}, {30.0, 0, 0, 0}), 10.0, {{0, gas}, {1, gas}}).out.empty());
    EXPECT_TRUE(RunStored(Settings(4, 5, {0, 1}, {0.0, 0, 0, 0}), 10.0, {{0, gas}, {1, gas}}).out.empty());
    EXPECT_EQ(RunStored(Settings(4, 5, {0, 1}, {2.0, 0, 2, 0}), 10.0, {{0, gas}, {1, gas}}).out, PhysioConstant(200, 0.0f));

    // Type 1, closed chamber: O2 falls 0.01 and CO2 rises 0.02 per sample; over a delay of
    // 0.1 min (60 samples) the ratio of the changes is 2.
    std::deque<float> o2, co2;
    for (int i = 0; i < 300; ++i) {
        o2.push_back(20.0f - 0.01f * i);
        co2.push_back(0.02f * i);
    }
    r = RunStored(Settings(4, 5, {0, 1}, {2.0, 0, 1, 0.1}), 10.0, {{0, o2}, {1, co2}});
    ASSERT_EQ(r.out.size(), 300u);
    EXPECT_EQ(r.edge, 40);
    for (float v : r.out)
        ASSERT_NEAR(v, 2.0f, 1e-3);
    // A delay beyond the data: empty.
    EXPECT_TRUE(RunStored(Settings(4, 5, {0, 1}, {2.0, 0, 1, 10.0}), 10.0, {{0, o2}, {1, co2}}).out.empty());
}

TEST(StoredMetabolic, EnergyOfStages)
{
    const std::deque<float> speed = PhysioConstant(20000, 2.0f);
    // "Estimated Power": (1 min, 50), a stage without duration (skipped), (2 min, 100).
    auto r = RunStored(Settings(4, 6, {0}, {2, 0.5, 0}, {1, 50, 0, 77, 2, 100}), 100.0, {{0, speed}});
    ASSERT_EQ(r.out.size(), 20000u);
    EXPECT_EQ(r.out[0], 50.0f);
    EXPECT_EQ(r.out[5999], 50.0f);
    EXPECT_EQ(r.out[6000], 100.0f);
    EXPECT_EQ(r.out[17999], 100.0f);
    EXPECT_EQ(r.out[18000], 0.0f);
    // "Ergometer" and "Threadmill" with a source B, sample by sample.
    const std::deque<float> b = PhysioConstant(20000, 30.0f);
    r = RunStored(Settings(4, 6, {0, 1}, {0, 0.5, 1}), 100.0, {{0, speed}, {1, b}});
    EXPECT_NEAR(r.out[12345], 30.0 * 6.0 * 0.5 * 2.0, 1e-4);
    r = RunStored(Settings(4, 6, {0, 1}, {0, 0.5, 2}), 100.0, {{0, speed}, {1, b}});
    EXPECT_NEAR(r.out[12345], 0.5 * std::sin(30.0 * 3.14159 / 180.0) * 2.0, 1e-6);
    // "Manual" ergometer: the stage's resistance, then 0.
    r = RunStored(Settings(4, 6, {0}, {1, 0.5, 1}, {1, 4}), 100.0, {{0, speed}});
    EXPECT_NEAR(r.out[5999], 4.0 * 3.0 * 2.0, 1e-5);
    EXPECT_EQ(r.out[6000], 0.0f);
}

TEST(StoredPVLoop, VolumesAndWallStress)
{
    auto r = RunStored(Settings(17, 0, {0}, {10, 2}), 1000.0, {{0, PhysioConstant(5, 20.0f)}});
    EXPECT_EQ(r.out, PhysioConstant(5, 30.0f));
    r = RunStored(Settings(17, 5, {0, 1, 2}), 1000.0,
                  {{0, PhysioConstant(5, 100.0f)}, {1, PhysioConstant(5, 4.0f)}, {2, PhysioConstant(4, 1.0f)}});
    EXPECT_EQ(r.out, PhysioConstant(4, 200.0f));

    // Admittance: calibration points with muscle phase 0 at 3000.
    const std::vector<double> cal = {500, 4, 1000, 3, 2000, 2, 3000, 0, 4000, 0.5, 5000, 0.5, 25, 4.5, 2};
    auto admittance = [&](int sub, float magnitude, float phase, std::vector<double> extra) {
        return RunStored(Settings(17, sub, {0, 1}, {120000, 0, 1635, 2345}, std::move(extra)), 1000.0,
                         {{0, PhysioConstant(3, magnitude)}, {1, PhysioConstant(3, phase)}});
    };
    EXPECT_NEAR(admittance(3, 3000.0f, 0.0f, cal).out[0], 3000.0f, 1e-3);
    EXPECT_NEAR(admittance(4, 3000.0f, 0.0f, cal).out[0], 0.0f, 1e-6);
    // Magnitude 2000 (muscle phase 2) at phase 2: no muscle term, Gb = 2000 cos(2 degrees).
    const double gb = 2000.0 * std::cos(2.0 * 3.14159 / 180.0);
    const double k = 2.0 * 0.0045 * 0.0045 * 1000.0; // 0.0405
    const double p = 25.0 - (2345.0 - 1635.0) * k, q = -25.0 * (2345.0 + 1635.0), rr = 25.0 * 2345.0 * 1635.0;
    const double gamma = (std::sqrt(q * q - 4.0 * p * rr) - q) / (2.0 * p);
    EXPECT_NEAR(admittance(2, 2000.0f, 2.0f, cal).out[0], k * gb / (1.0 - gb / gamma), 1e-3);
    // Without the 15 extras: empty.
    EXPECT_TRUE(admittance(2, 2000.0f, 2.0f, std::vector<double>(cal.begin(), cal.begin() + 14)).out.empty());
}

TEST(StoredSonomicrometry, VolumeAndOutliers)
{
    auto r = RunStored(Settings(20, 0, {0, 1, 2}), 1000.0,
                       {{0, PhysioConstant(6, 10.0f)}, {1, PhysioConstant(6, 10.0f)}, {2, PhysioConstant(5, 10.0f)}});
    ASSERT_EQ(r.out.size(), 5u); // the common length
    EXPECT_NEAR(r.out[0], 0.5235983, 1e-6);
    EXPECT_TRUE(RunStored(Settings(20, 0, {0, 1}), 1000.0, {{0, PhysioConstant(6, 10.0f)}, {1, PhysioConstant(6, 10.0f)}})
                    .out.empty());

    // Range -5 … 5: allowance 0.5. A single spike is replaced by its neighbours' mean; a lasting
    // step is never followed (the last sample is copied as it is).
    CChannelUnitsSettings units;
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    CCompChannelSettings s = Settings(20, 1, {0});
    s.m_units[0] = &units;
    std::deque<float> spike = PhysioConstant(40, 0.0f);
    spike[10] = 3.0f;
    EXPECT_EQ(RunStored(s, 1000.0, {{0, spike}}).out, PhysioConstant(40, 0.0f));
    std::deque<float> step = PhysioConstant(40, 0.0f);
    std::fill(step.begin() + 20, step.end(), 3.0f);
    r = RunStored(s, 1000.0, {{0, step}});
    EXPECT_EQ(std::deque<float>(r.out.begin(), r.out.end() - 1), PhysioConstant(39, 0.0f));
    EXPECT_EQ(r.out.back(), 3.0f);
    // Small changes pass; without units settings nothing is allowed beyond the recent steps.
    std::deque<float> ramp;
    for (int i = 0; i < 20; ++i)
        ramp.push_back(0.1f * i);
    EXPECT_EQ(RunStored(s, 1000.0, {{0, ramp}}).out, ramp);
    s.m_units[0] = nullptr;
    EXPECT_EQ(RunStored(s, 1000.0, {{0, spike}}).out, PhysioConstant(40, 0.0f));
    EXPECT_TRUE(RunStored(s, 1000.0, {{0, PhysioConstant(2, 1.0f)}}).out.empty());
}

// A flow of 0.5 sin(2 pi 0.25 t) V through a fixed flow head whose calibration field reads 0.45:
// the field encodes the gain k = 1.3 - 2 x 0.45 / 1.1 = 0.4818 L per volt-second of the head's
// linearised flow 9 f - 1.05 f^3. Over one 2-s inspiration the integrals are
// int f = 4 x 0.5 / pi and int f^3 = 0.125 x 8 / (3 pi), so the ATP breath is
// k (9 x 0.63662 - 1.05 x 0.10610) = 2.7069 L. STPD and BTPS take it to 0 degrees, 760 mmHg dry and
// to 37 degrees, PB saturated (47 mmHg); expired gas at T2, saturated, gets its own temperature
// and vapour pressure.
TEST(StoredSpirometer, BreathVolumesMatchTheClosedFormIntegral)
{
    const double k = 1.3 - 2.0 * 0.45 / 1.1;
    const double atp = k * (9.0 * 4.0 * 0.5 / kPhysioPi - 1.05 * 0.125 * 8.0 / (3.0 * kPhysioPi));
    std::deque<float> flow;
    for (int i = 0; i < 1600; ++i)
        flow.push_back(static_cast<float>(0.5 * std::sin(2.0 * kPhysioPi * 0.25 * i / 100.0)));
    const double pb = 750.0, t1 = 22.0, x = 19.8, t2 = 34.0, w2 = 39.9; // saturated at 22 and 34 degrees
    struct Case
    {
        const char* name;
        int sub;
        double inspired, expired;
    } cases[] = {
        {"ATP syringe", 1, atp, atp},
        {"ATP body", 0, atp, atp * 0.87},
        {"STPD", 2, atp * 273.0 / (t1 + 273.0) * (pb - x) / 760.0, atp * 273.0 / (t2 + 273.0) * (pb - w2) / 760.0},
        {"BTPS", 7, atp * 310.0 / (t1 + 273.0) * (pb - x) / (pb - 47.0),
         atp * 310.0 / (t2 + 273.0) * (pb - w2) / (pb - 47.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::deque<float> v = Volume(c.sub, {0, 0, 0, 0.45}, {pb, t1, x, 0, t2}, flow);
        ASSERT_EQ(v.size(), 1600u);
        // The breath from 4 s: inspiration to 6 s, expiration to 8 s.
        EXPECT_NEAR(v[600] - v[400], c.inspired, 0.002 * c.inspired);
        EXPECT_NEAR(v[600] - v[800], c.expired, 0.002 * c.expired);
    }
}
