/*
 * Runs the filter, integral, spectrum, template and spirometer channels on synthetic signals whose
 * results can be worked out by hand. Fn builds a settings record, Compute evaluates it as a stored
 * channel over a whole series, and FilterOnline feeds the same kind of record one row at a time.
 * Several tests run both paths on one input, because the value shown while recording has to agree
 * with the stored one, apart from a known delay. Others call the calculators and correction
 * functions directly.
 */
#include "OnlineRowDriver.h"

#include "compute/CComputedDataChannel.h"
#include "compute/OnlineFilterCalculators.h"
#include "dsp/CTvxFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <typeinfo>

using computetest::OnlineRowDriver;

namespace {

constexpr double kFilterPi = 3.14159265358979323846;

// Values fill m_param from index 1, because index 0 holds the sampling rate, which Compute and
// FilterOnline receive separately. The record has five parameters, so at most four values may be
// passed.
CCompChannelSettings Fn(int fn, int sub, std::initializer_list<double> params = {})
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    s.m_raw_ch[0] = 0;
    int k = 1;
    for (double p : params)
        s.m_param[k++] = p;
    return s;
}

// What one stored evaluation leaves behind. The settings are the channel's own copy after the run,
// since an evaluation can write derived values into it, such as the window length in the power
// test.
struct Stored
{
    int status = 0;
    std::deque<float> out;
    int edge = 0;
    CCompChannelSettings settings;
};

// Evaluates a computed channel (id 128) on stored source 0 with edge count `edge`.
Stored Compute(const CCompChannelSettings& settings, double rate, const std::deque<float>& source, int edge = 0,
               int count = -1)
{
    ChannelSlots channels(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges(256, 0);
    channels[0] = &source;
    edges[0] = edge;
    CComputedDataChannel ch(128);
    // Gain 1 and offset 0, so the expected values below are the bare results of the calculation.
    ch.SetCalibration(128, 1.0, 0.0);
    CCompChannelSettings s = settings;
    Stored r;
    r.status = ch.GetCompDisplayDataVector(s, rate, channels, changed,
                                           count < 0 ? static_cast<int>(source.size()) : count, edges.data(), true);
    // Copied, because the channel and its samples end with this function.
    r.out = ch.GetSamples();
    r.edge = edges[128];
    r.settings = ch.GetSettings();
    return r;
}

std::deque<float> Constant(int n, float v)
{
    return std::deque<float>(static_cast<size_t>(n), v);
}

// The phase is in radians. At 1 Hz and 100 samples per second one sample is 2 pi / 100, so a phase
// of pi / 100 shifts the sine by half a sample and no sample falls on a zero crossing.
std::deque<float> Sine(int n, double freq, double rate, double phase = 0.0)
{
    std::deque<float> d;
    for (int i = 0; i < n; ++i)
        d.push_back(static_cast<float>(std::sin(2.0 * kFilterPi * freq * i / rate + phase)));
    return d;
}

// Feeds `input` through an online channel and returns every row's value.
std::vector<float> FilterOnline(const CCompChannelSettings& s, double rate, const std::deque<float>& input)
{
    OnlineRowDriver driver(rate);
    driver.Add(s);
    driver.Start();
    std::vector<float> out;
    for (float v : input)
        out.push_back(driver.Row({{0, v}})[0]);
    return out;
}

// Covers the half-open range from … to - 1, so `to` may equal the size but must not exceed it.
double MaxAbs(const std::deque<float>& d, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from; i < to; ++i)
        m = std::max(m, std::fabs(static_cast<double>(d[i])));
    return m;
}

double MaxAbs(const std::vector<float>& v, size_t from, size_t to)
{
    return MaxAbs(std::deque<float>(v.begin(), v.end()), from, to);
}

} // namespace

// ---- Integral --------------------------------------------------------------------------------

TEST(StoredIntegral, ResetModesOnAConstant)
{
    const std::deque<float> one = Constant(400, 1.0f);
    // No reset, no baseline: the trapezoid up to the previous sample.
    Stored r = Compute(Fn(2, 0, {0, 0, 0}), 100.0, one);
    // With a step of 0.01 s and an input of 1, sample 0 is 0, sample 1 adds a half step of 0.005
    // because the value before the series counts as 0, and each later sample adds 0.01. Sample 300
    // is therefore 0.005 + 299 * 0.01 = 2.995.
    ASSERT_EQ(r.out.size(), 400u);
    EXPECT_EQ(r.out[0], 0.0f);
    EXPECT_NEAR(r.out[1], 0.005, 1e-6);
    EXPECT_NEAR(r.out[2], 0.015, 1e-6);
    EXPECT_NEAR(r.out[300], 0.005 + 0.01 * 299, 1e-5);

    // The first second as zero: nothing left to integrate.
    r = Compute(Fn(2, 0, {0, 0, 1.0}), 100.0, one);
    // The mean of the first 100 samples is 1, and 1 - 1 leaves 0 for every sample.
    EXPECT_EQ(MaxAbs(r.out, 0, 400), 0.0);

    // Reset After 2 s: back to 0 every 200 samples.
    r = Compute(Fn(2, 0, {2.0, 1, 0}), 100.0, one);
    EXPECT_EQ(r.out[199], 0.0f);
    EXPECT_EQ(r.out[399], 0.0f);
    EXPECT_NEAR(r.out[198], 0.005 + 0.01 * 197, 1e-5);
    // The reset clears the sum but not the previous input, so the first step after it is a full
    // 0.01 and not the 0.005 of the very start.
    EXPECT_NEAR(r.out[200], 0.01, 1e-6);

    // Average 1 s: a staircase of each completed second, 0 during the first.
    r = Compute(Fn(2, 0, {1.0, 4, 0}), 100.0, one);
    EXPECT_EQ(MaxAbs(r.out, 0, 99), 0.0);
    // The first window lacks part of its area: 0.005 + 98 * 0.01 = 0.985. The second window has
    // 100 full steps and gives 1.0. Each value is held until the next window completes, hence the
    // same 0.985 at sample 198.
    EXPECT_NEAR(r.out[99], 0.985, 1e-6);
    EXPECT_NEAR(r.out[198], 0.985, 1e-6);
    EXPECT_NEAR(r.out[199], 1.0, 1e-6);
    EXPECT_NEAR(r.out[399], 1.0, 1e-6);

    // A kind outside 0 … 3 adds nothing.
    r = Compute(Fn(2, 7, {0, 0, 0}), 100.0, one);
    EXPECT_EQ(MaxAbs(r.out, 0, 400), 0.0);
}

