// The Sequences page in a notebook beside the Events page: the grouped state tree, the steps of
// the current sequence, the sequence commands with their prompts, and state renames and marks.
#include "OutputPagesFixture.h"

#include "stimulator/ui/tvxTreeListCheckCtrl.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

using namespace outpages;
using testsupport::ClickButton;
using testsupport::ExpectMessageBox;
using testsupport::ExpectTextEntry;
using testsupport::ExpectTextEntryCancel;
using testsupport::SetControlValue;

namespace {

// The text of the message box for a step or rename command given while no sequence is current.
const char* const kNoSequence = "No Sequence has been created or an invalid sequence was selected";

// Returns the group labels in tree order and checks on the way that each group is bold, so every
// test that reads the groups covers that too.
std::vector<std::string> StateGroupTexts(tvxTreeListCheckCtrl& tree)
{
    std::vector<std::string> out;
    for (const wxTreeItemId& g : tree.GetChildren(tree.GetRootItem())) {
        EXPECT_TRUE(tree.IsBold(g));
        out.push_back(tree.GetItemText(g).utf8_string());
    }
    return out;
}

// Finds a group by the label it has now, so a renamed group must be looked up by its new text.
// Without a match the id returned is invalid, which callers can test with IsOk.
wxTreeItemId StateGroupRow(tvxTreeListCheckCtrl& tree, const char* text)
{
    for (const wxTreeItemId& g : tree.GetChildren(tree.GetRootItem()))
        if (tree.GetItemText(g) == wxString::FromUTF8(text))
            return g;
    return wxTreeItemId();
}

// Finds a state row by its id, which is kind * 1000 + value: kind 31 with value 5 is 31005. Only
// the children of groups are searched, and a state the tree does not list gives an invalid id.
wxTreeItemId StateRow(tvxTreeListCheckCtrl& tree, int id)
{
    for (const wxTreeItemId& g : tree.GetChildren(tree.GetRootItem()))
        for (const wxTreeItemId& row : tree.GetChildren(g))
            if (tree.GetState(row).GetId() == id)
                return row;
    return wxTreeItemId();
}

std::vector<std::string> StepListTexts(wxListBox& list)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetString(i).utf8_string());
    return out;
}

// Each list entry keeps its state id directly in the client data pointer. The pointer is a number
// in disguise: it must not be dereferenced, and there is nothing to free.
std::vector<int> StepListIds(wxListBox& list)
{
    std::vector<int> out;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        out.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(list.GetClientData(i))));
    return out;
}

// The prompt for a new name: its message and caption, answered with `value`.
void ExpectNamePrompt(const char* message, const char* caption, const char* value)
{
    // The callback runs later, when the dialog comes up, so it captures by value. Only the
    // pointers are copied, though, so the strings must live until then, as the literals passed by
    // the callers do.
    testsupport::CDialogHook::Get().Expect([=](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), wxString::FromUTF8(caption));
        EXPECT_NE(testsupport::FindNthControl(
                      dialog,
                      [&](wxWindow* w) {
                          auto* text = dynamic_cast<wxStaticText*>(w);
                          return text && text->GetLabel() == wxString::FromUTF8(message);
                      },
                      0),
                  nullptr);
        // The cast gives null for any other kind of dialog. EXPECT does not stop the callback, so
        // the test before SetValue is needed to avoid a crash after the failure is reported.
        auto* entry = dynamic_cast<wxTextEntryDialog*>(&dialog);
        EXPECT_NE(entry, nullptr);
        if (entry)
            entry->SetValue(wxString::FromUTF8(value));
        return wxID_OK;
    });
}

// The expectations are a member of the test, so they exist before its body runs and outlive the
// PagesFixture that the body creates as a local.
struct SequencesPageTest : ::testing::Test
{
    testsupport::ScopedDialogExpectations expectations;
};

} // namespace

