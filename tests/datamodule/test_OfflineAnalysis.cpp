// Offline analyses over blocks: the block under the display centre, the walks over every block
// with their time offsets, the analysis settings store, the dose-response selections and the
// blood-pressure analysis over the document, on documents built in memory.
#include "datamodule/CDataModule.h"
#include "datamodule/SignalBlocks.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxDerivative.h"
#include "dsp/PerCycleSignals.h"
#include "support/PhysioNetRecord.h"
#include "support/PulseReference.h"
#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using signaltest::AddSignalBlock;
using signaltest::DayStart;

float Flat(int)
{
    return 0.0f;
}

// Spikes of height 5 every 100 samples, at 50 + 100 k.
float Spikes(int i)
{
    return i % 100 == 50 ? 5.0f : 0.0f;
}

// 0 at 30 + 100 k, 10 at 80 + 100 k, straight lines between.
float OfflineTriangle(int i)
{
    const int p = (i + 70) % 100;
    return 0.2f * static_cast<float>(p <= 50 ? p : 100 - p);
}

// Action potentials every 100 samples: from 0 at 50 + 100 k a rise of 20 per sample to 100, then
// an exponential fall (the block begins on the fall).
float ActionPotentials(int i)
{
    const int p = (i + 50) % 100;
    if (p <= 5)
        return 20.0f * static_cast<float>(p);
    return static_cast<float>(100.0 * std::exp(-(p - 5) / 10.0));
}

class OfflineAnalysisTest : public ::testing::Test
{
protected:
    CDataModule data;
    testsupport::RecordingProgress progress;
};

TEST_F(OfflineAnalysisTest, SingleBlockOperationsUseTheBlockUnderTheDisplayCentre)
{
    AddSignalBlock(data, 0, 1000, {Flat}, 100.0, 0);
    AddSignalBlock(data, 1, 1000, {Spikes}, 100.0, 60000);
    data.m_display_start = 8.0;
    data.m_display_span = 6.0;

    double offset = 0.0;
    CBlock* block = data.BlockUnderDisplayCentre(offset);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetBlkIndex(), 1);
    EXPECT_NEAR(offset, 1.0, 1e-12);

    // Spikes exist only in the second block.
    wxDateTime start;
    std::vector<int> spikes;
    std::vector<CSpikeClassifierData> records;
    std::vector<std::deque<float>> waves;
    std::vector<double> params = {0.0, 2.0, 100.0};
    EXPECT_EQ(data.FindSpike_Location(start, 0, spikes, records, waves, -1, -1, params, nullptr), 0);
    EXPECT_FALSE(spikes.empty());
    EXPECT_EQ(start, DayStart() + wxTimeSpan::Minute());

    // A display centre after the last block: no results and 0.
    data.m_display_start = 19.0;
    spikes.clear();
    records.clear();
    const wxDateTime unchanged = start;
    EXPECT_EQ(data.FindSpike_Location(start, 0, spikes, records, waves, -1, -1, params, nullptr), 0);
    EXPECT_TRUE(spikes.empty());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(start, unchanged);
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    COfflineCalcData settings;
    EXPECT_EQ(data.CalculateMetabolicOutput(settings, rows, texts, 0, nullptr), 0);
    EXPECT_TRUE(rows.empty());
}

TEST_F(OfflineAnalysisTest, DisplayPositionsMapToSamplesOfTheChosenBlock)
{
    AddSignalBlock(data, 0, 1000, {Flat}, 100.0, 0);
    CBlock& second = AddSignalBlock(data, 1, 2000, {Flat}, 200.0, 60000);
    data.m_display_start = 8.0;
    data.m_display_span = 6.0;
    const float saved_speed = CDisplayChannel::m_current_display_speed;
    CDisplayChannel::m_current_display_speed = 100.0f;

    // Display positions 300 and 500 are 11 s and 13 s on the time axis: 1 s and 3 s into the
    // second block, which begins at 10 s and runs at 200 samples per second.
    long first = 500;
    long last = 300;
    wxDateTime start;
    data.MapDisplayRange(second, first, last, start);
    EXPECT_EQ(first, 200);
    EXPECT_EQ(last, 600);
    EXPECT_EQ(start, DayStart() + wxTimeSpan::Seconds(61));

    // Positions before the block clamp to its first sample; negative positions mean the block.
    first = 0;
    last = 100000;
    data.MapDisplayRange(second, first, last, start);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2000);
    first = -1;
    last = 300;
    data.MapDisplayRange(second, first, last, start);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(start, DayStart() + wxTimeSpan::Minute());
    CDisplayChannel::m_current_display_speed = saved_speed;
}

