#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "dsp/CTvxFFT.h"
#include "model/CCompChannelSettings.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Direct DFT times 2/n, angles reduced exactly.
std::vector<cd> DirectDft(const std::vector<cd>& x)
{
    const long n = static_cast<long>(x.size());
    std::vector<cd> out(n);
    for (long k = 0; k < n; ++k) {
        cd sum = 0;
        for (long j = 0; j < n; ++j) {
            const double a = -2.0 * kPi * static_cast<double>((j * k) % n) / n;
            sum += x[j] * cd(std::cos(a), std::sin(a));
        }
        out[k] = sum * (2.0 / n);
    }
    return out;
}

std::vector<cd> RandomSignal(long n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<cd> x(n);
    for (auto& v : x)
        v = cd(u(gen), u(gen));
    return x;
}

// Largest |a - b| relative to the largest |b|.
double RelativeError(const std::vector<cd>& a, const std::vector<cd>& b)
{
    double err = 0, mag = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        err = std::max(err, std::abs(a[i] - b[i]));
        mag = std::max(mag, std::abs(b[i]));
    }
    return err / mag;
}

// The transform of x by `fft`, through the library (the default) or the kernel alone.
std::vector<cd> RunFft(const std::vector<cd>& x, bool* ok = nullptr, bool use_library = true)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) {
        re[i] = x[i].real();
        im[i] = x[i].imag();
    }
    CTvxFFT f(use_library);
    const bool done = f.fft(re.data(), im.data(), n);
    if (ok)
        *ok = done;
    std::vector<cd> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = cd(re[i], im[i]);
    return out;
}

} // namespace

TEST(CTvxFFT, FactorListIsSquaresSquareFreePartAndMirror)
{
    struct Case { long n; std::vector<long> factors; int squares; };
    const Case cases[] = {
        {1024, {4, 4, 4, 4, 4}, 2},
        {1000, {5, 2, 2, 5, 2, 5}, 2},
        {360, {3, 2, 2, 5, 2, 3}, 2},
        {210, {2, 3, 5, 7}, 0},
        {100000, {4, 5, 5, 2, 5, 5, 5, 4}, 3},
        {144, {4, 3, 3, 4}, 2},
        {36, {3, 4, 3}, 1},
        {2, {2}, 0},
        {1009, {1009}, 0},
    };
    for (const Case& c : cases) {
        CTvxFFT f;
        EXPECT_EQ(f.fac_des(c.n), static_cast<int>(c.factors.size())) << c.n;
        EXPECT_EQ(f.Factors(), c.factors) << c.n;
        EXPECT_EQ(f.NumSquareFactors(), c.squares) << c.n;
    }
    CTvxFFT f;
    EXPECT_EQ(f.fac_des(1), 0);
    EXPECT_EQ(f.fac_des(-8), 0);
}

TEST(CTvxFFT, KernelRefusesLargePrimesAndLargeSquareFreeParts)
{
    CTvxFFT f;
    for (long n : {1024L, 1000L, 360L, 210L, 23L, 46L, 100000L, 2L * 3 * 5 * 7 * 4})
        EXPECT_TRUE(f.KernelAccepts(n)) << n;
    for (long n : {2310L, 29L, 58L, 1009L, 4L * 29, 2L * 3 * 7 * 11, 1L, 0L})
        EXPECT_FALSE(f.KernelAccepts(n)) << n;

    // The kernel entry reports the refusal and leaves the arrays alone.
    for (long n : {2310L, 29L}) {
        std::vector<double> re(n, 1.5), im(n, -0.5);
        EXPECT_FALSE(f.sing(re.data(), im.data(), n, n, n, -1)) << n;
        EXPECT_EQ(re, std::vector<double>(n, 1.5));
        EXPECT_EQ(im, std::vector<double>(n, -0.5));
    }
}