// Checks that the groups follow the set-up, with two stimulators and no digital outputs first,
// then one stimulator with digital outputs.
TEST_F(SequencesPageTest, TreeGroupsTheStatesOfTheSetUp)
{
    PagesFixture f(2, 0);
    // The three steps are a listed state, a state of a stimulator this set-up lacks, and a wait.
    // Waits are ids too: 38000 plus the number of seconds, so 38250 is 250 sec.
    f.Fill(DefaultStates(), {MakeSequence("A", {1, 2001, 38250})});
    tvxTreeListCheckCtrl& tree = *f.seq->m_state_tree;
    EXPECT_EQ(StateGroupTexts(tree), (std::vector<std::string>{"General", "Stim1", "Stim2", "Mark", "Message", "Sound",
                                                          "Application"}));
    EXPECT_EQ(tree.GetChildren(StateGroupRow(tree, "Stim1")).size(), 2u);
    // Kinds of stimulator states count from 0, so 2001 belongs to Stim3, while the set-up ends at
    // Stim2.
    EXPECT_FALSE(StateRow(tree, 2001).IsOk()); // kind 2: no such output here
    EXPECT_FALSE(StateRow(tree, 33000).IsOk());
    EXPECT_EQ(tree.GetItemText(StateRow(tree, 1), 0), wxT("Fire"));
    EXPECT_EQ(tree.GetItemText(StateRow(tree, 1), 1), wxT("Pulse on"));
    EXPECT_TRUE(tree.IsExpanded(StateGroupRow(tree, "Stim1")));
    // A step of a state the tree does not list keeps its label.
    EXPECT_EQ(StepListTexts(*f.seq->m_sequence_list),
              (std::vector<std::string>{"Stim1: Fire", "Stim3: Third", "Wait 250 sec"}));

    PagesFixture g(1, 4);
    g.Fill(DefaultStates(), {});
    tvxTreeListCheckCtrl& tree4 = *g.seq->m_state_tree;
    EXPECT_EQ(StateGroupTexts(tree4), (std::vector<std::string>{"General", "Dig. Output", "Stim1", "Mark", "Message",
                                                           "Sound", "Application"}));
    std::vector<int> indexes;
    for (const wxTreeItemId& row : tree4.GetChildren(StateGroupRow(tree4, "Dig. Output")))
        indexes.push_back(tree4.GetState(row).m_value);
    // A set-up value of 4 gives five rows, because value 0 is listed besides 1 to 4.
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2, 3, 4}));
    // With no sequence to show, the current index is -1.
    EXPECT_EQ(g.seq->GetCurrentSequence(), -1);
}