TEST(StoredIntegral, ResetEveryCycleAtUpwardCrossings)
{
    // Half-sample phase: the crossings fall between samples 99 / 100 and 199 / 200.
    const std::deque<float> sine = Sine(300, 1.0, 100.0, kFilterPi / 100.0);
    const Stored r = Compute(Fn(2, 0, {0, 2, 0}), 100.0, sine);
    // Sample 99 is still below zero and sample 100 is above it, so the reset falls on the first
    // sample after the crossing.
    EXPECT_EQ(r.out[100], 0.0f);
    EXPECT_EQ(r.out[200], 0.0f);
    EXPECT_GT(r.out[150], 0.3f); // the positive half wave, about 1 / pi
    EXPECT_NE(r.out[99], 0.0f);
}

TEST(StoredIntegral, PositiveUsesTheBaselineCorrectedSample)
{
    // 2 for the first second (the baseline), then 1: corrected -1, all of it below zero.
    std::deque<float> in = Constant(100, 2.0f);
    for (int i = 0; i < 100; ++i)
        in.push_back(1.0f);
    // Sub-function 2 keeps the positive part. The baseline has to be subtracted first: the second
    // half is then 1 - 2 = -1 and adds nothing, while the uncorrected 1 would add 0.01 per sample.
    const Stored r = Compute(Fn(2, 2, {0, 0, 1.0}), 100.0, in);
    EXPECT_EQ(MaxAbs(r.out, 0, 200), 0.0);
}

TEST(Integral, TimeConstantLeaksStoredAndOnline)
{
    // One sample more than 5000, so that index 5000, ten time constants after the start, exists.
    // By then input and leak balance at the time constant times the input, 0.5 * 1.
    const std::deque<float> step = Constant(5001, 1.0f);
    const CCompChannelSettings s = Fn(2, 0, {0.5, 3, 0});
    const Stored r = Compute(s, 1000.0, step);
    const std::vector<float> online = FilterOnline(s, 1000.0, step);
    const double dt = 0.001;
    for (const auto& [name, at500, at5000] :
         {std::tuple{"stored", double(r.out[500]), double(r.out[5000])},
          std::tuple{"online", double(online[500]), double(online[5000])}}) {
        // Tau (1 - e^-1) at one time constant; the trapezoid's half step is within a sample.
        EXPECT_NEAR(at500, 0.5 * (1.0 - std::exp(-1.0)), dt) << name;
        EXPECT_NEAR(at5000, 0.5, dt) << name;
    }
    // A reset time of 0 keeps nothing.
    const Stored zero = Compute(Fn(2, 0, {0, 3, 0}), 1000.0, step);
    EXPECT_EQ(MaxAbs(zero.out, 0, 5001), 0.0);
    // Reset After and Average with a reset time of 0 never reset.
    EXPECT_NEAR(Compute(Fn(2, 0, {0, 1, 0}), 100.0, Constant(300, 1.0f)).out[299], 2.985, 1e-4);
    // Average shows a value only when a window completes, so without a window length it stays at
    // 0, while Reset After goes on summing to 0.005 + 298 * 0.01 = 2.985.
    EXPECT_EQ(MaxAbs(Compute(Fn(2, 0, {0, 4, 0}), 100.0, Constant(300, 1.0f)).out, 0, 300), 0.0);
}

TEST(OnlineIntegral, TrapezoidAverageAndBaselineCrossing)
{
    std::vector<float> v = FilterOnline(Fn(2, 0, {0, 0, 0}), 100.0, Constant(10, 1.0f));
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], 0.005, 1e-7);
    EXPECT_NEAR(v[2], 0.015, 1e-7);
    EXPECT_NEAR(v[9], 0.085, 1e-6);

    v = FilterOnline(Fn(2, 0, {1.0, 4, 0}), 100.0, Constant(400, 1.0f));
    EXPECT_EQ(MaxAbs(v, 0, 99), 0.0);     // rows 1 … 99
    EXPECT_NEAR(v[99], 0.985, 1e-6);      // row 100
    EXPECT_NEAR(v[198], 0.985, 1e-6);
    EXPECT_NEAR(v[199], 1.0, 1e-6);       // row 200
    EXPECT_NEAR(v[299], 1.0, 1e-6);

    // Baseline of the first 0.1 s at level 5; then a sine around 5 resets where it rises
    // through 5, not through 0.
    std::deque<float> in = Constant(10, 5.0f);
    const std::deque<float> sine = Sine(200, 1.0, 100.0, kFilterPi / 100.0);
    for (float x : sine)
        in.push_back(5.0f + x);
    // The baseline of 0.1 s takes the first 10 rows, so the sine starts at row 10 and its next
    // upward crossing of 5 is just before row 110. A comparison with 0 would never see a crossing,
    // as the input stays at 4 or above.
    v = FilterOnline(Fn(2, 0, {0, 2, 0.1}), 100.0, in);
    EXPECT_EQ(v[110], 0.0f);
    EXPECT_GT(v[160], 0.3f);
}

