/*
 * Drives a computed channel from its settings to its published samples. NeedsUpdate compares two
 * settings records and a set of changed channel bits to tell whether a recomputation is due.
 * GetCompDisplayDataVector then reads its sources from the shared slots, bits and edge counts, and
 * writes its own entry back to them, so a channel fed by another has to be evaluated after it. The
 * last tests cover the choice of calculation by function and sub-function, for stored data and
 * while recording.
 */
#include "compute/CComputedDataChannel.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "model/CChannelUnitsSettings.h"

#include "CompSettingsText.h"
#include <support/TestSupport.h>

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <cmath>
#include <typeinfo>

// Each case changes one thing in a copy of the last settings or in the mask, so a wrong answer
// points to a single field. Label, rate and units do not force an update here; sources, function,
// expression, parameters 1 and up and the extras do.
TEST(CompChannelSettings, NeedsUpdate)
{
    struct Case
    {
        const char* name;
        void (*change)(CCompChannelSettings&, ChannelMask&);
        // Compared with the result of NeedsUpdate turned into a bool, so the test does not depend
        // on which nonzero value is returned.
        bool expected;
    };
    const Case cases[] = {
        {"nothing", [](CCompChannelSettings&, ChannelMask&) {}, false},
        {"label", [](CCompChannelSettings& s, ChannelMask&) { s.m_label = wxT("other"); }, false},
        {"rate", [](CCompChannelSettings& s, ChannelMask&) { s.m_param[0] = 1000.0; }, false},
        {"units", [](CCompChannelSettings& s, ChannelMask&) { s.m_units[1] = nullptr; }, false},
        {"unrelated bit", [](CCompChannelSettings&, ChannelMask& m) { m.set(7); }, false},
        {"NaN parameter", [](CCompChannelSettings& s, ChannelMask&) { s.m_param[2] = std::nan(""); }, true},
        {"parameter", [](CCompChannelSettings& s, ChannelMask&) { s.m_param[4] = 1.0; }, true},
        {"source B", [](CCompChannelSettings& s, ChannelMask&) { s.m_raw_ch[1] = 6; }, true},
        {"source B changed", [](CCompChannelSettings&, ChannelMask& m) { m.set(5); }, true},
        {"sub-function", [](CCompChannelSettings& s, ChannelMask&) { s.m_sub_fn_type = 1; }, true},
        {"expression", [](CCompChannelSettings& s, ChannelMask&) { s.m_fn_str = wxT("B"); }, true},
        {"extras longer", [](CCompChannelSettings& s, ChannelMask&) { s.m_extra_param.push_back(3.0); }, true},
        {"extra element", [](CCompChannelSettings& s, ChannelMask&) { s.m_extra_param[1] = 2.5; }, true},
    };
    CChannelUnitsSettings units;
    CCompChannelSettings last;
    last.m_raw_ch[0] = 0;
    // Source 5 is what separates two mask cases: bit 7 belongs to no source and gives false, bit 5
    // belongs to this one and gives true.
    last.m_raw_ch[1] = 5;
    last.m_raw_ch[2] = 300; // kept as read, never indexes the set
    last.m_extra_param = {1.0, 2.0};
    last.m_units[1] = &units;
    for (const Case& c : cases) {
        CCompChannelSettings incoming = last;
        ChannelMask mask;
        c.change(incoming, mask);
        EXPECT_EQ(last.NeedsUpdate(incoming, mask) != 0, c.expected) << c.name;
    }
}

TEST(CompChannelSettings, ColonsAndLineBreaksDoNotShiftFields)
{
    CCompChannelSettings s;
    s.m_fn_type = 6;
    s.m_label = wxT("P.Rate(LV: P)");
    s.m_fn_str = wxT("A*2: B\nC");
    s.m_raw_ch[1] = 4;
    s.m_param[1] = 0.25;
    const std::string text = BlockOf(s);
    CCompChannelSettings back;
    ASSERT_EQ(ReadFrom(back, text), 1);
    EXPECT_EQ(back.m_fn_type, 6);
    // Colons are escaped and come back; a line break becomes a blank.
    EXPECT_EQ(back.m_label, wxT("P.Rate(LV: P)"));
    EXPECT_EQ(back.m_fn_str, wxT("A*2: B C"));
    EXPECT_EQ(back.m_raw_ch[1], 4);
    EXPECT_EQ(back.m_param[1], 0.25);
    // Writing the record again must give the same text, which shows that the escaping is stable: a
    // second pass neither escapes twice nor loses a colon.
    EXPECT_EQ(BlockOf(back), text);
}

