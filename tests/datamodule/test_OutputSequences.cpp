// Output states and sequences: the default table, the sequence file and the runner as the
// recording poll drives it.
#include "datamodule/CDataModule.h"

#include "DataModuleFixture.h"
#include "support/FakeUiServices.h"
#include "support/RecordingDevice.h"
#include "support/RecordingEvents.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

using namespace datamoduletest;
using testsupport::TextInput;

namespace {

// Builds a table entry whose id is kind * 1000 + index, so State(37, 250, ...) belongs under key
// 37250. The caller must put it under that key itself. An empty text is replaced by the label, so
// this helper cannot make a state with an empty text.
COutputState State(int kind, int index, const wxString& label, int mark_ch, const wxString& text = wxString())
{
    COutputState s;
    s.m_kind = kind;
    s.m_value = index;
    s.m_name = label;
    s.m_text = text.empty() ? label : text;
    s.m_mark_ch = mark_ch;
    return s;
}

// Lists state ids in the order they run. A repeat of 0 means endless, and any other count used
// here is the number of passes. The ids need not exist in the state table.
COutputSequence Sequence(std::vector<int> ids, int repeat, const wxString& name = wxT("S"))
{
    COutputSequence s;
    s.m_name = name;
    s.m_repeat = repeat;
    s.m_state_ids = std::move(ids);
    return s;
}

// Carries out what the module queued for its own handler (the GUI side's work).
void RunPending(CDataModule&)
{
    // A fatal assertion returns from this helper alone, so the calling test goes on. The check
    // comes first because the next line dereferences the application object.
    ASSERT_NE(wxAppConsole::GetInstance(), nullptr);
    wxAppConsole::GetInstance()->ProcessPendingEvents();
}

// A module recording at 1000 samples per second into one block, with a device double and a
// scripted user interface; the poll reads 125 rows at a time.
class RunnerTest : public ::testing::Test
{
protected:
    // Sets the numbers the runner tests count on: at 1000 samples per second one row lasts 1 ms,
    // so a default poll of 125 rows is 0.125 s and eight of them make one second. The block has
    // index 4 and 300 points, which is where a mark set by a poll lands. A nonzero m_record makes
    // the module queue DAC requests instead of passing them on at once.
    void SetUp() override
    {
        data.m_acquisition_module.AddDevice(&device); // the module owns it from here
        data.SetUiServices(&ui);
        data.m_acquisition_settings.m_speed = 1000.0;
        data.m_record = RECORD_RUNNING;
        CBlock block(4);
        block.SetNumPoints(300);
        data.m_block_list.push_back(block);
    }

    // Replaces the sequences and chooses the first one. Nothing is carried out until the next
    // Poll, so a test can still change the state table in between.
    void Run(std::vector<COutputSequence> sequences)
    {
        data.m_sequences = std::move(sequences);
        wxString label;
        data.SetCurrentSequence(label, 0);
    }

    // Returns 0 while a sequence runs and also when none is chosen. The poll that finds the last
    // pass finished returns -4 once and sets the current sequence to -1.
    int Poll(long rows = 125) { return data.PollOutputSequence(rows); }

