// The spectrum window's view arithmetic: snapping, frequency range and scroll bar, power range.
#include "windows/SpectrumView.h"

#include <gtest/gtest.h>

using namespace spectrumview;

TEST(SpectrumSnap, SelectionsBecomeWholeSegments)
{
    struct Case
    {
        long c1, c2, n, points, want1, want2;
        bool snapped;
    };
    const Case cases[] = {
        {100, 2700, 1000, 5000, 100, 3100, true},  // 2.6 segments: up to 3
        {100, 2600, 1000, 5000, 100, 2100, true},  // 2.5 segments: down to 2
        {4700, 4900, 1000, 5000, 3999, 4999, true}, // short and near the end
        {100, 300, 1000, 5000, 100, 1100, true},    // short: one segment
        {0, 4600, 1000, 5000, 0, 4000, true},       // rounding up would leave the display
        {100, 300, 1000, 1000, 100, 300, false},    // one segment is the whole display
        {100, 300, 0, 1000, 100, 300, false},       // no segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c1 * 100000 + c.c2);
        long c1 = c.c1, c2 = c.c2;
        EXPECT_EQ(SnapCursors(c1, c2, c.n, c.points), c.snapped);
        EXPECT_EQ(c1, c.want1);
        EXPECT_EQ(c2, c.want2);
    }
}

TEST(SpectrumFrequency, HalfDoubleAndBetweenCursors)
{
    FrequencyView v{0.6, 1.0};
    DoubleFrequency(v);
    EXPECT_DOUBLE_EQ(v.from, 0.2);
    EXPECT_DOUBLE_EQ(v.to, 1.0);
    DoubleFrequency(v);
    EXPECT_DOUBLE_EQ(v.from, 0.0);
    EXPECT_DOUBLE_EQ(v.to, 1.0);
    HalfFrequency(v);
    EXPECT_DOUBLE_EQ(v.to, 0.5);

    // Bin k is drawn centred on k: the view runs from one cursor's bin to the other's.
    FrequencyBetween(v, 300, 100, 500); // crossed cursors are ordered
    EXPECT_DOUBLE_EQ(v.from, 0.2);
    EXPECT_DOUBLE_EQ(v.to, 0.6);
    FrequencyBetween(v, 250, 250, 500); // one bin keeps one bin's width, around its centre
    EXPECT_DOUBLE_EQ(v.from, 249.5 / 500);
    EXPECT_DOUBLE_EQ(v.to, 250.5 / 500);
    FrequencyBetween(v, 0, 0, 500);
    EXPECT_DOUBLE_EQ(v.from, 0.0);
    EXPECT_DOUBLE_EQ(v.to, 0.5 / 500);
    FrequencyBetween(v, 499, 520, 500); // a bin past the end is the last one
    EXPECT_DOUBLE_EQ(v.from, 498.5 / 500);
    EXPECT_DOUBLE_EQ(v.to, 499.5 / 500);
    const FrequencyView before = v;
    FrequencyBetween(v, 0, 10, 0);
    EXPECT_EQ(v.from, before.from);

    FrequencyFromAxis(v, 500, 0, 500);
    EXPECT_DOUBLE_EQ(v.from, 0.0);
    EXPECT_DOUBLE_EQ(v.to, 1.0);
    FrequencyFromAxis(v, 20, 20, 500); // no width: the view stays
    EXPECT_DOUBLE_EQ(v.to, 1.0);
    // 45 samples/s at 1-Hz bins: 22 bins of 1 Hz, the range ends at 22 Hz, not 22.5.
    EXPECT_DOUBLE_EQ(RangeHz(45, 45, 22), 22.0);
    EXPECT_DOUBLE_EQ(RangeHz(1000, 1000, 500), 500.0);
    EXPECT_DOUBLE_EQ(RangeHz(1000, 0, 0), 500.0); // no spectrum yet
    FrequencyFromAxis(v, 11, 0, RangeHz(45, 45, 22));
    EXPECT_DOUBLE_EQ(v.to, 0.5);
}

