// Wave points of averaged beats against answers worked out apart from the analysis: the QRS
// bounds and T ends of real leads against readings of their plotted median beats, and synthetic
// ECGs whose points are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "analysis/CECGGroupAverager.h"
#include "analysis/ECGRuns.h"
#include "analysis/ECGSettings.h"
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"

namespace {

struct Lead
{
    const char* name;
    std::vector<float> samples;
    double rate;
    // The QRS onset and end read off the lead's median beat, plotted at every sample, in samples
    // from R (python3 scripts/ecg_median_beat.py RECORD LEAD --png FILE, its first 300 s; a103l
    // its first 120 s): where the first wave (a q wave, the r of an rS lead) leaves the PR level
    // and where the last (an s wave's return, the S of an rS or QS lead) has flattened into the
    // ST segment.
    long onset;
    long end;
    // The T end read off the same plot (--to 450), in samples from R: where the T wave's last
    // flank is back at the level before the QRS.
    long t_end;
};

// The project's real leads, their first two minutes.
std::vector<Lead> RealLeads()
{
    // 100 MLII: the q wave leaves the PR level (-0.36 mV) at -18 (-50 ms), the s wave has its
    // nadir at +6 (17 ms) and is back at the ST level (-0.395 mV) at +10 (28 ms): 78 ms. V5: the
    // q wave leaves at -18 (-50 ms), the s nadir at +5, back at the ST level at +7 (19 ms): 69 ms.
    // 03700181 MCL1 (QS): leaves the baseline at -28 (-56 ms), its return flattens at the raised
    // ST level (0.06 mV) at +33 (66 ms): 122 ms. a103l II: the q wave leaves at -10 (-40 ms), the
    // s nadir at +7 (28 ms), back at the ST level at +13 (52 ms): 92 ms. a103l V (rS): the r wave
    // leaves at -12 (-48 ms), the S nadir at 0, its return flat at +10 (40 ms): 88 ms.
    // T ends: on both leads of record 100 the T wave is a dip below the depressed ST segment
    // (MLII -0.415 mV at 262 ms, V5 -0.400 at 266), rising back through the PR level (MLII
    // -0.365 mV at +108, 300 ms; V5 -0.245 at +116, 322 ms) to a low plateau. MCL1's upright T
    // wave (0.155 mV at 220 ms) is back at the baseline (0.00) at +148 (296 ms). a103l V's
    // inverted T wave (0.72 mV at 160 ms) rises steadily (0.002 mV/ms) through the PR level
    // (0.837 mV) and joins the TP segment that follows it (0.875 mV) at +64 (256 ms), where the
    // rise stops (python3 scripts/ecg_median_beat.py a103l 1 --seconds 120 --from 240 --to 470
    // --png FILE): a T wave ends at the level that follows it.
    return {
        {"100 MLII", testsupport::Record100Lead(120), 360.0, -18, 10, 108},
        {"100 V5", testsupport::Record100V5(120), 360.0, -18, 7, 116},
        {"03700181 MCL1", testsupport::Record03700181Lead(120), 500.0, -28, 33, 148},
        {"a103l V", testsupport::RecordA103lLead(1, 120), 250.0, -12, 10, 64},
        // Its low, broad T wave (peak -0.003 mV at 160 ms) falls to the PR level (-0.07 mV) at
        // +65 (260 ms); the T end is not checked on this lead.
        {"a103l II", testsupport::RecordA103lLead(0, 120), 250.0, -10, 13, -1},
    };
}

// Groups whose own averaged beat (of a few beats) shows its QRS end apart from the lead's median
// beat, read off that group's plot (run these tests with ECG_GROUP_BEATS=DIR, then python3
// scripts/ecg_median_beat.py --beat "DIR/<lead> <settings> <group>.txt" --png FILE). The QRS ends
// where its last wave's steep return turns into the slow course of the ST segment.
struct GroupReading
{
    const char* lead;
    const char* settings;
    size_t group;
    long end; // samples from R
};
constexpr GroupReading kGroupReadings[] = {
    // The s wave (nadir -0.168 mV at +7, 28 ms) returns steeply to -0.130 at +9 (36 ms), then
    // wobbles (-0.140 at 44 ms) and creeps up at a tenth of that pace, as the ST segment does, to
    // -0.102 at 60 ms: 36 ms.
    {"a103l II", "Human", 15, 9},
    // The s nadir (-0.160 mV at +7, 28 ms) turns straight into a slow rise (0.0013 mV/ms, that of
    // the ST segment after it) without a steep return: 28 ms.
    {"a103l II", "defaults", 28, 7},
    // The s nadir (-0.354 mV at +6, 17 ms) returns in a slow ramp (0.002 to 0.005 mV/ms) to the
    // ST level (-0.285 mV, flat from then on) at +12: 33 ms.
    {"100 V5", "defaults", 11, 12},
};

long QrsEndReading(const Lead& lead, const char* settings, size_t group)
{
    for (const GroupReading& r : kGroupReadings)
        if (std::string(r.lead) == lead.name && std::string(r.settings) == settings && r.group == group)
            return r.end;
    return lead.end;
}

// A lead's groups as the analysis sorts and averages them with `settings`: each group's results
// row and averaged beat.
struct Groups
{
    std::vector<std::vector<double>> rows;
    std::vector<std::deque<float>> beats;
};

// With ECG_GROUP_BEATS set to a folder, each group's averaged beat is written there as
// "<lead> <tag> <group>.txt" for scripts/ecg_median_beat.py --beat to plot.
void WriteBeat(const Lead& lead, const char* tag, size_t g, const std::vector<double>& row,
               const std::deque<float>& beat)
{
    const char* folder = std::getenv("ECG_GROUP_BEATS");
    if (!folder || !*folder)
        return;
    std::ofstream out(std::string(folder) + "/" + lead.name + " " + tag + " " + std::to_string(g) + ".txt");
    out << lead.rate << ' ' << std::lround(row[31]) << '\n';
    for (float v : beat)
        out << v << '\n';
}

Groups GroupsOf(const Lead& lead, const ECGSettings& settings, const char* tag)
{
    CDataModule data;
    signaltest::AddSignalBlock(data, 0, static_cast<int>(lead.samples.size()),
                               {[&](int i) { return lead.samples[static_cast<size_t>(i)]; }}, lead.rate);
    const std::deque<float> shown(lead.samples.begin(), lead.samples.end());
    std::vector<double> params;
    std::vector<std::deque<float>> windows;
    const std::vector<CECGClassifierData> cycles =
        ecgtest::DetectWholeFile(data, shown, static_cast<float>(lead.rate), &windows, &params, settings);
    CECGClassifier c;
    c.SetBeats(cycles);
    c.Classify(params);
    const auto rate = [&lead](int) { return lead.rate; };
    c.SortIntoGroups(params, 0, rate);
    const CECGGroupAverager averager(c, windows, rate);
    Groups out;
    out.rows = averager.Calculate(params).m_rows;
    for (size_t g = 0; g < out.rows.size(); ++g) {
        out.beats.push_back(averager.AverageGroup(static_cast<int>(g), params).m_average);
        WriteBeat(lead, tag, g, out.rows[g], out.beats.back());
    }
    return out;
}

} // namespace

