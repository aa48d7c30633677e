// The set-up dialogs' values: threshold cursors and their conversion, and filling and storing
// each dialog between a calculation record (and a computed channel's settings) and plain values.
#include "windows/OnlineSetupValues.h"

#include "model/CCompChannelSettings.h"
#include "model/CTvxOnlineCalcData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace onlinesetup;

namespace {

// Ids and positions part company here: id 4 is missing, so "Volume" has id 5 but is the fifth
// entry. A box that confused a list position with a channel id would give a wrong SelectedId() in
// the tests below.
const ChannelTitles kTitles = {{0, wxT("Pressure")}, {1, wxT("CO2")}, {2, wxT("SpO2")},
                               {3, wxT("Pulse")},    {5, wxT("Volume")}};
// The middle is 80 and half the span is 100, so a cursor c stands for 80 + 100 * c: -0.5 is 30 and
// 0.5 is 130. The expected absolute thresholds below follow from this.
const CYRange kRange{-20.0f, 180.0f};

// Made-up addresses, one per channel id (id 3 gives 0x1030). They serve only for comparing which
// channel's units were stored and must not be dereferenced.
CChannelUnitsSettings* FakeUnits(int id) { return reinterpret_cast<CChannelUnitsSettings*>(0x1000 + id * 16); }

CTvxOnlineCalcData NewRecord(int outputs)
{
    CTvxOnlineCalcData record;
    record.PresetData(outputs);
    return record;
}

// The indexes 0 to n - 1, which is the stored selection when every result row is ticked.
std::vector<int> Indexes(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(ThresholdConversion, CursorsAndValues)
{
    // Percentages round-trip through single precision.
    EXPECT_FLOAT_EQ(CursorForPercent(30.0, true, 0.f), -0.4f);
    // -0.4 has no exact float, and floats near 30 lie about 0.0000019 apart, so the way back lands
    // one step above 30. The stored thresholds further down expect the same figure.
    EXPECT_NEAR(PercentAtCursor(CursorForPercent(30.0, true, 0.f)), 30.0000019073, 1e-9);
    EXPECT_EQ(PercentAtCursor(CursorForPercent(50.0, true, 0.f)), 50.0);
    // The percentage is 50 + 50 * cursor, so the cursor range -1 to 1 covers 0 to 100 %.
    EXPECT_EQ(PercentAtCursor(-0.5f), 25.0);
    EXPECT_EQ(PercentAtCursor(0.5f), 75.0);
    // Absolute values in the channel's units.
    EXPECT_DOUBLE_EQ(AbsoluteAtCursor(0.0f, kRange), 80.0);
    EXPECT_FLOAT_EQ(CursorForAbsolute(130.0, kRange, true, 0.f), 0.5f);
    // The limit applies only where asked for.
    EXPECT_EQ(CursorForAbsolute(1000.0, kRange, true, 0.f), kCursorLimit);
    // -300 % would be cursor -7, which the limit holds at its lower end. The next check passes
    // false, so 150 % keeps its cursor of 2.
    EXPECT_EQ(CursorForPercent(-300.0, true, 0.f), -kCursorLimit);
    EXPECT_FLOAT_EQ(CursorForPercent(150.0, false, 0.f), 2.0f);
    // No usable range, or no finite value: the fallback.
    for (const CYRange& bad : {CYRange{5.f, 5.f}, CYRange{6.f, 5.f},
                               CYRange{0.f, std::numeric_limits<float>::infinity()},
                               CYRange{std::numeric_limits<float>::quiet_NaN(), 1.f}})
        EXPECT_EQ(CursorForAbsolute(1.0, bad, true, -0.5f), -0.5f);
    // The fallback wins even with the limit asked for. Ordered comparisons with NaN are false, so
    // clamping alone could not be relied on to catch it.
    EXPECT_EQ(CursorForPercent(std::numeric_limits<double>::quiet_NaN(), true, 0.5f), 0.5f);
}

TEST(PVLoopSetup, NewDocumentSlot1StoresDefaults)
{
    CTvxOnlineCalcData record = NewRecord(20);
    COnlineSetupValues v = FillPVLoop(record, 1, kTitles, kRange);
    ASSERT_EQ(v.m_result_labels.size(), 20u);
    EXPECT_EQ(v.m_result_labels[0], wxT("Beat #(#)"));
    EXPECT_EQ(v.m_result_labels[19], wxT("Arterial Elastance (EA)"));
    EXPECT_EQ(std::count(v.m_selected.begin(), v.m_selected.end(), true), 20);
    EXPECT_EQ(v.m_average, 1);
    EXPECT_EQ(v.m_export_choice, 0);
    EXPECT_TRUE(v.m_export_path.empty());
    EXPECT_TRUE(v.m_thresholds.m_percentage);
    // The cursors' default places are the 25 % and 75 % that the store writes below.
    EXPECT_EQ(v.m_thresholds.m_cursor[0], -0.5f);
    EXPECT_EQ(v.m_thresholds.m_cursor[1], 0.5f);
    // No stored channels: id 0 is selected in both boxes.
    EXPECT_EQ(v.m_box[0].SelectedId(), 0);
    // Moves the second box off the default id 0, so the stored ids show that each box is read
    // separately.
    v.m_box[1].Select(5);

    CCompChannelSettings settings;
    settings.m_param[0] = 1000.0;
    StorePVLoop(v, kRange, record, nullptr, FakeUnits);
    EXPECT_EQ(record.m_channel_ids, (std::vector<int>{0, 5}));
    // The order is the percentage flag (1 for percent, 0 for absolute), then the first and the
    // second threshold.
    EXPECT_EQ(record.m_calc_params, (std::vector<double>{1.0, 25.0, 75.0}));
    EXPECT_EQ(record.m_calc_type, 1);
    EXPECT_EQ(record.m_group_size, 1);
    // The threshold units are those of the first box's channel, here id 0, not those of the
    // channel in the second box.
    EXPECT_EQ(record.m_threshold_units, FakeUnits(0));
    EXPECT_EQ(record.m_selected_outputs, Indexes(20));
}

TEST(PVLoopSetup, Slot2ListsSeventeenRowsAndWritesTheComputedChannel)
{
    CTvxOnlineCalcData record = NewRecord(17);
    // Index 40 lies beyond the 17 rows of this slot. It has no row to tick, so storing gives back
    // only 2 and 5.
    record.m_selected_outputs = {2, 40, 5};
    COnlineSetupValues v = FillPVLoop(record, 2, kTitles, kRange);
    ASSERT_EQ(v.m_result_labels.size(), 17u);
    EXPECT_EQ(v.m_result_labels[16], wxT("P1:Pulse Height"));
    // Slot 2 works on one channel: the second box has no entries and only one id is stored.
    EXPECT_TRUE(v.m_box[1].m_ids.empty());

    CCompChannelSettings settings;
    // These values are seeded to tell written fields from untouched ones. The store overwrites
    // m_raw_ch[1], while m_raw_ch[2] and m_param[0] must survive.
    settings.m_param[0] = 1000.0;
    settings.m_raw_ch[1] = 7;
    settings.m_raw_ch[2] = 9;
    v.m_average = 4;
    v.m_thresholds.m_percentage = false;
    StorePVLoop(v, kRange, record, &settings, FakeUnits);
    EXPECT_EQ(record.m_channel_ids, std::vector<int>{0});
    EXPECT_EQ(record.m_selected_outputs, (std::vector<int>{2, 5}));
    EXPECT_EQ(record.m_calc_type, 2);
    EXPECT_EQ(settings.m_raw_ch[0], 0);
    EXPECT_EQ(settings.m_raw_ch[1], 0);
    EXPECT_EQ(settings.m_raw_ch[2], 9);
    EXPECT_EQ(settings.m_param[0], 1000.0);
    // From index 1 on, the computed channel holds the average, the percentage flag and the two
    // thresholds. Its layout thus differs from m_calc_params, which starts with the flag.
    EXPECT_EQ(settings.m_param[1], 4.0);
    EXPECT_EQ(settings.m_param[2], 0.0);
    EXPECT_DOUBLE_EQ(settings.m_param[3], 30.0);  // -0.5 of -20..180
    EXPECT_DOUBLE_EQ(settings.m_param[4], 130.0);
}

TEST(PVLoopSetup, StoredThresholdsPlaceTheCursors)
{
    CTvxOnlineCalcData record = NewRecord(20);
    record.m_channel_ids = {3, 5};
    record.m_group_size = 6;
    record.m_export_choice = 2;
    record.m_export_path = wxT("/tmp/pv.csv");

    struct Case
    {
        std::vector<double> params;
        bool percentage;
        float c1, c2;
        double stored1, stored2;
    };
    const Case cases[] = {
        {{1.0, 30.0, 50.0}, true, -0.4f, 0.0f, 30.0000019073486328, 50.0},
        // Outside the range: the cursor stands at the limit and OK stores the value there.
        {{0.0, 1000.0, -500.0}, false, kCursorLimit, -kCursorLimit, AbsoluteAtCursor(kCursorLimit, kRange),
         AbsoluteAtCursor(-kCursorLimit, kRange)},
        {{0.0, 80.0, 130.0}, false, 0.0f, 0.5f, 80.0, 130.0},
    };
    for (const Case& c : cases) {
        record.m_calc_params = c.params;
        COnlineSetupValues v = FillPVLoop(record, 1, kTitles, kRange);
        EXPECT_EQ(v.m_thresholds.m_percentage, c.percentage);
        EXPECT_FLOAT_EQ(v.m_thresholds.m_cursor[0], c.c1);
        EXPECT_FLOAT_EQ(v.m_thresholds.m_cursor[1], c.c2);
        EXPECT_EQ(v.m_box[0].SelectedId(), 3);
        EXPECT_EQ(v.m_box[1].SelectedId(), 5);
        EXPECT_EQ(v.m_average, 6);
        EXPECT_EQ(v.m_export_choice, 2);
        // Storing into a copy keeps one case's converted thresholds out of the record that the
        // next case starts from.
        CTvxOnlineCalcData out = record;
        StorePVLoop(v, kRange, out, nullptr, FakeUnits);
        EXPECT_NEAR(out.m_calc_params[1], c.stored1, 1e-9);
        EXPECT_NEAR(out.m_calc_params[2], c.stored2, 1e-9);
        EXPECT_EQ(out.m_export_path, wxT("/tmp/pv.csv"));
    }

    // Switching to absolute values converts the same cursor positions into the channel's units.
    record.m_calc_params = {1.0, 25.0, 75.0};
    COnlineSetupValues v = FillPVLoop(record, 1, kTitles, kRange);
    v.m_thresholds.m_percentage = false;
    StorePVLoop(v, kRange, record, nullptr, FakeUnits);
    EXPECT_EQ(record.m_calc_params, (std::vector<double>{0.0, 30.0, 130.0}));
}

TEST(PVLoopSetup, UnusableRangeKeepsAbsoluteThresholdsAndMissingChannelsKeepStoredIds)
{
    CTvxOnlineCalcData record = NewRecord(20);
    record.m_channel_ids = {42, 43};
    // Neither threshold can be placed: the flat range has no span to divide by, and the second
    // value is NaN as well.
    record.m_calc_params = {0.0, 110.0, std::numeric_limits<double>::quiet_NaN()};
    const CYRange flat{50.0f, 50.0f};
    COnlineSetupValues v = FillPVLoop(record, 1, kTitles, flat);
    EXPECT_EQ(v.m_thresholds.m_cursor[0], -0.5f);
    EXPECT_EQ(v.m_thresholds.m_cursor[1], 0.5f);
    // Ids 42 and 43 are not among the titles, so nothing is selected, and the store then leaves
    // the recorded ids alone.
    EXPECT_EQ(v.m_box[0].m_selection, -1);
    StorePVLoop(v, flat, record, nullptr, FakeUnits);
    EXPECT_EQ(record.m_channel_ids, (std::vector<int>{42, 43}));
    // Without a usable range the cursors say nothing about absolute values, so 110 is kept instead
    // of being recomputed. The NaN is stored as 0.
    EXPECT_EQ(record.m_calc_params, (std::vector<double>{0.0, 110.0, 0.0}));

    // No stored channel and no titles: -1, never an entry that does not exist.
    CTvxOnlineCalcData fresh = NewRecord(20);
    COnlineSetupValues empty = FillPVLoop(fresh, 1, {}, kRange);
    StorePVLoop(empty, kRange, fresh, nullptr, FakeUnits);
    EXPECT_EQ(fresh.m_channel_ids, (std::vector<int>{-1, -1}));
}

TEST(MetabolicSetup, NewDocumentBothSlots)
{
    CTvxOnlineCalcData b = NewRecord(13);
    // Fewer widths than the 13 results: storing extends the list, keeps the two given widths and
    // fills the rest with 100.
    b.m_column_widths = {70, 71};
    COnlineSetupValues v = FillMetabolic(b, 3, kTitles, kRange);
    ASSERT_EQ(v.m_result_labels.size(), 13u);
    EXPECT_EQ(v.m_result_labels[12], wxT("RR"));
    EXPECT_EQ(v.m_average, 10);
    StoreMetabolic(v, kRange, b, nullptr, FakeUnits);
    // The order is percentage flag, two thresholds, inhaled O2, inhaled CO2, weight and average.
    EXPECT_EQ(b.m_calc_params, (std::vector<double>{1.0, 25.0, 75.0, 21.0, 0.04, 100.0, 10.0}));
    EXPECT_EQ(b.m_calc_type, 3);
    EXPECT_EQ(b.m_export_choice, 0);
    EXPECT_EQ(b.m_selected_outputs, Indexes(13));
    ASSERT_EQ(b.m_column_widths.size(), 13u);
    EXPECT_EQ(b.m_column_widths[1], 71);
    EXPECT_EQ(b.m_column_widths[12], 100);

    CTvxOnlineCalcData m = NewRecord(12);
    COnlineSetupValues w = FillMetabolic(m, 4, kTitles, kRange);
    ASSERT_EQ(w.m_result_labels.size(), 12u);
    EXPECT_EQ(w.m_result_labels[11], wxT("Expired Vol."));
    StoreMetabolic(w, kRange, m, nullptr, FakeUnits);
    // Slot 4 has no thresholds, and the average comes first instead of last. An index into
    // m_calc_params is therefore valid only together with the slot.
    EXPECT_EQ(m.m_calc_params, (std::vector<double>{10.0, 21.0, 0.04, 100.0}));
    EXPECT_EQ(m.m_calc_type, 4);
}

TEST(MetabolicSetup, StoredValuesAndComputedChannel)
{
    CTvxOnlineCalcData record = NewRecord(13);
    record.m_channel_ids = {1, 2, 5};
    // Inhaled O2 of 0 lies outside its control's range; the weight has a fraction; an absolute
    // threshold far outside the range stays where it is (no limit in this dialog).
    record.m_calc_params = {0.0, 1000.0, 80.0, 0.0, 0.5, 72.8, 4.0};
    COnlineSetupValues v = FillMetabolic(record, 3, kTitles, kRange);
    EXPECT_FALSE(v.m_thresholds.m_percentage);
    // (1000 - 80) / 100 = 9.2, far beyond the visible ends at -1 and 1.
    EXPECT_FLOAT_EQ(v.m_thresholds.m_cursor[0], 9.2f);
    EXPECT_EQ(v.m_inhaled_o2, 21.0);
    // The weight control takes whole numbers, so 72.8 is shown as 72.
    EXPECT_EQ(v.m_weight, 72);
    EXPECT_EQ(v.m_average, 4);

    CCompChannelSettings settings;
    settings.m_param[1] = 3.0;
    settings.m_raw_ch[3] = 11;
    StoreMetabolic(v, kRange, record, &settings, FakeUnits);
    // The threshold went through a single-precision cursor, hence the wider tolerance than
    // elsewhere.
    EXPECT_NEAR(record.m_calc_params[1], 1000.0, 1e-3);
    EXPECT_EQ(record.m_calc_params[3], 21.0);
    EXPECT_EQ(record.m_calc_params[5], 72.8);  // untouched weight keeps its fraction
    // The computed channel receives the whole parameter list in m_extra_param. Its m_param entries
    // stay as they were, unlike in the PV loop dialog.
    EXPECT_EQ(settings.m_extra_param, record.m_calc_params);
    EXPECT_EQ(settings.m_raw_ch[0], 1);
    EXPECT_EQ(settings.m_raw_ch[1], 2);
    EXPECT_EQ(settings.m_raw_ch[2], 5);
    EXPECT_EQ(settings.m_raw_ch[3], 11);
    EXPECT_EQ(settings.m_param[1], 3.0);
    EXPECT_EQ(record.m_threshold_units, FakeUnits(1));

    // A weight that differs from the one shown replaces the stored value, fraction included.
    v.m_weight = 80;
    StoreMetabolic(v, kRange, record, nullptr, FakeUnits);
    EXPECT_EQ(record.m_calc_params[5], 80.0);

    EXPECT_TRUE(InhaledGasAcceptable(21.0, 0.04));
    // The two gases together reach 100 % here, which is refused.
    EXPECT_FALSE(InhaledGasAcceptable(99.0, 1.0));
}

TEST(OSBSetup, DefaultsStoredChannelsAndWholeNumbers)
{
    CTvxOnlineCalcData record = NewRecord(10);
    COnlineSetupValues v = FillOSB(record, kTitles);
    ASSERT_EQ(v.m_result_labels.size(), 10u);
    EXPECT_EQ(v.m_box[0].SelectedId(), 1);
    EXPECT_EQ(v.m_box[1].SelectedId(), 2);
    EXPECT_EQ(v.m_box[2].SelectedId(), 3);
    EXPECT_EQ(v.m_threshold, 60);
    EXPECT_EQ(v.m_tolerance, 1);
    StoreOSB(v, record, FakeUnits);
    // The third box's channel is stored first, followed by the first and second boxes. The two
    // units pointers follow this stored order, not the order of the boxes.
    EXPECT_EQ(record.m_channel_ids, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(record.m_calc_params, (std::vector<double>{0.0, 60.0, 1.0, 0.0}));
    EXPECT_EQ(record.m_calc_type, 5);
    EXPECT_EQ(record.m_threshold_units, FakeUnits(3));
    EXPECT_EQ(record.m_second_units, FakeUnits(1));

    // Ids the map lacks fall back to its first channel.
    COnlineSetupValues few = FillOSB(NewRecord(10), {{7, wxT("A")}, {2, wxT("B")}});
    // The first channel is the one with the lowest id: 2 comes before 7 although it was listed
    // second.
    EXPECT_EQ(few.m_box[0].SelectedId(), 2);
    EXPECT_EQ(few.m_box[1].SelectedId(), 2);
    EXPECT_EQ(few.m_box[2].SelectedId(), 2);

    record.m_calc_params = {0.0, 45.7, 3.2, 0.0};
    record.m_export_path = wxT("typed.csv");
    COnlineSetupValues s = FillOSB(record, kTitles);
    EXPECT_EQ(s.m_threshold, 45);
    EXPECT_EQ(s.m_tolerance, 3);
    StoreOSB(s, record, FakeUnits);
    // Unlike the metabolic weight, an untouched threshold loses its fraction: 45.7 is shown as 45
    // and stored as 45.
    EXPECT_EQ(record.m_calc_params[1], 45.0);
    EXPECT_EQ(record.m_export_path, wxT("typed.csv"));
}
