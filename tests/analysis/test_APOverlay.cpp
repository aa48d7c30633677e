// The action-potential module's arithmetic: the channel load with its derivative, the thresholds,
// the cursor range, the cycles of a synthetic train, the overlay with its markers and the Results
// text.
#include "analysis/CAPOverlay.h"

#include "analysis/APSignals.h"
#include "support/TestNoise.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace {

using aptest::ApTrainSample;

CAPSignal LoadApTrain(long n, double rate = 1000.0)
{
    CAPSignal signal;
    signal.Load(n, rate, [](long i) { return ApTrainSample(i); },
                [](long i) { return (ApTrainSample(i) + 30.0f) / 50.0f; });
    return signal;
}

const std::vector<double> kApDefaultParams = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};

} // namespace

TEST(APSignal, DerivativeStartsAtZeroAndThresholdsComeFromItsExtremes)
{
    CAPSignal ramp;
    ramp.Load(40, 1000.0, [](long i) { return static_cast<double>(i); }, [](long) { return 0.0; });
    for (long i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ(ramp.Derivative()[static_cast<size_t>(i)], i < 10 ? 0.0f : 1000.0f) << i;
    EXPECT_FLOAT_EQ(ramp.DerivativeMax(), 1000.0f);
    EXPECT_FLOAT_EQ(ramp.DerivativeMin(), 0.0f);
    float upper = 0.0f, lower = 0.0f;
    ramp.Thresholds(4.0, upper, lower);
    EXPECT_FLOAT_EQ(upper, 250.0f);
    EXPECT_FLOAT_EQ(lower, 0.0f);
    // The signal fills the upper half, the derivative the lower half of the graph buffer.
    ASSERT_EQ(ramp.GraphValues().size(), 120u);
    EXPECT_FLOAT_EQ(ramp.GraphValues()[0], 0.5f);
    EXPECT_FLOAT_EQ(ramp.GraphValues()[40 + 5], 0.0f);
    EXPECT_FLOAT_EQ(ramp.GraphValues()[40 + 20], 0.5f);

    // A step before point 10 is left out of the extremes.
    CAPSignal step;
    step.Load(30, 1000.0, [](long i) { return i < 3 ? 100.0 : 0.0; }, [](long) { return 0.0; });
    EXPECT_FLOAT_EQ(step.DerivativeMax(), 0.0f);
    EXPECT_FLOAT_EQ(step.DerivativeMin(), 0.0f);
    // A flat derivative lies on the bottom of its half: no division by a zero range.
    for (size_t j = 30; j < 60; ++j)
        EXPECT_EQ(step.GraphValues()[j], 0.0f);
}

TEST(APSelection, CursorsInEitherOrderNegativeStartAndLateEnd)
{
    struct Case
    {
        double first, second;
        long a, b;
    };
    const Case cases[] = {
        {100.7, 900.2, 100, 900}, {900.2, 100.7, 100, 900}, {-50.0, 300.0, 0, 300}, {300.0, -50.0, 0, 300},
        {-20.0, -10.0, 0, 5000},  {200.0, 9000.0, 200, 5000}, {std::numeric_limits<double>::quiet_NaN(), 10.0, 0, 10},
    };
    for (const Case& c : cases) {
        long a = -1, b = -1;
        CAPOverlay::SelectionBounds(c.first, c.second, 5000, a, b);
        EXPECT_EQ(a, c.a) << c.first << " " << c.second;
        EXPECT_EQ(b, c.b) << c.first << " " << c.second;
    }
}

TEST(APCycles, OneHertzTrainGivesOneSecondCyclesAndTheOverlay)
{
    const CAPSignal signal = LoadApTrain(5000);
    float upper = 0.0f, lower = 0.0f;
    signal.Thresholds(2.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    const int cycles = signal.FindCycles(kApDefaultParams, 1000.0, upper, lower, 0, 5000, bounds, rows);
    ASSERT_GE(cycles, 3);
    ASSERT_EQ(bounds.size(), static_cast<size_t>(cycles) + 1);
    for (const std::vector<double>& row : rows) {
        ASSERT_EQ(row.size(), 26u);
        EXPECT_NEAR(row[2], 1.0, 1e-9);
        EXPECT_NEAR(row[3], 60.0, 1e-6);
        EXPECT_NEAR(row[4], 20.0, 1e-4);
    }
    // No cycle in a stretch of rest.
    std::vector<int> none_bounds = {7};
    std::vector<std::vector<double>> none_rows = {{1.0}};
    EXPECT_EQ(signal.FindCycles(kApDefaultParams, 1000.0, upper, lower, 450, 950, none_bounds, none_rows), 0);
    EXPECT_TRUE(none_bounds.empty());
    EXPECT_TRUE(none_rows.empty());

    const long length = CAPOverlay::WindowLength(bounds);
    EXPECT_EQ(length, 1200);
    CAPOverlay overlay;
    std::array<bool, CAPOverlay::kMarkers> shown{};
    std::vector<bool> ticked(rows.size(), true);
    overlay.Build(signal.Signal(), rows, ticked, 1, length, -80.0, 20.0, shown);
    const CCycleOverlay& o = overlay.Overlay();
    // Each window starts L / 10 before its ED location.
    EXPECT_EQ(o.SelectedStart(), static_cast<long>(rows[1][21]) - length / 10);
    ASSERT_EQ(o.Average().size(), static_cast<size_t>(length));
    EXPECT_FALSE(o.Selected().empty());
    for (const std::vector<double>& row : rows)
        EXPECT_EQ(row[0], 1.0);

    // Unchecking a cycle: entry 0 becomes 0 and the average is over the others only.
    ticked[0] = false;
    overlay.Build(signal.Signal(), rows, ticked, 1, length, -80.0, 20.0, shown);
    EXPECT_EQ(rows[0][0], 0.0);
    EXPECT_EQ(overlay.Overlay().NumTicked(), cycles - 1);
    // No cycle checked: no average at all, rather than a division by 0.
    overlay.Build(signal.Signal(), rows, std::vector<bool>(rows.size(), false), 0, length, -80.0, 20.0, shown);
    EXPECT_TRUE(overlay.Overlay().Average().empty());
    EXPECT_FALSE(overlay.Overlay().Selected().empty());
}

namespace {

CAPSignal LoadTrain(const aptest::ApTrain& train)
{
    const std::deque<float> v = train.Samples();
    CAPSignal signal;
    signal.Load(static_cast<long>(v.size()), train.rate, [&v](long i) { return v[static_cast<size_t>(i)]; },
                [&v](long i) { return (v[static_cast<size_t>(i)] + 100.0) / 150.0; });
    return signal;
}

// The rows of the cycles of a whole train, found with the module's default settings; a count
// that is not one less than the train's take-offs fails the test and gives no rows.
std::vector<std::vector<double>> WholeTrainRows(const aptest::ApTrain& train)
{
    const CAPSignal signal = LoadTrain(train);
    float upper = 0.0f, lower = 0.0f;
    signal.Thresholds(2.0, upper, lower);
    std::vector<int> bounds;
    std::vector<std::vector<double>> rows;
    const int cycles = signal.FindCycles(kApDefaultParams, train.rate, upper, lower, 0, signal.Size(), bounds, rows);
    EXPECT_EQ(cycles, train.count - 1);
    if (cycles != train.count - 1)
        rows.clear();
    return rows;
}

// Rec1 to Rec3 of a row, beside where the clean potential, drift and all, passes each recovery
// level (30, 60 and 90 % of the way back from the peak to EDV) for good: within the take-off's
// reach and how long the potential stays within the noise of that level (StaysWithin in `step`s).
void ExpectRecoveryTimes(const std::vector<double>& row, const aptest::ApTrain& train, double t0, double period,
                         double edv, double peak, double from_takeoff, double near, double step)
{
    const double percents[] = {30.0, 60.0, 90.0};
    for (int r = 0; r < 3; ++r) {
        const double level = edv + (peak - edv) * (100.0 - percents[r]) / 100.0;
        double at = period;
        while (at > train.upstroke_ms && train.Clean(t0 + at) <= level)
            at -= 0.01;
        EXPECT_NEAR(row[11 + static_cast<size_t>(r)], at,
                    from_takeoff + std::max(train.StaysWithin(t0 + at, near, 1.0, step),
                                          train.StaysWithin(t0 + at, near, -1.0, step)))
            << "Rec" << r + 1;
    }
}

} // namespace

// Trains over noise levels (to 1 mV, three noise draws from 0.2 mV on), pacing rates (30 to 300
// a minute), sampling rates, fast and slow upstrokes, flat and ramping diastoles, and selections
// that open and close at every phase of a cycle, each row checked against the train it was made
// from: the cycles counted exactly (a slow upstroke at 0.5 mV, whose derivative crosses the
// thresholds several times on its way up, lost action potentials; at 30 and 300 a minute under
// 0.5 mV a selection closing on the plateau lost its last one, whose derivative had not come
// down through the lower threshold) and each from take-off to take-off (the noise's
// derivative, steeper than a slow upstroke, took the take-off onto the diastole: Rise -854 ms,
// Dur -400 ms), so that Time, Period and Freq read the train's
// own in every row whatever the noise on the rest; EDV the potential at the take-off (a pacemaker's ramp and a slow upstroke included),
// Max and Min within the noise of the peak and the rest, Plto the plateau and Amp its height
// above EDV, the three recovery times and Dur where the clean potential passes their levels,
// widened by the time the potential takes to cross the noise there; Rise to the peak, which the
// noise on the slow fall after it does not delay (at 30 a minute 0.05 mV on a 1-ms upstroke
// read 4.6 ms), and Dur on a flat rest within a few
// milliseconds of the repolarisation's end.
TEST(APCycles, TrainsOverNoiseRatesShapesAndSelections)
{
    struct Shape
    {
        double upstroke_ms, ramp_mv;
    };
    const Shape shapes[] = {{1.0, 0.0}, {1.0, 20.0}, {40.0, 0.0}, {40.0, 20.0}};
    // Where a selection opens (after take-off 1) and closes (after the last take-off).
    enum Phase
    {
        WHOLE,
        DIASTOLE,
        UPSTROKE,
        PLATEAU,
        REPOLARISATION
    };
    struct Selection
    {
        const char* name;
        Phase from, to;
    };
    const Selection selections[] = {
        {"whole trace", WHOLE, WHOLE},
        {"opens on a diastole, closes in a plateau", DIASTOLE, PLATEAU},
        {"opens on an upstroke, closes on a diastole", UPSTROKE, DIASTOLE},
        {"opens in a plateau, closes in a repolarisation", PLATEAU, REPOLARISATION},
        {"opens in a repolarisation, closes in a plateau", REPOLARISATION, PLATEAU},
    };
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const double rate : {1000.0, 10000.0})
        for (const double period : {2000.0, 1000.0, 500.0, 250.0, 200.0})
            for (const Shape& shape : shapes)
                for (const double noise : {0.0, 0.05, 0.1, 0.2, 0.5, 1.0})
                    for (const unsigned seed : {1u, 2u, 3u}) {
                        if (noise < 0.2 && seed > 1)
                            continue;
                        aptest::ApTrain train;
                        train.seed = seed;
                        train.rate = rate;
                        train.period_ms = period;
                        train.upstroke_ms = shape.upstroke_ms;
                        train.ramp_mv = shape.ramp_mv;
                        train.noise_mv = noise;
                        const CAPSignal signal = LoadTrain(train);
                        float upper = 0.0f, lower = 0.0f;
                        signal.Thresholds(2.0, upper, lower);
                        const double sample = 1000.0 / rate;
                        for (const Selection& sel : selections) {
                            SCOPED_TRACE(testing::Message()
                                         << sel.name << ", " << rate << "/s, period " << period << " ms, upstroke "
                                         << shape.upstroke_ms << " ms, ramp " << shape.ramp_mv << " mV, noise " << noise
                                         << " mV, seed " << seed);
                            const auto at = [&](Phase phase) {
                                switch (phase) {
                                case DIASTOLE:
                                    return -0.06 * period;
                                case UPSTROKE:
                                    return shape.upstroke_ms / 4.0 + sample;
                                case PLATEAU:
                                    return (train.SpikeEnd() + train.PlateauEnd()) / 2.0;
                                case REPOLARISATION:
                                    return train.RepolarisedTo((train.plateau_mv + train.rest_mv) / 2.0);
                                case WHOLE:
                                    break;
                                }
                                return 0.0;
                            };
                            const double from = sel.from == WHOLE ? 0.0 : train.TakeOff(1) + at(sel.from);
                            const double to = sel.to == WHOLE ? train.Ms(train.Points())
                                                              : train.TakeOff(train.count - 1) + at(sel.to);
                            // The take-offs inside whose action potential has fallen from its spike.
                            std::vector<int> takeoffs;
                            for (int k = 0; k < train.count; ++k)
                                if (train.TakeOff(k) > from && train.TakeOff(k) + train.SpikeEnd() <= to)
                                    takeoffs.push_back(k);
                            std::vector<int> bounds;
                            std::vector<std::vector<double>> rows;
                            const long a = static_cast<long>(from / sample), b = static_cast<long>(to / sample);
                            const int cycles = signal.FindCycles(params, rate, upper, lower, a, b, bounds, rows);
                            EXPECT_EQ(cycles, static_cast<int>(takeoffs.size()) - 1);
                            if (cycles != static_cast<int>(takeoffs.size()) - 1)
                                continue;
                            // How long the clean potential takes to move by `mv` from `t` (forwards or back).
                            const auto crossing = [&](double t, double mv, double direction) {
                                const double level = train.Clean(t);
                                double dt = 0.0;
                                while (std::fabs(train.Clean(t + direction * dt) - level) < mv && dt < period)
                                    dt += sample;
                                return dt;
                            };
                            // The take-off is resolved to two samples or a tenth of the upstroke; on
                            // a ramp the potential moves that much meanwhile.
                            const double resolution = std::max(2.0 * sample, shape.upstroke_ms / 10.0);
                            const double edv_tolerance = 0.5 + 2.5 * noise + shape.ramp_mv / 100.0 * resolution;
                            const double takeoff_mv = train.TakeOffMv();
                            for (int i = 0; i < cycles; ++i) {
                                SCOPED_TRACE(testing::Message() << "row " << i);
                                const std::vector<double>& row = rows[static_cast<size_t>(i)];
                                const double t0 = train.TakeOff(takeoffs[static_cast<size_t>(i)]);
                                const double time_tolerance =
                                    std::max(crossing(t0, edv_tolerance, 1.0), crossing(t0, edv_tolerance, -1.0)) +
                                    sample;
                                EXPECT_NEAR(row[1] * 1000.0, t0, time_tolerance) << "Time";
                                EXPECT_NEAR(row[2] * 1000.0, period, 2.0 * time_tolerance) << "Period";
                                EXPECT_NEAR(row[3], 60000.0 / period, 60000.0 / period * 2.0 * time_tolerance / period)
                                    << "Freq";
                                EXPECT_NEAR(row[6], takeoff_mv, edv_tolerance) << "EDV";
                                EXPECT_GE(row[4], train.peak_mv - 3.0 * noise - 0.01) << "Max";
                                EXPECT_LE(row[4], train.peak_mv + 5.0 * noise + 0.01) << "Max";
                                EXPECT_GE(row[5], train.rest_mv - 5.0 * noise - 0.01) << "Min";
                                // At 300/min the ramp leaves no flat rest: the repolarisation turns
                                // straight into it, and few samples lie near the bottom of that V
                                // (at 1000/s one on it, the next 0.2 mV above: under 0.1 mV of
                                // noise the lowest read 0.13 mV above the rest). The lowest
                                // sample is then no higher than the second lowest of the clean
                                // ones and 2.5 noise SDs (both draws over that: one in 25 000).
                                const bool v_bottom =
                                    shape.ramp_mv > 0.0 && period - 100.0 <= train.RepolarisationEnd();
                                double bottom = train.rest_mv;
                                if (v_bottom) {
                                    const double v_at = t0 + train.RepolarisationEnd();
                                    std::vector<double> near;
                                    const long last = std::lround((v_at + 5.0) / sample);
                                    for (long j = std::lround((v_at - 5.0) / sample); j <= last; ++j)
                                        near.push_back(train.Clean(static_cast<double>(j) * sample));
                                    std::sort(near.begin(), near.end());
                                    bottom = near[1] + 2.5 * noise;
                                }
                                EXPECT_LE(row[5], bottom + 0.01) << "Min";
                                EXPECT_NEAR(row[7], train.plateau_mv, 0.2 + noise) << "Plto";
                                EXPECT_NEAR(row[10], train.plateau_mv - takeoff_mv, 0.2 + noise + edv_tolerance)
                                    << "Amp";
                                // Rise: to the peak, early at most by the time the clean upstroke
                                // takes over its last four noise SDs, never later than the peak (the
                                // noise on the slow fall after it does not move it).
                                const double near_peak = crossing(t0 + shape.upstroke_ms, 4.0 * noise + 0.01, -1.0);
                                EXPECT_GE(row[14], shape.upstroke_ms - near_peak - time_tolerance) << "Rise";
                                EXPECT_LE(row[14], shape.upstroke_ms + time_tolerance) << "Rise";
                                // Recovery to 30, 60 and 90 % of the way from the peak back to EDV.
                                const double percents[] = {30.0, 60.0, 90.0};
                                for (int k = 0; k < 3; ++k) {
                                    const double level =
                                        takeoff_mv + (train.peak_mv - takeoff_mv) * (100.0 - percents[k]) / 100.0;
                                    const double at = train.RepolarisedTo(level);
                                    const double spread = (train.peak_mv - takeoff_mv) * 5.0 * noise / 100.0 * 2.0 +
                                                          edv_tolerance + 3.0 * noise;
                                    const double tolerance =
                                        std::max(crossing(t0 + at, spread, 1.0), crossing(t0 + at, spread, -1.0)) +
                                        time_tolerance;
                                    EXPECT_NEAR(row[11 + static_cast<size_t>(k)], at, tolerance) << "Rec" << k + 1;
                                }
                                // Dur: back to EDV; on a flat rest the repolarisation ends there.
                                const double end = shape.ramp_mv > 0.0 ? train.RepolarisedTo(takeoff_mv)
                                                                       : train.RepolarisationEnd();
                                const double spread = edv_tolerance + 4.0 * noise;
                                EXPECT_GE(row[15], end - crossing(t0 + end, spread, -1.0) - time_tolerance) << "Dur";
                                EXPECT_LE(row[15], end + time_tolerance) << "Dur";
                                // The gentle return to a flat rest within a few milliseconds.
                                if (shape.ramp_mv == 0.0) {
                                    EXPECT_NEAR(row[15], end, 4.0 + time_tolerance) << "Dur";
                                }
                            }
                        }
                    }
}

// The fast upstroke on a flat rest with the noise of a microelectrode (0.2 mV at 10 kHz), for
// several noise draws and rates: Rise within 0.3 ms of the generator's 1 ms in every row (the
// largest sample would lie anywhere on the slow fall after the peak: 1.2 to 2.7 ms) and Dur within
// 5 ms of where its repolarisation comes to rest (a single sample at the take-off and on the rest
// read 247 to 258 ms for 250, 493 to 497 for 500), or early by the time the clean repolarisation
// spends within two noise SDs of the rest, where that is longer (6.4 ms of a 150-ms half cosine's
// end for 0.2 mV; one draw read 495.0 for 500).
TEST(APCycles, RiseAndDurationHoldOverNoiseDraws)
{
    for (const double period : {1000.0, 500.0, 250.0})
        for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            SCOPED_TRACE(testing::Message() << "period " << period << " ms, seed " << seed);
            aptest::ApTrain train;
            train.period_ms = period;
            train.noise_mv = 0.2;
            train.seed = seed;
            // A half cosine's end lies within `mv` of its rest for duration / pi x acos(1 - 2 mv / swing).
            const double repolarisation = train.RepolarisationEnd() - train.PlateauEnd();
            const double settling =
                repolarisation / M_PI *
                std::acos(1.0 - 2.0 * 2.0 * train.noise_mv / (train.plateau_mv - train.rest_mv));
            for (const std::vector<double>& row : WholeTrainRows(train)) {
                EXPECT_NEAR(row[14], train.upstroke_ms, 0.3) << "Rise";
                EXPECT_GE(row[15], train.RepolarisationEnd() - std::max(5.0, settling)) << "Dur";
                EXPECT_LE(row[15], train.RepolarisationEnd() + 5.0) << "Dur";
            }
        }
}

