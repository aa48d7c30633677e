// The voltmeter's visibility requests, the view's show flags and the cell and column limits.
#include "windows/VoltmeterLogic.h"

#include "model/CMainWinChView.h"

#include <gtest/gtest.h>

using namespace voltmeter;

TEST(VoltmeterLogic, ModesFlagsAndLimits)
{
    struct Case
    {
        bool shown;
        int mode;
        bool expected;
    };
    // Mode -1 toggles the current state, 0 hides, and 1 and 7 both show; -2 must not open a hidden
    // voltmeter.
    for (const Case& c : {Case{false, -1, true}, Case{true, -1, false}, Case{true, 0, false}, Case{false, 1, true},
                          Case{true, 7, true}, Case{false, -2, false}})
        EXPECT_EQ(ApplyMode(c.shown, c.mode), c.expected) << c.shown << " " << c.mode;

    CMainWinChView view;
    bool volt = ApplyMode(false, -1);
    StoreFlags(&view, false, volt);
    EXPECT_EQ(view.m_show_flags, 2);
    volt = ApplyMode(volt, -1);
    // Storing again must clear the voltmeter's 2 as well as set the online XY's 1, so the flags
    // read 1, not 3.
    StoreFlags(&view, true, volt);
    EXPECT_EQ(view.m_show_flags, 1);
    EXPECT_TRUE(OnlineXYShown(view.m_show_flags));
    EXPECT_FALSE(VoltmeterShown(view.m_show_flags));
    // A null view must be tolerated.
    StoreFlags(nullptr, true, true);

    EXPECT_EQ(CellsShown(17), 16);
    EXPECT_EQ(CellsShown(0), 0);
    EXPECT_EQ(CellsShown(4), 4);
    // Unlike the cell count, cut to its limit of 16, an unusable column count falls back to 1: 5
    // gives 1.
    EXPECT_EQ(MenuColumns(3), 3);
    EXPECT_EQ(MenuColumns(0), 1);
    EXPECT_EQ(MenuColumns(5), 1);
}