TEST_F(OfflineAnalysisTest, ErgRecordsCountEachBlockFromThePreviousOne)
{
    struct Case
    {
        std::vector<long> starts_ms; // after the file start
        std::vector<double> offsets;
    } cases[] = {
        {{5000, 20000, 22000}, {5.0, 15.0, 2.0}},
        {{5300}, {5.3}},
    };
    for (const Case& c : cases) {
        CDataModule doc;
        int index = 0;
        for (long ms : c.starts_ms)
            AddSignalBlock(doc, index++, 100, {OfflineTriangle}, 100.0, ms);
        const wxDateTime file_start = DayStart();
        doc.m_file_start_time = file_start;
        doc.m_block_list.front().AddMark(wxT("a"), 10L, -1);
        doc.m_block_list.front().AddMark(wxT("b"), 20L, -1);
        doc.m_block_list.front().GetAcqSettings().m_sweep_group = (3u << 16) | 4u;

        COfflineCalcData settings;
        settings.m_channels = {0};
        std::vector<const std::deque<float>*> series;
        std::vector<CERGClassifierData> records;
        EXPECT_EQ(doc.CalculateERGParametersDocument(settings, series, &progress, records), 0);
        ASSERT_EQ(records.size(), c.offsets.size());
        ASSERT_EQ(series.size(), c.offsets.size());
        for (size_t k = 0; k < records.size(); ++k) {
            EXPECT_NEAR(records[k].m_time_offset, c.offsets[k], 1e-9);
            EXPECT_EQ(records[k].m_block_index, static_cast<int>(k));
            EXPECT_TRUE(records[k].m_included);
        }
        EXPECT_EQ(records[0].m_group, 3);
        EXPECT_EQ(records[0].m_group_index, 4);
        EXPECT_EQ(records[0].m_mark_text, "a; b; ");
        EXPECT_EQ(series[0]->size(), 100u);
        EXPECT_EQ(doc.m_file_start_time, file_start);
    }
    EXPECT_EQ(progress.labelTexts.front(), "Analyzing Block: 1");
}

TEST_F(OfflineAnalysisTest, ActionPotentialRowsCarryTimesFromTheFileStart)
{
    AddSignalBlock(data, 0, 1000, {ActionPotentials}, 1000.0, 0);
    CBlock& second = AddSignalBlock(data, 1, 1000, {ActionPotentials}, 1000.0, 95400);
    second.AddMark(wxT("drug"), 250L, -1);
    COfflineCalcData settings;
    settings.m_channels = {0};
    settings.m_params = {0.0, 2.0, 50.0, 50.0, 50.0};
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    EXPECT_EQ(data.CalculateAPParametersDocument(settings, rows, texts, &progress), 0);

    // Both blocks hold the same potentials: the second block's rows repeat the first block's
    // with 95 whole seconds added to their times.
    ASSERT_GE(rows.size(), 4u);
    ASSERT_EQ(rows.size() % 2, 0u);
    const size_t half = rows.size() / 2;
    for (size_t k = 0; k < half; ++k) {
        EXPECT_NEAR(rows[half + k][1], rows[k][1] + 95.0, 1e-9);
        EXPECT_EQ(rows[half + k][2], rows[k][2]);
    }
    EXPECT_LT(rows[0][1], 1.0);
    // The mark lies in the cycle that holds sample 250.
    int marked = 0;
    for (size_t k = half; k < rows.size(); ++k)
        if (texts[k] == "drug")
            ++marked;
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(progress.labelTexts, (std::vector<std::string>{"Analyzing Block: 1", "Analyzing Block: 2"}));

    // A channel the block does not have: 40 from the block, nothing added, 0 from the walk.
    settings.m_channels = {7};
    wxDateTime file_start = data.m_file_start_time;
    EXPECT_EQ(second.CalculateAPParametersDocument(settings, rows, texts, nullptr, file_start), 40);
    EXPECT_EQ(data.CalculateAPParametersDocument(settings, rows, texts, nullptr), 0);
    EXPECT_EQ(rows.size(), 2 * half);
}