// The steepest rise of slow upstrokes and the steepest fall of the repolarisation, on a flat rest
// and from a pacemaker's ramp, over noise levels to 1 mV, noise draws and sampling rates: in every
// row Max dAdt is the generator's steepest slope, (peak - take-off) x pi / (2 x upstroke) for its
// half cosine (3.53 V/s for a 40-ms upstroke from -60 to +30 mV), and Min dAdt that of its
// repolarisation, (plateau - rest) x pi / (2 x its 75 ms) = -1.88 V/s; each within 3 % and, where
// the noise leaves a slope over the stroke's span less sure, within three times the noise of the
// slope of a line over a ninth of the stroke either side (the longest line its bend allows, which
// takes 1.2 % off its slope). The extremes of the three-sample derivative read 6.65 to 6.74 V/s
// for 3.53 and -6.0 V/s for -1.88 at 0.5 mV and 10 kHz, the extreme draws of its noise.
// Under mains hum (1 mV at 50 Hz on a train at 60 a minute, whose repolarisation falls at -0.94
// V/s; 0.5 and 1 mV at 60 Hz at 120 a minute) Min dAdt is still the repolarisation's own: the
// hum's slope, 2 pi f times its amplitude (0.31 V/s for 1 mV at 50 Hz), read -1.26 V/s for -0.94.
// The fall is then read over a period of the hum, whose bend takes 1.8 % off a 75-ms
// repolarisation's steepest slope. A steep upstroke (1 or 2 ms) keeps its Max dAdt under the hum,
// and a slower one (20 and 40 ms, whose Max dAdt read the hum's slope too, 4.59 V/s for 4.32) is
// its own, within what the hum's reading from the rest before the take-off leaves open.
TEST(APCycles, SteepestRiseAndFallReadThroughTheNoise)
{
    struct Hum
    {
        double mv, hz, period_ms;
    } const hums[] = {{0.0, 50.0, 500.0}, {1.0, 50.0, 1000.0}, {0.5, 60.0, 500.0}, {1.0, 60.0, 500.0}};
    for (const Hum& hum : hums)
    for (const double rate : {1000.0, 10000.0})
        for (const double upstroke : {1.0, 2.0, 20.0, 40.0})
            for (const double ramp : {0.0, 20.0})
                for (const double noise : {0.0, 0.1, 0.2, 0.5, 1.0})
                    for (unsigned seed = 1; seed <= (noise > 0.0 ? 5u : 1u); ++seed) {
                        SCOPED_TRACE(testing::Message() << rate << "/s, upstroke " << upstroke << " ms, ramp " << ramp
                                                        << " mV, noise " << noise << " mV, seed " << seed << ", hum "
                                                        << hum.mv << " mV at " << hum.hz << " Hz, period "
                                                        << hum.period_ms << " ms");
                        aptest::ApTrain train;
                        train.rate = rate;
                        train.period_ms = hum.period_ms;
                        train.upstroke_ms = upstroke;
                        train.ramp_mv = ramp;
                        train.noise_mv = noise;
                        train.seed = seed;
                        train.hum_mv = hum.mv;
                        train.hum_hz = hum.hz;
                        // The slope of a half cosine's middle, mV per second, and the tolerance of
                        // its reading over a stroke of `ms`.
                        const auto steepest = [](double swing, double ms) {
                            return swing * M_PI / (2.0 * ms) * 1000.0;
                        };
                        // Under hum the line spans half a period of it either side at least, and
                        // fitted beside the hum's sine and cosine it keeps only the part of its
                        // abscissa the sine does not hold: over one period their correlation is
                        // 6 / pi^2, so the line's noise is 1 / sqrt(1 - 6 / pi^2) = 1.6 times that
                        // of a line alone.
                        const auto tolerance = [&](double slope, double ms, bool hummed = false) {
                            double span = ms / 9.0 * rate / 1000.0;
                            double inflation = 1.0;
                            if (hummed) {
                                span = std::max(span, std::ceil(rate / (2.0 * hum.hz)));
                                inflation = 1.0 / std::sqrt(1.0 - 6.0 / (M_PI * M_PI));
                            }
                            const double spread = inflation * noise * rate /
                                                  std::sqrt(span * (span + 1.0) * (2.0 * span + 1.0) / 3.0);
                            return std::max(0.03 * std::fabs(slope), 3.0 * spread);
                        };
                        const double rise = steepest(train.peak_mv - train.TakeOffMv(), upstroke);
                        const double repolarisation_ms = train.RepolarisationEnd() - train.PlateauEnd();
                        const double fall = -steepest(train.plateau_mv - train.rest_mv, repolarisation_ms);
                        // An upstroke of 20 samples or fewer: the derivative's span of six
                        // samples bends its top, by some 8 % x (10 / samples)^2 of its slope, and
                        // a cubic through five samples has noise of 0.95 noise x rate; the
                        // reading is below the slope by 2 % and the smaller of the two (three SDs
                        // of the cubic's noise), and three SDs of the derivative's noise (sqrt(6)
                        // / 9 noise x rate), at most; above it by 2 % and three SDs of the cubic's
                        // noise (the largest cubic, taken where it stands that far over the
                        // derivative, read 1-ms upstrokes at 10 000/s under 1 mV 2.5 of its SDs
                        // high). Within two samples the slope is the largest step between two of
                        // the generator's samples, the steepest its samples show.
                        const double samples = upstroke * rate / 1000.0;
                        double largest_step = 0.0;
                        for (double s = 0.0; s < upstroke; s += 1000.0 / rate)
                            largest_step = std::max(largest_step, (train.Phase(s + 1000.0 / rate) - train.Phase(s)) *
                                                                      rate);
                        const double bend = 0.08 * std::pow(10.0 / samples, 2.0) * rise;
                        const double fast_below = 0.02 * rise + std::min(bend, 3.0 * 0.95 * noise * rate) +
                                                  3.0 * std::sqrt(6.0) / 9.0 * noise * rate;
                        const double fast_above =
                            0.02 * rise + std::max(3.0 * 0.95, 3.0 * std::sqrt(6.0) / 9.0) * noise * rate;
                        // An upstroke under hum: the hum read from the rest of 70 ms before
                        // the take-off, each of its sine's and cosine's amplitudes with noise of
                        // noise x sqrt(2 / samples), so that its slope carried on to the upstroke
                        // is off by three SDs of 2 pi f times that at most. Hum that stands
                        // under six of those SDs may go unseen, its whole slope left in.
                        double hum_slope_error = 0.0;
                        if (hum.mv > 0.0) {
                            const double amplitude_noise = noise * std::sqrt(2.0 / (0.07 * rate + 1.0));
                            hum_slope_error = hum.mv < 6.0 * amplitude_noise
                                                  ? 2.0 * M_PI * hum.hz * hum.mv
                                                  : 3.0 * 2.0 * M_PI * hum.hz * amplitude_noise;
                        }
                        for (const std::vector<double>& row : WholeTrainRows(train)) {
                            if (samples >= 40.0) {
                                EXPECT_NEAR(row[8], rise, tolerance(rise, upstroke) + hum_slope_error)
                                    << "Max dAdt";
                            } else if (samples > 2.0) {
                                EXPECT_GE(row[8], rise - fast_below - hum_slope_error) << "Max dAdt";
                                EXPECT_LE(row[8], rise + fast_above + hum_slope_error) << "Max dAdt";
                            } else {
                                // A step between two samples: three SDs of the difference of
                                // their noise, and the hum's step over a sample.
                                EXPECT_NEAR(row[8], largest_step,
                                            0.01 * largest_step + 3.0 * std::sqrt(2.0) * noise * rate +
                                                2.0 * M_PI * hum.hz * hum.mv)
                                    << "Max dAdt";
                            }
                            EXPECT_NEAR(row[9], fall, tolerance(fall, repolarisation_ms, hum.mv > 0.0)) << "Min dAdt";
                        }
                    }
}

