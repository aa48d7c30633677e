// The scope window's sweep row, its display scroll bar and the sweep group manager's rules, over a
// small document.
#include <gtest/gtest.h>

#include "windows/ScopeDisplayScroll.h"
#include "windows/ScopeSweepRow.h"
#include "windows/SweepGroupModel.h"

namespace {

using scoperow::CSweepRow;
using scoperow::SelectResult;

CSweepGroup Group(const char* name, std::initializer_list<int> sweeps)
{
    CSweepGroup group;
    group.SetName(wxString::FromUTF8(name));
    for (int s : sweeps)
        group.AddSweep(s);
    return group;
}

// A document of named sweeps and groups whose deletions are answered by `answer_yes`.
class FakeSweeps : public scoperow::ISweepDocument
{
public:
    explicit FakeSweeps(int count, std::vector<CSweepGroup> groups = {}) : groups(std::move(groups))
    {
        for (int i = 0; i < count; ++i)
            names.Add(wxString::Format(wxT("s%d"), i));
    }
    int GetCurrentSweepIndex() const override { return current; }
    void SetCurrentSweepIndex(int sweep) override { current = sweep; }
    wxArrayString GetSweepNames() const override { return names; }
    std::vector<CSweepGroup> GetSweepGroups() const override { return groups; }
    void SetSweepGroups(const std::vector<CSweepGroup>& g) override { groups = g; }
    int DeleteSweep(int sweep) override
    {
        if (!answer_yes || sweep >= static_cast<int>(names.size()))
            return -6;
        names.RemoveAt(static_cast<size_t>(sweep));
        return 0;
    }
    int DeleteSweepGroup(int group) override
    {
        if (!answer_yes || group >= static_cast<int>(groups.size()))
            return -6;
        groups.erase(groups.begin() + group);
        return 0;
    }
    void EditSweepTitle(int) override {}

    wxArrayString names;
    std::vector<CSweepGroup> groups;
    int current = -1;
    bool answer_yes = true;
};

std::vector<int> Listed(const CSweepRow& row)
{
    std::vector<int> sweeps;
    for (const auto& entry : row.GetEntries())
        sweeps.push_back(entry.sweep);
    return sweeps;
}

std::vector<int> Highlighted(const CSweepRow& row, int columns)
{
    std::vector<int> shown;
    for (int c = 0; c < columns; ++c)
        if (row.IsHighlighted(c))
            shown.push_back(c);
    return shown;
}

// A row in group mode over `doc` (its groups copied in).
CSweepRow GroupRow(FakeSweeps& doc)
{
    CSweepRow row;
    row.ReloadGroups(doc);
    row.Initialize(doc);
    EXPECT_TRUE(row.ToggleMode(doc));
    return row;
}

} // namespace

