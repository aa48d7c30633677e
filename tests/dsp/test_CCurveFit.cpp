#include "dsp/CCurveFit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Fit {
    int code = -1;
    double r = -99.0;
    double residual = -99.0;
    std::vector<double> coefficients{-99.0};
    std::string formula;
};

Fit RunFit(int type, std::vector<double> x, std::vector<double> y, int order = 0)
{
    Fit f;
    CCurveFit fit;
    f.code = fit.FitData(type, x, y, f.r, f.residual, f.coefficients, order, f.formula);
    return f;
}

std::vector<double> Range(int n, double step)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = i * step;
    return x;
}

std::vector<double> Map(const std::vector<double>& x, double (*f)(double))
{
    std::vector<double> y;
    for (double v : x)
        y.push_back(f(v));
    return y;
}

// The results the issue asks for; run once in the C locale and once under a comma locale.
void CheckReferenceFits()
{
    // Offset estimate, then the exponential on ln(y - c): the evenly sampled curve comes back
    // whole, although its time constant spans only ten samples.
    {
        const std::vector<double> x = Range(50, 0.1);
        Fit f = RunFit(4, x, Map(x, [](double v) { return 2.0 * std::exp(-v) + 1.0; }));
        ASSERT_EQ(f.code, 0);
        ASSERT_EQ(f.coefficients.size(), 3u);
        EXPECT_NEAR(f.coefficients[2], 1.0, 1e-9);
        EXPECT_NEAR(f.coefficients[0], 2.0, 1e-9);
        EXPECT_NEAR(f.coefficients[1], -1.0, 1e-9);
        EXPECT_NEAR(f.r, -1.0, 1e-12);
        EXPECT_EQ(f.formula, "2.000000*exp(-1.000000*A)+1.000000");
        // The residual is that of the formula text, evaluated: six decimals leave nothing.
        EXPECT_LT(f.residual, 1e-10);
    }
    // Line through two points, negative intercept printed as "+-".
    {
        Fit f = RunFit(0, {1.0, 3.0}, {1.0, 5.0});
        ASSERT_EQ(f.code, 0);
        EXPECT_EQ(f.formula, "2.000000*A+-1.000000");
        EXPECT_EQ(f.coefficients, (std::vector<double>{-1.0, 2.0}));
        EXPECT_DOUBLE_EQ(f.r, 1.0);
        EXPECT_NEAR(f.residual, 0.0, 1e-20);
    }
    // Polynomial text and its evaluation.
    {
        Fit f = RunFit(1, {-1.0, 0.0, 1.0, 2.0}, {1.5, 0.5, 2.5, 7.5}, 5);
        ASSERT_EQ(f.code, 0);
        ASSERT_EQ(f.coefficients.size(), 3u);
        EXPECT_EQ(f.formula, "0.500000+A*0.500000+A*A*1.500000");
        EXPECT_NEAR(f.residual, 0.0, 1e-18);
    }
    // Logarithm and exponential fits read back through the parser.
    {
        const std::vector<double> x = {0.5, 1.0, 2.0, 4.0, 8.0};
        Fit f = RunFit(2, x, Map(x, [](double v) { return -1.25 * std::log(v) + 0.75; }));
        ASSERT_EQ(f.code, 0);
        EXPECT_EQ(f.formula, "-1.250000*log(A)+0.750000");
        EXPECT_NEAR(f.residual, 0.0, 1e-18);
        Fit e = RunFit(3, x, Map(x, [](double v) { return 2.5 * std::exp(-0.5 * v); }));
        ASSERT_EQ(e.code, 0);
        EXPECT_EQ(e.formula, "2.500000*exp(-0.500000*A)");
        EXPECT_NEAR(e.r, -1.0, 1e-12);
        EXPECT_NEAR(e.residual, 0.0, 1e-18);
    }
}

} // namespace

TEST(CCurveFit, ReferenceFits)
{
    CheckReferenceFits();
}

TEST(CCurveFit, ReferenceFitsUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    CheckReferenceFits();
}

