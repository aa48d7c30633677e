// The event editing rules: type ranges, cursor heights, loading and storing the controls, and the
// renumbering of sequence and event references on deletes.
#include "stimulator/CEventEditor.h"

#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ScaledChannel
{
    CChannelUnitsSettings units;
    std::unique_ptr<CDisplayChannel> channel;
    ScaledChannel(int index, double ymin, double ymax)
    {
        units.m_scale_min = ymin;
        units.m_scale_max = ymax;
        channel = std::make_unique<CDisplayChannel>(index, 0, &units, nullptr);
    }
};

} // namespace

TEST(EventEditorRules, TypesGiveLabelsRangesAndTheGraph)
{
    ScaledChannel ch(0, -1.0, 1.0);
    struct Case
    {
        int type;
        bool with_channel;
        const char* high_label;
        double min, max;
        bool graph;
    };
    const Case cases[] = {
        {0, true, "Threshold High Value", -5, 5, false},  {1, true, "Time ( sec)", 0, 100, false},
        {2, true, "Threshold High Value", -1, 1, true},   {5, true, "Threshold High Value", -1, 1, true},
        {3, false, "Threshold High Value", -5, 5, false}, {9, true, "Threshold High Value", -5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto range = CEventEditor::RangeFor(c.type, c.with_channel ? ch.channel.get() : nullptr, 0.0, 0.0);
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
        EXPECT_EQ(range.graph, c.graph);
        EXPECT_EQ(CEventEditor::Type(c.type).high_label, wxString::FromUTF8(c.high_label));
    }
    EXPECT_EQ(CEventEditor::Type(1).low_label, wxT("Count"));

    // Stored values outside the range widen it; values that are no number do not.
    const auto wide = CEventEditor::RangeFor(2, ch.channel.get(), 40.0, -3.0);
    EXPECT_EQ(wide.min, -3.0);
    EXPECT_EQ(wide.max, 40.0);
    const auto timed = CEventEditor::RangeFor(1, nullptr, 500.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(timed.min, 0.0);
    EXPECT_EQ(timed.max, 500.0);
}

TEST(EventEditorRules, CursorHeightsMapToValuesWithoutDividingByZero)
{
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(0.5, -1, 1), 0.5f);
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(-1, -1, 1), -1.0f);
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(2.5, 0, 10), -0.5f);
    // Outside the scale the cursor stands at the edge.
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(40, -1, 1), 1.0f);
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(-40, -1, 1), -1.0f);
    // An empty scale: the middle, and a drag gives Y min.
    EXPECT_FLOAT_EQ(CEventEditor::ValueToHeight(3, 2, 2), 0.0f);
    EXPECT_DOUBLE_EQ(CEventEditor::HeightToValue(0.7f, 2, 2), 2.0);
    EXPECT_DOUBLE_EQ(CEventEditor::HeightToValue(0.5f, -1, 1), 0.5);
    EXPECT_DOUBLE_EQ(CEventEditor::HeightToValue(-1.0f, 0, 10), 0.0);
    EXPECT_DOUBLE_EQ(CEventEditor::HeightToValue(1.0f, 0, 10), 10.0);
    // Single precision, shown without the float's binary tail.
    EXPECT_EQ(CEventEditor::HeightToValue(0.3f, -1, 1), 0.29999995);
    // A drag gives four significant digits of the span.
    EXPECT_EQ(CEventEditor::DraggedValue(0.3f, -1, 1), 0.3);
    EXPECT_EQ(CEventEditor::DraggedValue(0.12345f, 0, 1000), 562.0);
    EXPECT_EQ(CEventEditor::DraggedValue(0.5f, 2, 2), 2.0);
}