    // A reference to a heap object, because SetUp hands ownership to the module. Nothing here may
    // delete it, and it must not be used after data is gone.
    testsupport::RecordingDevice& device = *new testsupport::RecordingDevice;
    testsupport::FakeUiServices ui;
    testsupport::RecordingEvents events;
    // Declared last so that it is destroyed first, while the user interface double it points to
    // still exists.
    CDataModule data;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Default table

TEST(OutputStates, DefaultTable)
{
    CDataModule data;
    // Samples the edges of the id ranges. The thousands give the kind and the rest the index:
    // 31027 is kind 31, index 27. For kinds 33 and 34 index 0 means all lines, so line D0 has
    // index 1 and D31 has index 32.
    const std::pair<int, const char*> labels[] = {
        {33000, "All On"},       {33001, "D0 On"},     {33032, "D31 On"},   {34000, "All Off"},
        {34032, "D31 Off"},      {32001, "Stop Recording"}, {32002, "Update"}, {0, "Fire"},
        {1, "Stop"},             {2, "Inc.  Pulse Amplitude"}, {31027, "Dec.  Num Trains"},
        {7023, "Dec.  Inter Step Duration"}, {36000, "Message 1"}, {36031, "Message 32"},
        {41000, "Sound 1"},      {42015, "Application 16"}, {35000, "Mark 1"},
    };
    for (const auto& [id, label] : labels) {
        ASSERT_EQ(data.m_states.count(id), 1u) << id;
        EXPECT_EQ(data.m_states.at(id).m_name, wxString::FromUTF8(label)) << id;
        EXPECT_EQ(data.m_states.at(id).GetId(), id);
    }
    // Ids just past a range, such as 33033 after D31 On, and gaps inside one: 10, 11 and 31010 lie
    // among the stimulator commands, and 32000 has no default entry although the runner knows it.
    for (int missing : {32000, 10, 11, 31010, 41016, 42016, 36032, 35032, 33033})
        EXPECT_EQ(data.m_states.count(missing), 0u) << missing;
    EXPECT_EQ(data.m_states.at(41000).m_text, wxT("Sound1.wav"));
    EXPECT_EQ(data.m_states.at(42015).m_text, wxT("Application16.exe"));
    // A mark channel of -1 belongs to a state that sets a mark, while -2 stands for no mark.
    EXPECT_EQ(data.m_states.at(35000).m_mark_ch, -1);
    EXPECT_EQ(data.m_states.at(0).m_mark_ch, -2);
    for (const auto& [id, state] : data.m_states)
        EXPECT_FALSE(id / 1000 >= 37 && id / 1000 <= 40) << "no wait state by default: " << id;
    // The sum is 996: 33 on and 33 off entries, two control states, 26 commands for each of 32
    // stimulator kinds, then the messages, sounds, applications and marks.
    EXPECT_EQ(data.m_states.size(), 66u + 2u + 32u * 26u + 32u + 16u + 16u + 32u);

    // Reset writes the default ids again and keeps every other entry.
    data.m_states[0].m_name = wxT("Go");
    // Kind 37 counts milliseconds, so this is a 250 ms wait. It has no default entry, which makes
    // it a fair probe for what Reset leaves alone.
    data.m_states[37250] = State(37, 250, wxT("quarter"), -2);
    data.Reset();
    EXPECT_EQ(data.m_states.at(0).m_name, wxT("Fire"));
    EXPECT_EQ(data.m_states.at(37250).m_name, wxT("quarter"));
}

// ---------------------------------------------------------------------------------------------
// Sequence file

TEST(SequenceFile, ExactTextAndRoundTrip)
{
    testsupport::TempDir dir;
    CDataModule data;
    // Has to come before SetStatesAndSequences, which writes out_seq.txt into the folder given
    // here.
    ASSERT_EQ(data.Initialize(U(dir.File("user"))), 0);
    data.m_preset_marks.push_back(wxT("Drug A"));
    // Bit 2 tells that states and sequences differ from the file. It is set by hand so that the
    // check after SetStatesAndSequences can see the save clear it.
    data.m_changed_parts.set(2);
    data.SetStatesAndSequences({{0, State(0, 0, wxT("Fire"), -2)}, {35000, State(35, 0, wxT("Mark 1"), -1)}},
                               {Sequence({38001, 0, 35000}, 2)});
    EXPECT_FALSE(data.m_changed_parts.test(2));
    // Kind and index are written as separate fields, so id 35000 appears as 35 and 0. The id list
    // keeps a comma and a space after its last entry, and 38001 is written although the table has
    // no such state.
    const std::string expected = "VERSION:\t4\nBEGIN_STATES\n0,\t0,\tFire,\tFire,\t-2\n35,\t0,\tMark 1,\tMark 1,\t-1\n"
                                 "END_STATES\nBEGIN_SEQUENCE:S\n\tREPEAT:2\n\tSTATES:38001, 0, 35000, \nEND_SEQUENCE\n"
                                 "END_ALL_SEQUENCES\nBEGIN_MARKS\nDrug A\nEND_MARKS\nBEGIN_EVENT_VECTOR\n"
                                 "END_EVENT_VECTOR\nEND_FILE\n";
    EXPECT_EQ(ReadAll(dir.File("user/out_seq.txt")), expected);

    CDataModule back;
    // Reading merges into the table: ids in the file are overwritten and others stay. This entry,
    // 12 * 1000 + 345, is there to show the second half.
    back.m_states[12345] = State(12, 345, wxT("not in the file"), -2);
    back.m_changed_parts.set(2);
    TextInput in(expected);
    EXPECT_EQ(back.ReadSequenceFile(in), 0);
    EXPECT_FALSE(back.m_changed_parts.test(2));
    EXPECT_EQ(back.m_states.at(0), data.m_states.at(0));
    EXPECT_EQ(back.m_states.at(35000), data.m_states.at(35000));
    EXPECT_EQ(back.m_states.at(12345).m_name, wxT("not in the file"));
    ASSERT_EQ(back.m_sequences.size(), 1u);
    EXPECT_EQ(back.m_sequences[0], data.m_sequences[0]);
    EXPECT_EQ(back.m_preset_marks, data.m_preset_marks);
    EXPECT_EQ(back.GetSequenceLabel(0), wxT("S"));
    // An index outside the list gives the off label. With one sequence loaded, both -1 and 1 are
    // outside.
    EXPECT_EQ(back.GetSequenceLabel(-1), wxT("Seq:Off"));
    EXPECT_EQ(back.GetSequenceLabel(1), wxT("Seq:Off"));

    // A comma or semicolon in a label or text is escaped and comes back.
    CDataModule comma;
    // The text ends in a backslash right before the field separator. If the backslash were not
    // escaped too, it could be taken as escaping that separator and join two fields.
    comma.m_states = {{36000, State(36, 0, wxT("Drug, 5 mg"), -2, wxT("note; C:\\temp\\"))}};
    const std::string text = testsupport::WriteToText([&](wxOutputStream& out) { comma.WriteSequenceFile(out); });
    CDataModule cut;
    TextInput cut_in(text);
    cut.ReadSequenceFile(cut_in);
    EXPECT_EQ(cut.m_states.at(36000), comma.m_states.at(36000));

    // Names and texts that hold the section keywords read back as written.
    CDataModule keywords;
    // The keywords appear as whole texts and at the start of a name, so a reader that searched for
    // them anywhere in a line would end the section early and lose state 36001.
    keywords.m_states = {{36000, State(36, 0, wxT("END_STATES now"), -2, wxT("BEGIN_STATES"))},
                         {36001, State(36, 1, wxT("after"), -2, wxT("END_STATES"))}};
    keywords.m_sequences = {Sequence({36000, 36001}, 2, wxT("STATES REPEAT END_SEQUENCE"))};
    const std::string keyword_text =
        testsupport::WriteToText([&](wxOutputStream& out) { keywords.WriteSequenceFile(out); });
    CDataModule keywords_back;
    // Since reading keeps entries the file lacks, the defaults must go before the two tables can
    // be compared as a whole.
    keywords_back.m_states.clear();
    TextInput keywords_in(keyword_text);
    keywords_back.ReadSequenceFile(keywords_in);
    EXPECT_EQ(keywords_back.m_states, keywords.m_states);
    EXPECT_EQ(keywords_back.m_sequences, keywords.m_sequences);

    // Silences wxWidgets logging until the end of the test, because both opens below fail on
    // purpose and would report it.
    wxLogNull quiet;
    wxFFileInputStream closed(U(dir.File("missing")), wxT("rb"));
    // A stream that failed to open gives 29 on reading and 28 on writing, unlike damaged text,
    // which still gives 0.
    EXPECT_EQ(cut.ReadSequenceFile(closed), 29);
    wxFFileOutputStream unwritable(U(dir.File("none/x")), wxT("w+b"));
    EXPECT_EQ(cut.WriteSequenceFile(unwritable), 28);
}

TEST(SequenceFile, BadInputIsSkippedAndNeverHangs)
{
    const std::string full = "VERSION:\t4\nBEGIN_STATES\n36,\t5,\tSay,\thi,\t-2\nEND_STATES\nBEGIN_SEQUENCE:S\n\tREPEAT:1\n"
                             "\tSTATES:36005, \nEND_SEQUENCE\nEND_ALL_SEQUENCES\nBEGIN_MARKS\nM\nEND_MARKS\n"
                             "BEGIN_EVENT_VECTOR\nEND_EVENT_VECTOR\nEND_FILE\n";
    // Every truncation, in particular those that lose an END_ line, ends at the end of the text.
    for (size_t cut = 0; cut <= full.size(); cut += 7) {
        CDataModule data;
        TextInput in(full.substr(0, cut));
        EXPECT_EQ(data.ReadSequenceFile(in), 0);
    }

    CDataModule data;
    data.m_states.clear();
    // Index 1000 is dropped because 36 * 1000 + 1000 is 37000, an id of another kind. Kind 2147483
    // is dropped although 2147483001 still fits an int. Index 999 is the highest accepted. Fields
    // that are not numbers read as 0, so the last line becomes id 0 and the mark channel of 35999
    // becomes 0.
    TextInput in("BEGIN_STATES\n36,\t1000,\talias,\t,\t-2\n2147483,\t1,\ttoo big,\t,\t-2\n35,\t999,\tlast,\t,\tjunk\n"
                 "junk,\tjunk,\tzero,\t,\t-1\nEND_STATES\n");
    data.ReadSequenceFile(in);
    std::vector<int> ids;
    for (const auto& [id, state] : data.m_states)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{0, 35999}));
    EXPECT_EQ(data.m_states.at(35999).m_mark_ch, 0);
    EXPECT_EQ(data.m_states.at(0).m_name, wxT("zero"));
}