// ---- Derivative ------------------------------------------------------------------------------

TEST(Derivative, StoredEdgesAndOnlineRamp)
{
    // The derivative adds 3 padded samples to the source's 2 at each end. Of 10 samples, 5 on
    // either side leave nothing to compute.
    EXPECT_TRUE(Compute(Fn(3, 0), 100.0, Constant(10, 1.0f), 2).out.empty());

    std::deque<float> ramp;
    for (int i = 0; i < 1000; ++i)
        ramp.push_back(0.5f * static_cast<float>(i));
    const Stored r = Compute(Fn(3, 0), 100.0, ramp, 2);
    ASSERT_EQ(r.out.size(), 1000u);
    EXPECT_EQ(r.edge, 5);
    // A rise of 0.5 per sample at 100 samples per second is 50 per second. The padded ends are
    // included, as they repeat computed values.
    for (float v : r.out)
        ASSERT_NEAR(v, 50.0, 1e-3);

    std::deque<float> online_ramp;
    for (int i = 1; i <= 10; ++i)
        online_ramp.push_back(static_cast<float>(i));
    const std::vector<float> v = FilterOnline(Fn(3, 0), 900.0, online_ramp);
    // The values fit the newest three rows minus the three before them, times rate / 9 = 100, with
    // rows before the start counted as 0. Row 4 gives (4 + 3 + 2 - 1) * 100 = 800, and from row 5
    // on the true slope of 900 is reached.
    const float expected[] = {100, 300, 600, 800, 900, 900, 900};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-3) << i;
}

// ---- FIR filter and smoothing ----------------------------------------------------------------

TEST(StoredFilter, HalfLengthPaddingAndTooShortSource)
{
    const std::deque<float> in = Sine(100, 3.0, 100.0);
    const Stored r = Compute(Fn(7, 0, {10.0, 0.0, 51, 0}), 100.0, in);
    ASSERT_EQ(r.out.size(), 100u);
    // A filter of 51 taps needs 25 samples on either side of its centre. The outermost computed
    // samples, 25 and 99 - 25 = 74, are repeated outwards to fill the ends.
    EXPECT_EQ(r.edge, 25);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(r.out[i], r.out[25]);
        EXPECT_EQ(r.out[99 - i], r.out[74]);
    }
    EXPECT_TRUE(Compute(Fn(7, 0, {10.0, 0.0, 51, 0}), 100.0, Sine(50, 3.0, 100.0)).out.empty());
    // The source's own padding widens the ends; reaching the middle empties the channel.
    EXPECT_EQ(Compute(Fn(7, 0, {10.0, 0.0, 51, 0}), 100.0, in, 10).edge, 35);
    EXPECT_TRUE(Compute(Fn(7, 0, {10.0, 0.0, 51, 0}), 100.0, in, 25).out.empty());
}

TEST(StoredFilter, BandPassFollowsTheDesignedResponse)
{
    const double rate = 1000.0;
    const CCompChannelSettings s = Fn(7, 0, {60.0, 20.0, 201, 0});
    CCompChannelSettings design = s;
    // The filter takes the rate from m_param[0]. Compute passes the rate on its own, but a filter
    // built directly needs it set here, or it would be designed for the default of 100.
    design.m_param[0] = rate;
    const CTvxFilter filter(&design);
    auto response = [&](double f) {
        std::complex<double> h = 0.0;
        const std::vector<double>& c = filter.GetCoefficients();
        // Evaluates the transform of the coefficients at the one frequency f. Its magnitude is the
        // gain that a sine of amplitude 1 should show after filtering.
        for (size_t k = 0; k < c.size(); ++k)
            h += c[k] * std::polar(1.0, -2.0 * kFilterPi * f / rate * static_cast<double>(k));
        return std::abs(h);
    };
    for (double f : {40.0, 200.0}) {
        const Stored r = Compute(s, rate, Sine(2000, f, rate));
        ASSERT_EQ(r.out.size(), 2000u);
        // RMS over whole periods in the computed middle.
        double sum = 0.0;
        // These 1000 samples are one second, which holds 40 or 200 whole periods and stays clear
        // of the 100 padded samples at each end. For a whole number of periods the amplitude is
        // the square root of twice the mean square.
        for (size_t i = 500; i < 1500; ++i)
            sum += double(r.out[i]) * r.out[i];
        const double amplitude = std::sqrt(2.0 * sum / 1000.0);
        EXPECT_NEAR(amplitude, response(f), 0.01) << f;
    }
    EXPECT_GT(response(40.0), 0.9);
    EXPECT_LT(response(200.0), 0.01);
}