TEST(ECGWavePoints, RealLeadsAgainstTheReadingsOfTheirMedianBeats)
{
    for (const Lead& lead : RealLeads()) {
        ASSERT_GT(lead.samples.size(), 100u * lead.rate) << lead.name << " is not in " << testsupport::PhysioNetDir();
        ECGSettings human;
        ASSERT_TRUE(ApplyECGPreset(0, human));
        human.m_max_rt = 500;
        const Groups groups = GroupsOf(lead, human, "Human");
        const auto& rows = groups.rows;
        ASSERT_GE(rows.size(), 10u) << lead.name;
        const double ms = 1000.0 / lead.rate;
        std::vector<double> t_ends;
        for (size_t g = 0; g < rows.size(); ++g) {
            const std::vector<double>& row = rows[g];
            // Within the delineators' tolerances of the reading: 8 ms at the onset, 12 at the end.
            EXPECT_NEAR((row[29] - row[31]) * ms, lead.onset * ms, 8.0) << lead.name << ", QRS onset, group " << g;
            EXPECT_NEAR((row[33] - row[31]) * ms, QrsEndReading(lead, "Human", g) * ms, 12.0)
                << lead.name << ", QRS end, group " << g;
            EXPECT_NEAR(row[6], (row[33] - row[29]) * ms, 1e-9) << lead.name << ", QRS, group " << g;
            if (!std::isfinite(row[36]))
                continue;
            t_ends.push_back((row[36] - row[31]) * ms);
            EXPECT_NEAR(row[7], (row[36] - row[29]) * ms, 1e-9) << lead.name << ", QT, group " << g;
        }
        if (lead.t_end < 0)
            continue;
        // The T end of the groups' averages (which differ in rate and in their few beats' noise),
        // at their median, within 20 ms of the median beat's; most groups show a T end.
        ASSERT_GE(t_ends.size(), rows.size() * 3 / 4) << lead.name;
        std::nth_element(t_ends.begin(), t_ends.begin() + static_cast<std::ptrdiff_t>(t_ends.size() / 2), t_ends.end());
        EXPECT_NEAR(t_ends[t_ends.size() / 2], lead.t_end * ms, 20.0) << lead.name << ", T end";
    }
}