// Follows one sequence through adding, moving and removing steps. The list box and m_state_ids
// must show the same order throughout, since a step is only known by its position and id.
TEST_F(SequencesPageTest, StepsAreAddedMovedRemovedAndStored)
{
    PagesFixture f;
    // This map is kept to compare sizes after the fill. Looking up the unknown id 77777 with
    // operator[] would add an empty state to the page's map, and the size check would show it.
    std::map<int, COutputState> states = DefaultStates();
    f.Fill(states, {MakeSequence("A", {1, 77777, 35000}, 3)});
    COutSeqPref& page = *f.seq;
    wxListBox& list = *page.m_sequence_list;
    // The unknown id is gone from the sequence, and left nothing in the states.
    EXPECT_EQ(page.m_sequences[0].m_state_ids, (std::vector<int>{1, 35000}));
    EXPECT_EQ(page.m_states.size(), states.size());
    EXPECT_EQ(page.m_repeat_spin->GetValue(), 3);
    // Filling the page selects the last step, so a step added right away goes to the end.
    EXPECT_EQ(list.GetSelection(), 1); // the last step

    // Add below the selection; the added step is selected.
    list.SetSelection(0);
    page.m_state_tree->SelectItem(StateRow(*page.m_state_tree, 32000));
    // The new step goes to the position after the selected one and becomes the selection itself.
    // With step 0 selected, 32000 lands at 1, and the wait that follows lands at 2, before 35000.
    ASSERT_TRUE(ClickButton(page, COutSeqPref::ID_ADD_STATE_BUTTON));
    SetControlValue(page.m_wait_spin, "250");
    SetControlValue(page.m_wait_unit_choice, "sec");
    ASSERT_TRUE(ClickButton(page, COutSeqPref::ID_SEQ_WAIT_BUTTON));
    EXPECT_EQ(StepListTexts(list), (std::vector<std::string>{"Stim1: Fire", "Start recording", "Wait 250 sec", "M1"}));
    EXPECT_EQ(list.GetSelection(), 2);
    // The wait of 250 sec is stored as 38000 + 250 = 38250.
    EXPECT_EQ(page.m_sequences[0].m_state_ids, (std::vector<int>{1, 32000, 38250, 35000}));
    SetControlValue(page.m_wait_spin, "0");
    SetControlValue(page.m_wait_unit_choice, "msec");
    // Waits in msec start at 37000, so a wait of 0 is the valid id 37000 and not an empty step. It
    // follows the wait selected before it, at position 3.
    ClickButton(page, COutSeqPref::ID_SEQ_WAIT_BUTTON);
    EXPECT_EQ(list.GetString(3), wxT("Wait 0 msec"));
    EXPECT_EQ(StepListIds(list)[3], 37000);

    // A group row adds nothing.
    page.m_state_tree->SelectItem(StateGroupRow(*page.m_state_tree, "Stim1"));
    ClickButton(page, COutSeqPref::ID_ADD_STATE_BUTTON);
    EXPECT_EQ(list.GetCount(), 5u);

    // Moves keep the step selected; Up on the first and Down on the last do nothing.
    list.SetSelection(0);
    ClickButton(page, COutSeqPref::ID_STATE_UP_BUTTON);
    EXPECT_EQ(StepListIds(list), (std::vector<int>{1, 32000, 38250, 37000, 35000}));
    // Steps 0 and 1 change places and the selection moves along to 1, so repeated clicks keep
    // moving the same step.
    ClickButton(page, COutSeqPref::ID_STATE_DOWN_BUTTON);
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_EQ(StepListIds(list), (std::vector<int>{32000, 1, 38250, 37000, 35000}));
    list.SetSelection(4);
    ClickButton(page, COutSeqPref::ID_STATE_DOWN_BUTTON);
    EXPECT_EQ(StepListIds(list).back(), 35000);
    // With nothing selected there is no step to move, and the order must stay as it is.
    list.SetSelection(wxNOT_FOUND);
    ClickButton(page, COutSeqPref::ID_STATE_UP_BUTTON);
    EXPECT_EQ(StepListIds(list).front(), 32000);

    // A removal leaves nothing selected.
    list.SetSelection(2);
    // Position 2 holds the wait 38250, so the other wait, 37000, moves up into its place.
    ClickButton(page, COutSeqPref::ID_REMOVE_STATE_BUTTON);
    EXPECT_EQ(list.GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(StepListIds(list), (std::vector<int>{32000, 1, 37000, 35000}));

    // The repeat spin is stored by the save, 0 as 0.
    SetControlValue(page.m_repeat_spin, "0");
    // GetSettings takes the repeat count from the spin control into the current sequence. The
    // steps were already stored by each command, so they must come out unchanged.
    page.GetSettings();
    EXPECT_EQ(page.m_sequences[0].m_state_ids, StepListIds(list));
    EXPECT_EQ(page.m_sequences[0].m_repeat, 0);
}

// Walks through the sequence commands from an empty page to an empty page. Expected dialogs are
// registered before each click, in the order they appear, because the click returns only after
// they have been answered.
TEST_F(SequencesPageTest, NewRenameAndDeleteSequences)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {});
    COutSeqPref& page = *f.seq;

    // Without a sequence every step command says so; Wait first proposes one.
    ExpectMessageBox(wxID_OK, {kNoSequence, "Sequences"});
    ClickButton(page, COutSeqPref::ID_SEQ_RENAME_BUTTON);
    // Wait needs a sequence and first offers to create one, named "Sequence" by default.
    // Cancelling leaves none, so the usual message follows as a second dialog.
    ExpectTextEntryCancel({"Sequence", "Create New Sequence Dialog"});
    ExpectMessageBox(wxID_OK, {kNoSequence, "Sequences"});
    ClickButton(page, COutSeqPref::ID_SEQ_WAIT_BUTTON);
    EXPECT_TRUE(page.m_sequences.empty());
    ClickButton(page, COutSeqPref::ID_SEQ_DELETE_BUTTON); // silently nothing

    // OK on the proposal makes the sequence and adds the wait as its first step.
    ExpectNamePrompt("Name of the Sequence", "Create New Sequence Dialog", "Train");
    ClickButton(page, COutSeqPref::ID_SEQ_WAIT_BUTTON);
    ASSERT_EQ(page.m_sequences.size(), 1u);
    EXPECT_EQ(page.m_sequences[0].m_name, wxT("Train"));
    // The wait controls were not touched, so their starting values of 1 and msec give 37000 + 1.
    EXPECT_EQ(page.m_sequences[0].m_state_ids, (std::vector<int>{37001}));

    // "New" proposes the typed text.
    SetControlValue(page.m_sequence_choice, "Second");
    // The prompt must open with "Second", the text typed into the combo box, and is then answered
    // with another name.
    ExpectTextEntry("Second one", {"Second", "Create New Sequence Dialog"});
    ClickButton(page, COutSeqPref::ID_SEQ_NEW_BUTTON);
    ASSERT_EQ(page.m_sequences.size(), 2u);
    // A new sequence starts with a repeat count of 1 and no steps, and becomes the current one.
    EXPECT_EQ(page.m_sequences[1].m_repeat, 1);
    EXPECT_TRUE(page.m_sequences[1].m_state_ids.empty());
    EXPECT_EQ(page.GetCurrentSequence(), 1);
    EXPECT_EQ(page.m_sequence_choice->GetSelection(), 1);
    EXPECT_EQ(page.m_sequence_list->GetCount(), 0u);
    // Cancelling the prompt must leave the two sequences as they are, without a message.
    ExpectTextEntryCancel();
    ClickButton(page, COutSeqPref::ID_SEQ_NEW_BUTTON);
    EXPECT_EQ(page.m_sequences.size(), 2u);

    // A name no file line can hold is refused.
    ExpectTextEntry("a\nb");
    // The nullopt leaves the message text unchecked and compares only the caption.
    ExpectMessageBox(wxID_OK, {std::nullopt, "Sequences"});
    ClickButton(page, COutSeqPref::ID_SEQ_NEW_BUTTON);
    EXPECT_EQ(page.m_sequences.size(), 2u);

    // Rename takes the typed text for the sequence shown.
    page.m_sequence_choice->SetValue(wxT("Renamed"));
    ClickButton(page, COutSeqPref::ID_SEQ_RENAME_BUTTON);
    EXPECT_EQ(page.m_sequences[1].m_name, wxT("Renamed"));
    // The name is held twice, in the sequence and as an entry of the combo box, and a rename has
    // to update both.
    EXPECT_EQ(page.m_sequence_choice->GetString(1), wxT("Renamed"));
    // Separators are kept: the file stores the whole name.
    page.m_sequence_choice->SetValue(wxT("x: y, z"));
    ClickButton(page, COutSeqPref::ID_SEQ_RENAME_BUTTON);
    EXPECT_EQ(page.m_sequences[1].m_name, wxT("x: y, z"));
    page.m_sequence_choice->SetValue(wxT("Renamed"));
    ClickButton(page, COutSeqPref::ID_SEQ_RENAME_BUTTON);
    EXPECT_EQ(page.m_sequences[1].m_name, wxT("Renamed"));

    // Choosing a sequence shows its steps.
    SetControlValue(page.m_sequence_choice, "Train");
    EXPECT_EQ(page.GetCurrentSequence(), 0);
    EXPECT_EQ(StepListTexts(*page.m_sequence_list), (std::vector<std::string>{"Wait 1 msec"}));

    // Only Yes deletes.
    for (int answer : {wxID_NO, wxID_CANCEL}) {
        // No and Cancel are tried in turn, and after either one both sequences must still be
        // there.
        ExpectMessageBox(answer, {"Delete Sequence Train?", "Delete Sequence Train?"});
        ClickButton(page, COutSeqPref::ID_SEQ_DELETE_BUTTON);
        EXPECT_EQ(page.m_sequences.size(), 2u);
    }
    ExpectMessageBox(wxID_YES, {"Delete Sequence Train?", "Delete Sequence Train?"});
    ClickButton(page, COutSeqPref::ID_SEQ_DELETE_BUTTON);
    ASSERT_EQ(page.m_sequences.size(), 1u);
    // "Train" was at index 0, so "Renamed" moves from 1 to 0 and is shown next.
    EXPECT_EQ(page.GetCurrentSequence(), 0);
    EXPECT_EQ(page.m_sequence_choice->GetString(0), wxT("Renamed"));

    ExpectMessageBox(wxID_YES);
    ClickButton(page, COutSeqPref::ID_SEQ_DELETE_BUTTON);
    EXPECT_TRUE(page.m_sequences.empty());
    // Deleting the last sequence has to clear the combo box and the step list too, or they would
    // show entries that no longer exist.
    EXPECT_EQ(page.GetCurrentSequence(), -1);
    EXPECT_EQ(page.m_sequence_choice->GetCount(), 0u);
    EXPECT_EQ(page.m_sequence_list->GetCount(), 0u);
}

