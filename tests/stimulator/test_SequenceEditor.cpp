// The sequence editing rules: groups of the state tree, step labels and ids, the step list with
// its selection, and creating, renaming and deleting sequences.
#include "stimulator/CSequenceEditor.h"

#include "stimulator/OutputTestRecords.h"

#include <gtest/gtest.h>

using outrecords::MakeState;

namespace {

// Copies the labels out as UTF-8 strings, so one comparison checks the whole step list, its order
// and its length.
std::vector<std::string> Labels(const CSequenceEditor& editor)
{
    std::vector<std::string> out;
    for (const auto& step : editor.GetSteps())
        out.push_back(step.label.utf8_string());
    return out;
}

// The editor is built on the fixture's own map and vector, and the tests look for its edits there.
// Members are initialised in declaration order, so both containers must stay declared above the
// editor.
struct SequenceEditorTest : ::testing::Test
{
    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences;
    CSequenceEditor editor{states, sequences};

    void SetUp() override
    {
        // An id is kind * 1000 + value, so these four states get 1, 1000, 32000 and 35000, the
        // numbers the tests pass as steps.
        for (const COutputState& s : {MakeState(0, 1, "Pulse on", "Fire"), MakeState(1, 0, "Stop", "Halt"),
                                      MakeState(32, 0, "Record", "Start recording"), MakeState(35, 0, "Mark", "M1")})
            states[s.GetId()] = s;
    }
};

} // namespace

TEST(SequenceEditorRules, GroupsFollowTheOutputsOfTheSetUp)
{
    auto labels = [](int stims, int douts) {
        std::vector<std::string> out;
        for (const auto& g : CSequenceEditor::Groups(stims, douts))
            out.push_back(g.label.utf8_string());
        return out;
    };
    EXPECT_EQ(labels(2, 0), (std::vector<std::string>{"General", "Stim1", "Stim2", "Mark", "Message", "Sound",
                                                      "Application"}));
    // Four digital outputs still make one group. It stands in front of the stimulator groups and
    // shifts them by one.
    EXPECT_EQ(labels(1, 4), (std::vector<std::string>{"General", "Dig. Output", "Stim1", "Mark", "Message",
                                                      "Sound", "Application"}));
    // More stimulator outputs than kinds: only 32 groups.
    EXPECT_EQ(CSequenceEditor::Groups(40, 0).size(), 32u + 5u);

    struct Case
    {
        int kind, value, stims, douts, group;
    };
    // With two stimulators and no digital outputs the indexes run from General 0 over Stim1 1,
    // Stim2 2 and Mark 3 to Application 6. A group of -1 means that the tree has no place for the
    // state: kind 2 would need a third stimulator, and value 5 of kind 33 exceeds the four digital
    // outputs.
    const Case cases[] = {
        {0, 0, 2, 0, 1},   {1, 3, 2, 0, 2},  {2, 0, 2, 0, -1},  {31, 0, 2, 0, -1}, {32, 1, 2, 0, 0},
        {33, 0, 2, 4, 1},  {34, 4, 2, 4, 1}, {33, 5, 2, 4, -1}, {33, 0, 2, 0, -1}, {35, 0, 2, 0, 3},
        {36, 0, 2, 0, 4},  {37, 5, 2, 0, -1}, {40, 5, 2, 0, -1}, {41, 0, 2, 0, 5},  {42, 0, 2, 0, 6},
        {43, 0, 2, 0, -1}, {-1, 0, 2, 0, -1}, {-7, 0, 2, 0, -1}, {500, 0, 2, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.value);
        EXPECT_EQ(CSequenceEditor::GroupOf(MakeState(c.kind, c.value, "", ""), c.stims, c.douts), c.group);
    }
}

TEST(SequenceEditorRules, WaitIdsAndLabels)
{
    // A wait id is 37000 + 1000 * unit + duration, so unit 1 with 250 gives 38250. The number
    // carries the whole step, which therefore needs no entry in the state map.
    EXPECT_EQ(CSequenceEditor::WaitId(1, 250), 38250);
    EXPECT_EQ(CSequenceEditor::WaitLabel(1, 250), wxT("Wait 250 sec"));
    EXPECT_EQ(CSequenceEditor::WaitId(0, 0), 37000);
    EXPECT_EQ(CSequenceEditor::WaitLabel(0, 0), wxT("Wait 0 msec"));
    // A negative duration counts as 0; taken as it is, 40000 - 4 would fall into the range of unit
    // 2.
    EXPECT_EQ(CSequenceEditor::WaitId(3, -4), 40000);
    EXPECT_TRUE(CSequenceEditor::IsWaitId(37000));
    EXPECT_TRUE(CSequenceEditor::IsWaitId(40999));
    EXPECT_FALSE(CSequenceEditor::IsWaitId(36999));
    EXPECT_FALSE(CSequenceEditor::IsWaitId(41000));
    EXPECT_EQ(CSequenceEditor::StateStepLabel(MakeState(0, 1, "x", "Fire")), wxT("Stim1: Fire"));
    EXPECT_EQ(CSequenceEditor::StateStepLabel(MakeState(35, 1, "x", "Note")), wxT("Note"));
}

