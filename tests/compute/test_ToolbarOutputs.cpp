/*
 * Checks toolbar calculations along two paths: live, where rows go through a driver or calculator
 * one at a time, and stored, where a channel replays a whole block of samples at once. Both take
 * their inputs and parameters from calculation records, and an output channel picks one value of a
 * record by its index. The rectangular pressure-volume loop gives known results, so the row at
 * which a value first appears can be checked exactly. The two paths are then compared sample by
 * sample, and the replay is shown to leave the record unchanged.
 */
#include "OnlineRowDriver.h"
#include "ToolbarFixtures.h"

#include "compute/CTvxOnlineBPCalc.h"
#include "compute/CTvxOnlineMBCartCalc.h"
#include "compute/CTvxOnlineMixingChamberCalc.h"
#include "compute/CTvxOnlineOSBCalc.h"
#include "compute/CTvxOnlinePVLoopCalc.h"
#include "compute/CTvxOnlineToolBarFn.h"
#include "model/CChannelUnitsSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <typeinfo>

using computetest::OnlineRowDriver;
using namespace toolbartest;

namespace {

// The data module's five records, preset and wired as the computed channels see them.
struct Records
{
    CTvxOnlineCalcData pv, bp, mb, mc, osb;
    // Points at the members of this very object, so a copied Records would still refer to the
    // original's data. Position k holds calculation type k + 1.
    std::vector<CTvxOnlineCalcData*> list{&pv, &bp, &mb, &mc, &osb};

    Records()
    {
        for (size_t k = 0; k < list.size(); ++k) {
            list[k]->PresetData(ToolbarOutputCount(static_cast<int>(k) + 1));
            list[k]->m_calc_type = static_cast<int>(k) + 1;
        }
    }
};

// The settings keep a pointer to the list inside records, so that object must outlive them. The
// default source of 0 serves the live test, while the stored tests pass a channel that has data.
CCompChannelSettings Output(int fn, int sub, Records* records, int source = 0)
{
    CCompChannelSettings s;
    s.m_fn_type = fn;
    s.m_sub_fn_type = sub;
    s.m_raw_ch[0] = source;
    s.m_online_calc_data = records ? &records->list : nullptr;
    return s;
}

// The rectangular PV loop on channels 0 (pressure) and 1 (volume), preceded by 10 low rows.
void Loop(long i, double& p, double& v)
{
    p = 10.0;
    v = 100.0;
    if (i >= 10)
        RectangularLoop{}.At((i - 10) % RectangularLoop::kPeriod, p, v);
}

} // namespace

TEST(ToolbarOutputs, FactoryBuildsTheCalculatorOfEachRecordThatIsOn)
{
    Records r;
    // Same order as Records::list, since the loop pairs the two by index.
    const std::type_info* types[] = {&typeid(CTvxOnlinePVLoopCalc), &typeid(CTvxOnlineBPCalc),
                                     &typeid(CTvxOnlineMBCartCalc), &typeid(CTvxOnlineMixingChamberCalc),
                                     &typeid(CTvxOnlineOSBCalc)};
    for (size_t k = 0; k < r.list.size(); ++k) {
        CTvxOnlineCalcData& record = *r.list[k];
        // A freshly preset record is off, so this must run before m_on_state is set below.
        EXPECT_EQ(CreateOnlineCalculation(&record, 500.0), nullptr) << k; // off
        record.m_on_state = 1;
        const auto calc = CreateOnlineCalculation(&record, 500.0);
        // Stops the test on null, because the typeid check that follows dereferences the pointer.
        ASSERT_NE(calc, nullptr) << k;
        EXPECT_EQ(typeid(*calc), *types[k]);
        EXPECT_EQ(record.m_sample_rate, 500.0);
    }
    // The loop left this record on, so null here can come just from the type. 6 and 0 lie directly
    // outside the valid 1 to 5.
    r.pv.m_calc_type = 6;
    EXPECT_EQ(CreateOnlineCalculation(&r.pv, 500.0), nullptr);
    r.pv.m_calc_type = 0;
    EXPECT_EQ(CreateOnlineCalculation(&r.pv, 500.0), nullptr);
    EXPECT_EQ(CreateOnlineCalculation(nullptr, 500.0), nullptr);
}

