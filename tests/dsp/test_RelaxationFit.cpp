// Decay constants fitted towards a known level and the one level several decays head to, checked
// against exponentials made with known constants and levels.
#include "dsp/RelaxationFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// `points` samples one millisecond apart from t = 1 ms of a exp(-t / tau) + level, with Gaussian
// noise of SD `noise` drawn from `seed`.
std::vector<double> Decay(double a, double tau, double level, long points, double noise = 0.0, unsigned seed = 1)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> draw(0.0, noise > 0.0 ? noise : 1.0);
    std::vector<double> v;
    for (long i = 0; i < points; ++i)
        v.push_back(a * std::exp(-static_cast<double>(i + 1) / tau) + level + (noise > 0.0 ? draw(engine) : 0.0));
    return v;
}

std::vector<double> Times(size_t n)
{
    std::vector<double> t;
    for (size_t i = 0; i < n; ++i)
        t.push_back(static_cast<double>(i + 1));
    return t;
}

} // namespace

// With its level known, 280 ms of a 300-ms decay fix its constant (the fit with a free offset
// refuses a constant longer than its stretch); under noise the constant is kept only while its
// standard error stays within the precision asked, and it then lies within three of those errors.
TEST(RelaxationFit, DecayTowardsAKnownLevel)
{
    RelaxationFault fault = RelaxationFault::None;
    const std::vector<double> clean = Decay(300.0, 300.0, 0.0, 280);
    EXPECT_NEAR(FitDecayToKnownLevel(Times(280), clean, 0.01, fault), 300.0, 0.01);
    EXPECT_EQ(fault, RelaxationFault::None);
    EXPECT_EQ(FitExponentialDecay(Times(280), Decay(300.0, 300.0, 100.0, 280), true, fault), -1.0);
    EXPECT_EQ(fault, RelaxationFault::OutsideSpan);

    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        // 3 % noise over 280 ms: within 5 %.
        const double tau = FitDecayToKnownLevel(Times(280), Decay(300.0, 300.0, 0.0, 280, 9.0, seed), 0.05 / 3.0,
                                                fault);
        EXPECT_EQ(fault, RelaxationFault::None);
        EXPECT_NEAR(tau, 300.0, 15.0);
        // 50 ms of it under the same noise fix nothing to 5 %.
        EXPECT_EQ(FitDecayToKnownLevel(Times(50), Decay(300.0, 300.0, 0.0, 50, 9.0, seed), 0.05 / 3.0, fault), -1.0);
        EXPECT_NE(fault, RelaxationFault::None);
    }
    EXPECT_EQ(FitDecayToKnownLevel(Times(2), {2.0, 1.0}, 0.1, fault), -1.0);
    EXPECT_EQ(fault, RelaxationFault::TooFewPoints);
}

// The exponential towards a level of its own: a decay, and a rise (its amplitude negative), give
// back the constant, level and height they were made with on the caller's grid; a grid that ends
// short of the constant has its least at that end and gives none.
TEST(RelaxationFit, ExponentialTowardsALevelOnTheCallersGrid)
{
    struct Case
    {
        double a, tau, level;
        bool offset;
    };
    for (const Case& c : {Case{300.0, 100.0, 50.0, true}, Case{-80.0, 40.0, 400.0, true}, Case{300.0, 100.0, 0.0, false}}) {
        SCOPED_TRACE(c.a);
        const std::vector<double> y = Decay(c.a, c.tau, c.level, 180);
        const ExponentialFit fit =
            FitExponentialTowardsLevel(Times(180), y, y.size(), TauGrid{0.0, std::log(50.0 * 180.0)}, c.offset);
        EXPECT_NEAR(fit.tau, c.tau, 1e-3 * c.tau);
        EXPECT_NEAR(fit.level, c.level, 1e-3 * std::fabs(c.a));
        // The height at the first sample, t = 1 ms.
        EXPECT_NEAR(fit.amplitude, c.a * std::exp(-1.0 / c.tau), 1e-3 * std::fabs(c.a));
        EXPECT_NEAR(fit.residual, 0.0, 1e-6 * c.a * c.a);
    }
    const std::vector<double> y = Decay(300.0, 100.0, 50.0, 180);
    EXPECT_TRUE(std::isnan(FitExponentialTowardsLevel(Times(180), y, y.size(), TauGrid{0.0, std::log(30.0)}).tau));
    EXPECT_TRUE(std::isnan(FitExponentialTowardsLevel(Times(2), {2.0, 1.0}, 2, TauGrid{0.0, 5.0}).tau));
}

// Three decays of one constant from different heights towards one level give that level, each
// decay too short (280 ms of 300) for a fit of its own offset; the level's error shrinks with the
// noise, and a flat stretch has no decay to give one.
TEST(RelaxationFit, OneLevelOfSeveralDecays)
{
    double error = 0.0;
    const std::vector<std::vector<double>> clean = {Decay(300.0, 300.0, 100.0, 280), Decay(420.0, 300.0, 100.0, 280),
                                                    Decay(460.0, 300.0, 100.0, 280)};
    EXPECT_NEAR(CommonDecayLevel(clean, 1.0, &error), 100.0, 1e-3);
    EXPECT_LT(error, 1e-3);

    for (unsigned seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<std::vector<double>> noisy;
        for (const double a : {300.0, 420.0, 460.0})
            noisy.push_back(Decay(a, 300.0, 100.0, 280, 3.0, seed + static_cast<unsigned>(a)));
        const double level = CommonDecayLevel(noisy, 1.0, &error);
        EXPECT_GT(error, 0.0);
        EXPECT_NEAR(level, 100.0, 3.5 * error);
    }
    EXPECT_TRUE(std::isnan(CommonDecayLevel({std::vector<double>(100, 5.0)}, 1.0)));
    EXPECT_TRUE(std::isnan(CommonDecayLevel({}, 1.0)));
}

// Each decay's own level, several fitted side by side: every one heads to the level it was made
// with (within 3.5 of its standard error) and reads it to the last bit as a fit of that decay
// alone does, whatever the lengths beside it (eight of 3 to 900 samples, four at a time); one too
// short to fix it or without a decay has none.
TEST(RelaxationFit, LevelsOfDecaysFittedSideBySide)
{
    std::vector<std::vector<double>> decays;
    std::vector<double> made;
    const long lengths[] = {900, 40, 450, 3, 700, 120, 260};
    for (size_t k = 0; k < std::size(lengths); ++k) {
        made.push_back(80.0 + 10.0 * static_cast<double>(k));
        decays.push_back(Decay(300.0, 150.0 + 30.0 * static_cast<double>(k), made.back(), lengths[k], 2.0,
                               static_cast<unsigned>(k + 1)));
    }
    decays.emplace_back(200, 5.0);
    const std::vector<double> levels = DecayLevels(decays, 1.0);
    ASSERT_EQ(levels.size(), decays.size());
    for (size_t k = 0; k < decays.size(); ++k) {
        SCOPED_TRACE(k);
        double error = 0.0;
        const double alone = CommonDecayLevel({decays[k]}, 1.0, &error);
        // Three samples, 40 ms of a 180-ms decay and a flat line fix no level.
        if (decays[k].size() < 120 || k + 1 == decays.size()) {
            EXPECT_TRUE(std::isnan(levels[k]));
            EXPECT_TRUE(std::isnan(alone));
            continue;
        }
        EXPECT_NEAR(levels[k], made[k], 3.5 * error);
        EXPECT_EQ(levels[k], alone);
    }
}
