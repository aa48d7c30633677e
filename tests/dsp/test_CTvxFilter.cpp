/*
 * Builds filters from channel settings and checks the taps they produce, then the results of
 * running those taps over sample runs. Small helpers pack a rate, cut-offs, tap count and shape
 * into the parameter slots the constructor reads, so most tests construct a filter and inspect its
 * coefficients straight away. Windowed FIR designs are judged by gain, symmetry or closed-form tap
 * values, and smoothing designs by the polynomials they reproduce. The later tests feed deques to
 * FilterData, where edge handling matters as much as the values, and compare the built-in FFT with
 * a directly summed transform.
 */
#include "dsp/CTvxFilter.h"
#include "model/CCompChannelSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double FILTER_PI = 3.14159265358979323846;

// The slot order is part of the contract: 0 rate, 1 high cut-off, 2 low cut-off, 3 taps, 4 shape.
// The high cut-off comes before the low one, so swapping two arguments turns a band-pass request
// into a band-stop one.
CCompChannelSettings Settings(int function, double rate, double high, double low, double taps,
                              double shape)
{
    CCompChannelSettings s;
    s.m_fn_type = function;
    s.m_param[0] = rate;
    s.m_param[1] = high;
    s.m_param[2] = low;
    s.m_param[3] = taps;
    s.m_param[4] = shape;
    return s;
}

CTvxFilter Fir(double rate, double high, double low, double taps, double shape)
{
    CCompChannelSettings s = Settings(CTvxFilter::FN_FIR_FILTER, rate, high, low, taps, shape);
    return CTvxFilter(&s);
}

// Smoothing: `points` on each side, polynomial `order`, smoothing `type`.
CTvxFilter Smoothing(int points, int order, int type)
{
    // The smoothing function reuses the FIR slots: the polynomial order travels in the high
    // cut-off slot and the smoothing type in the shape slot. The tap count is odd by construction,
    // so 5 points a side give 11 taps.
    CCompChannelSettings s =
        Settings(CTvxFilter::FN_SMOOTHING, 1000.0, order, 0.0, 2 * points + 1, type);
    return CTvxFilter(&s);
}

// |H| at `f` given as a fraction of the Nyquist frequency.
double Gain(const std::vector<double>& c, double f)
{
    // Evaluates the transfer function at one frequency. Each tap turns the phase by pi * f, so f =
    // 1 flips the sign from tap to tap. Taking the magnitude drops the linear phase that comes
    // from the centre tap not being at index 0.
    std::complex<double> sum = 0.0;
    for (size_t k = 0; k < c.size(); ++k)
        sum += c[k] * std::polar(1.0, -FILTER_PI * f * static_cast<double>(k));
    return std::abs(sum);
}

// The plain sum of the taps is the gain at zero frequency, which is how the tests below check
// low-pass and band-stop normalisation.
double Sum(const std::vector<double>& c)
{
    return std::accumulate(c.begin(), c.end(), 0.0);
}

// Expects an odd tap count so that a middle tap exists: 21 taps put the 1 at index 10.
std::vector<double> PassThrough(int taps)
{
    std::vector<double> c(taps, 0.0);
    c[(taps - 1) / 2] = 1.0;
    return c;
}

// Takes a plain function pointer, so a lambda passed here must not capture anything. Values are
// computed in double and narrowed to float, which limits how tightly results can be compared.
std::deque<float> Sampled(int n, double (*f)(int))
{
    std::deque<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back(static_cast<float>(f(i)));
    return d;
}

// Walks the whole vector, so each mirrored pair is compared from both ends. Symmetric taps mean
// linear phase, which lets FilterData centre its output by a whole number of samples.
void ExpectSymmetric(const std::vector<double>& c)
{
    for (size_t k = 0; k < c.size(); ++k)
        EXPECT_DOUBLE_EQ(c[k], c[c.size() - 1 - k]) << "tap " << k;
}

} // namespace

