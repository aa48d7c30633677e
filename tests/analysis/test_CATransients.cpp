// Calcium-transient detection, the average transient with its markers, the info text and the
// average-transient export, checked against transients whose shape is known by construction.
#include "analysis/CCAAverage.h"
#include "analysis/CCATransientAnalysis.h"

#include "analysis/CalciumSignals.h"
#include "dsp/CAutoMarkCalculation.h"
#include "support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

CCATransientAnalysis LoadedTransients(long points = catest::POINTS)
{
    CCATransientAnalysis a;
    a.Load(catest::Transients(points), catest::RATE);
    return a;
}

CCATransientAnalysis Loaded(const catest::CaTrain& train)
{
    CCATransientAnalysis a;
    a.Load(train.Samples(), train.rate);
    return a;
}

// The pacing and decay of the tables of generated trains: slow (0.25 Hz), normal (0.5 Hz) and fast
// (1 Hz) pacing with the decay times each allows to be measured; at 1 Hz a 300-ms decay is
// incomplete and the next transient rides on its tail.
struct Shape
{
    double period_ms, tau_ms;
};
constexpr Shape kShapes[] = {{4000, 600}, {4000, 150}, {2000, 300}, {2000, 150}, {1000, 150}, {1000, 300}};

catest::CaTrain TableTrain(const Shape& shape, double rise_ms, double noise_percent, unsigned seed)
{
    catest::CaTrain train;
    train.period_ms = shape.period_ms;
    train.tau_ms = shape.tau_ms;
    train.rise_ms = rise_ms;
    train.noise = noise_percent / 100.0 * train.amplitude;
    train.seed = seed;
    return train;
}

// The relative tolerance of a decay constant: 5 % for a decay of 300 samples per time constant or
// more (the 300 ms at 1000 a second of a cardiac cell); a shorter one holds fewer samples, and a
// fit's error grows as one over the square root of their number.
double TauTolerance(const Shape& shape)
{
    return 0.05 * std::sqrt(std::max(1.0, 300.0 / shape.tau_ms));
}

// How far from the generator's onset a transient's onset may be read: late until the clean rise
// stands 2.5 noise SDs above the level it starts from, or on a slow rise as late as the noise
// carries a reading: a sample of the rise h above the level reads within two noise SDs of it (as
// the baseline does) with chance Phi(2 - h / sd), two in a row with the product of theirs, and
// the reading is let reach up the rise until that chance summed over the samples above is under
// a thousandth (at 10000 a second and 3 % noise, 3.6 SDs up a 20-ms rise, 1.1 ms late, in 2 of
// 150 rows of draws 1 to 30; after a 100-ms rise 3.9 SDs, 6 ms late). Early by two samples, or
// as far as the noise carries the walk back past the onset: it goes on past a sample inside the
// band unless the one before it is inside too, so it passes k samples before the onset where no
// two in a row of the k + 1 from the onset back lie inside (each with chance Phi(2) on the
// baseline, a sample's chance of lying within two noise SDs of it), and the reading is let reach
// back until that chance is under a thousandth (three samples: 1.6e-3 for three, 5.6e-4 for four;
// at 1 Hz, 1 % noise, draw 24, two draws of 2.1 noise SDs on the two samples before an onset put
// it three samples early). And where `falling`, by the time a decay still falling into the onset
// takes to fall one noise SD, 20 ms where it takes longer: the samples over that time lie within
// the noise of the onset's level, and the walk may stop on any of them (at 1000 a second and 2 %
// noise a 150-ms decay 333 ms after its peak takes 22 ms to fall 6 nM; left out there, the reach
// was 4 ms with the sample before, and draws 9, 101 and 169 of 200 read onsets 4.3, 5.3 and 5 ms
// early).
struct OnsetReach
{
    double late = 0.0;
    double early = 0.0;
};
template <class Clean>
OnsetReach ReachOfOnset(const Clean& clean, double onset, double sd, double sample, bool falling)
{
    OnsetReach reach;
    const double level = clean(onset);
    while (clean(onset + reach.late) - level < 2.5 * sd)
        reach.late += sample;
    if (sd > 0.0) {
        const auto inside = [&](double t) { return 0.5 * std::erfc(-(2.0 - (clean(t) - level) / sd) / std::sqrt(2.0)); };
        std::vector<double> chance;
        for (double t = onset + sample; clean(t) - level < 8.0 * sd && t < onset + 1000.0; t += sample)
            chance.push_back(inside(t) * inside(t - sample));
        double above = 0.0;
        size_t j = chance.size();
        while (j > 0 && above + chance[j - 1] < 1e-3)
            above += chance[--j];
        reach.late = std::max(reach.late, static_cast<double>(j) * sample);
    }
    reach.early = 2.0 * sample;
    if (sd > 0.0) {
        // The chances of no two samples in a row inside the band among the first m from the
        // onset back, the m-th inside (ends_inside) or outside (ends_outside).
        const double in = 0.5 * std::erfc(-2.0 / std::sqrt(2.0));
        double ends_inside = in, ends_outside = 1.0 - in;
        int k = 0;
        for (; ends_inside + ends_outside >= 1e-3 && k < 100; ++k) {
            const double inside = ends_outside * in;
            ends_outside = (ends_inside + ends_outside) * (1.0 - in);
            ends_inside = inside;
        }
        // Now no two in a row among k + 1 samples has a chance under a thousandth: the walk stops
        // within k - 1 samples before the onset.
        reach.early = std::max(reach.early, static_cast<double>(k - 1) * sample);
    }
    double back = sample;
    while (falling && back < 20.0 && clean(onset - back) - level < sd)
        back += sample;
    if (falling)
        reach.early += back;
    return reach;
}

// Max Slope and Min Slope of row `k` of a noisy train against the generator's own slopes. The
// rise, a parabola flattening into its peak, is steepest at its onset, a kink no line through noise
// can read; its slope is read on its middle half (a quarter to three quarters of the way up, where
// the noisy trace crosses within 2.5 noise SDs of those levels), so Max Slope is the generator's
// slope where it is read (T @Max Slope) within three SDs of the noise of a least-squares slope
// over that half's samples. The decay is steepest at the peak, where it falls at (peak - base) /
// tau: Min Slope lies within `tau_tolerance` (the relative error of the decay's fit) of that, and
// the slope Max's error of `max_error` makes. Only Min Slope where not `rise`.
void ExpectGeneratorsSlopes(const catest::CaTrain& train, int k, const std::vector<double>& row, double tau_tolerance,
                            double max_error, bool rise = true)
{
    const double sd = train.noise;
    const double sample = 1000.0 / train.rate;
    // The generator's slope per second at t ms, on its rise (left of a kink) or its decay (right
    // of it).
    const double dt = 1e-4;
    const auto rising = [&](double t) { return (train.Clean(t) - train.Clean(t - dt)) / dt * 1000.0; };
    const auto falling = [&](double t) { return (train.Clean(t + dt) - train.Clean(t)) / dt * 1000.0; };
    const double onset = train.Onset(k), peak_at = onset + train.rise_ms;
    const double level = train.Clean(onset), peak = train.Clean(peak_at);
    // The samples of the clean rise's middle half, and those where the noisy trace may cross its
    // ends.
    const auto last_below = [&](double part) {
        double t = onset;
        while (t + sample <= peak_at && train.Clean(t + sample) < level + part * (peak - level))
            t += sample;
        return t;
    };
    const double steepest_fall = falling(peak_at);
    EXPECT_NEAR(row[6], steepest_fall, tau_tolerance * -steepest_fall + max_error / train.tau_ms * 1000.0)
        << "Min Slope";
    if (!rise)
        return;
    const double first = last_below(0.25) + sample, last = last_below(0.75);
    const double spread = 2.5 * sd / (peak - level);
    const double at = train.Ms(std::lround(row[21]));
    EXPECT_GE(at, last_below(0.25 - spread)) << "T @Max Slope";
    EXPECT_LE(at, last_below(0.75 + spread) + sample) << "T @Max Slope";
    const double m = (last - first) / sample + 1.0;
    const double line_sd = sd * train.rate / std::sqrt(m * (m * m - 1.0) / 12.0);
    EXPECT_NEAR(row[5], rising(at), 3.0 * line_sd) << "Max Slope";
}


// How much wider than white noise of the same SD noise low-passed at `cutoff` Hz (the second-order
// Butterworth of testsupport::LowPassedNoise at `rate` a second) scatters a mean of `n` samples:
// the root of F(n) = 1 + 2 sum_k (1 - k / n) rho(k), rho the filter's correlation at lag k, the
// sum of its impulse response times itself k samples on. 1 without a cutoff or for one sample.
double LowPassedSpread(double rate, double cutoff, long n)
{
    if (!(cutoff > 0.0) || n <= 1)
        return 1.0;
    const double w0 = 2.0 * 3.14159265358979323846 * cutoff / rate;
    const double alpha = std::sin(w0) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - std::cos(w0)) / 2.0 / a0, b1 = 2.0 * b0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    // The impulse response, until it has died away to a millionth of its peak for good.
    std::vector<double> h;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, peak = 0.0;
    for (long i = 0; i < 100000; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        h.push_back(y);
        peak = std::max(peak, std::fabs(y));
        if (i > 10 && std::fabs(y) < 1e-6 * peak && std::fabs(y2) < 1e-6 * peak)
            break;
    }
    const auto lag = [&h](size_t k) {
        double sum = 0.0;
        for (size_t j = 0; j + k < h.size(); ++j)
            sum += h[j] * h[j + k];
        return sum;
    };
    const double zero = lag(0);
    double f = 1.0;
    for (long k = 1; k < n && static_cast<size_t>(k) < h.size(); ++k)
        f += 2.0 * (1.0 - static_cast<double>(k) / static_cast<double>(n)) * lag(static_cast<size_t>(k)) / zero;
    return std::sqrt(std::max(1.0, f));
}

// The standard error at `at` ms of the exponential y = c + a exp(-t / tau) least-squares fitted to
// the samples of `train`'s clean decay from `from` to `to` ms (the tails of the transients before
// it, one constant, towards its base) under its white noise: sd^2 g' (J'J)^-1 g, J the fit's
// derivatives by c, a and tau at the samples, g theirs at `at`.
double CarriedDecayError(const catest::CaTrain& train, double from, double to, double at)
{
    const double sample = 1000.0 / train.rate, tau = train.tau_ms;
    const double a = train.Clean(from) - train.Base(from);
    const auto gradient = [&](double t) {
        const double e = std::exp(-(t - from) / tau);
        return std::array<double, 3>{1.0, e, a * (t - from) * e / (tau * tau)};
    };
    double m[3][3] = {};
    for (double t = std::ceil(from / sample) * sample; t < to; t += sample) {
        const auto g = gradient(t);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] += g[r] * g[k];
    }
    // (J'J)^-1 g by Cramer's rule.
    const auto det = [](const double x[3][3]) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const auto g = gradient(at);
    const double d = det(m);
    double variance = 0.0;
    for (int k = 0; k < 3; ++k) {
        double x[3][3];
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j)
                x[r][j] = j == k ? g[r] : m[r][j];
        variance += g[k] * det(x) / d;
    }
    return train.noise * std::sqrt(std::max(0.0, variance));
}

// The status line against the table: every empty decay constant (-1) of a row is there with a
// reason the status names, and where every row holds all three constants the status only counts
// the transients. The resting level a train's decays return to is said on its own.
void ExpectEmptyDecayCellsToldInTheStatus(const CCATransientAnalysis::Result& r)
{
    const wxString status = CCATransientAnalysis::StatusText(r, wxT("nM"));
    ASSERT_EQ(r.m_empty_why.size(), r.m_rows.size());
    // The words each reason is told with.
    const std::pair<unsigned, const wchar_t*> told[] = {
        {CAutoMarkCalculation::kCAEmptyShort, L"the decay is too short"},
        {CAutoMarkCalculation::kCAEmptyNoisy, L"the noise makes the fit too uncertain"},
        {CAutoMarkCalculation::kCAEmptyNoFit, L"no decay constant fits the decay"},
        {CAutoMarkCalculation::kCAEmptyNoLevel, L"no level is found for its decay"},
    };
    int empty_rows = 0, rest_rows = 0;
    unsigned reasons = 0;
    for (size_t i = 0; i < r.m_rows.size(); ++i) {
        const std::vector<double>& row = r.m_rows[i];
        const bool empty = row[13] == -1.0 || row[14] == -1.0 || row[15] == -1.0;
        const bool rest = r.m_resting_level_unknown && empty && r.m_empty_why[i] == 0 && row[13] == -1.0 &&
                          row[14] == -1.0 && row[15] == -1.0;
        EXPECT_EQ(r.m_empty_why[i] != 0, empty && !rest) << "row " << i << ": " << status;
        empty_rows += empty && !rest;
        rest_rows += rest;
        reasons |= r.m_empty_why[i];
    }
    EXPECT_EQ(status.Find(wxT("level their decays return to")) != wxNOT_FOUND, rest_rows > 0) << status;
    const wxString counted = wxString::Format(wxT("; %d of %d transients"), empty_rows, r.NumTransients());
    EXPECT_EQ(status.Find(counted) != wxNOT_FOUND, empty_rows > 0) << status;
    for (const auto& [bit, words] : told)
        EXPECT_EQ(status.Find(words) != wxNOT_FOUND, (reasons & bit) != 0) << status;
    EXPECT_EQ(status.Find(wxT("the channel's limit")) != wxNOT_FOUND, r.m_pinned_transients > 0) << status;
    if (empty_rows == 0 && rest_rows == 0 && r.m_gap_transients == 0 && r.m_pinned_transients == 0) {
        EXPECT_EQ(status, wxString::Format(wxPLURAL("%d transient found", "%d transients found", r.NumTransients()),
                                           r.NumTransients()));
    }
}

} // namespace