TEST(StoredFilter, BadLengthsGiveAnEmptyChannel)
{
    const std::deque<float> in = Sine(500, 3.0, 100.0);
    // Zero, negative, NaN, huge and infinite lengths have to be rejected before they are turned
    // into a sample count, as converting an out-of-range double to an integer is undefined.
    for (double taps : {0.0, -5.0, std::nan(""), 1e12, std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(Compute(Fn(7, 0, {10.0, 0.0, taps, 0}), 100.0, in).out.empty()) << taps;
        EXPECT_TRUE(Compute(Fn(8, 0, {0, 0, taps, 0}), 100.0, in).out.empty()) << taps;
        CComputedDataChannel ch(128);
        ch.SetOnlineCompChannelSettings(Fn(7, 0, {10.0, 0.0, taps, 0}), 100.0);
        const CTvxOnlineGenericFn& fn = *ch.GetOnlineFn();
        // A length that gives no filter leaves the generic calculator in place, so recording goes
        // on with a valid object.
        EXPECT_EQ(typeid(fn), typeid(CTvxOnlineGenericFn)) << taps;
    }
}

// The value a FIR channel gives while recording is the stored channel's value of (n - 1) / 2
// samples before, the filter's own delay: a 51-tap band at 1000 samples/s lags by 25 ms (not the
// 49 ms it once did). Over filters of odd and even length, a moving average among them, and a
// signal of two sines.
TEST(OnlineFilter, TheRecordingsValueIsTheStoredValueOneFilterDelayEarlier)
{
    CCompChannelSettings s = Fn(7, 0);
    s.m_param[0] = 100.0;
    OnlineRowDriver unused(100.0);
    float row[256] = {};
    {
        // One tap: the input itself.
        CTvxFilterCalculation pass({1.0}, &s);
        for (float x : {3.0f, -1.0f, 7.5f}) {
            row[0] = x;
            EXPECT_EQ(pass.Eval(row), x);
        }
        // The weight on the input of two rows ago: that input, no later.
        CTvxFilterCalculation two_back({0.0, 0.0, 1.0, 0.0, 0.0}, &s);
        // Coefficient k weighs the input of k rows ago. With the single 1 at index 2 the third row
        // returns the first input, 3.0, and the rows before it return 0 because the history starts
        // empty.
        const float inputs[] = {3.0f, -1.0f, 7.5f, 2.0f, 9.0f, 4.0f, 1.0f};
        for (int i = 0; i < 7; ++i) {
            row[0] = inputs[i];
            EXPECT_EQ(two_back.Eval(row), i >= 2 ? inputs[i - 2] : 0.0f) << i;
        }
    }
    std::deque<float> in = Sine(1200, 7.0, 100.0);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += 0.3f * std::sin(0.9 * i);
    const struct
    {
        CCompChannelSettings settings;
        long taps;
    } filters[] = {
        {Fn(7, 0, {12.0, 4.0, 51, 0}), 51},
        {Fn(7, 0, {20.0, 0.0, 50, 0}), 50},
        {Fn(7, 0, {5.0, 0.0, 101, 3}), 101},
        {Fn(8, 0, {0, 0, 21, 0}), 21},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.taps);
        const Stored r = Compute(f.settings, 100.0, in);
        const std::vector<float> v = FilterOnline(f.settings, 100.0, in);
        ASSERT_EQ(v.size(), in.size());
        // The filter as designed (an even tap count may be designed one longer).
        CCompChannelSettings copy = f.settings;
        copy.m_param[0] = 100.0;
        // The delay is taken from the length actually designed. A request for 50 taps may yield
        // 51, and the delay is then (51 - 1) / 2 = 25 rows.
        const long taps = static_cast<long>(CTvxFilter(&copy).GetCoefficients().size());
        ASSERT_GE(taps, f.taps);
        const long delay = (taps - 1) / 2;
        // Starts after the longest filter here, 101 taps, has filled its history, and ends well
        // before the stored channel's padded tail; in those stretches the two paths differ by
        // design.
        for (size_t i = 300; i < 900; ++i)
            ASSERT_NEAR(v[i], r.out[i - static_cast<size_t>(delay)], 1e-5) << i;
    }
}

// ---- Notch -----------------------------------------------------------------------------------

TEST(Notch, RemovesMainsAndItsHarmonicStoredAndOnline)
{
    struct Case
    {
        double rate, freq, harmonic;
        bool removed;
    };
    // The third harmonic, 150 Hz for a 50 Hz notch, is removed only when the harmonic flag is 1.
    // The last case shows that it passes when the flag is 0.
    const Case cases[] = {
        {1000.0, 50.0, 0, true},
        {1000.0, 150.0, 1, true},
        {1000.0, 150.0, 0, false},
    };
    for (const Case& c : cases) {
        const CCompChannelSettings s = Fn(7, 1, {50.0, c.harmonic});
        const std::deque<float> in = Sine(3000, c.freq, c.rate);
        const Stored r = Compute(s, c.rate, in);
        const std::vector<float> v = FilterOnline(s, c.rate, in);
        ASSERT_EQ(r.out.size(), 3000u);
        // The first 1000 samples are left out, because a recursive notch needs time to settle
        // before the sine is cancelled.
        const double stored_residual = MaxAbs(r.out, 1000, 3000);
        const double online_residual = MaxAbs(v, 1000, 3000);
        if (c.removed) {
            EXPECT_LT(stored_residual, 0.01) << c.freq;
            EXPECT_LT(online_residual, 0.01) << c.freq;
        } else {
            EXPECT_GT(stored_residual, 0.1) << c.freq;
        }
        // Compared index by index from the very first sample: the stored notch gives each sample
        // the value seen while recording, without the shift that the FIR channels have.
        for (size_t i = 0; i < 3000; ++i)
            ASSERT_NEAR(v[i], r.out[i], 1e-5);
    }
    // At 200 samples per second the harmonic (0.75 of the rate) gets no second section.
    const std::deque<float> in = Sine(500, 13.0, 200.0);
    const Stored with = Compute(Fn(7, 1, {50.0, 1}), 200.0, in);
    const Stored without = Compute(Fn(7, 1, {50.0, 0}), 200.0, in);
    // 150 Hz lies above half of the 200 samples per second. The outputs must be exactly equal, as
    // the flag then adds no calculation at all.
    EXPECT_EQ(with.out, without.out);
}