TEST_F(OfflineAnalysisTest, AnalysisSettingsAreStoredPerType)
{
    COfflineCalcData spikes;
    spikes.m_analysis_type = 10;
    spikes.m_params = {1.0, 2.0};
    COfflineCalcData pv;
    pv.m_channels = {3};
    EXPECT_EQ(data.SetAdvAnalysisTableSettings(10, spikes), 0);
    data.SetAdvAnalysisTableSettings(0, pv);
    data.SetAdvAnalysisTableSettings(11, spikes); // ignored
    data.SetAdvAnalysisTableSettings(-1, spikes); // ignored
    EXPECT_EQ(data.GetAdvAnalysisTableSettings(10), spikes);
    EXPECT_EQ(data.GetAdvAnalysisTableSettings(11), pv);
    EXPECT_EQ(data.GetAdvAnalysisTableSettings(-3), pv);
}

// Channel 0: 1 with a pulse to 3 (first mark) or 5 (later marks) over the 20 samples after
// each mark, without a value (NaN) over [gap_from, gap_to); channel 1: constant 5.
void AddDoseResponseBlock(CDataModule& data, int gap_from = 0, int gap_to = 0)
{
    CBlock& block = AddSignalBlock(
        data, 0, 1000,
        {[gap_from, gap_to](int i) {
             if (i >= gap_from && i < gap_to)
                 return std::numeric_limits<float>::quiet_NaN();
             if (i >= 30 && i < 50)
                 return 3.0f;
             if ((i >= 500 && i < 520) || (i >= 800 && i < 820))
                 return 5.0f;
             return 1.0f;
         },
         [](int) { return 5.0f; }},
        100.0, 0);
    block.AddMark(wxT("Drug 1uM"), 30L, -1);
    block.AddMark(wxT("Drug 10uM"), 500L, -1);
    block.AddMark(wxT("Drug other"), 800L, 1); // bound to channel 1
    block.AddMark(wxT("Wash"), 900L, -1);
}

class DoseResponseTest : public OfflineAnalysisTest
{
protected:
    DoseResponseTest()
    {
        AddDoseResponseBlock(data);

        settings.m_texts = {wxT("Cmpd"), wxT("uM"), wxT("Drug"), wxT("Drug 1uM"), wxT("Drug 10uM")};
        settings.m_channels = {0, 1};
        // Selections from 0.5 s before each mark, 1 s long; baseline the mean of their first
        // half, response the maximum of the second half above it.
        settings.m_params.assign(15, 0.0);
        settings.m_params[2] = -0.5;
        settings.m_params[4] = 1.0;
        settings.m_params[6] = 4;
        settings.m_params[7] = 0.0;
        settings.m_params[8] = 0.5;
        settings.m_params[9] = 0;
        settings.m_params[10] = 0.5;
        settings.m_params[11] = 1.0;
        settings.m_params[12] = 2;
        settings.m_params[13] = 1.0;
        settings.m_params[14] = 10.0;
    }

    COfflineCalcData settings;
};

TEST_F(DoseResponseTest, MarksOpenSelectionsWithTheirConcentrations)
{
    std::vector<CDoseResponseData> records;
    EXPECT_EQ(data.FindDoseResponseSelections(records, settings, &progress), 0);
    ASSERT_EQ(records.size(), 5u);
    struct Expected
    {
        int start;
        double concentration, baseline, response;
        int mark_offset;
    } expected[] = {
        // The first selection would begin before the block: it starts at sample 0.
        {0, 1.0, 1.8, 1.0 - 1.8, 30},
        {0, 1.0, 5.0, 0.0, 30},
        {450, 10.0, 1.0, 4.0, 50},
        {450, 10.0, 5.0, 0.0, 50},
        // Bound to channel 1 only; no label matches, so the concentration stays as it was.
        {750, 10.0, 5.0, 0.0, 50},
    };
    for (size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE(k);
        const CDoseResponseData& r = records[k];
        EXPECT_EQ(r.m_start_index, expected[k].start);
        EXPECT_DOUBLE_EQ(r.m_concentration, expected[k].concentration);
        EXPECT_NEAR(r.m_baseline, expected[k].baseline, 1e-6);
        EXPECT_NEAR(r.m_response, expected[k].response, 1e-6);
        ASSERT_EQ(r.m_mark_offsets.size(), 1u);
        EXPECT_EQ(r.m_mark_offsets[0], expected[k].mark_offset);
        EXPECT_EQ(r.m_data.size(), 100u);
        EXPECT_EQ(r.m_compound_name, "Cmpd");
        EXPECT_DOUBLE_EQ(r.m_sample_rate, 100.0);
        EXPECT_EQ(r.m_start_time, DayStart() + wxTimeSpan::Milliseconds(10 * expected[k].start));
    }
    EXPECT_EQ(records[2].m_mark_texts, std::vector<wxString>{wxT("Drug 10uM")});
    EXPECT_NEAR(records[2].m_max, 4.0, 1e-6);
    EXPECT_NEAR(records[2].m_min, 0.0, 1e-6);
    EXPECT_EQ(progress.labelTexts.front(), "Analyzing selection corresponding to:Drug");
}

