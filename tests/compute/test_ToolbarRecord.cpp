#include "model/CTvxOnlineCalcData.h"
#include "model/CChannelUnitsSettings.h"
#include "common/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(ToolbarRecord, PresetKeepsWidthsAndResetKeepsTheBarState)
{
    CTvxOnlineCalcData r;
    r.m_column_widths.assign(5, 100);
    r.PresetData(20);
    ASSERT_EQ(r.m_column_widths.size(), 20u);
    EXPECT_EQ(r.m_column_widths[4], 100);
    EXPECT_EQ(r.m_column_widths[5], 50);
    EXPECT_EQ(r.m_outputs, std::vector<double>(20, 0.0));
    ASSERT_EQ(r.m_selected_outputs.size(), 20u);
    EXPECT_EQ(r.m_selected_outputs.front(), 0);
    EXPECT_EQ(r.m_selected_outputs.back(), 19);

    CChannelUnitsSettings pressure, co2;
    r.m_channel_ids = {1, 2};
    r.m_calc_params = {0, 80, 40};
    r.m_threshold_units = &pressure;
    r.m_second_units = &co2;
    r.m_sample_rate = 1000.0;
    r.m_calc_type = 5;
    r.m_export_choice = 2;
    r.m_on_state = 2;
    r.m_group_size = 7;
    r.m_spare_int = 9;
    r.m_export_path = wxT("/tmp/x.txt");
    r.m_selected_outputs = {3, 1};
    r.Reset();
    EXPECT_TRUE(r.m_channel_ids.empty());
    EXPECT_TRUE(r.m_calc_params.empty());
    EXPECT_TRUE(r.m_outputs.empty());
    EXPECT_EQ(r.m_threshold_units, nullptr);
    EXPECT_EQ(r.m_sample_rate, 200.0);
    EXPECT_EQ(r.m_calc_type, 0);
    EXPECT_EQ(r.m_export_choice, 0);
    EXPECT_EQ(r.m_group_size, 1);
    EXPECT_TRUE(r.m_export_path.empty());
    // Kept.
    EXPECT_EQ(r.m_column_widths.size(), 20u);
    EXPECT_EQ(r.m_selected_outputs, (std::vector<int>{3, 1}));
    EXPECT_EQ(r.m_on_state, 2);
    EXPECT_EQ(r.m_spare_int, 9);
    EXPECT_EQ(r.m_second_units, &co2);
}

TEST(ToolbarRecord, CopyTakesFieldsAndLatestRowButNotTheRing)
{
    CChannelUnitsSettings units;
    CTvxOnlineCalcData r;
    r.PresetData(3);
    r.m_threshold_units = &units;
    r.m_channel_ids = {4};
    r.PrepareResultRing();
    r.m_outputs = {1, 2, 3};
    r.PublishOutputs();

    CTvxOnlineCalcData copy(r);
    EXPECT_EQ(copy.m_threshold_units, &units);
    EXPECT_EQ(copy.m_channel_ids, r.m_channel_ids);
    const CTvxResultRow latest = copy.LatestRow();
    ASSERT_EQ(latest.m_count, 3);
    EXPECT_EQ(latest.m_values[2], 3.0);
    CTvxResultRow row;
    EXPECT_FALSE(copy.DrainRow(row));
    // The original still hands its row to its consumer.
    ASSERT_TRUE(r.DrainRow(row));
    EXPECT_EQ(row.m_values[1], 2.0);
    EXPECT_FALSE(r.DrainRow(row));
}

namespace {

// Whether every value of the row is `n` (a row of one report).
bool Whole(const CTvxResultRow& row, double& n)
{
    if (row.m_count != CTvxResultRow::kMaxValues)
        return false;
    n = row.m_values[0];
    for (int i = 1; i < row.m_count; ++i)
        if (row.m_values[i] != n)
            return false;
    return true;
}

} // namespace