// ---------------------------------------------------------------------------------------------
// Runner

TEST_F(RunnerTest, WaitHoldsTheNextStateForRecordedTime)
{
    // Kind 38 counts seconds. The poll that reaches the wait does not count its own rows against
    // it, so the full 1.0 s is left afterwards. Seven more polls use 875 ms, and the ninth poll
    // overall uses the last 125 ms and sends the command.
    Run({Sequence({38001, 0}, 1)});
    EXPECT_EQ(Poll(), 0);
    EXPECT_DOUBLE_EQ(data.m_sequence_wait, 1.0);
    for (int i = 1; i < 8; ++i) {
        Poll();
        EXPECT_TRUE(device.Messages().empty()) << "poll " << i;
    }
    EXPECT_EQ(Poll(), 0);
    ASSERT_EQ(device.Messages().size(), 1u);
    // State 0 is command 0 of kind 0, which sets bit 0 of request word 0.
    EXPECT_EQ(device.Messages()[0].m_stim_requests[0], 1u);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_STIM_CHANGED), 1);
    // The end is noticed by the poll after the one that ran the last state, so a message and the
    // -4 do not come from the same poll.
    EXPECT_EQ(Poll(), -4);
    EXPECT_EQ(data.m_current_sequence, -1);
    EXPECT_EQ(Poll(), 0) << "nothing runs any more";
}