TEST(ECGWavePoints, RealLeadsWithTheDialogsDefaultsAgainstTheReadingsOfTheirMedianBeats)
{
    // The settings a new dialog shows: a beat from 120 ms before R to 200 ms after it, a P-R
    // window of 100 ms and a typical QRS of 35 ms. The QRS bounds as with the "Human" values: at
    // the readings of the median beats.
    for (const Lead& lead : RealLeads()) {
        ASSERT_GT(lead.samples.size(), 100u * lead.rate) << lead.name << " is not in " << testsupport::PhysioNetDir();
        const Groups groups = GroupsOf(lead, ECGSettings{}, "defaults");
        ASSERT_GE(groups.rows.size(), 10u) << lead.name;
        const double ms = 1000.0 / lead.rate;
        for (size_t g = 0; g < groups.rows.size(); ++g) {
            const std::vector<double>& row = groups.rows[g];
            EXPECT_NEAR((row[29] - row[31]) * ms, lead.onset * ms, 8.0) << lead.name << ", QRS onset, group " << g;
            EXPECT_NEAR((row[33] - row[31]) * ms, QrsEndReading(lead, "defaults", g) * ms, 12.0)
                << lead.name << ", QRS end, group " << g;
        }
    }
}

TEST(ECGWavePoints, ARippleOfTheBaselineIsNoPWaveOnRealLeads)
{
    // The P waves of these leads are 0.05 to 0.15 mV high and 40 to 110 ms long; with the
    // dialog's defaults (a P-R window of 100 ms) the window holds at most the baseline's ripples,
    // a few microvolts for 20 ms. A P wave shown is one: 0.02 mV high and 30 ms long at least.
    // With the "Human" values (a P-R window of 250 ms) every group of these leads shows its P wave.
    for (const Lead& lead : RealLeads()) {
        ASSERT_GT(lead.samples.size(), 100u * lead.rate) << lead.name << " is not in " << testsupport::PhysioNetDir();
        // MCL1 of 03700181 shows no P wave this test could tell from its baseline.
        const bool has_p = std::string(lead.name) != "03700181 MCL1";
        for (const bool defaults : {true, false}) {
            ECGSettings settings;
            if (!defaults) {
                ASSERT_TRUE(ApplyECGPreset(0, settings));
                settings.m_max_rt = 500;
            }
            const Groups groups = GroupsOf(lead, settings, defaults ? "defaults" : "Human");
            ASSERT_GE(groups.rows.size(), 10u) << lead.name;
            size_t with_p = 0;
            for (size_t g = 0; g < groups.rows.size(); ++g) {
                const std::vector<double>& row = groups.rows[g];
                const std::string at = std::string(lead.name) + (defaults ? ", defaults" : ", Human") +
                                       ", group " + std::to_string(g);
                if (!std::isfinite(row[14]))
                    continue;
                ++with_p;
                EXPECT_GE(std::fabs(row[14]), 0.02) << "P Amp., " << at;
                // A P wave whose onset the noise hides has no duration.
                if (std::isfinite(row[26]))
                    EXPECT_GE(row[12], 30.0) << "P Duration, " << at;
                else
                    EXPECT_TRUE(std::isnan(row[12])) << "P Duration, " << at;
            }
            if (!defaults && has_p) {
                EXPECT_EQ(with_p, groups.rows.size()) << lead.name;
            }
        }
    }
}