// A gap of channel 0 (samples without a value) in the second selection's baseline window (450 to
// 500) or response window (500 to 550), at its start or within it: that selection keeps its
// place with no baseline and response (NaN), the others read what they did without the gap.
// Before, a gap within a window of extremes was read around (a response of 4 as if there were
// no gap) and one at the window's start or in a mean's window gave NaN.
TEST_F(DoseResponseTest, AGapLeavesItsSelectionWithoutAResponse)
{
    const struct
    {
        int from, to;
    } gaps[] = {{450, 455}, {470, 475}, {500, 505}, {530, 540}};
    const double responses[] = {1.0 - 1.8, 0.0, std::nan(""), 0.0, 0.0};
    for (const auto& g : gaps) {
        SCOPED_TRACE(g.from);
        CDataModule gapped;
        AddDoseResponseBlock(gapped, g.from, g.to);
        std::vector<CDoseResponseData> records;
        EXPECT_EQ(gapped.FindDoseResponseSelections(records, settings, nullptr), 0);
        ASSERT_EQ(records.size(), 5u);
        for (size_t k = 0; k < records.size(); ++k) {
            SCOPED_TRACE(k);
            if (std::isnan(responses[k])) {
                EXPECT_TRUE(std::isnan(records[k].m_response));
            } else {
                EXPECT_NEAR(records[k].m_response, responses[k], 1e-6);
            }
        }
    }
}

TEST_F(DoseResponseTest, ShortOrInconsistentSettingsReadNothingOutOfRange)
{
    struct Case
    {
        const char* name;
        void (*change)(COfflineCalcData&);
        size_t records;
    } cases[] = {
        {"parameters end before K", [](COfflineCalcData& s) { s.m_params.resize(12); }, 0},
        {"no selection text", [](COfflineCalcData& s) { s.m_texts.resize(2); }, 0},
        {"block-start selections", [](COfflineCalcData& s) { s.m_params[1] = 1; }, 0},
        {"K beyond the labels and concentrations", [](COfflineCalcData& s) { s.m_params[12] = 50; }, 5},
        {"channel label lookup past the list", [](COfflineCalcData& s) {
             s.m_params[0] = 1;
             s.m_params[12] = 50;
         }, 5},
        {"channels out of range", [](COfflineCalcData& s) { s.m_channels = {-1, 256, 9}; }, 0},
        // A response window past the channel's end: no record for that selection.
        {"window past the end", [](COfflineCalcData& s) {
             s.m_params[10] = 20.0;
             s.m_params[11] = 21.0;
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COfflineCalcData s = settings;
        c.change(s);
        std::vector<CDoseResponseData> records;
        EXPECT_EQ(data.FindDoseResponseSelections(records, s, nullptr), 0);
        EXPECT_EQ(records.size(), c.records);
    }
}

// A blood-pressure settings record for the document analysis of channel 0: selections of
// p[30] seconds every p[32] seconds from p[29], thresholds at a quarter of the range.
COfflineCalcData BPSettings(double first, double length, double step)
{
    COfflineCalcData s;
    s.m_channels = {0};
    s.m_params.assign(36, 0.0);
    s.m_params[29] = first;
    s.m_params[30] = length;
    s.m_params[31] = 1;
    s.m_params[32] = step;
    s.m_params[34] = 4;
    return s;
}

TEST_F(OfflineAnalysisTest, BloodPressureSelectionsOverTheDocument)
{
    CBlock& first = AddSignalBlock(data, 0, 6000, {OfflineTriangle}, 100.0, 0);
    first.AddMark(wxT("Baro.P.= 760 mmHg"), 1500L, -1);
    first.AddMark(wxT("Temp.= 21.5 degC:"), 1600L, -1);
    first.AddMark(wxT("Baro.P.=755"), 2500L, -1); // no blank after the key, no unit: read to the end
    AddSignalBlock(data, 1, 2000, {OfflineTriangle}, 100.0, 95400);

    COfflineCalcData settings = BPSettings(0.0, 10.0, 10.0);
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    EXPECT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, &progress), 0);

    // First block: selections at 0 … 50 s (the last ending at the block's last sample); second
    // block: those at 0 and 10 s, 95 whole seconds after the file start.
    ASSERT_EQ(rows.size(), 8u);
    ASSERT_EQ(texts.size(), 8u);
    const double times[] = {0.0, 10.0, 20.0, 30.0, 40.0, 50.0, 95.0, 105.0};
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].size(), 115u);
        EXPECT_NEAR(rows[k][1], times[k], 1e-9);
    }
    // The cycles' mean: every triangle peaks at 10.
    EXPECT_NEAR(rows[0][8], 10.0, 1e-4);
    EXPECT_EQ(texts[1], "Baro.P.= 760 mmHgTemp.= 21.5 degC:");
    EXPECT_DOUBLE_EQ(rows[1][112], 760.0);
    EXPECT_DOUBLE_EQ(rows[1][113], 21.5);
    EXPECT_DOUBLE_EQ(rows[2][112], 755.0);
    EXPECT_EQ(texts[0], "");

    // Each selection shows its number and cycle count after the block's label and yields once.
    ASSERT_GE(progress.labelTexts.size(), 2u);
    EXPECT_EQ(progress.labelTexts[0], "Analyzing Block: 1");
    EXPECT_EQ(progress.labelTexts[1].rfind("Analyzing Block: 1: Sel#: 1  #cycles= ", 0), 0u)
        << progress.labelTexts[1];
    EXPECT_EQ(progress.yields, 8);
}