TEST(CCurveFit, TwoPointLines)
{
    Fit up = RunFit(0, {0.0, 2.0}, {1.0, 4.0});
    ASSERT_EQ(up.code, 0);
    EXPECT_NEAR(up.coefficients[0], 1.0, 1e-15);
    EXPECT_NEAR(up.coefficients[1], 1.5, 1e-15);
    EXPECT_DOUBLE_EQ(up.r, 1.0);

    Fit down = RunFit(0, {0.0, 2.0}, {1.0, -4.0});
    EXPECT_NEAR(down.coefficients[1], -2.5, 1e-15);
    EXPECT_DOUBLE_EQ(down.r, -1.0);

    // Equal ordinates: a flat line and r left 0.
    Fit flat = RunFit(0, {0.0, 2.0}, {3.0, 3.0});
    ASSERT_EQ(flat.code, 0);
    EXPECT_EQ(flat.coefficients, (std::vector<double>{3.0, 0.0}));
    EXPECT_EQ(flat.r, 0.0);
    EXPECT_EQ(flat.residual, 0.0);

    // Only the six printed decimals enter the residual.
    Fit third = RunFit(0, {0.0, 3.0}, {0.0, 1.0});
    EXPECT_EQ(third.formula, "0.333333*A+0.000000");
    EXPECT_NEAR(third.residual, std::pow(3.0 * (0.333333 - 1.0 / 3.0), 2), 1e-15);
}

TEST(CCurveFit, PointCountIsTheShorterVector)
{
    Fit f = RunFit(0, {0.0, 1.0, 2.0, 3.0}, {1.0, 3.0});
    ASSERT_EQ(f.code, 0);
    EXPECT_NEAR(f.coefficients[1], 2.0, 1e-15);
}

TEST(CCurveFit, OffsetExponentialIsUnbiasedAtTheRatesUsersRecordAt)
{
    // A relaxation P = 92·exp(-t / 40 ms) + 8 fitted over two time constants, times in ms as the
    // relaxation constants take them. Tau and the offset come back within a hundredth of a sample
    // interval at every rate, down to 500 samples per second.
    constexpr double tau = 40.0;
    for (double rate : {500.0, 1000.0, 2000.0, 10000.0}) {
        SCOPED_TRACE(rate);
        const double h = 1000.0 / rate;
        const std::vector<double> t = Range(static_cast<int>(std::lround(2.0 * tau / h)) + 1, h);
        std::vector<double> p;
        for (double v : t)
            p.push_back(92.0 * std::exp(-v / tau) + 8.0);
        Fit f = RunFit(4, t, p);
        ASSERT_EQ(f.code, 0);
        ASSERT_EQ(f.coefficients.size(), 3u);
        EXPECT_NEAR(-1.0 / f.coefficients[1], tau, 0.01 * h);
        EXPECT_NEAR(f.coefficients[2], 8.0, 1e-6);
    }
}

TEST(CCurveFit, ResultCodesAndTheirOutputs)
{
    struct Case {
        const char* name;
        int type;
        std::vector<double> x, y;
        int code;
    } cases[] = {
        {"no_points", 0, {}, {}, 20},
        {"one_point", 4, {1.0}, {2.0}, 20},
        {"one_pair_of_longer", 1, {1.0, 2.0, 3.0}, {2.0}, 20},
        {"exp_zero_y", 3, {0.0, 1.0, 2.0}, {1.0, 0.0, 2.0}, 3},
        {"exp_negative_y", 3, {0.0, 1.0, 2.0}, {1.0, 2.0, -2.0}, 3},
        {"log_zero_x", 2, {0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, 3},
        {"log_negative_x", 2, {1.0, -1.0, 2.0}, {1.0, 2.0, 3.0}, 3},
        {"offset_exp_below_offset", 4, {0.0, 1.0, 2.0, 3.0}, {1.0, 2.0, 3.0, 4.0}, 3},
        {"unknown_type", 5, {0.0, 1.0}, {1.0, 2.0}, 70},
        {"negative_type", -1, {0.0, 1.0}, {1.0, 2.0}, 70},
    };
    // All abscissae equal: no line, and no formula for it.
    Fit vertical = RunFit(0, {2.0, 2.0, 2.0}, {1.0, 2.0, 3.0});
    EXPECT_EQ(vertical.code, 70);
    EXPECT_EQ(vertical.r, 0.0);
    EXPECT_EQ(vertical.residual, 0.0);
    for (const Case& c : cases) {
        Fit f = RunFit(c.type, c.x, c.y, 2);
        EXPECT_EQ(f.code, c.code) << c.name;
        EXPECT_TRUE(f.coefficients.empty()) << c.name;
        EXPECT_EQ(f.r, 0.0) << c.name;
        EXPECT_EQ(f.residual, 0.0) << c.name;
    }
}

TEST(CCurveFit, PolynomialOrderIsLoweredToFitThePoints)
{
    // Four points on a cubic: order 5 becomes order 2, the L1 quadratic through three of them.
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0};
    Fit f = RunFit(1, x, {0.0, 1.0, 8.0, 27.0}, 5);
    ASSERT_EQ(f.code, 0);
    ASSERT_EQ(f.coefficients.size(), 3u);
    EXPECT_EQ(f.r, 0.0);
    int exact = 0;
    double l1 = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double fitted = f.coefficients[0] + f.coefficients[1] * x[i] +
                              f.coefficients[2] * x[i] * x[i];
        exact += std::fabs(fitted - x[i] * x[i] * x[i]) < 1e-9;
        l1 += std::fabs(fitted - x[i] * x[i] * x[i]);
    }
    EXPECT_GE(exact, 3);
    // The misses r of any quadratic have the cubic's third difference, r0 - 3 r1 + 3 r2 - r3 = -6,
    // so the least sum of |r| is 6 / 3 = 2, taken at one inner point.
    EXPECT_NEAR(l1, 2.0, 1e-9);

    Fit two = RunFit(1, {0.0, 1.0}, {2.0, 5.0}, 3);
    ASSERT_EQ(two.code, 0);
    ASSERT_EQ(two.coefficients.size(), 1u);  // order 0 from two points
}

