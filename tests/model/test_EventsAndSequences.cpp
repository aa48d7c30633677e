/*
 * Checks trigger events and output sequences in two ways: as text that is written, compared byte
 * for byte and read back, and as run-time objects that decide when to fire and which digital
 * outputs to set. An event keeps its state between CheckEvent calls, so the firing tests feed rows
 * in order and build a new event for each case. Sequences are read one block per call from a
 * shared input, whose position carries over from one call to the next until the closing line
 * returns 0. The event and sequence readers and writers tested here return 1 for success and 0
 * when nothing was read.
 */
#include "common/CLocaleTextStream.h"
#include "model/CEvent.h"
#include "model/COutputSequence.h"
#include "model/SectionTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using sectiontest::TextInput;
using sectiontest::Written;

namespace {

// Fills the fields that go into an event line, apart from the disable mask, which the line test
// expects to be all zeros. The run-time counts and the rate are left to the tests that need them.
CEvent ExampleEvent()
{
    CEvent e;
    e.m_ch = 3;
    e.m_trig_type = 2;
    e.m_high_value = 1.5;
    e.m_low_value = -0.5;
    e.m_enabled = true;
    e.m_sequence = 1;
    e.m_priority = 50;
    e.m_enable_events.set(0);
    e.m_name = wxT("rise");
    return e;
}

} // namespace

TEST(Event, ExampleLineByteForByteAndBack)
{
    const CEvent e = ExampleEvent();
    const std::string line = Written([&](wxOutputStream& out) {
        wxCLocaleTextOutputStream text(out);
        EXPECT_EQ(e.WriteEvent(text), 1);
    });
    // Masks are written with the highest bit first, so bit 0 of the enable mask is the last of its
    // 32 digits. A comma and two blanks follow each field, the name included.
    EXPECT_EQ(line, "BEGIN_EVENT:3,  2,  1.5000000000000000,  -0.5000000000000000,  1,  1,  50,  "
                    "00000000000000000000000000000001,  00000000000000000000000000000000,  rise,  \n");
    CEvent back;
    // The rate is not part of the line. Setting it beforehand makes it visible that ReadEvent does
    // not reset it, unlike the fields that are missing from a short line.
    back.m_rate = 250.0;
    TextInput in(line);
    wxCLocaleTextInputStream text(in);
    EXPECT_EQ(back.ReadEvent(text), 1);
    EXPECT_EQ(back.m_ch, 3);
    EXPECT_EQ(back.m_trig_type, 2);
    EXPECT_EQ(back.m_high_value, 1.5);
    EXPECT_EQ(back.m_low_value, -0.5);
    EXPECT_TRUE(back.m_enabled);
    EXPECT_EQ(back.m_sequence, 1);
    EXPECT_EQ(back.m_priority, 50);
    EXPECT_EQ(back.m_enable_events, std::bitset<32>(1));
    EXPECT_EQ(back.m_disable_events, std::bitset<32>(0));
    // The name comes back as it was written; the rate is left alone.
    EXPECT_EQ(back.m_name, wxT("rise"));
    EXPECT_EQ(back.m_rate, 250.0);

    // Every name survives any number of saves: separators, blanks of its own and no text at all.
    for (const wxString& name : {wxString(wxT("a:b;c,d")), wxString(wxT("  two blanks  ")), wxString(wxT(",")),
                                 wxString(wxT("ends with,  ")), wxString(), wxString::FromUTF8("Dosis µg")}) {
        // The event just read is what the next pass saves, so a reader that trimmed or added a
        // single blank would drift further with each save. The name "ends with,  " closes with the
        // very characters the writer puts after a field, so exactly one such ending may be
        // removed.
        CEvent e2 = e;
        e2.m_name = name;
        for (int save = 0; save < 3; ++save) {
            const std::string text = Written([&](wxOutputStream& out) {
                wxCLocaleTextOutputStream stream(out);
                e2.WriteEvent(stream);
            });
            CEvent read;
            // ReadEventFromString takes the line without its line break, so the last byte is cut
            // off first.
            ASSERT_EQ(read.ReadEventFromString(wxString::FromUTF8(text.substr(0, text.size() - 1))), 1);
            EXPECT_EQ(read.m_name, name) << text;
            // The disable mask stands directly before the name and would be the first field to
            // suffer if separators in the name were counted as field borders.
            EXPECT_EQ(read.m_disable_events, e2.m_disable_events) << text;
            e2 = read;
        }
    }
}