TEST_F(OfflineAnalysisTest, BloodPressureRowRateIsBeatsPerMinuteOverItsCycles)
{
    // The arterial pressure of ICU record 03700181 in selections of 100 s every 100 s, detected
    // on the derivative at sensitivity 5 (the module's defaults).
    const std::vector<float> abp = testsupport::Record03700181Pressure(600);
    ASSERT_EQ(abp.size(), 75000u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    AddSignalBlock(data, 0, 75000, {[&](int i) { return abp[static_cast<size_t>(i)]; }}, 125.0, 0);
    COfflineCalcData settings = BPSettings(0.0, 100.0, 100.0);
    settings.m_params[34] = 5;
    settings.m_params[35] = 1;
    std::vector<std::vector<double>> rows;
    std::vector<wxString> texts;
    ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr), 0);
    ASSERT_EQ(rows.size(), 6u); // the selection at 500 s ends at the data's end

    // The reference: the trace's systolic peaks, gaps of two periods (a pulse too weak to reach
    // the midpoint of the trace) counting two beats.
    double total = 0.0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const long from = static_cast<long>(k) * 12500;
        size_t peaks = 0;
        const double reference = testsupport::ReferencePulseRate(abp, 125.0, from, from + 12500, peaks);
        ASSERT_GT(peaks, 150u);
        EXPECT_NEAR(rows[k][2], reference, 2.0) << "selection " << k;
        total += rows[k][2];
    }
    // The mean of the selections against the whole trace's rate from the same peaks.
    size_t peaks = 0;
    const double whole = testsupport::ReferencePulseRate(abp, 125.0, 0, 75000, peaks);
    ASSERT_GT(peaks, 1000u);
    EXPECT_NEAR(total / static_cast<double>(rows.size()), whole, 1.0);
}

// Every 10-s window of the same trace reads the rate of its own pulses, weak ones included (the
// trace is regular at about 123 per minute; in windows 26, 28 to 30 and 44 a pulse rises at about
// a sixth of the beat before it), at the default sensitivity and at 10 to 50, which must not count
// the dicrotic waves. Judged by their rise in pressure, the weak pulse of window 29 (5.3 mmHg)
// lies under a fifth of the typical beat's rise: there it counts from sensitivity 10 on.
TEST_F(OfflineAnalysisTest, BloodPressureTenSecondWindowsCountWeakPulses)
{
    const std::vector<float> abp = testsupport::Record03700181Pressure(600);
    ASSERT_EQ(abp.size(), 75000u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    AddSignalBlock(data, 0, 75000, {[&](int i) { return abp[static_cast<size_t>(i)]; }}, 125.0, 0);
    struct Case
    {
        double derivative; // the stored flag: any value but 0 means dP/dt, as the settings read it
        double sensitivity;
    } cases[] = {{1.0, 5.0}, {1.0, 10.0}, {1.0, 20.0}, {1.0, 50.0}, {2.0, 5.0}, {0.0, 10.0}, {0.0, 20.0}, {0.0, 50.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "derivative flag " << c.derivative << ", sensitivity " << c.sensitivity);
        COfflineCalcData settings = BPSettings(0.0, 10.0, 10.0);
        settings.m_params[34] = c.sensitivity;
        settings.m_params[35] = c.derivative;
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr), 0);
        ASSERT_EQ(rows.size(), 60u);
        for (size_t k = 0; k < rows.size(); ++k) {
            const long from = static_cast<long>(k) * 1250;
            size_t peaks = 0;
            const double reference = testsupport::ReferencePulseRate(abp, 125.0, from, from + 1250, peaks);
            ASSERT_GE(peaks, 15u) << "window " << k;
            EXPECT_NEAR(rows[k][2], reference, 2.0) << "window " << k;
        }
    }
}