// After the deletion B takes index 0. The index stays the same while the sequence behind it
// changes, so the step list must be filled again: M1 is the step of B.
TEST_F(SequencesPageTest, DeletingTheFirstOfThreeShowsTheNewFirst)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {MakeSequence("A", {1}), MakeSequence("B", {35000}), MakeSequence("C", {})});
    ExpectMessageBox(wxID_YES, {"Delete Sequence A?"});
    ClickButton(*f.seq, COutSeqPref::ID_SEQ_DELETE_BUTTON);
    EXPECT_EQ(f.seq->GetCurrentSequence(), 0);
    EXPECT_EQ(f.seq->m_sequence_choice->GetSelection(), 0);
    EXPECT_EQ(StepListTexts(*f.seq->m_sequence_list), (std::vector<std::string>{"M1"}));
}

// An edit in the tree has to reach the row, the page's state map and the step labels, and must not
// lose input that is still waiting in other controls.
TEST_F(SequencesPageTest, RenamesAndMarksInTheTreeReachTheStatesAndSteps)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {MakeSequence("A", {1, 35000, 2}, 4)});
    COutSeqPref& page = *f.seq;
    tvxTreeListCheckCtrl& tree = *page.m_state_tree;
    wxListBox& list = *page.m_sequence_list;

    // A repeat count typed before the tree edit is kept.
    SetControlValue(page.m_repeat_spin, "9");
    list.SetSelection(0);
    const wxTreeItemId fire = StateRow(tree, 1);
    // CommitLabelEdit sends the end-edit event to the page and returns true only if the new text
    // was taken.
    EXPECT_TRUE(tree.CommitLabelEdit(fire, wxT("Blast")));
    EXPECT_EQ(tree.GetState(fire).m_text, wxT("Blast"));
    // The row's text is m_text, while m_name holds the output's own description in column 1 and is
    // not touched by a rename.
    EXPECT_EQ(page.m_states[1].m_text, wxT("Blast"));
    EXPECT_EQ(page.m_states[1].m_name, wxT("Pulse on"));
    EXPECT_EQ(list.GetString(0), wxT("Stim1: Blast"));
    // The steps were listed anew, which selects the last one. Step 0 was selected before the edit
    // to make that visible.
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_EQ(page.m_repeat_spin->GetValue(), 9);
    EXPECT_EQ(page.m_sequences[0].m_repeat, 9);

    // Unchanged, group rows and texts the file would cut store nothing.
    const auto before = page.m_states;
    EXPECT_FALSE(tree.CommitLabelEdit(fire, wxT("Blast")));
    // A group can be renamed in the tree, so the call returns true, but no state belongs to the
    // row and the map stays the same.
    EXPECT_TRUE(tree.CommitLabelEdit(StateGroupRow(tree, "Mark"), wxT("Marks")));
    EXPECT_EQ(tree.GetItemText(StateGroupRow(tree, "Marks")), wxT("Marks"));
    ExpectMessageBox(wxID_OK, {std::nullopt, "Sequences"});
    // The page refuses a text with a line break and vetoes the event, so the row keeps M1.
    EXPECT_FALSE(tree.CommitLabelEdit(StateRow(tree, 35000), wxT("a\nb")));
    EXPECT_EQ(tree.GetItemText(StateRow(tree, 35000)), wxT("M1"));
    EXPECT_EQ(page.m_states, before);

    // A mark switch: the row and the map change, a group row changes nothing.
    list.SetSelection(0);
    // State 35000 starts out marked, so one activation gives -2 and the text No. The step list is
    // filled again here too, which moves the selection to the last step.
    tree.ActivateItem(StateRow(tree, 35000));
    EXPECT_EQ(page.m_states[35000].m_mark_ch, -2);
    EXPECT_EQ(tree.GetItemText(StateRow(tree, 35000), 2), wxT("No"));
    EXPECT_EQ(list.GetSelection(), 2);
    const auto after_mark = page.m_states;
    const wxTreeItemId general = StateGroupRow(tree, "General");
    const bool expanded = tree.IsExpanded(general);
    tree.ActivateItem(general);
    // Whether the group starts open or closed does not matter here, only that activation flips it.
    EXPECT_NE(tree.IsExpanded(general), expanded);
    EXPECT_EQ(page.m_states, after_mark);
}