TEST_F(RunnerTest, DigitalStatesMakeOneMessage)
{
    // 33001 switches D0 on and 34002 switches D1 off. With no wait between them both go into one
    // message: bit 0 is set in the on mask, and bit 1 is cleared in the keep mask, which leaves 31
    // of 32 bits.
    Run({Sequence({33001, 34002}, 1)});
    Poll();
    const std::vector<CSequenceMessage> messages = device.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const CSequenceMessage& m = messages[0];
    EXPECT_EQ(m.m_dout_on.to_ulong(), 0x1u);
    EXPECT_FALSE(m.m_dout_keep.test(1));
    EXPECT_EQ(m.m_dout_keep.count(), 31u);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_STIM_CHANGED), 0) << "no stimulator command ran";
}

TEST_F(RunnerTest, RepeatCounts)
{
    // A pass without waits takes one poll, so two repeats give two messages and the third poll
    // reports the end. The endless sequence adds one message per poll, 50 in all, for a total of
    // 52.
    Run({Sequence({0}, 2), Sequence({1}, 0)});
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Poll(), -4);
    EXPECT_EQ(device.Messages().size(), 2u);

    wxString label;
    data.SetCurrentSequence(label, 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Poll(), 0);
    EXPECT_EQ(device.Messages().size(), 52u);
    EXPECT_EQ(device.Messages().back().m_stim_requests[0], 2u);

    // An empty endless sequence neither ends nor spins.
    data.m_sequences.push_back(Sequence({}, 0));
    // With no state to run and no repeat limit, a runner that looped until it had something to
    // send would never return from the poll.
    data.SetCurrentSequence(label, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(data.m_current_sequence, 2);
}