TEST(CompChannelSettings, ReusedRecordCarriesMissingLinesAndCrLf)
{
    CCompChannelSettings s;
    ASSERT_EQ(ReadFrom(s, "    FUNCTION: 1: 2:  Rate(ECG): A:\r\n    RAW_DATA_CH: 3: 4: -1: -1:\r\n"
                          "    EXTRA_PARAM: 5.0000000000000000:\r\n  END_COMP_CHANNEL_SETTING\r\n"),
              1);
    EXPECT_EQ(s.m_label, wxT("Rate(ECG)"));
    EXPECT_EQ(s.m_raw_ch[1], 4);
    // The second block has no RAW_DATA_CH and no EXTRA_PARAM line: the sources carry over, the
    // extras are cleared.
    ASSERT_EQ(ReadFrom(s, "    FUNCTION: 0: 0: Raw: A:\n  END_COMP_CHANNEL_SETTING\n"), 1);
    EXPECT_EQ(s.m_fn_type, 0);
    EXPECT_EQ(s.m_raw_ch[0], 3);
    EXPECT_TRUE(s.m_extra_param.empty());
    // A block cut off after its first line: what was read stays, 1 is returned.
    ASSERT_EQ(ReadFrom(s, "    FUNCTION: 4: 1: Vol: A:\n    RAW_DATA_CH: 9:"), 1);
    EXPECT_EQ(s.m_fn_type, 4);
    EXPECT_EQ(s.m_raw_ch[0], 9);
    // The cut line held one value, so only the first source is replaced; the second still has the
    // 4 from the first block, two reads earlier.
    EXPECT_EQ(s.m_raw_ch[1], 4);

    // A line of 5000 values must arrive whole, so the reader may not work with a fixed line length
    // or a fixed number of extras.
    std::string many = "    EXTRA_PARAM:";
    for (int k = 0; k < 5000; ++k)
        many += " 1.5:";
    ASSERT_EQ(ReadFrom(s, many + "\n  END_COMP_CHANNEL_SETTING\n"), 1);
    EXPECT_EQ(s.m_extra_param.size(), 5000u);

    const CCompChannelSettings before = s;
    // The reference makes the next line a self-assignment, which must leave all 5000 extras in
    // place; the copy taken before serves as the comparison.
    CCompChannelSettings& self = s;
    s = self;
    EXPECT_EQ(BlockOf(s), BlockOf(before));
}

namespace {

// The state that channels share while one block of data is evaluated. The slots hold plain
// pointers and own nothing, so each source deque must outlive its use here. Assigning a fresh
// Block() clears slots, bits and edge counts together.
struct Block
{
    ChannelSlots channels = ChannelSlots(256, nullptr);
    ChannelMask changed;
    std::vector<int> edges = std::vector<int>(256, 0);
};

} // namespace

TEST(ComputedChannel, RawCopyCalibratedAndNotRecomputed)
{
    std::deque<float> source;
    for (int k = 0; k < 1000; ++k)
        source.push_back(static_cast<float>(k));
    Block b;
    b.channels[0] = &source;
    b.edges[0] = 3;
    CComputedDataChannel ch(128);
    // Gain 2 and offset 1 for channel 128: the source value 10 is published as 10 * 2 + 1 = 21,
    // and later -100 as -100 * 2 + 1 = -199.
    ch.SetCalibration(128, 2.0, 1.0);
    CCompChannelSettings s;
    s.m_raw_ch[0] = 0;
    // The requested count of 1200 is more than the source holds, so the result stops at the
    // source's 1000 samples. The last argument, true, asks for a computation although no changed
    // bit is set.
    EXPECT_EQ(ch.GetCompDisplayDataVector(s, 50.0, b.channels, b.changed, 1200, b.edges.data(), true), 0);
    ASSERT_EQ(ch.GetSamples().size(), 1000u);
    EXPECT_EQ(ch.GetSamples()[10], 21.0f);
    EXPECT_EQ(b.channels[128], &ch.GetSamples());
    EXPECT_TRUE(b.changed.test(128));
    EXPECT_EQ(b.edges[128], 3);
    EXPECT_EQ(ch.GetSettings().m_param[0], 50.0);

    // Same settings, nothing changed: no recomputation, only publishing and the own bit.
    source[10] = -100.0f;
    // The slot is cleared to show that a call without recomputation still publishes the channel's
    // own samples.
    b.channels[128] = nullptr;
    EXPECT_EQ(ch.GetCompDisplayDataVector(s, 50.0, b.channels, b.changed, 1200, b.edges.data(), false), 0);
    EXPECT_EQ(ch.GetSamples()[10], 21.0f);
    EXPECT_EQ(b.channels[128], &ch.GetSamples());
    // The bit was raised by the first call and is still set in the shared mask, so the skipped
    // computation has to clear it. Left set, it would make dependent channels recompute for
    // nothing.
    EXPECT_FALSE(b.changed.test(128));
    // Raising the source's bit recomputes.
    b.changed.set(0);
    ch.GetCompDisplayDataVector(s, 50.0, b.channels, b.changed, 1200, b.edges.data(), false);
    EXPECT_EQ(ch.GetSamples()[10], -199.0f);
}