// Trains of a 100-mV action potential (-80 to +20 mV, plateau 0 mV) at 60, 300 and 600 a minute,
// with a ventricular (1 and 2 ms) and a nodal (50 ms, at 60 a minute, from a flat rest and from a
// pacemaker's ramp of 20 mV) upstroke, one beat skipped or the duration alternating by 10 %, under
// noise of 0, 0.2, 0.5 and 1 mV, over the whole trace and in selections opening mid-upstroke and
// mid-plateau: every beat the selection holds whole is one cycle from its take-off to the next
// beat's (the skipped beat's cycle two periods long), and its EDV, Amp, Rise, recovery times and
// Dur are those of its own beat, each within the time the clean potential takes to cross the
// noise there and a millisecond, over three noise draws. The nodal upstroke from a flat rest took
// off 4 ms early (Rise 53.7 ms for 50; 7 ms early under 0.2 mV at 1000 points a second), a
// ventricular one at 1000 points a second under 0.5 mV 4 ms early (Rise 5 ms for 1), and under
// 0.5 mV the pacemaker's ramp made a cycle of 100 ms of its own; under 1 mV a single noisy sample
// on the nodal plateau, 4 mV above the 30 % level, read Rec1 100 to 270 ms for 371.5, and one
// before a 2-ms upstroke at 1000 points a second took off 3 ms early. Also under mains hum of 0.5
// and 1 mV at 50 Hz (1 mV at 10 000 points a second read Rise 3.3 ms for 1, left Plto empty under
// 0.2 mV of noise, and at 1000 points a second took off 3 ms early), atrial potentials that fall
// straight from the peak (no plateau, so Plto and Amp are empty) and early afterdepolarisations
// that rise back above the 30 % level, whose recovery times run to the last crossing (the first
// read Rec1 374.5 ms for 467.5).
TEST(APCycles, SkippedBeatsAlternansAndFastRates)
{
    struct Case
    {
        double period_ms, upstroke_ms;
        int skipped;
        double alternans;
        double ramp_mv = 0.0;
        double hum_mv = 0.0;     // 50 Hz
        bool triangular = false; // no plateau
        double ead_ms = 0.0;     // an afterdepolarisation of 25 mV
    } const cases[] = {
        {1000.0, 1.0, -1, 0.0},        {1000.0, 2.0, -1, 0.0}, {1000.0, 50.0, -1, 0.0}, {1000.0, 50.0, -1, 0.0, 20.0},
        {200.0, 1.0, -1, 0.0},         {200.0, 2.0, -1, 0.0},  {100.0, 1.0, -1, 0.0},   {100.0, 2.0, -1, 0.0},
        {1000.0, 1.0, 3, 0.0},         {1000.0, 50.0, 3, 0.0}, {200.0, 2.0, 3, 0.0},    {100.0, 1.0, 3, 0.0},
        {1000.0, 2.0, -1, 0.1},        {200.0, 1.0, -1, 0.1},  {100.0, 2.0, -1, 0.1},   {1000.0, 50.0, -1, 0.1},
        {1000.0, 50.0, -1, 0.1, 20.0},
        // Mains hum: at 1000 and 505 ms a period each take-off on the hum's zero or a quarter of
        // its cycle on from the last, at 210 ms alternately rising and falling.
        {1000.0, 1.0, -1, 0.0, 0.0, 1.0}, {505.0, 2.0, -1, 0.0, 0.0, 1.0}, {210.0, 1.0, -1, 0.0, 0.0, 0.5},
        // Atrial potentials, falling straight from the peak to the rest.
        {300.0, 1.0, -1, 0.0, 0.0, 0.0, true}, {600.0, 2.0, -1, 0.0, 0.0, 0.0, true},
        {300.0, 1.0, 3, 0.0, 0.0, 0.0, true},
        // Early afterdepolarisations rising back above the 30 % level.
        {1000.0, 1.0, -1, 0.0, 0.0, 0.0, false, 40.0}, {1000.0, 2.0, 3, 0.1, 0.0, 0.0, false, 60.0},
    };
    enum Opening
    {
        WHOLE,
        UPSTROKE,
        PLATEAU
    };
    const char* const openings[] = {"whole trace", "opens mid-upstroke", "opens mid-plateau"};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const double rate : {1000.0, 10000.0})
        for (const Case& c : cases)
            for (const double noise : {0.0, 0.2, 0.5, 1.0})
                for (unsigned seed = 1; seed <= (noise > 0.0 ? 3u : 1u); ++seed)
                for (const Opening opening : {WHOLE, UPSTROKE, PLATEAU}) {
                    SCOPED_TRACE(testing::Message() << rate << "/s, period " << c.period_ms << " ms, upstroke "
                                                    << c.upstroke_ms << " ms, ramp " << c.ramp_mv << " mV, skipped "
                                                    << c.skipped << ", alternans " << c.alternans << ", hum " << c.hum_mv
                                                    << " mV, " << (c.triangular ? "triangular, " : "") << "EAD "
                                                    << c.ead_ms << " ms, noise " << noise
                                                    << " mV, seed " << seed << ", " << openings[opening]);
                    aptest::ApTrain train;
                    train.rate = rate;
                    train.period_ms = c.period_ms;
                    train.upstroke_ms = c.upstroke_ms;
                    train.peak_mv = 20.0;
                    train.plateau_mv = 0.0;
                    train.count = 8;
                    train.skipped = c.skipped;
                    train.alternans = c.alternans;
                    train.ramp_mv = c.ramp_mv;
                    train.hum_mv = c.hum_mv;
                    train.triangular = c.triangular;
                    train.ead_ms = c.ead_ms;
                    train.ead_mv = 25.0;
                    train.noise_mv = noise;
                    train.seed = seed;
                    const CAPSignal signal = LoadTrain(train);
                    float upper = 0.0f, lower = 0.0f;
                    signal.Thresholds(2.0, upper, lower);
                    const double from = opening == WHOLE      ? 0.0
                                        : opening == UPSTROKE ? train.TakeOff(1) + c.upstroke_ms / 2.0
                                                              : train.TakeOff(1) + (train.SpikeEnd() +
                                                                                    train.PlateauEnd(train.Apd(1))) /
                                                                                       2.0;
                    std::vector<int> beats;
                    for (int k = 0; k < train.count; ++k)
                        if (train.Beats(k) && train.TakeOff(k) > from)
                            beats.push_back(k);
                    std::vector<int> bounds;
                    std::vector<std::vector<double>> rows;
                    const int cycles = signal.FindCycles(params, rate, upper, lower, std::lround(from * rate / 1000.0),
                                                         signal.Size(), bounds, rows);
                    ASSERT_EQ(cycles, static_cast<int>(beats.size()) - 1);
                    const double sample = 1000.0 / rate;
                    const auto within = [&](double t, double mv, double sign) {
                        return train.StaysWithin(t, mv, sign);
                    };
                    const double takeoff_mv = train.TakeOffMv();
                    for (int i = 0; i < cycles; ++i) {
                        const int k = beats[static_cast<size_t>(i)];
                        const double apd = train.Apd(k);
                        const double t0 = train.TakeOff(k);
                        const std::vector<double>& row = rows[static_cast<size_t>(i)];
                        SCOPED_TRACE(testing::Message() << "beat " << k);
                        // A take-off and a time read from it: each on the sample grid.
                        // The hum moves every sample by up to its amplitude, as noise does.
                        const double spread = 3.0 * noise + c.hum_mv;
                        const double at_takeoff = within(t0, spread, 1.0) + sample + 1.0;
                        const double from_takeoff = at_takeoff + sample;
                        EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                        EXPECT_NEAR(row[2] * 1000.0, train.TakeOff(beats[static_cast<size_t>(i) + 1]) - t0,
                                    2.0 * at_takeoff)
                            << "Period";
                        // A ramp carries EDV on with the take-off's time.
                        const double edv = spread + 0.5 + c.ramp_mv / 100.0 * at_takeoff;
                        EXPECT_NEAR(row[6], takeoff_mv, edv) << "EDV";
                        if (c.triangular) {
                            EXPECT_TRUE(std::isnan(row[7])) << "Plto";
                            EXPECT_TRUE(std::isnan(row[10])) << "Amp";
                        } else {
                            EXPECT_NEAR(row[10], train.plateau_mv - takeoff_mv, noise + 0.5 + edv) << "Amp";
                        }
                        EXPECT_NEAR(row[14], c.upstroke_ms, from_takeoff + within(t0 + c.upstroke_ms, spread, -1.0))
                            << "Rise";
                        const double percents[] = {30.0, 60.0, 90.0};
                        for (int r = 0; r < 3; ++r) {
                            const double level =
                                takeoff_mv + (train.peak_mv - takeoff_mv) * (100.0 - percents[r]) / 100.0;
                            const double at = train.RepolarisedTo(level, apd);
                            EXPECT_NEAR(row[11 + static_cast<size_t>(r)], at,
                                        from_takeoff + std::max(within(t0 + at, spread + noise + 0.5, 1.0),
                                                              within(t0 + at, spread + noise + 0.5, -1.0)))
                                << "Rec" << r + 1;
                        }
                        // Dur: back to EDV, on a flat rest where the repolarisation ends.
                        const double end = c.ramp_mv > 0.0 ? train.RepolarisedTo(takeoff_mv, apd)
                                                           : train.RepolarisationEnd(apd);
                        EXPECT_NEAR(row[15], end, from_takeoff + within(t0 + end, spread + noise + 0.5, -1.0) + 4.0)
                            << "Dur";
                    }
                }
}

