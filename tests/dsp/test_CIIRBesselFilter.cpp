/*
 * Checks a filter built of second-order stages from two sides: the stage coefficients, and the
 * output for constants, alternating signs and sines. The filter carries history from sample to
 * sample, so the frequency checks clock in thousands of samples and judge only the end of the run,
 * once the start-up response has died away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/CIIRBesselFilter.h"

namespace {

// The comparison is exact: with b0 at 1 and the rest at 0 a stage returns its input whatever sign
// a1 and a2 are applied with. A NaN coefficient counts as not pass-through.
bool IsPassThrough(const CIIRBesselFilter& f)
{
    for (int i = 0; i < 2; ++i) {
        const auto& s = f.GetStage(i);
        if (s.b0 != 1.0 || s.b1 != 0.0 || s.b2 != 0.0 || s.a1 != 0.0 || s.a2 != 0.0)
            return false;
    }
    return true;
}

// Largest |output| over the last `tail` samples of a sine at `freq` Hz sampled at `rate`.
double SineResidue(CIIRBesselFilter& f, double freq, double rate, int samples, int tail)
{
    double peak = 0.0;
    for (int n = 0; n < samples; ++n) {
        const double y = f.ClockIn(std::sin(2.0 * std::numbers::pi * freq * n / rate));
        if (n >= samples - tail)
            peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

} // namespace

TEST(CIIRBesselFilter, FreshAndResetFiltersPassInputThrough)
{
    CIIRBesselFilter f;
    EXPECT_TRUE(IsPassThrough(f));
    for (double v : {0.0, 1.5, -7.25, 1e6})
        EXPECT_EQ(f.ClockIn(v), v);

    f.SetOnlineFilter(0.05, 0);
    for (int i = 0; i < 10; ++i)
        f.ClockIn(3.0);
    f.Reset();
    EXPECT_TRUE(IsPassThrough(f));
    for (double v : {2.0, -1.0, 0.5})
        EXPECT_EQ(f.ClockIn(v), v); // histories cleared too
}

TEST(CIIRBesselFilter, OnlineFilterAcceptsOnlyUsableRatiosAndModes)
{
    struct Case { double ratio; int mode; bool pass_through; };
    const Case cases[] = {
        {0.3, 0, true},   {0.265, 0, true}, {0.264, 0, false}, {0.25, 0, false},
        {0.25, 1, false}, {0.1, 2, true},   {0.1, -1, true},   {0.0, 0, true},
        {-0.1, 0, true},  {std::numeric_limits<double>::quiet_NaN(), 0, true},
    };
    for (const Case& c : cases) {
        CIIRBesselFilter f;
        // The return value is 1 for refused settings too, so only the stages show whether a filter
        // was set.
        EXPECT_EQ(f.SetOnlineFilter(c.ratio, c.mode), 1);
        EXPECT_EQ(IsPassThrough(f), c.pass_through) << c.ratio << " mode " << c.mode;
        for (int i = 0; i < 2; ++i) {
            const auto& s = f.GetStage(i);
            // A NaN coefficient would satisfy the cases that expect a real filter, so finiteness
            // needs its own check.
            for (double v : {s.b0, s.b1, s.b2, s.a1, s.a2})
                EXPECT_TRUE(std::isfinite(v)) << c.ratio << " mode " << c.mode;
        }
    }
}

TEST(CIIRBesselFilter, LowPassSettlesToConstantInputAndAttenuatesHighFrequencies)
{
    for (double ratio : {0.005, 0.05, 0.125, 0.25, 0.264}) {
        CIIRBesselFilter f;
        f.SetOnlineFilter(ratio, 0);
        double y = 0.0;
        for (int i = 0; i < 20000; ++i)
            y = f.ClockIn(3.7);
        EXPECT_NEAR(y, 3.7, 3.7 * 1e-12) << ratio;
        // Both stages are (1 + z^-1)^2 in the numerator: the Nyquist frequency is blocked.
        f.Reset();
        f.SetOnlineFilter(ratio, 0);
        double peak = 0.0;
        for (int i = 0; i < 20000; ++i) {
            // Alternating signs are a sine at half the sample rate; numerator weights 1, 2, 1 on
            // 1, -1, 1 sum to 0.
            const double out = f.ClockIn(i % 2 ? 1.0 : -1.0);
            if (i > 19000)
                peak = std::max(peak, std::fabs(out));
        }
        EXPECT_LT(peak, 1e-9) << ratio;
    }
}

TEST(CIIRBesselFilter, HighPassIsTheMirroredLowPass)
{
    CIIRBesselFilter hp;
    hp.SetOnlineFilter(0.1, 1);
    for (int i = 0; i < 2; ++i) {
        const auto& s = hp.GetStage(i);
        // Mirrored: b1 negated, so the numerator is (1 - z^-1)^2.
        EXPECT_DOUBLE_EQ(s.b1, -2.0 * s.b0);
        EXPECT_DOUBLE_EQ(s.b2, s.b0);
    }
    // Blocks a constant and passes the Nyquist frequency with the low-pass's DC gain of 1.
    double y_dc = 0.0, y_nyq = 0.0;
    // A second instance keeps the constant and the alternating signal out of each other's
    // histories.
    CIIRBesselFilter hp2;
    hp2.SetOnlineFilter(0.1, 1);
    for (int i = 0; i < 20000; ++i) {
        y_dc = hp.ClockIn(2.0);
        y_nyq = hp2.ClockIn(i % 2 ? 1.0 : -1.0);
    }
    EXPECT_NEAR(y_dc, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(y_nyq), 1.0, 1e-12);
}

TEST(CIIRBesselFilter, NotchRemovesMainsAndItsThirdHarmonic)
{
    const double rate = 1000.0;
    for (double freq : {60.0, 180.0}) {
        CIIRBesselFilter f;
        f.SetNotchFilter(60.0 / rate, 3);
        EXPECT_LT(SineResidue(f, freq, rate, 3000, 500), 1e-4) << freq;
    }
    // Away from the notches the sine keeps roughly its amplitude.
    CIIRBesselFilter f;
    f.SetNotchFilter(60.0 / rate, 3);
    // At 400 of 1000 Hz the sine repeats every five samples, so the sampled peak can read up to 5%
    // below the true amplitude; the bounds leave room for that.
    const double pass = SineResidue(f, 400.0, rate, 3000, 500);
    EXPECT_GT(pass, 0.8);
    EXPECT_LT(pass, 1.3);
}

TEST(CIIRBesselFilter, NotchHarmonicAboveHalfTheRateIsLeftOut)
{
    CIIRBesselFilter f;
    // The ratio is 0.3, so the third harmonic lies at 0.9 of the rate, 180 Hz against a limit of
    // 100 Hz. A notch placed there would fold down and cut 20 Hz instead.
    f.SetNotchFilter(60.0 / 200.0, 3);
    const auto& s2 = f.GetStage(1);
    EXPECT_EQ(s2.b0, 1.0);
    EXPECT_EQ(s2.b1, 0.0);
    EXPECT_EQ(s2.b2, 0.0);
    EXPECT_EQ(s2.a1, 0.0);
    EXPECT_EQ(s2.a2, 0.0);
    EXPECT_DOUBLE_EQ(f.GetStage(0).a2, -0.81);
    EXPECT_LT(SineResidue(f, 60.0, 200.0, 3000, 500), 1e-4);

    CIIRBesselFilter none;
    none.SetNotchFilter(0.06, 0); // no harmonic: stage 2 pass-through
    EXPECT_EQ(none.GetStage(1).b1, 0.0);
    // A non-zero b1 shows the fundamental's notch is still set: cos(2 pi * 0.06) is about 0.93,
    // whereas at a ratio of 0.25 it would vanish.
    EXPECT_NE(none.GetStage(0).b1, 0.0);
}
