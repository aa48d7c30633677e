/*
 * Checks that calibration edits and the removal of a computed channel reach the right blocks,
 * settings and references. The calibration tests build a module of three ten-row blocks with a
 * known scale on analog channel 1, edit it through the data module, and compare the blocks' units,
 * the module-wide settings and stored samples with worked values. The removal test needs no
 * blocks: it plants computed channel ids in the settings, page list and events, deletes channels
 * and follows the renumbering. Where events are counted, the recorder is created before the edits
 * so that it sees them.
 */
#include "BlockEditFixture.h"

#include "common/Events.h"
#include "common/FunctionCatalogue.h"
#include "support/RecordingEvents.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace blockedittest;

namespace {

CChannelUnitsSettings Units(double slope, double offset, double min, double max)
{
    CChannelUnitsSettings u;
    u.m_cal_slope = slope;
    u.m_cal_offset = offset;
    u.m_scale_min = min;
    u.m_scale_max = max;
    return u;
}

// Three blocks of ten rows whose analog channel 1 has slope 2, offset 1 and range [-3, 5].
struct CalModule : EditModule
{
    CalModule() : EditModule({10, 10, 10})
    {
        for (CBlock& b : data.m_block_list)
            b.SetCalibrationFunction(Units(2.0, 1.0, -3.0, 5.0), 0, 1, false);
        // The module's own settings keep default units, so a test can tell an edit that reached
        // them from one that stayed in the blocks. Four entries make index 1 valid here and index
        // 6 out of range.
        data.m_acquisition_settings.m_analog_units.assign(4, CChannelUnitsSettings());
    }
    const CChannelUnitsSettings& BlockUnits(size_t b) { return Block(b).GetAcqSettings().m_analog_units[1]; }
};

} // namespace

TEST(CalibrationEdits, InvertingTwiceRestoresEveryBlock)
{
    testsupport::RecordingEvents events;
    CalModule m;
    std::vector<std::vector<float>> before;
    for (size_t b = 0; b < 3; ++b)
        before.push_back(m.Channel(b, 1));

    // Inverting negates slope and offset, and the range ends are negated and swapped so that the
    // minimum stays below the maximum: [-3, 5] becomes [-5, 3].
    EXPECT_EQ(m.data.InvertChannel(0, 1), 0);
    for (size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(m.BlockUnits(b).m_cal_slope, -2.0);
        EXPECT_EQ(m.BlockUnits(b).m_cal_offset, -1.0);
        EXPECT_EQ(m.BlockUnits(b).m_scale_min, -5.0);
        EXPECT_EQ(m.BlockUnits(b).m_scale_max, 3.0);
    }
    // One edit sends one event, however many blocks it changes.
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_DATA_CHANGED), 1);
    // The settings of later recordings are not inverted.
    EXPECT_EQ(m.data.m_acquisition_settings.m_analog_units[1].m_cal_slope, CChannelUnitsSettings().m_cal_slope);

    EXPECT_EQ(m.data.InvertChannel(0, 1), 0);
    for (size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(m.BlockUnits(b).m_cal_slope, 2.0);
        EXPECT_EQ(m.BlockUnits(b).m_scale_max, 5.0);
        const auto after = m.Channel(b, 1);
        ASSERT_EQ(after.size(), before[b].size());
        // The samples pass through two float conversions, so the tolerance grows with the value
        // and still leaves 1e-5 near zero.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], before[b][i], 1e-5 * (1.0 + std::abs(before[b][i])));
    }

    // While recording only the block being recorded changes.
    m.Record();
    EXPECT_EQ(m.data.InvertChannel(0, 1), 0);
    EXPECT_EQ(m.BlockUnits(0).m_cal_slope, 2.0);
    EXPECT_EQ(m.BlockUnits(2).m_cal_slope, -2.0);
    // Still 2, one for each of the earlier inversions: the one made while recording sends no
    // data-changed event.
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_DATA_CHANGED), 2);
}