// A train whose data ends on the pacemaker's ramp to the next beat (a slow upstroke under 1 mV
// at 10 000 points a second): the ramp's noise crosses the thresholds, but the potential never
// turns from it, and no cycle closes where it sets in (one draw in ten read a 150-ms cycle for
// 250 there). A sinoatrial train (a 50-ms upstroke from -40 mV, no plateau, its ramp from -60 mV
// over the whole diastole) at 220 a minute: a stretch of the ramp rose by a quarter of the
// largest upstroke before its noise crossed the thresholds again further up, and closed a cycle
// where the ramp set in (seed 61).
TEST(APCycles, ARampIntoTheDataEndClosesNoCycle)
{
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= 20; ++seed)
        seeds.push_back(seed);
    seeds.push_back(61);
    for (const bool sinoatrial : {false, true})
        for (const unsigned seed : seeds) {
            SCOPED_TRACE(testing::Message() << (sinoatrial ? "sinoatrial" : "ventricular") << ", seed " << seed);
            aptest::ApTrain train;
            train.period_ms = 250.0;
            train.upstroke_ms = 40.0;
            train.ramp_mv = 20.0;
            train.noise_mv = 1.0;
            train.seed = seed;
            if (sinoatrial) {
                train.period_ms = 273.0;
                train.count = 7;
                train.upstroke_ms = 50.0;
                train.rest_mv = -60.0;
                train.peak_mv = 10.0;
                train.plateau_mv = 0.0;
                train.triangular = true;
                train.ramp_ms = train.period_ms - train.RepolarisationEnd();
            }
            for (const std::vector<double>& row : WholeTrainRows(train))
                EXPECT_NEAR(row[2] * 1000.0, train.period_ms, 10.0) << "Period";
        }
}

// Noise alone, a flat channel and one pinned at the top of its range: no cycle, and a status that
// says why.
TEST(APCycles, NoiseFlatAndSaturatedChannelsGiveNoCycle)
{
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    const auto none = [&](const CAPSignal& signal, double rate, const std::string& status) {
        float upper = 0.0f, lower = 0.0f;
        signal.Thresholds(2.0, upper, lower);
        std::vector<int> bounds = {3};
        std::vector<std::vector<double>> rows = {{1.0}};
        EXPECT_EQ(signal.FindCycles(params, rate, upper, lower, 0, signal.Size(), bounds, rows), 0);
        EXPECT_TRUE(bounds.empty());
        EXPECT_TRUE(rows.empty());
        EXPECT_EQ(signal.NoCycleText(rate, upper, lower, 0, signal.Size()).utf8_string(), status);
    };
    for (const double rate : {1000.0, 10000.0})
        for (const double noise : {0.05, 0.2, 0.5, 2.0})
            for (const unsigned seed : {1u, 2u, 3u}) {
                SCOPED_TRACE(testing::Message() << rate << "/s, noise " << noise << " seed " << seed);
                aptest::ApTrain rest;
                rest.rate = rate;
                rest.count = 0;
                rest.first_ms = 3000.0;
                rest.noise_mv = noise;
                rest.seed = seed;
                none(LoadTrain(rest), rest.rate, "Status: no cycle found: no upstroke rises clear of the channel's noise");
            }
    // Noise low-passed as an amplifier's filter leaves it hardly differs from one sample to the
    // next, and wanders in slow "upstrokes" of its own: none is an action potential. Noise
    // low-passed at 100 Hz at 1000 samples a second changes over a sample or two as much as it
    // ever does, so that a local line through it must reach well beyond them.
    for (const double rate : {1000.0, 10000.0})
        for (const double cutoff : {10.0, 100.0, 1000.0})
            for (const double noise : {0.2, 2.0})
                for (unsigned seed = 1; seed <= 23; ++seed) {
                    if (cutoff >= rate / 2.0)
                        continue;
                    SCOPED_TRACE(testing::Message() << rate << "/s, low-passed at " << cutoff << " Hz, noise " << noise
                                                    << " seed " << seed);
                    const std::vector<double> v = testsupport::LowPassedNoise(30000, rate, cutoff, noise, seed);
                    CAPSignal rest;
                    rest.Load(static_cast<long>(v.size()), rate, [&v](long i) { return -80.0 + v[static_cast<size_t>(i)]; },
                              [&v](long i) { return (-80.0 + v[static_cast<size_t>(i)] + 100.0) / 150.0; });
                    none(rest, rate, "Status: no cycle found: no upstroke rises clear of the channel's noise");
                }
    aptest::ApTrain saturated;
    saturated.peak_mv = 200.0;
    saturated.plateau_mv = 150.0;
    std::deque<float> v = saturated.Samples();
    for (float& x : v)
        x = std::min(x, 50.0f);
    // From 20 to 150 ms after a take-off the plateau of 150 mV is held at the 50 mV limit.
    CAPSignal pinned;
    const double points = saturated.rate / 1000.0;
    const long from = std::lround((saturated.TakeOff(1) + 20.0) * points);
    const long to = std::lround((saturated.TakeOff(1) + 150.0) * points);
    pinned.Load(to - from, saturated.rate, [&](long i) { return v[static_cast<size_t>(from + i)]; },
                [](long) { return 1.0; });
    none(pinned, saturated.rate, "Status: no cycle found: the channel does not change between the cursors");
    CAPSignal flat;
    flat.Load(20000, 10000.0, [](long) { return -80.0; }, [](long) { return 0.0; });
    none(flat, 10000.0, "Status: no cycle found: the channel does not change between the cursors");
}

TEST(APOverlay, AverageDividesByTheCheckedCountWhereAWindowIsCut)
{
    // Two cycles of constant 10; the second window is cut at the data end.
    std::deque<float> signal(150, 10.0f);
    std::vector<std::vector<double>> rows(2, std::vector<double>(26, 0.0));
    rows[0][21] = 10;
    rows[1][21] = 110;
    CAPOverlay overlay;
    overlay.Build(signal, rows, {true, true}, 0, 100, 0.0, 20.0, {});
    const std::vector<double>& avg = overlay.Overlay().AverageValues();
    EXPECT_DOUBLE_EQ(avg[0], 10.0);
    EXPECT_DOUBLE_EQ(avg[80], 5.0); // only the first window reaches offset 80
}

TEST(APOverlay, MarkersFollowTheListOrderWithTheirHeights)
{
    std::deque<float> signal(100);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(i);
    std::vector<std::vector<double>> rows(1, std::vector<double>(26, 0.0));
    rows[0][21] = 2;  // ED: norm 0.02 - 0.05 -> 0
    rows[0][18] = 50; // dAmax: norm 0.5
    rows[0][20] = 99; // dAmin: 0.99
    rows[0][22] = 60;
    rows[0][23] = -1; // never reached: no marker
    rows[0][24] = 90;
    CAPOverlay overlay;
    overlay.Build(signal, rows, {true}, 0, 50, 0.0, 100.0, {true, true, true, true, true, true});
    const std::vector<CCycleOverlay::Marker>& markers = overlay.Overlay().Markers();
    ASSERT_EQ(markers.size(), 5u);
    const char* labels[] = {"D", "dAmax", "dAmin", "R1", "R3"};
    const double heights[] = {0.0, 0.5, 0.99, 0.55, 0.85};
    for (size_t k = 0; k < markers.size(); ++k) {
        EXPECT_EQ(markers[k].m_label.utf8_string(), labels[k]);
        EXPECT_NEAR(markers[k].m_y, heights[k], 1e-9) << labels[k];
    }
    // Window start: max(0, 2 - 50 / 10) = 0, so x is the sample index.
    EXPECT_DOUBLE_EQ(markers[1].m_x, 50.0);
}

TEST(APResults, TextNamesStartDurationAndStop)
{
    const wxDateTime start(15, wxDateTime::Jan, 2024, 10, 0, 5, 250);
    const wxString text = CAPOverlay::ResultsText(start, 2.5);
    EXPECT_EQ(text.utf8_string(), "Action Potential Channel 1: \tSelection Start:\t2024-01-15    10:00:05.250\n"
                                  "Selection Duration:\t2.5\tsec\nSelection Stop: 2024-01-15    10:00:07.750\n");
}