TEST(CATransientAnalysis, FiveTransientsMatchTheirConstruction)
{
    const CCATransientAnalysis a = LoadedTransients();
    EXPECT_FLOAT_EQ(a.UpperThreshold(), static_cast<float>(a.SlopeMax() / 5.0));
    EXPECT_FLOAT_EQ(a.LowerThreshold(), static_cast<float>(a.SlopeMin() / 5.0));
    EXPECT_GT(a.SlopeMax(), 0.0);
    EXPECT_LT(a.SlopeMin(), 0.0);

    const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
    EXPECT_EQ(r.m_start, 0);
    EXPECT_EQ(r.m_stop, catest::POINTS);
    EXPECT_FALSE(r.m_whole_selection);
    ASSERT_EQ(r.NumTransients(), catest::TRANSIENTS);
    for (int i = 0; i < r.NumTransients(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<double>& row = r.m_rows[static_cast<size_t>(i)];
        ASSERT_EQ(row.size(), 24u);
        EXPECT_EQ(r.m_boundaries[static_cast<size_t>(i)], catest::FIRST + i * catest::PERIOD);
        EXPECT_NEAR(row[8], catest::AMPLITUDE, 1e-3);           // amplitude
        EXPECT_NEAR(row[9], catest::RISE, 1e-6);                // rise, ms
        EXPECT_NEAR(row[11], catest::PERIOD, 1e-6);             // period, ms
        EXPECT_NEAR(row[2], 1.0, 1e-9);                         // per second
        EXPECT_NEAR(row[14], catest::TAU_MS, catest::TAU_MS * 0.05); // exponential with offset
        EXPECT_EQ(row[20], catest::FIRST + i * catest::PERIOD);
        EXPECT_EQ(row[22], row[20] + catest::RISE);             // peak
    }
    EXPECT_EQ(r.m_window_length, static_cast<int>(catest::PERIOD * 1.2));
}

// With the module's default settings all three decay constants of a noisy train come out within
// 5 % of its 300 ms, whatever the baseline.
TEST(CATransientAnalysis, DecayConstantsOfANoisyTrainWithTheDefaults)
{
    for (double baseline : {0.0, 100.0}) {
        SCOPED_TRACE(baseline);
        CCATransientAnalysis a;
        a.Load(catest::NoisyTrain(baseline), catest::RATE);
        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
        ASSERT_EQ(r.NumTransients(), catest::NOISY_COUNT - 1);
        for (const std::vector<double>& row : r.m_rows) {
            EXPECT_NEAR(row[8], catest::NOISY_AMPLITUDE, 10.0);
            EXPECT_NEAR(row[13], catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "Tau W";
            EXPECT_NEAR(row[14], catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "Tau L";
            EXPECT_NEAR(row[15], catest::NOISY_TAU_MS, 0.05 * catest::NOISY_TAU_MS) << "Tau G";
        }
    }
}

// Ten transients with a rounded peak and noise of 0.7 % of the amplitude, for several noise
// draws: every row's three decay constants lie within 5 % of the 300 ms they were made with, and
// the baseline the decay falls back to is the 100 the train was made on.
TEST(CATransientAnalysis, DecayConstantsOnNoisyTransientsForSeveralNoiseDraws)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        CCATransientAnalysis a;
        a.Load(catest::DyeTrain(seed), catest::RATE);
        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
        // The last transient has no next onset to end it: it is the selection's tail.
        ASSERT_GE(r.NumTransients(), catest::DYE_COUNT - 1);
        for (int i = 0; i < catest::DYE_COUNT - 1; ++i) {
            SCOPED_TRACE(i);
            const std::vector<double>& row = r.m_rows[static_cast<size_t>(i)];
            EXPECT_NEAR(row[13], catest::DYE_TAU_MS, 0.05 * catest::DYE_TAU_MS) << "Tau W";
            EXPECT_NEAR(row[14], catest::DYE_TAU_MS, 0.05 * catest::DYE_TAU_MS) << "Tau L";
            EXPECT_NEAR(row[15], catest::DYE_TAU_MS, 0.05 * catest::DYE_TAU_MS) << "Tau G";
            // The fits start near the peak, in the first part of the decay (the model's
            // steepest fall is 20 ms x ln 256 = 111 ms after its start).
            const double start = row[23] - (catest::DYE_FIRST + i * catest::DYE_PERIOD);
            EXPECT_NEAR(start, 111.0, 40.0);
        }
    }
}

// Trains and single transients over noise levels, pacing rates, decay times, rise times and
// selections that open and close at every phase of a cycle, each row checked against the train
// it was made from: the transients counted exactly (each but the last runs to the next one's
// onset), the onset where the transient starts (late at most by the time its clean rise needs to
// clear two noise SDs of the baseline), Max and Min within a fraction of the noise of the clean
// peak and onset level in each of ten noise draws and about them on average, Rise where the clean
// transient is within the noise of its peak, the three decay constants within 5 % (for a decay of
// fewer samples, within 5 % times the square root of how many fewer), and on a noisy
// trace Max Slope and Min Slope the generator's (the smallest derivative sample read 1.4 to 21
// times the decay's steepest slope; the largest, on a 60-ms rise at 3 % noise, up to 1.7 times the
// rise's at its onset).
TEST(CATransientAnalysis, TransientsOverNoiseRatesShapesAndSelections)
{
    struct Selection
    {
        const char* name;
        double from_ms, to_ms; // from transient 1's onset and to the last one's; NaN: the whole trace
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Shape& shape : kShapes)
        for (const double rise : {10.0, 30.0, 60.0})
            for (const double noise_percent : {0.0, 1.0, 2.0, 3.0}) {
                // The errors of Max, Min and Amplitude over the whole trace, summed over the
                // noise draws.
                double max_error = 0.0, min_error = 0.0, amplitude_error = 0.0;
                int readings = 0;
                // Ten noise draws, and draw 14, where a 10-ms rise's middle half was cut to a
                // line of three samples by the draw that lifted its end, and Max Slope read 3.4
                // of that line's noise SDs high.
                std::vector<unsigned> seeds = {1u};
                if (noise_percent > 0.0)
                    seeds = {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 14u};
                for (const unsigned seed : seeds) {
                    const catest::CaTrain train = TableTrain(shape, rise, noise_percent, seed);
                    const double tolerance = TauTolerance(shape);
                    const CCATransientAnalysis a = Loaded(train);
                    const double p = train.period_ms;
                    const Selection selections[] = {
                        {"whole trace", nan, nan},
                        {"opens in a decay, closes after a peak", -0.4 * p, rise + 60.0},
                        {"opens on a rise, closes in a decay", 0.3 * rise, -0.3 * p},
                        {"opens after a peak, closes on a baseline", rise + 20.0, -100.0},
                        {"opens on a baseline", -100.0, rise + 60.0},
                    };
                    for (const Selection& sel : selections) {
                        // Every noise draw over the whole trace, three of them where the
                        // selection opens and closes at each phase.
                        if (seed > 3 && !std::isnan(sel.from_ms))
                            continue;
                        SCOPED_TRACE(testing::Message() << sel.name << ", period " << p << ", tau " << shape.tau_ms
                                                        << ", rise " << rise << ", noise " << noise_percent
                                                        << " %, seed " << seed);
                        const double from = std::isnan(sel.from_ms) ? 0.0 : train.Onset(1) + sel.from_ms;
                        const double to = std::isnan(sel.to_ms) ? train.Ms(train.Points())
                                                                : train.Onset(train.count - 1) + sel.to_ms;
                        // The onsets inside with a baseline before them and their rise done.
                        std::vector<int> onsets;
                        for (int k = 0; k < train.count; ++k)
                            if (train.Onset(k) >= from + 50.0 && train.Onset(k) + rise + 50.0 <= to)
                                onsets.push_back(k);
                        const double points = train.rate / 1000.0;
                        const CCATransientAnalysis::Result r = std::isnan(sel.from_ms)
                                                                   ? a.Analyse(-1, -1, {})
                                                                   : a.Analyse(from * points, to * points, {});
                        ExpectEmptyDecayCellsToldInTheStatus(r);
                        ASSERT_EQ(r.NumTransients(), static_cast<int>(onsets.size()) - 1);
                        const double sd = train.noise;
                        const double sample = 1000.0 / train.rate;
                        for (size_t i = 0; i + 1 < onsets.size(); ++i) {
                            SCOPED_TRACE(testing::Message() << "row " << i);
                            const std::vector<double>& row = r.m_rows[i];
                            const double onset = train.Onset(onsets[i]);
                            const double next = train.Onset(onsets[i + 1]);
                            const double level = train.Clean(onset);
                            const auto [late, early] = ReachOfOnset(
                                [&train](double t) { return train.Clean(t); }, onset, sd, sample, false);
                            EXPECT_GE(row[1] * 1000.0, onset - early) << "Time";
                            EXPECT_LE(row[1] * 1000.0, onset + late + sample) << "Time";
                            EXPECT_NEAR(row[11], next - onset, 2.0 * (late + early) + sample) << "Period";
                            EXPECT_NEAR(row[2], 1000.0 / row[11], 1e-6 * row[2]) << "Freq";
                            double peak = level;
                            for (double t = onset; t < next; t += sample)
                                peak = std::max(peak, train.Clean(t));
                            // The peak and the starting level are read through the noise. A reading
                            // from the samples of the top half of the transient (a quadratic on
                            // either side of its top) carries about a third of one sample's noise,
                            // so Max lies within 1.25 noise SDs of the clean peak in every draw (a
                            // top cut off by an average over samples on either side of a sharp
                            // peak reads 1.3 to 2 SDs low); Min, a mean of the baseline's samples,
                            // within 0.75; Amplitude within 1.5. Without noise the peak sample
                            // and the sample at the onset.
                            EXPECT_NEAR(row[3], peak, 1.25 * sd + 0.01) << "Max";
                            EXPECT_NEAR(row[4], level, 0.75 * sd + 0.01) << "Min";
                            EXPECT_NEAR(row[8], peak - level, 1.5 * sd + 0.01) << "Amplitude";
                            if (std::isnan(sel.from_ms)) {
                                max_error += row[3] - peak;
                                min_error += row[4] - level;
                                amplitude_error += row[8] - (peak - level);
                                ++readings;
                            }
                            // Rise: to where the clean transient is within the noise of its peak.
                            double near_from = onset, near_to = onset;
                            for (double t = onset; t < next; t += sample)
                                if (train.Clean(t) >= peak - 8.0 * sd - 0.01) {
                                    if (near_from == onset)
                                        near_from = t;
                                    near_to = t;
                                }
                            EXPECT_GE(row[9], near_from - onset - late - sample) << "Rise";
                            EXPECT_LE(row[9], near_to - onset + early + sample) << "Rise";
                            // Tau W decays to the level the trace rests at, not the one the
                            // transient rose from (at 1 Hz a 300-ms decay stands 4 % above rest
                            // at the next onset: fitted towards the level there, Tau W read 259
                            // to 273).
                            EXPECT_NEAR(row[13], shape.tau_ms, tolerance * shape.tau_ms) << "Tau W";
                            EXPECT_NEAR(row[14], shape.tau_ms, tolerance * shape.tau_ms) << "Tau L";
                            EXPECT_NEAR(row[15], shape.tau_ms, tolerance * shape.tau_ms) << "Tau G";
                            if (sd > 0.0)
                                ExpectGeneratorsSlopes(train, onsets[i], row, tolerance, 1.25 * sd);
                        }
                    }
                }
                // Over the draws the readings scatter about the clean values, not below them: a
                // mean error of a third of a noise SD is some three SDs of the mean of the
                // readings of ten draws.
                if (noise_percent > 0.0 && readings > 0) {
                    SCOPED_TRACE(testing::Message() << "period " << shape.period_ms << ", tau " << shape.tau_ms
                                                    << ", rise " << rise << ", noise " << noise_percent << " %");
                    const double sd = noise_percent / 100.0 * 300.0;
                    EXPECT_NEAR(max_error / readings, 0.0, sd / 3.0) << "mean Max error";
                    EXPECT_NEAR(min_error / readings, 0.0, sd / 3.0) << "mean Min error";
                    EXPECT_NEAR(amplitude_error / readings, 0.0, sd / 3.0) << "mean Amplitude error";
                }
            }
}


// Under half a percent of noise Max is the largest sample (up to some four noise SDs above the
// peak), but the derivative's extreme draws are still a good part of the decay's slope (at 0.33 %
// noise the smallest read -1520 nM/sec for a decay of -1000): Min Slope is the generator's in
// every row as on the noisier trains.
TEST(CATransientAnalysis, MinSlopeUnderLittleNoise)
{
    for (const Shape& shape : kShapes)
        for (const double rise : {10.0, 30.0, 60.0})
            for (const double noise_percent : {0.1, 0.3})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    SCOPED_TRACE(testing::Message() << "period " << shape.period_ms << ", tau " << shape.tau_ms
                                                    << ", rise " << rise << ", noise " << noise_percent
                                                    << " %, seed " << seed);
                    const catest::CaTrain train = TableTrain(shape, rise, noise_percent, seed);
                    const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
                    ASSERT_EQ(r.NumTransients(), train.count - 1);
                    for (int k = 0; k + 1 < train.count; ++k) {
                        SCOPED_TRACE(testing::Message() << "row " << k);
                        ExpectGeneratorsSlopes(train, k, r.m_rows[static_cast<size_t>(k)], TauTolerance(shape),
                                               4.0 * train.noise, false);
                    }
                }
}

// The standard error of a decay constant that the noise leaves: the least-squares fit of
// a exp(-t / tau) (with an offset c where `offset`) to the clean decay's samples `times` (ms
// from its first), with noise of SD `sd` on each, and where the fit is towards a baseline read
// as the mean of `baseline_samples` samples, the error that baseline's own noise moves tau by.
// From the fit's normal matrix J'J of the derivatives by a, tau (and c): var(tau) is sd^2 times
// its tau entry of the inverse, and an error d of the baseline moves tau by d times the tau
// entry of (J'J)^-1 J' 1.
double DecayConstantError(const std::vector<double>& times, double amplitude, double tau, double sd, bool offset,
                          long baseline_samples)
{
    const size_t m = offset ? 3 : 2;
    double a[3][3] = {}, b[3] = {};
    for (const double t : times) {
        const double e = std::exp(-t / tau);
        const double j[3] = {e, amplitude * t * e / (tau * tau), 1.0};
        for (size_t r = 0; r < m; ++r) {
            b[r] += j[r];
            for (size_t c = 0; c < m; ++c)
                a[r][c] += j[r] * j[c];
        }
    }
    // The tau row of the inverse by cofactors.
    double row[3] = {};
    if (m == 2) {
        const double det = a[0][0] * a[1][1] - a[0][1] * a[1][0];
        row[0] = -a[1][0] / det;
        row[1] = a[0][0] / det;
    } else {
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        row[0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det;
        row[1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
        row[2] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) / det;
    }
    const double fit = sd * std::sqrt(row[1]);
    if (offset)
        return fit;
    const double moved = row[0] * b[0] + row[1] * b[1];
    return std::hypot(fit, moved * sd / std::sqrt(static_cast<double>(baseline_samples)));
}

// One transient alone at 2 % and 3 % noise (baseline 100, amplitude 300, 300 ms, 1000 points a
// second) for a dozen noise draws: one row, its onset where the transient starts, Max, Min and
// Amplitude within about a noise SD of 400, 100 and 300, and all three decay constants within
// 5 %; at a tenth of the rate and at ten times it the same, but where the noise itself leaves a
// constant less sure than that: within three of the standard errors the noise leaves a fit to
// the decay's samples from its peak down to the default fit level (a tenth of the amplitude),
// towards a baseline of the 500 ms before the onset or 50 samples of them (Tau W; at 100 a
// second and 3 % noise 2.2 % of 300 ms, where a baseline of the 10 samples of 100 ms moved it
// by 3 % more and draw 11 read 328), or to the whole decay with its own offset (Tau L). Tau G,
// the slope against the level, is held to the larger of the two. Max Slope and Min Slope are the
// generator's as in the table above, but at 100 a second, where the rise is two samples and its
// slope the derivative's. Two draws past the dozen: 35, where at 10000 a second Max Slope read
// 3.5 line SDs low (the rise's middle half ended by single samples), and 45, where at 100 a
// second Min, a mean of 10 samples, read 0.93 noise SDs high.
TEST(CATransientAnalysis, OneNoisyTransientGivesOneRowAndItsDecay)
{
    for (const double rate : {100.0, 1000.0, 10000.0})
        for (const double noise : {6.0, 9.0})
            for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 35u, 45u}) {
                SCOPED_TRACE(testing::Message() << rate << " a second, noise SD " << noise << ", seed " << seed);
                const catest::CaTrain train = catest::OneTransient(noise, 100.0, rate, seed);
                const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
                ASSERT_EQ(r.NumTransients(), 1);
                EXPECT_TRUE(r.m_whole_selection);
                const std::vector<double>& row = r.m_rows[0];
                EXPECT_NEAR(row[1], train.first_ms / 1000.0, 0.005 + 1.0 / rate) << "Time";
                // Peak 400 and baseline 100 of the generator, Amplitude 300, read through the
                // noise as in the table above; at 100 a second the 20-ms rise is two samples and
                // the top's own sample weighs in its fit, so within two noise SDs there.
                const double top = rate < 1000.0 ? 2.0 * noise : 1.25 * noise;
                EXPECT_NEAR(row[3], train.base + train.amplitude, top) << "Max";
                EXPECT_NEAR(row[4], train.base, 0.75 * noise) << "Min";
                EXPECT_NEAR(row[8], train.amplitude, top + 0.25 * noise) << "Amplitude";
                const double sample = 1000.0 / rate;
                std::vector<double> to_level, whole;
                for (double t = 0.0; train.first_ms + train.rise_ms + t < train.period_ms; t += sample) {
                    if (std::exp(-t / train.tau_ms) > 0.1)
                        to_level.push_back(t);
                    whole.push_back(t);
                }
                const long baseline_samples = std::min(std::lround(train.first_ms / sample),
                                                       std::max(50L, std::lround(100.0 / sample)));
                const double weiss = std::max(0.05 * train.tau_ms,
                                              3.0 * DecayConstantError(to_level, train.amplitude, train.tau_ms,
                                                                       noise, false, baseline_samples));
                const double logistic = std::max(
                    0.05 * train.tau_ms,
                    3.0 * DecayConstantError(whole, train.amplitude, train.tau_ms, noise, true, baseline_samples));
                EXPECT_NEAR(row[13], train.tau_ms, weiss) << "Tau W";
                EXPECT_NEAR(row[14], train.tau_ms, logistic) << "Tau L";
                EXPECT_NEAR(row[15], train.tau_ms, std::max(weiss, logistic)) << "Tau G";
            if (rate >= 1000.0)
                    ExpectGeneratorsSlopes(train, 0, row, 0.05, top);
            }
}