// A writer publishing 10 000 reports while one reader drains the ring and another reads the latest
// row as fast as it can. The writer keeps at most half a ring ahead of the drain, so the check is
// of the hand-over itself (whole rows, each once, in order) whatever the machine's load; what a
// full ring does is the next test's subject.
TEST(ToolbarHandOver, EveryRowArrivesWholeOnceAndInOrder)
{
    constexpr int kReports = 10000;
    CTvxOnlineCalcData record;
    record.PresetData(CTvxResultRow::kMaxValues);
    record.PrepareResultRing();

    std::atomic<bool> done{false};
    std::atomic<int> drained{0};
    std::vector<double> received;
    received.reserve(kReports);
    bool mixed_drained = false;
    std::thread reader([&] {
        CTvxResultRow row;
        for (;;) {
            const bool finished = done.load();
            while (record.DrainRow(row)) {
                double n = 0;
                if (!Whole(row, n))
                    mixed_drained = true;
                received.push_back(n);
                drained.fetch_add(1);
            }
            if (finished)
                break;
            std::this_thread::yield();
        }
    });
    long latest_reads = 0;
    bool mixed_latest = false;
    bool latest_backwards = false;
    std::thread watcher([&] {
        double last = 0;
        for (bool finished = false; !finished;) {
            // One more read after the writer is done, so a busy machine cannot leave it none.
            finished = done.load();
            const CTvxResultRow row = record.LatestRow();
            if (row.m_count == 0)
                continue;
            double n = 0;
            if (!Whole(row, n))
                mixed_latest = true;
            if (n < last)
                latest_backwards = true;
            last = n;
            ++latest_reads;
        }
    });

    constexpr int kAhead = static_cast<int>(CTvxResultHandOver::kRingRows / 2);
    for (int i = 1; i <= kReports; ++i) {
        while (i - drained.load() > kAhead)
            std::this_thread::yield();
        std::fill(record.m_outputs.begin(), record.m_outputs.end(), static_cast<double>(i));
        record.PublishOutputs();
    }
    done.store(true);
    reader.join();
    watcher.join();

    EXPECT_FALSE(mixed_drained);
    EXPECT_FALSE(mixed_latest);
    EXPECT_FALSE(latest_backwards);
    EXPECT_GT(latest_reads, 0);
    EXPECT_EQ(record.DroppedRows(), 0u);
    ASSERT_EQ(received.size(), static_cast<size_t>(kReports));
    for (int i = 0; i < kReports; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)], i + 1.0) << i;
    double n = 0;
    EXPECT_TRUE(Whole(record.LatestRow(), n));
    EXPECT_EQ(n, kReports);
}

TEST(ToolbarHandOver, FullRingDropsAndCountsWithoutWaiting)
{
    CTvxOnlineCalcData record;
    record.PresetData(2);
    // Without a ring only the latest row is kept and nothing counts as dropped.
    record.m_outputs = {1, 1};
    record.PublishOutputs();
    EXPECT_EQ(record.DroppedRows(), 0u);

    record.PrepareResultRing();
    constexpr int kReports = 3000;
    for (int i = 1; i <= kReports; ++i) {
        record.m_outputs = {static_cast<double>(i), static_cast<double>(i)};
        record.PublishOutputs();
    }
    const uint64_t capacity = CTvxResultHandOver::kRingRows;
    EXPECT_EQ(record.DroppedRows(), kReports - capacity);
    EXPECT_EQ(record.PublishedRows(), kReports + 1u);
    EXPECT_EQ(record.LatestRow().m_values[0], kReports);
    // The rows kept are the oldest ones, in order; after draining the ring takes rows again.
    CTvxResultRow row;
    for (uint64_t i = 1; i <= capacity; ++i) {
        ASSERT_TRUE(record.DrainRow(row));
        ASSERT_EQ(row.m_values[0], static_cast<double>(i));
        EXPECT_EQ(row.m_count, 2);
    }
    EXPECT_FALSE(record.DrainRow(row));
    record.m_outputs = {-1, -1};
    record.PublishOutputs();
    ASSERT_TRUE(record.DrainRow(row));
    EXPECT_EQ(row.m_values[0], -1.0);
}