TEST(Event, ShortLinesTakeTheDefaultsAndMasksReadOnlyOnes)
{
    CEvent e;
    // The line breaks off after two fields; the rest take defaults, among them priority 50 and the
    // name "event".
    EXPECT_EQ(e.ReadEventFromString(wxT("BEGIN_EVENT:  4,  1,  ")), 1);
    EXPECT_EQ(e.m_ch, 4);
    EXPECT_EQ(e.m_trig_type, 1);
    EXPECT_EQ(e.m_high_value, 0.0);
    EXPECT_FALSE(e.m_enabled);
    EXPECT_EQ(e.m_sequence, 0);
    EXPECT_EQ(e.m_priority, 50);
    EXPECT_TRUE(e.m_enable_events.none());
    EXPECT_EQ(e.m_name, wxT("event"));

    // The bare keyword still counts as an event. Its channel becomes 0, not the 4 left from the
    // call before.
    EXPECT_EQ(e.ReadEventFromString(wxT("BEGIN_EVENT")), 1);
    EXPECT_EQ(e.m_ch, 0);

    // In a mask any character other than '1' reads as 0 but keeps its place: "1x1" gives the same
    // bits as "101", which is 5.
    EXPECT_EQ(e.ReadEventFromString(wxT("BEGIN_EVENT:1,2,0,0,1,3,7,101,1x1")), 1);
    EXPECT_EQ(e.m_enable_events, std::bitset<32>(0b101));
    EXPECT_EQ(e.m_disable_events, std::bitset<32>(0b101));
    EXPECT_EQ(e.m_name, wxT("event"));

    // A line without the keyword returns 0 yet does not leave the event untouched: the channel
    // goes to -1.
    EXPECT_EQ(e.ReadEventFromString(wxT("no keyword")), 0);
    EXPECT_EQ(e.m_ch, -1);
}

TEST(Event, CopyingKeepsTheDefinitionButNotTheRunTimeCounts)
{
    CEvent e = ExampleEvent();
    e.m_count = 7;
    e.m_rate = 1000.0;
    e.m_repeats_left = 4;
    // The copy constructor starts the run-time fields afresh: count 7 becomes 0, rate 1000 becomes
    // 100 and the repeats left go from 4 to 1.
    const CEvent copy(e);
    EXPECT_EQ(copy.m_name, wxT("rise"));
    EXPECT_EQ(copy.m_count, 0);
    EXPECT_EQ(copy.m_rate, 100.0);
    EXPECT_EQ(copy.m_repeats_left, 1);
    CEvent assigned;
    assigned.m_count = 3;
    // Assignment differs from construction here: the target takes over the definition but keeps
    // its own count of 3, neither the source's 7 nor 0.
    assigned = e;
    EXPECT_EQ(assigned.m_ch, 3);
    EXPECT_EQ(assigned.m_count, 3);
}

TEST(OutputSequence, WritesAndReadsTheExampleSequence)
{
    COutputSequence s;
    s.m_name = wxT("S");
    s.m_repeat = 2;
    s.m_state_ids = {32000, 37500, 1};
    const std::string text = Written([&](wxOutputStream& out) {
        wxCLocaleTextOutputStream t(out);
        EXPECT_EQ(s.WriteSequence(t), 1);
    });
    EXPECT_EQ(text, "BEGIN_SEQUENCE:S\n\tREPEAT:2\n\tSTATES:32000, 37500, 1, \nEND_SEQUENCE\n");
    COutputSequence back;
    // One input serves both reads. The first call must stop right after END_SEQUENCE, so that the
    // second one finds the closing line.
    TextInput in(text + "END_ALL_SEQUENCES\n");
    EXPECT_EQ(back.ReadSequence(in), 1);
    EXPECT_EQ(back, s);
    // The next call meets the closing line: 0, and the sequence stays as it was.
    EXPECT_EQ(back.ReadSequence(in), 0);
    EXPECT_EQ(back, s);
}

TEST(OutputSequence, NamesHoldingTheKeywordsReadBackAsWritten)
{
    // Each name holds a keyword of the block; only a line's first word is a keyword.
    const wxString names[] = {wxT("REPEAT twice"), wxT("STATES A-B"), wxT("my END_SEQUENCE"), wxT("END_ALL_SEQUENCES?"),
                              wxT("BEGIN_SEQUENCE 2"), wxT("REPEAT")};
    // All blocks go into one text, so a name mistaken for a keyword would upset not just its own
    // block but also the ones read after it.
    std::string text;
    std::vector<COutputSequence> written;
    for (const wxString& name : names) {
        COutputSequence s;
        s.m_name = name;
        s.m_repeat = 3;
        s.m_state_ids = {36005, 7};
        text += Written([&](wxOutputStream& out) {
            wxCLocaleTextOutputStream t(out);
            s.WriteSequence(t);
        });
        written.push_back(s);
    }
    TextInput in(text + "END_ALL_SEQUENCES\n");
    for (const COutputSequence& s : written) {
        COutputSequence back;
        EXPECT_EQ(back.ReadSequence(in), 1) << s.m_name;
        EXPECT_EQ(back, s) << s.m_name;
    }
    COutputSequence end;
    EXPECT_EQ(end.ReadSequence(in), 0);
}