// A rest that drifts slowly under the train (an electrode's offset moving 1 to 5 mV over the
// recording, either way) and a train whose peaks alternate by 8 mV either side of 30, at 1000 and
// 10000 a second, 60 to 200 a minute, under noise of 0 to 1 mV, three draws each, over the whole
// trace and from a selection that opens mid-plateau. Each row against the generator: EDV the
// potential at this beat's take-off (the drift carried to it), Max this beat's peak, Amp the
// plateau above this EDV, the recovery times where the clean potential passes the levels set by
// this beat's own peak and EDV, Dur where it comes back to EDV; the tolerances those of the table
// above.
TEST(APCycles, ADriftingRestAndAlternatingPeaks)
{
    struct Case
    {
        double drift_mv, peak_alternans_mv;
    } const cases[] = {{5.0, 0.0}, {-5.0, 0.0}, {1.0, 0.0}, {0.0, 8.0}, {-3.0, 8.0}};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const double rate : {1000.0, 10000.0})
        for (const double period : {1000.0, 300.0})
            for (const Case& c : cases)
                for (const double noise : {0.0, 0.2, 1.0})
                    for (unsigned seed = 1; seed <= (noise > 0.0 ? 3u : 1u); ++seed)
                        for (const bool mid_plateau : {false, true}) {
                            SCOPED_TRACE(testing::Message() << rate << "/s, period " << period << " ms, drift "
                                                            << c.drift_mv << " mV, peaks +-" << c.peak_alternans_mv
                                                            << " mV, noise " << noise << " mV, seed " << seed
                                                            << (mid_plateau ? ", opens mid-plateau" : ", whole trace"));
                            aptest::ApTrain train;
                            train.rate = rate;
                            train.period_ms = period;
                            train.count = 8;
                            train.drift_mv = c.drift_mv;
                            train.peak_alternans_mv = c.peak_alternans_mv;
                            train.noise_mv = noise;
                            train.seed = seed;
                            const CAPSignal signal = LoadTrain(train);
                            float upper = 0.0f, lower = 0.0f;
                            signal.Thresholds(2.0, upper, lower);
                            const double from =
                                mid_plateau ? train.TakeOff(1) + (train.SpikeEnd() + train.PlateauEnd()) / 2.0 : 0.0;
                            std::vector<int> beats;
                            for (int k = 0; k < train.count; ++k)
                                if (train.TakeOff(k) > from)
                                    beats.push_back(k);
                            std::vector<int> bounds;
                            std::vector<std::vector<double>> rows;
                            const int cycles = signal.FindCycles(params, rate, upper, lower,
                                                                 std::lround(from * rate / 1000.0), signal.Size(),
                                                                 bounds, rows);
                            ASSERT_EQ(cycles, static_cast<int>(beats.size()) - 1);
                            const double sample = 1000.0 / rate;
                            const auto within = [&](double t, double mv, double sign) {
                                return train.StaysWithin(t, mv, sign);
                            };
                            for (int i = 0; i < cycles; ++i) {
                                const int k = beats[static_cast<size_t>(i)];
                                const double t0 = train.TakeOff(k);
                                const std::vector<double>& row = rows[static_cast<size_t>(i)];
                                SCOPED_TRACE(testing::Message() << "beat " << k);
                                const double spread = 3.0 * noise;
                                const double at_takeoff = within(t0, spread, 1.0) + sample + 1.0;
                                const double from_takeoff = at_takeoff + sample;
                                EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                                EXPECT_NEAR(row[2] * 1000.0, period, 2.0 * at_takeoff) << "Period";
                                const double edv_truth = train.Clean(t0);
                                const double peak = train.Peak(k) + train.Drift(t0 + train.upstroke_ms);
                                const double edv = spread + 0.5;
                                EXPECT_NEAR(row[6], edv_truth, edv) << "EDV";
                                EXPECT_GE(row[4], peak - 3.0 * noise - 0.01) << "Max";
                                EXPECT_LE(row[4], peak + 5.0 * noise + 0.01) << "Max";
                                EXPECT_NEAR(row[10], train.plateau_mv + train.Drift(t0) - edv_truth,
                                            noise + 0.5 + edv)
                                    << "Amp";
                                ExpectRecoveryTimes(row, train, t0, period, edv_truth, peak, from_takeoff,
                                                    spread + noise + 0.5, 0.01);
                                // Dur: where the repolarisation comes back to this beat's EDV; a rest
                                // that drifts up never quite returns there, and the repolarisation's
                                // end is where it comes to rest.
                                double end = train.RepolarisationEnd();
                                if (c.drift_mv < 0.0) {
                                    end = train.upstroke_ms;
                                    while (end < period && train.Clean(t0 + end) > edv_truth)
                                        end += 0.01;
                                    end = std::min(end, train.RepolarisationEnd());
                                }
                                EXPECT_NEAR(row[15], end, from_takeoff + within(t0 + end, spread + noise + 0.5, -1.0) + 4.0)
                                    << "Dur";
                            }
                        }
}

// Further shapes over twenty more noise draws (seeds 4 to 23), noise of 0 to 2 mV and 30 to 240
// beats a minute: a ventricular potential, one with a notch after its spike (falling 10 mV past
// the plateau and rising back to its dome), a sinoatrial pacemaker's (a 20-ms upstroke from -45
// mV, no plateau, and a diastolic depolarisation over the whole diastole from -65 mV: no flat
// rest), an early afterdepolarisation rising 25 mV during the repolarisation, and the ventricular
// and notched ones with a beat skipped (whose cycle is two periods long: no beat is made up in the
// gap). Each draw opens its selection at another phase of the second beat (its upstroke, plateau,
// repolarisation, rest, or the whole trace) and samples at 1000 or 10 000 a second. Every beat the
// selection holds whole is one cycle, each once, from its take-off to the next beat's, and its
// Period, EDV, Max, Amp, recovery times and Dur are its own within the tolerances of the tables
// above, which the noise sets. The sinoatrial take-off, where the slow ramp turns into the upstroke,
// read a millisecond early without noise at 10 000 a second (Rise 21.1 ms for 20). A sinoatrial
// train at 240 a minute never rests (its ramp and repolarisation fill the whole diastole): under
// 2 mV its noise over an upstroke's time was read at 5.5 mV from the slopes of those phases, and
// no upstroke rose clear of twelve times that.
// Plateaus low in the potential's height (from a peak of +40 mV over a rest of -85): one at -20 mV,
// 2.5 mV above the half-way level, under 1 mV of noise read no plateau (Plto and Amp empty: the
// noise on it had crossed the half-way level, taken for the final repolarisation's), and one at
// -30 mV, below the half-way level the spike falls through, read none even clean.
TEST(APCycles, NotchedSinoatrialAndSkippedTrainsOverMoreDraws)
{
    enum Shape
    {
        VENTRICULAR,
        NOTCHED,
        SINOATRIAL,
        AFTERDEPOLARISATION,
        SKIPPED,
        NOTCHED_SKIPPED,
        LOW_PLATEAU,
        DEEP_PLATEAU
    };
    const char* const shape_names[] = {"ventricular",   "notched",   "sinoatrial",
                                       "afterdepolarisation", "skipped beat", "notched, skipped beat",
                                       "plateau at -20 mV", "plateau at -30 mV"};
    enum Opening
    {
        WHOLE,
        UPSTROKE,
        PLATEAU,
        REPOLARISATION,
        REST
    };
    const char* const openings[] = {"whole trace", "opens mid-upstroke", "opens mid-plateau",
                                    "opens mid-repolarisation", "opens on the rest"};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const Shape shape :
         {VENTRICULAR, NOTCHED, SINOATRIAL, AFTERDEPOLARISATION, SKIPPED, NOTCHED_SKIPPED, LOW_PLATEAU, DEEP_PLATEAU})
        for (const double period : {2000.0, 1000.0, 500.0, 250.0})
            for (const double noise : {0.0, 0.2, 0.5, 1.0, 2.0})
                for (unsigned seed = 4; seed <= (noise > 0.0 ? 23u : 5u); ++seed) {
                    const double rate = seed % 2 == 0 ? 10000.0 : 1000.0;
                    const Opening opening = static_cast<Opening>(seed % 5);
                    SCOPED_TRACE(testing::Message() << shape_names[shape] << ", " << rate << "/s, period " << period
                                                    << " ms, noise " << noise << " mV, seed " << seed << ", "
                                                    << openings[opening]);
                    aptest::ApTrain train = aptest::TrainAt(rate, period, 7, noise, seed);
                    train.upstroke_ms = 1.0;
                    if (shape == NOTCHED || shape == NOTCHED_SKIPPED)
                        train.notch_mv = 10.0;
                    if (shape == SKIPPED || shape == NOTCHED_SKIPPED)
                        train.skipped = 4;
                    if (shape == AFTERDEPOLARISATION) {
                        train.ead_ms = 0.1 * period;
                        train.ead_mv = 25.0;
                    }
                    if (shape == LOW_PLATEAU || shape == DEEP_PLATEAU) {
                        train.rest_mv = -85.0;
                        train.peak_mv = 40.0;
                        train.plateau_mv = shape == LOW_PLATEAU ? -20.0 : -30.0;
                    }
                    if (shape == SINOATRIAL) {
                        train.rest_mv = -65.0;
                        train.ramp_mv = 20.0;
                        train.peak_mv = 15.0;
                        train.upstroke_ms = 20.0;
                        train.triangular = true;
                        train.ramp_ms = period - train.RepolarisationEnd();
                    }
                    const CAPSignal signal = LoadTrain(train);
                    float upper = 0.0f, lower = 0.0f;
                    signal.Thresholds(2.0, upper, lower);
                    double from = 0.0;
                    switch (opening) {
                    case UPSTROKE:
                        from = train.TakeOff(1) + train.upstroke_ms / 2.0;
                        break;
                    case PLATEAU:
                        from = train.TakeOff(1) + (train.SpikeEnd() + train.PlateauEnd()) / 2.0;
                        break;
                    case REPOLARISATION:
                        from = train.TakeOff(1) + train.RepolarisedTo(train.rest_mv + 0.5 * (train.Peak(1) - train.rest_mv));
                        break;
                    case REST:
                        from = train.TakeOff(1) + (train.RepolarisationEnd() + period) / 2.0;
                        break;
                    case WHOLE:
                        break;
                    }
                    std::vector<int> beats;
                    for (int k = 0; k < train.count; ++k)
                        if (train.Beats(k) && train.TakeOff(k) > from)
                            beats.push_back(k);
                    std::vector<int> bounds;
                    std::vector<std::vector<double>> rows;
                    const int cycles = signal.FindCycles(params, rate, upper, lower, std::lround(from * rate / 1000.0),
                                                         signal.Size(), bounds, rows);
                    EXPECT_EQ(cycles, static_cast<int>(beats.size()) - 1);
                    if (cycles != static_cast<int>(beats.size()) - 1)
                        continue;
                    const double sample = 1000.0 / rate;
                    const auto within = [&](double t, double mv, double sign) {
                        return train.StaysWithin(t, mv, sign, 0.05);
                    };
                    const double takeoff_mv = train.TakeOffMv();
                    const double ramp_slope = train.ramp_mv / train.ramp_ms;
                    // Where the clean potential passes the recovery levels for good, and where
                    // it comes back to EDV (on a flat rest where its repolarisation ends): the
                    // same in every beat.
                    const double percents[] = {30.0, 60.0, 90.0};
                    double recovered[3];
                    for (int r = 0; r < 3; ++r)
                        recovered[r] =
                            train.RepolarisedTo(takeoff_mv + (train.peak_mv - takeoff_mv) * (100.0 - percents[r]) / 100.0);
                    const double end = train.ramp_mv > 0.0 ? train.RepolarisedTo(takeoff_mv) : train.RepolarisationEnd();
                    for (int i = 0; i < cycles; ++i) {
                        const int k = beats[static_cast<size_t>(i)];
                        const double t0 = train.TakeOff(k);
                        const std::vector<double>& row = rows[static_cast<size_t>(i)];
                        SCOPED_TRACE(testing::Message() << "beat " << k);
                        const double spread = 3.0 * noise;
                        const double at_takeoff = within(t0, spread, 1.0) + sample + 1.0;
                        const double from_takeoff = at_takeoff + sample;
                        EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                        EXPECT_NEAR(row[2] * 1000.0, train.TakeOff(beats[static_cast<size_t>(i) + 1]) - t0,
                                    2.0 * at_takeoff)
                            << "Period";
                        const double edv = spread + 0.5 + ramp_slope * at_takeoff;
                        EXPECT_NEAR(row[6], takeoff_mv, edv) << "EDV";
                        EXPECT_GE(row[4], train.peak_mv - 3.0 * noise - 0.01) << "Max";
                        EXPECT_LE(row[4], train.peak_mv + 5.0 * noise + 0.01) << "Max";
                        if (train.triangular) {
                            EXPECT_TRUE(std::isnan(row[7])) << "Plto";
                            EXPECT_TRUE(std::isnan(row[10])) << "Amp";
                        } else {
                            EXPECT_NEAR(row[10], train.plateau_mv - takeoff_mv, noise + 0.5 + edv) << "Amp";
                        }
                        for (int r = 0; r < 3; ++r) {
                            const double at = recovered[r];
                            EXPECT_NEAR(row[11 + static_cast<size_t>(r)], at,
                                        from_takeoff + std::max(within(t0 + at, spread + noise + 0.5, 1.0),
                                                              within(t0 + at, spread + noise + 0.5, -1.0)))
                                << "Rec" << r + 1;
                        }
                        EXPECT_NEAR(row[15], end, from_takeoff + within(t0 + end, spread + noise + 0.5, -1.0) + 4.0)
                            << "Dur";
                    }
                }
}