TEST(CTvxFFT, AgreesWithTheDirectTransformForEveryLength)
{
    // Every length up to 315, then longer kernel lengths (every radix, the general odd pass,
    // square and square-free reordering) and chirp-path lengths (large primes, square-free parts
    // above 210); through the library and through the kernel alone. More lengths than the
    // library's kept plans, so plans are also dropped and made again.
    std::vector<long> lengths;
    for (long n = 2; n <= 315; ++n)
        lengths.push_back(n);
    for (long n : {360L, 529L, 1000L, 1024L, 1009L, 2310L, 2L * 29 * 29})
        lengths.push_back(n);
    for (long n : lengths) {
        const auto x = RandomSignal(n, static_cast<unsigned>(n));
        const auto direct = DirectDft(x);
        for (bool library : {true, false}) {
            bool ok = false;
            const auto got = RunFft(x, &ok, library);
            EXPECT_TRUE(ok) << n << " library " << library;
            EXPECT_LT(RelativeError(got, direct), 1e-12) << n << " library " << library;
        }
    }
}

TEST(CTvxFFT, ThreadsTransformingAtOnceGetTheirOwnResults)
{
    // Four threads run lengths in different orders (each length's plan is made by whichever
    // comes first); every result matches the one thread's.
    std::vector<long> lengths;
    for (long n = 2; n <= 120; ++n)
        lengths.push_back(n);
    for (long n : {1000L, 4096L, 65536L})
        lengths.push_back(n);
    std::vector<std::vector<cd>> inputs, expected;
    for (long n : lengths) {
        inputs.push_back(RandomSignal(n, static_cast<unsigned>(n) + 7));
        expected.push_back(RunFft(inputs.back()));
    }
    constexpr int kThreads = 4;
    std::vector<double> worst(kThreads, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < lengths.size(); ++k) {
                const size_t i = (k * (2 * t + 1) + t) % lengths.size();
                worst[t] = std::max(worst[t], RelativeError(RunFft(inputs[i]), expected[i]));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_LT(worst[t], 1e-14) << "thread " << t;
}

TEST(CTvxFFT, SinusoidAmplitudeAndMean)
{
    for (int n : {1000, 1024, 1009, 2310}) {
        const double amp = 2.5, mean = 0.7;
        const int bin = 37;
        std::vector<double> re(n), im(n, 0.0);
        for (int j = 0; j < n; ++j)
            re[j] = mean + amp * std::cos(2.0 * kPi * bin * j / n + 0.3);
        CTvxFFT f;
        ASSERT_TRUE(f.fft(re.data(), im.data(), n));
        EXPECT_NEAR(std::hypot(re[bin], im[bin]), amp, 1e-12) << n;
        EXPECT_NEAR(re[0], 2.0 * mean, 1e-12) << n;
        EXPECT_NEAR(im[0], 0.0, 1e-12) << n;
        EXPECT_NEAR(std::hypot(re[bin + 1], im[bin + 1]), 0.0, 1e-12) << n;
    }
}

TEST(CTvxFFT, TooShortLengthsFailAndLeaveTheArrays)
{
    for (int n : {1, 0, -4}) {
        double re[2] = {3.0, 4.0}, im[2] = {5.0, 6.0};
        CTvxFFT f;
        EXPECT_FALSE(f.fft(re, im, n));
        EXPECT_EQ(re[0], 3.0);
        EXPECT_EQ(re[1], 4.0);
        EXPECT_EQ(im[0], 5.0);
        EXPECT_EQ(im[1], 6.0);
    }
}

TEST(CTvxFFT, SingRoundTripAndStridedDimensions)
{
    // Forward then backward (sign +1) restores n times the input.
    const long n = 360;
    const auto x = RandomSignal(n, 5);
    std::vector<double> re(n), im(n);
    for (long i = 0; i < n; ++i) {
        re[i] = x[i].real();
        im[i] = x[i].imag();
    }
    CTvxFFT f;
    ASSERT_TRUE(f.sing(re.data(), im.data(), n, n, n, -1));
    ASSERT_TRUE(f.sing(re.data(), im.data(), n, n, n, +1));
    for (long i = 0; i < n; ++i) {
        EXPECT_NEAR(re[i], n * x[i].real(), 1e-12 * n);
        EXPECT_NEAR(im[i], n * x[i].imag(), 1e-12 * n);
    }

    // A 6 x 10 row-major array: rows (n 10, span 10) then columns (n 6, span 60) give the 2-D
    // transform; isn = -2 runs the same on every other value of arrays twice as long.
    const long rows = 6, cols = 10;
    const auto a = RandomSignal(rows * cols, 9);
    std::vector<double> r2(2 * rows * cols, 99.0), i2(2 * rows * cols, 99.0);
    for (long k = 0; k < rows * cols; ++k) {
        r2[2 * k] = a[k].real();
        i2[2 * k] = a[k].imag();
    }
    ASSERT_TRUE(f.sing(r2.data(), i2.data(), rows * cols, cols, cols, -2));
    ASSERT_TRUE(f.sing(r2.data(), i2.data(), rows * cols, rows, rows * cols, -2));
    for (long u = 0; u < rows; ++u)
        for (long v = 0; v < cols; ++v) {
            cd sum = 0;
            for (long y = 0; y < rows; ++y)
                for (long x2 = 0; x2 < cols; ++x2) {
                    const double ang = -2 * kPi * (double(u * y) / rows + double(v * x2) / cols);
                    sum += a[y * cols + x2] * cd(std::cos(ang), std::sin(ang));
                }
            EXPECT_NEAR(r2[2 * (u * cols + v)], sum.real(), 1e-11);
            EXPECT_NEAR(i2[2 * (u * cols + v)], sum.imag(), 1e-11);
        }
    for (long k = 0; k < rows * cols; ++k)
        EXPECT_EQ(r2[2 * k + 1], 99.0); // untouched in between

    // Layouts that do not fit are refused.
    EXPECT_FALSE(f.sing(r2.data(), i2.data(), 60, 7, 60, -1));
    EXPECT_FALSE(f.sing(r2.data(), i2.data(), 60, 10, 20, 0));
    EXPECT_FALSE(f.sing(r2.data(), i2.data(), 50, 10, 60, -1));
}

// ---------------------------------------------------------------------------------------------
// Band power

namespace {

CCompChannelSettings PowerSettings(double rate, double upper, double lower, double window)
{
    CCompChannelSettings s;
    s.m_param[0] = rate;
    s.m_param[1] = upper;
    s.m_param[2] = lower;
    s.m_param[3] = window;
    return s;
}

// Power of one window computed directly: Blackman weights, the run and the run shifted by q
// as one complex sequence, direct DFT bins lo … hi - 1.
double ReferenceWindowPower(const std::deque<float>& in, long start, int n, int lo, int hi)
{
    const long q = n / 8;
    double p = 0;
    for (int k = lo; k < hi; ++k) {
        cd sum = 0;
        for (int j = 0; j < n; ++j) {
            const double w =
                0.42 - 0.5 * std::cos(2 * kPi * j / n) + 0.08 * std::cos(4 * kPi * j / n);
            const double a = -2.0 * kPi * static_cast<double>((long(j) * k) % n) / n;
            sum += cd(w * in[start + j], w * in[start + q + j]) * cd(std::cos(a), std::sin(a));
        }
        sum *= 2.0 / n;
        p += std::norm(sum) / 2.0;
    }
    return p;
}

std::deque<float> RandomRun(long n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::deque<float> d(n);
    for (auto& v : d)
        v = u(gen);
    return d;
}

} // namespace

TEST(CTvxFFTPower, SinusoidPowerFallsInTheBandBinsOnly)
{
    // The Blackman window's transform has exactly five lines: 0.42 at the tone's bin, -0.25 one
    // bin away and 0.04 two bins away. The run and its copy q samples later differ in phase by
    // phi = 2 pi f q / N, so the window power is (A^2 / 2)(2 - 2 sin phi) times the sum of the
    // squared lines that fall in bins lo … hi - 1 (8 … 11 for 8–12 Hz at N = rate).
    struct Case { double f; double lines; };
    const Case cases[] = {
        {9, 0.25 * 0.25 + 0.42 * 0.42 + 0.25 * 0.25 + 0.04 * 0.04},
        {7, 0.25 * 0.25 + 0.04 * 0.04},
        {13, 0.04 * 0.04}, // bin 12 (the upper edge) is not in the band
        {14, 0.0},
        {5, 0.0},
    };
    for (int n : {1000, 1010}) { // 1010 = 2 * 5 * 101 runs through the chirp path
        const double rate = n, amp = 1.5;
        const long count = 5000;
        for (const Case& c : cases) {
            std::deque<float> in(count), out(count, -1.0f);
            for (long i = 0; i < count; ++i)
                in[i] = static_cast<float>(amp * std::cos(2 * kPi * c.f * i / rate + 0.2));
            auto s = PowerSettings(rate, 12.0, 8.0, n);
            const double phi = 2 * kPi * c.f * (n / 8) / n;
            const double expect = amp * amp / 2 * (2 - 2 * std::sin(phi)) * c.lines;
            for (bool library : {true, false}) {
                CTvxFFT f(library);
                f.GetPower(in, out, count, &s);
                for (long i = 0; i < count; i += 97)
                    ASSERT_NEAR(out[i], expect, 1e-5 * amp * amp)
                        << n << " f " << c.f << " at " << i << " library " << library;
            }
        }
    }
}

TEST(CTvxFFTPower, WindowsAdvanceByTwoQAndTheLastPowerFillsTheRest)
{
    struct Case { int n; long count; long windows; double lower, upper; };
    // N = 1000: 16 windows of 250 values; N = 12: q = 1, hop 2; N = 1009 (chirp path): q = 126.
    const Case cases[] = {
        {1000, 5000, 16, 8, 12}, {12, 20, 4, 100, 400}, {1009, 2600, 6, 8, 12}};
    for (const Case& c : cases)
        for (bool library : {true, false}) {
            SCOPED_TRACE(library ? "library" : "kernel");
            const auto in = RandomRun(c.count, 3);
            std::deque<float> out(c.count, -1.0f);
            auto s = PowerSettings(1000.0, c.upper, c.lower, c.n);
            const int lo = static_cast<int>(c.lower * c.n / 1000.0f);
            const int hi = static_cast<int>(c.upper * c.n / 1000.0f);
            CTvxFFT f(library);
            f.GetPower(in, out, c.count, &s);
            const long hop = 2 * (c.n / 8);
            ASSERT_EQ((c.count - c.n) / hop, c.windows);
            double last = 0;
            for (long m = 0; m < c.windows; ++m) {
                const double p = ReferenceWindowPower(in, hop * m, c.n, lo, hi);
                EXPECT_NEAR(out[hop * m], p, 1e-5 * p + 1e-9) << c.n << " window " << m;
                EXPECT_EQ(out[hop * m + hop - 1], out[hop * m]) << c.n << " window " << m;
                last = p;
            }
            for (long i = hop * c.windows; i < c.count; ++i)
                ASSERT_EQ(out[i], out[hop * (c.windows - 1)]) << c.n << " at " << i;
            EXPECT_GT(last, 0.0);
        }
}

TEST(CTvxFFTPower, UnusableSettingsWriteNothingOrZeros)
{
    const auto in = RandomRun(3000, 4);
    struct Case {
        double rate, upper, lower, window;
        long count;
        enum { Untouched, Zeros } result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1000, 12, 8, 7, 3000, Case::Untouched},
        {1000, 12, 8, nan, 3000, Case::Untouched},
        {1000, 12, 8, -inf, 3000, Case::Untouched},
        {0, 12, 8, 100, 3000, Case::Untouched},
        {-1000, 12, 8, 100, 3000, Case::Untouched},
        {nan, 12, 8, 100, 3000, Case::Untouched},
        {1000, 12, 8, 3000, 3000, Case::Zeros},
        {1000, 12, 8, inf, 3000, Case::Untouched},
        {1000, 12, 8, 1e300, 3000, Case::Zeros},
        {1000, 12, 8, 200, 150, Case::Zeros},
    };
    for (const Case& c : cases) {
        std::deque<float> out(3000, -1.0f);
        auto s = PowerSettings(c.rate, c.upper, c.lower, c.window);
        CTvxFFT f;
        f.GetPower(in, out, c.count, &s);
        for (long i = 0; i < 3000; ++i) {
            const float expect = (c.result == Case::Zeros && i < c.count) ? 0.0f : -1.0f;
            ASSERT_EQ(out[i], expect) << c.rate << " " << c.window << " " << c.count << " at " << i;
        }
    }
    std::deque<float> out(10, -1.0f);
    CTvxFFT f;
    f.GetPower(in, out, 10, nullptr);
    EXPECT_EQ(out[0], -1.0f);
}