// The walk in windows reads each window, the three seconds before it and at most one window beyond
// it: its rows are those of a search of every window's beats from its start to one window (at
// least ten seconds) beyond it (the reference below, written here from the cycle kernels), on the
// arterial trace of record 03700181 in windows of 10 s and of 100 s, end to end and overlapping.
TEST_F(OfflineAnalysisTest, BloodPressureWindowsReadOnlyTheirOwnSpan)
{
    const std::vector<float> abp = testsupport::Record03700181Pressure(600);
    ASSERT_EQ(abp.size(), 75000u) << "record 03700181 is not in " << testsupport::PhysioNetDir();
    AddSignalBlock(data, 0, 75000, {[&](int i) { return abp[static_cast<size_t>(i)]; }}, 125.0, 0);
    const std::deque<float> p(abp.begin(), abp.end());
    const long n = static_cast<long>(p.size());
    std::deque<float> d(p.size(), 0.0f);
    CTvxDerivative slope;
    slope.CalcDerivative(p, d, 125.0f, 3, static_cast<unsigned>(n), 0);

    struct Case
    {
        double length;
        double step;
    } cases[] = {{10.0, 10.0}, {100.0, 100.0}, {10.0, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "-s windows every " << c.step << " s");
        COfflineCalcData settings = BPSettings(0.0, c.length, c.step);
        settings.m_params[34] = 5;
        settings.m_params[35] = 1;
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr), 0);

        const long length = static_cast<long>(c.length * 125.0);
        const long step = static_cast<long>(c.step * 125.0);
        const long beyond = std::max(length, 1250L);
        size_t k = 0;
        CAutoMarkCalculation calc;
        for (long a = 0; a + length <= n; a += step, ++k) {
            std::vector<int> minima = calc.FindPressureBeatsFrom(p, a, std::min(n, a + length + beyond), 5.0, 125.0);
            minima.erase(std::find_if(minima.begin(), minima.end(), [&](int m) { return m >= a + length; }), minima.end());
            ASSERT_GE(minima.size(), 2u);
            ASSERT_LT(k, rows.size());
            const double cycles = static_cast<double>(minima.size() - 1);
            EXPECT_DOUBLE_EQ(rows[k][1], static_cast<double>(a) / 125.0);
            EXPECT_DOUBLE_EQ(rows[k][2], 60.0 * 125.0 * cycles / static_cast<double>(minima.back() - minima.front()))
                << "window " << k;
            double systolic = 0.0;
            for (size_t j = 0; j + 1 < minima.size(); ++j)
                systolic += *std::max_element(p.begin() + minima[j], p.begin() + minima[j + 1]);
            EXPECT_NEAR(rows[k][8], systolic / cycles, 1e-3) << "window " << k;
            // The checks above hold the window to its own span of the program's beats; the values
            // themselves against the trace's systolic peaks, found without that beat detection. A
            // beat at either edge that the two count differently moves the mean by under a mmHg
            // (the beats of this trace peak from about 37 to 64 mmHg).
            size_t peaks = 0;
            EXPECT_NEAR(rows[k][2], testsupport::ReferencePulseRate(abp, 125.0, a, a + length, peaks), 2.0)
                << "window " << k;
            EXPECT_NEAR(rows[k][8], testsupport::ReferenceSystolicMean(abp, 125.0, a, a + length), 1.0)
                << "window " << k;
        }
        EXPECT_EQ(rows.size(), k);
    }
}

// Ventricular pressure at 1000 samples/s, one sample a millisecond: beats every 600 ms, each
// filling from 0 to 8 over 200 ms, rising to 100 as a half cosine over 100 ms and relaxing as
// 100 exp(-t / 30 ms). 25 ms into the relaxation of the beat begun at 3000 ms (at 43.5 mmHg) a
// premature beat rises from there to 100 over 100 ms and relaxes in the same way; the regular
// beat due at 3600 ms is lost in the pause after it.
constexpr double kVentricularTau = 30.0; // ms
constexpr double kPrematureOnset = 3325.0;
constexpr double kBeatAfterPause = 4200.0;

