/*
 * Pins values that other code shares: channel colours, numeric constants, the water vapour table
 * and the names of files. A constant compared with a literal here cannot be edited without
 * changing the literal too. The lookups by channel index and by temperature are also asked for
 * inputs outside their tables, where they must fall back to a fixed answer. The tests share no
 * state and can run in any order.
 */
#include "common/Constants.h"
#include "common/FileNames.h"
#include "common/SharedConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <wx/colour.h>

namespace {

TEST(SharedConstants, DefaultChannelColours)
{
    struct Case {
        int index;
        unsigned char r, g, b;
    };
    // Index 31 still has a colour of its own, while 32, 100 and -1 all expect the same blue (0, 0,
    // 255), the fallback for an index out of range.
    const Case cases[] = {
        {0, 128, 0, 0}, {1, 0, 0, 128}, {15, 150, 0, 150}, {18, 128, 128, 0}, {20, 128, 128, 0},
        {21, 128, 128, 128}, {31, 0, 32, 32}, {32, 0, 0, 255}, {100, 0, 0, 255}, {-1, 0, 0, 255},
    };
    for (const Case& c : cases)
    {
        const wxColour colour = DefaultChannelColour(c.index);
        EXPECT_EQ(colour, wxColour(c.r, c.g, c.b)) << c.index;
        EXPECT_EQ(colour.Alpha(), wxALPHA_OPAQUE);
    }
    EXPECT_EQ(GraphColor[18], GraphColor[20]);
    EXPECT_TRUE(RawChBarColor == wxColour(200, 200, 255));
    EXPECT_TRUE(DinChBarColor == wxColour(120, 120, 255));
    EXPECT_FALSE(SeqRunningColour == wxColour(0, 255, 1));
    EXPECT_EQ(Sweep_SelectColour.ToColour(), wxColour(100, 255, 100));
}

TEST(SharedConstants, Numbers)
{
    EXPECT_EQ(CHANNEL_START_INDEX[0], 0);
    EXPECT_EQ(CHANNEL_START_INDEX[1], 65);
    EXPECT_EQ(CHANNEL_START_INDEX[2], 96);
    EXPECT_EQ(CHANNEL_START_INDEX[3], 128);
    EXPECT_EQ(INVALID_VALUE, -1000000.0);
    EXPECT_EQ(SPIRO_COMPENSATION, 0.87);
    // A float widened to double: not the decimal 2.342.
    EXPECT_EQ(static_cast<double>(SoftwareVersion), static_cast<double>(2.342f));
    EXPECT_NE(static_cast<double>(SoftwareVersion), 2.342);
    // The float lies about 7.6e-9 above the decimal, far outside this tolerance, so turning the
    // constant into a double would fail here.
    EXPECT_NEAR(static_cast<double>(SoftwareVersion), 2.3420000076293945, 1e-15);
    EXPECT_STREQ(WEBVIDEOS, "");
}

TEST(SharedConstants, WaterVapourPressure)
{
    // A temperature is cut down to its whole degree, not rounded: 15.999 stays in row 0 (12.8) and
    // 39.5 falls in row 24 (52.4). NaN fails every ordered comparison, so a range check has to be
    // written to catch it before an index is made.
    const std::pair<double, double> cases[] = {
        {22.9, 19.8}, {22.0, 19.8}, {15.0, 12.8}, {15.999, 12.8}, {40.0, 55.3}, {39.5, 52.4},
        // Below the table: nothing.
        {14.999, 0.0}, {-10.0, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
        // Past the table's end: its last entry.
        {40.9, 55.3}, {41.0, 55.3}, {99.0, 55.3}, {std::numeric_limits<double>::infinity(), 55.3},
    };
    for (const auto& [celsius, mmHg] : cases)
        EXPECT_EQ(WaterVapourPressure(celsius), mmHg) << celsius;
    // The half degree tells truncation from rounding: 15.5 must give row 0, where rounding would
    // give row 1.
    for (int k = 0; k < HUMIDITY_TABLE_SIZE; ++k)
        EXPECT_EQ(WaterVapourPressure(15 + k + 0.5), humidity_table[k]);
}

TEST(FileNames, ExactNames)
{
    const std::pair<const char*, const char*> names[] = {
        {DATA_FILE, "data.txt"},
        {MARK_FILE, "marks.txt"},
        {BLK_SETTING_FILE, "blk_setting.txt"},
        {ACQ_SETTING_FILE, "acq_setting.txt"},
        {VIEWS_FILE, "Views.txt"},
        {INFO_FILE, "info.txt"},
        {JOURNAL_FILE, "journal.xml"},
        {OUT_SEQ_FILE, "out_seq.txt"},
        {PLAYBACK_FILE, "playback.txt"},
        {CONFIG_FILE, "plotrella.ini"},
        {CURSET_FILE, "cur_set.tvxset"},
        {CURRENT_TEMP_FILE_FOLDER, "cur_file"},
        {AUDIT_FILE, "audit.txt"},
    };
    for (const auto& [name, text] : names)
        EXPECT_STREQ(name, text);
    EXPECT_EQ(PathInFolder("/home/u/.plotrella", CONFIG_FILE), "/home/u/.plotrella/plotrella.ini");
    EXPECT_EQ(wxString("blk3/") + DATA_FILE, "blk3/data.txt");
}

} // namespace