// Where the noise's derivative sets the lower threshold below the repolarisation's steepest fall
// (2 mV of noise at 1000 samples a second: the derivative's lowest draw some -3.9 V/s, the
// threshold half that, under a fall of -1.1 V/s at 70 a minute), the derivative may stay above it
// from one upstroke to the next: the next upstroke ended the first one's stretch, and the two beats
// read as one cycle of two periods (5 cycles for 6 at 857 ms, one draw of a 10-ms upstroke). Each
// beat is a cycle from its take-off, at 30 to 120 a minute, with fast and slow upstrokes, over
// forty noise draws.
TEST(APCycles, ALowerThresholdUnderTheRepolarisationsFallJoinsNoBeats)
{
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const double period : {500.0, 857.0, 1333.0, 2000.0})
        for (const double upstroke : {1.0, 10.0})
            for (unsigned seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE(testing::Message() << "period " << period << " ms, upstroke " << upstroke << " ms, seed "
                                                << seed);
                aptest::ApTrain train;
                train.rate = 1000.0;
                train.period_ms = period;
                train.upstroke_ms = upstroke;
                train.count = 7;
                train.noise_mv = 2.0;
                train.seed = seed;
                const std::vector<std::vector<double>> rows = WholeTrainRows(train);
                for (size_t i = 0; i < rows.size(); ++i) {
                    // A take-off within the noise's reach of the clean one: 6 mV (three SDs) up a
                    // slow upstroke, and back onto the rest by the three samples its derivative
                    // spans (the noise's steepest there reads 3 ms early).
                    const double reach = train.StaysWithin(train.TakeOff(static_cast<int>(i)), 6.0, 1.0) + 3.0;
                    EXPECT_NEAR(rows[i][1] * 1000.0, train.TakeOff(static_cast<int>(i)), reach) << "Time, row " << i;
                    EXPECT_NEAR(rows[i][2] * 1000.0, period, 2.0 * reach) << "Period, row " << i;
                }
            }
}

// A ventricular train on a rest that wanders as a recording's does: a patch's or a sharp
// electrode's offset drifting 10 mV up or 8 mV down over the trace in a line, or swinging 6 and 10
// mV in one or two slow sines; a cell running down, each beat's height above the rest falling to
// 70 % of the first's by the last while the rest depolarises 4 mV; and mains hum of 1 mV at 50 Hz.
// At 1000 and 10 000 samples a second, 60 to 240 beats a minute, under 0 to 2 mV of noise, two
// draws, each selection opening at every phase of the second beat (upstroke, plateau,
// repolarisation, rest) or holding the whole trace. Every beat the selection holds whole is one
// cycle from its take-off to the next; Period and Freq are the train's, EDV the potential at this
// beat's take-off (the drift carried to it), Max this beat's peak, Amp its plateau above that EDV,
// Rise the upstroke's, the recovery times where the clean potential passes the levels this beat's
// own peak and EDV set, and Dur where it comes back to EDV (or comes to rest above it); the
// tolerances those of the tables above, the hum moving every sample by its amplitude as noise does.
TEST(APCycles, DriftRundownAndHumOverRatesNoiseAndOpenings)
{
    struct Condition
    {
        const char* name;
        double drift_mv, drift_cycles, rundown, hum_mv;
    } const conditions[] = {
        {"rest drifting 10 mV up in a line", 10.0, 0.0, 0.0, 0.0},
        {"rest drifting 8 mV down in a line", -8.0, 0.0, 0.0, 0.0},
        {"rest swinging 10 mV in one sine", 10.0, 1.0, 0.0, 0.0},
        {"rest swinging 6 mV in two sines", 6.0, 2.0, 0.0, 0.0},
        {"rundown by 30 %, depolarising 4 mV", 4.0, 0.0, 0.3, 0.0},
        {"1 mV of 50-Hz hum", 0.0, 0.0, 0.0, 1.0},
    };
    enum Opening
    {
        WHOLE,
        UPSTROKE,
        PLATEAU,
        REPOLARISATION,
        REST
    };
    const char* const openings[] = {"whole trace", "opens mid-upstroke", "opens mid-plateau",
                                    "opens mid-repolarisation", "opens on the rest"};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const Condition& c : conditions)
        for (const double rate : {1000.0, 10000.0})
            for (const double period : {1000.0, 500.0, 250.0})
                for (const double noise : {0.0, 0.5, 1.0, 2.0})
                    for (unsigned seed = 1; seed <= (noise > 0.0 ? 2u : 1u); ++seed)
                        for (const Opening opening : {WHOLE, UPSTROKE, PLATEAU, REPOLARISATION, REST}) {
                            SCOPED_TRACE(testing::Message() << c.name << ", " << rate << "/s, period " << period
                                                            << " ms, noise " << noise << " mV, seed " << seed << ", "
                                                            << openings[opening]);
                            aptest::ApTrain train = aptest::TrainAt(rate, period, 7, noise, seed);
                            train.drift_mv = c.drift_mv;
                            train.drift_cycles = c.drift_cycles;
                            train.rundown = c.rundown;
                            train.hum_mv = c.hum_mv;
                            const CAPSignal signal = LoadTrain(train);
                            float upper = 0.0f, lower = 0.0f;
                            signal.Thresholds(2.0, upper, lower);
                            const double t1 = train.TakeOff(1);
                            double from = 0.0;
                            switch (opening) {
                            case UPSTROKE:
                                from = t1 + train.upstroke_ms / 2.0;
                                break;
                            case PLATEAU:
                                from = t1 + (train.SpikeEnd() + train.PlateauEnd()) / 2.0;
                                break;
                            case REPOLARISATION:
                                from = t1 + train.RepolarisedTo((train.plateau_mv + train.rest_mv) / 2.0);
                                break;
                            case REST:
                                from = t1 + (train.RepolarisationEnd() + period) / 2.0;
                                break;
                            case WHOLE:
                                break;
                            }
                            std::vector<int> beats;
                            for (int k = 0; k < train.count; ++k)
                                if (train.TakeOff(k) > from)
                                    beats.push_back(k);
                            std::vector<int> bounds;
                            std::vector<std::vector<double>> rows;
                            const int cycles = signal.FindCycles(params, rate, upper, lower,
                                                                 std::lround(from * rate / 1000.0), signal.Size(),
                                                                 bounds, rows);
                            EXPECT_EQ(cycles, static_cast<int>(beats.size()) - 1);
                            if (cycles != static_cast<int>(beats.size()) - 1)
                                continue;
                            const double sample = 1000.0 / rate;
                            const auto within = [&](double t, double mv, double sign) {
                                return train.StaysWithin(t, mv, sign, 0.05);
                            };
                            for (int i = 0; i < cycles; ++i) {
                                const int k = beats[static_cast<size_t>(i)];
                                const double t0 = train.TakeOff(k);
                                const std::vector<double>& row = rows[static_cast<size_t>(i)];
                                SCOPED_TRACE(testing::Message() << "beat " << k);
                                const double spread = 3.0 * noise + c.hum_mv;
                                const double at_takeoff = within(t0, spread, 1.0) + sample + 1.0;
                                const double from_takeoff = at_takeoff + sample;
                                EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                                EXPECT_NEAR(row[2] * 1000.0, period, 2.0 * at_takeoff) << "Period";
                                EXPECT_NEAR(row[3], 60000.0 / period,
                                            60000.0 / (period - 2.0 * at_takeoff) - 60000.0 / period)
                                    << "Freq";
                                const double edv_truth = train.Clean(t0);
                                const double peak = train.Clean(t0 + train.upstroke_ms);
                                const double plateau = train.Clean(t0 + (train.SpikeEnd() + train.PlateauEnd()) / 2.0);
                                const double edv = spread + 0.5;
                                EXPECT_NEAR(row[6], edv_truth, edv) << "EDV";
                                EXPECT_GE(row[4], peak - 3.0 * noise - c.hum_mv - 0.01) << "Max";
                                EXPECT_LE(row[4], peak + 5.0 * noise + c.hum_mv + 0.01) << "Max";
                                EXPECT_NEAR(row[10], plateau - edv_truth, noise + c.hum_mv + 0.5 + edv) << "Amp";
                                EXPECT_NEAR(row[14], train.upstroke_ms,
                                            from_takeoff + within(t0 + train.upstroke_ms, spread, -1.0))
                                    << "Rise";
                                ExpectRecoveryTimes(row, train, t0, period, edv_truth, peak, from_takeoff,
                                                    spread + noise + 0.5, 0.05);
                                // Dur: back to this beat's EDV, or, on a rest that has drifted above
                                // it meanwhile, where the repolarisation comes to rest.
                                double end = train.upstroke_ms;
                                while (end < train.RepolarisationEnd() && train.Clean(t0 + end) > edv_truth)
                                    end += 0.01;
                                EXPECT_NEAR(row[15], end,
                                            from_takeoff + within(t0 + end, spread + noise + 0.5, -1.0) + 4.0)
                                    << "Dur";
                            }
                        }
}