TEST(CTvxFilter, EvenOrderGetsOneMoreTapAndHammingLowPassHasUnitDcGain)
{
    // 10 Hz at 100 samples per second: fh = 0.2.
    CTvxFilter f = Fir(100.0, 10.0, 0.0, 100, 0);
    // An odd count gives the filter a centre tap, so a request for 100 becomes 101. The cut-offs
    // are stored as fractions of the Nyquist frequency: 10 Hz / 50 Hz = 0.2.
    EXPECT_EQ(f.GetTaps(), 101);
    ASSERT_EQ(f.GetCoefficients().size(), 101u);
    EXPECT_FLOAT_EQ(f.GetHighCutoff(), 0.2f);
    EXPECT_EQ(f.GetLowCutoff(), 0.0f);
    ExpectSymmetric(f.GetCoefficients());
    EXPECT_NEAR(Sum(f.GetCoefficients()), 1.0, 1e-12);
}

// Each filter kind chosen by the cut-offs, judged by its gain in the pass and stop bands.
struct KindCase {
    const char* name;
    // The pair selects the kind: low 0 gives a low-pass, high at the Nyquist frequency (500) with
    // a positive low gives a high-pass, low below high gives a band-pass, and low above high gives
    // a band-stop.
    double high, low;  // hertz at 1000 samples per second
    int shape;
    // Points sit well away from the cut-offs, since the gain passes gradually from 1 to 0 around
    // them. A 100 Hz low-pass cuts at 0.2, so it is probed at 0.1 and 0.35.
    std::vector<std::pair<double, double>> gains;  // (fraction of Nyquist, expected |H|)
};

class FirKinds : public testing::TestWithParam<KindCase> {};

TEST_P(FirKinds, PassAndStopBands)
{
    const KindCase& k = GetParam();
    CTvxFilter f = Fir(1000.0, k.high, k.low, 201, k.shape);
    ASSERT_EQ(f.GetTaps(), 201);
    ExpectSymmetric(f.GetCoefficients());
    for (auto [at, expected] : k.gains)
        EXPECT_NEAR(Gain(f.GetCoefficients(), at), expected, 0.01) << k.name << " at " << at;
}