TEST_F(RunnerTest, MissingAndOutOfRangeIds)
{
    device.m_dac_settings.resize(2);
    // A value to recognise later: once a stimulator command has run, the module copies the
    // device's settings into its own.
    device.m_dac_settings[1].m_num_pulses = 7;
    // 5003 is not in the table; -5, 33040 and 34999 name no bit; 99000 is beyond every kind.
    Run({Sequence({-5, 33040, 34999, 99000, 5003}, 1)});
    // The default table does contain 5003, so it must be erased. The command still runs because
    // the id itself carries it: word 5, bit 3.
    data.m_states.erase(5003);
    Poll();
    const std::vector<CSequenceMessage> messages = device.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const CSequenceMessage& m = messages[0];
    EXPECT_EQ(m.m_stim_requests[5], 1u << 3);
    // None of the ids without a bit may touch an output, so nothing is switched on and all 32
    // lines keep their level.
    EXPECT_EQ(m.m_dout_on.count(), 0u);
    EXPECT_EQ(m.m_dout_keep.count(), 32u);
    EXPECT_EQ(m.m_mark_ch, -2);
    ASSERT_EQ(data.m_acquisition_settings.m_dac_settings.size(), 2u) << "settings copied back";
    EXPECT_EQ(data.m_acquisition_settings.m_dac_settings[1].m_num_pulses, 7);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_STIM_CHANGED), 1);
    ASSERT_FALSE(events.Records().empty());
    EXPECT_EQ(events.Records().back().target, &data);
}

TEST_F(RunnerTest, ControlStatesSetRequestFlags)
{
    // The default table has no entry for 32000, so the test adds one.
    data.m_states[32000] = State(32, 0, wxT("Record"), -2);
    Run({Sequence({32000, 32001}, 1)});
    Poll();
    // Both requests are gathered in the pending flags rather than the second replacing the first.
    // They concern the recording, so the device gets no message.
    EXPECT_EQ(data.m_pending_flags.load(), RECORD_SAVE | RECORD_STOP);
    EXPECT_TRUE(device.Messages().empty());
}

TEST_F(RunnerTest, SendNowSplitsTheStepIntoTwoMessages)
{
    // 32002 sends what has been gathered so far and starts an empty message. Fire and Mark 2 go
    // out first, and D0 On follows alone, so the command and the mark are not sent twice.
    Run({Sequence({0, 35001, 32002, 33001}, 1)});
    Poll();
    ASSERT_EQ(device.Messages().size(), 2u);
    EXPECT_EQ(device.Messages()[0].m_stim_requests[0], 1u);
    EXPECT_EQ(device.Messages()[0].m_mark_text, wxT("Mark 2"));
    EXPECT_EQ(device.Messages()[1].m_stim_requests[0], 0u);
    EXPECT_TRUE(device.Messages()[1].m_dout_on.test(0));
    EXPECT_EQ(data.m_mark_container.size(), 1u);
}

TEST_F(RunnerTest, MarkStateMarksTheBlockAndTheLiveDisplay)
{
    // The fraction shows that the display position is cut off rather than rounded: the mark must
    // sit at 1234, not 1235.
    data.m_display_points = 1234.9;
    Run({Sequence({35000, 36001, 36002}, 1)});
    Poll();
    const std::list<CMark>& marks = data.m_block_list.back().GetMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.front().GetText(), wxT("Mark 1"));
    EXPECT_EQ(marks.front().GetCh(), -1);
    EXPECT_EQ(marks.front().GetBlockIndex(), 4);
    // Without an online block the mark goes to the last block in the list, at its current length
    // of 300 points.
    EXPECT_EQ(marks.front().GetPointIndex(), 300);
    ASSERT_EQ(data.m_mark_container.size(), 1u);
    const CMark& shown = data.m_mark_container.front();
    EXPECT_EQ(shown.GetText(), wxT("Mark 1"));
    // The display copy belongs to no block, hence -1, and its position counts display points
    // instead of block samples.
    EXPECT_EQ(shown.GetBlockIndex(), -1);
    EXPECT_EQ(shown.GetPointIndex(), 1234);
    EXPECT_EQ(shown.GetMarkIndex(), marks.front().GetMarkIndex()) << "the display copy is not numbered anew";
    EXPECT_TRUE(device.Messages().empty()) << "marks and messages alone change no output";
    // Message states reached in one step are joined in order, with a line break after each.
    EXPECT_EQ(data.m_sequence_message.m_message_text, wxT("Message 2\nMessage 3\n"));
    EXPECT_EQ(data.m_sequence_message.m_has_message, 1);
}