TEST_F(SequenceEditorTest, ShowingDropsUnknownStepsAndKeepsHiddenKindsLabelled)
{
    states[5002] = MakeState(5, 2, "Pulse on", "Stim six"); // no group with two outputs, still a step
    states[43001] = MakeState(43, 1, "Other", "Unknown kind");
    COutputSequence s;
    s.m_name = wxT("A");
    s.m_repeat = 7;
    // 99999 and -3 name no state, and 43001 names one whose kind has no step label, so all three
    // are dropped. 38250 stays although the map has no such key, because it is a wait.
    s.m_state_ids = {1, 99999, 38250, 5002, 43001, -3, 35000};
    sequences.push_back(s);
    const size_t before = states.size();

    editor.Show(0);
    EXPECT_EQ(Labels(editor), (std::vector<std::string>{"Stim1: Fire", "Wait 250 sec", "Stim6: Stim six", "M1"}));
    // Show writes the shortened list back to the sequence, so the shown steps and the stored ids
    // keep matching by index.
    EXPECT_EQ(sequences[0].m_state_ids, (std::vector<int>{1, 38250, 5002, 35000}));
    // Looking up an unknown id with operator[] would add an empty state to the map.
    EXPECT_EQ(states.size(), before); // no default entry left behind
    EXPECT_EQ(states.count(99999), 0u);
    EXPECT_EQ(editor.GetSelection(), 3);
    EXPECT_EQ(editor.GetShownRepeat(), 7);
}

TEST_F(SequenceEditorTest, StepEditsKeepTheSelectionAndStoreTheList)
{
    EXPECT_FALSE(editor.InsertStep(1, 1)); // no sequence yet
    editor.Create(wxT("S"));
    ASSERT_TRUE(editor.HasCurrent());
    EXPECT_EQ(sequences[0].m_repeat, 1);

    ASSERT_TRUE(editor.InsertStep(1, 3));
    ASSERT_TRUE(editor.InsertStep(CSequenceEditor::WaitId(0, 10), 3)); // goes below the added step
    ASSERT_TRUE(editor.InsertStep(32000, 0));
    EXPECT_EQ(sequences[0].m_state_ids, (std::vector<int>{1, 37010, 32000}));
    EXPECT_EQ(sequences[0].m_repeat, 0); // 0 stays 0
    EXPECT_EQ(editor.GetSelection(), 2);
    EXPECT_FALSE(editor.InsertStep(77777, 1)); // names no state
    EXPECT_FALSE(editor.InsertStep(-1, 1));

    editor.Select(0);
    ASSERT_TRUE(editor.InsertStep(1000, 1)); // just below the first
    EXPECT_EQ(sequences[0].m_state_ids, (std::vector<int>{1, 1000, 37010, 32000}));
    editor.Select(-1);
    ASSERT_TRUE(editor.InsertStep(35000, 1)); // at the top without a selection
    EXPECT_EQ(sequences[0].m_state_ids.front(), 35000);

    // Moves: the step stays selected; Up on the first and Down on the last do nothing.
    editor.Select(0);
    EXPECT_FALSE(editor.MoveSelected(true, 1));
    EXPECT_TRUE(editor.MoveSelected(false, 1));
    EXPECT_EQ(editor.GetSelection(), 1);
    EXPECT_EQ(sequences[0].m_state_ids, (std::vector<int>{1, 35000, 1000, 37010, 32000}));
    editor.Select(4);
    EXPECT_FALSE(editor.MoveSelected(false, 1));
    editor.Select(-1);
    EXPECT_FALSE(editor.MoveSelected(true, 1));
    EXPECT_FALSE(editor.MoveSelected(false, 1));

    // Removal leaves nothing selected.
    editor.Select(1);
    // Index 1 holds 35000 after the move above, so this removal brings back the order from before
    // that step was inserted.
    EXPECT_TRUE(editor.RemoveSelected(1));
    EXPECT_EQ(editor.GetSelection(), -1);
    EXPECT_FALSE(editor.RemoveSelected(1));
    EXPECT_EQ(sequences[0].m_state_ids, (std::vector<int>{1, 1000, 37010, 32000}));
}

TEST_F(SequenceEditorTest, DeletingSequencesMovesTheCurrentIndex)
{
    for (const char* name : {"A", "B", "C"})
        editor.Create(wxString::FromUTF8(name));
    // Create makes the new sequence current, so this is C. Deleting A then selects index 0, which
    // is B, and does not follow C to its new place.
    EXPECT_EQ(editor.GetCurrent(), 2);
    EXPECT_TRUE(editor.Delete(0));
    EXPECT_EQ(editor.GetCurrent(), 0);
    EXPECT_EQ(sequences[0].m_name, wxT("B"));
    EXPECT_TRUE(editor.Delete(1));
    EXPECT_EQ(editor.GetCurrent(), 0);
    EXPECT_TRUE(editor.Delete(0));
    EXPECT_EQ(editor.GetCurrent(), -1);
    EXPECT_FALSE(editor.HasCurrent());
    EXPECT_FALSE(editor.Delete(0));
    EXPECT_FALSE(editor.Rename(0, wxT("x")));
}

TEST_F(SequenceEditorTest, StoredStatesRelabelTheSteps)
{
    editor.Create(wxT("S"));
    editor.InsertStep(1, 1);
    // The copy keeps its kind and value and hence id 1, so storing it replaces the entry instead
    // of adding one. Show then rebuilds the labels from the map.
    COutputState renamed = states[1];
    renamed.m_text = wxT("Zap");
    EXPECT_TRUE(editor.StoreState(renamed));
    EXPECT_FALSE(editor.StoreState(COutputState())); // a group row's state
    editor.Show(0);
    EXPECT_EQ(Labels(editor), (std::vector<std::string>{"Stim1: Zap"}));
    EXPECT_EQ(states[1].m_text, wxT("Zap"));
}