// ---- Power and HRV ---------------------------------------------------------------------------

TEST(Power, WindowsBandsAndRateLimit)
{
    const Stored eeg = Compute(Fn(12, 7), 50.0, Sine(5000, 10.0, 50.0));
    EXPECT_EQ(eeg.status, 34);
    EXPECT_TRUE(eeg.out.empty());

    const CCompChannelSettings s = Fn(10, 0, {30.0, 10.0, 0, 2});
    // The window is 2000 samples, so 1000 are padded at each end. A series of 2000 leaves none in
    // the middle, one of 2001 leaves one. With 5 padded samples in the source it is 1005 per side,
    // and 2011 samples are needed.
    EXPECT_TRUE(Compute(s, 200.0, Sine(2000, 20.0, 200.0)).out.empty());
    const Stored r = Compute(s, 200.0, Sine(2001, 20.0, 200.0));
    ASSERT_EQ(r.out.size(), 2001u);
    // The window length in samples is written back into the channel's settings, replacing the 0
    // that was passed.
    EXPECT_EQ(r.settings.m_param[3], 2000.0);
    EXPECT_EQ(r.edge, 1000);
    EXPECT_TRUE(Compute(s, 200.0, Sine(2010, 20.0, 200.0), 5).out.empty());
    EXPECT_EQ(Compute(s, 200.0, Sine(2011, 20.0, 200.0), 5).edge, 1005);

    // An in-band sine has power, an out-of-band one nearly none.
    const CCompChannelSettings one_second = Fn(10, 0, {30.0, 10.0, 0, 1});
    const Stored in_band = Compute(one_second, 200.0, Sine(4000, 20.0, 200.0));
    const Stored out_band = Compute(one_second, 200.0, Sine(4000, 60.0, 200.0));
    // The floor of 1e-9 keeps the comparison meaningful when the out-of-band power is exactly 0:
    // the in-band power must then still exceed 1e-7.
    EXPECT_GT(in_band.out[2000], 100.0 * std::max(out_band.out[2000], 1e-9f));
    // Windows too short for the transform give zeros.
    const Stored tiny = Compute(Fn(10, 0, {30.0, 10.0, 5, 9}), 200.0, Sine(400, 20.0, 200.0));
    ASSERT_EQ(tiny.out.size(), 400u);
    EXPECT_EQ(MaxAbs(tiny.out, 0, 400), 0.0);
}

TEST(HRV, ShortRecordsAreEmptyAndLowFrequencyModulationShowsInTheLowBand)
{
    const double rate = 100.0;
    // The edge of 2500 samples checked below means 25 s on either side, so a record of 4999
    // samples, just under 50 s, is too short for a single value.
    EXPECT_TRUE(Compute(Fn(11, 5, {0.5, 0.3}), rate, Sine(4999, 1.0, rate)).out.empty());

    // R waves (3-sample pulses) whose interval swings by 0.1 s at 0.1 Hz.
    std::deque<float> ecg = Constant(30000, 0.0f);
    double t = 1.0;
    // Starting at 1 s and stopping before 299 s keeps i - 1 and i + 1 inside the 30000 samples,
    // although the three writes are not bounds-checked.
    while (t < 299.0) {
        const int i = static_cast<int>(t * rate);
        ecg[i - 1] = 0.5f;
        ecg[i] = 1.0f;
        ecg[i + 1] = 0.5f;
        t += 1.0 + 0.1 * std::sin(2.0 * kFilterPi * 0.1 * t);
    }
    const Stored low = Compute(Fn(11, 5, {0.8, 0.3}), rate, ecg);
    const Stored high = Compute(Fn(11, 6, {0.8, 0.3}), rate, ecg);
    ASSERT_EQ(low.out.size(), 30000u);
    ASSERT_EQ(high.out.size(), 30000u);
    EXPECT_EQ(low.edge, 2500);
    // Both channels get the same pulses and thresholds and differ only in the band. A modulation
    // at 0.1 Hz has to appear in sub-function 5 and hardly in 6.
    EXPECT_GT(low.out[15000], 10.0f * high.out[15000]);
    EXPECT_GT(low.out[15000], 0.0f);
}

// ---- Autocorrelation, template, time shift ---------------------------------------------------

TEST(AutoCorrelation, ConstantWindowsShortTemplatesAndEdges)
{
    CCompChannelSettings s = Fn(9, 0);
    // The template sums to 0, so a constant signal correlates to 0 whatever its level. Its 4
    // values give a padded edge of 2.
    s.m_extra_param = {0.0, 1.0, 0.0, -1.0};
    Stored r = Compute(s, 100.0, Constant(200, 3.0f));
    ASSERT_EQ(r.out.size(), 200u);
    EXPECT_EQ(MaxAbs(r.out, 0, 200), 0.0);
    EXPECT_EQ(r.edge, 2);

    // The template itself correlates to (n - 1) * sd of the template … positive, and its
    // negative to the opposite value.
    std::deque<float> in = Constant(50, 0.0f);
    in[20] = 1.0f;
    in[22] = -1.0f;
    r = Compute(s, 100.0, in);
    // The output index is the window's start plus the half-length 2. Samples 19 … 22 are 0, 1, 0,
    // -1, the template itself. Starting at 21 the window reads 0, -1, 0, 0, which runs against the
    // template's 1.
    EXPECT_GT(r.out[2 + 19], 0.0f);
    EXPECT_LT(r.out[2 + 21], 0.0f);

    s.m_extra_param = {1.0};
    EXPECT_TRUE(Compute(s, 100.0, Constant(200, 3.0f)).out.empty());
    // Half-length plus the source's padding reaching the middle: empty, nothing written outside.
    s.m_extra_param = std::vector<double>(20, 1.0);
    EXPECT_TRUE(Compute(s, 100.0, Constant(40, 3.0f), 10).out.empty());
    // Half of 20 values plus 10 padded samples is 20 per side. That uses up 40 samples, and the
    // 41st leaves one to compute.
    EXPECT_EQ(Compute(s, 100.0, Constant(41, 3.0f), 10).out.size(), 41u);
}