TEST(ScopeSweepRow, SweepModeStartsOnTheNewestSweepAndFlagsOneByOne)
{
    FakeSweeps doc(5);
    CSweepRow row;
    row.Initialize(doc);
    EXPECT_EQ(doc.current, 4);
    EXPECT_EQ(row.GetFlags(), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(Listed(row), (std::vector<int>{4}));
    EXPECT_EQ(row.GetEntries()[0].text, wxT("s4"));
    EXPECT_FALSE(row.ListsAverage());
    EXPECT_EQ(Highlighted(row, 5), (std::vector<int>{4}));

    doc.current = 2;
    row.Initialize(doc);
    EXPECT_EQ(row.Select(doc, 1), SelectResult::CHANGED);
    EXPECT_EQ(row.Select(doc, 3), SelectResult::CHANGED);
    EXPECT_EQ(Listed(row), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(row.ListsAverage());
    EXPECT_EQ(row.GetSelectedEntry(), 1);
    EXPECT_EQ(Highlighted(row, 5), (std::vector<int>{1, 2, 3}));

    // The current sweep cannot be unflagged; the warning changes nothing.
    EXPECT_EQ(row.Select(doc, 2), SelectResult::WARN_CURRENT);
    EXPECT_EQ(Listed(row), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(row.Select(doc, 1), SelectResult::CHANGED);
    EXPECT_EQ(Listed(row), (std::vector<int>{2, 3}));
    EXPECT_TRUE(row.ListsAverage());

    // "Average", then a sweep entry: that sweep becomes current and the average goes.
    row.ChooseEntry(doc, 2);
    EXPECT_TRUE(row.ShowsAverage());
    EXPECT_EQ(doc.current, 2);
    row.ChooseEntry(doc, 1);
    EXPECT_FALSE(row.ShowsAverage());
    EXPECT_EQ(doc.current, 3);

    // Columns that are no sweep change nothing.
    EXPECT_EQ(row.Select(doc, -1), SelectResult::NOTHING);
    EXPECT_EQ(row.Select(doc, 5), SelectResult::NOTHING);
    EXPECT_EQ(Listed(row), (std::vector<int>{2, 3}));
}

TEST(ScopeSweepRow, UpdateKeepsTheFlagsAndListsTheCurrentSweep)
{
    FakeSweeps doc(5);
    doc.current = 1;
    CSweepRow row;
    row.Initialize(doc);
    row.Select(doc, 3);
    row.ChooseEntry(doc, 2);
    ASSERT_TRUE(row.ShowsAverage());
    // Two sweeps recorded since: their flags are missing and count as not flagged.
    doc.names.Add(wxT("s5"));
    doc.names.Add(wxT("s6"));
    EXPECT_FALSE(row.IsFlagged(6));
    row.Update(doc);
    EXPECT_EQ(Listed(row), (std::vector<int>{1}));
    EXPECT_EQ(Highlighted(row, 7), (std::vector<int>{1, 3}));
    EXPECT_FALSE(row.ShowsAverage());
}

TEST(ScopeSweepRow, GroupModeShowsTheGroupsSweeps)
{
    FakeSweeps doc(5, {Group("a", {1, 2}), Group("b", {7}), Group("empty", {})});
    CSweepRow row = GroupRow(doc);
    EXPECT_TRUE(row.IsGroupMode());
    EXPECT_EQ(row.ColumnCount(doc), 3);
    EXPECT_EQ(Listed(row), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.current, 1);
    EXPECT_EQ(Highlighted(row, 3), (std::vector<int>{0}));

    // A group of sweeps that no longer exist shows sweep 0 and keeps its members.
    EXPECT_EQ(row.Select(doc, 1), SelectResult::CHANGED);
    EXPECT_EQ(Listed(row), (std::vector<int>{0}));
    EXPECT_FALSE(row.ListsAverage());
    EXPECT_EQ(row.GetGroups()[1].GetSweeps(), (std::set<int>{7}));
    EXPECT_EQ(Highlighted(row, 3), (std::vector<int>{1}));

    // With the average on, a group of several sweeps keeps it selected.
    row.Select(doc, 0);
    row.ChooseEntry(doc, 2);
    ASSERT_TRUE(row.ShowsAverage());
    row.Select(doc, 0);
    EXPECT_TRUE(row.ShowsAverage());
    EXPECT_EQ(row.GetSelectedEntry(), 2);

    // An empty group shows sweep 0 without gaining it, also after a rename writes the groups back.
    row.Select(doc, 2);
    EXPECT_EQ(Listed(row), (std::vector<int>{0}));
    EXPECT_EQ(row.GetFlags(), (std::vector<int>{1, 0, 0, 0, 0}));
    row.RenameGroup(doc, 2, wxT("renamed"));
    EXPECT_TRUE(doc.groups[2].GetSweeps().empty());
    EXPECT_EQ(doc.groups[2].GetName(), wxT("renamed"));

    // A current group out of range becomes 0 at the next rebuild.
    doc.groups.resize(1);
    row.ReloadGroups(doc);
    row.Initialize(doc);
    EXPECT_EQ(row.GetCurrentGroup(), 0);
}

TEST(ScopeSweepRow, ModeAndCreatedGroups)
{
    FakeSweeps doc(5);
    CSweepRow row;
    row.Initialize(doc);
    // Without groups the mode button stays in sweep mode.
    EXPECT_FALSE(row.ToggleMode(doc));
    EXPECT_FALSE(row.IsGroupMode());
    EXPECT_EQ(Listed(row), (std::vector<int>{4}));

    row.Select(doc, 0);
    row.CreateGroup(doc, wxT("first"));
    ASSERT_EQ(doc.groups.size(), 1u);
    EXPECT_EQ(doc.groups[0].GetSweeps(), (std::set<int>{0, 4}));
    EXPECT_EQ(sweepgroups::ProposedGroupName(wxT("Group%d"), 2), wxT("Group3"));

    EXPECT_TRUE(row.ToggleMode(doc));
    EXPECT_EQ(Listed(row), (std::vector<int>{0, 4}));
    // The last group deleted: back to sweep mode.
    EXPECT_TRUE(row.Delete(doc, 0));
    EXPECT_FALSE(row.IsGroupMode());
    EXPECT_EQ(Listed(row), (std::vector<int>{0}));
}

TEST(ScopeSweepRow, DeletingSweepsMovesTheCurrentOne)
{
    struct Case
    {
        int count, current, deleted, current_after;
    };
    for (const Case& c : {Case{7, 5, 3, 4}, Case{7, 5, 6, 5}, Case{3, 0, 0, 1}, Case{7, 5, 5, 4}}) {
        FakeSweeps doc(c.count, {Group("g", {1, c.count - 1})});
        doc.current = c.current;
        CSweepRow row;
        row.ReloadGroups(doc);
        row.Initialize(doc);
        EXPECT_TRUE(row.Delete(doc, c.deleted));
        EXPECT_EQ(doc.current, c.current_after) << c.deleted;
        EXPECT_EQ(row.GetFlags().size(), static_cast<size_t>(c.count - 1));
        EXPECT_TRUE(row.IsFlagged(c.current_after));
    }

    // A refused deletion leaves sweeps, groups and the current sweep.
    FakeSweeps doc(5, {Group("g", {1})});
    doc.current = 2;
    doc.answer_yes = false;
    CSweepRow row;
    row.Initialize(doc);
    EXPECT_FALSE(row.Delete(doc, 1));
    EXPECT_EQ(doc.current, 2);
    EXPECT_EQ(doc.names.size(), 5u);
    EXPECT_EQ(row.GetGroups().size(), 1u);
    EXPECT_FALSE(row.Delete(doc, -1));
}

TEST(ScopeSweepRow, NoSweepsShowNothing)
{
    FakeSweeps doc(0, {Group("g", {0, 1})});
    for (bool groups : {false, true}) {
        CSweepRow row;
        row.ReloadGroups(doc);
        row.Initialize(doc);
        if (groups)
            row.ToggleMode(doc);
        EXPECT_TRUE(row.GetEntries().empty());
        EXPECT_TRUE(row.GetFlags().empty());
        EXPECT_EQ(row.GetSelectedEntry(), -1);
        EXPECT_EQ(row.Select(doc, 0), groups ? SelectResult::CHANGED : SelectResult::NOTHING);
        row.Update(doc);
        row.ChooseEntry(doc, 0);
        EXPECT_TRUE(row.GetEntries().empty());
        EXPECT_EQ(doc.current, -1);
    }
}

TEST(ScopeDisplayScroll, BarFollowsTheSweepSpan)
{
    const scopescroll::Bar bar = scopescroll::DisplayBar(10000, 2.0, 1.0, 0.5);
    EXPECT_EQ(bar.position, 5000);
    EXPECT_EQ(bar.thumb, 2500);
    EXPECT_EQ(bar.range, 10000);
    EXPECT_EQ(bar.page, 2500);
    double start = -1;
    ASSERT_TRUE(scopescroll::StartInSweep(10000, 2.0, 2500, start));
    EXPECT_DOUBLE_EQ(start, 0.5);

    // A longest sweep of 0 s: the thumb fills the bar and scrolling changes nothing.
    const scopescroll::Bar empty = scopescroll::DisplayBar(10000, 0.0, 1.0, 0.5);
    EXPECT_EQ(empty.position, 0);
    EXPECT_EQ(empty.thumb, 10000);
    EXPECT_EQ(empty.page, 10000);
    start = -1;
    EXPECT_FALSE(scopescroll::StartInSweep(10000, 0.0, 2500, start));
    EXPECT_EQ(start, -1);
}

TEST(SweepGroupModel, AddRemoveAndRenumber)
{
    sweepgroups::CGroupModel model;
    model.SetGroups({Group("A", {}), Group("B", {}), Group("C", {})});
    model.RemoveGroup(0);
    EXPECT_EQ(model.AddSweeps(1, {0, 2}), (std::vector<int>{0, 2}));
    EXPECT_EQ(model.GetGroups()[1].GetName(), wxT("C"));
    EXPECT_EQ(model.GetGroups()[1].GetSweeps(), (std::set<int>{0, 2}));
    EXPECT_EQ(model.AddGroup(wxT("D")), 2);

    // A sweep already held gets no second entry.
    EXPECT_EQ(model.AddSweeps(1, {2, 3}), (std::vector<int>{3}));
    EXPECT_TRUE(model.AddSweeps(1, {3}).empty());
    EXPECT_TRUE(model.AddSweeps(5, {1}).empty());
    model.RemoveSweep(1, 0);
    EXPECT_EQ(model.GetGroups()[1].GetSweeps(), (std::set<int>{2, 3}));

    EXPECT_EQ(sweepgroups::DragText({0, 2, 5}), wxT("0, 2, 5, "));
    EXPECT_EQ(sweepgroups::ListedSweeps(Group("x", {3, 12}), 10), (std::vector<int>{3}));
}