// Trains at 30, 120 and 300 beats a minute under rest noise from none to 2 mV, white or low-passed
// as an amplifier's filter leaves it (at a tenth and a quarter of the sampling rate), five shapes:
// a ventricular potential, the same with one premature beat (the fourth takes off a quarter of a
// period early, on the rest, and the fifth comes at its own time), a slow upstroke of 40 ms
// from a diastolic ramp of 20 mV over its last 50 ms (0.4 mV/ms, an eighth of the upstroke's
// steepest 3.5 mV/ms), and two without a plateau: an atrial potential falling straight from its
// peak to the rest, and a sinoatrial one (a 20-ms upstroke from a ramp over the whole diastole).
// Each at 1000 and 10 000 samples a second, two draws, the selection opening at every phase of the
// second beat. Every beat the selection holds whole is one cycle from its take-off to the next:
// Period the generator's interval between the two take-offs (the premature beat's short one and
// its pause), Freq 60 over it, EDV the potential at the take-off and Amp the plateau above it,
// within the time the clean potential takes to cross three noise SDs there; a potential without a
// plateau leaves Plto and Amp empty (low-passed noise, which moves its samples together, read a
// plateau on most atrial and sinoatrial beats, and at a quarter of the sampling rate on some beats
// of a slow train at 1000 samples a second) and the status says why.
TEST(APCycles, PrematureBeatsSteepDiastolesAndFilteredNoise)
{
    enum Shape
    {
        VENTRICULAR,
        PREMATURE,
        STEEP_DIASTOLE,
        ATRIAL,
        SINOATRIAL
    };
    const char* const shape_names[] = {"ventricular", "premature fourth beat", "40-ms upstroke from a steep ramp",
                                       "atrial, no plateau", "sinoatrial, no plateau"};
    enum Opening
    {
        WHOLE,
        UPSTROKE,
        PLATEAU,
        REPOLARISATION,
        REST
    };
    const char* const openings[] = {"whole trace", "opens mid-upstroke", "opens mid-plateau",
                                    "opens mid-repolarisation", "opens on the rest"};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const Shape shape : {VENTRICULAR, PREMATURE, STEEP_DIASTOLE, ATRIAL, SINOATRIAL})
        for (const double rate : {1000.0, 10000.0})
            for (const double period : {2000.0, 500.0, 200.0})
                for (const double cutoff_share : {0.0, 0.1, 0.25})
                    for (const double noise : {0.0, 0.2, 0.5, 1.0, 2.0})
                        for (unsigned seed = 1; seed <= (noise > 0.0 ? 2u : 1u); ++seed)
                            for (const Opening opening : {WHOLE, UPSTROKE, PLATEAU, REPOLARISATION, REST}) {
                                if (noise == 0.0 && cutoff_share > 0.0)
                                    continue;
                                // A sinoatrial cell at 30 and 120 a minute.
                                if (shape == SINOATRIAL && period < 500.0)
                                    continue;
                                SCOPED_TRACE(testing::Message()
                                             << shape_names[shape] << ", " << rate << "/s, period " << period
                                             << " ms, noise " << noise << " mV"
                                             << (cutoff_share > 0.0 ? " low-passed at " : "")
                                             << (cutoff_share > 0.0 ? std::to_string(cutoff_share * rate) + " Hz" : "")
                                             << ", seed " << seed << ", " << openings[opening]);
                                aptest::ApTrain train;
                                train.rate = rate;
                                train.period_ms = period;
                                train.count = 7;
                                train.noise_mv = noise;
                                train.noise_cutoff_hz = cutoff_share * rate;
                                train.seed = seed;
                                if (shape == PREMATURE) {
                                    train.early = 3;
                                    train.early_ms = 0.25 * period;
                                }
                                if (shape == STEEP_DIASTOLE) {
                                    train.upstroke_ms = 40.0;
                                    train.ramp_mv = 20.0;
                                    train.ramp_ms = 50.0;
                                }
                                train.triangular = shape == ATRIAL || shape == SINOATRIAL;
                                if (shape == SINOATRIAL) {
                                    train.rest_mv = -65.0;
                                    train.ramp_mv = 20.0;
                                    train.peak_mv = 15.0;
                                    train.upstroke_ms = 20.0;
                                    train.ramp_ms = period - train.RepolarisationEnd();
                                }
                                const CAPSignal signal = LoadTrain(train);
                                float upper = 0.0f, lower = 0.0f;
                                signal.Thresholds(2.0, upper, lower);
                                const double t1 = train.TakeOff(1);
                                double from = 0.0;
                                switch (opening) {
                                case UPSTROKE:
                                    from = t1 + train.upstroke_ms / 2.0;
                                    break;
                                case PLATEAU:
                                    from = t1 + (train.SpikeEnd() + train.PlateauEnd()) / 2.0;
                                    break;
                                case REPOLARISATION:
                                    from = t1 + train.RepolarisedTo((train.plateau_mv + train.rest_mv) / 2.0);
                                    break;
                                case REST:
                                    from = t1 + (train.RepolarisationEnd() + train.TakeOff(2) - t1 - train.ramp_ms) / 2.0;
                                    break;
                                case WHOLE:
                                    break;
                                }
                                std::vector<int> beats;
                                for (int k = 0; k < train.count; ++k)
                                    if (train.TakeOff(k) > from)
                                        beats.push_back(k);
                                std::vector<int> bounds;
                                std::vector<std::vector<double>> rows;
                                const int cycles =
                                    signal.FindCycles(params, rate, upper, lower, std::lround(from * rate / 1000.0),
                                                      signal.Size(), bounds, rows);
                                EXPECT_EQ(cycles, static_cast<int>(beats.size()) - 1);
                                if (cycles != static_cast<int>(beats.size()) - 1)
                                    continue;
                                const double sample = 1000.0 / rate;
                                for (int i = 0; i < cycles; ++i) {
                                    const int k = beats[static_cast<size_t>(i)];
                                    const double t0 = train.TakeOff(k);
                                    const double interval = train.TakeOff(beats[static_cast<size_t>(i) + 1]) - t0;
                                    const std::vector<double>& row = rows[static_cast<size_t>(i)];
                                    SCOPED_TRACE(testing::Message() << "beat " << k);
                                    const double spread = 3.0 * noise;
                                    // On a ramp the noise hides the take-off either way: a
                                    // sample before it stands no higher than the one at it where
                                    // the ramp has risen between them by no more than the two
                                    // samples' noise (low-passed at 100 Hz, 1 mV dipped 2.3 mV 10
                                    // ms before a take-off on a 0.4 mV/ms ramp). A flat rest holds
                                    // the take-off where the upstroke leaves it.
                                    const double at_takeoff =
                                        std::max(train.StaysWithin(t0, spread, 1.0, 0.05),
                                                 train.ramp_mv > 0.0 ? train.StaysWithin(t0, 2.0 * spread, -1.0, 0.05)
                                                                     : 0.0) +
                                        sample + 1.0;
                                    EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                                    EXPECT_NEAR(row[2] * 1000.0, interval, 2.0 * at_takeoff) << "Period";
                                    EXPECT_NEAR(row[3], 60000.0 / interval,
                                                60000.0 / (interval - 2.0 * at_takeoff) - 60000.0 / interval)
                                        << "Freq";
                                    const double edv = spread + 0.5 + train.ramp_mv / train.ramp_ms * at_takeoff;
                                    EXPECT_NEAR(row[6], train.TakeOffMv(), edv) << "EDV";
                                    if (train.triangular) {
                                        EXPECT_TRUE(std::isnan(row[7])) << "Plto " << row[7];
                                        EXPECT_TRUE(std::isnan(row[10])) << "Amp " << row[10];
                                    } else {
                                        EXPECT_NEAR(row[10], train.plateau_mv - train.TakeOffMv(), noise + 0.5 + edv)
                                            << "Amp";
                                    }
                                }
                                if (opening == WHOLE && seed == 1) {
                                    EXPECT_EQ(CAPSignal::NoPlateauText(rows).utf8_string(),
                                              train.triangular ? "; " + std::to_string(cycles) +
                                                                     " fall straight back to rest, with no plateau: "
                                                                     "Plto and Amp empty"
                                                               : "");
                                }
                            }
}

// A 30-ms upstroke from a gentle pacemaker's ramp (10 mV over 100 ms) under noise low-passed at a
// tenth and a quarter of the sampling rate, and a 25-ms upstroke from a ramp of 25 mV asked to rise
// over 300 ms, longer than the diastole at these periods (the train lets it rise over the whole
// diastole). Noise low-passed below the sampling rate rises over several samples in a row; one such
// rise into the upstroke's foot held the take-off 5 to 7 ms early on the ramp. The take-off lies
// where the upstroke leaves the ramp: no earlier than a millisecond (or a tenth of the upstroke)
// before it, no later than that after the upstroke has risen by three noise SDs.
TEST(APCycles, TakeOffOnARampUnderFilteredNoise)
{
    struct Shape
    {
        const char* name;
        double rate, upstroke_ms, ramp_mv, ramp_ms;
    };
    const Shape shapes[] = {{"30-ms upstroke, gentle ramp", 1000.0, 30.0, 10.0, 100.0},
                            {"25-ms upstroke, ramp longer than the diastole", 10000.0, 25.0, 25.0, 300.0}};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const Shape& shape : shapes)
        for (const double period : {1333.0, 400.0, 200.0})
            for (const double cutoff_share : {0.0, 0.1, 0.25})
                for (const double noise : {0.3, 1.0})
                    for (unsigned seed = 31; seed <= 32; ++seed) {
                        SCOPED_TRACE(testing::Message() << shape.name << ", period " << period << " ms, noise "
                                                        << noise << " mV low-passed at " << cutoff_share
                                                        << " of the rate (0: white), seed " << seed);
                        aptest::ApTrain train;
                        train.rate = shape.rate;
                        train.period_ms = period;
                        train.count = 7;
                        train.noise_mv = noise;
                        train.noise_cutoff_hz = cutoff_share * shape.rate;
                        train.seed = seed;
                        train.upstroke_ms = shape.upstroke_ms;
                        train.ramp_mv = shape.ramp_mv;
                        train.ramp_ms = shape.ramp_ms;
                        const CAPSignal signal = LoadTrain(train);
                        float upper = 0.0f, lower = 0.0f;
                        signal.Thresholds(2.0, upper, lower);
                        std::vector<int> bounds;
                        std::vector<std::vector<double>> rows;
                        const int cycles =
                            signal.FindCycles(params, shape.rate, upper, lower, 0, signal.Size(), bounds, rows);
                        ASSERT_EQ(cycles, train.count - 1);
                        const double ramp_slope = train.ramp_mv / train.RampMs(period);
                        for (int k = 0; k < cycles; ++k) {
                            SCOPED_TRACE(testing::Message() << "beat " << k);
                            const std::vector<double>& row = rows[static_cast<size_t>(k)];
                            const double t0 = train.TakeOff(k);
                            const double at_takeoff = train.StaysWithin(t0, 3.0 * noise, 1.0, 0.05) +
                                                      std::max(1000.0 / shape.rate + 1.0, shape.upstroke_ms / 10.0);
                            EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                            EXPECT_NEAR(row[2] * 1000.0, period, 2.0 * at_takeoff) << "Period";
                            EXPECT_NEAR(row[6], train.TakeOffMv(), 3.0 * noise + 0.5 + ramp_slope * at_takeoff)
                                << "EDV";
                        }
                    }
}

// Noise low-passed at a tenth of the sampling rate moves neighbouring samples together: the
// samples before a take-off may dip a noise SD below the rest and rise out of the dip into the
// upstroke (1.5 mV over three samples before a 1-ms upstroke at 1000 samples a second), where the
// level of the few samples at the dip took the take-off 3 ms early (a 10-ms upstroke's 4); and a
// 40-ms upstroke after a ramp of 20 mV over 50 ms at 10 000 samples a second, whose steepest rise
// the noise's derivative put early, took off where the ramp set in, 50 ms early (EDV the rest's
// -80 mV for -60). Under 0.5 mV such noise reads as little as 0.09 mV between neighbouring
// samples, and a take-off a few milliseconds up a slow upstroke read EDV from its one sample
// (2.2 to 2.4 mV high on 10- to 50-ms upstrokes). Under 2 mV a dip of the noise a few
// milliseconds up a 50-ms upstroke held its slope level there, and the take-off was read in the
// dip, 12 ms late, the cycle's row reading EDV there, 10 mV high, without the rest before the
// cycle's start. Trains of 1-, 10- and 50-ms upstrokes from a
// flat rest at 1000 samples a second (the fourth 1-ms beat premature) and of that steep ramp at
// 10 000, over periods and noise levels, the draws among them where these showed: each beat is a
// cycle from its take-off to the next, within the time the clean potential takes to cross three
// noise SDs there (on the ramp, back along it by six) and a sample and a millisecond, or a tenth
// of the upstroke; EDV within three noise SDs and half a millivolt, and the ramp's rise over that
// time.
TEST(APCycles, TakeOffUnderFilteredNoiseFromADipAndAfterASteepRamp)
{
    struct Shape
    {
        const char* name;
        double rate, upstroke_ms, ramp_mv, ramp_ms;
        bool premature;
        std::vector<unsigned> seeds;
    };
    const Shape shapes[] = {
        {"1-ms upstroke, flat rest, the fourth beat premature", 1000.0, 1.0, 0.0, 100.0, true, {1, 2, 202, 402}},
        {"10-ms upstroke, flat rest", 1000.0, 10.0, 0.0, 100.0, false, {1, 2, 201, 202, 301, 402}},
        {"50-ms upstroke, flat rest", 1000.0, 50.0, 0.0, 100.0, false, {102, 201}},
        {"40-ms upstroke after a 50-ms ramp", 10000.0, 40.0, 20.0, 50.0, false, {1, 2, 102}}};
    const std::vector<double> params = {0.0, 2.0, 30.0, 60.0, 90.0, 0.0};
    for (const Shape& shape : shapes)
        for (const double period : {2000.0, 1000.0, 500.0, 250.0})
            for (const double noise : {0.5, 1.0, 2.0})
                for (const unsigned seed : shape.seeds) {
                    SCOPED_TRACE(testing::Message() << shape.name << ", period " << period << " ms, noise " << noise
                                                    << " mV low-passed at a tenth of the rate, seed " << seed);
                    aptest::ApTrain train;
                    train.rate = shape.rate;
                    train.period_ms = period;
                    train.count = 7;
                    train.noise_mv = noise;
                    train.noise_cutoff_hz = 0.1 * shape.rate;
                    train.seed = seed;
                    train.upstroke_ms = shape.upstroke_ms;
                    train.ramp_mv = shape.ramp_mv;
                    train.ramp_ms = shape.ramp_ms;
                    if (shape.premature) {
                        train.early = 3;
                        train.early_ms = 0.25 * period;
                    }
                    const std::vector<std::vector<double>> rows = WholeTrainRows(train);
                    const double ramp_slope = train.ramp_mv / train.RampMs(period);
                    for (size_t k = 0; k < rows.size(); ++k) {
                        SCOPED_TRACE(testing::Message() << "beat " << k);
                        const std::vector<double>& row = rows[k];
                        const double t0 = train.TakeOff(static_cast<int>(k));
                        const double spread = 3.0 * noise;
                        const double at_takeoff =
                            std::max(train.StaysWithin(t0, spread, 1.0, 0.05),
                                     train.ramp_mv > 0.0 ? train.StaysWithin(t0, 2.0 * spread, -1.0, 0.05) : 0.0) +
                            std::max(1000.0 / shape.rate + 1.0, shape.upstroke_ms / 10.0);
                        EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff + 1e-3) << "Time";
                        const double interval = train.TakeOff(static_cast<int>(k) + 1) - t0;
                        EXPECT_NEAR(row[2] * 1000.0, interval, 2.0 * at_takeoff + 1e-3) << "Period";
                        EXPECT_NEAR(row[6], train.TakeOffMv(), spread + 0.5 + ramp_slope * at_takeoff) << "EDV";
                    }
                }
}