TEST(Template, WindowMaximaAndBadLists)
{
    CCompChannelSettings s = Fn(16, 0, {0, 10});
    for (int k = 0; k < 10; ++k)
        s.m_extra_param.push_back(0.0);
    // The list holds three runs of n values: the template, the upper bounds and the lower bounds.
    // Bounds of 10 and -10 hold any sine, so no window is rejected and every output is a window
    // maximum.
    for (int k = 0; k < 10; ++k)
        s.m_extra_param.push_back(10.0);
    for (int k = 0; k < 10; ++k)
        s.m_extra_param.push_back(-10.0);
    std::deque<float> in;
    for (int i = 0; i < 60; ++i)
        in.push_back(static_cast<float>(std::sin(0.3 * i)));
    Stored r = Compute(s, 100.0, in);
    ASSERT_EQ(r.out.size(), 60u);
    EXPECT_EQ(r.edge, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.out[i], 0.0f);
        EXPECT_EQ(r.out[59 - i], 0.0f);
    }
    // The maximum over samples i … i + 9 is stored at i + 5, half a window later. The limits stop
    // at i = 49, the last output before the 5 zeros at the end.
    for (int i = 0; i + 10 < 60 && 5 + i < 55; ++i) {
        float m = in[i];
        for (int j = 0; j < 10; ++j)
            m = std::max(m, in[i + j]);
        EXPECT_EQ(r.out[5 + i], m) << i;
    }
    // Mismatched lists, n of 0 or not a number: empty.
    CCompChannelSettings bad = s;
    bad.m_extra_param.pop_back();
    EXPECT_TRUE(Compute(bad, 100.0, in).out.empty());
    for (double n : {0.0, -3.0, std::nan("")}) {
        bad = s;
        bad.m_param[2] = n;
        EXPECT_TRUE(Compute(bad, 100.0, in).out.empty()) << n;
    }
    // Padding reaching the middle: empty.
    EXPECT_TRUE(Compute(s, 100.0, in, 25).out.empty());
}

TEST(TimeShift, BothDirectionsAndShiftsBeyondTheSeries)
{
    std::deque<float> in;
    for (int i = 0; i < 100; ++i)
        in.push_back(static_cast<float>(i + 1));
    Stored r = Compute(Fn(18, 0, {0.01}), 1000.0, in, 3);
    // 0.01 s at 1000 samples per second is 10 samples. The edge becomes the shift itself; the
    // source's 3 is not added to it.
    EXPECT_EQ(r.edge, 10);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.out[i], i < 10 ? 1.0f : in[i - 10]);
    r = Compute(Fn(18, 0, {-0.01}), 1000.0, in);
    EXPECT_EQ(r.edge, 10);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.out[i], i >= 90 ? 100.0f : in[i + 10]);
    // 0.1 s is already the whole series of 100 samples, so just the repeated first or last value
    // remains. A shift of 1e12 s would not fit an integer sample count and has to be limited
    // before conversion.
    for (double shift : {0.1, 5.0, 1e12}) {
        r = Compute(Fn(18, 0, {shift}), 1000.0, in);
        EXPECT_EQ(MaxAbs(r.out, 0, 100), 1.0) << shift;
        r = Compute(Fn(18, 0, {-shift}), 1000.0, in);
        for (float v : r.out)
            ASSERT_EQ(v, 100.0f) << shift;
    }
}

// ---- FilterOnline QRS detector, template, spirometer -----------------------------------------------

TEST(OnlineQrs, ConstantsAndStepsGiveNothingFlanksGiveAPulse)
{
    const CCompChannelSettings s = Fn(11, 8);
    EXPECT_EQ(MaxAbs(FilterOnline(s, 1000.0, Constant(50, 3.0f)), 0, 50), 0.0);
    // A step is one single difference between neighbouring rows, however high, and must give 0.
    // The ramp below has six equal differences in a row, and that is what counts as a flank.
    for (float h : {0.5f, 1000.0f}) {
        std::deque<float> step = Constant(10, 0.0f);
        for (int i = 0; i < 20; ++i)
            step.push_back(h);
        EXPECT_EQ(MaxAbs(FilterOnline(s, 1000.0, step), 0, 30), 0.0) << h;
    }
    std::deque<float> ramp = Constant(5, 0.0f);
    for (int i = 1; i <= 6; ++i)
        ramp.push_back(static_cast<float>(i));
    const std::vector<float> v = FilterOnline(s, 1000.0, ramp);
    EXPECT_GT(MaxAbs(v, 0, v.size()), 1000.0);
}