TEST(ComputedChannel, VanishedOrLaterSourceEmptiesAndRaisesTheBit)
{
    std::deque<float> source(100, 1.0f);
    Block b;
    b.channels[0] = &source;
    CComputedDataChannel first(128), second(129);
    CCompChannelSettings s0, s1;
    s0.m_raw_ch[0] = 0;
    s1.m_raw_ch[0] = 128;
    // Order matters: this call publishes slot 128, which the second channel reads as its source in
    // the next call.
    first.GetCompDisplayDataVector(s0, 100.0, b.channels, b.changed, 100, b.edges.data(), true);
    second.GetCompDisplayDataVector(s1, 100.0, b.channels, b.changed, 100, b.edges.data(), true);
    ASSERT_EQ(second.GetSamples().size(), 100u);

    // The recorded source is gone: the first channel empties and says so, the second follows.
    b = Block();
    // Only the source's bit is raised by hand. It makes the first channel recompute, find its slot
    // null and raise bit 128, and that bit in turn makes the second channel recompute.
    b.changed.set(0);
    first.GetCompDisplayDataVector(s0, 100.0, b.channels, b.changed, 100, b.edges.data(), false);
    EXPECT_TRUE(first.GetSamples().empty());
    EXPECT_TRUE(b.changed.test(128));
    EXPECT_EQ(b.channels[128], nullptr);
    second.GetCompDisplayDataVector(s1, 100.0, b.channels, b.changed, 100, b.edges.data(), false);
    EXPECT_TRUE(second.GetSamples().empty());

    // A source of higher index is not published yet: the channel is empty.
    CComputedDataChannel early(130);
    CCompChannelSettings s2;
    s2.m_raw_ch[0] = 131;
    b.channels[0] = &source;
    early.GetCompDisplayDataVector(s2, 100.0, b.channels, b.changed, 100, b.edges.data(), true);
    EXPECT_TRUE(early.GetSamples().empty());
    // Ids outside the channel space are no sources.
    s2.m_raw_ch[0] = 4000;
    early.GetCompDisplayDataVector(s2, 100.0, b.channels, b.changed, 100, b.edges.data(), true);
    EXPECT_TRUE(early.GetSamples().empty());
}

TEST(ComputedChannel, PercentThresholdsAndStatus)
{
    CChannelUnitsSettings units;
    units.m_scale_max = 5.0;
    units.m_scale_min = -5.0;
    std::deque<float> source(100, 0.0f);
    Block b;
    b.channels[0] = &source;
    CComputedDataChannel ch(128);
    CCompChannelSettings s;
    s.m_fn_type = 1;
    s.m_raw_ch[0] = s.m_raw_ch[1] = 0;
    // A level of 50 percent on the scale -5 … 5 is 0, and the 10 percent in the next parameter
    // spreads the two thresholds to 0.5 and -0.5.
    s.m_param[3] = 50.0;
    s.m_param[4] = 10.0;
    s.m_units[1] = &units;
    ch.GetCompDisplayDataVector(s, 100.0, b.channels, b.changed, 100, b.edges.data(), true);
    // The thresholds are read from the record passed in, not from the channel's copy: the call
    // writes them into the caller's settings.
    EXPECT_DOUBLE_EQ(s.m_param[1], 0.5);
    EXPECT_DOUBLE_EQ(s.m_param[2], -0.5);

    // A member's positive status empties the channel and is returned.
    CCompChannelSettings eeg;
    eeg.m_fn_type = 12;
    eeg.m_sub_fn_type = 7;
    eeg.m_raw_ch[0] = 0;
    EXPECT_EQ(ch.GetCompDisplayDataVector(eeg, 50.0, b.channels, b.changed, 100, b.edges.data(), true), 34);
    EXPECT_TRUE(ch.GetSamples().empty());
    EXPECT_EQ(b.channels[128], nullptr);
}