// A 50-ms upstroke at 10 000 samples a second under 2 mV of white noise, whose derivative (5 V/s
// SD) is steeper than the upstroke's steepest 3.5 V/s: the thresholds are the noise's, and the
// upstroke crosses them in short stretches of the noise's derivative, between which its top may
// lie. Its peak ran on to a stretch on the plateau, and one beat of six was lost (5 cycles for 6,
// from a flat rest and from a 20-mV ramp). Every beat is a cycle from its take-off, within the
// time the clean potential takes to cross three noise SDs there (on the ramp, back along it by
// six) and a tenth of the upstroke.
TEST(APCycles, ASlowUpstrokeUnderNoiseSteeperThanItKeepsEveryBeat)
{
    for (const double ramp_mv : {0.0, 20.0})
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "ramp " << ramp_mv << " mV, seed " << seed);
            aptest::ApTrain train;
            train.rate = 10000.0;
            train.period_ms = 1000.0;
            train.count = 7;
            train.upstroke_ms = 50.0;
            train.ramp_mv = ramp_mv;
            train.noise_mv = 2.0;
            train.seed = seed;
            const std::vector<std::vector<double>> rows = WholeTrainRows(train);
            for (size_t k = 0; k < rows.size(); ++k) {
                const double t0 = train.TakeOff(static_cast<int>(k));
                const double spread = 3.0 * train.noise_mv;
                const double at_takeoff =
                    std::max(train.StaysWithin(t0, spread, 1.0, 0.05),
                             ramp_mv > 0.0 ? train.StaysWithin(t0, 2.0 * spread, -1.0, 0.05) : 0.0) +
                    train.upstroke_ms / 10.0;
                EXPECT_NEAR(rows[k][1] * 1000.0, t0, at_takeoff) << "Time, beat " << k;
            }
        }
}

// Mains hum on potentials that fall straight from their peak to the rest, with no plateau: an
// atrial cell's (a 1-ms upstroke from -80 to +30 mV, falling at 0.5 V/s), a sinoatrial cell's (a
// 20-ms upstroke from its ramp's -45 mV to +15, falling at 0.44 V/s to its maximum diastolic
// potential of -65 mV) and a mouse ventricular cell's at 480 a minute (a 0.5-ms upstroke to +40
// mV, back at rest 62 ms later). The hum's slope, its amplitude times its angular frequency (0.31
// V/s for 1 mV of 50 Hz), slows that fall to a third of its steepest at every rise of the hum, and
// the stretch before one read as a plateau: Amp 38 to 89 mV for none in almost every atrial and
// sinoatrial cycle, with noise of 0.2 mV or more at any sampling rate, and without noise at 1000
// samples a second. And the potential came down to the rest's level only at a trough of the hum:
// under 2 mV every fourth mouse beat read Dur 77 to 81 ms for 62. Hum of 1 and 2 mV at 50 and 60
// Hz, at 1000, 5000 and 20 000 samples a second, under noise of 0 to 1 mV: every beat is a cycle
// from its take-off to the next, Plto and Amp are empty in every row and the status says why, and
// EDV, the recovery times and Dur are the generator's within the hum's and the noise's reach.
TEST(APCycles, PotentialsWithoutAPlateauUnderMainsHumReadNone)
{
    enum Shape
    {
        ATRIAL,
        SINOATRIAL,
        MOUSE
    };
    const char* const names[] = {"atrial", "sinoatrial", "mouse ventricular"};
    for (const Shape shape : {ATRIAL, SINOATRIAL, MOUSE})
        for (const double hum_hz : {50.0, 60.0})
            for (const double hum : {1.0, 2.0})
                for (const double rate : {1000.0, 5000.0, 20000.0})
                    for (const double noise : {0.0, 0.2, 1.0}) {
                        SCOPED_TRACE(testing::Message() << names[shape] << ", " << hum
                                                        << " mV of " << hum_hz << "-Hz hum, " << rate << "/s, noise "
                                                        << noise << " mV");
                        aptest::ApTrain train;
                        train.rate = rate;
                        train.count = 7;
                        train.triangular = true;
                        train.noise_mv = noise;
                        train.hum_mv = hum;
                        train.hum_hz = hum_hz;
                        const bool sinoatrial = shape == SINOATRIAL;
                        if (shape == MOUSE) {
                            train.period_ms = 125.0;
                            train.first_ms = 50.0;
                            train.peak_mv = 40.0;
                            train.upstroke_ms = 0.5;
                        }
                        if (sinoatrial) {
                            train.period_ms = 400.0;
                            train.rest_mv = -65.0;
                            train.ramp_mv = 20.0;
                            train.peak_mv = 15.0;
                            train.upstroke_ms = 20.0;
                            train.ramp_ms = train.period_ms - train.RepolarisationEnd();
                        }
                        const std::vector<std::vector<double>> rows = WholeTrainRows(train);
                        if (rows.empty())
                            continue;
                        const double sample = 1000.0 / train.rate;
                        const double spread = 3.0 * noise + hum;
                        for (int k = 0; k + 1 < train.count; ++k) {
                            SCOPED_TRACE(testing::Message() << "beat " << k);
                            const std::vector<double>& row = rows[static_cast<size_t>(k)];
                            const double t0 = train.TakeOff(k);
                            // On the ramp the hum and the noise hide the take-off either way.
                            const double at_takeoff =
                                std::max(train.StaysWithin(t0, spread, 1.0, 0.05),
                                         sinoatrial ? train.StaysWithin(t0, 2.0 * spread, -1.0, 0.05) : 0.0) +
                                sample + 1.0;
                            EXPECT_NEAR(row[2] * 1000.0, train.period_ms, 2.0 * at_takeoff) << "Period";
                            const double edv_truth = train.Clean(t0);
                            EXPECT_NEAR(row[6], edv_truth, spread + 0.5 + train.ramp_mv / train.ramp_ms * at_takeoff)
                                << "EDV";
                            EXPECT_TRUE(std::isnan(row[7])) << "Plto " << row[7];
                            EXPECT_TRUE(std::isnan(row[10])) << "Amp " << row[10];
                            ExpectRecoveryTimes(row, train, t0, train.period_ms, edv_truth,
                                                train.Clean(t0 + train.upstroke_ms), at_takeoff + sample,
                                                spread + noise + 0.5, 0.05);
                            // Dur: back to EDV, on the sinoatrial cell's fall to its ramp's foot.
                            double end = train.upstroke_ms;
                            while (end < train.RepolarisationEnd() && train.Clean(t0 + end) > edv_truth)
                                end += 0.01;
                            EXPECT_NEAR(row[15], end,
                                        at_takeoff + sample + train.StaysWithin(t0 + end, spread + noise + 0.5, -1.0, 0.05) +
                                            4.0)
                                << "Dur";
                        }
                        EXPECT_EQ(CAPSignal::NoPlateauText(rows).utf8_string(),
                                  "; 6 fall straight back to rest, with no plateau: Plto and Amp empty");
                    }
}

// A premature beat of a cell not yet recovered rises lower and lasts shorter: here it takes off
// 25 ms after the repolarisation before it has ended and rises in 1 ms straight to its plateau
// (no spike above it) for 70 % of the other beats' time. Under noise its largest sample lies
// anywhere along that level top, up to 120 ms after the upstroke at 120 a minute (245 at 60),
// and one that lay over 100 ms along took the upstroke's steepest rise, and with it the
// take-off, onto the plateau: EDV 10 mV for -80 and the recovery times 0 at 20 000 samples a
// second (in every draw), and at 1000 samples a second the beat was lost (7 cycles for 8). At 60
// and 120 a minute, 1000, 5000 and 20 000 samples a second, noise of 0 to 1 mV and three draws:
// every beat is a cycle from its take-off, and its EDV, Amp and recovery times are its own.
TEST(APCycles, APrematureBeatWithoutASpikeTakesOffAtItsUpstroke)
{
    for (const double period : {1000.0, 500.0})
        for (const double rate : {1000.0, 5000.0, 20000.0})
            for (const double noise : {0.0, 0.2, 0.5, 1.0})
                for (unsigned seed = 1; seed <= (noise > 0.0 ? 3u : 1u); ++seed) {
                    SCOPED_TRACE(testing::Message() << "period " << period << " ms, " << rate << "/s, noise " << noise
                                                    << " mV, seed " << seed);
                    aptest::ApTrain train = aptest::TrainAt(rate, period, 7, noise, seed);
                    train.early = 3;
                    train.early_ms = 0.5 * period - 25.0;
                    train.early_peak_mv = train.plateau_mv;
                    train.early_apd = 0.7;
                    const std::vector<std::vector<double>> rows = WholeTrainRows(train);
                    if (rows.empty())
                        continue;
                    const double sample = 1000.0 / rate;
                    const double spread = 3.0 * noise;
                    for (int k = 0; k + 1 < train.count; ++k) {
                        SCOPED_TRACE(testing::Message() << "beat " << k);
                        const std::vector<double>& row = rows[static_cast<size_t>(k)];
                        const double t0 = train.TakeOff(k);
                        const double interval = train.TakeOff(k + 1) - t0;
                        const double at_takeoff = train.StaysWithin(t0, spread, 1.0, 0.05) + sample + 1.0;
                        EXPECT_NEAR(row[1] * 1000.0, t0, at_takeoff) << "Time";
                        EXPECT_NEAR(row[2] * 1000.0, interval, 2.0 * at_takeoff) << "Period";
                        const double edv_truth = train.Clean(t0);
                        EXPECT_NEAR(row[6], edv_truth, spread + 0.5) << "EDV";
                        EXPECT_NEAR(row[10], train.plateau_mv - edv_truth, noise + 0.5 + spread + 0.5) << "Amp";
                        ExpectRecoveryTimes(row, train, t0, interval, edv_truth, train.Clean(t0 + train.upstroke_ms),
                                            at_takeoff + sample, spread + noise + 0.5, 0.05);
                    }
                }
}
