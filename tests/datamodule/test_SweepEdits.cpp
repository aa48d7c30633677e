/*
 * Checks how deleting and renaming sweeps and sweep groups changes a module's blocks, their names
 * and the group's member indexes. Each test builds a small module whose user interface is a fake:
 * answers and texts are queued before the call that will ask for them, and the recorded calls can
 * be inspected afterwards. Return codes alone do not tell the whole story, so the names and
 * members are read back after the edits.
 */
#include "datamodule/CDataModule.h"
#include "support/FakeUiServices.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A module with `count` one-second blocks and the group "g" holding the given sweeps.
struct SweepModule
{
    SweepModule(int count, std::initializer_list<int> members)
    {
        data.SetUiServices(&ui);
        for (int i = 0; i < count; ++i) {
            CBlock block(i);
            // Ten points at speed 10 make the block one second long.
            block.GetAcqSettings().m_speed = 10.0;
            block.SetNumPoints(10);
            block.SetBlockName(wxString::Format(wxT("s%d"), i));
            data.m_block_list.push_back(block);
        }
        CSweepGroup group;
        group.SetName(wxT("g"));
        for (int m : members)
            group.AddSweep(m);
        data.SetSweepGroupVector({group});
    }
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (const CBlock& b : data.m_block_list)
            names.push_back(b.GetBlockName());
        return names;
    }
    // at(0) throws once the group has been deleted, so call this only while the module still has
    // one.
    std::set<int> Members() const { return data.GetSweepGroupVector().at(0).GetSweeps(); }

    // Declared before data so that it is destroyed after it, because the module is given this
    // object's address.
    testsupport::FakeUiServices ui;
    CDataModule data;
};

} // namespace

TEST(SweepEdits, DeleteSweepAsksAndRenumbersGroups)
{
    SweepModule m(6, {1, 2, 3, 5});
    m.ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(m.data.DeleteSweep(2), 0);
    // Sweep 2 drops out and the higher members move down by one: 3 becomes 2 and 5 becomes 4,
    // while 1 stays.
    EXPECT_EQ(m.Members(), (std::set<int>{1, 2, 4}));
    EXPECT_EQ(m.Names(), (std::vector<wxString>{wxT("s0"), wxT("s1"), wxT("s3"), wxT("s4"), wxT("s5")}));
    const auto questions = m.ui.Calls("question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].args.at(1), "Delete Sweep");
    EXPECT_NE(questions[0].args.at(0).find("s2?"), std::string::npos);
    EXPECT_EQ(questions[0].args.at(2), "No default"); // a recorded sweep goes for good

    // Declined or cancelled questions and bad indexes change nothing.
    for (CUiServices::Answer a : {CUiServices::ANSWER_NO, CUiServices::ANSWER_CANCEL}) {
        m.ui.QueueAnswer(a);
        EXPECT_EQ(m.data.DeleteSweep(0), -6);
    }
    EXPECT_EQ(m.data.DeleteSweep(-1), -6);
    // Five sweeps are left by now, so 5 is the first index past the end.
    EXPECT_EQ(m.data.DeleteSweep(5), -6);
    EXPECT_EQ(m.Names().size(), 5u);
    EXPECT_EQ(m.Members(), (std::set<int>{1, 2, 4}));

    // The last sweep leaves the other members alone.
    m.ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(m.data.DeleteSweep(4), 0);
    EXPECT_EQ(m.Members(), (std::set<int>{1, 2}));
}

TEST(SweepEdits, EditTitleAndDeleteGroup)
{
    SweepModule m(2, {0, 1});
    EXPECT_EQ(m.data.EditSweepTitle(1), 0); // cancelled
    EXPECT_EQ(m.Names().at(1), wxT("s1"));
    m.ui.QueueText(wxT("new"));
    EXPECT_EQ(m.data.EditSweepTitle(1), 0);
    EXPECT_EQ(m.Names().at(1), wxT("new"));
    // An empty text is an answer, unlike the first call, where nothing was queued and the name
    // stayed.
    m.ui.QueueText(wxString());
    EXPECT_EQ(m.data.EditSweepTitle(1), 0);
    // The default name counts from 1, so index 1 becomes "2".
    EXPECT_EQ(m.Names().at(1), wxT("2")); // empty title: the default name
    // An index without a sweep also returns 0, so the result does not show whether a title
    // changed.
    EXPECT_EQ(m.data.EditSweepTitle(7), 0);

    m.ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(m.data.DeleteSweepGroup(0), -6);
    EXPECT_EQ(m.data.DeleteSweepGroup(1), -6);
    ASSERT_EQ(m.data.GetSweepGroupVector().size(), 1u);
    m.ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(m.data.DeleteSweepGroup(0), 0);
    EXPECT_TRUE(m.data.GetSweepGroupVector().empty());
    // Deleting a group leaves its sweeps in the module.
    EXPECT_EQ(m.Names().size(), 2u);
}

TEST(SweepEdits, SetTitleRenamesTheBlockWithoutAsking)
{
    SweepModule m(3, {0});
    EXPECT_EQ(m.data.SetSweepTitle(2, wxT("late")), 0);
    EXPECT_EQ(m.data.SetSweepTitle(3, wxT("none")), 0); // no such sweep: nothing changes
    EXPECT_EQ(m.data.SetSweepTitle(-1, wxT("none")), 0);
    EXPECT_TRUE(m.ui.Calls("text").empty());
    // The block carries the name (it is saved with the block), so a rebuild of the names keeps it.
    m.data.UpdateBlockList();
    EXPECT_EQ(m.Names(), (std::vector<wxString>{wxT("s0"), wxT("s1"), wxT("late")}));
    // The separate list of block names must agree with the blocks after the rebuild.
    EXPECT_EQ(m.data.GetBlockNameVector()->Item(2), wxT("late"));
}