TEST(EventEditorRules, ControlsLoadAndStoreTheEvent)
{
    CEvent e;
    e.SetTrigType(3);
    e.Enable(true);
    e.SetHighValue(2.5);
    e.SetLowValue(-1.5);
    e.m_priority = 70;
    e.m_sequence = 1;
    e.SetCh(65);
    e.m_enable_events.set(0).set(2).set(31);
    e.m_disable_events.set(1);

    CEventEditor::Controls c = CEventEditor::Load(e, 2, 3);
    EXPECT_EQ(c.type, 3);
    EXPECT_EQ(c.sequence_entry, 2);
    EXPECT_EQ(c.enable_rows, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(c.disable_rows, (std::vector<bool>{false, true, false}));

    // A round trip with no channel entry selected keeps everything, the bit beyond the rows too.
    CEvent back = e;
    CEventEditor::Save(back, c);
    EXPECT_EQ(back.GetCh(), 65);
    EXPECT_EQ(back.m_enable_events, e.m_enable_events);
    EXPECT_EQ(back.m_disable_events, e.m_disable_events);
    EXPECT_EQ(back.m_sequence, 1);
    EXPECT_EQ(back.m_priority, 70);

    c.enable_rows = {false, true, false};
    c.sequence_entry = 0;
    c.channel_selected = true;
    c.channel = 2;
    CEventEditor::Save(back, c);
    EXPECT_EQ(back.m_enable_events, std::bitset<32>().set(1).set(31));
    EXPECT_EQ(back.m_sequence, -1);
    EXPECT_EQ(back.GetCh(), 2);

    // A sequence index past the end or below -1 shows and stores "Off".
    for (int bad : {2, 5, -2, -100}) {
        e.m_sequence = bad;
        CEvent stored = e;
        CEventEditor::Save(stored, CEventEditor::Load(e, 2, 3));
        EXPECT_EQ(stored.m_sequence, -1) << bad;
    }
    // The lists offer at most 32 rows.
    EXPECT_EQ(CEventEditor::Load(e, 0, 40).enable_rows.size(), 32u);
}

TEST(EventEditorRules, ChannelEntriesAndDisplayChannels)
{
    const std::map<int, wxString> titles{{0, wxT("A")}, {2, wxT("B")}, {65, wxT("Out")}};
    EXPECT_EQ(CEventEditor::ChannelEntry(titles, -1), 0);
    EXPECT_EQ(CEventEditor::ChannelEntry(titles, 65), 2);
    EXPECT_EQ(CEventEditor::ChannelEntry(titles, 3), -1);
    EXPECT_EQ(CEventEditor::ChannelEntry({}, -1), -1);
    ScaledChannel a(0, -1, 1), b(2, 0, 5);
    const std::vector<CDisplayChannel*> channels{a.channel.get(), nullptr, b.channel.get()};
    EXPECT_EQ(CEventEditor::FindDisplayChannel(channels, 2), b.channel.get());
    EXPECT_EQ(CEventEditor::FindDisplayChannel(channels, 7), nullptr);
}

TEST(EventEditorRules, DeletesRenumberTheReferences)
{
    std::vector<CEvent> events(4);
    events[0].m_sequence = 1;
    events[1].m_sequence = 2;
    events[2].m_sequence = 0;
    events[3].m_sequence = -1;
    CEventEditor::SequenceRemoved(events, 1);
    EXPECT_EQ(events[0].m_sequence, -1);
    EXPECT_EQ(events[1].m_sequence, 1);
    EXPECT_EQ(events[2].m_sequence, 0);
    EXPECT_EQ(events[3].m_sequence, -1);

    // Event 0 of three removed: bit 0 goes, bits 1 and 2 move to 0 and 1.
    std::vector<CEvent> rest(2);
    rest[0].m_enable_events = std::bitset<32>("111");
    rest[0].m_disable_events = std::bitset<32>("100");
    rest[1].m_enable_events = std::bitset<32>("001");
    CEventEditor::EventRemoved(rest, 0);
    EXPECT_EQ(rest[0].m_enable_events, std::bitset<32>("11"));
    EXPECT_EQ(rest[0].m_disable_events, std::bitset<32>("10"));
    EXPECT_EQ(rest[1].m_enable_events, std::bitset<32>());

    // In the middle and at the top of the set.
    rest[0].m_enable_events = std::bitset<32>("1011");
    CEventEditor::EventRemoved(rest, 1);
    EXPECT_EQ(rest[0].m_enable_events, std::bitset<32>("101"));
    rest[0].m_enable_events.reset().set(31).set(30);
    CEventEditor::EventRemoved(rest, 31);
    EXPECT_EQ(rest[0].m_enable_events, std::bitset<32>().set(30));
    CEventEditor::EventRemoved(rest, 40); // beyond the sets: nothing
    EXPECT_EQ(rest[0].m_enable_events, std::bitset<32>().set(30));
}