float VentricularWithPrematureBeat(int i)
{
    const double t = i;
    if (t >= kPrematureOnset && t < kBeatAfterPause) {
        const double ms = t - kPrematureOnset;
        const double from = 100.0 * std::exp(-25.0 / kVentricularTau);
        if (ms < 100.0)
            return static_cast<float>(from + (100.0 - from) * (1.0 - std::cos(M_PI * ms / 100.0)) / 2.0);
        return static_cast<float>(100.0 * std::exp(-(ms - 100.0) / kVentricularTau));
    }
    const double ms = std::fmod(t, 600.0);
    if (ms < 200.0)
        return static_cast<float>(8.0 * ms / 200.0);
    if (ms < 300.0)
        return static_cast<float>(8.0 + 92.0 * (1.0 - std::cos(M_PI * (ms - 200.0) / 100.0)) / 2.0);
    return static_cast<float>(100.0 * std::exp(-(ms - 300.0) / kVentricularTau));
}

// A window's relaxation constants are the mean of its beats that have them. A constant is kept
// only when it is no longer than the stretch it is fitted on, and neither beat around the
// premature one gives 30 ms of stretch: the beat it cuts short relaxes for 25 ms, and the
// premature beat's own fit stops 5 mmHg above its end-diastolic 43.5 mmHg, 22 ms after its
// peak. So the window of four regular beats and the one cut short reads the regular beats'
// 30 ms, not (4 x 30 - 1) / 5, and the window of the two beats around the premature one shows
// none (-1, an empty cell). Tau W and Tau L fit the sampled exponential itself, within a tenth of
// a sample; Tau G pairs each level with the three-sample slope beside it, which for
// p[j] = q^-j (q = exp(1 ms / tau)) is -p[j] (1 + q + q^2) (1 - q^-3) / 9 per millisecond.
TEST_F(OfflineAnalysisTest, BloodPressureWindowTausLeaveOutTheBeatWithoutAFit)
{
    AddSignalBlock(data, 0, 7000, {VentricularWithPrematureBeat}, 1000.0, 0);
    const double q = std::exp(1.0 / kVentricularTau);
    const double glantz = 9.0 / ((1.0 + q + q * q) * (1.0 - 1.0 / (q * q * q)));
    struct Case
    {
        const char* name;
        double first;  // s
        double length; // s
        double tau_w, tau_l, tau_g;
    } cases[] = {
        {"four regular beats and the one cut short", 0.7, 3.0, kVentricularTau, kVentricularTau, glantz},
        {"the beat cut short and the premature one", 3.0, 1.4, -1.0, -1.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COfflineCalcData settings = BPSettings(c.first, c.length, c.length);
        settings.m_params[31] = 0; // one window
        settings.m_params[0] = 5;  // fit down to 5 mmHg above end-diastole
        settings.m_params[5] = 1;  // pressure 1 is ventricular
        settings.m_params[34] = 5;
        settings.m_params[35] = 1;
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        ASSERT_EQ(data.CalculateBPParametersDocument(settings, rows, texts, nullptr), 0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0][8], 100.0, 1e-3); // every beat in the window reaches its peak
        for (const auto& [entry, tau] : {std::pair{22, c.tau_w}, std::pair{23, c.tau_l}, std::pair{24, c.tau_g}}) {
            if (tau == -1.0)
                EXPECT_EQ(rows[0][static_cast<size_t>(entry)], -1.0) << entry;
            else
                EXPECT_NEAR(rows[0][static_cast<size_t>(entry)], tau, 0.1) << entry;
        }
    }
}