TEST(CalibrationEdits, CalibrationReachesTheChosenBlocksAndSettings)
{
    const CChannelUnitsSettings u = Units(4.0, 0.5, -1.0, 1.0);
    struct Case
    {
        const char* what;
        int index;
        // Cursor positions counted over the rows of all blocks, in either order; -1 stands for no
        // cursor.
        long c1, c2;
        bool all, next, recording;
        // A nonzero code does not mean that nothing changed: index 6 gives 22 because the module's
        // settings lack it, yet all three blocks have been calibrated by then.
        int result;
        std::vector<bool> changed; // per block
        bool settings;
    };
    // With ten rows a block, positions 10 to 19 are the second block. Cursors 16 and 13 both lie
    // there; 13 and 25 reach into the third block, but only the second changes.
    const Case cases[] = {
        {"both cursors in the second block", 1, 16, 13, false, false, false, 0, {false, true, false}, false},
        {"selection reaching past its block", 1, 13, 25, false, false, false, 0, {false, true, false}, false},
        {"all blocks", 1, -1, -1, true, false, false, 0, {true, true, true}, false},
        {"next blocks", 1, -1, -1, true, true, false, 0, {true, true, true}, true},
        {"index beyond the module's settings", 6, -1, -1, true, true, false, 22, {true, true, true}, false},
        {"recording takes the settings", 1, -1, -1, false, false, true, 0, {false, false, true}, true},
        {"negative index", -1, 1, 2, true, true, false, 22, {false, false, false}, false},
        {"missing cursor", 1, -1, 5, false, true, false, 36, {false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh module, as an edit left over from an earlier case would already
        // show slope 4.
        CalModule m;
        if (c.recording)
            m.Record();
        const std::vector<float> before = m.Channel(1, 1);
        EXPECT_EQ(m.data.SetCalibrationFunction(u, 0, c.index, c.c1, c.c2, c.all, c.next), c.result);
        // A negative index would turn into a huge subscript, so that case looks at channel 0
        // instead, which must not have been calibrated either.
        const size_t index = static_cast<size_t>(std::max(c.index, 0));
        for (size_t b = 0; b < 3; ++b)
            EXPECT_EQ(m.Block(b).GetAcqSettings().m_analog_units[index].m_cal_slope == 4.0, c.changed[b]) << b;
        EXPECT_EQ(m.data.m_acquisition_settings.m_analog_units[1].m_cal_slope == 4.0, c.settings);
        // Row 3 of the middle block stands for the rest. The old offset and slope are undone
        // before the new ones apply: a stored 5 is (5 - 1) / 2 = 2 in raw units and becomes 0.5 +
        // 2 * 4 = 8.5.
        if (c.changed[1] && c.index == 1 && !c.recording) {
            // Stored samples are rescaled: v -> 0.5 + (v - 1) / 2 * 4.
            EXPECT_NEAR(m.Channel(1, 1)[3], 0.5 + (before[3] - 1.0) / 2.0 * 4.0, 1e-4);
        }
    }
}

// Computed channel k has the id 128 + k. Removing channel 0 therefore turns references to 128 into
// -1 and lowers higher ids by one, while ids below 128 stay as they are.
TEST(CalibrationEdits, DeleteCompChannelMovesLaterChannelsAndTheirReferences)
{
    testsupport::RecordingEvents events;
    CDataModule data;
    CAcquisitionSettings& s = data.m_acquisition_settings;
    s.m_comp_units.assign(3, CChannelUnitsSettings());
    s.m_comp_settings.assign(3, CCompChannelSettings());
    // The label and the slope k + 1 identify a channel after it has moved, and show whether
    // settings and units moved together.
    for (int k = 0; k < 3; ++k) {
        s.m_comp_settings[static_cast<size_t>(k)].m_label = wxString::Format(wxT("c%d"), k);
        s.m_comp_units[static_cast<size_t>(k)].m_cal_slope = k + 1;
    }
    // Channel 2 reads channels 0 and 1 and analog 3; a Channel Math on channel 1 reads 0 and 2
    // through E to H; a toolbar record reads channel 2.
    s.m_comp_settings[2].m_raw_ch[0] = 128;
    s.m_comp_settings[2].m_raw_ch[1] = 129;
    s.m_comp_settings[2].m_raw_ch[2] = 3;
    s.m_comp_settings[1].m_fn_type = COMP_FN_CHANNEL_MATH;
    s.m_comp_settings[1].m_extra_param = {128, 130, 2, 131};
    data.m_bp_data.m_channel_ids = {130, 0, 128};
    // The cross-time channel 2 is triggered by channel 1; the start trigger and an event watch
    // channel 2, another event channel 0.
    s.m_comp_settings[2].m_fn_type = COMP_FN_CROSS_TIME;
    s.m_comp_settings[2].m_param[3] = 129;
    s.m_trigger_channel = 130;
    data.m_events.resize(2);
    data.m_events[0].SetCh(130);
    data.m_events[1].SetCh(128);
    // Channel 129 is left off, and 131 and 255 belong to none of the three channels. Merely
    // shifting these bits would give 129, 130 and 254, not the expected 128 and 129.
    s.m_ch_displayed.reset();
    for (int id : {0, 128, 130, 131, 255})
        s.m_ch_displayed.set(static_cast<size_t>(id));

    // With three channels the valid indexes are 0 to 2; a refused call leaves the lists alone.
    EXPECT_EQ(data.DeleteCompChannel(3), 40);
    EXPECT_EQ(data.DeleteCompChannel(-1), 40);
    EXPECT_EQ(s.m_comp_units.size(), 3u);

    ASSERT_EQ(data.DeleteCompChannel(0), 0);
    ASSERT_EQ(s.m_comp_settings.size(), 2u);
    EXPECT_EQ(s.m_comp_settings[0].m_label, wxT("c1"));
    EXPECT_EQ(s.m_comp_settings[1].m_label, wxT("c2"));
    EXPECT_EQ(s.m_comp_units[0].m_cal_slope, 2.0);
    // The settings change that follows shows exactly the computed channels that remain.
    std::vector<int> shown;
    for (int id = 128; id < 256; ++id)
        if (s.m_ch_displayed.test(static_cast<size_t>(id)))
            shown.push_back(id);
    EXPECT_EQ(shown, (std::vector<int>{128, 129}));
    // References follow their channels; those to the removed channel are dropped.
    EXPECT_EQ(s.m_comp_settings[1].m_raw_ch[0], -1);
    EXPECT_EQ(s.m_comp_settings[1].m_raw_ch[1], 128);
    EXPECT_EQ(s.m_comp_settings[1].m_raw_ch[2], 3);
    EXPECT_EQ(s.m_comp_settings[0].m_extra_param, (std::vector<double>{-1, 129, 2, 130}));
    EXPECT_EQ(data.m_bp_data.m_channel_ids, (std::vector<int>{129, 0, -1}));
    EXPECT_EQ(s.m_comp_settings[1].m_param[3], 128.0);
    EXPECT_EQ(s.m_trigger_channel, 129);
    EXPECT_EQ(data.m_events[0].GetCh(), 129);
    EXPECT_EQ(data.m_events[1].GetCh(), -1);
    // The two refused calls sent nothing, so the single event is that of the successful deletion.
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_ACQ_SETTING_CHANGED), 1);

    // Deleting the channel that triggers the cross-time channel leaves it without a trigger.
    ASSERT_EQ(data.DeleteCompChannel(0), 0);
    // The former channel 2 is now at index 0. Its trigger was lowered from 129 to 128 by the first
    // deletion, and 128 is the id just removed.
    EXPECT_EQ(s.m_comp_settings[0].m_param[3], -1.0);
    EXPECT_EQ(s.m_comp_settings[0].m_raw_ch[1], -1);
}
