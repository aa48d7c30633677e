// Vessel normalization: pressure column, exponential fit, isobar crossing and micrometer setting.
#include "setup/NormalizationCalc.h"

#include "model/CNormalizationData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Both lists describe the same four points. The first is the reference: later micrometer and force
// readings count as differences from it, so its own tension and pressure are 0.
const std::vector<float> kNormalizationMicrometer = {0, 100, 200, 300};
const std::vector<float> kNormalizationForce = {0, 1, 3, 9};

} // namespace

TEST(NormalizationCalc, PressureColumnOfTheReferencePoints)
{
    // With wire 40 the reference circumference is (pi + 2) * 40 = 205.66. The second row gives
    // 205.66 + 2 * 100 = 405.66 and a tension of 1 / (2 * 1.0) = 0.5, so 2 * pi * 0.5 / 405.66 *
    // 1000 = 7.744.
    const std::vector<wxString> p = normalization::PressureColumn(kNormalizationMicrometer, kNormalizationForce, 40, 1.0);
    EXPECT_EQ(p, (std::vector<wxString>{wxT("0.000000"), wxT("7.744330"), wxT("15.561077"), wxT("35.094466")}));
    // A tissue length of 0 has no tension: every row shows "-".
    EXPECT_EQ(normalization::PressureColumn(kNormalizationMicrometer, kNormalizationForce, 40, 0.0), std::vector<wxString>(4, wxT("-")));
    // Lists of unequal length pair up to the shorter one.
    EXPECT_EQ(normalization::PressureColumn({0, 100, 5}, {0, 1}, 40, 1.0).size(), 2u);
}

TEST(NormalizationCalc, FitFindsIC100IC1AndTheMicrometerSetting)
{
    // A failed ASSERT leaves just the lambda, so the comma run still happens after a failure under
    // "C".
    const auto check = [](const char* locale) {
        const normalization::FitResult r = normalization::Fit(kNormalizationMicrometer, kNormalizationForce, 40, 1.0, 13.3, 90);
        ASSERT_EQ(r.outcome, normalization::FitResult::FITTED) << locale;
        // Tensions 0.5, 1.5 and 4.5 triple every 200 units of circumference, hence the exponent
        // ln(3) / 200 = 0.005493.
        EXPECT_EQ(r.equation, wxT("Equation: y = 0.053854exp(0.005493x)")) << locale;
        EXPECT_EQ(r.x_min_label, wxT(" 385"));
        EXPECT_EQ(r.x_max_label, wxT(" 846"));
        // IC1 is 90 percent of 564, shown without its fraction as 507. The setting follows as (507
        // - 205.66) / 2 = 150.67, shown as 150.
        EXPECT_EQ(r.results, wxT("IC100= 564, IC1 = 507, Micrometer = 150")) << locale;
        // The reference point has zero tension and no logarithm, so three of the four points enter
        // the fit.
        EXPECT_EQ(r.data.size(), 3u);
        ASSERT_EQ(r.markers.size(), 4u);
        EXPECT_EQ(r.markers[0].y, -1.0);
        EXPECT_EQ(r.markers[1].y, 1.0);
        EXPECT_EQ(r.isobar.size(), r.curve.size());
        EXPECT_GT(r.isobar.size(), 400u);
    };
    check("C");
    testsupport::CommaLocale comma;
    if (comma.Active())
        check("comma");
}

TEST(NormalizationCalc, RefusedFits)
{
    using Outcome = normalization::FitResult::Outcome;
    struct Case
    {
        const char* name;
        std::vector<float> micrometer, force;
        double length;
        Outcome outcome;
    };
    // In the third case the last force equals the first, which makes its tension 0 and leaves
    // nothing to take a logarithm of.
    const Case cases[] = {
        {"one point", {0}, {0}, 1.0, Outcome::NOTHING},
        {"two points: no slope", {0, 100}, {0, 1}, 1.0, Outcome::NO_FIT},
        {"force not above the first", {0, 100, 200}, {1, 2, 1}, 1.0, Outcome::NON_POSITIVE},
        {"tissue length 0", kNormalizationMicrometer, kNormalizationForce, 0.0, Outcome::ZERO_LENGTH},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalization::Fit(c.micrometer, c.force, 40, c.length, 13.3, 90).outcome, c.outcome) << c.name;

    // A target the curve never approaches leaves IC100 at the left end of the plot.
    const normalization::FitResult far = normalization::Fit(kNormalizationMicrometer, kNormalizationForce, 40, 1.0, 100.0, 90);
    // An unreached target is no refusal. At x = 846 the curve is near 5.6 while the isobar for 100
    // is near 13.5.
    ASSERT_EQ(far.outcome, Outcome::FITTED);
}

TEST(NormalizationCalc, PairedPointsNeverReadPastTheShorterList)
{
    CNormalizationData data;
    data.m_micrometer = {1, 2, 3, 4, 5};
    data.m_force = {10, 20, 30};
    std::vector<float> micrometer, force;
    normalization::PairedPoints(data, micrometer, force);
    EXPECT_EQ(micrometer, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(force, (std::vector<float>{10, 20, 30}));
}