// A recording with a PV-loop output channel, a blood-pressure one with an out-of-range output,
// and the two metabolic ones; only the PV-loop record is on.
TEST(ToolbarOutputs, OutputChannelsWhileRecording)
{
    Records r;
    r.pv.m_on_state = 1;
    // Pressure first, then volume, matching the channels that Loop's values are fed to below.
    r.pv.m_channel_ids = {0, 1};
    r.pv.m_calc_params = {0, 80, 30};
    r.bp.m_outputs[0] = 42.0; // the last recording's value, kept while the record is off

    OnlineRowDriver driver(1000.0);
    // The order of the Add calls fixes both the Channel index and the position in the vector that
    // Row returns, so out[2] belongs to the third call.
    driver.Add(Output(100, 13, &r));  // SV
    driver.Add(Output(100, 25, &r));  // out of range: the beat number
    driver.Add(Output(101, -1, &r));  // out of range: output 0
    driver.Add(Output(102, 3, &r));
    driver.Add(Output(103, 2, &r));
    driver.Add(Output(100, 0, nullptr)); // no records
    driver.SetToolbarRecords(r.list);
    driver.Start();
    // Five records are handed over but one is on, and the others get no calculator. Their output
    // channels still exist and read whatever the record holds.
    EXPECT_EQ(driver.ToolbarCalculatorCount(), 1u);
    EXPECT_EQ(typeid(*driver.Channel(0).GetOnlineFn()), typeid(CTvxOnlinePVLoopToolBar));
    EXPECT_EQ(typeid(*driver.Channel(2).GetOnlineFn()), typeid(CTvxOnlineBPToolBar));
    EXPECT_EQ(typeid(*driver.Channel(3).GetOnlineFn()), typeid(CTvxOnlineMBToolBar));
    EXPECT_EQ(typeid(*driver.Channel(4).GetOnlineFn()), typeid(CTvxOnlineMCToolBar));

    // The first report is at row 122; the channels show it from the next row on.
    const long report_row = 10 + RectangularLoop::kPeriod;
    // Runs one row past the report: with a period of 112 the report falls on row 122, and row 123
    // is the one row where the new values are expected.
    for (long i = 0; i <= report_row + 1; ++i) {
        double p, v;
        Loop(i, p, v);
        const std::vector<float> out = driver.Row({{0, static_cast<float>(p)}, {1, static_cast<float>(v)}});
        const bool shown = i > report_row;
        EXPECT_EQ(out[0], shown ? 50.0f : 0.0f) << i;
        EXPECT_EQ(out[1], shown ? 1.0f : 0.0f) << i;
        EXPECT_EQ(out[2], 42.0f);
        EXPECT_EQ(out[3], 0.0f);
        EXPECT_EQ(out[4], 0.0f);
        EXPECT_EQ(out[5], 0.0f);
    }
    // Recording must not clear the outputs of a record that is off.
    EXPECT_EQ(r.bp.m_outputs[0], 42.0);
}