TEST_F(RunnerTest, HigherPriorityEventSwitchesTheSequence)
{
    // The long wait keeps the first sequence busy, so any switch must come from the event and not
    // from the sequence ending.
    Run({Sequence({39001, 0}, 1), Sequence({1}, 1)});
    Poll();
    EXPECT_GT(data.m_sequence_wait, 0.0);
    data.RequestEventSequence(1, 10);
    Poll();
    EXPECT_EQ(data.m_current_sequence, 0) << "priority 10 is below the chosen sequence's 50";
    // 60 beats the running 50, so the new sequence starts in this poll and the rest of the wait is
    // dropped. Its priority reads 50 afterwards, not the 60 of the request. The only message is
    // the second sequence's, so state 0 never ran.
    data.RequestEventSequence(1, 60);
    Poll();
    EXPECT_EQ(data.m_current_sequence, 1);
    EXPECT_EQ(data.m_sequence_priority, 50);
    ASSERT_EQ(device.Messages().size(), 1u);
    EXPECT_EQ(device.Messages()[0].m_stim_requests[0], 2u);
}

// Three events fire in one poll of 500 rows (rows 10, 200 and 480 of the block's samples 300 on),
// each launching "Mark 1, wait 30 ms, Mark 2": every launch sets its first mark on its own
// sample and its second one 30 samples later, the last one's in the next poll. Each launch
// steps the running sequence that fell due before it first.
TEST_F(RunnerTest, EveryLaunchOfOnePollRunsItsSequenceOnItsOwnSamples)
{
    data.m_record = RECORD_RUNNING | RECORD_SAVE;
    data.m_online_block = std::make_unique<COnlineBlock>();
    // The 800 points are the 300 already there plus the 500 rows of the next poll. The length must
    // be raised before each poll, as recorded rows would do.
    data.m_online_block->SetNumPoints(800);
    data.m_sequences = {Sequence({35000, 37030, 35001}, 1)};
    // The last two arguments name the same instant twice: the sample in the block and the row
    // within this poll.
    for (const long row : {10L, 200L, 480L})
        data.RequestEventSequence(0, 60, 300 + row, row);
    Poll(500);
    data.m_online_block->SetNumPoints(900);
    // The third launch at sample 780 has used 20 of its 30 ms when the first poll ends at 800. The
    // remaining 10 rows put its second mark at 810.
    Poll(100);
    std::vector<std::pair<wxString, long>> marks;
    for (const CMark& mark : data.m_online_block->GetMarks())
        marks.emplace_back(mark.GetText(), mark.GetPointIndex());
    const std::vector<std::pair<wxString, long>> expected{
        {wxT("Mark 1"), 310}, {wxT("Mark 2"), 340}, {wxT("Mark 1"), 500},
        {wxT("Mark 2"), 530}, {wxT("Mark 1"), 780}, {wxT("Mark 2"), 810}};
    EXPECT_EQ(marks, expected);
}

TEST_F(RunnerTest, LongWaitInShortPollsEndsOnTime)
{
    // 40001 is one hour, 3600 s or 3,600,000 polls of one row. The wait is reduced by a small
    // amount each time, so rounding may add up, and the check allows one poll either way.
    Run({Sequence({40001, 0}, 1)});
    Poll(1);
    long polls = 0;
    // The upper limit ends the loop if the wait never runs out.
    while (device.Messages().empty() && polls < 4000000) {
        Poll(1);
        ++polls;
    }
    EXPECT_NEAR(polls, 3600000, 1);
}