TEST(OnlineTemplate, BoundsAndEmptyTemplates)
{
    CCompChannelSettings s = Fn(16, 0, {0, 3});
    s.m_extra_param = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    const std::vector<float> v = FilterOnline(s, 100.0, {0.2f, 0.9f, 0.5f, 1.5f, 0.3f, 0.3f, 0.3f});
    // The first full window 0.2, 0.9, 0.5 lies within the bounds 0 … 1 and gives its maximum. The
    // 1.5 at row 3 exceeds the bound and blocks each window that holds it, rows 3 to 5, until 0.3,
    // 0.3, 0.3 passes at row 6.
    EXPECT_EQ(v[2], 0.9f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[5], 0.0f);
    EXPECT_EQ(v[6], 0.3f);
    s.m_extra_param.pop_back();
    EXPECT_EQ(MaxAbs(FilterOnline(s, 100.0, {0.2f, 0.9f, 0.5f, 0.5f}), 0, 4), 0.0);
    // Restores the list to nine values, so that the next check fails on the NaN length alone.
    s.m_extra_param.push_back(0);
    s.m_param[2] = std::nan("");
    EXPECT_EQ(MaxAbs(FilterOnline(s, 100.0, {0.2f, 0.9f, 0.5f, 0.5f}), 0, 4), 0.0);
}

TEST(OnlineSpirometer, BaselineFixedBaselineAndExpiratoryScaling)
{
    const double y = 0.5 * (9.0 - 1.05 * 0.25); // linearised flow for f = 0.5
    // Sub-function 1 (no correction), G = 1.3, baseline 1 s.
    std::deque<float> in = Constant(100, 2.0f);
    in.push_back(2.5f);
    std::vector<float> v = FilterOnline(Fn(4, 1, {0, 0, 1.0, 0}), 100.0, in);
    EXPECT_EQ(MaxAbs(v, 0, 100), 0.0);
    // The baseline of 2.0 turns the input 2.5 into a flow of 0.5. The row before had no flow, so
    // the trapezoid adds half a step: y / 2 / 100, times the gain of 1.3.
    EXPECT_NEAR(v[100], 1.3 * y / 200.0, 1e-6);

    CCompChannelSettings fixed = Fn(4, 1, {0, 0, 2.0, 0});
    // A 1 in the last of these extras turns the baseline parameter from a duration into the level
    // itself. The 2.0 is subtracted from the very first row, without a second of waiting.
    fixed.m_extra_param = {760, 25, 0, 0, 25, 0, 1};
    v = FilterOnline(fixed, 100.0, {2.5f});
    EXPECT_NEAR(v[0], 1.3 * y / 200.0, 1e-6);

    // Sub-function 0: expiration scaled by 0.87.
    v = FilterOnline(Fn(4, 0, {0, 0, 0, 0}), 100.0, {-0.5f});
    EXPECT_NEAR(v[0], 1.3 * 0.87 * -y / 200.0, 1e-6);

    // VO2 and VCO2 read 0 while recording.
    EXPECT_EQ(FilterOnline(Fn(4, 3), 100.0, {5.0f})[0], 0.0f);
    EXPECT_EQ(FilterOnline(Fn(4, 4), 100.0, {5.0f})[0], 0.0f);
}

