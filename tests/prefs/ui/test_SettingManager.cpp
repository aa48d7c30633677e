/*
 * Drives the settings manager dialog, with its library tree and its group tree, first on its own
 * and then through the main frame's Settings menu. The free functions flatten a tree, a group or a
 * menu into a list of strings, so one assertion can compare a whole state, order included. The
 * first fixture writes three settings files and a group file and opens the dialog on them; the
 * derived one adds a frame whose menu opens the dialog for the document. Answers to modal dialogs
 * are queued before the click that raises them, so the order of the Expect calls is part of the
 * test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/treelist.h>

#include "app/DocumentFixture.h"
#include "common/FileNames.h"
#include "common/SafeSave.h"
#include "mainwindow/ui/CMainFrame.h"
#include "prefs/SettingGroupFixtures.h"
#include "prefs/ui/CSettingManagerDlg.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

using namespace testsupport;
using settinggrouptest::MakeSettingsFile;
using settinggrouptest::WriteText;

namespace {

// The library tree as indented labels, a file followed by its difficulty. Below the library
// folders the nodes come in the file system's listing order, so they are sorted here.
void LibraryLines(wxTreeListCtrl& tree, const wxTreeListItem& parent, const std::string& indent,
                  std::vector<std::string>& lines)
{
    // One element per child: its own line first, then the lines of everything below it. Sorting
    // whole elements therefore keeps a folder's contents attached to the folder.
    std::vector<std::vector<std::string>> nodes;
    for (wxTreeListItem item = tree.GetFirstChild(parent); item.IsOk(); item = tree.GetNextSibling(item)) {
        const wxString difficulty = tree.GetItemText(item, 1);
        std::vector<std::string> node = {indent + tree.GetItemText(item).utf8_string() +
                                         (difficulty.empty() ? "" : " " + difficulty.utf8_string())};
        LibraryLines(tree, item, indent + "  ", node);
        nodes.push_back(node);
    }
    // The outermost call keeps the tree's own order, so a test also checks the order of the
    // library folders. Deeper levels sort by bytes, capitals first: "  Lab 1" comes before "  d
    // 1".
    if (!indent.empty())
        std::sort(nodes.begin(), nodes.end());
    for (const std::vector<std::string>& node : nodes)
        lines.insert(lines.end(), node.begin(), node.end());
}

std::vector<std::string> LibraryLines(CSettingManagerDlg& dialog)
{
    std::vector<std::string> lines;
    LibraryLines(*dialog.GetAvailableTree(), dialog.GetAvailableTree()->GetRootItem(), "", lines);
    return lines;
}

// The group tree as indented labels; a category node ends with "/", "+" when expanded.
std::vector<std::string> GroupLines(CSettingManagerDlg& dialog)
{
    wxTreeCtrl& tree = *dialog.GetGroupTree();
    std::vector<std::string> lines;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
         item = tree.GetNextChild(tree.GetRootItem(), cookie)) {
        std::string line = tree.GetItemText(item).utf8_string();
        // The item data is looked at only for a node without children, which must then carry
        // CSettingTreeItemData. An empty path marks it as a category, so a category just added
        // still reads "First/" and not like a setting.
        if (tree.ItemHasChildren(item) || dynamic_cast<CSettingTreeItemData*>(tree.GetItemData(item))->m_path.empty())
            line += tree.IsExpanded(item) ? "/+" : "/";
        lines.push_back(line);
        // The iteration state lives in the cookie, so the inner loop needs its own; sharing the
        // outer one would lose the place among the top-level nodes.
        wxTreeItemIdValue inner;
        for (wxTreeItemId child = tree.GetFirstChild(item, inner); child.IsOk(); child = tree.GetNextChild(item, inner))
            lines.push_back("  " + tree.GetItemText(child).utf8_string());
    }
    return lines;
}

// Reads the group's entries instead of the tree, in their stored order, as category, blank and
// label: "Muscle b". Tests compare it with GroupLines to see that the tree and the data moved
// together.
std::vector<std::string> GroupPaths(const CSettingGroup& group)
{
    std::vector<std::string> names;
    for (const CSettingMapInfo& entry : group.GetEntries())
        names.push_back(entry.m_category.utf8_string() + " " + SettingLabel(entry.m_path).utf8_string());
    return names;
}

// Searches depth first and returns the first match, so a folder wins over an equally named file
// inside it. The result is an invalid item when nothing matches; callers check IsOk before using
// it where the label may be absent.
wxTreeListItem FindLibraryItem(wxTreeListCtrl& tree, const wxTreeListItem& parent, const wxString& label)
{
    for (wxTreeListItem item = tree.GetFirstChild(parent); item.IsOk(); item = tree.GetNextSibling(item)) {
        if (tree.GetItemText(item) == label)
            return item;
        const wxTreeListItem inner = FindLibraryItem(tree, item, label);
        if (inner.IsOk())
            return inner;
    }
    return wxTreeListItem();
}

// The same depth-first search for the group tree, with a cookie per recursion level. A setting may
// be in the group more than once; the topmost node with the label is then the one found.
wxTreeItemId FindGroupItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& label)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
        if (tree.GetItemText(item) == label)
            return item;
        const wxTreeItemId inner = FindGroupItem(tree, item, label);
        if (inner.IsOk())
            return inner;
    }
    return wxTreeItemId();
}

class SettingManagerTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        lib = dir.File("lib");
        MakeSettingsFile(lib + "/a.tvxset", "Aim of a\n", 2);
        MakeSettingsFile(lib + "/b.tvxset", "", 4);
        // Without an aim and a difficulty the file gets difficulty 3, as "f 3" and "default 3" in
        // the expected trees show.
        MakeSettingsFile(lib + "/c.tvxset");
        // The group: root-level a, then Muscle with b and c.
        WriteText(dir.File("group.tvxgrp"), "BEGIN_SETTING_GROUP:\nzzzzzroot0^" + lib + "/a.tvxset^\nMuscle^" + lib +
                                                "/b.tvxset^\nMuscle^" + lib + "/c.tvxset^\nEND_SETTING_GROUP:\n");
    }
    void TearDown() override
    {
        // The dialog was given a raw pointer to the document, so it has to go before the base
        // class tears down.
        dialog.reset();
        DocumentTest::TearDown();
    }
    // Builds a parentless dialog and hands it the folders and the group file. Missing folders are
    // asked about in here, so those answers must be queued before the call. The reference is valid
    // until the dialog is reset or Open is called again.
    CSettingManagerDlg& Open(const std::vector<std::string>& folders, const std::string& group)
    {
        dialog = std::make_unique<CSettingManagerDlg>(nullptr, doc.get());
        wxArrayString list;
        for (const std::string& f : folders)
            list.Add(U(f));
        dialog->SetDialogParameters(list, U(group));
        return *dialog;
    }
    void SelectLibrary(const wxString& label)
    {
        wxTreeListCtrl& tree = *dialog->GetAvailableTree();
        const wxTreeListItem item = FindLibraryItem(tree, tree.GetRootItem(), label);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // previous selection.
        ASSERT_TRUE(item.IsOk()) << label;
        tree.Select(item);
    }
    // A drop in the middle of a group node's label.
    void DropOn(const wxString& label)
    {
        // The label's rectangle is measured below, so earlier changes to the tree must be laid out
        // first.
        RunPendingEvents();
        wxTreeCtrl& tree = *dialog->GetGroupTree();
        const wxTreeItemId item = FindGroupItem(tree, tree.GetRootItem(), label);
        ASSERT_TRUE(item.IsOk()) << label;
        wxRect rect;
        // With true the rectangle covers the label only, not the full row. The call fails for an
        // item that is not visible, such as a child of a collapsed category.
        ASSERT_TRUE(tree.GetBoundingRect(item, rect, true));
        DnDSettingText(dialog.get()).OnDropText(rect.x + rect.width / 2, rect.y + rect.height / 2, wxT(" "));
    }
    void DropOnEmptySpace()
    {
        wxTreeCtrl& tree = *dialog->GetGroupTree();
        // A point near the lower left corner, which is empty only while the nodes do not fill the
        // tree's height. The dropped text is a mere blank here too: what gets added is the
        // library's selected setting.
        DnDSettingText(dialog.get()).OnDropText(5, tree.GetClientSize().y - 3, wxT(" "));
    }

    // Set up with the fixture object, before SetUp runs, and released after TearDown, so the
    // dialog sees the test's own data folder for its whole life.
    settinggrouptest::ScopedDataFolder data{dir.File("data")};
    std::string lib;
    std::unique_ptr<CSettingManagerDlg> dialog;
};

} // namespace

TEST_F(SettingManagerTest, TheLibraryTreeShowsReadableSettingsAndTheDefaultFolder)
{
    const std::string other = dir.File("other");
    // The extension is matched without regard to case, so d is listed. The unreadable e and the
    // folder "Lab.2" do not appear in the expected tree.
    MakeSettingsFile(other + "/d.TVXSET", "Aim of d", 1);
    WriteText(other + "/e.tvxset", "no archive");
    MakeSettingsFile(other + "/Lab 1/f.tvxset");
    MakeSettingsFile(other + "/Lab.2/g.tvxset");
    wxFileName::Mkdir(U(dir.File("empty")), 0777, wxPATH_MKDIR_FULL);
    // This folder is not passed to Open, yet it is expected as the last top-level node,
    // "Settings".
    MakeSettingsFile(dir.File("data/Settings/default.tvxset"));

    ScopedDialogExpectations expect;
    // A missing folder answered No stays, one answered Yes leaves the list.
    ExpectMessageBox(wxID_NO, {std::nullopt, "Invalid Path Message"});
    // Answers are used in the order of the folder list: No goes to gone1, this Yes to gone2.
    ExpectMessageBox(wxID_YES, {std::nullopt, "Invalid Path Message"});
    CSettingManagerDlg& d = Open({other, dir.File("gone1"), "", dir.File("empty"), dir.File("gone2")}, "");
    wxArrayString folders;
    wxString group;
    d.GetDialogParameters(folders, group);
    // Five entries went in and one was answered Yes, which leaves 4. The folder without settings
    // files stays in the list although the tree does not show it.
    EXPECT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders.Index(U(dir.File("gone2"))), wxNOT_FOUND);
    std::vector<std::string> lines = LibraryLines(d);
    EXPECT_EQ(lines, (std::vector<std::string>{"other", "  Lab 1", "    f 3", "  d 1", "Settings", "  default 3"}));

    // The aim of the selected file, or a note when there is none.
    SelectLibrary(wxT("d"));
    d.ShowSelectedAim();
    EXPECT_EQ(d.GetAimText()->GetValue(), wxT("Aim of d"));
    SelectLibrary(wxT("Lab 1"));
    d.ShowSelectedAim();
    EXPECT_EQ(d.GetAimText()->GetValue(), wxT("No Info available"));

    // A listed folder above the default folder keeps it from being shown on its own; refreshes
    // keep the two columns.
    ExpectMessageBox(wxID_NO);
    // Open would create the new dialog before releasing the old one; resetting first keeps the two
    // from existing together. The reference d is dead from here on.
    dialog.reset();
    CSettingManagerDlg& again = Open({dir.File("data"), dir.File("gone1")}, "");
    EXPECT_EQ(LibraryLines(again), (std::vector<std::string>{"data", "  Settings", "    default 3"}));
    // A refresh checks the folders again, and gone1 was kept, so each refresh needs one more No.
    ExpectMessageBox(wxID_NO);
    again.UpdateAvailableSettings();
    ExpectMessageBox(wxID_NO);
    again.UpdateAvailableSettings();
    // Columns added anew by a refresh would show up as a count above 2. The assertion stops the
    // test here because the next lines dereference both columns.
    ASSERT_EQ(again.GetAvailableTree()->GetColumnCount(), 2u);
    EXPECT_EQ(again.GetAvailableTree()->GetDataView()->GetColumn(0)->GetTitle(), wxT("Name"));
    EXPECT_EQ(again.GetAvailableTree()->GetDataView()->GetColumn(1)->GetTitle(), wxT("Difficulty"));
}

TEST_F(SettingManagerTest, DropsLandAtTheRootACategoryOrBeforeASetting)
{
    // Written before Open, since the dialog reads the library folders while it is being set up.
    MakeSettingsFile(lib + "/n.tvxset");
    CSettingManagerDlg& d = Open({lib}, dir.File("group.tvxgrp"));
    // The drops below use pixel positions, so the dialog needs a real size and must be on screen.
    d.SetSize(wxSize(900, 600));
    d.Show();
    RunPendingEvents();
    EXPECT_EQ(GroupLines(d), (std::vector<std::string>{"a", "Muscle/", "  b", "  c"}));
    EXPECT_FALSE(d.IsModified());

    // Nothing, or a folder, selected in the library: nothing is added.
    ClickButton(d, CSettingManagerDlg::ID_ADD_SETTING);
    SelectLibrary(wxT("lib"));
    ClickButton(d, CSettingManagerDlg::ID_ADD_SETTING);
    EXPECT_EQ(d.GetGroup().GetEntries().size(), 3u);

    SelectLibrary(wxT("n"));
    // One selection serves three drops. Empty space adds n at the root as zzzzzroot1, the drop on
    // Muscle appends it after c, and the drop on c inserts it before c, giving b, n, c, n. Muscle
    // starts collapsed, so its own drop has to come before the one on c, which must be visible to
    // be hit.
    DropOnEmptySpace();
    DropOn(wxT("Muscle"));
    DropOn(wxT("c"));
    EXPECT_EQ(GroupPaths(d.GetGroup()), (std::vector<std::string>{"zzzzzroot0 a", "Muscle b", "Muscle n", "Muscle c",
                                                                   "Muscle n", "zzzzzroot1 n"}));
    EXPECT_EQ(GroupLines(d), (std::vector<std::string>{"a", "Muscle/+", "  b", "  n", "  c", "  n", "n"}));
    EXPECT_TRUE(d.IsModified());

    // "=>" puts the selected setting at the root level.
    SelectLibrary(wxT("b"));
    ClickButton(d, CSettingManagerDlg::ID_ADD_SETTING);
    EXPECT_EQ(GroupLines(d).back(), "b");
    // Root-level entries get a numbered category of their own: 0 came from the file, 1 went to n,
    // so b gets 2.
    EXPECT_EQ(d.GetGroup().GetEntries().back().m_category, wxT("zzzzzroot2"));

    // A category with its settings, for the picture.
    ScopedDialogExpectations expect;
    ExpectTextEntry("Nerve");
    ClickButton(d, CSettingManagerDlg::ID_ADD_CATEGORY);
    SelectLibrary(wxT("a"));
    // A category without settings must accept a drop too; it then opens and its first setting
    // enters the group under its name.
    DropOn(wxT("Nerve"));
    const std::vector<std::string> lines = GroupLines(d);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"Nerve/+", "  a"}));
    EXPECT_EQ(d.GetGroup().GetEntries().back().m_category, wxT("Nerve"));
    EXPECT_TRUE(SaveShownScreenshot(&d, "settings_manager.png"));
}

TEST_F(SettingManagerTest, CategoriesAreAddedDeletedAndMoved)
{
    CSettingManagerDlg& d = Open({lib}, dir.File("group.tvxgrp"));
    wxTreeCtrl& tree = *d.GetGroupTree();
    {
        ScopedDialogExpectations expect;
        // The proposed name counts the questions, not the categories created: it goes on to
        // Category3 after a cancel and to Category5 after a refused name.
        ExpectTextEntry("First", {"Category1", "Please enter the new Category"});
        ExpectTextEntryCancel({"Category2", std::nullopt});
        ExpectTextEntry("Third", {"Category3", std::nullopt});
        ExpectTextEntry("Bad\nName", {"Category4", std::nullopt});
        ExpectMessageBox(wxID_OK);
        ExpectTextEntry("", {"Category5", std::nullopt});
        ExpectMessageBox(wxID_OK);
        // Five clicks use up seven answers, because each of the two refused names also raises a
        // message box right after its text entry.
        for (int i = 0; i < 5; ++i)
            ClickButton(d, CSettingManagerDlg::ID_ADD_CATEGORY);
    }
    // The name with a line break must be refused: the group file holds one entry per line, and the
    // break would split it.
    EXPECT_EQ(GroupLines(d), (std::vector<std::string>{"a", "Muscle/", "  b", "  c", "First/", "Third/"}));
    // An empty category exists only as a tree node and has no entry in the group, so adding one is
    // not a change to save.
    EXPECT_FALSE(d.IsModified());

    // An empty category moves nothing past its neighbour, and the group loses nothing.
    tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("First")));
    // The argument true means up. The result tells how the tree was updated: 0 when nothing moved,
    // 1 when two nodes swapped places, 2 when the tree was rebuilt.
    EXPECT_EQ(d.MoveSetting(true), 0);
    EXPECT_EQ(d.GetGroup().GetEntries().size(), 3u);

    // The second setting of a category up: the nodes swap, the moved setting stays selected.
    tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("c")));
    EXPECT_EQ(d.MoveSetting(true), 1);
    // Index 2 is the first child of Muscle, after "a" and "Muscle/", so c now stands where b was.
    EXPECT_EQ(GroupLines(d)[2], "  c");
    EXPECT_EQ(tree.GetItemText(tree.GetSelection()), wxT("c"));
    // As the first setting of its category c cannot go higher; a setting does not leave its
    // category by moving up.
    EXPECT_EQ(d.MoveSetting(true), 0);
    // A category up past a root-level setting: the tree is rebuilt with the category first.
    tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("Muscle")));
    EXPECT_EQ(d.MoveSetting(true), 2);
    // The rebuild starts from the group's entries, so First and Third, which had none, are gone
    // and Muscle is collapsed again.
    EXPECT_EQ(GroupLines(d), (std::vector<std::string>{"Muscle/", "  c", "  b", "a"}));
    EXPECT_EQ(GroupPaths(d.GetGroup()), (std::vector<std::string>{"Muscle c", "Muscle b", "zzzzzroot0 a"}));
    EXPECT_TRUE(d.IsModified());

    // Deleting a category removes its settings from the group.
    tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("Muscle")));
    ClickButton(d, CSettingManagerDlg::ID_REMOVE_SETTING);
    EXPECT_EQ(GroupLines(d), (std::vector<std::string>{"a"}));
    EXPECT_EQ(GroupPaths(d.GetGroup()), (std::vector<std::string>{"zzzzzroot0 a"}));
    tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("a")));
    ClickButton(d, CSettingManagerDlg::ID_REMOVE_SETTING);
    EXPECT_TRUE(d.GetGroup().GetEntries().empty());

    // A group that cannot be loaded leaves an empty tree and no path.
    d.LoadGroup(U(dir.File("missing.tvxgrp")));
    EXPECT_TRUE(GroupLines(d).empty());
    wxArrayString folders;
    wxString path;
    d.GetDialogParameters(folders, path);
    // The path is cleared as well, so the dialog does not hand back the name of a group it does
    // not hold.
    EXPECT_TRUE(path.empty());
}

TEST_F(SettingManagerTest, SavingAskedOnlyAfterAChangeAndAFailedWriteIsShown)
{
    CSettingManagerDlg& d = Open({lib}, dir.File("group.tvxgrp"));
    ScopedDialogExpectations expect;
    // Unchanged: New and Load ask nothing.
    ClickButton(d, CSettingManagerDlg::ID_NEW_GROUP);
    // Only the file chooser is queued; a question about saving would come first and take its
    // place. The flag is false for opening a file and true for saving one.
    ExpectFileDialog(dir.File("group.tvxgrp"), {false});
    ClickButton(d, CSettingManagerDlg::ID_LOAD_GROUP);
    EXPECT_EQ(d.GetGroup().GetEntries().size(), 3u);

    SelectLibrary(wxT("a"));
    ClickButton(d, CSettingManagerDlg::ID_ADD_SETTING);
    ASSERT_TRUE(d.IsModified());
    // A write that fails shows the message of 50 and keeps the changed flag and the old path.
    ExpectFileDialog(dir.File("group.tvxgrp"), {true});
    ExpectMessageBox(wxID_OK, {"Error: Writing Settings Group File\n"});
    {
        // The limit lasts as long as this object, so the block confines the failure to one save
        // and the later saves succeed.
        CSafeSaveWriteLimit full_disk(10);
        ClickButton(d, CSettingManagerDlg::ID_SAVE_GROUP);
    }
    EXPECT_TRUE(d.IsModified());
    wxArrayString folders;
    wxString path;
    d.GetDialogParameters(folders, path);
    EXPECT_EQ(path, U(dir.File("group.tvxgrp")));
    // The added setting would be stored as zzzzzroot1; its absence shows that the new contents did
    // not reach the existing file.
    EXPECT_EQ(ReadAll(dir.File("group.tvxgrp")).find("zzzzzroot1"), std::string::npos);

    // Escape or the close box at New's question is no answer, and Yes with the file chooser
    // cancelled saves nothing: each time the changed group stays whole, still to be saved.
    const size_t entries = d.GetGroup().GetEntries().size();
    // Three loaded entries plus the added one make 4. If the group were empty, the comparisons
    // below would hold even after New had cleared it.
    ASSERT_GT(entries, 0u);
    for (const Dismissal how : {Dismissal::Escape, Dismissal::CloseBox}) {
        ExpectMessageBoxDismissed(how, {"Do you want to save the current Group?", "Save Current Group"});
        ClickButton(d, CSettingManagerDlg::ID_NEW_GROUP);
        EXPECT_EQ(d.GetGroup().GetEntries().size(), entries);
        EXPECT_TRUE(d.IsModified());
    }
    ExpectMessageBox(wxID_YES, {"Do you want to save the current Group?", "Save Current Group"});
    // Yes leads on to the file chooser, so its answer is queued second. Cancelling there must also
    // stop New from emptying the group.
    ExpectFileDialogCancel();
    ClickButton(d, CSettingManagerDlg::ID_NEW_GROUP);
    EXPECT_EQ(d.GetGroup().GetEntries().size(), entries);
    EXPECT_TRUE(d.IsModified());

    // After a change New asks; Yes saves (the extension is forced) before the group is emptied.
    ExpectMessageBox(wxID_YES, {"Do you want to save the current Group?", "Save Current Group"});
    ExpectFileDialog(dir.File("saved.txt"), {true});
    ClickButton(d, CSettingManagerDlg::ID_NEW_GROUP);
    // Finding the added entry proves that the save ran while the group was still full. The name
    // given was saved.txt, the file written is saved.tvxgrp.
    EXPECT_NE(ReadAll(dir.File("saved.tvxgrp")).find("zzzzzroot1^"), std::string::npos);
    EXPECT_TRUE(d.GetGroup().GetEntries().empty());
    EXPECT_FALSE(d.IsModified());

    // "Save Current Settings" writes a settings file, shown in the library tree.
    ExpectFileDialog(lib + "/Mine", {true});
    ClickButton(d, CSettingManagerDlg::ID_SAVE_SETTING);
    // The name was entered without an extension. The file must exist before its archive can be
    // read below, hence the assertion.
    ASSERT_TRUE(wxFileName::FileExists(U(lib + "/Mine.tvxset")));
    for (const auto& [name, bytes] : datafiletest::ReadZip(lib + "/Mine.tvxset")) {
        EXPECT_EQ(name.find("blk"), std::string::npos) << name;
        EXPECT_NE(name, OUT_SEQ_FILE);
    }
    // The new file can be found only if saving it also refreshed the library tree.
    EXPECT_TRUE(FindLibraryItem(*d.GetAvailableTree(), d.GetAvailableTree()->GetRootItem(), wxT("Mine")).IsOk());

    // "Add Folder" shows the chosen folder at once.
    const std::string more = dir.File("more");
    MakeSettingsFile(more + "/m.tvxset");
    // (The native folder chooser reports a path only once the user has picked one: the test
    // cancels it and adds the folder as its OK does.)
    CDialogHook::Get().Expect([](wxDialog& chooser) {
        // The cast checks that the click raised a folder chooser and not some other dialog; the
        // returned id stands in for the user's answer.
        EXPECT_NE(dynamic_cast<wxDirDialog*>(&chooser), nullptr);
        return wxID_CANCEL;
    });
    ClickButton(d, CSettingManagerDlg::ID_ADD_FOLDER);
    // The lines are lib, a, b, c and Mine: cancelling the chooser changed nothing.
    EXPECT_EQ(LibraryLines(d).size(), 5u);
    d.AddFolder(U(more));
    EXPECT_TRUE(FindLibraryItem(*d.GetAvailableTree(), d.GetAvailableTree()->GetRootItem(), wxT("m")).IsOk());

    // "Remove Folder" offers the folders and refreshes the tree either way.
    ExpectSingleChoice(-1, {std::vector<std::string>{lib, more}});
    ClickButton(d, CSettingManagerDlg::ID_REMOVE_FOLDER);
    // -1 cancels the choice, so both folders stay: the five lines from before plus "more" and its
    // file m.
    EXPECT_EQ(LibraryLines(d).size(), 7u);
    ExpectSingleChoice(0, {std::vector<std::string>{lib, more}});
    ClickButton(d, CSettingManagerDlg::ID_REMOVE_FOLDER);
    // 0 picks the first folder offered, which is lib, and its five lines disappear.
    EXPECT_EQ(LibraryLines(d), (std::vector<std::string>{"more", "  m 3"}));
    d.GetDialogParameters(folders, path);
    EXPECT_EQ(folders.size(), 1u);
}

// ---- Through the main frame

namespace {

// Reaches the dialog as a user does, by a menu command to the main frame, and checks what the
// document and the menu take over from it. It inherits the settings files and the group file.
class SettingsMenuTest : public SettingManagerTest
{
protected:
    void TearDown() override
    {
        // A test that stops before Build leaves no frame. Destroy only schedules the deletion of a
        // top-level window, so pending events are run before the base class tears down the
        // document the frame points to.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        RunPendingEvents();
        SettingManagerTest::TearDown();
    }
    CMainFrame& Build()
    {
        // Folders and group path are passed by reference, so what the dialog returns in them
        // reaches the caller.
        dialogs.SetSettingsManagerOpener([this](wxWindow* parent, wxArrayString& folders, wxString& group_path) {
            return ShowSettingsManager(parent, doc.get(), folders, group_path);
        });
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->SetChartDialogs(&dialogs);
        frame->Show();
        RunPendingEvents();
        return *frame;
    }
    void Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        // The event is handled before this returns, including a modal dialog it opens, so the
        // answers must be queued before Send.
        frame->GetEventHandler()->ProcessEvent(event);
    }
    wxMenu& SettingsMenu()
    {
        wxMenuBar& bar = *frame->GetMenuBar();
        // Looked up afresh on each call, because loading a group rebuilds the menu's contents.
        return *bar.GetMenu(static_cast<size_t>(bar.FindMenu(_("Settings"))));
    }

    // Outlives the frame, which keeps a pointer to it: TearDown destroys the frame before the
    // fixture's members go.
    CWxChartDialogs dialogs;
    CMainFrame* frame = nullptr;
};

// Lists a submenu's items right after their parent, two blanks deeper per level, and a separator
// as "-". Labels come without mnemonics and shortcut text.
std::vector<std::string> MenuLabels(const wxMenu& menu)
{
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
        if (item->IsSubMenu())
            for (const std::string& inner : MenuLabels(*item->GetSubMenu()))
                labels.push_back("  " + inner);
    }
    return labels;
}

} // namespace

TEST_F(SettingsMenuTest, TheManagersGroupBecomesTheMenuOnOkOnly)
{
    // Set before the frame is built, so the first menu already contains the group's entries.
    doc->SetCurrentSettingList(U(dir.File("group.tvxgrp")));
    CMainFrame& f = Build();
    EXPECT_EQ(MenuLabels(SettingsMenu()), (std::vector<std::string>{"Load Group...", "Manage Settings...",
                                                                    "Default Setting", "-", "a", "Muscle", "  b",
                                                                    "  c"}));
    ASSERT_NE(SettingsMenu().FindItem(11871), nullptr);

    // Cancel after edits: the document's folders and group path and the group file stay.
    const std::string group_bytes = ReadAll(dir.File("group.tvxgrp"));
    ScopedDialogExpectations expect;
    ExpectDialog("Settings Manager",
                 [this](wxDialog& d) {
                     // The cast to a reference throws if another dialog was opened, so the steps
                     // below cannot run on the wrong one.
                     auto& manager = dynamic_cast<CSettingManagerDlg&>(d);
                     wxTreeCtrl& tree = *manager.GetGroupTree();
                     tree.SelectItem(FindGroupItem(tree, tree.GetRootItem(), wxT("Muscle")));
                     ClickButton(manager, CSettingManagerDlg::ID_REMOVE_SETTING);
                     ClickButton(manager, CSettingManagerDlg::ID_REMOVE_FOLDER);
                 },
                 wxID_CANCEL);
    // Consumed while the manager is still open, by the Remove Folder click in the lambda above.
    ExpectSingleChoice(-1);
    Send(11091);
    EXPECT_EQ(doc->GetCurrentSettingList(), U(dir.File("group.tvxgrp")));
    EXPECT_TRUE(doc->GetPathArray().empty());
    EXPECT_EQ(ReadAll(dir.File("group.tvxgrp")), group_bytes);

    // New, two settings, Save as a new file, OK: the new group is the document's and the menu's.
    wxArrayString folders;
    folders.Add(U(lib));
    // The document had no folders so far. Without lib in the list, the library tree would not
    // offer b and c to the steps below.
    doc->SetPathArray(folders);
    ExpectDialog("Settings Manager",
                 [this](wxDialog& d) {
                     auto& manager = dynamic_cast<CSettingManagerDlg&>(d);
                     ClickButton(manager, CSettingManagerDlg::ID_NEW_GROUP);
                     for (const wxString& name : {wxString("b"), wxString("c")}) {
                         wxTreeListCtrl& tree = *manager.GetAvailableTree();
                         tree.Select(FindLibraryItem(tree, tree.GetRootItem(), name));
                         ClickButton(manager, CSettingManagerDlg::ID_ADD_SETTING);
                     }
                     // Queued just before the click that needs it; the group is new and has no
                     // file name to go by.
                     ExpectFileDialog(dir.File("new.tvxgrp"), {true});
                     ClickButton(manager, CSettingManagerDlg::ID_SAVE_GROUP);
                     ClickButton(manager, wxID_OK);
                 },
                 wxID_OK);
    Send(11091);
    EXPECT_EQ(doc->GetCurrentSettingList(), U(dir.File("new.tvxgrp")));
    EXPECT_EQ(doc->GetPathArray().size(), 1u);
    // Both settings were added at the root level, so they stand directly in the menu, without a
    // submenu.
    EXPECT_EQ(MenuLabels(SettingsMenu()),
              (std::vector<std::string>{"Load Group...", "Manage Settings...", "Default Setting", "-", "b", "c"}));

    // Choosing an entry loads its settings file.
    Send(11671);
    // The command sent belongs to the second of the two group entries, which is c.
    EXPECT_EQ(f.m_settings_file_path, U(lib + "/c.tvxset"));

    // Load Group rebuilds the menu from the chosen file.
    ExpectFileDialog(dir.File("group.tvxgrp"), {false});
    Send(11093);
    EXPECT_EQ(doc->GetCurrentSettingList(), U(dir.File("group.tvxgrp")));
    // Four fixed lines, then a, Muscle and its two settings, make 8, as at the start.
    EXPECT_EQ(MenuLabels(SettingsMenu()).size(), 8u);
}