TEST_F(RunnerTest, DacRequestsWaitForThePollWhileRecording)
{
    std::vector<CDacChannelSettings> settings(3);
    // While recording, the settings reach the device at once, but the start mask, channels 0 and
    // 2, is queued until the next poll.
    data.SetDacSettingsVector(settings, 0x5, false);
    EXPECT_EQ(data.m_acquisition_settings.m_dac_settings.size(), 3u);
    ASSERT_EQ(device.ReceivedDacSettings().size(), 1u);
    EXPECT_TRUE(device.Starts().empty());
    data.StopDacs(0x2);
    EXPECT_TRUE(device.Stops().empty());
    Poll();
    ASSERT_EQ(device.Starts().size(), 1u);
    EXPECT_EQ(device.Starts()[0].mask, 0x5u);
    EXPECT_FALSE(device.Starts()[0].first);
    EXPECT_FALSE(device.Starts()[0].second);
    EXPECT_EQ(device.Stops(), (std::vector<unsigned>{0x2}));
    // The poll must clear both masks after passing them on; otherwise the next poll would start
    // the same channels again.
    EXPECT_EQ(data.m_dac_start_mask.load(), 0u);
    EXPECT_EQ(data.m_dac_stop_mask.load(), 0u);
    Poll();
    EXPECT_EQ(device.Starts().size(), 1u);

    // Outside a recording only a request still queued starts, with both flags set.
    data.m_record = 0;
    // The device is called directly here. Its mask is 0 and not 0x5 because the earlier poll had
    // already emptied the queue.
    data.SetDacSettingsVector(settings, 0x5, false);
    ASSERT_EQ(device.Starts().size(), 2u);
    EXPECT_EQ(device.Starts()[1].mask, 0u);
    EXPECT_TRUE(device.Starts()[1].first && device.Starts()[1].second);
    data.StopDacs(0x2);
    EXPECT_EQ(data.m_dac_stop_mask.load(), 0u);
}

TEST_F(RunnerTest, SoundsPlayFromTheSettingFolderTheDataFolderOrAsTheBell)
{
    testsupport::TempDir setting;
    testsupport::TempDir program_data;
    WriteFile(setting.File("b.wav"), "RIFF");
    WriteFile(program_data.File("c.wav"), "RIFF");
    data.m_last_setting_path = U(setting.Path());
    // This folder is given with a closing separator and the setting folder without one, so both
    // spellings have to lead to the file.
    data.m_data_folder = U(program_data.Path() + "/");
    data.m_states[41001] = State(41, 1, wxT("A"), -2, wxT("a.wav"));
    data.m_states[41002] = State(41, 2, wxT("B"), -2, wxT("b.wav"));
    data.m_states[41003] = State(41, 3, wxT("C"), -2, wxT("c.wav"));
    // Two sounds fall in the first step and the later one wins, so b.wav plays and the missing
    // a.wav is not heard there. The 1 ms waits put the other two into steps of their own, and
    // a.wav, found in neither folder, ends as the bell.
    Run({Sequence({41001, 41002, 37001, 41003, 37001, 41001}, 1)});
    Poll();
    EXPECT_TRUE(ui.Calls().empty()) << "the recording thread never calls the user interface";
    RunPending(data);
    for (int i = 0; i < 4; ++i)
        Poll(1);
    RunPending(data);
    const auto calls = ui.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "sound");
    EXPECT_EQ(calls[0].args[0], setting.File("b.wav"));
    EXPECT_EQ(calls[1].what, "sound");
    EXPECT_EQ(calls[1].args[0], program_data.File("c.wav"));
    EXPECT_EQ(calls[2].what, "bell");
}