TEST(OutputSequence, EmptyStatesLineAndIdsThatAreNotNumbers)
{
    COutputSequence s;
    // A states line with nothing on it is still a states line: the block is accepted with an empty
    // list, and a repeat of 0 is kept as it is.
    TextInput empty("BEGIN_SEQUENCE:none\n\tREPEAT:0\n\tSTATES:\nEND_SEQUENCE\n");
    EXPECT_EQ(s.ReadSequence(empty), 1);
    EXPECT_TRUE(s.m_state_ids.empty());
    EXPECT_EQ(s.m_repeat, 0);

    // An id counts only if the whole piece is a number that fits an int. So "word", "12x" and
    // 99999999999 are dropped without failing the block, while -3 stays.
    TextInput mixed("BEGIN_SEQUENCE:m\n\tSTATES:5, word, 12x, -3, 99999999999, 7, \nEND_SEQUENCE\n");
    EXPECT_EQ(s.ReadSequence(mixed), 1);
    EXPECT_EQ(s.m_state_ids, (std::vector<int>{5, -3, 7}));

    // A block without a states line gives 0 and changes nothing.
    COutputSequence kept = s;
    TextInput noStates("BEGIN_SEQUENCE:other\n\tREPEAT:9\nEND_SEQUENCE\n");
    EXPECT_EQ(s.ReadSequence(noStates), 0);
    EXPECT_EQ(s, kept);
}

TEST(OutputSequence, StatesAndMessages)
{
    COutputState state;
    EXPECT_FALSE(state.IsValid());
    state.m_kind = 37;
    state.m_value = 500;
    EXPECT_TRUE(state.IsValid());
    // The id joins both parts in one number: 37 * 1000 + 500 = 37500.
    EXPECT_EQ(state.GetId(), 37500);

    CSequenceMessage message;
    // A new message and a reset one differ: the keep mask starts with no bit set, and Reset sets
    // them all. As a cleared keep bit switches an output off, Reset must come first for a message
    // that should leave the outputs alone.
    EXPECT_TRUE(message.m_dout_keep.none());
    message.m_stim_requests[3] = 5;
    message.m_mark_ch = 2;
    message.Reset();
    EXPECT_TRUE(message.m_dout_keep.all());
    EXPECT_TRUE(message.m_dout_on.none());
    EXPECT_EQ(message.m_stim_requests[3], 0u);
    EXPECT_EQ(message.m_mark_ch, -2);
}

namespace {

// Runs the condition over one value per row on channel 3; returns the values it fired on.
std::vector<float> FiringValues(CEvent& ev, const std::vector<float>& values)
{
    std::vector<float> fired;
    // The row has 256 channels, and all except number 3 stay at 0. The event carries its state
    // from one value to the next, so the order of the values matters.
    std::vector<float> row(256, 0.0f);
    for (float v : values) {
        row[3] = v;
        if (ev.CheckEvent(row.data()))
            fired.push_back(v);
    }
    return fired;
}

} // namespace