TEST(CCurveFit, LeastAbsoluteDeviationLineIgnoresAGrossOutlier)
{
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    std::vector<double> y = Map(x, [](double v) { return 3.0 - 0.5 * v; });
    y[4] = 250.0;
    Fit f = RunFit(1, x, y, 1);
    ASSERT_EQ(f.code, 0);
    ASSERT_EQ(f.coefficients.size(), 2u);
    EXPECT_NEAR(f.coefficients[0], 3.0, 1e-9);
    EXPECT_NEAR(f.coefficients[1], -0.5, 1e-9);
    EXPECT_NEAR(f.residual, std::pow(250.0 - 1.0, 2), 1e-6);

    // The same problem through the solvers directly: the minimal sum of absolute residuals.
    CCurveFit fit;
    double c[3] = {};
    double objective = 0.0;
    ASSERT_EQ(fit.polyl1(1, 7, c, const_cast<double*>(x.data()), y.data(), 1e-9, &objective), 0);
    EXPECT_NEAR(c[0], 3.0, 1e-9);
    EXPECT_NEAR(c[1], -0.5, 1e-9);
    EXPECT_NEAR(objective, 249.0, 1e-9);
}

TEST(CCurveFit, L1PolynomialOfHigherOrder)
{
    // A quartic through 40 points with a few spikes (the flow-head calibration's order).
    std::vector<double> x, y;
    auto quartic = [](double v) { return 0.3 - 1.2 * v + 0.8 * v * v - 0.05 * v * v * v * v; };
    for (int i = 0; i < 40; ++i) {
        const double v = -2.0 + i * 0.1;
        x.push_back(v);
        y.push_back(quartic(v) + (i % 9 == 4 ? 5.0 : 0.0));
    }
    Fit f = RunFit(1, x, y, 4);
    ASSERT_EQ(f.code, 0);
    ASSERT_EQ(f.coefficients.size(), 5u);
    const double expected[] = {0.3, -1.2, 0.8, 0.0, -0.05};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(f.coefficients[j], expected[j], 1e-7) << j;
}

TEST(CCurveFit, PolynomialSolverFailureIsReported)
{
    // Abscissae so small that no pivot of the slope column passes the solver's tolerance: the
    // step is unbounded, and the fit reports it instead of returning meaningless coefficients.
    std::vector<double> x = {2e-10, 4e-10, 6e-10, 8e-10, 10e-10};
    std::vector<double> y = {1.0, 3.0, 2.0, 5.0, 9.0};
    CCurveFit fit;
    double c[3] = {};
    EXPECT_EQ(fit.polfit(x, y, 1, c), 70);
    Fit f = RunFit(1, x, y, 1);
    EXPECT_EQ(f.code, 70);
    EXPECT_EQ(f.coefficients.size(), 2u);
    EXPECT_EQ(f.residual, 0.0);
    EXPECT_EQ(f.r, 0.0);
    EXPECT_TRUE(f.formula.empty());
}