namespace {

// Input for one stored replay, with slots indexed by channel number. The channels are borrowed
// pointers, so the sample deques must outlive the block; a null slot means the channel has no
// data.
struct OutputBlock
{
    ChannelSlots channels = ChannelSlots(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges = std::vector<int>(256, 0);
};

// Replays count samples into a new channel with gain 1 and offset 0, so the returned values are
// the calculation's own. A failing status is recorded with EXPECT because ASSERT cannot be used in
// a function that returns a value.
std::vector<float> Stored(CCompChannelSettings s, OutputBlock& b, int count, double rate = 1000.0)
{
    CComputedDataChannel ch(140);
    ch.SetCalibration(140, 1.0, 0.0);
    EXPECT_EQ(ch.GetCompDisplayDataVector(s, rate, b.channels, b.changed, count, b.edges.data(), true), 0);
    return {ch.GetSamples().begin(), ch.GetSamples().end()};
}

} // namespace

TEST(ToolbarOutputs, StoredReplayWithoutAUsableRecordIsZero)
{
    // Non-zero inputs make sure that a zero result is not the source channel passed through.
    std::deque<float> pressure(500, 50.0f), volume(500, 1.0f);
    OutputBlock b;
    b.channels[4] = &pressure;
    b.channels[5] = &volume;
    Records r;
    r.pv.m_channel_ids = {4};
    r.pv.m_calc_params = {0, 80, 30};
    r.bp.m_channel_ids = {4};
    r.bp.m_calc_params = {0, 80, 30};
    r.mb.m_channel_ids = {4, 5, 77}; // a channel without data in this block
    r.mb.m_calc_params = {0, 1, 3, 21, 0.04, 100, 1};
    struct Case
    {
        const char* name;
        CCompChannelSettings settings;
    };
    // An index out of range is treated differently here than while recording: output 17 gives
    // zeros, whereas the live channel with index -1 showed output 0.
    const Case cases[] = {
        {"no records", Output(100, 0, nullptr, 4)},
        {"blood pressure output 17", Output(101, 17, &r, 4)},
        {"PV loop with one channel", Output(100, 0, &r, 4)},
        {"metabolic channel without data", Output(102, 0, &r, 4)},
    };
    for (const Case& c : cases) {
        const std::vector<float> out = Stored(c.settings, b, 500);
        EXPECT_EQ(out, std::vector<float>(500, 0.0f)) << c.name;
    }
}

namespace {

// A stored replay of `type` against a live calculator fed the same rows, output by output.
void ExpectReplayMatchesLive(int fn, int type, CTvxOnlineCalcData& record, const std::vector<std::deque<float>>& data,
                             double rate, const std::vector<int>& outputs)
{
    // The replay and the live calculator each get their own copy of the record, so neither can see
    // the other's outputs. The assignment writes through the list pointer, which leaves the list
    // itself intact.
    Records r;
    *r.list[static_cast<size_t>(type - 1)] = record;
    OutputBlock b;
    // data[k] belongs to m_channel_ids[k], so the caller must pass both in the same order. The
    // sequences must also be at least as long as the first, which sets the count.
    for (size_t k = 0; k < data.size(); ++k)
        b.channels[record.m_channel_ids[k]] = &data[k];
    const int count = static_cast<int>(data[0].size());

    CTvxOnlineCalcData live = record;
    // Starting from zeros makes the rows before the first report expect 0, as the replay does.
    live.m_outputs.assign(static_cast<size_t>(ToolbarOutputCount(type)), 0.0);
    auto calc = NewToolbarCalculator(type, &live);
    std::vector<std::vector<double>> expected(static_cast<size_t>(count));
    std::array<float, 256> row{};
    for (int i = 0; i < count; ++i) {
        for (size_t k = 0; k < data.size(); ++k)
            row[static_cast<size_t>(record.m_channel_ids[k])] = data[k][static_cast<size_t>(i)];
        calc->Eval(row.data());
        // Taken right after Eval, so a report counts from the row that completes it. Unlike the
        // driver's channels, the replay has no one-row delay.
        expected[static_cast<size_t>(i)] = live.m_outputs;
    }
    // Without at least two published rows, the comparison could pass on zeros alone.
    ASSERT_GT(live.PublishedRows(), 1u);

    for (int index : outputs) {
        const std::vector<float> out = Stored(Output(fn, index, &r, record.m_channel_ids[0]), b, count, rate);
        ASSERT_EQ(out.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<float>(expected[static_cast<size_t>(i)][static_cast<size_t>(index)]))
                << "output " << index << " sample " << i;
    }
}

} // namespace

TEST(ToolbarOutputs, StoredReplayEqualsTheLiveCalculation)
{
    // PV loop and blood pressure over the rectangular loop (channels 3 and 7), the record
    // in percent of a 0 … 1000 range.
    CChannelUnitsSettings range;
    range.m_scale_min = 0.0;
    range.m_scale_max = 1000.0;
    std::deque<float> p, v;
    for (long i = 0; i < 10 + 5 * RectangularLoop::kPeriod; ++i) {
        double pi, vi;
        Loop(i, pi, vi);
        p.push_back(static_cast<float>(pi));
        v.push_back(static_cast<float>(vi));
    }
    // The limits 8 and 3 are percentages here: of a range of 1000 they come to 80 and 30, the
    // values other tests give directly.
    CTvxOnlineCalcData pv = Record(1, {3, 7}, {1, 8, 3}, 1000.0, 2);
    pv.m_threshold_units = &range;
    ExpectReplayMatchesLive(100, 1, pv, {p, v}, 1000.0, {0, 1, 12, 16, 19});
    CTvxOnlineCalcData bp = Record(2, {3}, {1, 8, 3}, 1000.0, 1);
    bp.m_threshold_units = &range;
    ExpectReplayMatchesLive(101, 2, bp, {p}, 1000.0, {0, 2, 13});

    // Breath-by-breath and mixing chamber on CO2 (9), O2 (10) and volume (11).
    std::deque<float> co2, o2, vol;
    // At 100 samples per second a breath lasts 400 rows, or 4 s, with the second half at 5 CO2.
    // Volume keeps rising across breaths by 0.5 each, and O2 steps through 16, 17 and 18 so that
    // its samples are not constant.
    for (long i = 0; i < 3000; ++i) {
        const long k = i % 400;
        co2.push_back(k >= 200 ? 5.0f : 0.0f);
        o2.push_back(k >= 200 ? 16.0f + static_cast<float>(i % 3) : 21.0f);
        vol.push_back(static_cast<float>(0.5 * static_cast<double>(i) / 400.0));
    }
    CTvxOnlineCalcData mb = Record(3, {9, 10, 11}, {0, 1, 3, 21, 0.04, 80, 2}, 100.0);
    ExpectReplayMatchesLive(102, 3, mb, {co2, o2, vol}, 100.0, {0, 2, 9, 12});
    CTvxOnlineCalcData mc = Record(4, {9, 10, 11}, {5, 20.93, 0.04, 80}, 100.0);
    ExpectReplayMatchesLive(103, 4, mc, {co2, o2, vol}, 100.0, {0, 1, 2, 6, 11});
}

TEST(ToolbarOutputs, StoredReplayStartsFromZeroWhateverTheLastRecordingLeft)
{
    std::deque<float> p, v;
    // Three periods give 10 + 3 * 112 = 346 rows, numbered 0 to 345. Reports fall on rows 122 and
    // 234; a third would need row 346, so the last sample is beat 2.
    for (long i = 0; i < 10 + 3 * RectangularLoop::kPeriod; ++i) {
        double pi, vi;
        Loop(i, pi, vi);
        p.push_back(static_cast<float>(pi));
        v.push_back(static_cast<float>(vi));
    }
    OutputBlock b;
    b.channels[0] = &p;
    b.channels[1] = &v;
    Records r;
    r.pv.m_channel_ids = {0, 1};
    r.pv.m_calc_params = {0, 80, 30};
    // A recording left the record at beat 37.
    r.pv.m_outputs.assign(20, 0.0);
    // If the replay began from the record's outputs, the rows before the first report would show
    // 37 instead of 0.
    r.pv.m_outputs[0] = 37.0;
    r.pv.PublishOutputs();

    const std::vector<float> out = Stored(Output(100, 0, &r), b, static_cast<int>(p.size()));
    const long first_report = 10 + RectangularLoop::kPeriod;
    for (long i = 0; i < first_report; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
    // The beat number appears on row 122 itself, and counts from 1 rather than going on to 38.
    EXPECT_EQ(out[static_cast<size_t>(first_report)], 1.0f);
    EXPECT_EQ(out.back(), 2.0f);
    // The replay works on a copy: the data module's record is as the recording left it.
    EXPECT_EQ(r.pv.m_outputs[0], 37.0);
}