// dPdT A and B against the generator: the clean decay's slope where it first comes down to the
// level after the peak, on the table's trains at every noise level and for three noise draws, at
// levels high and low on the decay (325 and 190 nM over a baseline of 100 and a peak of 400). The
// reading is a least-squares line through the noise over h samples either side, at most one time
// constant and never into the peak (325 nM on a 150-ms decay is 43 ms after it), whose noise is
// the samples' SD over the root of h (h + 1) (2 h + 1) / 3 per sample; three of those SDs, and 3 % for the fitted decay's bend the
// line is corrected by (Tau L within 5 % moves it by a percent or so) and for where the averaged
// trace meets the level. A single derivative sample there reads the noise's draw: at 1 % noise its
// SD is already a third of the slope at 190 nM.
TEST(CATransientAnalysis, LevelSlopesAreTheGeneratorsThroughTheNoise)
{
    CCATransientAnalysis::Settings settings;
    settings.m_level_a = 325.0f;
    settings.m_level_b = 190.0f;
    for (const Shape& shape : kShapes)
        for (const double rise : {10.0, 30.0})
            for (const double noise_percent : {0.0, 1.0, 2.0, 3.0})
                for (const unsigned seed : {1u, 2u, 3u}) {
                    if (noise_percent == 0.0 && seed > 1u)
                        continue;
                    SCOPED_TRACE(testing::Message() << "period " << shape.period_ms << ", tau " << shape.tau_ms
                                                    << ", rise " << rise << ", noise " << noise_percent
                                                    << " %, seed " << seed);
                    const catest::CaTrain train = TableTrain(shape, rise, noise_percent, seed);
                    const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, settings);
                    ASSERT_EQ(r.NumTransients(), train.count - 1);
                    for (int k = 0; k + 1 < train.count; ++k) {
                        SCOPED_TRACE(testing::Message() << "row " << k);
                        const std::vector<double>& row = r.m_rows[static_cast<size_t>(k)];
                        for (const auto& [column, level] : {std::pair<size_t, double>{17, 325.0}, {18, 190.0}}) {
                            double t = train.Onset(k) + train.rise_ms;
                            while (train.Clean(t) > level)
                                t += 0.01;
                            const double truth = (train.Clean(t + 0.01) - train.Clean(t)) / 0.01 * 1000.0;
                            const long h = std::min(std::lround(shape.tau_ms * train.rate / 1000.0),
                                                    std::lround((t - train.Onset(k) - train.rise_ms) * train.rate /
                                                                1000.0) - 1);
                            const double line_sd = train.noise * train.rate /
                                                   std::sqrt(static_cast<double>(h) * (h + 1) * (2 * h + 1) / 3.0);
                            EXPECT_NEAR(row[column], truth, 0.03 * -truth + 3.0 * line_sd)
                                << (column == 17 ? "dPdT A" : "dPdT B");
                        }
                    }
                }
}

TEST(CATransientAnalysis, CursorsSelectTheStretchInEitherOrder)
{
    struct Case
    {
        double a, b;
        long start, stop;
    } cases[] = {
        {-1, -1, 0, 100},   // no cursor: the whole display
        {40, -1, 0, 40},    // one cursor at c: points 0 to c
        {70.9, 20.2, 20, 70},
        {-30, 250, 0, 100}, // partly off the display
        {std::numeric_limits<double>::quiet_NaN(), 60, 0, 60},
    };
    for (const Case& c : cases) {
        long start = -5, stop = -5;
        CCATransientAnalysis::SelectionFromCursors(c.a, c.b, 100, start, stop);
        EXPECT_EQ(start, c.start) << c.a << " " << c.b;
        EXPECT_EQ(stop, c.stop) << c.a << " " << c.b;
    }
}

// One transient alone in the selection runs to the selection's end, its window its length; a
// selection that holds no whole transient (inside a decay, opening on a rise and ending before
// the next one, two points) gives no row, and says why.
TEST(CATransientAnalysis, OneTransientRunsToTheSelectionEndAndNoneGivesNoRow)
{
    const CCATransientAnalysis a = LoadedTransients();
    // From the baseline before transient 2 to the middle of its decay.
    CCATransientAnalysis::Result r = a.Analyse(900, 1700, {});
    EXPECT_TRUE(r.m_whole_selection);
    ASSERT_EQ(r.NumTransients(), 1);
    EXPECT_EQ(r.m_window_length, 1700 - 1050); // its length, no extra fifth
    EXPECT_EQ(r.m_boundaries, (std::vector<int>{1050, 1700}));
    EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::Found);

    const struct
    {
        double from, to;
        CCATransientAnalysis::Reason reason;
    } none[] = {
        {1200, 1900, CCATransientAnalysis::Reason::NoRise},           // inside a decay
        {1060, 1900, CCATransientAnalysis::Reason::NoWholeTransient}, // on a rise, to the next baseline
        {10, 11, CCATransientAnalysis::Reason::TooShort},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.from);
        r = a.Analyse(c.from, c.to, {});
        EXPECT_EQ(r.NumTransients(), 0);
        EXPECT_TRUE(r.m_boundaries.empty());
        EXPECT_EQ(r.m_window_length, 0);
        EXPECT_EQ(r.m_reason, c.reason);
    }
    EXPECT_EQ(CCATransientAnalysis::StatusText(a.Analyse(900, 1700, {}), wxT("nM")), wxT("1 transient found"));
    EXPECT_EQ(CCATransientAnalysis::StatusText(a.Analyse(-1, -1, {}), wxT("nM")), wxT("5 transients found"));
}

// Transients that hold a plateau of 300 ms and fall back in one step have no decay that an
// exponential follows: Tau W, Tau L and Tau G are empty in every row, and the status says why.
TEST(CATransientAnalysis, StepsWithoutADecayLeaveTheirConstantsEmptyWithTheReason)
{
    std::deque<float> v;
    for (long i = 0; i < 6000; ++i) {
        const long phase = (i - 500) % 1000;
        const double pulse = i >= 500 && phase < 300 ? 300.0 : 0.0;
        v.push_back(static_cast<float>(100.0 + pulse + 0.5 * std::sin(0.7 * static_cast<double>(i))));
    }
    CCATransientAnalysis a;
    a.Load(v, 1000.0);
    const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
    ASSERT_EQ(r.NumTransients(), 5);
    for (const std::vector<double>& row : r.m_rows) {
        EXPECT_EQ(row[13], -1.0) << "Tau W";
        EXPECT_EQ(row[14], -1.0) << "Tau L";
        EXPECT_EQ(row[15], -1.0) << "Tau G";
    }
    ExpectEmptyDecayCellsToldInTheStatus(r);
    EXPECT_EQ(CCATransientAnalysis::StatusText(r, wxT("nM")),
              wxT("5 transients found; 5 of 5 transients show empty decay constants: no decay constant fits the "
                  "decay towards the level it heads to"));
}

// Rows emptied for several reasons: the status counts the transients with an empty constant once
// each, and how many for each reason (a row may have two).
TEST(CATransientAnalysis, EmptyConstantsForSeveralReasonsAreCountedForEach)
{
    using Calc = CAutoMarkCalculation;
    CCATransientAnalysis::Result r;
    r.m_rows.assign(4, std::vector<double>(24, 300.0));
    r.m_rows[0][13] = -1.0;
    r.m_rows[1][14] = r.m_rows[1][15] = -1.0;
    r.m_rows[3][13] = r.m_rows[3][14] = -1.0;
    r.m_empty_why = {Calc::kCAEmptyNoisy, Calc::kCAEmptyShort, 0u, Calc::kCAEmptyNoisy | Calc::kCAEmptyNoFit};
    ExpectEmptyDecayCellsToldInTheStatus(r);
    EXPECT_EQ(CCATransientAnalysis::StatusText(r, wxT("nM")),
              wxT("4 transients found; 3 of 4 transients show empty decay constants: 1 where the decay is too short "
                  "to fit (too few samples, or the next transient rises before its tail), 2 where the noise "
                  "makes the fit too uncertain to show, 1 where no decay constant fits the decay towards the "
                  "level it heads to"));
}

// Noise without transients, a flat and a saturated channel: no rows, a reason that matches what
// the channel shows, and the noise the status names is the noise that was put in.
TEST(CATransientAnalysis, NoiseFlatAndSaturatedChannelsGiveNoTransients)
{
    for (const double sd : {0.5, 3.0, 9.0, 30.0})
        for (const unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "SD " << sd << " seed " << seed);
            catest::CaTrain noise;
            noise.count = 0;
            noise.first_ms = 20000.0;
            noise.noise = sd;
            noise.seed = seed;
            const CCATransientAnalysis::Result r = Loaded(noise).Analyse(-1, -1, {});
            EXPECT_EQ(r.NumTransients(), 0);
            EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::NoRise);
            EXPECT_NEAR(r.m_noise, sd, 0.1 * sd);
        }
    // Noise low-passed as a dye's optics or an amplifier's filter leave it, whose samples hardly
    // differ from one to the next, wanders in slow rises of its own: none is a transient, and the
    // status names noise of the size put in (it named 0.02 for 3).
    for (const double cutoff : {1.0, 3.0, 10.0, 30.0})
        for (const double sd : {3.0, 9.0, 30.0})
            for (const unsigned seed : {1u, 2u}) {
                SCOPED_TRACE(testing::Message() << "low-passed at " << cutoff << " Hz, SD " << sd << " seed " << seed);
                const std::vector<double> wander = testsupport::LowPassedNoise(20000, 1000.0, cutoff, sd, seed);
                std::deque<float> v;
                for (const double x : wander)
                    v.push_back(static_cast<float>(100.0 + x));
                CCATransientAnalysis a;
                a.Load(v, 1000.0);
                const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
                EXPECT_EQ(r.NumTransients(), 0);
                EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::NoRise);
                EXPECT_NEAR(r.m_noise, sd, 0.25 * sd);
                EXPECT_EQ(CCATransientAnalysis::StatusText(r, wxT("nM")).Left(69),
                          wxT("No transients: nothing between the cursors rises clear of the channel"));
            }
    // Noise after a long stretch pinned at the top of the range: the pinned samples hold no
    // noise and do not hide the rest's.
    {
        catest::CaTrain noise;
        noise.count = 0;
        noise.first_ms = 5000.0;
        noise.noise = 6.0;
        std::deque<float> v = noise.Samples();
        for (size_t i = 0; i < 3000; ++i)
            v[i] = 500.0f;
        CCATransientAnalysis a;
        a.Load(v, noise.rate);
        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
        EXPECT_EQ(r.NumTransients(), 0);
        EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::NoRise);
        EXPECT_NEAR(r.m_noise, 6.0, 0.6);
    }
    // A flat channel; a channel pinned at the top of its range by a transient too large for it.
    // (The top of transient 2 is clipped at 300 from about 1081 to 1170.)
    std::deque<float> saturated = catest::Transients();
    for (float& v : saturated)
        v = std::min(v, 300.0f);
    for (const std::deque<float>& flat : {std::deque<float>(5000, 3.0f), saturated}) {
        CCATransientAnalysis a;
        a.Load(flat, catest::RATE);
        const CCATransientAnalysis::Result r = a.Analyse(1090, 1160, {});
        EXPECT_EQ(r.NumTransients(), 0);
        EXPECT_EQ(r.m_reason, CCATransientAnalysis::Reason::Flat);
        EXPECT_EQ(CCATransientAnalysis::StatusText(r, wxT("nM")),
                  wxT("No transients: the channel does not change between the cursors"));
    }
    CCATransientAnalysis flat;
    flat.Load(std::deque<float>(500, 3.0f), catest::RATE);
    EXPECT_EQ(flat.SlopeMax(), 0.0);
    EXPECT_EQ(flat.SlopeMin(), 0.0);
    EXPECT_FLOAT_EQ(flat.SlopeTraceAt(10), 0.25f); // equal extremes: drawn flat
}

TEST(CATransientAnalysis, FirstTenPointsNeverSetTheSlopeExtremes)
{
    // A fall inside the first ten points, then only a rise: no falling slope counts.
    std::deque<float> v;
    for (long i = 0; i < 200; ++i)
        v.push_back(i < 5 ? 100.0f : i < 20 ? 0.0f : static_cast<float>(i - 20));
    CCATransientAnalysis a;
    a.Load(v, catest::RATE);
    EXPECT_EQ(a.SlopeMin(), 0.0);
    EXPECT_EQ(a.LowerThreshold(), 0.0f);
    EXPECT_NEAR(a.SlopeMax(), catest::RATE, 1e-3); // 1 per point

    // Non-finite values hold the value before them and keep every buffer finite.
    v[50] = std::numeric_limits<float>::quiet_NaN();
    v[60] = std::numeric_limits<float>::infinity();
    a.Load(v, catest::RATE);
    EXPECT_EQ(a.Values()[50], 29.0f);
    EXPECT_EQ(a.Values()[60], 39.0f);
    for (long i = 0; i < a.NumPoints(); ++i)
        ASSERT_TRUE(std::isfinite(a.SlopeTraceAt(i))) << i;
}

TEST(CAAverage, WindowsTicksCountsPerOffsetAndMarkers)
{
    const CCATransientAnalysis a = LoadedTransients();
    CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
    ASSERT_EQ(r.NumTransients(), 5);
    const long length = r.m_window_length; // 1200, lead 120
    EXPECT_EQ(CCAAverage::WindowStart(r.m_rows[0], length), 0); // starts within the lead
    EXPECT_EQ(CCAAverage::WindowStart(r.m_rows[1], length), 1050 - 120);

    CCAAverage avg;
    const std::vector<bool> all(5, true);
    avg.Build(a.Values(), r.m_rows, length, all, 2, catest::SCALE_MAX, catest::SCALE_MIN);
    ASSERT_EQ(avg.Average().size(), static_cast<size_t>(length));
    // The last window is cut at the data end: its missing offsets are averaged over the other four.
    const long last_start = 4050 - 120;
    ASSERT_LT(catest::POINTS, last_start + length);
    const size_t k = 1195;
    double sum = a.Values()[k];
    for (long s : {930L, 1930L, 2930L})
        sum += a.Values()[static_cast<size_t>(s) + k];
    EXPECT_NEAR(avg.Average()[k], sum / 4.0, 1e-3);
    // The selected transient from its window start, scaled to the Y range.
    ASSERT_EQ(avg.SelectedPoints().size(), static_cast<size_t>(length));
    EXPECT_NEAR(avg.SelectedPoints()[120].y, catest::BASE / catest::SCALE_MAX, 1e-6);
    EXPECT_NEAR(avg.SelectedPoints()[600].x, 0.5, 1e-12);

    // Markers of the selected transient at their points, with their height offsets.
    const auto& m = avg.Markers();
    ASSERT_EQ(m.size(), 4u);
    const char* labels[] = {"Min", "MaxD", "Max", "MinD"};
    const double offsets[] = {-0.05, -0.01, 0.01, 0.0};
    const long origin = 2050 - 120;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(m[i].m_label, labels[i]);
        const long index = static_cast<long>(r.m_rows[2][20 + i]);
        EXPECT_DOUBLE_EQ(m[i].m_x, static_cast<double>(index - origin));
        const double y = (a.Values()[static_cast<size_t>(index)] - catest::SCALE_MIN) /
                             (catest::SCALE_MAX - catest::SCALE_MIN) + offsets[i];
        EXPECT_NEAR(m[i].m_y, std::clamp(y, 0.0, 1.0), 1e-6);
    }
    EXPECT_DOUBLE_EQ(m[0].m_x, 120.0);

    // Unticking changes the tick entries and the average; no line selected: transient 0's
    // markers at its own display points and no selected curve.
    avg.Build(a.Values(), r.m_rows, length, {true, false, true, true, true}, -1, catest::SCALE_MAX,
              catest::SCALE_MIN);
    EXPECT_EQ(r.m_rows[0][0], 1.0);
    EXPECT_EQ(r.m_rows[1][0], 0.0);
    EXPECT_TRUE(avg.SelectedPoints().empty());
    ASSERT_EQ(avg.Markers().size(), 4u);
    EXPECT_DOUBLE_EQ(avg.Markers()[0].m_x, 50.0);
    EXPECT_DOUBLE_EQ(avg.Markers()[2].m_x, 100.0);

    // A marker entry outside the values is left out; nothing ticked gives no average.
    r.m_rows[0][21] = 1.0e7;
    r.m_rows[0][23] = std::numeric_limits<double>::quiet_NaN();
    avg.Build(a.Values(), r.m_rows, length, {}, -1, catest::SCALE_MAX, catest::SCALE_MIN);
    EXPECT_TRUE(avg.Average().empty());
    EXPECT_TRUE(avg.AveragePoints().empty());
    EXPECT_EQ(avg.Markers().size(), 2u);

    // A Y range with equal ends draws nothing.
    avg.Build(a.Values(), r.m_rows, length, all, 0, 7.0, 7.0);
    EXPECT_TRUE(avg.AveragePoints().empty());
    EXPECT_TRUE(avg.SelectedPoints().empty());
    EXPECT_TRUE(avg.Markers().empty());
    EXPECT_EQ(avg.Average().size(), static_cast<size_t>(length));
}