TEST_F(OfflineAnalysisTest, BloodPressureDocumentBadSettings)
{
    AddSignalBlock(data, 0, 6000, {OfflineTriangle}, 100.0, 0);
    struct Case
    {
        const char* name;
        COfflineCalcData settings;
        size_t rows;
    } cases[] = {
        // A step below one sample period analyses the first selection only instead of looping.
        {"step below a sample", BPSettings(0.0, 10.0, 0.001), 1},
        {"one selection per block", [] {
             COfflineCalcData s = BPSettings(5.0, 10.0, 10.0);
             s.m_params[31] = 0;
             return s;
         }(), 1},
        {"selections from before the block", BPSettings(-15.0, 10.0, 10.0), 5},
        {"divisor 0", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_params[34] = 0;
             return s;
         }(), 0},
        {"parameters end before p[35]", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_params.resize(35);
             return s;
         }(), 0},
        {"no channels", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_channels.clear();
             return s;
         }(), 0},
        {"channel out of range", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_channels = {300, 1, 2, 3, 4};
             return s;
         }(), 0},
        // Missing second to fourth pressures are passed as absent.
        {"absent pressures", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_channels = {0, 5, -1, 999, 6};
             s.m_params[33] = 1;
             return s;
         }(), 6},
        {"detection on the derivative", [] {
             COfflineCalcData s = BPSettings(0.0, 10.0, 10.0);
             s.m_params[35] = 1;
             return s;
         }(), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COfflineCalcData s = c.settings;
        std::vector<std::vector<double>> rows;
        std::vector<wxString> texts;
        EXPECT_EQ(data.CalculateBPParametersDocument(s, rows, texts, nullptr), 0);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

TEST_F(OfflineAnalysisTest, WholeFileEcgEndsInOneLimitPairOverAllBlocks)
{
    // Two blocks of the same beats, the second at twice the amplitude.
    const std::deque<float> ecg = signals::Ecg(5000, {500, 1300, 2100, 2900, 3700, 4500}, signals::EcgOptions{});
    AddSignalBlock(data, 0, 5000, {[&](int i) { return ecg[static_cast<size_t>(i)]; }}, 1000.0, 0);
    AddSignalBlock(data, 1, 5000, {[&](int i) { return 2.0f * ecg[static_cast<size_t>(i)]; }}, 1000.0, 60000);
    std::vector<double> params(33, 0.0);
    params[4] = 300.0;
    params[6] = 50.0;
    params[7] = 150.0;
    params[8] = 400.0;
    const std::deque<float> d = signals::Derivative(ecg, 1000.0f);
    params[17] = static_cast<float>(signals::MaxOf(d) / 2.0);
    params[18] = static_cast<float>(signals::MinOf(d) / 2.0);

    // Each block on its own: its beats and its own limit pair.
    std::vector<std::vector<CECGClassifierData>> per_block;
    for (CBlock& block : data.m_block_list) {
        std::vector<CECGClassifierData> cycles;
        std::vector<std::deque<float>> waves;
        wxDateTime file_start = data.m_file_start_time;
        block.FindECG_R_Location(0, cycles, waves, -1, -1, params, file_start, nullptr);
        ASSERT_EQ(cycles.size(), 7u); // five beats and the pair
        per_block.push_back(cycles);
    }

    params[0] = 2.0;
    wxDateTime start;
    std::vector<CECGClassifierData> cycles;
    std::vector<std::deque<float>> waves;
    EXPECT_EQ(data.FindECG_R_Location(start, 0, cycles, waves, -1, -1, params, &progress), 0);
    ASSERT_EQ(cycles.size(), 12u);
    ASSERT_EQ(waves.size(), 10u); // one window per beat, in beat order over both blocks
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(cycles[k].m_block_number, k < 5 ? 0 : 1) << k;
        EXPECT_EQ(cycles[k].m_r_index, per_block[k / 5][k % 5].m_r_index) << k;
    }
    const CECGClassifierData& lower = cycles[10];
    const CECGClassifierData& upper = cycles[11];
    EXPECT_EQ(lower.m_r_amplitude, per_block[0][5].m_r_amplitude);
    EXPECT_EQ(upper.m_r_amplitude, per_block[1][6].m_r_amplitude);
    EXPECT_EQ(lower.m_noise, per_block[0][5].m_noise);
    EXPECT_EQ(upper.m_noise, per_block[1][6].m_noise);
    EXPECT_EQ(upper.m_rr_interval, std::max(per_block[0][6].m_rr_interval, per_block[1][6].m_rr_interval));
    EXPECT_GT(upper.m_r_amplitude, 1.5 * per_block[0][6].m_r_amplitude);

    // One block in the file: exactly the block's own list.
    CDataModule single;
    AddSignalBlock(single, 0, 5000, {[&](int i) { return ecg[static_cast<size_t>(i)]; }}, 1000.0, 0);
    cycles.clear();
    EXPECT_EQ(single.FindECG_R_Location(start, 0, cycles, waves, -1, -1, params, nullptr), 0);
    ASSERT_EQ(cycles.size(), per_block[0].size());
    EXPECT_EQ(cycles.back().m_activity, per_block[0].back().m_activity);
    EXPECT_EQ(cycles[5].m_minimum, per_block[0][5].m_minimum);
}

} // namespace