TEST_F(RunnerTest, ProgramsStartOnlyAfterTheUserAgreedOncePerPath)
{
    testsupport::TempDir folder;
    // Blanks, quotes, a semicolon and $(y) would be split or expanded by a shell. Finding the name
    // unchanged in the start call shows that it was passed as one argument.
    const std::string tool = folder.File("my tool \"x\"; $(y)");
    WriteFile(tool, "#!/bin/sh\n");
    chmod(tool.c_str(), 0755);
    data.m_last_setting_path = U(folder.Path());
    data.m_states[42000] = State(42, 0, wxT("Tool"), -2, U(tool));
    // A bare name is looked up in the setting folder and leads to the same path as state 42000, so
    // the two share one question.
    data.m_states[42001] = State(42, 1, wxT("Same tool by name"), -2, wxT("my tool \"x\"; $(y)"));
    data.m_states[42002] = State(42, 2, wxT("Nowhere"), -2, wxT("../missing"));

    // Loading states and events that name programs starts nothing.
    CDataModule loaded;
    loaded.SetUiServices(&ui);
    loaded.m_events.resize(1);
    const std::string text = testsupport::WriteToText([&](wxOutputStream& out) { data.WriteSequenceFile(out); });
    TextInput in(text);
    loaded.ReadSequenceFile(in);
    RunPending(loaded);
    EXPECT_TRUE(ui.Calls().empty());

    // One answer is enough for both passes. Two states that can be started times two repeats give
    // the four starts; the path that leads nowhere causes neither a question nor a start.
    ui.QueueConfirm(true);
    Run({Sequence({42000, 42001, 42002}, 2)});
    Poll();
    RunPending(data);
    Poll();
    RunPending(data);
    EXPECT_EQ(ui.Calls("confirm").size(), 1u);
    ASSERT_EQ(ui.Calls("confirm")[0].args.size(), 1u);
    EXPECT_EQ(ui.Calls("confirm")[0].args[0], tool);
    const auto starts = ui.Calls("start");
    ASSERT_EQ(starts.size(), 4u);
    for (const auto& start : starts)
        EXPECT_EQ(start.args, (std::vector<std::string>{tool, ""})) << "one argument, no working folder";

    // A refusal holds for the rest of the run.
    testsupport::FakeUiServices refusing;
    // A separate module with its own user interface double: the consent given to the first module
    // does not carry over, so this one has to ask again.
    CDataModule fresh;
    fresh.SetUiServices(&refusing);
    fresh.m_acquisition_settings.m_speed = 1000.0;
    fresh.m_states[42000] = data.m_states[42000];
    // Endless, so each of the three polls asks for the program again while the question comes up
    // once.
    fresh.m_sequences = {Sequence({42000}, 0)};
    wxString label;
    fresh.SetCurrentSequence(label, 0);
    for (int i = 0; i < 3; ++i) {
        fresh.PollOutputSequence(1);
        RunPending(fresh);
    }
    EXPECT_EQ(refusing.Calls("confirm").size(), 1u);
    EXPECT_TRUE(refusing.Calls("start").empty());
}

TEST(OutputSequenceChoice, SetCurrentSequenceCases)
{
    CDataModule data;
    data.m_sequences = {Sequence({0}, 1, wxT("First")), Sequence({1}, 1, wxT("Second"))};
    wxString label;
    data.SetCurrentSequence(label, 1);
    EXPECT_EQ(label, wxT("Second"));
    EXPECT_EQ(data.m_current_sequence, 1);
    EXPECT_EQ(data.m_sequence_priority, 50);
    // A nonzero step makes it visible whether a call restarts the sequence: index 2 must leave it
    // at 1, and -2 must set it to 0.
    data.m_sequence_step = 1;
    data.SetCurrentSequence(label, 2);
    EXPECT_EQ(data.m_current_sequence, 1) << "past the end changes nothing";
    EXPECT_EQ(data.m_sequence_step, 1);
    data.m_sequence_priority = 70;
    // -2 keeps the current sequence but starts it over, with the step back at 0 and the priority
    // back at 50 from the 70 set above. -1 switches sequences off.
    data.SetCurrentSequence(label, -2);
    EXPECT_EQ(data.m_sequence_step, 0);
    EXPECT_EQ(data.m_sequence_priority, 50);
    EXPECT_EQ(label, wxT("Second"));
    data.SetCurrentSequence(label, -1);
    EXPECT_EQ(label, wxT("Seq:Off"));
    EXPECT_EQ(data.m_current_sequence, -1);
    EXPECT_EQ(data.m_sequence_priority, -1);
    EXPECT_EQ(data.GetNextMessageFromSequence(), -4);

    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences;
    // Starts at 0 so that the -1 read below can only have come from the call.
    int current = 0;
    EXPECT_EQ(data.GetStatesAndSequences(states, sequences, current), 0);
    EXPECT_EQ(current, -1);
    EXPECT_EQ(sequences.size(), 2u);
    EXPECT_EQ(states.size(), data.m_states.size());
}