TEST(ComputedChannel, PeriodicMaxSlopeStoredButNotOnline)
{
    // A ramp of slope 1 per sample with a detector pulse every 100 samples.
    std::deque<float> a, det;
    for (int k = 0; k < 1000; ++k) {
        a.push_back(static_cast<float>(k % 100));
        det.push_back(k % 100 < 50 ? 1.0f : 0.0f);
    }
    Block b;
    b.channels[0] = &a;
    b.channels[1] = &det;
    CCompChannelSettings s;
    s.m_fn_type = 1;
    s.m_sub_fn_type = 6;
    s.m_raw_ch[0] = 0;
    s.m_raw_ch[1] = 1;
    // Both thresholds lie between the detector's levels 0 and 1, so each pulse crosses them once
    // on the way up and once on the way down.
    s.m_param[1] = 0.5;
    s.m_param[2] = 0.4;
    s.m_param[3] = s.m_param[4] = -1.0;
    CComputedDataChannel ch(128);
    ASSERT_EQ(ch.GetCompDisplayDataVector(s, 100.0, b.channels, b.changed, 1000, b.edges.data(), true), 0);
    ASSERT_EQ(ch.GetSamples().size(), 1000u);
    EXPECT_FLOAT_EQ(ch.GetSamples()[500], 100.0f); // slope 1 per sample at 100 per second

    ch.SetOnlineCompChannelSettings(s, 100.0);
    // Must come before the typeid check, because typeid of a dereferenced null pointer of a
    // polymorphic class throws instead of failing the test.
    ASSERT_NE(ch.GetOnlineFn(), nullptr);
    EXPECT_EQ(typeid(*ch.GetOnlineFn()), typeid(CTvxOnlineGenericFn));
    // A row of threes, so that the 0 expected from the generic calculator cannot simply be an
    // input passed through.
    std::vector<float> row(256, 3.0f);
    EXPECT_EQ(ch.GetOnlineFn()->Eval(row.data()), 0.0f);
}

TEST(ComputedChannel, StoredDispatchTable)
{
    using C = CComputedDataChannel;
    struct Row
    {
        int fn, sub;
        C::StoredMember member;
    };
    // The sub-function decides within some functions: 7/1 is the notch and 7/0 the plain filter,
    // 12/7 is power and 12/6 a filter. Unknown functions such as 21 and -1 map to NONE.
    const Row rows[] = {
        {0, 5, C::RAW},          {1, 3, C::PERIODIC},     {2, 1, C::INTEGRAL},      {3, 0, C::DERIVATIVE},
        {4, 3, C::VO2_VCO2},     {4, 4, C::VO2_VCO2},     {4, 5, C::RER},           {4, 6, C::ENERGY},
        {4, 0, C::SPIROMETER},   {4, 8, C::SPIROMETER},   {5, 0, C::ARITHMETIC},    {6, 0, C::ARITHMETIC},
        {7, 1, C::NOTCH_FILTER}, {7, 0, C::FILTER},       {8, 0, C::FILTER},        {9, 0, C::AUTOCORRELATION},
        {10, 0, C::POWER},       {11, 4, C::CARDIAC},     {11, 8, C::CARDIAC_MOBD}, {11, 6, C::HRV},
        {12, 6, C::FILTER},      {12, 7, C::POWER},       {13, 0, C::GAIN_TELEGRAPH}, {14, 0, C::DIGITAL_INPUT},
        {14, 2, C::DIGITAL_FUNCTION}, {15, 0, C::CROSS_TIME}, {16, 0, C::TEMPLATE}, {17, 5, C::PVLOOP_STRESS},
        {17, 1, C::PVLOOP_VOLUME}, {17, 2, C::PVLOOP_ADMITTANCE}, {18, 0, C::TIME_SHIFT}, {19, 2, C::EVENT_MARKER},
        {20, 1, C::SONOMICROMETRY}, {100, 3, C::PVLOOP_TOOLBAR}, {101, 0, C::BP_TOOLBAR}, {102, 0, C::MB_TOOLBAR},
        {103, 0, C::MC_TOOLBAR}, {21, 0, C::NONE}, {-1, 0, C::NONE},
    };
    for (const Row& r : rows)
        EXPECT_EQ(C::StoredMemberFor(r.fn, r.sub), r.member) << r.fn << "/" << r.sub;

    // A function without its member in this build leaves the channel empty with status 0.
    std::deque<float> source(50, 1.0f);
    Block b;
    b.channels[0] = &source;
    CCompChannelSettings s;
    s.m_fn_type = 21;
    s.m_raw_ch[0] = 0;
    CComputedDataChannel ch(128);
    EXPECT_EQ(ch.GetCompDisplayDataVector(s, 100.0, b.channels, b.changed, 50, b.edges.data(), true), 0);
    EXPECT_TRUE(ch.GetSamples().empty());
}