TEST(SpectrumFrequency, ScrollBarAndScrolling)
{
    FrequencyView v{0.25, 0.5};
    const ScrollSettings bar = FrequencyBar(v, 1000);
    EXPECT_EQ(bar.position, 250);
    EXPECT_EQ(bar.thumb, 250);
    EXPECT_EQ(bar.range, 1000);

    ScrollFrequency(v, Scroll::LineUp, 0, 1000);
    EXPECT_DOUBLE_EQ(v.from, 0.249);
    ScrollFrequency(v, Scroll::Other, 900, 1000); // past the end: the end stops at 1
    EXPECT_DOUBLE_EQ(v.to, 1.0);
    EXPECT_NEAR(v.from, 0.75, 1e-12);
    v = {0.0, 0.5};
    ScrollFrequency(v, Scroll::LineUp, 0, 1000);
    EXPECT_DOUBLE_EQ(v.from, 0.0);

    // Fewer than one segment per display: no range, scrolling changes nothing.
    EXPECT_EQ(FrequencyBar(v, 0.5).range, 0);
    ScrollFrequency(v, Scroll::LineDown, 0, 0.5);
    EXPECT_DOUBLE_EQ(v.from, 0.0);
    EXPECT_DOUBLE_EQ(v.to, 0.5);
    EXPECT_EQ(SegmentPoints(1000, 0.001), 1);
    EXPECT_EQ(SegmentPoints(0, 1), 0);
}

TEST(SpectrumPower, ZoomAutoscaleAndDrag)
{
    PowerView p{0, 1};
    ZoomPowerIn(p);
    EXPECT_DOUBLE_EQ(p.min, 0.25);
    EXPECT_DOUBLE_EQ(p.max, 0.75);

    const std::vector<double> spectrum = {0.5, 2.0, 1.0, 4.0};
    p = {1, 5};
    ZoomPowerOut(p, spectrum);
    EXPECT_DOUBLE_EQ(p.max, 4.4); // never above 1.1 x the maximum
    EXPECT_DOUBLE_EQ(p.min, -1.0);
    p = {3.9, 4.1};
    ZoomPowerOut(p, spectrum);
    EXPECT_DOUBLE_EQ(p.min, 0.4); // never above 0.8 x the minimum

    // The power axis starts at 0 whatever the smallest value; its top fits the bins drawn in the
    // view, a bin half inside it included (bins 1 and 2 whole, bin 3 from 2.5 to the edge at 3).
    EXPECT_TRUE(AutoscalePower(p, spectrum, {0.25, 0.75}));
    EXPECT_DOUBLE_EQ(p.max, 4.4);
    EXPECT_DOUBLE_EQ(p.min, 0.0);
    EXPECT_TRUE(AutoscalePower(p, spectrum, {0.45, 0.6})); // bin 2 alone (1.5 to 2.5)
    EXPECT_DOUBLE_EQ(p.max, 1.1);
    EXPECT_DOUBLE_EQ(p.min, 0.0);
    // No bins in view: the range stays.
    EXPECT_FALSE(AutoscalePower(p, spectrum, {1.5, 2.0}));
    EXPECT_FALSE(AutoscalePower(p, {}, {0, 1}));
    EXPECT_DOUBLE_EQ(p.max, 1.1);
    // A spectrum of zeros gets a range of some height.
    EXPECT_TRUE(AutoscalePower(p, {0.0, 0.0, 0.0}, {0, 1}));
    EXPECT_DOUBLE_EQ(p.max, 1.0);

    p = {1, 3};
    DragPower(p, 0.5);
    EXPECT_DOUBLE_EQ(p.min, 1.5);
    DragPower(p, -4);
    EXPECT_DOUBLE_EQ(p.min, 0.0);
    EXPECT_DOUBLE_EQ(p.max, 2.0);
}