TEST(CTvxFFTPower, BandEdgesAreClampedAndCountIsCutToTheInput)
{
    const auto in = RandomRun(2000, 6);
    const int n = 100;
    // Upper edge far above the rate: the band ends at bin N/2; a band below 0 starts at bin 0.
    std::deque<float> wide(2000, -1.0f), reference(2000, -1.0f);
    auto s_wide = PowerSettings(1000.0, 1e9, -50.0, n);
    auto s_ref = PowerSettings(1000.0, 500.0, 0.0, n);
    CTvxFFT f;
    f.GetPower(in, wide, 2000, &s_wide);
    f.GetPower(in, reference, 2000, &s_ref);
    EXPECT_EQ(wide, reference);
    EXPECT_GT(reference[0], 0.0f);

    // Lower edge above the upper one: an empty band has no power.
    std::deque<float> empty(2000, -1.0f);
    auto s_empty = PowerSettings(1000.0, 10.0, 30.0, n);
    f.GetPower(in, empty, 2000, &s_empty);
    EXPECT_EQ(empty, std::deque<float>(2000, 0.0f));

    // Asking for more positions than the input (or output) holds writes only what exists.
    const auto short_in = RandomRun(500, 7);
    std::deque<float> out(800, -1.0f);
    f.GetPower(short_in, out, 800, &s_ref);
    EXPECT_NE(out[499], -1.0f);
    EXPECT_EQ(out[500], -1.0f);
    std::deque<float> small_out(300, -1.0f);
    f.GetPower(in, small_out, 2000, &s_ref); // output too small: cut to its size
    EXPECT_NE(small_out[299], -1.0f);
}

TEST(CTvxFFT, LargeLengthsAgreeOnSampledBins)
{
    // 2^20 and 100000 (long rotation recurrences in the kernel) and the prime 100003 (the chirp
    // path of the kernel), through the library and the kernel: a spread of bins against the
    // direct sum.
    for (long n : {1L << 20, 100000L, 100003L})
        for (bool library : {true, false}) {
            const auto x = RandomSignal(n, 11);
            const auto got = RunFft(x, nullptr, library);
            double mag = 0;
            for (const auto& v : got)
                mag = std::max(mag, std::abs(v));
            for (long k : {0L, 1L, 2L, 4999L, 50001L, 77777L, n - 1}) {
                cd sum = 0;
                for (long j = 0; j < n; ++j) {
                    const double a = -2.0 * kPi * static_cast<double>((j * k) % n) / n;
                    sum += x[j] * cd(std::cos(a), std::sin(a));
                }
                sum *= 2.0 / n;
                EXPECT_LT(std::abs(got[k] - sum), 1e-11 * mag) << n << " bin " << k;
            }
        }
}
