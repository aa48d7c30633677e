// Wave points of averaged beats against answers worked out in the test: the QRS bounds and T end
// of real leads from their slopes, and synthetic ECGs whose points are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {

// The QRS and T end of an averaged beat from its slopes, worked out here apart from the analysis:
// the slope is the central difference; the QRS runs out from R while the slope exceeds a
// twentieth of the QRS's steepest (within 60 ms of R) before it and a seventh after it, going on
// over any stretch of fewer than 16 ms below that (a q or s wave's turn); the T wave's peak is
// the point furthest from the level from 40 ms after the QRS to 0.6 R-R after R, and its end where, after the
// wave's steepest fall, the given level is reached or the fall
// (over 8 ms either side) has eased to a tenth of that steepest. The level is the module's
// isoelectric level (a flat stretch's, checked against known baselines on the synthetic ECGs).
struct SlopePoints
{
    double onset = NAN;
    double end = NAN;
    double t_end = NAN;
    double level = NAN;
};

SlopePoints DelineateBySlopes(std::deque<float> beat, long r, double rate, double rr, double level)
{
    SlopePoints out;
    const long n = static_cast<long>(beat.size());
    auto ms = [rate](double t) { return std::max(1L, static_cast<long>(std::lround(t * rate / 1000.0))); };
    std::vector<double> d(static_cast<size_t>(n), 0.0);
    for (long j = 1; j + 1 < n; ++j)
        d[static_cast<size_t>(j)] = (beat[static_cast<size_t>(j + 1)] - beat[static_cast<size_t>(j - 1)]) / 2.0;
    double steep = 0.0;
    for (long j = std::max(1L, r - ms(60)); j < std::min(n - 1, r + ms(60)); ++j)
        steep = std::max(steep, std::fabs(d[static_cast<size_t>(j)]));
    // Walking out from R, the QRS goes on over every stretch of fewer than 16 ms whose slopes all
    // lie below the fraction.
    auto last_steep = [&](long step, double fraction) {
        long last = r;
        long gap = 0;
        for (long j = r; j > 0 && j + 1 < n && gap < ms(16); j += step) {
            if (std::fabs(d[static_cast<size_t>(j)]) > fraction * steep) {
                last = j;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return last;
    };
    const long a = last_steep(-1, 0.05);
    const long b = last_steep(1, 0.15);
    out.onset = static_cast<double>(a);
    out.end = static_cast<double>(b);
    out.level = level;
    // T peak: the highest point from 40 ms after the QRS end to 0.6 R-R after R, or the lowest
    // where that lies more than twice as far below the level and the beat falls to it from near
    // the level (an inverted T wave, followed on the beat mirrored about the level).
    const long last = std::min(n, r + static_cast<long>(0.6 * rr * rate / 1000.0));
    const long first = static_cast<long>(out.end) + ms(40);
    if (first >= last)
        return out;
    const auto [low, high] = std::minmax_element(beat.begin() + first, beat.begin() + last);
    const bool from_level = out.level - beat[static_cast<size_t>(first)] < 0.5 * (out.level - *low);
    if (from_level && out.level - *low > 2.0 * (*high - out.level))
        for (float& v : beat)
            v = static_cast<float>(2.0 * out.level - v);
    const long peak = static_cast<long>(std::max_element(beat.begin() + first, beat.begin() + last) - beat.begin());
    const long k = ms(8);
    auto fall_at = [&](long j) {
        return (beat[static_cast<size_t>(std::max(0L, j - k))] - beat[static_cast<size_t>(std::min(n - 1, j + k))]) /
               (2.0 * k);
    };
    double fall = 0.0;
    long at = -1;
    for (long j = peak; j < n && beat[static_cast<size_t>(j)] > out.level; ++j)
        if (fall_at(j) > fall) {
            fall = fall_at(j);
            at = j;
        }
    for (long j = at; at >= 0 && j < n; ++j)
        if (beat[static_cast<size_t>(j)] <= out.level || fall_at(j) <= 0.1 * fall) {
            out.t_end = static_cast<double>(j);
            break;
        }
    return out;
}

struct Lead
{
    const char* name;
    std::vector<float> samples;
    double rate;
    // a103l's T waves are low beside its mains interference: which hump is the T wave is a
    // matter of reading there, and its T end is not compared.
    bool clear_t_wave;
};

} // namespace

TEST(ECGWavePoints, RealLeadsAgainstTheirSlopes)
{
    const Lead leads[] = {
        {"100 MLII", testsupport::Record100Lead(120), 360.0, true},
        {"100 V5", testsupport::Record100V5(120), 360.0, true},
        {"03700181 MCL1", testsupport::Record03700181Lead(120), 500.0, true},
        {"a103l II", testsupport::RecordA103lLead(0, 120), 250.0, false},
        {"a103l V", testsupport::RecordA103lLead(1, 120), 250.0, false},
    };
    for (const Lead& lead : leads) {
        ASSERT_GT(lead.samples.size(), 100u * lead.rate) << lead.name << " is not in " << testsupport::PhysioNetDir();
        CDataModule data;
        signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.samples.size()),
                                   {[&](int i) { return lead.samples[static_cast<size_t>(i)]; }}, lead.rate);
        const std::deque<float> shown(lead.samples.begin(), lead.samples.end());
        ECGSettings human;
        ASSERT_TRUE(ApplyECGPreset(0, human));
        human.m_max_rt = 500;
        std::vector<double> params;
        std::vector<std::deque<float>> windows;
        const std::vector<CECGClassifierData> cycles =
            ecgtest::DetectWholeFile(data, shown, static_cast<float>(lead.rate), &windows, &params, human);
        CECGClassifier c;
        c.SetBeats(cycles);
        c.Classify(params);
        const auto rate = [&lead](int) { return lead.rate; };
        c.SortIntoGroups(params, 0, rate);
        ASSERT_GE(c.GroupCount(), 10) << lead.name;
        const CECGGroupAverager averager(c, windows, rate);
        const auto rows = averager.Calculate(params).m_rows;
        const double ms = 1000.0 / lead.rate;
        int t_ends = 0;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& row = rows[g];
            const std::deque<float> beat = averager.AverageGroup(static_cast<int>(g)).m_average;
            const SlopePoints truth = DelineateBySlopes(beat, static_cast<long>(row[31]), lead.rate, row[3], row[37]);
            EXPECT_NEAR(row[29], truth.onset, 10.0 / ms) << lead.name << ", QRS onset, group " << g;
            EXPECT_NEAR(row[33], truth.end, 10.0 / ms) << lead.name << ", QRS end, group " << g;
            EXPECT_NEAR(row[6], (truth.end - truth.onset) * ms, 1e-9) << lead.name << ", QRS, group " << g;
            if (!lead.clear_t_wave || !std::isfinite(row[36]) || !std::isfinite(truth.t_end))
                continue;
            ++t_ends;
            EXPECT_NEAR(row[36], truth.t_end, 20.0 / ms) << lead.name << ", T end, group " << g;
            EXPECT_NEAR(row[7], (row[36] - row[29]) * ms, 1e-9) << lead.name << ", QT, group " << g;
        }
        if (lead.clear_t_wave)
            EXPECT_GE(t_ends, static_cast<int>(rows.size()) * 3 / 4) << lead.name;
    }
}