// Fills the page with a large set-up to check the ids at the upper end of the stimulator kinds and
// what happens to kinds outside the range.
TEST_F(SequencesPageTest, ManyStatesAndThirtyTwoStimulatorGroups)
{
    std::map<int, COutputState> states;
    // This gives 32 * 31 = 992 states with ids from 0 to 31030. The ten marks and the two states
    // outside the table bring the map to 1004.
    for (int kind = 0; kind < 32; ++kind)
        for (int i = 0; i < 31; ++i)
            states[kind * 1000 + i] = MakeState(kind, i, "Stim", "S");
    for (int i = 0; i < 10; ++i)
        states[35000 + i] = MakeState(35, i, "Mark", "M");
    // Kinds beyond the table are neither listed nor steps.
    states[43000] = MakeState(43, 0, "Other", "Beyond");
    states[-5000] = MakeState(-5, 0, "Other", "Below");
    ASSERT_GE(states.size(), 1000u);
    PagesFixture f(32, 0);
    // Steps of kinds 43 and -5 are dropped although the map has their states. A step of a known
    // kind stays even if the tree does not list it, as 2001 does in the first test.
    f.Fill(states, {MakeSequence("A", {0, 43000, -5000, 31030})});
    tvxTreeListCheckCtrl& tree = *f.seq->m_state_tree;
    // One group per stimulator, plus General, Mark, Message, Sound and Application. Dig. Output is
    // absent because the set-up has none.
    EXPECT_EQ(tree.GetChildren(tree.GetRootItem()).size(), 32u + 5u);
    EXPECT_TRUE(tree.IsExpanded(StateGroupRow(tree, "Stim32")));
    EXPECT_EQ(tree.GetChildren(StateGroupRow(tree, "Stim32")).size(), 31u);
    EXPECT_EQ(f.seq->m_sequences[0].m_state_ids, (std::vector<int>{0, 31030}));
    tree.SelectItem(StateRow(tree, 31005));
    ClickButton(*f.seq, COutSeqPref::ID_ADD_STATE_BUTTON);
    // The fill selected the last step, 31030, so the added state goes below it and ends the
    // sequence.
    EXPECT_EQ(f.seq->m_sequences[0].m_state_ids.back(), 31005);
}

TEST_F(SequencesPageTest, Screenshot)
{
    PagesFixture f(2, 0);
    // The steps mix a state of each stimulator, a wait of 2 sec and a mark, so the picture shows
    // the different kinds of step labels.
    f.Fill(DefaultStates(), {MakeSequence("Train", {1, 38002, 1001, 35000}, 2)});
    // The first notebook page has to be in front, since the picture is taken of the frame as
    // shown.
    f.book->SetSelection(0);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(f.frame, "sequences-page.png"));
}