TEST(CCurveFit, SolverDimensionChecks)
{
    CCurveFit fit;
    double x[4] = {0.0, 1.0, 2.0, 3.0}, y[4] = {1.0, 2.0, 3.0, 4.0}, c[6] = {};
    double design[8] = {1.0, 0.0, 1.0, 1.0, 1.0, 2.0, 1.0, 3.0};
    double objective = 0.0;
    EXPECT_EQ(fit.polyl1(-1, 4, c, x, y, 1e-9, &objective), 69);
    EXPECT_EQ(fit.polyl1(3, 4, c, x, y, 1e-9, &objective), 69);  // needs order + 2 points
    EXPECT_EQ(fit.polyl1(2, 4, c, x, y, 1e-9, &objective), 0);
    EXPECT_EQ(fit.linl1(0, 4, c, y, design, 2, 1e-9, &objective), 69);
    EXPECT_EQ(fit.linl1(2, 2, c, y, design, 2, 1e-9, &objective), 69);  // needs columns + 1
    EXPECT_EQ(fit.linl1(2, 4, c, y, design, 1, 1e-9, &objective), 69);  // stride too short
    ASSERT_EQ(fit.linl1(2, 4, c, y, design, 2, 1e-9, &objective), 0);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    EXPECT_NEAR(c[1], 1.0, 1e-12);
    EXPECT_NEAR(objective, 0.0, 1e-12);

    std::vector<double> vx = {0.0, 1.0}, vy = {1.0, 2.0};
    EXPECT_EQ(fit.polfit(vx, vy, 1, c), 69);
    EXPECT_EQ(fit.polfit(vx, vy, -2, c), 69);
}

TEST(CCurveFit, NonFiniteSamplesGiveACodeOrAFiniteFit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = {0.0, 1.0, 2.0, 3.0, 4.0};
    for (double bad : {nan, inf, -inf}) {
        for (int type : {0, 1, 2, 3, 4}) {
            for (int where : {0, 1}) {
                std::vector<double> xs = {0.5, 1.0, 2.0, 3.0, 4.0};
                std::vector<double> ys = {1.0, 2.0, 3.0, 5.0, 8.0};
                (where == 0 ? xs : ys)[2] = bad;
                Fit f = RunFit(type, xs, ys, 2);
                if (f.code == 0) {
                    for (double c : f.coefficients)
                        EXPECT_TRUE(std::isfinite(c)) << type << " " << bad << " " << where;
                    EXPECT_TRUE(std::isfinite(f.r)) << type << " " << bad << " " << where;
                    EXPECT_TRUE(std::isfinite(f.residual)) << type << " " << bad << " " << where;
                } else {
                    EXPECT_TRUE(f.code == 3 || f.code == 69 || f.code == 70)
                        << type << " " << bad << " " << where << " code " << f.code;
                    EXPECT_EQ(f.residual, 0.0);
                    EXPECT_TRUE(std::isfinite(f.r));
                }
            }
        }
    }
}

// The fit without its formula text and residual gives the full fit's coefficients, correlation
// and code bit for bit, on noisy samples of every model and on the inputs each model refuses.
TEST(CCurveFit, CoefficientsAloneAreThoseOfTheFullFit)
{
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(0.5 + 0.1 * i);
        y.push_back(3.0 * std::exp(-0.7 * x.back()) + 0.4 + 0.01 * std::sin(7.0 * i));
    }
    struct Case {
        std::vector<double> x, y;
    } cases[] = {{x, y}, {{0.0, 1.0, 2.0}, {1.0, 0.0, 2.0}}, {{1.0, -1.0, 2.0}, {1.0, 2.0, 3.0}},
                 {{2.0, 2.0, 2.0}, {1.0, 2.0, 3.0}}, {{1.0}, {2.0}}};
    for (const Case& c : cases)
        for (int type : {0, 1, 2, 3, 4, 5})
            for (int order : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "type " << type << ", order " << order << ", " << c.x.size()
                                                << " points");
                const Fit full = RunFit(type, c.x, c.y, order);
                Fit alone;
                std::vector<double> xs = c.x, ys = c.y;
                CCurveFit fit;
                alone.code = fit.FitCoefficients(type, xs, ys, alone.r, alone.coefficients, order);
                // Bit patterns, so that a NaN of a degenerate fit compares too.
                const auto bits = [](const std::vector<double>& v) {
                    std::vector<std::uint64_t> out;
                    for (double d : v)
                        out.push_back(std::bit_cast<std::uint64_t>(d));
                    return out;
                };
                EXPECT_EQ(alone.code, full.code);
                EXPECT_EQ(bits(alone.coefficients), bits(full.coefficients));
                EXPECT_EQ(bits({alone.r}), bits({full.r}));
            }
}