// The name field becomes the test's suffix, so it must be unique and hold just letters, digits and
// underscores. The Blackman-Harris case is probed further from its cut-off because that window has
// a wider main lobe and so a slower transition.
INSTANTIATE_TEST_SUITE_P(
    CTvxFilter, FirKinds,
    testing::Values(
        KindCase{"lowpass_hamming", 100.0, 0.0, 0, {{0.0, 1.0}, {0.1, 1.0}, {0.35, 0.0}, {1.0, 0.0}}},
        KindCase{"lowpass_blackman", 100.0, 0.0, 4, {{0.0, 1.0}, {0.1, 1.0}, {0.35, 0.0}}},
        KindCase{"lowpass_blackman_harris", 100.0, 0.0, 5, {{0.0, 1.0}, {0.05, 1.0}, {0.4, 0.0}}},
        KindCase{"lowpass_hann", 100.0, 0.0, 3, {{0.0, 1.0}, {0.1, 1.0}, {0.35, 0.0}}},
        KindCase{"highpass_hamming", 500.0, 200.0, 0, {{0.0, 0.0}, {0.2, 0.0}, {0.6, 1.0}, {1.0, 1.0}}},
        KindCase{"bandpass_hamming", 300.0, 100.0, 0, {{0.0, 0.0}, {0.4, 1.0}, {0.9, 0.0}}},
        KindCase{"bandstop_hamming", 100.0, 300.0, 0, {{0.0, 1.0}, {0.4, 0.0}, {0.9, 1.0}, {1.0, 1.0}}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(CTvxFilter, HighPassTapsSumToAboutZero)
{
    CTvxFilter f = Fir(100.0, 50.0, 10.0, 100, 0);  // fl = 0.2, fh = 1
    // The tolerance is loose because a high-pass is scaled for unit gain at the Nyquist frequency,
    // and its zero-frequency gain is merely small.
    EXPECT_NEAR(Sum(f.GetCoefficients()), 0.0, 2e-3);
    // Unit gain at the Nyquist frequency.
    double alternating = 0.0;
    // At the Nyquist frequency the tap factors alternate between +1 and -1. With 101 taps the
    // centre index is 50, which is even, so the gain comes out as +1; an odd centre index would
    // give -1.
    for (size_t k = 0; k < f.GetCoefficients().size(); ++k)
        alternating += (k % 2 ? -1.0 : 1.0) * f.GetCoefficients()[k];
    EXPECT_NEAR(alternating, 1.0, 1e-12);
}

TEST(CTvxFilter, BandPassIsWindowedWithoutNormalisation)
{
    const double fl = 0.1, fh = 0.3;
    CTvxFilter f = Fir(1000.0, 150.0, 50.0, 51, 0);
    const std::vector<double>& c = f.GetCoefficients();
    const int M = 25;
    EXPECT_NEAR(c[M], fh - fl, 1e-7);
    // Samples the nearest tap, a middle one and the outermost. At i = 25 the cosine is 1 and the
    // Hamming weight falls to 0.54 - 0.46 = 0.08; at the centre it is 1, which is why c[M] needs
    // no weight.
    for (int i : {1, 7, 25}) {
        const double w = 0.54 - 0.46 * std::cos((M + i) * 2.0 * FILTER_PI / 50.0);
        // The product form equals (sin(fh pi i) - sin(fl pi i)) / (pi i), the difference of two
        // ideal low-pass responses. Its limit at i = 0 is fh - fl, checked separately above.
        const double ideal = 2.0 * std::sin((fh - fl) / 2.0 * FILTER_PI * i) *
                             std::cos((fl + fh) / 2.0 * FILTER_PI * i) / (FILTER_PI * i);
        EXPECT_NEAR(c[M + i], w * ideal, 1e-7) << i;
    }
}

TEST(CTvxFilter, BandStopPassesZeroFrequencyWithUnitGain)
{
    CTvxFilter f = Fir(1000.0, 50.0, 150.0, 51, 3);  // fl = 0.3 > fh = 0.1
    EXPECT_NEAR(Sum(f.GetCoefficients()), 1.0, 1e-12);
    // 0.2 lies midway between the two cut-offs, where the stop band is deepest for so short a
    // filter.
    EXPECT_LT(Gain(f.GetCoefficients(), 0.2), 0.05);
}

TEST(CTvxFilter, WindowTableGivesRectangularToUnlistedShapes)
{
    const std::vector<double> rectangular = Fir(1000.0, 100.0, 0.0, 31, 1).GetCoefficients();
    // Shapes 6 and 9 are left out because they do not go through the window table; the tests below
    // cover them.
    for (int shape : {7, 8, 10, 11, 12, 13, 14}) {
        EXPECT_EQ(Fir(1000.0, 100.0, 0.0, 31, shape).GetCoefficients(), rectangular)
            << "shape " << shape;
    }
    EXPECT_NE(Fir(1000.0, 100.0, 0.0, 31, 2).GetCoefficients(), rectangular);
    // The triangular window of 31 taps is 2k/30 up to the centre.
    const std::vector<double> bartlett = Fir(1000.0, 100.0, 0.0, 31, 2).GetCoefficients();
    // Both filters are scaled to unit sum, so their taps cannot be compared directly. The
    // triangular weight at the centre is 2 * 15 / 30 = 1, so the ratio there is purely that of the
    // two scale factors, and it is divided out of tap 10, whose weight is 20 / 30.
    const double scale = bartlett[15] / rectangular[15];
    EXPECT_NEAR(bartlett[10] / rectangular[10], scale * 20.0 / 30.0, 1e-12);
}

TEST(CTvxFilter, RemezAndRaisedCosineOutsideLowPassArePassThrough)
{
    EXPECT_EQ(Fir(1000.0, 100.0, 0.0, 21, 6).GetCoefficients(), PassThrough(21));
    EXPECT_EQ(Fir(1000.0, 300.0, 100.0, 21, 6).GetCoefficients(), PassThrough(21));
    EXPECT_EQ(Fir(1000.0, 300.0, 100.0, 21, 9).GetCoefficients(), PassThrough(21));
    EXPECT_EQ(Fir(1000.0, 500.0, 0.0, 21, 9).GetCoefficients(), PassThrough(21));  // fh = 1
    // No kind matches (fl = 0, fh >= 1): the centre tap alone remains.
    EXPECT_EQ(Fir(1000.0, 600.0, 0.0, 21, 0).GetCoefficients(), PassThrough(21));
}

TEST(CTvxFilter, RaisedCosineLowPassIsNeitherWindowedNorNormalised)
{
    const float fh = 0.2f;
    CTvxFilter f = Fir(1000.0, 100.0, 0.0, 21, 9);
    const std::vector<double>& c = f.GetCoefficients();
    EXPECT_NEAR(c[10], fh, 1e-7);
    for (int i = 1; i <= 10; ++i) {
        const double t = FILTER_PI * i;
        const double d = (1.0 - 4.0 * (i * fh) * (i * fh)) * t;
        // 1 - 4 (i fh)^2 vanishes at i = 2.5: no tap of this filter meets it.
        EXPECT_NEAR(c[10 + i], std::sin(fh * t) * std::cos(fh * t) / d, 1e-6) << i;
        // Exact equality holds if both sides receive the same computed value, so computing the two
        // halves separately could break this.
        EXPECT_EQ(c[10 + i], c[10 - i]);
    }
    // fh = 0.25 puts the zero of the denominator on tap 2: that tap is 0.
    CTvxFilter g = Fir(1000.0, 125.0, 0.0, 21, 9);
    // 125 / 500 = 0.25 is exact in binary, so the denominator at i = 2 is exactly 1 - 4 * 0.5 *
    // 0.5 = 0 and needs its own branch. Indices 12 and 8 are that tap on either side of centre 10.
    EXPECT_EQ(g.GetCoefficients()[12], 0.0);
    EXPECT_EQ(g.GetCoefficients()[8], 0.0);
}

TEST(CTvxFilter, SettingsThatDescribeNoFilterGiveTheSingleTapPassThrough)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers non-finite, zero, negative and fractional counts, counts above the ceiling, and rates
    // that cannot scale a cut-off. Both functions must fall back the same way, to one tap of 1.0
    // that copies the input.
    struct Case {
        double rate, taps;
    } cases[] = {{1000.0, nan}, {1000.0, inf}, {1000.0, 0.0},  {1000.0, -7.0}, {1000.0, 0.5},
                 {1000.0, 100002.0}, {1000.0, 1e12}, {0.0, 51.0}, {-100.0, 51.0}, {nan, 51.0},
                 {inf, 51.0}};
    for (const Case& c : cases) {
        for (int function : {CTvxFilter::FN_FIR_FILTER, CTvxFilter::FN_SMOOTHING}) {
            CCompChannelSettings s = Settings(function, c.rate, 100.0, 0.0, c.taps, 0);
            CTvxFilter f(&s);
            EXPECT_EQ(f.GetTaps(), 1) << c.rate << " " << c.taps;
            EXPECT_EQ(f.GetCoefficients(), std::vector<double>{1.0}) << c.rate << " " << c.taps;
        }
    }
    // A null settings pointer is accepted and takes the same fallback.
    CTvxFilter none(nullptr);
    EXPECT_EQ(none.GetCoefficients(), std::vector<double>{1.0});
    // The ceiling itself is accepted.
    EXPECT_EQ(Fir(1000.0, 100.0, 0.0, CTvxFilter::MAX_TAPS, 0).GetTaps(), CTvxFilter::MAX_TAPS);
}

TEST(CTvxFilter, LowPassAtZeroHertzGivesZeroTapsNotNaN)
{
    // With fh = 0 the ideal taps are all 0 and so is their sum, so dividing by it to normalise
    // would give 0 / 0. NaN compares unequal to 0.0, so the check below would catch it.
    const CTvxFilter f = Fir(1000.0, 0.0, 0.0, 11, 0);
    for (double c : f.GetCoefficients())
        EXPECT_EQ(c, 0.0);
}

TEST(CTvxFilter, FilterDataCentresTheOutputAndLeavesTheEdgesZero)
{
    // An impulse comes out as the (symmetric) impulse response centred on its position.
    CTvxFilter f = Fir(1000.0, 100.0, 0.0, 21, 0);
    const std::vector<double>& c = f.GetCoefficients();
    const int M = 10, n = 100, at = 40;
    std::deque<float> in(n, 0.0f);
    in[at] = 1.0f;
    // Starts empty on purpose: FilterData has to grow the output to n itself.
    std::deque<float> out;
    f.FilterData(in, out, n);
    ASSERT_EQ(out.size(), static_cast<size_t>(n));
    for (int k = -M; k <= M; ++k)
        EXPECT_FLOAT_EQ(out[at + k], static_cast<float>(c[M + k])) << k;
    // The response covers positions 30 to 50, so 29 and 51 must be zero. An output delayed by the
    // filter's 10 samples would fail here.
    EXPECT_EQ(out[at - M - 1], 0.0f);
    EXPECT_EQ(out[at + M + 1], 0.0f);

    // A constant comes out unchanged where the whole window lies in the run (M … n-1-M); before
    // that the samples before the run count as 0. output[0] and the last M outputs are 0.
    std::deque<float> constant(n, 3.0f);
    // Prefilled with 99 so that the zeros expected at the edges must have been written rather than
    // left over.
    std::deque<float> result(n, 99.0f);
    f.FilterData(constant, result, n);
    EXPECT_EQ(result[0], 0.0f);
    for (int k = 1; k < M; ++k) {
        // At position k just the first M + k + 1 taps meet real samples: k = 1 uses taps 0 to 11.
        // Position 0 does not follow this sum and is fixed at 0.
        const double partial = std::accumulate(c.begin(), c.begin() + M + k + 1, 0.0);
        EXPECT_NEAR(result[k], 3.0 * partial, 1e-5) << k;
    }
    for (int k = M; k <= n - 1 - M; ++k)
        EXPECT_NEAR(result[k], 3.0f, 1e-5) << k;
    for (int k = n - M; k < n; ++k)
        EXPECT_EQ(result[k], 0.0f) << k;
}

TEST(CTvxFilter, FilterDataOnAShortOrAbsentRunReadsNothingOutside)
{
    CTvxFilter f = Fir(1000.0, 100.0, 0.0, 51, 0);
    std::deque<float> in(30, 1.0f);
    std::deque<float> out(40, 5.0f);
    f.FilterData(in, out, 30);  // 51 taps over 30 samples
    // With a half width of 25, positions 1 to 4 would still have all their later samples (4 + 25 =
    // 29), yet a run shorter than the tap count gives zeros throughout.
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(out[k], 0.0f);
    EXPECT_EQ(out[35], 5.0f);  // beyond n, untouched

    // n beyond the input is cut to the input's size (output still grown to n).
    std::deque<float> longIn(200, 2.0f);
    std::deque<float> grown;
    f.FilterData(longIn, grown, 500);
    ASSERT_EQ(grown.size(), 500u);
    EXPECT_NEAR(grown[100], 2.0f, 1e-5);
    // The last computed position is 199 - 25 = 174, counted from the real input size and not from
    // n, so 175 is the first zero of the tail.
    EXPECT_EQ(grown[199 - 25 + 1], 0.0f);
    EXPECT_EQ(grown[400], 0.0f);

    // A default-constructed filter writes zeros, unlike one built from null settings, which passes
    // the input through. It still sizes the output to n.
    CTvxFilter empty;
    std::deque<float> none;
    empty.FilterData(in, none, 30);
    EXPECT_EQ(none, std::deque<float>(30, 0.0f));
    // A negative n must leave the output at its earlier 30 elements instead of being converted to
    // a huge size.
    f.FilterData(in, none, -5);
    EXPECT_EQ(none.size(), 30u);
}

TEST(CTvxFilter, RepeatedRunsDoNotCarryHistory)
{
    CTvxFilter f = Fir(1000.0, 100.0, 0.0, 11, 0);
    std::deque<float> in = Sampled(64, [](int i) { return std::sin(0.3 * i) * 5.0; });
    std::deque<float> first, second;
    // The same object runs twice over the same input. Samples kept from the end of the first run
    // would show up in the first few outputs of the second, where positions before the run have to
    // count as 0.
    f.FilterData(in, first, 64);
    f.FilterData(in, second, 64);
    EXPECT_EQ(first, second);
}

TEST(CTvxFilter, MovingAverage)
{
    CTvxFilter f = Smoothing(5, 2, 0);
    ASSERT_EQ(f.GetTaps(), 11);
    for (double c : f.GetCoefficients())
        EXPECT_DOUBLE_EQ(c, 1.0 / 11.0);

    // An even tap count is raised by one and the average keeps unit gain.
    CCompChannelSettings s = Settings(CTvxFilter::FN_SMOOTHING, 1000.0, 2, 0.0, 10, 0);
    // The divisor must be the raised count: eleven taps of 1 / 10 would sum to 1.1.
    CTvxFilter even(&s);
    ASSERT_EQ(even.GetTaps(), 11);
    EXPECT_NEAR(Sum(even.GetCoefficients()), 1.0, 1e-12);
}

// Savitzky-Golay: a polynomial of the fitted order is reproduced, and the derivative types give
// the derivative divided by its factorial, per sample.
struct SavGolCase {
    const char* name;
    // Type 1 smooths, and types 2, 3 and 4 give the first, second and third derivative. The second
    // derivative of 0.5 i^2 is 1, divided by 2! gives the expected 0.5; for 0.1 i^3 it is 0.6 / 3!
    // = 0.1.
    int points, order, type;
    double (*signal)(int);
    double (*expected)(int);
};

class SavGol : public testing::TestWithParam<SavGolCase> {};

TEST_P(SavGol, PolynomialsAreExact)
{
    const SavGolCase& c = GetParam();
    CTvxFilter f = Smoothing(c.points, c.order, c.type);
    const int n = 60;
    std::deque<float> in = Sampled(n, c.signal);
    std::deque<float> out;
    f.FilterData(in, out, n);
    // Compares just the positions whose full window lies inside the run, since a polynomial cut
    // off by zeros is no longer reproduced. With 5 points and n = 60 that is 6 to 54. The
    // tolerance grows with the expected value because samples and outputs are float.
    for (int k = c.points + 1; k < n - c.points; ++k)
        EXPECT_NEAR(out[k], c.expected(k), 2e-3 * (1.0 + std::fabs(c.expected(k)))) << k;
}

INSTANTIATE_TEST_SUITE_P(
    CTvxFilter, SavGol,
    testing::Values(
        SavGolCase{"smooth_cubic", 5, 3, 1, [](int i) { return 0.01 * i * i * i - 0.5 * i * i + 2.0; },
                   [](int i) { return 0.01 * i * i * i - 0.5 * i * i + 2.0; }},
        SavGolCase{"first_derivative_ramp", 4, 2, 2, [](int i) { return 1.0 * i; },
                   [](int) { return 1.0; }},
        SavGolCase{"first_derivative_falling", 3, 1, 2, [](int i) { return 7.0 - 0.5 * i; },
                   [](int) { return -0.5; }},
        SavGolCase{"second_derivative_square", 6, 2, 3, [](int i) { return 0.5 * i * i; },
                   [](int) { return 0.5; }},
        SavGolCase{"third_derivative_cube", 6, 4, 4, [](int i) { return 0.1 * i * i * i; },
                   [](int) { return 0.1; }}),
    [](const testing::TestParamInfo<SavGolCase>& info) { return std::string(info.param.name); });

TEST(CTvxFilter, SavitzkyGolaySmoothingMatchesTheClassicalWeights)
{
    // Quadratic over 5 points: (-3, 12, 17, 12, -3) / 35.
    CTvxFilter f = Smoothing(2, 2, 1);
    // The weights sum to 35, so dividing by 35 gives unit gain at zero frequency.
    const double expected[] = {-3.0, 12.0, 17.0, 12.0, -3.0};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(f.GetCoefficients()[k], expected[k] / 35.0, 1e-6);
}

TEST(CTvxFilter, BadSavitzkyGolayArgumentsPrintAndLeaveZeros)
{
    // In order: an order above the accepted maximum, a second derivative asked of a straight line,
    // a cubic fitted to 3 samples, a negative order and a negative type.
    struct Case {
        int points, order, type;
    } cases[] = {{5, 7, 1}, {5, 1, 3}, {1, 3, 1}, {5, -1, 1}, {5, 2, -4}};
    for (const Case& c : cases) {
        // The coefficients are computed in the constructor, so capture has to start before the
        // filter is built. The exact comparison also means the message is printed once and with no
        // trailing newline.
        testing::internal::CaptureStdout();
        CTvxFilter f = Smoothing(c.points, c.order, c.type);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n Bad args in savgol.")
            << c.points << " " << c.order << " " << c.type;
        for (double coef : f.GetCoefficients())
            EXPECT_EQ(coef, 0.0);
    }
    testing::internal::CaptureStdout();
    // Order 6 is accepted where 7 was refused with the same 5 points a side, which marks the upper
    // limit.
    CTvxFilter good = Smoothing(5, 6, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(Sum(good.GetCoefficients()), 1.0, 1e-5);
}

TEST(CTvxFilter, ImpulseResponse)
{
    CTvxFilter f = Fir(1000.0, 100.0, 0.0, 101, 0);
    std::vector<float> response;
    // The length must be a power of two and at least the tap count. A refusal returns -1 and
    // leaves the response empty.
    EXPECT_EQ(f.imp_response(response, 1000), -1);
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(f.imp_response(response, 64), -1);  // fewer points than taps
    EXPECT_EQ(f.imp_response(response, 0), -1);
    // Success returns the number of points written, half the transform length, covering zero up to
    // the Nyquist frequency.
    ASSERT_EQ(f.imp_response(response, 1024), 512);
    ASSERT_EQ(response.size(), 512u);
    EXPECT_EQ(response[0], 0.0f);
    // 0 dB in the pass band reads 0.9; the stop band is at least 50 dB lower.
    EXPECT_NEAR(response[10], 0.9f, 1e-3);
    // Index 50 of 512 is about 0.1 of Nyquist, inside the 0.2 cut-off that falls near index 102;
    // index 300 is far beyond it. A drop of 0.5 stands for 50 dB, so one unit spans 100 dB.
    EXPECT_NEAR(response[50], 0.9f, 1e-3);
    EXPECT_LT(response[300], 0.9f - 0.5f);
}

TEST(CTvxFilter, FftAgreesWithTheDirectTransform)
{
    CTvxFilter f;
    for (int n : {2, 4, 16, 128}) {
        std::vector<COMPLEX> data(n);
        std::vector<std::complex<double>> x(n);
        for (int k = 0; k < n; ++k) {
            x[k] = {std::cos(0.7 * k * k) + 0.1 * k, std::sin(1.3 * k)};
            data[k] = {x[k].real(), x[k].imag()};
        }
        // The transform works in place, returns 0 on success and applies no scaling, so the
        // reference sum below is not divided by n.
        ASSERT_EQ(f.fft(data.data(), n), 0);
        for (int j = 0; j < n; ++j) {
            std::complex<double> sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += x[k] * std::polar(1.0, -2.0 * FILTER_PI * j * k / n);
            EXPECT_NEAR(data[j].real, sum.real(), 1e-10 * n) << n << " " << j;
            EXPECT_NEAR(data[j].imag, sum.imag(), 1e-10 * n) << n << " " << j;
        }
    }
    // 12 is not a power of two: the call must refuse it before touching the data, which the check
    // of element 3 samples.
    std::vector<COMPLEX> data(12, COMPLEX{1.0, 0.0});
    EXPECT_EQ(f.fft(data.data(), 12), -1);
    EXPECT_EQ(data[3].real, 1.0);
    EXPECT_EQ(f.fft(data.data(), 0), -1);
    EXPECT_EQ(f.fft(data.data(), -8), -1);
}