TEST(SpirometerCorrection, GasConditionsFlowHeadsAndDecay)
{
    CCompChannelSettings s = Fn(4, 2);
    s.m_extra_param = {760, 25, 0};
    // Scales the gas from 25 degrees to 0: 273 / (273 + 25), on top of the basic gain of 1.3.
    EXPECT_NEAR(GetSpirometerCorrection(s).gain, 1.3 * 273.0 / 298.0, 1e-12);
    EXPECT_NEAR(GetSpirometerCorrection(s).expiratory, (760.0 - 23.8) / 760.0, 1e-12);
    // Above 40 degrees the last table entry.
    s.m_extra_param = {760, 25, 0, 0, 45};
    EXPECT_NEAR(GetSpirometerCorrection(s).expiratory, (760.0 - 55.3) / 760.0, 1e-12);
    // Only the vapour pressure stops at the end of its table; the temperature ratio still uses the
    // 45 degrees given, 273 + 45 = 318.
    EXPECT_NEAR(GetSpirometerCorrection(s).temperature_ratio, 298.0 / 318.0, 1e-12);
    // Mixing chamber: the measured gas is saturated, so no expiratory correction.
    s.m_sub_fn_type = 8;
    EXPECT_NEAR(GetSpirometerCorrection(s).expiratory, 1.0, 1e-12);
    // Flow heads, and too few extras for any correction.
    s = Fn(4, 1);
    s.m_extra_param = {760, 25, 0, 1};
    EXPECT_NEAR(GetSpirometerCorrection(s).gain, 6.5, 1e-12);
    s.m_extra_param = {760, 25, 0, 2};
    EXPECT_NEAR(GetSpirometerCorrection(s).gain, 1.3 / 0.264, 1e-12);
    s = Fn(4, 2);
    s.m_extra_param = {760, 25};
    EXPECT_NEAR(GetSpirometerCorrection(s).gain, 1.3, 1e-12);
    EXPECT_EQ(GetSpirometerCorrection(s).expiratory, 1.0);

    // Decay keeps the sign; below one sample nothing is kept.
    EXPECT_NEAR(SpirometerDecay(2.0, 10), 2.0 * std::exp(-0.1), 1e-12);
    // The second argument is a time constant counted in samples, so one step over 10 samples
    // multiplies by exp(-1 / 10), about 0.905.
    EXPECT_NEAR(SpirometerDecay(-2.0, 10), -2.0 * std::exp(-0.1), 1e-12);
    EXPECT_EQ(SpirometerDecay(2.0, 0), 0.0);
    const std::vector<float> v = FilterOnline(Fn(4, 1, {0.1, 3, 0, 0}), 100.0,
                                        {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    // The flow ends after three rows. From then on the volume leaks with a time constant of 0.1 s,
    // 10 rows, and has to approach 0 without passing it.
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_GE(v[i], 0.0f) << i;
    EXPECT_LT(v.back(), v[3]);
}

TEST(OnlineCalculators, FilterModuleRowsOfTheDispatchTable)
{
    struct Row
    {
        int fn, sub;
        // A reference, because type_info cannot be copied; the objects behind typeid live until
        // the program ends.
        const std::type_info& type;
    };
    const Row rows[] = {
        {2, 0, typeid(CTvxOnlineIntegrator)},         {2, 3, typeid(CTvxOnlineIntegrator)},
        {3, 0, typeid(CTvxOnlineDerivative)},         {4, 0, typeid(CTvxOnlineSpirometerVolume)},
        {4, 8, typeid(CTvxOnlineSpirometerVolume)},   {4, 3, typeid(CTvxOnlineV02Data)},
        {4, 4, typeid(CTvxOnlineVC02Data)},           {7, 1, typeid(CTvxNotchFilterCalculation)},
        {7, 0, typeid(CTvxFilterCalculation)},        {8, 0, typeid(CTvxFilterCalculation)},
        {11, 8, typeid(CTvxOnlineMOBD_ECGData)},      {12, 3, typeid(CTvxFilterCalculation)},
        {16, 0, typeid(CTvxOnlineTemplateData)},
    };
    for (const Row& r : rows) {
        CComputedDataChannel ch(128);
        // One parameter set serves every row. The 51 matters most: without a usable length the FIR
        // rows would get the generic calculator instead.
        ch.SetOnlineCompChannelSettings(Fn(r.fn, r.sub, {10.0, 1.0, 51, 0}), 100.0);
        const CTvxOnlineGenericFn& fn = *ch.GetOnlineFn();
        EXPECT_EQ(typeid(fn), r.type) << r.fn << "/" << r.sub;
    }
}

TEST(OnlineFilter, MovingAverageAgreesWithTheConvolution)
{
    // The moving average runs as a running sum; it must give the convolution's values.
    std::deque<float> in;
    for (int i = 0; i < 3000; ++i)
        in.push_back(static_cast<float>(std::sin(0.02 * i) + 0.5 * std::sin(1.3 * i) + 2.0));
    CCompChannelSettings s = Fn(8, 0, {0, 0, 201, 0});
    s.m_param[0] = 100.0;
    const CTvxFilter design(&s);
    ASSERT_EQ(design.GetCoefficients().size(), 201u);
    std::vector<double> almost = design.GetCoefficients();
    almost[0] = std::nextafter(almost[0], 1.0); // not all equal: the plain convolution
    CTvxFilterCalculation running(design.GetCoefficients(), &s);
    CTvxFilterCalculation convolution(almost, &s);
    float row[256] = {};
    for (float x : in) {
        row[0] = x;
        const float a = running.Eval(row);
        const float b = convolution.Eval(row);
        // A running sum adds and removes inputs, so rounding could pile up. Comparing every one of
        // the 3000 rows would show such a drift.
        ASSERT_NEAR(a, b, 1e-5);
    }
}

TEST(SpirometerCorrection, CalibrationTable)
{
    // Step 0.5, two-sided table of 4: inspiratory coefficients 2, 3; expiratory 4, 5.
    CCompChannelSettings s = Fn(4, 1, {0, 0, 0, 0});
    // Index 3 selects the calibration table, index 7 is the step between its entries, and the
    // table starts at index 13. The gain becomes 1 because the table's coefficients do the
    // scaling.
    s.m_extra_param = {760, 25, 0, 3, 25, 0, 0, 0.5, 0, 0, 0, 0, 0, 2, 3, 4, 5};
    const SpirometerCorrection c = GetSpirometerCorrection(s);
    ASSERT_TRUE(c.table);
    EXPECT_EQ(c.gain, 1.0);
    const std::vector<double>& e = s.m_extra_param;
    // The flow divided by the step picks the entry and is also the factor: 0.7 / 0.5 = 1.4 takes
    // entry 1, giving 1.4 * 3 / 100 = 0.042 per row. Beyond the table the last entry of that half
    // is used with the factor unlimited. Negative flows use the second half.
    EXPECT_NEAR(SpirometerTableStep(c, e, 0.2, 100.0), 0.4 * 2.0 / 100.0, 1e-12);  // idx 0
    EXPECT_NEAR(SpirometerTableStep(c, e, 0.7, 100.0), 1.4 * 3.0 / 100.0, 1e-12);  // idx 1
    EXPECT_NEAR(SpirometerTableStep(c, e, 50.0, 100.0), 100.0 * 3.0 / 100.0, 1e-12); // clamped
    EXPECT_NEAR(SpirometerTableStep(c, e, -0.7, 100.0), -1.4 * 5.0 / 100.0, 1e-12); // second half
    // A zero step or a table too short for both halves adds nothing.
    std::vector<double> bad = e;
    bad[7] = 0.0;
    EXPECT_EQ(SpirometerTableStep(c, bad, 0.7, 100.0), 0.0);
    // Cuts the list after the first table value, and a single value cannot be split into two
    // halves.
    bad = std::vector<double>(e.begin(), e.begin() + 14);
    EXPECT_EQ(SpirometerTableStep(c, bad, 0.7, 100.0), 0.0);
    // The calculator integrates through the table.
    const std::vector<float> v = FilterOnline(s, 100.0, {0.7f, 0.7f});
    // Each row adds its whole step here, the first included: 2 * 0.042 = 0.084. The trapezoid used
    // without a table would count the first row only half.
    EXPECT_NEAR(v[1], 2.0 * 1.4 * 3.0 / 100.0, 1e-5);
}