TEST(Event, LevelEdgeAndWindowConditions)
{
    struct Case {
        long type;
        double high, low;
        std::vector<float> values, fired;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Type 2 fires on reaching the upper level and is armed again only below the lower one: after
    // 2.5 the 1.5 is not low enough, 0.8 is, so 2.1 fires. Type 3 mirrors this. Type 4 includes
    // both limits. Type 5 fires above the high or below the low value, so with high 0 and low 1
    // each value listed fires.
    const std::vector<Case> cases = {
        {2, 2.0, 1.0, {0.5f, 1.5f, 2.5f, 2.6f, 1.5f, 0.8f, 2.1f}, {2.5f, 2.1f}},
        {3, 2.0, 1.0, {2.5f, 1.5f, 0.5f, 0.4f, 3.0f, 0.9f}, {0.5f, 0.9f}},
        {4, 5.0, -5.0, {5.0f, -5.0f, 5.0001f, -5.0001f, 0.0f}, {5.0f, -5.0f, 0.0f}},
        {5, 0.0, 1.0, {-3.0f, 0.5f, 7.0f}, {-3.0f, 0.5f, 7.0f}},
        {5, 1.0, -1.0, {0.0f, 2.0f}, {2.0f}},
    };
    for (const Case& c : cases) {
        CEvent ev(1000.0, 3, c.type, c.high, c.low, true, 50);
        EXPECT_EQ(FiringValues(ev, c.values), c.fired) << "type " << c.type;
    }
    // A value that is not a number lies in the window.
    CEvent inWindow(1000.0, 3, 4, 1.0, -1.0, true, 50);
    // Comparisons with NaN are false, so it is neither above the high limit nor below the low one,
    // and the window condition holds.
    EXPECT_EQ(FiringValues(inWindow, {nan}).size(), 1u);
}

TEST(Event, TimedFiresEveryIntervalAndReloadsItsRepeats)
{
    std::vector<float> row(256, 0.0f);
    // For type 1 the high value is the interval in seconds and the low value the number of
    // repeats. At 1000 rows a second, 0.5 means 500 rows, and the event fires on the row after
    // them: 501, then 1002 and 1503.
    CEvent ev(1000.0, -1, 1, 0.5, 3.0, true, 50);
    std::vector<int> fired;
    // 3000 rows would leave room for five firings, so stopping at three shows that the event
    // disables itself. Its repeats are loaded again to 3, ready for the next time it is enabled.
    for (int r = 1; r <= 3000; ++r)
        if (ev.CheckEvent(row.data()))
            fired.push_back(r);
    EXPECT_EQ(fired, (std::vector<int>{501, 1002, 1503}));
    EXPECT_FALSE(ev.IsEnabled());
    EXPECT_EQ(ev.m_repeats_left, 3);

    // A repeat value of 0 means no limit: the event is still enabled after ten firings.
    CEvent endless(1000.0, -1, 1, 0.5, 0.0, true, 50);
    int count = 0;
    for (int r = 1; r <= 501 * 10; ++r)
        if (endless.CheckEvent(row.data())) {
            ++count;
            EXPECT_EQ(r % 501, 0);
        }
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(endless.IsEnabled());
}

TEST(Event, IdleConditionsAndChannelsOutsideTheRow)
{
    std::vector<float> row(256, 0.0f);
    // The value 0 lies within the window of both events, so only the disabled flag and type 0 hold
    // them back. Neither may count rows meanwhile.
    CEvent disabled(1000.0, 3, 4, 1.0, -1.0, false, 50);
    CEvent none(1000.0, 3, 0, 1.0, -1.0, true, 50);
    EXPECT_FALSE(disabled.CheckEvent(row.data()));
    EXPECT_FALSE(none.CheckEvent(row.data()));
    EXPECT_EQ(disabled.m_count, 0);
    EXPECT_EQ(none.m_count, 0);
    EXPECT_EQ(disabled.Enable(true), 0);
    EXPECT_TRUE(disabled.CheckEvent(row.data()));

    // Channel -1 tests 0; an id beyond the row never fires.
    CEvent zero(1000.0, -1, 4, 1.0, -1.0, true, 50);
    EXPECT_TRUE(zero.CheckEvent(row.data()));
    // The row ends at index 255, so 256 is the first index past it and must be turned down before
    // the row is accessed.
    CEvent outside(1000.0, 256, 5, 1.0, -1.0, true, 50);
    CEvent negative(1000.0, -7, 5, 1.0, -1.0, true, 50);
    EXPECT_FALSE(outside.CheckEvent(row.data()));
    EXPECT_FALSE(negative.CheckEvent(row.data()));
}

TEST(SequenceMessage, DigitalOutputsAfterAStep)
{
    struct Case
    {
        std::uint8_t current;
        std::uint32_t on, keep;
        int shift;
        std::uint8_t next;
    };
    // The next value keeps the current bits whose keep bit is set, adds the bits switched on, and
    // takes both masks shifted right. In the fifth row, keep 0xFFFFF0FF shifted by 8 ends in 0xF0
    // and clears the current 0x01; on 0x1000 becomes 0x10, which is the result.
    const Case cases[] = {
        {0x00, 0x00000005, 0xFFFFFFFF, 0, 0x05},
        {0x05, 0x00000000, 0xFFFFFFFE, 0, 0x04},  // a cleared keep bit switches off
        {0x0F, 0x00000000, 0xFFFFFFFF, 0, 0x0F},  // all kept, nothing on: left alone
        {0x00, 0x00000300, 0xFFFFFFFF, 8, 0x03},  // second device of a chain
        {0x01, 0x00001000, 0xFFFFF0FF, 8, 0x10},
        {0x00, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFF},  // kept to 8 bits
    };
    for (const Case& c : cases) {
        CSequenceMessage message;
        message.m_dout_on = c.on;
        message.m_dout_keep = c.keep;
        EXPECT_EQ(message.NextDoutValue(c.current, c.shift), c.next) << std::hex << c.on << " " << c.keep;
    }
    CSequenceMessage untouched;
    untouched.m_dout_on = 0;
    untouched.m_dout_keep = 0xFFFFFFFF;
    EXPECT_FALSE(untouched.ChangesOutputs());
    // Clearing just the top keep bit is enough to count as a change, so the check covers all 32
    // bits and not only the 8 of one device.
    untouched.m_dout_keep = 0x7FFFFFFF;
    EXPECT_TRUE(untouched.ChangesOutputs());
}