namespace {

// A sinus rhythm at 1000 samples per second on a baseline of 0.1 with every wave point known
// (ms from R): P wave (a raised cosine of 0.15) from -p_begin for 80 ms; QRS of straight sides
// from -40 to 40 around R (height 1, times `polarity`), through a q wave (-0.15 at -25) and an
// s wave (-0.3 at 20) when asked for; T wave (a raised cosine of 0.3) from t_begin to t_end.
struct SynthWaves
{
    long rr = 1000;
    long p_begin = 200;
    long t_begin = 200;
    long t_end = 360;
    bool q = true;
    bool s = true;
    double polarity = 1.0;
};

std::deque<float> SynthEcg(long size, long first_r, const SynthWaves& w)
{
    const double two_pi = 8.0 * std::atan(1.0);
    const auto bump = [two_pi](double x, double a, double b, double height) {
        return x <= a || x >= b ? 0.0 : height * 0.5 * (1.0 - std::cos(two_pi * (x - a) / (b - a)));
    };
    std::vector<std::pair<double, double>> qrs = {{-40.0, 0.0}};
    if (w.q)
        qrs.emplace_back(-25.0, -0.15);
    qrs.emplace_back(0.0, 1.0);
    if (w.s)
        qrs.emplace_back(20.0, -0.3);
    qrs.emplace_back(40.0, 0.0);
    const auto polyline = [&qrs](double x) {
        for (size_t k = 1; k < qrs.size(); ++k)
            if (x >= qrs[k - 1].first && x <= qrs[k].first)
                return qrs[k - 1].second +
                       (qrs[k].second - qrs[k - 1].second) * (x - qrs[k - 1].first) / (qrs[k].first - qrs[k - 1].first);
        return 0.0;
    };
    std::vector<double> v(static_cast<size_t>(size), 0.1);
    for (long r = first_r; r < size + w.rr; r += w.rr)
        for (long i = std::max(0L, r - 500); i < std::min(size, r + 700); ++i) {
            const double x = static_cast<double>(i - r);
            v[static_cast<size_t>(i)] += bump(x, -static_cast<double>(w.p_begin), 80.0 - w.p_begin, 0.15) +
                                         w.polarity * polyline(x) +
                                         bump(x, static_cast<double>(w.t_begin), static_cast<double>(w.t_end), 0.3);
        }
    return std::deque<float>(v.begin(), v.end());
}

} // namespace

TEST(ECGWavePoints, SyntheticBeatsAt60100And150BpmWithAndWithoutQAndSWavesEitherPolarity)
{
    // The rate sets the intervals: PR (P begin to Q begin) 160, 140 and 120 ms; QT (Q begin to
    // T end) 400, 310 and 253 ms (0.4 s times the root of R-R); at 150 bpm the previous T wave
    // ends 27 ms before this P wave begins, inside the "Human" preset's P-R window.
    struct Rate
    {
        long rr;
        long p_begin;
        long t_begin;
        long t_end;
    };
    const Rate rates[] = {{1000, 200, 200, 360}, {600, 180, 140, 270}, {400, 160, 113, 213}};
    for (const Rate& rate : rates)
        for (const bool q : {true, false})
            for (const bool s : {true, false})
                for (const double polarity : {1.0, -1.0}) {
                    const SynthWaves w{rate.rr, rate.p_begin, rate.t_begin, rate.t_end, q, s, polarity};
                    const std::string name = std::to_string(60000 / rate.rr) + " bpm" + (q ? ", q" : "") +
                                             (s ? ", s" : "") + (polarity < 0 ? ", downward QRS" : "");
                    const std::deque<float> ecg = SynthEcg(600 + 16 * rate.rr, 600, w);
                    ECGSettings human;
                    ASSERT_TRUE(ApplyECGPreset(0, human));
                    ecgtest::GroupRun run;
                    ecgtest::AverageGroups(ecg, 1000.0, human, run);
                    ASSERT_GE(run.classifier.GroupCount(), 2) << name;
                    const std::vector<std::vector<double>>& rows = run.result.m_rows;
                    for (size_t g = 0; g < rows.size(); ++g) {
                        const std::vector<double>& row = rows[g];
                        const double r = row[31];
                        ASSERT_DOUBLE_EQ(r, 360.0) << name; // pre-P + P-R of the preset
                        EXPECT_NEAR(row[37], 0.1, 1e-6) << "level, " << name;
                        EXPECT_NEAR(row[29] - r, -40.0, 10.0) << "QRS onset, " << name;
                        EXPECT_NEAR(row[33] - r, 40.0, 10.0) << "QRS end, " << name;
                        EXPECT_NEAR(row[6], 80.0, 10.0) << "QRS, " << name;
                        EXPECT_NEAR(row[36] - r, static_cast<double>(rate.t_end), 20.0) << "T end, " << name;
                        EXPECT_NEAR(row[7], static_cast<double>(rate.t_end + 40), 20.0) << "QT, " << name;
                        EXPECT_NEAR(row[26] - r, -static_cast<double>(rate.p_begin), 10.0) << "P begin, " << name;
                        EXPECT_NEAR(row[5], static_cast<double>(rate.p_begin - 40), 10.0) << "PR, " << name;
                        EXPECT_NEAR(row[16], polarity, 1e-3) << "R amplitude, " << name;
                        EXPECT_NEAR(row[18], 0.3, 1e-3) << "T amplitude, " << name;
                    }
                }
}