TEST(CAAverage, InfoTextAndExportText)
{
    const wxDateTime start(16, wxDateTime::Dec, 2026, 9, 30, 1, 250);
    EXPECT_EQ(CCAAverage::InfoText(start, 2.5006).utf8_string(),
              "Selection Start:\t2026-12-16    09:30:01.250\n"
              "Selection Duration:\t2.5006\tsec\n"
              "Selection Stop: 2026-12-16    09:30:03.750\n");

    const std::string expected = "Average Cycle Export \nSampling Speed: 1000\nCa Concentration\n 1.5\n-2e-07\n\n";
    EXPECT_EQ(CCAAverage::ExportText({1.5, -2e-7}, 1000.9).utf8_string(), expected);
    // Numbers in the C locale whatever the user's.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(CCAAverage::ExportText({1.5, -2e-7}, 1000.9).utf8_string(), expected);
        EXPECT_EQ(CCAAverage::InfoText(start, 0.5).Find(wxT("0,5")), wxNOT_FOUND);
        std::setlocale(LC_NUMERIC, "C");
    }
    EXPECT_EQ(CCAAverage::ExportText({}, 1000.0).utf8_string(),
              "Average Cycle Export \nSampling Speed: 1000\nCa Concentration\n \n");
}

// Trains near the table's, each changed in one way: sampled at 100 and 10000 a second, decays of
// 50 and 1500 ms, pacing at 0.2 and 3 Hz (at 3 Hz a 300-ms decay has come down only to a third
// of its height when the next transient rises on it), a 100-ms rise, a beat that does not come, a
// dye bleaching by 10 % over
// the recording, and by 20 or 30 % at 100 to 10000 a second and 0.2 to 3 Hz; transients of a
// fifth and of ten times the baseline, decays of 2 s, rises of 50 and 200 ms, pacing at 2, 5 and
// 10 Hz (the trace climbing on fused transients); noise of 0 to 3 % of
// the amplitude for five draws; over the whole trace and from
// a selection that opens on transient 1's peak or in its decay (half a time constant down it, or
// half-way to the next onset where that comes first). Every row against the train it
// was made from: the transients counted exactly; the onset late at most by the time the clean
// rise needs to clear 2.5 noise SDs (a single low noise draw on a 100-ms rise at 3 % stopped it
// 7 ms late, where the clean rise was 4.5 SDs up), early by two samples from the last sample at
// or before the onset and, where the transient
// rises on a decay still falling into it, by the time that decay takes to fall a noise SD; Max,
// Min and Amplitude as in the table above (at 3 Hz the mean of the 100 ms before an onset read
// Min 225 for the 205.6 the transient rose from; at 100 a second Max read 382.7 for 400.4); Tau L
// and Tau G within 5 % (widened as there for a decay of fewer samples) and Tau W where the decay
// is complete before the next onset or cut short well above the level the train rose from (at
// 3 Hz, where all three decay towards that level, or are empty with the status saying why in a
// selection that opens inside the train).
// The columns a case still reads outside those tolerances are listed with it: the test prints
// their worst reading and fails once one of them reads right in every row (then it belongs in
// the checks).
TEST(CATransientAnalysis, TrainsNearTheTableOnes)
{
    struct Case
    {
        const char* name;
        double rate, tau_ms, period_ms, rise_ms, bleach;
        std::vector<std::string> still_wrong;
        double amplitude = 300.0;
        unsigned draws = 5; // noise draws at each noise level
        double creep = 0.0;
        double first_ms = 500.0;
        std::vector<unsigned> also = {}; // noise draws past `draws` kept for a fault they showed
        double second_amplitude = 0.0;   // every second transient's, where they alternate
        // Decays too short for the noise to fix their constants to the precision they are read
        // to: a row may show none where the status says so.
        bool short_decays = false;
        double lowpass_hz = 0.0; // the noise low-passed at this cutoff
        // Up to this noise (in %) every row of the whole trace shows its constants, short decays
        // or not.
        double whole_shown_to = 1.0;
        int missing = -1; // the transient that does not come
        // From this noise (in %) a row may show an empty constant where the status gives the
        // noise as its reason: the baseline before a first onset, a mean over 100 ms, is no surer
        // than the noise there lets it be.
        double noisy_from = 100.0;
        double top = 0.0; // the channel saturates there
    };
    // Six transients of a case under `noise_percent` % of its amplitude, drawn from `seed`.
    const auto TrainOf = [](const Case& c, double noise_percent, unsigned seed) {
        catest::CaTrain train;
        train.rate = c.rate;
        train.tau_ms = c.tau_ms;
        train.period_ms = c.period_ms;
        train.rise_ms = c.rise_ms;
        train.bleach = c.bleach;
        train.amplitude = c.amplitude;
        train.creep = c.creep;
        train.first_ms = c.first_ms;
        train.second_amplitude = c.second_amplitude;
        train.lowpass_hz = c.lowpass_hz;
        train.missing = c.missing;
        train.top = c.top;
        train.count = 6;
        train.noise = noise_percent / 100.0 * train.amplitude;
        train.seed = seed;
        return train;
    };
    const Case cases[] = {
        // Ten draws: a run of high draws of the baseline's noise before a rise of two samples
        // carried the onset 30 to 60 ms early in three of them. Draw 23 lifted the sample after
        // a peak over it, and Max read the decay's level there, 2.6 noise SDs low at 1 %; in
        // draws 24 and 27 Min, the mean of 10 samples or a line through 10 after the highest
        // noise draw before a first onset, read up to 0.9 noise SDs off.
        {"100 a second", 100.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 10, 0.0, 500.0, {23, 24, 27}},
        // Two transients a second at 100 a second, each rising on the last one's decay: over
        // the 10 samples of 100 ms the fall into each onset (2.5 nM a sample) was not told from
        // the noise at 2 and 3 %, and Min, their mean, read 12 to 19 high; read on the line
        // through the last 10 samples it is within four of that line's SDs (0.56 noise SDs at
        // the onset, see the allowance below), and Amplitude with it. The decays, 48 samples
        // each and 30 a constant,
        // read their constants within the tolerance of so few samples (they were left empty at 2
        // and 3 % noise, and from a selection that opens inside the train even at 1 %, where a fit
        // towards the baseline was held to 5 % by three of its standard errors, as one of 300
        // samples a constant is).
        {"2 Hz at 100 a second", 100.0, 300.0, 500.0, 20.0, 0.0, {}, 300.0, 10},
        {"10000 a second", 10000.0, 300.0, 2000.0, 20.0, 0.0, {}},
        // The sharp top of a fast decay: single readings of Max up to 1.6 noise SDs high (their
        // mean within a percent of the amplitude).
        {"tau 50 ms", 1000.0, 50.0, 2000.0, 20.0, 0.0, {"Max", "Amplitude"}},
        {"tau 1500 ms at 0.2 Hz", 1000.0, 1500.0, 5000.0, 20.0, 0.0, {}},
        {"0.2 Hz", 1000.0, 300.0, 5000.0, 20.0, 0.0, {}},
        // Each decay cut short after 280 ms: the fits with an offset refused 300 ms (longer than
        // their stretch), and Tau L read 161 to 162 for 150 at 3 % noise.
        {"3 Hz", 1000.0, 300.0, 1000.0 / 3.0, 20.0, 0.0, {}},
        {"3 Hz, tau 150 ms", 1000.0, 150.0, 1000.0 / 3.0, 20.0, 0.0, {}},
        {"rise 100 ms", 1000.0, 300.0, 2000.0, 100.0, 0.0, {}},
        {"bleaching 10 %", 1000.0, 300.0, 2000.0, 20.0, 0.1, {}},
        {"bleaching 30 %", 1000.0, 300.0, 2000.0, 20.0, 0.3, {}},
        {"bleaching 30 % at 100 a second", 100.0, 300.0, 2000.0, 20.0, 0.3, {}, 300.0, 10},
        {"bleaching 30 % at 10000 a second", 10000.0, 300.0, 2000.0, 20.0, 0.3, {}},
        // A dye bleaching under a train whose decays never end before the next rise: only the
        // first transient rises from rest, and the rest falls under the others (2.5 s on it is
        // 8 nM lower). Decayed towards that first baseline, the constants read short without
        // noise, the more so the later the row: at 1 Hz 272 to 282 for 300, at 3 Hz 135 to 138
        // for 150, a 1500-ms decay at 0.2 Hz 1362 to 1410. Decayed towards one flat level where
        // the selection opens inside the train, a 1500-ms decay read 1575 to 1580 at 2 and 3 %
        // noise; and at 1 Hz, 2 % noise, where a noise draw had the first transient read as
        // riding on a decay, Tau W read 262 for 300 all along the train.
        {"bleaching 20 % at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.2, {}},
        {"bleaching 20 % at 3 Hz, tau 150 ms", 1000.0, 150.0, 1000.0 / 3.0, 20.0, 0.2, {}},
        {"bleaching 20 %, tau 1500 ms at 0.2 Hz", 1000.0, 1500.0, 5000.0, 20.0, 0.2, {}},
        {"bleaching 30 % at 2 Hz at 10000 a second", 10000.0, 300.0, 500.0, 20.0, 0.3, {}},
        {"bleaching 50 % at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.5, {}},
        // Each onset rises on a decay still falling into it by less than its baseline's noise
        // tells (3.7 SDs of the slope over 100 ms): the mean of that baseline sat 3.4 nM above
        // the level at the onset, and in draw 26 at 3 % noise an onset read 1.4 ms late.
        {"bleaching 50 % at 1 Hz at 10000 a second", 10000.0, 300.0, 1000.0, 20.0, 0.5, {}, 300.0, 5, 0.0, 500.0,
         {26}},
        // Decays of 30 samples a time constant, fitted towards the falling rest: their constants
        // were left empty in draw 10 at 3 % noise, held to the precision of 300 samples a
        // constant. Min and Amplitude as at 2 Hz at 100 a second: the fall into each onset (0.4
        // nM a sample) is read on a line through the last 10 samples, within four of its SDs.
        {"bleaching 30 % at 1 Hz at 100 a second", 100.0, 300.0, 1000.0, 20.0, 0.3, {}, 300.0, 10},
        // The baseline falls by a third of the amplitude over the trace: fitted to a flat level,
        // the decay read 7 to 11 % long.
        {"30 nM on a baseline bleaching 10 %", 1000.0, 300.0, 2000.0, 20.0, 0.1, {}, 30.0},
        // A baseline that rises by a third of the amplitude: fitted to a flat level the decays
        // read 6 to 11 % long; read as each transient riding on the first one's tail, up to
        // twice the generator's.
        {"30 nM on a baseline rising 10 nM", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 30.0, 5, 10.0},
        // The dye loading: the baseline rises by a tenth under a train whose transients ride on
        // each other's decays.
        {"1 Hz on a baseline rising 10 nM", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 10.0},
        // A recording that starts 10 ms before its first transient: that one has no baseline
        // and is left out, the others are read as ever.
        {"first transient 10 ms in", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 10.0},
        // Pacing at 0.2 Hz sampled at 100 a second; transients of 300 and 150 nM alternating,
        // complete or riding on each other's decays at 1 Hz; a 100-ms rise on the last decay.
        {"0.2 Hz at 100 a second", 100.0, 300.0, 5000.0, 20.0, 0.0, {}, 300.0, 10},
        {"300 and 150 nM alternating", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 150.0},
        {"300 and 150 nM alternating at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {},
         150.0},
        {"rise 100 ms at 1 Hz", 1000.0, 300.0, 1000.0, 100.0, 0.0, {}},
        // Five a second, each transient rising on the last one's decay: the decays fill the
        // trace, and their falls over a rise's time read as noise of 25 nM on a clean trace, a
        // rise of 260 nM under twelve of it: no transient was found. With a 100-ms decay, falling
        // 0.5 nM a millisecond into each onset, the line through the 100 ms before a foot carried
        // to the onset read Min 19 nM low on a clean trace (up to 1.2 times its tolerance at 1 %
        // noise); the decay's exponential carried there reads it to the nM. Max still reads up to
        // 1.2 times its tolerance at 1 % noise: the sharp top of the 50-ms row, a rise flattening
        // into a kink where the sum falls 3.4 nM a millisecond (at 1 %, over the five draws, Max
        // reads 0.4 noise SDs high on average with an RMS of 0.6, and draw 4's second transient
        // 1.5 high). What the noise leaves unsure is where the kink lies: the sum falls into it
        // at the last decay's 0.5 nM a millisecond and its slope turns there by 2.9 nM a
        // millisecond, under a noise SD of 3 nM. The shape held to rise into its knot puts the
        // knot a sample early in some 4 draws of 10, where its level stands 2.2 nM (0.7 noise
        // SDs) over the kink's; the level at the kink itself, were its place known, has a
        // standard error of 0.36 noise SDs. Knots placed on quadratics free either side (the
        // top their highest point near the knot) take out most of the bias (0.15 noise SDs
        // left over 200 transients) but leave an RMS of 0.48 and single readings 1.55 high,
        // past the allowance of 1.25 (this row's worst reading stayed 1.19 times its tolerance).
        {"5 Hz, tau 100 ms", 1000.0, 100.0, 200.0, 20.0, 0.0, {"Max"}},
        // With a 300-ms decay each transient rises 180 ms into the last one's decay, less than
        // its constant. Fitted towards the first baseline, the decays after the first (heading
        // 165 to 315 nM below their own baselines) fix their constants to a standard error of
        // 0.4 % at 1 % noise and 0.8 % at 2; the first one's, 155 samples of 300 nM above it,
        // to 0.8 %, 1.3 to 1.6 % and 1.9 to 2.4 % at 3: there three of those pass 5 %, and its
        // cells are empty with the status saying so (in draw 2 the second's too, its error past
        // a third of 5 % as well). A selection that opens
        // inside the train has no rest: its three decays, 145 samples each, fix the level they
        // all head to to 14 nM at 1 % noise (28 at 2 %, 40 at 3), which moves their constants
        // by 3.4 % (7, 10); each decay's own offset leaves its constant some 8 % unsure at 1 %,
        // half a constant fixing three unknowns; and fitted towards the level the next transient
        // rises from, a decay still 290 nM above its rest there reads 85 ms for 300. From 1 %
        // noise their cells are empty, the status naming the level that is not fixed. The first
        // row's Tau G, the slope against the level over that decay, has a standard error of some
        // 1.6 % at 2 % noise (its readings' RMS over 38 draws; 1.4 % for Tau L): past a third of
        // 5 %, empty in most draws with the status saying so.
        {"5 Hz", 1000.0, 300.0, 200.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, true, 0.0, 1.0},
        // Two a second with 1000-ms decays: the first decay, from rest, is cut after 480 ms,
        // before it has fallen half way. Its slope against its level was read over 10 ms (means
        // of 7 samples), and Tau G read 5 to 9 % off at 2 and 3 % noise (draws 2, 3 and 5). Read
        // over a sixth of the decay, its standard error is some 1.7 % at 3 % (1.4 % for Tau L):
        // there it is empty, the status saying so. A selection that opens inside the train has
        // no rest before its transients, and from 1 % noise their decays, under half a constant
        // each, do not fix the level they head to: their cells are empty, the status saying so.
        {"2 Hz, tau 1000 ms", 1000.0, 1000.0, 500.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, true, 0.0, 2.0},
        // Noise low-passed at 50 Hz, as a dye's optics or an amplifier's filter leave it: the
        // counts, onsets and periods as under white noise, and each reading, unbiased, scatters
        // as white noise over fewer samples would (1.4 to 2.7 times the white tolerances). At
        // 1 Hz, 3 % noise, draw 2, a selection opening on transient 1's peak or in its decay
        // left row 1's constants empty and read its Min 1.5 noise SDs low while the tests that
        // tell a rest from a decay's tail took a mean over 100 ms to scatter as white noise's, a
        // third of what this noise's does.
        {"50-Hz noise", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 50.0},
        {"50-Hz noise at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 50.0},
        // A beat the cell did not follow: the fourth transient never comes, and the third decays
        // for two periods before the fifth rises from rest. At 1 Hz, from a selection that opens
        // on transient 1's peak or in its decay, transient 2 rises on that decay 980 ms after the
        // peak, 11 nM above rest and falling 4.6 nM over the 100 ms before it (under five SDs of
        // their slope's noise at 1 % noise): taken for a transient at rest, its decay was fitted
        // towards that level and read Tau W 276, Tau L 281 and Tau G 285 for 300.
        {"a missing beat", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 0.0, 1.0, 3},
        {"a missing beat at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 0.0, 1.0,
         3},
        {"a missing beat at 3 Hz, tau 150 ms", 1000.0, 150.0, 1000.0 / 3.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {},
         0.0, false, 0.0, 1.0, 3},
        // Sampled at 250 a second, with a 300-ms and a 50-ms decay (12.5 samples a constant).
        {"250 a second", 250.0, 300.0, 2000.0, 20.0, 0.0, {}},
        {"tau 50 ms at 250 a second", 250.0, 50.0, 2000.0, 20.0, 0.0, {}},
        // A 1-s decay at 0.25 Hz leaves 1.9 % of its height (5.6 nM) at the next onset, falling
        // 0.56 nM over the 100 ms before it, under what the noise lets tell a decay's tail from a
        // rest in some draws (and from a selection that opens on transient 1's peak or in its
        // decay none rose from rest before). A transient read as rising from rest had its decay
        // fitted towards its own baseline, 5.6 nM above where it heads: Tau W read 934 to 948
        // for 1000 at 2 and 3 % noise. The last decay carried on under the baseline is taken off
        // it.
        {"tau 1000 ms at 0.25 Hz", 1000.0, 1000.0, 4000.0, 20.0, 0.0, {}},
        // Noise low-passed at 200 Hz, at 1 Hz too; at 50 Hz sampled at 250 a second.
        {"200-Hz noise", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 200.0},
        {"200-Hz noise at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 200.0},
        {"50-Hz noise at 250 a second", 250.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false,
         50.0},
        // Noise low-passed at 100 Hz: its samples are alike over some 3 ms, and the baseline's
        // slope over the 100 ms before an onset scatters twice as far as white noise's of the
        // same SD. Judged against white noise's slope SDs, a draw tilting it past five of them
        // had Min read as a falling baseline's line carried down to the onset: in draw 4 at 1 %
        // noise 91.5 for 100.4, three noise SDs low, and Amplitude 9.5 high with it.
        {"100-Hz noise", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 100.0},
        // Noise low-passed at 50 Hz under a 1-s decay; at 20 Hz sampled at 100 a second, where
        // the noise moves together over two samples and more: the samples' scatter about their
        // running mean read a third of its SD, Min's mean took 3 samples for it and read up to
        // 2.5 noise SDs off (2.15 times the allowance widened for this noise).
        {"50-Hz noise, tau 1000 ms at 0.25 Hz", 1000.0, 1000.0, 4000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0,
         false, 50.0},
        {"20-Hz noise at 100 a second", 100.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false,
         20.0},
        // Noise low-passed at 10 and 20 Hz, at 10 Hz at 1 Hz too, and at 50 Hz under a 50-ms
        // decay. Such noise rises and falls over tens of milliseconds, as a 20-ms rise does, and
        // lifts the trace before a rise above the last low of its own by more than that low
        // tells: the rise's foot was read at that low, 50 to 100 ms back, the baseline and its
        // line there, and the onset up to 70 ms early at 3 % noise (Periods as far off, and a
        // 50-ms decay's Tau L and Tau G past 5 % with them). Where the baseline was right before
        // the rise, a band of two of the samples' SDs read from their differences (a third to a
        // half of this noise's SD) still had onsets up to 30 ms early at 10 Hz. At 1 Hz, 3 %, draw
        // 5, the 100 ms before the first onset, over which such noise hardly averages out, read
        // the baseline 9.4 nM (a noise SD) under the level the decay heads to; the decay, ending
        // still well above that baseline as one cut short by the next rise does, is fitted towards
        // it, and the fit holds Tau W less surely than it is read to: the cell is empty and the
        // status says the noise. No reading of it is surer: over 200 draws at 3 % (2 %) 13 (3) rows of 1000
        // leave Tau W empty, their baselines 1.4 to 13.5 nM off, and the exponential without
        // offset fitted towards the level within two noise SDs of the baseline that fits it best
        // reads those rows 3 to 49 % (6 to 18 %) off 300 ms.
        {"10-Hz noise", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 10.0},
        {"20-Hz noise", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 20.0},
        {"10-Hz noise at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 10.0, 1.0,
         -1, 3.0},
        {"50-Hz noise, tau 50 ms", 1000.0, 50.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 50.0},
        // Transients of a fifth of the baseline and of ten times it; the small ones on a dye
        // bleaching by half their height over the recording.
        {"20 nM over a baseline of 100", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 20.0},
        {"20 nM on a baseline bleaching 10 %", 1000.0, 300.0, 2000.0, 20.0, 0.1, {}, 20.0},
        {"1000 nM over a baseline of 100", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 1000.0},
        {"1000 nM at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 1000.0},
        // A 2-s decay, complete at 0.1 Hz (at 100 and 1000 a second) and cut at 2.5 constants by
        // the next rise at 0.2 Hz; slow rises of 200 ms and of 50 ms at 2 Hz; 2 Hz at 1000 a second.
        {"tau 2000 ms at 0.1 Hz", 1000.0, 2000.0, 10000.0, 20.0, 0.0, {}},
        {"tau 2000 ms at 0.1 Hz at 100 a second", 100.0, 2000.0, 10000.0, 20.0, 0.0, {}, 300.0, 10},
        {"tau 2000 ms at 0.2 Hz", 1000.0, 2000.0, 5000.0, 20.0, 0.0, {}},
        {"rise 200 ms", 1000.0, 300.0, 2000.0, 200.0, 0.0, {}},
        {"rise 50 ms at 2 Hz", 1000.0, 300.0, 500.0, 50.0, 0.0, {}},
        {"2 Hz", 1000.0, 300.0, 500.0, 20.0, 0.0, {}},
        {"tau 50 ms at 10000 a second", 10000.0, 50.0, 2000.0, 20.0, 0.0, {}},
        // Five and ten a second with a 50-ms decay, each transient rising on the last one's tail
        // (8 and 44 nM above rest at 5 and 10 Hz). The level it rises from was read on a line
        // through the 50 ms before the onset, which lies below the decay's bend at its end: Min
        // 1.0 nM low at 5 Hz on a clean trace, 5.8 times its allowance; the decay's exponential
        // carried on to the onset reads it to a hundredth of a nM. Max still reads the sharp top
        // of the 50-ms row under noise (at 10 Hz up to 1.6 times its tolerance at 1 %). A clean
        // trace reads its peak sample: its decays bend away from their running mean over 25 ms
        // by a percent of the amplitude, which read as noise had the peak fitted as a noisy one
        // (0.3 to 0.5 nM low); the top is judged against the noise about the trace's curve. At 10
        // Hz the level is carried on from 48 samples of decay, and in draw 4 at 3 % noise it read
        // Min 29 nM (3.3 noise SDs) low, 1.04 times four of the standard errors such a fit leaves
        // there.
        {"5 Hz, tau 50 ms", 1000.0, 50.0, 200.0, 20.0, 0.0, {"Max"}},
        {"10 Hz, tau 50 ms", 1000.0, 50.0, 100.0, 20.0, 0.0, {"Max", "Min"}},
        // Ten a second with a 300-ms decay: each decay is cut after 80 ms, under a third of its
        // constant, and the trace climbs to a plateau of fused transients. A clean trace reads
        // every constant; from 1 % noise the 80 samples no longer fix one to 5 % and the status
        // says so. Max reads the sharp top as above (1.04 times its tolerance at 1 %). A
        // selection that opens half-way down a decay holds 22 samples of baseline before the
        // next rise, whose fall (1.2 nM a sample) stays under five SDs of a slope over so few
        // at 2 and 3 % noise, and the train's 80-ms decays do not fix the level they head to:
        // the rest is not known and the constants are empty, the status saying so. Taken for a
        // rise from rest, the decays after it were fitted towards its level, 430 nM above the
        // rest they head to (Tau W 109 and 130 for 300 in draw 5 at 2 %).
        {"10 Hz", 1000.0, 300.0, 100.0, 20.0, 0.0, {"Max"}, 300.0, 5, 0.0, 500.0, {}, 0.0, true, 0.0, 0.0},
        // A channel whose range ends 240 nM above the rest, under 300-nM transients: each top is
        // pinned there for some 75 ms. Fitted from the steepest fall of the trace smoothed over
        // the pinned samples, the decay's first samples (under noise some pinned too) fell less
        // steeply than the exponential, and Tau G read 315 to 323 for 300 at 1 to 3 % noise in
        // most rows (60 of 75); Max, Amplitude and Rise read the limit's, 240 for a height of
        // 300, without a word. At 1 Hz the tops ride on the tails (Tau G to 332), at 10000 a
        // second, on a bleaching dye, and with a 1000-ms decay after a 100-ms rise (Tau G 1052
        // to 1104 for 1000) alike. At 1 Hz the decay carried on under the next onset, fitted over
        // the pinned samples too, read Min 2.5 to 2.9 nM under the level there at 1 % noise; and
        // at 3 % the first decay, fitted from where it has left the limit to the next rise, may
        // be too unsure for Tau L and Tau G, the status giving the noise (draw 3).
        {"tops pinned 240 nM up", 1000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false, 0.0,
         1.0, -1, 100.0, 340.0},
        {"tops pinned 240 nM up at 1 Hz", 1000.0, 300.0, 1000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {}, 0.0, false,
         0.0, 1.0, -1, 3.0, 340.0},
        {"tops pinned 240 nM up at 10000 a second", 10000.0, 300.0, 2000.0, 20.0, 0.0, {}, 300.0, 5, 0.0, 500.0, {},
         0.0, false, 0.0, 1.0, -1, 100.0, 340.0},
        {"tops pinned 240 nM up, bleaching 20 %", 1000.0, 300.0, 2000.0, 20.0, 0.2, {}, 300.0, 5, 0.0, 500.0, {}, 0.0,
         false, 0.0, 1.0, -1, 100.0, 340.0},
        {"tops pinned 240 nM up, tau 1000 ms at 0.25 Hz, rise 100 ms", 1000.0, 1000.0, 4000.0, 100.0, 0.0, {}, 300.0,
         5, 0.0, 500.0, {}, 0.0, false, 0.0, 1.0, -1, 100.0, 340.0},
    };
    enum From
    {
        WHOLE,
        PEAK,
        DECAY
    };
    for (const Case& c : cases) {
        // The worst reading of each still-wrong column: its error over its tolerance.
        std::map<std::string, double> worst;
        for (const std::string& column : c.still_wrong)
            worst[column] = 0.0;
        const auto check = [&](const char* column, double value, double truth, double tolerance) {
            if (worst.count(column))
                worst[column] = std::max(worst[column], std::fabs(value - truth) / tolerance);
            else
                EXPECT_NEAR(value, truth, tolerance) << column;
        };
        std::vector<unsigned> seeds;
        for (unsigned seed = 1; seed <= c.draws; ++seed)
            seeds.push_back(seed);
        seeds.insert(seeds.end(), c.also.begin(), c.also.end());
        for (const double noise_percent : {0.0, 1.0, 2.0, 3.0})
            for (const unsigned seed : noise_percent > 0.0 ? seeds : std::vector<unsigned>{1u})
                for (const From from_at : {WHOLE, PEAK, DECAY}) {
                    const catest::CaTrain train = TrainOf(c, noise_percent, seed);
                    SCOPED_TRACE(testing::Message() << c.name << ", noise " << noise_percent << " %, seed " << seed
                                                    << (from_at == WHOLE  ? ", whole trace"
                                                        : from_at == PEAK ? ", opens on a peak"
                                                                          : ", opens in a decay"));
                    const CCATransientAnalysis a = Loaded(train);
                    const double from = from_at == WHOLE  ? 0.0
                                        : from_at == PEAK ? train.Onset(1) + train.rise_ms
                                                          : train.Onset(1) + train.rise_ms +
                                                                std::min(0.5 * train.tau_ms,
                                                                         0.5 * (train.period_ms - train.rise_ms));
                    const double points = train.rate / 1000.0;
                    const CCATransientAnalysis::Result r =
                        from_at == WHOLE ? a.Analyse(-1, -1, {})
                                         : a.Analyse(from * points, static_cast<double>(train.Points()), {});
                    // A transient counts where the selection holds a baseline before it, beyond
                    // the 25 ms the trace is smoothed over (three samples at least): at 10 Hz a
                    // selection opening half-way down a decay holds 40 ms of the next one's.
                    const double held = std::max(25.0, 3000.0 / train.rate);
                    std::vector<int> onsets;
                    for (int k = 0; k < train.count; ++k)
                        if (train.Onset(k) >= from + held && k != train.missing)
                            onsets.push_back(k);
                    ASSERT_EQ(r.NumTransients(), static_cast<int>(onsets.size()) - 1);
                    const double sd = train.noise;
                    const double sample = 1000.0 / train.rate;
                    // Low-passed noise scatters a reading made over n samples as white noise over
                    // n / F(n) of them would (LowPassedSpread): each tolerance, built for white
                    // noise, widens by the root of F over the samples its reading rests on (the
                    // decay's fit over the decay to the next onset or three constants, Max's top
                    // over the rise, Min's mean over the 100 ms before the onset).
                    const auto spread = [&](double ms) {
                        return LowPassedSpread(train.rate, c.lowpass_hz, std::lround(ms * points));
                    };
                    const double tolerance = 0.05 * std::sqrt(std::max(1.0, 300.0 / (c.tau_ms * points))) *
                                             spread(std::min(c.period_ms - c.rise_ms, 3.0 * c.tau_ms));
                    for (size_t i = 0; i + 1 < onsets.size(); ++i) {
                        SCOPED_TRACE(testing::Message() << "row " << i);
                        const std::vector<double>& row = r.m_rows[i];
                        const double onset = train.Onset(onsets[i]);
                        const double next = train.Onset(onsets[i + 1]);
                        const double level = train.Clean(onset);
                        const auto [late, early] = ReachOfOnset(
                            [&train](double t) { return train.Clean(t); }, onset, sd, sample, true);
                        // An onset between two samples (every third one at 3 Hz) is read on
                        // the grid: the sample before it is where the rise starts, and the two
                        // samples early count from there. The period is read between two such
                        // grid readings, each up to a sample off its onset's time and each
                        // within its own reach (the next one may rise on a steeper decay: at
                        // 3 Hz, 1 % noise, draw 24, the next onset read 5.3 ms early where the
                        // decay into it fell a noise SD in 5 ms, and the period 328 for 333).
                        const auto [next_late, next_early] = ReachOfOnset(
                            [&train](double t) { return train.Clean(t); }, next, sd, sample, true);
                        EXPECT_GE(row[1] * 1000.0, std::floor(onset / sample + 1e-9) * sample - early) << "Time";
                        EXPECT_LE(row[1] * 1000.0, onset + late + sample) << "Time";
                        EXPECT_GE(row[11], next - onset - next_early - late - 2.0 * sample) << "Period";
                        EXPECT_LE(row[11], next - onset + next_late + early + 2.0 * sample) << "Period";
                        // The peak as the samples show it; the level the transient starts from
                        // within what the trace moves over the sample before its onset.
                        double peak = level;
                        for (long j = std::lround(std::ceil(onset / sample)); j * sample < next; ++j)
                            peak = std::max(peak, train.Clean(j * sample));
                        const double step = std::fabs(train.Clean(onset - sample) - level);
                        const double top = (c.rate < 1000.0 ? 2.0 * sd : 1.25 * sd) * spread(c.rise_ms);
                        // A top the channel's limit cuts off shows no Max, Amplitude or Rise, and
                        // the status says why.
                        const bool pinned = c.top > 0.0 && peak >= c.top;
                        if (pinned) {
                            EXPECT_TRUE(std::isnan(row[3]) && std::isnan(row[8]) && std::isnan(row[9]))
                                << "Max " << row[3] << ", Amplitude " << row[8] << ", Rise " << row[9];
                            EXPECT_NE(CCATransientAnalysis::StatusText(r, wxT("nM")).Find(wxT("the channel's limit")),
                                      wxNOT_FOUND);
                        } else {
                            check("Max", row[3], peak, top + 0.01);
                        }
                        // Where the transient rises on a decay still falling into it (a tail of
                        // over a hundredth of the amplitude at the onset), the level it starts
                        // from is no flat rest's mean: the samples fix it as the end of a straight
                        // line through the fall. Through the n samples of the last 100 ms that
                        // end has the standard error sd sqrt((4n - 2) / (n (n + 1))), 0.56 noise
                        // SDs for the 11 at 100 a second, and the decay's bend k moves it by
                        // k L^2 / 12 (L the 100 ms; 0.7 nM at 2 Hz, a thirteenth of a noise SD at
                        // 3 %). Allowed: that bend and four standard errors, a chance of 6e-5 a
                        // row (under one in twenty over a case's 900 rows). At 1000 a second and
                        // more the flat rest's 0.75 noise SDs are kept. Amplitude's error is Max's
                        // less Min's, the two independent. A bias (the mean of the 10 samples
                        // read Min 12 to 19 high) is what the mean Amplitude error over forty
                        // draws below catches.
                        //
                        // On a decay the level is that decay's, carried on to the onset: four of
                        // the standard errors an exponential fitted to the decay from the last peak
                        // leaves there. And where the onset reads early (inside its reach, above),
                        // the level is the decay's where it reads it.
                        double min_allowance = 0.75 * sd * spread(100.0);
                        double amplitude_allowance = top + 0.25 * sd * spread(100.0);
                        const int k = onsets[i];
                        if (k > 0 && level - train.Base(onset) > 0.01 * train.amplitude) {
                            const double carried =
                                4.0 * CarriedDecayError(train, train.Onset(k - 1) + train.rise_ms + 20.0,
                                                        onset - 12.5, onset) *
                                spread(train.period_ms - train.rise_ms - 32.5);
                            min_allowance = std::max(min_allowance, carried);
                            amplitude_allowance = std::max(amplitude_allowance, std::hypot(top, carried));
                        }
                        if (c.rate < 1000.0 && level - train.Base(onset) > 0.01 * train.amplitude) {
                            const double span = 100.0, n = std::floor(span / sample) + 1.0;
                            const double bend = std::fabs(train.Clean(onset - span) -
                                                          2.0 * train.Clean(onset - span / 2.0) + level) /
                                                (span * span / 4.0);
                            const double line = bend * span * span / 12.0 +
                                                4.0 * sd * std::sqrt((4.0 * n - 2.0) / (n * (n + 1.0)));
                            min_allowance = std::max(min_allowance, line);
                            amplitude_allowance = std::max(amplitude_allowance, std::hypot(top, line));
                        }
                        const double start = train.Clean(std::min(row[1] * 1000.0, onset));
                        check("Min", row[4], start, min_allowance + step + 0.01);
                        if (!pinned)
                            check("Amplitude", row[8], peak - start, amplitude_allowance + step + 0.01);
                        // A selection that opens inside a fast train has no resting level
                        // before the transients that ride on it; where their decays together do
                        // not fix it, the constants are empty and the status says why. At 1 %
                        // noise three decays of 290 ms fix it to a standard error of 1 % of a
                        // 300-ms constant: every constant is shown (two draws in five left them
                        // empty, their own fits' precision not counted in with the level's).
                        const auto decay = [&](const char* column, double value) {
                            const bool shown = from_at == WHOLE ? noise_percent <= c.whole_shown_to
                                                                : noise_percent <= 1.0 && !c.short_decays;
                            if (shown && !worst.count(column)) {
                                EXPECT_NE(value, -1.0) << column;
                            }
                            const bool noisy = noise_percent >= c.noisy_from &&
                                               (r.m_empty_why[i] & CAutoMarkCalculation::kCAEmptyNoisy) != 0;
                            if (value == -1.0 &&
                                ((from_at != WHOLE && r.m_resting_level_unknown) || c.short_decays || noisy))
                                return;
                            check(column, value, c.tau_ms, tolerance * c.tau_ms);
                        };
                        decay("Tau W", row[13]);
                        decay("Tau L", row[14]);
                        decay("Tau G", row[15]);
                    }
                    ExpectEmptyDecayCellsToldInTheStatus(r);
                }
        // Over forty noise draws of the whole trace at 3 % noise the peak scatters about the
        // clean one: the mean error of Max and Amplitude within a quarter of a noise SD or a
        // percent of the amplitude (the peak's place chosen on the samples that set its height
        // read a 50-ms decay's Max 0.3 noise SDs high, 0.5 over the first five draws).
        for (const double noise_percent : {3.0}) {
            double max_error = 0.0, amplitude_error = 0.0;
            int readings = 0;
            for (unsigned seed = 1; seed <= 40u; ++seed) {
                const catest::CaTrain train = TrainOf(c, noise_percent, seed);
                const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
                const double sample = 1000.0 / train.rate;
                std::vector<int> onsets;
                for (int k = 0; k < train.count; ++k)
                    if (k != train.missing)
                        onsets.push_back(k);
                for (size_t i = 0; i + 1 < onsets.size() && i < r.m_rows.size(); ++i) {
                    const double onset = train.Onset(onsets[i]), next = train.Onset(onsets[i + 1]);
                    const double level = train.Clean(onset);
                    double peak = level;
                    for (long j = std::lround(std::ceil(onset / sample)); j * sample < next; ++j)
                        peak = std::max(peak, train.Clean(j * sample));
                    if (c.top > 0.0 && peak >= c.top)
                        continue;
                    max_error += r.m_rows[i][3] - peak;
                    amplitude_error += r.m_rows[i][8] - (peak - level);
                    ++readings;
                }
            }
            SCOPED_TRACE(testing::Message() << c.name << ", noise " << noise_percent << " %");
            if (c.top > 0.0 && readings == 0)
                continue;
            ASSERT_GT(readings, 0);
            const double bound = std::max(0.25 * noise_percent / 100.0 * c.amplitude, 0.01 * c.amplitude);
            EXPECT_NEAR(max_error / readings, 0.0, bound) << "mean Max error";
            EXPECT_NEAR(amplitude_error / readings, 0.0, bound) << "mean Amplitude error";
        }
        for (const auto& [column, ratio] : worst) {
            std::printf("%s: %s still reads up to %.2f times its tolerance\n", c.name, column.c_str(), ratio);
            EXPECT_GT(ratio, 1.0) << c.name << ": " << column << " now reads right in every row";
        }
    }
}

// A clean fast train, each transient rising on the last one's decay: Max is the peak sample and
// Min the sample at the onset in every row. At 10 Hz the 50-ms decays bend away from their
// running mean by a percent of the amplitude, and read as noise they had the peak fitted as a
// noisy one: Max 0.3 to 0.5 nM low.
TEST(CATransientAnalysis, ACleanFastTrainReadsItsPeakAndOnsetSamples)
{
    for (const Shape& shape : {Shape{100.0, 50.0}, Shape{100.0, 300.0}, Shape{200.0, 50.0}, Shape{200.0, 100.0},
                               Shape{500.0, 50.0}})
        for (const double rise : {10.0, 20.0}) {
            catest::CaTrain train = TableTrain(shape, rise, 0.0, 1);
            train.count = 8;
            SCOPED_TRACE(testing::Message() << "period " << shape.period_ms << ", tau " << shape.tau_ms << ", rise "
                                            << rise);
            const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
            ASSERT_EQ(r.NumTransients(), train.count - 1);
            for (int k = 0; k < r.NumTransients(); ++k) {
                SCOPED_TRACE(k);
                const std::vector<double>& row = r.m_rows[static_cast<size_t>(k)];
                double peak = 0.0;
                for (double t = train.Onset(k); t < train.Onset(k + 1); t += 1.0)
                    peak = std::max(peak, train.Clean(t));
                EXPECT_NEAR(row[3], peak, 0.01) << "Max";
                EXPECT_NEAR(row[4], train.Clean(train.Onset(k)), 0.01) << "Min";
            }
        }
}

// At 1 Hz a 300-ms decay still falls 4.8 nM over the 100 ms before the next onset, near the
// errors that tell a falling baseline from a flat one: which way a draw goes is the noise's, and
// Min, the level the transient rises from, lies within 0.75 noise SDs of the generator's in every
// row of 60 draws (10 at 10000 a second) whichever it takes, over the whole trace and where the
// selection opens in a decay. Draw 32 at 1000 a second, with a draw of 4.3 noise SDs down four
// samples before an onset, read it 0.94 noise SDs low at 1 and 2 % noise.
TEST(CATransientAnalysis, MinOnADecayStillFallingIntoTheOnsetThroughTheNoise)
{
    for (const double rate : {1000.0, 10000.0})
        for (const double noise_percent : {1.0, 2.0, 3.0})
            for (unsigned seed = 1; seed <= (rate > 1000.0 ? 10u : 60u); ++seed)
                for (const bool whole : {true, false}) {
                    catest::CaTrain train = TableTrain({1000.0, 300.0}, 20.0, noise_percent, seed);
                    train.rate = rate;
                    SCOPED_TRACE(testing::Message() << rate << " a second, noise " << noise_percent << " %, seed "
                                                    << seed << (whole ? ", whole trace" : ", opens in a decay"));
                    const double points = rate / 1000.0;
                    const CCATransientAnalysis::Result r =
                        whole ? Loaded(train).Analyse(-1, -1, {})
                              : Loaded(train).Analyse((train.Onset(1) - 400.0) * points,
                                                      static_cast<double>(train.Points()), {});
                    ExpectEmptyDecayCellsToldInTheStatus(r);
                    const int first = whole ? 0 : 1;
                    ASSERT_EQ(r.NumTransients(), train.count - 1 - first);
                    for (int k = first; k + 1 < train.count; ++k) {
                        SCOPED_TRACE(testing::Message() << "transient " << k);
                        EXPECT_NEAR(r.m_rows[static_cast<size_t>(k - first)][4], train.Clean(train.Onset(k)),
                                    0.75 * train.noise)
                            << "Min";
                    }
                }
}

// Three transients a second at 100 a second, each decaying with 150 ms: 31 samples of decay
// before the next onset, 15 a constant. A constant is shown only where its fit's standard error
// is at most a third of the tolerance (5 % times the root of 300 over the samples a constant,
// 22 % here), so every shown constant lies within three of its standard errors of the generator's,
// within that tolerance (a draw of three standard errors comes once in 370 rows; seeds 1 to 40
// hold none, and draws 81 and 119 of 200 read 3.3 and 3.0 of them off). Fitted with a free offset
// where the trace still fell into the onset, Tau L read 184 to 215 for 150 at 2 and 3 % noise
// (draws 24, 25, 28 and 40; 106 to 229 over 200 draws at 3 %). At 1 % noise every constant is
// shown. Every transient is found, whatever the noise draw (200 of them; 20 at 10000 a second),
// wherever the selection opens and at 1000 and 10000 a second too: amplitude 300 under noise of SD
// 9 at 3 % rises 33 SDs, at 100 a second in two samples (in 30 of 200 draws the finder took four of
// six such rises for noise, and a row spanned two transients). A selection that opens on a decay
// 4 to 9 samples (40 to 90 ms) before an onset at 100 a second leaves no rest before it: taken
// for one (the mean of those samples, 15 nM above the onset's level 67 ms before it), the first
// onset read 2 to 3 samples early, its period 360 for 333, and the train's constants 80 to 116
// for 150, fitted towards that rest.
TEST(CATransientAnalysis, ADecayOfFewSamplesShowsItsConstantsOnlyWhereTheirFitHoldsThem)
{
    for (const double rate : {100.0, 1000.0, 10000.0}) {
        const double sample = 1000.0 / rate;
        catest::CaTrain train;
        train.rate = rate;
        train.tau_ms = 150.0;
        train.period_ms = 1000.0 / 3.0;
        train.rise_ms = 20.0;
        train.count = 6;
        // Where the selection opens, in ms (negative: the whole trace), and how many samples it
        // holds before transient 2's onset: transient 1's rise half done, its peak, its decay
        // half done, 67 ms (0.8 of a period after transient 1's onset) before transient 2; at 100
        // a second 1 to 9 samples before it too. A selection opening on the decay has no rest
        // before transient 2: it rises on that decay.
        std::vector<std::pair<double, long>> openings = {{-1.0, 0}};
        const long onset_2 = static_cast<long>(std::floor(train.Onset(2) / sample));
        for (const double after : {10.0, 20.0, train.period_ms / 2.0, 0.8 * train.period_ms}) {
            const double from = train.Onset(1) + after;
            openings.emplace_back(from, onset_2 - static_cast<long>(std::floor(from / sample)) + 1);
        }
        if (rate == 100.0)
            for (long k = 1; k <= 9; ++k)
                openings.emplace_back(static_cast<double>(onset_2 - k + 1) * sample, k);
        for (const double noise_percent : {0.0, 1.0, 2.0, 3.0})
            for (unsigned seed = 1; seed <= (noise_percent == 0.0 ? 1u : rate > 1000.0 ? 20u : 200u); ++seed)
                for (const auto& [from, before] : openings) {
                    train.noise = noise_percent / 100.0 * train.amplitude;
                    train.seed = seed;
                    const bool whole = from < 0.0;
                    SCOPED_TRACE(testing::Message() << rate << " a second, noise " << noise_percent << " %, seed "
                                                    << seed << ", opens at " << from << " ms, " << before
                                                    << " samples before transient 2's onset");
                    const CCATransientAnalysis::Result r =
                        whole ? Loaded(train).Analyse(-1, -1, {})
                              : Loaded(train).Analyse(from / sample, static_cast<double>(train.Points()), {});
                    ExpectEmptyDecayCellsToldInTheStatus(r);
                    // Each transient with a baseline before it inside the selection starts a row,
                    // but the last; one with fewer than 4 samples before it may have none (the
                    // smoothing over 3 samples at 100 a second reaches one back from its foot, and
                    // a baseline takes two samples).
                    int first = whole ? 0 : 2;
                    if (!whole && before < 4 && r.NumTransients() == train.count - 2 - first)
                        ++first;
                    ASSERT_EQ(r.NumTransients(), train.count - 1 - first);
                    const double tolerance = 0.05 * std::sqrt(300.0 / (train.tau_ms * rate / 1000.0));
                    for (size_t i = 0; i < r.m_rows.size(); ++i) {
                        SCOPED_TRACE(testing::Message() << "row " << i);
                        const std::vector<double>& row = r.m_rows[i];
                        const auto clean = [&train](double t) { return train.Clean(t); };
                        const double onset = train.Onset(first + static_cast<int>(i));
                        const double next = train.Onset(first + static_cast<int>(i) + 1);
                        // Each rises on the last one's decay, still falling into it; a third of a
                        // second apart, the onsets fall between samples, and the sample before
                        // one is where it starts.
                        const auto [late, early] = ReachOfOnset(clean, onset, train.noise, sample, true);
                        const auto [next_late, next_early] = ReachOfOnset(clean, next, train.noise, sample, true);
                        EXPECT_GE(row[1] * 1000.0, onset - early - sample) << "Time";
                        EXPECT_LE(row[1] * 1000.0, onset + late + sample) << "Time";
                        EXPECT_GE(row[11], train.period_ms - next_early - late - 2.0 * sample) << "Period";
                        EXPECT_LE(row[11], train.period_ms + next_late + early + 2.0 * sample) << "Period";
                        // The constants over the first 40 draws (see above).
                        if (seed > 40u)
                            continue;
                        for (const auto& [column, name] :
                             {std::pair<size_t, const char*>{13, "Tau W"}, {14, "Tau L"}, {15, "Tau G"}}) {
                            if (noise_percent <= 1.0) {
                                EXPECT_NE(row[column], -1.0) << name;
                            }
                            if (row[column] != -1.0) {
                                EXPECT_NEAR(row[column], train.tau_ms, tolerance * train.tau_ms) << name;
                            }
                        }
                    }
                }
    }
}

// A selection that opens shortly before a transient at rest, under a bleaching dye (30 % over the
// trace, one transient every 2 s): the rest falls under the train, and a flat level its decays
// head to together lies below the first baseline by half that fall (some 15 nM, a twentieth of
// the rise), as a decay's would; the first transient still rose from rest, and its decays are
// read towards the falling rest. Taken for one riding on a decay, the train's constants read 306
// to 308 for 300 without noise (299 to 300 from a selection opening 300 ms before it).
TEST(CATransientAnalysis, ASelectionOpeningJustBeforeATransientAtRestUnderBleachingKeepsThatRest)
{
    for (const double rate : {100.0, 1000.0})
        for (const double before_ms : {60.0, 300.0}) {
            catest::CaTrain train = TableTrain({2000.0, 300.0}, 20.0, 0.0, 1);
            train.rate = rate;
            train.bleach = 0.3;
            train.count = 6;
            SCOPED_TRACE(testing::Message() << rate << " a second, opens " << before_ms << " ms before transient 1");
            const CCATransientAnalysis::Result r = Loaded(train).Analyse(
                (train.Onset(1) - before_ms) * rate / 1000.0, static_cast<double>(train.Points()), {});
            ExpectEmptyDecayCellsToldInTheStatus(r);
            ASSERT_EQ(r.NumTransients(), train.count - 2);
            EXPECT_FALSE(r.m_resting_level_unknown);
            for (size_t i = 0; i < r.m_rows.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "row " << i);
                EXPECT_NEAR(r.m_rows[i][1] * 1000.0, train.Onset(1 + static_cast<int>(i)), 1000.0 / rate) << "Time";
                for (const size_t column : {13, 14, 15})
                    EXPECT_NEAR(r.m_rows[i][column], train.tau_ms, 0.01 * train.tau_ms) << "Tau column " << column;
            }
        }
}

// A selection that opens a few samples before an onset of a train at rest between its transients
// (2 Hz with 100-ms decays, 0.5 Hz with 300-ms decays, noise 0 to 3 %, ten draws): the baseline's few samples tell no rest from a tail, but the train's decays fix the
// level they return to, and that is the rest. Every transient but the last gives a row, and its
// constants are the generator's. Read from the mean of the 6 samples before an onset (lifted
// 8 nM by a noise draw at 3 %, in draw 1 at 2 Hz) the first rise was taken for one on a tail,
// its baseline a line through those samples carried 54 nM down, and its constants read 170 to
// 213 ms for 100.
TEST(CATransientAnalysis, ASelectionOpeningAFewSamplesBeforeAnOnsetKeepsTheTrainsRest)
{
    for (const Shape& shape : {Shape{500.0, 100.0}, Shape{2000.0, 300.0}})
        for (const double before_ms : {25.0, 40.0})
            for (const double noise_percent : {0.0, 1.0, 2.0, 3.0})
                for (unsigned seed = 1; seed <= (noise_percent > 0.0 ? 10u : 1u); ++seed) {
                    catest::CaTrain train = TableTrain(shape, 20.0, noise_percent, seed);
                    train.count = 8;
                    SCOPED_TRACE(testing::Message() << "period " << shape.period_ms << ", tau " << shape.tau_ms
                                                    << ", opens " << before_ms << " ms before an onset, noise "
                                                    << noise_percent << " %, seed " << seed);
                    const CCATransientAnalysis::Result r =
                        Loaded(train).Analyse(train.Onset(2) - before_ms, static_cast<double>(train.Points()), {});
                    ExpectEmptyDecayCellsToldInTheStatus(r);
                    ASSERT_EQ(r.NumTransients(), train.count - 3);
                    const double tolerance = TauTolerance(shape);
                    for (size_t i = 0; i < r.m_rows.size(); ++i) {
                        SCOPED_TRACE(testing::Message() << "row " << i);
                        for (const size_t column : {13, 14, 15}) {
                            EXPECT_NE(r.m_rows[i][column], -1.0) << "Tau column " << column;
                            if (r.m_rows[i][column] != -1.0) {
                                EXPECT_NEAR(r.m_rows[i][column], shape.tau_ms, tolerance * shape.tau_ms)
                                    << "Tau column " << column;
                            }
                        }
                    }
                }
}

// A transient that rises `delay_ms` after the peak of the one before it, among regular ones far
// enough apart that each decays completely (tau 200 and 600 ms, sampled at 1000 and 2000 a
// second, noise 0 to 3 % of the amplitude, three draws). The cut-short decay lasts less than its
// constant: a constant read from it is the generator's or none, never one its stretch is too
// short for (a fit of 50 ms of it read Tau L 1 to 3 and Tau G 5 to 11 for 200, of 100 ms Tau L
// 5 to 44 and Tau G 6 to 49 for 200 and 600, of 200 ms Tau L 162 for 200). The transient riding
// on it decays with the same constant past the level it rose from, down to the base (Tau W fitted
// towards the level it rose from read 47 to 237 for 200 and 600). Every other row shows all three
// within 5 % (widened as in the tables above for fewer samples per constant), and the onsets are
// found as in the table of trains above. A transient that rises clearly 30 ms after the last
// peak is counted (the finder merged it where that decay had not yet fallen six SDs of the
// samples' noise, and took no baseline for it from a stretch so short).
TEST(CATransientAnalysis, ATransientCutShortByTheNextShowsItsOwnDecayOrNone)
{
    for (const double rate : {1000.0, 2000.0})
        for (const double tau_ms : {200.0, 600.0})
            for (const double delay_ms : {30.0, 50.0, 100.0, 200.0})
                for (const double noise_percent : {0.0, 1.0, 2.0, 3.0})
                    for (unsigned seed = 1; seed <= (noise_percent > 0.0 ? 3u : 1u); ++seed) {
                        catest::CaTrain train;
                        train.rate = rate;
                        train.tau_ms = tau_ms;
                        train.rise_ms = 20.0;
                        train.period_ms = 10.0 * tau_ms;
                        train.count = 4;
                        train.noise = noise_percent / 100.0 * train.amplitude;
                        train.seed = seed;
                        const double extra = train.Onset(1) + train.rise_ms + delay_ms;
                        const auto clean = [&](double t) {
                            return train.Clean(t) + train.amplitude * train.Shape(t - extra);
                        };
                        SCOPED_TRACE(testing::Message() << rate << " a second, tau " << tau_ms << " ms, next "
                                                        << delay_ms << " ms into the decay, noise " << noise_percent
                                                        << " %, seed " << seed);
                        CCATransientAnalysis a;
                        a.Load(testsupport::NoisySamples(train.Points(), rate, train.noise, seed, clean), rate);
                        const CCATransientAnalysis::Result r = a.Analyse(-1, -1, {});
                        ExpectEmptyDecayCellsToldInTheStatus(r);
                        std::vector<double> onsets = {train.Onset(0), train.Onset(1), extra, train.Onset(2),
                                                      train.Onset(3)};
                        // The next transient is one of its own where the clean trace, averaged
                        // over 25 ms, comes down between the two peaks by more than twelve SDs
                        // of such an average's noise (the trace's over 5): its rise is clear,
                        // 30 ms after the peak or more. Closer, the two may read as one, which
                        // then decays from the second peak.
                        const double peak = train.Onset(1) + train.rise_ms;
                        const auto average = [&](double t) {
                            double sum = 0.0;
                            for (int k = -12; k <= 12; ++k)
                                sum += clean(t + k);
                            return sum / 25.0;
                        };
                        double highest = average(peak - 12.0), fall = 0.0;
                        for (double t = peak - 12.0; t <= extra + train.rise_ms; t += 1.0) {
                            highest = std::max(highest, average(t));
                            fall = std::max(fall, highest - average(t));
                        }
                        const bool apart = delay_ms >= 30.0 && fall > 12.0 * train.noise / 5.0;
                        const bool merged = !apart && r.NumTransients() == 3;
                        if (merged)
                            onsets.erase(onsets.begin() + 2);
                        ASSERT_EQ(r.NumTransients(), merged ? 3 : 4);
                        const double sample = 1000.0 / rate;
                        const double tolerance = 0.05 * std::sqrt(std::max(1.0, 300.0 / (tau_ms * rate / 1000.0)));
                        for (size_t i = 0; i < onsets.size() - 1; ++i) {
                            SCOPED_TRACE(testing::Message() << "row " << i);
                            const bool cut_short = !merged && i == 1;
                            const std::vector<double>& row = r.m_rows[i];
                            const double onset = onsets[i];
                            const auto [late, early] = ReachOfOnset(clean, onset, train.noise, sample, true);
                            // Rising 30 ms after the last peak, the level the transient leaves is
                            // a line through the 15 ms of decay between them, whose noise may put
                            // the onset a sample later.
                            const bool close = !merged && i == 2 && delay_ms < 50.0;
                            EXPECT_GE(row[1] * 1000.0, onset - early) << "Time";
                            EXPECT_LE(row[1] * 1000.0, onset + late + (close ? 2.0 : 1.0) * sample) << "Time";
                            // Its Min is the level that decay has reached at the onset, read on
                            // the decay after the peak (the 100 ms before the onset, top and rise
                            // of the last transient with them, read 366 to 374 for 358 at 1 %
                            // noise, and 317 to 380 at 3 %, where the 42 the decay had fallen
                            // since its peak was not told from the noise): within three noise
                            // SDs.
                            if (close) {
                                EXPECT_NEAR(row[4], clean(onset), 3.0 * train.noise + 0.01) << "Min";
                            }
                            for (const auto& [column, name] :
                                 {std::pair<size_t, const char*>{13, "Tau W"}, {14, "Tau L"}, {15, "Tau G"}}) {
                                if (row[column] != -1.0) {
                                    EXPECT_NEAR(row[column], tau_ms, tolerance * tau_ms) << name;
                                }
                                // Regular transients and the one riding on the cut-short decay
                                // show every constant.
                                if (!cut_short) {
                                    EXPECT_NE(row[column], -1.0) << name;
                                }
                            }
                        }
                    }
}

// The least-squares a exp(-t / tau) (+ c where `offset`) of the levels `y` at `t` (ms), by golden
// sections over log tau from 1 ms to 100 s.
double LeastSquaresConstant(const std::vector<double>& t, const std::vector<double>& y, bool offset)
{
    const auto residual = [&](double tau) {
        double n = 0.0, se = 0.0, see = 0.0, sy = 0.0, sey = 0.0, syy = 0.0;
        for (size_t i = 0; i < t.size(); ++i) {
            const double e = std::exp(-(t[i] - t[0]) / tau);
            n += 1.0;
            se += e;
            see += e * e;
            sy += y[i];
            sey += e * y[i];
            syy += y[i] * y[i];
        }
        if (!offset)
            return syy - sey * sey / see;
        const double a = (n * sey - se * sy) / (n * see - se * se), c = (sy - a * se) / n;
        return syy - a * sey - c * sy;
    };
    double lo = std::log(1.0), hi = std::log(1e5);
    for (int k = 0; k < 80; ++k) {
        const double m1 = lo + 0.382 * (hi - lo), m2 = lo + 0.618 * (hi - lo);
        if (residual(std::exp(m1)) < residual(std::exp(m2)))
            hi = m2;
        else
            lo = m1;
    }
    return std::exp((lo + hi) / 2.0);
}

// A decay of two constants, as many cells show (70 % of it falling with 100 ms and 30 % with
// 800 ms), in a train at 0.25 Hz whose transients are all alike, at 100 to 10000 a second and, at
// 1000 and 10000, under 0.5 to 3 % noise. No one exponential is the decay: from its peak the
// least-squares one has 285 ms towards the baseline down to a tenth of its height (Tau W) and 268
// ms with an offset over the whole decay (Tau L), from 36 ms after the peak 339 and 343. So each
// row's Tau W and Tau L are the generator's least-squares exponential over the stretch the row
// says its fits take, from its steepest fall (which smoothing over 20 ms either side places up to
// 40 ms after the peak): Tau W down to where the clean decay comes within a tenth of its height of
// the level it rose from, Tau L with an offset to 20 ms before the next onset. Every row reads
// alike: on a clean trace the last 0.6 nM of the slow part still falling into each onset had Tau
// W decay towards the offset of Tau L's fit, which the slow part lifts, and read 288 where the
// first row read 338.
//
// The stretch of Tau W ends where the slow part crosses a tenth of the height, at 0.04 nM a
// millisecond, so the end, and the constant of a decay that is no exponential with it, move with
// every error of the level it is read from: Tau W's tolerance is three of its standard error over
// the noise, from three sources taken apart on the clean decay. The fit's own noise over the
// stretch's samples (DecayConstantError without a baseline). The baseline, the mean of the 100 ms
// before the onset (50 samples at least), off by its noise SD over the root of their count: the
// clean stretch read from a level that far off, its end moved with it, gives Tau W's error from
// it (9.5 ms a nM here, 8.5 ms at 1000 a second and 3 %). And the end itself, read from the
// samples about it: its level is known to the noise SD over the root of the samples of one time
// constant of the tail there, which the clean decay falls in the time it moves the end by; Tau W
// moves 0.15 ms a millisecond of it. Within 1 % of the constant where those leave less (what the
// clean trace reads: the rows differ by up to 1.2 ms). Where the end was the first sample the
// smoothed decay reached the fit level at, the noise always carried it there early: Tau W read
// 2.8 ms short on average at 3 % noise and 1000 a second, and in draw 4 at 2 and 3 % a row read
// 24 and 30 ms short, 4.0 and 3.3 of these errors. The errors' mean over the draws at each noise lies within three of its standard errors
// of none, and 0.5 % of the constant.
TEST(CATransientAnalysis, ADecayOfTwoConstantsReadsTheExponentialOfItsStretch)
{
    for (const double rate : {100.0, 1000.0, 10000.0})
        for (const double noise_percent : {0.0, 0.5, 1.0, 2.0, 3.0}) {
            if (rate < 1000.0 && noise_percent > 0.0)
                continue;
            std::vector<double> weiss_errors;
            double reference = 0.0;
            for (unsigned seed = 1; seed <= (noise_percent > 0.0 ? 8u : 1u); ++seed) {
                catest::CaTrain train;
                train.rate = rate;
                train.tau_ms = 100.0;
                train.slow_part = 0.3;
                train.slow_tau_ms = 800.0;
                train.rise_ms = 20.0;
                train.period_ms = 4000.0;
                train.noise = noise_percent / 100.0 * train.amplitude;
                train.seed = seed;
                SCOPED_TRACE(testing::Message() << rate << " a second, noise " << noise_percent << " %, seed " << seed);
                const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
                ExpectEmptyDecayCellsToldInTheStatus(r);
                ASSERT_EQ(r.NumTransients(), train.count - 1);
                const double sample = 1000.0 / rate;
                const double baseline_samples = std::max(50.0, 0.1 * rate);
                for (int k = 0; k + 1 < train.count; ++k) {
                    SCOPED_TRACE(testing::Message() << "row " << k);
                    const std::vector<double>& row = r.m_rows[static_cast<size_t>(k)];
                    const double peak = train.Onset(k) + train.rise_ms, start = train.Ms(std::lround(row[23]));
                    EXPECT_GE(start, peak - sample) << "steepest fall";
                    EXPECT_LE(start, peak + 40.0 + sample) << "steepest fall";
                    const double level = train.Clean(train.Onset(k)), height = train.Clean(peak) - level;
                    // The clean stretch of Tau W read from a level `shift` above the true one and
                    // carried on `extra` ms past its end: its samples and their constant.
                    std::vector<double> weiss_t, weiss_y;
                    const auto weiss_of = [&](double shift, double extra) {
                        weiss_t.clear();
                        weiss_y.clear();
                        double past = -1.0;
                        for (double t = start; t < train.Onset(k + 1) - 20.0; t += sample) {
                            const double y = train.Clean(t) - level - shift;
                            if (past < 0.0 && !(y > 0.1 * height))
                                past = t;
                            if (past >= 0.0 && t >= past + extra)
                                break;
                            weiss_t.push_back(t - start);
                            weiss_y.push_back(y);
                        }
                        return LeastSquaresConstant(weiss_t, weiss_y, false);
                    };
                    const double baseline_error = train.noise / std::sqrt(baseline_samples);
                    const double by_baseline = baseline_error > 0.0 ? weiss_of(baseline_error, 0.0) : 0.0;
                    const double by_end = weiss_of(0.0, 10.0);
                    const double weiss = weiss_of(0.0, 0.0);
                    // The tail at the end: its slope a millisecond, and its local constant.
                    const double end = start + weiss_t.back() + sample;
                    const double slope = (train.Clean(end - 1.0) - train.Clean(end + 1.0)) / 2.0;
                    const double local = 0.1 * height / slope;
                    const double end_error = train.noise / std::sqrt(local / sample) / slope;
                    const double amplitude = train.Clean(start) - level;
                    const double weiss_error = std::sqrt(
                        std::pow(DecayConstantError(weiss_t, amplitude, weiss, train.noise, false, 1L << 40), 2) +
                        std::pow(by_baseline - weiss, 2) + std::pow((by_end - weiss) / 10.0 * end_error, 2));
                    EXPECT_NEAR(row[13], weiss, std::max(0.01 * weiss, 3.0 * weiss_error)) << "Tau W";
                    weiss_errors.push_back(row[13] - weiss);
                    reference = weiss;
                    if (noise_percent > 1.0)
                        continue;
                    std::vector<double> whole_t, whole_y;
                    for (double t = start; t < train.Onset(k + 1) - 20.0; t += sample) {
                        whole_t.push_back(t - start);
                        whole_y.push_back(train.Clean(t) - level);
                    }
                    const double logistic = LeastSquaresConstant(whole_t, whole_y, true);
                    const double logistic_error =
                        DecayConstantError(whole_t, amplitude, logistic, train.noise, true, 50);
                    EXPECT_NEAR(row[14], logistic, std::max(0.05 * logistic, 3.0 * logistic_error)) << "Tau L";
                }
            }
            if (weiss_errors.size() < 2 || noise_percent == 0.0)
                continue;
            double mean = 0.0, spread = 0.0;
            for (const double e : weiss_errors)
                mean += e / static_cast<double>(weiss_errors.size());
            for (const double e : weiss_errors)
                spread += (e - mean) * (e - mean) / static_cast<double>(weiss_errors.size() - 1);
            EXPECT_NEAR(mean, 0.0,
                        std::max(0.005 * reference,
                                 3.0 * std::sqrt(spread / static_cast<double>(weiss_errors.size()))))
                << rate << " a second: mean Tau W error at " << noise_percent << " % noise";
        }
}



// A lone transient on a dye bleaching 10 to 30 % over its 2.5 s: no next baseline tells how far
// the rest falls under it, and decayed towards a flat level its 300-ms decay read Tau W 311 to
// 335, Tau L 314 to 342 and Tau G 311 to 332 without noise, the more the dye bleached. Its decay
// and the rest before it fix the falling rest: without noise each constant within 1 % of the
// generator's, under 1 and 3 % noise within 5 % (five draws), and Min the level it rose from
// within 0.75 noise SDs; a rest that does not bleach reads as before.
TEST(CATransientAnalysis, ALoneTransientOnABleachingDyeDecaysTowardsTheFallingRest)
{
    for (const double bleach : {0.0, 0.1, 0.2, 0.3})
        for (const double noise_percent : {0.0, 1.0, 3.0})
            for (unsigned seed = 1; seed <= (noise_percent > 0.0 ? 5u : 1u); ++seed) {
                catest::CaTrain train = catest::OneTransient(noise_percent / 100.0 * 300.0, 100.0, 1000.0, seed);
                train.bleach = bleach;
                SCOPED_TRACE(testing::Message() << "bleaching " << bleach * 100.0 << " %, noise " << noise_percent
                                                << " %, seed " << seed);
                const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
                ASSERT_EQ(r.NumTransients(), 1);
                const std::vector<double>& row = r.m_rows[0];
                EXPECT_NEAR(row[4], train.Clean(train.Onset(0)), 0.75 * train.noise + 0.01) << "Min";
                const double tolerance = (noise_percent > 0.0 ? 0.05 : 0.01) * train.tau_ms;
                EXPECT_NEAR(row[13], train.tau_ms, tolerance) << "Tau W";
                EXPECT_NEAR(row[14], train.tau_ms, tolerance) << "Tau L";
                EXPECT_NEAR(row[15], train.tau_ms, tolerance) << "Tau G";
            }
}

// A selection that opens a quarter of the way up a rise of a fast train holds the top of that
// rise: too little of it to be a rise, and it comes down again before the next one. Every later
// transient is a row, its onset where it leaves the decay of the last. At 10 a second with
// 1000-ms decays the 15 ms held climbed 59 nM, short of the 70 a clear rise asks at 3 % noise,
// and the next rise was measured from the selection's first sample: its climb timed over both
// rises, it was taken for noise and its row was lost (draws 6 and 9).
TEST(CATransientAnalysis, ASelectionOpeningOnARiseCountsEveryTransientAfterIt)
{
    for (const double period : {100.0, 200.0})
        for (const double tau : {300.0, 1000.0})
            for (const unsigned seed : {3u, 6u, 9u}) {
                catest::CaTrain train;
                train.period_ms = period;
                train.tau_ms = tau;
                train.rise_ms = 20.0;
                train.count = 6;
                train.noise = 0.03 * train.amplitude;
                train.seed = seed;
                SCOPED_TRACE(testing::Message() << "period " << period << ", tau " << tau << ", seed " << seed);
                const CCATransientAnalysis a = Loaded(train);
                const double from = train.Onset(1) + 0.25 * train.rise_ms;
                const CCATransientAnalysis::Result r = a.Analyse(from, static_cast<double>(train.Points()), {});
                // Onsets 2 to 5; the last has no next onset and gives no row.
                ASSERT_EQ(r.NumTransients(), train.count - 3);
                for (int i = 0; i < r.NumTransients(); ++i)
                    EXPECT_NEAR(r.m_rows[static_cast<size_t>(i)][1] * 1000.0, train.Onset(i + 2), 5.0) << "row " << i;
                ExpectEmptyDecayCellsToldInTheStatus(r);
            }
}

// Eight transients at 5 Hz rising over 20 ms, under noise of 3 % of their amplitude.
static catest::CaTrain FiveHzTrainUnderThreePercent(double tau_ms, unsigned seed)
{
    catest::CaTrain train;
    train.period_ms = 200.0;
    train.tau_ms = tau_ms;
    train.rise_ms = 20.0;
    train.count = 8;
    train.noise = 0.03 * train.amplitude;
    train.seed = seed;
    return train;
}

// A selection that opens on a fast train's tail, 40 ms before an onset: no transient in it rose
// from rest, and their decays together fix the level they all head to. They are judged together
// as riding on the train's tail: at 5 Hz with 50-ms decays, 3 % noise, draw 8, the first row's
// start, a line through its 21 baseline samples carried down, read 2.3 nM over that level for
// 8.7, the rows were read one by one, and that row's Tau W, fitted towards its own decay's
// offset, read 56.7 for 50.
TEST(CATransientAnalysis, ASelectionOpeningOnATrainsTailReadsItsDecaysTowardsTheirCommonLevel)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        const catest::CaTrain train = FiveHzTrainUnderThreePercent(50.0, seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const CCATransientAnalysis::Result r =
            Loaded(train).Analyse(train.Onset(2) - 40.0, static_cast<double>(train.Points()), {});
        ASSERT_EQ(r.NumTransients(), train.count - 3);
        // 50 samples a constant: the tolerance of a 300-sample one widened by the root of 6.
        const double tolerance = 0.05 * std::sqrt(6.0) * train.tau_ms;
        for (const auto& row : r.m_rows)
            for (const size_t column : {13, 14, 15})
                EXPECT_NEAR(row[column], train.tau_ms, tolerance) << "column " << column;
    }
}

// A selection that opens on a slow train's tail 70 ms before an onset, at 5 Hz with 1000-ms
// decays: its 51 baseline samples fell 0.37 nM a sample at 3 % noise (draws 3 and 5), under five
// SDs of their slope, and were taken for a rest 478 nM above the one the decays head to; a later
// row read 545 ms for 1000. Every constant shown is the generator's within 5 %; one left empty
// has its reason in the status.
TEST(CATransientAnalysis, ASelectionOpeningOnASlowTrainsTailShowsOnlyConstantsItsDecaysHold)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        const catest::CaTrain train = FiveHzTrainUnderThreePercent(1000.0, seed);
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const CCATransientAnalysis::Result r =
            Loaded(train).Analyse(train.Onset(2) - 70.0, static_cast<double>(train.Points()), {});
        ASSERT_EQ(r.NumTransients(), train.count - 3);
        for (const auto& row : r.m_rows)
            for (const size_t column : {13, 14, 15}) {
                if (row[column] != -1.0) {
                    EXPECT_NEAR(row[column], train.tau_ms, 0.05 * train.tau_ms) << "column " << column;
                }
            }
        ExpectEmptyDecayCellsToldInTheStatus(r);
    }
}

// Twenty transients a second with 30- and 100-ms decays, each rising 20 ms on the last one's
// decay, under white noise of 1 to 3 % of their amplitude: the train's shape fills the trace, and
// its samples lie off their running mean over 25 ms by that shape (33 nM where the noise was 3):
// read as noise, no transient rose clear of it in a selection opening inside the train, nor in
// the whole trace. Every transient is found once, each at its generator's onset, and the status
// names the noise put in, within a fifth: the trace's third differences, from which it is read,
// hold the kinks of each onset and peak (the slope jumping by some 35 nM a sample at an onset,
// every 50 ms), which lift it 10 to 12 % above the generator's SD at 2 and 3 % noise and up to
// 17 % at 1 %, where they stand largest against the noise. A selection opening 5 ms into a
// rise has the top of that rise before the first whole transient: read as part of its baseline,
// the band about it was 92 nM wide and that onset was read 7 ms late. A decay constant shown is
// the generator's within 5 % (widened for a decay of fewer samples), one left empty has its
// reason in the status: inside the train the 10 samples of each decay before the next rise fix
// no level they head to, and fitted towards its own baseline a 30-ms decay read Tau W 17 to 22.
TEST(CATransientAnalysis, ATwentyHertzTrainUnderWhiteNoiseCountsEveryTransient)
{
    for (const double tau : {30.0, 100.0})
        for (const double noise_percent : {1.0, 2.0, 3.0})
            for (const unsigned seed : {1u, 2u, 3u, 4u, 5u})
                for (const double phase : {-1.0, 0.1, 0.3, 0.5, 0.7, 0.9}) {
                    catest::CaTrain train;
                    train.period_ms = 50.0;
                    train.tau_ms = tau;
                    train.rise_ms = 20.0;
                    train.count = 12;
                    train.noise = noise_percent / 100.0 * train.amplitude;
                    train.seed = seed;
                    SCOPED_TRACE(testing::Message() << "tau " << tau << ", noise " << noise_percent << " %, seed "
                                                    << seed << ", selection opening at phase " << phase);
                    const CCATransientAnalysis a = Loaded(train);
                    // The whole trace, or a selection opening that far into the period after onset 1.
                    const double from = phase < 0.0 ? 0.0 : train.Onset(1) + phase * train.period_ms;
                    const CCATransientAnalysis::Result r =
                        phase < 0.0 ? a.Analyse(-1, -1, {}) : a.Analyse(from, static_cast<double>(train.Points()), {});
                    // A transient counts where the selection holds 25 ms of baseline before it.
                    std::vector<int> onsets;
                    for (int k = 0; k < train.count; ++k)
                        if (train.Onset(k) >= from + 25.0)
                            onsets.push_back(k);
                    ASSERT_EQ(r.NumTransients(), static_cast<int>(onsets.size()) - 1);
                    EXPECT_NEAR(r.m_noise, train.noise, 0.2 * train.noise);
                    for (size_t i = 0; i + 1 < onsets.size(); ++i) {
                        const double onset = train.Onset(onsets[i]);
                        const auto [late, early] = ReachOfOnset([&train](double t) { return train.Clean(t); }, onset,
                                                                train.noise, 1.0, true);
                        EXPECT_GE(r.m_rows[i][1] * 1000.0, onset - early) << "row " << i;
                        EXPECT_LE(r.m_rows[i][1] * 1000.0, onset + late + 1.0) << "row " << i;
                        for (const size_t column : {13, 14, 15}) {
                            if (r.m_rows[i][column] != -1.0) {
                                EXPECT_NEAR(r.m_rows[i][column], tau, 0.05 * std::sqrt(300.0 / tau) * tau)
                                    << "row " << i << ", column " << column;
                            }
                        }
                    }
                    ExpectEmptyDecayCellsToldInTheStatus(r);
                }
}

// Two and five transients a second with 1500-ms decays under 3 % noise: each after the first
// rises on the last one's decay, 230 nM or more above rest, a decay whose 100 ms before the onset
// fall by under the five SDs of their slope's noise that tell a fall there (4.9 at 2 Hz). Read as
// rising from a new rest, the second transient at 2 Hz, draw 2, had the rest under the train
// fitted from it as a line falling to 13.7 nM at the last onset for 100 (Tau W 2970 to 3052 for
// 1500), and at 5 Hz, draws 1 and 10, the step between the first two baselines read as a drift of
// 1.4 nM a sample under the first transient (its Tau W 82 to 93). Every transient is found, and
// every constant shown is the generator's within 5 %, one left empty having its reason in the
// status.
TEST(CATransientAnalysis, TransientsRidingOnSlowDecaysAreNotReadAsRisingFromANewRest)
{
    for (const double period : {500.0, 200.0})
        for (unsigned seed = 1; seed <= 10; ++seed) {
            catest::CaTrain train;
            train.period_ms = period;
            train.tau_ms = 1500.0;
            train.rise_ms = 20.0;
            train.count = 6;
            train.noise = 0.03 * train.amplitude;
            train.seed = seed;
            SCOPED_TRACE(testing::Message() << "period " << period << " ms, seed " << seed);
            const CCATransientAnalysis::Result r = Loaded(train).Analyse(-1, -1, {});
            ASSERT_EQ(r.NumTransients(), train.count - 1);
            for (size_t i = 0; i < r.m_rows.size(); ++i)
                for (const size_t column : {13, 14, 15}) {
                    if (r.m_rows[i][column] != -1.0) {
                        EXPECT_NEAR(r.m_rows[i][column], train.tau_ms, 0.05 * train.tau_ms)
                            << "row " << i << ", column " << column;
                    }
                }
            ExpectEmptyDecayCellsToldInTheStatus(r);
        }
}
